// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

enum class DayNumberState { Absent, Stated, Malformed };

struct StatedDayNumber {
    DayNumberState state { DayNumberState::Absent };
    int value { 0 };
};

// What a first line says after "Day number": blanks, then one to three
// digits that make 1 to 366. Malformed when "Day number" is followed by
// anything else.
StatedDayNumber stated_day_number(std::string_view first_line);
