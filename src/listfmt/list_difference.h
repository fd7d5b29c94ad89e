// SPDX-License-Identifier: MIT
#pragma once

#include "textio/byte_stream.h"
#include "textio/line_difference.h"
#include "textio/list_writer.h"

#include <span>
#include <string_view>

// The nodelist difference format: the old list's first line, then commands
// over the old list's lines from its first on: "Cnn" copies the next nn
// lines, "Dnn" skips them, "Ann" is followed by nn lines to put in; nn is 1
// to 99, every line ends with CR LF, the added lines as they are.

// The most lines one command takes; longer runs take several.
inline constexpr size_t most_lines_a_command = 99;

// Writes the difference file that `edits` make of the old list (whose first
// line, without its line end, is `old_first_line`) and the new list read from
// `new_list` through `buffer`. The writer is left open; a failed read of the
// new list is told.
Status write_list_difference(std::string_view old_first_line, LineEdits const& edits,
    ByteSource& new_list, std::span<char> buffer, ListWriter& out);

// Applies the difference file read from `difference` to the old list read
// from `old_list` and sends the result to `result` (not finished). A failure
// of Operation::Read with a reason when the file does not fit the list; a
// failed read of either is told.
Status apply_list_difference(ByteSource& old_list, ByteSource& difference,
    std::span<char> old_buffer, std::span<char> difference_buffer, ByteSink& result);

// The first line as the difference file repeats it: without its line end.
std::string_view without_line_end(std::string_view line);
