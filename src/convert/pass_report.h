// SPDX-License-Identifier: MIT
#pragma once

#include "listfmt/list_record.h"
#include "listfmt/number_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a run dropped or wrote with a doubt: counts, and every such line
// named with its file and line number (--report, --strict, --check).

// The kinds of named lines, in the order in which the report lists two
// kinds named for one line.
enum class ReportKind : uint8_t {
    CutLine,
    LoneCarriageReturn,
    ZoneLineInsideRegion,
    EmptyList,
    InvalidAddress,
    BossNotInRegion,
    BossListedDown,
    DuplicateBoss,
    PointWithoutBoss,
    PointOfDroppedBoss,
    KeywordPointLine,
    HostInOtherLetters,
    LeadingBlank,
    NotAnEntry,
    CommentDroppedByRules,
    PointBeforeFirstHost,
    DuplicatePointNumber,
    PointNumberZero,
    PointOfAnotherListedNode,
    PointOfAnotherNode,
    KeywordWrittenAsPoint,
    DownPointLeftOut,
    BossInEarlierList,
    CommentOfAddedList,
};
inline constexpr size_t report_kind_count = 24;

// How a kind is named in the report's lines.
std::string_view kind_name(ReportKind kind);

// The report names this many lines of each kind and counts the rest.
inline constexpr size_t named_per_kind = 50;
inline constexpr size_t quote_length = 30;

enum class BossDrop : uint8_t { NotInRegion, ListedDown, AddressUnreadable };
enum class PointDrop : uint8_t { NoBoss, OfDroppedBoss };

// The files whose lines a report names: the 3d list is named by none of its
// lines' report lines, every other file by each.
using ReportSource = uint16_t;
inline constexpr ReportSource pointlist_source = 0;

// What the pass knows of a point entry it writes.
struct WrittenPoint {
    std::optional<int32_t> number;
    // Its address is not its boss's but that of another node the nodelist
    // lists.
    bool names_another_listed_node { false };
    // Its address is not its boss's, and no listed node's either: it passed
    // as a point of the boss's net or of a node of the boss's number.
    bool names_another_node { false };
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

// The bosses read, as net and node in one key: open addressing in one
// block, so that a boss costs no allocation of its own.
class SeenBosses {
public:
    // True when the boss was seen before.
    bool add(int32_t net, int32_t node);

private:
    static constexpr uint64_t empty = ~uint64_t { 0 };
    std::vector<uint64_t> m_slots;
    size_t m_count { 0 };
    bool m_empty_key_seen { false };
};

class PassReport {
public:
    // A file whose lines may be named, by the name the report gives it.
    ReportSource add_source(std::string name);

    // Line numbers count from 1; `line` is the line as read (a Host line
    // without its zone). All but the first and the last are lines of the
    // 3d list.
    void line_noticed(
        ReportKind kind, ReportSource source, uint64_t line_number, std::string_view line);
    void not_an_entry(uint64_t line_number, std::string_view line);
    void comment_dropped(uint64_t line_number, std::string_view line);
    // Every Host line whose address was read, before the boss is written or
    // dropped.
    void boss_read(int32_t net, int32_t node, uint64_t line_number, std::string_view line);
    void boss_written();
    void boss_dropped(BossDrop reason, uint64_t line_number, std::string_view line);
    void point_written(uint64_t line_number, std::string_view line, WrittenPoint const& point)
    {
        ++m_points_written;
        m_entry_seen = true;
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
        if (point.names_another_node)
            name(ReportKind::PointOfAnotherNode, line_number, line);
    }
    void point_dropped(PointDrop reason, uint64_t line_number, std::string_view line);
    // A point line whose keyword the form written has no place for.
    void keyword_lost(PointKeyword keyword, uint64_t line_number, std::string_view line)
    {
        name(keyword == PointKeyword::Down ? ReportKind::DownPointLeftOut
                                           : ReportKind::KeywordWrittenAsPoint,
            line_number, line);
    }
    // Merging lists: the -I list's name, which its own lines go without.
    void name_pointlist(std::string name) { m_pointlist_name = std::move(name); }
    // Merging lists: the lines that follow are those of `source`.
    void read_from(ReportSource source) { m_current_source = source; }
    // A boss of the list read now dropped because the list `first` has it.
    void boss_in_earlier_list(uint64_t line_number, std::string_view line, ReportSource first);
    void comment_of_added_list(uint64_t line_number, std::string_view line)
    {
        name(ReportKind::CommentOfAddedList, line_number, line);
    }
    // After the 3d list's last line, `last_line` its number.
    void list_ended(uint64_t last_line);

    // Whether the report names any line.
    bool names_any() const;
    // What --strict and --check fail on: a named line other than a comment
    // that the rules drop, or a new list without a point entry.
    bool finds_fault() const;
    uint64_t named(ReportKind kind) const { return m_kinds[index_of(kind)].count; }

    // The report's text, one line each: the counts (`error_entries` being
    // the ";E" lines of the pass) and those of each kind named, then the
    // named lines in the order of their files and lines, then how many of
    // each kind were not shown.
    std::vector<std::string> lines(uint64_t error_entries) const;

private:
    struct NamedLine {
        uint64_t line_number { 0 };
        ReportSource source { pointlist_source };
        // A boss in an earlier list: that list.
        ReportSource first_source { pointlist_source };
        std::array<char, quote_length> quote {};
        uint8_t length { 0 };
    };
    struct KindEntries {
        std::array<NamedLine, named_per_kind> first {};
        uint64_t count { 0 };
    };

    static size_t index_of(ReportKind kind) { return static_cast<size_t>(kind); }
    void name(ReportKind kind, uint64_t line_number, std::string_view line)
    {
        name(kind, line_number, line, m_current_source);
    }
    void name(ReportKind kind, uint64_t line_number, std::string_view line, ReportSource source);
    void start_boss();

    std::array<KindEntries, report_kind_count> m_kinds {};
    std::vector<std::string> m_source_names { std::string() };
    ReportSource m_current_source { pointlist_source };
    std::string m_pointlist_name;
    SeenPointNumbers m_seen;
    SeenBosses m_bosses_read;
    bool m_host_seen { false };
    bool m_entry_seen { false };
    uint64_t m_bosses_written { 0 };
    std::array<uint64_t, 3> m_bosses_dropped {};
    uint64_t m_points_written { 0 };
    std::array<uint64_t, 2> m_points_dropped {};
    uint64_t m_lines_not_entries { 0 };
};
