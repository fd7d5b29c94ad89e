// SPDX-License-Identifier: MIT
#include "textio/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Notes each write as its kind and text, joining writes of one kind that
// follow each other, and each flush.
class NotingConsole final : public Console {
public:
    void out(std::string_view text) override { note('o', text); }
    void error(std::string_view text) override { note('e', text); }
    Status flush_checked() override
    {
        // A flush is an entry of its own, and two flushes in a row give two entries.
        notes.push_back("f");
        return {};
    }

    std::vector<std::string> notes;

private:
    void note(char kind, std::string_view text)
    {
        // Each entry starts with its kind letter, so `front()` always has a character to read.
        // Text after "f" finds another letter there and begins a new entry.
        if (notes.empty() || notes.back().front() != kind)
            notes.push_back(std::string(1, kind));
        notes.back() += text;
    }
};

TEST(RecordingConsole, SendsWhatItKeptInOrderWholeAcrossItsBlocks)
{
    // With the 23 bytes recorded before it, this message runs through three full blocks of 65,536
    // bytes and into a fourth.
    std::string const long_message(200'000, 'x');
    RecordingConsole recording;
    recording.out("Processing");
    recording.error_line("WARNING: one");
    recording.error(long_message);
    recording.flush();
    recording.out_line("Finished.");
    recording.error("last");

    NotingConsole console;
    recording.send_to(console);
    // The three error writes are expected as one entry. Joining them here also hides in how many
    // pieces send_to passes on the long message.
    std::vector<std::string> const expected { "oProcessing", "eWARNING: one\n" + long_message, "f",
        "oFinished.\n", "elast" };
    EXPECT_EQ(console.notes, expected);
}

}
