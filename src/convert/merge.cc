// SPDX-License-Identifier: MIT
#include "convert/merge.h"

#include "convert/convert.h"

#include "listfmt/entry.h"
#include "textio/heap_buffer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <queue>
#include <tuple>
#include <vector>

namespace {

using Key = std::tuple<int32_t, int32_t, int32_t>;

Key key_of(std::optional<int32_t> zone, NetNode address, int32_t fallback_zone)
{
    return { zone.value_or(fallback_zone), address.net, address.node };
}

struct MergedList {
    std::string_view path;
    InputForm form;
    std::string_view lines;
    ReportSource source;
};

// A boss's line and those up to the next boss of its list.
struct BossLines {
    Key key;
    bool address_read;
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

    ListRecord const* read(std::string_view line, uint64_t line_number)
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

// A list held whole: its bosses in ascending order (those of one address in
// the order of the list) and where its head, the lines before the first
// boss, ends.
struct HeldBosses {
    HeldReader reader;
    std::vector<BossLines> bosses;
    size_t head_end { 0 };
    size_t next { 0 };
};

void find_bosses(HeldBosses& held, int32_t fallback_zone)
{
    std::string_view const lines = held.reader.list().lines;
    std::vector<BossLines>& bosses = held.bosses;
    for_each_line(
        lines, 0, lines.size(), 1, [&](std::string_view line, uint64_t number, size_t start) {
            // Only its Host lines tell where a 3d list's bosses are, or change
            // what its reader carries.
            if (held.reader.list().form == InputForm::ThreeD && !may_begin_with_host(line))
                return;
            RecordReader::Context const before = held.reader.reader().context();
            auto record = held.reader.read(line, number);
            if (!record || record->kind != RecordKind::Boss)
                return;
            if (!bosses.empty())
                bosses.back().end = start;
            bosses.push_back({ key_of(record->zone, record->address, fallback_zone),
                record->address_read, start, lines.size(), number, before });
        });
    held.head_end = bosses.empty() ? lines.size() : bosses.front().begin;
    std::stable_sort(bosses.begin(), bosses.end(),
        [](BossLines const& left, BossLines const& right) { return left.key < right.key; });
}

// A list read as the merge goes, whose bosses must stand in ascending
// order: one boss line ahead, the reader on the line behind it.
class StreamedList {
public:
    // A list read from the file the run holds open, `notices` told of its
    // lines.
    StreamedList(::HeldList& opened, std::string const& member, InputForm form,
        std::string_view path, ReaderNotices notices = {})
        : m_form(form)
        , m_source(std::in_place, opened.file, member)
        , m_buffer(allocate_buffer(64 * 1024))
        , m_own_reader(std::in_place, *m_source, m_buffer.span(), std::move(notices))
        , m_reader(*m_own_reader)
        , m_records(form, path)
    {
    }
    // The -I list, read by the pass's reader, whose owner finishes it.
    StreamedList(LineReader& reader, InputForm form, std::string_view path)
        : m_form(form)
        , m_reader(reader)
        , m_records(form, path)
    {
    }
    StreamedList(StreamedList const&) = delete;
    StreamedList& operator=(StreamedList const&) = delete;

    bool is_open() const { return !m_source || m_source->is_open(); }

    // Reads up to the next boss line, handing each record before it to
    // `take`; false at the end of the list.
    template <typename Take> bool next_boss(Take take)
    {
        std::span<char> line;
        while (m_reader.read_line(line)) {
            bool const host = m_form == InputForm::ThreeD && may_begin_with_host(view_of(line));
            // The report quotes a boss dropped for an earlier list as written,
            // and reading a 3d Host line takes its zone out.
            if (host) {
                m_boss_line_length = line.size();
                std::memcpy(m_boss_line.data(), line.data(), line.size());
            }
            auto record = m_records.read(line, m_reader.line_number());
            if (!record)
                continue;
            if (record->kind == RecordKind::Boss) {
                m_boss = *record;
                return true;
            }
            take(*record);
        }
        m_boss.reset();
        return false;
    }

    ListRecord const& boss() const { return *m_boss; }
    std::string_view boss_line_as_written() const
    {
        return m_form == InputForm::ThreeD
            ? std::string_view(m_boss_line.data(), m_boss_line_length)
            : m_boss->text;
    }

    // The reader's error, else what is left of a packed list.
    Status finish()
    {
        if (!m_source)
            return {};
        if (!m_reader.status().ok())
            return m_reader.status();
        std::array<char, 4096> scratch;
        return m_source->finish(m_buffer.allocated() ? m_buffer.span() : std::span<char>(scratch));
    }

private:
    InputForm m_form;
    std::optional<ListSource> m_source;
    HeapBuffer m_buffer;
    std::optional<LineReader> m_own_reader;
    LineReader& m_reader;
    RecordReader m_records;
    std::optional<ListRecord> m_boss;
    std::array<char, max_line_length> m_boss_line;
    size_t m_boss_line_length { 0 };
};

bool in_ascending_order(std::vector<BossKey> const& bosses, int32_t fallback_zone)
{
    return std::ranges::is_sorted(bosses, std::less<> {},
        [&](BossKey const& boss) { return key_of(boss.zone, boss.address, fallback_zone); });
}

// Reads an added list whole again, without its messages, said when the run
// first read it.
Status hold_again(::HeldList& opened, std::string const& member, HeldText& lines)
{
    ListSource source(opened.file, member);
    HeapBuffer buffer = allocate_buffer(read_buffer_size);
    LineReader reader(source, buffer.span());
    hold_lines(reader, lines);
    if (!reader.status().ok())
        return reader.status();
    std::array<char, 4096> scratch;
    return source.finish(buffer.allocated() ? buffer.span() : std::span<char>(scratch));
}

}

void find_boss_keys(
    LineReader& reader, InputForm form, std::string_view path, std::vector<BossKey>& bosses)
{
    RecordReader records(form, path);
    std::span<char> line;
    while (reader.read_line(line)) {
        // Only its Host lines tell where a 3d list's bosses are.
        if (form == InputForm::ThreeD && !may_begin_with_host(view_of(line)))
            continue;
        auto record = records.read(line, reader.line_number());
        if (record && record->kind == RecordKind::Boss)
            bosses.push_back({ record->zone, record->address });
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

MergeResult merge_lists(LineReader& first, ListPass& pass, RunSettings const& settings,
    int32_t fallback_zone, PassReport* report, Console& console)
{
    size_t const count = settings.added.size() + 1;
    std::vector<MergedList> lists;
    lists.reserve(count);
    // One of these per list, the other empty.
    std::deque<HeldBosses> held_lists;
    std::vector<HeldBosses*> held(count, nullptr);
    std::vector<std::unique_ptr<StreamedList>> streamed(count);
    std::deque<HeldText> held_texts;
    auto read_again = [&](size_t list, ::HeldList& opened, std::string const& member,
                          InputForm form, std::string_view path,
                          std::vector<BossKey> const& bosses) -> std::optional<UnreadList> {
        if (in_ascending_order(bosses, fallback_zone)) {
            streamed[list] = std::make_unique<StreamedList>(opened, member, form, path);
            if (!streamed[list]->is_open())
                return UnreadList { std::string(path), "it can no longer be opened" };
            return std::nullopt;
        }
        HeldText& lines = held_texts.emplace_back();
        if (Status read = hold_again(opened, member, lines); !read.ok())
            return UnreadList { std::string(path), read.reason() };
        lists.back().lines = lines;
        return std::nullopt;
    };

    lists.push_back({ settings.input_path, settings.from, {}, pointlist_source });
    if (settings.merge_streams) {
        // Each list read once, as the merge goes: its bosses must ascend.
        if (report)
            report->name_pointlist(settings.input_path);
        streamed[0] = std::make_unique<StreamedList>(first, settings.from, settings.input_path);
        for (size_t list = 1; list < count; ++list) {
            AddedList const& added = settings.added[list - 1];
            lists.push_back({ added.path, added.form, {}, added.report_source });
            streamed[list] = std::make_unique<StreamedList>(*added.opened, added.member, added.form,
                added.path, reader_notices(added.path, added.report_source, report, console));
            if (!streamed[list]->is_open())
                return { UnreadList { added.path, "it can no longer be opened" } };
        }
    } else {
        // Every list was read once before: those in order are read again
        // as the merge goes, the others held whole.
        std::vector<BossKey> first_bosses;
        if (settings.input_opened) {
            find_boss_keys(first, settings.from, settings.input_path, first_bosses);
        } else {
            HeldText& lines = held_texts.emplace_back();
            // Lines lose their CRs: never more than the file and a last line end.
            lines.reserve(static_cast<size_t>(settings.input_size) + 1);
            hold_lines(first, lines);
            lists.back().lines = lines;
        }
        if (!first.status().ok())
            return {};
        if (report)
            report->name_pointlist(settings.input_path);
        if (settings.input_opened) {
            if (auto unread = read_again(0, *settings.input_opened, settings.input_member,
                    settings.from, settings.input_path, first_bosses))
                return { unread };
        }
        for (size_t list = 1; list < count; ++list) {
            AddedList const& added = settings.added[list - 1];
            lists.push_back({ added.path, added.form, added.lines, added.report_source });
            if (!added.opened)
                continue;
            if (auto unread = read_again(
                    list, *added.opened, added.member, added.form, added.path, added.bosses))
                return { unread };
        }
    }
    for (size_t list = 0; list < count; ++list) {
        if (streamed[list])
            continue;
        held[list] = &held_lists.emplace_back(HeldBosses { HeldReader(lists[list]), {}, 0, 0 });
        find_bosses(*held[list], fallback_zone);
    }

    auto take = [&](size_t list, ListRecord const& record) {
        if (list != 0 && record.kind == RecordKind::Comment) {
            pass.drop(DropReason::CommentOfAddedList, record);
            return;
        }
        pass.take_merged(record);
    };
    auto feed = [&](size_t list, size_t begin, size_t end, uint64_t first_line) {
        HeldReader& reader = held[list]->reader;
        if (report)
            report->read_from(lists[list].source);
        for_each_line(lists[list].lines, begin, end, first_line,
            [&](std::string_view line, uint64_t number, size_t) {
                if (auto record = reader.read(line, number))
                    take(list, *record);
            });
    };
    auto const skip = [](ListRecord const&) {};
    // Tells of a boss of `list` that the list `earlier` has, `line` as written.
    auto drop_boss_of_earlier_list
        = [&](size_t list, size_t earlier, ListRecord const& boss, std::string_view line) {
              if (report)
                  report->read_from(lists[list].source);
              pass.drop(DropReason::BossInEarlierList, boss, line, lists[earlier].source);
          };

    // The next boss of each list, the lowest address first, of one address
    // the earlier list's.
    using Next = std::pair<Key, size_t>;
    std::priority_queue<Next, std::vector<Next>, std::greater<>> next;
    // A list read once whose bosses turn out not to ascend ends the merge.
    std::vector<std::optional<Key>> last_key(count);
    bool out_of_order = false;
    auto queue_next = [&](size_t list) {
        if (held[list]) {
            HeldBosses const& lines = *held[list];
            if (lines.next < lines.bosses.size())
                next.push({ lines.bosses[lines.next].key, list });
        } else if (streamed[list]) {
            ListRecord const& boss = streamed[list]->boss();
            Key const key = key_of(boss.zone, boss.address, fallback_zone);
            if (last_key[list] && key < *last_key[list])
                out_of_order = true;
            last_key[list] = key;
            next.push({ key, list });
        }
    };
    for (size_t list = 0; list < count; ++list) {
        if (held[list]) {
            feed(list, 0, held[list]->head_end, 1);
        } else {
            if (report)
                report->read_from(lists[list].source);
            if (!streamed[list]->next_boss([&](ListRecord const& record) { take(list, record); }))
                continue;
        }
        queue_next(list);
    }

    struct Kept {
        Key key;
        bool address_read;
        size_t list;
    };
    std::optional<Kept> kept;
    while (!next.empty()) {
        if (out_of_order)
            return { std::nullopt, true };
        // Named one by one: a lambda below takes `list`, which a structured
        // binding can't give it before C++20 as clang 14 knows it.
        auto const key = next.top().first;
        size_t const list = next.top().second;
        next.pop();
        StreamedList* stream = streamed[list].get();
        BossLines const* boss = held[list] ? &held[list]->bosses[held[list]->next++] : nullptr;
        bool const address_read = boss ? boss->address_read : stream->boss().address_read;
        bool const same_boss = kept && address_read && kept->address_read && key == kept->key;
        // Given twice in one list, a boss stays twice, as a single list has it.
        if (same_boss && list != kept->list) {
            if (boss) {
                std::string_view const lines = lists[list].lines;
                ListRecord dropped;
                dropped.kind = RecordKind::Boss;
                dropped.form = lists[list].form;
                dropped.file = lists[list].path;
                dropped.line_number = boss->first_line;
                dropped.text
                    = lines.substr(boss->begin, lines.find('\n', boss->begin) - boss->begin);
                drop_boss_of_earlier_list(list, kept->list, dropped, dropped.text);
            } else {
                drop_boss_of_earlier_list(
                    list, kept->list, stream->boss(), stream->boss_line_as_written());
            }
            if (stream && !stream->next_boss(skip))
                continue;
            queue_next(list);
            continue;
        }
        if (!same_boss)
            kept = Kept { key, address_read, list };
        if (boss) {
            held[list]->reader.reader().set_context(boss->context);
            feed(list, boss->begin, boss->end, boss->first_line);
        } else {
            if (report)
                report->read_from(lists[list].source);
            pass.take_merged(stream->boss());
            if (!stream->next_boss([&](ListRecord const& record) { take(list, record); }))
                continue;
        }
        queue_next(list);
    }
    if (report)
        report->read_from(pointlist_source);
    for (size_t list = 0; list < count; ++list) {
        if (!streamed[list])
            continue;
        if (Status read = streamed[list]->finish(); !read.ok())
            return { UnreadList { std::string(lists[list].path), read.reason() } };
    }
    return {};
}
