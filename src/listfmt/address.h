// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

// A FidoNet address as the lists give it, net "/" node; the zone is never
// used.
struct NetNode {
    int32_t net { 0 };
    int32_t node { 0 };

    bool operator==(NetNode const&) const = default;
};

// Removes a zone ("2:") from the line in place: when a colon comes before
// the first slash, the field holding it loses its text up to the colon.
// True when a zone was removed.
bool strip_zone(std::span<char>& line);
