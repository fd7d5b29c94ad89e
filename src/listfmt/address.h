// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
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

// What reading a Host line's boss address found.
struct HostAddress {
    // Where the address field starts in the line without its zone.
    size_t position;
    bool zone_removed;
    // Net and node were both read.
    bool read;
};

// Strips the zone from a Host line and reads net "/" node into `boss` at the
// address field, found where it started before the strip. What was read
// before an unreadable part is stored, the rest of `boss` kept.
HostAddress take_host_address(std::span<char>& line, NetNode& boss);
