// SPDX-License-Identifier: MIT
#include "listfmt/list_difference.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Makes differences from lists held in memory and applies them again. difference_of goes from two
// lists through line hashes and edits to the difference text, and applied plays a difference back
// and keeps both status and output. The first test compares the exact text and wants the new list
// back byte for byte; the second feeds handwritten differences that must be refused with a given
// reason. The buffers of 16 and 8 bytes are shorter than many of the lines, so lines longer than a
// buffer are covered too.
std::vector<uint64_t> hashes_of(std::string_view text)
{
    LineHasher hasher;
    hasher.add(text);
    return hasher.finish();
}

std::string difference_of(std::string const& old_list, std::string const& new_list)
{
    // The edits come from hashes alone; the text of the added lines is read from the new list
    // below.
    LineEdits edits = minimal_line_edits(hashes_of(old_list), hashes_of(new_list));
    TextSource source(new_list);
    std::array<char, 16> buffer;
    TextSink sink;
    ListWriter out(sink, {});
    // The view points into the temporary string from substr, which lives until the call has
    // returned. The old list needs a line end in its first line, or the cut would be empty.
    EXPECT_TRUE(write_list_difference(
        without_line_end(old_list.substr(0, old_list.find('\n') + 1)), edits, source, buffer, out)
                    .ok());
    // write_list_difference leaves the writer open, so it is closed here before the sink's text is
    // taken.
    EXPECT_TRUE(out.close().ok());
    return sink.text();
}

// The result is kept on failure too and then holds what was sent before it.
struct Applied {
    Status status;
    std::string result;
};

Applied applied(std::string const& old_list, std::string const& difference)
{
    TextSource old_source(old_list);
    TextSource difference_source(difference);
    // The two sources are read in turns, so each needs a buffer of its own.
    std::array<char, 8> old_buffer;
    std::array<char, 8> difference_buffer;
    TextSink result;
    Status status = apply_list_difference(
        old_source, difference_source, old_buffer, difference_buffer, result);
    return { status, result.text() };
}

// Both ends count: ("x", 1, 2) gives "x1\r\nx2\r\n".
std::string numbered(char const* prefix, int first, int last)
{
    std::string lines;
    for (int line = first; line <= last; ++line)
        lines += prefix + std::to_string(line) + "\r\n";
    return lines;
}

}

TEST(ListDifference, WrittenAndApplied)
{
    // The two weeks differ in their first line, so their differences begin with the old first line
    // and then D1 and A1 for that same line.
    std::string const week1 = ";A list of day 355 : 11111\r\n";
    std::string const week2 = ";A list of day 362 : 22222\r\n";
    struct Row {
        char const* name;
        std::string old_list;
        std::string new_list;
        std::string expected;
    };
    // The counts in the long rows: 150 deleted lines make D99 and D51, 120 added ones A99 and A21
    // with their lines behind each. The copy of 100 lines includes the first line as well, so 101
    // make C99 and C2.
    Row const rows[] = {
        { "one line changed", week1 + "a\r\nb\r\nc\r\n", week2 + "a\r\nB\r\nc\r\n",
            week1 + "D1\r\nA1\r\n" + week2 + "C1\r\nD1\r\nA1\r\nB\r\nC1\r\n" },
        { "the same but the first line", week1 + "a\r\n", week2 + "a\r\n",
            week1 + "D1\r\nA1\r\n" + week2 + "C1\r\n" },
        { "long runs split at 99", week1 + numbered("old ", 1, 150) + "end\r\n",
            week1 + numbered("new ", 1, 120) + "end\r\n",
            week1 + "C1\r\nD99\r\nD51\r\nA99\r\n" + numbered("new ", 1, 99) + "A21\r\n"
                + numbered("new ", 100, 120) + "C1\r\n" },
        { "a copy of 100 lines", week1 + numbered("x", 1, 100), week1 + numbered("x", 1, 100),
            week1 + "C99\r\nC2\r\n" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string difference = difference_of(row.old_list, row.new_list);
        // Applying alone would not show a mistake that writer and reader share, so the written
        // text is fixed as well.
        EXPECT_EQ(difference, row.expected);
        Applied result = applied(row.old_list, difference);
        EXPECT_TRUE(result.status.ok()) << result.status.reason();
        EXPECT_EQ(result.result, row.new_list);
    }
}

TEST(ListDifference, ApplyingRefusesAFileThatDoesNotFit)
{
    // Three lines: C3 uses up the list exactly, and the rows go wrong around that count.
    std::string const old_list = ";A old\r\na\r\nb\r\n";
    struct Row {
        char const* name;
        std::string difference;
        std::string reason;
    };
    // After C2 one old line is left, so D2 goes past the end, and C2 alone leaves that line
    // unread. A2 with a single line behind it ends inside the additions.
    Row const rows[] = {
        { "another first line", ";A other\r\nC3\r\n", "its first line is not the old list's" },
        { "empty", "", "its first line is not the old list's" },
        { "no command", ";A old\r\nX1\r\n",
            "it holds a line that is no command (Ann, Cnn or Dnn, nn 1 to 99)" },
        { "a count of 100", ";A old\r\nC100\r\n",
            "it holds a line that is no command (Ann, Cnn or Dnn, nn 1 to 99)" },
        { "a count of 0", ";A old\r\nC0\r\n",
            "it holds a line that is no command (Ann, Cnn or Dnn, nn 1 to 99)" },
        { "past the end", ";A old\r\nC2\r\nD2\r\n", "it goes past the end of the old list" },
        { "lines to add missing", ";A old\r\nC3\r\nA2\r\nx\r\n",
            "it ends inside the lines to add" },
        { "old lines left", ";A old\r\nC2\r\n", "it leaves lines of the old list unread" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        // The output is not compared: a refusal can come after lines were already sent, as in the
        // rows that begin with a valid copy.
        Applied result = applied(old_list, row.difference);
        EXPECT_EQ(result.status.operation(), Operation::Read);
        EXPECT_EQ(result.status.reason(), row.reason);
    }
}
