// SPDX-License-Identifier: MIT
#include "system/local_time.h"

#include "system/windows/path.h"

#include <windows.h>

std::optional<LocalTime> local_time_of(int64_t seconds)
{
    if (seconds < -seconds_from_1601_to_1970
        || seconds > INT64_MAX / ticks_per_second - seconds_from_1601_to_1970)
        return std::nullopt;
    uint64_t ticks = static_cast<uint64_t>(seconds + seconds_from_1601_to_1970) * ticks_per_second;
    FILETIME file_time { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
    SYSTEMTIME utc {};
    if (!FileTimeToSystemTime(&file_time, &utc))
        return std::nullopt;
    // The zone's rules for that year, so that a stamp from a summer gets
    // that summer's offset, not today's.
    TIME_ZONE_INFORMATION zone {};
    SYSTEMTIME local {};
    if (!GetTimeZoneInformationForYear(utc.wYear, nullptr, &zone)
        || !SystemTimeToTzSpecificLocalTime(&zone, &utc, &local))
        return std::nullopt;
    return LocalTime { local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
        local.wSecond };
}
