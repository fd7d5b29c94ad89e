// SPDX-License-Identifier: MIT
// When the list replaces the old file by a rename and when it is written
// into it in place: whatever way a user looks at the output (its mode, owner,
// ACL and attributes, its other names, a mount over it, a link to it, its
// size limit, the console while it is written), the run does what opening the
// file for writing would do, and never less safely. POSIX only: users, modes,
// links, attributes, mount namespaces, signals.

#include "end_to_end.h"
#include "run_harness_posix.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

constexpr uid_t nobody = 65534;

// The same list grown to `points_count` points: large enough to fill a pipe
// or pass a size limit.
std::string large_points(int points_count)
{
    std::string text = points;
    for (int point = 2; point <= points_count; ++point) {
        std::string number = std::to_string(point);
        text.append(",").append(number).append(",240/100.").append(number);
        text.append(",Town,Some_Point_Sysop,49-1-999,300,XA\r\n");
    }
    return text;
}

struct FileState {
    bool exists { false };
    ino_t inode { 0 };
    mode_t mode { 0 };
    uid_t owner { 0 };
    nlink_t links { 0 };
};

FileState state_of(fs::path const& path)
{
    struct stat status { };
    if (lstat(path.c_str(), &status) != 0)
        return {};
    return { true, status.st_ino, status.st_mode, status.st_uid, status.st_nlink };
}

// The value of extended attribute `name`; nullopt when it is not there.
std::optional<std::string> attribute(fs::path const& path, char const* name)
{
    ssize_t size = lgetxattr(path.c_str(), name, nullptr, 0);
    if (size < 0)
        return std::nullopt;
    std::string value(static_cast<size_t>(size), '\0');
    size = lgetxattr(path.c_str(), name, value.data(), value.size());
    if (size < 0)
        return std::nullopt;
    value.resize(static_cast<size_t>(size));
    return value;
}

void give_to_nobody(fs::path const& path)
{
    EXPECT_EQ(lchown(path.c_str(), nobody, nobody), 0) << path;
}

bool tool_available(std::string const& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Everything a row sets up, runs and looks at.
struct Scene {
    fs::path root;
    // The run's working directory and the folder of its input.
    fs::path work;
    fs::path inputs;
    std::string output { "out.4d" };
    Launch launch;
    std::map<std::string, std::string> notes;

    fs::path out() const { return work / output; }
    void add_environment(std::string const& name, std::string const& value)
    {
        launch.environment.push_back({ name, value });
    }
};

struct Row {
    char const* name;
    // The output holds the old list before the row sets up the rest.
    bool old_list_before { false };
    // Sets the scene up; a text in place of a run says why the row can't be
    // shown here.
    std::function<std::string(Scene&)> prepare {};
    // Runs the program; by default once in the scene's folder.
    std::function<RunResult(Scene&)> run {};
    // How the run ends: the signal, and the status when it ended by none.
    int signal { 0 };
    int status { 0 };
    std::optional<std::string> error {};
    // What the output path holds afterwards.
    std::optional<std::string> list {};
    bool no_temporary_file_left { false };
    // What a row looks at beyond these.
    std::function<void(Scene&, RunResult const&)> check {};
};

void PrintTo(Row const& row, std::ostream* stream) { *stream << row.name; }

// Ends the run by TERM once the fault shim has stalled the call it was set to.
RunResult terminate_when_struck(Scene& scene)
{
    Started started = start_in(scene.work, scene.launch);
    EXPECT_TRUE(wait_for_file(scene.root / "fault-struck"));
    kill(started.pid, SIGTERM);
    return finish(started);
}

std::string needs_root()
{
    return getuid() == 0 ? "" : "another user's files and mounts need the tests to run as root";
}

std::string needs_shim()
{
    return fault_injection_available() ? "" : "the fault shim needs Linux and glibc";
}

std::string const in_place_warning = "WARNING: out.4d is written in place: ";
std::string const cannot_open = "Cannot open file out.4d for output.\n";

Row const rows[] = {
    { .name = "PrivateListIsNeverCreatedWider",
        .old_list_before = true,
        .prepare =
            [](Scene& scene) {
                fs::permissions(scene.out(), static_cast<fs::perms>(0600));
                scene.add_environment("VORLAN_CREATE_LOG", (scene.root / "creates").string());
                scene.add_environment("LD_PRELOAD", VORLAN_FAULT_SHIM);
                return needs_shim();
            },
        .error = zone_warning,
        .list = new_list,
        .check =
            [](Scene& scene, RunResult const&) {
                EXPECT_EQ(state_of(scene.out()).mode & 07777, 0600u);
                std::istringstream creates(read_file(scene.root / "creates"));
                int temporary_files_made = 0;
                for (std::string line; std::getline(creates, line);) {
                    if (line.find(".vorlan-") == std::string::npos)
                        continue;
                    ++temporary_files_made;
                    EXPECT_EQ(std::stoul(line.substr(0, line.find(' ')), nullptr, 8) & ~0600ul, 0u)
                        << line;
                }
                EXPECT_EQ(temporary_files_made, 1);
            } },
    { .name = "WriteProtectedListCannotBeOpened",
        .old_list_before = true,
        .prepare =
            [](Scene& scene) {
                fs::permissions(scene.out(), static_cast<fs::perms>(0444));
                if (getuid() == 0) {
                    // The list and its folder are the user's own: only the mode says no.
                    give_to_nobody(scene.work);
                    give_to_nobody(scene.out());
                    scene.launch.as_nobody = true;
                }
                return std::string();
            },
        .status = 1,
        .error = cannot_open,
        .list = old_list,
        .no_temporary_file_left = true,
        .check = [](Scene& scene,
                     RunResult const&) { EXPECT_EQ(state_of(scene.out()).mode & 07777, 0444u); } },
    { .name = "LinkLoopCannotBeOpened",
        .prepare =
            [](Scene& scene) {
                fs::create_symlink("loop.4d", scene.work / "out.4d");
                fs::create_symlink("out.4d", scene.work / "loop.4d");
                return std::string();
            },
        .status = 1,
        .error = cannot_open,
        .check =
            [](Scene& scene, RunResult const&) {
                EXPECT_TRUE(fs::is_symlink(scene.out()));
                EXPECT_TRUE(fs::is_symlink(scene.work / "loop.4d"));
            } },
    { .name = "LinkToAFileTheUserMayNotWrite",
        .prepare =
            [](Scene& scene) {
                write_file(scene.root / "kept.4d", old_list);
                fs::permissions(scene.root / "kept.4d", static_cast<fs::perms>(0644));
                fs::create_symlink("../kept.4d", scene.out());
                give_to_nobody(scene.work);
                scene.launch.as_nobody = true;
                return needs_root();
            },
        .status = 1,
        .error = cannot_open,
        .check =
            [](Scene& scene, RunResult const&) {
                EXPECT_EQ(read_file(scene.root / "kept.4d"), old_list);
                EXPECT_TRUE(fs::is_symlink(scene.out()));
                EXPECT_EQ(temporary_files(scene.root), std::vector<std::string> {});
            } },
    { .name = "LinkPlantedInAStickyFolderIsRefusedAsAPlainOpenRefusesIt",
        .prepare =
            [](Scene& scene) {
                if (read_file("/proc/sys/fs/protected_symlinks").starts_with("0"))
                    return std::string("the system's protected_symlinks setting is off");
                write_file(scene.root / "victim.4d", old_list);
                fs::permissions(scene.work, static_cast<fs::perms>(01777));
                fs::create_symlink("../victim.4d", scene.out());
                give_to_nobody(scene.out());
                return needs_root();
            },
        .status = 1,
        .error = cannot_open,
        .check =
            [](Scene& scene, RunResult const&) {
                // Not read through the link: the system refuses to follow it.
                EXPECT_EQ(read_file(scene.root / "victim.4d"), old_list);
            } },
    { .name = "AclAndAttributesAreKeptAndTheGroupGainsNothing",
        .old_list_before = true,
        .prepare =
            [](Scene& scene) {
                fs::permissions(scene.out(), static_cast<fs::perms>(0640));
                if (setxattr(scene.out().c_str(), "user.vorlan", "kept", 4, 0) != 0)
                    return std::string(
                        "the temporary folder's file system takes no user.* attributes");
                if (!tool_available("setfacl"))
                    return std::string("setfacl (package acl) is missing");
                if (std::system(("setfacl -m u:65534:rw " + scene.out().string()).c_str()) != 0)
                    return std::string("the temporary folder's file system takes no ACL");
                scene.notes["acl"] = attribute(scene.out(), "system.posix_acl_access").value_or("");
                scene.notes["mode"] = std::to_string(state_of(scene.out()).mode);
                scene.notes["inode"] = std::to_string(state_of(scene.out()).inode);
                return std::string();
            },
        .error = zone_warning,
        .list = new_list,
        .check =
            [](Scene& scene, RunResult const&) {
                FileState after = state_of(scene.out());
                EXPECT_NE(std::to_string(after.inode), scene.notes["inode"]) << "not replaced";
                EXPECT_EQ(std::to_string(after.mode), scene.notes["mode"]);
                EXPECT_FALSE(scene.notes["acl"].empty());
                EXPECT_EQ(attribute(scene.out(), "system.posix_acl_access"), scene.notes["acl"]);
                EXPECT_EQ(attribute(scene.out(), "user.vorlan"), "kept");
            } },
    { .name = "BothNamesOfAHardLinkShowTheNewList",
        .old_list_before = true,
        .prepare =
            [](Scene& scene) {
                fs::create_hard_link(scene.out(), scene.work / "other.4d");
                return std::string();
            },
        .error = in_place_warning
            + "it has other names (hard links), which would keep the old list\n" + zone_warning,
        .list = new_list,
        .no_temporary_file_left = true,
        .check =
            [](Scene& scene, RunResult const&) {
                EXPECT_EQ(read_file(scene.work / "other.4d"), new_list);
                EXPECT_EQ(state_of(scene.out()).links, 2u);
            } },
    { .name = "DropBoxFolderIsNotSyncedButTheRunSucceeds",
        .old_list_before = true,
        .prepare =
            [](Scene& scene) {
                give_to_nobody(scene.out());
                give_to_nobody(scene.work);
                fs::permissions(scene.work, static_cast<fs::perms>(0300));
                scene.launch.as_nobody = true;
                return needs_root();
            },
        .error = zone_warning,
        .list = new_list,
        .no_temporary_file_left = true },
    { .name = "BindMountedListIsWrittenInPlace",
        .prepare =
            [](Scene& scene) {
                write_file(scene.root / "volume.4d", old_list);
                write_file(scene.out(), "under the mount\r\n");
                return needs_root();
            },
        .run =
            [](Scene& scene) {
                fs::path const report = scene.root / "report";
                int status = -1;
                auto ran = in_private_mounts(
                    [&] {
                        if (mount((scene.root / "volume.4d").c_str(), scene.out().c_str(), nullptr,
                                MS_BIND, nullptr)
                            != 0)
                            return 77;
                        RunResult result = run_in(scene.work, scene.launch);
                        write_file(report / "error", result.error);
                        write_file(
                            report / "names", testing::PrintToString(temporary_files(scene.work)));
                        return result.status;
                    },
                    status);
                RunResult result;
                if (ran == TmpfsResult::NotAllowed) {
                    scene.notes["skipped"] = "a bind mount needs a mount namespace of one's own";
                    return result;
                }
                result.status = status;
                result.error = read_file(report / "error");
                scene.notes["names"] = read_file(report / "names");
                return result;
            },
        .error = zone_warning + in_place_warning
            + "no file can be renamed over it (Device or resource busy)\n",
        .list = "under the mount\r\n",
        .check =
            [](Scene& scene, RunResult const&) {
                EXPECT_EQ(read_file(scene.root / "volume.4d"), new_list);
                EXPECT_EQ(
                    scene.notes["names"], testing::PrintToString(std::vector<std::string> {}));
            } },
    { .name = "AnotherUsersOpenListInAStickyFolderIsWrittenAndKeepsItsOwner",
        .prepare =
            [](Scene& scene) {
                fs::permissions(scene.work, static_cast<fs::perms>(01777));
                write_file(scene.out(), old_list);
                fs::permissions(scene.out(), static_cast<fs::perms>(0666));
                scene.launch.as_nobody = true;
                return needs_root();
            },
        .error
        = in_place_warning + "its owner and group cannot be given to a new file\n" + zone_warning,
        .list = new_list,
        .no_temporary_file_left = true,
        .check =
            [](Scene& scene, RunResult const&) {
                EXPECT_EQ(state_of(scene.out()).owner, 0u);
                EXPECT_EQ(state_of(scene.out()).mode & 07777, 0666u);
            } },
    { .name = "WriteOnlyListOfAGroupTheUserIsNotInIsWrittenAndTheCheckAgrees",
        .prepare =
            [](Scene& scene) {
                fs::permissions(scene.work, static_cast<fs::perms>(0777));
                write_file(scene.out(), old_list);
                EXPECT_EQ(chown(scene.out().c_str(), nobody, 0), 0);
                fs::permissions(scene.out(), static_cast<fs::perms>(0222));
                scene.launch.as_nobody = true;
                return needs_root();
            },
        .error
        = in_place_warning + "its owner and group cannot be given to a new file\n" + zone_warning,
        .list = new_list,
        .no_temporary_file_left = true,
        .check =
            [](Scene& scene, RunResult const&) {
                // The temporary file may only be written as well: the copy
                // reads it through the descriptor it was made with.
                EXPECT_EQ(state_of(scene.out()).mode & 07777, 0222u);
                EXPECT_EQ(state_of(scene.out()).owner, nobody);
                scene.launch.arguments.push_back("--check");
                RunResult check = run_in(scene.work, scene.launch);
                EXPECT_EQ(check.status, 0) << check.error;
            } },
    { .name = "NameOf250CharactersIsStillReplacedWhole",
        .prepare =
            [](Scene& scene) {
                scene.output = std::string(247, 'n') + ".4d";
                write_file(scene.out(), old_list);
                scene.notes["inode"] = std::to_string(state_of(scene.out()).inode);
                return std::string();
            },
        .error = zone_warning,
        .list = new_list,
        .no_temporary_file_left = true,
        .check =
            [](Scene& scene, RunResult const&) {
                EXPECT_NE(std::to_string(state_of(scene.out()).inode), scene.notes["inode"]);
            } },
    { .name = "FileSizeLimitEndsInTheWriteErrorAndKeepsTheOldList",
        .old_list_before = true,
        .prepare =
            [](Scene& scene) {
                write_file(scene.inputs / "points.001", large_points(2000));
                scene.launch.file_size_limit = 32 * 1024;
                return std::string();
            },
        .status = 1,
        .list = old_list,
        .no_temporary_file_left = true,
        .check =
            [](Scene&, RunResult const& result) {
                EXPECT_TRUE(result.error.ends_with("ERROR: Cannot write file out.4d.\n"))
                    << result.error;
            } },
    { .name = "PathTheSystemRefusesCannotBeOpened",
        .prepare =
            [](Scene& scene) {
                scene.output.clear();
                for (int part = 0; part < 20; ++part)
                    scene.output += std::string(250, 'n') + "/";
                scene.output += "out.4d";
                return std::string();
            },
        .status = 1,
        .check =
            [](Scene& scene, RunResult const& result) {
                EXPECT_EQ(result.error, "Cannot open file " + scene.output + " for output.\n");
                EXPECT_TRUE(fs::is_empty(scene.work));
            } },
    { .name = "EmptyOutputNameCannotBeOpened",
        .prepare =
            [](Scene& scene) {
                scene.output = "";
                return std::string();
            },
        .status = 1,
        .error = "Cannot open file  for output.\n",
        .check =
            [](Scene& scene, RunResult const& result) {
                EXPECT_EQ(result.out.find("Processing"), std::string::npos);
                EXPECT_TRUE(fs::is_empty(scene.work));
            } },
    { .name = "TerminatedWhileAPipeWaitsHasWrittenItsWarning",
        .prepare =
            [](Scene& scene) {
                write_file(scene.inputs / "points.001", large_points(20000));
                if (mkfifo(scene.out().c_str(), 0644) != 0)
                    return std::string("no FIFO can be made here");
                return std::string();
            },
        .run =
            [](Scene& scene) {
                // Opened but never read: the run waits once the pipe is full.
                int reader = open(scene.out().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                Started started = start_in(scene.work, scene.launch);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                kill(started.pid, SIGTERM);
                RunResult result = finish(started);
                close(reader);
                return result;
            },
        .signal = SIGTERM,
        .error = zone_warning },
    { .name = "TerminatedWhileTheListIsWrittenHasWrittenItsWarning",
        .old_list_before = true,
        .prepare =
            [](Scene& scene) {
                write_file(scene.inputs / "points.001", large_points(20000));
                scene.launch.environment
                    = fault_environment("write", 2, "stall", scene.root / "fault-struck");
                return needs_shim();
            },
        .run = terminate_when_struck,
        .signal = SIGTERM,
        .error = zone_warning,
        .list = old_list,
        .no_temporary_file_left = true },
    { .name = "TerminatedAfterTheRenameEndsWithTheNewListAndStatusZero",
        .old_list_before = true,
        .prepare =
            [](Scene& scene) {
                // The second sync is the folder's, after the rename.
                scene.launch.environment
                    = fault_environment("fsync", 2, "delay", scene.root / "fault-struck");
                return needs_shim();
            },
        .run = terminate_when_struck,
        .list = new_list },
    { .name = "TerminatedBeforeTheRenameEndsByTheSignalWithTheOldList",
        .old_list_before = true,
        .prepare =
            [](Scene& scene) {
                scene.launch.environment
                    = fault_environment("fsync", 1, "delay", scene.root / "fault-struck");
                return needs_shim();
            },
        .run = terminate_when_struck,
        .signal = SIGTERM,
        .list = old_list,
        .no_temporary_file_left = true },
};

class OutputRules : public testing::TestWithParam<Row> { };

TEST_P(OutputRules, DoesWhatAPlainOpenWouldAndNoLess)
{
    Row const& row = GetParam();
    ScopedTempDir scratch;
    Scene scene;
    scene.root = scratch.path();
    scene.work = scene.root / "work";
    scene.inputs = scene.root / "inputs";
    fs::create_directories(scene.work);
    write_file(scene.inputs / "points.001", points);
    // Another user must reach the folders.
    fs::permissions(scene.root, static_cast<fs::perms>(0755));
    if (row.old_list_before)
        write_file(scene.out(), old_list);
    std::string skipped = row.prepare(scene);
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
    scene.launch.arguments
        = { "-I:" + (scene.inputs / "points.001").string(), "-O:" + scene.output };
    RunResult result = row.run ? row.run(scene) : run_in(scene.work, scene.launch);
    if (scene.notes.contains("skipped"))
        GTEST_SKIP() << scene.notes["skipped"];
    EXPECT_EQ(result.signal, row.signal);
    if (row.signal == 0) {
        EXPECT_EQ(result.status, row.status) << result.error;
    }
    if (row.error) {
        EXPECT_EQ(result.error, *row.error);
    }
    if (row.list) {
        EXPECT_EQ(read_file(scene.out()), *row.list);
    }
    if (row.no_temporary_file_left) {
        EXPECT_EQ(temporary_files(scene.work), std::vector<std::string> {});
    }
    if (row.check)
        row.check(scene, result);
    fs::permissions(scene.work, static_cast<fs::perms>(0755));
}

INSTANTIATE_TEST_SUITE_P(Rows, OutputRules, testing::ValuesIn(rows),
    [](testing::TestParamInfo<Row> const& info) { return std::string(info.param.name); });

}
