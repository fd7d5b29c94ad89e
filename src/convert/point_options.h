// SPDX-License-Identifier: MIT
#pragma once

#include "convert/run_settings.h"
#include "listfmt/point_fields.h"
#include "textio/list_writer.h"

#include <array>
#include <cstdint>
#include <string_view>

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

// Writes an accepted point entry as the settings' -P, -C and -U ask, behind
// `keyword`.
void write_point_with_options(std::string_view entry, RunSettings const& settings,
    PointOptionState& state, ListWriter& output, std::string_view keyword);
inline void write_point_with_options(std::string_view entry, RunSettings const& settings,
    PointOptionState& state, ListWriter& output)
{
    write_point_with_options(entry, settings, state, output, point_keyword(settings.form));
}
