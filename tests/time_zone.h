// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

// Puts the process into the time zone `zone` (a name such as "UTC" or
// "Europe/Berlin") for the scope's lifetime, where the system allows that.
// Where it doesn't (Windows takes the zone at process start), the zone must
// come from the environment the test runs in, and active() tells whether it
// did.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(char const* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(ScopedTimeZone const&) = delete;
    ScopedTimeZone& operator=(ScopedTimeZone const&) = delete;

    bool active() const { return m_active; }

private:
    std::optional<std::string> m_saved_zone;
    bool m_active { false };
};
