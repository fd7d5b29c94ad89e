// SPDX-License-Identifier: MIT
#include "textio/list_writer.h"

#include <cassert>
#include <charconv>

ListWriter::ListWriter(ByteSink& sink, std::span<char> buffer)
    : m_sink(sink)
    , m_buffer(buffer)
{
    // This also keeps the buffer from being empty: with a size of 0, `write_through` would copy 0
    // bytes per turn and never end.
    if (m_buffer.size() < m_fallback_buffer.size())
        m_buffer = m_fallback_buffer;
}

ListWriter::ListWriter()
    : m_sink(m_own_text)
    , m_buffer(m_fallback_buffer)
{
}

ListWriter::~ListWriter() { assert(m_closed && "a list writer went without being closed"); }

void ListWriter::send_buffer()
{
    // After a failed write the bytes are dropped, yet `m_used` still returns to 0, so callers can
    // go on writing without running out of room.
    if (m_used > 0 && m_status.ok())
        m_status = m_sink.write_block({ m_buffer.data(), m_used });
    m_used = 0;
}

void ListWriter::write_through(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (m_used == m_buffer.size())
            send_buffer();
        size_t count = std::min(bytes.size(), m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, bytes.data(), count);
        m_used += count;
        bytes.remove_prefix(count);
    }
}

void ListWriter::write_number(long long value)
{
    // The longest value takes 20 characters, sign included, so the conversion always fits.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    write({ digits, static_cast<size_t>(result.ptr - digits) });
}

Status ListWriter::close()
{
    send_buffer();
    m_closed = true;
    // The sink is finished even after a failed write, but the earlier failure is the one reported.
    Status finished = m_sink.finish();
    if (m_status.ok())
        m_status = finished;
    return m_status;
}

void ListWriter::abandon()
{
    m_used = 0;
    m_closed = true;
}
