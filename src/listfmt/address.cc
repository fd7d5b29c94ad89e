// SPDX-License-Identifier: MIT
#include "listfmt/address.h"

#include "listfmt/entry.h"
#include "listfmt/number_reader.h"

#include <algorithm>
#include <cstring>

// Cuts a zone out of a line in place and reads the boss's net and node from a Host line.
// take_host_address notes where the address field starts, lets strip_zone shorten the caller's
// span, then reads at the noted place.
bool strip_zone(std::span<char>& line)
{
    char* data = line.data();
    size_t size = line.size();
    auto* slash = static_cast<char*>(std::memchr(data, '/', size));
    size_t searched = slash ? static_cast<size_t>(slash - data) : size;
    auto* colon = static_cast<char*>(std::memchr(data, ':', searched));
    if (!colon)
        return false;
    size_t index = static_cast<size_t>(colon - data);
    size_t field_start = index;
    while (field_start > 0 && data[field_start - 1] != ',')
        --field_start;
    // The line's first field is never cut, so a keyword stays whole.
    if (field_start == 0)
        return false;
    size_t rest = size - (index + 1);
    std::memmove(data + field_start, data + index + 1, rest);
    line = std::span<char>(data, field_start + rest);
    return true;
}

HostAddress take_host_address(std::span<char>& line, NetNode& boss)
{
    size_t position = field_start(view_of(line), ListField::Address).value_or(line.size());
    bool zone_removed = strip_zone(line);
    std::string_view text = view_of(line);
    // The strip can leave the line shorter than the noted position, and substr throws past the
    // end: "Host,2:5" has no address field, so position 8 becomes 6.
    position = std::min(position, text.size());
    bool read = read_net_node(text.substr(position), boss);
    return { position, zone_removed, read };
}
