// SPDX-License-Identifier: MIT
// The command line, the files it names, and the worked example, run by run.

#include "end_to_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

// Runs the program from its command line over small pointlists and nodelists and compares console
// text, exit status and written files with fixed expectations. Tables of Case rows go to
// assert_case, which gives each row a directory of its own; tests that need file times, links or
// open descriptors prepare a ScopedTempDir and call run_program or run_in themselves. Expected
// lists are written with LF and passed through crlf, because the program's lists end their lines
// with CR LF. The tests share only constants and small builders, so their order doesn't matter.
TEST(EndToEnd, WorkedExampleWithoutNodelist)
{
    assert_case({ .name = "worked example",
        .out = plain_run_console(),
        .error = zone_warning,
        .output_file = crlf(generated_by + ";U Remark\n"
            + "Host,240/100,240/100,Town,John_Doe,49-1-234,300,XA\n"
              ",100,240/100,Town,John_Doe,49-1-234,300,XA\n"
              "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
            + end_line) });
}

// With a nodelist the Host and boss lines are taken from there instead of being made up from the
// address: "Host,240/100,240/100,Town" turns into the net's own "Host,240,Net_Name,City", and the
// boss gets its name Boss_BBS. The Point line is the same with and without a nodelist.
TEST(EndToEnd, WorkedExampleWithNodelist)
{
    assert_case({ .name = "worked example with nodelist",
        .arguments = { "-I:points.001", "-N:nodelist.001", "-O:out.4d" },
        .files
        = { { "points.001", worked_example_input }, { "nodelist.001", worked_example_nodelist } },
        .out = nodelist_run_console(),
        .error = zone_warning,
        .output_file = crlf(generated_by + ";U Remark\n"
            + "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\n"
              ",100,Boss_BBS,Town,John_Doe,49-1-234,300,XA\n"
              "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
            + end_line) });
}

namespace {

// The list for the worked example without a nodelist, shared by the option rows below whose
// options must leave the list unchanged.
std::string const worked_example_output = crlf(generated_by + ";U Remark\n"
    + "Host,240/100,240/100,Town,John_Doe,49-1-234,300,XA\n"
      ",100,240/100,Town,John_Doe,49-1-234,300,XA\n"
      "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
    + end_line);

}

// Each row stops before any work starts: refused expects the banner alone on standard output,
// status 1, and an output file that is either absent or unchanged.
TEST(EndToEnd, CommandLineErrors)
{
    // Arguments are judged from left to right and the first error ends the run: "-Q" is reported
    // and "-Z" is not, and an -I without a match is reported before the "-X" behind it. The third
    // character of an option is dropped unread, so "-r=abc" works like "-r:abc" and "-IPOINTS.*"
    // searches for OINTS.*. The last two rows name an existing input as output; "./nodelist.001"
    // must be recognised as nodelist.001 although it is spelled differently.
    Case const cases[] = {
        refused("no argument", {},
            "ERROR: wrong parameters\n\n        (refer to doc file for further information about "
            "the syntax)"),
        refused("letter outside the table", { "-X", "-I:points.001" }, illegal_parameter("-X")),
        refused("only the first wrong argument", { "-Q", "-Z" }, illegal_parameter("-Q")),
        refused("one character", { "-" }, illegal_parameter("-")),
        refused("value option without a value", { "-I:points.001", "-O" }, illegal_parameter("-O")),
        refused("region 0", { "-R:0", "-I:points.001" }, "ERROR: illegal region number 0\n"),
        refused("region of letters", { "-r=abc" }, "ERROR: illegal region number abc\n"),
        refused("-C then -U", { "-C", "-I:points.001", "-u" }, "ERROR: both -C and -U parameter\n"),
        refused("-U then -C", { "-U", "/c" }, "ERROR: both -C and -U parameter\n"),
        refused("only -P", { "-P" }, "ERROR: the -I parameter must not be omitted\n"),
        refused("no matching pointlist", { "-I:nothing.*", "-X" },
            "ERROR: no Pointlist matching nothing.*\n"),
        refused(
            "third character skipped", { "-IPOINTS.*" }, "ERROR: no Pointlist matching OINTS.*\n"),
        refused("extension not a number", { "-I:POINTS.TXT" },
            "ERROR: no Pointlist matching POINTS.TXT\n", { { "POINTS.TXT", "" } }),
        refused("no matching nodelist", { "-I:points.001", "-N:nodelist.*" },
            "ERROR: no Nodelist found matching nodelist.*\n"),
        refused("output over the input", { "-I:points.*", "-O:points.001" },
            "ERROR: output file points.001 is also an input file\n",
            { { "points.001", worked_example_input } }, "points.001"),
        refused("output over the nodelist", { "-I:points.*", "-N:nodelist.*", "-O:./nodelist.001" },
            "ERROR: output file ./nodelist.001 is also an input file\n",
            { { "points.001", worked_example_input }, { "nodelist.001", worked_example_nodelist } },
            "nodelist.001"),
    };
    for (auto const& row : cases)
        assert_case(row);
}

// Covers spellings and repetitions the program accepts: a slash for the dash, small letters, an
// option given twice, and options that have no effect in the given run.
TEST(EndToEnd, OptionsAreReadLetterByLetter)
{
    // A repeated option announces itself once, as the doubled -C and -U show. -U leaves the list
    // as it is, because Jim_Point's 49-1-999 differs from the boss's 49-1-234; -P does change it,
    // turning 240/100.1 into (Jim_Point). "-R:24abc" is read as far as its digits go and echoed as
    // 24, and -3 is a valid region though 0 is not. Patterns ignore case, and the console shows
    // the name of the file found: lists/POINTS.* gives lists/points.001. The nodelist of the
    // negative region has bare LF line ends, yet the list comes out with CR LF.
    Case const cases[] = {
        { .name = "slash and lower case",
            .arguments = { "/i:points.001", "/o:out.4d" },
            .out = plain_run_console(),
            .error = zone_warning,
            .output_file = worked_example_output },
        refused("an -I without a match ends the run at once",
            { "-I:nothing.001", "-I:points.*", "-O:first", "-O:out.4d" },
            "ERROR: no Pointlist matching nothing.001\n"),
        { .name = "repeated -C and -P",
            .arguments = { "-C", "-P", "-C", "-I:points.001", "-O:out.4d" },
            .out = plain_run_console("points.001", "out.4d",
                "Flags of the boss will be copied to all points with same phone number.\n"
                "The point addresses will be replaced with the name of the point sysop.\n"),
            .error = zone_warning,
            .output_file = crlf(generated_by + ";U Remark\n"
                + "Host,240/100,240/100,Town,John_Doe,49-1-234,300,XA\n"
                  ",100,240/100,Town,John_Doe,49-1-234,300,XA\n"
                  "Point,1,(Jim_Point),Town,Jim_Point,49-1-999,300,XA\n"
                + end_line) },
        { .name = "repeated -U",
            .arguments = { "-U", "-I:points.001", "/u", "-O:out.4d" },
            .out = plain_run_console("points.001", "out.4d",
                "If a point has the same phone number as his boss,\n"
                "it will be overwritten with '-Unpublished-'.\n"),
            .error = zone_warning,
            .output_file = worked_example_output },
        { .name = "-R without -N",
            .arguments = { "-R:-3", "-I:points.001", "-O:out.4d" },
            .out = plain_run_console(),
            .error = zone_warning,
            .output_file = worked_example_output },
        { .name = "default output file",
            .arguments = { "-I:points.*" },
            .out = plain_run_console("points.001", "Vorlan.Dat"),
            .error = zone_warning,
            .output_file = worked_example_output,
            .output_name = "Vorlan.Dat" },
        { .name = "pattern with a directory",
            .arguments = { "-I:lists/POINTS.*", "-O:out.4d" },
            .files = { { "lists/points.001", worked_example_input } },
            .out = plain_run_console("lists/points.001"),
            .error = zone_warning,
            .output_file = worked_example_output },
        { .name = "negative region",
            .arguments = { "-I:points.001", "-N:nodelist.001", "-R:-3", "-O:out.4d" },
            .files = { { "points.001", worked_example_input },
                { "nodelist.001", "Region,-3,Minus\nHost,240,Net\n,100,Boss,Town\n" } },
            .out = nodelist_run_console("nodelist.001", "-3"),
            .error = zone_warning,
            .output_file = crlf(generated_by + ";U Remark\nHost,240,Net\n,100,Boss,Town\n"
                + "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n" + end_line) },
        { .name = "region followed by letters",
            .arguments = { "-I:points.001", "-N:nodelist.001", "-R:24abc", "-O:out.4d" },
            .files = { { "points.001", worked_example_input },
                { "nodelist.001", worked_example_nodelist } },
            .out = nodelist_run_console(),
            .error = zone_warning,
            .output_file = crlf(generated_by + ";U Remark\n"
                + "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\n"
                  ",100,Boss_BBS,Town,John_Doe,49-1-234,300,XA\n"
                  "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
                + end_line) },
    };
    for (auto const& row : cases)
        assert_case(row);
}

// The choice must follow the file time and not the number in the extension: points.001 is two
// hours old and wins over points.002, two days old, and points.003, thirty days old.
TEST(EndToEnd, NewestFileIsChosenByLastWriteTime)
{
    ScopedTempDir directory;
    auto const now = fs::file_time_type::clock::now();
    struct {
        char const* name;
        std::chrono::hours age;
    } const files[] = {
        { "points.003", std::chrono::hours(24 * 30) },
        { "points.001", std::chrono::hours(2) },
        { "points.txt", std::chrono::hours(0) },
        { "points.002", std::chrono::hours(24 * 2) },
    };
    for (auto const& file : files) {
        // Each file holds its own name in a remark, so the written list proves which file was
        // really read, not just which one was announced. The time is set after writing, since
        // writing would move it to the present.
        write_file(directory.path() / file.name, ";U " + std::string(file.name) + "\r\n");
        fs::last_write_time(directory.path() / file.name, now - file.age);
    }
    // A directory that matches the pattern, has a numeric extension and is newer than points.001;
    // it must not be taken for a pointlist.
    fs::create_directory(directory.path() / "points.999");

    auto result = run_program(directory.path(), { "-I:POINTS.*", "-O:out.4d" });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, plain_run_console("points.001"));
    EXPECT_EQ(read_file(directory.path() / "out.4d"), crlf(";U points.001\n" + end_line));
}

// The two names differ and the output is given as a link, so a comparison of names alone would let
// the run overwrite its own input. The last check reads points.001 again to show that it kept its
// content.
TEST(EndToEnd, OutputThroughALinkToTheInputIsRefused)
{
    ScopedTempDir directory;
    write_file(directory.path() / "points.001", worked_example_input);
    // The target is relative and is resolved from the directory the link stands in, so it needs no
    // full path.
    fs::create_symlink("points.001", directory.path() / "link.4d");

    auto result = run_program(directory.path(), { "-I:points.*", "-O:link.4d" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, banner);
    EXPECT_EQ(result.error, "ERROR: output file link.4d is also an input file\n");
    EXPECT_EQ(read_file(directory.path() / "points.001"), worked_example_input);
}

namespace {

// Region 24 with one entry for each keyword. The entries before the Host line belong to the region
// itself and are addressed as 24/5 and 24/7; those behind it belong to net 240.
std::string const keyword_nodelist
    = "Region,24,Region_24,Somewhere,Region_Coordinator,49-1-001,300,XA\r\n"
      ",5,Indep_BBS,Town,Ivo_Ind,49-1-005,300,XA\r\n"
      "Hub,7,Indep_Hub,Town,Hugo_Hub,49-1-007,300,XA\r\n"
      "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\r\n"
      ",100,Boss_BBS,Town,John_Doe,49-1-234,300,XA\r\n"
      "Pvt,101,Private_BBS,Town,Paula_Pvt,-Unpublished-,300,XA\r\n"
      "Hold,102,Held_BBS,Town,Hanna_Hold,49-1-102,300,XA\r\n"
      "Down,103,Down_BBS,Town,Dieter_Down,49-1-103,300,XA\r\n";

// A run over one boss with one point against keyword_nodelist.
Case keyword_case(char const* name, std::string const& boss, std::string const& output_file,
    std::string const& error = "")
{
    // The pointlist has the boss on a Host line and its one point below, with ".1" added to the
    // boss's address: "240/101" gives the point 240/101.1. A zone in boss therefore stands in both
    // lines. Sysop and phone number differ from those in the nodelist, so the expected text shows
    // which list a field came from.
    return { .name = name,
        .arguments = { "-I:points.001", "-N:nodelist.001", "-O:out.4d" },
        .files = { { "points.001",
                       "Host,1," + boss + ",Town,Sysop,49-1-999,300,XA\r\n,1," + boss
                           + ".1,Town,Pia_Point,49-1-998,300,XA\r\n" },
            { "nodelist.001", keyword_nodelist } },
        .out = nodelist_run_console(),
        .error = error,
        .output_file = crlf(output_file + end_line) };
}

}

// A boss is found whether its nodelist line has no keyword or Hub, Pvt or Hold, and the keyword is
// left out of the written line: "Pvt,101,Private_BBS" becomes ",101,Private_BBS". Down is the
// exception and counts as not found.
TEST(EndToEnd, BossesOfEveryNodelistKeywordThatTakesMail)
{
    // A boss directly under a region has no net of its own, so the Region line is written as its
    // Host line, with the keyword replaced and the other fields kept.
    std::string const region_host
        = "Host,24,Region_24,Somewhere,Region_Coordinator,49-1-001,300,XA\n";
    std::string const net_host = "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\n";
    // The zone in "2:24/7" is dropped from the boss and from its point, but the warning comes
    // once, for the boss. For the Down boss neither the boss nor its point is written; a remark
    // quotes the first 30 characters of the pointlist line, here up to "49-1", and the exit status
    // stays 0.
    Case const cases[] = {
        keyword_case("region independent", "24/5",
            region_host + ",5,Indep_BBS,Town,Ivo_Ind,49-1-005,300,XA\n"
                + "Point,1,24/5.1,Town,Pia_Point,49-1-998,300,XA\n"),
        keyword_case("Hub independent", "2:24/7",
            region_host + ",7,Indep_Hub,Town,Hugo_Hub,49-1-007,300,XA\n"
                + "Point,1,24/7.1,Town,Pia_Point,49-1-998,300,XA\n",
            "WARNING: 24/7 has a zone number in the address (zone number skipped)\n"),
        keyword_case("Pvt boss", "240/101",
            net_host + ",101,Private_BBS,Town,Paula_Pvt,-Unpublished-,300,XA\n"
                + "Point,1,240/101.1,Town,Pia_Point,49-1-998,300,XA\n"),
        keyword_case("Hold boss", "240/102",
            net_host + ",102,Held_BBS,Town,Hanna_Hold,49-1-102,300,XA\n"
                + "Point,1,240/102.1,Town,Pia_Point,49-1-998,300,XA\n"),
        keyword_case("Down boss", "240/103",
            ";E --- Not found in Nodelist: 'Host,1,240/103,Town,Sysop,49-1...'\n",
            "ERROR: No entry in Nodelist for Node 240/103 - skipped.\n"),
    };
    for (auto const& row : cases)
        assert_case(row);
}

namespace {

// Region 50 stands in zone 2 and again in zone 3, each with a boss 5020/1.
std::string const world_nodelist = "Zone,2,Europe,Somewhere,Coordinator,-Unpublished-,300\r\n"
                                   "Region,50,East_2,Somewhere,Coordinator,-Unpublished-,300\r\n"
                                   "Host,5020,Net_2,City,Host_2,7-0,300\r\n"
                                   ",1,Boss_zone_2,Town,Sysop_2,7-1,300\r\n"
                                   "Zone,3,Pacific,Somewhere,Coordinator,-Unpublished-,300\r\n"
                                   "Region,50,East_3,Somewhere,Coordinator,-Unpublished-,300\r\n"
                                   "Host,5020,Net_3,City,Host_3,7-0,300\r\n"
                                   ",1,Boss_zone_3,Town,Sysop_3,7-1,300\r\n";
// The address 5020/1 carries no zone, so the pointlist fits both halves of world_nodelist and only
// the options decide which boss is meant.
std::string const world_points = "Host,1,5020/1,Town,Sysop,7-1,300\r\n"
                                 ",1,5020/1.1,Town,Pia_Point,7-2,300\r\n";

// A run over the worked example, or over world_points with `nodelist`.
Case form_case(char const* name, std::vector<std::string> const& options,
    std::string const& form_line, std::string const& output_file, std::string const& nodelist = "")
{
    std::vector<std::string> arguments { "-I:points.001", "-O:out.4d" };
    // The options follow -I and -O but come before -N, so a form or zone is accepted before the
    // nodelist is named.
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::string const start = echo + form_line;
    if (nodelist.empty())
        return { .name = name,
            .arguments = arguments,
            .out = start + "\nProcessing pointlist...\n\nFinished.\n",
            .error = zone_warning,
            .output_file = crlf(generated_by + ";U Remark\n" + output_file + end_line) };
    arguments.push_back("-N:nodelist.001");
    return { .name = name,
        .arguments = arguments,
        .files = { { "points.001", world_points }, { "nodelist.001", nodelist } },
        .out = start
            + "Nodelist..: nodelist.001\nRegion....: 50\n\nProcessing nodelist to get the nodes' "
              "names...\n\nProcessing pointlist...\n\nFinished.\n",
        .output_file = crlf(output_file + end_line) };
}

}

// The three forms differ in how they write the boss and its points. The point form has Host and
// boss lines; the boss and poss forms have a single line "Boss,2:240/100" with the zone in it.
// Point lines start with "Point,1," in the point and poss forms, but with ",1," in the boss form.
TEST(EndToEnd, ListForms)
{
    std::string const point = "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n";
    // The last of several --form or --zone options counts, so --zone=9 leaves no trace once
    // --zone=2 follows. Without --zone the first Region,50 line decides, and the zone is that of
    // the Zone line before it, 2. With --zone=3 the search goes on to the second region 50: the
    // boss then reads 3:5020/1, and in the point form, which shows no zone, the choice is visible
    // in the names Net_3 and Boss_zone_3. Leading zeros don't count against the length of the
    // number, so 0000003 is 3.
    Case const cases[] = {
        form_case("point form named", { "--form=point" }, "",
            "Host,240/100,240/100,Town,John_Doe,49-1-234,300,XA\n"
            ",100,240/100,Town,John_Doe,49-1-234,300,XA\n"
                + point),
        form_case("boss form", { "--form=boss", "--zone=2" }, "Form......: boss, zone 2\n",
            "Boss,2:240/100\n,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"),
        form_case("poss form, the last option wins",
            { "--zone=9", "--form=boss", "--form=poss", "--zone=2" }, "Form......: poss, zone 2\n",
            "Boss,2:240/100\n" + point),
        form_case("zone 2's region 50 by the first Region line", { "-R:50", "--form=boss" },
            "Form......: boss, zone of the region in the nodelist\n",
            "Boss,2:5020/1\n,1,5020/1.1,Town,Pia_Point,7-2,300\n", world_nodelist),
        form_case("zone 3's region 50", { "-R:50", "--form=poss", "--zone=3" },
            "Form......: poss, zone 3\n",
            "Boss,3:5020/1\nPoint,1,5020/1.1,Town,Pia_Point,7-2,300\n", world_nodelist),
        form_case("a zone with leading zeros", { "-R:50", "--form=poss", "--zone=0000003" },
            "Form......: poss, zone 3\n",
            "Boss,3:5020/1\nPoint,1,5020/1.1,Town,Pia_Point,7-2,300\n", world_nodelist),
        form_case("zone 3's region 50 in the point form", { "-R:50", "--zone=3" }, "",
            "Host,5020,Net_3,City,Host_3,7-0,300\n,1,Boss_zone_3,Town,Sysop_3,7-1,300\n"
            "Point,1,5020/1.1,Town,Pia_Point,7-2,300\n",
            world_nodelist),
    };
    for (auto const& row : cases)
        assert_case(row);
}

namespace {

// Region 54 is the last of zone 2; behind the Zone line of zone 3 stands a
// net of zone 3 with a node 543/20, which zone 2 does not have.
std::string const zone_end_nodelist
    = "Zone,2,Europe,Somewhere,Coordinator,-Unpublished-,300\r\n"
      "Region,54,Last_2,Somewhere,Coordinator,-Unpublished-,300\r\n"
      "Host,5400,Net_5400,City,Host_5400,7-0,300\r\n"
      ",1,Boss_5400,Town,Sysop_5400,7-1,300\r\n"
      "Zone,3,Australia_NZ_PNG,Somewhere,Coordinator,-Unpublished-,300\r\n"
      "Host,543,Net_543_zone_3,City,Host_543,7-0,300\r\n"
      ",20,Node_20_zone_3,Town,Sysop_20,7-20,300\r\n"
      "Region,50,East_3,Somewhere,Coordinator,-Unpublished-,300\r\n";
// One boss on each side of the Zone line. 543/20 comes first here although it stands last in the
// nodelist, so the expected lists also show that the output follows the order of the pointlist.
std::string const zone_end_points = "Host,1,543/20,Town,Sysop_20,7-20,300\r\n"
                                    ",1,543/20.1,Town,Pia_Point,7-21,300\r\n"
                                    "Host,1,5400/1,Town,Sysop_5400,7-1,300\r\n"
                                    ",1,5400/1.1,Town,Pia_Point,7-2,300\r\n";
std::string const zone_end_scan = "Nodelist..: nodelist.001\nRegion....: 54\n\n"
                                  "Processing nodelist to get the nodes' names...\n\n"
                                  "Processing pointlist...\n\nFinished.\n";
// The report counts the Zone lines and then quotes each with file, line number and its first 30
// characters, which cuts "Somewhere" to "Somewh".
std::string const zone_line_named
    = "Zone line inside the region: 1\n"
      "nodelist.001 line 5: Zone line inside the region: 'Zone,3,Australia_NZ_PNG,Somewh'\n";

// The counts that are zero in this test are fixed here; the caller passes the lines for bosses and
// points, in the order the program prints them.
std::string zone_end_report(std::string const& bosses_and_points)
{
    return "Report:\n" + bosses_and_points
        + "points dropped, no boss: 0\npoints dropped, of a dropped boss: 0\n"
          "lines dropped, not an entry: 0\nentries of kind E: 0\n";
}

}

// Where the run knows the zone (a boss or poss form, --zone) the region ends
// at the next Zone line; the point form without --zone keeps the old rule
// and --report names the Zone line inside the region.
TEST(EndToEnd, RegionEndsWithItsZoneWhenTheZoneIsKnown)
{
    // The same two lists serve all four rows, so a difference in the results can only come from
    // the options.
    Files const files { { "points.001", zone_end_points }, { "nodelist.001", zone_end_nodelist } };
    // Within this test the name hides the function run, which assert_case still uses.
    std::vector<std::string> const run { "-I:points.001", "-O:out.4d", "-N:nodelist.001", "-R:54" };
    // Works on a copy, so the options of one row don't carry over into the next.
    auto with = [&](std::vector<std::string> options) {
        std::vector<std::string> arguments = run;
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    };
    std::string const dropped_boss
        = ";E --- Not found in Nodelist: 'Host,1,543/20,Town,Sysop_20,7-...'\n";
    std::string const point_form_list = "Host,543,Net_543_zone_3,City,Host_543,7-0,300\n"
                                        ",20,Node_20_zone_3,Town,Sysop_20,7-20,300\n"
                                        "Point,1,543/20.1,Town,Pia_Point,7-21,300\n"
                                        "Host,5400,Net_5400,City,Host_5400,7-0,300\n"
                                        ",1,Boss_5400,Town,Sysop_5400,7-1,300\n"
                                        "Point,1,5400/1.1,Town,Pia_Point,7-2,300\n";
    std::string const point_form_report = zone_end_report(
        "bosses written: 2\nbosses dropped, not in the nodelist region: 0\nbosses dropped, listed "
        "there as Down: 0\nbosses dropped, address unreadable: 0\npoints written: 2\n");
    Case const cases[] = {
        { .name = "boss form",
            .arguments = with({ "--form=boss" }),
            .files = files,
            .out = echo + "Form......: boss, zone of the region in the nodelist\n" + zone_end_scan,
            .error = "ERROR: No entry in Nodelist for Node 543/20 - skipped.\n",
            .output_file = crlf(
                dropped_boss + "Boss,2:5400/1\n,1,5400/1.1,Town,Pia_Point,7-2,300\n" + end_line) },
        { .name = "point form",
            .arguments = run,
            .files = files,
            .out = echo + zone_end_scan,
            .output_file = crlf(point_form_list + end_line) },
        { .name = "point form with --report",
            .arguments = with({ "--report" }),
            .files = files,
            .out = echo + zone_end_scan,
            .error = point_form_report + zone_line_named,
            .output_file = crlf(point_form_list + end_line) },
        { .name = "point form with --strict",
            .arguments = with({ "--strict" }),
            .files = files,
            .out = echo + zone_end_scan,
            .status = 2,
            .output_file = crlf(point_form_list + end_line) },
    };
    for (auto const& row : cases)
        assert_case(row);
}

// In the real world nodelist zone 2 has no node 543/20, zone 3 has: a boss
// form run over region 54 of zone 2 drops it, and the point form still finds
// it behind the Zone line and, with --report, names that line.
TEST(EndToEnd, RealRegionEndsWithItsZone)
{
    std::filesystem::path const real
        = std::filesystem::path(VORLAN_SOURCE_DIR) / ".." / "shared" / "realdata" / "NODELIST.362";
    // The list is too special to be required, so a machine without it skips the test instead of
    // failing.
    if (!std::filesystem::exists(real))
        GTEST_SKIP() << "NODELIST.362 is not on this machine";
    ScopedTempDir directory;
    write_file(directory.path() / "points.001",
        "Host,1,543/20,Town,Sysop,7-20,300\r\n,1,543/20.1,Town,Pia_Point,7-21,300\r\n");
    // canonical turns the path into an absolute one without "..", as a relative target would be
    // looked up from the temporary directory. The link keeps the name NODELIST.362, which the
    // messages below quote.
    std::filesystem::create_symlink(
        std::filesystem::canonical(real), directory.path() / "NODELIST.362");
    std::vector<std::string> const arguments { "-I:points.001", "-N:NODELIST.362", "-R:54",
        "-O:out.4d" };
    std::vector<std::string> boss = arguments;
    boss.push_back("--form=boss");
    RunResult result = run_program(directory.path(), boss);
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.error, "ERROR: No entry in Nodelist for Node 543/20 - skipped.\n");
    // The remark about the dropped boss quotes a Host line, so "Boss," can only appear in the file
    // if a boss was written.
    EXPECT_EQ(read_file(directory.path() / "out.4d").find("Boss,"), std::string::npos);

    std::vector<std::string> point = arguments;
    point.push_back("--report");
    result = run_program(directory.path(), point);
    EXPECT_EQ(result.status, 0) << result.error;
    // Only the end of the report is compared, since the Zone line comes last in it. The line
    // number belongs to this very nodelist; another copy with lines added or removed would need a
    // new number.
    EXPECT_TRUE(result.error.ends_with("NODELIST.362 line 31300: Zone line inside the region: "
                                       "'Zone,3,Australia_NZ_PNG,Doveto'\n"))
        << result.error;
    EXPECT_NE(read_file(directory.path() / "out.4d").find("Point,1,543/20.1"), std::string::npos);
}

// A run that uses the zone reads Zone lines in decimal; one whose zone-giving
// Zone line names no zone stops with the line it read.
TEST(EndToEnd, ZoneLinesAreReadAsWrittenWhereTheZoneIsUsed)
{
    auto nodelist = [](std::string const& zone_line) {
        return zone_line
            + "\r\nRegion,50,East,Somewhere,Coordinator,-Unpublished-,300\r\n"
              "Host,5020,Net,City,Host,7-0,300\r\n,1,Boss,Town,Sysop,7-1,300\r\n";
    };
    std::vector<std::string> const arguments { "-I:points.001", "-O:out.4d", "-N:nodelist.001",
        "-R:50", "--form=boss" };
    // Ends with the nodelist step, where the failing rows stop. The row that succeeds adds the
    // pointlist step and "Finished." to it.
    std::string const form_echo = echo + "Form......: boss, zone of the region in the nodelist\n"
        + "Nodelist..: nodelist.001\nRegion....: 50\n\n"
          "Processing nodelist to get the nodes' names...\n";
    std::vector<Case> cases;
    // Zone,010 must give 10; a reader that took the leading zero as a sign of octal would give 8.
    cases.push_back({ .name = "Zone,010 is zone 10",
        .arguments = arguments,
        .files = { { "points.001", world_points }, { "nodelist.001", nodelist("Zone,010,Ten") } },
        .out = form_echo + "\nProcessing pointlist...\n\nFinished.\n",
        .output_file = crlf("Boss,10:5020/1\n,1,5020/1.1,Town,Pia_Point,7-2,300\n" + end_line) });
    // Two values outside the range 1 to 32767 on the low side, one above it, a word, and a
    // hexadecimal number, which must not be read as 0 or 16.
    for (std::string zone_line : { "Zone,65535,Too_high_for_a_zone_number_here", "Zone,0,None",
             "Zone,-1,Below", "Zone,junk,Name", "Zone,0x10,Hex" }) {
        // out.4d exists beforehand with old_list, and the same text is expected afterwards: the
        // run has to fail before it touches the output. The message quotes at most 30 characters,
        // so the long line ends in "Too_high_for_a_zone" and the short ones appear whole.
        cases.push_back({ .name = "a Zone line that gives no zone",
            .arguments = arguments,
            .files = { { "points.001", world_points }, { "nodelist.001", nodelist(zone_line) },
                { "out.4d", old_list } },
            .out = form_echo,
            .error = "ERROR: nodelist.001 line 1: the Zone line before region 50 gives no zone "
                     "from 1 to 32767: '"
                + zone_line.substr(0, 30) + "'\n",
            .status = 1,
            .output_file = old_list });
    }
    for (auto const& row : cases) {
        // The failing rows share one name, so the nodelist text is added to tell them apart in a
        // failure message.
        SCOPED_TRACE(row.files.at("nodelist.001"));
        assert_case(row);
    }
}

TEST(EndToEnd, ListFormErrorsLeaveTheOutputAsItWas)
{
    // out.4d is among the input files, so refused expects its old content after the run, not its
    // absence.
    Files const files { { "points.001", world_points }, { "out.4d", old_list },
        { "nodelist.001", world_nodelist } };
    std::vector<Case> cases;
    // The values of the long options are read strictly, unlike -R: "3a" is refused here while
    // "-R:24abc" passes. Form names must match in case and in full. For the zone, 0 and 32768 lie
    // just outside the range, signs are refused even in front of a valid 3, and the last value is
    // too large for 32 bits, so it must not wrap round into the range.
    for (char const* argument : { "--form=", "--form", "--form=Boss", "--form=points",
             "--zone=", "--zone=0", "--zone=32768", "--zone=-3", "--zone=+3", "--zone=3a",
             "--zone=0x3", "--zone=99999999999" })
        cases.push_back(
            refused(argument, { "-I:points.001", "-O:out.4d", "-N:nodelist.001", argument },
                illegal_parameter(argument), files));
    // No list needs to be read to know that the zone is missing, so this comes before the echo and
    // refused fits.
    cases.push_back(refused("boss form without a zone or a nodelist",
        { "--form=boss", "-I:points.001", "-O:out.4d" },
        "ERROR: --form=boss needs a zone: give it with --zone=N\n", files));
    std::string const scan_echo = "Nodelist..: nodelist.001\nRegion....: 50\n\n"
                                  "Processing nodelist to get the nodes' names...\n";
    // This row and the next fail while the nodelist is being read, after the echo and the first
    // progress line are out. refused expects just the banner, so they are written in full. Zone 4
    // doesn't occur in world_nodelist, and region 50 of zone 2 or 3 must not be taken in its
    // place.
    cases.push_back({ .name = "a zone without the region",
        .arguments = { "-I:points.001", "-O:out.4d", "-N:nodelist.001", "-R:50", "--zone=4" },
        .files = files,
        .out = echo + scan_echo,
        .error = "ERROR: selected region 50 not found in nodelist.001\n"
                 "ERROR: not enough memory for nodelist processing\n",
        .status = 1,
        .output_file = old_list });
    // A list that starts with its Region line has no zone to offer. The form needs one, so the run
    // asks for --zone and doesn't assume a number.
    cases.push_back({ .name = "a regional segment without a Zone line",
        .arguments = { "-I:points.001", "-O:out.4d", "-N:nodelist.001", "-R:50", "--form=poss" },
        .files = { { "points.001", world_points }, { "out.4d", old_list },
            { "nodelist.001", "Region,50,East\r\nHost,5020,Net,City,Host,7-0,300\r\n" } },
        .out = echo + "Form......: poss, zone of the region in the nodelist\n" + scan_echo,
        .error = "ERROR: no Zone line stands before region 50 in nodelist.001: give the zone "
                 "with --zone=N\n",
        .status = 1,
        .output_file = old_list });
    for (auto const& row : cases)
        assert_case(row);
}

// A list sent to standard output comes out alone: the banner, the echo and
// the progress go to standard error with the messages.
TEST(EndToEnd, ListOnStandardOutputComesOutAlone)
{
    ScopedTempDir directory;
    write_file(directory.path() / "points.001", worked_example_input);
    // This is the file start_in opens as the child's standard output. Giving its path to -O makes
    // the list and standard output the same file under an ordinary name, which the program has to
    // notice.
    std::string console_file = console_out_path(directory.path()).string();
    if (windows_target()) {
        // A Windows program gets the path with a drive and backslashes: /tmp/a.out becomes
        // Z:\tmp\a.out.
        console_file = "Z:" + console_file;
        std::replace(console_file.begin(), console_file.end(), '/', '\\');
    }
    std::vector<std::string> outputs = { console_file };
    // These two names exist on Unix only and lead to whatever descriptor 1 is.
    if (!windows_target())
        outputs.insert(outputs.end(), { "/dev/stdout", "/dev/fd/1" });
    for (std::string const& output : outputs) {
        SCOPED_TRACE(output);
        auto result = run_program(directory.path(), { "-I:points.001", "-O:" + output });
        EXPECT_EQ(result.status, 0);
        // The native bytes are compared because console_text would turn CR LF into LF for a
        // Windows program, and the list must keep its CR LF.
        EXPECT_EQ(result.native_out, worked_example_output);
        std::string const console = plain_run_console("points.001", output);
        // The last 10 characters are "Finished.\n". They are cut off and put back behind the
        // warning, since both texts now share one stream and the warning comes out before the end
        // of the run.
        EXPECT_EQ(
            result.error, console.substr(0, console.size() - 10) + zone_warning + "Finished.\n");
    }
    // The null device is no standard output, even where standard output is it.
    if (!windows_target()) {
        int null_device = open("/dev/null", O_WRONLY);
        // Standard output and the list are the same device here. Had the program treated that as a
        // list on standard output, the banner and progress would show up on standard error; the
        // check below expects the warning alone.
        auto result = run_in(directory.path(),
            { .arguments = { "-I:points.001", "-O:/dev/null" }, .out_descriptor = null_device });
        close(null_device);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.error, zone_warning);
    }
}

// A CR byte is dropped wherever it stands, without a word: a list with a CR
// inside a line gives the console, list and status of the same list without
// it, and one whose line ends are CR alone reads as one long line.
TEST(EndToEnd, ACrInsideALineIsDroppedSilently)
{
    // Built from pieces: g++ 12 warns of overlaps that insert() can't have.
    auto with_cr_inside = [](std::string const& text) {
        // One CR goes directly behind the first comma and one into the middle of the first "Town",
        // giving "To\rwn". The first comma has to stand before that word, or the length town -
        // comma would wrap round.
        size_t const town = text.find("Town") + 2;
        size_t const comma = text.find(',') + 1;
        return text.substr(0, comma) + "\r" + text.substr(comma, town - comma) + "\r"
            + text.substr(town);
    };
    auto cr_alone = [](std::string text) {
        // The text has CR LF line ends, so removing the LF leaves CR alone between the lines.
        std::erase(text, '\n');
        return text;
    };
    struct {
        char const* name;
        std::vector<std::string> arguments;
        Files with_cr;
        Files without_cr;
    } const cases[] = {
        { "pointlist", { "-I:points.001", "-O:out.4d" },
            { { "points.001", with_cr_inside(worked_example_input) } },
            { { "points.001", worked_example_input } } },
        { "nodelist", { "-I:points.001", "-N:nodelist.001", "-O:out.4d" },
            { { "points.001", worked_example_input },
                { "nodelist.001", with_cr_inside(worked_example_nodelist) } },
            { { "points.001", worked_example_input },
                { "nodelist.001", worked_example_nodelist } } },
    };
    // Each list is run with and without the CR bytes and the two runs are compared with each
    // other, so no expected text is needed. at() throws if a run wrote no list, which fails the
    // test too.
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        auto with_cr = run(row.arguments, row.with_cr);
        auto without_cr = run(row.arguments, row.without_cr);
        EXPECT_EQ(with_cr->result.out, without_cr->result.out);
        EXPECT_EQ(with_cr->result.error, without_cr->result.error);
        EXPECT_EQ(with_cr->result.status, without_cr->result.status);
        EXPECT_EQ(with_cr->files_after.at("out.4d"), without_cr->files_after.at("out.4d"));
    }

    // Without an LF the whole pointlist is a single line, so no boss or point is found and none is
    // reported; the list has only its first and last lines. In the nodelist the Region line no
    // longer starts a line, so region 24 isn't found, the run ends with status 1, and out.4d must
    // not exist.
    Case const alone[] = {
        { .name = "pointlist of CR line ends",
            .files = { { "points.001", cr_alone(worked_example_input) } },
            .out = plain_run_console(),
            .output_file = crlf(generated_by + end_line) },
        { .name = "nodelist of CR line ends",
            .arguments = { "-I:points.001", "-N:nodelist.001", "-O:out.4d" },
            .files = { { "points.001", worked_example_input },
                { "nodelist.001", cr_alone(worked_example_nodelist) } },
            .out = echo
                + "Nodelist..: nodelist.001\n"
                  "Region....: 24\n\nProcessing nodelist to get the nodes' names...\n",
            .error = "ERROR: selected region 24 not found in nodelist.001\n"
                     "ERROR: not enough memory for nodelist processing\n",
            .status = 1 },
    };
    for (auto const& row : alone)
        assert_case(row);
}
