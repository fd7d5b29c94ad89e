// SPDX-License-Identifier: MIT
#include "system/local_time.h"

#include <ctime>
#include <limits>

std::optional<LocalTime> local_time_of(int64_t seconds)
{
    // Where time_t is narrower than 64 bits, the cast below would change the moment.
    if (seconds < std::numeric_limits<std::time_t>::min()
        || seconds > std::numeric_limits<std::time_t>::max())
        return std::nullopt;
    std::time_t moment = static_cast<std::time_t>(seconds);
    std::tm local {};
    if (!localtime_r(&moment, &local))
        return std::nullopt;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return LocalTime { int64_t { local.tm_year } + 1900, local.tm_mon + 1, local.tm_mday,
        local.tm_hour, local.tm_min, local.tm_sec };
}
