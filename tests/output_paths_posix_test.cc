// SPDX-License-Identifier: MIT
// Where the list goes when the output path is no plain file in a writable
// directory, when the console is closed or broken, when an input can't be
// read, when the disk is full, and which input is chosen by its stamp.
// POSIX only: file modes, owners, links, FIFOs, mount namespaces.

#include "end_to_end.h"
#include "run_harness_posix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace {

class OutputPaths : public testing::Test {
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

TEST_F(OutputPaths, ModeAndOwnerOfAnExistingOutputAreKept)
{
    write_file(work() / "out.4d", old_list);
    fs::permissions(work() / "out.4d", static_cast<fs::perms>(0640));
    bool can_chown = getuid() == 0 && chown((work() / "out.4d").c_str(), 65534, 65534) == 0;
    RunResult result = convert_to("out.4d");
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(read_file(work() / "out.4d"), new_list);
    struct stat status { };
    ASSERT_EQ(stat((work() / "out.4d").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    if (can_chown) {
        EXPECT_EQ(status.st_uid, 65534u);
        EXPECT_EQ(status.st_gid, 65534u);
    }
}

TEST_F(OutputPaths, NewOutputGetsThePlainCreateMode)
{
    for (mode_t mask : { 022, 027, 0 }) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        fs::remove(work() / "new.4d");
        Launch launch;
        launch.umask_value = mask;
        EXPECT_EQ(convert_to("new.4d", launch).status, 0);
        struct stat status { };
        ASSERT_EQ(stat((work() / "new.4d").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask);
    }
}

TEST_F(OutputPaths, SymbolicLinkOutputStaysALink)
{
    write_file(work() / "lists" / "real.4d", old_list);
    fs::create_symlink("lists/real.4d", work() / "link.4d");
    fs::create_symlink("link.4d", work() / "chain.4d");
    fs::create_symlink("lists/missing.4d", work() / "dangling.4d");
    for (std::string name : { "link.4d", "chain.4d" }) {
        SCOPED_TRACE(name);
        write_file(work() / "lists" / "real.4d", old_list);
        RunResult result = convert_to(name);
        EXPECT_EQ(result.status, 0) << result.error;
        EXPECT_TRUE(fs::is_symlink(work() / name));
        EXPECT_EQ(read_file(work() / "lists" / "real.4d"), new_list);
        EXPECT_EQ(temporary_files(work() / "lists"), std::vector<std::string> {});
    }
    EXPECT_EQ(fs::read_symlink(work() / "link.4d"), "lists/real.4d");
    EXPECT_EQ(convert_to("dangling.4d").status, 0);
    EXPECT_TRUE(fs::is_symlink(work() / "dangling.4d"));
    EXPECT_EQ(read_file(work() / "lists" / "missing.4d"), new_list);

    // Into a folder that isn't there (a share not mounted): as a plain open.
    fs::create_symlink("share/points.4d", work() / "unmounted.4d");
    RunResult result = convert_to("unmounted.4d");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, "Cannot open file unmounted.4d for output.\n");
    EXPECT_TRUE(fs::is_symlink(work() / "unmounted.4d"));
    EXPECT_EQ(fs::read_symlink(work() / "unmounted.4d"), "share/points.4d");
    EXPECT_FALSE(fs::exists(work() / "share"));
    EXPECT_EQ(temporary_files(work()), std::vector<std::string> {});
}

TEST_F(OutputPaths, NonRegularOutputsAreWrittenStraight)
{
    RunResult result = convert_to("/dev/null");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, plain_run_console("points.001", "/dev/null"));
    EXPECT_EQ(result.error, zone_warning);

    ASSERT_EQ(mkfifo((work() / "pipe.4d").c_str(), 0644), 0);
    std::string through_pipe;
    std::thread reader([&] { through_pipe = read_file(work() / "pipe.4d"); });
    result = convert_to("pipe.4d");
    reader.join();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(through_pipe, new_list);
    EXPECT_TRUE(fs::is_fifo(work() / "pipe.4d"));

    result = convert_to("/dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, zone_warning + "ERROR: Cannot write file /dev/full.\n");
    EXPECT_EQ(temporary_files(work()), std::vector<std::string> {});
}

// The first line's CRC is only known at the end: a pipe gets the list once
// it is known, a file written in place has it patched in.
TEST_F(OutputPaths, DatedFirstLineOnEveryRoute)
{
    auto split = [](std::string const& list) {
        size_t end = list.find("\r\n");
        return std::pair { list.substr(0, end), list.substr(end + 2) };
    };
    Launch launch;
    launch.arguments = { "-I:points.001", "-O:pipe.4d", "--header" };
    ASSERT_EQ(mkfifo((work() / "pipe.4d").c_str(), 0644), 0);
    std::string through_pipe;
    std::thread reader([&] { through_pipe = read_file(work() / "pipe.4d"); });
    RunResult result = run_in(work(), launch);
    reader.join();
    EXPECT_EQ(result.status, 0) << result.error;
    auto [pipe_header, pipe_list] = split(through_pipe);
    EXPECT_EQ(pipe_list, new_list);
    EXPECT_TRUE(pipe_header.starts_with(";A 4d Pointlist for ")) << pipe_header;

    // In place: neither the directory nor the temporary folder lets a
    // temporary file be made.
    write_file(work() / "out.4d", old_list);
    fs::permissions(work() / "out.4d", static_cast<fs::perms>(0666));
    fs::create_directories(m_scratch.path() / "closed");
    fs::permissions(m_scratch.path() / "closed", static_cast<fs::perms>(0555));
    launch.environment = { { "TMPDIR", (m_scratch.path() / "closed").string() } };
    refuse_new_files(launch);
    launch.arguments = { "-I:points.001", "-O:out.4d", "--header" };
    result = run_in(work(), launch);
    fs::permissions(work(), static_cast<fs::perms>(0755));
    EXPECT_EQ(result.status, 0) << result.error;
    auto [file_header, file_list] = split(read_file(work() / "out.4d"));
    EXPECT_EQ(file_header, pipe_header);
    EXPECT_EQ(file_list, new_list);

    // A file with a second name gets the finished list copied into it.
    write_file(work() / "linked.4d", old_list);
    fs::create_hard_link(work() / "linked.4d", work() / "other.4d");
    launch = {};
    launch.arguments = { "-I:points.001", "-O:linked.4d", "--header" };
    result = run_in(work(), launch);
    EXPECT_EQ(result.status, 0) << result.error;
    auto [linked_header, linked_list] = split(read_file(work() / "other.4d"));
    EXPECT_EQ(linked_header, pipe_header);
    EXPECT_EQ(linked_list, new_list);

    launch.arguments = { "-I:points.001", "-O:/dev/full", "--header" };
    result = run_in(work(), launch);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, zone_warning + "ERROR: Cannot write file /dev/full.\n");
}

// /dev/stdout leads through /proc to whatever file the console was sent to:
// that file is written to, never replaced by a renamed one.
TEST_F(OutputPaths, StandardOutputAsTheOutputIsWrittenStraight)
{
    fs::path console = m_scratch.path() / "console.txt";
    int descriptor = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0);
    struct stat before { };
    ASSERT_EQ(fstat(descriptor, &before), 0);
    Launch launch;
    launch.out_descriptor = descriptor;
    RunResult result = convert_to("/dev/stdout", launch);
    close(descriptor);

    EXPECT_EQ(result.status, 0);
    // The console text goes to standard error, so the list stands alone.
    std::string const console_text = plain_run_console("points.001", "/dev/stdout");
    EXPECT_EQ(result.error,
        console_text.substr(0, console_text.size() - 10) + zone_warning + "Finished.\n");
    struct stat after { };
    ASSERT_EQ(stat(console.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the console's file was replaced";
    EXPECT_EQ(read_file(console), new_list);
    EXPECT_EQ(temporary_files(m_scratch.path()), std::vector<std::string> {});
}

// The new list is made in the system's temporary folder and copied in once
// complete; only where no temporary file can be made there either is the
// output emptied and written as the list is made.
TEST_F(OutputPaths, DirectoryWithoutWritePermission)
{
    fs::path const temporary = m_scratch.path() / "tmp";
    fs::create_directories(temporary);
    fs::permissions(temporary, static_cast<fs::perms>(01777));
    write_file(work() / "out.4d", old_list);
    fs::permissions(work() / "out.4d", static_cast<fs::perms>(0666));
    struct stat before { };
    ASSERT_EQ(stat((work() / "out.4d").c_str(), &before), 0);
    Launch launch;
    launch.environment = { { "TMPDIR", temporary.string() } };
    refuse_new_files(launch);
    RunResult result = convert_to("out.4d", launch);
    fs::permissions(work(), static_cast<fs::perms>(0755));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, plain_run_console("points.001", "out.4d"));
    EXPECT_EQ(result.error,
        "WARNING: out.4d is written in place: no temporary file can be made beside it, so the "
        "new list is made in "
            + temporary.string() + "/ first\n" + zone_warning);
    EXPECT_EQ(read_file(work() / "out.4d"), new_list);
    struct stat after { };
    ASSERT_EQ(stat((work() / "out.4d").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(temporary_files(temporary), std::vector<std::string> {});

    // No temporary folder that takes a file either.
    write_file(work() / "out.4d", old_list);
    fs::permissions(temporary, static_cast<fs::perms>(0555));
    refuse_new_files(launch);
    result = convert_to("out.4d", launch);
    fs::permissions(work(), static_cast<fs::perms>(0755));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error,
        "WARNING: no temporary file can be made beside out.4d, so it is written in place\n"
            + zone_warning);
    EXPECT_EQ(read_file(work() / "out.4d"), new_list);

    // Without the file there is no route at all.
    refuse_new_files(launch);
    result = convert_to("new.4d", launch);
    fs::permissions(work(), static_cast<fs::perms>(0755));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, "Cannot open file new.4d for output.\n");
    EXPECT_FALSE(fs::exists(work() / "new.4d"));
}

TEST_F(OutputPaths, ClosedStandardStreamsNeverReachTheList)
{
    for (std::vector<int> closed :
        std::vector<std::vector<int>> { { 1, 2 }, { 0, 1, 2 }, { 1 }, { 2 } }) {
        SCOPED_TRACE("closed: " + testing::PrintToString(closed));
        write_file(work() / "out.4d", old_list);
        Launch launch;
        launch.closed_descriptors = closed;
        RunResult result = convert_to("out.4d", launch);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read_file(work() / "out.4d"), new_list);
    }
}

TEST_F(OutputPaths, BrokenConsolePipesCostNoList)
{
    int out_pipe[2];
    int error_pipe[2];
    ASSERT_EQ(pipe(out_pipe), 0);
    ASSERT_EQ(pipe(error_pipe), 0);
    close(out_pipe[0]);
    close(error_pipe[0]);
    Launch launch;
    launch.out_descriptor = out_pipe[1];
    launch.error_descriptor = error_pipe[1];
    write_file(work() / "out.4d", old_list);
    RunResult result = convert_to("out.4d", launch);
    close(out_pipe[1]);
    close(error_pipe[1]);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(work() / "out.4d"), new_list);
}

TEST_F(OutputPaths, ReadErrorsAreNotTheEndOfTheList)
{
    fs::create_symlink("/proc/self/mem", work() / "mem.001");
    write_file(work() / "nodelist.001", "Region,24,R\r\n");
    write_file(work() / "out.4d", old_list);
    std::string const input_echo = banner + "Input.....: ";

    RunResult result = run_in(work(), { { "-I:mem.*", "-O:out.4d" } });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.out, input_echo + "mem.001\nOutput....: out.4d\n\nProcessing pointlist...\n\n");
    EXPECT_EQ(result.error, "ERROR: Cannot read file mem.001: Input/output error\n");
    EXPECT_EQ(read_file(work() / "out.4d"), old_list);

    result = run_in(work(), { { "-I:points.*", "-N:mem.*", "-O:out.4d" } });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
        input_echo
            + "points.001\nOutput....: out.4d\nNodelist..: mem.001\nRegion....: 24\n\n"
              "Processing nodelist to get the nodes' names...\n");
    EXPECT_EQ(result.error,
        "ERROR: Cannot read file mem.001: Input/output error\n"
        "ERROR: not enough memory for nodelist processing\n");
    EXPECT_EQ(read_file(work() / "out.4d"), old_list);
    EXPECT_EQ(temporary_files(work()), std::vector<std::string> {});

    // The CRC check reads the whole nodelist: it stops the run there.
    result = run_in(work(), { { "-I:points.*", "-N:mem.*", "-O:out.4d", "--verify" } });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
        input_echo + "points.001\nOutput....: out.4d\nNodelist..: mem.001\nRegion....: 24\n\n");
    EXPECT_EQ(result.error,
        "WARNING: points.001 states no CRC, not checked\n"
        "ERROR: Cannot read file mem.001: Input/output error\n");
    EXPECT_EQ(read_file(work() / "out.4d"), old_list);
}

TEST_F(OutputPaths, FullFileSystemKeepsTheOldList)
{
    // Larger than the small file system: 20,000 points.
    std::string large = points;
    for (int point = 2; point < 20000; ++point) {
        std::string number = std::to_string(point);
        large.append(",").append(number).append(",240/100.").append(number);
        large.append(",Town,Some_Point_Sysop,49-1-999,300,XA\r\n");
    }
    write_file(work() / "large.001", large);
    fs::path const small = m_scratch.path() / "small";
    fs::path const report = m_scratch.path() / "report";
    int status = -1;
    auto ran = in_private_tmpfs(
        small, "128k",
        [&] {
            write_file(small / "out.4d", old_list);
            RunResult result
                = run_in(small, { { "-I:" + (work() / "large.*").string(), "-O:out.4d" } });
            std::string names;
            for (auto const& entry : fs::directory_iterator(small))
                names += entry.path().filename().string() + "\n";
            write_file(report / "error", result.error);
            write_file(report / "names", names);
            write_file(report / "output", read_file(small / "out.4d"));
            return result.status;
        },
        status);
    if (ran == TmpfsResult::NotAllowed)
        GTEST_SKIP() << "mounting a tmpfs in a mount namespace needs root";
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(read_file(report / "error").ends_with("ERROR: Cannot write file out.4d.\n"));
    EXPECT_EQ(read_file(report / "names"), "out.4d\n");
    EXPECT_EQ(read_file(report / "output"), old_list);
}

TEST_F(OutputPaths, StampsOfAnyDateChooseTheInput)
{
    // 1601-01-01 and 2300-01-01; ext4 can't hold the first, tmpfs can.
    constexpr time_t year_1601 = -11644473600;
    constexpr time_t year_2300 = 10413792000;
    constexpr time_t year_2024 = 1718452800;
    fs::path const lists = m_scratch.path() / "lists";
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
            if (!make("POINTS.1", year_2024) || !make("POINTS.2", year_2300)
                || !make("POINTS.3", year_1601) || !make("OLD.1", year_2024)
                || !make("OLD.2", year_1601))
                return 2;
            RunResult newest = run_in(lists, { { "-I:POINTS.*", "-O:a.4d" } });
            RunResult dated = run_in(lists, { { "-I:OLD.*", "-O:b.4d" } });
            write_file(report / "newest", newest.out);
            write_file(report / "dated", dated.out);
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

namespace {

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

}

// A check run opens, creates and changes nothing, yet ends 1 wherever the
// run would fail to open the output.
TEST_F(OutputPaths, CheckRunEndsWhereTheRunCannotOpenTheOutput)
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
TEST_F(OutputPaths, CheckRunOnAReadOnlyFileSystem)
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
