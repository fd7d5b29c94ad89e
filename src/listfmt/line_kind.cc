// SPDX-License-Identifier: MIT
#include "listfmt/line_kind.h"

#include <cstddef>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

constexpr std::string_view keyword_texts[]
    = { "", "Zone", "Region", "Host", "Hub", "Pvt", "Hold", "Down" };

}

LineShape shape_of_other(std::string_view line)
{
    LineShape shape;
    if (line.empty())
        return shape;
    char const first = line.front();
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

std::string_view keyword_text(Keyword keyword)
{
    return keyword_texts[static_cast<size_t>(keyword)];
}

Keyword keyword_beginning(std::string_view text)
{
    // No keyword begins another, so the first letter leaves one or two to try.
    auto keyword_if = [text](Keyword keyword) {
        return text.starts_with(keyword_text(keyword)) ? keyword : Keyword::None;
    };
    if (text.empty())
        return Keyword::None;
    switch (text.front()) {
    case 'Z':
        return keyword_if(Keyword::Zone);
    case 'R':
        return keyword_if(Keyword::Region);
    case 'H':
        if (Keyword const host = keyword_if(Keyword::Host); host != Keyword::None)
            return host;
        if (Keyword const hub = keyword_if(Keyword::Hub); hub != Keyword::None)
            return hub;
        return keyword_if(Keyword::Hold);
    case 'P':
        return keyword_if(Keyword::Pvt);
    case 'D':
        return keyword_if(Keyword::Down);
    default:
        return Keyword::None;
    }
}
