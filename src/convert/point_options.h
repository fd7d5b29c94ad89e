// SPDX-License-Identifier: MIT
#pragma once

#include "convert/line_fields.h"
#include "textio/line_reader.h"
#include "textio/list_writer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// A text copied out of a line that will be gone by the time it is used.
struct CapturedText {
    std::array<char, max_line_length + 2> data;
    size_t length { 0 };
    bool present { false };

    std::string_view view() const { return { data.data(), length }; }
};

struct PointOptionFlags {
    bool copy_boss_flags { false };
    bool mark_unpublished { false };
    bool sysop_names { false };

    bool any() const { return copy_boss_flags || mark_unpublished || sysop_names; }
    bool compares_phones() const { return copy_boss_flags || mark_unpublished; }
};

// What the point options keep between lines.
struct PointOptionState {
    // The boss's Host line from its phone field to the line end.
    CapturedText boss_phone;
    // The boss's entry (nodelist entry or Host line) from its phone field on.
    CapturedText boss_flags;
    // A point entry after the sysop name took the place of its address.
    std::array<char, 2 * max_line_length + 8> rewritten;
    uint64_t differing_points { 0 };
};

// Copies `text` from the start of its field `commas` commas on from
// `position` to its end; none captured when the text has too few commas.
void capture_fields(std::string_view text, size_t position, int commas, CapturedText& capture);

// The entry with "(" sysop ")" in place of its address field, written into
// `destination`; none when the entry has no comma behind its sysop field.
std::optional<std::string_view> rewrite_with_sysop(
    std::string_view entry, std::span<char> destination);

// Whether the phone field starting at `phone_position` equals the boss's
// phone (the captured text up to its first comma); none when either lacks
// the comma behind it.
std::optional<bool> same_phone(
    std::string_view entry, size_t phone_position, std::string_view boss_phone);

// Writes an accepted point entry as the options ask.
void write_point_with_options(
    std::string_view entry, PointOptionFlags flags, PointOptionState& state, ListWriter& output);
