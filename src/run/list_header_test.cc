// SPDX-License-Identifier: MIT
#include "run/list_header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the calendar arithmetic and the reading of day numbers with tables of cases, each row run
// through the same few calls. The first test goes from a day of the year to its header text and
// then back through day_of_date. The second reads day numbers out of first lines, good and bad,
// and the third checks which year day_of_number settles on. The tests share nothing and need no
// files or clock.
TEST(ListHeader, DaysOfTheYearAndTheirWeekdays)
{
    // The rows include a leap day, the last day of a leap year, numbers that need zeros in front,
    // and a date before 1970, where the day count is negative.
    struct {
        int64_t year;
        int day_of_year;
        char const* header;
    } const cases[] = {
        { 1996, 362, ";A 4d Pointlist for Friday, December 27, 1996 -- Day number 362 : " },
        { 1997, 3, ";A 4d Pointlist for Friday, January 3, 1997 -- Day number 003 : " },
        { 2025, 67, ";A 4d Pointlist for Saturday, March 8, 2025 -- Day number 067 : " },
        { 2024, 271, ";A 4d Pointlist for Friday, September 27, 2024 -- Day number 271 : " },
        { 2024, 60, ";A 4d Pointlist for Thursday, February 29, 2024 -- Day number 060 : " },
        { 2024, 366, ";A 4d Pointlist for Tuesday, December 31, 2024 -- Day number 366 : " },
        { 2000, 1, ";A 4d Pointlist for Saturday, January 1, 2000 -- Day number 001 : " },
        { 1969, 365, ";A 4d Pointlist for Wednesday, December 31, 1969 -- Day number 365 : " },
    };
    for (auto const& row : cases) {
        auto day = day_of_year(row.year, row.day_of_year);
        // ASSERT rather than EXPECT, as the lines below dereference the day and must not run
        // without one.
        ASSERT_TRUE(day) << row.header;
        EXPECT_EQ(header_line_start(*day), row.header);
        ListDay same = day_of_date(day->year, day->month, day->day);
        EXPECT_EQ(same.day_of_year, row.day_of_year);
        EXPECT_EQ(same.weekday, day->weekday);
    }
    EXPECT_FALSE(day_of_year(2023, 366));
    // 1900 divides by 100 but not by 400, so it has 365 days; 2000 divides by 400 and has 366.
    EXPECT_FALSE(day_of_year(1900, 366));
    EXPECT_TRUE(day_of_year(2000, 366));
    EXPECT_FALSE(day_of_year(2024, 0));
}

TEST(ListHeader, StatedDayNumber)
{
    // The label is matched by case, so "day number" counts as absent, not malformed. Once the
    // label is found, anything but a blank, one to three digits from 1 to 366 and a proper ending
    // is malformed: "36," is read as 36, while "36." is refused.
    struct {
        char const* line;
        DayNumberState state;
        int value;
    } const cases[] = {
        { ";A FidoNet Nodelist for Friday, December 27, 1996 -- Day number 362 : 21696",
            DayNumberState::Stated, 362 },
        { ";A Pointlist -- Day number 003", DayNumberState::Stated, 3 },
        { ";A Pointlist -- Day number  7:", DayNumberState::Stated, 7 },
        { ";A Pointlist -- Day number 366", DayNumberState::Stated, 366 },
        { ";A Pointlist for Friday, December 27, 1996", DayNumberState::Absent, 0 },
        { ";A Pointlist -- day number 362", DayNumberState::Absent, 0 },
        { "", DayNumberState::Absent, 0 },
        { ";A Pointlist -- Day number", DayNumberState::Malformed, 0 },
        { ";A Pointlist -- Day number362", DayNumberState::Malformed, 0 },
        { ";A Pointlist -- Day number xyz", DayNumberState::Malformed, 0 },
        { ";A Pointlist -- Day number 0", DayNumberState::Malformed, 0 },
        { ";A Pointlist -- Day number 000", DayNumberState::Malformed, 0 },
        { ";A Pointlist -- Day number 367", DayNumberState::Malformed, 0 },
        { ";A Pointlist -- Day number 1234", DayNumberState::Malformed, 0 },
        { ";A Pointlist -- Day number -12", DayNumberState::Malformed, 0 },
        { ";A Pointlist -- Day number 3G2 : 12345", DayNumberState::Malformed, 0 },
        { ";A Pointlist -- Day number 36x", DayNumberState::Malformed, 0 },
        { ";A Pointlist -- Day number 36.", DayNumberState::Malformed, 0 },
        { ";A Pointlist -- Day number 36,", DayNumberState::Stated, 36 },
        { ";A Pointlist -- Day number 36\t: 1", DayNumberState::Stated, 36 },
    };
    for (auto const& row : cases) {
        StatedDayNumber number = stated_day_number(row.line);
        EXPECT_EQ(number.state, row.state) << row.line;
        // The value means something only for a stated number, so the other rows check the state
        // alone.
        if (row.state == DayNumberState::Stated) {
            EXPECT_EQ(number.value, row.value) << row.line;
        }
    }
}

TEST(ListHeader, TheDayNumberTakesTheYearNearestToTheStamp)
{
    // Only year, month and day of the stamp are given, as day_of_number looks at nothing else. For
    // 366 stamped in 2021 the years tried are 2021, 2020 and 2022, of which 2020 alone has that
    // day; for 2022 they are 2022, 2021 and 2023, and none has it.
    struct {
        int day_number;
        LocalTime stamp;
        std::optional<ListDay> expected;
    } const cases[] = {
        // The stamp's own year.
        { 67, { 2025, 3, 6 }, day_of_date(2025, 3, 8) },
        { 362, { 1996, 12, 24 }, day_of_date(1996, 12, 27) },
        // Written after New Year for the year before, and before it for
        // the year after.
        { 362, { 1997, 1, 2 }, day_of_date(1996, 12, 27) },
        { 3, { 1996, 12, 30 }, day_of_date(1997, 1, 3) },
        // Day 366 needs a leap year near the stamp.
        { 366, { 2021, 6, 1 }, day_of_date(2020, 12, 31) },
        { 366, { 2022, 6, 1 }, std::nullopt },
    };
    for (auto const& row : cases) {
        auto day = day_of_number(row.day_number, row.stamp);
        // Once both sides are known to agree on having a day, the test of `day` below covers the
        // expected one too.
        ASSERT_EQ(day.has_value(), row.expected.has_value()) << row.day_number;
        if (!day)
            continue;
        // The header text holds all five fields of a ListDay, so comparing it compares the whole
        // day.
        EXPECT_EQ(header_line_start(*day), header_line_start(*row.expected)) << row.day_number;
    }
}

}
