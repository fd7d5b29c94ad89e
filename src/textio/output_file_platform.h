// SPDX-License-Identifier: MIT
#pragma once

#include "textio/output_file.h"

#include <cstdint>
#include <string>
#include <string_view>

// What the shared output-file steps ask of the platform's unit.

enum class CreateAttempt { Created, NameTaken, NotAllowed, Failed };

// Creates a file at `path` that no one else has; NameTaken when a file of
// that name is there already, NotAllowed when the folder lets no new file
// be made.
CreateAttempt create_new_file(std::string const& path, intptr_t& handle);

// A seed for temporary names that differs from run to run.
uint64_t temporary_name_seed();

// The characters a temporary name is made of.
std::string_view temporary_name_letters();

// Puts the file at `from` in place of `to`.
OutputCommitResult rename_over(std::string const& from, std::string const& to);

// Makes a rename over `target` last across a crash.
OutputCommitResult make_rename_durable(std::string const& target);

void remove_file(std::string const& path);
