#pragma once

#include <cstdio>
#include <memory>
#include <new>
#include <span>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A heap buffer, or none when the heap can't give one.
inline std::unique_ptr<char[]> allocate_buffer(size_t size)
{
    return std::unique_ptr<char[]>(new (std::nothrow) char[size]);
}

// The buffer as a span; empty when there is none.
inline std::span<char> span_of(std::unique_ptr<char[]> const& buffer, size_t size)
{
    return buffer ? std::span<char>(buffer.get(), size) : std::span<char>();
}
