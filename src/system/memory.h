// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <new>

// Memory for data that is filled once and kept. Where the system offers it,
// a block of large_block_alignment bytes or more is backed by huge pages:
// filling the 80 MB of a 1,000,000-node region then costs a few dozen page
// faults instead of some 20,000.
inline constexpr size_t large_block_alignment = size_t { 2 } << 20;

// A block of `size` bytes, or none when the heap can't give one.
void* allocate_large_block(size_t size);
void release_large_block(void* block);

// For a std::vector whose storage is such a block.
template <typename T> struct LargeBlockAllocator {
    using value_type = T;

    LargeBlockAllocator() = default;
    template <typename U> LargeBlockAllocator(LargeBlockAllocator<U> const&) { }

    T* allocate(size_t count)
    {
        if (count > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        if (void* block = allocate_large_block(count * sizeof(T)))
            return static_cast<T*>(block);
        throw std::bad_alloc();
    }
    void deallocate(T* block, size_t) { release_large_block(block); }

    template <typename U> bool operator==(LargeBlockAllocator<U> const&) const { return true; }
};
