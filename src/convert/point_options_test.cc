// SPDX-License-Identifier: MIT
#include "convert/point_options.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

// Runs write_point_with_options over a table of point entries and option settings, and compares
// the line written and the count of differing points with what each row expects. Each row fills a
// fresh PointOptionState through capture(), as if the boss's lines had been read before the point.
// The settings keep the default list form, so the four-argument overload puts "Point" in front of
// each entry.
RunSettings settings_with(PhoneChoice phone, bool sysop_names)
{
    RunSettings settings;
    settings.phone = phone;
    settings.sysop_names = sysop_names;
    return settings;
}

RunSettings const sysop_names = settings_with(PhoneChoice::Keep, true);
RunSettings const copy_boss_flags = settings_with(PhoneChoice::CopyBoss, false);
RunSettings const mark_unpublished = settings_with(PhoneChoice::Unpublished, false);
RunSettings const sysop_names_and_copy = settings_with(PhoneChoice::CopyBoss, true);
RunSettings const sysop_names_and_unpublished = settings_with(PhoneChoice::Unpublished, true);

std::string const entry = ",1,240/100.1,Town,Sysop_Name,49-1-234,300,XA";

// Stands in for the reading of a boss's line. Without a text the capture is marked absent with
// length 0. With one, the bytes are copied without an ending zero, so `length` alone tells where
// they end; the text must fit the capture's array, since copy() is given only its own size.
void capture(CapturedText& capture, std::optional<std::string> const& text)
{
    capture.present = text.has_value();
    capture.length = text ? text->size() : 0;
    if (text)
        text->copy(capture.data.data(), text->size());
}

TEST(PointOptionsTest, WritesEachForm)
{
    struct OptionCase {
        char const* what;
        RunSettings settings;
        std::string entry;
        // The boss's Host line and its nodelist entry from the phone on.
        std::optional<std::string> boss_phone;
        std::optional<std::string> boss_flags;
        std::string written;
        uint64_t differing;
    };
    // The two texts differ in phone, speed and flags, so a row shows which one was used: the
    // point's phone is compared with the Host line's 49-1-234, while -C writes 49-9-999,9600,V34
    // from the nodelist entry.
    std::string const host_phone = "49-1-234,300,CM,XA";
    std::string const nodelist_phone = "49-9-999,9600,V34";
    // The phone must match as a whole field: 49-1-2345 and 49-1-23 both differ from 49-1-234, so
    // the entry stays as it was and the count goes up by one. -C also needs the boss's entry from
    // its phone on, and counts the point as differing without it; -U needs only the Host line's
    // phone.
    OptionCase const cases[] = {
        { "-P", sysop_names, entry, std::nullopt, std::nullopt,
            "Point,1,(Sysop_Name),Town,Sysop_Name,49-1-234,300,XA\r\n", 0 },
        { "-P, no comma behind the sysop", sysop_names, ",1,240/100.1,Town,Sysop", std::nullopt,
            std::nullopt, "Point,1,240/100.1,Town,Sysop\r\n", 0 },
        { "-C, same phone", copy_boss_flags, entry, host_phone, nodelist_phone,
            "Point,1,240/100.1,Town,Sysop_Name,49-9-999,9600,V34\r\n", 0 },
        { "-U, same phone", mark_unpublished, entry, host_phone, nodelist_phone,
            "Point,1,240/100.1,Town,Sysop_Name,-Unpublished-\r\n", 0 },
        { "-P -C, same phone", sysop_names_and_copy, entry, host_phone, nodelist_phone,
            "Point,1,(Sysop_Name),Town,Sysop_Name,49-9-999,9600,V34\r\n", 0 },
        { "-P -U, same phone", sysop_names_and_unpublished, entry, host_phone, std::nullopt,
            "Point,1,(Sysop_Name),Town,Sysop_Name,-Unpublished-\r\n", 0 },
        { "-C, longer phone", copy_boss_flags, ",1,240/100.1,Town,Sysop,49-1-2345,300,XA",
            host_phone, nodelist_phone, "Point,1,240/100.1,Town,Sysop,49-1-2345,300,XA\r\n", 1 },
        { "-U, shorter phone", mark_unpublished, ",1,240/100.1,Town,Sysop,49-1-23,300,XA",
            host_phone, nodelist_phone, "Point,1,240/100.1,Town,Sysop,49-1-23,300,XA\r\n", 1 },
        { "-C, no boss phone yet", copy_boss_flags, entry, std::nullopt, std::nullopt,
            "Point" + entry + "\r\n", 1 },
        { "-C, no comma behind the point's phone", copy_boss_flags,
            ",1,240/100.1,Town,Sysop,49-1-234", host_phone, nodelist_phone,
            "Point,1,240/100.1,Town,Sysop,49-1-234\r\n", 1 },
        { "-C, boss entry without phone", copy_boss_flags, entry, host_phone, std::nullopt,
            "Point" + entry + "\r\n", 1 },
        { "-U, boss entry without phone", mark_unpublished, entry, host_phone, std::nullopt,
            "Point,1,240/100.1,Town,Sysop_Name,-Unpublished-\r\n", 0 },
        { "-U, both phones empty", mark_unpublished, ",1,2/3.1,T,S,,300", ",300", std::nullopt,
            "Point,1,2/3.1,T,S,-Unpublished-\r\n", 0 },
        { "-P -C, no comma behind the sysop", sysop_names_and_copy, ",1,240/100.1,Town,Sysop",
            host_phone, nodelist_phone, "Point,1,240/100.1,Town,Sysop\r\n", 1 },
    };
    for (OptionCase const& option_case : cases) {
        SCOPED_TRACE(option_case.what);
        // A new state per row starts the count at 0 and carries no phone over from the row before;
        // on the heap, its line-sized arrays take no stack.
        auto state = std::make_unique<PointOptionState>();
        capture(state->boss_phone, option_case.boss_phone);
        capture(state->boss_flags, option_case.boss_flags);
        ListWriter output;
        write_point_with_options(option_case.entry, option_case.settings, *state, output);
        EXPECT_TRUE(output.close().ok());
        EXPECT_EQ(output.captured(), option_case.written);
        EXPECT_EQ(state->differing_points, option_case.differing);
    }
}

}
