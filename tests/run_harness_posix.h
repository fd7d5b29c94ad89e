// SPDX-License-Identifier: MIT
#pragma once

// What the reliability tests need beside the launch of end_to_end.h (POSIX):
// the program's temporary files, a file to wait for, the fault shim, mount
// namespaces. The tests work in the directory "work" of a ScopedTempDir.

#include "end_to_end.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

// The names in `directory` that look like the program's temporary files.
inline std::vector<std::string> temporary_files(fs::path const& directory)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (name.find(".vorlan-") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

inline bool wait_for_file(fs::path const& path)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

#ifdef VORLAN_FAULT_SHIM
inline bool fault_injection_available() { return true; }
#else
#define VORLAN_FAULT_SHIM ""
inline bool fault_injection_available() { return false; }
#endif

// Makes the program's `call`th call of `operation` fail or stall; the shim
// creates `mark` when it strikes.
inline Environment fault_environment(
    std::string const& operation, unsigned long call, std::string const& mode, fs::path const& mark)
{
    Environment environment { { "LD_PRELOAD", VORLAN_FAULT_SHIM },
        { "VORLAN_FAULT_CALL", operation }, { "VORLAN_FAULT_AT", std::to_string(call) },
        { "VORLAN_FAULT_MODE", mode }, { "VORLAN_FAULT_MARK", mark.string() } };
    // A sanitizer runtime wants to be loaded first; here the shim is.
    environment.push_back({ "ASAN_OPTIONS", "verify_asan_link_order=0" });
    return environment;
}

// One boss with one point and the 4d list made of it.
inline std::string const points = ";A list\r\n"
                                  "Host,1,2:240/100,Town,John_Doe,49-1-234,300,XA\r\n"
                                  ",1,240/100.1,Town,Jim_Point,49-1-999,300,XA\r\n";
inline std::string const new_list = crlf(generated_by
    + "Host,240/100,240/100,Town,John_Doe,49-1-234,300,XA\n"
      ",100,240/100,Town,John_Doe,49-1-234,300,XA\n"
      "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
    + end_line);

// Runs over points.001 in the folder "work" of a scratch folder.
class WorkFolderTest : public testing::Test {
protected:
    void SetUp() override { write_file(work() / "points.001", points); }
    fs::path work() const { return m_scratch.path() / "work"; }
    RunResult convert_to(std::string const& output, Launch launch = {})
    {
        launch.arguments = { "-I:points.001", "-O:" + output };
        return run_in(work(), launch);
    }

    // Makes the work folder one in which the run may make no new file: read
    // only, or, for root, who may write anywhere, a run as nobody.
    void refuse_new_files(Launch& launch) const
    {
        if (getuid() == 0) {
            fs::permissions(m_scratch.path(), static_cast<fs::perms>(0755));
            fs::permissions(work(), static_cast<fs::perms>(0755));
            launch.as_nobody = true;
        } else {
            fs::permissions(work(), static_cast<fs::perms>(0555));
        }
    }

    ScopedTempDir m_scratch;
};

enum class TmpfsResult { Ran, NotAllowed };

// Runs `body` in a child process with a mount namespace of its own, where
// it may mount what it likes; the child's exit status is `body`'s result.
// Needs root: not allowed otherwise.
inline constexpr int private_mounts_not_allowed = 77;

inline TmpfsResult in_private_mounts(std::function<int()> const& body, int& status)
{
    pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0
            || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(private_mounts_not_allowed);
        _exit(body());
    }
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) { }
    if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == private_mounts_not_allowed)
        return TmpfsResult::NotAllowed;
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return TmpfsResult::Ran;
}

// Runs `body` in a child process that has a mount namespace of its own with
// a tmpfs of `size` on `mount_point`; the child's exit status is `body`'s
// result. Mounting needs root (or a user namespace): not allowed otherwise.
inline TmpfsResult in_private_tmpfs(fs::path const& mount_point, std::string const& size,
    std::function<int()> const& body, int& status)
{
    fs::create_directories(mount_point);
    return in_private_mounts(
        [&] {
            if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
                return private_mounts_not_allowed;
            return body();
        },
        status);
}
