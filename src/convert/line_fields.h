// SPDX-License-Identifier: MIT
#pragma once

#include "textio/list_fields.h"

#include <span>
#include <string_view>

// Removes a zone ("2:") from the line in place: when a colon comes before
// the first slash, the field holding it loses its text up to the colon.
// True when a zone was removed.
bool strip_zone(std::span<char>& line);

inline std::string_view view_of(std::span<char> line) { return { line.data(), line.size() }; }
