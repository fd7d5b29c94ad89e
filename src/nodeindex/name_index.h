// SPDX-License-Identifier: MIT
#pragma once

#include "nodeindex/large_block.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

enum class StoreResult { Stored, OutOfMemory };

// The name texts of one nodelist region: for each net the text of its Host
// line, for each net/node the text of its own line. Of several texts stored
// for one key the first stored answers. Texts handed out stay valid as long
// as the index lives; nothing is ever removed.
class NameIndex {
public:
    StoreResult add_host(int32_t net, std::string_view text);
    StoreResult add_node(int32_t net, int32_t node, std::string_view text);
    // Brings what was stored into order for the lookups; called once, after
    // the last text was added and before the first lookup.
    StoreResult finish();

    std::optional<std::string_view> find_host(int32_t net) const;
    std::optional<std::string_view> find_node(int32_t net, int32_t node) const;

private:
    // The text offset grows with every text stored, so among equal keys it
    // keeps the order of storing.
    struct Entry {
        int32_t net;
        int32_t node;
        uint32_t offset;
        uint32_t length;
    };
    // Entries in blocks that never move while they are added. A nodelist
    // lists its nets and nodes mostly in ascending order; only a table that
    // was not is copied into one block and sorted when the index is finished.
    struct Segment {
        LargeBlock block;
        size_t capacity;
        size_t size;
        Entry* entries() const { return reinterpret_cast<Entry*>(block.get()); }
    };
    struct Table {
        std::vector<Segment> segments;
        bool sorted { true };
        // The key of the entry stored last, once there is one.
        std::optional<std::pair<int32_t, int32_t>> last_key;
    };

    StoreResult add(Table& table, int32_t net, int32_t node, std::string_view text);
    static StoreResult sort(Table& table);
    std::optional<std::string_view> find(Table const& table, int32_t net, int32_t node) const;
    std::optional<uint32_t> store_text(std::string_view text);

    Table m_hosts;
    Table m_nodes;
    std::vector<LargeBlock> m_text_blocks;
    size_t m_text_used { 0 };
};
