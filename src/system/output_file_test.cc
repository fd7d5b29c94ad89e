// SPDX-License-Identifier: MIT
#include "system/output_file.h"

#include "scoped_temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs OutputFile on real files in a scratch directory and judges it by what is left on disk. The
// tests open a target, write to it and end by commit(), abandon() or destruction, or check that
// open() refuses the path. Then they compare the target's bytes through read_target() and look for
// stray files through others(). That list holds names rather than a count, so a temporary file
// left behind shows up by name in the failure message.
class OutputFileTest : public testing::Test {
protected:
    std::string target() const { return (m_directory / "out.4d").string(); }

    void write_target(std::string const& content) const { write_file(target(), content); }
    std::string read_target() const { return read_file(target()); }

    // Every name in the directory but the target's.
    std::vector<std::string> others() const
    {
        std::vector<std::string> names;
        for (auto const& entry : fs::directory_iterator(m_directory.path())) {
            // Must match the name target() uses, or the target itself would count as a stray file.
            // The directory's order is unspecified, which does no harm while tests compare with an
            // empty list.
            if (entry.path().filename() != "out.4d")
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // The span only points into the caller's characters and leaves out a literal's closing null,
    // so text("x") is one byte. It must be used before the string it came from goes away.
    static std::span<char const> text(std::string_view value)
    {
        return { value.data(), value.size() };
    }

    // Google Test builds a new fixture for each test, so no test sees files that another one made.
    ScopedTempDir m_directory;
};

TEST_F(OutputFileTest, CommitReplacesTheTargetAndLeavesNothingElse)
{
    write_target("old list\r\n");
    OutputFile output;
    ASSERT_TRUE(output.open(target()).ok());
    EXPECT_EQ(output.route(), OutputRoute::Temporary);
    EXPECT_TRUE(output.write(text("new ")).ok());
    EXPECT_TRUE(output.write(text("list\r\n")).ok());

    // Beside the target, named after it, while the target keeps its content.
    fs::path temporary = output.temporary_path();
    EXPECT_EQ(temporary.parent_path(), m_directory.path());
    EXPECT_TRUE(temporary.filename().string().starts_with("out.4d.vorlan-"));
    // The fixed part has 14 characters and the random part 6, so the whole name has 20.
    EXPECT_EQ(temporary.filename().string().size(), std::string("out.4d.vorlan-").size() + 6);
    EXPECT_TRUE(fs::exists(temporary));
    EXPECT_EQ(read_target(), "old list\r\n");

    EXPECT_TRUE(output.commit().ok());
    EXPECT_EQ(read_target(), "new list\r\n");
    EXPECT_EQ(others(), std::vector<std::string> {});
}

// The old content has to survive an explicit abandon() as well as plain destruction, and where
// there was no target, none may appear.
TEST_F(OutputFileTest, AnUncommittedFileLeavesTheTargetAsItWas)
{
    write_target("old list\r\n");
    {
        SCOPED_TRACE("abandoned");
        OutputFile output;
        ASSERT_TRUE(output.open(target()).ok());
        EXPECT_TRUE(output.write(text("half a")).ok());
        output.abandon();
        EXPECT_EQ(read_target(), "old list\r\n");
        EXPECT_EQ(others(), std::vector<std::string> {});
        // After abandon() there is no file left to put in place, so a late commit has to report
        // failure and still leave the target alone.
        EXPECT_FALSE(output.commit().ok());
        EXPECT_EQ(read_target(), "old list\r\n");
    }
    {
        SCOPED_TRACE("destroyed");
        {
            // The inner scope ends the object's life before the checks, so they see what the
            // destructor did.
            OutputFile output;
            ASSERT_TRUE(output.open(target()).ok());
            EXPECT_TRUE(output.write(text("half a")).ok());
        }
        EXPECT_EQ(read_target(), "old list\r\n");
        EXPECT_EQ(others(), std::vector<std::string> {});
    }
    {
        SCOPED_TRACE("no target before");
        // The earlier blocks left the old list here; without it the output starts from a path that
        // leads nowhere.
        fs::remove(target());
        {
            OutputFile output;
            ASSERT_TRUE(output.open(target()).ok());
            EXPECT_TRUE(output.write(text("half a")).ok());
        }
        EXPECT_FALSE(fs::exists(target()));
        EXPECT_EQ(others(), std::vector<std::string> {});
    }
}

TEST_F(OutputFileTest, TheStartIsOverwrittenBeforeTheCommitAndWritingGoesOnAtTheEnd)
{
    write_target("old list\r\n");
    OutputFile output;
    // Nothing is open yet, so there is no start to overwrite; the same call fails again after the
    // commit has closed the file.
    EXPECT_FALSE(output.overwrite_start(text("x")).ok());
    ASSERT_TRUE(output.open(target()).ok());
    // Three megabytes between the start and the end put the patch far behind the point where
    // writing goes on.
    std::string const middle(3 * 1024 * 1024, 'm');
    EXPECT_TRUE(output.write(text("00000 first line\r\n")).ok());
    EXPECT_TRUE(output.write(text(middle)).ok());
    // Five bytes replace five, so "00000" becomes "12345" and nothing shifts. If the writing
    // position stayed behind the patch at offset 5, the next write would land on " firs" instead
    // of at the end.
    EXPECT_TRUE(output.overwrite_start(text("12345")).ok());
    EXPECT_TRUE(output.write(text("end\r\n")).ok());
    EXPECT_EQ(read_target(), "old list\r\n");
    EXPECT_TRUE(output.commit().ok());
    EXPECT_EQ(read_target(), "12345 first line\r\n" + middle + "end\r\n");
    EXPECT_FALSE(output.overwrite_start(text("x")).ok());
}

// While the start waits to be written, the last bytes wait in memory: the
// temporary file never ends with them before the start is right, whatever
// the sizes of the writes, and the file holds every byte at the end.
TEST_F(OutputFileTest, TheEndWaitsUntilTheStartIsWritten)
{
    std::string const end = ";S End of 4d Pointnet\r\n";
    // Each row gives the writes in order, the bytes laid over the start and the whole file wanted
    // afterwards. The second row splits the last line over three writes, so holding back only the
    // latest write would not be enough. In the last row ten bytes cover the two written, and the
    // file grows to ten.
    struct {
        char const* name;
        std::vector<std::string> pieces;
        std::string start;
        std::string expected;
    } const cases[] = {
        { "one large write", { "00 first\r\n" + std::string(5000, 'b') + end }, "12",
            "12 first\r\n" + std::string(5000, 'b') + end },
        { "the end in small pieces",
            { "00 first\r\n", std::string(100, 'b'), ";S End", " of 4d", " Pointnet\r\n" }, "12",
            "12 first\r\n" + std::string(100, 'b') + end },
        { "a list shorter than what waits", { "00\r\n", end }, "12", "12\r\n" + end },
        { "a start longer than what was written", { "ab" }, "0123456789", "0123456789" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        OutputFile output;
        ASSERT_TRUE(output.open(target()).ok());
        // Has to come before the first write, since only bytes written from here on are held back.
        output.hold_end_until_start_is_written();
        for (std::string const& piece : row.pieces)
            EXPECT_TRUE(output.write(text(piece)).ok());
        // The list as it would stand without the patched start, to compare with the unfinished
        // file.
        std::string unpatched;
        for (std::string const& piece : row.pieces)
            unpatched += piece;
        std::string const made = read_file(output.temporary_path());
        EXPECT_FALSE(made.ends_with(end)) << made.size() << " bytes";
        // What has reached the file so far must be an unbroken beginning of the list: bytes may be
        // late, but none may be missing or out of order.
        EXPECT_TRUE(unpatched.starts_with(made)) << made;
        EXPECT_TRUE(output.overwrite_start(text(row.start)).ok());
        // Read before the commit, so it shows that overwrite_start() itself let the waiting bytes
        // out.
        EXPECT_EQ(read_file(output.temporary_path()), row.expected);
        EXPECT_TRUE(output.commit().ok());
        EXPECT_EQ(read_target(), row.expected);
    }
}

// Both are open at once for the same path, so each needs a temporary name of its own. The commits
// don't merge: the later one replaces the earlier one's list whole.
TEST_F(OutputFileTest, TwoOpenFilesForOneTargetDoNotMeet)
{
    OutputFile first;
    OutputFile second;
    ASSERT_TRUE(first.open(target()).ok());
    ASSERT_TRUE(second.open(target()).ok());
    EXPECT_NE(first.temporary_path(), second.temporary_path());
    EXPECT_TRUE(first.write(text("first\r\n")).ok());
    EXPECT_TRUE(second.write(text("second\r\n")).ok());
    EXPECT_TRUE(first.commit().ok());
    EXPECT_TRUE(second.commit().ok());
    EXPECT_EQ(read_target(), "second\r\n");
    EXPECT_EQ(others(), std::vector<std::string> {});
}

// A failed open() has to leave the object closed, with write() and commit() failing too, yet fit
// for another open(), which is tried here on a directory.
TEST_F(OutputFileTest, NoRouteIntoAMissingDirectoryOrOntoADirectory)
{
    OutputFile output;
    EXPECT_FALSE(output.open((m_directory / "missing" / "out.4d").string()).ok());
    EXPECT_FALSE(output.is_open());
    EXPECT_FALSE(output.write(text("x")).ok());
    EXPECT_FALSE(output.commit().ok());
    EXPECT_FALSE(output.open(m_directory.path().string()).ok());
    EXPECT_EQ(others(), std::vector<std::string> {});
}

// Every valid name, up to the file systems' 255 characters, keeps the
// temporary route: the part taken from the target's name gives way.
TEST_F(OutputFileTest, TemporaryNamesFitTheNameLimit)
{
    // The marker and the random part add 14 characters, so a name of 241 just fits at 255. One of
    // 250 would reach 264 and has to give up at least 9.
    for (size_t length : { size_t { 240 }, size_t { 241 }, size_t { 250 }, size_t { 255 } }) {
        SCOPED_TRACE(length);
        std::string const name = std::string(length - 3, 'n') + ".4d";
        std::string const path = (m_directory / name).string();
        write_file(path, "old list\r\n");
        OutputFile output;
        ASSERT_TRUE(output.open(path).ok());
        EXPECT_EQ(output.route(), OutputRoute::Temporary);
        std::string const temporary = fs::path(output.temporary_path()).filename().string();
        EXPECT_LE(temporary.size(), longest_file_name);
        // Shortening may take only the tail: even at 255 characters the first 200 must remain, so
        // the file can still be told by its name.
        EXPECT_TRUE(temporary.starts_with(name.substr(0, 200)));
        EXPECT_TRUE(output.write(text("new list\r\n")).ok());
        EXPECT_TRUE(output.commit().ok());
        // A reason here would mean that the list was to be copied into the target instead of
        // renamed over it.
        EXPECT_EQ(output.pop_in_place_reason(), "");
        EXPECT_EQ(read_file(path), "new list\r\n");
        // others() passes over "out.4d" alone, so these long-named targets have to go before the
        // last check.
        fs::remove(path);
    }
    EXPECT_EQ(others(), std::vector<std::string> {});
}

// An empty name is no file at all: nothing is opened and nothing is made.
TEST_F(OutputFileTest, EmptyNameCannotBeOpened)
{
    OutputFile output;
    EXPECT_FALSE(output.open("").ok());
    EXPECT_EQ(output.temporary_path(), "");
    EXPECT_EQ(others(), std::vector<std::string> {});
}

}
