// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The lines of a 4d list in the Boss form split into three segments by net
// (a third of the nets each, in order); the lines before the first boss go
// to the segment `with_head`.
inline std::vector<std::string> split_by_net(std::string const& list, size_t with_head)
{
    std::string head;
    std::vector<std::pair<int, std::string>> bosses;
    std::string_view rest = list;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty())
            continue;
        std::string text = std::string(line) + "\n";
        if (line.starts_with("Boss,")) {
            std::string_view address = line.substr(line.find(':') + 1);
            bosses.emplace_back(std::stoi(std::string(address.substr(0, address.find('/')))), text);
        } else if (bosses.empty()) {
            head += text;
        } else {
            bosses.back().second += text;
        }
    }
    std::vector<int> nets;
    for (auto const& boss : bosses) {
        if (nets.empty() || nets.back() != boss.first)
            nets.push_back(boss.first);
    }
    std::vector<std::string> segments(3);
    segments[with_head] = head;
    for (auto const& [net, text] : bosses) {
        size_t index = static_cast<size_t>(std::ranges::find(nets, net) - nets.begin());
        segments[index * 3 / nets.size()] += text;
    }
    return segments;
}
