// SPDX-License-Identifier: MIT
// Files that cannot be read or written, files of binary bytes, huge files
// and small memory.

#include "end_to_end.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

#ifdef VORLAN_SANITIZED
// A sanitizer adds memory of its own, so the tests below that measure or limit memory look at this
// flag first.
bool const sanitized = true;
#else
bool const sanitized = false;
#endif

}

// Each failure must end with 1, and the console text shows how far the run came. An output that
// can't be opened stops it before "Processing pointlist", while /dev/full opens normally and fails
// only when written to, after that line.
TEST(EndToEnd, NodelistAndOutputFailures)
{
    // Rows that leave out a field take the default of Case. The file folder/keep is there only to
    // make "folder" a directory.
    Case const cases[] = {
        { .name = "region missing",
            .arguments = { "-I:points.001", "-N:nodelist.001", "-R:25", "-O:out.4d" },
            .files = { { "points.001", worked_example_input },
                { "nodelist.001", worked_example_nodelist } },
            .out = echo
                + "Nodelist..: nodelist.001\nRegion....: 25\n\n"
                  "Processing nodelist to get the nodes' names...\n",
            .error = "ERROR: selected region 25 not found in nodelist.001\n"
                     "ERROR: not enough memory for nodelist processing\n",
            .status = 1 },
        { .name = "output folder missing",
            .arguments = { "-I:points.001", "-O:missing/out.4d" },
            .out = banner + "Input.....: points.001\nOutput....: missing/out.4d\n",
            .error = "Cannot open file missing/out.4d for output.\n",
            .status = 1 },
        { .name = "output is a directory",
            .arguments = { "-I:points.001", "-O:folder" },
            .files = { { "points.001", worked_example_input }, { "folder/keep", "" } },
            .out = banner + "Input.....: points.001\nOutput....: folder\n",
            .error = "Cannot open file folder for output.\n",
            .status = 1 },
        { .name = "full disk",
            .arguments = { "-I:points.001", "-O:/dev/full" },
            .out = banner
                + "Input.....: points.001\nOutput....: /dev/full\n\nProcessing pointlist...\n\n",
            .error = zone_warning + "ERROR: Cannot write file /dev/full.\n",
            .status = 1 },
    };
    for (auto const& row : cases)
        assert_case(row);
}

TEST(Robustness, BinaryFiles)
{
    using namespace std::string_literals;
    // The s suffix covers the whole joined literal and keeps the bytes behind each NUL. "\x7f"
    // stands apart from "ELF" because a hex escape would take in the E and F as further digits.
    // The last line has text behind a 0x1A byte, which text mode on Windows may take for the end
    // of the file.
    std::string blob = "\x7f"
                       "ELF\2\1\1\0\0\0\n"
                       ",\x80\x81\0\n"
                       ";\x01\x02\n"
                       "Host\0\x01\xff\n"
                       "\xff\xfe\x1a,after the end\n"s;
    // The same bytes serve as either list. As a pointlist, a line that starts with Host followed
    // by a NUL is still treated as a boss and gets the invalid address message; as a nodelist,
    // they hold no region 24, and the run ends.
    Case const cases[] = {
        { .name = "binary pointlist",
            .files = { { "points.001", blob } },
            .out = plain_run_console(),
            .error = "ERROR:   Invalid Address 'Host\0\x01\xff...' (node skipped)\n"s,
            .output_file
            = crlf("Point,\x80\x81\0\n;\x01\x02\n;E --- Invalid Address : 'Host\0\x01\xff...'\n"s
                + end_line) },
        { .name = "binary nodelist",
            .arguments = { "-I:points.001", "-N:nodelist.001", "-O:out.4d" },
            .files = { { "points.001", worked_example_input }, { "nodelist.001", blob } },
            .out = echo
                + "Nodelist..: nodelist.001\nRegion....: 24\n\n"
                  "Processing nodelist to get the nodes' names...\n",
            .error = "ERROR: selected region 24 not found in nodelist.001\n"
                     "ERROR: not enough memory for nodelist processing\n",
            .status = 1 },
    };
    for (auto const& row : cases)
        assert_case(row);
}

TEST(Robustness, InputThatVanished)
{
    ScopedTempDir directory;
    // A link to a missing target: the folder lists a name that fits the pattern, but there is
    // nothing to open, so it must not count as a match.
    fs::create_symlink("gone.001", directory.path() / "points.001");
    // A readable list, so that the second run gets past the pointlist and fails on the nodelist.
    write_file(directory.path() / "list.001", worked_example_input);
    fs::create_symlink("gone.002", directory.path() / "nodelist.002");

    auto result = run_program(directory.path(), { "-I:points.*", "-O:out.4d" });
    EXPECT_EQ(result.status, 1);
    // The run stops before it names its input, so the banner is all it prints.
    EXPECT_EQ(result.out, banner);
    EXPECT_EQ(result.error, "ERROR: no Pointlist matching points.*\n");

    result = run_program(directory.path(), { "-I:list.*", "-N:nodelist.*", "-O:out.4d" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, "ERROR: no Nodelist found matching nodelist.*\n");
    EXPECT_FALSE(fs::exists(directory.path() / "out.4d"));
}

TEST(Robustness, GigabyteWithoutLineEnd)
{
    // Under wine the run is quick, but its memory is wine's as well.
    if (runs_under_wrapper() && !windows_target())
        GTEST_SKIP() << "too slow under a wrapper";
    ScopedTempDir directory;
    {
        // The inner block closes the stream, so the seven bytes are in the file before it is
        // resized.
        std::ofstream stream(directory.path() / "points.001", std::ios::binary);
        stream << ";U head";
    }
    // A sparse file: a gigabyte of NUL bytes that costs no disk space.
    fs::resize_file(directory.path() / "points.001", std::uintmax_t { 1 } << 30);

    auto result = run_program(directory.path(), { "-I:points.001", "-O:out.4d" });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, plain_run_console());
    EXPECT_EQ(result.error, "WARNING: line 1 of points.001 cut after 1024 characters\n");
    // ";U head" has 7 characters, so 1017 NUL bytes fill the line up to 1024. They are kept as
    // ordinary text.
    std::string first_line = ";U head" + std::string(1024 - 7, '\0') + "\r\n";
    EXPECT_EQ(read_file(directory.path() / "out.4d"), first_line + crlf(end_line));
    if (!sanitized && !runs_under_wrapper()) {
        // 16 MB against a line of 1024 MB: the run can't have held the line in memory.
        EXPECT_LT(result.peak_kilobytes, 16 * 1024);
    }
}

TEST(Robustness, NodelistRegionTooLargeForTheMemoryLimit)
{
    // Sanitizers reserve far more address space than the limit below allows.
    if (sanitized || runs_under_wrapper())
        GTEST_SKIP() << "an address-space limit needs the plain build";
    ScopedTempDir directory;
    write_file(directory.path() / "points.001", worked_example_input);
    {
        std::ofstream stream(directory.path() / "nodelist.001", std::ios::binary);
        stream << "Region,24,Big\r\n";
        std::string filler(80, 'x');
        // A million node lines of about 114 bytes make some 114 MB, well above the limit of 60000
        // KB. Nets and nodes run from 1 to 1000, so 240/100 is among them.
        for (int net = 1; net <= 1000; ++net) {
            stream << "Host," << net << ",Net_" << filler << "\r\n";
            for (int node = 1; node <= 1000; ++node)
                stream << "," << node << ",Node_" << filler << ",Town,Sysop,1-1,300,XA\r\n";
        }
    }
    // The shell takes the first word after its script as $0 and the rest as $@. With exec the
    // program replaces the shell, keeps the limit and passes on its own exit status.
    auto result = run_program(directory.path(), { "-I:points.001", "-N:nodelist.001", "-O:out.4d" },
        { "/bin/sh", "-c", "ulimit -v 60000 && exec \"$0\" \"$@\"" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
        echo
            + "Nodelist..: nodelist.001\nRegion....: 24\n\nProcessing nodelist to get the nodes' "
              "names...\n");
    // Here the message stands alone. After a missing region or an unreadable nodelist the same
    // line follows the message that names the cause.
    EXPECT_EQ(result.error, "ERROR: not enough memory for nodelist processing\n");
    EXPECT_FALSE(fs::exists(directory.path() / "out.4d"));

    // The same list converts without the limit.
    result = run_program(directory.path(), { "-I:points.001", "-N:nodelist.001", "-O:out.4d" });
    // Shows that the failure above came from the limit and not from the list.
    EXPECT_EQ(result.status, 0);
}

TEST(EndToEnd, UnreadableLists)
{
    if (windows_target())
        GTEST_SKIP() << "file modes and a change of user don't exist on Windows";
    ScopedTempDir directory;
    // The runs below may be made as another user, who must be able to enter this folder and create
    // files in it. Otherwise a missing out.4d would prove nothing.
    fs::permissions(directory.path(), fs::perms::all);
    write_file(directory.path() / "points.001", worked_example_input);
    write_file(directory.path() / "locked.001", worked_example_input);
    write_file(directory.path() / "nodelist.001", worked_example_nodelist);
    // Comes after the write, as the mode would keep an ordinary user from filling the file.
    fs::permissions(directory.path() / "locked.001", fs::perms::none);

    // Root may read a file whatever its mode, so the last argument asks for a run under another
    // user.
    auto result = run_program(directory.path(), { "-I:locked.001", "-O:out.4d" }, {}, true);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, banner + "Input.....: locked.001\nOutput....: out.4d\n");
    EXPECT_EQ(result.error, "ERROR: Cannot open file locked.001 for input.\n");
    EXPECT_FALSE(fs::exists(directory.path() / "out.4d"));

    result = run_program(
        directory.path(), { "-I:points.001", "-N:locked.001", "-O:out.4d" }, {}, true);
    EXPECT_EQ(result.status, 1);
    // The region is already named, but the line "Processing nodelist" is missing, as the file
    // could not be opened.
    EXPECT_EQ(result.out, echo + "Nodelist..: locked.001\nRegion....: 24\n\n");
    EXPECT_EQ(result.error,
        "ERROR: Cannot open file locked.001 for input.\n"
        "ERROR: not enough memory for nodelist processing\n");
    EXPECT_FALSE(fs::exists(directory.path() / "out.4d"));
}
