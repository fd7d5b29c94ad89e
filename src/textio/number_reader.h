#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Reads numbers out of list lines by a format of "%i" fields and literal
// characters, matched from the left. A "%i" skips white space and reads an
// integer: an optional sign, then hexadecimal digits after 0x (unsigned
// numbers only), octal digits after a leading 0, or decimal digits. Values
// beyond 32 bits saturate. Matching stops at the first field without a digit
// or the first literal that differs; variables it did not reach keep their
// values. Returns the number of values stored, or -1 when the text ran out
// before the first one.
int scan_format(std::string_view text, std::string_view format, std::span<int32_t* const> values);

inline int scan_number(std::string_view text, int32_t& value)
{
    int32_t* values[] = { &value };
    return scan_format(text, "%i,", values);
}

inline int scan_net_node(std::string_view text, int32_t& net, int32_t& node)
{
    int32_t* values[] = { &net, &node };
    return scan_format(text, "%i/%i", values);
}

inline int scan_point_entry(std::string_view text, int32_t& point, int32_t& net, int32_t& node)
{
    int32_t* values[] = { &point, &net, &node };
    return scan_format(text, ",%i,%i/%i", values);
}

// A plain decimal number: white space, an optional sign, digits. No digits
// give 0; values beyond 32 bits saturate.
int32_t read_decimal(std::string_view text);
