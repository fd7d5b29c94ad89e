// SPDX-License-Identifier: MIT
#include "textio/line_reader.h"

#include "captured_console.h"
#include "scoped_temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Drives LineReader over texts in memory and in files and compares the lines, warnings and notices
// it gives with the expected ones. Most tests drain a reader through read_all, which copies each
// line out because the span it gets is good only until the next read_line. Cut lines travel
// through warn_of_cut_lines into a CapturedConsole, whose error text is compared with what
// warning() builds; other tests hand the reader a lambda and collect line numbers. Notices arrive
// while lines are being read, so a test has to drain the reader before it looks at them.
std::vector<std::string> read_all(LineReader& reader)
{
    std::vector<std::string> lines;
    std::span<char> line;
    while (reader.read_line(line)) {
        lines.emplace_back(line.data(), line.size());
        // Turns a reader that keeps returning true into a failed test instead of an endless loop.
        // The longest text here, from mixed_text, has 401 lines, far below the cap.
        if (lines.size() > 100000) {
            ADD_FAILURE() << "the reader does not stop";
            break;
        }
    }
    return lines;
}

// The 1024 is spelled out rather than taken from max_line_length, so a changed limit makes the
// comparisons fail until this text is changed too.
std::string warning(unsigned line_number, std::string const& name)
{
    return "WARNING: line " + std::to_string(line_number) + " of " + name
        + " cut after 1024 characters\n";
}

struct LinesCase {
    std::string text;
    std::vector<std::string> lines;
};

TEST(LineReaderTest, SplitsTextIntoLines)
{
    // Three CRs give no line, because nothing is left of them and no LF follows, while CR LF gives
    // one empty line. The Ctrl-Z literals are split in two because a hex escape takes in every hex
    // digit behind it: "\x1ab" would be one escape. The row with NUL bytes needs the s suffix, as
    // a plain literal would end at the first NUL.
    LinesCase const cases[] = {
        { "a\nb\n", { "a", "b" } },
        { "a\r\nb\r\n", { "a", "b" } },
        { "a\rb\n", { "ab" } },
        { "\ra\r\r\n", { "a" } },
        { "\r\r\r", {} },
        { "a\nb", { "a", "b" } },
        { "", {} },
        { "\n\n", { "", "" } },
        { "a\nb\r", { "a", "b" } },
        { "\r\n", { "" } },
        { "a\n\x1a"
          "b\n",
            { "a" } },
        { "ab\x1a"
          "cd\n",
            { "ab" } },
        { "\x1a"
          "abc\n",
            {} },
        { "a\0b\n\0\n"s, { "a\0b"s, "\0"s } },
        { "\x80\xe4\xff\n\x7f", { "\x80\xe4\xff", "\x7f" } },
    };
    for (LinesCase const& lines_case : cases) {
        SCOPED_TRACE(testing::PrintToString(lines_case.text));
        CapturedConsole console;
        LineReader reader(lines_case.text, warn_of_cut_lines("POINTS.123", console));
        EXPECT_EQ(read_all(reader), lines_case.lines);
        // None of these lines comes near the limit, so a warning here would be a false one.
        EXPECT_EQ(console.captured_error(), "");
    }
}

TEST(LineReaderTest, NoLineAfterTheEndLeavesTheLineAsItWas)
{
    std::string const text = "one\ntwo";
    CapturedConsole console;
    LineReader reader(text, warn_of_cut_lines("POINTS.123", console));
    std::span<char> line;
    ASSERT_TRUE(reader.read_line(line));
    ASSERT_TRUE(reader.read_line(line));
    EXPECT_EQ(std::string(line.data(), line.size()), "two");
    // The second round checks that asking again after the end still gives false. Comparing the
    // characters as well as the size shows that the buffer behind the old span was left alone too.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(reader.read_line(line));
        EXPECT_EQ(std::string(line.data(), line.size()), "two");
    }
}

TEST(LineReaderTest, LinesUpToMaxLengthAreReadWhole)
{
    // Exactly the limit: one more character and the line would be cut. The row built from
    // with_returns has 1030 characters before its LF, but its six CRs go first and leave 1020 + 4
    // = 1024.
    std::string const full(1024, 'x');
    // CR bytes are dropped before the length counts.
    std::string const with_returns = std::string(1020, 'y') + "\r\r\r\r\r\r" + "zzzz";
    LinesCase const cases[] = {
        { full + "\nnext\n", { full, "next" } },
        { full + "\r\nnext\n", { full, "next" } },
        { "a\n" + full, { "a", full } },
        { with_returns + "\n", { std::string(1020, 'y') + "zzzz" } },
        { std::string(1023, 'w') + "\n", { std::string(1023, 'w') } },
    };
    for (LinesCase const& lines_case : cases) {
        // Shows just the last ten characters, since the texts run to a thousand and more. The
        // shortest one has 1024, so the subtraction cannot wrap around.
        SCOPED_TRACE(lines_case.text.substr(lines_case.text.size() - 10));
        CapturedConsole console;
        LineReader reader(lines_case.text, warn_of_cut_lines("POINTS.123", console));
        EXPECT_EQ(read_all(reader), lines_case.lines);
        EXPECT_EQ(console.captured_error(), "");
    }
}

TEST(LineReaderTest, LongerLineIsCutAndItsRestDiscarded)
{
    struct CutCase {
        std::string text;
        std::vector<std::string> lines;
        std::string warnings;
    };
    std::string const kept(1024, 'a');
    std::string const name = "NODELIST.123";
    CutCase const cases[] = {
        { "first\n" + kept + "B\nafter\n", { "first", kept, "after" }, warning(2, name) },
        // The rest must not come back as a line of its own.
        { kept + ",2,rest looks like an entry\nafter\n", { kept, "after" }, warning(1, name) },
        { kept + std::string(9000, 'r') + "\nafter\n", { kept, "after" }, warning(1, name) },
        { kept + "\r\n" + kept + "bb\r\n", { kept, kept }, warning(2, name) },
        { "x\n" + kept + std::string(3000, 'r'), { "x", kept }, warning(2, name) },
        { kept + "r", { kept }, warning(1, name) },
        { kept + std::string(2000, 'r') + "\x1a\nmore\n", { kept }, warning(1, name) },
        { kept + "r\n\n" + kept + "rr\nlast", { kept, "", kept, "last" },
            warning(1, name) + warning(3, name) },
    };
    for (CutCase const& cut_case : cases) {
        SCOPED_TRACE(cut_case.warnings);
        CapturedConsole console;
        LineReader reader(cut_case.text, warn_of_cut_lines(name, console));
        EXPECT_EQ(read_all(reader), cut_case.lines);
        EXPECT_EQ(console.captured_error(), cut_case.warnings);
        // Warnings belong on the error stream; ordinary output has to stay empty.
        EXPECT_EQ(console.captured_out(), "");
    }
}

// The reader itself only tells which lines it cut; with no one to tell it
// cuts them all the same.
TEST(LineReaderTest, CutLinesAreReportedByTheirNumbers)
{
    std::string const kept(1024, 'a');
    std::string const text = "first\n" + kept + "B\nthird\n" + kept + "rr";
    std::vector<unsigned long> cut;
    LineReader reader(
        text, [&cut](unsigned long line_number, std::string_view) { cut.push_back(line_number); });
    EXPECT_EQ(read_all(reader), (std::vector<std::string> { "first", kept, "third", kept }));
    // The second cut line, number 4, ends with the text and not with an LF, and has to be told all
    // the same.
    EXPECT_EQ(cut, (std::vector<unsigned long> { 2, 4 }));

    // Without a report the reader holds an empty std::function. Calling that would throw, so the
    // reader has to test it before each call.
    LineReader unreported(text);
    EXPECT_EQ(read_all(unreported), (std::vector<std::string> { "first", kept, "third", kept }));
}

// The reader hands out the kept part of a cut line where it stands: the
// byte behind it, the first one skipped, stays as it was.
TEST(LineReaderTest, CutLineLeavesTheBufferAsItWas)
{
    std::string const text = std::string(1024, 'a') + "BCD\nnext\n";
    CapturedConsole console;
    LineReader reader(text, warn_of_cut_lines("POINTS.123", console));
    std::span<char> line;
    ASSERT_TRUE(reader.read_line(line));
    ASSERT_EQ(line.size(), 1024u);
    // Index 1024 is one past the span, so the byte is reached through data(). It still lies in the
    // reader's buffer, where 'B' is the first skipped character; a terminator written behind the
    // line would show up here.
    EXPECT_EQ(line.data()[1024], 'B');
    // The skipped "CD" must be passed over now, and "next" must come whole.
    ASSERT_TRUE(reader.read_line(line));
    EXPECT_EQ(std::string(line.data(), line.size()), "next");
}

// A text of lines of many lengths, some longer than a line may be, some
// with CR LF ends; gives the lines and warnings a reader should deliver.
struct MixedText {
    std::string text;
    std::vector<std::string> lines;
    std::string warnings;
};

MixedText mixed_text(std::string const& name)
{
    MixedText mixed;
    for (unsigned index = 0; index < 400; ++index) {
        size_t length = (index * 397) % 1400;
        std::string content;
        for (size_t position = 0; position < length; ++position)
            content += static_cast<char>('a' + (index + position) % 26);
        mixed.text += content + (index % 3 == 0 ? "\r\n" : "\n");
        // The comparison is strict: a line of exactly max_line_length characters is whole.
        if (length > max_line_length) {
            mixed.lines.push_back(content.substr(0, max_line_length));
            mixed.warnings += warning(index + 1, name);
        } else {
            mixed.lines.push_back(content);
        }
    }
    // The last line has no line end, so it is the end of the text that has to deliver it.
    mixed.text += "tail";
    mixed.lines.push_back("tail");
    return mixed;
}

TEST(LineReaderTest, LinesCrossTheBufferBoundaryInMemory)
{
    MixedText const mixed = mixed_text("POINTS.001");
    // Without a cut line in the text, comparing the warnings below would prove nothing.
    ASSERT_FALSE(mixed.warnings.empty());
    CapturedConsole console;
    LineReader reader(mixed.text, warn_of_cut_lines("POINTS.001", console));
    EXPECT_EQ(read_all(reader), mixed.lines);
    EXPECT_EQ(console.captured_error(), mixed.warnings);
}

TEST(LineReaderTest, ReadsAFileThroughTheGivenBuffer)
{
    MixedText const mixed = mixed_text("POINTS.002");
    ScopedTempDir const directory;
    std::string const path = (directory / "POINTS.002").string();
    write_file(path, mixed.text);
    // Makes sure that the reader has to refill even the larger buffers several times.
    ASSERT_GT(mixed.text.size(), 5 * 4096u);
    // Buffers of 0 and 100 bytes hold less than one full line, so the reader turns to its built-in
    // one. 5000 is no multiple of 4096, which moves the block boundaries to other places in the
    // text.
    for (size_t buffer_size : { size_t { 0 }, size_t { 100 }, size_t { 4096 }, size_t { 5000 } }) {
        SCOPED_TRACE("buffer of " + std::to_string(buffer_size) + " bytes");
        std::vector<char> buffer(buffer_size);
        CapturedConsole console;
        // Opened anew for each size, because the reader before has used the source up.
        FileSource source(open_for_reading(path));
        ASSERT_TRUE(source.is_open());
        LineReader reader(source, buffer, warn_of_cut_lines("POINTS.002", console));
        EXPECT_EQ(read_all(reader), mixed.lines);
        EXPECT_EQ(console.captured_error(), mixed.warnings);
    }
}

TEST(LineReaderTest, CtrlZInAFileEndsTheText)
{
    ScopedTempDir const directory;
    std::string const path = (directory / "POINTS.003").string();
    write_file(path, "one\r\ntwo\r\n\x1athree\r\n"s);
    CapturedConsole console;
    std::vector<char> buffer(4096);
    FileSource source(open_for_reading(path));
    LineReader reader(source, buffer, warn_of_cut_lines("POINTS.003", console));
    // The Ctrl-Z stands right behind a line end, so no empty third line may appear before it.
    EXPECT_EQ(read_all(reader), (std::vector<std::string> { "one", "two" }));
}

TEST(LineReaderTest, MissingFileCannotBeOpened)
{
    EXPECT_FALSE(open_for_reading("/nonexistent-directory/POINTS.123").is_open());
}

TEST(LineReaderTest, LineMayBeShortenedInPlace)
{
    std::string const long_line(1500, 'q');
    std::string const text = "Host,1,first line\nsecond\n" + long_line + "\nafter\n";
    CapturedConsole console;
    LineReader reader(text, warn_of_cut_lines("POINTS.123", console));
    std::vector<std::string> seen;
    std::span<char> line;
    while (reader.read_line(line)) {
        // Copied before the scribbling below, which writes into the reader's own buffer.
        seen.emplace_back(line.data(), line.size());
        // The caller cuts the line after two characters and scribbles over
        // what it dropped.
        for (char& c : line.subspan(std::min<size_t>(2, line.size())))
            c = '\0';
        // The reader must find the next line from its own position and not from this shortened
        // span or the bytes in it. The third line puts that to the test: it is cut at 1024,
        // overwritten from its third character on, and still has 476 characters to skip before
        // "after".
        line = line.first(std::min<size_t>(2, line.size()));
    }
    EXPECT_EQ(seen,
        (std::vector<std::string> {
            "Host,1,first line", "second", std::string(1024, 'q'), "after" }));
}

}

// A CR that ends nothing but a line of its own kind is told once, by the
// line it stands in and with that line's text; reading goes on as it would
// without the notice.
TEST(LineReaderTest, LoneCarriageReturnIsToldOnce)
{
    // The text has no LF, so it is one single line. The notice carries the line as cut: the 7
    // characters of ";A list" and 1017 of the x's.
    std::string const long_cr_only = ";A list\r" + std::string(2000, 'x') + "\r,1,y\r";
    std::string const cut_then_cr = "a\r\n" + std::string(1500, 'x') + "\r\nc\rd\r\n";
    struct Told {
        unsigned long line_number;
        std::string line;
        bool operator==(Told const&) const = default;
    };
    // A CR at the very end is not told, because no other character follows it. In the rows with a
    // lone CR the told text is the line after its CRs are dropped, so "c\rd\re" arrives as "cde".
    struct {
        char const* name;
        std::string text;
        std::vector<Told> told;
    } const cases[] = {
        { "CR LF", "Host,1\r\n,1,x\r\n", {} },
        { "LF", "Host,1\n,1,x\n", {} },
        { "CR CR LF", "Host,1\r\r\n,1,x\r\r\n", {} },
        { "a CR at the very end", "Host,1\r\n,1,x\r", {} },
        { "CR alone", "Host,1\r,1,x\r,2,y\r", { { 1, "Host,1,1,x,2,y" } } },
        { "CR alone from the third line on", "a\r\nb\r\nc\rd\re\r\n", { { 3, "cde" } } },
        { "a CR inside a CR LF line", "a\r\nb\rc\r\n", { { 2, "bc" } } },
        { "CR alone in a line longer than the limit", long_cr_only,
            { { 1, (";A list" + std::string(2000, 'x')).substr(0, max_line_length) } } },
        { "CR alone in the line behind a cut line", cut_then_cr, { { 3, "cd" } } },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<Told> told;
        LineReader reader(row.text);
        reader.on_lone_carriage_return([&told](unsigned long line_number, std::string_view line) {
            told.push_back({ line_number, std::string(line) });
        });
        // A second reader over the same text without the notice shows that the lines come out the
        // same either way.
        LineReader untold(row.text);
        EXPECT_EQ(read_all(reader), read_all(untold));
        EXPECT_EQ(told, row.told);
    }
}

// The cut is told after the lone CR of the same line, and with the line's
// number, not the one before.
TEST(LineReaderTest, CutAndLoneCarriageReturnKeepTheirLines)
{
    std::string const text = "a\n" + std::string(1500, 'x') + "\ny\rz\n";
    std::vector<std::string> told;
    // Both lambdas write into one vector, so the order between the two kinds of notice is checked
    // along with the numbers.
    LineReader reader(text, [&told](unsigned long line_number, std::string_view) {
        told.push_back("cut " + std::to_string(line_number));
    });
    reader.on_lone_carriage_return([&told](unsigned long line_number, std::string_view) {
        told.push_back("CR " + std::to_string(line_number));
    });
    read_all(reader);
    EXPECT_EQ(told, (std::vector<std::string> { "cut 2", "CR 3" }));
}
