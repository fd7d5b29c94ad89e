#include "nodeindex/nodelist_scan.h"

#include "textio/number_reader.h"

namespace {

bool begins_with(std::string_view line, std::string_view keyword)
{
    return line.substr(0, keyword.size()) == keyword;
}

// The number starts behind the keyword and the one character after it.
void read_number_behind(std::string_view line, size_t keyword_length, int32_t& value)
{
    size_t start = keyword_length + 1;
    if (start > line.size())
        start = line.size();
    scan_number(line.substr(start), value);
}

int store_node(NameIndex& index, int32_t net, int32_t node, std::string_view line)
{
    if (net == 0)
        return 0;
    auto text = name_text(line);
    if (!text)
        return 0;
    return index.add_node(net, node, *text);
}

}

std::optional<std::string_view> name_text(std::string_view line)
{
    size_t first = line.find(',');
    if (first == std::string_view::npos)
        return std::nullopt;
    size_t second = line.find(',', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    return line.substr(second + 1);
}

int scan_nodelist_lines(
    LineReader& reader, std::string_view path, int32_t region, NameIndex& index, Console& console)
{
    int32_t current_region = 0;
    int32_t current_net = 0;
    int32_t current_node = 0;
    std::span<char> buffer;

    bool found = false;
    while (reader.read_line(buffer)) {
        std::string_view line(buffer.data(), buffer.size());
        if (!begins_with(line, "Region"))
            continue;
        read_number_behind(line, 6, current_region);
        if (current_region == region) {
            found = true;
            break;
        }
    }
    if (reader.read_failed()) {
        report_read_error(reader, path, console);
        return 1;
    }
    if (!found) {
        console.error("ERROR: selected region " + std::to_string(region) + " not found in "
            + std::string(path) + "\n");
        return 1;
    }

    int result = 0;
    while (reader.read_line(buffer)) {
        std::string_view line(buffer.data(), buffer.size());
        if (line.empty()) {
            // nothing to read
        } else if (line.front() == ',') {
            read_number_behind(line, 0, current_node);
            result = store_node(index, current_net, current_node, line);
        } else if (line.front() == ';') {
            // comments carry nothing
        } else if (begins_with(line, "Region")) {
            read_number_behind(line, 6, current_region);
        } else if (begins_with(line, "Hub")) {
            read_number_behind(line, 3, current_node);
            result = store_node(index, current_net, current_node, line);
        } else if (begins_with(line, "Host")) {
            read_number_behind(line, 4, current_net);
            if (auto text = name_text(line))
                result = index.add_host(current_net, *text);
        }
        if (result != 0 || current_region != region)
            break;
    }
    if (result == 0 && reader.read_failed()) {
        report_read_error(reader, path, console);
        return 1;
    }
    return result;
}

int scan_nodelist(std::string const& path, int32_t region, NameIndex& index, Console& console)
{
    FileHandle file = open_for_reading(path);
    if (!file) {
        console.error("ERROR: Cannot open file " + path + " for input.\n");
        return 1;
    }
    auto buffer = allocate_buffer(read_buffer_size);
    if (!buffer)
        console.error("No extra input buffer available.\n");
    LineReader reader(std::move(file), span_of(buffer, read_buffer_size), path, console);

    console.out("Processing nodelist to get the nodes' names...\n");
    console.flush();

    return scan_nodelist_lines(reader, path, region, index, console);
}
