// SPDX-License-Identifier: MIT
#include "textio/zip_packer.h"

#include "textio/zip_reader.h"
#include "zip_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// An archive kept in memory, as the file would hold it.
class MemoryTarget final : public ArchiveTarget {
public:
    Status append(std::string_view bytes) override
    {
        ++appends;
        bytes_written.append(bytes);
        return {};
    }
    Status rewrite_start(std::string_view bytes) override
    {
        ++rewrites;
        bytes_written.replace(0, bytes.size(), bytes);
        return {};
    }
    std::string bytes_written;
    int appends { 0 };
    int rewrites { 0 };
};

// A list of `lines` point entries, enough to fill several blocks.
std::string list_of(size_t lines)
{
    std::string list
        = ";A 4d Pointlist for Friday, December 27, 2024 -- Day number 362 : 01234\r\n";
    for (size_t line = 0; line < lines; ++line)
        list += "Point," + std::to_string(line % 97) + ",Town_" + std::to_string(line * 7919 % 1013)
            + ",Sysop_" + std::to_string(line) + ",-Unpublished-,300,XA\r\n";
    return list;
}

// The archive ZipWriter makes of `content`, written in blocks of `block`.
std::string packed(std::string const& member, std::string const& content, ZipDate date,
    size_t block, MemoryTarget& target)
{
    ZipWriter writer(target);
    EXPECT_TRUE(writer.open(member, date).ok());
    for (size_t at = 0; at < content.size(); at += block)
        EXPECT_TRUE(writer.write_block(std::string_view(content).substr(at, block)).ok());
    EXPECT_TRUE(writer.finish().ok());
    return target.bytes_written;
}

}

// The archive holds nothing but what is given: the bytes equal those of an
// archive built field by field (tests/zip_writer.h) with zlib's deflate at
// the same level, whatever the blocks the list came in.
TEST(ZipWriter, ArchiveIsTheOneBuiltFieldByField)
{
    struct Row {
        char const* name;
        std::string content;
        size_t block;
    };
    Row const rows[] = {
        { "empty list", "", 1 },
        { "small list in one block", list_of(3), 1 << 20 },
        { "list of several MiB in odd blocks", list_of(60000), 65537 },
        { "list in tiny blocks", list_of(200), 3 },
    };
    ZipDate const date { 2024, 12, 27 };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        MemoryTarget target;
        std::string archive = packed("R24PNT.362", row.content, date, row.block, target);
        ZipMember expected { "R24PNT.362", row.content };
        // Bit 1: packed at the highest level.
        expected.flags = 2;
        expected.dos_date = (44 << 9) | (12 << 5) | 27;
        // As zlib found it: text, for a list that is not empty.
        expected.internal_attributes = row.content.empty() ? 0 : 1;
        EXPECT_EQ(archive, zip_archive({ expected }));
        // Written straight on, the header once more at the end, no more.
        EXPECT_LE(target.rewrites, 1);
        EXPECT_LE(target.appends, static_cast<int>(row.content.size() / (1 << 20)) + 2);
    }
}

TEST(ZipWriter, ReadsBackThroughTheReader)
{
    std::string const list = list_of(5000);
    MemoryTarget target;
    std::string archive = packed("R24PNT.362", list, { 2024, 12, 27 }, 4096, target);
    ZipReader reader;
    ASSERT_TRUE(reader.open_memory(archive).ok());
    MemberChoice choice = reader.choose_list_member("R24PNT.Z62", "R24PNT.Z62", ZipLimits {});
    ASSERT_EQ(choice.problem, "");
    EXPECT_EQ(choice.member, "R24PNT.362");
    ASSERT_TRUE(reader.open_member(choice.member).ok());
    std::string unpacked(list.size() + 1, '\0');
    ReadCount read = reader.read_block(unpacked);
    EXPECT_TRUE(read.status.ok());
    unpacked.resize(read.count);
    EXPECT_EQ(unpacked, list);
    EXPECT_EQ(zip_crc32(0, list), zip_crc32(zip_crc32(0, list.substr(0, 10)), list.substr(10)));
}

TEST(ZipWriter, MemberDateIsTheDayAtMidnightWithinTheFormsYears)
{
    struct Row {
        ZipDate date;
        uint32_t expected;
    };
    Row const rows[] = {
        { { 2024, 12, 27 }, uint32_t { (44 << 9) | (12 << 5) | 27 } << 16 },
        { { 1980, 1, 1 }, uint32_t { (0 << 9) | (1 << 5) | 1 } << 16 },
        { { 1601, 3, 4 }, uint32_t { (0 << 9) | (3 << 5) | 4 } << 16 },
        { { 2300, 12, 31 }, uint32_t { (127u << 9) | (12 << 5) | 31 } << 16 },
    };
    for (auto const& row : rows)
        EXPECT_EQ(dos_date_time(row.date), row.expected) << row.date.year;
}

TEST(ZipWriter, FailureOfTheTargetIsTold)
{
    class FullTarget final : public ArchiveTarget {
    public:
        Status append(std::string_view) override { return Status::failure(Operation::Write, 28); }
        Status rewrite_start(std::string_view) override { return {}; }
    } full;
    ZipWriter writer(full);
    ASSERT_TRUE(writer.open("R24PNT.362", { 2024, 12, 27 }).ok());
    std::string const list = list_of(40000);
    Status status = writer.write_block(list);
    if (status.ok())
        status = writer.finish();
    EXPECT_EQ(status.operation(), Operation::Write);
}
