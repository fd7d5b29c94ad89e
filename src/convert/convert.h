// SPDX-License-Identifier: MIT
#pragma once

#include "convert/pass_report.h"
#include "convert/point_options.h"
#include "convert/run_settings.h"
#include "nodeindex/name_index.h"
#include "textio/console.h"
#include "textio/line_reader.h"
#include "textio/list_source.h"
#include "textio/list_writer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

inline constexpr std::string_view generated_by_credit = "(3d to 4d pointlist converter)";

// What a pass leaves for the closing messages.
struct PassSummary {
    // Points written with their own phone because it differs from the boss's.
    uint64_t differing_points { 0 };
    // ";E --- " lines written for dropped entries.
    uint64_t error_entries { 0 };
    // Point entries written (--max-shrink).
    uint64_t points_written { 0 };
    // An added list that could not be read again in the merge, and why.
    std::string unread_list;
    std::string unread_reason;
    // Reading each list once, the bosses of one did not ascend: the list
    // made is of no use, and nothing was said (see ConvertResult).
    bool lists_out_of_order { false };
};

// Converts the 3d pointlist at settings.input_path into the 4d pointlist at
// settings.output_path, or only runs the pass for settings.check_only;
// `index` answers for the nodelist when settings.use_nodelist; a `report`
// is told of every line dropped or doubted. A non-empty
// `header_start` is the first line up to its CRC, which is of everything
// after that line. Converted after a complete pass, `summary` then telling
// about it; Failed when a file can't be opened, read or written, after the
// message.
// ListsOutOfOrder: a merge that read each list once (settings.merge_streams)
// found a list whose bosses do not ascend; nothing was put in place, and
// what the pass said is of no use: the run merges again with the lists
// read first.
enum class ConvertResult { Converted, Failed, ListsOutOfOrder };
// The lists the run holds open: the 3d list is read from `input`, and the
// list is not put in place when either was written while the run read it.
struct HeldInputs {
    HeldList* input { nullptr };
    HeldList* nodelist { nullptr };
};
ConvertResult convert_pointlist(RunSettings const& settings, std::string const& header_start,
    NameIndex const& index, Console& console, PassSummary& summary, PassReport* report = nullptr,
    HeldInputs held = {});

// The pass itself over open streams, from the first line to the end line.
PassSummary convert_lines(LineReader& reader, ListWriter& output, RunSettings const& settings,
    NameIndex const& index, Console& console, PassReport* report = nullptr);

// What the reader of the list at `path` tells a run's console and its
// report: a cut line is warned of (and named), a lone CR only named.
ReaderNotices reader_notices(
    std::string const& path, ReportSource source, PassReport* report, Console& console);
