// SPDX-License-Identifier: MIT
#pragma once

#include "system/status.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Counts the point entries of a 4d list as its bytes go by, in any of its
// forms: every line that begins with "Point,", and every line that begins
// with a comma, or with Pvt, Hold or Down in any letters and a comma, while a
// "Boss," line is the last other keyword line before it (in the point form a
// line with a leading comma is a boss under its Host line, no point).
class PointEntryCounter {
public:
    void add(std::string_view bytes);
    // The entries so far, a last line without a line end included.
    uint64_t count() const;

private:
    enum class LineKind { Point, Boss, Keyword, Other };
    LineKind kind_of_start() const;
    void end_line_start();

    // The first bytes of the current line, as many as tell its kind.
    std::array<char, 6> m_start {};
    size_t m_start_length { 0 };
    bool m_start_known { false };
    bool m_after_boss { false };
    uint64_t m_count { 0 };
};

struct PointEntryCount {
    // Why the file could not be opened (Operation::Open) or read to its end.
    Status status;
    uint64_t count { 0 };
};

// The point entries of the list file at `path`.
PointEntryCount count_point_entries(std::string const& path);
