// SPDX-License-Identifier: MIT
#include "listfmt/line_kind.h"

#include "textio/ascii.h"

namespace {

// Sorts a line by its first character and compares the text before its first comma with the
// keywords. The keyword lookups work on the finished LineShape, not on the line, so a line is cut
// once and can be asked several times. A shape's keyword is a view into the line and is valid no
// longer than the line's text.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A keyword missing from this table is not found by either lookup below.
constexpr Keyword every_keyword[] = { Keyword::Zone, Keyword::Region, Keyword::Host, Keyword::Hub,
    Keyword::Pvt, Keyword::Hold, Keyword::Down, Keyword::Boss, Keyword::Point };

}

LineShape shape_of_other(std::string_view line)
{
    LineShape shape;
    if (line.empty())
        return shape;
    char const first = line.front();
    // shape_of answers this case inline; the branch gives direct callers the same result.
    if (first == ',') {
        shape.start = LineStart::Comma;
        return shape;
    }
    shape.keyword = line.substr(0, line.find(','));
    if (first == ';') {
        shape.start = LineStart::Semicolon;
        shape.comment_kind = line.size() > 1 ? line[1] : '\0';
    } else if (is_blank(first)) {
        shape.start = LineStart::Blank;
        shape.blank_only = line.find_first_not_of(" \t") == std::string_view::npos;
    } else {
        shape.start = LineStart::Word;
    }
    return shape;
}

Keyword keyword_as_written(LineShape const& shape)
{
    // The start needs no check: the keyword text of a comment or blank line includes its semicolon
    // or blank and so equals no keyword.
    for (Keyword keyword : every_keyword) {
        if (shape.keyword == keyword_text(keyword))
            return keyword;
    }
    return Keyword::None;
}

Keyword keyword_in_any_letters(LineShape const& shape)
{
    if (shape.start != LineStart::Word)
        return Keyword::None;
    for (Keyword keyword : every_keyword) {
        if (equal_ignoring_case(shape.keyword, keyword_text(keyword)))
            return keyword;
    }
    return Keyword::None;
}

bool begins_in_any_letters(std::string_view text, Keyword keyword)
{
    // None has the empty text, with which any text begins, so it is ruled out first.
    return keyword != Keyword::None && starts_with_ignoring_case(text, keyword_text(keyword));
}
