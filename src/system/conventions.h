// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

// What a user of this system types or expects without reading the manual.

// Whether `argument` asks for the usage text ("--help"; on Windows also
// "/?" and "-?").
bool asks_for_help(std::string_view argument);

// The usage text's example run, written as this system's shell wants it.
std::string_view usage_example();

// Where the manual is to be found.
std::string_view manual_location();

// Where the README, which says more and how to report a problem, is found.
std::string_view readme_location();

// How many leading characters of a path name a drive without a directory
// ("C:" on Windows): they belong to the directory part. 0 elsewhere.
size_t drive_prefix_length(std::string_view path);
