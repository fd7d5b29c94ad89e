// SPDX-License-Identifier: MIT
#include "system/conventions.h"

bool asks_for_help(std::string_view argument) { return argument == "--help"; }

// Quoted, so that the shell hands the patterns over unexpanded.
std::string_view usage_example()
{
    return "vorlan '-I:points.*' '-N:nodelist.*' -R:24 -O:points.4d";
}

std::string_view manual_location() { return "man vorlan"; }

// Where the Debian package puts it.
std::string_view readme_location() { return "/usr/share/doc/vorlan/README.md"; }

size_t drive_prefix_length(std::string_view) { return 0; }
