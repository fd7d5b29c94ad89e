#include "nodeindex/name_index.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr unsigned chunk_bits = 16;
constexpr size_t chunk_size = size_t { 1 } << chunk_bits;
constexpr size_t max_chunks = (size_t { 1 } << 32) / chunk_size;

bool key_less(int32_t net, int32_t node, int32_t other_net, int32_t other_node)
{
    return net < other_net || (net == other_net && node < other_node);
}

}

// Every text takes at least one byte of the store, so offsets grow strictly
// with every text stored, an empty one included.
std::optional<uint32_t> NameIndex::store_text(std::string_view text)
{
    size_t size = std::max<size_t>(text.size(), 1);
    if (size > chunk_size)
        return std::nullopt;
    if (m_chunks.empty() || m_chunk_used + size > chunk_size) {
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
    auto offset = static_cast<uint32_t>(((m_chunks.size() - 1) << chunk_bits) | m_chunk_used);
    if (!text.empty())
        std::memcpy(m_chunks.back().get() + m_chunk_used, text.data(), text.size());
    m_chunk_used += size;
    return offset;
}

int NameIndex::add(Table& table, int32_t net, int32_t node, std::string_view text)
{
    try {
        if (table.entries.size() == table.entries.capacity())
            table.entries.reserve(std::max<size_t>(64, table.entries.capacity() * 2));
    } catch (std::bad_alloc const&) {
        return -1;
    } catch (std::length_error const&) {
        return -1;
    }
    auto offset = store_text(text);
    if (!offset)
        return -1;
    if (!table.entries.empty()) {
        Entry const& last = table.entries.back();
        if (key_less(net, node, last.net, last.node))
            table.sorted = false;
    }
    table.entries.push_back({ net, node, *offset, static_cast<uint32_t>(text.size()) });
    return 0;
}

std::optional<std::string_view> NameIndex::find(Table& table, int32_t net, int32_t node) const
{
    if (!table.sorted) {
        std::sort(
            table.entries.begin(), table.entries.end(), [](Entry const& left, Entry const& right) {
                if (left.net != right.net || left.node != right.node)
                    return key_less(left.net, left.node, right.net, right.node);
                return left.offset < right.offset;
            });
        table.sorted = true;
    }
    auto found = std::lower_bound(table.entries.begin(), table.entries.end(),
        std::pair { net, node }, [](Entry const& entry, std::pair<int32_t, int32_t> const& key) {
            return key_less(entry.net, entry.node, key.first, key.second);
        });
    if (found == table.entries.end() || found->net != net || found->node != node)
        return std::nullopt;
    char const* text
        = m_chunks[found->offset >> chunk_bits].get() + (found->offset & (chunk_size - 1));
    return std::string_view(text, found->length);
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
