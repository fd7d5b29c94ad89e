// SPDX-License-Identifier: MIT
#pragma once

#include "textio/byte_stream.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The lines of a text as they are stored: each with its line end (LF, CR LF
// or whatever precedes the LF), the last one perhaps without.
class RawLineReader {
public:
    // `buffer` must outlive the reader.
    RawLineReader(ByteSource& source, std::span<char> buffer);

    // The next line, valid until the next call; false at the end or on a
    // read error (see status()).
    bool next(std::string_view& line);
    Status const& status() const { return m_status; }

private:
    bool fill();

    ByteSource& m_source;
    std::span<char> m_buffer;
    size_t m_begin { 0 };
    size_t m_end { 0 };
    bool m_source_done { false };
    Status m_status;
    // A line that runs over the end of the buffer.
    std::string m_long_line;
};

// A 64-bit hash of each line of a text fed in blocks of any size; the same
// lines give the same hashes however the text is cut.
class LineHasher {
public:
    void add(std::string_view bytes);
    // After the last block: the hashes, one a line.
    std::vector<uint64_t> finish();

private:
    void absorb(std::string_view bytes);
    void end_line();

    std::vector<uint64_t> m_hashes;
    uint64_t m_state { 0 };
    uint64_t m_length { 0 };
    uint64_t m_carry { 0 };
    unsigned m_carried { 0 };
};

// Which lines a minimal line difference deletes from the old text and adds
// to the new one: no difference of the two has fewer added and deleted
// lines. The lines left, in order, are the longest common subsequence.
struct LineEdits {
    std::vector<char> deleted;
    std::vector<char> inserted;
};

// Lines are compared by their hashes; the vectors are used up.
LineEdits minimal_line_edits(std::vector<uint64_t> old_lines, std::vector<uint64_t> new_lines);
