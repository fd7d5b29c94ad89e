// SPDX-License-Identifier: MIT
// What a user finds after runs that fail, are stopped or run side by side:
// the output path holds either what it held before or the complete new
// list. POSIX only: fork, signals, LD_PRELOAD, mount namespaces.

#include "run_harness_posix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace {

// A 3d pointlist of `bosses` bosses in 100 nets with ten points each; every
// seventh Host line carries a zone, which gives a console warning.
std::string points_list(int bosses, int variant = 0)
{
    std::string text = ";A test list " + std::to_string(variant) + "\r\n;S header\r\n";
    for (int boss = 0; boss < bosses; ++boss) {
        std::string net = std::to_string(100 + boss % 100);
        std::string node = std::to_string(boss);
        text += "Host," + node + "," + (boss % 7 == 0 ? "2:" : "") + net + "/" + node + ",Town_"
            + node + ",Boss_Sysop,49-1-" + node + ",9600,XA,V34\r\n";
        for (int point = 1; point <= 10; ++point) {
            std::string number = std::to_string(point);
            text += "," + number + "," + net + "/" + node + "." + number + ",Place,Point_Sysop_"
                + number + ",49-2-" + number + ",9600,XA\r\n";
        }
    }
    return text;
}

// A nodelist whose region 24 lists every boss of points_list(bosses).
std::string nodelist_for(int bosses)
{
    std::string text
        = ";A nodelist\r\nRegion,24,Region_24,Somewhere,Coordinator,-Unpublished-,300\r\n";
    for (int net = 100; net < 200; ++net) {
        text.append("Host,").append(std::to_string(net));
        text.append(",Net_Name,City,Net_Sysop,49-1-000,300,XA\r\n");
        for (int boss = net - 100; boss < bosses; boss += 100) {
            text.append(",").append(std::to_string(boss));
            text.append(",Boss_BBS,Town,Boss_Sysop,49-1-0,9600,XA\r\n");
        }
    }
    return text;
}

class Reliability : public testing::Test {
protected:
    void SetUp() override
    {
        write_file(work() / "points.001", points_list(2000));
        write_file(work() / "nodelist.001", nodelist_for(2000));
        RunResult clean = run_in(work(), { { "-I:points.001", "-O:out.4d" } });
        ASSERT_EQ(clean.status, 0) << clean.error;
        m_reference = read_file(work() / "out.4d");
        ASSERT_TRUE(m_reference.ends_with(";S End of 4d Pointnet\r\n"));
        ASSERT_GT(m_reference.size(), 3 * 256 * 1024u) << "the list must take several writes";
        write_file(work() / "out.4d", old_list);
    }

    fs::path work() const { return m_scratch.path() / "work"; }
    std::string const& reference() const { return m_reference; }
    std::string output() const { return read_file(work() / "out.4d"); }

    ScopedTempDir m_scratch;
    std::string m_reference;
};

struct FaultRun {
    unsigned long call { 0 };
    RunResult result;
    std::optional<std::string> output;
    bool struck { false };
};

// Makes the Nth call of `operation` fail for N = 1, 2, ... until a run no
// longer reaches it; gives every run, the last one (which it didn't reach)
// included. Before each run out.4d holds `old_content`, or doesn't exist.
std::vector<FaultRun> fail_each_call(fs::path const& work, std::string const& operation,
    std::vector<std::string> const& arguments, std::optional<std::string> const& old_content)
{
    std::vector<FaultRun> runs;
    for (unsigned long call = 1; call < 500; ++call) {
        fs::remove(work / "out.4d");
        if (old_content)
            write_file(work / "out.4d", *old_content);
        fs::path mark = work.parent_path() / "fault-struck";
        fs::remove(mark);
        Launch launch { arguments };
        launch.environment = fault_environment(operation, call, "fail", mark);
        FaultRun run { call, run_in(work, launch), std::nullopt, fs::exists(mark) };
        if (fs::exists(work / "out.4d"))
            run.output = read_file(work / "out.4d");
        runs.push_back(run);
        if (!run.struck)
            break;
    }
    return runs;
}

// For every failing call of every operation: status 1, the reason on
// standard error, no temporary file, and the old content (or still no file).
void check_every_failed_call(fs::path const& work, std::vector<std::string> const& arguments,
    std::optional<std::string> const& old_content, std::vector<std::string> const& read_errors,
    unsigned long input_files)
{
    std::string const write_error = "ERROR: Cannot write file out.4d.\n";
    // The file and its directory are both synced and closed.
    std::pair<std::string, unsigned long> const operations[]
        = { { "read", 2 }, { "write", 3 }, { "fsync", 2 }, { "close", 2 }, { "rename", 1 } };
    for (auto const& [operation, fewest_calls] : operations) {
        auto runs = fail_each_call(work, operation, arguments, old_content);
        ASSERT_FALSE(runs.back().struck) << operation << " still failing after 500 calls";
        unsigned long calls = runs.size() - 1;
        EXPECT_GE(calls, fewest_calls) << operation;
        std::cout << "[ faults ] " << operation << ": each of " << calls << " calls failed once\n";
        auto const new_list = runs.back().output;
        EXPECT_EQ(runs.back().result.status, 0);
        ASSERT_TRUE(new_list && new_list->ends_with(";S End of 4d Pointnet\r\n"));
        // An old list is opened for writing first and kept open, unwritten,
        // until the new one is in place: closing it then can lose nothing.
        // Nor can closing an input file once it has been read, nor the
        // folder held for the temporary file's name, closed last of all.
        unsigned long harmless = operation == "close" ? input_files + (old_content ? 1 : 0) + 1 : 0;
        unsigned long harmless_found = 0;
        for (FaultRun const& run : runs) {
            if (!run.struck)
                continue;
            SCOPED_TRACE(operation + " number " + std::to_string(run.call) + " of "
                + std::to_string(calls) + " failed");
            if (harmless > 0 && run.result.status == 0) {
                ++harmless_found;
                EXPECT_EQ(run.output, new_list);
                EXPECT_EQ(temporary_files(work), std::vector<std::string> {});
                continue;
            }
            EXPECT_EQ(run.result.status, 1);
            EXPECT_EQ(run.result.out.find("Finished."), std::string::npos);
            EXPECT_EQ(temporary_files(work), std::vector<std::string> {});
            std::string const& error = run.result.error;
            if (operation == "read") {
                bool known = false;
                for (auto const& read_error : read_errors)
                    known = known || error.ends_with(read_error);
                EXPECT_TRUE(known) << error;
            } else {
                EXPECT_TRUE(error.ends_with(write_error)) << error;
            }
            // The directory is synced, and closed, after the rename: a failure
            // there finds the new list already in place.
            bool after_rename = (operation == "fsync" && run.call == calls)
                || (operation == "close" && run.call == calls - 1);
            EXPECT_EQ(run.output, after_rename ? new_list : old_content);
        }
        EXPECT_EQ(harmless_found, harmless) << operation;
    }
}

TEST_F(Reliability, EveryFailedFileCallKeepsTheOldList)
{
    if (!fault_injection_available())
        GTEST_SKIP() << "the fault shim needs Linux and glibc";
    check_every_failed_call(work(), { "-I:points.001", "-N:nodelist.001", "-R:24", "-O:out.4d" },
        old_list,
        { "ERROR: Cannot read file points.001: Input/output error\n",
            "ERROR: Cannot read file nodelist.001: Input/output error\n"
            "ERROR: not enough memory for nodelist processing\n" },
        2);
}

TEST_F(Reliability, EveryFailedFileCallWithoutAnOldListLeavesNone)
{
    if (!fault_injection_available())
        GTEST_SKIP() << "the fault shim needs Linux and glibc";
    check_every_failed_call(work(), { "-I:points.001", "-O:out.4d" }, std::nullopt,
        { "ERROR: Cannot read file points.001: Input/output error\n" }, 1);
}

TEST_F(Reliability, InterruptsRemoveTheTemporaryFileAndEndByTheSignal)
{
    if (!fault_injection_available())
        GTEST_SKIP() << "the fault shim needs Linux and glibc";
    for (int signal_number : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
             SIGVTALRM, SIGPROF, SIGXCPU }) {
        SCOPED_TRACE(strsignal(signal_number));
        fs::path mark = m_scratch.path() / "fault-struck";
        fs::remove(mark);
        Launch launch { { "-I:points.001", "-O:out.4d" } };
        // The run stops inside its second block write, the list half written.
        launch.environment = fault_environment("write", 2, "stall", mark);
        Started started = start_in(work(), launch);
        ASSERT_TRUE(wait_for_file(mark));
        EXPECT_EQ(temporary_files(work()).size(), 1u);
        kill(started.pid, signal_number);
        RunResult result = finish(started);
        EXPECT_EQ(result.signal, signal_number);
        EXPECT_EQ(output(), old_list);
        EXPECT_EQ(temporary_files(work()), std::vector<std::string> {});
    }
}

TEST_F(Reliability, KilledAtRandomMomentsLeavesTheOldOrTheNewList)
{
    // A list that takes some 60 milliseconds, also in slow builds.
    using namespace std::chrono;
    auto timed_run = [&](int bosses) {
        write_file(work() / "points.001", points_list(bosses));
        auto begin = steady_clock::now();
        EXPECT_EQ(run_in(work(), { { "-I:points.001", "-O:out.4d" } }).status, 0);
        return duration_cast<microseconds>(steady_clock::now() - begin);
    };
    int bosses = 8000;
    auto duration = timed_run(bosses);
    if (duration > milliseconds(80)) {
        bosses = std::max(2000, static_cast<int>(bosses * 60000 / duration.count()));
        duration = timed_run(bosses);
    }
    std::string const new_list = output();
    std::mt19937 random(20261216);
    std::uniform_int_distribution<long> moment(0, duration.count() * 11 / 10);
    int old_found = 0;
    int new_found = 0;
    for (int round = 0; round < 24; ++round) {
        int signal_number = round % 2 == 0 ? SIGKILL : SIGTERM;
        long delay = moment(random);
        SCOPED_TRACE(std::string(strsignal(signal_number)) + " after " + std::to_string(delay)
            + " microseconds");
        write_file(work() / "out.4d", old_list);
        Started started = start_in(work(), { { "-I:points.001", "-O:out.4d" } });
        std::this_thread::sleep_for(microseconds(delay));
        kill(started.pid, signal_number);
        RunResult result = finish(started);
        std::string const found = output();
        EXPECT_TRUE(found == old_list || found == new_list) << found.size() << " bytes";
        (found == old_list ? old_found : new_found) += 1;
        if (result.signal == 0) {
            EXPECT_EQ(result.status, 0);
        } else {
            EXPECT_EQ(result.signal, signal_number);
        }
        // A signal that could still be handled tells what the path holds:
        // ended by it, the old list; not ended by it, the new one.
        if (signal_number == SIGTERM) {
            EXPECT_EQ(found, result.signal == 0 ? new_list : old_list);
        }
        if (signal_number == SIGTERM) {
            EXPECT_EQ(temporary_files(work()), std::vector<std::string> {});
        }
        for (auto const& name : temporary_files(work()))
            fs::remove(work() / name);
    }
    std::cout << "[ killed ] " << bosses << " bosses, " << duration.count()
              << " us a run: old list " << old_found << " times, new list " << new_found
              << " times\n";
}

TEST_F(Reliability, TwoRunsOntoOneOutputLeaveOneWholeList)
{
    write_file(work() / "other.002", points_list(3000, 2));
    ASSERT_EQ(run_in(work(), { { "-I:other.002", "-O:other.4d" } }).status, 0);
    std::string const other = read_file(work() / "other.4d");
    for (int round = 0; round < 4; ++round) {
        write_file(work() / "out.4d", old_list);
        Started first = start_in(work(), { { "-I:points.001", "-O:out.4d" } }, "first");
        Started second = start_in(work(), { { "-I:other.002", "-O:out.4d" } }, "second");
        EXPECT_EQ(finish(first).status, 0);
        EXPECT_EQ(finish(second).status, 0);
        std::string const found = output();
        EXPECT_TRUE(found == reference() || found == other) << found.size() << " bytes";
        EXPECT_EQ(temporary_files(work()), std::vector<std::string> {});
    }
}

}
