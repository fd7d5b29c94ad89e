// SPDX-License-Identifier: MIT
#pragma once

#include "convert/point_options.h"
#include "nodeindex/name_index.h"
#include "textio/console.h"
#include "textio/line_reader.h"
#include "textio/list_writer.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view generated_by_credit = "(3d to 4d pointlist converter)";

struct ConvertFlags {
    bool use_nodelist { false };
    bool copy_boss_flags { false };
    bool mark_unpublished { false };
    bool sysop_names { false };

    PointOptionFlags point_options() const
    {
        return { copy_boss_flags, mark_unpublished, sysop_names };
    }
};

// What a pass leaves for the closing messages.
struct PassSummary {
    // Points written with their own phone because it differs from the boss's.
    uint64_t differing_points { 0 };
    // ";E --- " lines written for dropped entries.
    uint64_t error_entries { 0 };
};

// What is done with the list besides converting it.
struct ListOutput {
    // The pass runs without the output being opened, created or changed.
    bool check_only { false };
    // The first line up to its CRC, which is of everything after that line;
    // empty for no such line.
    std::string header_start;
};

// Converts the 3d pointlist at `input_path` into the 4d pointlist at
// `output_path`; `index` answers for the nodelist when flags.use_nodelist.
// Converted after a complete pass, `summary` then telling about it; Failed
// when a file can't be opened, read or written, after the message.
enum class ConvertResult { Converted, Failed };
ConvertResult convert_pointlist(std::string const& input_path, std::string const& output_path,
    ConvertFlags flags, NameIndex const& index, Console& console, ListOutput const& list_output,
    PassSummary& summary);

// The pass itself over open streams, from the first line to the end line.
PassSummary convert_lines(LineReader& reader, ListWriter& output, ConvertFlags flags,
    NameIndex const& index, Console& console);
