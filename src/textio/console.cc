// SPDX-License-Identifier: MIT
#include "textio/console.h"

#include <atomic>

namespace {

// Room for the held-back messages, reserved once: a message never makes the
// text grow.
constexpr size_t error_room = 64 * 1024;

// Standard output and standard error are text streams: where the system's
// line end is CR LF, the C library writes each LF as CR LF.
constexpr std::string_view line_end = "\n";

// The standard console's held-back text as a signal handler may read it:
// where it is, how much of it there is, how much was sent already. The one
// piece of global state here; a handler can reach nothing else.
struct HeldBackErrors {
    std::atomic<char const*> text { nullptr };
    std::atomic<size_t> size { 0 };
    std::atomic<size_t> sent { 0 };
};
HeldBackErrors held_back;

}

void send_held_back_errors()
{
    char const* text = held_back.text.load();
    size_t size = held_back.size.load();
    size_t sent = held_back.sent.load();
    if (text == nullptr || sent >= size)
        return;
    write_to_error_stream(text + sent, size - sent);
    held_back.sent.store(size);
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
    size_t sent = held_back.sent.load();
    if (sent < m_error_text.size())
        std::fwrite(m_error_text.data() + sent, 1, m_error_text.size() - sent, stderr);
    held_back.sent.store(m_error_text.size());
    std::fflush(stderr);
    m_error_text.clear();
    publish_errors();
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
    if (!m_captured)
        publish_errors();
}

void Console::publish_errors()
{
    // The text never moves (its room is reserved once), so only the counts
    // change; a handler that runs in between sends the older count.
    held_back.text.store(m_error_text.data());
    held_back.size.store(m_error_text.size());
    // Only once the count is 0: a handler in between finds nothing to send.
    if (m_error_text.empty())
        held_back.sent.store(0);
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
