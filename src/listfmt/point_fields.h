// SPDX-License-Identifier: MIT
#pragma once

#include "listfmt/entry.h"
#include "textio/line_reader.h"
#include "textio/list_writer.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

// The field work of the point options on list entries.

// A text copied out of a line that will be gone by the time it is used.
struct CapturedText {
    std::array<char, max_line_length + 2> data;
    size_t length { 0 };
    bool present { false };

    std::string_view view() const { return { data.data(), length }; }
};

// Copies `text` from the start of its field `commas` commas on from
// `position` to its end; none captured when the text has too few commas.
void capture_fields(std::string_view text, size_t position, int commas, CapturedText& capture);

// Copies an entry from its phone field to its end, the field counted from
// `address`, the start of its address field or the comma that ends it.
inline void capture_from_phone(std::string_view entry, size_t address, CapturedText& capture)
{
    capture_fields(entry, address, commas_between(ListField::Address, ListField::Phone), capture);
}

// The entry with "(" sysop ")" in place of its address field, written into
// `destination`; none when the entry has no comma behind its sysop field.
std::optional<std::string_view> rewrite_with_sysop(EntryView entry, std::span<char> destination);

// Whether the phone field starting at `phone_position` equals the boss's
// phone (the captured text up to its first comma); none when either lacks
// the comma behind it.
std::optional<bool> same_phone(
    std::string_view entry, size_t phone_position, std::string_view boss_phone);

// The boss's phone, speed and flags (or another text) that take the place
// of a point entry's own: the entry is cut at `phone_position`, just behind
// its fifth comma, and `text` follows.
struct PhoneReplacement {
    size_t phone_position { 0 };
    std::string_view text;
};

// The 4d form of a point entry: `keyword`, the entry from its leading comma
// on (with `replacement` where there is one), the line end.
void write_point_line(ListWriter& output, std::string_view entry,
    std::optional<PhoneReplacement> replacement = std::nullopt, std::string_view keyword = "Point");
