/*
 * Scans a comma-separated line once and closes the gap over a zone, shrinking the caller's span to
 * match.
 */
#include "convert/line_fields.h"

#include <cstring>

bool strip_zone(std::span<char>& line)
{
    char* data = line.data();
    size_t size = line.size();
    for (size_t index = 0; index < size; ++index) {
        if (data[index] == '/')
            return false;
        if (data[index] != ':')
            continue;
        size_t field_start = index;
        while (field_start > 0 && data[field_start - 1] != ',')
            --field_start;
        // A colon in the first field ends the search, even if a later field has a zone.
        if (field_start == 0)
            return false;
        size_t rest = size - (index + 1);
        // The ranges may overlap, hence memmove: "Boss,2:5020/1" becomes "Boss,5020/1".
        std::memmove(data + field_start, data + index + 1, rest);
        line = std::span<char>(data, field_start + rest);
        return true;
    }
    return false;
}
