// SPDX-License-Identifier: MIT
#include "convert/merge.h"

#include "listfmt/entry.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

struct MergedList {
    std::string_view path;
    InputForm form;
    std::string_view lines;
    ReportSource source;
};

// A boss's line and those up to the next boss of its list.
struct BossLines {
    int32_t zone;
    NetNode address;
    bool address_read;
    uint32_t list;
    size_t begin;
    size_t end;
    uint64_t first_line;
    // The reader's state ahead of the boss's line.
    RecordReader::Context context;
};

// Reads lines of a held list into records; 3d lines are edited while read,
// so they are read from a copy.
class HeldReader {
public:
    HeldReader(MergedList const& list)
        : m_list(list)
        , m_reader(list.form, list.path, true)
    {
    }

    std::optional<ListRecord> read(std::string_view line, uint64_t line_number)
    {
        if (m_list.form != InputForm::ThreeD)
            return m_reader.read_unchanged(line, line_number);
        std::memcpy(m_copy.data(), line.data(), line.size());
        std::span<char> copy(m_copy.data(), line.size());
        return m_reader.read(copy, line_number);
    }

    RecordReader& reader() { return m_reader; }
    MergedList const& list() const { return m_list; }

private:
    MergedList const& m_list;
    RecordReader m_reader;
    std::array<char, max_line_length> m_copy;
};

// Calls `take(line, line_number, line_start)` for each line from `begin`
// to `end`.
template <typename Take>
void for_each_line(std::string_view lines, size_t begin, size_t end, uint64_t first_line, Take take)
{
    uint64_t number = first_line;
    while (begin < end) {
        size_t line_end = lines.find('\n', begin);
        take(lines.substr(begin, line_end - begin), number++, begin);
        begin = line_end + 1;
    }
}

// The bosses of one list and where its head (the lines before the first
// boss) ends.
size_t find_bosses(
    HeldReader& held, uint32_t list, int32_t fallback_zone, std::vector<BossLines>& bosses)
{
    std::string_view const lines = held.list().lines;
    size_t const first = bosses.size();
    for_each_line(
        lines, 0, lines.size(), 1, [&](std::string_view line, uint64_t number, size_t start) {
            // Only its Host lines tell where a 3d list's bosses are, or change
            // what its reader carries.
            if (held.list().form == InputForm::ThreeD && !line.starts_with('H'))
                return;
            RecordReader::Context const before = held.reader().context();
            auto record = held.read(line, number);
            if (!record || record->kind != RecordKind::Boss)
                return;
            if (bosses.size() > first)
                bosses.back().end = start;
            bosses.push_back({ record->zone.value_or(fallback_zone), record->address,
                record->address_read, list, start, lines.size(), number, before });
        });
    return bosses.size() > first ? bosses[first].begin : lines.size();
}

}

void hold_lines(LineReader& reader, HeldText& lines)
{
    std::span<char> line;
    while (reader.read_line(line)) {
        lines.append(line.data(), line.size());
        lines += '\n';
    }
}

void merge_lists(LineReader& first, ListPass& pass, RunSettings const& settings,
    int32_t fallback_zone, PassReport* report)
{
    HeldText first_lines;
    // Lines lose their CRs: never more than the file and a last line end.
    first_lines.reserve(static_cast<size_t>(settings.input_size) + 1);
    hold_lines(first, first_lines);
    if (!first.status().ok())
        return;
    std::vector<MergedList> lists { { settings.input_path, settings.from, first_lines,
        pointlist_source } };
    for (AddedList const& added : settings.added)
        lists.push_back({ added.path, added.form, added.lines, added.report_source });
    if (report)
        report->name_pointlist(settings.input_path);
    std::vector<HeldReader> readers;
    readers.reserve(lists.size());
    for (MergedList const& list : lists)
        readers.emplace_back(list);

    std::vector<BossLines> bosses;
    std::vector<size_t> head_ends;
    for (uint32_t list = 0; list < lists.size(); ++list)
        head_ends.push_back(find_bosses(readers[list], list, fallback_zone, bosses));
    std::stable_sort(
        bosses.begin(), bosses.end(), [](BossLines const& left, BossLines const& right) {
            return std::tie(left.zone, left.address.net, left.address.node)
                < std::tie(right.zone, right.address.net, right.address.node);
        });

    auto feed = [&](uint32_t list, size_t begin, size_t end, uint64_t first_line) {
        HeldReader& held = readers[list];
        if (report)
            report->read_from(lists[list].source);
        for_each_line(held.list().lines, begin, end, first_line,
            [&](std::string_view line, uint64_t number, size_t) {
                auto record = held.read(line, number);
                if (!record)
                    return;
                if (list != 0 && record->kind == RecordKind::Comment) {
                    if (report)
                        report->comment_of_added_list(number, line);
                    return;
                }
                pass.take(*record);
            });
    };
    for (uint32_t list = 0; list < lists.size(); ++list)
        feed(list, 0, head_ends[list], 1);

    BossLines const* kept = nullptr;
    for (BossLines const& boss : bosses) {
        bool const same_boss = kept && boss.address_read && kept->address_read
            && std::tie(boss.zone, boss.address.net, boss.address.node)
                == std::tie(kept->zone, kept->address.net, kept->address.node);
        // Given twice in one list, a boss stays twice, as a single list has it.
        if (same_boss && boss.list != kept->list) {
            if (report) {
                std::string_view const lines = lists[boss.list].lines;
                std::string_view const line
                    = lines.substr(boss.begin, lines.find('\n', boss.begin) - boss.begin);
                report->boss_in_earlier_list(
                    lists[boss.list].source, boss.first_line, line, lists[kept->list].source);
            }
            continue;
        }
        if (!same_boss)
            kept = &boss;
        readers[boss.list].reader().set_context(boss.context);
        feed(boss.list, boss.begin, boss.end, boss.first_line);
    }
    if (report)
        report->read_from(pointlist_source);
}
