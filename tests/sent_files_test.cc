// SPDX-License-Identifier: MIT
// --pack and --diff: the zipped, day-numbered list and the weekly difference
// file made beside the list, checked by a reader and an applier of the
// tests' own.

#include "common_length.h"
#include "end_to_end.h"
#include "zip_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Stamps the file at 12:00 UTC of the date. The middle of the day keeps the local calendar date
// the same in time zones less than twelve hours from UTC, so tests that expect a weekday or a year
// from the stamp don't depend on where they run.
void set_stamp(fs::path const& path, int year, unsigned month, unsigned day)
{
    using namespace std::chrono;
    sys_days date = year_month_day { std::chrono::year { year }, std::chrono::month { month },
        std::chrono::day { day } };
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(sys_seconds(date) + hours(12)));
}

// Reads from the highest byte down, shifting what it has left by eight bits each time: the bytes
// 50 4B 03 04 give 0x04034b50. The result holds 32 bits, so `size` may be at most 4. A read past
// the end throws, since `at()` checks the index.
unsigned little_endian(std::string const& bytes, size_t at, size_t size)
{
    // The loop tests `byte` before lowering it, so the body sees size - 1 down to 0 and the
    // unsigned counter doesn't wrap inside it. The cast to unsigned char keeps bytes from 0x80 up
    // from being sign-extended over the higher bits.
    unsigned value = 0;
    for (size_t byte = size; byte-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + byte));
    return value;
}

// The one member of an archive, read by the fields of its local header and
// inflated by zlib.
struct Member {
    std::string name;
    std::string content;
    uint16_t dos_date { 0 };
    uint16_t flags { 0 };
};

// Trusts the sizes in the local header and doesn't look at the central directory; comparing the
// whole archive with expected_archive covers the rest. An archive that is too short or starts with
// another signature gives an empty Member, which then fails the caller's check of the name.
Member only_member(std::string const& archive)
{
    Member member;
    if (archive.size() < 30 || little_endian(archive, 0, 4) != 0x04034b50)
        return member;
    member.flags = static_cast<uint16_t>(little_endian(archive, 6, 2));
    member.dos_date = static_cast<uint16_t>(little_endian(archive, 12, 2));
    size_t packed_size = little_endian(archive, 18, 4);
    size_t size = little_endian(archive, 22, 4);
    size_t name_size = little_endian(archive, 26, 2);
    size_t extra_size = little_endian(archive, 28, 2);
    // The fixed part of a local header is 30 bytes long. The name follows it, then the extra
    // field, then the packed data, so the data begins at 30 + name_size + extra_size.
    member.name = archive.substr(30, name_size);
    std::string packed = archive.substr(30 + name_size + extra_size, packed_size);
    // The buffer gets its full size first because inflate writes straight into it. Content longer
    // than the header states runs out of room, so inflate doesn't reach the stream's end and the
    // member is marked damaged.
    member.content.assign(size, '\0');
    z_stream stream {};
    // Negative window bits tell zlib to expect raw deflate data, without the zlib header and
    // checksum. That is how a ZIP archive stores it; a positive value would fail on the first
    // bytes.
    inflateInit2(&stream, -15);
    stream.next_in = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(member.content.data());
    stream.avail_out = static_cast<uInt>(member.content.size());
    int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    // A text no real list has stands in for the content, so a broken stream shows up as a mismatch
    // in the caller's comparison.
    if (result != Z_STREAM_END)
        member.content = "(damaged)";
    return member;
}

// The archive a member must be packed into, field by field.
std::string expected_archive(Member const& member)
{
    // Name, content and date are taken from the member just read, so comparing with this archive
    // can't show that those three are right. Callers check them separately; this comparison covers
    // the remaining header fields and the layout.
    ZipMember expected { member.name, member.content };
    expected.flags = 2;
    expected.dos_date = member.dos_date;
    expected.internal_attributes = member.content.empty() ? 0 : 1;
    return zip_archive({ expected });
}

uint16_t dos_date(int year, int month, int day)
{
    // Packs the date as ZIP headers hold it: years since 1980 from bit 9 up, the month in bits 5
    // to 8, the day in the low five. 27 December 2024 gives 44 * 512 + 12 * 32 + 27 = 22939.
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// The lines of a text, each with its line end.
std::vector<std::string> lines_of(std::string const& text)
{
    // A last line without a line end is kept as a line of its own, so joining the pieces gives the
    // text back byte for byte: "a\r\nb" becomes "a\r\n" and "b". An empty text has no lines.
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return lines;
}

// What applying a difference file gives, and how many lines it adds and
// deletes; `error` says why it could not be applied.
struct Application {
    // Holds what was built up to the point of failure when `error` is set, so it means something
    // only while `error` is empty.
    std::string result;
    size_t added { 0 };
    size_t deleted { 0 };
    std::string error;
};

// Applies a difference file as the format describes it, written apart from
// the program's own code.
Application apply_difference(std::string const& old_list, std::string const& difference)
{
    Application applied;
    std::vector<std::string> old_lines = lines_of(old_list);
    std::vector<std::string> commands = lines_of(difference);
    // Takes its line by value so that it can shorten the copy. The first lines are compared
    // without their ends because the old list may use LF where the difference file uses CRLF.
    auto bare = [](std::string line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return line;
    };
    if (commands.empty() || old_lines.empty() || bare(commands[0]) != bare(old_lines[0])) {
        applied.error = "first line";
        return applied;
    }
    // The first line of the difference file only identifies the old list and consumes nothing. The
    // old list's own first line is still waiting at index 0, and a command must copy or delete it.
    size_t old_at = 0;
    for (size_t at = 1; at < commands.size(); ++at) {
        std::string const& command = commands[at];
        // A command is a letter, one or two digits and CRLF, so "D3\r\n" has 4 characters and
        // "A12\r\n" has 5. The length check keeps a list line from being taken for a command when
        // the two get out of step.
        if (!command.ends_with("\r\n") || command.size() < 4 || command.size() > 5) {
            applied.error = "command " + command;
            return applied;
        }
        int count = std::stoi(command.substr(1));
        if (count < 1 || count > 99) {
            applied.error = "count " + command;
            return applied;
        }
        for (int line = 0; line < count; ++line) {
            if (command[0] == 'A') {
                // Added lines stand in the difference file itself, so this moves the outer loop's
                // index. With "A2" at index 4, the lines at 5 and 6 are taken, and the outer
                // loop's own step then lands on the next command at 7.
                if (++at >= commands.size()) {
                    applied.error = "short addition";
                    return applied;
                }
                applied.result += commands[at];
                ++applied.added;
            } else if (old_at >= old_lines.size()) {
                applied.error = "past the end";
                return applied;
            } else if (command[0] == 'C') {
                // C copies the old line with the line end it had, while D below steps over it.
                // Both use up one old line, which is why the check for the end of the old list
                // comes before either.
                applied.result += old_lines[old_at++];
            } else if (command[0] == 'D') {
                ++old_at;
                ++applied.deleted;
            } else {
                applied.error = "command " + command;
                return applied;
            }
        }
    }
    // Unchanged lines at the end must be copied by a command too; nothing is carried over by
    // default. A difference file that stops early is therefore an error even if the lines so far
    // are right.
    if (old_at != old_lines.size())
        applied.error = "old lines left";
    return applied;
}

// The fewest lines any line difference of the two texts adds and deletes.
size_t fewest_edits(std::string const& old_list, std::string const& new_list)
{
    std::vector<std::string> x = lines_of(old_list);
    std::vector<std::string> y = lines_of(new_list);
    // Lines common to both texts, in order, stay; the rest of the old list is deleted and the rest
    // of the new one added. With 5 old lines, 6 new ones and 4 in common, that is 5 + 6 - 8 = 3.
    // Line ends count, so the same line with LF and with CRLF is one deletion and one addition.
    return x.size() + y.size() - 2 * common_length(x, y);
}

// A 3d list of day `day` with the points `first` to `last` of one boss,
// and the extra lines given.
std::string points_of_day(int day, int first, int last, std::string const& extra = "")
{
    std::string number = std::to_string(day);
    // Pads to three digits, so day 5 becomes "005". The day may have at most three digits: with
    // more, the unsigned subtraction would wrap to a huge count.
    number.insert(0, 3 - number.size(), '0');
    std::string list = ";A Pointlist for region 24 -- Day number " + number + " : 12345\r\n"
        + "Host,99,240/100,Town,John_Doe,49-1-234,300,XA\r\n";
    for (int point = first; point <= last; ++point)
        list += "," + std::to_string(point) + ",240/100." + std::to_string(point) + ",Town,Point_"
            + std::to_string(point) + ",-Unpublished-,300,XA\r\n";
    return list + extra;
}

// The input is a wildcard, so by the second week it matches both POINTS.355 and POINTS.362, and
// the console text expected there shows that the later one must be taken.
std::vector<std::string> const keeper_run
    = { "-I:POINTS.*", "--header", "--pack", "--diff=R24PDIFF", "-O:R24PNT" };

std::string keeper_console(std::string const& input, std::string const& day)
{
    // Archive names carry the last two digits of the day after a Z, and the files inside carry all
    // three: "362" gives R24PNT.Z62 holding R24PNT.362.
    return banner + "Input.....: " + input + "\nOutput....: R24PNT\nArchive...: R24PNT.Z"
        + day.substr(1) + ", holding R24PNT." + day + "\nDiff......: R24PDIFF.Z" + day.substr(1)
        + ", holding R24PDIFF." + day + "\n\nProcessing pointlist...\n\nFinished.\n";
}

}

// The keeper's week: last week's list in R24PNT, this week's 3d list; the
// run leaves the list, its archive, and the difference file that turns last
// week's list into this week's.
TEST(SentFiles, TheKeepersWeek)
{
    ScopedTempDir directory;
    write_file(directory / "POINTS.355", points_of_day(355, 1, 5));
    set_stamp(directory / "POINTS.355", 2024, 12, 20);
    auto first = run_program(directory.path(), keeper_run);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, keeper_console("POINTS.355", "355"));
    EXPECT_EQ(first.error, "WARNING: R24PNT holds no list yet, so no difference file is made\n");
    EXPECT_FALSE(fs::exists(directory / "R24PDIFF.Z55"));
    // Kept in memory because the next run replaces R24PNT, and the difference file can be checked
    // only against the list it started from.
    std::string const last_week = read_file(directory / "R24PNT");
    EXPECT_TRUE(last_week.starts_with(";A 4d Pointlist for Friday, December 20, 2024 -- Day number "
                                      "355 : "))
        << last_week;

    // Points 2 to 7 against last week's 1 to 5: point 1 goes and points 6 and 7 come, so the
    // difference file has to both delete and add.
    write_file(directory / "POINTS.362", points_of_day(362, 2, 7));
    set_stamp(directory / "POINTS.362", 2024, 12, 27);
    auto second = run_program(directory.path(), keeper_run);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, keeper_console("POINTS.362", "362"));
    EXPECT_EQ(second.error, "");
    std::string const this_week = read_file(directory / "R24PNT");

    std::string const archive = read_file(directory / "R24PNT.Z62");
    Member list = only_member(archive);
    EXPECT_EQ(list.name, "R24PNT.362");
    EXPECT_EQ(list.content, this_week);
    EXPECT_EQ(list.dos_date, dos_date(2024, 12, 27));
    EXPECT_EQ(archive, expected_archive(list));
    // Info-ZIP's unzip, where the machine has it, tests it clean.
    if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
        std::string const test = "unzip -tqq '" + (directory / "R24PNT.Z62").string() + "'";
        EXPECT_EQ(std::system(test.c_str()), 0);
    }

    std::string const difference_archive = read_file(directory / "R24PDIFF.Z62");
    Member difference = only_member(difference_archive);
    EXPECT_EQ(difference.name, "R24PDIFF.362");
    EXPECT_EQ(difference_archive, expected_archive(difference));
    Application applied = apply_difference(last_week, difference.content);
    EXPECT_EQ(applied.error, "");
    EXPECT_EQ(applied.result, this_week);
    // Applying cleanly isn't enough, as deleting the whole old list and adding the whole new one
    // would do that too. This holds the file to the smallest possible number of edits.
    EXPECT_EQ(applied.added + applied.deleted, fewest_edits(last_week, this_week));

    // A rerun in the same week: the same archive, the difference file kept.
    write_file(directory / "R24PNT.Z62", "");
    // The archive has just been emptied, so finding its old bytes again below proves that the
    // rerun wrote it anew. The difference file was left alone and must still be the one from last
    // week's list to this week's.
    auto rerun = run_program(directory.path(), keeper_run);
    EXPECT_EQ(rerun.status, 0);
    EXPECT_EQ(rerun.error,
        "WARNING: R24PNT already holds the list of day 362, so R24PDIFF.Z62 is kept as it is\n");
    EXPECT_EQ(read_file(directory / "R24PNT.Z62"), archive);
    EXPECT_EQ(read_file(directory / "R24PDIFF.Z62"), difference_archive);
    EXPECT_EQ(read_file(directory / "R24PNT"), this_week);
}

// Last week's list as it may be, against this week's 3d list: the plain
// difference file applied to it gives the new list byte for byte, with as
// few added and deleted lines as can be.
TEST(SentFiles, DifferenceAppliedGivesTheNewList)
{
    std::string const week_before
        = ";A 4d Pointlist for Friday, December 20, 2024 -- Day number 355 : 00000\r\n";
    struct Row {
        char const* name;
        std::string old_list;
        std::string points;
    };
    std::string const moved_host = "Host,98,240/200,Town,Jane_Doe,49-1-235,300,XA\r\n,1,240/200.1,"
                                   "Town,Moved,-Unpublished-,300,XA\r\n";
    // An empty old_list stands for the program's own list of points 1 to 150. Against points 1 to
    // 260 that makes 110 new ones, more than the 99 a single command can count, so the addition
    // has to be split. Even "the same list" differs, in its dated first line.
    Row const rows[] = {
        { "points added and dropped", "", points_of_day(362, 3, 12) },
        { "more than 99 lines added", "", points_of_day(362, 1, 260) },
        { "more than 99 lines dropped", week_before + "Host,1,old\r\n",
            points_of_day(362, 250, 251) },
        { "a boss moved", "", points_of_day(362, 1, 4, moved_host) },
        { "an old list with LF line ends", week_before + "Point,1,240/100.1,a\nPoint,2,x\n",
            points_of_day(362, 1, 2) },
        { "an old list without a last line end", week_before + ";S End of 4d Pointnet",
            points_of_day(362, 1, 2) },
        { "the same list", "", points_of_day(362, 1, 150) },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedTempDir directory;
        if (row.old_list.empty()) {
            // Last week's list as the program wrote it.
            write_file(directory / "POINTS.355", points_of_day(355, 1, 150));
            set_stamp(directory / "POINTS.355", 2024, 12, 20);
            ASSERT_EQ(
                run_program(directory.path(), { "-I:POINTS.355", "--header", "-O:R24PNT" }).status,
                0);
        } else {
            write_file(directory / "R24PNT", row.old_list);
        }
        // Read before the run below, which puts the new list in place under the same name.
        std::string const old_list = read_file(directory / "R24PNT");
        write_file(directory / "POINTS.362", row.points);
        set_stamp(directory / "POINTS.362", 2024, 12, 27);
        // Without --pack the difference file is written plain, under the full day number, so it is
        // read directly from R24PDIFF.362 and not out of an archive.
        auto result = run_program(
            directory.path(), { "-I:POINTS.362", "--header", "--diff=R24PDIFF", "-O:R24PNT" });
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.error, "");
        std::string const new_list = read_file(directory / "R24PNT");
        std::string const difference = read_file(directory / "R24PDIFF.362");
        Application applied = apply_difference(old_list, difference);
        EXPECT_EQ(applied.error, "");
        EXPECT_EQ(applied.result, new_list);
        EXPECT_EQ(applied.added + applied.deleted, fewest_edits(old_list, new_list));
    }
}

// The day number names and dates the files: the 3d list's own, else its
// extension (the member's when packed); without --header the member is
// dated by the day number in the year of the stamp.
TEST(SentFiles, DayNumberAndTheNames)
{
    std::string const no_day = ";A Pointlist for region 24\r\n"
                               "Host,99,240/100,Town,John_Doe,49-1-234,300,XA\r\n";
    struct Row {
        char const* name;
        std::vector<std::string> arguments;
        std::string input_name;
        std::string input;
        std::string archive;
        std::string member;
        uint16_t date;
    };
    // The first row's extension says 001 but its first line says 362, and the first line wins. In
    // the second, day 5 gives 5 January although the stamp is 27 December: only the year comes
    // from the stamp. The third keeps the output's folder for the archive, but drops its extension
    // and leaves the folder out of the member's name.
    Row const rows[] = {
        { "day number of the first line", { "-I:POINTS.001", "--pack", "-O:R24PNT" }, "POINTS.001",
            points_of_day(362, 1, 2), "R24PNT.Z62", "R24PNT.362", dos_date(2024, 12, 27) },
        { "the extension, zero-padded", { "-I:POINTS.005", "--pack", "-O:R24PNT" }, "POINTS.005",
            no_day, "R24PNT.Z05", "R24PNT.005", dos_date(2024, 1, 5) },
        { "an output with a folder and an extension",
            { "-I:POINTS.362", "--pack", "-O:out/R24PNT.4d" }, "POINTS.362", no_day,
            "out/R24PNT.Z62", "R24PNT.362", dos_date(2024, 12, 27) },
        { "the member of a packed list", { "-I:POINTS.Z62", "--packed", "--pack", "-O:R24PNT" },
            "POINTS.Z62", zip_archive({ { "POINTS.362", no_day } }), "R24PNT.Z62", "R24PNT.362",
            dos_date(2024, 12, 27) },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedTempDir directory;
        fs::create_directory(directory / "out");
        write_file(directory / row.input_name, row.input);
        set_stamp(directory / row.input_name, 2024, 12, 27);
        auto result = run_program(directory.path(), row.arguments);
        EXPECT_EQ(result.status, 0) << result.error;
        // Cuts "-O:" off the last argument to get the list's path, so each row must keep -O at the
        // end of its arguments.
        std::string const output = row.arguments.back().substr(3);
        Member member = only_member(read_file(directory / row.archive));
        EXPECT_EQ(member.name, row.member);
        EXPECT_EQ(member.content, read_file(directory / output));
        EXPECT_EQ(member.dos_date, row.date);
        EXPECT_NE(result.out.find("Archive...: " + row.archive + ", holding " + row.member + "\n"),
            std::string::npos)
            << result.out;
    }
}

TEST(SentFiles, WhatIsRefusedBeforeAnythingIsRead)
{
    std::string const device = windows_target() ? "NUL" : "/dev/null";
    Files const week { { "points.001", worked_example_input } };
    std::string const cannot_write
        = ": it is a folder or no file, or its folder takes no new file\n";
    // The name clashes follow from day 001: with --pack, an output R24PNT makes R24PNT.Z01, and
    // without it --diff=NODELIST makes NODELIST.001. The entry R24PNT.Z01/inside is there to make
    // the archive's name a folder.
    Case const cases[] = {
        refused("--diff without --header", { "-I:points.001", "--diff=R24PDIFF", "-O:R24PNT" },
            "ERROR: --diff needs --header: each week's list must begin with its own dated first "
            "line\n",
            week),
        refused("an empty --diff name", { "-I:points.001", "--header", "--diff=", "-O:R24PNT" },
            "ERROR: --diff=NAME needs a file name without a folder, not ''\n", week),
        refused("a --diff name with a folder",
            { "-I:points.001", "--header", "--diff=out/R24PDIFF", "-O:R24PNT" },
            "ERROR: --diff=NAME needs a file name without a folder, not 'out/R24PDIFF'\n", week),
        refused("-O names a device", { "-I:points.001", "--pack", "-O:" + device },
            "ERROR: --pack and --diff make files beside the list, so -O must name a file, not "
                + device + "\n",
            week, device),
        refused("no day number", { "-I:points.1234", "--pack", "-O:R24PNT" },
            "ERROR: no day number to name the files of --pack: the first line of points.1234 "
            "states none, and the extension of points.1234 is not one (001 to 366)\n",
            { { "points.1234", worked_example_input } }),
        refused("the archive is the list", { "-I:points.001", "--pack", "-O:R24PNT.Z01" },
            "ERROR: R24PNT.Z01 would be both the list and the list's archive\n", week),
        refused("the difference file is the archive",
            { "-I:points.001", "--header", "--pack", "--diff=R24PNT", "-O:R24PNT" },
            "ERROR: R24PNT.Z01 would be both the list's archive and the difference file\n", week),
        refused("the difference file is the nodelist",
            { "-I:points.001", "-N:NODELIST.001", "--header", "--diff=NODELIST", "-O:R24PNT" },
            "ERROR: output file NODELIST.001 is also an input file\n",
            { { "points.001", worked_example_input },
                { "NODELIST.001", worked_example_nodelist } }),
        refused("the archive is the packed input",
            { "-I:POINTS.Z01", "--packed", "--pack", "-O:POINTS" },
            "ERROR: output file POINTS.Z01 is also an input file\n",
            { { "POINTS.Z01", zip_archive({ { "POINTS.001", worked_example_input } }) } }),
        refused("the archive is a folder", { "-I:points.001", "--pack", "-O:R24PNT" },
            "ERROR: Cannot write the list's archive R24PNT.Z01" + cannot_write,
            { { "points.001", worked_example_input }, { "R24PNT.Z01/inside", "" } }),
        refused("the folder is missing", { "-I:points.001", "--pack", "-O:gone/R24PNT" },
            "ERROR: Cannot write the list's archive gone/R24PNT.Z01" + cannot_write, week),
    };
    for (auto const& row : cases)
        assert_case(row);
}

// --check tells the files it would write and writes none; --max-shrink
// refusing the list refuses them all.
TEST(SentFiles, CheckAndMaxShrinkWriteNothing)
{
    ScopedTempDir directory;
    write_file(directory / "POINTS.362", points_of_day(362, 1, 10));
    ASSERT_EQ(
        run_program(directory.path(), { "-I:POINTS.362", "--header", "-O:R24PNT" }).status, 0);
    std::string const old_list = read_file(directory / "R24PNT");

    write_file(directory / "POINTS.363", points_of_day(363, 1, 2));
    std::vector<std::string> const week
        = { "-I:POINTS.363", "--header", "--pack", "--diff=D", "-O:R24PNT" };
    // Works on a copy, so the later --max-shrink run starts from the same arguments without
    // --check.
    std::vector<std::string> checked = week;
    checked.push_back("--check");
    auto check = run_program(directory.path(), checked);
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out,
        banner
            + "Input.....: POINTS.363\nOutput....: (none, --check)\n"
              "Archive...: (none, --check) R24PNT.Z63, holding R24PNT.363\n"
              "Diff......: (none, --check) D.Z63, holding D.363\n\n"
              "Processing pointlist...\n\nFinished.\n");
    EXPECT_EQ(check.error, "");

    std::vector<std::string> shrinking = week;
    shrinking.push_back("--max-shrink=50");
    auto shrunk = run_program(directory.path(), shrinking);
    EXPECT_EQ(shrunk.status, 1);
    // Going from 10 entries to 2 is 80% fewer, over the limit of 50. The 10 also shows that the
    // --check run before it left the old list in place.
    EXPECT_EQ(shrunk.error,
        "ERROR: R24PNT holds 10 point entries, the new list only 2: more than 50% fewer "
        "(--max-shrink=50); the old list is kept\n");
    EXPECT_EQ(read_file(directory / "R24PNT"), old_list);
    // Looks through the folder after both runs, so it catches an archive, a difference file or a
    // leftover temporary file from either one, whatever its name.
    for (auto const& entry : fs::directory_iterator(directory.path())) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "R24PNT" || name.starts_with("POINTS.")) << name << " was written";
    }
}
