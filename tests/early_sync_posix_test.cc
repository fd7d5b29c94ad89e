// SPDX-License-Identifier: MIT
// The early syncs of a large output: a failure that loses written data fails
// the run and keeps the old list; one that only says "no syncing here" does
// not cost the list. Linux and glibc only (the fault shim).

#include "run_harness_posix.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

// Some 18 MB of 3d pointlist: more than one stretch of early syncs.
std::string large_points_list()
{
    std::string text = ";A large test list\r\n";
    for (int boss = 0; boss < 20000; ++boss) {
        std::string node = std::to_string(boss);
        text += "Host," + node + ",100/" + node + ",Town,Boss_Sysop,49-1-" + node + ",9600,XA\r\n";
        for (int point = 1; point <= 10; ++point) {
            std::string number = std::to_string(point);
            text += ",";
            text += number + ",100/" + node + "." + number
                + ",A_place_with_a_long_name,Point_Sysop_with_a_long_name,49-2-0,9600,XA\r\n";
        }
    }
    return text;
}

struct SyncFault {
    char const* operation;
    char const* error;
    bool list_lost;
};

TEST(EarlySync, FailedEarlySyncFailsTheRunOnlyWhenDataIsLost)
{
    if (!fault_injection_available())
        GTEST_SKIP() << "the fault shim needs Linux and glibc";
    ScopedTempDir scratch;
    fs::path const work = scratch.path();
    write_file(work / "points.001", large_points_list());
    ASSERT_EQ(run_in(work, { { "-I:points.001", "-O:out.4d" } }).status, 0);
    std::string const new_list = read_file(work / "out.4d");
    ASSERT_GT(new_list.size(), 16u << 20) << "the list must take more than one early sync";

    SyncFault const faults[] = { { "sync_file_range", "EIO", true }, { "fdatasync", "EIO", true },
        { "sync_file_range", "EINVAL", false }, { "fdatasync", "EINVAL", false } };
    for (SyncFault const& fault : faults) {
        unsigned long struck = 0;
        for (unsigned long call = 1; call < 50; ++call) {
            SCOPED_TRACE(std::string(fault.operation) + " number " + std::to_string(call)
                + " failed with " + fault.error);
            write_file(work / "out.4d", old_list);
            fs::path const mark = work / "fault-struck";
            fs::remove(mark);
            Launch launch { { "-I:points.001", "-O:out.4d" } };
            launch.environment = fault_environment(fault.operation, call, "fail", mark);
            launch.environment.push_back({ "VORLAN_FAULT_ERROR", fault.error });
            RunResult result = run_in(work, launch);
            if (!fs::exists(mark)) {
                EXPECT_EQ(result.status, 0);
                EXPECT_EQ(read_file(work / "out.4d"), new_list);
                break;
            }
            ++struck;
            EXPECT_EQ(temporary_files(work), std::vector<std::string> {});
            if (fault.list_lost) {
                EXPECT_EQ(result.status, 1);
                EXPECT_TRUE(result.error.ends_with("ERROR: Cannot write file out.4d.\n"))
                    << result.error;
                EXPECT_EQ(result.out.find("Finished."), std::string::npos);
                EXPECT_EQ(read_file(work / "out.4d"), old_list);
            } else {
                EXPECT_EQ(result.status, 0) << result.error;
                EXPECT_EQ(read_file(work / "out.4d"), new_list);
            }
        }
        // The first stretch is always synced early; later ones may be taken
        // together.
        EXPECT_GE(struck, 1u) << fault.operation << " " << fault.error;
        std::cout << "[ early sync ] " << fault.operation << " failing with " << fault.error
                  << ": each of " << struck << " calls failed once\n";
    }
}

}
