// SPDX-License-Identifier: MIT
#include "textio/list_fields.h"

// Returns the offset just past the last of `count` commas found from `position` on: in "a,b,c" two
// commas from 0 give 4. A zero count returns `position` unchecked, and a comma that ends the line
// gives its size.
std::optional<size_t> skip_commas(std::string_view line, size_t position, int count)
{
    for (int found = 0; found < count; ++found) {
        if (position >= line.size())
            return std::nullopt;
        size_t comma = line.find(',', position);
        if (comma == std::string_view::npos)
            return std::nullopt;
        position = comma + 1;
    }
    return position;
}
