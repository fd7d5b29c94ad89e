// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

struct LocalTime {
    int64_t year { 0 };
    int month { 1 }; // 1 to 12
    int day { 1 }; // 1 to 31
    int hour { 0 };
    int minute { 0 };
    int second { 0 }; // 0 to 60
};

// The local date and time of a moment given in seconds since
// 1970-01-01 00:00:00 UTC; none when the system cannot convert it.
std::optional<LocalTime> local_time_of(int64_t seconds);
