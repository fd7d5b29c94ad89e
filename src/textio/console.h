// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Whether a flush got all of standard output out.
enum class FlushResult { Written, Failed };

// Where progress and messages go. `out` and `error` write text as it is;
// `out_line` and `error_line` end a line with the console's own line end.
// Standard output is fully buffered and only
// goes out when flushed. Standard error is held back as well, but always goes
// out before anything of standard output that is written after it, and when
// the console ends, so that both together read in the order they were
// written. Tests use the captured form, which keeps both texts in memory.
class Console {
public:
    static Console standard();
    static Console captured();
    ~Console();
    Console(Console&&) = default;
    Console& operator=(Console&&) = default;
    Console(Console const&) = delete;
    Console& operator=(Console const&) = delete;

    void out(std::string_view text);
    void out_line(std::string_view text);
    void error(std::string_view text);
    void error_line(std::string_view text);
    void flush();
    // Flushes standard output and tells whether all of it went out; the
    // captured form always does.
    [[nodiscard]] FlushResult flush_checked();

    std::string const& captured_out() const { return m_out_text; }
    std::string const& captured_error() const { return m_error_text; }

private:
    Console() = default;
    // Tells send_held_back_errors() what is held back now.
    void publish_errors();
    void send_errors();

    bool m_captured { true };
    std::string m_out_text;
    // Standard error's held-back text; in the captured form all of it.
    std::string m_error_text;
};

// Writes what the standard console holds back for standard error, and only
// what no one has sent yet. Safe in a signal handler: an interrupt or a
// write that may wait long calls it so that no message waits with it.
void send_held_back_errors();

// Writes `size` bytes to standard error as they are, without the C
// library's stream (platform's unit).
void write_to_error_stream(char const* text, size_t size);
