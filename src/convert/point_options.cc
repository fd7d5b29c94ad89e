// SPDX-License-Identifier: MIT
#include "convert/point_options.h"

void write_point_with_options(std::string_view entry, RunSettings const& settings,
    PointOptionState& state, ListWriter& output)
{
    if (settings.sysop_names) {
        auto rewritten = rewrite_with_sysop(EntryView(entry), state.rewritten);
        if (!rewritten) {
            write_point_line(output, entry);
            if (settings.compares_phones())
                ++state.differing_points;
            return;
        }
        entry = *rewritten;
    }
    if (!settings.compares_phones()) {
        write_point_line(output, entry);
        return;
    }

    auto phone_position = field_start(entry, ListField::Phone);
    std::optional<bool> same;
    if (phone_position && state.boss_phone.present)
        same = same_phone(entry, *phone_position, state.boss_phone.view());
    bool unpublished = settings.phone == PhoneChoice::Unpublished;
    bool boss_text_ready = unpublished || state.boss_flags.present;
    if (!same || !*same || !boss_text_ready) {
        write_point_line(output, entry);
        ++state.differing_points;
        return;
    }

    write_point_line(output, entry, *phone_position,
        unpublished ? std::string_view("-Unpublished-") : state.boss_flags.view());
}
