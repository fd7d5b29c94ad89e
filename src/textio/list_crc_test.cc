// SPDX-License-Identifier: MIT
#include "textio/list_crc.h"

#include "reference_crc.h"
#include "scoped_temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Checks the table-driven crc16, the streaming ListCrc, the parsing of a stated CRC and the check
// of whole files. Expected CRCs come mostly from reference_crc, a separate bitwise form, so a
// mistake in the tables cannot confirm itself. This helper feeds a text in one piece; other tests
// feed the same class in small pieces, where state has to survive from one add to the next. The
// last tests run over real lists, where the CRC printed in the header is the yardstick.
uint16_t list_crc_of(std::string_view text)
{
    ListCrc crc;
    crc.add(text);
    return crc.value();
}

TEST(Crc16, CheckValueAndEveryLengthAgainstTheBitwiseForm)
{
    // The well-known check value of this CRC. Its nine characters take one eight-byte step and one
    // single step.
    EXPECT_EQ(crc16(0, "123456789"), 0x31C3);
    EXPECT_EQ(crc16(0, ""), 0);
    // The eight-byte steps, their rest, and a CRC carried on from before.
    std::string bytes;
    // Lengths 0 to 69 meet every remainder from 0 to 7 after up to eight full steps. The bytes
    // differ from one another and include values above 127, which would go wrong as signed table
    // indexes.
    for (int length = 0; length < 70; ++length) {
        EXPECT_EQ(crc16(0, bytes), reference_crc(bytes)) << "length " << length;
        bytes += static_cast<char>(length * 37 + 200);
    }
    // The first 13 bytes leave a CRC that goes into the eight-byte steps of the other 57, so its
    // folding into the first two bytes is tested too.
    EXPECT_EQ(crc16(crc16(0, bytes.substr(0, 13)), bytes.substr(13)), reference_crc(bytes));
}

TEST(ListCrc, CountsFromTheSecondLineUpToCtrlZWithCrLfLineEnds)
{
    std::string const body = "Zone,2,Europe\r\n,1,Node_One\r\n;S last\r\n";
    std::string const list = ";A Some list -- Day number 001 : 12345\r\n" + body;
    // Taken over the body alone, so counting any part of the first line would show.
    uint16_t const expected = reference_crc(body);
    EXPECT_EQ(list_crc_of(list), expected);
    // The first line does not count, whatever it holds.
    EXPECT_EQ(list_crc_of(";A other\r\n" + body), expected);
    // A Ctrl-Z ends the text; what follows does not count.
    EXPECT_EQ(list_crc_of(list + "\x1a" + "rubbish\r\n"), expected);
    // LF-only line ends count as CR LF.
    EXPECT_EQ(list_crc_of(";A list\n"
                          "Zone,2,Europe\n,1,Node_One\n;S last\n"),
        expected);
    // A last line without a line end counts without one.
    EXPECT_EQ(list_crc_of(";A list\n"
                          "Zone,2,Europe\n,1,Node_One\n;S last"),
        reference_crc("Zone,2,Europe\r\n,1,Node_One\r\n;S last"));
    // Nothing but a first line, or nothing at all.
    EXPECT_EQ(list_crc_of(";A only a first line : 00000\r\n"), 0);
    EXPECT_EQ(list_crc_of(""), 0);

    ListCrc crc;
    crc.add(list);
    // The first line is kept without its CR LF.
    EXPECT_EQ(crc.first_line(), ";A Some list -- Day number 001 : 12345");
}

TEST(ListCrc, PiecesGiveWhatTheWholeGives)
{
    // A CR at the end of one piece and its LF at the start of the next must
    // not count as an LF-only line end.
    std::string const list = ";A list : 00000\r\nHost,1\r\n,2,x\n\n,3\r\r\n\x1a,4\r\n";
    uint16_t const whole = list_crc_of(list);
    // With pieces of one byte each CR is parted from its LF, in the first line as well as in the
    // body. The Ctrl-Z then comes as a piece of its own, and the pieces after it must be ignored.
    for (size_t size = 1; size <= 5; ++size) {
        ListCrc crc;
        for (size_t at = 0; at < list.size(); at += size)
            crc.add(std::string_view(list).substr(at, size));
        EXPECT_EQ(crc.value(), whole) << "pieces of " << size;
        EXPECT_EQ(crc.first_line(), ";A list : 00000");
    }
}

TEST(ListCrc, StatedCrc)
{
    using enum CrcStatement;
    // A blank before the last colon makes the word behind it a CRC, good or bad: " : 12a45" would
    // be Malformed, while ":12a45" is Absent. With the blank any number of digits will do as long
    // as the value fits, so 0000012345 is 12345. Without it exactly five digits are needed. The
    // field is filled only for Malformed.
    struct {
        char const* line;
        CrcStatement state;
        uint16_t value;
        char const* field;
    } const cases[] = {
        { ";A FidoNet Nodelist for Friday, December 27, 1996 -- Day number 362 : 21696", Stated,
            21696, "" },
        { ";A Nodelist -- Day number 003 : 02616", Stated, 2616, "" },
        { ";A list :00000", Stated, 0, "" },
        { ";A list : 65535  \t", Stated, 65535, "" },
        { ";A list : 1234", Stated, 1234, "" },
        { ";A list : 0000012345", Stated, 12345, "" },
        { ";A list : 65536", Malformed, 0, "65536" },
        { ";A list : 99999", Malformed, 0, "99999" },
        { ";A list : 123456", Malformed, 0, "123456" },
        { ";A list : 99999999999999999999", Malformed, 0, "99999999999999999999" },
        { ";A list : 6553X", Malformed, 0, "6553X" },
        { ";A list : ABCDE", Malformed, 0, "ABCDE" },
        { ";A list : -1234", Malformed, 0, "-1234" },
        { ";A list -- Day number 362 : ", Malformed, 0, "" },
        { ";A list -- Day number 362 :", Malformed, 0, "" },
        { ";A list : 12345 : ", Malformed, 0, "" },
        { ";A list:12a45", Absent, 0, "" },
        { ";A list:1234", Absent, 0, "" },
        { ";A list:65536", Absent, 0, "" },
        { ";A list made by Jo, contact: Jo Doe", Absent, 0, "" },
        { ";A list : two words", Absent, 0, "" },
        { ";A list written at 10:30", Absent, 0, "" },
        { ";A list without a colon", Absent, 0, "" },
        { ";S list : 12345", Absent, 0, "" },
        { "Zone,2,Europe : 12345", Absent, 0, "" },
        { "", Absent, 0, "" },
    };
    for (auto const& row : cases) {
        StatedCrc stated = stated_crc(row.line);
        EXPECT_EQ(stated.state, row.state) << row.line;
        EXPECT_EQ(stated.value, row.value) << row.line;
        EXPECT_EQ(stated.field, row.field) << row.line;
    }
}

// A first line longer than what is kept of its start still tells its CRC:
// its end is kept as well.
TEST(ListCrc, LongFirstLineKeepsItsEnd)
{
    std::string const body = "Zone,2,Europe\r\n";
    // The three lengths take different ways through ListCrc::add. 1000 fits into first_line()
    // whole. 5000 makes a line of 5029 characters, of which 4096 go to the start and 933 to the
    // end, so nothing is lost. 70000 overflows both, and the middle is dropped.
    for (size_t length : { 1000u, 5000u, 70000u }) {
        for (char const* field : { " : 12345", " : 6553X" }) {
            std::string const list
                = ";A " + std::string(length, 'x') + " -- Day number 001" + field + "\r\n" + body;
            ListCrc crc;
            // Pieces of 4000 are smaller than the 4096 kept of the start, so both the start and
            // the end are put together from more than one add.
            for (size_t at = 0; at < list.size(); at += 4000)
                crc.add(std::string_view(list).substr(at, 4000));
            StatedCrc stated = stated_crc(crc.first_line() + crc.first_line_end());
            // Index 3 is the first character behind " : ", a '1' in the good field and a '6' in
            // the bad one.
            EXPECT_EQ(
                stated.state, field[3] == '1' ? CrcStatement::Stated : CrcStatement::Malformed)
                << length;
            EXPECT_EQ(stated.field, field[3] == '1' ? "" : "6553X") << length;
            EXPECT_EQ(crc.value(), reference_crc(body)) << length;
            EXPECT_TRUE(crc.first_line().starts_with(";A xxx"));
        }
    }
}

TEST(ListCrc, CheckOfAFileAndOfOneThatIsMissing)
{
    ScopedTempDir directory;
    fs::path const path = directory.path() / "nodelist.001";
    std::string const body = "Zone,2,Europe\r\n";
    write_file(path, ";A Nodelist : 00000\r\n" + body);
    ListCrcCheck check = check_list_crc(path.string());
    EXPECT_TRUE(check.status.ok());
    EXPECT_EQ(check.stated.state, CrcStatement::Stated);
    // The header states 00000 whatever the body holds: check_list_crc reports both numbers and
    // gives no error when they differ.
    EXPECT_EQ(check.stated.value, 0);
    EXPECT_EQ(check.computed, reference_crc(body));

    // A file that cannot be opened is told by the operation in the status, which sets it apart
    // from a read that fails later.
    EXPECT_EQ(check_list_crc((directory.path() / "missing.001").string()).status.operation(),
        Operation::Open);
}

// The real nodelists: each one's header CRC, the LF-only one as well; then
// one changed byte and a list cut in half must fail.
class RealNodelistCrc : public testing::TestWithParam<std::pair<char const*, uint16_t>> { };

// Skipped where the lists are not installed, so a run without failures does not show by itself
// that they were checked.
TEST_P(RealNodelistCrc, HoldsAndFailsWhenDamaged)
{
    fs::path const path
        = fs::path(VORLAN_SOURCE_DIR) / ".." / "shared" / "realdata" / GetParam().first;
    if (!fs::exists(path))
        GTEST_SKIP() << path.string() << " is missing: the real nodelists are not on this machine";
    uint16_t const stated = GetParam().second;

    ListCrcCheck check = check_list_crc(path.string());
    ASSERT_TRUE(check.status.ok());
    EXPECT_EQ(check.stated.state, CrcStatement::Stated);
    EXPECT_EQ(check.stated.value, stated);
    EXPECT_EQ(check.computed, stated);

    std::string text = read_file(path);
    ASSERT_GT(text.size(), 1000u);
    std::string changed = text;
    // Flips a single bit. The damage has to lie behind the first line, since a change within that
    // line would not alter the CRC.
    changed[changed.size() / 2] ^= 0x01;
    EXPECT_NE(list_crc_of(changed), stated);
    EXPECT_NE(list_crc_of(std::string_view(text).substr(0, text.size() / 2)), stated);
    // Read in small blocks, as a reader with a small buffer would.
    TextSource source(text);
    // Blocks this small split the body's lines across reads, so the result rests on the state
    // ListCrc carries between them.
    char small[100];
    EXPECT_EQ(check_list_crc(source, small).computed, stated);
}

INSTANTIATE_TEST_SUITE_P(Files, RealNodelistCrc,
    testing::Values(std::pair { "NODELIST.362", uint16_t { 21696 } },
        std::pair { "NODELIST.003", uint16_t { 2616 } },
        std::pair { "Z2DAILY.067", uint16_t { 62185 } },
        std::pair { "TQWNET.271", uint16_t { 32183 } }),
    [](auto const& info) {
        // Test names in GoogleTest may hold only letters, digits and underscores, so
        // "NODELIST.362" becomes "NODELIST_362".
        std::string name = info.param.first;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

}
