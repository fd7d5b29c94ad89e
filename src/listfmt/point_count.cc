// SPDX-License-Identifier: MIT
#include "listfmt/point_count.h"

#include "listfmt/line_kind.h"
#include "textio/byte_stream.h"
#include "textio/line_reader.h"

#include <algorithm>
#include <cstring>

PointEntryCounter::LineKind PointEntryCounter::kind_of_start() const
{
    std::string_view start(m_start.data(), m_start_length);
    // Only the start of a line is kept, so a keyword counts when the comma
    // behind it is there too.
    LineShape const shape = shape_of(start);
    if (shape.start == LineStart::Comma)
        return m_after_boss ? LineKind::Point : LineKind::Other;
    // Comments and empty lines leave the boss where it was.
    if (shape.start == LineStart::Empty || shape.start == LineStart::Semicolon
        || start.starts_with("\r"))
        return LineKind::Other;
    bool const has_comma = shape.keyword.size() < start.size();
    if (!has_comma)
        return LineKind::Keyword;
    // Vorlan writes Point and Boss in these letters.
    Keyword const written = keyword_as_written(shape);
    if (written == Keyword::Point)
        return LineKind::Point;
    // The Boss form keeps a point's Pvt, Hold or Down as the list it came
    // from wrote it: still a point of the boss above it.
    Keyword const keyword = keyword_in_any_letters(shape);
    if (m_after_boss
        && (keyword == Keyword::Pvt || keyword == Keyword::Hold || keyword == Keyword::Down))
        return LineKind::Point;
    if (written == Keyword::Boss)
        return LineKind::Boss;
    return LineKind::Keyword;
}

void PointEntryCounter::end_line_start()
{
    m_start_known = true;
    LineKind kind = kind_of_start();
    if (kind == LineKind::Point)
        ++m_count;
    else if (kind != LineKind::Other)
        m_after_boss = kind == LineKind::Boss;
}

void PointEntryCounter::add(std::string_view bytes)
{
    while (!bytes.empty()) {
        size_t line_end = bytes.find('\n');
        std::string_view line = bytes.substr(0, line_end);
        if (!m_start_known) {
            size_t taken = std::min(line.size(), m_start.size() - m_start_length);
            std::memcpy(m_start.data() + m_start_length, line.data(), taken);
            m_start_length += taken;
            if (m_start_length == m_start.size() || line_end != std::string_view::npos)
                end_line_start();
        }
        if (line_end == std::string_view::npos)
            return;
        bytes.remove_prefix(line_end + 1);
        m_start_length = 0;
        m_start_known = false;
    }
}

uint64_t PointEntryCounter::count() const
{
    bool pending_point = !m_start_known && m_start_length > 0 && kind_of_start() == LineKind::Point;
    return m_count + (pending_point ? 1 : 0);
}

PointEntryCount count_point_entries(std::string const& path)
{
    FileSource file(open_for_reading(path));
    if (!file.is_open())
        return { Status::failure(Operation::Open, 0), 0 };
    HeapBuffer buffer = allocate_buffer(read_buffer_size);
    std::array<char, 4096> small_buffer;
    std::span<char> block = buffer.allocated() ? buffer.span() : std::span<char>(small_buffer);
    PointEntryCounter counter;
    for (;;) {
        ReadCount read = file.read_block(block);
        counter.add({ block.data(), read.count });
        if (!read.status.ok())
            return { read.status, counter.count() };
        if (read.count < block.size())
            return { {}, counter.count() };
    }
}
