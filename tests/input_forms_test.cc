// SPDX-License-Identifier: MIT
// Lists read in the Point, Boss and Poss forms (--from): Vorlan's own lists
// read back in their own form give the same bytes, a 3d list through the
// Boss form gives what it gives straight, the keywords of point lines, the
// variants of real lists, and the form told from the first lines.

#include "end_to_end.h"
#include "list_segments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path const examples = fs::path(VORLAN_SOURCE_DIR) / "examples";
// A variable that is set but empty counts as unset, so the folder beside the checkout is used then
// too.
fs::path const realdata = std::getenv("VORLAN_REALDATA") && *std::getenv("VORLAN_REALDATA")
    ? fs::path(std::getenv("VORLAN_REALDATA"))
    : fs::path(VORLAN_SOURCE_DIR) / "../shared/realdata";

// Runs the program in `directory`, failing the test on any status but 0.
void convert(fs::path const& directory, std::vector<std::string> const& arguments)
{
    // The ASSERT below leaves just this function, not the test that called it. After a failed run
    // the caller goes on to its comparisons, which then read an old output file or none, so the
    // first failure reported is the one to look at.
    RunResult result = run_program(directory, arguments);
    ASSERT_EQ(result.status, 0) << result.error;
}

// Appends the pieces one by one (g++ 12 warns wrongly about long chains of
// string concatenation).
void append(std::string& text, std::initializer_list<std::string_view> pieces)
{
    for (std::string_view piece : pieces)
        text += piece;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    // The parts are views into `text`, so the string behind it must outlive them. Empty fields are
    // kept: "a,,b" gives "a", "" and "b", a separator at the end gives an empty last part, and an
    // empty text gives one empty part.
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        size_t end = text.find(separator, start);
        // Without a further separator `end` is npos and `end - start` is a huge count, which
        // substr cuts down to the rest of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// A 3d list of the region's 280 Hub bosses and its first 16 Pvt ones from
// the real nodelist, in ascending net and node order, 1 to 5 points each;
// every third boss address with its zone; with `notes` a comment line after
// every 50th boss and at the end. Empty when the nodelist is missing.
std::string real_bosses_list(fs::path const& nodelist, bool notes = true)
{
    // The callers take an empty result as the sign to skip their test.
    if (!fs::exists(nodelist))
        return {};
    std::string const text = read_file(nodelist);
    // The fields are views into `text` above, which therefore has to stay alive and unchanged
    // until the list is written at the end of this function.
    struct Boss {
        int net;
        int node;
        std::vector<std::string_view> fields;
    };
    std::vector<Boss> bosses;
    bool inside = false;
    // Nodes between the Region line and the first Host line belong to the region itself, so the
    // net starts as the region's number.
    int net = 24;
    int private_bosses = 0;
    for (std::string_view line : split(text, '\n')) {
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        auto fields = split(line, ',');
        // Seven fields are the least a usable line has. The code below relies on it when it reads
        // fields 3 and 5 of a boss without checking again.
        if (line.starts_with(';') || fields.size() < 7)
            continue;
        if (fields[0] == "Region") {
            // The next Region line ends region 24. Without this stop, bosses of later regions
            // would be taken in, and the conversion with -R:24 would drop them again.
            if (inside)
                break;
            inside = fields[1] == "24";
            continue;
        }
        if (!inside)
            continue;
        if (fields[0] == "Host") {
            // A Host line sets the net for the lines after it and is not taken as a boss itself.
            net = std::stoi(std::string(fields[1]));
        } else if (fields[0] == "Hub" || (fields[0] == "Pvt" && private_bosses < 16)) {
            // The comparison adds 1 for a Pvt line and 0 for a Hub line. Once 16 Pvt bosses are
            // in, the condition above turns further ones away, while Hub lines are still taken.
            private_bosses += fields[0] == "Pvt";
            bosses.push_back({ net, std::stoi(std::string(fields[1])), fields });
        }
    }
    // A merge writes its bosses in ascending order, and the merge test compares its result with
    // this list converted whole. Left in nodelist order, where a net's numbers need not ascend,
    // the two could differ although the merge is right.
    std::sort(bosses.begin(), bosses.end(), [](Boss const& left, Boss const& right) {
        return std::tie(left.net, left.node) < std::tie(right.net, right.node);
    });
    std::string list = ";A Real bosses of region 24\r\n;S Made by the test\r\n;U A note\r\n";
    for (size_t i = 0; i < bosses.size(); ++i) {
        Boss const& boss = bosses[i];
        std::string address;
        append(address, { std::to_string(boss.net), "/", std::to_string(boss.node) });
        // A Host line of the 3d list has a made-up net number in its second field and the real
        // address in its third. Boss 0 gets 20001, boss 1 gets 20002, so the numbers are unique
        // and also serve to tell the points apart.
        std::string const fake = std::to_string(20001 + i);
        // Bosses 0, 3, 6 and so on get the address with "2:", the others without, so both
        // spellings are read in one list and have to mean the same boss.
        append(list, { "Host,", fake, ",", i % 3 == 0 ? "2:" : "", address });
        // Copying starts at field 3: keyword, number and name of the nodelist line have been
        // replaced by Host, the made-up net and the address.
        for (size_t field = 3; field < boss.fields.size(); ++field)
            append(list, { ",", boss.fields[field] });
        list += "\r\n";
        // The number of points runs through 1, 3, 5, 2, 4 and starts over: boss 1 has 1 + 7 % 5 =
        // 3 points, boss 2 has 1 + 14 % 5 = 5, boss 5 has 1 + 35 % 5 = 1.
        for (size_t point = 1; point <= 1 + (i * 7) % 5; ++point) {
            std::string const number = std::to_string(point);
            // The sysop name joins the made-up net and the point number, as in Point_20002_3, so
            // no two points of the list share a name and a point put under the wrong boss shows up
            // in a comparison.
            append(list,
                { ",", number, ",", address, ".", number, ",", boss.fields[3], ",Point_", fake, "_",
                    number, "," });
            // The first point repeats the phone field of its boss as the nodelist has it; the
            // others get a number built from the made-up net, such as 49-0-20002-2.
            if (point == 1)
                list += boss.fields[5];
            else
                append(list, { "49-0-", fake, "-", number });
            list += ",9600,XA\r\n";
        }
        // The notes follow bosses 0, 50, 100 and so on, after the boss's last point, so they stand
        // in the middle of the list and have to keep their place when it is read back.
        if (notes && i % 50 == 0)
            append(list, { ";U After boss ", fake, "\r\n" });
    }
    return notes ? list + ";S End of the list\r\n" : list;
}

// One way of making a 4d list. The same options are given when the list is made and when it is
// read back, because the second run has to write the same form for the bytes to be comparable.
struct FormRun {
    char const* name;
    // How the 4d list is made from the 3d list, and read back in its form.
    std::vector<std::string> options;
    // The --from value that names the form the options produce. It has to agree with --form in
    // `options`, where no --form means the point form.
    char const* from;
};

// Each form, with and without the nodelist and with the point options.
std::vector<FormRun> const form_runs {
    { "point form", {}, "point" },
    { "point form, sysop names", { "-P" }, "point" },
    { "point form with the nodelist", { "-N:nodelist" }, "point" },
    { "point form with the nodelist, -U", { "-N:nodelist", "-U" }, "point" },
    { "boss form", { "--form=boss", "--zone=2" }, "boss" },
    { "boss form with the nodelist, -C", { "--form=boss", "-N:nodelist", "-C" }, "boss" },
    { "poss form", { "--form=poss", "--zone=2", "-P" }, "poss" },
    { "poss form with the nodelist and a header", { "--form=poss", "-N:nodelist", "--header" },
        "poss" },
};

// Vorlan's list of each form read back in its own form (and told by auto)
// is the same list; a 3d list through the Boss form gives the Point form
// that the 3d list gives straight.
void check_round_trips(std::string const& list, fs::path const& nodelist, std::string const& region)
{
    // The program runs inside this directory, which is why the options below name files without a
    // path.
    ScopedTempDir directory;
    write_file(directory / "points.001", list);
    // The copy gets a fixed name whatever the original is called, so that the option rows do not
    // depend on which nodelist is in use.
    fs::copy_file(nodelist, directory / "nodelist.001");
    // Works on its own copy of the options. The placeholder -N:nodelist becomes the name of the
    // copied file, and -R is added for the region under test; options without the placeholder come
    // back unchanged, so the same call serves the rows with and without a nodelist.
    auto with_nodelist = [&](std::vector<std::string> options) {
        for (auto& option : options) {
            if (option == "-N:nodelist")
                option = "-N:nodelist.001";
        }
        // The search is for the replaced name, so it has to come after the loop above; before it,
        // -R would not be added.
        if (std::ranges::find(options, "-N:nodelist.001") != options.end())
            options.push_back("-R:" + region);
        return options;
    };
    for (auto const& run : form_runs) {
        SCOPED_TRACE(run.name);
        auto options = with_nodelist(run.options);
        // The first run turns the 3d list into the form of this row. Its result is the reference
        // for both ways of reading it back.
        auto first = options;
        first.insert(first.end(), { "-I:points.001", "-O:first.4d" });
        convert(directory.path(), first);
        for (std::string const& from : { std::string(run.from), std::string("auto") }) {
            // The second run takes the first one's output as its input and keeps the other
            // options. A list that is already in the program's own form must pass through
            // unchanged, including its comment lines, its boss lines and the names put in by -P.
            auto again = options;
            again.insert(again.end(), { "-I:first.4d", "-O:again.4d", "--from=" + from });
            convert(directory.path(), again);
            EXPECT_EQ(read_file(directory / "again.4d"), read_file(directory / "first.4d"))
                << "read back with --from=" << from;
        }
    }

    // The same 3d list is brought to the point form by two ways, straight and through a boss list,
    // once with the point names as they are and once with -P.
    for (std::string const option : { "", "-P" }) {
        SCOPED_TRACE("3d, boss, point " + option);
        std::vector<std::string> extra;
        if (!option.empty())
            extra.push_back(option);
        // `extra` is added after with_nodelist, which is possible because -P has nothing to do
        // with the placeholder.
        auto straight = with_nodelist({ "-I:points.001", "-N:nodelist", "-O:straight.4d" });
        straight.insert(straight.end(), extra.begin(), extra.end());
        convert(directory.path(), straight);
        auto boss = with_nodelist({ "-I:points.001", "-N:nodelist", "-O:boss.4d", "--form=boss" });
        boss.insert(boss.end(), extra.begin(), extra.end());
        convert(directory.path(), boss);
        // This step is given no -P even in the second round. The names were replaced when boss.4d
        // was written, and they must survive being read from there. The nodelist is needed again,
        // since a Boss line holds just an address and the point form wants the full Host and boss
        // lines.
        convert(directory.path(),
            with_nodelist({ "-I:boss.4d", "-N:nodelist", "-O:point.4d", "--from=boss" }));
        EXPECT_EQ(read_file(directory / "point.4d"), read_file(directory / "straight.4d"));
    }
}

TEST(InputForms, OwnListsReadBackInTheirFormGiveTheSameBytes)
{
    check_round_trips(read_file(examples / "points.001"), examples / "nodelist.001", "24");
}

TEST(InputForms, RealBossesOfARegionRoundTripInEveryForm)
{
    // With the notes left in, comment lines between the bosses are part of what has to survive the
    // round trip.
    std::string const list = real_bosses_list(realdata / "NODELIST.362");
    if (list.empty())
        GTEST_SKIP() << "the real nodelist " << realdata / "NODELIST.362"
                     << " is missing";
    size_t bosses = 0;
    // The search begins with a line end, so it counts Host at the start of a line and not inside a
    // field. The first Host line is found as well, because the list opens with comment lines.
    for (size_t at = list.find("\nHost,"); at != std::string::npos;
         at = list.find("\nHost,", at + 1))
        ++bosses;
    // 280 Hub and 16 Pvt bosses make 296. The check stops the test when the nodelist was read
    // differently from what is expected, since a short list would pass the round trips while
    // testing little.
    ASSERT_EQ(bosses, 296u);
    check_round_trips(list, realdata / "NODELIST.362", "24");
}

// The echo when the form is named by --from. With --from=auto the line also says which line the
// form was told from, so the tests of auto spell out their own text.
std::string const read_as_boss = "Read as...: boss\n";

// A Boss-form segment with every keyword of point lines.
std::string const keyword_segment = ";S Segment of net 4800\r\n"
                                    "Boss,2:4800/42\r\n"
                                    ",1,Plain,Town,Sysop_1,48-1,300\r\n"
                                    "Pvt,2,Private,Town,Sysop_2,48-2,300\r\n"
                                    "hold,3,Held,Town,Sysop_3,48-3,300\r\n"
                                    "DOWN,4,Gone,Town,Sysop_4,48-4,300\r\n"
                                    "Point,5,Pointed,Town,Sysop_5,48-5,300\r\n";

// The least nodelist in which 2:4800/42 can be found: a zone, region 48, the net's Host line and
// the boss. Its Host and boss lines turn up unchanged in the expected lists of the point form.
std::string const segment_nodelist = "Zone,2,Europe,Somewhere,Zone_Coord,-Unpublished-,300\r\n"
                                     "Region,48,Poland,Warsaw,Region_Coord,48-0,300\r\n"
                                     "Host,4800,Net_4800,Warsaw,Net_Coord,48-0-1,300,XA\r\n"
                                     ",42,Boss_42,Warsaw,Boss_Sysop,48-42,300,XA\r\n";

std::string form_echo(
    std::string const& read_as, std::string const& form_line = "", std::string const& nodelist = "")
{
    // The optional lines are passed complete with their line ends, so an empty argument leaves no
    // gap. The blank line before "Processing pointlist..." comes from the fixed text and not from
    // the arguments.
    return banner + "Input.....: points.001\n" + read_as + "Output....: out.4d\n" + form_line
        + nodelist + "\nProcessing pointlist...\n\nFinished.\n";
}

// Echo of a run with -N:nodelist.001 and -R:48, placed after the Output line.
std::string const nodelist_48 = "Nodelist..: nodelist.001\nRegion....: 48\n\n"
                                "Processing nodelist to get the nodes' names...\n";

TEST(InputForms, KeywordsOfPointLines)
{
    // The opening counts for a segment with one good boss. They are the same whatever happens to
    // its points, whose counts the case itself adds.
    std::string const report_head = "Report:\nbosses written: 1\n"
                                    "bosses dropped, not in the nodelist region: 0\n"
                                    "bosses dropped, listed there as Down: 0\n"
                                    "bosses dropped, address unreadable: 0\n";
    // The segment has five points. The boss form keeps keywords in the spelling given, such as
    // hold and DOWN, and writes Point as an empty keyword. The poss form writes Point for each one
    // and leaves out the Down point, so 4 are written, and it reports Pvt and hold as rewritten,
    // which makes 2. The point form drops the Down point too, takes the boss from the nodelist,
    // and with -P puts the sysop in brackets in the name field.
    Case const cases[] = {
        { .name = "kept in the boss form",
            .arguments = { "-I:points.001", "-O:out.4d", "--from=boss", "--form=boss" },
            .files = { { "points.001", keyword_segment } },
            .out = form_echo(read_as_boss, "Form......: boss, zone of the list's own lines\n"),
            .output_file = crlf(generated_by
                + "Boss,2:4800/42\n,1,Plain,Town,Sysop_1,48-1,300\n"
                  "Pvt,2,Private,Town,Sysop_2,48-2,300\nhold,3,Held,Town,Sysop_3,48-3,300\n"
                  "DOWN,4,Gone,Town,Sysop_4,48-4,300\n,5,Pointed,Town,Sysop_5,48-5,300\n"
                + end_line) },
        { .name = "written as Point in the poss form, the Down point left out, both named",
            .arguments = { "-I:points.001", "-O:out.4d", "--from=boss", "--form=poss", "--report" },
            .files = { { "points.001", keyword_segment } },
            .out = form_echo(read_as_boss, "Form......: poss, zone of the list's own lines\n"),
            .error = report_head
                + "points written: 4\npoints dropped, no boss: 0\n"
                  "points dropped, of a dropped boss: 0\nlines dropped, not an entry: 0\n"
                  "entries of kind E: 0\ncomment line dropped by the rules: 1\n"
                  "point keyword written as Point: 2\nDown point left out: 1\n"
                  "line 1: comment line dropped by the rules: ';S Segment of net 4800'\n"
                  "line 4: point keyword written as Point: 'Pvt,2,Private,Town,Sysop_2,48-'\n"
                  "line 5: point keyword written as Point: 'hold,3,Held,Town,Sysop_3,48-3,'\n"
                  "line 6: Down point left out: 'DOWN,4,Gone,Town,Sysop_4,48-4,'\n",
            .output_file = crlf(generated_by
                + "Boss,2:4800/42\nPoint,1,Plain,Town,Sysop_1,48-1,300\n"
                  "Point,2,Private,Town,Sysop_2,48-2,300\nPoint,3,Held,Town,Sysop_3,48-3,300\n"
                  "Point,5,Pointed,Town,Sysop_5,48-5,300\n"
                + end_line) },
        { .name = "the point form takes the boss from the nodelist",
            .arguments
            = { "-I:points.001", "-O:out.4d", "--from=boss", "-N:nodelist.001", "-R:48", "-P" },
            .files = { { "points.001", keyword_segment }, { "nodelist.001", segment_nodelist } },
            .out = banner + "Input.....: points.001\n" + read_as_boss + "Output....: out.4d\n"
                + nodelist_48
                + "\nProcessing pointlist...\nThe point addresses will be replaced with the "
                  "name of the point sysop.\n\nFinished.\n",
            .output_file = crlf(generated_by
                + "Host,4800,Net_4800,Warsaw,Net_Coord,48-0-1,300,XA\n"
                  ",42,Boss_42,Warsaw,Boss_Sysop,48-42,300,XA\n"
                  "Point,1,(Sysop_1),Town,Sysop_1,48-1,300\n"
                  "Point,2,(Sysop_2),Town,Sysop_2,48-2,300\n"
                  "Point,3,(Sysop_3),Town,Sysop_3,48-3,300\n"
                  "Point,5,(Sysop_5),Town,Sysop_5,48-5,300\n"
                + end_line) },
    };
    for (auto const& row : cases)
        assert_case(row);
}

TEST(InputForms, TheRealBossSegmentComesOutAsItWentIn)
{
    fs::path const segment = realdata / "R48PNT";
    if (!fs::exists(segment))
        GTEST_SKIP() << "the real segment " << segment << " is missing";
    std::string const text = read_file(segment);
    // The arithmetic on the next line holds just for a text that begins this way, so the test
    // stops here when the file does not.
    ASSERT_TRUE(text.starts_with("Boss,2:4800/42\r\nPvt,1,")) << text;
    // Skips the Boss line with its two line-end characters and the three letters of Pvt. What is
    // left begins with ",1,", so "Point" put before it gives the line expected in the point form.
    std::string const point_line = text.substr(text.find("\r\n") + 2 + 3);
    std::string const echo_head
        = banner + "Input.....: R48PNT\nRead as...: boss (told from line 1)\n";
    // In the boss form the whole text comes back with end_line behind it. In the point form Host
    // and boss lines from the nodelist replace the Boss line and Pvt becomes Point. The expected
    // text is cut at the first line starting with a semicolon, and one bare semicolon line is put
    // back by hand.
    Case const cases[] = {
        { .name = "boss form, named as it is",
            .arguments = { "-I:R48PNT", "-O:out.4d", "--from=auto", "--form=boss" },
            .files = { { "R48PNT", text } },
            .out = echo_head
                + "Output....: out.4d\nForm......: boss, zone of the list's own lines\n\n"
                  "Processing pointlist...\n\nFinished.\n",
            .output_file = text + crlf(end_line) },
        { .name = "point form",
            .arguments = { "-I:R48PNT", "-O:out.4d", "--from=auto", "-N:nodelist.001", "-R:48" },
            .files = { { "R48PNT", text }, { "nodelist.001", segment_nodelist } },
            .out = echo_head + "Output....: out.4d\n" + nodelist_48
                + "\nProcessing pointlist...\n\nFinished.\n",
            .output_file = crlf("Host,4800,Net_4800,Warsaw,Net_Coord,48-0-1,300,XA\n"
                                ",42,Boss_42,Warsaw,Boss_Sysop,48-42,300,XA\n")
                + "Point" + point_line.substr(0, point_line.find("\r\n;")) + crlf("\n;\n")
                + crlf(end_line) },
    };
    for (auto const& row : cases)
        assert_case(row);
}

TEST(InputForms, VariantsOfRealLists)
{
    // The first Boss line has further fields and no zone; the second has a zone and ends in .0,
    // which means the boss itself. Both are to come out as a bare address with zone.
    std::string const boss_variants = ";A Z2 point segment, made by another program\r\n"
                                      ";S Header of the other program\r\n"
                                      ";\r\n"
                                      "Boss,4800/42,Boss_42,Warsaw,Boss_Sysop,48-42,300,XA\r\n"
                                      "Point,1,One,Warsaw,Sysop_1,48-1,300\r\n"
                                      "Boss,2:4800/43.0\r\n"
                                      ",1,Two,Warsaw,Sysop_2,48-2,300\r\n";
    // Node 5 stands under the Region line, so its net is 48, while hub 100 stands under Host 4800.
    // Each of them has one point, and no Zone line tells the zone.
    std::string const point_variants = ";S Points of region 48\r\n"
                                       "Region,48,Poland,Warsaw,Region_Coord,48-0,300\r\n"
                                       ",5,Region_Box,Warsaw,Sysop_5,48-5,300\r\n"
                                       "Point,1,Region_Point,Warsaw,Sysop_6,48-6,300\r\n"
                                       "Host,4800,Net_4800,Warsaw,Net_Coord,48-0-1,300\r\n"
                                       "Hub,100,Hub_Box,Warsaw,Hub_Sysop,48-100,300\r\n"
                                       "Point,1,Hub_Point,Warsaw,Sysop_7,48-7,300\r\n"
                                       ";\r\n";
    Case const cases[] = {
        { .name = "Boss lines with fields, without a zone, with .0; the other program's header",
            .arguments = { "-I:points.001", "-O:out.4d", "--from=boss", "--form=poss", "--zone=2" },
            .files = { { "points.001", boss_variants } },
            .out = form_echo(read_as_boss, "Form......: poss, zone 2\n"),
            .output_file = crlf(";A Z2 point segment, made by another program\n" + generated_by
                + ";\nBoss,2:4800/42\nPoint,1,One,Warsaw,Sysop_1,48-1,300\nBoss,2:4800/43\n"
                  "Point,1,Two,Warsaw,Sysop_2,48-2,300\n"
                + end_line) },
        { .name = "a Boss line without a zone and no zone to take",
            .arguments = { "-I:points.001", "-O:out.4d", "--from=boss", "--form=boss" },
            .files = { { "points.001", boss_variants } },
            .out = form_echo(read_as_boss, "Form......: boss, zone of the list's own lines\n"),
            .error = "ERROR:   Boss without a zone 'Boss,4800/42,Boss_42,Warsaw,Bo...' (node "
                     "skipped)\n",
            .output_file = crlf(";A Z2 point segment, made by another program\n" + generated_by
                + ";\n;E --- Boss without a zone: 'Boss,4800/42,Boss_42,Warsaw,Bo...'\n"
                  "Boss,2:4800/43\n,1,Two,Warsaw,Sysop_2,48-2,300\n"
                + end_line) },
        { .name = "Region, Host and Hub lines without a Zone line, read back as they were",
            .arguments = { "-I:points.001", "-O:out.4d", "--from=point" },
            .files = { { "points.001", point_variants } },
            .out = form_echo("Read as...: point\n"),
            .output_file = crlf(generated_by
                + "Region,48,Poland,Warsaw,Region_Coord,48-0,300\n"
                  ",5,Region_Box,Warsaw,Sysop_5,48-5,300\n"
                  "Point,1,Region_Point,Warsaw,Sysop_6,48-6,300\n"
                  "Host,4800,Net_4800,Warsaw,Net_Coord,48-0-1,300\n"
                  "Hub,100,Hub_Box,Warsaw,Hub_Sysop,48-100,300\n"
                  "Point,1,Hub_Point,Warsaw,Sysop_7,48-7,300\n;\n"
                + end_line) },
        { .name = "the Point form in the boss form: the hub's point under the hub",
            .arguments = { "-I:points.001", "-O:out.4d", "--from=auto", "--form=boss", "--zone=2" },
            .files = { { "points.001", point_variants } },
            .out
            = form_echo("Read as...: point (told from line 5)\n", "Form......: boss, zone 2\n"),
            .output_file = crlf(generated_by
                + "Boss,2:48/5\n,1,Region_Point,Warsaw,Sysop_6,48-6,300\n"
                  "Boss,2:4800/100\n,1,Hub_Point,Warsaw,Sysop_7,48-7,300\n;\n"
                + end_line) },
    };
    for (auto const& row : cases)
        assert_case(row);
}

TEST(InputForms, FaultsOfEntriesAndOfTheRun)
{
    // Three situations in a row: a point with no boss yet, a Boss line with a net but no node,
    // whose point goes with it, and a good boss that must come through in spite of the faults
    // before it.
    std::string const faulty = "Point,1,Early,Town,Sysop_1,1-1,300\r\n"
                               "Boss,2:4800\r\n"
                               ",1,Lost,Town,Sysop_2,1-2,300\r\n"
                               "Boss,2:4800/42\r\n"
                               ",1,Kept,Town,Sysop_3,1-3,300\r\n";
    // Two errors are expected for three lost lines: the point of the unreadable boss is dropped
    // without a message of its own. The ;E lines stand in the list where the faulty lines stood.
    std::vector<Case> cases {
        { .name = "a point before any boss and a Boss line without an address",
            .arguments = { "-I:points.001", "-O:out.4d", "--from=boss", "--form=poss" },
            .files = { { "points.001", faulty } },
            .out = form_echo(read_as_boss, "Form......: poss, zone of the list's own lines\n"),
            .error = "ERROR:   Point has no boss 'Point,1,Early,Town,Sysop_1,1-1...' (point "
                     "skipped)\nERROR:   Invalid Address 'Boss,2:4800...' (node skipped)\n",
            .output_file = crlf(";E --- Point has no boss: 'Point,1,Early,Town,Sysop_1,1-1...'\n"
                                ";E --- Invalid Address : 'Boss,2:4800...'\n"
                                "Boss,2:4800/42\nPoint,1,Kept,Town,Sysop_3,1-3,300\n"
                + end_line) },
    };
    // The list from an earlier run is put in place first, and the case expects it back unchanged,
    // so a run that gives up must not have touched its output file. Neither the comment nor the
    // line ",1,2" tells a form.
    Files const with_old_list { { "points.001", ";A No form here\r\n,1,2\r\n" },
        { "out.4d", old_list } };
    cases.push_back({ .name = "a form that cannot be told",
        .arguments = { "-I:points.001", "-O:out.4d", "--from=auto" },
        .files = with_old_list,
        .out = banner,
        .error = "ERROR: the form of points.001 cannot be told from its first lines (line 2): "
                 "give it with --from=FORM\n",
        .status = 1,
        .output_file = old_list });
    // A poss list names its bosses by address alone, so without a nodelist there is nothing to
    // build the point form's boss lines from, and the run is refused before it starts.
    cases.push_back(refused("a list of bosses in the point form without a nodelist",
        { "-I:points.001", "-O:out.4d", "--from=poss" },
        "ERROR: a list of bosses (--from=poss) written in the point form needs -N: the nodelist "
        "gives the boss lines\n",
        { { "points.001", faulty } }));
    cases.push_back(refused(
        "an unknown form", { "-I:points.001", "--from=4d" }, illegal_parameter("--from=4d")));
    for (auto const& row : cases)
        assert_case(row);
}

TEST(InputForms, WithFromAPatternThatNamesAFileIsThatFile)
{
    // The name has no numbered ending, which is what the lookup goes by when --from is not given.
    Files const files { { "R48PNT", "Boss,2:4800/42\r\nPvt,1,x,y,z,1-1,300\r\n" } };
    assert_case(refused("without --from the lookup wants a number", { "-I:R48PNT", "-O:out.4d" },
        "ERROR: no Pointlist matching R48PNT\n", files));
    // The file is found by its exact name. Read as a 3d list, neither of its lines gives an entry,
    // so the list holds nothing but end_line; what is tested is the choice of the file. The echo
    // has no "Read as" line for 3d.
    assert_case({ .name = "with --from the file as named",
        .arguments = { "-I:R48PNT", "-O:out.4d", "--from=3d" },
        .files = files,
        .out = banner
            + "Input.....: R48PNT\nOutput....: out.4d\n\nProcessing pointlist...\n\n"
              "Finished.\n",
        .output_file = crlf(end_line) });
}

}

namespace {

TEST(MergedLists, RealSegmentsInShuffledOrderGiveTheWholeList)
{
    // Made without notes, because a merge drops the comment lines of added lists: with notes the
    // merged list could not equal the whole one.
    std::string const list = real_bosses_list(realdata / "NODELIST.362", false);
    if (list.empty())
        GTEST_SKIP() << "the real nodelist " << realdata / "NODELIST.362"
                     << " is missing";
    ScopedTempDir directory;
    write_file(directory / "points.001", list);
    fs::copy_file(realdata / "NODELIST.362", directory / "nodelist.362");
    // The segments are cut from a list in the boss form, where each boss has its full address and
    // a part can be understood without the lines before it.
    convert(
        directory.path(), { "-I:points.001", "-N:nodelist.362", "-O:whole.boss", "--form=boss" });
    auto const segments = split_by_net(read_file(directory / "whole.boss"), 1);
    for (size_t segment = 0; segment < segments.size(); ++segment) {
        // A segment without bosses would leave the merge with less to put in order than the test
        // means it to have.
        ASSERT_NE(segments[segment].find("Boss,"), std::string::npos);
        write_file(directory / ("net" + std::to_string(segment) + ".seg"), segments[segment]);
    }
    for (std::string const form : { "boss", "poss", "point" }) {
        SCOPED_TRACE(form);
        // The reference for this form, made from the 3d list in a single run without any merging.
        convert(directory.path(),
            { "-I:points.001", "-N:nodelist.362", "-O:whole.4d", "--form=" + form });
        // The middle segment comes first and the lowest last, so joining the files in the order
        // given would not do. Auto tells the form of the segments, and the nodelist supplies the
        // boss lines when the point form is written.
        RunResult merged = run_program(directory.path(),
            { "-I:net1.seg", "--add=net2.seg", "--add=net0.seg", "--from=auto", "-N:nodelist.362",
                "-O:merged.4d", "--form=" + form, "--report" });
        ASSERT_EQ(merged.status, 0) << merged.error;
        // The count catches a boss that is lost or written twice and says so more plainly than the
        // comparison of the two files. The line end before it ties the text to the start of a
        // report line.
        EXPECT_NE(merged.error.find("\nbosses written: 296\n"), std::string::npos) << merged.error;
        EXPECT_EQ(read_file(directory / "merged.4d"), read_file(directory / "whole.4d"));
    }
    // The 3d list itself cut into three at its Host lines, the head with the
    // middle part.
    std::vector<size_t> hosts;
    // Adding 1 steps over the line end, so each offset points at the H of a Host line and a cut
    // there leaves whole lines on both sides.
    for (size_t at = list.find("\nHost,"); at != std::string::npos;
         at = list.find("\nHost,", at + 1))
        hosts.push_back(at + 1);
    // With 296 Host lines the cuts fall before bosses 98 and 197, counted from 0, which gives
    // parts of 98, 99 and 99 bosses.
    size_t const first_cut = hosts[hosts.size() / 3];
    size_t const second_cut = hosts[2 * hosts.size() / 3];
    write_file(directory / "part0.3d", list.substr(hosts.front(), first_cut - hosts.front()));
    // The part given with -I has to hold the head, since comment lines are kept from the first
    // list and dropped from the added ones. With the head in part0 the merged list would lose it.
    write_file(directory / "part1.3d",
        list.substr(0, hosts.front()) + list.substr(first_cut, second_cut - first_cut));
    write_file(directory / "part2.3d", list.substr(second_cut));
    // The reference is made again for the point form with -P, as the file left by the loop has
    // names without it.
    convert(directory.path(), { "-I:points.001", "-N:nodelist.362", "-O:whole.4d", "-P" });
    convert(directory.path(),
        { "-I:part1.3d", "--add=part2.3d", "--add=part0.3d", "--from=3d", "-N:nodelist.362",
            "-O:merged.4d", "-P" });
    EXPECT_EQ(read_file(directory / "merged.4d"), read_file(directory / "whole.4d"));
}

// The date the echo of a merge gives a file written at `seconds`.
std::string written_on(std::time_t seconds)
{
    // The echo shows local time, so the expected text is worked out in the time zone of the
    // machine running the test. In UTC the stamp used below gives 2023-11-14 22:13.
    std::tm local {};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

TEST(MergedLists, BossesInOrderTheFirstListsBossKept)
{
    // The bosses stand in descending order, and a comment follows the first of them. Sorting has
    // to carry that comment along with 240/200, while the one before any boss stays at the top.
    std::string const first = ";A First segment\r\n"
                              ";S Header of the first\r\n"
                              ";U Kept at the top\r\n"
                              "Boss,2:240/200\r\n"
                              ",1,Two_Hundred,Town,Sysop_A,1-1,300\r\n"
                              ";U Moves with 240/200\r\n"
                              "Boss,2:240/100\r\n"
                              "Pvt,1,Hundred_First,Town,Sysop_B,1-2,300\r\n";
    // Holds a boss the first list also has, one of a lower net and one of a lower zone. It is not
    // in order either, so the result can't come from joining the two lists.
    std::string const second = ";S Header of the second, dropped\r\n"
                               "Boss,2:240/100\r\n"
                               ",1,Hundred_Second,Town,Sysop_C,1-3,300\r\n"
                               "Boss,2:230/5\r\n"
                               ",2,Two_Thirty,Town,Sysop_D,1-4,300\r\n"
                               ";U Dropped with the second list's comments\r\n"
                               "Boss,1:999/1\r\n"
                               ",1,Zone_One,Town,Sysop_E,1-5,300\r\n";
    ScopedTempDir directory;
    write_file(directory / "first.seg", first);
    write_file(directory / "second.seg", second);
    // The stamp lies 20 seconds into its minute, so the small error of the clock conversion below
    // does not change the minute shown in the echo.
    std::time_t const stamp = 1'700'000'000;
    // The file clock may count from another start than the system clock. The distance from now to
    // the stamp is therefore measured on the system clock and added to the file clock's own now.
    for (char const* name : { "first.seg", "second.seg" })
        fs::last_write_time(directory / name,
            fs::file_time_type::clock::now()
                + std::chrono::duration_cast<fs::file_time_type::duration>(
                    std::chrono::system_clock::from_time_t(stamp)
                    - std::chrono::system_clock::now()));
    RunResult result = run_program(directory.path(),
        { "-I:first.seg", "--add=second.seg", "--from=boss", "--form=boss", "-O:out.4d",
            "--report" });
    EXPECT_EQ(result.status, 0);
    // Both files got the same stamp, so one date serves for both lines of the echo.
    std::string const date = written_on(stamp);
    EXPECT_EQ(result.out,
        banner + "Input.....: first.seg, written " + date
            + "\nRead as...: boss\nAdded.....: second.seg, written " + date
            + "\nRead as...: boss\nOutput....: out.4d\nForm......: boss, zone of the list's own "
              "lines\n\n"
              "Processing pointlist...\n\nFinished.\n");
    // Five points go in and four are written: the point of the second 240/100 goes with its boss,
    // which is counted as a boss also in an earlier list and not among the dropped ones. Lines of
    // the first list are given by number alone, those of the added list with the file name before
    // it.
    EXPECT_EQ(result.error,
        "Report:\nbosses written: 4\nbosses dropped, not in the nodelist region: 0\n"
        "bosses dropped, listed there as Down: 0\nbosses dropped, address unreadable: 0\n"
        "points written: 4\npoints dropped, no boss: 0\npoints dropped, of a dropped boss: 0\n"
        "lines dropped, not an entry: 0\nentries of kind E: 0\n"
        "comment line dropped by the rules: 1\nboss also in an earlier list: 1\n"
        "comment line of an added list: 2\n"
        "line 2: comment line dropped by the rules: ';S Header of the first'\n"
        "second.seg line 1: comment line of an added list: ';S Header of the second, dropp'\n"
        "second.seg line 2: boss also in first.seg: 'Boss,2:240/100'\n"
        "second.seg line 6: comment line of an added list: ';U Dropped with the second lis'\n");
    // The order is by zone, then net, then node: 1:999/1 comes before 2:230/5 although its net is
    // higher. Under 240/100 stands just the first list's point, since the points of the two lists
    // are not put together.
    EXPECT_EQ(read_file(directory / "out.4d"),
        crlf(";A First segment\n" + generated_by
            + ";U Kept at the top\n"
              "Boss,1:999/1\n,1,Zone_One,Town,Sysop_E,1-5,300\n"
              "Boss,2:230/5\n,2,Two_Thirty,Town,Sysop_D,1-4,300\n"
              "Boss,2:240/100\nPvt,1,Hundred_First,Town,Sysop_B,1-2,300\n"
              "Boss,2:240/200\n,1,Two_Hundred,Town,Sysop_A,1-1,300\n;U Moves with 240/200\n"
            + end_line));
}

// An added list whose bosses stand in order is read as the merge goes, any
// other held whole: both ways give the same list.
TEST(MergedLists, SegmentInOrderAndShuffledGiveTheSameList)
{
    // Leaves a gap at 100/2 for the second list to fill, and holds 100/3, which the second list
    // repeats.
    std::string const first = ";A Segment of net 100\r\n"
                              ";S Head of the first\r\n"
                              "Host,1,100/1,Town,Sysop_A,1-1,300\r\n"
                              ",1,Point_A,Town,Point_Sysop,1-1,300\r\n"
                              "Host,2,100/3,Town,Sysop_B,1-2,300\r\n"
                              ",1,Point_B,Town,Point_Sysop,1-2,300\r\n";
    std::string const head = ";S Head of the second\r\n";
    // This boss belongs between the two of the first list, so the merge has to go from one list to
    // the other and back.
    std::string const boss_2 = "Host,3,100/2,Town,Sysop_C,1-3,300\r\n"
                               ",1,Point_C,Town,Point_Sysop,1-3,300\r\n";
    // The note belongs to the added list and must be missing from the merged one wherever its list
    // is shuffled to.
    std::string const note = ";U A note of the second\r\n";
    // Given with its zone, as a boss of the first list.
    std::string const boss_3 = "Host,4,2:100/3,Town,Sysop_D,1-4,300\r\n"
                               ",1,Point_D,Town,Point_Sysop,1-4,300\r\n";
    // Twice in its own list, so twice in the merged one.
    std::string const net_200 = "Host,5,200/1,Town,Sysop_E,1-5,300\r\n"
                                ",1,Point_E,Town,Point_Sysop,1-5,300\r\n"
                                "Host,6,200/1,Town,Sysop_F,1-6,300\r\n"
                                ",2,Point_F,Town,Point_Sysop,1-6,300\r\n";
    size_t const boss_3_of_first = first.find("Host,2,");
    size_t const boss_1_of_first = first.find("Host,1,");
    // The same head with the two bosses swapped: 100/3 with its point, then 100/1 with its point.
    std::string const first_shuffled = first.substr(0, boss_1_of_first)
        + first.substr(boss_3_of_first)
        + first.substr(boss_1_of_first, boss_3_of_first - boss_1_of_first);
    struct Order {
        char const* name;
        std::string first;
        std::string second;
        // Where the report must place the repeated 100/3. The line is the one in the file as
        // given, not its place after sorting.
        char const* dropped;
    };
    Order const orders[] = {
        { "both in order", first, head + boss_2 + note + boss_3 + net_200, "second.3d line 5" },
        { "the second shuffled", first, head + net_200 + boss_3 + boss_2 + note,
            "second.3d line 6" },
        { "the first shuffled", first_shuffled, head + boss_2 + note + boss_3 + net_200,
            "second.3d line 5" },
    };
    ScopedTempDir directory;
    // The expected result written by hand as one ordered 3d list: 100/1, 100/2, the first list's
    // 100/3, then both entries of 200/1. The second list's head, note and 100/3 are left out.
    write_file(directory / "whole.001",
        first.substr(0, boss_3_of_first) + boss_2 + first.substr(boss_3_of_first) + net_200);
    convert(directory.path(), { "-I:whole.001", "-O:whole.4d" });
    std::string const whole = read_file(directory / "whole.4d");
    // Makes sure the reference itself has the second 200/1. Otherwise a merge that dropped it
    // would still compare equal.
    ASSERT_NE(whole.find("Point_F"), std::string::npos);
    for (Order const& order : orders) {
        SCOPED_TRACE(order.name);
        write_file(directory / "first.3d", order.first);
        write_file(directory / "second.3d", order.second);
        RunResult merged = run_program(directory.path(),
            { "-I:first.3d", "--add=second.3d", "--from=3d", "-O:merged.4d", "--report" });
        ASSERT_EQ(merged.status, 0) << merged.error;
        EXPECT_EQ(read_file(directory / "merged.4d"), whole);
        // 100/1, 100/2, 100/3 and the two entries of 200/1 make 5. A boss is dropped for standing
        // in an earlier list, not for being repeated in its own.
        EXPECT_NE(merged.error.find("\nbosses written: 5\n"), std::string::npos) << merged.error;
        EXPECT_NE(merged.error.find("\ncomment line of an added list: 2\n"), std::string::npos)
            << merged.error;
        // The boss is recognised as the same although the first list writes 100/3 and this one
        // 2:100/3.
        EXPECT_NE(merged.error.find(std::string("\n") + order.dropped
                      + ": boss also in first.3d: 'Host,4,2:100/3,Town,Sysop_D,1-'\n"),
            std::string::npos)
            << merged.error;
    }
}

// A merge reads each list once; when a list's bosses turn out not to ascend
// it is made again from lists read whole first. Either way each message is
// said once and the report counts each line once.
TEST(MergedLists, AMergeMadeAgainSaysEachThingOnce)
{
    // The boss with the address x brings an error message from the first list, which a merge that
    // starts again could easily say twice.
    std::string const first = "Host,1,100/1,Town,Sysop_A,1-1,300\r\n"
                              ",1,Point_A,Town,Point_Sysop,1-1,300\r\n"
                              "Host,2,x,Town,Unreadable,1-2,300\r\n"
                              ",1,Lost_Point,Town,Point_Sysop,1-2,300\r\n";
    // The 1100 letters alone exceed the limit of 1024 characters, so the line is cut and brings a
    // warning from the added list.
    std::string const long_line = ",2,Point_Long,Town," + std::string(1100, 'L') + "\r\n";
    std::string const boss_2 = "Host,3,100/2,Town,Sysop_C,1-3,300\r\n" + long_line;
    std::string const boss_5 = "Host,4,100/5,Town,Sysop_D,1-4,300\r\n"
                               ",1,Point_D,Town,Point_Sysop,1-4,300\r\n";
    ScopedTempDir directory;
    write_file(directory / "first.3d", first);
    std::string out_in_order;
    // The ascending list has to come first, because its console output is kept and the second
    // round is compared with it.
    for (std::string const& second : { boss_2 + boss_5, boss_5 + boss_2 }) {
        bool const in_order = second.starts_with(boss_2);
        SCOPED_TRACE(in_order ? "in order" : "out of order");
        write_file(directory / "second.3d", second);
        RunResult merged = run_program(directory.path(),
            { "-I:first.3d", "--add=second.3d", "--from=3d", "-O:merged.4d", "--report" });
        ASSERT_EQ(merged.status, 0) << merged.error;
        std::string const list = read_file(directory / "merged.4d");
        // Cutting shortens the point's line but does not drop the point, so its beginning must
        // still be in the list.
        EXPECT_NE(list.find(",2,Point_Long,Town,LLL"), std::string::npos);
        EXPECT_NE(list.find(";E --- Invalid Address : 'Host,2,x"), std::string::npos);
        // Counts how often a text stands in the error output, where both the messages and the
        // report go. The searched texts differ enough between the two that a message and its
        // report line are not counted together.
        auto count = [&](std::string const& text) {
            size_t found = 0;
            for (size_t at = merged.error.find(text); at != std::string::npos;
                 at = merged.error.find(text, at + 1))
                ++found;
            return found;
        };
        EXPECT_EQ(count("ERROR:   Invalid Address 'Host,2,x,Town,Unreadable,1-2,3...'"), 1u)
            << merged.error;
        std::string const cut_line = std::to_string(in_order ? 2 : 4);
        EXPECT_EQ(count("WARNING: line " + cut_line + " of second.3d cut"), 1u) << merged.error;
        EXPECT_EQ(count("second.3d line " + cut_line + ": line cut"), 1u) << merged.error;
        EXPECT_NE(merged.error.find("\nbosses dropped, address unreadable: 1\n"), std::string::npos)
            << merged.error;
        EXPECT_NE(merged.error.find("\nline cut after 1024 characters: 1\n"), std::string::npos)
            << merged.error;
        // Starting the merge again must not show on the console either: both rounds give the same
        // echo, with no line repeated.
        if (in_order)
            out_in_order = merged.out;
        else
            EXPECT_EQ(merged.out, out_in_order);
    }
}

TEST(MergedLists, FaultsOfTheRunKeepTheOldList)
{
    // An earlier output file is put in place, so that a refused run can be seen to leave it as it
    // was.
    Files const files { { "points.001", worked_example_input },
        { "more.001", worked_example_input }, { "out.4d", old_list } };
    // The second case shows that files are compared after the pattern is resolved: points.* finds
    // points.001, which -I has already named. In the last one the output would overwrite a list
    // still to be read, so the run is refused before anything is written.
    Case const cases[] = {
        refused("a missing added list", { "-I:points.001", "--add=none.*", "-O:out.4d" },
            "ERROR: no Pointlist matching none.*\n", files),
        refused("one list twice", { "-I:points.001", "--add=points.*", "-O:out.4d" },
            "ERROR: points.001 and points.001 are the same file: give each list once\n", files),
        refused("an empty pattern", { "-I:points.001", "--add=", "-O:out.4d" },
            illegal_parameter("--add="), files),
        refused("the output is an added list", { "-I:points.001", "--add=out.4d", "-O:out.4d" },
            "ERROR: output file out.4d is also an input file\n", files),
    };
    for (auto const& row : cases)
        assert_case(row);
}

}

namespace {

TEST(InputForms, TheZonesTheLinesCarry)
{
    // Region 50, net 5020 and node 1 exist in both zones, so nothing but the zone tells the two
    // bosses apart. The names carry the zone number to show which one was taken.
    std::string const two_zones = "Zone,2,Europe,Somewhere,Zone_Coord,-Unpublished-,300\r\n"
                                  "Region,50,Russia,Moscow,Coord_2,7-0,300\r\n"
                                  "Host,5020,Net_2,Moscow,Host_2,7-1,300\r\n"
                                  ",1,Boss_zone_2,Moscow,Sysop_2,7-2,300\r\n"
                                  "Zone,3,Pacific,Somewhere,Zone_Coord,-Unpublished-,300\r\n"
                                  "Region,50,Island,Town,Coord_3,61-0,300\r\n"
                                  "Host,5020,Net_3,Town,Host_3,61-1,300\r\n"
                                  ",1,Boss_zone_3,Town,Sysop_3,61-2,300\r\n";
    // The zone 3 boss stands first on purpose: it makes the choice, although zone 2 comes first in
    // the nodelist.
    std::string const zone_three = "Boss,3:5020/1\r\n,1,Point_3,Town,Psysop_3,61-9,300\r\n"
                                   "Boss,2:5020/1\r\n,1,Point_2,Moscow,Psysop_2,7-9,300\r\n";
    // Each Zone line holds for the lines after it, so the bosses are 1:100/5 and 2:200/5.
    std::string const point_zones = "Zone,1,America,Somewhere,Coord_1,1-0,300\r\n"
                                    "Host,100,Net_100,Town,Host_100,1-1,300\r\n"
                                    ",5,Boss_1,Town,Sysop_1,1-5,300\r\n"
                                    "Point,1,Point_1,Town,Psysop_1,1-6,300\r\n"
                                    "Zone,2,Europe,Somewhere,Coord_2,2-0,300\r\n"
                                    "Host,200,Net_200,Town,Host_200,2-1,300\r\n"
                                    ",5,Boss_2,Town,Sysop_2,2-5,300\r\n"
                                    "Point,1,Point_2,Town,Psysop_2,2-6,300\r\n";
    // The echo names the region as given, without the zone that was chosen for it.
    std::string const nodelist_50 = "Nodelist..: nodelist.001\nRegion....: 50\n\n"
                                    "Processing nodelist to get the nodes' names...\n";
    // In the first case 2:5020/1 is refused although zone 3 has a 5020/1 too; matched by net and
    // node alone, Point_2 would land under the wrong boss. The boss form can hold both zones, as
    // each Boss line has its own. The point form without a nodelist can't, so that run stops with
    // status 1 before "Processing pointlist..." is printed.
    Case const cases[] = {
        { .name = "the first Boss line's zone picks zone 3's region 50; zone 2's boss is dropped",
            .arguments
            = { "-I:points.001", "-O:out.4d", "--from=boss", "-N:nodelist.001", "-R:50" },
            .files = { { "points.001", zone_three }, { "nodelist.001", two_zones } },
            .out = banner + "Input.....: points.001\n" + read_as_boss + "Output....: out.4d\n"
                + nodelist_50 + "\nProcessing pointlist...\n\nFinished.\n",
            .error = "ERROR: Node 2:5020/1 is not in zone 3 of the region - skipped.\n",
            .output_file = crlf("Host,5020,Net_3,Town,Host_3,61-1,300\n"
                                ",1,Boss_zone_3,Town,Sysop_3,61-2,300\n"
                                "Point,1,Point_3,Town,Psysop_3,61-9,300\n"
                                ";E --- Not in the region's zone: 'Boss,2:5020/1...'\n"
                + end_line) },
        { .name = "a Point-form list of two zones in the boss form",
            .arguments = { "-I:points.001", "-O:out.4d", "--from=point", "--form=boss" },
            .files = { { "points.001", point_zones } },
            .out
            = form_echo("Read as...: point\n", "Form......: boss, zone of the list's own lines\n"),
            .output_file = crlf("Boss,1:100/5\n,1,Point_1,Town,Psysop_1,1-6,300\n"
                                "Boss,2:200/5\n,1,Point_2,Town,Psysop_2,2-6,300\n"
                + end_line) },
        { .name = "a Point-form list of two zones in the point form without -N",
            .arguments = { "-I:points.001", "-O:out.4d", "--from=point" },
            .files = { { "points.001", point_zones } },
            .out = banner + "Input.....: points.001\nRead as...: point\nOutput....: out.4d\n",
            .error = "ERROR: the lists hold bosses of zones 1, 2, and the point form holds one "
                     "zone: give -N and -R, or --form=boss\n",
            .status = 1 },
    };
    for (auto const& row : cases)
        assert_case(row);
}

}
