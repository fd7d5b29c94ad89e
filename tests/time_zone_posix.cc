// SPDX-License-Identifier: MIT
#include "time_zone.h"

#include <cstdlib>
#include <ctime>

// Switches the zone through TZ and tzset, then puts the earlier state back on destruction.
ScopedTimeZone::ScopedTimeZone(char const* zone)
{
    // Copied first, since setenv may invalidate the pointer from getenv.
    if (char const* saved = std::getenv("TZ"))
        m_saved_zone = saved;
    m_active = setenv("TZ", zone, 1) == 0;
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    // No saved value means TZ was unset, which differs from empty.
    if (m_saved_zone)
        setenv("TZ", m_saved_zone->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
