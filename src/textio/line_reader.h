// SPDX-License-Identifier: MIT
#pragma once

#include "textio/byte_stream.h"
#include "textio/console.h"

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// Longest line read whole, its line end not counted.
inline constexpr size_t max_line_length = 1024;

// Size of the block buffer a reader should be given.
inline constexpr size_t read_buffer_size = 256 * 1024;

// Told of a line with its number (counted from 1) and its text as it is
// handed out.
using LineNotice = std::function<void(unsigned long line_number, std::string_view line)>;

// Told of each line cut after max_line_length characters.
using CutLineReport = LineNotice;

// Told once, of the first line that holds a CR followed by neither LF nor
// another CR: what a file whose line ends are CR alone looks like.
using LoneCarriageReturnReport = LineNotice;

// What a reader tells of the lines it reads.
struct ReaderNotices {
    CutLineReport on_cut_line;
    LoneCarriageReturnReport on_lone_carriage_return;
};

// Reads a list file line by line. A line is handed out without its line end.
// Every CR byte is dropped wherever it stands and a Ctrl-Z ends the text. A
// line longer than max_line_length arrives as its first max_line_length
// characters, the rest of it is skipped, and the reader's CutLineReport is
// told of it.
class LineReader {
public:
    // Reads from `source` through `buffer`; a buffer smaller than a few lines
    // means a small built-in one.
    LineReader(ByteSource& source, std::span<char> buffer, CutLineReport on_cut_line = {});
    // Reads a text in memory.
    explicit LineReader(std::string_view text, CutLineReport on_cut_line = {});
    LineReader(ByteSource& source, std::span<char> buffer, ReaderNotices notices)
        : LineReader(source, buffer, std::move(notices.on_cut_line))
    {
        m_on_lone_carriage_return = std::move(notices.on_lone_carriage_return);
    }
    LineReader(LineReader const&) = delete;
    LineReader& operator=(LineReader const&) = delete;

    // The next line, or false at the end of the text or on a read error.
    // The line may be edited in place (made shorter) until the next call.
    bool read_line(std::span<char>& line);

    // The read error at which reading stopped; success while reading goes
    // on and when it stopped at the end of the text.
    Status const& status() const { return m_read_status; }

    // The number of the line read last, counted from 1; a cut line counts
    // once.
    unsigned long line_number() const { return m_line_number; }
    void on_lone_carriage_return(LoneCarriageReturnReport report)
    {
        m_on_lone_carriage_return = std::move(report);
    }

private:
    bool refill();
    std::span<char> take_line(size_t content_length, size_t end_length);
    bool skip_rest_of_cut_line();
    void drop_carriage_returns_of_next_line(size_t available);
    void tell_of_lone_carriage_return(std::span<char> line);

    TextSource m_own_text { {} };
    ByteSource& m_source;
    std::array<char, 4 * max_line_length> m_fallback_buffer {};
    std::span<char> m_buffer;
    size_t m_begin { 0 };
    size_t m_end { 0 };
    bool m_source_ended { false };
    bool m_skipping_rest { false };
    Status m_read_status;
    unsigned long m_line_number { 0 };
    CutLineReport m_on_cut_line;
    LoneCarriageReturnReport m_on_lone_carriage_return;
    // The line about to be handed out had a lone CR, seen when its CR bytes
    // were dropped ahead of it.
    bool m_lone_carriage_return_ahead { false };
};

// Writes "WARNING: line <number> of <name> cut after <max_line_length>
// characters" for every line cut by the reader it is given to.
CutLineReport warn_of_cut_lines(std::string name, Console& console);

// Writes "ERROR: Cannot read file <path>: <reason>" for a reader whose
// reading stopped at a read error.
void report_read_error(LineReader const& reader, std::string_view path, Console& console);
