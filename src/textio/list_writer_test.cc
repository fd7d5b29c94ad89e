#include "textio/list_writer.h"

#include "scoped_temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct TextCase {
    std::string text;
    std::string stored;
};

TEST(ListWriterTest, WriteStoresEachLineFeedAsCarriageReturnLineFeed)
{
    TextCase const cases[] = {
        { "", "" },
        { "abc", "abc" },
        { "a\nb", "a\r\nb" },
        { "\n\n", "\r\n\r\n" },
        { "x\r\n", "x\r\r\n" },
        { "\r", "\r" },
        { "\x1a\0\x80\xff\n"s, "\x1a\0\x80\xff\r\n"s },
    };
    for (TextCase const& text_case : cases) {
        SCOPED_TRACE(testing::PrintToString(text_case.text));
        ListWriter writer;
        writer.write(text_case.text);
        EXPECT_TRUE(writer.close());
        EXPECT_EQ(writer.captured(), text_case.stored);
    }
}

TEST(ListWriterTest, WriteLineAddsALineEndOnlyWhenMissing)
{
    TextCase const cases[] = {
        { "abc", "abc\r\n" },
        { "abc\n", "abc\r\n" },
        { "", "\r\n" },
        { "\n", "\r\n" },
        { "a\nb", "a\r\nb\r\n" },
        { "abc\n\n", "abc\r\n\r\n" },
    };
    for (TextCase const& text_case : cases) {
        SCOPED_TRACE(testing::PrintToString(text_case.text));
        ListWriter writer;
        writer.write_line(text_case.text);
        EXPECT_TRUE(writer.close());
        EXPECT_EQ(writer.captured(), text_case.stored);
    }
}

TEST(ListWriterTest, WriteNumber)
{
    ListWriter writer;
    for (long long value :
        { 0LL, 7LL, -5LL, 2147483647LL, -2147483648LL, std::numeric_limits<long long>::min() }) {
        writer.write_number(value);
        writer.write(" ");
    }
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(writer.captured(), "0 7 -5 2147483647 -2147483648 -9223372036854775808 ");
}

// A long text of many lines and the same text with CR LF line ends.
std::pair<std::string, std::string> long_text()
{
    std::string text;
    std::string stored;
    for (int index = 0; index < 20000; ++index) {
        std::string line = "Point," + std::to_string(index) + ",Town,Sysop";
        text += line + "\n";
        stored += line + "\r\n";
    }
    return { text, stored };
}

TEST(ListWriterTest, TextLargerThanTheBufferInMemory)
{
    auto const [text, stored] = long_text();
    ListWriter writer;
    // Pieces of odd sizes, so that a CR LF pair straddles the buffer end.
    for (size_t position = 0; position < text.size(); position += 997)
        writer.write(std::string_view(text).substr(position, 997));
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(writer.captured(), stored);
}

TEST(ListWriterTest, TextLargerThanTheBufferToAFile)
{
    auto const [text, stored] = long_text();
    ASSERT_GT(stored.size(), 4 * 4096u);
    for (size_t buffer_size : { size_t { 0 }, size_t { 4096 }, size_t { 5000 } }) {
        SCOPED_TRACE("buffer of " + std::to_string(buffer_size) + " bytes");
        ScopedTempDir const directory;
        std::filesystem::path const path = directory / "out.4d";
        std::vector<char> buffer(buffer_size);
        OutputFile output;
        ASSERT_EQ(output.open(path.string()), OutputOpenResult::Opened);
        ListWriter writer(output, buffer);
        writer.write(text);
        EXPECT_FALSE(writer.failed());
        EXPECT_TRUE(writer.close());
        ASSERT_EQ(output.commit(), OutputCommitResult::Committed);
        EXPECT_EQ(read_file(path), stored);
    }
}

TEST(ListWriterTest, CommittedOutputReplacesAnExistingFile)
{
    ScopedTempDir const directory;
    std::filesystem::path const path = directory / "out.4d";
    write_file(path, "old content that is longer\n");
    OutputFile output;
    ASSERT_EQ(output.open(path.string()), OutputOpenResult::Opened);
    ListWriter writer(output, {});
    writer.write_line("new");
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(read_file(path), "old content that is longer\n");
    ASSERT_EQ(output.commit(), OutputCommitResult::Committed);
    EXPECT_EQ(read_file(path), "new\r\n");
}

TEST(ListWriterTest, CloseReportsAFailedWrite)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this host";
    {
        SCOPED_TRACE("text that stays in the buffer until close");
        OutputFile output;
        ASSERT_EQ(output.open("/dev/full"), OutputOpenResult::Opened);
        ListWriter writer(output, {});
        writer.write_line("Point,1,Town");
        EXPECT_FALSE(writer.close());
        EXPECT_TRUE(writer.failed());
    }
    {
        SCOPED_TRACE("text larger than the buffer");
        OutputFile output;
        ASSERT_EQ(output.open("/dev/full"), OutputOpenResult::Opened);
        ListWriter writer(output, {});
        writer.write(long_text().first);
        EXPECT_TRUE(writer.failed());
        EXPECT_FALSE(writer.close());
    }
}

}
