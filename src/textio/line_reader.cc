// SPDX-License-Identifier: MIT
#include "textio/line_reader.h"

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

// Whether [data, data + size) holds a CR followed by a byte other than LF
// and CR; one at the very end has nothing to follow it yet.
bool has_lone_carriage_return(char const* data, size_t size)
{
    char const* end = data + size;
    for (auto* found = static_cast<char const*>(std::memchr(data, '\r', size));
         found && found + 1 < end; found = static_cast<char const*>(std::memchr(
                                       found + 1, '\r', static_cast<size_t>(end - found - 1)))) {
        if (found[1] != '\n' && found[1] != '\r')
            return true;
    }
    return false;
}

}

LineReader::LineReader(ByteSource& source, std::span<char> buffer, CutLineReport on_cut_line)
    : m_source(source)
    , m_buffer(buffer)
    , m_on_cut_line(std::move(on_cut_line))
{
    if (m_buffer.size() < m_fallback_buffer.size())
        m_buffer = m_fallback_buffer;
}

LineReader::LineReader(std::string_view text, CutLineReport on_cut_line)
    : m_own_text(text)
    , m_source(m_own_text)
    , m_buffer(m_fallback_buffer)
    , m_on_cut_line(std::move(on_cut_line))
{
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
    std::span<char> room = m_buffer.subspan(m_end);
    ReadCount read = m_source.read_block(room);
    size_t count = read.count;
    if (count < room.size() || !read.status.ok())
        m_source_ended = true;
    m_read_status = read.status;
    if (char* stop = static_cast<char*>(std::memchr(start, ctrl_z, count))) {
        count = static_cast<size_t>(stop - start);
        m_source_ended = true;
    }
    m_end += count;
    return true;
}

// Takes the line at the buffer's read position: its content and then
// `end_length` bytes of line end, which are passed over. CR bytes are dropped
// line by line, not block by block: the usual CR LF end only costs a look at
// the content's last byte.
std::span<char> LineReader::take_line(size_t content_length, size_t end_length)
{
    char* start = m_buffer.data() + m_begin;
    m_begin += content_length + end_length;
    ++m_line_number;
    size_t length = content_length;
    if (length > 0 && start[length - 1] == '\r')
        --length;
    if (std::memchr(start, '\r', length)) {
        m_lone_carriage_return_ahead = m_lone_carriage_return_ahead
            || (m_on_lone_carriage_return && has_lone_carriage_return(start, content_length));
        length = drop_carriage_returns(start, length);
    }
    std::span<char> line(start, length);
    if (m_lone_carriage_return_ahead)
        tell_of_lone_carriage_return(line);
    return line;
}

// Only where CR bytes were dropped inside the line, so a plain line costs a
// look at one flag; once told, never again.
void LineReader::tell_of_lone_carriage_return(std::span<char> line)
{
    m_lone_carriage_return_ahead = false;
    if (LoneCarriageReturnReport report = std::move(m_on_lone_carriage_return)) {
        m_on_lone_carriage_return = nullptr;
        report(m_line_number, std::string_view(line.data(), line.size()));
    }
}

// Drops the CR bytes of the line at the read position, which may be longer
// than the limit only because of them; the lines behind it are left alone,
// so that a lone CR is told with the number of the line it stands in.
void LineReader::drop_carriage_returns_of_next_line(size_t available)
{
    char* start = m_buffer.data() + m_begin;
    auto* line_feed = static_cast<char*>(std::memchr(start, '\n', available));
    size_t line_length = line_feed ? static_cast<size_t>(line_feed - start) : available;
    if (m_on_lone_carriage_return
        && has_lone_carriage_return(start, line_length + (line_feed ? 1 : 0)))
        m_lone_carriage_return_ahead = true;
    size_t compacted = drop_carriage_returns(start, line_length);
    if (compacted == line_length)
        return;
    std::memmove(start + compacted, start + line_length, available - line_length);
    m_end -= line_length - compacted;
}

bool LineReader::skip_rest_of_cut_line()
{
    for (;;) {
        char* data = m_buffer.data();
        if (auto* found = static_cast<char*>(std::memchr(data + m_begin, '\n', m_end - m_begin))) {
            m_begin = static_cast<size_t>(found - data) + 1;
            m_skipping_rest = false;
            return true;
        }
        m_begin = m_end;
        if (!refill())
            return false;
    }
}

bool LineReader::read_line(std::span<char>& line)
{
    if (m_skipping_rest && !skip_rest_of_cut_line())
        return false;
    for (;;) {
        char* data = m_buffer.data();
        size_t available = m_end - m_begin;
        size_t window = std::min(available, max_line_length + 1);
        if (auto* found = static_cast<char*>(std::memchr(data + m_begin, '\n', window))) {
            line = take_line(static_cast<size_t>(found - (data + m_begin)), 1);
            return true;
        }
        if (available > max_line_length) {
            // Counted without its CR bytes the line may still be short enough.
            size_t const before = m_end;
            drop_carriage_returns_of_next_line(available);
            if (m_end < before)
                continue;
            ++m_line_number;
            line = std::span<char>(data + m_begin, max_line_length);
            if (m_lone_carriage_return_ahead)
                tell_of_lone_carriage_return(line);
            if (m_on_cut_line)
                m_on_cut_line(m_line_number, std::string_view(line.data(), line.size()));
            m_begin += max_line_length;
            m_skipping_rest = true;
            return true;
        }
        if (!refill()) {
            if (available == 0)
                return false;
            line = take_line(available, 0);
            return !line.empty();
        }
    }
}

CutLineReport warn_of_cut_lines(std::string name, Console& console)
{
    return [name = std::move(name), &console](unsigned long line_number, std::string_view) {
        console.error_line("WARNING: line " + std::to_string(line_number) + " of " + name
            + " cut after " + std::to_string(max_line_length) + " characters");
    };
}

void report_read_error(LineReader const& reader, std::string_view path, Console& console)
{
    console.error_line(
        "ERROR: Cannot read file " + std::string(path) + ": " + reader.status().reason());
}
