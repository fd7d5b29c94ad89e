// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <memory>
#include <span>

// A heap buffer; one the heap could not give holds nothing, and its span is
// empty.
struct HeapBuffer {
    std::unique_ptr<char[]> bytes;
    size_t size { 0 };

    bool allocated() const { return bytes != nullptr; }
    std::span<char> span() const { return { bytes.get(), bytes ? size : 0 }; }
};

// A buffer of `size` bytes, or none when the heap can't give one.
HeapBuffer allocate_buffer(size_t size);
