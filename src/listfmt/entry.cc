// SPDX-License-Identifier: MIT
#include "listfmt/entry.h"

// Fields are a few bytes long: a plain loop beats a memchr call per comma.
std::optional<size_t> skip_commas(std::string_view line, size_t position, int count)
{
    if (count <= 0)
        return position;
    int found = 0;
    for (; position < line.size(); ++position) {
        if (line[position] == ',' && ++found == count)
            return position + 1;
    }
    return std::nullopt;
}

std::optional<std::string_view> EntryView::field(ListField field) const
{
    auto start = start_of(field);
    if (!start)
        return std::nullopt;
    size_t end = m_text.find(',', *start);
    if (end == std::string_view::npos)
        return std::nullopt;
    return m_text.substr(*start, end - *start);
}

std::optional<std::string_view> EntryView::tail_behind(size_t position) const
{
    size_t comma = m_text.find(',', position);
    if (comma == std::string_view::npos)
        return std::nullopt;
    return m_text.substr(comma);
}

std::optional<std::string_view> name_text(std::string_view line)
{
    auto start = field_start(line, ListField::Address);
    if (!start)
        return std::nullopt;
    return line.substr(*start);
}
