// SPDX-License-Identifier: MIT
#include "listfmt/line_kind.h"
#include "textio/ascii.h"

#include <gtest/gtest.h>

#include <string>

TEST(LineKindTest, ShapeOfALine)
{
    struct {
        std::string line;
        LineStart start;
        std::string keyword;
        char comment_kind;
        bool blank_only;
    } const cases[] = {
        { "", LineStart::Empty, "", '\0', false },
        { ",1,240/100.1,Town", LineStart::Comma, "", '\0', false },
        { ",", LineStart::Comma, "", '\0', false },
        { ";S Header", LineStart::Semicolon, ";S Header", 'S', false },
        { ";", LineStart::Semicolon, ";", '\0', false },
        { ";A,with a comma", LineStart::Semicolon, ";A", 'A', false },
        { " ,3,240/100.3", LineStart::Blank, " ", '\0', false },
        { " \t ", LineStart::Blank, " \t ", '\0', true },
        { "Host,99,2:240/100,Town", LineStart::Word, "Host", '\0', false },
        { "Hostess,1", LineStart::Word, "Hostess", '\0', false },
        { "PVT,8", LineStart::Word, "PVT", '\0', false },
        { "Zone", LineStart::Word, "Zone", '\0', false },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE("line \"" + row.line + "\"");
        LineShape shape = shape_of(row.line);
        EXPECT_EQ(shape.start, row.start);
        EXPECT_EQ(shape.keyword, row.keyword);
        EXPECT_EQ(shape.comment_kind, row.comment_kind);
        EXPECT_EQ(shape.blank_only, row.blank_only);
    }
    EXPECT_TRUE(keyword_is(shape_of("Boss,2:240/100"), "Boss"));
    EXPECT_FALSE(keyword_is(shape_of("boss,2:240/100"), "Boss"));
    EXPECT_FALSE(keyword_is(shape_of("Bossy,2:240/100"), "Boss"));
}

TEST(LineKindTest, LettersInAnyCase)
{
    EXPECT_TRUE(equal_ignoring_case("NODELIST.362", "nodelist.362"));
    EXPECT_TRUE(equal_ignoring_case("", ""));
    EXPECT_FALSE(equal_ignoring_case("pvt", "pvtx"));
    EXPECT_FALSE(equal_ignoring_case("p@t", "p`t"));
    EXPECT_TRUE(starts_with_ignoring_case("HOSTESS,1", "host"));
    EXPECT_FALSE(starts_with_ignoring_case("hos", "host"));
    // Beyond ASCII nothing is folded.
    EXPECT_FALSE(equal_ignoring_case("\xc4", "\xe4"));
}
