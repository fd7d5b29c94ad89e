// SPDX-License-Identifier: MIT
#pragma once

#include "listfmt/form_guess.h"
#include "textio/console.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The form of the list at `path` (or its `member`) as its first lines tell
// it. None, after the message, when the list can't be opened or read, or
// its form can't be told.
std::optional<FormGuess> tell_form(
    std::string const& path, std::string const& member, Console& console);

// The zones the bosses of the list at `path` (or its `member`) carry, each
// once, in the order met; with `first_only` the first alone. Empty for a
// list that can't be opened (its reader says so) and for the 3d form.
std::vector<int32_t> zones_of(
    std::string const& path, std::string const& member, InputForm form, bool first_only);
