// SPDX-License-Identifier: MIT
#include "nodeindex/nodelist_scan.h"

#include "listfmt/entry.h"
#include "listfmt/line_kind.h"
#include "listfmt/number_reader.h"
#include "textio/list_source.h"

namespace {

struct RegionState {
    int32_t region { 0 };
    int32_t net { 0 };
    int32_t node { 0 };
};

Status store_node(NameIndex& index, RegionState const& state, std::string_view line)
{
    if (state.net == 0)
        return {};
    auto text = name_text(line);
    if (!text)
        return {};
    return index.add_node(state.net, state.node, *text);
}

// The wanted Region line: the region is a net of its own (its Region line is
// R/0), so the nodes listed before the first Host line belong to it.
Status enter_region(std::string_view line, RegionState& state, NameIndex& index)
{
    state.net = state.region;
    if (auto text = name_text(line))
        return index.add_host(state.net, *text);
    return {};
}

// The scan's rule for a keyword: its letters exactly, as a prefix of the line
// ("Hubx" is a Hub line, "hub" none), as the nodelists have always been read.
Keyword keyword_of(std::string_view line) { return keyword_beginning(line); }

// Handles one line of the wanted region's body.
Status read_region_line(
    std::string_view line, Keyword keyword, RegionState& state, NameIndex& index)
{
    if (line.empty() || line.front() == ';')
        return {};
    if (line.front() == ',') {
        read_number(line.substr(1), state.node);
        return store_node(index, state, line);
    }
    switch (keyword) {
    // Node lines that take mail: each stands for a node of the current net.
    case Keyword::Hub:
    case Keyword::Pvt:
    case Keyword::Hold:
        read_number(text_behind(line, keyword_text(keyword)), state.node);
        return store_node(index, state, line);
    // Down nodes take none: they are only remembered as Down.
    case Keyword::Down: {
        int32_t node = 0;
        read_number(text_behind(line, keyword_text(keyword)), node);
        return state.net == 0 ? Status {} : index.add_down(state.net, node);
    }
    case Keyword::Region:
        read_number(text_behind(line, keyword_text(keyword)), state.region);
        return {};
    case Keyword::Host:
        read_number(text_behind(line, keyword_text(keyword)), state.net);
        if (auto text = name_text(line))
            return index.add_host(state.net, *text);
        return {};
    // Every other keyword is passed over; keyword_beginning never gives
    // the 4d forms' own.
    case Keyword::Zone:
    case Keyword::Boss:
    case Keyword::Point:
    case Keyword::None:
        break;
    }
    return {};
}

NamedNodelistLine named_line(unsigned long line_number, std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return { line_number, std::string(line.substr(0, 30)) };
}

// A Zone line's number as a run that uses the zone reads it: decimal digits
// (leading zeros of any count) up to the next comma, blanks around them
// allowed, 1 to 32767; none otherwise.
std::optional<int32_t> decimal_zone(std::string_view line)
{
    std::string_view field = text_behind(line, keyword_text(Keyword::Zone));
    field = field.substr(0, field.find(','));
    size_t first = field.find_first_not_of(" \t");
    size_t last = field.find_last_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return std::nullopt;
    field = field.substr(first, last - first + 1);
    if (field.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int32_t zone = 0;
    for (char digit : field) {
        zone = zone * 10 + (digit - '0');
        if (zone > 32767)
            return std::nullopt;
    }
    return zone >= 1 ? std::optional(zone) : std::nullopt;
}

// The zone of a Zone line as the scan reads it: decimal where the run uses
// the zone, else as every number of a list line is read.
std::optional<int32_t> zone_of_line(std::string_view line, bool decimal)
{
    if (decimal)
        return decimal_zone(line);
    // A Zone line without a zone number leaves what follows without a zone.
    int32_t number = 0;
    read_number(text_behind(line, keyword_text(Keyword::Zone)), number);
    return number >= 1 && number <= 32767 ? std::optional(number) : std::nullopt;
}

// A region chosen by its zone, or read for one, ends at the next Zone line;
// otherwise the Zone lines inside it are noted.
ScanResult read_region(LineReader& reader, RegionState state, NameIndex& index,
    bool ends_at_zone_line, ZoneNotes* notes)
{
    int32_t const region = state.region;
    std::span<char> buffer;
    while (reader.read_line(buffer)) {
        std::string_view line(buffer.data(), buffer.size());
        Keyword const keyword = keyword_of(line);
        if (keyword == Keyword::Zone) {
            if (ends_at_zone_line)
                break;
            if (notes)
                notes->zone_lines_in_region.push_back(named_line(reader.line_number(), line));
        }
        if (!read_region_line(line, keyword, state, index).ok())
            return ScanResult::Failed;
        if (state.region != region)
            break;
    }
    return ScanResult::Read;
}

}

ScanResult scan_nodelist_lines(LineReader& reader, std::string_view path, int32_t region,
    NameIndex& index, Console& console, std::optional<int32_t> zone, ZoneNotes* notes)
{
    RegionState state;
    std::span<char> buffer;
    bool found = false;
    Status entered;
    // The number of the last Zone line; none before the first.
    std::optional<int32_t> current_zone;
    bool const zone_used = zone || (notes && notes->zone_used);
    std::optional<NamedNodelistLine> unusable_zone_line;
    while (!found && reader.read_line(buffer)) {
        std::string_view line(buffer.data(), buffer.size());
        Keyword const keyword = keyword_of(line);
        if (keyword == Keyword::Zone) {
            current_zone = zone_of_line(line, zone_used);
            unusable_zone_line.reset();
            if (!current_zone)
                unusable_zone_line = named_line(reader.line_number(), line);
        } else if (keyword == Keyword::Region) {
            read_number(text_behind(line, keyword_text(keyword)), state.region);
            found = state.region == region && (!zone || current_zone == zone);
            if (found)
                entered = enter_region(line, state, index);
        }
    }
    if (found && current_zone)
        index.set_zone(*current_zone);
    if (found && zone_used && notes)
        notes->unusable_zone_line = unusable_zone_line;
    if (!reader.status().ok()) {
        report_read_error(reader, path, console);
        return ScanResult::Failed;
    }
    if (!found) {
        console.error_line("ERROR: selected region " + std::to_string(region) + " not found in "
            + std::string(path));
        return ScanResult::Failed;
    }
    ScanResult result = entered.ok()
        ? read_region(reader, state, index, zone_used, zone_used ? nullptr : notes)
        : ScanResult::Failed;
    index.finish();
    if (result == ScanResult::Read && !reader.status().ok()) {
        report_read_error(reader, path, console);
        return ScanResult::Failed;
    }
    return result;
}

ScanResult scan_nodelist(std::string const& path, int32_t region, NameIndex& index,
    Console& console, std::optional<int32_t> zone, std::string const& member, ReaderNotices notices,
    ZoneNotes* zone_notes)
{
    File file = open_for_reading(path);
    return scan_nodelist(
        file, path, region, index, console, zone, member, std::move(notices), zone_notes);
}

ScanResult scan_nodelist(File& held, std::string const& path, int32_t region, NameIndex& index,
    Console& console, std::optional<int32_t> zone, std::string const& member, ReaderNotices notices,
    ZoneNotes* zone_notes)
{
    ListSource file(held, member);
    if (!file.is_open()) {
        console.error_line("ERROR: Cannot open file " + path + " for input.");
        return ScanResult::Failed;
    }
    auto buffer = allocate_buffer(read_buffer_size);
    if (!buffer.allocated())
        console.error_line("No extra input buffer available.");
    if (!notices.on_cut_line)
        notices.on_cut_line = warn_of_cut_lines(path, console);
    LineReader reader(file, buffer.span(), std::move(notices));

    console.out_line("Processing nodelist to get the nodes' names...");
    console.flush();

    ScanResult result = scan_nodelist_lines(reader, path, region, index, console, zone, zone_notes);
    if (result != ScanResult::Read)
        return result;
    if (Status rest = file.finish(buffer.span()); !rest.ok()) {
        console.error_line("ERROR: Cannot read file " + path + ": " + rest.reason());
        return ScanResult::Failed;
    }
    return result;
}
