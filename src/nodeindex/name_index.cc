// SPDX-License-Identifier: MIT
#include "nodeindex/name_index.h"

#include <algorithm>
#include <cassert>
#include <compare>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

namespace {

// Keeps texts in large shared blocks and finds them by net and node through tables of small
// entries. Adding a text copies it into the last block and appends an entry with its 32-bit
// offset; a key below the one before it marks the table as unsorted. finish() sorts the marked
// tables, after which lookups search by halves and turn the offset back into a pointer. Hosts and
// nodes share the text store but not their tables, and down nodes have entries without text.
constexpr unsigned text_block_bits = 22;
constexpr size_t text_block_size = size_t { 1 } << text_block_bits;
// Comes to 1024 blocks: the block number takes the upper 10 bits of an offset, the position in the
// block the lower 22.
constexpr size_t max_text_blocks = (size_t { 1 } << 32) / text_block_size;
// The first block is small, so that a small index stays small.
constexpr size_t first_text_block_size = 64 * 1024;

// Block 0 holds less but still takes up a full 4 MiB range of offsets, so one shift and one mask
// serve every block.
size_t text_block_limit(size_t block_number)
{
    return block_number == 0 ? first_text_block_size : text_block_size;
}

// Compares net and node in turn without adding or subtracting, so extreme and negative numbers
// can't overflow or fall together.
bool key_less(int32_t net, int32_t node, int32_t other_net, int32_t other_node)
{
    return net < other_net || (net == other_net && node < other_node);
}

// A position in a table's entries, for the standard sort and search.
template <typename Blocks, typename Value> class EntryIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::remove_const_t<Value>;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    EntryIterator() = default;
    EntryIterator(Blocks* blocks, difference_type index)
        : m_blocks(blocks)
        , m_index(index)
    {
    }

    reference operator*() const { return (*m_blocks)[static_cast<size_t>(m_index)]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type offset) const { return *(*this + offset); }

    EntryIterator& operator++() { return *this += 1; }
    EntryIterator operator++(int) { return std::exchange(*this, *this + 1); }
    EntryIterator& operator--() { return *this -= 1; }
    EntryIterator operator--(int) { return std::exchange(*this, *this - 1); }
    EntryIterator& operator+=(difference_type offset)
    {
        m_index += offset;
        return *this;
    }
    EntryIterator& operator-=(difference_type offset) { return *this += -offset; }
    friend EntryIterator operator+(EntryIterator at, difference_type offset)
    {
        return at += offset;
    }
    friend EntryIterator operator+(difference_type offset, EntryIterator at)
    {
        return at += offset;
    }
    friend EntryIterator operator-(EntryIterator at, difference_type offset)
    {
        return at -= offset;
    }
    // Distances and comparisons look at the index alone, so both iterators must belong to the same
    // table.
    friend difference_type operator-(EntryIterator const& left, EntryIterator const& right)
    {
        return left.m_index - right.m_index;
    }
    friend bool operator==(EntryIterator const& left, EntryIterator const& right)
    {
        return left.m_index == right.m_index;
    }
    friend auto operator<=>(EntryIterator const& left, EntryIterator const& right)
    {
        return left.m_index <=> right.m_index;
    }

private:
    Blocks* m_blocks { nullptr };
    difference_type m_index { 0 };
};

template <typename Blocks> auto entries_begin(Blocks& blocks)
{
    // blocks[0] is only named for its type and not evaluated, so an empty table is fine here. A
    // const table gives const entries.
    return EntryIterator<Blocks, std::remove_reference_t<decltype(blocks[0])>>(&blocks, 0);
}

template <typename Blocks> auto entries_end(Blocks& blocks)
{
    return entries_begin(blocks) + static_cast<std::ptrdiff_t>(blocks.size());
}

}

void NameIndex::EntryBlocks::push_back(Entry entry)
{
    if (m_blocks.empty() || m_blocks.back().size() == block_size) {
        std::vector<Entry, LargeBlockAllocator<Entry>> block;
        // The first block grows as it fills, so that a small index stays small.
        if (!m_blocks.empty())
            block.reserve(block_size);
        // Moving a vector hands over its memory, so growth of the outer list leaves the entries
        // themselves in place.
        m_blocks.push_back(std::move(block));
    }
    m_blocks.back().push_back(entry);
    // Counted last: if a push throws, the size still matches the entries that can be read.
    ++m_size;
}

// Every text takes at least one byte of the store, so offsets grow strictly
// with every text stored, an empty one included. None when the store is
// full; throws std::bad_alloc when the heap is exhausted.
std::optional<uint32_t> NameIndex::store_text(std::string_view text)
{
    size_t size = std::max<size_t>(text.size(), 1);
    // The limit itself may be reached: 64 texts of 1024 bytes fill block 0, and the next text,
    // even an empty one, opens block 1.
    if (m_text_blocks.empty()
        || m_text_blocks.back().used + size > text_block_limit(m_text_blocks.size() - 1)) {
        if (size > text_block_size || m_text_blocks.size() == max_text_blocks)
            return std::nullopt;
        size_t capacity = text_block_limit(m_text_blocks.size());
        TextBlock block;
        block.bytes.reset(static_cast<char*>(allocate_large_block(capacity)));
        // Thrown so that add() reports it with the same status as a full store.
        if (!block.bytes)
            throw std::bad_alloc();
        m_text_blocks.push_back(std::move(block));
    }
    auto& block = m_text_blocks.back();
    // The position is below 2^22 here, so its bits don't meet those of the block number. Byte 100
    // of block 1 gets 4194304 + 100 = 4194404.
    auto offset
        = static_cast<uint32_t>(((m_text_blocks.size() - 1) << text_block_bits) | block.used);
    char* end = block.bytes.get() + block.used;
    if (text.empty())
        *end = '\0';
    else
        std::memcpy(end, text.data(), text.size());
    block.used += size;
    return offset;
}

void NameIndex::append(Table& table, Entry entry)
{
    if (!table.entries.empty()) {
        Entry const& last = table.entries[table.entries.size() - 1];
        // Looking at the last entry is enough, as the table is in order while no key falls below
        // its predecessor. An equal key doesn't clear the mark: it already stands behind the one
        // stored first.
        if (key_less(entry.net, entry.node, last.net, last.node))
            table.sorted = false;
    }
    table.entries.push_back(entry);
}

Status NameIndex::add(Table& table, int32_t net, int32_t node, std::string_view text)
{
    try {
        // The text goes in before its entry, so no entry refers to a text that failed to be
        // stored.
        auto offset = store_text(text);
        if (!offset)
            return Status::failure(Operation::Allocate, 0);
        append(table, { net, node, *offset, static_cast<uint32_t>(text.size()) });
        return {};
    } catch (std::bad_alloc const&) {
        return Status::failure(Operation::Allocate, 0);
    }
}

void NameIndex::sort(Table& table)
{
    if (table.sorted)
        return;
    std::sort(entries_begin(table.entries), entries_end(table.entries),
        [](Entry const& left, Entry const& right) {
            if (left.net != right.net || left.node != right.node)
                return key_less(left.net, left.node, right.net, right.node);
            // std::sort may swap equal keys, so the offset decides and the first stored text comes
            // first. Down entries all have offset 0, but there equal keys are identical entries.
            return left.offset < right.offset;
        });
    table.sorted = true;
}

void NameIndex::finish()
{
    sort(m_hosts);
    sort(m_nodes);
    sort(m_down);
}

std::optional<std::string_view> NameIndex::find(Table const& table, int32_t net, int32_t node) const
{
    assert(table.sorted && "the index is looked up before it was finished");
    auto end = entries_end(table.entries);
    // Stops at the first entry not below the key, which among equal keys is the first stored. For
    // an absent key that is a larger one or the end, hence the check behind it.
    auto found = std::lower_bound(entries_begin(table.entries), end, std::pair { net, node },
        [](Entry const& entry, auto const& key) {
            return key_less(entry.net, entry.node, key.first, key.second);
        });
    if (found == end || found->net != net || found->node != node)
        return std::nullopt;
    // Takes the offset apart again: 4194404 is block 1, byte 100.
    char const* text = m_text_blocks[found->offset >> text_block_bits].bytes.get()
        + (found->offset & (text_block_size - 1));
    return std::string_view(text, found->length);
}

Status NameIndex::add_host(int32_t net, std::string_view text)
{
    // Node 0 only fills the key; the separate table keeps a host apart from node 0 of its net.
    return add(m_hosts, net, 0, text);
}

Status NameIndex::add_node(int32_t net, int32_t node, std::string_view text)
{
    return add(m_nodes, net, node, text);
}

Status NameIndex::add_down(int32_t net, int32_t node)
{
    try {
        append(m_down, { net, node, 0, 0 });
        return {};
    } catch (std::bad_alloc const&) {
        return Status::failure(Operation::Allocate, 0);
    }
}

bool NameIndex::is_down(int32_t net, int32_t node) const
{
    assert(m_down.sorted && "the index is looked up before it was finished");
    return std::binary_search(entries_begin(m_down.entries), entries_end(m_down.entries),
        Entry { net, node, 0, 0 }, [](Entry const& left, Entry const& right) {
            return key_less(left.net, left.node, right.net, right.node);
        });
}

std::optional<std::string_view> NameIndex::find_host(int32_t net) const
{
    return find(m_hosts, net, 0);
}

std::optional<std::string_view> NameIndex::find_node(int32_t net, int32_t node) const
{
    return find(m_nodes, net, node);
}
