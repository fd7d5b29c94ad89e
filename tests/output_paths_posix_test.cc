// SPDX-License-Identifier: MIT
// What becomes of an output path that is no plain file in a writable
// directory: its mode, owner and links are kept, devices, FIFOs and the
// console are written straight, and a folder that takes no new file still
// gets the list. POSIX only: file modes, owners, links, FIFOs.

#include "run_harness_posix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace {

using OutputPaths = WorkFolderTest;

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

}
