// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens a list file for reading, or gives none.
FileHandle open_for_reading(std::string const& path);

// The last write of an open file, in whole seconds since 1970-01-01
// 00:00:00 UTC; none when the system can't tell it.
std::optional<int64_t> last_write_seconds(std::FILE* file);
