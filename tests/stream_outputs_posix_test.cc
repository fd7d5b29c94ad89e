// SPDX-License-Identifier: MIT
// An output that is a stream (standard output, whatever file it is; a FIFO;
// a device) gets the list once it is complete, made first in the system's
// temporary folder; standard output is written through the descriptor the
// run was given, so ">>" appends and nothing is emptied. A failed, refused
// or interrupted run writes nothing of the list. POSIX only: descriptors,
// FIFOs, signals, the fault shim.

#include "run_harness_posix.h"
#include "zip_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace {

class StreamOutputs : public WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        fs::create_directories(temporary());
    }
    fs::path temporary() const { return m_scratch.path() / "tmp"; }
    fs::path log() const { return work() / "app.4d"; }

    // Runs with standard output and error both on the log, opened for
    // appending (`>>app.4d 2>&1`) or emptied (`>app.4d 2>&1`).
    RunResult run_onto_log(std::vector<std::string> arguments, bool append, Launch launch = {})
    {
        int descriptor = open(
            log().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
        EXPECT_GE(descriptor, 0);
        launch.arguments = std::move(arguments);
        launch.out_descriptor = descriptor;
        launch.error_descriptor = descriptor;
        launch.environment.push_back({ "TMPDIR", temporary().string() });
        RunResult result = run_in(work(), launch);
        close(descriptor);
        return result;
    }
};

std::string const earlier = "earlier line of the log\n";

// The console text of a run whose list goes to standard output, which all
// goes to standard error, with `list` where the list goes out.
std::string console_around(std::string const& output, std::string const& list)
{
    std::string text = plain_run_console("points.001", output);
    std::string finished = "Finished.\n";
    return text.substr(0, text.size() - finished.size()) + zone_warning + list + finished;
}

TEST_F(StreamOutputs, StandardOutputIsAppendedToOrHoldsTheList)
{
    for (std::string name : { "/dev/stdout", "/dev/fd/1", "app.4d" }) {
        for (bool append : { true, false }) {
            SCOPED_TRACE(name + (append ? " >>" : " >"));
            write_file(log(), earlier);
            struct stat before { };
            ASSERT_EQ(stat(log().c_str(), &before), 0);
            RunResult result = run_onto_log({ "-I:points.001", "-O:" + name }, append);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(read_file(log()), (append ? earlier : "") + console_around(name, new_list));
            struct stat after { };
            ASSERT_EQ(stat(log().c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "the log was replaced";
            EXPECT_EQ(temporary_files(temporary()), std::vector<std::string> {});
            EXPECT_EQ(temporary_files(work()), std::vector<std::string> {});
        }
    }
}

// Whatever ends the run before the list is complete, the stream gets none of
// it, and no message says an old list was kept.
TEST_F(StreamOutputs, FailedOrRefusedRunWritesNothingOfTheList)
{
    write_file(log(), earlier);
    RunResult result = run_onto_log({ "-I:points.001", "-O:/dev/stdout", "--max-shrink=20" }, true);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(log()),
        earlier + banner
            + "ERROR: /dev/stdout is a stream, which holds no old list for --max-shrink=20 to "
              "compare with\n");

    // Found out only once the whole list is made: a packed list that fails
    // its CRC-32.
    std::string archive = zip_archive({ { "POINTS.001", points, false } });
    size_t at = archive.find("Jim_Point");
    ASSERT_NE(at, std::string::npos);
    archive[at] ^= 0x20;
    write_file(work() / "POINTS.Z01", archive);
    write_file(log(), earlier);
    result = run_onto_log({ "-I:POINTS.Z01", "--packed", "-O:/dev/stdout" }, true);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(log()),
        earlier + banner
            + "Input.....: POINTS.Z01 (POINTS.001)\nOutput....: /dev/stdout\n\n"
              "Processing pointlist...\n\n"
            + zone_warning
            + "ERROR: Cannot read file POINTS.Z01: the unpacked list fails its CRC-32 check\n");
    EXPECT_EQ(temporary_files(temporary()), std::vector<std::string> {});

    if (!fault_injection_available())
        GTEST_SKIP() << "the fault shim needs Linux and glibc";
    // Ended by a signal while the list is made in the temporary folder.
    write_file(log(), earlier);
    Launch launch;
    fs::path mark = m_scratch.path() / "fault-struck";
    launch.environment = fault_environment("write", 1, "stall", mark);
    launch.environment.push_back({ "VORLAN_FAULT_FILE", "" });
    int descriptor = open(log().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    launch.arguments = { "-I:points.001", "-O:/dev/stdout" };
    launch.out_descriptor = descriptor;
    launch.environment.push_back({ "TMPDIR", temporary().string() });
    Started started = start_in(work(), launch);
    close(descriptor);
    ASSERT_TRUE(wait_for_file(mark));
    EXPECT_EQ(temporary_files(temporary()).size(), 1u) << "the list is not made in TMPDIR";
    kill(started.pid, SIGTERM);
    result = finish(started);
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_EQ(read_file(log()), earlier);
    EXPECT_EQ(temporary_files(temporary()), std::vector<std::string> {});
}

// A 3d list written in place while the run reads it fails the run; the
// stream got nothing, and the message says so.
TEST_F(StreamOutputs, InputWrittenMeanwhileSendsNothingOut)
{
    if (!fault_injection_available())
        GTEST_SKIP() << "the fault shim needs Linux and glibc";
    write_file(log(), earlier);
    int descriptor = open(log().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    fs::path const mark = m_scratch.path() / "fault-struck";
    fs::path const resume = m_scratch.path() / "resume";
    Launch launch;
    launch.arguments = { "-I:points.001", "-O:/dev/stdout" };
    launch.out_descriptor = descriptor;
    launch.environment = fault_environment("read", 1, "wait", mark);
    launch.environment.push_back({ "VORLAN_FAULT_FILE", "/points.001" });
    launch.environment.push_back({ "VORLAN_FAULT_RESUME", resume.string() });
    launch.environment.push_back({ "TMPDIR", temporary().string() });
    Started started = start_in(work(), launch);
    close(descriptor);
    ASSERT_TRUE(wait_for_file(mark));
    std::FILE* file = std::fopen((work() / "points.001").c_str(), "ab");
    ASSERT_NE(file, nullptr);
    std::fputs(",2,240/100.2,Town,Late_Point,49-1-998,300,XA\r\n", file);
    std::fclose(file);
    write_file(resume, "");
    RunResult result = finish(started);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.error.ends_with(
        "ERROR: points.001 was written while the run read it; nothing of the new list went out\n"))
        << result.error;
    EXPECT_EQ(read_file(log()), earlier);
    EXPECT_EQ(temporary_files(temporary()), std::vector<std::string> {});
}

TEST_F(StreamOutputs, ClosedStandardOutputIsRefused)
{
    for (std::vector<std::string> arguments :
        { std::vector<std::string> { "-I:points.001", "-O:/dev/stdout" },
            { "-I:points.001", "-O:/dev/fd/1", "--check" } }) {
        SCOPED_TRACE(arguments[1]);
        Launch launch;
        launch.arguments = arguments;
        launch.closed_descriptors = { 1 };
        RunResult result = run_in(work(), launch);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(
            result.error.ends_with("Cannot open file " + arguments[1].substr(3) + " for output.\n"))
            << result.error;
    }
}

// The CRC of the first line is taken from the temporary file: the list is
// never held in memory, however large.
TEST_F(StreamOutputs, DatedFirstLineCostsNoMemory)
{
    std::string big = points;
    for (int point = 2; point <= 440000; ++point) {
        std::string number = std::to_string(point);
        big += ",1" + number + ",240/100." + number
            + ",A_Town_With_A_Long_Name,A_Point_Sysop_With_A_Long_Name,49-1-999-999,300,XA,V34\r\n";
    }
    write_file(work() / "points.001", big);
    size_t size = big.size();
    // A child's peak counts what it shares with the test before it starts.
    std::string().swap(big);
    int descriptor = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    Launch launch;
    launch.arguments = { "-I:points.001", "-O:/dev/stdout", "--header" };
    launch.out_descriptor = descriptor;
    launch.environment = { { "TMPDIR", temporary().string() } };
    RunResult result = run_in(work(), launch);
    close(descriptor);
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_GT(size, 40u << 20);
#ifndef VORLAN_SANITIZED
    // A sanitizer's runtime keeps freed blocks aside by the hundred
    // megabytes: only a plain build tells what the run holds.
    if (!runs_under_wrapper()) {
        EXPECT_LT(result.peak_kilobytes, 16 * 1024) << "the list was held in memory";
    }
#endif
}

// A FIFO without a reader is never opened by a refused run, which would
// wait for one.
TEST_F(StreamOutputs, ShrinkCheckOfAFifoEndsBeforeAnythingIsRead)
{
    ASSERT_EQ(mkfifo((work() / "pipe.4d").c_str(), 0644), 0);
    Launch launch;
    launch.arguments = { "-I:points.001", "-O:pipe.4d", "--max-shrink=5" };
    RunResult result = run_in(work(), launch);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, banner);
    EXPECT_EQ(result.error,
        "ERROR: pipe.4d is a stream, which holds no old list for --max-shrink=5 to compare "
        "with\n");
}

// Where the temporary folder takes no file, the stream gets the list as it
// is made, as before, and the run says so.
TEST_F(StreamOutputs, WithoutATemporaryFolderTheListGoesOutAsItIsMade)
{
    Launch launch;
    // Root may write into any folder: that run gives it up.
    refuse_new_files(launch);
    fs::permissions(work(), static_cast<fs::perms>(0755));
    fs::permissions(temporary(), static_cast<fs::perms>(0555));
    write_file(log(), earlier);
    RunResult result
        = run_onto_log({ "-I:points.001", "-O:/dev/stdout", "--header" }, true, launch);
    fs::permissions(temporary(), static_cast<fs::perms>(0755));
    EXPECT_EQ(result.status, 0);
    std::string text = read_file(log());
    EXPECT_NE(text.find("WARNING: no temporary file can be made in " + temporary().string()
                  + "/, so /dev/stdout gets the list as it is made\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find(new_list.substr(new_list.find("Host,"))), std::string::npos) << text;
}

}
