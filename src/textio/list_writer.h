// SPDX-License-Identifier: MIT
#pragma once

#include "textio/byte_stream.h"

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

inline constexpr size_t write_buffer_size = 256 * 1024;

// Writes a list file through a large buffer: `write` copies bytes as they
// are, `write_line` ends a line with CR LF. A failed write is remembered;
// nothing is written after it. A writer must be closed before it goes.
class ListWriter {
public:
    // Writes to `sink` through `buffer`; a buffer smaller than a few lines
    // means a small built-in one.
    ListWriter(ByteSink& sink, std::span<char> buffer);
    // Keeps the written text in memory.
    ListWriter();
    ~ListWriter();
    ListWriter(ListWriter const&) = delete;
    ListWriter& operator=(ListWriter const&) = delete;

    void write(std::string_view bytes)
    {
        if (bytes.size() <= m_buffer.size() - m_used) {
            if (bytes.empty())
                return;
            std::memcpy(m_buffer.data() + m_used, bytes.data(), bytes.size());
            m_used += bytes.size();
            return;
        }
        write_through(bytes);
    }
    void write_line(std::string_view text)
    {
        write(text);
        write("\r\n");
    }
    void write_number(long long value);

    // Sends what is buffered and closes the sink.
    Status close();
    // Drops what is buffered and sends nothing more; the writer counts as
    // closed.
    void abandon();
    // The first failed write; nothing more goes out after it.
    Status const& status() const { return m_status; }
    std::string const& captured() const { return m_own_text.text(); }

private:
    void write_through(std::string_view bytes);
    void send_buffer();

    TextSink m_own_text;
    ByteSink& m_sink;
    std::array<char, 4096> m_fallback_buffer {};
    std::span<char> m_buffer;
    size_t m_used { 0 };
    Status m_status;
    bool m_closed { false };
};
