// SPDX-License-Identifier: MIT
#include "convert/point_options.h"

void write_point_with_options(
    std::string_view entry, PointOptionFlags flags, PointOptionState& state, ListWriter& output)
{
    if (flags.sysop_names) {
        auto rewritten = rewrite_with_sysop(EntryView(entry), state.rewritten);
        if (!rewritten) {
            write_point_line(output, entry);
            if (flags.compares_phones())
                ++state.differing_points;
            return;
        }
        entry = *rewritten;
    }
    if (!flags.compares_phones()) {
        write_point_line(output, entry);
        return;
    }

    auto phone_position = field_start(entry, ListField::Phone);
    std::optional<bool> same;
    if (phone_position && state.boss_phone.present)
        same = same_phone(entry, *phone_position, state.boss_phone.view());
    bool boss_text_ready = flags.mark_unpublished || state.boss_flags.present;
    if (!same || !*same || !boss_text_ready) {
        write_point_line(output, entry);
        ++state.differing_points;
        return;
    }

    write_point_line(output, entry, *phone_position,
        flags.mark_unpublished ? std::string_view("-Unpublished-") : state.boss_flags.view());
}
