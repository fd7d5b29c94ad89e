// SPDX-License-Identifier: MIT
#include "listfmt/line_kind.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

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
