// SPDX-License-Identifier: MIT
#include "listfmt/address.h"
#include "listfmt/entry.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace {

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

}
