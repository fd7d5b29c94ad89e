// SPDX-License-Identifier: MIT
// --pack and --diff when a file call fails: each of the run's three files
// (the list, its archive, the difference file) holds what it held or its
// complete new content, and the closing message names which. POSIX only:
// the fault shim is loaded with LD_PRELOAD.

#include "run_harness_posix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace {

std::string week_list(int day, int points)
{
    std::string number = std::to_string(day);
    while (number.size() < 3)
        number = "0" + number;
    std::string text = ";A Pointlist -- Day number " + number + " : 00000\r\n";
    for (int boss = 0; boss < 300; ++boss) {
        std::string node = std::to_string(boss);
        text += "Host," + node + ",240/" + node + ",Town,Boss_Sysop,49-1-" + node + ",300,XA\r\n";
        for (int point = 1; point <= points + boss % 3; ++point) {
            std::string number_text = std::to_string(point);
            text += "," + number_text + ",240/" + node + "." + number_text + ",Place,Point_"
                + number_text + ",-Unpublished-,300,XA\r\n";
        }
    }
    return text;
}

std::vector<std::string> const sending
    = { "-I:points.362", "--header", "--pack", "--diff=DIFF", "-O:out.4d" };
std::vector<std::string> const sent_names = { "out.4d", "out.Z62", "DIFF.Z62" };

using Contents = std::map<std::string, std::optional<std::string>>;

Contents contents_of(fs::path const& work)
{
    Contents contents;
    for (auto const& name : sent_names)
        contents[name]
            = fs::exists(work / name) ? std::optional(read_file(work / name)) : std::nullopt;
    return contents;
}

void put_back(fs::path const& work, Contents const& contents)
{
    for (auto const& [name, content] : contents) {
        fs::remove(work / name);
        if (content)
            write_file(work / name, *content);
    }
}

}

TEST(SentFilesFaults, EveryFailedFileCallLeavesEachFileOldOrNewAndSaysWhich)
{
    if (!fault_injection_available())
        GTEST_SKIP() << "the fault shim needs Linux and glibc";
    ScopedTempDir scratch;
    fs::path const work = scratch.path() / "work";
    fs::create_directories(work);
    // Last week's files, then this week's as a clean run makes them.
    write_file(work / "points.355", week_list(355, 20));
    ASSERT_EQ(run_in(work, { { "-I:points.355", "--header", "-O:out.4d" } }).status, 0);
    write_file(work / "out.Z62", "an archive of a run before\r\n");
    write_file(work / "DIFF.Z62", "a difference file of a run before\r\n");
    Contents const old_files = contents_of(work);
    write_file(work / "points.362", week_list(362, 21));
    RunResult clean = run_in(work, { sending });
    ASSERT_EQ(clean.status, 0) << clean.error;
    Contents const new_files = contents_of(work);
    for (auto const& name : sent_names)
        ASSERT_NE(new_files.at(name), old_files.at(name)) << name;

    for (std::string const operation : { "read", "write", "fsync", "close", "rename" }) {
        unsigned long call = 1;
        for (; call < 2000; ++call) {
            put_back(work, old_files);
            fs::path mark = scratch.path() / "fault-struck";
            fs::remove(mark);
            Launch launch { sending };
            launch.environment = fault_environment(operation, call, "fail", mark);
            RunResult result = run_in(work, launch);
            if (!fs::exists(mark))
                break;
            SCOPED_TRACE(
                operation + " number " + std::to_string(call) + " failed\n" + result.error);
            Contents after = contents_of(work);
            std::vector<std::string> replaced;
            for (auto const& name : sent_names) {
                EXPECT_TRUE(after[name] == old_files.at(name) || after[name] == new_files.at(name))
                    << name << " is neither old nor new";
                if (after[name] == new_files.at(name))
                    replaced.push_back(name);
            }
            EXPECT_EQ(temporary_files(work), std::vector<std::string> {});
            if (result.status == 0) {
                // Last week's list that can't be read gives no difference
                // file; a close that can lose nothing (an input read to its
                // end) changes nothing.
                if (result.error.find("so no difference file is made") != std::string::npos)
                    EXPECT_EQ(replaced, (std::vector<std::string> { "out.4d", "out.Z62" }));
                else
                    EXPECT_EQ(replaced, sent_names);
                continue;
            }
            EXPECT_EQ(result.status, 1);
            size_t closing = result.error.find("ERROR: files replaced: ");
            if (closing == std::string::npos) {
                // Failed before any file beside the list was begun.
                EXPECT_EQ(replaced, std::vector<std::string> {});
                continue;
            }
            std::string named = result.error.substr(closing);
            // Named in the order they are put in place, the list last.
            std::string expected = "ERROR: files replaced: ";
            size_t listed = 0;
            for (auto const& name : { "out.Z62", "DIFF.Z62", "out.4d" }) {
                if (std::find(replaced.begin(), replaced.end(), name) == replaced.end())
                    continue;
                if (listed++ > 0)
                    expected += ", ";
                expected += name;
            }
            if (listed == 0)
                expected += "none";
            expected += ';';
            EXPECT_TRUE(named.starts_with(expected)) << named;
            // The list goes last: once it is new, so are the others, and
            // only a failure after its rename (its folder's sync) gets there.
            if (std::find(replaced.begin(), replaced.end(), "out.4d") != replaced.end()) {
                EXPECT_EQ(replaced, sent_names);
            }
        }
        EXPECT_LT(call, 2000u) << operation << " still failing";
        EXPECT_GT(call, 1u) << operation << " never called";
        std::cout << "[ faults ] " << operation << ": each of " << call - 1
                  << " calls failed once\n";
    }
}
