#include "textio/list_writer.h"

#include <charconv>
#include <cstring>

ListWriter::ListWriter(OutputFile& file, std::span<char> buffer)
    : m_file(&file)
    , m_buffer(buffer)
{
    if (m_buffer.size() < m_fallback_buffer.size())
        m_buffer = m_fallback_buffer;
}

ListWriter::ListWriter()
    : m_buffer(m_fallback_buffer)
{
}

void ListWriter::flush_buffer()
{
    if (m_used == 0)
        return;
    if (m_file && !m_failed) {
        if (m_file->write(std::span<char const>(m_buffer.data(), m_used))
            != OutputWriteResult::Written)
            m_failed = true;
    } else if (!m_file) {
        m_captured.append(m_buffer.data(), m_used);
    }
    m_used = 0;
}

void ListWriter::put(char const* data, size_t size)
{
    while (size > 0) {
        if (m_used == m_buffer.size())
            flush_buffer();
        size_t count = std::min(size, m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, data, count);
        m_used += count;
        data += count;
        size -= count;
    }
}

void ListWriter::write(std::string_view text)
{
    char const* data = text.data();
    char const* end = data + text.size();
    while (data < end) {
        auto* line_end
            = static_cast<char const*>(std::memchr(data, '\n', static_cast<size_t>(end - data)));
        if (!line_end) {
            put(data, static_cast<size_t>(end - data));
            return;
        }
        put(data, static_cast<size_t>(line_end - data));
        put("\r\n", 2);
        data = line_end + 1;
    }
}

void ListWriter::write_number(long long value)
{
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    put(digits, static_cast<size_t>(result.ptr - digits));
}

void ListWriter::write_line(std::string_view text)
{
    write(text);
    if (text.empty() || text.back() != '\n')
        put("\r\n", 2);
}

bool ListWriter::close()
{
    flush_buffer();
    return !m_failed;
}
