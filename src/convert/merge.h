// SPDX-License-Identifier: MIT
#pragma once

#include "convert/list_pass.h"
#include "convert/pass_report.h"
#include "convert/run_settings.h"
#include "textio/line_reader.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Appends every line `reader` gives to `lines`, each ended by LF.
void hold_lines(LineReader& reader, HeldText& lines);

// Reads the lines `reader` gives to the end, adding the address of each
// boss to `bosses` in the order of the list.
void find_boss_keys(
    LineReader& reader, InputForm form, std::string_view path, std::vector<BossKey>& bosses);

// An added list the merge could not read again, and why.
struct UnreadList {
    std::string path;
    std::string reason;
};

struct MergeResult {
    // A list the merge could not read again.
    std::optional<UnreadList> unread;
    // Reading each list once (settings.merge_streams): the bosses of one
    // turned out not to ascend. What was written is of no use.
    bool out_of_order { false };
};

// Hands `pass` the records of the -I list read from `first` merged with
// those of settings.added: the lines before the first list's first boss,
// then every boss with the lines up to the next one, in ascending zone, net
// and node order. Of a boss in two lists the first list's is kept and the
// later named in `report`; comment lines of the added lists are dropped.
// With settings.merge_streams each list is read once, as the merge goes,
// what is said of its lines going to `console` and `report` then. Else the
// run has read every list before: a list whose bosses stand in order is
// read again as the merge goes, from the file the run holds open; the
// others are held whole.
MergeResult merge_lists(LineReader& first, ListPass& pass, RunSettings const& settings,
    int32_t fallback_zone, PassReport* report, Console& console);
