// SPDX-License-Identifier: MIT
#include "listfmt/address.h"
#include "listfmt/entry.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace {

// Checks the zone strip and the reading of a Host line's address on tables of lines, each with the
// text that must be left and the result expected. Both functions edit the line in place and
// shorten the span, so each row works on its own copy and the span is compared after the call.
TEST(ZoneStripTest, Cases)
{
    struct {
        char const* line;
        char const* stripped;
        bool removed;
    } const cases[] = {
        { ",1,2:240/100.1,Town", ",1,240/100.1,Town", true },
        { "Host,99,2:240/100,Town\n", "Host,99,240/100,Town\n", true },
        { "Host,99,240/100,Town:x\n", "Host,99,240/100,Town:x\n", false },
        { "Host,99,240,Town,a:b\n", "Host,99,240,Town,b\n", true },
        { "Host:2:240/100\n", "Host:2:240/100\n", false },
        { ",1,2:3:240/100", ",1,3:240/100", true },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.line);
        std::string text = row.line;
        std::span<char> line(text.data(), text.size());
        EXPECT_EQ(strip_zone(line), row.removed);
        EXPECT_EQ(view_of(line), row.stripped);
    }
}

TEST(HostAddressTest, ReadAtTheFieldWhereItStartedBeforeTheZoneStrip)
{
    // `position` counts in the stripped line: in "Host,99,2:240/100" the address starts at 8
    // before and after, since only the text behind that point goes.
    struct {
        char const* line;
        char const* stripped;
        HostAddress found;
        NetNode boss;
    } const cases[] = {
        { "Host,99,2:240/100,Town", "Host,99,240/100,Town", { 8, true, true }, { 240, 100 } },
        { "Host,99,240/100,Town", "Host,99,240/100,Town", { 8, false, true }, { 240, 100 } },
        // The net is kept although the node can't be read.
        { "Host,99,240,Town", "Host,99,240,Town", { 8, false, false }, { 240, 7 } },
        { "Host,99,2:x/1,Town", "Host,99,x/1,Town", { 8, true, false }, { 5, 7 } },
        // No address field: read at the end of the line.
        { "Host", "Host", { 4, false, false }, { 5, 7 } },
        // A colon in a later field, before the first slash, takes its field's
        // text: the address field starts where it did.
        { "Host,99,240,a:b/1", "Host,99,240,b/1", { 8, true, false }, { 240, 7 } },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.line);
        std::string text = row.line;
        std::span<char> line(text.data(), text.size());
        // Starts at 5/7, values that no row's line holds, so a part that was not read shows up
        // unchanged: "240,Town" gives 240/7, and "x/1" leaves 5/7.
        NetNode boss { 5, 7 };
        HostAddress found = take_host_address(line, boss);
        EXPECT_EQ(view_of(line), row.stripped);
        EXPECT_EQ(found.position, row.found.position);
        EXPECT_EQ(found.zone_removed, row.found.zone_removed);
        EXPECT_EQ(found.read, row.found.read);
        EXPECT_EQ(boss, row.boss);
    }
}

}
