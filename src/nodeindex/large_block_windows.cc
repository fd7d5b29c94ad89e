// SPDX-License-Identifier: MIT
#include "nodeindex/large_block.h"

#include <malloc.h>

// Gives out and releases aligned heap blocks; memory from _aligned_malloc has to go back through
// _aligned_free, not plain free.
void LargeBlockRelease::operator()(char* block) const { _aligned_free(block); }

LargeBlock allocate_large_block(size_t size)
{
    size_t alignment = size >= large_block_alignment ? large_block_alignment : 64;
    return LargeBlock(static_cast<char*>(_aligned_malloc(size, alignment)));
}
