// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <string_view>

// Letter case as the lists and zip archives know it: ASCII only, whatever
// the locale says.
constexpr char lower_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equal_ignoring_case(std::string_view left, std::string_view right)
{
    return left.size() == right.size()
        && std::equal(left.begin(), left.end(), right.begin(),
            [](char a, char b) { return lower_ascii(a) == lower_ascii(b); });
}

constexpr bool starts_with_ignoring_case(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && equal_ignoring_case(text.substr(0, start.size()), start);
}
