// SPDX-License-Identifier: MIT
#pragma once

#include "textio/console.h"

#include <span>
#include <string>

inline constexpr std::string_view banner_credit = "Written by the Vorlan developers";

// The whole run: banner, options, nodelist scan and conversion. `arguments`
// holds the program name first. Failed after any error message;
// WouldDropEntries when a check run finds entries the list would drop.
enum class RunResult { Finished, Failed, WouldDropEntries };
RunResult run(std::span<std::string const> arguments, Console& console);
