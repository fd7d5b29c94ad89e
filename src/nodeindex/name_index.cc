#include "nodeindex/name_index.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr uint32_t empty_slot = UINT32_MAX;
constexpr unsigned chunk_bits = 20;
constexpr size_t chunk_size = size_t { 1 } << chunk_bits;
constexpr size_t max_chunks = (size_t { 1 } << 32) / chunk_size;
constexpr size_t initial_slots = 1024;

uint64_t hash_key(int32_t net, int32_t node)
{
    uint64_t value = (uint64_t { static_cast<uint32_t>(net) } << 32) | static_cast<uint32_t>(node);
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

}

NameIndex::RecordHeader NameIndex::read_header(uint32_t offset) const
{
    RecordHeader header;
    std::memcpy(&header, record_data(offset), sizeof header);
    return header;
}

char const* NameIndex::record_data(uint32_t offset) const
{
    return m_chunks[offset >> chunk_bits].get() + (offset & (chunk_size - 1));
}

size_t NameIndex::find_slot(Table const& table, int32_t net, int32_t node) const
{
    size_t mask = table.slots.size() - 1;
    size_t slot = hash_key(net, node) & mask;
    for (;;) {
        uint32_t offset = table.slots[slot];
        if (offset == empty_slot)
            return slot;
        RecordHeader header = read_header(offset);
        if (header.net == net && header.node == node)
            return slot;
        slot = (slot + 1) & mask;
    }
}

bool NameIndex::grow(Table& table)
{
    size_t new_size = table.slots.empty() ? initial_slots : table.slots.size() * 2;
    std::vector<uint32_t> old_slots;
    try {
        old_slots = std::exchange(table.slots, std::vector<uint32_t>(new_size, empty_slot));
    } catch (std::bad_alloc const&) {
        return false;
    }
    for (uint32_t offset : old_slots) {
        if (offset == empty_slot)
            continue;
        RecordHeader header = read_header(offset);
        table.slots[find_slot(table, header.net, header.node)] = offset;
    }
    return true;
}

std::optional<uint32_t> NameIndex::store_record(int32_t net, int32_t node, std::string_view text)
{
    size_t record_size = (sizeof(RecordHeader) + text.size() + 3) & ~size_t { 3 };
    if (record_size > chunk_size)
        return std::nullopt;
    if (m_chunks.empty() || m_chunk_used + record_size > chunk_size) {
        if (m_chunks.size() == max_chunks)
            return std::nullopt;
        std::unique_ptr<char[]> chunk(new (std::nothrow) char[chunk_size]);
        if (!chunk)
            return std::nullopt;
        try {
            m_chunks.push_back(std::move(chunk));
        } catch (std::bad_alloc const&) {
            return std::nullopt;
        }
        m_chunk_used = 0;
    }
    uint32_t offset = static_cast<uint32_t>(((m_chunks.size() - 1) << chunk_bits) | m_chunk_used);
    char* destination = m_chunks.back().get() + m_chunk_used;
    RecordHeader header { net, node, static_cast<uint32_t>(text.size()) };
    std::memcpy(destination, &header, sizeof header);
    if (!text.empty())
        std::memcpy(destination + sizeof header, text.data(), text.size());
    m_chunk_used += record_size;
    return offset;
}

int NameIndex::add(Table& table, int32_t net, int32_t node, std::string_view text)
{
    if ((table.count + 1) * 4 > table.slots.size() * 3 && !grow(table))
        return -1;
    size_t slot = find_slot(table, net, node);
    if (table.slots[slot] != empty_slot)
        return 0;
    auto offset = store_record(net, node, text);
    if (!offset)
        return -1;
    table.slots[slot] = *offset;
    ++table.count;
    return 0;
}

std::optional<std::string_view> NameIndex::find(Table const& table, int32_t net, int32_t node) const
{
    if (table.slots.empty())
        return std::nullopt;
    uint32_t offset = table.slots[find_slot(table, net, node)];
    if (offset == empty_slot)
        return std::nullopt;
    RecordHeader header = read_header(offset);
    return std::string_view(record_data(offset) + sizeof header, header.length);
}

int NameIndex::add_host(int32_t net, std::string_view text) { return add(m_hosts, net, 0, text); }

int NameIndex::add_node(int32_t net, int32_t node, std::string_view text)
{
    return add(m_nodes, net, node, text);
}

std::optional<std::string_view> NameIndex::find_host(int32_t net) const
{
    return find(m_hosts, net, 0);
}

std::optional<std::string_view> NameIndex::find_node(int32_t net, int32_t node) const
{
    return find(m_nodes, net, node);
}
