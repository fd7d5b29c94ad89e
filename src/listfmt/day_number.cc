// SPDX-License-Identifier: MIT
#include "listfmt/day_number.h"

// Looks for the first "Day number" in the line and reads the number behind it in three steps:
// blanks, digits, then the character that ends the digits. A line without the label gives the
// default result, Absent with value 0.
StatedDayNumber stated_day_number(std::string_view first_line)
{
    constexpr std::string_view label = "Day number";
    size_t found = first_line.find(label);
    if (found == std::string_view::npos)
        return {};
    std::string_view rest = first_line.substr(found + label.size());
    size_t blanks = rest.find_first_not_of(" \t");
    // No blank at all, as in "Day number12", and nothing but blanks up to the line's end are both
    // refused.
    if (blanks == 0 || blanks == std::string_view::npos)
        return { DayNumberState::Malformed };
    rest.remove_prefix(blanks);
    size_t digits = rest.find_first_not_of("0123456789");
    if (digits == std::string_view::npos)
        digits = rest.size();
    // "3G2" or "36x" is a mistyped number, not day 3 or 36.
    bool const ends_well = digits == rest.size() || rest[digits] == ' ' || rest[digits] == '\t'
        || rest[digits] == ':' || rest[digits] == ',';
    // At most three digits keep the sum below 1000; "0012" is refused here although it would make
    // 12.
    if (digits == 0 || digits > 3 || !ends_well)
        return { DayNumberState::Malformed };
    int value = 0;
    for (char digit : rest.substr(0, digits))
        value = value * 10 + (digit - '0');
    // "000" and "367" pass the digit count and fail here.
    if (value < 1 || value > 366)
        return { DayNumberState::Malformed };
    return { DayNumberState::Stated, value };
}
