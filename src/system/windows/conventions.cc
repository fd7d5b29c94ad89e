// SPDX-License-Identifier: MIT
#include "system/conventions.h"

// Answers with fixed texts and simple tests what a Windows user types or expects, down to the
// drive part of a path.
bool asks_for_help(std::string_view argument)
{
    return argument == "--help" || argument == "/?" || argument == "-?";
}

std::string_view usage_example() { return "vorlan -I:points.* -N:nodelist.* -R:24 -O:points.4d"; }

std::string_view manual_location() { return "vorlan.txt beside vorlan.exe"; }

std::string_view readme_location() { return "README.txt beside vorlan.exe"; }

size_t drive_prefix_length(std::string_view path)
{
    bool letter = !path.empty()
        && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    // "C:points" and "c:" give 2; "C", "1:x" and an empty path give 0.
    return letter && path.size() >= 2 && path[1] == ':' ? 2 : 0;
}
