// SPDX-License-Identifier: MIT
#pragma once

#include "textio/console.h"

#include <span>
#include <string>

// What a first argument such as --help or --version asks for instead of a
// conversion.
enum class InfoRequest { None, Help, Version };

// Only the first argument is looked at; anywhere else these words are
// options like any other (and so illegal parameters).
InfoRequest info_request(std::span<std::string const> arguments);

// The usage text: synopsis, options, an example and where the manual is.
void write_help(Console& console);

// The version and the credit text.
void write_version(Console& console);
