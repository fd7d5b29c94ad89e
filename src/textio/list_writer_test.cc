// SPDX-License-Identifier: MIT
#include "textio/list_writer.h"

#include "scoped_temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// `text` goes into the writer and `stored` is what `captured` must then hold.
struct TextCase {
    std::string text;
    std::string stored;
};

TEST(ListWriterTest, WriteCopiesBytesAsTheyAre)
{
    // The last row has the `s` suffix because it holds a zero byte: a plain literal would turn
    // into a string that ends there, and the bytes after it would go untested.
    TextCase const cases[] = {
        { "", "" },
        { "abc", "abc" },
        { "a\nb", "a\nb" },
        { "x\r\n", "x\r\n" },
        { "\x1a\0\x80\xff\n"s, "\x1a\0\x80\xff\n"s },
    };
    for (TextCase const& text_case : cases) {
        SCOPED_TRACE(testing::PrintToString(text_case.text));
        ListWriter writer;
        writer.write(text_case.text);
        // The text reaches the sink only when the buffer is sent, so `captured` is read after
        // `close`.
        EXPECT_TRUE(writer.close().ok());
        EXPECT_EQ(writer.captured(), text_case.stored);
    }
}

TEST(ListWriterTest, WriteLineEndsTheLineWithCarriageReturnLineFeed)
{
    // The empty row shows that an empty line still gets its two end bytes, although `write`
    // returns early for empty text.
    TextCase const cases[] = {
        { "abc", "abc\r\n" },
        { "", "\r\n" },
        { "a,b\0"s, "a,b\0\r\n"s },
    };
    for (TextCase const& text_case : cases) {
        SCOPED_TRACE(testing::PrintToString(text_case.text));
        ListWriter writer;
        writer.write_line(text_case.text);
        EXPECT_TRUE(writer.close().ok());
        EXPECT_EQ(writer.captured(), text_case.stored);
    }
}

TEST(ListWriterTest, WriterDestroyedUnclosedIsCaughtInDebugBuilds)
{
    // The destructor's check is an assert, so with NDEBUG the block simply runs and no death is
    // expected.
    EXPECT_DEBUG_DEATH(
        {
            ListWriter writer;
            writer.write_line("Point,1,Town");
        },
        "without being closed");
}

TEST(ListWriterTest, WriteNumber)
{
    ListWriter writer;
    // The smallest long long gives the longest text, 20 characters, and has no positive
    // counterpart, so code that negated the value first would fail here.
    for (long long value :
        { 0LL, 7LL, -5LL, 2147483647LL, -2147483648LL, std::numeric_limits<long long>::min() }) {
        writer.write_number(value);
        writer.write(" ");
    }
    EXPECT_TRUE(writer.close().ok());
    EXPECT_EQ(writer.captured(), "0 7 -5 2147483647 -2147483648 -9223372036854775808 ");
}

// A long text of many lines.
std::string long_text()
{
    // The lines take 20 to 24 bytes each, 468890 in all, which is more than both the 4096-byte
    // built-in buffer and `write_buffer_size`.
    std::string text;
    for (int index = 0; index < 20000; ++index)
        text += "Point," + std::to_string(index) + ",Town,Sysop\r\n";
    return text;
}

TEST(ListWriterTest, TextLargerThanTheBufferInMemory)
{
    // Four pieces of 997 bytes fill 3988 of the 4096 bytes, so the fifth is split after 108 and
    // the rest starts the next buffer.
    std::string const text = long_text();
    ListWriter writer;
    // Pieces of odd sizes, so that they straddle the buffer end.
    for (size_t position = 0; position < text.size(); position += 997)
        writer.write(std::string_view(text).substr(position, 997));
    EXPECT_TRUE(writer.close().ok());
    EXPECT_EQ(writer.captured(), text);
}

TEST(ListWriterTest, TextLargerThanTheBufferToAFile)
{
    std::string const text = long_text();
    ASSERT_GT(text.size(), 4 * 4096u);
    // Size 0 falls back to the built-in buffer, 4096 is the smallest size that is kept, and 5000
    // is a larger one that is no power of two.
    for (size_t buffer_size : { size_t { 0 }, size_t { 4096 }, size_t { 5000 } }) {
        SCOPED_TRACE("buffer of " + std::to_string(buffer_size) + " bytes");
        ScopedTempDir const directory;
        std::filesystem::path const path = directory / "out.4d";
        std::vector<char> buffer(buffer_size);
        OutputFile output;
        ASSERT_TRUE(output.open(path.string()).ok());
        OutputSink sink(output);
        ListWriter writer(sink, buffer);
        // The whole text goes in with one call, so a single `write_through` has to fill and send
        // the buffer many times.
        writer.write(text);
        EXPECT_TRUE(writer.status().ok());
        EXPECT_TRUE(writer.close().ok());
        // The file is read only after the commit, since until then the text is in a temporary file
        // beside the target.
        ASSERT_TRUE(output.commit().ok());
        EXPECT_EQ(read_file(path), text);
    }
}

TEST(ListWriterTest, CommittedOutputReplacesAnExistingFile)
{
    ScopedTempDir const directory;
    std::filesystem::path const path = directory / "out.4d";
    // The old text is longer than the new, so any of it left behind would show in the last
    // comparison.
    write_file(path, "old content that is longer\n");
    OutputFile output;
    ASSERT_TRUE(output.open(path.string()).ok());
    OutputSink sink(output);
    ListWriter writer(sink, {});
    writer.write_line("new");
    EXPECT_TRUE(writer.close().ok());
    // Closing the writer only hands the text on to the output; the old file stays in place until
    // `commit` renames the new one over it.
    EXPECT_EQ(read_file(path), "old content that is longer\n");
    ASSERT_TRUE(output.commit().ok());
    EXPECT_EQ(read_file(path), "new\r\n");
}

// A disk that is full from the first byte on.
class FullSink final : public ByteSink {
public:
    // Only writing fails here and `finish` succeeds, so a failure that `close` returns must come
    // from the write the writer remembered.
    Status write_block(std::string_view) override { return Status::failure(Operation::Write, 0); }
    Status finish() override { return {}; }
};

TEST(ListWriterTest, CloseReportsAFailedWrite)
{
    {
        SCOPED_TRACE("text that stays in the buffer until close");
        FullSink sink;
        ListWriter writer(sink, {});
        // These 14 bytes fit the built-in buffer, so the sink first sees them inside `close`.
        writer.write_line("Point,1,Town");
        EXPECT_FALSE(writer.close().ok());
        EXPECT_FALSE(writer.status().ok());
    }
    {
        SCOPED_TRACE("text larger than the buffer");
        FullSink sink;
        ListWriter writer(sink, {});
        // Here the first full buffer is sent during `write`, so the status is bad before `close`
        // and must stay so after it.
        writer.write(long_text());
        EXPECT_FALSE(writer.status().ok());
        EXPECT_FALSE(writer.close().ok());
    }
    // The skip leaves the test at this point, after both cases that need no device have been
    // checked.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this host";
    {
        SCOPED_TRACE("a device that is full: the list fails when it goes out");
        OutputFile output;
        ASSERT_TRUE(output.open("/dev/full").ok());
        OutputSink sink(output);
        ListWriter writer(sink, {});
        writer.write_line("Point,1,Town");
        EXPECT_TRUE(writer.close().ok());
        EXPECT_FALSE(output.commit().ok());
    }
}

}
