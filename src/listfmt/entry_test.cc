// SPDX-License-Identifier: MIT
#include "listfmt/entry.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Checks the comma counting that the entry fields rest on, then the views cut with it. The cases
// centre on the edges: a comma at the start position, a last field without a comma, a missing
// field and an empty name.
TEST(ListFields, SkipCommas)
{
    // The commas stand at 4 and 6, so the third field starts at 7.
    EXPECT_EQ(skip_commas("Host,1,240/100,Town", 0, 2), 7u);
    EXPECT_EQ(skip_commas(",1,240", 0, 1), 1u);
    EXPECT_EQ(skip_commas("a,b,c", 2, 1), 4u);
    EXPECT_EQ(skip_commas("a,b", 0, 2), std::nullopt);
    EXPECT_EQ(skip_commas("a,b", 3, 1), std::nullopt);
}

TEST(EntryViewTest, FieldsAndTails)
{
    EntryView const entry(",1,240/100.1,Town,Sysop_Name,49-1-234");
    EXPECT_EQ(entry.start_of(ListField::Address), 3u);
    EXPECT_EQ(entry.field(ListField::Sysop), "Sysop_Name");
    // The last field has no comma behind it.
    EXPECT_EQ(entry.field(ListField::Phone), std::nullopt);
    // Flags needs seven commas and the entry has five, so already its start is missing; Phone has
    // a start but no end.
    EXPECT_EQ(entry.field(ListField::Flags), std::nullopt);
    EXPECT_EQ(entry.tail_behind(3), ",Town,Sysop_Name,49-1-234");
    // Position 30 lies inside the phone number, behind the last comma at 28.
    EXPECT_EQ(entry.tail_behind(30), std::nullopt);
    EXPECT_EQ(EntryView("Boss,Town").tail_behind(0), ",Town");
}

TEST(EntryViewTest, NameTextIsEverythingBehindTheSecondComma)
{
    EXPECT_EQ(name_text(",100,Boss_BBS,Town\n"), "Boss_BBS,Town\n");
    EXPECT_EQ(name_text("Host,240,"), "");
    EXPECT_EQ(name_text("Host,240"), std::nullopt);
}

}
