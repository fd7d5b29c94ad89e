#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

// The position just behind the count-th comma found from `position` on, the
// character at `position` itself counted; none when the line has fewer.
std::optional<size_t> skip_commas(std::string_view line, size_t position, int count);

// Removes a zone ("2:") from the line in place: when a colon comes before
// the first slash, the field holding it loses its text up to the colon.
// True when a zone was removed.
bool strip_zone(std::span<char>& line);

inline std::string_view view_of(std::span<char> line) { return { line.data(), line.size() }; }

// The line without its line end.
inline std::string_view without_line_end(std::string_view line)
{
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    return line;
}
