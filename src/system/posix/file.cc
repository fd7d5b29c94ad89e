// SPDX-License-Identifier: MIT
#include "system/file.h"

#include <sys/stat.h>

FileHandle open_for_reading(std::string const& path)
{
    return FileHandle(std::fopen(path.c_str(), "rb"));
}

std::optional<int64_t> last_write_seconds(std::FILE* file)
{
    struct stat status { };
    if (fstat(fileno(file), &status) != 0)
        return std::nullopt;
    return int64_t { status.st_mtime };
}
