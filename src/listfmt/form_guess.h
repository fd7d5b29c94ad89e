// SPDX-License-Identifier: MIT
#pragma once

#include "listfmt/list_record.h"

#include <cstdint>
#include <optional>
#include <string_view>

// What the first lines of a list tell of its form.
struct FormGuess {
    // None when the lines seen cannot tell it.
    std::optional<InputForm> form;
    // A Boss-form list whose points are Point lines.
    bool poss { false };
    // The line that told it, or the one at which telling failed.
    uint64_t line_number { 0 };
};

// Tells a list's form from its first lines, fed one by one: Vorlan's
// generated-by line marks a 4d list; the first Host or Boss line then tells
// the form: a Boss line the Boss form (Poss when its first point is a Point
// line), a Host line with a net and an address the 3d form, one with a net
// and a name, or with net/node twice, the Point form.
class FormGuesser {
public:
    // True once the form is told or cannot be told.
    bool feed(std::string_view line, uint64_t line_number);
    // What the lines fed so far tell.
    FormGuess result() const;

private:
    bool decide(std::optional<InputForm> form, uint64_t line_number);

    FormGuess m_guess;
    bool m_decided { false };
    bool m_generated_by { false };
    bool m_boss_seen { false };
    uint64_t m_boss_line_number { 0 };
    bool m_point_line_seen { false };
    uint64_t m_point_line_number { 0 };
};
