// SPDX-License-Identifier: MIT
#pragma once

#include "system/output_file.h"

#include <cstdint>
#include <string>
#include <string_view>

// What the shared output-file steps ask of the platform's unit.

// Creates a file at `path` that no one else has.
CreateAttempt create_new_file(std::string const& path, unsigned mode, File& file);

// Where the last part of `path`, the file's own name, begins.
size_t file_name_start(std::string const& path);

// A seed for temporary names that differs from run to run.
uint64_t temporary_name_seed();

// The characters a temporary name is made of.
std::string_view temporary_name_letters();

enum class RenameResult { Renamed, Refused, Failed };

// Puts the file at `from` in place of `to`. Refused: the file system lets no
// file be renamed over `to` (a mount point, another device, a sticky folder,
// a file held open), though it may be written; `reason` then says why.
RenameResult rename_over(std::string const& from, std::string const& to, std::string& reason);

// Makes a rename over `target` last across a crash.
Status make_rename_durable(std::string const& target);

void remove_file(std::string const& path);
