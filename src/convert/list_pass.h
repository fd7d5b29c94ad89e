// SPDX-License-Identifier: MIT
#pragma once

#include "convert/pass_report.h"
#include "convert/point_options.h"
#include "convert/run_settings.h"
#include "listfmt/address.h"
#include "listfmt/list_record.h"
#include "listfmt/number_reader.h"
#include "nodeindex/name_index.h"
#include "textio/console.h"
#include "textio/list_writer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

// The checks, the point options and the writers over the records of one
// list, or of several merged: every form is read into records, and every
// decision is made here.
// Why the pass leaves a line out or writes it with a doubt; each reason has
// its ;E entry, its console message and its report line in one table.
enum class DropReason : uint8_t {
    InvalidAddress,
    BossWithoutZone,
    BossNotInZone,
    BossNotListed,
    BossListedDown,
    PointWithoutBoss,
    PointOfDroppedBoss,
    KeywordWrittenAsPoint,
    DownPointLeftOut,
    CommentByRules,
    NotAnEntry,
    // Doubts: the line is written.
    ZoneInBossAddress,
    // Merging lists: a boss an earlier list has, a comment of an added list.
    BossInEarlierList,
    CommentOfAddedList,
};

class ListPass {
public:
    ListPass(ListWriter& output, RunSettings const& settings, NameIndex const& index,
        Console& console, PassReport* report);

    // The same as take, in a call of its own: for the merge, whose records
    // come from several readers, so that the pass is not copied into each.
    void take_merged(ListRecord const& record);
    // Inline: the pass takes every line of a list through here.
    void take(ListRecord const& record)
    {
        switch (record.kind) {
        case RecordKind::Point:
            take_point(record);
            return;
        case RecordKind::Comment:
            take_comment(record);
            return;
        case RecordKind::Boss:
            take_boss(record);
            return;
        case RecordKind::Other:
            break;
        }
        drop(DropReason::NotAnEntry, record);
    }

    // Tells of a line left out or doubted, `line` being its text as the
    // pass holds it (a 3d point without its zone) or as written: the ;E
    // entry, then the console, then the report, as far as the reason has
    // each. `earlier` is the list that has a boss dropped for it.
    void drop(DropReason reason, ListRecord const& record, std::string_view line,
        ReportSource earlier = pointlist_source);
    void drop(DropReason reason, ListRecord const& record) { drop(reason, record, record.text); }

    uint64_t differing_points() const { return m_options.differing_points; }
    uint64_t error_entries() const { return m_error_entries; }
    uint64_t points_written() const { return m_points_written; }

private:
    // What the pass knows about the boss whose points follow.
    struct BossState {
        NetNode boss;
        std::optional<std::string_view> boss_text;
        // The net of the last Host line written: an unlisted boss or an
        // unreadable address writes none, so the next accepted boss is
        // compared with the net the output really stands in.
        int32_t written_net { 0 };
        bool skip_invalid { false };
        bool skip_unlisted { false };
        // A boss line of a 4d form was read: points before it have none.
        bool any_boss { false };
        uint64_t a_lines { 0 };
        uint64_t s_lines { 0 };
    };

    void take_comment(ListRecord const& record);
    void take_boss(ListRecord const& record);
    bool accept_boss(ListRecord const& record, std::optional<std::string_view>& entry_tail);
    void write_boss(ListRecord const& record, std::optional<std::string_view> entry_tail);
    // Inline, as most lines of a list are points: a point of a boss taken is
    // written here, one with a keyword or a report to tell goes on to
    // write_point.
    void take_point(ListRecord const& record)
    {
        if (m_boss.skip_invalid || m_boss.skip_unlisted) {
            drop(DropReason::PointOfDroppedBoss, record);
            return;
        }
        std::string_view entry = record.entry;
        NetNode address;
        if (record.form == InputForm::ThreeD) {
            // Written without its zone; the line is its entry.
            std::span<char> stripped = record.editable;
            strip_zone(stripped);
            entry = view_of(stripped);
            if (m_settings.use_nodelist && !point_has_boss(entry, address)) {
                drop(DropReason::PointWithoutBoss, record, entry);
                return;
            }
        } else if (!m_boss.any_boss) {
            // Field 2 of a 4d point is its text as written, never an address:
            // the point belongs to the boss line above it.
            drop(DropReason::PointWithoutBoss, record);
            return;
        }
        if (record.keyword != PointKeyword::None || m_report) {
            write_point(record, entry, address);
            return;
        }
        // The same tail as write_point's, written out: shared through one
        // more inline function, the pass stopped being inlined into the loop
        // (13% more instructions for a default run).
        ++m_points_written;
        if (m_settings.rewrites_points()) {
            write_point_with_options(
                entry, m_settings, m_options, m_output, point_keyword(m_settings.form));
            return;
        }
        m_output.write(point_keyword(m_settings.form));
        m_output.write_line(entry);
    }
    void write_point(ListRecord const& record, std::string_view entry, NetNode address);
    std::optional<std::string_view> keyword_of_point(
        ListRecord const& record, std::string_view line);
    void report_point(
        ListRecord const& record, std::string_view line, std::string_view entry, NetNode address);
    // `point` gets the entry's address when it was read. Inline: asked of
    // every point of a 3d list read with a nodelist.
    bool point_has_boss(std::string_view entry, NetNode& point) const
    {
        int32_t point_number = 0;
        if (!read_point_address(entry, point_number, point))
            return false;
        // The lists' own rule: the boss's net or its node is enough, or any
        // listed node, so a boss that changed net or node keeps its points.
        return point.net == m_boss.boss.net || point.node == m_boss.boss.node
            || m_index.find_node(point.net, point.node).has_value();
    }
    void write_generated_by();

    ListWriter& m_output;
    RunSettings const& m_settings;
    NameIndex const& m_index;
    Console& m_console;
    PassReport* m_report;
    BossState m_boss {};
    PointOptionState m_options {};
    uint64_t m_error_entries { 0 };
    uint64_t m_points_written { 0 };
    // What the Boss lines carry when their own line gives no zone.
    int32_t m_boss_zone { 0 };
};
