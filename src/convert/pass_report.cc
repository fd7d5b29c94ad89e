// SPDX-License-Identifier: MIT
#include "convert/pass_report.h"

#include "listfmt/line_kind.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// The kind of a line that is neither a point entry, a comment nor a Host
// line; none for a line of blanks, which holds no entry. Keywords count in
// any letters here, unlike in the pass: the report is there to find what the
// pass's exact rules let slip.
std::optional<ReportKind> kind_of_other_line(std::string_view line)
{
    LineShape const shape = shape_of(line);
    // Lines of blanks are sorted out first, so " \t  " gives none while " ,1,240/100.1" goes on to
    // count as a leading blank.
    if (shape.start == LineStart::Empty || shape.blank_only)
        return std::nullopt;
    if (shape.start == LineStart::Blank)
        return ReportKind::LeadingBlank;
    // Only the beginning of the line is compared, so "hostess" is named as a Host line too. The
    // switch below wants the whole keyword: "Pvtx,4" ends as not an entry.
    if (begins_in_any_letters(line, Keyword::Host))
        return ReportKind::HostInOtherLetters;
    // Keywords that stand in front of point entries in lists of other forms.
    switch (keyword_in_any_letters(shape)) {
    case Keyword::Pvt:
    case Keyword::Hold:
    case Keyword::Down:
    case Keyword::Point:
        return ReportKind::KeywordPointLine;
    default:
        return ReportKind::NotAnEntry;
    }
}

}

std::string_view kind_name(ReportKind kind)
{
    // In the order of ReportKind.
    static constexpr std::array<std::string_view, report_kind_count> names {
        "line cut after 1024 characters",
        "CR without LF",
        "Zone line inside the region",
        "no entry in the list",
        "invalid address",
        "boss not in the nodelist region",
        "boss listed as Down",
        "boss given twice",
        "point without a boss",
        "point of a dropped boss",
        "keyword point line",
        "Host line in other letters",
        "leading blank",
        "not an entry",
        "comment line dropped by the rules",
        "point before the first Host line",
        "duplicate point number",
        "point number 0",
        "point address names another listed node",
        "point address names another node",
        "point keyword written as Point",
        "Down point left out",
        "boss also in an earlier list",
        "comment line of an added list",
    };
    // Ties the count to the last enumerator. A text left out would not show here, as the array
    // fills up with empty views, so a new kind needs its text at the enumerator's own position.
    static_assert(static_cast<size_t>(ReportKind::CommentOfAddedList) + 1 == names.size());
    return names[static_cast<size_t>(kind)];
}

// Takes the numbers outside 0 to 65535, such as 70000 or -2. They are searched one by one, so the
// cost grows with how many different ones a single boss has.
bool SeenPointNumbers::add_other(int32_t number)
{
    if (std::find(m_others.begin(), m_others.end(), number) != m_others.end())
        return true;
    m_others.push_back(number);
    return false;
}

void SeenPointNumbers::clear()
{
    // A mark equal to m_boss means seen, so counting on makes all older marks stale at once. When
    // the counter wraps to 0, the marks are wiped and it restarts at 1, as 0 would match every
    // untouched entry and old marks could match again.
    if (++m_boss == 0) {
        m_marks.fill(0);
        m_boss = 1;
    }
    m_others.clear();
}

ReportSource PassReport::add_source(std::string name)
{
    // Place 0 is taken from the start by the 3d list with its empty name, so the first file added
    // gets 1.
    m_source_names.push_back(std::move(name));
    return static_cast<ReportSource>(m_source_names.size() - 1);
}

void PassReport::name(
    ReportKind kind, uint64_t line_number, std::string_view line, ReportSource source)
{
    KindEntries& entries = m_kinds[index_of(kind)];
    // Only the first 50 lines of a kind are kept, while the count below goes on rising. lines()
    // takes the number of lines not shown from the difference.
    if (entries.count < named_per_kind) {
        NamedLine& named = entries.first[entries.count];
        named.line_number = line_number;
        named.source = source;
        // The quote is cut to 30 bytes, which fits the 8-bit length, and copied, so the caller may
        // reuse its line buffer afterwards.
        named.length = static_cast<uint8_t>(std::min(line.size(), quote_length));
        // An empty quote may come without any text behind it.
        if (named.length > 0)
            std::memcpy(named.quote.data(), line.data(), named.length);
    }
    ++entries.count;
}

void PassReport::boss_in_earlier_list(
    uint64_t line_number, std::string_view line, ReportSource first)
{
    // The earlier list goes into the entry that name() is about to fill, so this must come before
    // the call: name() moves the count on and leaves first_source alone.
    KindEntries& entries = m_kinds[index_of(ReportKind::BossInEarlierList)];
    if (entries.count < named_per_kind)
        entries.first[entries.count].first_source = first;
    name(ReportKind::BossInEarlierList, line_number, line, m_current_source);
}

void PassReport::start_boss()
{
    // Runs for dropped bosses as for written ones. After either, a written point no longer stands
    // before the first Host line, and point numbers are compared afresh.
    m_host_seen = true;
    m_entry_seen = true;
    m_seen.clear();
}

void PassReport::line_noticed(
    ReportKind kind, ReportSource source, uint64_t line_number, std::string_view line)
{
    name(kind, line_number, line, source);
}

void PassReport::not_an_entry(uint64_t line_number, std::string_view line)
{
    auto kind = kind_of_other_line(line);
    if (!kind)
        return;
    ++m_lines_not_entries;
    name(*kind, line_number, line);
}

void PassReport::comment_dropped(uint64_t line_number, std::string_view line)
{
    name(ReportKind::CommentDroppedByRules, line_number, line);
}

bool SeenBosses::add(int32_t net, int32_t node)
{
    // Kept at most half full, so that a probe ends soon.
    if (2 * (m_count + 1) > m_slots.size()) {
        // The first call finds no slots and makes 1024; with 512 keys kept, the next call doubles
        // them to 2048. The size stays a power of two, which the mask below needs.
        std::vector<uint64_t> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(1024, 2 * old.size()), empty);
        // The calls below count the old keys again. They cannot grow the table a second time, as
        // the old keys fill at most a quarter of it.
        m_count = 0;
        for (uint64_t key : old) {
            if (key != empty)
                add(static_cast<int32_t>(key >> 32), static_cast<int32_t>(key & 0xffffffff));
        }
    }
    // Both halves pass through 32 unsigned bits, so a negative node does not spread its sign over
    // the net: -1/0 keeps a lower half of zeros.
    uint64_t const key
        = static_cast<uint64_t>(static_cast<uint32_t>(net)) << 32 | static_cast<uint32_t>(node);
    // -1/-1 is read like any address, but its key is the mark of a free slot.
    if (key == empty)
        return std::exchange(m_empty_key_seen, true);
    size_t const mask = m_slots.size() - 1;
    // The upper half of the product picks the first slot, and the search goes on slot by slot,
    // wrapping at the end. It ends because at least half the slots are free.
    for (size_t slot = (key * 0x9e3779b97f4a7c15u) >> 32 & mask;; slot = (slot + 1) & mask) {
        if (m_slots[slot] == key)
            return true;
        // Keys are never removed, so a free slot proves that the key is not in the table.
        if (m_slots[slot] == empty) {
            m_slots[slot] = key;
            ++m_count;
            return false;
        }
    }
}

void PassReport::boss_read(int32_t net, int32_t node, uint64_t line_number, std::string_view line)
{
    // The second and later readings are named, not the first. This does not decide whether the
    // boss is written, and it leaves the boss counts alone.
    if (m_bosses_read.add(net, node))
        name(ReportKind::DuplicateBoss, line_number, line);
}

void PassReport::boss_written()
{
    ++m_bosses_written;
    start_boss();
}

void PassReport::boss_dropped(BossDrop reason, uint64_t line_number, std::string_view line)
{
    ++m_bosses_dropped[static_cast<size_t>(reason)];
    start_boss();
    // In the order of BossDrop, whose value is the index: AddressUnreadable, 2, gives
    // InvalidAddress.
    static constexpr std::array<ReportKind, 3> kinds { ReportKind::BossNotInRegion,
        ReportKind::BossListedDown, ReportKind::InvalidAddress };
    name(kinds[static_cast<size_t>(reason)], line_number, line);
}

void PassReport::point_dropped(PointDrop reason, uint64_t line_number, std::string_view line)
{
    // The number of a dropped point is not remembered, so it cannot make a later written point a
    // duplicate.
    ++m_points_dropped[static_cast<size_t>(reason)];
    m_entry_seen = true;
    name(
        reason == PointDrop::NoBoss ? ReportKind::PointWithoutBoss : ReportKind::PointOfDroppedBoss,
        line_number, line);
}

void PassReport::list_ended(uint64_t last_line)
{
    // Bosses and points count as entries even when dropped; comments and unknown lines do not. The
    // empty line is shown as ''.
    if (!m_entry_seen)
        name(ReportKind::EmptyList, last_line, {});
}

bool PassReport::names_any() const
{
    return std::any_of(m_kinds.begin(), m_kinds.end(),
        [](KindEntries const& entries) { return entries.count > 0; });
}

bool PassReport::finds_fault() const
{
    for (size_t kind = 0; kind < report_kind_count; ++kind) {
        // The rules drop the first ;S line of almost every list, and the
        // comments of every list merged after the first.
        if (static_cast<ReportKind>(kind) != ReportKind::CommentDroppedByRules
            && static_cast<ReportKind>(kind) != ReportKind::CommentOfAddedList
            && m_kinds[kind].count > 0)
            return true;
    }
    // A list can name nothing and still fail, such as one with a boss but no points.
    return m_points_written == 0;
}

std::vector<std::string> PassReport::lines(uint64_t error_entries) const
{
    auto count_line = [](std::string_view what, uint64_t count) {
        return std::string(what) + ": " + std::to_string(count);
    };
    // These ten lines are there even when their counts are 0, so their positions are fixed; the
    // kinds below appear only when something was counted.
    std::vector<std::string> lines {
        "Report:",
        count_line("bosses written", m_bosses_written),
        count_line("bosses dropped, not in the nodelist region",
            m_bosses_dropped[static_cast<size_t>(BossDrop::NotInRegion)]),
        count_line("bosses dropped, listed there as Down",
            m_bosses_dropped[static_cast<size_t>(BossDrop::ListedDown)]),
        count_line("bosses dropped, address unreadable",
            m_bosses_dropped[static_cast<size_t>(BossDrop::AddressUnreadable)]),
        count_line("points written", m_points_written),
        count_line(
            "points dropped, no boss", m_points_dropped[static_cast<size_t>(PointDrop::NoBoss)]),
        count_line("points dropped, of a dropped boss",
            m_points_dropped[static_cast<size_t>(PointDrop::OfDroppedBoss)]),
        count_line("lines dropped, not an entry", m_lines_not_entries),
        count_line("entries of kind E", error_entries),
    };
    for (size_t kind = 0; kind < report_kind_count; ++kind) {
        if (uint64_t count = m_kinds[kind].count; count > 0)
            lines.push_back(count_line(kind_name(static_cast<ReportKind>(kind)), count));
    }

    struct Shown {
        ReportKind kind;
        NamedLine const* line;
    };
    std::vector<Shown> shown;
    for (size_t kind = 0; kind < report_kind_count; ++kind) {
        KindEntries const& entries = m_kinds[kind];
        for (size_t entry = 0; entry < std::min<uint64_t>(entries.count, named_per_kind); ++entry)
            shown.push_back({ static_cast<ReportKind>(kind), &entries.first[entry] });
    }
    // Lines were gathered kind by kind, and the stable sort keeps that order for one line: a
    // duplicate point number 0 shows "duplicate point number" first. The source is compared before
    // the line number, so the 3d list, source 0, leads.
    std::stable_sort(shown.begin(), shown.end(), [](Shown const& left, Shown const& right) {
        return std::pair(left.line->source, left.line->line_number)
            < std::pair(right.line->source, right.line->line_number);
    });
    for (Shown const& entry : shown) {
        std::string const& source = m_source_names[entry.line->source];
        std::string kind(kind_name(entry.kind));
        if (entry.kind == ReportKind::BossInEarlierList) {
            ReportSource const first = entry.line->first_source;
            // The 3d list has an empty name among the sources, so its name for this text comes
            // from name_pointlist().
            kind = "boss also in "
                + (first == pointlist_source ? m_pointlist_name : m_source_names[first]);
        }
        lines.push_back((source.empty() ? std::string() : source + " ") + "line "
            + std::to_string(entry.line->line_number) + ": " + kind + ": '"
            + std::string(entry.line->quote.data(), entry.line->length) + "'");
    }
    for (size_t kind = 0; kind < report_kind_count; ++kind) {
        uint64_t count = m_kinds[kind].count;
        if (count > named_per_kind)
            lines.push_back(std::string(kind_name(static_cast<ReportKind>(kind))) + ": "
                + std::to_string(count - named_per_kind) + " more not shown");
    }
    return lines;
}
