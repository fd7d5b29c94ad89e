// SPDX-License-Identifier: MIT
#include "run/run.h"

#include "convert/convert.h"
#include "convert/merge.h"
#include "convert/sent_files.h"
#include "listfmt/number_reader.h"
#include "nodeindex/nodelist_scan.h"
#include "run/form_choice.h"
#include "run/list_checks.h"
#include "run/newest_file.h"
#include "run/usage.h"
#include "system/console_stream.h"
#include "system/file.h"
#include "system/filesystem.h"
#include "system/local_time.h"
#include "system/output_file.h"
#include "textio/heap_buffer.h"
#include "textio/list_source.h"
#include "version.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace {

enum class OptionResult { Taken, Rejected };

// The lists of the run, each opened once when its pattern is resolved.
struct HeldLists {
    HeldList input;
    HeldList nodelist;
    // --add's, in the order of settings.added.
    std::vector<HeldList> added;
};

// The directory part of the pattern as written, then the newest match,
// opened; with --packed a zip archive may be the match, and its list is
// chosen. None after `no_match` or the archive's own message.
// With `as_named`, a pattern without wildcards that names a plain file is
// that file, whatever its extension.
std::optional<HeldList> resolve_pattern(std::string_view pattern, std::string const& no_match,
    bool packed, bool as_named, Console& console)
{
    std::string directory = directory_prefix(pattern);
    if (as_named && pattern.find_first_of("*?") == std::string_view::npos) {
        std::string_view name = pattern.substr(directory.size());
        std::vector<ListedFile> files;
        if (!name.empty()
            && list_plain_files(
                directory, [&](std::string_view found) { return found == name; }, files)
                   .ok()
            && !files.empty())
            return hold_list(std::string(pattern));
    }
    PackedLookup lookup;
    auto name = find_newest_file(pattern, packed ? &lookup : nullptr);
    for (auto const& left_out : lookup.not_zip)
        console.error_line("WARNING: " + directory + left_out
            + " is not a zip archive and is left out (ARC, ARJ, LZH and RAR are not read)");
    if (!name) {
        console.error_line(no_match);
        return std::nullopt;
    }
    auto opened = std::ranges::find(lookup.opened, *name, &std::pair<std::string, File>::first);
    HeldList list = opened != lookup.opened.end()
        ? hold_list(directory + *name, std::move(opened->second))
        : hold_list(directory + *name);
    if (packed && has_packed_extension(*name) && !has_numeric_extension(*name)) {
        auto member = choose_packed_member(list, *name, console);
        if (!member)
            return std::nullopt;
        list.member = *member;
    }
    return list;
}

std::optional<ListForm> form_named(std::string_view name)
{
    if (name == "point")
        return ListForm::Point;
    if (name == "boss")
        return ListForm::Boss;
    if (name == "poss")
        return ListForm::Poss;
    return std::nullopt;
}

std::string_view form_name(ListForm form)
{
    switch (form) {
    case ListForm::Point:
        break;
    case ListForm::Boss:
        return "boss";
    case ListForm::Poss:
        return "poss";
    }
    return "point";
}

// --from's values; auto is none.
struct FromChoice {
    std::optional<InputForm> form;
    bool poss { false };
};

std::optional<FromChoice> from_named(std::string_view name)
{
    if (name == "3d")
        return FromChoice { InputForm::ThreeD };
    if (name == "point")
        return FromChoice { InputForm::Point };
    if (name == "boss")
        return FromChoice { InputForm::Boss };
    if (name == "poss")
        return FromChoice { InputForm::Boss, true };
    if (name == "auto")
        return FromChoice {};
    return std::nullopt;
}

std::string_view from_name(InputForm form, bool poss)
{
    switch (form) {
    case InputForm::ThreeD:
        return "3d";
    case InputForm::Point:
        return "point";
    case InputForm::Boss:
        break;
    }
    return poss ? "poss" : "boss";
}

// The value of a numeric long option: decimal digits only, leading zeros of
// any count, from `lowest` to `highest`.
std::optional<int32_t> option_number(std::string_view text, int32_t lowest, int32_t highest)
{
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int32_t value = 0;
    for (char digit : text) {
        value = value * 10 + (digit - '0');
        if (value > highest)
            return std::nullopt;
    }
    if (value < lowest)
        return std::nullopt;
    return value;
}

// 1 to 32767.
std::optional<int32_t> zone_number(std::string_view text) { return option_number(text, 1, 32767); }

// --max-shrink=PCT, PCT a whole number from 0 to 100 in decimal digits.
std::optional<unsigned> max_shrink_value(std::string_view argument)
{
    constexpr std::string_view name = "--max-shrink=";
    if (!argument.starts_with(name))
        return std::nullopt;
    auto percent = option_number(argument.substr(name.size()), 0, 100);
    return percent ? std::optional<unsigned>(static_cast<unsigned>(*percent)) : std::nullopt;
}

// The long options may stand anywhere; each is one word, spelt out whole.
// None when the argument is no long option.
std::optional<OptionResult> read_long_option(
    std::string_view argument, RunSettings& settings, FromChoice& from)
{
    if (argument == "--check") {
        settings.check_only = true;
    } else if (argument == "--verify") {
        settings.verify_crcs = true;
    } else if (argument == "--header") {
        settings.dated_header = true;
    } else if (auto percent = max_shrink_value(argument)) {
        settings.max_shrink_percent = *percent;
    } else if (argument == "--packed") {
        settings.packed = true;
    } else if (argument == "--pack") {
        settings.pack = true;
    } else if (argument.starts_with("--diff=")) {
        settings.diff_name = std::string(argument.substr(7));
    } else if (argument == "--report") {
        settings.report = true;
    } else if (argument == "--strict") {
        settings.strict = true;
    } else if (argument.starts_with("--form=")) {
        auto form = form_named(argument.substr(7));
        if (!form)
            return OptionResult::Rejected;
        settings.form = *form;
    } else if (argument.starts_with("--from=")) {
        auto choice = from_named(argument.substr(7));
        if (!choice)
            return OptionResult::Rejected;
        from = *choice;
        if (choice->form)
            settings.from = *choice->form;
    } else if (argument.starts_with("--zone=")) {
        auto zone = zone_number(argument.substr(7));
        if (!zone)
            return OptionResult::Rejected;
        settings.zone = zone;
    } else {
        return std::nullopt;
    }
    return OptionResult::Taken;
}

OptionResult read_option(std::string const& argument, RunSettings& settings, HeldLists& held,
    FromChoice& from, Console& console)
{
    if (argument.starts_with("--add=")) {
        std::string pattern = argument.substr(6);
        auto list = pattern.empty()
            ? std::nullopt
            : resolve_pattern(
                pattern, "ERROR: no Pointlist matching " + pattern, settings.packed, true, console);
        if (!list) {
            if (pattern.empty())
                console.error_line("ERROR: illegal parameter '" + argument + "'");
            return OptionResult::Rejected;
        }
        settings.added.push_back(
            { list->path, list->member, InputForm::ThreeD, {}, 0, nullptr, {} });
        held.added.push_back(std::move(*list));
        return OptionResult::Taken;
    }
    if (auto result = read_long_option(argument, settings, from)) {
        if (*result == OptionResult::Rejected)
            console.error_line("ERROR: illegal parameter '" + argument + "'");
        return *result;
    }
    char letter = argument.size() > 1 ? argument[1] : '\0';
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    bool takes_value = letter == 'I' || letter == 'N' || letter == 'O' || letter == 'R';
    bool known = takes_value || letter == 'C' || letter == 'P' || letter == 'U';
    if (!known || (takes_value && argument.size() < 3)) {
        console.error_line("ERROR: illegal parameter '" + argument + "'");
        return OptionResult::Rejected;
    }
    std::string value = argument.size() > 3 ? argument.substr(3) : std::string {};

    switch (letter) {
    case 'C':
    case 'U': {
        PhoneChoice choice = letter == 'C' ? PhoneChoice::CopyBoss : PhoneChoice::Unpublished;
        if (settings.phone != PhoneChoice::Keep && settings.phone != choice) {
            console.error_line("ERROR: both -C and -U parameter");
            return OptionResult::Rejected;
        }
        settings.phone = choice;
        return OptionResult::Taken;
    }
    case 'I':
    case 'N': {
        auto list = resolve_pattern(value,
            letter == 'I' ? "ERROR: no Pointlist matching " + value
                          : "ERROR: no Nodelist found matching " + value,
            settings.packed, settings.names_files, console);
        if (!list)
            return OptionResult::Rejected;
        if (letter == 'I') {
            settings.input_path = list->path;
            settings.input_member = list->member;
            settings.input_given = true;
            held.input = std::move(*list);
        } else {
            settings.nodelist_path = list->path;
            settings.nodelist_member = list->member;
            settings.use_nodelist = true;
            held.nodelist = std::move(*list);
        }
        return OptionResult::Taken;
    }
    case 'O':
        settings.output_path = value;
        return OptionResult::Taken;
    case 'P':
        settings.sysop_names = true;
        return OptionResult::Taken;
    case 'R': {
        int32_t region = read_decimal(value);
        if (region == 0) {
            console.error_line("ERROR: illegal region number " + value);
            return OptionResult::Rejected;
        }
        settings.region = region;
        return OptionResult::Taken;
    }
    }
    return OptionResult::Rejected;
}

// The form each list is read in (the -I list first), and how the echo
// names it: nothing for a run that reads the 3d form as always.
struct ListForms {
    InputForm form;
    std::string name;
    std::string echo;
};

// Tells the form of each list where --from=auto asks for it; false after
// the message when one can't be told.
bool choose_forms(RunSettings& settings, HeldLists& held, FromChoice const& from,
    std::vector<ListForms>& forms, Console& console)
{
    auto choose = [&](HeldList& list) -> bool {
        if (from.form) {
            std::string name(from_name(*from.form, from.poss));
            bool named = *from.form != InputForm::ThreeD || !settings.added.empty();
            forms.push_back({ *from.form, name, named ? name : "" });
            return true;
        }
        auto told = tell_form(list, console);
        if (!told)
            return false;
        std::string name(from_name(*told->form, told->poss));
        forms.push_back({ *told->form, name,
            name + " (told from line " + std::to_string(told->line_number) + ")" });
        return true;
    };
    if (!choose(held.input))
        return false;
    settings.from = forms.front().form;
    for (size_t added = 0; added < settings.added.size(); ++added) {
        if (!choose(held.added[added]))
            return false;
        settings.added[added].form = forms.back().form;
    }
    return true;
}

// No list may be given twice; false after the message.
bool lists_apart(RunSettings const& settings, Console& console)
{
    std::vector<std::string const*> paths { &settings.input_path };
    for (AddedList const& added : settings.added)
        paths.push_back(&added.path);
    for (size_t later = 1; later < paths.size(); ++later) {
        for (size_t earlier = 0; earlier < later; ++earlier) {
            if (is_same_file(*paths[earlier], *paths[later])) {
                console.error_line("ERROR: " + *paths[earlier] + " and " + *paths[later]
                    + " are the same file: give each list once");
                return false;
            }
        }
    }
    return true;
}

// The point form has no place for a zone: without a nodelist, lists of
// several zones can't be written in it. False after the message.
bool one_zone_for_point_form(RunSettings const& settings, HeldLists& held, Console& console)
{
    if (settings.form != ListForm::Point || settings.use_nodelist)
        return true;
    std::vector<int32_t> zones = zones_of(held.input, settings.from, false);
    for (size_t added = 0; added < settings.added.size(); ++added) {
        for (int32_t zone : zones_of(held.added[added], settings.added[added].form, false)) {
            if (std::ranges::find(zones, zone) == zones.end())
                zones.push_back(zone);
        }
    }
    if (zones.size() < 2)
        return true;
    std::string named;
    for (int32_t zone : zones)
        named += (named.empty() ? "" : ", ") + std::to_string(zone);
    console.error_line("ERROR: the lists hold bosses of zones " + named
        + ", and the point form holds one zone: give -N and -R, or --form=boss");
    return false;
}

// A list's name and the date it was written, for the echo of a merge.
std::string dated_name(HeldList const& list)
{
    std::string name = list_name(list.path, list.member);
    auto time = list.stamp_at_open ? local_time_of(*list.stamp_at_open) : std::nullopt;
    if (!time)
        return name;
    // Appended piece by piece: g++ 12 warns wrongly about chains of them.
    auto append_two = [&name](char separator, int value) {
        name += separator;
        if (value < 10)
            name += '0';
        name += std::to_string(value);
    };
    name += ", written ";
    name += std::to_string(time->year);
    append_two('-', time->month);
    append_two('-', time->day);
    append_two(' ', time->hour);
    append_two(':', time->minute);
    return name;
}

// False after the message when `source` of an added list is not open.
bool added_list_open(AddedList const& list, ListSource const& source, Console& console)
{
    if (source.is_open())
        return true;
    console.error_line("ERROR: Cannot open file " + list.path + " for input.");
    return false;
}

// Reads an added list to its end, so that what is said of its lines comes
// before the merge, and finds its bosses; false after the message when it
// can't be read.
bool scan_added_list(AddedList& list, HeldList& opened, PassReport* report, Console& console)
{
    ListSource source(opened.file, opened.member);
    if (!added_list_open(list, source, console))
        return false;
    HeapBuffer buffer = allocate_buffer(read_buffer_size);
    LineReader reader(
        source, buffer.span(), reader_notices(list.path, list.report_source, report, console));
    find_boss_keys(reader, list.form, list.path, list.bosses);
    Status status = reader.status();
    std::array<char, 4096> scratch;
    if (status.ok())
        status = source.finish(buffer.allocated() ? buffer.span() : std::span<char>(scratch));
    if (!status.ok()) {
        console.error_line("ERROR: Cannot read file " + list.path + ": " + status.reason());
        return false;
    }
    return true;
}

// A merge reads each list once, as it goes, with what the pass says kept
// back; only when a list's bosses turn out not to ascend is that dropped
// and the merge made again from lists read whole first, as a single read
// can't put a boss back before those written.
ConvertResult merge_and_convert(RunSettings& settings, HeldLists& held,
    std::string const& header_start, NameIndex const& index, Console& console, PassSummary& summary,
    PassReport* report)
{
    HeldInputs const inputs { &held.input, settings.use_nodelist ? &held.nodelist : nullptr };
    std::optional<PassReport> report_before;
    if (report)
        report_before = *report;
    settings.merge_streams = true;
    RecordingConsole recording;
    ConvertResult result
        = convert_pointlist(settings, header_start, index, recording, summary, report, inputs);
    if (result != ConvertResult::ListsOutOfOrder) {
        recording.send_to(console);
        return result;
    }
    if (report)
        *report = *report_before;
    settings.merge_streams = false;
    summary = {};
    for (size_t added = 0; added < settings.added.size(); ++added) {
        if (!scan_added_list(settings.added[added], held.added[added], report, console))
            return ConvertResult::Failed;
    }
    return convert_pointlist(settings, header_start, index, console, summary, report, inputs);
}

// --max-shrink compares with the list the output holds: a stream holds
// none, and would get a list the run then refused. False after the message.
bool refuse_shrink_check_of_stream(RunSettings const& settings, Console& console)
{
    if (!settings.max_shrink_percent || !output_is_stream(settings.output_path))
        return true;
    console.error_line("ERROR: " + settings.output_path
        + " is a stream, which holds no old list for --max-shrink="
        + std::to_string(*settings.max_shrink_percent) + " to compare with");
    return false;
}

// A boss or poss form takes its zone from the Zone line before the region:
// one whose number is no zone gives none. False after the message.
bool refuse_unusable_zone_line(
    RunSettings const& settings, ZoneNotes const& notes, Console& console)
{
    if (settings.zone || !notes.unusable_zone_line)
        return true;
    NamedNodelistLine const& line = *notes.unusable_zone_line;
    console.error_line("ERROR: " + settings.nodelist_path + " line "
        + std::to_string(line.line_number) + ": the Zone line before region "
        + std::to_string(settings.region) + " gives no zone from 1 to 32767: '" + line.quote + "'");
    return false;
}

// Without a zone a Zone line neither ends the region nor changes its net:
// the report names each one inside the region.
void report_zone_lines_in_region(ZoneNotes const& notes, ReportSource nodelist, PassReport& report)
{
    for (NamedNodelistLine const& line : notes.zone_lines_in_region)
        report.line_noticed(
            ReportKind::ZoneLineInsideRegion, nodelist, line.line_number, line.quote);
}

// The options that name them, for messages.
std::string sending_options(RunSettings const& settings)
{
    if (settings.pack && settings.diff_name)
        return "--pack and --diff";
    return settings.pack ? "--pack" : "--diff";
}

// Whether `path` is one of the run's inputs: the same name, or the same file.
bool is_an_input(std::string const& path, RunSettings const& settings)
{
    auto same
        = [&](std::string const& input) { return path == input || is_same_file(path, input); };
    return same(settings.input_path) || (settings.use_nodelist && same(settings.nodelist_path));
}

// What --pack and --diff need before anything is read: a file for the list,
// --header for --diff, a plain name, the day number, and files that are
// all different, writable and no input. False after the message.
bool check_sent_files(RunSettings& settings, HeldList& input, Console& console)
{
    if (!settings.sends_files())
        return true;
    std::string const options = sending_options(settings);
    if (settings.diff_name
        && (settings.diff_name->empty() || file_name_start(*settings.diff_name) != 0
            || *settings.diff_name == "." || *settings.diff_name == "..")) {
        console.error_line("ERROR: --diff=NAME needs a file name without a folder, not '"
            + *settings.diff_name + "'");
        return false;
    }
    if (settings.diff_name && !settings.dated_header) {
        console.error_line("ERROR: --diff needs --header: each week's list must begin with its "
                           "own dated first line");
        return false;
    }
    if (is_standard_output(settings.output_path)
        || probe_for_writing(settings.output_path) == WriteProbe::NotAFile) {
        console.error_line("ERROR: --pack and --diff make files beside the list, so -O must name "
                           "a file, not "
            + settings.output_path);
        return false;
    }
    auto day = send_day_of(input, settings.dated_header, options, console);
    if (!day)
        return false;
    settings.send_day = *day;

    SentFileNames names = sent_file_names(settings);
    std::vector<std::pair<std::string, std::string>> written
        = { { settings.output_path, "the list" } };
    if (settings.pack)
        written.emplace_back(names.archive, "the list's archive");
    if (settings.diff_name)
        written.emplace_back(names.difference, "the difference file");
    for (size_t file = 0; file < written.size(); ++file) {
        auto const& [path, role] = written[file];
        for (size_t earlier = 0; earlier < file; ++earlier) {
            auto const& [other_path, other_role] = written[earlier];
            if (path == other_path || is_same_file(path, other_path)) {
                console.error_line(
                    "ERROR: " + path + " would be both " + other_role + " and " + role);
                return false;
            }
        }
        if (file == 0)
            continue;
        if (is_an_input(path, settings)) {
            console.error_line("ERROR: output file " + path + " is also an input file");
            return false;
        }
        WriteProbe probe = probe_for_writing(path);
        if (probe == WriteProbe::Refused || probe == WriteProbe::NotAFile) {
            console.error_line("ERROR: Cannot write " + role + " " + path
                + ": it is a folder or no file, or its folder takes no new file");
            return false;
        }
    }
    return true;
}

// The echo's lines for the sent files.
void echo_sent_files(RunSettings const& settings, Console& console)
{
    if (!settings.sends_files())
        return;
    SentFileNames names = sent_file_names(settings);
    std::string const check = settings.check_only ? "(none, --check) " : "";
    if (settings.pack)
        console.out_line(
            "Archive...: " + check + sent_file_text(names.archive, names.archive_member));
    if (settings.diff_name)
        console.out_line(
            "Diff......: " + check + sent_file_text(names.difference, names.difference_member));
}

// The -O value the run will take, looked up ahead of the banner: a list
// that goes to standard output must not have the console text mixed in.
std::string output_argument(std::span<std::string const> arguments)
{
    std::string output = RunSettings().output_path;
    for (auto const& argument : arguments.subspan(1)) {
        if (argument.size() >= 3 && (argument[1] == 'O' || argument[1] == 'o'))
            output = argument.substr(3);
    }
    return output;
}

}

RunResult run(std::span<std::string const> arguments, Console& standard_console)
{
    InfoRequest request = info_request(arguments);
    if (request != InfoRequest::None) {
        if (request == InfoRequest::Help)
            write_help(standard_console);
        else
            write_version(standard_console);
        // All these runs do is write the text: one that is lost is a failure.
        if (!standard_console.flush_checked().ok()) {
            standard_console.error_line("ERROR: Cannot write standard output.");
            return RunResult::Failed;
        }
        return RunResult::Finished;
    }

    ErrorStreamConsole error_stream_console(standard_console);
    Console& console = arguments.size() > 1 && is_standard_output(output_argument(arguments))
        ? static_cast<Console&>(error_stream_console)
        : standard_console;
    console.out_line(std::string(version_text) + "   Create 4d Pointlist from 3d Pointlist");
    console.out_line("------------   " + std::string(banner_credit));
    console.out_line("");
    console.flush();

    if (arguments.size() < 2) {
        // The last line has no line end.
        console.error_line("ERROR: wrong parameters");
        console.error_line("");
        console.error("        (refer to doc file for further information about the syntax)");
        return RunResult::Failed;
    }

    RunSettings settings;
    HeldLists held;
    // It changes what -I and -N find, wherever it stands.
    auto options = arguments.subspan(1);
    settings.packed = std::ranges::find(options, "--packed") != options.end();
    settings.names_files = std::ranges::any_of(options, [](std::string const& argument) {
        return argument.starts_with("--from=") || argument.starts_with("--add=");
    });
    FromChoice from { InputForm::ThreeD };
    for (auto const& argument : options) {
        if (read_option(argument, settings, held, from, console) == OptionResult::Rejected)
            return RunResult::Failed;
    }
    if (!settings.input_given) {
        console.error_line("ERROR: the -I parameter must not be omitted");
        return RunResult::Failed;
    }
    std::vector<ListForms> forms;
    if (!choose_forms(settings, held, from, forms, console))
        return RunResult::Failed;
    // Without a nodelist only the command line can give the zone, where the
    // list's own lines don't.
    if (settings.form != ListForm::Point && !settings.use_nodelist && !settings.zone
        && settings.from == InputForm::ThreeD) {
        console.error_line("ERROR: --form=" + std::string(form_name(settings.form))
            + " needs a zone: give it with --zone=N");
        return RunResult::Failed;
    }
    if (is_same_file(settings.output_path, settings.input_path)
        || (settings.use_nodelist && is_same_file(settings.output_path, settings.nodelist_path))
        || std::ranges::any_of(settings.added, [&](AddedList const& added) {
               return is_same_file(settings.output_path, added.path);
           })) {
        console.error_line("ERROR: output file " + settings.output_path + " is also an input file");
        return RunResult::Failed;
    }
    if (!check_sent_files(settings, held.input, console))
        return RunResult::Failed;
    if (!lists_apart(settings, console))
        return RunResult::Failed;
    for (ListForms const& list : forms) {
        if (list.form == InputForm::Boss && settings.form == ListForm::Point
            && !settings.use_nodelist) {
            console.error_line("ERROR: a list of bosses (--from=" + list.name
                + ") written in the point form needs -N: the nodelist gives the boss lines");
            return RunResult::Failed;
        }
    }

    if (!refuse_shrink_check_of_stream(settings, console))
        return RunResult::Failed;

    bool const merging = !settings.added.empty();
    console.out_line("Input.....: "
        + (merging ? dated_name(held.input)
                   : list_name(settings.input_path, settings.input_member)));
    if (!forms.front().echo.empty())
        console.out_line("Read as...: " + forms.front().echo);
    for (size_t added = 0; added < settings.added.size(); ++added) {
        console.out_line("Added.....: " + dated_name(held.added[added]));
        if (!forms[added + 1].echo.empty())
            console.out_line("Read as...: " + forms[added + 1].echo);
    }
    console.out_line("Output....: "
        + (settings.check_only ? std::string("(none, --check)") : settings.output_path));
    echo_sent_files(settings, console);
    if (settings.form != ListForm::Point)
        console.out_line("Form......: " + std::string(form_name(settings.form)) + ", zone "
            + (settings.zone                ? std::to_string(*settings.zone)
                    : settings.use_nodelist ? std::string("of the region in the nodelist")
                                            : std::string("of the list's own lines")));
    if (settings.use_nodelist) {
        console.out_line(
            "Nodelist..: " + list_name(settings.nodelist_path, settings.nodelist_member));
        console.out_line("Region....: " + std::to_string(settings.region));
        console.out_line("");
    }
    if (settings.verify_crcs) {
        // The settings go out ahead of what is said about the lists.
        console.flush();
        if (check_crc_of(held.input, console) != CrcCheckResult::Passed
            || std::ranges::any_of(held.added,
                [&](HeldList& added) {
                    return check_crc_of(added, console) != CrcCheckResult::Passed;
                })
            || (settings.use_nodelist
                && check_crc_of(held.nodelist, console) != CrcCheckResult::Passed))
            return RunResult::Failed;
    }
    std::string header_start;
    if (settings.dated_header) {
        auto dated_start = dated_header_start(held.input, console);
        if (!dated_start)
            return RunResult::Failed;
        header_start = *dated_start;
    }
    std::unique_ptr<PassReport> report;
    if (settings.keeps_report())
        report = std::make_unique<PassReport>();
    if (held.input.member.empty())
        settings.input_size = held.input.size_at_open.value_or(0);
    settings.input_opened = &held.input;
    for (size_t added = 0; added < settings.added.size(); ++added) {
        AddedList& list = settings.added[added];
        if (report)
            list.report_source = report->add_source(list.path);
        list.opened = &held.added[added];
        // Whether it can be read, without reading it yet.
        if (!added_list_open(list, ListSource(list.opened->file, list.opened->member), console))
            return RunResult::Failed;
    }
    if (!one_zone_for_point_form(settings, held, console))
        return RunResult::Failed;
    NameIndex index;
    ZoneNotes zone_notes;
    zone_notes.zone_used = settings.form != ListForm::Point;
    if (settings.use_nodelist) {
        ReportSource const nodelist_source
            = report ? report->add_source(settings.nodelist_path) : pointlist_source;
        ReaderNotices notices
            = reader_notices(settings.nodelist_path, nodelist_source, report.get(), console);
        // The memory message follows every failed scan, whatever its cause.
        // A list whose Boss lines carry their zone names the region's zone.
        std::optional<int32_t> zone = settings.zone;
        if (!zone) {
            auto first = zones_of(held.input, settings.from, true);
            if (!first.empty())
                zone = first.front();
        }
        if (scan_nodelist(held.nodelist.file, settings.nodelist_path, settings.region, index,
                console, zone, settings.nodelist_member, std::move(notices), &zone_notes)
            != ScanResult::Read) {
            console.error_line("ERROR: not enough memory for nodelist processing");
            return RunResult::Failed;
        }
        if (!refuse_unusable_zone_line(settings, zone_notes, console))
            return RunResult::Failed;
        if (report)
            report_zone_lines_in_region(zone_notes, nodelist_source, *report);
        if (settings.form != ListForm::Point && !settings.zone && !index.zone()) {
            console.error_line("ERROR: no Zone line stands before region "
                + std::to_string(settings.region) + " in " + settings.nodelist_path
                + ": give the zone with --zone=N");
            return RunResult::Failed;
        }
    }
    console.flush();

    PassSummary summary;
    ConvertResult const converted = merging
        ? merge_and_convert(settings, held, header_start, index, console, summary, report.get())
        : convert_pointlist(settings, header_start, index, console, summary, report.get(),
            { &held.input, settings.use_nodelist ? &held.nodelist : nullptr });
    if (converted != ConvertResult::Converted)
        return RunResult::Failed;
    if (settings.report) {
        // After "Finished." in a log that takes both streams.
        console.flush();
        for (std::string const& line : report->lines(summary.error_entries))
            console.error_line(line);
    }
    if ((settings.strict || settings.check_only)
        && (summary.error_entries > 0 || report->finds_fault()))
        return RunResult::WouldDropEntries;
    return RunResult::Finished;
}
