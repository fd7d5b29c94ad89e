// SPDX-License-Identifier: MIT
#include "convert/point_options.h"

#include <cstring>

namespace {

void write_plain_point(std::string_view entry, ListWriter& output)
{
    output.write("Point");
    output.write_line(entry);
}

}

void capture_fields(std::string_view text, size_t position, int commas, CapturedText& capture)
{
    auto start = skip_commas(text, position, commas);
    if (!start || text.size() - *start > capture.data.size()) {
        capture.present = false;
        capture.length = 0;
        return;
    }
    capture.length = text.size() - *start;
    std::memcpy(capture.data.data(), text.data() + *start, capture.length);
    capture.present = true;
}

std::optional<std::string_view> rewrite_with_sysop(
    std::string_view entry, std::span<char> destination)
{
    auto location = field_start(entry, ListField::Location);
    if (!location)
        return std::nullopt;
    auto address = field_start(entry, ListField::Address);
    auto sysop = skip_commas(entry, *address, commas_between(ListField::Address, ListField::Sysop));
    if (!sysop)
        return std::nullopt;
    size_t sysop_end = entry.find(',', *sysop);
    if (sysop_end == std::string_view::npos)
        return std::nullopt;

    std::string_view head = entry.substr(0, *address);
    std::string_view name = entry.substr(*sysop, sysop_end - *sysop);
    std::string_view tail = entry.substr(*location - 1);
    size_t length = head.size() + 1 + name.size() + 1 + tail.size();
    if (length > destination.size())
        return std::nullopt;

    char* out = destination.data();
    std::memcpy(out, head.data(), head.size());
    out += head.size();
    *out++ = '(';
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    *out++ = ')';
    std::memcpy(out, tail.data(), tail.size());
    return std::string_view(destination.data(), length);
}

std::optional<bool> same_phone(
    std::string_view entry, size_t phone_position, std::string_view boss_phone)
{
    size_t phone_end = entry.find(',', phone_position);
    size_t boss_end = boss_phone.find(',');
    if (phone_end == std::string_view::npos || boss_end == std::string_view::npos)
        return std::nullopt;
    return entry.substr(phone_position, phone_end - phone_position)
        == boss_phone.substr(0, boss_end);
}

void write_point_with_options(
    std::string_view entry, PointOptionFlags flags, PointOptionState& state, ListWriter& output)
{
    if (flags.sysop_names) {
        auto rewritten = rewrite_with_sysop(entry, state.rewritten);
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
