// SPDX-License-Identifier: MIT
#include "nodeindex/nodelist_scan.h"

#include "listfmt/entry.h"
#include "listfmt/number_reader.h"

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

// Keywords of node lines that take mail: each stands for a node of the
// current net. Down nodes take none and are passed over with every other
// keyword.
constexpr std::string_view node_keywords[] = { "Hub", "Pvt", "Hold" };

// The wanted Region line: the region is a net of its own (its Region line is
// R/0), so the nodes listed before the first Host line belong to it.
Status enter_region(std::string_view line, RegionState& state, NameIndex& index)
{
    state.net = state.region;
    if (auto text = name_text(line))
        return index.add_host(state.net, *text);
    return {};
}

// Handles one line of the wanted region's body.
Status read_region_line(std::string_view line, RegionState& state, NameIndex& index)
{
    if (line.empty() || line.front() == ';')
        return {};
    if (line.front() == ',') {
        read_number(line.substr(1), state.node);
        return store_node(index, state, line);
    }
    for (std::string_view keyword : node_keywords) {
        if (line.starts_with(keyword)) {
            read_number(text_behind(line, keyword), state.node);
            return store_node(index, state, line);
        }
    }
    if (line.starts_with("Region")) {
        read_number(text_behind(line, "Region"), state.region);
    } else if (line.starts_with("Host")) {
        read_number(text_behind(line, "Host"), state.net);
        if (auto text = name_text(line))
            return index.add_host(state.net, *text);
    }
    return {};
}

ScanResult read_region(LineReader& reader, RegionState state, NameIndex& index)
{
    int32_t const region = state.region;
    std::span<char> buffer;
    while (reader.read_line(buffer)) {
        std::string_view line(buffer.data(), buffer.size());
        if (!read_region_line(line, state, index).ok())
            return ScanResult::OutOfMemory;
        if (state.region != region)
            break;
    }
    return ScanResult::Read;
}

}

ScanResult scan_nodelist_lines(
    LineReader& reader, std::string_view path, int32_t region, NameIndex& index, Console& console)
{
    RegionState state;
    std::span<char> buffer;
    bool found = false;
    Status entered;
    while (!found && reader.read_line(buffer)) {
        std::string_view line(buffer.data(), buffer.size());
        if (line.starts_with("Region")) {
            read_number(text_behind(line, "Region"), state.region);
            found = state.region == region;
            if (found)
                entered = enter_region(line, state, index);
        }
    }
    if (!reader.status().ok()) {
        report_read_error(reader, path, console);
        return ScanResult::CannotRead;
    }
    if (!found) {
        console.error_line("ERROR: selected region " + std::to_string(region) + " not found in "
            + std::string(path));
        return ScanResult::CannotRead;
    }
    ScanResult result = entered.ok() ? read_region(reader, state, index) : ScanResult::OutOfMemory;
    if (!index.finish().ok())
        return ScanResult::OutOfMemory;
    if (result == ScanResult::Read && !reader.status().ok()) {
        report_read_error(reader, path, console);
        return ScanResult::CannotRead;
    }
    return result;
}

ScanResult scan_nodelist(
    std::string const& path, int32_t region, NameIndex& index, Console& console)
{
    FileSource file(open_for_reading(path));
    if (!file.is_open()) {
        console.error_line("ERROR: Cannot open file " + path + " for input.");
        return ScanResult::CannotRead;
    }
    auto buffer = allocate_buffer(read_buffer_size);
    if (!buffer.allocated())
        console.error_line("No extra input buffer available.");
    LineReader reader(file, buffer.span(), warn_of_cut_lines(path, console));
    reader.on_lone_carriage_return(warn_of_lone_carriage_returns(path, console));

    console.out_line("Processing nodelist to get the nodes' names...");
    console.flush();

    return scan_nodelist_lines(reader, path, region, index, console);
}
