// The program's lists, messages and statuses, run by run from the command
// line.

#include "end_to_end.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string const worked_example_input = ";A Test list\r\n"
                                         ";S Header\r\n"
                                         ";U Remark\r\n"
                                         "Host,99,2:240/100,Town,John_Doe,49-1-234,300,XA\r\n"
                                         ",1,240/100.1,Town,Jim_Point,49-1-999,300,XA\r\n"
                                         "Zone,2,Europe\r\n";

std::string const worked_example_nodelist
    = ";A Nodelist\r\n"
      "Zone,2,Europe,Somewhere,Zone_Coordinator,-Unpublished-,300\r\n"
      "Region,24,Region_24,Somewhere,Region_Coordinator,-Unpublished-,300\r\n"
      "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\r\n"
      ",100,Boss_BBS,Town,John_Doe,49-1-234,300,XA\r\n";

std::string const zone_warning
    = "WARNING: 240/100 has a zone number in the address (zone number skipped)\n";

}

TEST(EndToEnd, WorkedExampleWithoutNodelist)
{
    assert_case({ "worked example", { "-I:points.001", "-O:out.4d" },
        { { "points.001", worked_example_input } }, plain_run_console(), zone_warning, 0,
        crlf(generated_by + ";U Remark\n"
            + "Host,240/100,240/100,Town,John_Doe,49-1-234,300,XA\n"
              ",100,240/100,Town,John_Doe,49-1-234,300,XA\n"
              "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
            + end_line) });
}

TEST(EndToEnd, WorkedExampleWithNodelist)
{
    assert_case(
        { "worked example with nodelist", { "-I:points.001", "-N:nodelist.001", "-O:out.4d" },
            { { "points.001", worked_example_input }, { "nodelist.001", worked_example_nodelist } },
            nodelist_run_console(), zone_warning, 0,
            crlf(generated_by + ";U Remark\n"
                + "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\n"
                  ",100,Boss_BBS,Town,John_Doe,49-1-234,300,XA\n"
                  "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
                + end_line) });
}

namespace {

std::string const worked_example_output = crlf(generated_by + ";U Remark\n"
    + "Host,240/100,240/100,Town,John_Doe,49-1-234,300,XA\n"
      ",100,240/100,Town,John_Doe,49-1-234,300,XA\n"
      "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
    + end_line);

std::string const echo = banner + "Input.....: points.001\nOutput....: out.4d\n";

Files const worked_example_files { { "points.001", worked_example_input } };

}

TEST(EndToEnd, CommandLineErrors)
{
    Case const cases[] = {
        { "no argument", {}, worked_example_files, banner,
            "ERROR: wrong parameters\n\n        (refer to doc file for further information about "
            "the syntax)",
            1, std::nullopt },
        { "letter outside the table", { "-X", "-I:points.001" }, worked_example_files, banner,
            "ERROR: illegal parameter '-X'\n", 1, std::nullopt },
        { "only the first wrong argument", { "-Q", "-Z" }, worked_example_files, banner,
            "ERROR: illegal parameter '-Q'\n", 1, std::nullopt },
        { "one character", { "-" }, worked_example_files, banner, "ERROR: illegal parameter '-'\n",
            1, std::nullopt },
        { "value option without a value", { "-I:points.001", "-O" }, worked_example_files, banner,
            "ERROR: illegal parameter '-O'\n", 1, std::nullopt },
        { "region 0", { "-R:0", "-I:points.001" }, worked_example_files, banner,
            "ERROR: illegal region number 0\n", 1, std::nullopt },
        { "region of letters", { "-r=abc" }, worked_example_files, banner,
            "ERROR: illegal region number abc\n", 1, std::nullopt },
        { "-C then -U", { "-C", "-I:points.001", "-u" }, worked_example_files, banner,
            "ERROR: both -C and -U parameter\n", 1, std::nullopt },
        { "-U then -C", { "-U", "/c" }, worked_example_files, banner,
            "ERROR: both -C and -U parameter\n", 1, std::nullopt },
        { "only -P", { "-P" }, worked_example_files, banner,
            "ERROR: the -I parameter must not be omitted\n", 1, std::nullopt },
        { "no matching pointlist", { "-I:nothing.*", "-X" }, worked_example_files, banner,
            "ERROR: no Pointlist matching nothing.*\n", 1, std::nullopt },
        { "third character skipped", { "-IPOINTS.*" }, worked_example_files, banner,
            "ERROR: no Pointlist matching OINTS.*\n", 1, std::nullopt },
        { "extension not a number", { "-I:POINTS.TXT" }, { { "POINTS.TXT", "" } }, banner,
            "ERROR: no Pointlist matching POINTS.TXT\n", 1, std::nullopt },
        { "no matching nodelist", { "-I:points.001", "-N:nodelist.*" }, worked_example_files,
            banner, "ERROR: no Nodelist found matching nodelist.*\n", 1, std::nullopt },
        { "output over the input", { "-I:points.*", "-O:points.001" }, worked_example_files, banner,
            "ERROR: output file points.001 is also an input file\n", 1, std::nullopt,
            "points.001" },
        { "output over the nodelist", { "-I:points.*", "-N:nodelist.*", "-O:./nodelist.001" },
            { { "points.001", worked_example_input }, { "nodelist.001", worked_example_nodelist } },
            banner, "ERROR: output file ./nodelist.001 is also an input file\n", 1, std::nullopt,
            "nodelist.001" },
    };
    for (auto const& row : cases)
        assert_case(row);
}

TEST(EndToEnd, OptionsAreReadLetterByLetter)
{
    Case const cases[] = {
        { "slash and lower case", { "/i:points.001", "/o:out.4d" }, worked_example_files,
            plain_run_console(), zone_warning, 0, worked_example_output },
        { "an -I without a match ends the run at once",
            { "-I:nothing.001", "-I:points.*", "-O:first", "-O:out.4d" }, worked_example_files,
            banner, "ERROR: no Pointlist matching nothing.001\n", 1, std::nullopt },
        { "repeated -C and -P", { "-C", "-P", "-C", "-I:points.001", "-O:out.4d" },
            worked_example_files,
            plain_run_console("points.001", "out.4d",
                "Flags of the boss will be copied to all points with same phone number.\n"
                "The point addresses will be replaced with the name of the point sysop.\n"),
            zone_warning, 0,
            crlf(generated_by + ";U Remark\n"
                + "Host,240/100,240/100,Town,John_Doe,49-1-234,300,XA\n"
                  ",100,240/100,Town,John_Doe,49-1-234,300,XA\n"
                  "Point,1,(Jim_Point),Town,Jim_Point,49-1-999,300,XA\n"
                + end_line) },
        { "-R without -N", { "-R:-3", "-I:points.001", "-O:out.4d" }, worked_example_files,
            plain_run_console(), zone_warning, 0, worked_example_output },
        { "default output file", { "-I:points.*" }, worked_example_files,
            plain_run_console("points.001", "Vorlan.Dat"), zone_warning, 0, worked_example_output,
            "Vorlan.Dat" },
        { "pattern with a directory", { "-I:lists/POINTS.*", "-O:out.4d" },
            { { "lists/points.001", worked_example_input } }, plain_run_console("lists/points.001"),
            zone_warning, 0, worked_example_output },
        { "negative region", { "-I:points.001", "-N:nodelist.001", "-R:-3", "-O:out.4d" },
            { { "points.001", worked_example_input },
                { "nodelist.001", "Region,-3,Minus\nHost,240,Net\n,100,Boss,Town\n" } },
            nodelist_run_console("nodelist.001", "-3"), zone_warning, 0,
            crlf(generated_by + ";U Remark\nHost,240,Net\n,100,Boss,Town\n"
                + "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n" + end_line) },
        { "region followed by letters",
            { "-I:points.001", "-N:nodelist.001", "-R:24abc", "-O:out.4d" },
            { { "points.001", worked_example_input }, { "nodelist.001", worked_example_nodelist } },
            nodelist_run_console(), zone_warning, 0,
            crlf(generated_by + ";U Remark\n"
                + "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\n"
                  ",100,Boss_BBS,Town,John_Doe,49-1-234,300,XA\n"
                  "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
                + end_line) },
    };
    for (auto const& row : cases)
        assert_case(row);
}

TEST(EndToEnd, NodelistAndOutputFailures)
{
    Case const cases[] = {
        { "region missing", { "-I:points.001", "-N:nodelist.001", "-R:25", "-O:out.4d" },
            { { "points.001", worked_example_input }, { "nodelist.001", worked_example_nodelist } },
            echo
                + "Nodelist..: nodelist.001\nRegion....: 25\n\n"
                  "Processing nodelist to get the nodes' names...\n",
            "ERROR: selected region 25 not found in nodelist.001\n"
            "ERROR: not enough memory for nodelist processing\n",
            1, std::nullopt },
        { "output folder missing", { "-I:points.001", "-O:missing/out.4d" }, worked_example_files,
            banner + "Input.....: points.001\nOutput....: missing/out.4d\n",
            "Cannot open file missing/out.4d for output.\n", 1, std::nullopt },
        { "output is a directory", { "-I:points.001", "-O:folder" },
            { { "points.001", worked_example_input }, { "folder/keep", "" } },
            banner + "Input.....: points.001\nOutput....: folder\n",
            "Cannot open file folder for output.\n", 1, std::nullopt },
        { "full disk", { "-I:points.001", "-O:/dev/full" }, worked_example_files,
            banner + "Input.....: points.001\nOutput....: /dev/full\n\nProcessing pointlist...\n\n",
            zone_warning + "ERROR: Cannot write file /dev/full.\n", 1, std::nullopt },
    };
    for (auto const& row : cases)
        assert_case(row);
}

TEST(EndToEnd, ListContents)
{
    std::string long_line = ";U " + std::string(1100, 'x') + "\r\n";
    Case const cases[] = {
        { "empty input", { "-I:points.001", "-O:out.4d" }, { { "points.001", "" } },
            plain_run_console(), "", 0, crlf(end_line) },
        { "last line without line end", { "-I:points.001", "-O:out.4d" },
            { { "points.001",
                "Host,1,240/100,Town,Boss,1-1,300\r\n,1,240/100.1,Town,Point,1-1,300" } },
            plain_run_console(), "", 0,
            crlf("Host,240/100,240/100,Town,Boss,1-1,300\n,100,240/100,Town,Boss,1-1,300\n"
                 "Point,1,240/100.1,Town,Point,1-1,300\n"
                + end_line) },
        { "long line cut", { "-I:points.001", "-O:out.4d" },
            { { "points.001", ";U short\r\n" + long_line + "Host,1,240/100,T,B,1,3\r\n" } },
            plain_run_console(), "WARNING: line 2 of points.001 cut after 1024 characters\n", 0,
            crlf(";U short\n;U " + std::string(1021, 'x') + "\n"
                + "Host,240/100,240/100,T,B,1,3\n,100,240/100,T,B,1,3\n" + end_line) },
        { "Ctrl-Z ends the list", { "-I:points.001", "-O:out.4d" },
            { { "points.001", ";U kept\r\n\x1a;U gone\r\n" } }, plain_run_console(), "", 0,
            crlf(";U kept\n" + end_line) },
        { "errors in the list", { "-I:points.001", "-N:nodelist.001", "-O:out.4d" },
            { { "points.001",
                  "Host,1,x\r\n"
                  "Host,2,240/101,Town,Not_Listed,1-1,300\r\n"
                  "Host,3,240/100,Town,Listed,1-1,300\r\n"
                  ",1,7/7.1,Town,Lost_Point,1-1,300\r\n" },
                { "nodelist.001", worked_example_nodelist } },
            nodelist_run_console(),
            "ERROR:   Invalid Address 'Host,1,x...' (node skipped)\n"
            "ERROR: No entry in Nodelist for Node 240/101 - skipped.\n"
            "ERROR:   Point has no boss ',1,7/7.1,Town,Lost_Point,1-1,3...' (point skipped)\n",
            0,
            crlf(";E --- Invalid Address : 'Host,1,x...'\n"
                 ";E --- Not found in Nodelist: 'Host,2,240/101,Town,Not_Listed...'\n"
                 ",100,Boss_BBS,Town,John_Doe,49-1-234,300,XA\n"
                 ";E --- Point has no boss: ',1,7/7.1,Town,Lost_Point,1-1,3...'\n"
                + end_line) },
    };
    for (auto const& row : cases)
        assert_case(row);
}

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
        write_file(directory.path() / file.name, ";U " + std::string(file.name) + "\r\n");
        fs::last_write_time(directory.path() / file.name, now - file.age);
    }
    fs::create_directory(directory.path() / "points.999");

    auto result = run_program(directory.path(), { "-I:POINTS.*", "-O:out.4d" });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, plain_run_console("points.001"));
    EXPECT_EQ(read_file(directory.path() / "out.4d"), crlf(";U points.001\n" + end_line));
}

TEST(EndToEnd, OutputThroughALinkToTheInputIsRefused)
{
    ScopedTempDir directory;
    write_file(directory.path() / "points.001", worked_example_input);
    fs::create_symlink("points.001", directory.path() / "link.4d");

    auto result = run_program(directory.path(), { "-I:points.*", "-O:link.4d" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, banner);
    EXPECT_EQ(result.error, "ERROR: output file link.4d is also an input file\n");
    EXPECT_EQ(read_file(directory.path() / "points.001"), worked_example_input);
}

namespace {

std::string const copy_announcement
    = "Flags of the boss will be copied to all points with same phone number.\n";
std::string const unpublished_announcement = "If a point has the same phone number as his boss,\n"
                                             "it will be overwritten with '-Unpublished-'.\n";
std::string const names_announcement
    = "The point addresses will be replaced with the name of the point sysop.\n";
std::string const same_phone_notice = "Every point has the same phone number as his boss node.\n";

std::string options_console(std::string const& announcements, std::string const& closing)
{
    return banner + "Input.....: points.001\nOutput....: out.4d\n\nProcessing pointlist...\n"
        + announcements + "\n" + closing + "Finished.\n";
}

std::string const boss_line = "Host,1,240/100,Town,John_Doe,49-1-234,300,XA\r\n";
std::string const boss_output = "Host,240/100,240/100,Town,John_Doe,49-1-234,300,XA\n"
                                ",100,240/100,Town,John_Doe,49-1-234,300,XA\n";

}

TEST(EndToEnd, PointOptions)
{
    Case const cases[] = {
        { "-P alone", { "-I:points.001", "-O:out.4d", "-P" },
            { { "points.001", boss_line + ",1,240/100.1,Town,Sysop Name,49-1-234-56,300,XA\r\n" } },
            options_console(names_announcement, ""), "", 0,
            crlf(boss_output + "Point,1,(Sysop Name),Town,Sysop Name,49-1-234-56,300,XA\n"
                + end_line) },
        { "-U with the boss's phone", { "-I:points.001", "-O:out.4d", "-U" },
            { { "points.001", boss_line + ",1,240/100.1,Town,Jim,49-1-234,300,XA,V34\r\n" } },
            options_console(unpublished_announcement, same_phone_notice), "", 0,
            crlf(boss_output + "Point,1,240/100.1,Town,Jim,-Unpublished-\n" + end_line) },
        { "-P with -U", { "-P", "-I:points.001", "-O:out.4d", "-U" },
            { { "points.001",
                boss_line + ",1,240/100.1,Town,Jim,49-1-234,300,XA\r\n"
                    + ",2,240/100.2,Town,Joe,49-1-999,300,XA\r\n" } },
            options_console(unpublished_announcement + names_announcement, ""), "", 0,
            crlf(boss_output + "Point,1,(Jim),Town,Jim,-Unpublished-\n"
                + "Point,2,(Joe),Town,Joe,49-1-999,300,XA\n" + end_line) },
        { "-C without nodelist", { "-C", "-I:points.001", "-O:out.4d" },
            { { "points.001", boss_line + ",1,240/100.1,Town,Jim,49-1-234,9600,V32\r\n" } },
            options_console(copy_announcement, same_phone_notice), "", 0,
            crlf(boss_output + "Point,1,240/100.1,Town,Jim,49-1-234,300,XA\n" + end_line) },
        { "prefix phones differ", { "-U", "-I:points.001", "-O:out.4d" },
            { { "points.001",
                boss_line + ",1,240/100.1,Town,Short,49-1-23,300,XA\r\n"
                    + ",2,240/100.2,Town,Long,49-1-2345,300,XA\r\n" } },
            options_console(unpublished_announcement, ""), "", 0,
            crlf(boss_output + "Point,1,240/100.1,Town,Short,49-1-23,300,XA\n"
                + "Point,2,240/100.2,Town,Long,49-1-2345,300,XA\n" + end_line) },
        { "no point accepted", { "-C", "-I:points.001", "-O:out.4d" },
            { { "points.001", boss_line } }, options_console(copy_announcement, same_phone_notice),
            "", 0, crlf(boss_output + end_line) },
        { "points of a dropped boss are not counted", { "-U", "-I:points.001", "-O:out.4d" },
            { { "points.001",
                "Host,1,240,Town,Broken,49-1-234,300,XA\r\n"
                ",1,240/1.1,Town,Other_Phone,49-9-999,300,XA\r\n"
                    + boss_line + ",1,240/100.1,Town,Jim,49-1-234,300,XA\r\n" } },
            options_console(unpublished_announcement, same_phone_notice),
            "ERROR:   Invalid Address 'Host,1,240,Town,Broken,49-1-23...' (node skipped)\n", 0,
            // The unreadable line still gave net 240, so the boss gets no Host line.
            crlf(";E --- Invalid Address : 'Host,1,240,Town,Broken,49-1-23...'\n"
                 ",100,240/100,Town,John_Doe,49-1-234,300,XA\n"
                 "Point,1,240/100.1,Town,Jim,-Unpublished-\n"
                + end_line) },
    };
    for (auto const& row : cases)
        assert_case(row);
}

TEST(EndToEnd, CopyBossFlagsFromTheNodelistEntry)
{
    std::string nodelist = "Region,24,Region\r\n"
                           "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\r\n"
                           ",100,Boss_BBS,Town,John_Doe,49-1-555,9600,CM,XA,V34\r\n"
                           ",101,Other_BBS,Town,Jane_Roe,49-1-777,9600,XA\r\n";
    std::string points = boss_line + ",1,240/100.1,Town,Jim,49-1-234,300,XA\r\n"
        + ",2,240/100.2,Town,Joe,49-1-555,300,XA\r\n"
        + "Host,2,240/102,Town,Unlisted,49-1-888,300,XA\r\n"
        + ",1,240/102.1,Town,Lost,49-1-999,300,XA\r\n";
    assert_case({ "boss flags from the nodelist",
        { "-I:points.001", "-N:nodelist.001", "-C", "-P", "-O:out.4d" },
        { { "points.001", points }, { "nodelist.001", nodelist } },
        nodelist_run_console("nodelist.001", "24", copy_announcement + names_announcement),
        "ERROR: No entry in Nodelist for Node 240/102 - skipped.\n", 0,
        crlf("Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\n"
             ",100,Boss_BBS,Town,John_Doe,49-1-555,9600,CM,XA,V34\n"
             "Point,1,(Jim),Town,Jim,49-1-555,9600,CM,XA,V34\n"
             "Point,2,(Joe),Town,Joe,49-1-555,300,XA\n"
             ";E --- Not found in Nodelist: 'Host,2,240/102,Town,Unlisted,4...'\n"
            + end_line) });
}

namespace {

#ifdef VORLAN_SANITIZED
bool const sanitized = true;
#else
bool const sanitized = false;
#endif

}

TEST(Robustness, BinaryFiles)
{
    using namespace std::string_literals;
    std::string blob = "\x7f"
                       "ELF\2\1\1\0\0\0\n"
                       ",\x80\x81\0\n"
                       ";\x01\x02\n"
                       "Host\0\x01\xff\n"
                       "\xff\xfe\x1a,after the end\n"s;
    Case const cases[] = {
        { "binary pointlist", { "-I:points.001", "-O:out.4d" }, { { "points.001", blob } },
            plain_run_console(), "ERROR:   Invalid Address 'Host\0\x01\xff...' (node skipped)\n"s,
            0,
            crlf("Point,\x80\x81\0\n;\x01\x02\n;E --- Invalid Address : 'Host\0\x01\xff...'\n"s
                + end_line) },
        { "binary nodelist", { "-I:points.001", "-N:nodelist.001", "-O:out.4d" },
            { { "points.001", worked_example_input }, { "nodelist.001", blob } },
            echo
                + "Nodelist..: nodelist.001\nRegion....: 24\n\n"
                  "Processing nodelist to get the nodes' names...\n",
            "ERROR: selected region 24 not found in nodelist.001\n"
            "ERROR: not enough memory for nodelist processing\n",
            1, std::nullopt },
    };
    for (auto const& row : cases)
        assert_case(row);
}

TEST(Robustness, InputThatVanished)
{
    ScopedTempDir directory;
    fs::create_symlink("gone.001", directory.path() / "points.001");
    write_file(directory.path() / "list.001", worked_example_input);
    fs::create_symlink("gone.002", directory.path() / "nodelist.002");

    auto result = run_program(directory.path(), { "-I:points.*", "-O:out.4d" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, banner);
    EXPECT_EQ(result.error, "ERROR: no Pointlist matching points.*\n");

    result = run_program(directory.path(), { "-I:list.*", "-N:nodelist.*", "-O:out.4d" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, "ERROR: no Nodelist found matching nodelist.*\n");
    EXPECT_FALSE(fs::exists(directory.path() / "out.4d"));
}

TEST(Robustness, GigabyteWithoutLineEnd)
{
    if (runs_under_wrapper())
        GTEST_SKIP() << "too slow under a wrapper";
    ScopedTempDir directory;
    {
        std::ofstream stream(directory.path() / "points.001", std::ios::binary);
        stream << ";U head";
    }
    // A sparse file: a gigabyte of NUL bytes that costs no disk space.
    fs::resize_file(directory.path() / "points.001", std::uintmax_t { 1 } << 30);

    auto result = run_program(directory.path(), { "-I:points.001", "-O:out.4d" });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, plain_run_console());
    EXPECT_EQ(result.error, "WARNING: line 1 of points.001 cut after 1024 characters\n");
    std::string first_line = ";U head" + std::string(1024 - 7, '\0') + "\r\n";
    EXPECT_EQ(read_file(directory.path() / "out.4d"), first_line + crlf(end_line));
    if (!sanitized) {
        EXPECT_LT(result.peak_kilobytes, 16 * 1024);
    }
}

TEST(Robustness, NodelistRegionTooLargeForTheMemoryLimit)
{
    if (sanitized || runs_under_wrapper())
        GTEST_SKIP() << "an address-space limit needs the plain build";
    ScopedTempDir directory;
    write_file(directory.path() / "points.001", worked_example_input);
    {
        std::ofstream stream(directory.path() / "nodelist.001", std::ios::binary);
        stream << "Region,24,Big\r\n";
        std::string filler(80, 'x');
        for (int net = 1; net <= 1000; ++net) {
            stream << "Host," << net << ",Net_" << filler << "\r\n";
            for (int node = 1; node <= 1000; ++node)
                stream << "," << node << ",Node_" << filler << ",Town,Sysop,1-1,300,XA\r\n";
        }
    }
    auto result = run_program(directory.path(), { "-I:points.001", "-N:nodelist.001", "-O:out.4d" },
        { "/bin/sh", "-c", "ulimit -v 60000 && exec \"$0\" \"$@\"" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
        echo
            + "Nodelist..: nodelist.001\nRegion....: 24\n\nProcessing nodelist to get the nodes' "
              "names...\n");
    EXPECT_EQ(result.error, "ERROR: not enough memory for nodelist processing\n");
    EXPECT_FALSE(fs::exists(directory.path() / "out.4d"));

    // The same list converts without the limit.
    result = run_program(directory.path(), { "-I:points.001", "-N:nodelist.001", "-O:out.4d" });
    EXPECT_EQ(result.status, 0);
}

TEST(EndToEnd, UnreadableLists)
{
    ScopedTempDir directory;
    fs::permissions(directory.path(), fs::perms::all);
    write_file(directory.path() / "points.001", worked_example_input);
    write_file(directory.path() / "locked.001", worked_example_input);
    write_file(directory.path() / "nodelist.001", worked_example_nodelist);
    fs::permissions(directory.path() / "locked.001", fs::perms::none);

    auto result = run_program(directory.path(), { "-I:locked.001", "-O:out.4d" }, {}, true);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, banner + "Input.....: locked.001\nOutput....: out.4d\n");
    EXPECT_EQ(result.error, "ERROR: Cannot open file locked.001 for input.\n");
    EXPECT_FALSE(fs::exists(directory.path() / "out.4d"));

    result = run_program(
        directory.path(), { "-I:points.001", "-N:locked.001", "-O:out.4d" }, {}, true);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, echo + "Nodelist..: locked.001\nRegion....: 24\n\n");
    EXPECT_EQ(result.error,
        "ERROR: Cannot open file locked.001 for input.\n"
        "ERROR: not enough memory for nodelist processing\n");
    EXPECT_FALSE(fs::exists(directory.path() / "out.4d"));
}
