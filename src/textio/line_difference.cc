// SPDX-License-Identifier: MIT
#include "textio/line_difference.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

// Reads raw lines, hashes lines and finds the fewest line deletions and insertions between two
// lists of hashes. RawLineReader gives views into the caller's buffer and copies a line only when
// the bytes at hand hold no LF for it. LineHasher gathers bytes up to each LF and hands over one
// hash a line in `finish`. `minimal_line_edits` trims the common start and end, marks lines
// without a partner and gives the rest to MinimalDifference, which splits it at middle points. The
// marks are then carried back to the full line numbers. Equal hashes count as equal lines; no text
// is compared.
RawLineReader::RawLineReader(ByteSource& source, std::span<char> buffer)
    : m_source(source)
    , m_buffer(buffer)
{
}

bool RawLineReader::fill()
{
    if (m_source_done)
        return false;
    ReadCount read = m_source.read_block(m_buffer);
    m_begin = 0;
    m_end = read.count;
    // A block that doesn't fill the buffer counts as the last one, by end or by error, and the
    // source isn't asked again. Lines in it are still handed out before the status matters.
    if (read.count < m_buffer.size()) {
        m_source_done = true;
        m_status = read.status;
    }
    return read.count > 0;
}

bool RawLineReader::next(std::string_view& line)
{
    m_long_line.clear();
    for (;;) {
        if (m_begin == m_end && !fill())
            break;
        char const* start = m_buffer.data() + m_begin;
        auto const* found = static_cast<char const*>(std::memchr(start, '\n', m_end - m_begin));
        if (found) {
            size_t length = static_cast<size_t>(found - start) + 1;
            m_begin += length;
            // Nothing was carried over from an earlier block, so the line lies whole in the buffer
            // and needs no copy.
            if (m_long_line.empty()) {
                line = { start, length };
                return true;
            }
            m_long_line.append(start, length);
            line = m_long_line;
            return true;
        }
        // The start of the line has to be saved here, because the next `fill` overwrites the
        // buffer.
        m_long_line.append(start, m_end - m_begin);
        m_begin = m_end;
    }
    // What is left here is a last line without LF. After a read error it is withheld, since it may
    // be only the beginning of a line.
    if (m_long_line.empty() || !m_status.ok())
        return false;
    line = m_long_line;
    return true;
}

namespace {

constexpr uint64_t hash_multiplier = 0x9e3779b97f4a7c15u;

uint64_t mixed(uint64_t value)
{
    // Each shift-and-xor and each multiplication by an odd number can be undone, so different
    // values stay different.
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdu;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53u;
    return value ^ (value >> 33);
}

// Eight bytes, the first the lowest, as a word cut between two blocks is
// put together.
uint64_t word_at(char const* bytes)
{
    uint64_t word;
    // The bytes may lie at any address, so they are copied rather than read through a word
    // pointer.
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

}

void LineHasher::absorb(std::string_view bytes)
{
    m_length += bytes.size();
    auto take = [this](uint64_t word) {
        m_state = ((m_state ^ word) * hash_multiplier);
        m_state ^= m_state >> 29;
    };
    // A word begun by an earlier call is completed first, so that words start at the same places
    // of the line however it is cut. After 3 bytes, a call with 10 uses 5 to complete the word and
    // carries the other 5.
    while (m_carried != 0 && !bytes.empty()) {
        m_carry |= static_cast<uint64_t>(static_cast<unsigned char>(bytes.front()))
            << (8 * m_carried);
        bytes.remove_prefix(1);
        if (++m_carried == 8) {
            take(m_carry);
            m_carry = 0;
            m_carried = 0;
        }
    }
    while (bytes.size() >= 8) {
        take(word_at(bytes.data()));
        bytes.remove_prefix(8);
    }
    // Bytes are left here only when no word is half filled, and then at most seven, so the shift
    // stays at 48 or less.
    for (char byte : bytes)
        m_carry |= static_cast<uint64_t>(static_cast<unsigned char>(byte)) << (8 * m_carried++);
}

void LineHasher::end_line()
{
    // The bytes that fill no whole word, their number and the line's length all enter the hash.
    // Everything but the list is then reset, or a line's hash would depend on the lines before it.
    m_hashes.push_back(mixed(m_state ^ mixed(m_carry + m_carried) ^ (m_length * hash_multiplier)));
    m_state = 0;
    m_length = 0;
    m_carry = 0;
    m_carried = 0;
}

void LineHasher::add(std::string_view bytes)
{
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            absorb(bytes);
            return;
        }
        // The LF is hashed with its line, so a last line without one differs from the same line
        // with it.
        absorb(bytes.substr(0, end + 1));
        end_line();
        bytes.remove_prefix(end + 1);
    }
}

std::vector<uint64_t> LineHasher::finish()
{
    // A length above 0 means a line without LF is still open. A text that is empty or ends in LF
    // gets no extra hash.
    if (m_length > 0)
        end_line();
    return std::move(m_hashes);
}

namespace {

// The shortest edit script of two sequences in linear space, by the middle
// snake (E. W. Myers, "An O(ND) difference algorithm and its variations",
// 1986), without the heuristics that give up minimality.
class MinimalDifference {
public:
    MinimalDifference(std::vector<uint64_t> const& x, std::vector<uint64_t> const& y,
        std::vector<char>& x_deleted, std::vector<char>& y_inserted)
        : m_x(x)
        , m_y(y)
        , m_deleted(x_deleted)
        , m_inserted(y_inserted)
        , m_forward(x.size() + y.size() + 3)
        , m_backward(x.size() + y.size() + 3)
        , m_offset(static_cast<int64_t>(y.size()) + 1)
    {
    }

    void compare(int64_t x_begin, int64_t x_end, int64_t y_begin, int64_t y_end)
    {
        for (;;) {
            // Equal lines at either end belong to some shortest script, so they can be passed over
            // without a search.
            while (x_begin < x_end && y_begin < y_end && same(x_begin, y_begin)) {
                ++x_begin;
                ++y_begin;
            }
            while (x_end > x_begin && y_end > y_begin && same(x_end - 1, y_end - 1)) {
                --x_end;
                --y_end;
            }
            // With no old lines left, the remaining new ones are all insertions; this also ends
            // the case where both ranges are empty.
            if (x_begin == x_end) {
                for (int64_t y = y_begin; y < y_end; ++y)
                    m_inserted[static_cast<size_t>(y)] = 1;
                return;
            }
            if (y_begin == y_end) {
                for (int64_t x = x_begin; x < x_end; ++x)
                    m_deleted[static_cast<size_t>(x)] = 1;
                return;
            }
            // Both ranges hold lines here, and their first pair and last pair differ, so at least
            // two edits are needed. Each half then gets at least one of them, and the loop makes
            // progress.
            auto [x_middle, y_middle] = middle_snake(x_begin, x_end, y_begin, y_end);
            // The smaller half by recursion, the other by the loop: the depth
            // stays logarithmic.
            if (x_middle - x_begin + y_middle - y_begin < x_end - x_middle + y_end - y_middle) {
                compare(x_begin, x_middle, y_begin, y_middle);
                x_begin = x_middle;
                y_begin = y_middle;
            } else {
                compare(x_middle, x_end, y_middle, y_end);
                x_end = x_middle;
                y_end = y_middle;
            }
        }
    }

private:
    bool same(int64_t x, int64_t y) const
    {
        return m_x[static_cast<size_t>(x)] == m_y[static_cast<size_t>(y)];
    }
    int32_t& forward(int64_t diagonal)
    {
        return m_forward[static_cast<size_t>(diagonal + m_offset)];
    }
    int32_t& backward(int64_t diagonal)
    {
        return m_backward[static_cast<size_t>(diagonal + m_offset)];
    }

    // A point on an optimal path halfway through: both ends of the path are
    // searched from at once, diagonal by diagonal, until they meet.
    std::pair<int64_t, int64_t> middle_snake(
        int64_t x_begin, int64_t x_end, int64_t y_begin, int64_t y_end)
    {
        int64_t const lowest = x_begin - y_end;
        int64_t const highest = x_end - y_begin;
        int64_t const forward_middle = x_begin - y_begin;
        int64_t const backward_middle = x_end - y_end;
        int64_t forward_low = forward_middle;
        int64_t forward_high = forward_middle;
        int64_t backward_low = backward_middle;
        int64_t backward_high = backward_middle;
        // The number of edits is odd exactly when the two lengths differ by an odd number, as with
        // 5 and 4 lines. Then the searches meet during a forward step, otherwise during a backward
        // one.
        bool const odd = ((forward_middle - backward_middle) & 1) != 0;
        forward(forward_middle) = static_cast<int32_t>(x_begin);
        backward(backward_middle) = static_cast<int32_t>(x_end);
        for (;;) {
            // Each round widens the range by one diagonal on both sides and puts -1 just beyond as
            // a neighbour that can't win. From diagonal 0 the first round visits 1 and -1, with
            // guards at 2 and -2. At the edge of the ranges the bound moves inwards instead, which
            // keeps the steps of two on the right diagonals.
            if (forward_low > lowest)
                forward(--forward_low - 1) = -1;
            else
                ++forward_low;
            if (forward_high < highest)
                forward(++forward_high + 1) = -1;
            else
                --forward_high;
            for (int64_t diagonal = forward_high; diagonal >= forward_low; diagonal -= 2) {
                int64_t below = forward(diagonal - 1);
                int64_t above = forward(diagonal + 1);
                // Coming from the diagonal below deletes an old line and moves x on by one; coming
                // from above inserts a new line and leaves x. On a tie the deletion reaches
                // further.
                int64_t x = below >= above ? below + 1 : above;
                int64_t y = x - diagonal;
                while (x < x_end && y < y_end && same(x, y)) {
                    ++x;
                    ++y;
                }
                forward(diagonal) = static_cast<int32_t>(x);
                // Only diagonals the backward search has visited hold usable values. The paths
                // meet once the forward x has reached or passed the backward one.
                if (odd && backward_low <= diagonal && diagonal <= backward_high
                    && backward(diagonal) <= x)
                    return { x, y };
            }
            // The backward search keeps the smallest x, so its guard is the largest value.
            if (backward_low > lowest)
                backward(--backward_low - 1) = INT32_MAX;
            else
                ++backward_low;
            if (backward_high < highest)
                backward(++backward_high + 1) = INT32_MAX;
            else
                --backward_high;
            for (int64_t diagonal = backward_high; diagonal >= backward_low; diagonal -= 2) {
                int64_t below = backward(diagonal - 1);
                int64_t above = backward(diagonal + 1);
                // The mirror of the forward choice: from below x stays and y drops by one, from
                // above x drops by one.
                int64_t x = below < above ? below : above - 1;
                int64_t y = x - diagonal;
                while (x > x_begin && y > y_begin && same(x - 1, y - 1)) {
                    --x;
                    --y;
                }
                backward(diagonal) = static_cast<int32_t>(x);
                if (!odd && forward_low <= diagonal && diagonal <= forward_high
                    && x <= forward(diagonal))
                    return { x, y };
            }
        }
    }

    std::vector<uint64_t> const& m_x;
    std::vector<uint64_t> const& m_y;
    std::vector<char>& m_deleted;
    std::vector<char>& m_inserted;
    // The x reached on each diagonal x - y. With 5 old and 4 new lines the diagonals run from -4
    // to 5, and one guard on each side makes 12 entries, with `m_offset` 5 moving the lowest to
    // index 0. Positions are stored in 32 bits, so a list must have fewer than INT32_MAX lines.
    std::vector<int32_t> m_forward;
    std::vector<int32_t> m_backward;
    int64_t m_offset;
};

// Marks the lines of `lines[begin, end)` that `other[other_begin,
// other_end)` does not hold anywhere: no common subsequence can keep them.
void mark_unmatched(std::vector<uint64_t> const& lines, size_t begin, size_t end,
    std::vector<uint64_t> const& other, size_t other_begin, size_t other_end,
    std::vector<char>& unmatched)
{
    // When the other range is empty nothing can be found, and each line of this range is marked.
    std::vector<uint64_t> sorted(other.begin() + static_cast<std::ptrdiff_t>(other_begin),
        other.begin() + static_cast<std::ptrdiff_t>(other_end));
    std::sort(sorted.begin(), sorted.end());
    for (size_t line = begin; line < end; ++line)
        unmatched[line] = !std::binary_search(sorted.begin(), sorted.end(), lines[line]);
}

// The lines of `lines[begin, end)` that are not marked, in order.
std::vector<uint64_t> kept_lines(
    std::vector<uint64_t>& lines, size_t begin, size_t end, std::vector<char> const& marked)
{
    // `kept` never passes `line`, so packing in place overwrites no line that is still to be read.
    size_t kept = begin;
    for (size_t line = begin; line < end; ++line) {
        if (!marked[line])
            lines[kept++] = lines[line];
    }
    std::vector<uint64_t> result(lines.begin() + static_cast<std::ptrdiff_t>(begin),
        lines.begin() + static_cast<std::ptrdiff_t>(kept));
    // The full list is given up before the search allocates its arrays; the caller can't read it
    // after this.
    lines.clear();
    lines.shrink_to_fit();
    return result;
}

// Carries the edits of the kept lines back to all lines of the range.
void spread_edits(
    std::vector<char> const& kept_edits, size_t begin, size_t end, std::vector<char>& edits)
{
    size_t kept = 0;
    for (size_t line = begin; line < end; ++line) {
        // Marked lines have no entry in `kept_edits`, so `kept` moves on only for the others:
        // edits 1, 0, 0 with kept edits 0, 1 become 1, 0, 1.
        if (!edits[line])
            edits[line] = kept_edits[kept++];
    }
}

}

LineEdits minimal_line_edits(std::vector<uint64_t> old_lines, std::vector<uint64_t> new_lines)
{
    LineEdits edits;
    edits.deleted.assign(old_lines.size(), 0);
    edits.inserted.assign(new_lines.size(), 0);
    // What both begin and end with is kept as it is.
    size_t old_end = old_lines.size();
    size_t new_end = new_lines.size();
    size_t begin = 0;
    while (begin < old_end && begin < new_end && old_lines[begin] == new_lines[begin])
        ++begin;
    // Stopping at `begin` keeps a line from counting in both the common start and the common end.
    // For 1, 1 against 1, 1, 1 the start takes two lines and the end none, which leaves one
    // insertion.
    while (old_end > begin && new_end > begin && old_lines[old_end - 1] == new_lines[new_end - 1]) {
        --old_end;
        --new_end;
    }
    // A line found only on one side is deleted or added whatever the rest
    // is; what is left is small where the lists differ in a few entries.
    mark_unmatched(old_lines, begin, old_end, new_lines, begin, new_end, edits.deleted);
    mark_unmatched(new_lines, begin, new_end, old_lines, begin, old_end, edits.inserted);
    // Both lists must be marked before this, as `kept_lines` empties the list it is given and each
    // marking reads both.
    std::vector<uint64_t> old_kept = kept_lines(old_lines, begin, old_end, edits.deleted);
    std::vector<uint64_t> new_kept = kept_lines(new_lines, begin, new_end, edits.inserted);

    std::vector<char> kept_deleted(old_kept.size(), 0);
    std::vector<char> kept_inserted(new_kept.size(), 0);
    // There may be nothing left to search: 1, 2, 3, 4, 5 against 1, 2, 9, 4, 5 is trimmed to 3 and
    // 9, and both are already marked.
    if (!old_kept.empty() || !new_kept.empty()) {
        MinimalDifference difference(old_kept, new_kept, kept_deleted, kept_inserted);
        difference.compare(
            0, static_cast<int64_t>(old_kept.size()), 0, static_cast<int64_t>(new_kept.size()));
    }
    spread_edits(kept_deleted, begin, old_end, edits.deleted);
    spread_edits(kept_inserted, begin, new_end, edits.inserted);
    return edits;
}
