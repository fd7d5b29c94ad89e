// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What a point with its boss's phone number gets in place of its phone,
// speed and flags: -C and -U exclude each other.
enum class PhoneChoice {
    Keep,
    // -C: the boss's phone, speed and flags.
    CopyBoss,
    // -U: "-Unpublished-".
    Unpublished,
};

// Everything the command line sets: the run fills it, the pass and the
// point options read it.
struct RunSettings {
    std::string input_path;
    std::string nodelist_path;
    std::string output_path { "Vorlan.Dat" };
    bool input_given { false };
    bool use_nodelist { false };
    PhoneChoice phone { PhoneChoice::Keep };
    bool sysop_names { false };
    int32_t region { 24 };
    // The long options.
    bool check_only { false };
    bool verify_crcs { false };
    bool dated_header { false };
    // --max-shrink: the most, in percent, by which the list may hold fewer
    // point entries than the one it replaces.
    std::optional<unsigned> max_shrink_percent;

    bool compares_phones() const { return phone != PhoneChoice::Keep; }
    bool rewrites_points() const { return sysop_names || compares_phones(); }
};
