// SPDX-License-Identifier: MIT
#pragma once

#include "convert/run_settings.h"
#include "textio/console.h"
#include "textio/list_source.h"

#include <optional>
#include <string>
#include <string_view>

enum class CrcCheckResult { Passed, Failed };

// Reads the list file at `path` to its end and compares the CRC of its
// contents with the one its first line states. Failed after the message
// when they differ or the file can't be read; a file that states no CRC
// passes after a warning, one that doesn't open passes silently (its reader
// reports that).
// With a `member`, the list is that member of the zip archive at `path`.
CrcCheckResult check_crc_of(
    std::string const& path, Console& console, std::string const& member = {});
// The same for a list the run holds open.
CrcCheckResult check_crc_of(HeldList& list, Console& console);

// The first line of the 4d list up to its CRC, dated from the first line of
// the pointlist at `input_path` or from its stamp. None, after the message,
// when the file can't be opened or its first line can't be read.
// A packed list is dated by the archive's stamp.
std::optional<std::string> dated_header_start(HeldList& input, Console& console);

// The day number a file name carries: its extension when that is three
// digits that make 1 to 366 (POINTS.362).
std::optional<int> day_number_of_name(std::string_view name);

// The day of the files sent with the list (--pack, --diff, named as
// `wanted_by` in the message): the day number the 3d list's first line
// states, else its name's (the member's, with one); dated as --header dates
// the list when `dated_header`, else as that day number in the stamp's year.
// None,
// after the message, when the list can't be opened or read, or has no day
// number.
std::optional<SendDay> send_day_of(
    HeldList& input, bool dated_header, std::string_view wanted_by, Console& console);

// The list inside the zip archive that `archive` holds, whose name without
// directory is `name`; none, after the message, when no member can be taken.
std::optional<std::string> choose_packed_member(
    HeldList& archive, std::string_view name, Console& console);
