// SPDX-License-Identifier: MIT
#include "textio/line_difference.h"

#include "common_length.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks that the edits turn `x` into `y` and are as few as can be.
void expect_minimal(std::vector<uint64_t> const& x, std::vector<uint64_t> const& y)
{
    LineEdits edits = minimal_line_edits(x, y);
    ASSERT_EQ(edits.deleted.size(), x.size());
    ASSERT_EQ(edits.inserted.size(), y.size());
    std::vector<uint64_t> kept_x;
    std::vector<uint64_t> kept_y;
    for (size_t i = 0; i < x.size(); ++i)
        if (!edits.deleted[i])
            kept_x.push_back(x[i]);
    for (size_t j = 0; j < y.size(); ++j)
        if (!edits.inserted[j])
            kept_y.push_back(y[j]);
    EXPECT_EQ(kept_x, kept_y) << "the lines left differ";
    // With k lines left, the edits number x.size() + y.size() - 2k, so checking how many lines are
    // left also checks how many edits there are.
    EXPECT_EQ(kept_x.size(), common_length(x, y)) << "not minimal";
}

std::vector<uint64_t> hashes_of(std::string_view text, size_t block)
{
    LineHasher hasher;
    // `block` must be above 0 or the loop would not move on. The last piece may be shorter, as
    // `substr` stops at the end of the text.
    for (size_t at = 0; at < text.size(); at += block)
        hasher.add(text.substr(at, block));
    return hasher.finish();
}

}

TEST(MinimalLineEdits, ChosenCases)
{
    using Lines = std::vector<uint64_t>;
    struct Row {
        char const* name;
        Lines x;
        Lines y;
    };
    // The first six rows are settled by trimming and marking alone; the later ones reach the
    // middle snake search. In "a block moved", 1, 2, 3, 4, 8 can stay, which leaves three
    // deletions and three insertions.
    Row const rows[] = {
        { "both empty", {}, {} },
        { "all new", {}, { 1, 2, 3 } },
        { "all gone", { 1, 2, 3 }, {} },
        { "the same", { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        { "nothing shared", { 1, 2, 3 }, { 4, 5, 6, 7 } },
        { "one changed line", { 1, 2, 3, 4, 5 }, { 1, 2, 9, 4, 5 } },
        { "a block moved", { 1, 2, 3, 4, 5, 6, 7, 8 }, { 5, 6, 7, 1, 2, 3, 4, 8 } },
        { "repeated lines", { 1, 1, 1, 2, 1, 1 }, { 1, 2, 1, 1, 1, 1, 1 } },
        { "reversed", { 1, 2, 3, 4, 5, 6 }, { 6, 5, 4, 3, 2, 1 } },
        { "interleaved", { 1, 3, 5, 7, 9, 2, 4 }, { 2, 1, 4, 3, 6, 5, 8, 7 } },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        expect_minimal(row.x, row.y);
    }
}

// Random pairs over small alphabets, where many lines repeat and the lines
// found only on one side are few: the paths the middle snake takes.
TEST(MinimalLineEdits, RandomPairsAgainstTheTable)
{
    // The fixed seed repeats the same sequence of random numbers, so a round that fails can be run
    // again.
    std::mt19937 random(20261218);
    for (int round = 0; round < 400; ++round) {
        std::uniform_int_distribution<size_t> length(0, 60);
        // Both bounds are included, so lines take 4 different values in every third round and 13
        // in the others.
        std::uniform_int_distribution<uint64_t> line(0, round % 3 == 0 ? 3 : 12);
        std::vector<uint64_t> x(length(random));
        for (auto& value : x)
            value = line(random);
        // Half of the pairs are x edited a little, half are unrelated.
        std::vector<uint64_t> y = x;
        if (round % 2 == 0) {
            y.resize(length(random));
            for (auto& value : y)
                value = line(random);
        } else {
            // Deletions can use up a short list, and an empty one has no position to pick, so the
            // loop stops early there.
            for (int edit = 0; edit < 5 && !y.empty(); ++edit) {
                size_t at = random() % y.size();
                // An inserted line is 20 or more while those of x are at most 12, so it can't
                // match any line of x.
                if (random() % 2)
                    y.erase(y.begin() + static_cast<std::ptrdiff_t>(at));
                else
                    y.insert(y.begin() + static_cast<std::ptrdiff_t>(at), line(random) + 20);
            }
        }
        SCOPED_TRACE("round " + std::to_string(round));
        expect_minimal(x, y);
    }
}

TEST(LineHasher, LinesKeepTheirLineEndsWhateverTheBlocks)
{
    std::string const text = "Point,1,a\r\nPoint,1,a\nPoint,1,a\r\n\r\n"
                             "a line of some length that crosses several words\r\n"
                             "last line without end";
    std::vector<uint64_t> whole = hashes_of(text, text.size());
    // The lone CR LF is a line of its own, and the text after the last LF is the sixth.
    ASSERT_EQ(whole.size(), 6u);
    EXPECT_EQ(whole[0], whole[2]);
    EXPECT_NE(whole[0], whole[1]) << "CR LF and LF are told apart";
    EXPECT_NE(whole[3], whole[0]);
    // The sizes lie below, at and above the hasher's word of eight bytes, so words are completed
    // from many different cuts.
    for (size_t block : { 1, 2, 3, 7, 8, 9, 13 })
        EXPECT_EQ(hashes_of(text, block), whole) << block;
    // Lines that differ in one byte anywhere differ.
    std::string line(40, 'x');
    std::vector<uint64_t> seen;
    // The 40 characters are five whole words, so the changed byte takes each place in each word,
    // while the LF is left over as the carried byte.
    for (size_t at = 0; at < line.size(); ++at) {
        std::string changed = line;
        changed[at] = 'y';
        seen.push_back(hashes_of(changed + "\n", 64).front());
    }
    seen.push_back(hashes_of(line + "\n", 64).front());
    // Sorting puts equal hashes side by side, so one pass over neighbours compares all 41.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST(RawLineReader, GivesEachLineWithItsEndAcrossBlocks)
{
    std::string const long_line = std::string(50, 'z') + "\r\n";
    std::string const text = "a\r\nbb\n" + long_line + "\ntail";
    // The text has 63 bytes, so a buffer of 64 takes it in one read. With 5 the first block ends
    // right after "bb" and its LF comes in the next; with 4 and 5 the long line is pieced together
    // from many blocks.
    for (size_t size : { 4, 5, 64 }) {
        SCOPED_TRACE(size);
        TextSource source(text);
        std::vector<char> buffer(size);
        RawLineReader reader(source, buffer);
        std::vector<std::string> lines;
        std::string_view line;
        // Each line is copied at once, because the view may point into the buffer that the next
        // call refills.
        while (reader.next(line))
            lines.emplace_back(line);
        // `next` gives false both at the end and on a read error, so only the status shows that
        // the text was read to its end.
        EXPECT_TRUE(reader.status().ok());
        EXPECT_EQ(lines, (std::vector<std::string> { "a\r\n", "bb\n", long_line, "\n", "tail" }));
    }
}
