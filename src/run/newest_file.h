// SPDX-License-Identifier: MIT
#pragma once

#include "system/file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The directory part of a pattern: everything up to and including its last
// '/' or '\'. When it has neither: a leading drive ("C:") where the system
// has drives, else empty.
std::string directory_prefix(std::string_view path);

// A name ending in a dot and nothing but digits behind it (a digit in the
// first position never counts as part of the extension).
bool has_numeric_extension(std::string_view name);

// A name ending in a dot, a letter and two digits: the name of a packed list
// (NODELIST.Z62).
bool has_packed_extension(std::string_view name);

// '*' matches any run of characters, '?' exactly one; letters match without
// regard to ASCII case.
bool matches_wildcard(std::string_view pattern, std::string_view name);

// Last-write stamp in the packed form of the list tools: date bits 0-4 day,
// 5-8 month, 9-15 years since 1980; time bits 0-4 two-second count, 5-10
// minutes, 11-15 hours.
struct FileStamp {
    uint16_t date { 0 };
    uint16_t time { 0 };
};

// The stamp of a last write given in seconds since 1970-01-01 00:00:00 UTC,
// in local time; before 1980 counts as 1980-01-01 00:00:00, after 2107 as
// 2107-12-31 23:59:58.
FileStamp stamp_of(int64_t last_write_seconds);

struct DirectoryEntry {
    std::string name;
    FileStamp stamp;
};

// Of entries in the order the search delivers them, the newest with a
// numeric extension, or with `with_packed` also with a packed one; of equal
// stamps the later one wins.
std::optional<std::string> pick_newest(
    std::vector<DirectoryEntry> const& entries, bool with_packed = false);

// What a lookup that takes packed lists found beside the lists: the names of
// the files with a packed extension that are not zip archives, left out.
struct PackedLookup {
    std::vector<std::string> not_zip;
    // The candidates opened to look at their start, kept open so that the
    // one chosen is read from this same opening.
    std::vector<std::pair<std::string, File>> opened;
};

// The name (without directory) of the newest plain file that matches the
// pattern and has a numeric extension, or, given `packed`, a packed extension
// and the start of a zip archive; none when there is no such file.
std::optional<std::string> find_newest_file(
    std::string_view pattern, PackedLookup* packed = nullptr);
