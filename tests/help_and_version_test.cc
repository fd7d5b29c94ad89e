// SPDX-License-Identifier: MIT
// What a user types without reading the manual: --help and --version (and
// on Windows /? and -?), answered only as the first argument.

#include "end_to_end.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Builds the complete text that --help must print, byte for byte, so any change to the program's
// help has to be made here too. The option table is the same for every target; only the example,
// the place of the manual and the place of the readme depend on windows_target().
std::string usage_text()
{
    // The quotes in the second form stop a POSIX shell from expanding * itself, so the program
    // receives the pattern. The Windows command prompt passes wildcards on unexpanded and needs
    // none.
    std::string const example = windows_target()
        ? "vorlan -I:points.* -N:nodelist.* -R:24 -O:points.4d"
        : "vorlan '-I:points.*' '-N:nodelist.*' -R:24 -O:points.4d";
    std::string const manual = windows_target() ? "vorlan.txt beside vorlan.exe" : "man vorlan";
    std::string const readme
        = windows_target() ? "README.txt beside vorlan.exe" : "the BUGS section of man vorlan";
    // The compiler joins these adjacent literals into one, with no separator added, so each line
    // must carry its own \n. The first + comes only at the example, a std::string, which makes the
    // rest ordinary string concatenation.
    return "Usage: vorlan -I:PATTERN [-O:FILE] [-N:PATTERN [-R:REGION]] [-C | -U] [-P]\n"
           "              [--check] [--verify] [--header] [--form=FORM] [--zone=ZONE]\n"
           "              [--report] [--strict] [--packed] [--max-shrink=PCT]\n"
           "              [--pack] [--diff=NAME]\n"
           "              [--from=FORM] [--add=PATTERN ...]\n"
           "\n"
           "Converts a FidoNet 3d pointlist into a 4d pointlist. A PATTERN may hold\n"
           "* and ?; of the matching files whose extension is a number, the newest\n"
           "is taken.\n"
           "\n"
           "  -I:PATTERN  the pointlist to read (required)\n"
           "  -O:FILE     the 4d pointlist to write (default Vorlan.Dat)\n"
           "  -N:PATTERN  a nodelist to take the nets and bosses from\n"
           "  -R:REGION   the nodelist region to read (default 24)\n"
           "  -C          copy the boss's phone, speed and flags to points with its phone\n"
           "  -U          mark points with the boss's phone as -Unpublished-\n"
           "  -P          put each point's sysop name in place of its address\n"
           "  --check     do the whole run but write no list, and end with the status\n"
           "              that the run with --strict would end with\n"
           "  --verify    check the CRC that the first line of each input list states\n"
           "  --header    begin the list with a dated first line that holds its CRC\n"
           "  --form=FORM the form of the 4d list: point (the default: Host lines, boss\n"
           "              lines, Point lines), boss (a Boss,zone:net/node line per boss,\n"
           "              then its points without a keyword) or poss (the Boss lines,\n"
           "              then Point lines); the manual tells which reader takes which\n"
           "  --zone=ZONE the zone (1 to 32767) of the Boss lines and of the -R region;\n"
           "              without it a nodelist gives the zone of its Zone line before\n"
           "              the region, and boss or poss without -N stop with an error\n"
           "  --report    end with a report on standard error: counts of bosses and\n"
           "              points written and dropped, then every line dropped or\n"
           "              doubted, as [FILE ]line N: KIND: 'FIRST 30 CHARACTERS'\n"
           "  --strict    exit status 2 when the report names any line but a comment\n"
           "              that the rules drop, or the list holds no point entry (the\n"
           "              list is written all the same)\n"
           "  --packed    also find zip-packed lists (NODELIST.Z62) and read the list\n"
           "              inside; ARC, ARJ, LZH and RAR archives are not read\n"
           "  --max-shrink=PCT\n"
           "              keep the old list, and end with status 1, when the new one\n"
           "              would hold more than PCT percent (0 to 100) fewer points\n"
           "  --pack      also write the list zipped beside it, named by its day number:\n"
           "              -O:R24PNT gives R24PNT.Z62 holding R24PNT.362\n"
           "  --diff=NAME also write the difference file from the list -O holds to the\n"
           "              new one, NAME.362 (NAME.Z62 with --pack); needs --header\n"
           "  --from=FORM the form of the input lists: 3d (the default), point, boss,\n"
           "              poss, or auto (each list's form told from its first lines);\n"
           "              with --from or --add a PATTERN that names a file is that file\n"
           "  --add=PATTERN\n"
           "              merge one more list (as many as given): bosses in zone, net\n"
           "              and node order, a boss of two lists kept from the first\n"
           "\n"
           "Example: "
        + example + "\n\nThe manual: " + manual + "\nMore, and how to report a problem: " + readme
        + "\n";
}

// VORLAN_VERSION is joined to its neighbours as a literal, so it has to be a macro that expands to
// a quoted string; a number or a variable would not compile here.
std::string const version_lines
    = "Vorlan v" VORLAN_VERSION "\n"
      "Copyright (c) 2026 The Vorlan developers\n"
      "License MIT: <https://spdx.org/licenses/MIT.html>.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n"
      "\n"
      "Written by the Vorlan developers.\n";

}

// Covers both sides of the rule: in first place the two words win over whatever follows, and in
// any later place they are refused like an unknown parameter.
TEST(HelpAndVersion, FirstArgumentOnly)
{
    // The arguments after --help include -X, yet the expected output is still the plain usage
    // text, which shows that they are not examined. The last two rows fix how exact the match is:
    // -HELP with one dash is not the long word, and --helpme is not accepted for beginning with
    // it.
    Case const cases[] = {
        { .name = "--help", .arguments = { "--help" }, .out = usage_text() },
        { .name = "--help, the rest not read",
            .arguments = { "--help", "-X", "-I:points.001", "-O:out.4d" },
            .out = usage_text() },
        { .name = "--version", .arguments = { "--version" }, .out = version_lines },
        { .name = "--version, the rest not read",
            .arguments = { "--version", "-I:points.001", "-O:out.4d" },
            .out = version_lines },
        refused("--help after an option is an illegal parameter", { "-P", "--help" },
            illegal_parameter("--help")),
        refused("--version after an option", { "-I:points.001", "--version" },
            illegal_parameter("--version")),
        refused("-HELP is read as an option letter", { "-HELP" }, illegal_parameter("-HELP")),
        refused("--helpme", { "--helpme" }, illegal_parameter("--helpme")),
    };
    for (auto const& row : cases)
        assert_case(row);
}

// Both spellings run on every target with opposite expectations: the usage text for Windows, and a
// refusal that quotes the argument elsewhere, where /? could also be read as a path.
TEST(HelpAndVersion, WindowsQuestionMarks)
{
    for (char const* argument : { "/?", "-?" }) {
        if (windows_target()) {
            assert_case({ .name = argument, .arguments = { argument }, .out = usage_text() });
        } else {
            assert_case(refused(argument, { argument }, illegal_parameter(argument)));
        }
    }
}

// All that --help and --version do is write their text, so a text that
// cannot be written (a full disk, a closed pipe) fails them.
TEST(HelpAndVersion, UnwritableStandardOutputFails)
{
    // Every write to /dev/full fails with ENOSPC, which gives a full disk without filling one.
    // Where the device is missing there is nothing to redirect to, so the test is skipped.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "this system has no /dev/full";
    // The word after the script becomes $0, so the last "sh" is a placeholder: without it the
    // first word of the command would be taken as $0 and drop out of "$@". For example, sh -c
    // SCRIPT sh prog --help runs prog --help. The exec replaces the shell, so the status seen is
    // the command's own. Only standard output is redirected, which leaves the error text to be
    // captured.
    std::vector<std::string> prefix { "/bin/sh", "-c", "exec \"$@\" >/dev/full", "sh" };
    // The wrapper's words go after the shell's, so they become part of "$@" and the wrapper runs
    // with the redirected output as well.
    for (auto const& word : wrapper_command())
        prefix.push_back(word);
    for (std::string argument : { "--help", "--version" }) {
        SCOPED_TRACE(argument);
        ScopedTempDir directory;
        auto result = run_program(directory.path(), { argument }, prefix);
        EXPECT_EQ(result.status, 1);
        // Empty because the redirect takes standard output away from the capture; the failure can
        // be seen only in the status and on standard error.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.error, "ERROR: Cannot write standard output.\n");
    }
    // The same texts into a file that takes them: status 0.
    ScopedTempDir directory;
    // Without the prefix there is no shell and no redirect, so this run is the counterpart that
    // ties the status 1 above to the unwritable output and not to the option itself.
    auto result = run_program(directory.path(), { "--version" });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, version_lines);
}
