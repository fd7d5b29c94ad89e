// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Every LF stored as CR LF, as list files are written.
inline std::string crlf(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}
