#include "run/run.h"

#include "convert/convert.h"
#include "nodeindex/nodelist_scan.h"
#include "run/newest_file.h"
#include "run/same_file.h"
#include "run/usage.h"
#include "textio/number_reader.h"
#include "version.h"

#include <optional>

namespace {

enum class Outcome { Go, Stop };

// The directory part of the pattern as written, then the newest match.
std::optional<std::string> resolve_pattern(std::string_view pattern)
{
    auto name = find_newest_file(pattern);
    if (!name)
        return std::nullopt;
    return directory_prefix(pattern) + *name;
}

Outcome read_option(std::string const& argument, RunSettings& settings, Console& console)
{
    char letter = argument.size() > 1 ? argument[1] : '\0';
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    bool takes_value = letter == 'I' || letter == 'N' || letter == 'O' || letter == 'R';
    bool known = takes_value || letter == 'C' || letter == 'P' || letter == 'U';
    if (!known || (takes_value && argument.size() < 3)) {
        console.error("ERROR: illegal parameter '" + argument + "'\n");
        return Outcome::Stop;
    }
    std::string value = argument.size() > 3 ? argument.substr(3) : std::string {};

    switch (letter) {
    case 'C':
    case 'U': {
        bool& other = letter == 'C' ? settings.mark_unpublished : settings.copy_boss_flags;
        if (other) {
            console.error("ERROR: both -C and -U parameter\n");
            return Outcome::Stop;
        }
        (letter == 'C' ? settings.copy_boss_flags : settings.mark_unpublished) = true;
        return Outcome::Go;
    }
    case 'I':
    case 'N': {
        auto path = resolve_pattern(value);
        if (!path) {
            console.error(letter == 'I' ? "ERROR: no Pointlist matching " + value + "\n"
                                        : "ERROR: no Nodelist found matching " + value + "\n");
            return Outcome::Stop;
        }
        if (letter == 'I') {
            settings.input_path = *path;
            settings.input_given = true;
        } else {
            settings.nodelist_path = *path;
            settings.use_nodelist = true;
        }
        return Outcome::Go;
    }
    case 'O':
        settings.output_path = value;
        return Outcome::Go;
    case 'P':
        settings.sysop_names = true;
        return Outcome::Go;
    case 'R': {
        int32_t region = read_decimal(value);
        if (region == 0) {
            console.error("ERROR: illegal region number " + value + "\n");
            return Outcome::Stop;
        }
        settings.region = region;
        return Outcome::Go;
    }
    }
    return Outcome::Stop;
}

}

int run(std::span<std::string const> arguments, Console& console)
{
    InfoRequest request = info_request(arguments);
    if (request != InfoRequest::None) {
        console.out(request == InfoRequest::Help ? help_text() : version_report());
        console.flush();
        return 0;
    }

    console.out(std::string(version_text) + "   Create 4d Pointlist from 3d Pointlist\n");
    console.out("------------   " + std::string(banner_credit) + "\n\n");
    console.flush();

    if (arguments.size() < 2) {
        console.error("ERROR: wrong parameters\n\n"
                      "        (refer to doc file for further information about the syntax)");
        return 1;
    }

    RunSettings settings;
    for (auto const& argument : arguments.subspan(1)) {
        if (read_option(argument, settings, console) == Outcome::Stop)
            return 1;
    }
    if (!settings.input_given) {
        console.error("ERROR: the -I parameter must not be omitted\n");
        return 1;
    }
    if (is_same_file(settings.output_path, settings.input_path)
        || (settings.use_nodelist && is_same_file(settings.output_path, settings.nodelist_path))) {
        console.error("ERROR: output file " + settings.output_path + " is also an input file\n");
        return 1;
    }

    console.out(
        "Input.....: " + settings.input_path + "\nOutput....: " + settings.output_path + "\n");
    NameIndex index;
    if (settings.use_nodelist) {
        console.out("Nodelist..: " + settings.nodelist_path
            + "\nRegion....: " + std::to_string(settings.region) + "\n\n");
        // The memory message follows every failed scan, whatever its cause.
        if (scan_nodelist(settings.nodelist_path, settings.region, index, console)
            != ScanResult::Read) {
            console.error("ERROR: not enough memory for nodelist processing\n");
            return 1;
        }
    }
    console.flush();

    ConvertFlags flags { settings.use_nodelist, settings.copy_boss_flags, settings.mark_unpublished,
        settings.sysop_names };
    return convert_pointlist(settings.input_path, settings.output_path, flags, index, console);
}
