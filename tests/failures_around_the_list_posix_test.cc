// SPDX-License-Identifier: MIT
// Failures beside the output cost no list: closed or broken console
// streams, unreadable inputs, and a full file system, which keeps the old
// list. POSIX only: pipes, /proc, mount namespaces.

#include "run_harness_posix.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

using FailuresAroundTheList = WorkFolderTest;

// Runs one conversion for each set of closed descriptors. POSIX gives a newly opened file the
// lowest free number, so with 1 closed a file the program opens can become descriptor 1, and
// console text sent there would land in that file. Comparing the whole list with new_list shows up
// even one stray line of it.
TEST_F(FailuresAroundTheList, ClosedStandardStreamsNeverReachTheList)
{
    for (std::vector<int> closed :
        std::vector<std::vector<int>> { { 1, 2 }, { 0, 1, 2 }, { 1 }, { 2 } }) {
        SCOPED_TRACE("closed: " + testing::PrintToString(closed));
        // Put back in every round: otherwise the new_list left by the round before would satisfy
        // the last check even if this run wrote nothing.
        write_file(work() / "out.4d", old_list);
        Launch launch;
        launch.closed_descriptors = closed;
        RunResult result = convert_to("out.4d", launch);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read_file(work() / "out.4d"), new_list);
    }
}

TEST_F(FailuresAroundTheList, BrokenConsolePipesCostNoList)
{
    int out_pipe[2];
    int error_pipe[2];
    ASSERT_EQ(pipe(out_pipe), 0);
    ASSERT_EQ(pipe(error_pipe), 0);
    // With the read ends closed before the launch, a write to either pipe meets no reader: it
    // raises SIGPIPE, which by default ends the process, or fails with EPIPE where that signal is
    // ignored.
    close(out_pipe[0]);
    close(error_pipe[0]);
    Launch launch;
    launch.out_descriptor = out_pipe[1];
    launch.error_descriptor = error_pipe[1];
    write_file(work() / "out.4d", old_list);
    RunResult result = convert_to("out.4d", launch);
    close(out_pipe[1]);
    close(error_pipe[1]);
    // A signal of 0 says that SIGPIPE did not end the run; the status alone is not relied on for
    // that.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(work() / "out.4d"), new_list);
}

TEST_F(FailuresAroundTheList, ReadErrorsAreNotTheEndOfTheList)
{
    // Opening /proc/self/mem works, but reading it from offset 0 fails with EIO because nothing is
    // mapped at address 0. So the error comes from the read and not from the open. The link's name
    // supplies the numeric extension that the pattern mem.* needs.
    fs::create_symlink("/proc/self/mem", work() / "mem.001");
    write_file(work() / "nodelist.001", "Region,24,R\r\n");
    write_file(work() / "out.4d", old_list);
    std::string const input_echo = banner + "Input.....: ";

    RunResult result = run_in(work(), { { "-I:mem.*", "-O:out.4d" } });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.out, input_echo + "mem.001\nOutput....: out.4d\n\nProcessing pointlist...\n\n");
    EXPECT_EQ(result.error, "ERROR: Cannot read file mem.001: Input/output error\n");
    EXPECT_EQ(read_file(work() / "out.4d"), old_list);

    // The same unreadable file now stands in as the nodelist, while the pointlist is readable. The
    // run gets as far as the nodelist step, and a second error line follows the one that names the
    // file.
    result = run_in(work(), { { "-I:points.*", "-N:mem.*", "-O:out.4d" } });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
        input_echo
            + "points.001\nOutput....: out.4d\nNodelist..: mem.001\nRegion....: 24\n\n"
              "Processing nodelist to get the nodes' names...\n");
    EXPECT_EQ(result.error,
        "ERROR: Cannot read file mem.001: Input/output error\n"
        "ERROR: not enough memory for nodelist processing\n");
    EXPECT_EQ(read_file(work() / "out.4d"), old_list);
    EXPECT_EQ(temporary_files(work()), std::vector<std::string> {});

    // The CRC check reads the whole nodelist: it stops the run there.
    result = run_in(work(), { { "-I:points.*", "-N:mem.*", "-O:out.4d", "--verify" } });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
        input_echo + "points.001\nOutput....: out.4d\nNodelist..: mem.001\nRegion....: 24\n\n");
    EXPECT_EQ(result.error,
        "WARNING: points.001 states no CRC, not checked\n"
        "ERROR: Cannot read file mem.001: Input/output error\n");
    EXPECT_EQ(read_file(work() / "out.4d"), old_list);
}

TEST_F(FailuresAroundTheList, FullFileSystemKeepsTheOldList)
{
    // Larger than the small file system: 20,000 points.
    std::string large = points;
    // Each line with a five-digit point number is 60 bytes long, so points 10000 to 19999 alone
    // make 600,000 bytes, against the 131,072 that the 128k file system holds.
    for (int point = 2; point < 20000; ++point) {
        std::string number = std::to_string(point);
        large.append(",").append(number).append(",240/100.").append(number);
        large.append(",Town,Some_Point_Sysop,49-1-999,300,XA\r\n");
    }
    write_file(work() / "large.001", large);
    fs::path const small = m_scratch.path() / "small";
    // This folder lies outside the small mount. What is mounted in a private namespace can't be
    // seen from outside it, so the callback copies its findings here and the checks below read
    // them.
    fs::path const report = m_scratch.path() / "report";
    int status = -1;
    auto ran = in_private_tmpfs(
        small, "128k",
        [&] {
            write_file(small / "out.4d", old_list);
            RunResult result
                = run_in(small, { { "-I:" + (work() / "large.*").string(), "-O:out.4d" } });
            std::string names;
            // A temporary file left behind would add a second line to the names, so the later
            // comparison with "out.4d\n" also proves the clean-up.
            for (auto const& entry : fs::directory_iterator(small))
                names += entry.path().filename().string() + "\n";
            write_file(report / "error", result.error);
            write_file(report / "names", names);
            write_file(report / "output", read_file(small / "out.4d"));
            return result.status;
        },
        status);
    // Must come before the checks, which read report files that only a completed callback has
    // written.
    if (ran == TmpfsResult::NotAllowed)
        GTEST_SKIP() << "mounting a tmpfs in a mount namespace needs root";
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(read_file(report / "error").ends_with("ERROR: Cannot write file out.4d.\n"));
    EXPECT_EQ(read_file(report / "names"), "out.4d\n");
    EXPECT_EQ(read_file(report / "output"), old_list);
}

}
