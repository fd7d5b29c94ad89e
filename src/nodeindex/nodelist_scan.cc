// SPDX-License-Identifier: MIT
#include "nodeindex/nodelist_scan.h"

#include "textio/list_fields.h"
#include "textio/number_reader.h"

namespace {

struct RegionState {
    int32_t region { 0 };
    int32_t net { 0 };
    int32_t node { 0 };
};

StoreResult store_node(NameIndex& index, RegionState const& state, std::string_view line)
{
    if (state.net == 0)
        return StoreResult::Stored;
    auto text = name_text(line);
    if (!text)
        return StoreResult::Stored;
    return index.add_node(state.net, state.node, *text);
}

// Handles one line of the wanted region's body.
StoreResult read_region_line(std::string_view line, RegionState& state, NameIndex& index)
{
    if (line.empty() || line.front() == ';')
        return StoreResult::Stored;
    if (line.front() == ',') {
        read_number(line.substr(1), state.node);
        return store_node(index, state, line);
    }
    if (line.starts_with("Region")) {
        read_number(text_behind(line, "Region"), state.region);
    } else if (line.starts_with("Hub")) {
        read_number(text_behind(line, "Hub"), state.node);
        return store_node(index, state, line);
    } else if (line.starts_with("Host")) {
        read_number(text_behind(line, "Host"), state.net);
        if (auto text = name_text(line))
            return index.add_host(state.net, *text);
    }
    return StoreResult::Stored;
}

ScanResult read_region(LineReader& reader, int32_t region, NameIndex& index)
{
    RegionState state { region, 0, 0 };
    std::span<char> buffer;
    while (reader.read_line(buffer)) {
        std::string_view line(buffer.data(), buffer.size());
        if (read_region_line(line, state, index) != StoreResult::Stored)
            return ScanResult::OutOfMemory;
        if (state.region != region)
            break;
    }
    return ScanResult::Read;
}

}

std::optional<std::string_view> name_text(std::string_view line)
{
    auto start = field_start(line, ListField::Address);
    if (!start)
        return std::nullopt;
    return line.substr(*start);
}

ScanResult scan_nodelist_lines(
    LineReader& reader, std::string_view path, int32_t region, NameIndex& index, Console& console)
{
    int32_t current_region = 0;
    std::span<char> buffer;
    bool found = false;
    while (!found && reader.read_line(buffer)) {
        std::string_view line(buffer.data(), buffer.size());
        if (line.starts_with("Region")) {
            read_number(text_behind(line, "Region"), current_region);
            found = current_region == region;
        }
    }
    if (reader.result_so_far() == ReadResult::Failed) {
        report_read_error(reader, path, console);
        return ScanResult::CannotRead;
    }
    if (!found) {
        console.error_line("ERROR: selected region " + std::to_string(region) + " not found in "
            + std::string(path));
        return ScanResult::CannotRead;
    }
    ScanResult result = read_region(reader, region, index);
    if (index.finish() != StoreResult::Stored)
        return ScanResult::OutOfMemory;
    if (result == ScanResult::Read && reader.result_so_far() == ReadResult::Failed) {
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
    if (buffer.result != BufferResult::Allocated)
        console.error_line("No extra input buffer available.");
    LineReader reader(file, buffer.span(), path, console);

    console.out_line("Processing nodelist to get the nodes' names...");
    console.flush();

    return scan_nodelist_lines(reader, path, region, index, console);
}
