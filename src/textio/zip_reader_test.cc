// SPDX-License-Identifier: MIT
#include "textio/zip_reader.h"

#include "textio/line_reader.h"
#include "zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Packs small zip archives in memory, some of them then damaged byte by byte, and checks at which
// stage the reader turns them down: on opening, on choosing the list, or on unpacking. The usual
// order is open_memory, choose_list_member or a known name, open_member, then reading to the end,
// since the CRC-32 verdict comes only there. This text is the list in nearly all of those
// archives. It is 247 bytes long, and the size-limit rows (246 refused, 247 taken) and the damage
// offsets count on that, so an edit here must be carried into them.
std::string const list_text
    = ";A Nodelist for Friday, December 27, 2024 -- Day number 362 : 12345\r\n"
      "Zone,2,Europe,Somewhere,Zone_Coordinator,-Unpublished-,300\r\n"
      "Region,24,Region_24,Somewhere,Region_Coordinator,-Unpublished-,300\r\n"
      "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\r\n";

// All bytes of the open member, read in small blocks, and the status the
// read ended with.
struct Unpacked {
    std::string bytes;
    Status status;
};

// Relies on read_block filling the whole block until the member ends, so a short count means the
// end. The 247 bytes of `list_text` come as 35 full blocks of 7 and a last one of 2; a member
// whose size divides by 7 takes one more read, which returns 0.
Unpacked read_all(ZipReader& reader)
{
    Unpacked unpacked;
    std::array<char, 7> block {};
    for (;;) {
        ReadCount read = reader.read_block(block);
        // Appended before the status is looked at, so bytes delivered along with a failure are
        // kept too.
        unpacked.bytes.append(block.data(), read.count);
        if (!read.status.ok() || read.count < block.size()) {
            unpacked.status = read.status;
            return unpacked;
        }
    }
}

struct ChoiceCase {
    char const* name;
    std::vector<ZipMember> members;
    // The member taken, or the problem (empty when a member is taken).
    std::string member;
    std::string problem;
    // Rows that leave this out run with the default limits of ZipLimits.
    ZipLimits limits {};
};

TEST(ZipReader, ChoosesTheListMemberOrSaysWhyNone)
{
    // 2 MiB, above the 1 MiB `ratio_free_size`, so the ratio rule applies, and far below
    // `largest_member`, so only the ratio can refuse it. The 4000 blanks of the last row also pack
    // well but stay under the free size.
    std::string const zeros(2 << 20, '\0');
    ChoiceCase const cases[] = {
        { "the list named as the archive", { { "NODELIST.362", list_text } }, "NODELIST.362", "" },
        { "its name in other case", { { "nodelist.362", list_text } }, "nodelist.362", "" },
        { "a stored member", { { "NODELIST.362", list_text, false } }, "NODELIST.362", "" },
        { "one member of another name", { { "weekly.txt", list_text } }, "weekly.txt", "" },
        { "the named one of two",
            { { "README.TXT", "about the list" }, { "NODELIST.362", list_text } }, "NODELIST.362",
            "" },
        { "two without the archive's name", { { "a.txt", "a" }, { "b.txt", list_text } }, "",
            "dir/NODELIST.Z62 holds no list: no member named NODELIST.<number>, and 2 members" },
        { "two with the archive's name",
            { { "NODELIST.362", list_text }, { "NODELIST.003", list_text } }, "",
            "dir/NODELIST.Z62 holds more than one list named NODELIST.<number>" },
        { "a name with letters behind the number", { { "a", "a" }, { "NODELIST.36X", "b" } }, "",
            "dir/NODELIST.Z62 holds no list: no member named NODELIST.<number>, and 2 members" },
        { "a folder alone is no member", { { "lists/", "", false } }, "",
            "dir/NODELIST.Z62 holds no list: no member named NODELIST.<number>, and 0 members" },
        { "the list in a folder, beside the folder's entry",
            { { "lists/", "", false }, { "lists/NODELIST.362", list_text } }, "lists/NODELIST.362",
            "" },
        { "the list in a folder, beside a readme",
            { { "README.TXT", "about the list" }, { "week/52/nodelist.362", list_text } },
            "week/52/nodelist.362", "" },
        { "a folder written the DOS way",
            { { "LISTS\\", "", false }, { "LISTS\\NODELIST.362", list_text } },
            "LISTS\\NODELIST.362", "" },
        { "one member beside a folder entry",
            { { "lists/", "", false }, { "weekly.txt", list_text } }, "weekly.txt", "" },
        { "a folder named as the list is no list",
            { { "NODELIST.362/", "", false }, { "a.txt", "a" }, { "b.txt", list_text } }, "",
            "dir/NODELIST.Z62 holds no list: no member named NODELIST.<number>, and 2 members" },
        { "an encrypted member", { { "NODELIST.362", list_text, true, 1 } }, "",
            "NODELIST.362 in dir/NODELIST.Z62 is encrypted" },
        { "a member larger than allowed", { { "NODELIST.362", list_text } }, "",
            "NODELIST.362 in dir/NODELIST.Z62 unpacks to 247 bytes, more than the 246 allowed",
            { .largest_member = 246 } },
        { "a member of the largest size allowed", { { "NODELIST.362", list_text } }, "NODELIST.362",
            "", { .largest_member = 247 } },
        { "a member packed too well", { { "NODELIST.362", zeros } }, "",
            "NODELIST.362 in dir/NODELIST.Z62 unpacks to more than 100 times its packed size" },
        { "a small member packed well", { { "NODELIST.362", std::string(4000, ' ') } },
            "NODELIST.362", "" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        // Declared before the reader because open_memory needs the bytes to outlive it; locals are
        // destroyed in reverse order.
        std::string archive = zip_archive(row.members);
        ZipReader reader;
        ASSERT_TRUE(reader.open_memory(archive).ok());
        // The path with its folder only shows up in the problem text; the bare name is what
        // members are matched against.
        MemberChoice choice
            = reader.choose_list_member("dir/NODELIST.Z62", "NODELIST.Z62", row.limits);
        EXPECT_EQ(choice.member, row.member);
        EXPECT_EQ(choice.problem, row.problem);
        if (!choice.member.empty()) {
            ASSERT_TRUE(reader.open_member(choice.member).ok());
            Unpacked unpacked = read_all(reader);
            EXPECT_TRUE(unpacked.status.ok()) << unpacked.status.reason();
            // The choice must carry the member's name as the archive spells it, "nodelist.362" or
            // with its folder, because both open_member and this search compare exactly.
            auto wanted = std::ranges::find(row.members, choice.member, &ZipMember::name);
            ASSERT_NE(wanted, row.members.end());
            EXPECT_EQ(unpacked.bytes, wanted->content);
        }
    }
}

// A central directory that disagrees with the member's own header (a size
// lie, another CRC, a header that is not where it says) is a damaged
// archive, found when the list is chosen, before anything is read.
TEST(ZipReader, CentralDirectoryThatDisagreesIsADamagedArchive)
{
    // Both members are stored, so the list's packed and unpacked sizes are both 247, and the list
    // comes last, which lets the backward search below land on its entry.
    std::vector<ZipMember> const members { { "README.TXT", "about the list", false },
        { "NODELIST.362", list_text, false } };
    std::string const sound = zip_archive(members);
    // The list's entry in the central directory, and its fields.
    size_t const entry = sound.rfind(std::string("PK\x01\x02", 4));
    // Without this check a failed search would turn the index arithmetic below into a write
    // outside the string.
    ASSERT_NE(entry, std::string::npos);
    struct {
        char const* name;
        // Offset from the start of the central directory entry to the lowest byte of a
        // little-endian field: 16 is the CRC-32, 20 the packed size, 24 the unpacked size, 42 the
        // position of the member's own header.
        size_t field;
        // Added to that one byte with no carry into the next: -10 turns an unpacked size of 247
        // into 237, and 7 turns the packed size into 254.
        int change;
    } const lies[] = {
        { "a larger unpacked size", 24, 100 },
        { "a smaller unpacked size", 24, -10 },
        { "a larger packed size", 20, 7 },
        { "another CRC-32", 16, 1 },
        { "a header that is not where it says", 42, 3 },
    };
    for (auto const& lie : lies) {
        SCOPED_TRACE(lie.name);
        std::string archive = sound;
        archive[entry + lie.field] = static_cast<char>(archive[entry + lie.field] + lie.change);
        ZipReader reader;
        // Opening must still succeed, since the lie is only noticed once the entry is compared
        // with the member's own header.
        ASSERT_TRUE(reader.open_memory(archive).ok());
        // Default limits, which 247 bytes are well within, so the refusal can't come from a size
        // rule.
        MemberChoice choice = reader.choose_list_member("dir/NODELIST.Z62", "NODELIST.Z62", {});
        EXPECT_EQ(choice.member, "");
        EXPECT_EQ(choice.problem,
            "Cannot read file dir/NODELIST.Z62: not a sound zip archive (damaged or cut short)");
    }
}

// An archive damaged after it was packed: where reading it stops and why.
struct DamageCase {
    char const* name;
    bool deflated;
    // Changes the archive's bytes.
    void (*damage)(std::string& archive, size_t data_offset);
    // Empty when the archive opens and the failure comes from reading.
    std::string open_reason;
    // Compared only when `open_reason` is empty; rows that fail on opening leave it empty.
    std::string read_reason;
};

// The first three rows spoil the archive's structure, so opening fails; 22 bytes is the length of
// an end record without a comment. The last two leave the structure whole and touch only the
// member's data. A changed stored byte still reads as a byte, so only the CRC-32 tells, while a
// change near the start of deflated data breaks the decoding itself.
TEST(ZipReader, DamagedArchivesFailWithTheirReason)
{
    DamageCase const cases[] = {
        // minizip opens no archive that is nothing but its end record.
        { "no member at all", true, [](std::string& archive, size_t) { archive = zip_archive({}); },
            "not a sound zip archive (damaged or cut short)", "" },
        { "cut in half", true,
            [](std::string& archive, size_t) { archive.resize(archive.size() / 2); },
            "not a sound zip archive (damaged or cut short)", "" },
        { "no end record", true,
            [](std::string& archive, size_t) { archive.resize(archive.size() - 22); },
            "not a sound zip archive (damaged or cut short)", "" },
        { "a flipped byte in stored data", false,
            [](std::string& archive, size_t offset) { archive[offset + 100] ^= 0x20; }, "",
            "the unpacked list fails its CRC-32 check" },
        { "a flipped byte in deflated data", true,
            [](std::string& archive, size_t offset) { archive[offset + 2] ^= 0x55; }, "",
            "the packed data is damaged" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<ZipMember> members { { "NODELIST.362", list_text, row.deflated } };
        std::string archive = zip_archive(members);
        // The offset is worked out from `members`, so this must be the same list the archive was
        // packed from. The damage is done before opening because the reader works on these bytes
        // in place.
        row.damage(archive, first_data_offset(members));
        ZipReader reader;
        Status opened = reader.open_memory(archive);
        if (!row.open_reason.empty()) {
            EXPECT_FALSE(opened.ok());
            EXPECT_EQ(opened.reason(), row.open_reason);
            continue;
        }
        ASSERT_TRUE(opened.ok());
        // Succeeds even for damaged data, since the headers are intact; the failure has to come
        // from the reads.
        ASSERT_TRUE(reader.open_member("NODELIST.362").ok());
        Unpacked unpacked = read_all(reader);
        EXPECT_FALSE(unpacked.status.ok());
        EXPECT_EQ(unpacked.status.reason(), row.read_reason);
    }
}

// A reader that stops early (at a Ctrl-Z, at the end of a region) leaves the
// rest unread: read_to_end still finds the damage behind it.
TEST(ZipReader, ReadToEndChecksWhatTheReaderLeft)
{
    // 247 bytes of list, the Ctrl-Z, then 5000 bytes that the line reader is not meant to hand
    // out.
    std::string text = list_text + std::string("\x1a") + std::string(5000, 'x');
    std::vector<ZipMember> members { { "NODELIST.362", text, false } };
    std::string sound = zip_archive(members);
    std::string damaged = sound;
    // Stored data keeps text offsets, so this is byte 5238 of the 5248, an 'x' turned into 'y'
    // well behind the Ctrl-Z. With a deflated member the offset would not point there.
    damaged[first_data_offset(members) + text.size() - 10] ^= 1;

    // Pointers rather than copies, so that the address can tell below which archive is being read.
    for (std::string const* archive : { &sound, &damaged }) {
        ZipReader reader;
        ASSERT_TRUE(reader.open_memory(*archive).ok());
        ASSERT_TRUE(reader.open_member("NODELIST.362").ok());
        LineReader lines(reader, {});
        std::span<char> line;
        int count = 0;
        while (lines.read_line(line))
            ++count;
        // The four lines of `list_text`; a higher count would mean the reader went past the
        // Ctrl-Z.
        EXPECT_EQ(count, 4);
        // Holds for the damaged archive as well: lines taken before the end of the member come
        // without a CRC-32 verdict, which is why the caller needs read_to_end.
        EXPECT_TRUE(lines.status().ok());
        // Much smaller than the text behind the Ctrl-Z, as the rest passes through in pieces and
        // is not kept.
        std::array<char, 64> scratch {};
        Status rest = reader.read_to_end(scratch);
        if (archive == &sound)
            EXPECT_TRUE(rest.ok()) << rest.reason();
        else
            EXPECT_EQ(rest.reason(), "the unpacked list fails its CRC-32 check");
    }
}

// Both accepted signatures are four bytes long, that of a member's header and that of the end
// record an empty archive begins with, so "PK" alone is refused. Lengths are spelled out for the
// binary samples because some hold a zero byte, at which a view made from the bare literal would
// stop.
TEST(ZipReader, KnowsTheStartOfAZipArchive)
{
    EXPECT_TRUE(starts_like_zip(std::string_view("PK\x03\x04rest", 8)));
    EXPECT_TRUE(starts_like_zip(std::string_view("PK\x05\x06", 4)));
    // ARC, ARJ, LZH and RAR archives, a plain list, and too few bytes.
    for (std::string_view other :
        { std::string_view("\x1a\x08NODELIST", 10), std::string_view("\x60\xea\x2a\x00", 4),
            std::string_view("\x1f\x00-lh5-", 7), std::string_view("Rar!\x1a\x07", 6),
            std::string_view(";A Nodelist"), std::string_view("PK") })
        EXPECT_FALSE(starts_like_zip(other)) << other;
}

}
