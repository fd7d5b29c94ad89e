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
    // 0: stored (or already known); -1: the heap is exhausted, nothing stored.
    int add_host(int32_t net, std::string_view text);
    int add_node(int32_t net, int32_t node, std::string_view text);

    std::optional<std::string_view> find_host(int32_t net) const;
    std::optional<std::string_view> find_node(int32_t net, int32_t node) const;

private:
    // Open addressing over offsets into the text store; each stored record
    // there is a header (net, node, text length) followed by the text.
    struct Table {
        std::vector<uint32_t> slots;
        size_t count { 0 };
    };

    struct RecordHeader {
        int32_t net;
        int32_t node;
        uint32_t length;
    };

    int add(Table& table, int32_t net, int32_t node, std::string_view text);
    std::optional<std::string_view> find(Table const& table, int32_t net, int32_t node) const;
    bool grow(Table& table);
    size_t find_slot(Table const& table, int32_t net, int32_t node) const;
    std::optional<uint32_t> store_record(int32_t net, int32_t node, std::string_view text);
    RecordHeader read_header(uint32_t offset) const;
    char const* record_data(uint32_t offset) const;

    Table m_hosts;
    Table m_nodes;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    size_t m_chunk_used { 0 };
};
