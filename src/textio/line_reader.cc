#include "textio/line_reader.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr char ctrl_z = 0x1a;

// Removes every CR from [data, data + size) and gives the new size.
size_t drop_carriage_returns(char* data, size_t size)
{
    char* end = data + size;
    char* found = static_cast<char*>(std::memchr(data, '\r', size));
    if (!found)
        return size;
    char* write = found;
    char* read = found + 1;
    while (read < end) {
        char* next = static_cast<char*>(std::memchr(read, '\r', static_cast<size_t>(end - read)));
        char* stop = next ? next : end;
        size_t count = static_cast<size_t>(stop - read);
        std::memmove(write, read, count);
        write += count;
        read = stop + (next ? 1 : 0);
    }
    return static_cast<size_t>(write - data);
}

}

LineReader::LineReader(FileHandle file, std::span<char> buffer, std::string name, Console& console)
    : m_file(std::move(file))
    , m_buffer(buffer)
    , m_name(std::move(name))
    , m_console(console)
{
    if (m_buffer.size() < m_fallback_buffer.size())
        m_buffer = m_fallback_buffer;
    if (m_file)
        std::setvbuf(m_file.get(), nullptr, _IONBF, 0);
}

LineReader::LineReader(std::string_view text, std::string name, Console& console)
    : m_text(text)
    , m_buffer(m_fallback_buffer)
    , m_name(std::move(name))
    , m_console(console)
{
}

size_t LineReader::fetch(char* destination, size_t size)
{
    if (m_file) {
        errno = 0;
        size_t count = std::fread(destination, 1, size, m_file.get());
        if (count < size) {
            m_source_ended = true;
            if (std::ferror(m_file.get()))
                m_read_error = errno != 0 ? errno : EIO;
        }
        return count;
    }
    size_t count = std::min(size, m_text.size());
    std::memcpy(destination, m_text.data(), count);
    m_text.remove_prefix(count);
    if (m_text.empty())
        m_source_ended = true;
    return count;
}

bool LineReader::refill()
{
    if (m_source_ended)
        return false;
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    char* start = m_buffer.data() + m_end;
    size_t count = fetch(start, m_buffer.size() - m_end);
    if (char* stop = static_cast<char*>(std::memchr(start, ctrl_z, count))) {
        count = static_cast<size_t>(stop - start);
        m_source_ended = true;
    }
    m_end += count;
    return true;
}

// CR bytes are dropped line by line, not block by block: the usual CR LF
// ending only needs its LF moved one place back.
std::span<char> LineReader::take_line(size_t raw_length)
{
    char* start = m_buffer.data() + m_begin;
    m_begin += raw_length;
    ++m_line_number;
    size_t length = raw_length;
    char* carriage_return = static_cast<char*>(std::memchr(start, '\r', length));
    if (carriage_return) {
        if (carriage_return == start + length - 2 && start[length - 1] == '\n') {
            start[length - 2] = '\n';
            length -= 1;
        } else {
            length = drop_carriage_returns(start, length);
        }
    }
    return { start, length };
}

bool LineReader::read_line(std::span<char>& line)
{
    while (m_skipping_rest) {
        char* data = m_buffer.data();
        if (auto* found = static_cast<char*>(std::memchr(data + m_begin, '\n', m_end - m_begin))) {
            m_begin = static_cast<size_t>(found - data) + 1;
            m_skipping_rest = false;
            break;
        }
        m_begin = m_end;
        if (!refill())
            return false;
    }

    for (;;) {
        char* data = m_buffer.data();
        size_t available = m_end - m_begin;
        size_t window = std::min(available, max_line_length + 1);
        if (auto* found = static_cast<char*>(std::memchr(data + m_begin, '\n', window))) {
            line = take_line(static_cast<size_t>(found - (data + m_begin)) + 1);
            return true;
        }
        if (available > max_line_length) {
            // Counted without its CR bytes the line may still be short enough.
            size_t compacted = drop_carriage_returns(data + m_begin, available);
            if (compacted < available) {
                m_end = m_begin + compacted;
                continue;
            }
            ++m_line_number;
            m_console.error("WARNING: line " + std::to_string(m_line_number) + " of " + m_name
                + " cut after " + std::to_string(max_line_length) + " characters\n");
            data[m_begin + max_line_length] = '\n';
            line = std::span<char>(data + m_begin, max_line_length + 1);
            m_begin += max_line_length + 1;
            m_skipping_rest = true;
            return true;
        }
        if (!refill()) {
            if (available == 0)
                return false;
            line = take_line(available);
            if (line.empty())
                return false;
            return true;
        }
    }
}

void report_read_error(LineReader const& reader, std::string_view path, Console& console)
{
    console.error("ERROR: Cannot read file " + std::string(path) + ": "
        + std::strerror(reader.read_error()) + "\n");
}
