// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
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

// The keywords of the lists' lines: a nodelist's and the 3d list's Host
// lines' first, then those the 4d forms add.
enum class Keyword : uint8_t { None, Zone, Region, Host, Hub, Pvt, Hold, Down, Boss, Point };

// The keyword's letters as the lists write it.
constexpr std::string_view keyword_text(Keyword keyword)
{
    constexpr std::string_view texts[]
        = { "", "Zone", "Region", "Host", "Hub", "Pvt", "Hold", "Down", "Boss", "Point" };
    return texts[static_cast<size_t>(keyword)];
}

// The keyword that is the shape's whole keyword in these letters exactly:
// "Boss", not "boss" or "Bossy"; None for any other text.
Keyword keyword_as_written(LineShape const& shape);

// The keyword that is the whole keyword of a Word line in any letters, as
// lists of other makers write "POINT" and "hold"; None for any other line.
Keyword keyword_in_any_letters(LineShape const& shape);

// Whether `text` begins with the keyword's letters in any letters: "HOST,"
// and "hostess" begin with Host.
bool begins_in_any_letters(std::string_view text, Keyword keyword);

// The nodelist's keyword (Zone to Down) whose letters, exactly as written,
// begin `text` (a line, or a shape's keyword), whatever follows them:
// "Hostess" begins with Host and "Hubx" with Hub; None when none does.
// Inline: the nodelist scan asks it of every line.
constexpr Keyword keyword_beginning(std::string_view text)
{
    auto keyword_if = [text](Keyword keyword) {
        return text.starts_with(keyword_text(keyword)) ? keyword : Keyword::None;
    };
    if (text.empty())
        return Keyword::None;
    // No keyword begins another, so the first letter leaves one to three to try.
    switch (text.front()) {
    case 'Z':
        return keyword_if(Keyword::Zone);
    case 'R':
        return keyword_if(Keyword::Region);
    case 'H':
        if (text.starts_with(keyword_text(Keyword::Host)))
            return Keyword::Host;
        if (text.starts_with(keyword_text(Keyword::Hub)))
            return Keyword::Hub;
        return keyword_if(Keyword::Hold);
    case 'P':
        return keyword_if(Keyword::Pvt);
    case 'D':
        return keyword_if(Keyword::Down);
    default:
        return Keyword::None;
    }
}

// Whether a line can begin with Host: the first letter alone, a quick look
// for readers that take nothing but the 3d Host lines of a list.
constexpr bool may_begin_with_host(std::string_view line)
{
    return line.starts_with(keyword_text(Keyword::Host).front());
}
