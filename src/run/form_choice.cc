// SPDX-License-Identifier: MIT
#include "run/form_choice.h"

#include "listfmt/entry.h"
#include "textio/line_reader.h"
#include "textio/list_source.h"

#include <algorithm>
#include <array>

namespace {

// A list that has told nothing in this many lines will not.
constexpr uint64_t lines_to_tell = 1000;

}

// The loop ends when feed() returns true, when the lines run out or after 1000 lines, and the form
// is then taken from result(). A guess without a form is an error here, so a caller that gets a
// FormGuess can rely on its form being set.
std::optional<FormGuess> tell_form(HeldList& list, Console& console)
{
    std::string const& path = list.path;
    std::string const& member = list.member;
    ListSource source(list.file, member);
    if (!source.is_open()) {
        console.error_line("ERROR: Cannot open file " + path + " for input.");
        return std::nullopt;
    }
    LineReader reader(source, {});
    FormGuesser guesser;
    std::span<char> line;
    while (reader.line_number() < lines_to_tell && reader.read_line(line)) {
        if (guesser.feed(view_of(line), reader.line_number()))
            break;
    }
    // A failed read ends the loop just as the end of the list does. It has to be told apart before
    // the guess is looked at, or a broken file would be reported as one of unknown form.
    if (!reader.status().ok()) {
        console.error_line("ERROR: Cannot read file " + path + ": " + reader.status().reason());
        return std::nullopt;
    }
    FormGuess guess = guesser.result();
    if (!guess.form) {
        console.error_line("ERROR: the form of " + list_name(path, member)
            + " cannot be told from its first lines (line " + std::to_string(guess.line_number)
            + "): give it with --from=FORM");
        return std::nullopt;
    }
    return guess;
}

std::vector<int32_t> zones_of(HeldList& list, InputForm form, bool first_only)
{
    std::vector<int32_t> zones;
    if (form == InputForm::ThreeD)
        return zones;
    std::string const& path = list.path;
    ListSource source(list.file, list.member);
    if (!source.is_open())
        return zones;
    std::array<char, 64 * 1024> buffer;
    LineReader reader(source, buffer);
    RecordReader records(form, path);
    std::span<char> line;
    while (reader.read_line(line)) {
        auto record = records.read(line, reader.line_number());
        // The search through the zones already kept drops repeats and leaves the order of first
        // meeting: bosses of zones 2, 2, 1, 2 give { 2, 1 }, or { 2 } with first_only.
        if (!record || record->kind != RecordKind::Boss || !record->zone
            || std::ranges::find(zones, *record->zone) != zones.end())
            continue;
        zones.push_back(*record->zone);
        if (first_only)
            break;
    }
    return zones;
}
