// SPDX-License-Identifier: MIT
#include "time_zone.h"

#include <cstdlib>
#include <string_view>

// The system's zone can't be switched inside the process; under wine the TZ
// of the environment chooses it when the process starts.
ScopedTimeZone::ScopedTimeZone(char const* zone)
{
    char const* current = std::getenv("TZ");
    m_active = current != nullptr && std::string_view(current) == zone;
}

ScopedTimeZone::~ScopedTimeZone() = default;
