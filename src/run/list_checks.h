// SPDX-License-Identifier: MIT
#pragma once

#include "textio/console.h"
#include "textio/list_source.h"

#include <optional>
#include <string>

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
// when the file can't be opened.
// A packed list is dated by the archive's stamp.
std::optional<std::string> dated_header_start(HeldList& input, Console& console);

// The list inside the zip archive that `archive` holds, whose name without
// directory is `name`; none, after the message, when no member can be taken.
std::optional<std::string> choose_packed_member(
    HeldList& archive, std::string_view name, Console& console);
