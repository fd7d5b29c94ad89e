// SPDX-License-Identifier: MIT
#pragma once

#include "nodeindex/name_index.h"
#include "system/file.h"
#include "textio/console.h"
#include "textio/line_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ScanResult { Read, Failed };

// A nodelist line a scan names: its number, counted from 1, and its first
// 30 characters without its line end.
struct NamedNodelistLine {
    unsigned long line_number { 0 };
    std::string quote;
};

// What a scan is told and tells about Zone lines beyond its region.
struct ZoneNotes {
    // In: the run uses a zone (a boss or poss form) though none is given.
    // Zone lines are then read as decimal numbers, and the region ends at
    // the next Zone line, as with a given zone.
    bool zone_used { false };
    // Out, with zone_used: the Zone line before the region when its number
    // is not 1 to 32767, so that it gives no zone.
    std::optional<NamedNodelistLine> unusable_zone_line;
    // Out, when no zone is used or given: the Zone lines inside the region,
    // which neither end it nor change its net.
    std::vector<NamedNodelistLine> zone_lines_in_region;
};

// Reads a nodelist up to the end of the wanted region, stores the Region
// line (as the host of the region's own net), the Host lines and the node
// lines that take mail (plain, Hub, Pvt, Hold) of that region in `index`
// and finishes it; the index also learns the zone of the region. With a
// `zone`, the region is the one with that number after the line "Zone,zone"
// and before the next Zone line, which also ends the region; without, the
// first Region line with the number. With a `member`, the nodelist is that
// member of the zip archive at `path`, and is unpacked to its end. The reader
// tells `notices` of its lines; without, cut lines are warned of. `zone_notes`,
// when given, says whether the run uses a zone and hears about Zone lines.
// Failed when the file can't be opened or read or the region is missing
// (with a message), or when the heap ran out (without one; what was stored
// before stays).
ScanResult scan_nodelist(std::string const& path, int32_t region, NameIndex& index,
    Console& console, std::optional<int32_t> zone = std::nullopt, std::string const& member = {},
    ReaderNotices notices = {}, ZoneNotes* zone_notes = nullptr);

// The same from a file the run holds open, read from its start; `path` is
// only quoted.
ScanResult scan_nodelist(File& file, std::string const& path, int32_t region, NameIndex& index,
    Console& console, std::optional<int32_t> zone, std::string const& member, ReaderNotices notices,
    ZoneNotes* zone_notes = nullptr);

// The same over lines that are already open; `path` is only quoted.
ScanResult scan_nodelist_lines(LineReader& reader, std::string_view path, int32_t region,
    NameIndex& index, Console& console, std::optional<int32_t> zone = std::nullopt,
    ZoneNotes* notes = nullptr);
