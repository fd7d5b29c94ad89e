// SPDX-License-Identifier: MIT
#include "listfmt/number_reader.h"

#include <limits>
#include <optional>

namespace {

// Tests a fixed set of six characters, so the result does not depend on the locale, and a byte
// such as 0xA0 is no white space even where char is signed.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The digit's value in `base`; none when it is no digit of that base.
std::optional<int> digit_value(char c, int base)
{
    int value;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    else
        return std::nullopt;
    // An 8 or 9 is no octal digit, which is why "09" reads as 0 and leaves the 9 unread.
    if (value >= base)
        return std::nullopt;
    return value;
}

int32_t saturate(uint64_t magnitude, bool negative)
{
    constexpr uint64_t max_positive = std::numeric_limits<int32_t>::max();
    if (negative) {
        // The negative range reaches one further: 2147483648 is still exact below zero. The
        // negation is done in 64 bits because that magnitude does not fit in int32_t.
        if (magnitude > max_positive + 1)
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
    }
    if (magnitude > max_positive)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(magnitude);
}

// Accumulates digits of one base from `position`; stops growing once the
// value is far beyond 32 bits, so any number of digits is safe.
uint64_t read_digits(std::string_view text, size_t& position, int base, size_t& digit_count)
{
    uint64_t magnitude = 0;
    constexpr uint64_t ceiling = uint64_t { 1 } << 40;
    while (position < text.size()) {
        std::optional<int> digit = digit_value(text[position], base);
        if (!digit)
            break;
        // A value below 2^40 times 16 plus 15 stays far below 2^64, so this cannot wrap. Digits
        // past the ceiling are still consumed, so that `position` ends behind the number, where a
        // separator is expected.
        if (magnitude < ceiling)
            magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(*digit);
        ++position;
        ++digit_count;
    }
    return magnitude;
}

// Reads one number field at `position`; true when it held a digit.
bool read_field(std::string_view text, size_t& position, int32_t& value)
{
    while (position < text.size() && is_space(text[position]))
        ++position;
    if (position == text.size())
        return false;

    bool negative = false;
    bool has_sign = false;
    if (text[position] == '+' || text[position] == '-') {
        negative = text[position] == '-';
        has_sign = true;
        ++position;
        if (position == text.size())
            return false;
    }

    size_t digit_count = 0;
    uint64_t magnitude;
    // Needs a hex digit behind the x; "0xg" falls through to octal, gives 0 and stops at the x.
    // The length test comes first so that both characters behind the 0 exist.
    if (!has_sign && text[position] == '0' && position + 2 < text.size()
        && (text[position + 1] == 'x' || text[position + 1] == 'X')
        && digit_value(text[position + 2], 16).has_value()) {
        position += 2;
        magnitude = read_digits(text, position, 16, digit_count);
    } else if (text[position] == '0') {
        // The leading 0 is read as a digit too, so a lone "0" counts as a number.
        magnitude = read_digits(text, position, 8, digit_count);
    } else {
        magnitude = read_digits(text, position, 10, digit_count);
    }
    if (digit_count == 0)
        return false;
    // The only store, reached once a digit was found; a failed field leaves the caller's value
    // alone.
    value = saturate(magnitude, negative);
    return true;
}

bool read_literal(std::string_view text, size_t& position, char literal)
{
    if (position == text.size() || text[position] != literal)
        return false;
    ++position;
    return true;
}

}

void read_number(std::string_view text, int32_t& value)
{
    size_t position = 0;
    read_field(text, position, value);
}

// The steps run left to right and stop at the first failure, but what was stored stays: "240/x"
// returns false with net 240 and the old node.
bool read_net_node(std::string_view text, NetNode& address)
{
    size_t position = 0;
    return read_field(text, position, address.net) && read_literal(text, position, '/')
        && read_field(text, position, address.node);
}

bool read_point_number(std::string_view entry, int32_t& point)
{
    size_t position = 0;
    return read_literal(entry, position, ',') && read_field(entry, position, point);
}

bool read_point_address(std::string_view entry, int32_t& point, NetNode& address)
{
    size_t position = 0;
    return read_literal(entry, position, ',') && read_field(entry, position, point)
        && read_literal(entry, position, ',') && read_net_node(entry.substr(position), address);
}

// Unlike read_field it knows no prefixes: "010" is 10, and "0x10" is 0 because reading stops at
// the x.
int32_t read_decimal(std::string_view text)
{
    size_t position = 0;
    while (position < text.size() && is_space(text[position]))
        ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    size_t digit_count = 0;
    uint64_t magnitude = read_digits(text, position, 10, digit_count);
    return saturate(magnitude, negative);
}
