// SPDX-License-Identifier: MIT
// The routes that write the list into an existing file instead of renaming
// a new one over it (another name of the file, another user's file, a folder
// that takes no new file) and the one of a path near the system's limit:
// whatever happens to a run (killed while the list goes in, a full disk, a
// read error, runs side by side), the user finds the old list, or the
// complete new list in the output or in the temporary file the run named.
// POSIX only: users, links, LD_PRELOAD, mount namespaces, signals.

#include "run_harness_posix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// `points` grown to `count` points, the towns marked with `variant`: a
// list of several copy blocks, different for each variant.
std::string many_points(int count, int variant = 0)
{
    std::string text = points;
    std::string town = "Town" + std::to_string(variant);
    for (int point = 2; point <= count; ++point) {
        std::string number = std::to_string(point);
        text.append(",").append(number).append(",240/100.").append(number);
        text.append(",").append(town).append(",Some_Point_Sysop,49-1-999,300,XA\r\n");
    }
    return text;
}

// The files of a folder, read through the folder, so that a name whose
// whole path is longer than the system takes is read too.
std::map<std::string, std::string> temporary_lists(fs::path const& folder)
{
    std::map<std::string, std::string> lists;
    int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return lists;
    DIR* listing = fdopendir(dup(directory));
    while (dirent* entry = listing ? readdir(listing) : nullptr) {
        std::string name = entry->d_name;
        if (name.find(".vorlan-") == std::string::npos)
            continue;
        std::string& text = lists[name];
        int file = openat(directory, name.c_str(), O_RDONLY | O_CLOEXEC);
        char block[65536];
        for (ssize_t count; file >= 0 && (count = read(file, block, sizeof block)) > 0;)
            text.append(block, static_cast<size_t>(count));
        if (file >= 0)
            close(file);
    }
    if (listing)
        closedir(listing);
    close(directory);
    return lists;
}

void remove_temporary_lists(fs::path const& folder)
{
    int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto const& [name, text] : temporary_lists(folder))
        unlinkat(directory, name.c_str(), 0);
    if (directory >= 0)
        close(directory);
}

// A folder inside `base` whose path, with "/out.4d", is 4,089 bytes long:
// too long for a temporary name beside it to make a whole path the system
// takes, short enough for the output itself.
fs::path deep_folder(fs::path const& base)
{
    std::string path = base.string();
    while (path.size() < 4000)
        path += "/" + std::string(60, 'd');
    path += "/" + std::string(4082 - path.size() - 1, 'e');
    return path;
}

// Everything a route sets up and where its temporary file lies.
struct Scene {
    fs::path root;
    fs::path work;
    fs::path output;
    fs::path temporary_folder;
    Launch launch;
};

struct Route {
    char const* name;
    // The output goes in by a copy (not a rename).
    bool copies;
    // The tmpfs too small for the run (see the full-disk fault).
    char const* small_size;
    // Sets the scene up in `scene.work`; a text says why it can't be here.
    std::function<std::string(Scene&)> prepare;
};

void PrintTo(Route const& route, std::ostream* stream) { *stream << route.name; }

// The output as the run is given it, and so as its messages name it.
std::string shown_output(Scene const& scene)
{
    return scene.output.parent_path() == scene.work ? scene.output.filename().string()
                                                    : scene.output.string();
}

std::string write_error(Scene const& scene)
{
    return "ERROR: Cannot write file " + shown_output(scene) + ".\n";
}

// A temporary file `name` as the run's messages name it.
std::string shown_temporary(Scene const& scene, std::string const& name)
{
    return scene.temporary_folder == scene.work ? name : (scene.temporary_folder / name).string();
}

std::string needs_root()
{
    return getuid() == 0 ? "" : "another user's files need the tests to run as root";
}

Route const routes[] = {
    { "HardLink", true, "1500k",
        [](Scene& scene) {
            write_file(scene.output, old_list);
            fs::create_hard_link(scene.output, scene.work / "other.4d");
            return std::string();
        } },
    { "ForeignOwner", true, "1500k",
        [](Scene& scene) {
            fs::permissions(scene.work, static_cast<fs::perms>(01777));
            write_file(scene.output, old_list);
            fs::permissions(scene.output, static_cast<fs::perms>(0666));
            scene.launch.as_nobody = true;
            return needs_root();
        } },
    { "NoTemporaryFileBeside", true, "512k",
        [](Scene& scene) {
            write_file(scene.output, old_list);
            fs::permissions(scene.output, static_cast<fs::perms>(0666));
            fs::permissions(scene.work, static_cast<fs::perms>(0555));
            scene.launch.as_nobody = getuid() == 0;
            scene.temporary_folder = scene.root / "tmp";
            return std::string();
        } },
    { "LongPath", false, "512k",
        [](Scene& scene) {
            fs::path folder = deep_folder(scene.work);
            fs::create_directories(folder);
            scene.output = folder / "out.4d";
            scene.temporary_folder = folder;
            write_file(scene.output, old_list);
            return std::string();
        } },
};

// What the user finds after the run.
struct Outcome {
    RunResult result;
    std::string output;
    std::map<std::string, std::string> temporary;
    std::string other_name;
};

Outcome look(Scene const& scene, RunResult const& result)
{
    Outcome outcome { result, read_file(scene.output), temporary_lists(scene.temporary_folder),
        "" };
    if (fs::exists(scene.work / "other.4d"))
        outcome.other_name = read_file(scene.work / "other.4d");
    return outcome;
}

// Old list, or the complete new list in the output or in a temporary file
// the error names.
void expect_nothing_lost(Scene const& scene, Outcome const& outcome, std::string const& list)
{
    if (outcome.output == old_list || outcome.output == list)
        return;
    bool kept = false;
    for (auto const& [name, text] : outcome.temporary) {
        if (text != list)
            continue;
        kept = true;
        if (outcome.result.status == 1) {
            EXPECT_NE(outcome.result.error.find(
                          "the complete new list is in " + shown_temporary(scene, name)),
                std::string::npos)
                << outcome.result.error;
        }
    }
    EXPECT_TRUE(kept) << "torn output (" << outcome.output.size() << " bytes) and no whole list";
}

struct Fault {
    char const* name;
    // Only where the list is copied in.
    bool copies_only;
    std::function<void(Route const&, Scene&, std::string const& list)> run_and_check;
};

void PrintTo(Fault const& fault, std::ostream* stream) { *stream << fault.name; }

// Sets the route up and gives the run its arguments; a text says why the
// route can't be shown here.
std::string set_up(Route const& route, Scene& scene)
{
    std::string skipped = route.prepare(scene);
    scene.launch.arguments
        = { "-I:" + (scene.root / "inputs" / "points.001").string(), "-O:" + shown_output(scene) };
    return skipped;
}

Fault const faults[] = {
    { "KilledWhileTheListGoesIn", false,
        [](Route const& route, Scene& scene, std::string const& list) {
            if (!fault_injection_available())
                GTEST_SKIP() << "the fault shim needs Linux and glibc";
            fs::path mark = scene.root / "tmp" / "fault-struck";
            // The copy's second block: the output is half overwritten. The
            // rename on the renaming route.
            scene.launch.environment = fault_environment(
                route.copies ? "pwrite" : "rename", route.copies ? 2 : 1, "stall", mark);
            scene.launch.environment.push_back({ "VORLAN_FAULT_FILE", "/out.4d" });
            scene.launch.environment.push_back({ "TMPDIR", (scene.root / "tmp").string() });
            Started started = start_in(scene.work, scene.launch);
            ASSERT_TRUE(wait_for_file(mark));
            kill(started.pid, SIGKILL);
            Outcome outcome = look(scene, finish(started));
            EXPECT_EQ(outcome.result.signal, SIGKILL);
            EXPECT_EQ(outcome.temporary.size(), 1u);
            for (auto const& [name, text] : outcome.temporary)
                EXPECT_EQ(text, list) << name;
            if (route.copies) {
                EXPECT_NE(outcome.output, old_list) << "not killed during the copy";
            }
            expect_nothing_lost(scene, outcome, list);
        } },
    { "SignalledWhileTheListIsMadeLeavesNoTemporaryFile", false,
        [](Route const&, Scene& scene, std::string const&) {
            if (!fault_injection_available())
                GTEST_SKIP() << "the fault shim needs Linux and glibc";
            fs::path mark = scene.root / "tmp" / "fault-struck";
            scene.launch.environment = fault_environment("write", 2, "stall", mark);
            scene.launch.environment.push_back({ "TMPDIR", (scene.root / "tmp").string() });
            Started started = start_in(scene.work, scene.launch);
            ASSERT_TRUE(wait_for_file(mark));
            EXPECT_EQ(temporary_lists(scene.temporary_folder).size(), 1u);
            kill(started.pid, SIGUSR1);
            Outcome outcome = look(scene, finish(started));
            EXPECT_EQ(outcome.result.signal, SIGUSR1);
            EXPECT_EQ(outcome.output, old_list);
            EXPECT_EQ(outcome.temporary.size(), 0u);
        } },
    { "WriteErrorDuringTheCopyNamesTheWholeList", true,
        [](Route const&, Scene& scene, std::string const& list) {
            if (!fault_injection_available())
                GTEST_SKIP() << "the fault shim needs Linux and glibc";
            scene.launch.environment
                = fault_environment("pwrite", 2, "fail", scene.root / "tmp" / "fault-struck");
            scene.launch.environment.push_back({ "VORLAN_FAULT_FILE", "/out.4d" });
            scene.launch.environment.push_back({ "TMPDIR", (scene.root / "tmp").string() });
            Outcome outcome = look(scene, run_in(scene.work, scene.launch));
            EXPECT_EQ(outcome.result.status, 1);
            ASSERT_EQ(outcome.temporary.size(), 1u);
            auto const& [name, text] = *outcome.temporary.begin();
            EXPECT_EQ(text, list);
            EXPECT_TRUE(outcome.result.error.ends_with(write_error(scene)
                + "ERROR: out.4d may be incomplete; the complete new list is in "
                + shown_temporary(scene, name) + "\n"))
                << outcome.result.error;
            expect_nothing_lost(scene, outcome, list);
        } },
    { "CopyWaitsForAnotherRunsCopy", true,
        [](Route const&, Scene& scene, std::string const& list) {
            // What another run holds while it copies its list in.
            int other_run = open(scene.output.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(other_run, 0);
            ASSERT_EQ(flock(other_run, LOCK_EX), 0);
            Started started = start_in(scene.work, scene.launch);
            bool complete = false;
            for (int attempt = 0; attempt < 1000 && !complete; ++attempt) {
                for (auto const& [name, text] : temporary_lists(scene.temporary_folder))
                    complete = complete || text == list;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_TRUE(complete) << "the new list was never made";
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(read_file(scene.output), old_list) << "copied in under another run's lock";
            close(other_run);
            Outcome outcome = look(scene, finish(started));
            EXPECT_EQ(outcome.result.status, 0) << outcome.result.error;
            EXPECT_EQ(outcome.output, list);
            EXPECT_EQ(outcome.temporary.size(), 0u);
        } },
    { "FullDiskKeepsTheOldList", false,
        [](Route const& route, Scene& scene, std::string const&) {
            // The output's folder on a tmpfs that holds the new list once
            // (beside the output), or not at all.
            fs::path const report = scene.root / "report";
            int status = -1;
            auto ran = in_private_tmpfs(
                scene.work, route.small_size,
                [&] {
                    fs::permissions(scene.work, static_cast<fs::perms>(0755));
                    if (!set_up(route, scene).empty())
                        return 77;
                    RunResult result = run_in(scene.work, scene.launch);
                    write_file(report / "error", result.error);
                    write_file(report / "expected", write_error(scene));
                    write_file(report / "output", read_file(scene.output));
                    write_file(report / "temporary",
                        testing::PrintToString(temporary_lists(scene.temporary_folder)));
                    fs::permissions(scene.work, static_cast<fs::perms>(0755));
                    return result.status;
                },
                status);
            if (ran == TmpfsResult::NotAllowed)
                GTEST_SKIP() << "mounting a tmpfs in a mount namespace needs root";
            EXPECT_EQ(status, 1);
            EXPECT_TRUE(read_file(report / "error").ends_with(read_file(report / "expected")))
                << read_file(report / "error");
            EXPECT_EQ(read_file(report / "output"), old_list);
            EXPECT_EQ(read_file(report / "temporary"),
                testing::PrintToString(std::map<std::string, std::string> {}));
        } },
    { "ReadErrorKeepsTheOldList", false,
        [](Route const&, Scene& scene, std::string const& list) {
            if (!fault_injection_available())
                GTEST_SKIP() << "the fault shim needs Linux and glibc";
            scene.launch.environment
                = fault_environment("read", 2, "fail", scene.root / "tmp" / "fault-struck");
            scene.launch.environment.push_back({ "VORLAN_FAULT_FILE", "points.001" });
            scene.launch.environment.push_back({ "TMPDIR", (scene.root / "tmp").string() });
            Outcome outcome = look(scene, run_in(scene.work, scene.launch));
            EXPECT_EQ(outcome.result.status, 1);
            EXPECT_TRUE(outcome.result.error.ends_with("ERROR: Cannot read file "
                + (scene.root / "inputs" / "points.001").string() + ": Input/output error\n"))
                << outcome.result.error;
            EXPECT_EQ(outcome.output, old_list);
            EXPECT_EQ(outcome.temporary.size(), 0u);
            expect_nothing_lost(scene, outcome, list);
        } },
    { "RunsSideBySideLeaveOneWholeList", false,
        [](Route const&, Scene& scene, std::string const&) {
            constexpr int runs = 6;
            std::vector<std::string> lists;
            for (int variant = 0; variant < runs; ++variant) {
                std::string input = "points." + std::to_string(variant);
                write_file(scene.root / "inputs" / input, many_points(20000, variant));
                ASSERT_EQ(run_in(scene.root / "inputs",
                              { { "-I:" + input, "-O:list." + std::to_string(variant) } })
                              .status,
                    0);
                lists.push_back(
                    read_file(scene.root / "inputs" / ("list." + std::to_string(variant))));
            }
            std::vector<Started> started;
            for (int variant = 0; variant < runs; ++variant) {
                Launch launch = scene.launch;
                launch.arguments[0] = "-I:"
                    + (scene.root / "inputs" / ("points." + std::to_string(variant))).string();
                started.push_back(start_in(scene.work, launch, "run" + std::to_string(variant)));
            }
            for (Started const& run : started) {
                RunResult result = finish(run);
                EXPECT_EQ(result.status, 0) << result.error;
            }
            Outcome outcome = look(scene, {});
            EXPECT_NE(std::find(lists.begin(), lists.end(), outcome.output), lists.end())
                << outcome.output.size() << " bytes, none of the lists";
            EXPECT_EQ(outcome.temporary.size(), 0u);
            if (fs::exists(scene.work / "other.4d")) {
                EXPECT_EQ(outcome.other_name, outcome.output);
            }
        } },
};

using Case = std::tuple<Route, Fault>;

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (Route const& route : routes) {
        for (Fault const& fault : faults) {
            if (route.copies || !fault.copies_only)
                all.push_back({ route, fault });
        }
    }
    return all;
}

class OutputRoutes : public testing::TestWithParam<Case> { };

TEST_P(OutputRoutes, LoseNeitherList)
{
    auto const& [route, fault] = GetParam();
    ScopedTempDir scratch;
    Scene scene;
    scene.root = scratch.path();
    scene.work = scene.root / "work";
    scene.output = scene.work / "out.4d";
    scene.temporary_folder = scene.work;
    fs::create_directories(scene.work);
    fs::create_directories(scene.root / "tmp");
    fs::permissions(scene.root, static_cast<fs::perms>(0755));
    fs::permissions(scene.root / "tmp", static_cast<fs::perms>(01777));
    write_file(scene.root / "inputs" / "points.001", many_points(20000));
    ASSERT_EQ(run_in(scene.root / "inputs", { { "-I:points.001", "-O:new.4d" } }).status, 0);
    std::string const list = read_file(scene.root / "inputs" / "new.4d");
    ASSERT_GT(list.size(), 3 * 256 * 1024u) << "the copy must take several blocks";
    scene.launch.environment.push_back({ "TMPDIR", (scene.root / "tmp").string() });
    // The full disk sets its scene up on its own file system.
    if (std::string(fault.name) != "FullDiskKeepsTheOldList") {
        std::string skipped = set_up(route, scene);
        if (!skipped.empty())
            GTEST_SKIP() << skipped;
    }
    fault.run_and_check(route, scene, list);
    fs::permissions(scene.work, static_cast<fs::perms>(0755));
    remove_temporary_lists(scene.temporary_folder);
}

// A 4d list of about `size` bytes that ends with the end line, as an old
// list in the output does.
std::string old_list_of_size(size_t size)
{
    std::string const line = "Point,1,9/9.1,Old_Town,Old_Sysop,49-9-999,300,XA\r\n";
    std::string const end = ";S End of 4d Pointnet\r\n";
    std::string text = crlf(generated_by);
    while (text.size() + line.size() + end.size() <= size)
        text += line;
    text += std::string(size - text.size() - end.size(), ';');
    return text + end;
}

// What a keeper finds after a copy into the output was killed at each of its
// writes, with the old list larger, smaller, and exactly as long as the new
// one without its end line: the recovery rule must never keep a mix. A file
// that ends with the end line is whole (the old list or the new one); a
// leftover temporary file that ends with it is the complete new list.
TEST(CopyBackTail, AKillAtAnyWriteLeavesWhatTheRecoveryRuleSays)
{
    if (!fault_injection_available())
        GTEST_SKIP() << "the fault shim needs Linux and glibc";
    std::string const end = ";S End of 4d Pointnet\r\n";
    ScopedTempDir scratch;
    fs::path const work = scratch.path() / "work";
    write_file(scratch.path() / "inputs" / "points.001", many_points(20000));
    ASSERT_EQ(run_in(scratch.path() / "inputs", { { "-I:points.001", "-O:new.4d" } }).status, 0);
    std::string const list = read_file(scratch.path() / "inputs" / "new.4d");
    size_t const blocks = (list.size() + 256 * 1024 - 1) / (256 * 1024);
    ASSERT_GE(blocks, 3u);
    for (size_t old_size : { list.size() * 2, list.size() / 3, list.size() - end.size() }) {
        std::string const old = old_list_of_size(old_size);
        // The body's blocks, the end line, and one beyond: no kill, the run ends.
        for (size_t write = 1; write <= blocks + 2; ++write) {
            SCOPED_TRACE("old list of " + std::to_string(old.size()) + " bytes, killed at write "
                + std::to_string(write));
            fs::remove_all(work);
            write_file(work / "out.4d", old);
            fs::create_hard_link(work / "out.4d", work / "other.4d");
            fs::path mark = scratch.path() / "fault-struck";
            fs::remove(mark);
            Launch launch;
            launch.arguments
                = { "-I:" + (scratch.path() / "inputs" / "points.001").string(), "-O:out.4d" };
            launch.environment = fault_environment("pwrite", write, "stall", mark);
            launch.environment.push_back({ "VORLAN_FAULT_FILE", "/out.4d" });
            Started started = start_in(work, launch);
            if (write <= blocks + 1) {
                ASSERT_TRUE(wait_for_file(mark));
                kill(started.pid, SIGKILL);
            }
            RunResult result = finish(started);
            std::string output = read_file(work / "out.4d");
            if (output.ends_with(end)) {
                EXPECT_TRUE(output == old || output == list)
                    << "a mix of " << output.size() << " bytes ends with the end line";
            }
            auto leftovers = temporary_lists(work);
            for (auto const& [name, text] : leftovers) {
                if (text.ends_with(end)) {
                    EXPECT_EQ(text, list) << name;
                } else {
                    EXPECT_EQ(output, old) << name << " is unfinished, so the output is old";
                }
            }
            if (write <= blocks + 1) {
                EXPECT_EQ(result.signal, SIGKILL);
                EXPECT_EQ(leftovers.size(), 1u);
            } else {
                EXPECT_EQ(result.status, 0) << result.error;
                EXPECT_EQ(output, list);
                EXPECT_TRUE(leftovers.empty());
            }
        }
    }
}

// The dated first line is patched in after the list is written: a kill
// while it is patched leaves a temporary file without its end line, and the
// old list in place; one killed later, before the rename, leaves the whole
// list, first line and all.
TEST(CopyBackTail, AKillWhileTheFirstLineIsPatchedLeavesNoFileThatLooksWhole)
{
    if (!fault_injection_available())
        GTEST_SKIP() << "the fault shim needs Linux and glibc";
    ScopedTempDir scratch;
    fs::path const work = scratch.path();
    write_file(work / "points.001", many_points(2000));
    ASSERT_EQ(run_in(work, { { "-I:points.001", "-O:whole.4d", "--header" } }).status, 0);
    std::string const whole = read_file(work / "whole.4d");
    std::string const end = ";S End of 4d Pointnet\r\n";
    for (char const* call : { "pwrite", "fsync" }) {
        SCOPED_TRACE(std::string("killed at the first ") + call);
        write_file(work / "out.4d", old_list);
        fs::path mark = work / "fault-struck";
        fs::remove(mark);
        Launch launch;
        launch.arguments = { "-I:points.001", "-O:out.4d", "--header" };
        launch.environment = fault_environment(call, 1, "stall", mark);
        Started started = start_in(work, launch);
        ASSERT_TRUE(wait_for_file(mark));
        kill(started.pid, SIGKILL);
        finish(started);
        EXPECT_EQ(read_file(work / "out.4d"), old_list);
        auto leftovers = temporary_lists(work);
        EXPECT_EQ(leftovers.size(), 1u);
        for (auto const& [name, text] : leftovers) {
            if (std::string(call) == "pwrite") {
                EXPECT_FALSE(text.ends_with(end)) << name;
            } else {
                EXPECT_EQ(text, whole) << name;
            }
            fs::remove(work / name);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OutputRoutes, testing::ValuesIn(cases()), [](testing::TestParamInfo<Case> const& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}
