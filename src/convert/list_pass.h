// SPDX-License-Identifier: MIT
#pragma once

#include "convert/pass_report.h"
#include "convert/point_options.h"
#include "convert/run_settings.h"
#include "listfmt/list_record.h"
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
};

class ListPass {
public:
    ListPass(ListWriter& output, RunSettings const& settings, NameIndex const& index,
        Console& console, PassReport* report);

    void take(ListRecord const& record);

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

    // Tells of a line left out or doubted, `line` being its text as the
    // pass holds it (a 3d point without its zone): the ;E entry, then the
    // console, then the report, as far as the reason has each.
    void drop(DropReason reason, ListRecord const& record, std::string_view line);
    void drop(DropReason reason, ListRecord const& record) { drop(reason, record, record.text); }
    void take_comment(ListRecord const& record);
    void take_boss(ListRecord const& record);
    bool accept_boss(ListRecord const& record, std::optional<std::string_view>& entry_tail);
    void write_boss(ListRecord const& record, std::optional<std::string_view> entry_tail);
    void take_point(ListRecord const& record);
    bool point_has_boss(std::string_view entry, NetNode& point) const;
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
