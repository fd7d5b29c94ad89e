// SPDX-License-Identifier: MIT
// Each list is opened once and read at every step from that one opening: a
// list renamed over the input while the run holds it is not read, and one
// written in place meanwhile fails the run, the old list kept.

#include "end_to_end.h"
#include "run_harness_posix.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string const nodelist = worked_example_nodelist;
// The worked example converted with the nodelist, behind the --header line.
std::string const converted = crlf(generated_by + ";U Remark\n"
    + "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\n"
      ",100,Boss_BBS,Town,John_Doe,49-1-234,300,XA\n"
      "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
    + end_line);
std::string const other_list = ";A another week\r\n"
                               "Host,1,240/100,Town,Someone_Else,49-1-777,300,XA\r\n";

struct HeldRun {
    Started started;
    fs::path resume;
};

// Starts a run that waits at its first read of the nodelist (with --verify:
// after the 3d list's CRC was checked) until `resume` exists.
HeldRun start_held(fs::path const& root, std::vector<std::string> arguments)
{
    fs::path const mark = root / "fault-struck";
    fs::path const resume = root / "resume";
    Launch launch { .arguments = std::move(arguments) };
    launch.environment = fault_environment("read", 1, "wait", mark);
    launch.environment.push_back({ "VORLAN_FAULT_FILE", "/nodelist.001" });
    launch.environment.push_back({ "VORLAN_FAULT_RESUME", resume.string() });
    Started started = start_in(root / "work", launch);
    EXPECT_TRUE(wait_for_file(mark));
    return { std::move(started), resume };
}

class HeldInputs : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fault_injection_available())
            GTEST_SKIP() << "the fault shim needs Linux and glibc";
        fs::create_directories(work());
        write_file(work() / "points.001", worked_example_input);
        write_file(work() / "nodelist.001", nodelist);
        write_file(work() / "out.4d", old_list);
    }
    fs::path root() const { return m_scratch.path(); }
    fs::path work() const { return root() / "work"; }

private:
    ScopedTempDir m_scratch;
};

}

TEST_F(HeldInputs, AListRenamedOverTheInputIsNotRead)
{
    HeldRun run = start_held(
        root(), { "-I:points.001", "-N:nodelist.001", "-O:out.4d", "--verify", "--header" });
    write_file(work() / "next.001", other_list);
    fs::rename(work() / "next.001", work() / "points.001");
    write_file(run.resume, "");
    RunResult result = finish(run.started);
    EXPECT_EQ(result.status, 0) << result.error;
    std::string const list = read_file(work() / "out.4d");
    ASSERT_TRUE(list.starts_with(";A 4d Pointlist for ")) << list;
    EXPECT_EQ(list.substr(list.find('\n') + 1), converted);
}

TEST_F(HeldInputs, AListWrittenInPlaceFailsTheRun)
{
    struct {
        char const* name;
        char const* file;
        std::string added;
    } const cases[] = {
        { "the 3d list", "points.001", ",2,240/100.2,Town,Late_Point,49-1-998,300,XA\r\n" },
        { "the nodelist", "nodelist.001", ",101,Late_BBS,Town,Late,49-1-101,300,XA\r\n" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        write_file(work() / "points.001", worked_example_input);
        write_file(work() / "nodelist.001", nodelist);
        fs::remove(root() / "fault-struck");
        fs::remove(root() / "resume");
        HeldRun run = start_held(root(), { "-I:points.001", "-N:nodelist.001", "-O:out.4d" });
        std::FILE* file = std::fopen((work() / row.file).c_str(), "ab");
        ASSERT_NE(file, nullptr);
        std::fputs(row.added.c_str(), file);
        std::fclose(file);
        write_file(run.resume, "");
        RunResult result = finish(run.started);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.error.ends_with("ERROR: " + std::string(row.file)
            + " was written while the run read it; the old list is kept\n"))
            << result.error;
        EXPECT_EQ(read_file(work() / "out.4d"), old_list);
        EXPECT_EQ(temporary_files(work()), std::vector<std::string> {});
    }
}

// A merge reads an added list as it goes: a read that fails there ends the
// run with the file named, the old list kept and no temporary file left.
TEST_F(HeldInputs, AReadErrorOfAnAddedListKeepsTheOldList)
{
    std::string added;
    for (int boss = 1; boss < 6000; ++boss)
        added += "Host," + std::to_string(boss) + ",500/" + std::to_string(boss)
            + ",Town,Sysop,1-1,300\r\n,1,Point,Town,Point_Sysop,1-1,300\r\n";
    write_file(work() / "added.001", added);
    Launch launch { .arguments = { "-I:points.001", "--add=added.001", "-O:out.4d" } };
    launch.environment = fault_environment("read", 3, "fail", root() / "fault-struck");
    launch.environment.push_back({ "VORLAN_FAULT_FILE", "/added.001" });
    RunResult result = run_in(work(), launch);
    EXPECT_TRUE(fs::exists(root() / "fault-struck"));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.error.find("ERROR: Cannot read file added.001: "), std::string::npos)
        << result.error;
    EXPECT_EQ(read_file(work() / "out.4d"), old_list);
    EXPECT_TRUE(temporary_files(work()).empty());
}
