// SPDX-License-Identifier: MIT
#pragma once

#include "system/memory.h"
#include "system/status.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The name texts of one nodelist region: for each net the text of its Host
// line, for each net/node the text of its own line. Of several texts stored
// for one key the first stored answers. Texts handed out stay valid as long
// as the index lives; nothing is ever removed.
class NameIndex {
public:
    Status add_host(int32_t net, std::string_view text);
    Status add_node(int32_t net, int32_t node, std::string_view text);
    // A node the region lists as Down: it takes no mail and has no text.
    Status add_down(int32_t net, int32_t node);
    // Brings what was stored into order for the lookups; called once, after
    // the last text was added and before the first lookup.
    void finish();

    std::optional<std::string_view> find_host(int32_t net) const;
    std::optional<std::string_view> find_node(int32_t net, int32_t node) const;
    bool is_down(int32_t net, int32_t node) const;

    // The zone the region stands in: the last Zone line before its Region
    // line; none when no Zone line stands before it.
    void set_zone(int32_t zone) { m_zone = zone; }
    std::optional<int32_t> zone() const { return m_zone; }

private:
    // The text offset grows with every text stored, so among equal keys it
    // keeps the order of storing.
    struct Entry {
        int32_t net;
        int32_t node;
        uint32_t offset;
        uint32_t length;
    };
    // Entries in blocks of a fixed count, so that growing never moves what
    // is stored. Against one vector that doubles: the 1,000,000-node index
    // touches 16 MiB less fresh memory and copies none.
    class EntryBlocks {
    public:
        static constexpr unsigned block_bits = 17;
        static constexpr size_t block_size = size_t { 1 } << block_bits;

        size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        Entry& operator[](size_t index)
        {
            return m_blocks[index >> block_bits][index & (block_size - 1)];
        }
        Entry const& operator[](size_t index) const
        {
            return m_blocks[index >> block_bits][index & (block_size - 1)];
        }
        void push_back(Entry entry);

    private:
        std::vector<std::vector<Entry, LargeBlockAllocator<Entry>>> m_blocks;
        size_t m_size { 0 };
    };
    // A nodelist lists its nets and nodes mostly in ascending order; only a
    // table that was not is sorted when the index is finished.
    struct Table {
        EntryBlocks entries;
        bool sorted { true };
    };

    static void append(Table& table, Entry entry);
    Status add(Table& table, int32_t net, int32_t node, std::string_view text);
    static void sort(Table& table);
    std::optional<std::string_view> find(Table const& table, int32_t net, int32_t node) const;
    std::optional<uint32_t> store_text(std::string_view text);

    std::optional<int32_t> m_zone;
    Table m_hosts;
    Table m_nodes;
    // Offset and length unused.
    Table m_down;
    struct LargeBlockRelease {
        void operator()(char* bytes) const { release_large_block(bytes); }
    };
    struct TextBlock {
        std::unique_ptr<char, LargeBlockRelease> bytes;
        size_t used { 0 };
    };
    // Texts in blocks of a fixed capacity, so that filling a block never
    // copies what it holds.
    // Against a string per entry, the 1,000,000-node index took a quarter of
    // the CPU and 98 MiB against 165 (measured before the entry blocks).
    std::vector<TextBlock> m_text_blocks;
};
