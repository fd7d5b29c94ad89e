// SPDX-License-Identifier: MIT
#include "run/usage.h"

#include "run/run.h"
#include "system/process.h"
#include "version.h"

// Recognizes a command line that asks for information instead of a conversion, and prints the help
// and version texts. The request is read from the first argument after the program name alone, and
// the result tells the caller which text is wanted. The two writers keep no state and send their
// text to the console line by line, so they can be called in any order.
InfoRequest info_request(std::span<std::string const> arguments)
{
    // Element 0 is the program name, so fewer than two elements means no option was given. The
    // check also keeps arguments[1] in range when the span is empty.
    if (arguments.size() < 2)
        return InfoRequest::None;
    if (asks_for_help(arguments[1]))
        return InfoRequest::Help;
    // The match is exact and looks at this one position: "--version" as the first option gives
    // Version, but after "-C" it gives None.
    return arguments[1] == "--version" ? InfoRequest::Version : InfoRequest::None;
}

// Prints the fixed table first, then the example and the two locations, which come from functions
// and so can't be part of the constant table.
void write_help(Console& console)
{
    // One element is one output line, wrapped by hand. Descriptions start after 14 characters; an
    // option too long for that, such as --max-shrink=PCT, has its description on the next line.
    // Defaults and ranges are plain text here, so a change to one in the option handling must be
    // repeated in this table.
    constexpr std::string_view lines[] = {
        "Usage: vorlan -I:PATTERN [-O:FILE] [-N:PATTERN [-R:REGION]] [-C | -U] [-P]",
        "              [--check] [--verify] [--header] [--form=FORM] [--zone=ZONE]",
        "              [--report] [--strict] [--packed] [--max-shrink=PCT]",
        "              [--pack] [--diff=NAME]",
        "              [--from=FORM] [--add=PATTERN ...]",
        "",
        "Converts a FidoNet 3d pointlist into a 4d pointlist. A PATTERN may hold",
        "* and ?; of the matching files whose extension is a number, the newest",
        "is taken.",
        "",
        "  -I:PATTERN  the pointlist to read (required)",
        "  -O:FILE     the 4d pointlist to write (default Vorlan.Dat)",
        "  -N:PATTERN  a nodelist to take the nets and bosses from",
        "  -R:REGION   the nodelist region to read (default 24)",
        "  -C          copy the boss's phone, speed and flags to points with its phone",
        "  -U          mark points with the boss's phone as -Unpublished-",
        "  -P          put each point's sysop name in place of its address",
        "  --check     do the whole run but write no list, and end with the status",
        "              that the run with --strict would end with",
        "  --verify    check the CRC that the first line of each input list states",
        "  --header    begin the list with a dated first line that holds its CRC",
        "  --form=FORM the form of the 4d list: point (the default: Host lines, boss",
        "              lines, Point lines), boss (a Boss,zone:net/node line per boss,",
        "              then its points without a keyword) or poss (the Boss lines,",
        "              then Point lines); the manual tells which reader takes which",
        "  --zone=ZONE the zone (1 to 32767) of the Boss lines and of the -R region;",
        "              without it a nodelist gives the zone of its Zone line before",
        "              the region, and boss or poss without -N stop with an error",
        "  --report    end with a report on standard error: counts of bosses and",
        "              points written and dropped, then every line dropped or",
        "              doubted, as [FILE ]line N: KIND: 'FIRST 30 CHARACTERS'",
        "  --strict    exit status 2 when the report names any line but a comment",
        "              that the rules drop, or the list holds no point entry (the",
        "              list is written all the same)",
        "  --packed    also find zip-packed lists (NODELIST.Z62) and read the list",
        "              inside; ARC, ARJ, LZH and RAR archives are not read",
        "  --max-shrink=PCT",
        "              keep the old list, and end with status 1, when the new one",
        "              would hold more than PCT percent (0 to 100) fewer points",
        "  --pack      also write the list zipped beside it, named by its day number:",
        "              -O:R24PNT gives R24PNT.Z62 holding R24PNT.362",
        "  --diff=NAME also write the difference file from the list -O holds to the",
        "              new one, NAME.362 (NAME.Z62 with --pack); needs --header",
        "  --from=FORM the form of the input lists: 3d (the default), point, boss,",
        "              poss, or auto (each list's form told from its first lines);",
        "              with --from or --add a PATTERN that names a file is that file",
        "  --add=PATTERN",
        "              merge one more list (as many as given): bosses in zone, net",
        "              and node order, a boss of two lists kept from the first",
        "",
    };
    for (std::string_view line : lines)
        console.out_line(line);
    // The conversion to std::string lets + join the text to the literal. The joined string is a
    // temporary that lives until out_line returns.
    console.out_line("Example: " + std::string(usage_example()));
    console.out_line("");
    console.out_line("The manual: " + std::string(manual_location()));
    console.out_line(
        "More, and how to report a problem: " + std::string(problem_report_location()));
}

void write_version(Console& console)
{
    console.out_line(version_text);
    console.out_line(copyright_text);
    console.out_line("License MIT: <https://spdx.org/licenses/MIT.html>.");
    console.out_line("This is free software: you are free to change and redistribute it.");
    console.out_line("There is NO WARRANTY, to the extent permitted by law.");
    console.out_line("");
    // The constant ends without a full stop, so one is added here. It is a string_view, which +
    // can't join to a literal, hence the std::string.
    console.out_line(std::string(banner_credit) + ".");
}
