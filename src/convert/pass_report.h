// SPDX-License-Identifier: MIT
#pragma once

#include "listfmt/number_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a pass dropped without a message of its own or wrote with a doubt:
// counts, and the entries it names with their line numbers (--report,
// --strict).

// The kinds of named entries, in the order in which the report lists two
// kinds named for one line.
enum class ReportKind : uint8_t {
    KeywordPointLine,
    HostInOtherLetters,
    LeadingBlank,
    NotAnEntry,
    PointBeforeFirstHost,
    DuplicatePointNumber,
    PointNumberZero,
    PointOfAnotherListedNode,
    BossListedDown,
    KeywordWrittenAsPoint,
    DownPointLeftOut,
};
inline constexpr size_t report_kind_count = 11;

// How a kind is named in the report's lines.
std::string_view kind_name(ReportKind kind);

// The report names this many entries of each kind and counts the rest.
inline constexpr size_t named_per_kind = 50;
inline constexpr size_t quote_length = 30;

enum class BossDrop : uint8_t { NotInRegion, ListedDown, AddressUnreadable };
enum class PointDrop : uint8_t { NoBoss, OfDroppedBoss };

// What the pass knows of a point entry it writes.
struct WrittenPoint {
    std::optional<int32_t> number;
    // Its address is not its boss's but that of another node the nodelist
    // lists.
    bool names_another_listed_node { false };
};

// The point number of an entry, read as read_point_number reads it; the
// usual form, a comma and decimal digits, at once.
inline std::optional<int32_t> point_number(std::string_view entry)
{
    // Nine digits never leave 32 bits.
    constexpr size_t quick_end = 10;
    if (entry.size() > 1 && entry[1] >= '1' && entry[1] <= '9') {
        char const* digit = entry.data() + 1;
        char const* end = entry.data() + std::min(entry.size(), quick_end);
        int32_t value = 0;
        while (digit != end && *digit >= '0' && *digit <= '9')
            value = value * 10 + (*digit++ - '0');
        if (digit - entry.data() < static_cast<std::ptrdiff_t>(quick_end))
            return value;
    }
    int32_t value = 0;
    if (read_point_number(entry, value))
        return value;
    return std::nullopt;
}

// The point numbers seen under one boss. Numbers up to 65535 (all that
// FidoNet has) are marked in a table with the number of the boss that saw
// them, so that a new boss clears the table by counting on.
class SeenPointNumbers {
public:
    // True when the number was seen before.
    bool add(int32_t number)
    {
        if (number < 0 || number >= static_cast<int32_t>(table_numbers))
            return add_other(number);
        uint32_t& mark = m_marks[static_cast<uint32_t>(number)];
        bool const seen = mark == m_boss;
        mark = m_boss;
        return seen;
    }
    void clear();

private:
    static constexpr uint32_t table_numbers = 65536;
    bool add_other(int32_t number);

    std::array<uint32_t, table_numbers> m_marks {};
    uint32_t m_boss { 1 };
    // Numbers beyond the table.
    std::vector<int32_t> m_others;
};

class PassReport {
public:
    // Line numbers count from 1; `line` is the line as read (a Host line
    // without its zone).
    void not_an_entry(uint64_t line_number, std::string_view line);
    void boss_written();
    void boss_dropped(BossDrop reason, uint64_t line_number, std::string_view line);
    void point_written(uint64_t line_number, std::string_view line, WrittenPoint const& point)
    {
        ++m_points_written;
        if (!m_host_seen)
            name(ReportKind::PointBeforeFirstHost, line_number, line);
        if (point.number) {
            if (m_seen.add(*point.number))
                name(ReportKind::DuplicatePointNumber, line_number, line);
            if (*point.number == 0)
                name(ReportKind::PointNumberZero, line_number, line);
        }
        if (point.names_another_listed_node)
            name(ReportKind::PointOfAnotherListedNode, line_number, line);
    }
    void point_dropped(PointDrop reason);
    // A line the report names for what the pass did to it.
    void name_line(ReportKind kind, uint64_t line_number, std::string_view line)
    {
        name(kind, line_number, line);
    }

    // Merging lists: a boss dropped because an earlier list has it, and a
    // comment line of a list after the first, dropped.
    void boss_also_in(std::string_view file, uint64_t line_number, std::string_view first_file,
        std::string_view line);
    void added_comment_dropped() { ++m_added_comments_dropped; }
    void merging() { m_merged = true; }

    // Whether the report names any entry.
    bool names_any() const;
    uint64_t named(ReportKind kind) const { return m_kinds[index_of(kind)].count; }

    // The report's text, one line each: the counts (`error_entries` being
    // the ";E" lines of the pass), then the named entries in input order,
    // then how many of each kind were not shown.
    std::vector<std::string> lines(uint64_t error_entries) const;

private:
    struct NamedLine {
        uint64_t line_number { 0 };
        std::array<char, quote_length> quote {};
        uint8_t length { 0 };
    };
    struct KindEntries {
        std::array<NamedLine, named_per_kind> first {};
        uint64_t count { 0 };
    };

    static size_t index_of(ReportKind kind) { return static_cast<size_t>(kind); }
    void name(ReportKind kind, uint64_t line_number, std::string_view line);
    void start_boss();

    std::array<KindEntries, report_kind_count> m_kinds {};
    SeenPointNumbers m_seen;
    bool m_host_seen { false };
    uint64_t m_bosses_written { 0 };
    std::array<uint64_t, 3> m_bosses_dropped {};
    uint64_t m_points_written { 0 };
    std::array<uint64_t, 2> m_points_dropped {};
    uint64_t m_lines_not_entries { 0 };
    bool m_merged { false };
    uint64_t m_added_comments_dropped { 0 };
    // The first named_per_kind bosses found in an earlier list, and their
    // count.
    std::vector<std::string> m_also_in;
    uint64_t m_also_in_count { 0 };
};
