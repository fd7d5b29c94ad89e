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
            if (entry.path().filename() != "out.4d")
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    static std::span<char const> text(std::string_view value)
    {
        return { value.data(), value.size() };
    }

    ScopedTempDir m_directory;
};

TEST_F(OutputFileTest, CommitReplacesTheTargetAndLeavesNothingElse)
{
    write_target("old list\r\n");
    OutputFile output;
    ASSERT_EQ(output.open(target()), OutputOpenResult::Opened);
    EXPECT_EQ(output.route(), OutputRoute::Temporary);
    EXPECT_EQ(output.write(text("new ")), OutputWriteResult::Written);
    EXPECT_EQ(output.write(text("list\r\n")), OutputWriteResult::Written);

    // Beside the target, named after it, while the target keeps its content.
    fs::path temporary = output.temporary_path();
    EXPECT_EQ(temporary.parent_path(), m_directory.path());
    EXPECT_TRUE(temporary.filename().string().starts_with("out.4d.vorlan-"));
    EXPECT_EQ(temporary.filename().string().size(), std::string("out.4d.vorlan-").size() + 6);
    EXPECT_TRUE(fs::exists(temporary));
    EXPECT_EQ(read_target(), "old list\r\n");

    EXPECT_EQ(output.commit(), OutputCommitResult::Committed);
    EXPECT_EQ(read_target(), "new list\r\n");
    EXPECT_EQ(others(), std::vector<std::string> {});
}

TEST_F(OutputFileTest, AnUncommittedFileLeavesTheTargetAsItWas)
{
    write_target("old list\r\n");
    {
        SCOPED_TRACE("abandoned");
        OutputFile output;
        ASSERT_EQ(output.open(target()), OutputOpenResult::Opened);
        output.write(text("half a"));
        output.abandon();
        EXPECT_EQ(read_target(), "old list\r\n");
        EXPECT_EQ(others(), std::vector<std::string> {});
        EXPECT_EQ(output.commit(), OutputCommitResult::Failed);
        EXPECT_EQ(read_target(), "old list\r\n");
    }
    {
        SCOPED_TRACE("destroyed");
        {
            OutputFile output;
            ASSERT_EQ(output.open(target()), OutputOpenResult::Opened);
            output.write(text("half a"));
        }
        EXPECT_EQ(read_target(), "old list\r\n");
        EXPECT_EQ(others(), std::vector<std::string> {});
    }
    {
        SCOPED_TRACE("no target before");
        fs::remove(target());
        {
            OutputFile output;
            ASSERT_EQ(output.open(target()), OutputOpenResult::Opened);
            output.write(text("half a"));
        }
        EXPECT_FALSE(fs::exists(target()));
        EXPECT_EQ(others(), std::vector<std::string> {});
    }
}

TEST_F(OutputFileTest, TheStartIsOverwrittenBeforeTheCommitAndWritingGoesOnAtTheEnd)
{
    write_target("old list\r\n");
    OutputFile output;
    EXPECT_EQ(output.overwrite_start(text("x")), OutputWriteResult::Failed);
    ASSERT_EQ(output.open(target()), OutputOpenResult::Opened);
    std::string const middle(3 * 1024 * 1024, 'm');
    EXPECT_EQ(output.write(text("00000 first line\r\n")), OutputWriteResult::Written);
    EXPECT_EQ(output.write(text(middle)), OutputWriteResult::Written);
    EXPECT_EQ(output.overwrite_start(text("12345")), OutputWriteResult::Written);
    EXPECT_EQ(output.write(text("end\r\n")), OutputWriteResult::Written);
    EXPECT_EQ(read_target(), "old list\r\n");
    EXPECT_EQ(output.commit(), OutputCommitResult::Committed);
    EXPECT_EQ(read_target(), "12345 first line\r\n" + middle + "end\r\n");
    EXPECT_EQ(output.overwrite_start(text("x")), OutputWriteResult::Failed);
}

TEST_F(OutputFileTest, TwoOpenFilesForOneTargetDoNotMeet)
{
    OutputFile first;
    OutputFile second;
    ASSERT_EQ(first.open(target()), OutputOpenResult::Opened);
    ASSERT_EQ(second.open(target()), OutputOpenResult::Opened);
    EXPECT_NE(first.temporary_path(), second.temporary_path());
    first.write(text("first\r\n"));
    second.write(text("second\r\n"));
    EXPECT_EQ(first.commit(), OutputCommitResult::Committed);
    EXPECT_EQ(second.commit(), OutputCommitResult::Committed);
    EXPECT_EQ(read_target(), "second\r\n");
    EXPECT_EQ(others(), std::vector<std::string> {});
}

TEST_F(OutputFileTest, NoRouteIntoAMissingDirectoryOrOntoADirectory)
{
    OutputFile output;
    EXPECT_EQ(
        output.open((m_directory / "missing" / "out.4d").string()), OutputOpenResult::CannotOpen);
    EXPECT_FALSE(output.is_open());
    EXPECT_EQ(output.write(text("x")), OutputWriteResult::Failed);
    EXPECT_EQ(output.commit(), OutputCommitResult::Failed);
    EXPECT_EQ(output.open(m_directory.path().string()), OutputOpenResult::CannotOpen);
    EXPECT_EQ(others(), std::vector<std::string> {});
}

// Every valid name, up to the file systems' 255 characters, keeps the
// temporary route: the part taken from the target's name gives way.
TEST_F(OutputFileTest, TemporaryNamesFitTheNameLimit)
{
    for (size_t length : { size_t { 240 }, size_t { 241 }, size_t { 250 }, size_t { 255 } }) {
        SCOPED_TRACE(length);
        std::string const name = std::string(length - 3, 'n') + ".4d";
        std::string const path = (m_directory / name).string();
        write_file(path, "old list\r\n");
        OutputFile output;
        ASSERT_EQ(output.open(path), OutputOpenResult::Opened);
        EXPECT_EQ(output.route(), OutputRoute::Temporary);
        std::string const temporary = fs::path(output.temporary_path()).filename().string();
        EXPECT_LE(temporary.size(), longest_file_name);
        EXPECT_TRUE(temporary.starts_with(name.substr(0, 200)));
        EXPECT_EQ(output.write(text("new list\r\n")), OutputWriteResult::Written);
        EXPECT_EQ(output.commit(), OutputCommitResult::Committed);
        EXPECT_EQ(output.take_in_place_reason(), "");
        EXPECT_EQ(read_file(path), "new list\r\n");
        fs::remove(path);
    }
    EXPECT_EQ(others(), std::vector<std::string> {});
}

// An empty name is no file at all: nothing is opened and nothing is made.
TEST_F(OutputFileTest, EmptyNameCannotBeOpened)
{
    OutputFile output;
    EXPECT_EQ(output.open(""), OutputOpenResult::CannotOpen);
    EXPECT_EQ(output.temporary_path(), "");
    EXPECT_EQ(others(), std::vector<std::string> {});
}

}
