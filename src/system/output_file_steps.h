// SPDX-License-Identifier: MIT
#pragma once

#include "system/output_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the shared output-file steps ask of the platform's unit.
//
// A temporary file is reached through its folder's handle, by its name
// alone, so that the length of the folder's path never matters. Where the
// platform has no such handle (or the folder can't be held), the folder is
// a closed File and every name is a whole path.

// Holds `directory` ("" for the current one) for reaching files in it.
File open_folder(std::string const& directory);

// The system's folder for temporary files, with its separator at the end;
// empty when there is none.
std::string temporary_folder();

// Creates a file no one else has.
CreateAttempt create_new_file(
    File const& folder, std::string const& name, unsigned mode, File& file);

// Opens a file of `folder` for reading; a closed File when it can't be.
File open_for_reading(File const& folder, std::string const& name);

// Where the last part of `path`, the file's own name, begins.
size_t file_name_start(std::string const& path);

// A seed for temporary names that differs from run to run.
uint64_t temporary_name_seed();

// The characters a temporary name is made of.
std::string_view temporary_name_letters();

enum class RenameResult { Renamed, Refused, Failed };

// Puts the file `from` in place of `to`, both of `folder`. Refused: the file
// system lets no file be renamed over `to` (a mount point, another device, a
// sticky folder, a file held open), though it may be written; `reason` then
// says why.
RenameResult rename_over(
    File const& folder, std::string const& from, std::string const& to, std::string& reason);

// Makes a rename over `target` (a path), in `folder`, last across a crash.
Status make_rename_durable(File const& folder, std::string const& target);

void remove_file(File const& folder, std::string const& name);

// The steps of writing a finished list into an existing file.

// Waits until no other run copies into the same file, and keeps it so until
// `file` is closed.
Status lock_for_copy(File const& file);

// Grows the file from `size` to `new_size` bytes with the room on disk taken,
// so that writing it cannot run out of space; the bytes it held stay. On
// failure the file keeps its size.
Status reserve_size(File const& file, uint64_t size, uint64_t new_size);

// Cuts or grows the file to `size` bytes.
Status set_size(File const& file, uint64_t size);
