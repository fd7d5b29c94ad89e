// SPDX-License-Identifier: MIT
// --report and --strict: what a pass dropped or wrote with a doubt, and the
// exit status a nightly script acts on.

#include "end_to_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the program over one small list in which most lines carry a flaw, and over a few clean or
// empty ones, and compares console text, exit status and output file with the expected text. The
// table of planted lines feeds both the input and the part of the report that names lines, while
// the totals, the error text and the output are written out by hand. planted_case joins these into
// one Case, which the tests then adjust for their options. The strings are built at start-up in
// the order they stand in, so each has to stay below the ones it uses.
std::string const report_nodelist
    = "Region,24,Region_24,Somewhere,Region_Coordinator,49-1-001,300,XA\r\n"
      "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\r\n"
      ",100,Boss_BBS,Town,John_Doe,49-1-234,300,XA\r\n"
      ",101,Other_BBS,Town,Otto_Other,49-1-101,300,XA\r\n"
      "Down,103,Down_BBS,Town,Dieter_Down,49-1-103,300,XA\r\n"
      "Host,250,Far_Net,City,Far_Sysop,49-1-250,300,XA\r\n"
      ",102,Far_BBS,Town,Fred_Far,49-1-102,300,XA\r\n";

// One line of the 3d list and the report lines it must produce, by kind and
// quote; the line number is its place in the list.
struct Planted {
    // Held without its line end, which planted_list adds. A CR inside it is part of the text.
    std::string line;
    // In the order the report gives them for that line. An empty list means that the report must
    // not name the line, as for the blank one in row 10.
    std::vector<std::string> kinds;
};

// 3 + 1100 = 1103 characters, 79 above the limit of 1024, so the line must come out cut, with 1021
// of its x left.
std::string const long_comment = ";U " + std::string(1100, 'x');

Planted const planted[] = {
    { ";A Test list", { "comment line dropped by the rules" } },
    { ",7,240/100.7,Town,Early_Point,49-1-977,300,XA",
        { "point before the first Host line", "point address names another listed node" } },
    { "Host,99,2:240/100,Town,John_Doe,49-1-234,300,XA", {} },
    { ",1,240/100.1,Town,Jim_Point,49-1-999,300,XA", {} },
    { ",1,240/100.1,Town,Jim_Twice,49-1-998,300,XA", { "duplicate point number" } },
    { ",0,240/100.0,Town,Zero_Point,49-1-990,300,XA", { "point number 0" } },
    { "Pvt,2,240/100.2,Town,Pvt_Point,49-1-992,300,XA", { "keyword point line" } },
    { " ,3,240/100.3,Town,Blank_Point,49-1-993,300,XA", { "leading blank" } },
    { "Zone,2,Europe", { "not an entry" } },
    { " \t ", {} },
    { "host,1,250/102,Town,Fred_Far,49-1-102,300,XA", { "Host line in other letters" } },
    { ",4,250/102.4,Town,Far_Point,49-1-994,300,XA",
        { "point address names another listed node" } },
    { "Host,1,240/103,Town,Dieter_Down,49-1-103,300,XA", { "boss listed as Down" } },
    { ",1,240/103.1,Town,Down_Point,49-1-995,300,XA", { "point of a dropped boss" } },
    { "Host,1,240/104,Town,Gone_Sysop,49-1-104,300,XA", { "boss not in the nodelist region" } },
    { ",1,240/104.1,Town,Gone_Point,49-1-996,300,XA", { "point of a dropped boss" } },
    { "Host,1,240/101,Town,Otto_Other,49-1-101,300,XA", {} },
    { ",2,250/999.2,Town,Lost_Point,49-1-997,300,XA", { "point without a boss" } },
    { ",3,240/777.3,Town,Near_Point,49-1-977,300,XA", { "point address names another node" } },
    { "Host,1,abc,Town,Bad_Sysop,49-1-105,300,XA", { "invalid address" } },
    { ",1,240/105.1,Town,Bad_Point,49-1-998,300,XA", { "point of a dropped boss" } },
    { "Host,2,240/100,Town,John_Again,49-1-234,300,XA", { "boss given twice" } },
    { ";S Header", { "comment line dropped by the rules" } },
    { long_comment, { "line cut after 1024 characters" } },
    { ";U lone\rCR", { "CR without LF" } },
};

// Each row gets a CRLF, the last one too, so row n of the table is line n of the file.
std::string planted_list()
{
    std::string text;
    for (Planted const& row : planted)
        text += row.line + "\r\n";
    return text;
}

// The lines the report names, in the order of the list.
std::string named_lines()
{
    std::string text;
    int line_number = 0;
    for (Planted const& row : planted) {
        ++line_number;
        // The report quotes thirty characters and adds no dots, unlike the messages in
        // planted_errors. A shorter line is quoted whole, since substr stops at the end of the
        // text.
        std::string quote = row.line.substr(0, 30);
        // The report leaves a CR out of its quote, so the last row is shown as ';U loneCR'. Keep
        // rows with a CR shorter than thirty characters: the program still fills the quote up to
        // thirty without the CR, as NamesTheNodelistsLines expects, while here the cut comes
        // first.
        std::erase(quote, '\r');
        // Row 2 has two kinds and so gives two report lines with the same number and quote.
        for (std::string const& kind : row.kinds)
            text += "line " + std::to_string(line_number) + ": " + kind + ": '" + quote + "'\n";
    }
    return text;
}

// These messages come with or without --report, in the order of the list. A boss listed as Down
// and one that is not listed share the same wording here; the report is what tells them apart. The
// other flaws, such as the duplicate point or the lone CR, are silent without --report.
std::string const planted_errors = zone_warning
    + "ERROR: No entry in Nodelist for Node 240/103 - skipped.\n"
      "ERROR: No entry in Nodelist for Node 240/104 - skipped.\n"
      "ERROR:   Point has no boss ',2,250/999.2,Town,Lost_Point,4...' (point skipped)\n"
      "ERROR:   Invalid Address 'Host,1,abc,Town,Bad_Sysop,49-1...' (node skipped)\n"
      "WARNING: line 24 of points.001 cut after 1024 characters\n";

// Nine totals come first, then a count for each kind found, then the named lines. The numbers
// follow from the planted rows: the six points written are 7, 1 twice, 0, 4 and 3, and the four
// lines that are not an entry begin with Pvt, a blank, Zone and host. The four entries of kind E
// are the three dropped bosses and the point without a boss. The call to named_lines reads the
// table during start-up, so the table must be defined above this string.
std::string const planted_report = "Report:\n"
                                   "bosses written: 3\n"
                                   "bosses dropped, not in the nodelist region: 1\n"
                                   "bosses dropped, listed there as Down: 1\n"
                                   "bosses dropped, address unreadable: 1\n"
                                   "points written: 6\n"
                                   "points dropped, no boss: 1\n"
                                   "points dropped, of a dropped boss: 3\n"
                                   "lines dropped, not an entry: 4\n"
                                   "entries of kind E: 4\n"
                                   "line cut after 1024 characters: 1\n"
                                   "CR without LF: 1\n"
                                   "invalid address: 1\n"
                                   "boss not in the nodelist region: 1\n"
                                   "boss listed as Down: 1\n"
                                   "boss given twice: 1\n"
                                   "point without a boss: 1\n"
                                   "point of a dropped boss: 3\n"
                                   "keyword point line: 1\n"
                                   "Host line in other letters: 1\n"
                                   "leading blank: 1\n"
                                   "not an entry: 1\n"
                                   "comment line dropped by the rules: 2\n"
                                   "point before the first Host line: 1\n"
                                   "duplicate point number: 1\n"
                                   "point number 0: 1\n"
                                   "point address names another listed node: 2\n"
                                   "point address names another node: 1\n"
    + named_lines();

// Many flaws are reported but leave the point in the list: the one before any boss stands above
// the first Host line, and the second point 1 and point 0 are kept. The Host line of net 240 is
// taken from the nodelist and written once, while boss 240/100, given twice, is written twice. The
// ;A line gives way to generated_by, the ;S line is gone, the long comment keeps 1024 characters
// and the lone CR is taken out.
std::string const planted_output = crlf(generated_by
    + "Point,7,240/100.7,Town,Early_Point,49-1-977,300,XA\n"
      "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\n"
      ",100,Boss_BBS,Town,John_Doe,49-1-234,300,XA\n"
      "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
      "Point,1,240/100.1,Town,Jim_Twice,49-1-998,300,XA\n"
      "Point,0,240/100.0,Town,Zero_Point,49-1-990,300,XA\n"
      "Point,4,250/102.4,Town,Far_Point,49-1-994,300,XA\n"
      ";E --- Not found in Nodelist: 'Host,1,240/103,Town,Dieter_Dow...'\n"
      ";E --- Not found in Nodelist: 'Host,1,240/104,Town,Gone_Sysop...'\n"
      ",101,Other_BBS,Town,Otto_Other,49-1-101,300,XA\n"
      ";E --- Point has no boss: ',2,250/999.2,Town,Lost_Point,4...'\n"
      "Point,3,240/777.3,Town,Near_Point,49-1-977,300,XA\n"
      ";E --- Invalid Address : 'Host,1,abc,Town,Bad_Sysop,49-1...'\n"
      ",100,Boss_BBS,Town,John_Doe,49-1-234,300,XA\n"
    + long_comment.substr(0, 1024) + "\n;U loneCR\n" + end_line);

// Holds what a run without any of the new options must give. Callers add the report text or
// another status on top, so a change here reaches each test that starts from it.
Case planted_case(char const* name, std::vector<std::string> const& options)
{
    Case row { .name = name,
        .arguments = { "-I:points.001", "-N:nodelist.001", "-O:out.4d" },
        .files = { { "points.001", planted_list() }, { "nodelist.001", report_nodelist } },
        .out = nodelist_run_console(),
        .error = planted_errors,
        .output_file = planted_output };
    // The options go behind the file names here, while the case "a clean list, reported" puts
    // --report in front of them, so both places are covered.
    row.arguments.insert(row.arguments.end(), options.begin(), options.end());
    return row;
}

// The worked example without its Zone line, which is no entry.
std::string const clean_list = worked_example_input.substr(0, worked_example_input.find("Zone"));

// With no nodelist there are no names to fill in, so the address 240/100 stands where the net's
// number and the names would be. The ;S line is dropped and the ;U line kept.
std::string const worked_example_output = crlf(generated_by + ";U Remark\n"
    + "Host,240/100,240/100,Town,John_Doe,49-1-234,300,XA\n"
      ",100,240/100,Town,John_Doe,49-1-234,300,XA\n"
      "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
    + end_line);

}

// Adding --report changes the error stream alone. The report follows the ordinary messages, and
// the console text and the output file stay as planted_case has them.
TEST(Report, NamesEachPlantedLineWithItsNumber)
{
    Case row = planted_case("--report", { "--report" });
    row.error += planted_report;
    assert_case(row);
}

// Status 2 marks a run that finished but met something doubtful; 1 marks a failure and wins, as
// the case with region 99 shows: its list has all the planted flaws, yet the run stops at the
// nodelist. Not every message counts. A clean list brings zone_warning and two dropped comment
// lines and still passes. As clean_list ends before the Zone line, that warning can't come from
// there.
TEST(Report, StrictStatus)
{
    Case check = planted_case(
        "--check --strict: the same test, nothing written", { "--check", "--strict" });
    // The console text is spelled out because --check shows "(none, --check)" instead of the name
    // given with -O. The error text stays that of planted_case.
    check.out = banner
        + "Input.....: points.001\nOutput....: (none, --check)\nNodelist..: nodelist.001\n"
          "Region....: 24\n\nProcessing nodelist to get the nodes' names...\n\n"
          "Processing pointlist...\n\nFinished.\n";
    check.status = 2;
    // planted_case has set the text of an output file; the empty optional takes it back, as this
    // run leaves none.
    check.output_file = std::nullopt;

    // Rows that differ from planted_case in a field or two come from lambdas called on the spot,
    // since an array initializer can't hold statements.
    Case const cases[] = {
        planted_case("without the new options the run is as before", {}),
        [] {
            Case row = planted_case("--strict writes the list, says nothing more", { "--strict" });
            // The status is the only difference from the run without options.
            row.status = 2;
            return row;
        }(),
        [] {
            Case row = planted_case("--strict and --report", { "--strict", "--report" });
            // The report is the same text as without --strict, and it again comes after the
            // ordinary messages.
            row.error += planted_report;
            row.status = 2;
            return row;
        }(),
        check,
        { .name = "a clean list",
            .arguments = { "-I:points.001", "-O:out.4d", "--strict" },
            .files = { { "points.001", clean_list } },
            .out = plain_run_console(),
            .error = zone_warning,
            .output_file = worked_example_output },
        { .name = "a clean list, reported",
            .arguments = { "--report", "-I:points.001", "-O:out.4d" },
            .files = { { "points.001", clean_list } },
            .out = plain_run_console(),
            .error = zone_warning
                + "Report:\nbosses written: 1\n"
                  "bosses dropped, not in the nodelist region: 0\n"
                  "bosses dropped, listed there as Down: 0\n"
                  "bosses dropped, address unreadable: 0\n"
                  "points written: 1\npoints dropped, no boss: 0\n"
                  "points dropped, of a dropped boss: 0\n"
                  "lines dropped, not an entry: 0\nentries of kind E: 0\n"
                  "comment line dropped by the rules: 2\n"
                  "line 1: comment line dropped by the rules: ';A Test list'\n"
                  "line 2: comment line dropped by the rules: ';S Header'\n",
            .output_file = worked_example_output },
        { .name = "only an entry of kind E",
            .arguments = { "-I:points.001", "-N:nodelist.001", "-O:out.4d", "--strict" },
            .files = { { "points.001", "Host,1,240/104,Town,Gone\r\n,1,240/104.1,Town,Pia\r\n" },
                { "nodelist.001", report_nodelist } },
            .out = nodelist_run_console(),
            .error = "ERROR: No entry in Nodelist for Node 240/104 - skipped.\n",
            .status = 2,
            .output_file
            = crlf(";E --- Not found in Nodelist: 'Host,1,240/104,Town,Gone...'\n" + end_line) },
        { .name = "a failure still ends with 1",
            .arguments = { "-I:points.001", "-N:nodelist.001", "-R:99", "--strict" },
            .files = { { "points.001", planted_list() }, { "nodelist.001", report_nodelist } },
            .out = banner
                + "Input.....: points.001\nOutput....: Vorlan.Dat\nNodelist..: nodelist.001\n"
                  "Region....: 99\n\nProcessing nodelist to get the nodes' names...\n",
            .error = "ERROR: selected region 99 not found in nodelist.001\n"
                     "ERROR: not enough memory for nodelist processing\n",
            .status = 1,
            .output_name = "Vorlan.Dat" },
    };
    for (auto const& row : cases)
        assert_case(row);
}

// The limit applies to the named lines and not to the counts: all 60 are in the totals, 50 are
// named, and a closing line gives the remaining 10.
TEST(Report, ShowsTheFirstFiftyOfAKind)
{
    std::string list = "Host,1,240/100,Town,John_Doe,49-1-234,300,XA\r\n";
    std::string output = "Host,240/100,240/100,Town,John_Doe,49-1-234,300,XA\n"
                         ",100,240/100,Town,John_Doe,49-1-234,300,XA\n";
    std::string named;
    for (int point = 1; point <= 60; ++point) {
        // The keyword in the first field gets the line dropped, so the output holds the boss
        // alone. At 17 characters or fewer, each line fits whole into the quote of thirty.
        list += "Pvt," + std::to_string(point) + ",240/100." + std::to_string(point) + "\r\n";
        if (point <= 50)
            named += "line " + std::to_string(point + 1) + ": keyword point line: 'Pvt,"
                + std::to_string(point) + ",240/100." + std::to_string(point) + "'\n";
    }
    assert_case({ .name = "60 keyword point lines",
        .arguments = { "-I:points.001", "-O:out.4d", "--report" },
        .files = { { "points.001", list } },
        .out = plain_run_console(),
        .error = "Report:\nbosses written: 1\n"
                 "bosses dropped, not in the nodelist region: 0\n"
                 "bosses dropped, listed there as Down: 0\n"
                 "bosses dropped, address unreadable: 0\n"
                 "points written: 0\npoints dropped, no boss: 0\n"
                 "points dropped, of a dropped boss: 0\n"
                 "lines dropped, not an entry: 60\nentries of kind E: 0\n"
                 "keyword point line: 60\n"
            + named + "keyword point line: 10 more not shown\n",
        .output_file = crlf(output + end_line) });
}

// A list that gives no point entry fails --strict, whatever it holds; the
// report names an empty list by its last line.
TEST(Report, AListWithoutPointsFails)
{
    std::string cr_only = crlf(clean_list);
    // Taking the LF out of each CRLF leaves CR alone, which doesn't end a line for the program.
    // The whole text is then one ;A line that swallows the Host line and the point, so the output
    // is generated_by without any entry.
    std::erase(cr_only, '\n');
    // The nine totals are printed even when they are zero, while a kind appears only when it was
    // found. That is why both reported cases can share this text and add just their own last
    // lines.
    std::string const counts_without_points = "Report:\nbosses written: 0\n"
                                              "bosses dropped, not in the nodelist region: 0\n"
                                              "bosses dropped, listed there as Down: 0\n"
                                              "bosses dropped, address unreadable: 0\n"
                                              "points written: 0\npoints dropped, no boss: 0\n"
                                              "points dropped, of a dropped boss: 0\n"
                                              "lines dropped, not an entry: 0\n"
                                              "entries of kind E: 0\n";
    Case const cases[] = {
        { .name = "an empty list",
            .arguments = { "-I:points.001", "-O:out.4d", "--strict", "--report" },
            .files = { { "points.001", "" } },
            .out = plain_run_console(),
            .error
            = counts_without_points + "no entry in the list: 1\nline 0: no entry in the list: ''\n",
            .status = 2,
            .output_file = crlf(end_line) },
        { .name = "comments only",
            .arguments = { "-I:points.001", "-O:out.4d", "--strict", "--report" },
            .files = { { "points.001", ";U one\r\n;U two\r\n" } },
            .out = plain_run_console(),
            .error
            = counts_without_points + "no entry in the list: 1\nline 2: no entry in the list: ''\n",
            .status = 2,
            .output_file = crlf(";U one\n;U two\n" + end_line) },
        { .name = "line ends of CR alone: one line, cut",
            .arguments = { "-I:points.001", "-O:out.4d", "--strict" },
            .files = { { "points.001", cr_only } },
            .out = plain_run_console(),
            .status = 2,
            .output_file = crlf(generated_by + end_line) },
    };
    for (auto const& row : cases)
        assert_case(row);
}

// --check ends as --strict does, over every kind of list; without either
// a lone CR changes nothing that a run says.
TEST(Report, CheckAndStrictAgree)
{
    // Each list is a shared text or a small change of one. The row with a boss twice appends the
    // clean list's own part from "Host" on, so the boss and its point both come again.
    struct {
        char const* name;
        std::string list;
        // Expected of both runs. Only the clean list gives 0, although one of its lines is
        // dropped.
        int status;
    } const cases[] = {
        { "clean, its first ;S line dropped by the rules", clean_list, 0 },
        { "planted", planted_list(), 2 },
        { "empty", "", 2 },
        { "a Zone line", worked_example_input, 2 },
        { "a lone CR in a comment", ";U a\rb\r\n" + clean_list, 2 },
        { "a boss twice", clean_list + clean_list.substr(clean_list.find("Host")), 2 },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        // Both runs get the same files and the same -O, so the last option is all that differs.
        Files const files = { { "points.001", row.list }, { "nodelist.001", report_nodelist } };
        auto strict = run({ "-I:points.001", "-N:nodelist.001", "-O:out.4d", "--strict" }, files);
        auto check = run({ "-I:points.001", "-N:nodelist.001", "-O:out.4d", "--check" }, files);
        EXPECT_EQ(strict->result.status, row.status);
        EXPECT_EQ(check->result.status, row.status);
        // The console text is not compared, because --check prints another output line there.
        EXPECT_EQ(check->result.error, strict->result.error);
        // The file was asked for with -O, so its absence is the work of --check.
        EXPECT_EQ(check->files_after.count("out.4d"), 0u);
    }
}

// Lines of the nodelist carry its name; its cut line is warned of as ever,
// its lone CR only named.
TEST(Report, NamesTheNodelistsLines)
{
    // A copy, as the shared text is const and other tests need it unchanged. Both searches below
    // must succeed, because insert throws std::out_of_range when given npos.
    std::string nodelist = report_nodelist;
    nodelist.insert(nodelist.find("Host,250"), ";S " + std::string(1100, 'n') + "\r\n");
    nodelist.insert(nodelist.find("Far_Net"), "\r");
    // Nothing is wrong in this list, so the status 2 comes from the nodelist alone.
    std::string const list = "Host,1,240/100,Town,John_Doe,49-1-234,300,XA\r\n"
                             ",1,240/100.1,Town,Jim_Point,49-1-999,300,XA\r\n";
    assert_case({ .name = "a cut line and a lone CR in the nodelist",
        .arguments = { "-I:points.001", "-N:nodelist.001", "-O:out.4d", "--report", "--strict" },
        .files = { { "points.001", list }, { "nodelist.001", nodelist } },
        .out = nodelist_run_console(),
        .error = "WARNING: line 6 of nodelist.001 cut after 1024 characters\n"
                 "Report:\nbosses written: 1\n"
                 "bosses dropped, not in the nodelist region: 0\n"
                 "bosses dropped, listed there as Down: 0\n"
                 "bosses dropped, address unreadable: 0\n"
                 "points written: 1\npoints dropped, no boss: 0\n"
                 "points dropped, of a dropped boss: 0\n"
                 "lines dropped, not an entry: 0\nentries of kind E: 0\n"
                 "line cut after 1024 characters: 1\nCR without LF: 1\n"
                 "nodelist.001 line 6: line cut after 1024 characters: ';S "
            + std::string(27, 'n')
            + "'\n"
              "nodelist.001 line 7: CR without LF: 'Host,250,Far_Net,City,Far_Syso'\n",
        .status = 2,
        .output_file = crlf("Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\n"
                            ",100,Boss_BBS,Town,John_Doe,49-1-234,300,XA\n"
                            "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
            + end_line) });
}
