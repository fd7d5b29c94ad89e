// SPDX-License-Identifier: MIT
#include "system/file.h"

#include "platform.h"
#include "scoped_temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

// The readers stop at the first read that gives fewer bytes than asked for:
// only the end of the file may give fewer.
TEST(FileRead, FillsEachBlockAndGivesFewerOnlyAtTheEnd)
{
    ScopedTempDir directory;
    std::string content;
    for (int index = 0; content.size() < 10000; ++index)
        content += "Point," + std::to_string(index) + ",Town\r\n";
    content.resize(10000);
    write_file(directory / "points.001", content);

    File file = open_for_reading((directory / "points.001").string());
    ASSERT_TRUE(file.is_open());
    std::array<char, 4096> block;
    std::vector<size_t> counts;
    std::string read_back;
    for (;;) {
        ReadCount read = file.read(block);
        ASSERT_TRUE(read.status.ok()) << read.status.reason();
        counts.push_back(read.count);
        read_back.append(block.data(), read.count);
        if (read.count < block.size())
            break;
    }
    EXPECT_EQ(counts, (std::vector<size_t> { 4096, 4096, 1808 }));
    EXPECT_EQ(read_back, content);
    ReadCount after_the_end = file.read(block);
    EXPECT_EQ(after_the_end.count, 0u);
    EXPECT_TRUE(after_the_end.status.ok());
    EXPECT_TRUE(file.close().ok());
    EXPECT_FALSE(file.is_open());
}

TEST(FileRead, MissingFileAndFolderAreNoInput)
{
    ScopedTempDir directory;
    EXPECT_FALSE(open_for_reading((directory / "missing.001").string()).is_open());

    // POSIX opens a folder for reading and fails its read; Windows does not
    // open it as a file at all.
    File folder = open_for_reading(directory.path().string());
    if (windows_build) {
        EXPECT_FALSE(folder.is_open());
        return;
    }
    ASSERT_TRUE(folder.is_open());
    std::array<char, 64> block;
    ReadCount read = folder.read(block);
    EXPECT_EQ(read.count, 0u);
    EXPECT_EQ(read.status.operation(), Operation::Read);
    EXPECT_FALSE(read.status.reason().empty());
}
