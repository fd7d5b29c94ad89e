// SPDX-License-Identifier: MIT
#include "nodeindex/name_index.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace {

constexpr unsigned text_block_bits = 22;
constexpr size_t text_block_size = size_t { 1 } << text_block_bits;
constexpr size_t max_text_blocks = (size_t { 1 } << 32) / text_block_size;
constexpr size_t entry_block_size = large_block_alignment;
// The first block of each kind is small, so that a small index stays small.
constexpr size_t first_block_size = 64 * 1024;

size_t block_size(size_t blocks_so_far, size_t large_size)
{
    return blocks_so_far == 0 ? first_block_size : large_size;
}

bool key_less(int32_t net, int32_t node, int32_t other_net, int32_t other_node)
{
    return net < other_net || (net == other_net && node < other_node);
}

size_t rounded_to_blocks(size_t size)
{
    size_t unit = size >= large_block_alignment ? large_block_alignment : 64;
    return (size + unit - 1) / unit * unit;
}

// Appends to `blocks` without letting a failed allocation escape.
template <typename Item> StoreResult append(std::vector<Item>& blocks, Item item)
{
    try {
        blocks.push_back(std::move(item));
        return StoreResult::Stored;
    } catch (std::bad_alloc const&) {
        return StoreResult::OutOfMemory;
    }
}

}

// Every text takes at least one byte of the store, so offsets grow strictly
// with every text stored, an empty one included.
std::optional<uint32_t> NameIndex::store_text(std::string_view text)
{
    size_t size = std::max<size_t>(text.size(), 1);
    if (size > text_block_size)
        return std::nullopt;
    if (m_text_blocks.empty()
        || m_text_used + size > block_size(m_text_blocks.size() - 1, text_block_size)) {
        if (m_text_blocks.size() == max_text_blocks)
            return std::nullopt;
        LargeBlock block = allocate_large_block(block_size(m_text_blocks.size(), text_block_size));
        if (!block || append(m_text_blocks, std::move(block)) != StoreResult::Stored)
            return std::nullopt;
        m_text_used = 0;
    }
    auto offset
        = static_cast<uint32_t>(((m_text_blocks.size() - 1) << text_block_bits) | m_text_used);
    if (!text.empty())
        std::memcpy(m_text_blocks.back().get() + m_text_used, text.data(), text.size());
    m_text_used += size;
    return offset;
}

StoreResult NameIndex::add(Table& table, int32_t net, int32_t node, std::string_view text)
{
    auto offset = store_text(text);
    if (!offset)
        return StoreResult::OutOfMemory;
    if (table.segments.empty() || table.segments.back().size == table.segments.back().capacity) {
        size_t size = block_size(table.segments.size(), entry_block_size);
        Segment segment { allocate_large_block(size), size / sizeof(Entry), 0 };
        if (!segment.block || append(table.segments, std::move(segment)) != StoreResult::Stored)
            return StoreResult::OutOfMemory;
    }
    if (table.last_key && key_less(net, node, table.last_key->first, table.last_key->second))
        table.sorted = false;
    table.last_key = { net, node };
    Segment& segment = table.segments.back();
    segment.entries()[segment.size++] = { net, node, *offset, static_cast<uint32_t>(text.size()) };
    return StoreResult::Stored;
}

StoreResult NameIndex::sort(Table& table)
{
    if (table.sorted)
        return StoreResult::Stored;
    size_t count = 0;
    for (Segment const& segment : table.segments)
        count += segment.size;
    size_t size = rounded_to_blocks(count * sizeof(Entry));
    Segment whole { allocate_large_block(size), size / sizeof(Entry), count };
    if (!whole.block)
        return StoreResult::OutOfMemory;
    Entry* out = whole.entries();
    for (Segment const& segment : table.segments)
        out = std::copy(segment.entries(), segment.entries() + segment.size, out);
    std::sort(whole.entries(), whole.entries() + count, [](Entry const& left, Entry const& right) {
        if (left.net != right.net || left.node != right.node)
            return key_less(left.net, left.node, right.net, right.node);
        return left.offset < right.offset;
    });
    table.segments.clear();
    table.segments.push_back(std::move(whole));
    table.sorted = true;
    return StoreResult::Stored;
}

StoreResult NameIndex::finish()
{
    if (sort(m_hosts) != StoreResult::Stored || sort(m_nodes) != StoreResult::Stored)
        return StoreResult::OutOfMemory;
    return StoreResult::Stored;
}

std::optional<std::string_view> NameIndex::find(Table const& table, int32_t net, int32_t node) const
{
    assert(table.sorted && "the index is looked up before it was finished");
    // The first entry not below the key is in the first segment whose last
    // entry is not below it.
    auto segment = std::partition_point(
        table.segments.begin(), table.segments.end(), [&](Segment const& candidate) {
            Entry const& last = candidate.entries()[candidate.size - 1];
            return key_less(last.net, last.node, net, node);
        });
    if (segment == table.segments.end())
        return std::nullopt;
    Entry const* begin = segment->entries();
    Entry const* end = begin + segment->size;
    Entry const* found = std::lower_bound(
        begin, end, std::pair { net, node }, [](Entry const& entry, auto const& key) {
            return key_less(entry.net, entry.node, key.first, key.second);
        });
    if (found == end || found->net != net || found->node != node)
        return std::nullopt;
    char const* text = m_text_blocks[found->offset >> text_block_bits].get()
        + (found->offset & (text_block_size - 1));
    return std::string_view(text, found->length);
}

StoreResult NameIndex::add_host(int32_t net, std::string_view text)
{
    return add(m_hosts, net, 0, text);
}

StoreResult NameIndex::add_node(int32_t net, int32_t node, std::string_view text)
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
