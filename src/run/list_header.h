// SPDX-License-Identifier: MIT
#pragma once

#include "listfmt/day_number.h"
#include "system/local_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A day of the calendar, as a list's first line names it.
struct ListDay {
    int64_t year { 0 };
    int month { 1 }; // 1 to 12
    int day { 1 }; // 1 to 31
    int day_of_year { 1 }; // 1 to 366
    int weekday { 0 }; // 0 is Sunday
};

// The day of `year` that is `day_of_year` (1 based); none when the year has
// no such day.
std::optional<ListDay> day_of_year(int64_t year, int day_of_year);

// The day of a date that the calendar holds.
ListDay day_of_date(int64_t year, int month, int day);

// The day a list of `day_number` stands for, written on `stamp`: in the
// stamp's year, or in the year before or after when that puts it nearer to
// the stamp (a list for the last days of December written in January, or
// one for early January written in December). None when no year near the
// stamp has such a day.
std::optional<ListDay> day_of_number(int day_number, LocalTime const& stamp);

// The first line up to its CRC: ";A 4d Pointlist for Friday, December 27,
// 1996 -- Day number 362 : ". The five digits of the CRC and the line end
// follow it.
std::string header_line_start(ListDay const& day);
