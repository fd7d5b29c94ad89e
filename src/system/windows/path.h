// SPDX-License-Identifier: MIT
#pragma once

// Windows only: how the Windows units hand a path to the system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <windows.h>

// Text as the program holds it (bytes in the ANSI code page) in UTF-16;
// empty when it can't be converted.
std::wstring widened(std::string_view text);

// FILETIME counts 100-nanosecond ticks from 1601-01-01 00:00:00 UTC.
inline constexpr int64_t seconds_from_1601_to_1970 = 11644473600;
inline constexpr int64_t ticks_per_second = 10000000;

// A FILETIME in seconds since 1970-01-01 00:00:00 UTC.
int64_t unix_seconds_of(FILETIME time);

// A path as the program holds it (bytes in the ANSI code page, as the
// command line gave it) in the system's long form: "\\?\C:\dir\name" or
// "\\?\UNC\server\share\name", made absolute against the current directory
// of its drive, so that no 260-character limit applies. Empty when the path
// can't be converted.
std::wstring long_path_form(std::string_view path);

// What the system knows of the file at a long-form path (a link's target
// for a link), read through a handle that asks for no access, so that a
// file others hold open is still seen; none when it can't be opened.
std::optional<BY_HANDLE_FILE_INFORMATION> file_information(std::wstring const& long_path);

// A name from the system back in the ANSI code page; empty when it holds a
// character the code page lacks.
std::string narrow_name(std::wstring_view name);

// Opens a file at a long-form path for writing as `disposition` says. Others
// may read the file while it is written; the delete share lets an interrupt
// remove it while it is still open.
HANDLE create_for_writing(std::wstring const& path, DWORD disposition);
