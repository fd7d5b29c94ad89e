// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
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
    // The list inside a zip archive named by input_path or nodelist_path;
    // empty for a plain file.
    std::string input_member;
    std::string nodelist_member;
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
    bool packed { false };

    bool compares_phones() const { return phone != PhoneChoice::Keep; }
    bool rewrites_points() const { return sysop_names || compares_phones(); }
};
