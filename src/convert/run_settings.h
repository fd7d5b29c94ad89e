// SPDX-License-Identifier: MIT
#pragma once

#include "listfmt/list_record.h"
#include "system/memory.h"
#include "textio/list_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a point with its boss's phone number gets in place of its phone,
// speed and flags: -C and -U exclude each other.
enum class PhoneChoice {
    Keep,
    // -C: the boss's phone, speed and flags.
    CopyBoss,
    // -U: "-Unpublished-".
    Unpublished,
};

// The form of the 4d list: how bosses and points are written.
enum class ListForm {
    // A Host line per net, each boss as a node line, its points as Point lines.
    Point,
    // No Host lines; "Boss,zone:net/node" per boss, its points as entries
    // with an empty keyword.
    Boss,
    // As Boss, the points as Point lines.
    Poss,
};

// The word in front of a point entry's leading comma.
constexpr std::string_view point_keyword(ListForm form)
{
    return form == ListForm::Boss ? std::string_view() : std::string_view("Point");
}

// The day the files sent with the list are named and dated by (--pack,
// --diff): its number in the year (1 to 366), and its date.
struct SendDay {
    int number { 0 };
    int64_t year { 1980 };
    int month { 1 };
    int day { 1 };
};

// The lines of a list held whole, each ended by LF: filled once and kept,
// so in large blocks (huge pages where the system has them).
using HeldText = std::basic_string<char, std::char_traits<char>, LargeBlockAllocator<char>>;

// A boss of a list as the run's first reading found it.
struct BossKey {
    std::optional<int32_t> zone;
    NetNode address;
};

// A list given with --add, read by the merge from the file the run holds
// open; when the run read it whole first (a merge made again), its bosses
// as found then.
struct AddedList {
    std::string path;
    std::string member;
    InputForm form { InputForm::ThreeD };
    // Its lines as the line reader gives them, each ended by LF: where no
    // file is held open.
    HeldText lines;
    // How the report names its lines.
    uint16_t report_source { 0 };
    HeldList* opened { nullptr };
    // Its bosses in the order of the list.
    std::vector<BossKey> bosses;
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
    ListForm form { ListForm::Point };
    // --from: the form the input is read in (auto told before the pass).
    InputForm from { InputForm::ThreeD };
    // --from or --add was given: a pattern that names a file is taken as
    // named.
    bool names_files { false };
    // --add, in the order given.
    std::vector<AddedList> added;
    // The -I list's size when the run opened it, which a merge holding the
    // list whole reserves at once; 0 when not known.
    uint64_t input_size { 0 };
    // The -I list as the run holds it open, which a merge reads again.
    HeldList* input_opened { nullptr };
    // Merging: each list is read once, as the merge goes, taking its bosses
    // to ascend; false when the run read every list whole before.
    bool merge_streams { false };
    // --zone: the zone of the region in the nodelist, and the zone the Boss
    // lines carry.
    std::optional<int32_t> zone;
    bool report { false };
    bool strict { false };
    bool packed { false };
    // --max-shrink: the most, in percent, by which the list may hold fewer
    // point entries than the one it replaces.
    std::optional<unsigned> max_shrink_percent;
    // --pack: the list zipped beside it; --diff=NAME: the difference file
    // against the list it replaces. The run finds their day.
    bool pack { false };
    std::optional<std::string> diff_name;
    SendDay send_day;

    bool compares_phones() const { return phone != PhoneChoice::Keep; }
    bool rewrites_points() const { return sysop_names || compares_phones(); }
    // Whether the run keeps the counts and named lines of its report:
    // --check ends as --strict would.
    bool keeps_report() const { return report || strict || check_only; }
    // Whether files are made beside the list for sending it.
    bool sends_files() const { return pack || diff_name.has_value(); }
};
