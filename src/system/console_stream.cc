// SPDX-License-Identifier: MIT
#include "system/console_stream.h"

#include <atomic>
#include <cstdio>

namespace {

// Room for the held-back messages, reserved once: a message never makes the
// text grow.
constexpr size_t error_room = 64 * 1024;

// The held-back text as a signal handler may read it: where it is, how much
// of it there is, how much was sent already. Global because a handler can
// reach nothing else; the platform's process unit keeps the other such piece,
// the temporary file to remove.
struct PublishedErrors {
    std::atomic<char const*> text { nullptr };
    std::atomic<size_t> size { 0 };
    std::atomic<size_t> sent { 0 };
};
PublishedErrors published;

}

void write_standard_output(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

Status flush_standard_output()
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return {};
    return Status::failure(Operation::Write, 0);
}

void send_held_back_errors()
{
    char const* text = published.text.load();
    size_t size = published.size.load();
    size_t sent = published.sent.load();
    if (text == nullptr || sent >= size)
        return;
    write_to_error_stream(text + sent, size - sent);
    published.sent.store(size);
}

HeldBackErrors::HeldBackErrors()
{
    m_text.reserve(error_room);
    publish();
}

HeldBackErrors::~HeldBackErrors()
{
    send();
    // The count first: a handler that still finds the text finds nothing in it.
    published.size.store(0);
    published.text.store(nullptr);
}

void HeldBackErrors::send()
{
    if (m_text.empty())
        return;
    size_t sent = published.sent.load();
    if (sent < m_text.size())
        std::fwrite(m_text.data() + sent, 1, m_text.size() - sent, stderr);
    published.sent.store(m_text.size());
    std::fflush(stderr);
    m_text.clear();
    publish();
}

void HeldBackErrors::hold(std::string_view text)
{
    if (m_text.size() + text.size() > m_text.capacity()) {
        send();
        if (text.size() > m_text.capacity()) {
            std::fwrite(text.data(), 1, text.size(), stderr);
            std::fflush(stderr);
            return;
        }
    }
    m_text.append(text);
    publish();
}

void HeldBackErrors::publish()
{
    // The text never moves (its room is reserved once), so only the counts
    // change; a handler that runs in between sends the older count.
    published.text.store(m_text.data());
    published.size.store(m_text.size());
    // Only once the count is 0: a handler in between finds nothing to send.
    if (m_text.empty())
        published.sent.store(0);
}
