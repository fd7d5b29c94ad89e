// SPDX-License-Identifier: MIT
#pragma once

// Starts the built program as a child process (POSIX) with the conditions
// the reliability tests need: extra environment, closed descriptors,
// another user, a umask, a console of one's own. Standard output and error
// are caught in files beside the working directory, not in it. The tests
// work in the directory "work" of a ScopedTempDir.

#include "scoped_temp_dir.h"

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

using Environment = std::vector<std::pair<std::string, std::string>>;

struct Launch {
    std::vector<std::string> arguments;
    Environment environment {};
    std::vector<int> closed_descriptors {};
    // When set, standard output and error are these descriptors, not files.
    int out_descriptor { -1 };
    int error_descriptor { -1 };
    bool as_nobody { false };
    mode_t umask_value { 022 };
    // The largest file the run may write (ulimit -f), in bytes; 0: no limit.
    rlim_t file_size_limit { 0 };
};

struct Started {
    pid_t pid { -1 };
    fs::path out_path;
    fs::path error_path;
};

struct ChildResult {
    std::string out;
    std::string error;
    int status { -1 };
    int signal { 0 };
};

inline Started start_in(
    fs::path const& directory, Launch const& launch, std::string const& tag = "console")
{
    Started started { -1, directory.parent_path() / (tag + ".out"),
        directory.parent_path() / (tag + ".error") };
    pid_t child = fork();
    if (child != 0) {
        started.pid = child;
        return started;
    }
    if (chdir(directory.c_str()) != 0)
        _exit(126);
    umask(launch.umask_value);
    for (auto const& [name, value] : launch.environment)
        setenv(name.c_str(), value.c_str(), 1);
    int out = launch.out_descriptor >= 0
        ? launch.out_descriptor
        : open(started.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int error = launch.error_descriptor >= 0
        ? launch.error_descriptor
        : open(started.error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || error < 0 || dup2(out, 1) < 0 || dup2(error, 2) < 0)
        _exit(126);
    for (int descriptor : launch.closed_descriptors)
        close(descriptor);
    if (launch.file_size_limit > 0) {
        rlimit limit { launch.file_size_limit, launch.file_size_limit };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(126);
    }
    // File modes don't stop root: runs that need them give up root first.
    if (launch.as_nobody && getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        _exit(126);
    std::vector<std::string> words { VORLAN_BINARY };
    words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

inline ChildResult finish(Started const& started)
{
    int wait_status = 0;
    while (waitpid(started.pid, &wait_status, 0) < 0 && errno == EINTR) { }
    ChildResult result;
    if (WIFEXITED(wait_status)) {
        result.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        result.signal = WTERMSIG(wait_status);
        result.status = 128 + result.signal;
    }
    result.out = read_file(started.out_path);
    result.error = read_file(started.error_path);
    fs::remove(started.out_path);
    fs::remove(started.error_path);
    return result;
}

inline ChildResult run_in(fs::path const& directory, Launch const& launch)
{
    return finish(start_in(directory, launch));
}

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

enum class TmpfsResult { Ran, NotAllowed };

// Runs `body` in a child process that has a mount namespace of its own with
// a tmpfs of `size` on `mount_point`; the child's exit status is `body`'s
// result. Mounting needs root (or a user namespace): not allowed otherwise.
inline TmpfsResult in_private_tmpfs(fs::path const& mount_point, std::string const& size,
    std::function<int()> const& body, int& status)
{
    constexpr int not_allowed = 77;
    fs::create_directories(mount_point);
    pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0
            || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tmpfs", mount_point.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
            _exit(not_allowed);
        _exit(body());
    }
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) { }
    if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == not_allowed)
        return TmpfsResult::NotAllowed;
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return TmpfsResult::Ran;
}

// Runs `body` in a child process with a mount namespace of its own, where
// it may mount what it likes; the child's exit status is `body`'s result.
// Needs root: not allowed otherwise.
inline TmpfsResult in_private_mounts(std::function<int()> const& body, int& status)
{
    constexpr int not_allowed = 77;
    pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0
            || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(not_allowed);
        _exit(body());
    }
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) { }
    if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == not_allowed)
        return TmpfsResult::NotAllowed;
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return TmpfsResult::Ran;
}
