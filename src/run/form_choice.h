// SPDX-License-Identifier: MIT
#pragma once

#include "listfmt/form_guess.h"
#include "textio/console.h"
#include "textio/list_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The form of a list the run holds as its first lines tell it. None, after
// the message, when the list can't be read or its form can't be told.
std::optional<FormGuess> tell_form(HeldList& list, Console& console);

// The zones the bosses of a list the run holds carry, each once, in the
// order met; with `first_only` the first alone. Empty for a list that can't
// be read (its pass says so) and for the 3d form.
std::vector<int32_t> zones_of(HeldList& list, InputForm form, bool first_only);
