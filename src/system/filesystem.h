// SPDX-License-Identifier: MIT
#pragma once

#include "system/status.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A plain file of a directory: a regular file, or a link to one.
struct ListedFile {
    std::string name;
    // Last write, in whole seconds since 1970-01-01 00:00:00 UTC.
    int64_t last_write_seconds { 0 };
};

// Tells whether a name is wanted; the listing looks no further at the file
// of a name that is not.
using NameFilter = std::function<bool(std::string_view)>;

// Every plain file of `directory` ("" for the current one) whose name
// `wanted` accepts, in the order the system delivers them.
Status list_plain_files(
    std::string const& directory, NameFilter const& wanted, std::vector<ListedFile>& files);

// Whether two paths name one file, after links and other spellings: on the
// same device with the same file number. False when either can't be found.
bool is_same_file(std::string const& left, std::string const& right);

// What opening `path` for writing would meet, as the output's open rules
// judge it, found without opening, creating or changing anything: a new
// file (nothing there, or a link that leads to nothing yet, in a folder
// that takes new files), an existing plain file that may be written, a
// device or pipe that may be written, or a refusal.
enum class WriteProbe { NewFile, ExistingFile, NotAFile, Refused };
WriteProbe probe_for_writing(std::string const& path);

// Where the last part of `path`, the file's own name, begins: behind the
// last separator ('/'; on Windows also '\' and a drive's ':').
size_t file_name_start(std::string_view path);
