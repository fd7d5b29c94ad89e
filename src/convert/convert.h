#pragma once

#include "convert/point_options.h"
#include "nodeindex/name_index.h"
#include "textio/console.h"
#include "textio/line_reader.h"
#include "textio/list_writer.h"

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

// Converts the 3d pointlist at `input_path` into the 4d pointlist at
// `output_path`; `index` answers for the nodelist when flags.use_nodelist.
// Gives 0 after a complete pass, 1 when a file can't be opened or written.
int convert_pointlist(std::string const& input_path, std::string const& output_path,
    ConvertFlags flags, NameIndex const& index, Console& console);

// The pass itself over open streams, from the first line to the end line.
void convert_lines(LineReader& reader, ListWriter& output, ConvertFlags flags,
    NameIndex const& index, PointOptionState& options, Console& console);
