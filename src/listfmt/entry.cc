// SPDX-License-Identifier: MIT
#include "listfmt/entry.h"

// Cuts fields and tails out of an entry by searching for commas; the results are views into the
// entry's text, so that text must outlive them.
std::optional<std::string_view> EntryView::field(ListField field) const
{
    auto start = start_of(field);
    if (!start)
        return std::nullopt;
    // An empty field is found, not missing: in "a,,b" the Number field starts on its own closing
    // comma and has length 0.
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
    // When the second comma ends the line, the start equals the line's size and the name is an
    // empty view.
    return line.substr(*start);
}
