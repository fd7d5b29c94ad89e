// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <memory>

// Memory for data that is filled once and kept: where the system offers it,
// a block of large_block_alignment bytes or more is backed by huge pages, so
// that filling it costs few page faults.
struct LargeBlockRelease {
    void operator()(char* block) const;
};
using LargeBlock = std::unique_ptr<char[], LargeBlockRelease>;

// A block of `size` bytes (a multiple of 64), or none when the heap can't
// give one.
LargeBlock allocate_large_block(size_t size);

inline constexpr size_t large_block_alignment = size_t { 2 } << 20;
