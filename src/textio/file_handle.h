#pragma once

#include <cstdio>
#include <memory>
#include <new>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A heap buffer, or none when the heap can't give one.
inline std::unique_ptr<char[]> allocate_buffer(size_t size)
{
    return std::unique_ptr<char[]>(new (std::nothrow) char[size]);
}
