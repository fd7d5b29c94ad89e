// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

// The fields of a list entry, counted from 0 and separated by commas. In a
// nodelist the address field holds the node's name.
enum class ListField { Keyword, Number, Address, Location, Sysop, Phone, Speed, Flags };

// How many commas lie between the start of field `from` and that of `to`.
constexpr int commas_between(ListField from, ListField to)
{
    return static_cast<int>(to) - static_cast<int>(from);
}

// The position just behind the count-th comma found from `position` on, the
// character at `position` itself counted; none when the line has fewer.
// Fields are a few bytes long: a plain loop beats a memchr call per comma.
inline std::optional<size_t> skip_commas(std::string_view line, size_t position, int count)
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

// Where `field` of an entry starts; none when the entry has fewer fields.
inline std::optional<size_t> field_start(std::string_view entry, ListField field)
{
    return skip_commas(entry, 0, commas_between(ListField::Keyword, field));
}

// One list entry as read, its fields found by counting its commas.
class EntryView {
public:
    explicit EntryView(std::string_view text)
        : m_text(text)
    {
    }

    std::string_view text() const { return m_text; }
    std::optional<size_t> start_of(ListField field) const { return field_start(m_text, field); }
    // The field up to the comma that ends it; none when the entry lacks that
    // comma.
    std::optional<std::string_view> field(ListField field) const;
    // From the comma that ends the field starting at `position` to the end
    // of the entry; none when no comma follows.
    std::optional<std::string_view> tail_behind(size_t position) const;

private:
    std::string_view m_text;
};

// The name text of a nodelist line: everything behind its second comma,
// name, location, sysop, phone, speed and flags; none with fewer commas.
std::optional<std::string_view> name_text(std::string_view line);

// What follows `keyword` and the one character after it, for a line that
// starts with the keyword.
inline std::string_view text_behind(std::string_view line, std::string_view keyword)
{
    return line.substr(std::min(keyword.size() + 1, line.size()));
}

inline std::string_view view_of(std::span<char> line) { return { line.data(), line.size() }; }
