// SPDX-License-Identifier: MIT
#include "listfmt/line_kind.h"
#include "textio/ascii.h"

#include <gtest/gtest.h>

#include <string>

// Checks in tables how lines are sorted by their first character and how keywords are matched in
// three ways: whole and exact, as a beginning in exact letters, and whole in any letters. The same
// words, such as "Hostess" and "Boss", return in several tests because each rule answers
// differently for them. The last test covers the case-ignoring comparisons from textio that the
// looser rules are built on.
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
    // The rows share the same expectations, so the trace is what names the failing line.
    for (auto const& row : cases) {
        SCOPED_TRACE("line \"" + row.line + "\"");
        // The shape's keyword is a view into row.line, which lives as long as the table. "PVT,8"
        // is a Word like "Host": the shape does not ask whether the text is a known keyword.
        LineShape shape = shape_of(row.line);
        EXPECT_EQ(shape.start, row.start);
        EXPECT_EQ(shape.keyword, row.keyword);
        EXPECT_EQ(shape.comment_kind, row.comment_kind);
        EXPECT_EQ(shape.blank_only, row.blank_only);
    }
    // The exact rule wants the whole keyword: one letter in another case or one letter more gives
    // None.
    EXPECT_EQ(keyword_as_written(shape_of("Boss,2:240/100")), Keyword::Boss);
    EXPECT_EQ(keyword_as_written(shape_of("boss,2:240/100")), Keyword::None);
    EXPECT_EQ(keyword_as_written(shape_of("Bossy,2:240/100")), Keyword::None);
}

// Only the beginning counts here, so "Hostess" gives Host although the whole-keyword rules refuse
// it. "Boss" gives None, since this rule knows the nodelist's keywords from Zone to Down and no
// others.
TEST(LineKindTest, KeywordBeginningALine)
{
    struct {
        std::string text;
        Keyword keyword;
    } const cases[] = {
        { "Zone,2,Europe", Keyword::Zone },
        { "Region,24,Germany", Keyword::Region },
        { "Host,240,Net", Keyword::Host },
        // Letters that follow the keyword do not matter.
        { "Hostess,1,240/100", Keyword::Host },
        { "Hubx,3,Hub", Keyword::Hub },
        { "Holdings", Keyword::Hold },
        { "Pvt", Keyword::Pvt },
        { "Down,5", Keyword::Down },
        // Only these letters, and only at the start.
        { "host,1,240/100", Keyword::None },
        { "HUB,3", Keyword::None },
        { "Hos,1", Keyword::None },
        { " Host,1", Keyword::None },
        { ",Hub,3", Keyword::None },
        { "Boss,2:240/100", Keyword::None },
        { "", Keyword::None },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE("text \"" + row.text + "\"");
        EXPECT_EQ(keyword_beginning(row.text), row.keyword);
        // The shape's keyword must give the same answer as the whole line. For ",Hub,3" it is
        // empty and for " Host,1" it is " Host", so both stay None.
        EXPECT_EQ(keyword_beginning(shape_of(row.text).keyword), row.keyword);
    }
    // The texts are found by the enum's value, so a text added or moved without its enumerator
    // would shift this one.
    EXPECT_EQ(keyword_text(Keyword::Region), "Region");
}

// Letter case is ignored, but the length is not: "Points" is one letter too long for Point. Text
// that merely contains a keyword behind a blank, semicolon or comma gives None as well.
TEST(LineKindTest, WholeKeywordInAnyLetters)
{
    struct {
        std::string line;
        Keyword keyword;
    } const cases[] = {
        { "POINT,1,Town", Keyword::Point },
        { "hold,2,Town", Keyword::Hold },
        { "Boss,2:240/100", Keyword::Boss },
        { "bOsS,2:240/100", Keyword::Boss },
        { "Hub,3,Hub", Keyword::Hub },
        { "region,24,Germany", Keyword::Region },
        // The whole keyword, and only on a line that begins with a word.
        { "Points,1,Town", Keyword::None },
        { "Hostess,1,240/100", Keyword::None },
        { " Point,1", Keyword::None },
        { ";Point,1", Keyword::None },
        { ",1,Point", Keyword::None },
        { "", Keyword::None },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE("line \"" + row.line + "\"");
        EXPECT_EQ(keyword_in_any_letters(shape_of(row.line)), row.keyword);
    }
    // This rule asks for the beginning alone, so "hostess" passes here while the whole-keyword
    // rule above refuses "Hostess".
    EXPECT_TRUE(begins_in_any_letters("hostess,1", Keyword::Host));
    EXPECT_TRUE(begins_in_any_letters("HOST,1", Keyword::Host));
    EXPECT_FALSE(begins_in_any_letters("Hos,1", Keyword::Host));
    // The empty text of None begins any string, yet the answer must be false.
    EXPECT_FALSE(begins_in_any_letters("anything", Keyword::None));
}

TEST(LineKindTest, LettersInAnyCase)
{
    EXPECT_TRUE(equal_ignoring_case("NODELIST.362", "nodelist.362"));
    EXPECT_TRUE(equal_ignoring_case("", ""));
    // Equal beginnings are not enough; the lengths must agree too.
    EXPECT_FALSE(equal_ignoring_case("pvt", "pvtx"));
    // '@' and '`' differ by the same single bit as 'A' and 'a'. Folding that bit without checking
    // for a letter would make them equal.
    EXPECT_FALSE(equal_ignoring_case("p@t", "p`t"));
    EXPECT_TRUE(starts_with_ignoring_case("HOSTESS,1", "host"));
    // The text is shorter than the prefix, so it cannot begin with it.
    EXPECT_FALSE(starts_with_ignoring_case("hos", "host"));
    // Beyond ASCII nothing is folded.
    EXPECT_FALSE(equal_ignoring_case("\xc4", "\xe4"));
}
