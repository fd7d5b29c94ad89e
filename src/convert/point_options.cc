// SPDX-License-Identifier: MIT
#include "convert/point_options.h"

namespace {

void write_plain_point(std::string_view entry, ListWriter& output)
{
    output.write("Point");
    output.write_line(entry);
}

}

void write_point_with_options(
    std::string_view entry, PointOptionFlags flags, PointOptionState& state, ListWriter& output)
{
    if (flags.sysop_names) {
        auto rewritten = rewrite_with_sysop(EntryView(entry), state.rewritten);
        if (!rewritten) {
            write_plain_point(entry, output);
            if (flags.compares_phones())
                ++state.differing_points;
            return;
        }
        entry = *rewritten;
    }
    if (!flags.compares_phones()) {
        write_plain_point(entry, output);
        return;
    }

    auto phone_position = field_start(entry, ListField::Phone);
    std::optional<bool> same;
    if (phone_position && state.boss_phone.present)
        same = same_phone(entry, *phone_position, state.boss_phone.view());
    bool boss_text_ready = flags.mark_unpublished || state.boss_flags.present;
    if (!same || !*same || !boss_text_ready) {
        write_plain_point(entry, output);
        ++state.differing_points;
        return;
    }

    output.write("Point");
    output.write(entry.substr(0, *phone_position));
    if (flags.mark_unpublished)
        output.write_line("-Unpublished-");
    else
        output.write_line(state.boss_flags.view());
}
