// SPDX-License-Identifier: MIT
#pragma once

#include "listfmt/form_guess.h"
#include "textio/console.h"

#include <optional>
#include <string>

// The form of the list at `path` (or its `member`) as its first lines tell
// it. None, after the message, when the list can't be opened or read, or
// its form can't be told.
std::optional<FormGuess> tell_form(
    std::string const& path, std::string const& member, Console& console);
