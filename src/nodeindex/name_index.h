#pragma once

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
    // 0: stored; -1: the heap is exhausted, nothing stored.
    int add_host(int32_t net, std::string_view text);
    int add_node(int32_t net, int32_t node, std::string_view text);

    std::optional<std::string_view> find_host(int32_t net) const;
    std::optional<std::string_view> find_node(int32_t net, int32_t node) const;

private:
    // A nodelist lists its nets and nodes mostly in ascending order, so the
    // entries are appended and only sorted (once) when a lookup finds them
    // out of order. The text offset grows with every text stored, so among
    // equal keys it keeps the order of storing.
    struct Entry {
        int32_t net;
        int32_t node;
        uint32_t offset;
        uint32_t length;
    };

    struct Table {
        std::vector<Entry> entries;
        bool sorted { true };
    };

    int add(Table& table, int32_t net, int32_t node, std::string_view text);
    std::optional<std::string_view> find(Table& table, int32_t net, int32_t node) const;
    std::optional<uint32_t> store_text(std::string_view text);

    mutable Table m_hosts;
    mutable Table m_nodes;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    size_t m_chunk_used { 0 };
};
