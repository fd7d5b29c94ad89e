#pragma once

#include "textio/output_file.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

inline constexpr size_t write_buffer_size = 256 * 1024;

// Writes a list file: every LF is stored as CR LF, through a large buffer.
// A failed write is remembered; nothing is written after it.
class ListWriter {
public:
    // Writes to an open output file through `buffer`; an empty buffer means
    // a small built-in one. Committing the file is left to its owner.
    ListWriter(OutputFile& file, std::span<char> buffer);

    // Keeps the written text in memory.
    ListWriter();

    ListWriter(ListWriter const&) = delete;
    ListWriter& operator=(ListWriter const&) = delete;

    void write(std::string_view text);
    void write_number(long long value);

    // Writes `text` and, when it doesn't end with one, a line end.
    void write_line(std::string_view text);

    // Writes out what is buffered. False when any write failed.
    bool close();

    bool failed() const { return m_failed; }
    std::string const& captured() const { return m_captured; }

private:
    void put(char const* data, size_t size);
    void flush_buffer();

    OutputFile* m_file { nullptr };
    std::array<char, 4096> m_fallback_buffer {};
    std::span<char> m_buffer;
    size_t m_used { 0 };
    bool m_failed { false };
    std::string m_captured;
};
