// SPDX-License-Identifier: MIT
#include "textio/byte_stream.h"

// Opens `path` for reading in binary mode; the handle is empty when `fopen` fails.
FileHandle open_for_reading(std::string const& path)
{
    return FileHandle(std::fopen(path.c_str(), "rb"));
}
