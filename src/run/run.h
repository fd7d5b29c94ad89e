// SPDX-License-Identifier: MIT
#pragma once

#include "textio/console.h"

#include <cstdint>
#include <span>
#include <string>

inline constexpr std::string_view banner_credit = "Written by the Vorlan developers";

// Everything the command line sets.
struct RunSettings {
    std::string input_path;
    std::string nodelist_path;
    std::string output_path { "Vorlan.Dat" };
    bool input_given { false };
    bool use_nodelist { false };
    bool copy_boss_flags { false };
    bool mark_unpublished { false };
    bool sysop_names { false };
    int32_t region { 24 };
    // The long options.
    bool check_only { false };
    bool verify_crcs { false };
    bool dated_header { false };
};

// The whole run: banner, options, nodelist scan and conversion. `arguments`
// holds the program name first. Failed after any error message;
// WouldDropEntries when a check run finds entries the list would drop.
enum class RunResult { Finished, Failed, WouldDropEntries };
RunResult run(std::span<std::string const> arguments, Console& console);
