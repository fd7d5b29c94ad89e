// SPDX-License-Identifier: MIT
// Which input a pattern chooses by its stamp, for stamps of any date.
// POSIX only: tmpfs in a mount namespace.

#include "run_harness_posix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using InputChoice = WorkFolderTest;

TEST_F(InputChoice, StampsOfAnyDateChooseTheInput)
{
    // 1601-01-01 and 2300-01-01; ext4 can't hold the first, tmpfs can.
    constexpr time_t year_1601 = -11644473600;
    constexpr time_t year_2300 = 10413792000;
    constexpr time_t year_2024 = 1718452800;
    fs::path const lists = m_scratch.path() / "lists";
    // The console texts are kept beside the mount point, not under it: the tmpfs exists just
    // inside the namespace, and the checks at the end read these files from outside it.
    fs::path const report = m_scratch.path() / "report";
    int status = -1;
    auto ran = in_private_tmpfs(
        lists, "1m",
        [&] {
            auto make = [&](std::string const& name, time_t when) {
                write_file(lists / name, points);
                timespec times[2] = { { when, 0 }, { when, 0 } };
                return utimensat(AT_FDCWD, (lists / name).c_str(), times, 0) == 0;
            };
            // The highest number, POINTS.3, has the oldest stamp and POINTS.2 the newest, so a
            // choice by number, name or order of making takes the wrong file. In the OLD pair the
            // negative stamp of 1601 must count as older than 2024 and not wrap round to a huge
            // value. Returning 2 makes a failed setup fail the status check below.
            if (!make("POINTS.1", year_2024) || !make("POINTS.2", year_2300)
                || !make("POINTS.3", year_1601) || !make("OLD.1", year_2024)
                || !make("OLD.2", year_1601))
                return 2;
            RunResult newest = run_in(lists, { { "-I:POINTS.*", "-O:a.4d" } });
            RunResult dated = run_in(lists, { { "-I:OLD.*", "-O:b.4d" } });
            write_file(report / "newest", newest.out);
            write_file(report / "dated", dated.out);
            // The sum is 0 when both runs end with 0.
            return newest.status + dated.status;
        },
        status);
    if (ran == TmpfsResult::NotAllowed)
        GTEST_SKIP() << "mounting a tmpfs in a mount namespace needs root";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(read_file(report / "newest"), plain_run_console("POINTS.2", "a.4d"));
    EXPECT_EQ(read_file(report / "dated"), plain_run_console("OLD.1", "b.4d"));
}

}
