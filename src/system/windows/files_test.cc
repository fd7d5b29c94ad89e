// SPDX-License-Identifier: MIT
// The Windows units: listing, long paths, file identity, sharing and the
// output file's rename.

#include "system/file.h"
#include "system/filesystem.h"
#include "system/output_file.h"
#include "system/windows/path.h"

#include "scoped_temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <windows.h>

namespace {

namespace fs = std::filesystem;

// Runs the Windows file layer on real files in a temporary directory that each fixture test gets
// anew. Tests set up a state with make_file and raw Win32 calls, pass narrow paths to the code
// under test, then read the disk back. The output tests go through OutputFile's open, write and
// commit in that order, and pop_in_place_reason tells whether the target was written into or
// replaced. Handles a test holds must outlive the step they are meant to hinder and be closed
// afterwards. The long_path_form cases touch no disk.
class WindowsFilesTest : public testing::Test {
protected:
    std::string path(std::string const& name) const { return (m_directory / name).string(); }

    void make_file(std::string const& name, std::string const& content = "text\r\n") const
    {
        write_file(m_directory / name, content);
    }

    std::vector<std::string> listed(std::string const& directory) const
    {
        std::vector<ListedFile> files;
        // The filter accepts every name, so whatever is absent from the result was left out by
        // list_plain_files itself.
        EXPECT_TRUE(list_plain_files(
            directory, [](std::string_view) { return true; }, files)
                        .ok());
        std::vector<std::string> names;
        for (auto const& file : files)
            names.push_back(file.name);
        // Directory search order depends on the file system; sorting lets the tests compare whole
        // vectors.
        std::sort(names.begin(), names.end());
        return names;
    }

    ScopedTempDir m_directory;
};

TEST_F(WindowsFilesTest, HiddenAndSystemFilesAreLeftOut)
{
    make_file("plain.1");
    make_file("hidden.2");
    make_file("system.3");
    make_file("readonly.4");
    fs::create_directory(m_directory / "folder.5");
    SetFileAttributesW(long_path_form(path("hidden.2")).c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(long_path_form(path("system.3")).c_str(), FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesW(long_path_form(path("readonly.4")).c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(listed(m_directory.path().string()),
        (std::vector<std::string> { "plain.1", "readonly.4" }));
    // Windows can refuse to delete a read-only file, so the attribute goes before the directory is
    // removed.
    SetFileAttributesW(long_path_form(path("readonly.4")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(LongPathFormTest, Cases)
{
    EXPECT_EQ(long_path_form("\\\\?\\C:\\a"), L"\\\\?\\C:\\a");
    EXPECT_EQ(long_path_form("C:\\fido\\.\\lists\\..\\nodelist.1"), L"\\\\?\\C:\\fido\\nodelist.1");
    EXPECT_EQ(long_path_form("C:/fido/points.1"), L"\\\\?\\C:\\fido\\points.1");
    // A share's two leading backslashes give way to \\?\UNC\, not just to a prefix in front of
    // them.
    EXPECT_EQ(long_path_form("\\\\server\\share\\lists\\points.1"),
        L"\\\\?\\UNC\\server\\share\\lists\\points.1");
    EXPECT_EQ(long_path_form("NUL"), L"\\\\.\\NUL");
    // An empty result is what callers check for as a path that can't be used.
    EXPECT_EQ(long_path_form(""), L"");
}

// Past 260 characters the plain calls fail; the long forms don't.
TEST_F(WindowsFilesTest, PathsLongerThan260Characters)
{
    std::string deep = m_directory.path().string();
    // Each level adds a backslash and 60 letters, so five levels add 305 characters however short
    // the temporary directory's path is. CreateDirectoryW makes one level at a time.
    for (int level = 0; level < 5; ++level) {
        deep += "\\" + std::string(60, static_cast<char>('a' + level));
        ASSERT_TRUE(CreateDirectoryW(long_path_form(deep).c_str(), nullptr));
    }
    ASSERT_GT(deep.size(), 300u);
    std::string const list = deep + "\\points.001";

    OutputFile output;
    ASSERT_TRUE(output.open(list).ok());
    ASSERT_TRUE(output.write(std::string_view("Host,1,2/3\r\n")).ok());
    ASSERT_TRUE(output.commit().ok());

    // The lookup of a pattern there is tested end to end.
    EXPECT_EQ(listed(deep), std::vector<std::string> { "points.001" });
    File file = open_for_reading(list);
    ASSERT_TRUE(file.is_open());
    char buffer[32] {};
    // "Host,1,2/3" is 10 characters, and CR LF makes 12.
    EXPECT_EQ(file.read(buffer).count, 12u);
    EXPECT_TRUE(is_same_file(list, deep + "\\.\\POINTS.001"));

    // An open handle would keep the file, and so its folders, from being removed below.
    ASSERT_TRUE(file.close().ok());
    std::error_code ignored;
    // Removed here through the long form, because a plain path to the deep folders is over the
    // limit.
    fs::remove_all(fs::path(L"\\\\?\\" + m_directory.path().wstring()), ignored);
}

TEST_F(WindowsFilesTest, SameFileByVolumeAndIndex)
{
    make_file("points.001");
    make_file("points.002");
    std::string const name = path("points.001");
    EXPECT_TRUE(is_same_file(name, path("POINTS.001")));
    EXPECT_TRUE(is_same_file(name, m_directory.path().string() + "\\.\\points.001"));
    EXPECT_TRUE(is_same_file(name, m_directory.path().generic_string() + "/points.001"));
    EXPECT_FALSE(is_same_file(name, path("points.002")));
    // A file that can't be opened has no identity, and a missing identity equals nothing.
    EXPECT_FALSE(is_same_file(name, path("missing.001")));
}

// Another program holds the files: the input is still read; an output held
// without write sharing can't be opened, as a plain open can't, and keeps
// what it held.
TEST_F(WindowsFilesTest, FilesHeldByAnotherProgram)
{
    make_file("points.001", ";U held\r\n");
    make_file("out.4d", "old\r\n");
    // The writer stays open during the read, so open_for_reading succeeds only if it shares
    // writing itself.
    HANDLE writer = CreateFileW(long_path_form(path("points.001")).c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(open_for_reading(path("points.001")).is_open());
    CloseHandle(writer);

    // Sharing only reading makes the open for writing in open_target fail, before any temporary
    // file is made.
    HANDLE holder = CreateFileW(long_path_form(path("out.4d")).c_str(), GENERIC_READ,
        FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    OutputFile output;
    EXPECT_FALSE(output.open(path("out.4d")).ok());
    CloseHandle(holder);
    EXPECT_EQ(read_file(path("out.4d")), "old\r\n");
    EXPECT_EQ(
        listed(m_directory.path().string()), (std::vector<std::string> { "out.4d", "points.001" }));
}

// What the output is before the run, and what the run must leave.
struct TargetRow {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    char const* name;
    // Sets out.4d up; gives a handle to close after the run, or none.
    HANDLE (*prepare)(std::wstring const& target, std::wstring const& directory);
    bool opened;
    // Must be false where opened is false, since commit is then not tried.
    bool committed;
    // The list expected at out.4d (through a link: at real.4d).
    char const* content;
    // Bits that must still be set after the run; 0 checks nothing.
    DWORD attributes_kept;
    // Whether open or commit must give a reason for writing into the file instead of replacing it.
    bool in_place;
};

HANDLE held_with(std::wstring const& target, DWORD share)
{
    return CreateFileW(target.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

TargetRow const target_rows[] = {
    { "ReadOnlyAttribute",
        [](std::wstring const& target, std::wstring const&) {
            SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
            return INVALID_HANDLE_VALUE;
        },
        false, false, "old\r\n", FILE_ATTRIBUTE_READONLY, false },
    { "HiddenAndSystemAttributes",
        [](std::wstring const& target, std::wstring const&) {
            SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
            return INVALID_HANDLE_VALUE;
        },
        true, true, "new\r\n", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false },
    { "HeldOpenByAnotherProgramThatAllowsDeletion",
        [](std::wstring const& target, std::wstring const&) {
            // Sharing deletion lets the file be replaced while it is still held.
            return held_with(target, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        },
        true, true, "new\r\n", 0, false },
    { "HeldOpenByAnotherProgramThatAllowsWritingOnly",
        [](std::wstring const& target, std::wstring const&) {
            // Without shared deletion the replacement is refused, but writing is allowed, so the
            // list goes into the file itself.
            return held_with(target, FILE_SHARE_READ | FILE_SHARE_WRITE);
        },
        true, true, "new\r\n", 0, true },
    { "HardLink",
        [](std::wstring const& target, std::wstring const& directory) {
            // The second name makes the link count 2, which selects copying back: a replacement
            // would leave other.4d with the old list.
            CreateHardLinkW((directory + L"\\other.4d").c_str(), target.c_str(), nullptr);
            return INVALID_HANDLE_VALUE;
        },
        true, true, "new\r\n", 0, true },
};

class WindowsTargetTest : public WindowsFilesTest,
                          public testing::WithParamInterface<TargetRow> { };

TEST_P(WindowsTargetTest, ReplacedOrWrittenAsAPlainOpenAllows)
{
    TargetRow const& row = GetParam();
    make_file("out.4d", "old\r\n");
    std::wstring const target = long_path_form(path("out.4d"));
    HANDLE holder = row.prepare(target, long_path_form(m_directory.path().string()));
    OutputFile output;
    bool opened = output.open(path("out.4d")).ok();
    // Hard links give their reason at open, a refused replacement only at commit, so both are
    // gathered.
    std::string reason = output.pop_in_place_reason();
    bool committed = false;
    if (opened) {
        EXPECT_TRUE(output.write(std::string_view("new\r\n")).ok());
        committed = output.commit().ok();
        reason += output.pop_in_place_reason();
    }
    // Closed only after commit, so that the whole run meets the held file.
    if (holder != INVALID_HANDLE_VALUE)
        CloseHandle(holder);
    EXPECT_EQ(opened, row.opened);
    EXPECT_EQ(committed, row.committed);
    EXPECT_EQ(!reason.empty(), row.in_place) << reason;
    DWORD attributes = GetFileAttributesW(target.c_str());
    EXPECT_EQ(attributes & row.attributes_kept, row.attributes_kept);
    // Cleared after the attribute check, so that a read-only target doesn't hinder the cleanup.
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(read_file(path("out.4d")), row.content);
    // Only the HardLink row makes this file; both names must show the same list.
    if (fs::exists(m_directory / "other.4d")) {
        EXPECT_EQ(read_file(path("other.4d")), row.content);
    }
    // Looks at the directory directly, because listed() would pass over a hidden leftover.
    for (auto const& entry : fs::directory_iterator(m_directory.path()))
        EXPECT_EQ(entry.path().filename().string().find(".vorlan-"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowsTargetTest, testing::ValuesIn(target_rows),
    [](testing::TestParamInfo<TargetRow> const& info) { return std::string(info.param.name); });

// A symbolic link given as the output stays a link; the file it names gets
// the list.
TEST_F(WindowsFilesTest, SymbolicLinkOutputStaysALink)
{
    make_file("real.4d", "old\r\n");
    std::wstring const link = long_path_form(path("link.4d"));
    // Wine's CreateSymbolicLinkW says yes and makes nothing; the end-to-end
    // tests show its links, made by the host.
    if (!CreateSymbolicLinkW(link.c_str(), L"real.4d", 0)
        || GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no symbolic link can be made here";
    OutputFile output;
    ASSERT_TRUE(output.open(path("link.4d")).ok());
    // No reason means real.4d was replaced, not written into, although it was reached through the
    // link.
    EXPECT_EQ(output.pop_in_place_reason(), "");
    EXPECT_TRUE(output.write(std::string_view("new\r\n")).ok());
    EXPECT_TRUE(output.commit().ok());
    EXPECT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(read_file(path("real.4d")), "new\r\n");
}

// A list copied into a file with another name: each size over each, whole,
// and another run's copy waits for this one's lock.
TEST_F(WindowsFilesTest, CopiedListTakesItsSizeAndWaitsForOtherCopies)
{
    std::string const long_list(600 * 1024, 'x');
    // Growing, shrinking and filling an empty file. In the second pair 614400 bytes become 5,
    // which fails if the old tail isn't cut off.
    std::pair<std::string, std::string> const sizes[]
        = { { "old\r\n", long_list }, { long_list, "new\r\n" }, { "", "new\r\n" } };
    for (auto const& [old_list, new_list] : sizes) {
        SCOPED_TRACE(std::to_string(old_list.size()) + " bytes replaced by "
            + std::to_string(new_list.size()));
        // CreateHardLinkW fails when the new name exists, so the previous round's link goes first.
        fs::remove(m_directory / "other.4d");
        make_file("out.4d", old_list);
        // The second name is what sends commit down the copying route.
        ASSERT_TRUE(CreateHardLinkW(long_path_form(path("other.4d")).c_str(),
            long_path_form(path("out.4d")).c_str(), nullptr));
        OutputFile output;
        ASSERT_TRUE(output.open(path("out.4d")).ok());
        ASSERT_TRUE(output.write(std::string_view(new_list)).ok());
        ASSERT_TRUE(output.commit().ok());
        EXPECT_EQ(read_file(path("out.4d")), new_list);
        EXPECT_EQ(read_file(path("other.4d")), new_list);
    }

    // The lock another run holds: a byte far beyond the list.
    HANDLE other_run = CreateFileW(long_path_form(path("out.4d")).c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other_run, INVALID_HANDLE_VALUE);
    // Together the halves give offset 0x7FFFFFFFFFFFFFFE. Locks may lie past the end of a file, so
    // read_file can still read the list while this one is held.
    OVERLAPPED far_byte {};
    far_byte.Offset = 0xFFFFFFFEu;
    far_byte.OffsetHigh = 0x7FFFFFFFu;
    ASSERT_TRUE(LockFileEx(other_run, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &far_byte));
    OutputFile output;
    ASSERT_TRUE(output.open(path("out.4d")).ok());
    ASSERT_TRUE(output.write(std::string_view("waited\r\n")).ok());
    std::atomic<bool> committed { false };
    // Commit blocks until the unlock below, so it needs a thread of its own.
    std::thread copy([&] { committed = output.commit().ok(); });
    Sleep(300);
    // EXPECT, not ASSERT: returning before the join would destroy a running thread and end the
    // program.
    EXPECT_EQ(read_file(path("out.4d")), "new\r\n") << "copied while another run held the lock";
    // An unlock must name exactly the range that was locked.
    UnlockFileEx(other_run, 0, 1, 0, &far_byte);
    copy.join();
    CloseHandle(other_run);
    EXPECT_TRUE(committed);
    EXPECT_EQ(read_file(path("other.4d")), "waited\r\n");
}

}
