// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// What a line of a list is, told from its first characters. The readers of
// the lists each apply a rule of their own to it: the pass takes a line that
// begins with the four letters "Host" for a Host line, the nodelist scan its
// keywords as they begin a line, the report every keyword in any letters.

enum class LineStart {
    // Nothing at all.
    Empty,
    // A comma: a plain entry, a point or a node.
    Comma,
    // A semicolon: a comment, whose next character is its kind.
    Semicolon,
    // A blank or a tab.
    Blank,
    // Anything else: a keyword, or text that is no entry.
    Word,
};

struct LineShape {
    LineStart start { LineStart::Empty };
    // The text before the first comma, as written (the whole line when it
    // has none); empty for an entry that begins with a comma.
    std::string_view keyword;
    // The character behind the semicolon of a comment; none for others.
    char comment_kind { '\0' };
    // The line holds nothing but blanks and tabs.
    bool blank_only { false };
};

// Lines that begin with a comma, most lines of a list, are told inline.
LineShape shape_of_other(std::string_view line);
inline LineShape shape_of(std::string_view line)
{
    if (!line.empty() && line.front() == ',')
        return { LineStart::Comma, {}, '\0', false };
    return shape_of_other(line);
}

// A keyword as the nodelist and the 4d forms write it, in these letters
// exactly.
constexpr bool keyword_is(LineShape const& shape, std::string_view word)
{
    return shape.keyword == word;
}
