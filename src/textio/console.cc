// SPDX-License-Identifier: MIT
#include "textio/console.h"

namespace {

// Room for the held-back messages, reserved once: a message never makes the
// text grow.
constexpr size_t error_room = 64 * 1024;

// Standard output and standard error are text streams: where the system's
// line end is CR LF, the C library writes each LF as CR LF.
constexpr std::string_view line_end = "\n";

}

Console Console::standard()
{
    Console console;
    console.m_captured = false;
    console.m_error_text.reserve(error_room);
    return console;
}

Console Console::captured() { return Console {}; }

Console::~Console() { send_errors(); }

void Console::send_errors()
{
    if (m_captured || m_error_text.empty())
        return;
    std::fwrite(m_error_text.data(), 1, m_error_text.size(), stderr);
    std::fflush(stderr);
    m_error_text.clear();
}

void Console::out(std::string_view text)
{
    if (m_captured) {
        m_out_text.append(text);
        return;
    }
    send_errors();
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void Console::out_line(std::string_view text)
{
    out(text);
    out(line_end);
}

void Console::error_line(std::string_view text)
{
    error(text);
    error(line_end);
}

void Console::error(std::string_view text)
{
    if (!m_captured && m_error_text.size() + text.size() > m_error_text.capacity()) {
        send_errors();
        if (text.size() > m_error_text.capacity()) {
            std::fwrite(text.data(), 1, text.size(), stderr);
            std::fflush(stderr);
            return;
        }
    }
    m_error_text.append(text);
}

void Console::flush()
{
    if (m_captured)
        return;
    send_errors();
    std::fflush(stdout);
}

FlushResult Console::flush_checked()
{
    if (m_captured)
        return FlushResult::Written;
    send_errors();
    bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    return written ? FlushResult::Written : FlushResult::Failed;
}
