// SPDX-License-Identifier: MIT
// --check against the output path: it opens, creates and changes nothing,
// and ends as the run would where the output cannot be opened. POSIX only:
// file modes, owners, links, FIFOs, mount namespaces.

#include "run_harness_posix.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>

namespace {

using CheckRuns = WorkFolderTest;

// What a folder holds, links not followed: each name with its kind, its
// content or link text, and its last change.
std::map<std::string, std::string> snapshot(fs::path const& folder)
{
    std::map<std::string, std::string> names;
    for (auto const& entry : fs::recursive_directory_iterator(folder)) {
        struct stat status { };
        lstat(entry.path().c_str(), &status);
        std::string state = std::to_string(status.st_mode) + " "
            + std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec)
            + " " + std::to_string(status.st_ctim.tv_nsec) + " ";
        if (S_ISLNK(status.st_mode))
            state += fs::read_symlink(entry.path()).string();
        else if (S_ISREG(status.st_mode))
            state += read_file(entry.path());
        names[fs::relative(entry.path(), folder).string()] = state;
    }
    return names;
}

// A check run opens, creates and changes nothing, yet ends 1 wherever the
// run would fail to open the output.
TEST_F(CheckRuns, EndWhereTheRunCannotOpenTheOutput)
{
    struct Row {
        char const* name;
        std::string output;
        std::function<void(Launch&)> prepare;
        int status;
        // The run itself ends the same (not for a FIFO, which it would wait on).
        bool run_as_well { true };
    };
    auto nothing = [](Launch&) {};
    Row const rows[] = {
        { "empty -O", "", nothing, 1 },
        { "a missing folder", "missing/out.4d", nothing, 1 },
        { "a folder", "lists", [this](Launch&) { fs::create_directory(work() / "lists"); }, 1 },
        { "a read-only list of the user's", "out.4d",
            [this](Launch& launch) {
                write_file(work() / "out.4d", old_list);
                fs::permissions(work() / "out.4d", static_cast<fs::perms>(0444));
                if (getuid() == 0) {
                    // The list and its folder are the user's own: only the mode says no.
                    ASSERT_EQ(lchown(work().c_str(), 65534, 65534), 0);
                    ASSERT_EQ(lchown((work() / "out.4d").c_str(), 65534, 65534), 0);
                    launch.as_nobody = true;
                }
            },
            1 },
        { "a new list in a folder that takes no new file", "new.4d",
            [this](Launch& launch) { refuse_new_files(launch); }, 1 },
        { "a link into a folder that does not exist", "out.4d",
            [this](Launch&) { fs::create_symlink("gone/out.4d", work() / "out.4d"); }, 1 },
        { "an existing list in a folder that takes no new file", "out.4d",
            [this](Launch& launch) {
                write_file(work() / "out.4d", old_list);
                fs::permissions(work() / "out.4d", static_cast<fs::perms>(0666));
                refuse_new_files(launch);
            },
            0 },
        { "a link into an existing folder", "out.4d",
            [this](Launch&) {
                fs::create_directory(work() / "lists");
                fs::create_symlink("lists/out.4d", work() / "out.4d");
            },
            0 },
        { "a FIFO no one reads", "fifo.4d",
            [this](Launch&) { ASSERT_EQ(mkfifo((work() / "fifo.4d").c_str(), 0666), 0); }, 0,
            false },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        if (fs::exists(work()))
            fs::permissions(work(), static_cast<fs::perms>(0755));
        fs::remove_all(work());
        fs::create_directories(work());
        write_file(work() / "points.001", points);
        Launch launch;
        row.prepare(launch);
        auto const before = snapshot(work());

        launch.arguments = { "-I:points.001", "-O:" + row.output, "--check" };
        RunResult checked = run_in(work(), launch);
        EXPECT_EQ(checked.status, row.status);
        EXPECT_EQ(checked.error,
            row.status == 1 ? "Cannot open file " + row.output + " for output.\n" : zone_warning);
        EXPECT_EQ(snapshot(work()), before);

        if (row.run_as_well) {
            launch.arguments.pop_back();
            EXPECT_EQ(run_in(work(), launch).status, row.status);
        }
    }
}

// On a file system mounted read-only the check run ends 1, as the run does,
// for an existing list and for a new one.
TEST_F(CheckRuns, OnAReadOnlyFileSystem)
{
    fs::path const volume = m_scratch.path() / "volume";
    fs::path const report = m_scratch.path() / "report";
    fs::create_directories(report);
    int status = -1;
    auto ran = in_private_tmpfs(
        volume, "1m",
        [&] {
            write_file(volume / "points.001", points);
            write_file(volume / "out.4d", old_list);
            if (mount(nullptr, volume.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return private_mounts_not_allowed;
            std::string statuses;
            for (char const* output : { "-O:out.4d", "-O:new.4d" }) {
                for (bool check : { true, false }) {
                    std::vector<std::string> arguments = { "-I:points.001", output };
                    if (check)
                        arguments.push_back("--check");
                    RunResult result = run_in(volume, { arguments });
                    statuses += std::to_string(result.status) + " " + result.error;
                }
            }
            write_file(report / "statuses", statuses);
            write_file(report / "output", read_file(volume / "out.4d"));
            return 0;
        },
        status);
    if (ran == TmpfsResult::NotAllowed)
        GTEST_SKIP() << "mounting a tmpfs in a mount namespace needs root";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(read_file(report / "statuses"),
        "1 Cannot open file out.4d for output.\n1 Cannot open file out.4d for output.\n"
        "1 Cannot open file new.4d for output.\n1 Cannot open file new.4d for output.\n");
    EXPECT_EQ(read_file(report / "output"), old_list);
}

}
