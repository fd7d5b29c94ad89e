// SPDX-License-Identifier: MIT
#include "convert/point_options.h"

void write_point_with_options(std::string_view entry, RunSettings const& settings,
    PointOptionState& state, ListWriter& output, std::string_view keyword)
{
    std::optional<std::string_view> rewritten;
    if (settings.sysop_names) {
        rewritten = rewrite_with_sysop(EntryView(entry), state.rewritten);
        if (rewritten)
            entry = *rewritten;
    }
    std::optional<PhoneReplacement> replacement;
    if (settings.compares_phones()) {
        // A point whose sysop name could not take its address's place is
        // written as it stands and counts as one that keeps its own phone.
        auto phone_position = field_start(entry, ListField::Phone);
        std::optional<bool> same;
        if ((!settings.sysop_names || rewritten) && phone_position && state.boss_phone.present)
            same = same_phone(entry, *phone_position, state.boss_phone.view());
        bool unpublished = settings.phone == PhoneChoice::Unpublished;
        if (same && *same && (unpublished || state.boss_flags.present))
            replacement = PhoneReplacement { *phone_position,
                unpublished ? std::string_view("-Unpublished-") : state.boss_flags.view() };
        else
            ++state.differing_points;
    }
    write_point_line(output, entry, replacement, keyword);
}
