// SPDX-License-Identifier: MIT
// The long options --check, --verify and --header: where they may stand,
// what a check run leaves alone and tells by its status, the CRC check of
// the input lists and the dated first line of the 4d list.

#include "end_to_end.h"
#include "reference_crc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Pads with zeros on the left, as the CRC field of a list header is written: 271 becomes 00271.
// The value must have at most five digits, since with six the subtraction would wrap around to a
// huge length and the string constructor would throw. A 16-bit CRC is at most 65535 and fits.
std::string five_digits(unsigned value)
{
    std::string digits = std::to_string(value);
    return std::string(5 - digits.size(), '0') + digits;
}

// A list whose first line states the CRC of the CR LF lines after it.
std::string with_crc(std::string const& first_line, std::string const& body)
{
    // The sum covers the body alone, not the line that states it, so the first line can be worded
    // freely. The body must already have CR LF ends, because it is summed and written just as
    // given.
    return first_line + " : " + five_digits(reference_crc(body)) + "\r\n" + body;
}

// Without a nodelist there are no names to look up: the address 240/100 stands in their place, and
// the boss's own data fills both the Host line and the node line.
std::string const converted = crlf(generated_by + ";U Remark\n"
    + "Host,240/100,240/100,Town,John_Doe,49-1-234,300,XA\n"
      ",100,240/100,Town,John_Doe,49-1-234,300,XA\n"
      "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
    + end_line);
// With the nodelist the Host line describes the net and the node line carries Boss_BBS. The point
// line is the same as in the list above, since its data comes from the pointlist.
std::string const converted_with_nodelist = crlf(generated_by + ";U Remark\n"
    + "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\n"
      ",100,Boss_BBS,Town,John_Doe,49-1-234,300,XA\n"
      "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
    + end_line);

// A check run names no output even when -O is given, so this text serves runs with and without
// that option.
std::string const check_echo = banner + "Input.....: points.001\nOutput....: (none, --check)\n";
std::string const plain_check_console = check_echo + "\nProcessing pointlist...\n\nFinished.\n";
// Kept apart from check_echo because the boss and poss forms print a line of their own between the
// two.
std::string const nodelist_echo = "Nodelist..: nodelist.001\nRegion....: 24\n\nProcessing nodelist "
                                  "to get the nodes' names...\n";
std::string const nodelist_check_console
    = check_echo + nodelist_echo + "\nProcessing pointlist...\n\nFinished.\n";

// The worked example's pointlist with a boss the nodelist lacks.
std::string const input_with_unlisted_boss
    = worked_example_input + "Host,99,2:240/777,Town,Jane_Doe,49-1-777,300,XA\r\n";
// The pointlist says 2:240/777 but both messages say 240/777: the zone is dropped before the
// lookup, so the warning comes first and the error after it.
std::string const unlisted_boss_error = "WARNING: 240/777 has a zone number in the address (zone "
                                        "number skipped)\nERROR: No entry in Nodelist for Node "
                                        "240/777 - skipped.\n";

// Expected in front of zone_warning wherever both appear, since --verify looks at the lists before
// the conversion reads them.
std::string const no_crc_warning = "WARNING: points.001 states no CRC, not checked\n";

// The nodelist of the worked example with a header line that states its CRC.
std::string const nodelist_body
    = worked_example_nodelist.substr(worked_example_nodelist.find('\n') + 1);
// The worked example's own first line is cut off after its LF and this one takes its place, so the
// sum covers every line after the header and nothing else.
std::string const nodelist_with_crc
    = with_crc(";A Nodelist for Friday, December 27, 1996 -- Day number 362", nodelist_body);

// A file's stamp at noon UTC of a day.
void set_stamp(fs::path const& path, int year, unsigned month, unsigned day)
{
    using namespace std::chrono;
    // The date must exist in the calendar. Noon keeps the day the same in any time zone less than
    // twelve hours from UTC, so the expected dates don't depend on where the test runs.
    sys_days date = year_month_day { std::chrono::year { year }, std::chrono::month { month },
        std::chrono::day { day } };
    // The file clock may count from another epoch than the system clock, so the time has to be
    // converted and not just cast.
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(sys_seconds(date) + hours(12)));
}

// The first line of a list file and what follows it.
struct SplitList {
    // Without its CR LF, so that a test can look at how it ends, for instance at the CRC.
    std::string first_line;
    // The bytes behind that CR LF, which are just what a CRC in the first line covers.
    std::string rest;
};

SplitList split_first_line(std::string const& list)
{
    // Looks for CR LF and not for a bare LF, as the lists under test are written with both. If
    // there is none, the whole text counts as the first line and the rest is empty.
    size_t end = list.find("\r\n");
    if (end == std::string::npos)
        return { list, "" };
    return { list.substr(0, end), list.substr(end + 2) };
}

}

TEST(LongOptions, EachActsWhereverItStands)
{
    // Each option is paired with what it alone changes: --check the console, --verify the
    // messages, --header only the written file. The list that comes out is looked at in the loop
    // below.
    struct {
        char const* option;
        std::string out;
        std::string error;
    } const options[] = {
        { "--check", plain_check_console, zone_warning },
        { "--verify", plain_run_console(),
            "WARNING: points.001 states no CRC, not checked\n" + zone_warning },
        { "--header", plain_run_console(), zone_warning },
    };
    for (auto const& option : options) {
        // First, between and last: three places for each of three options give nine runs, which
        // must not differ by place.
        std::vector<std::string> const placements[] = {
            { option.option, "-I:points.001", "-O:out.4d" },
            { "-I:points.001", option.option, "-O:out.4d" },
            { "-I:points.001", "-O:out.4d", option.option },
        };
        for (auto const& arguments : placements) {
            SCOPED_TRACE(arguments[0] + " " + arguments[1] + " " + arguments[2]);
            auto outcome = run(arguments, { { "points.001", clean_example_input } });
            EXPECT_EQ(outcome->result.out, option.out);
            EXPECT_EQ(outcome->result.error, option.error);
            EXPECT_EQ(outcome->result.status, 0);
            auto written = outcome->files_after.find("out.4d");
            // A string_view compares the text; comparing the char pointers would compare
            // addresses. A check run must leave no out.4d behind, so there is no content to look
            // at and the loop goes on.
            if (std::string_view(option.option) == "--check") {
                EXPECT_EQ(written, outcome->files_after.end());
                continue;
            }
            // The iterator is dereferenced from here on, so a missing file has to end the test at
            // this point.
            ASSERT_NE(written, outcome->files_after.end());
            // Verifying adds a warning to the messages but must leave the list as it is without
            // the option.
            if (std::string_view(option.option) == "--verify") {
                EXPECT_EQ(written->second, converted);
                continue;
            }
            // With --header one line is put in front of an otherwise unchanged list, and its CRC
            // is that of the unchanged part. The date in between is left open here; the
            // HeaderOption tests set the file's stamp and check it.
            SplitList list = split_first_line(written->second);
            EXPECT_TRUE(list.first_line.starts_with(";A 4d Pointlist for ")) << list.first_line;
            EXPECT_TRUE(list.first_line.ends_with(" : " + five_digits(reference_crc(converted))))
                << list.first_line;
            EXPECT_EQ(list.rest, converted);
        }
    }
    // All three at once, between the options with a nodelist.
    assert_case({ .name = "all three",
        .arguments
        = { "--header", "-I:points.001", "--check", "-N:nodelist.001", "--verify", "-O:out.4d" },
        .files = { { "points.001", clean_example_input }, { "nodelist.001", nodelist_with_crc } },
        .out = nodelist_check_console,
        .error = no_crc_warning + zone_warning });
}

// The long options are matched as whole words in lower case and without a value. Whatever differs
// from that gets the message for an illegal parameter, with the argument quoted as it was typed.
TEST(LongOptions, OtherWordsAreIllegalParametersAsBefore)
{
    // A valid --check must not hide a wrong argument, whether that comes before or after it. In
    // the last row the failed lookup of missing.* is the one error reported, and the -Q behind it
    // is not mentioned, so the first failure ends the run.
    Case const cases[] = {
        refused("a wrong argument before", { "-X", "--check", "-I:points.001" },
            illegal_parameter("-X")),
        refused("a wrong argument after", { "--check", "-I:points.001", "-X" },
            illegal_parameter("-X")),
        refused("misspelt", { "-I:points.001", "--chek" }, illegal_parameter("--chek")),
        refused("upper case", { "-I:points.001", "--VERIFY" }, illegal_parameter("--VERIFY")),
        refused(
            "with a value", { "-I:points.001", "--header=yes" }, illegal_parameter("--header=yes")),
        refused("long option without -I", { "--check" },
            "ERROR: the -I parameter must not be omitted\n"),
        refused("a failed lookup before", { "-I:missing.*", "--check", "-Q" },
            "ERROR: no Pointlist matching missing.*\n"),
    };
    for (auto const& row : cases)
        assert_case(row);

    // One minus: an option letter as ever (-check is -C, -header is -H).
    auto single = run(
        { "-I:points.001", "-O:out.4d", "-check" }, { { "points.001", worked_example_input } });
    // The run with the plain letter is the yardstick: console and files are compared with it and
    // not with fixed text, so this holds for whatever -C does.
    auto letter
        = run({ "-I:points.001", "-O:out.4d", "-C" }, { { "points.001", worked_example_input } });
    EXPECT_EQ(single->result.out, letter->result.out);
    EXPECT_EQ(single->result.status, 0);
    EXPECT_EQ(single->files_after, letter->files_after);
    // There is no option letter H to fall back on, so the single minus leads to a refusal here,
    // with the whole word in the message.
    assert_case(refused("-header", { "-I:points.001", "-header" }, illegal_parameter("-header")));
}

// A check run ends with 2 when the pointlist has lines that are no entries, invalid addresses or
// entries that would be dropped, and with 1 when the run cannot go on at all. A script can so tell
// a poor list from a failed run.
TEST(CheckOption, StatusTells)
{
    // The unlisted boss appears twice: with --check the status is 2, without it the list is
    // written and a ;E line tells of the loss. That expected list is made by cutting the end line
    // off, its size plus one for the CR that crlf added, and putting it back after the ;E line. An
    // output path that could not be opened, or that is also an input, fails a check run too,
    // although nothing would be written.
    Case const cases[] = {
        { .name = "clean",
            .arguments = { "-I:points.001", "-O:out.4d", "--check" },
            .files = { { "points.001", clean_example_input } },
            .out = plain_check_console,
            .error = zone_warning },
        { .name = "a line that is no entry",
            .arguments = { "-I:points.001", "-O:out.4d", "--check" },
            .out = plain_check_console,
            .error = zone_warning,
            .status = 2 },
        { .name = "dropped entries",
            .arguments = { "-I:points.001", "-N:nodelist.001", "-O:out.4d", "--check" },
            .files = { { "points.001", input_with_unlisted_boss },
                { "nodelist.001", worked_example_nodelist } },
            .out = nodelist_check_console,
            .error = zone_warning + unlisted_boss_error,
            .status = 2 },
        { .name = "dropped entries without --check",
            .arguments = { "-I:points.001", "-N:nodelist.001", "-O:out.4d" },
            .files = { { "points.001", input_with_unlisted_boss },
                { "nodelist.001", worked_example_nodelist } },
            .out = nodelist_run_console(),
            .error = zone_warning + unlisted_boss_error,
            .output_file = converted_with_nodelist.substr(
                               0, converted_with_nodelist.size() - end_line.size() - 1)
                + crlf(";E --- Not found in Nodelist: 'Host,99,240/777,Town,Jane_Doe,...'\n"
                    + end_line) },
        { .name = "an invalid address",
            .arguments = { "-I:points.001", "--check" },
            .files = { { "points.001", ";A list\r\nHost,1,nowhere,Town\r\n" } },
            .out = banner + "Input.....: points.001\nOutput....: (none, --check)\n"
                + "\nProcessing pointlist...\n\nFinished.\n",
            .error = "ERROR:   Invalid Address 'Host,1,nowhere,Town...' (node skipped)\n",
            .status = 2,
            .output_name = "Vorlan.Dat" },
        refused("failed lookup", { "-I:points.*", "-N:nodelist.*", "--check" },
            "ERROR: no Nodelist found matching nodelist.*\n",
            { { "points.001", worked_example_input } }, "Vorlan.Dat"),
        { .name = "region missing",
            .arguments = { "-I:points.001", "-N:nodelist.001", "-R:7", "-O:out.4d", "--check" },
            .files = { { "points.001", worked_example_input },
                { "nodelist.001", worked_example_nodelist } },
            .out = check_echo + "Nodelist..: nodelist.001\nRegion....: 7\n\n"
                + "Processing nodelist to get the nodes' names...\n",
            .error = "ERROR: selected region 7 not found in nodelist.001\n"
                     "ERROR: not enough memory for nodelist processing\n",
            .status = 1 },
        { .name = "an empty -O",
            .arguments = { "-I:points.001", "-O:", "--check" },
            .out = check_echo,
            .error = "Cannot open file  for output.\n",
            .status = 1,
            .output_name = "Vorlan.Dat" },
        { .name = "a missing folder",
            .arguments = { "-I:points.001", "-O:missing/out.4d", "--check" },
            .out = check_echo,
            .error = "Cannot open file missing/out.4d for output.\n",
            .status = 1,
            .output_name = "missing/out.4d" },
        refused("output is the input", { "-I:points.001", "-O:points.001", "--check" },
            "ERROR: output file points.001 is also an input file\n",
            { { "points.001", worked_example_input } }, "points.001"),
    };
    for (auto const& row : cases)
        assert_case(row);
}

TEST(CheckOption, TheOutputPathIsNeverTouched)
{
    // One input ends with 0 and the other with 2, so both outcomes of a check run are held to
    // leaving the folder alone.
    for (auto const& input : { clean_example_input, input_with_unlisted_boss }) {
        ScopedTempDir directory;
        write_file(directory.path() / "points.001", input);
        write_file(directory.path() / "nodelist.001", worked_example_nodelist);
        write_file(directory.path() / "out.4d", old_list);
        // A date long past makes any later write visible, since it would move the stamp by years
        // and not by a fraction of a second.
        set_stamp(directory.path() / "out.4d", 2001, 2, 3);
        // Read back instead of computed, because a file system may round the time it was given.
        auto const stamp = fs::last_write_time(directory.path() / "out.4d");

        auto result = run_program(
            directory.path(), { "--check", "-I:points.001", "-N:nodelist.001", "-O:out.4d" });
        // The second input names boss 240/777, which the nodelist lacks, so its entry would be
        // dropped.
        EXPECT_EQ(result.status, input == clean_example_input ? 0 : 2);
        EXPECT_EQ(read_file(directory.path() / "out.4d"), old_list);
        EXPECT_EQ(fs::last_write_time(directory.path() / "out.4d"), stamp);
        // The pointlist, the nodelist and the old list make three. A temporary file left behind
        // would be a fourth, which the two checks above could not notice.
        size_t files = 0;
        for ([[maybe_unused]] auto const& entry : fs::directory_iterator(directory.path()))
            ++files;
        EXPECT_EQ(files, 3u) << "a file was left beside the output";

        // A path that does not exist is not made.
        result = run_program(directory.path(), { "-I:points.001", "--check", "-O:new.4d" });
        // No nodelist is given in this run, so the boss cannot be missing from one. The 2 comes
        // from the pointlist itself, as the worked example has a line that is no entry.
        EXPECT_EQ(result.status, input == clean_example_input ? 0 : 2);
        EXPECT_FALSE(fs::exists(directory.path() / "new.4d"));
    }
}

TEST(VerifyOption, CrcOfTheInputLists)
{
    // Everything after the first LF; the old first line is replaced by one that states the CRC of
    // this part.
    std::string const points_body
        = worked_example_input.substr(worked_example_input.find('\n') + 1);
    std::string const points_with_crc = with_crc(";A Test list", points_body);
    std::string changed = nodelist_with_crc;
    // The fifth byte from the end lies in the last line, in front of its CR LF. The header is
    // untouched and still states the old sum, so one character is all that differs.
    changed[changed.size() - 5] = 'Y';
    // The cut must fall behind the first line. If that line were lost there would be no stated
    // CRC, and the run would only warn.
    std::string const cut = nodelist_with_crc.substr(0, nodelist_with_crc.size() / 2 + 20);
    // The stated CRC counts CR LF lines, so this copy passes only if each bare LF is summed as CR
    // LF. Its row also adds a Ctrl-Z and some junk, which must stay out of the sum.
    std::string lf_only;
    for (char character : nodelist_with_crc) {
        if (character != '\r')
            lf_only += character;
    }
    // Both damaged nodelists keep this number in their header; only the sum of their contents
    // differs from one to the other.
    std::string const stated = five_digits(reference_crc(nodelist_body));
    std::vector<std::string> const arguments
        = { "-I:points.001", "-N:nodelist.001", "-O:out.4d", "--verify" };

    // The sums are checked before a list is processed, so a failing run's console stops after the
    // region, without the line about the nodes' names. The pointlist comes first: when both lists
    // are bad, only its error is printed. With --check a bad CRC gives 1 and not 2, since the run
    // ends before it can judge the entries.
    Case const cases[] = {
        { .name = "both lists hold",
            .arguments = arguments,
            .files = { { "points.001", points_with_crc }, { "nodelist.001", nodelist_with_crc } },
            .out = nodelist_run_console(),
            .error = zone_warning,
            .output_file = converted_with_nodelist },
        { .name = "LF-only nodelist and a Ctrl-Z",
            .arguments = arguments,
            .files
            = { { "points.001", points_with_crc }, { "nodelist.001", lf_only + "\x1a junk" } },
            .out = nodelist_run_console(),
            .error = zone_warning,
            .output_file = converted_with_nodelist },
        { .name = "nodelist with one changed byte",
            .arguments = arguments,
            .files = { { "points.001", points_with_crc }, { "nodelist.001", changed } },
            .out = echo + "Nodelist..: nodelist.001\nRegion....: 24\n\n",
            .error = "ERROR: nodelist.001 fails its CRC check (its header says " + stated
                + ", its contents give "
                + five_digits(reference_crc(split_first_line(changed).rest)) + ")\n",
            .status = 1 },
        { .name = "nodelist cut in half",
            .arguments = arguments,
            .files = { { "points.001", points_with_crc }, { "nodelist.001", cut } },
            .out = echo + "Nodelist..: nodelist.001\nRegion....: 24\n\n",
            .error = "ERROR: nodelist.001 fails its CRC check (its header says " + stated
                + ", its contents give " + five_digits(reference_crc(split_first_line(cut).rest))
                + ")\n",
            .status = 1 },
        { .name = "pointlist fails, the nodelist is not read",
            .arguments = { "-I:points.001", "-N:nodelist.001", "-O:out.4d", "--verify" },
            .files = { { "points.001", points_with_crc + "Host,1,1/1,x\r\n" },
                { "nodelist.001", changed } },
            .out = echo + "Nodelist..: nodelist.001\nRegion....: 24\n\n",
            .error = "ERROR: points.001 fails its CRC check (its header says "
                + five_digits(reference_crc(points_body)) + ", its contents give "
                + five_digits(reference_crc(points_body + "Host,1,1/1,x\r\n")) + ")\n",
            .status = 1 },
        { .name = "neither states a CRC",
            .arguments = arguments,
            .files = { { "points.001", worked_example_input },
                { "nodelist.001", worked_example_nodelist } },
            .out = nodelist_run_console(),
            .error
            = no_crc_warning + "WARNING: nodelist.001 states no CRC, not checked\n" + zone_warning,
            .output_file = converted_with_nodelist },
        { .name = "a check run fails on a CRC as well",
            .arguments = { "-I:points.001", "-N:nodelist.001", "--verify", "--check" },
            .files = { { "points.001", points_with_crc }, { "nodelist.001", cut } },
            .out = check_echo + "Nodelist..: nodelist.001\nRegion....: 24\n\n",
            .error = "ERROR: nodelist.001 fails its CRC check (its header says " + stated
                + ", its contents give " + five_digits(reference_crc(split_first_line(cut).rest))
                + ")\n",
            .status = 1,
            .output_name = "Vorlan.Dat" },
    };
    for (auto const& row : cases)
        assert_case(row);
}

// A first line in the header's form whose CRC field is no number from 0 to
// 65535 stops the run before the output is opened; a header line longer
// than any read is read whole.
TEST(VerifyOption, CrcFieldThatIsNoNumber)
{
    std::string const body = clean_example_input.substr(clean_example_input.find('\n') + 1);
    // The run stops after its opening lines, before "Processing pointlist..." is printed.
    std::string const stopped_console = echo;
    std::vector<Case> cases;
    // A letter at the end, letters alone, one more than the largest 16-bit value, the largest
    // number of five digits, a sign, and nothing at all. The empty field counts as a CRC stated
    // wrongly, not as a missing one, so it is an error and no mere warning.
    for (char const* field : { "6553X", "ABCDE", "65536", "99999", "-1234", "" }) {
        cases.push_back({ .name = field,
            .arguments = { "-I:points.001", "-O:out.4d", "--verify" },
            .files = { { "points.001",
                ";A Points for Friday -- Day number 001 : " + std::string(field) + "\r\n"
                    + body } },
            .out = stopped_console,
            .error = "ERROR: points.001 states a CRC that is not a number from 0 to 65535: '"
                + std::string(field) + "'\n",
            .status = 1 });
    }
    // 10 + 6000 + 15 characters, 6025 in all, with the CRC still to follow. The conversion cuts
    // lines after 1024 characters, so the check passes only if it reads the line to its end by
    // itself.
    std::string const long_first_line = ";A Points " + std::string(6000, '-') + " Day number 001";
    // The warning about the cut comes from the conversion, which runs after the check has passed.
    // The cut line is a comment, so the list comes out as it does from a short header.
    cases.push_back({ .name = "a long first line that states its CRC",
        .arguments = { "-I:points.001", "-O:out.4d", "--verify" },
        .files = { { "points.001", with_crc(long_first_line, body) } },
        .out = plain_run_console(),
        .error = "WARNING: line 1 of points.001 cut after 1024 characters\n" + zone_warning,
        .output_file = converted });
    // No warning about a cut line here: the bad field ends the run before the conversion sees the
    // line.
    cases.push_back({ .name = "a long first line with a malformed CRC",
        .arguments = { "-I:points.001", "-O:out.4d", "--verify" },
        .files = { { "points.001", long_first_line + " : 6553X\r\n" + body } },
        .out = stopped_console,
        .error = "ERROR: points.001 states a CRC that is not a number from 0 to 65535: '6553X'\n",
        .status = 1 });
    // Neither the order of the two options nor the check run softens the error: the status is 1,
    // as in a run that writes.
    cases.push_back({ .name = "a check run ends the same",
        .arguments = { "-I:points.001", "--check", "--verify" },
        .files = { { "points.001", ";A Points -- Day number 001 : 12X45\r\n" + body } },
        .out = check_echo,
        .error = "ERROR: points.001 states a CRC that is not a number from 0 to 65535: '12X45'\n",
        .status = 1,
        .output_name = "Vorlan.Dat" });
    for (auto const& row : cases)
        assert_case(row);
}

// The real nodelists pass, read through a link in the run's directory.
TEST(VerifyOption, RealNodelistsPass)
{
    fs::path const real = fs::path(VORLAN_SOURCE_DIR) / ".." / "shared" / "realdata";
    // Each list is read with a region of its own. A region that the list does not hold would end
    // the run with status 1, which the last check in the loop rules out.
    struct {
        char const* name;
        char const* region;
    } const lists[] = { { "NODELIST.362", "24" }, { "NODELIST.003", "24" }, { "Z2DAILY.067", "10" },
        { "TQWNET.271", "1337" } };
    // Collects the names of absent lists, so that those present are still checked and the skip at
    // the end can say which were not.
    std::string missing;
    for (auto const& list : lists) {
        SCOPED_TRACE(list.name);
        if (!fs::exists(real / list.name)) {
            missing += ' ';
            missing += list.name;
            continue;
        }
        ScopedTempDir directory;
        write_file(directory.path() / "points.001", worked_example_input);
        // A link's relative target would be looked up from the link's own folder, so the path is
        // made absolute first. The link also spares a copy of a large file.
        fs::create_symlink(fs::canonical(real / list.name), directory.path() / list.name);
        auto result = run_program(directory.path(),
            { "-I:points.001", "-N:" + std::string(list.name), "-R:" + std::string(list.region),
                "--verify", "--check" });
        // Searches for the words of the failure message only. The made-up pointlist states no CRC,
        // so its warning is expected and checked next.
        EXPECT_EQ(result.error.find("CRC check"), std::string::npos) << result.error;
        EXPECT_TRUE(result.error.starts_with(no_crc_warning)) << result.error;
        // 2 is allowed, because the boss of the worked example need not be in a real nodelist.
        // Only 1, a run that broke off, is a failure.
        EXPECT_NE(result.status, 1) << result.error;
    }
    // Comes after the loop so that the lists found have been checked by then. A failure recorded
    // there still counts, even if the test is then marked as skipped.
    if (!missing.empty())
        GTEST_SKIP() << "not on this machine, so not checked:" << missing;
}

TEST(HeaderOption, DatedFirstLineWithTheCrcOfTheList)
{
    struct {
        char const* name;
        // The pointlist's own first line, from which the day number is taken. A CRC behind it,
        // such as 12345, is not checked, as these runs are made without --verify.
        std::string first_line;
        // The year, month and day set as the stamp of points.001. They supply the year for a
        // stated day number, or the whole date if no valid one is stated.
        int year;
        unsigned month;
        unsigned day;
        // Day 067 of 2025 is 31 + 28 + 8, March 8, although the stamp says March 6. Day 362 with a
        // stamp of January 2, 1997 belongs to 1996, and day 3 with a stamp of December 30, 1996 to
        // 1997: the year is the one that brings the day close to the stamp. Day numbers are
        // written with three digits, so 3 becomes 003.
        std::string header_date;
        // Empty if the line states a valid day number or none at all. Only a stated but unusable
        // one is reported: 400 is more than a year has, and 3G2 must not be read as 3.
        std::string error;
    } const cases[] = {
        { "day number of the list, year of the stamp", ";A Points -- Day number 067 : 12345", 2025,
            3, 6, "Saturday, March 8, 2025 -- Day number 067", "" },
        { "a December list written in January", ";A Points for Friday -- Day number 362", 1997, 1,
            2, "Friday, December 27, 1996 -- Day number 362", "" },
        { "a January list written in December", ";A Points -- Day number 3", 1996, 12, 30,
            "Friday, January 3, 1997 -- Day number 003", "" },
        { "no day number: the stamp", ";A Test list", 2024, 9, 27,
            "Friday, September 27, 2024 -- Day number 271", "" },
        { "malformed day number: the stamp", ";A Points -- Day number 400", 2024, 2, 29,
            "Thursday, February 29, 2024 -- Day number 060",
            "WARNING: points.001 states no valid day number, the 4d list is dated by its stamp\n" },
        { "mistyped day number: the stamp", ";A Points -- Day number 3G2 : 12345", 2024, 2, 29,
            "Thursday, February 29, 2024 -- Day number 060",
            "WARNING: points.001 states no valid day number, the 4d list is dated by its stamp\n" },
    };
    std::string const body = clean_example_input.substr(clean_example_input.find('\n') + 1);
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        ScopedTempDir directory;
        write_file(directory.path() / "points.001", row.first_line + "\r\n" + body);
        write_file(directory.path() / "nodelist.001", worked_example_nodelist);
        // Has to come after the file is written, since writing sets the stamp to the present time.
        set_stamp(directory.path() / "points.001", row.year, row.month, row.day);

        // The same conversion without --header, to show that the option adds a line and changes
        // nothing below it.
        auto plain
            = run_program(directory.path(), { "-I:points.001", "-N:nodelist.001", "-O:plain.4d" });
        auto dated = run_program(
            directory.path(), { "-I:points.001", "-N:nodelist.001", "--header", "-O:out.4d" });
        EXPECT_EQ(dated.status, 0);
        EXPECT_EQ(dated.out, nodelist_run_console());
        EXPECT_EQ(dated.error, row.error + zone_warning);
        std::string const plain_list = read_file(directory.path() / "plain.4d");
        SplitList list = split_first_line(read_file(directory.path() / "out.4d"));
        // The CRC is computed from the list as it was written, so the header is right for what
        // follows it and not merely for what was expected.
        EXPECT_EQ(list.first_line,
            ";A 4d Pointlist for " + row.header_date + " : "
                + five_digits(reference_crc(list.rest)));
        // Compared with the plain run and with the fixed text, so that a change common to both
        // runs is noticed as well.
        EXPECT_EQ(list.rest, plain_list);
        EXPECT_EQ(list.rest, converted_with_nodelist);

        // A check run says the same and writes nothing.
        auto checked = run_program(directory.path(),
            { "-I:points.001", "-N:nodelist.001", "--header", "-O:none.4d", "--check" });
        EXPECT_EQ(checked.status, 0);
        EXPECT_EQ(checked.error, row.error + zone_warning);
        EXPECT_FALSE(fs::exists(directory.path() / "none.4d"));
    }
}

// A device can't seek: the list is held until its first line is known.
TEST(HeaderOption, OntoADevice)
{
    // The null device takes the output and keeps nothing, so the console, the messages and the
    // status are what is left to check. Its name differs between Windows and other systems.
    std::string const device = windows_target() ? "NUL" : "/dev/null";
    assert_case({ .name = "device",
        .arguments = { "-I:points.001", "--header", "-O:" + device },
        .out = plain_run_console("points.001", device),
        .error = zone_warning,
        .output_name = device });
}

// In the boss and poss forms --header dates and sums the list as written,
// and --check tells by its status what the list would drop.
TEST(FormOption, WithTheOtherLongOptions)
{
    // The two forms differ in how a point line begins, with a bare comma in the boss form and with
    // the word Point in the poss form. All else is expected to be the same.
    for (std::string const form : { "boss", "poss" }) {
        SCOPED_TRACE(form);
        ScopedTempDir directory;
        write_file(directory.path() / "points.001", input_with_unlisted_boss);
        write_file(directory.path() / "nodelist.001", worked_example_nodelist);
        std::string const form_option = "--form=" + form;
        auto plain = run_program(
            directory.path(), { "-I:points.001", "-N:nodelist.001", form_option, "-O:plain.4d" });
        EXPECT_EQ(plain.status, 0);
        std::string const plain_list = read_file(directory.path() / "plain.4d");
        // One Boss line with the full address stands where the point form has a Host line and a
        // node line. The zone 2 in it is taken from the nodelist, as the console line about the
        // form says. The boss that was not found leaves only its ;E line.
        EXPECT_EQ(plain_list,
            crlf(generated_by + ";U Remark\nBoss,2:240/100\n" + (form == "boss" ? "" : "Point")
                + ",1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
                  ";E --- Not found in Nodelist: 'Host,99,240/777,Town,Jane_Doe,...'\n"
                + end_line));

        auto dated = run_program(directory.path(),
            { "--header", "-I:points.001", form_option, "-N:nodelist.001", "-O:out.4d" });
        EXPECT_EQ(dated.status, 0);
        EXPECT_EQ(dated.error, plain.error);
        SplitList list = split_first_line(read_file(directory.path() / "out.4d"));
        EXPECT_TRUE(list.first_line.starts_with(";A 4d Pointlist for "));
        // Summed over the lines as they stand in this form, the ;E line included.
        EXPECT_TRUE(list.first_line.ends_with(" : " + five_digits(reference_crc(list.rest))));
        EXPECT_EQ(list.rest, plain_list);

        auto checked = run_program(directory.path(),
            { "-I:points.001", "-N:nodelist.001", form_option, "--check", "-O:none.4d" });
        // The writing runs above end with 0 on the same input; only the check run turns the
        // dropped boss into a status.
        EXPECT_EQ(checked.status, 2);
        // The form is announced between the output and the nodelist, so the console is put
        // together from its parts here.
        EXPECT_EQ(checked.out,
            check_echo + "Form......: " + form + ", zone of the region in the nodelist\n"
                + nodelist_echo + "\nProcessing pointlist...\n\nFinished.\n");
        EXPECT_EQ(checked.error, zone_warning + unlisted_boss_error);
        EXPECT_FALSE(fs::exists(directory.path() / "none.4d"));
    }
}

// --max-shrink: a new list with more than the given share fewer point
// entries than the list it would replace ends the run, the old list kept.
TEST(MaxShrinkOption, KeepsALongerOldList)
{
    // Four points, in the point form and in the boss form; the worked
    // example converts to one.
    std::string const point_form = crlf(generated_by
        + "Host,240,Net\n,100,Boss\nPoint,1,a\nPoint,2,b\nPoint,3,c\n,101,Boss\nPoint,1,d\n"
        + end_line);
    // A line with a leading comma is a node in the point form and a point in the boss form.
    // Counting such lines without regard to the form would give a wrong number for one of the two
    // lists; both must come to four.
    std::string const boss_form
        = crlf("Boss,2:240/100\n,1,a\n,2,b\n,3,c\nBoss,2:240/101\n,1,d\n" + end_line);
    // Takes off the last ten characters, "Finished." and its LF. The blank line before them stays,
    // because the run stops after the pointlist has been processed.
    std::string const stopped = plain_run_console().substr(0, plain_run_console().size() - 10);
    // Four entries before and one now are three fewer, or 75%. The share allowed is printed twice,
    // as a plain number without leading zeros.
    auto shrink_error = [](std::string const& percent) {
        return zone_warning + "ERROR: out.4d holds 4 point entries, the new list only 1: more than "
            + percent + "% fewer (--max-shrink=" + percent + "); the old list is kept\n";
    };
    // The clean input gives one point entry, so the old list alone decides how much the new one
    // shrinks.
    auto with_old = [](std::string const& old_list) {
        return Files { { "points.001", clean_example_input }, { "out.4d", old_list } };
    };
    std::vector<std::string> const arguments = { "-I:points.001", "-O:out.4d" };
    // Works on a copy, so the rows don't add to each other's arguments.
    auto plus = [&arguments](std::string const& option) {
        std::vector<std::string> all = arguments;
        all.push_back(option);
        return all;
    };
    // The limit itself is allowed: with 75% fewer, 74 stops the run and 75 lets it through.
    // Without an old list, or with one that has no points, there is no share to work out, and even
    // --max-shrink=0 lets the new list be written. A stopped run must leave the old list byte for
    // byte, as a check run does.
    Case const cases[] = {
        { .name = "75% fewer, 50 allowed",
            .arguments = plus("--max-shrink=50"),
            .files = with_old(point_form),
            .out = stopped,
            .error = shrink_error("50"),
            .status = 1,
            .output_file = point_form },
        { .name = "75% fewer, 50 allowed, written with leading zeros",
            .arguments = plus("--max-shrink=0000050"),
            .files = with_old(point_form),
            .out = stopped,
            .error = shrink_error("50"),
            .status = 1,
            .output_file = point_form },
        { .name = "75% fewer, 74 allowed",
            .arguments = plus("--max-shrink=74"),
            .files = with_old(boss_form),
            .out = stopped,
            .error = shrink_error("74"),
            .status = 1,
            .output_file = boss_form },
        { .name = "75% fewer, 75 allowed",
            .arguments = plus("--max-shrink=75"),
            .files = with_old(boss_form),
            .out = plain_run_console(),
            .error = zone_warning,
            .output_file = converted },
        { .name = "a check run without the option",
            .arguments = plus("--check"),
            .files = with_old(point_form),
            .out = plain_check_console,
            .error = zone_warning,
            .output_file = point_form },
        { .name = "without the option the list shrinks as ever",
            .arguments = arguments,
            .files = with_old(point_form),
            .out = plain_run_console(),
            .error = zone_warning,
            .output_file = converted },
        { .name = "no old list",
            .arguments = plus("--max-shrink=0"),
            .out = plain_run_console(),
            .error = zone_warning,
            .output_file = converted },
        { .name = "an old list without points",
            .arguments = plus("--max-shrink=0"),
            .files = with_old(crlf(generated_by + end_line)),
            .out = plain_run_console(),
            .error = zone_warning,
            .output_file = converted },
    };
    for (auto const& row : cases)
        assert_case(row);

    // Copied from the first row, which must therefore stay the one that is stopped at 50. Status,
    // error and kept list are the same with --check, so a check run foretells the refusal; only
    // the console differs, as it names no output.
    Case check_row = cases[0];
    check_row.name = "a check run with the option";
    check_row.arguments.push_back("--check");
    check_row.out = check_echo + "\nProcessing pointlist...\n\n";
    assert_case(check_row);
}

TEST(MaxShrinkOption, ValueIsAPercentage)
{
    // Above 100, empty, signed, followed by a letter, preceded by a space, without the equals
    // sign, and with four digits. It is the value and not the number of digits that counts, since
    // 0000050 is accepted in the test above.
    for (char const* argument : { "--max-shrink=101", "--max-shrink=", "--max-shrink=-1",
             "--max-shrink=5x", "--max-shrink= 5", "--max-shrink", "--max-shrink=1000" }) {
        // The message quotes the whole argument and not just its value.
        assert_case(refused(
            argument, { "-I:points.001", argument, "-O:out.4d" }, illegal_parameter(argument)));
    }
}
