// SPDX-License-Identifier: MIT
#include "run/list_header.h"

#include <array>
#include <cstdlib>

namespace {

// Works out which calendar day a list stands for and writes it as the start of a 4d list's first
// line. stated_day_number takes the number from the text, day_of_number tries it in three years
// through day_of_year, and header_line_start formats the day chosen. The days these functions
// return are built by day_of_date, which keeps weekday and day of year in step with the date. No
// state is shared.
constexpr std::array<std::string_view, 7> weekday_names
    = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
constexpr std::array<std::string_view, 12> month_names = { "January", "February", "March", "April",
    "May", "June", "July", "August", "September", "October", "November", "December" };

bool is_leap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int64_t year, int month)
{
    constexpr std::array<int, 12> days = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && is_leap(year) ? 29 : days[static_cast<size_t>(month - 1)];
}

// Days from 1970-01-01 to the date (proleptic Gregorian calendar).
int64_t days_since_epoch(int64_t year, int month, int day)
{
    // Years are counted from March, so a leap day falls at the end of its year. 1970-01-01 becomes
    // year 1969, month 10: era 4, day 135080 of it, and 4 * 146097 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    // Division truncates towards zero; taking off 399 first rounds negative years down, so year -1
    // lands in era -1 as year 399.
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t year_of_era = year - era * 400;
    int64_t shifted_month = month > 2 ? month - 3 : month + 9;
    int64_t day_of_era_year = (153 * shifted_month + 2) / 5 + day - 1;
    int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_era_year;
    return era * 146097 + day_of_era - 719468;
}

int64_t days_since_epoch(ListDay const& day)
{
    return days_since_epoch(day.year, day.month, day.day);
}

std::string zero_padded(int value, size_t width)
{
    std::string digits = std::to_string(value);
    return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
}

}

// The date is not checked, so the month must be 1 to 12. The remainder for the weekday is negative
// before 1970, and adding 11 (4 for Thursday plus 7) lifts it above zero: 1969-12-31 gives (-1 +
// 11) % 7 = 3, a Wednesday.
ListDay day_of_date(int64_t year, int month, int day)
{
    int day_of_year = day;
    for (int earlier = 1; earlier < month; ++earlier)
        day_of_year += days_in_month(year, earlier);
    // 1970-01-01 was a Thursday.
    int64_t weekday = (days_since_epoch(year, month, day) % 7 + 11) % 7;
    return { year, month, day, day_of_year, static_cast<int>(weekday) };
}

std::optional<ListDay> day_of_year(int64_t year, int day_of_year)
{
    // This bound also keeps the loop below from running past December and off the end of the month
    // table.
    if (day_of_year < 1 || day_of_year > (is_leap(year) ? 366 : 365))
        return std::nullopt;
    int month = 1;
    int day = day_of_year;
    // Day 60 less January's 31 leaves 29: February 29 in 2024, but March 1 in 2023.
    while (day > days_in_month(year, month))
        day -= days_in_month(year, month++);
    return day_of_date(year, month, day);
}

StatedDayNumber stated_day_number(std::string_view first_line)
{
    constexpr std::string_view label = "Day number";
    size_t found = first_line.find(label);
    if (found == std::string_view::npos)
        return {};
    std::string_view rest = first_line.substr(found + label.size());
    size_t blanks = rest.find_first_not_of(" \t");
    if (blanks == 0 || blanks == std::string_view::npos)
        return { DayNumberState::Malformed };
    rest.remove_prefix(blanks);
    size_t digits = rest.find_first_not_of("0123456789");
    if (digits == std::string_view::npos)
        digits = rest.size();
    // "3G2" or "36x" is a mistyped number, not day 3 or 36.
    bool const ends_well = digits == rest.size() || rest[digits] == ' ' || rest[digits] == '\t'
        || rest[digits] == ':' || rest[digits] == ',';
    // Three digits at most also keep the sum below from overflowing.
    if (digits == 0 || digits > 3 || !ends_well)
        return { DayNumberState::Malformed };
    int value = 0;
    for (char digit : rest.substr(0, digits))
        value = value * 10 + (digit - '0');
    if (value < 1 || value > 366)
        return { DayNumberState::Malformed };
    return { DayNumberState::Stated, value };
}

std::optional<ListDay> day_of_number(int day_number, LocalTime const& stamp)
{
    int64_t stamp_days = days_since_epoch(stamp.year, stamp.month, stamp.day);
    std::optional<ListDay> nearest;
    int64_t nearest_distance = 0;
    for (int64_t year : { stamp.year, stamp.year - 1, stamp.year + 1 }) {
        auto day = day_of_year(year, day_number);
        if (!day)
            continue;
        int64_t distance = std::llabs(days_since_epoch(*day) - stamp_days);
        // The stamp's year is tried first and wins a tie. Day 362 stamped 1997-01-02 is 360 days
        // off in 1997 but 6 in 1996, so 1996 is taken.
        if (!nearest || distance < nearest_distance) {
            nearest = day;
            nearest_distance = distance;
        }
    }
    return nearest;
}

std::string header_line_start(ListDay const& day)
{
    return ";A 4d Pointlist for " + std::string(weekday_names[static_cast<size_t>(day.weekday)])
        + ", " + std::string(month_names[static_cast<size_t>(day.month - 1)]) + " "
        + std::to_string(day.day) + ", " + std::to_string(day.year) + " -- Day number "
        + zero_padded(day.day_of_year, 3) + " : ";
}
