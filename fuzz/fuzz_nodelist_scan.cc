// SPDX-License-Identifier: MIT
// The nodelist scan over an arbitrary file and region. The first byte picks
// the region, the rest is the nodelist. The filled index is compared with a
// plain map built from the same lines: every net and net/node the region
// stores must answer with its first text, and nothing else may answer.

#include "captured_console.h"
#include "listfmt/number_reader.h"
#include "nodeindex/name_index.h"
#include "nodeindex/nodelist_scan.h"
#include "textio/line_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Builds the expected answers of a nodelist scan by simple means and holds the real index against
// them. The input is read twice: once into strings for scan_plainly, which fills a Model, and once
// straight into scan_nodelist_lines, which fills a NameIndex. The two results are compared first;
// then check_node and check_host ask the index for stored keys, their neighbours, addresses made
// from input bytes and extreme numbers. The first difference aborts the process through fail.
[[noreturn]] void fail(char const* what, int32_t net, int32_t node)
{
    std::fprintf(stderr, "nodelist scan: %s (net %d node %d)\n", what, net, node);
    std::abort();
}

// The whole pair of net and node is the key here, so two different addresses can't fall together.
// Both maps stay empty when the region isn't found.
struct Model {
    ScanResult result { ScanResult::Read };
    std::map<int32_t, std::string> hosts;
    std::map<std::pair<int32_t, int32_t>, std::string> nodes;
};

// net + step without overflow, wrapping as 32-bit numbers do.
int32_t wrap_add(int32_t value, int32_t step)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(step));
}

bool starts(std::string_view line, std::string_view word)
{
    return line.substr(0, word.size()) == word;
}

void number_behind(std::string_view line, size_t keyword_length, int32_t& value)
{
    // Skips the keyword and the one character behind it, whatever that is: "Host,242,Name" with
    // length 4 is read from "242,Name". The limit to the line's size keeps substr from throwing on
    // a bare "Host". Without a number to read, value keeps what it had, which scan_plainly relies
    // on.
    size_t start = std::min(keyword_length + 1, line.size());
    read_number(line.substr(start), value);
}

std::optional<std::string> text_behind_second_comma(std::string_view line)
{
    size_t first = line.find(',');
    if (first == std::string_view::npos)
        return std::nullopt;
    size_t second = line.find(',', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    // "Host,242,Name,City" gives "Name,City". Nothing behind the second comma gives an empty text,
    // which is stored, unlike the nullopt of a line with fewer commas.
    return std::string(line.substr(second + 1));
}

Model scan_plainly(std::vector<std::string> const& lines, int32_t region)
{
    Model model;
    // All three carry over from line to line: a line whose number can't be read counts under the
    // last one read.
    int32_t current_region = 0;
    int32_t net = 0;
    int32_t node = 0;
    size_t at = 0;
    for (; at < lines.size(); ++at) {
        if (starts(lines[at], "Region")) {
            number_behind(lines[at], 6, current_region);
            if (current_region == region)
                break;
        }
    }
    if (at == lines.size()) {
        model.result = ScanResult::Failed;
        return model;
    }
    // The Region line is the host of the region's own net.
    net = region;
    // try_emplace keeps an entry that is already there, so the first text of a repeated net or
    // node wins.
    if (auto text = text_behind_second_comma(lines[at]))
        model.hosts.try_emplace(net, *text);
    for (++at; at < lines.size(); ++at) {
        std::string_view line = lines[at];
        bool stores_node = false;
        if (line.empty() || line[0] == ';') {
        } else if (line[0] == ',') {
            number_behind(line, 0, node);
            stores_node = true;
        } else if (starts(line, "Region")) {
            // Another line with the selected region's number changes nothing, net included; a
            // different number ends the scan at the check below.
            number_behind(line, 6, current_region);
        } else if (starts(line, "Hub") || starts(line, "Pvt")) {
            number_behind(line, 3, node);
            stores_node = true;
        } else if (starts(line, "Hold")) {
            number_behind(line, 4, node);
            stores_node = true;
        } else if (starts(line, "Host")) {
            number_behind(line, 4, net);
            if (auto text = text_behind_second_comma(line))
                model.hosts.try_emplace(net, *text);
        }
        // Lines under net 0 still update node but store nothing, while a Host line with number 0
        // does store its own text.
        if (stores_node && net != 0) {
            if (auto text = text_behind_second_comma(line))
                model.nodes.try_emplace({ net, node }, *text);
        }
        if (current_region != region)
            break;
    }
    return model;
}

void check_node(NameIndex const& index, Model const& model, int32_t net, int32_t node)
{
    auto found = index.find_node(net, node);
    auto known = model.nodes.find({ net, node });
    if (known == model.nodes.end()) {
        if (found)
            fail("find_node answers for a node that was never stored", net, node);
        return;
    }
    if (!found)
        fail("find_node misses a stored node", net, node);
    if (*found != known->second)
        fail("find_node answers with another text than the first stored", net, node);
}

void check_host(NameIndex const& index, Model const& model, int32_t net)
{
    auto found = index.find_host(net);
    auto known = model.hosts.find(net);
    if (known == model.hosts.end()) {
        if (found)
            fail("find_host answers for a net that was never stored", net, 0);
        return;
    }
    if (!found)
        fail("find_host misses a stored net", net, 0);
    if (*found != known->second)
        fail("find_host answers with another text than the first stored", net, 0);
}

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    // The signed byte gives regions from -128 to 127. Zero is replaced; the plain scan starts with
    // current_region at 0, so a Region line without a number would match it.
    int32_t region = static_cast<int8_t>(data[0]);
    if (region == 0)
        region = 24;
    std::string_view text(reinterpret_cast<char const*>(data + 1), size - 1);
    std::string const path = "nodelist.001";

    // The lines as the reader gives them, for the plain scan.
    std::vector<std::string> lines;
    {
        CapturedConsole quiet;
        LineReader reader(text, warn_of_cut_lines(path, quiet));
        std::span<char> line;
        while (reader.read_line(line))
            lines.emplace_back(line.data(), line.size());
    }

    CapturedConsole console;
    NameIndex index;
    ScanResult result;
    {
        LineReader reader(text, warn_of_cut_lines(path, console));
        result = scan_nodelist_lines(reader, path, region, index, console);
    }
    Model model = scan_plainly(lines, region);

    // On a mismatch the failure line shows the region as the net and the scan's result as the
    // node.
    if (result != model.result)
        fail("result differs from the plain scan", region, static_cast<int32_t>(result));
    if (result == ScanResult::Failed) {
        std::string message
            = "ERROR: selected region " + std::to_string(region) + " not found in " + path + "\n";
        // Only the end is compared, since warnings of cut lines may stand before the message.
        if (!console.captured_error().ends_with(message))
            fail("missing-region message differs", region, 0);
    }

    for (auto const& [key, text_stored] : model.nodes) {
        check_node(index, model, key.first, key.second);
        // Neighbours whose keys would collide under net * 10000 + node.
        check_node(index, model, wrap_add(key.first, 1), wrap_add(key.second, -10000));
        // From 242/5, with key 2420005, this goes to 241/10005 and the line before it to
        // 243/-9995, both with the same key. A neighbour that really is stored must still be
        // found.
        check_node(index, model, wrap_add(key.first, -1), wrap_add(key.second, 10000));
        check_node(index, model, key.first, wrap_add(key.second, 1));
    }
    for (auto const& [net, text_stored] : model.hosts) {
        check_host(index, model, net);
        check_host(index, model, wrap_add(net, 1));
        check_node(index, model, net, 0);
    }
    // A few addresses taken from the input bytes themselves.
    for (size_t i = 0; i + 8 <= text.size() && i < 64; i += 8) {
        // Eight bytes make one address, so at most eight addresses are tried.
        int32_t net;
        int32_t node;
        std::memcpy(&net, text.data() + i, 4);
        std::memcpy(&node, text.data() + i + 4, 4);
        check_node(index, model, net, node);
        check_host(index, model, net);
    }
    // The model never stores a node under net 0, but it may hold a host there.
    check_node(index, model, 0, 0);
    check_host(index, model, 0);
    check_host(index, model, INT32_MIN);
    check_node(index, model, INT32_MAX, INT32_MAX);
    return 0;
}
