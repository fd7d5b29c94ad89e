#pragma once

#include "textio/file_handle.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

inline constexpr size_t write_buffer_size = 256 * 1024;

// Writes a list file: every LF is stored as CR LF, through a large buffer.
// A failed write is remembered; nothing is written after it.
class ListWriter {
public:
    // Writes to an open file through `buffer`; an empty buffer means a small
    // built-in one.
    ListWriter(FileHandle file, std::span<char> buffer);

    // Keeps the written text in memory.
    ListWriter();

    ListWriter(ListWriter const&) = delete;
    ListWriter& operator=(ListWriter const&) = delete;

    void write(std::string_view text);
    void write_number(long long value);

    // Writes `text` and, when it doesn't end with one, a line end.
    void write_line(std::string_view text);

    // Flushes and closes the file. False when any write or the close failed.
    bool close();

    bool failed() const { return m_failed; }
    std::string const& captured() const { return m_captured; }

private:
    void put(char const* data, size_t size);
    void flush_buffer();

    FileHandle m_file;
    std::array<char, 4096> m_fallback_buffer {};
    std::span<char> m_buffer;
    size_t m_used { 0 };
    bool m_failed { false };
    std::string m_captured;
};

FileHandle open_for_writing(std::string const& path);
