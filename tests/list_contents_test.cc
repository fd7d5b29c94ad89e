// SPDX-License-Identifier: MIT
// What the pass writes for the lines of a list, and what the point options
// change.

#include "end_to_end.h"

#include <gtest/gtest.h>

#include <string>

// Tests the conversion of small point lists end to end. Each case pairs command-line arguments and
// input files with the console text, error text and output list they must lead to, and goes to
// assert_case. Expected lists are typed with bare LF and passed through crlf(), while input files
// spell out CR LF themselves. The first test covers odd or faulty lines. The later ones cover -P,
// -U and -C, first without a nodelist and then, for -C with -P, with one, and build their input on
// a shared boss line.
TEST(EndToEnd, ListContents)
{
    // Before its CR LF this line has 3 + 1100 = 1103 characters, over the limit of 1024. The
    // expected output keeps ";U " and 1021 x's, which is exactly 1024. The rest is dropped and
    // doesn't turn up as a line of its own.
    std::string long_line = ";U " + std::string(1100, 'x') + "\r\n";
    // Messages quote at most the first 30 characters of a bad line and add dots even when nothing
    // was cut, as in 'Host,1,x...'. A changed input line therefore needs its quote counted again.
    // In the errors row the point 7/7.1 follows the boss 240/100, whose address it doesn't match,
    // so it is reported as having no boss. The accepted boss is written with its nodelist entry,
    // so the name Listed from the point list doesn't appear.
    Case const cases[] = {
        { .name = "empty input",
            .files = { { "points.001", "" } },
            .out = plain_run_console(),
            .output_file = crlf(end_line) },
        { .name = "last line without line end",
            .files = { { "points.001",
                "Host,1,240/100,Town,Boss,1-1,300\r\n,1,240/100.1,Town,Point,1-1,300" } },
            .out = plain_run_console(),
            .output_file
            = crlf("Host,240/100,240/100,Town,Boss,1-1,300\n,100,240/100,Town,Boss,1-1,300\n"
                   "Point,1,240/100.1,Town,Point,1-1,300\n"
                + end_line) },
        { .name = "long line cut",
            .files
            = { { "points.001", ";U short\r\n" + long_line + "Host,1,240/100,T,B,1,3\r\n" } },
            .out = plain_run_console(),
            .error = "WARNING: line 2 of points.001 cut after 1024 characters\n",
            .output_file = crlf(";U short\n;U " + std::string(1021, 'x') + "\n"
                + "Host,240/100,240/100,T,B,1,3\n,100,240/100,T,B,1,3\n" + end_line) },
        { .name = "Ctrl-Z ends the list",
            .files = { { "points.001", ";U kept\r\n\x1a;U gone\r\n" } },
            .out = plain_run_console(),
            .output_file = crlf(";U kept\n" + end_line) },
        { .name = "errors in the list",
            .arguments = { "-I:points.001", "-N:nodelist.001", "-O:out.4d" },
            .files = { { "points.001",
                           "Host,1,x\r\n"
                           "Host,2,240/101,Town,Not_Listed,1-1,300\r\n"
                           "Host,3,240/100,Town,Listed,1-1,300\r\n"
                           ",1,7/7.1,Town,Lost_Point,1-1,300\r\n" },
                { "nodelist.001", worked_example_nodelist } },
            .out = nodelist_run_console(),
            .error
            = "ERROR:   Invalid Address 'Host,1,x...' (node skipped)\n"
              "ERROR: No entry in Nodelist for Node 240/101 - skipped.\n"
              "ERROR:   Point has no boss ',1,7/7.1,Town,Lost_Point,1-1,3...' (point skipped)\n",
            .output_file
            = crlf(";E --- Invalid Address : 'Host,1,x...'\n"
                   ";E --- Not found in Nodelist: 'Host,2,240/101,Town,Not_Listed...'\n"
                   "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\n"
                   ",100,Boss_BBS,Town,John_Doe,49-1-234,300,XA\n"
                   ";E --- Point has no boss: ',1,7/7.1,Town,Lost_Point,1-1,3...'\n"
                + end_line) },
    };
    for (auto const& row : cases)
        assert_case(row);
}

namespace {

// The announcements each end in a line feed, so that a case with two options can join them. Their
// order is the program's and not that of the arguments: with -P given before -U, the text for -U
// still comes first.
std::string const copy_announcement
    = "Flags of the boss will be copied to all points with same phone number.\n";
std::string const unpublished_announcement = "If a point has the same phone number as his boss,\n"
                                             "it will be overwritten with '-Unpublished-'.\n";
std::string const names_announcement
    = "The point addresses will be replaced with the name of the point sysop.\n";
// Expected with -U or -C when no accepted point has a phone other than its boss's. That also holds
// when there are no points at all, as the row "no point accepted" shows.
std::string const same_phone_notice = "Every point has the same phone number as his boss node.\n";

// The file names are fixed here, so a case that uses this must read points.001 and write out.4d.
// An empty `closing` stands for a run that must not print the same-phone notice.
std::string options_console(std::string const& announcements, std::string const& closing)
{
    return plain_run_console("points.001", "out.4d", announcements, closing);
}

// The points in the cases are measured against this phone, 49-1-234, and these flags, 300,XA.
// Changing either changes which points count as having the boss's phone.
std::string const boss_line = "Host,1,240/100,Town,John_Doe,49-1-234,300,XA\r\n";
// One boss line in the input gives two lines in the output. The 1 after Host is not kept: the
// second line takes its number, 100, from the address 240/100. Line ends are bare LF because the
// text still goes through crlf(), which would double a CR already there.
std::string const boss_output = "Host,240/100,240/100,Town,John_Doe,49-1-234,300,XA\n"
                                ",100,240/100,Town,John_Doe,49-1-234,300,XA\n";

}

TEST(EndToEnd, PointOptions)
{
    // Phones must match as a whole: 49-1-23 and 49-1-2345 both differ from 49-1-234, though one is
    // the start of the other. On a match -U ends the line at -Unpublished-, dropping speed and
    // flags, while -C turns 9600,V32 into the boss's 300,XA. In the last row the address 240 has
    // no node part, so that boss is dropped. Its point with 49-9-999 goes without an error of its
    // own and doesn't hold back the same-phone notice.
    Case const cases[] = {
        { .name = "-P alone",
            .arguments = { "-I:points.001", "-O:out.4d", "-P" },
            .files = { { "points.001",
                boss_line + ",1,240/100.1,Town,Sysop Name,49-1-234-56,300,XA\r\n" } },
            .out = options_console(names_announcement, ""),
            .output_file = crlf(boss_output
                + "Point,1,(Sysop Name),Town,Sysop Name,49-1-234-56,300,XA\n" + end_line) },
        { .name = "-U with the boss's phone",
            .arguments = { "-I:points.001", "-O:out.4d", "-U" },
            .files
            = { { "points.001", boss_line + ",1,240/100.1,Town,Jim,49-1-234,300,XA,V34\r\n" } },
            .out = options_console(unpublished_announcement, same_phone_notice),
            .output_file
            = crlf(boss_output + "Point,1,240/100.1,Town,Jim,-Unpublished-\n" + end_line) },
        { .name = "-P with -U",
            .arguments = { "-P", "-I:points.001", "-O:out.4d", "-U" },
            .files = { { "points.001",
                boss_line + ",1,240/100.1,Town,Jim,49-1-234,300,XA\r\n"
                    + ",2,240/100.2,Town,Joe,49-1-999,300,XA\r\n" } },
            .out = options_console(unpublished_announcement + names_announcement, ""),
            .output_file = crlf(boss_output + "Point,1,(Jim),Town,Jim,-Unpublished-\n"
                + "Point,2,(Joe),Town,Joe,49-1-999,300,XA\n" + end_line) },
        { .name = "-C without nodelist",
            .arguments = { "-C", "-I:points.001", "-O:out.4d" },
            .files
            = { { "points.001", boss_line + ",1,240/100.1,Town,Jim,49-1-234,9600,V32\r\n" } },
            .out = options_console(copy_announcement, same_phone_notice),
            .output_file
            = crlf(boss_output + "Point,1,240/100.1,Town,Jim,49-1-234,300,XA\n" + end_line) },
        { .name = "prefix phones differ",
            .arguments = { "-U", "-I:points.001", "-O:out.4d" },
            .files = { { "points.001",
                boss_line + ",1,240/100.1,Town,Short,49-1-23,300,XA\r\n"
                    + ",2,240/100.2,Town,Long,49-1-2345,300,XA\r\n" } },
            .out = options_console(unpublished_announcement, ""),
            .output_file = crlf(boss_output + "Point,1,240/100.1,Town,Short,49-1-23,300,XA\n"
                + "Point,2,240/100.2,Town,Long,49-1-2345,300,XA\n" + end_line) },
        { .name = "no point accepted",
            .arguments = { "-C", "-I:points.001", "-O:out.4d" },
            .files = { { "points.001", boss_line } },
            .out = options_console(copy_announcement, same_phone_notice),
            .output_file = crlf(boss_output + end_line) },
        { .name = "points of a dropped boss are not counted",
            .arguments = { "-U", "-I:points.001", "-O:out.4d" },
            .files = { { "points.001",
                "Host,1,240,Town,Broken,49-1-234,300,XA\r\n"
                ",1,240/1.1,Town,Other_Phone,49-9-999,300,XA\r\n"
                    + boss_line + ",1,240/100.1,Town,Jim,49-1-234,300,XA\r\n" } },
            .out = options_console(unpublished_announcement, same_phone_notice),
            .error = "ERROR:   Invalid Address 'Host,1,240,Town,Broken,49-1-23...' (node "
                     "skipped)\n",
            // The unreadable line wrote no Host line, so the boss gets one.
            .output_file = crlf(";E --- Invalid Address : 'Host,1,240,Town,Broken,49-1-23...'\n"
                                "Host,240/100,240/100,Town,John_Doe,49-1-234,300,XA\n"
                                ",100,240/100,Town,John_Doe,49-1-234,300,XA\n"
                                "Point,1,240/100.1,Town,Jim,-Unpublished-\n"
                + end_line) },
    };
    for (auto const& row : cases)
        assert_case(row);
}

TEST(EndToEnd, CopyBossFlagsFromTheNodelistEntry)
{
    // The entry for 240/100 differs on purpose from the boss line of the point list, 49-1-555 with
    // 9600,CM,XA,V34 against 49-1-234 with 300,XA, so the output shows which of the two was used.
    std::string nodelist = "Region,24,Region\r\n"
                           "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\r\n"
                           ",100,Boss_BBS,Town,John_Doe,49-1-555,9600,CM,XA,V34\r\n"
                           ",101,Other_BBS,Town,Jane_Roe,49-1-777,9600,XA\r\n";
    // Jim has the phone of the list's boss line and Joe that of the nodelist entry. Only Jim gets
    // the copied fields, so the comparison uses the point list's phone while the copied phone,
    // speed and flags come from the nodelist.
    std::string points = boss_line + ",1,240/100.1,Town,Jim,49-1-234,300,XA\r\n"
        + ",2,240/100.2,Town,Joe,49-1-555,300,XA\r\n"
        + "Host,2,240/102,Town,Unlisted,49-1-888,300,XA\r\n"
        + ",1,240/102.1,Town,Lost,49-1-999,300,XA\r\n";
    // Node 240/102 isn't in the nodelist, so its boss is reported once and its point Lost vanishes
    // without a message. Node 240/101 is in the nodelist but not in the point list, and isn't
    // written. No same-phone notice is expected, since Joe's phone differs from that of the list's
    // boss line.
    assert_case({ .name = "boss flags from the nodelist",
        .arguments = { "-I:points.001", "-N:nodelist.001", "-C", "-P", "-O:out.4d" },
        .files = { { "points.001", points }, { "nodelist.001", nodelist } },
        .out = nodelist_run_console("nodelist.001", "24", copy_announcement + names_announcement),
        .error = "ERROR: No entry in Nodelist for Node 240/102 - skipped.\n",
        .output_file = crlf("Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\n"
                            ",100,Boss_BBS,Town,John_Doe,49-1-555,9600,CM,XA,V34\n"
                            "Point,1,(Jim),Town,Jim,49-1-555,9600,CM,XA,V34\n"
                            "Point,2,(Joe),Town,Joe,49-1-555,300,XA\n"
                            ";E --- Not found in Nodelist: 'Host,2,240/102,Town,Unlisted,4...'\n"
            + end_line) });
}
