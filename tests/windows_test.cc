// SPDX-License-Identifier: MIT
// Windows cases, run against vorlan.exe under wine: the console's CR LF,
// drive letters, backslashes, UNC paths, hidden files, another spelling of
// the same file, paths longer than 260 characters, names outside the ANSI
// code page, and what becomes of the output.

#include "end_to_end.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string const converted = crlf(generated_by + ";U Remark\n"
    + "Host,240/100,240/100,Town,John_Doe,49-1-234,300,XA\n"
      ",100,240/100,Town,John_Doe,49-1-234,300,XA\n"
      "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
    + end_line);

// Under wine the drive Z: is the root of the host's file system.
std::string windows_path(fs::path const& path)
{
    std::string text = "Z:" + path.string();
    for (char& c : text)
        c = c == '/' ? '\\' : c;
    return text;
}

// The wine prefix's folder of drives and UNC shares; empty when the tests
// don't know the prefix.
fs::path dos_devices()
{
    char const* prefix = std::getenv("WINEPREFIX");
    return prefix && *prefix ? fs::path(prefix) / "dosdevices" : fs::path();
}

class WindowsEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        if (!windows_target())
            GTEST_SKIP() << "Windows cases; run with VORLAN_TEST_BINARY naming vorlan.exe";
    }
};

}

TEST_F(WindowsEndToEnd, ConsoleLinesEndInCrLfAndTheListIsTheSame)
{
    ScopedTempDir directory;
    write_file(directory / "points.001", worked_example_input);
    auto result = run_program(directory.path(), { "-I:points.001", "-O:out.4d" });
    EXPECT_EQ(result.native_out, crlf(plain_run_console()));
    EXPECT_EQ(result.native_error, crlf(zone_warning));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(directory / "out.4d"), converted);

    result = run_program(directory.path(), {});
    EXPECT_EQ(result.native_error,
        "ERROR: wrong parameters\r\n\r\n        (refer to doc file for further information about "
        "the syntax)");
}

TEST_F(WindowsEndToEnd, DriveLettersAndBackslashes)
{
    ScopedTempDir directory;
    std::string const root = windows_path(directory.path());
    Files const in_lists { { "lists/points.001", worked_example_input } };
    Case const cases[] = {
        { .name = "backslashes",
            .arguments = { "-I:lists\\POINTS.*", "-O:lists\\out.4d" },
            .files = in_lists,
            .out = plain_run_console("lists\\points.001", "lists\\out.4d"),
            .error = zone_warning,
            .output_file = converted,
            .output_name = "lists/out.4d" },
        { .name = "drive of the current folder",
            .arguments = { "-I:Z:POINTS.*", "-O:Z:out.4d" },
            .out = plain_run_console("Z:points.001", "Z:out.4d"),
            .error = zone_warning,
            .output_file = converted },
        { .name = "drive and folder",
            .arguments = { "-I:Z:lists\\POINTS.*", "-O:out.4d" },
            .files = in_lists,
            .out = plain_run_console("Z:lists\\points.001"),
            .error = zone_warning,
            .output_file = converted },
    };
    for (auto const& row : cases)
        assert_case(row);

    write_file(directory / "lists/points.001", worked_example_input);
    std::string const pattern = root + "\\lists\\POINTS.*";
    std::string const output = root + "\\lists\\out.4d";
    auto result = run_program(directory.path(), { "-I:" + pattern, "-O:" + output });
    EXPECT_EQ(result.out, plain_run_console(root + "\\lists\\points.001", output));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(directory / "lists/out.4d"), converted);
}

// A drive that is not the current one, and a UNC share, made as wine makes
// them: links in the prefix's dosdevices folder.
TEST_F(WindowsEndToEnd, OtherDriveAndUncShare)
{
    fs::path const devices = dos_devices();
    if (devices.empty() || !fs::is_directory(devices))
        GTEST_SKIP() << "WINEPREFIX names no wine prefix";
    ScopedTempDir lists;
    ScopedTempDir elsewhere;
    write_file(lists / "points.001", worked_example_input);
    fs::path const drive = devices / "y:";
    fs::path const share = devices / "unc" / "vorlanhost" / "lists";
    fs::remove(drive);
    fs::create_directory_symlink(lists.path(), drive);
    fs::create_directories(share.parent_path());
    fs::remove(share);
    fs::create_directory_symlink(lists.path(), share);

    auto result = run_program(elsewhere.path(), { "-I:Y:POINTS.*", "-O:Y:out.4d" });
    EXPECT_EQ(result.out, plain_run_console("Y:points.001", "Y:out.4d"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(lists / "out.4d"), converted);

    result = run_program(elsewhere.path(),
        { "-I:\\\\vorlanhost\\lists\\POINTS.*", "-O:\\\\vorlanhost\\lists\\unc.4d" });
    EXPECT_EQ(result.out,
        plain_run_console("\\\\vorlanhost\\lists\\points.001", "\\\\vorlanhost\\lists\\unc.4d"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(lists / "unc.4d"), converted);

    fs::remove(drive);
    fs::remove_all(devices / "unc" / "vorlanhost");
}

// Wine keeps the hidden and system attributes of a host file in an extended
// attribute.
TEST_F(WindowsEndToEnd, HiddenAndSystemFilesAreNotFound)
{
    ScopedTempDir directory;
    write_file(directory / "points.001", worked_example_input);
    auto const now = fs::file_time_type::clock::now();
    fs::last_write_time(directory / "points.001", now - std::chrono::hours(48));
    for (auto [name, attributes] : { std::pair { "points.002", "0x2" }, { "points.003", "0x4" } }) {
        write_file(directory / name, ";U " + std::string(name) + "\r\n");
        if (setxattr((directory / name).c_str(), "user.DOSATTRIB", attributes,
                std::char_traits<char>::length(attributes), 0)
            != 0)
            GTEST_SKIP() << "no extended attributes in " << directory.path();
    }
    auto result = run_program(directory.path(), { "-I:POINTS.*", "-O:out.4d" });
    EXPECT_EQ(result.out, plain_run_console());
    EXPECT_EQ(read_file(directory / "out.4d"), converted);
}

TEST_F(WindowsEndToEnd, OutputOverAnInputByAnotherSpelling)
{
    for (char const* output : { "POINTS.001", ".\\points.001", "lists\\..\\Points.001" }) {
        assert_case(refused(output, { "-I:points.*", "-O:" + std::string(output) },
            "ERROR: output file " + std::string(output) + " is also an input file\n",
            { { "points.001", worked_example_input }, { "lists/keep", "" } }, "points.001"));
    }
    assert_case(
        refused("nodelist by its full name", { "-I:points.*", "-N:nodelist.*", "-O:NODELIST.001" },
            "ERROR: output file NODELIST.001 is also an input file\n",
            { { "points.001", worked_example_input }, { "nodelist.001", worked_example_nodelist } },
            "nodelist.001"));
}

TEST_F(WindowsEndToEnd, PathsLongerThan260Characters)
{
    std::string deep;
    for (char letter : std::string("abcde"))
        deep += std::string(60, letter) + "\\";
    std::string host_deep = deep;
    for (char& c : host_deep)
        c = c == '\\' ? '/' : c;
    ASSERT_GT(deep.size(), 300u);
    assert_case({ .name = "long relative paths",
        .arguments = { "-I:" + deep + "POINTS.*", "-O:" + deep + "out.4d" },
        .files = { { host_deep + "points.001", worked_example_input } },
        .out = plain_run_console(deep + "points.001", deep + "out.4d"),
        .error = zone_warning,
        .output_file = converted,
        .output_name = host_deep + "out.4d" });
}

// The manifest makes UTF-8 the code page of vorlan.exe (Windows 10 1903 and
// later; wine 8 as well), so a name outside the ANSI code page is taken
// from the command line and found by a pattern as it is, and the output is
// written under its own name.
TEST_F(WindowsEndToEnd, NamesOutsideTheAnsiCodePage)
{
    std::string const input = "punkte-\u0416\u0443\u043a.001"; // Cyrillic, in no Western code page
    std::string const output = "\u0416\u0443\u043a.4d";
    for (std::string const& pattern : { input, std::string("punkte-*.001") }) {
        SCOPED_TRACE(pattern);
        ScopedTempDir directory;
        write_file(directory / input, worked_example_input);
        auto result = run_program(directory.path(), { "-I:" + pattern, "-O:" + output });
        EXPECT_EQ(result.out, plain_run_console(input, output));
        EXPECT_EQ(result.error, zone_warning);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read_file(directory / output), converted);
    }
}

namespace {

// A pointlist whose conversion takes a while and fills a pipe.
std::string long_points()
{
    std::string text = worked_example_input;
    for (int point = 2; point < 20000; ++point) {
        std::string number = std::to_string(point);
        text.append(",").append(number).append(",240/100.").append(number);
        text.append(",Town,Some_Point_Sysop,49-1-999,300,XA\r\n");
    }
    return text;
}

// A shell that runs `script` with the wrapper and the program as "$@".
std::vector<std::string> shell_around(std::string const& script)
{
    std::vector<std::string> words { "sh", "-c", script, "sh" };
    for (auto const& word : wrapper_command())
        words.push_back(word);
    return words;
}

unsigned dos_attributes(fs::path const& path)
{
    char value[64] {};
    ssize_t size = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    return size > 0 ? static_cast<unsigned>(std::strtoul(value, nullptr, 0)) : 0;
}

}

// What Windows users see of the output: Ctrl-C's status, a read-only list,
// a link, kept attributes, and two runs at once.
TEST_F(WindowsEndToEnd, OutputAsAPlainOpenWouldTreatIt)
{
    ScopedTempDir directory;
    write_file(directory / "points.001", worked_example_input);

    // Ctrl-C while the list waits on a pipe that is never read: the held
    // warning is out, and the status is STATUS_CONTROL_C_EXIT (its low byte).
    write_file(directory / "long.001", long_points());
    ASSERT_EQ(mkfifo((directory / "pipe.4d").c_str(), 0644), 0);
    std::string const wait_for_warning = "for i in $(seq 300); do [ -s '"
        + console_error_path(directory.path()).string() + "' ] && break; sleep 0.1; done; ";
    auto result = run_program(directory.path(), { "-I:long.001", "-O:pipe.4d" },
        shell_around("exec 7<>pipe.4d; \"$@\" & pid=$!; " + wait_for_warning
            + "sleep 0.5; kill -INT $pid; wait $pid"));
    EXPECT_EQ(result.status, 0x3a) << "STATUS_CONTROL_C_EXIT is 0xC000013A";
    EXPECT_EQ(result.error, zone_warning);

    // A read-only list is not opened, as Windows refuses it to anyone.
    write_file(directory / "out.4d", old_list);
    fs::permissions(directory / "out.4d", static_cast<fs::perms>(0444));
    result = run_program(directory.path(), { "-I:points.001", "-O:out.4d" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, "Cannot open file out.4d for output.\n");
    EXPECT_EQ(read_file(directory / "out.4d"), old_list);
    fs::permissions(directory / "out.4d", static_cast<fs::perms>(0644));

    result = run_program(directory.path(), { "-I:points.001", "-O:" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, "Cannot open file  for output.\n");

    // A link stays a link; the file it leads to gets the list.
    write_file(directory / "lists" / "real.4d", old_list);
    fs::create_symlink("lists/real.4d", directory / "link.4d");
    result = run_program(directory.path(), { "-I:points.001", "-O:link.4d" });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error, zone_warning);
    EXPECT_TRUE(fs::is_symlink(directory / "link.4d"));
    EXPECT_EQ(read_file(directory / "lists" / "real.4d"), converted);

    // Hidden and system, which wine keeps in an extended attribute.
    write_file(directory / "out.4d", old_list);
    if (setxattr((directory / "out.4d").c_str(), "user.DOSATTRIB", "0x6", 3, 0) == 0) {
        result = run_program(directory.path(), { "-I:points.001", "-O:out.4d" });
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read_file(directory / "out.4d"), converted);
        EXPECT_EQ(dos_attributes(directory / "out.4d") & 0x6, 0x6u);
    }

    // Two runs at once into one list: both succeed, one whole list stays.
    write_file(directory / "out.4d", old_list);
    result = run_program(directory.path(), { "-I:long.001", "-O:out.4d" },
        shell_around("\"$@\" & first=$!; \"$@\"; second=$?; wait $first; "
                     "exit $(( $? + second ))"));
    EXPECT_EQ(result.status, 0) << result.error;
    std::string const after_both = read_file(directory / "out.4d");
    EXPECT_NE(after_both, old_list);
    EXPECT_TRUE(after_both.ends_with(crlf(end_line)));
    for (auto const& entry : fs::directory_iterator(directory.path()))
        EXPECT_EQ(entry.path().filename().string().find(".vorlan-"), std::string::npos);
}

// Standard output redirected to a file (`>>app.4d`) is written through the
// handle the run was given: the list is appended once complete, and a
// refused run leaves the file as it was.
TEST_F(WindowsEndToEnd, StandardOutputFileIsAppendedTo)
{
    ScopedTempDir directory;
    write_file(directory / "points.001", worked_example_input);
    std::string const earlier = "earlier line\r\n";
    fs::path const log = directory / "app.4d";
    for (bool refused : { false, true }) {
        SCOPED_TRACE(refused ? "refused" : "appended");
        write_file(log, earlier);
        int descriptor = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        Launch launch;
        launch.arguments = { "-I:points.001", "-O:" + windows_path(log) };
        if (refused)
            launch.arguments.push_back("--max-shrink=20");
        launch.out_descriptor = descriptor;
        RunResult result = run_in(directory.path(), launch);
        close(descriptor);
        EXPECT_EQ(result.status, refused ? 1 : 0) << result.error;
        EXPECT_EQ(read_file(log), refused ? earlier : earlier + converted);
    }

    // The null device gets the list once it is made.
    RunResult result = run_program(directory.path(), { "-I:points.001", "-O:NUL" });
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.error, zone_warning);
}
