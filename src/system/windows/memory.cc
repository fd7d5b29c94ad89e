// SPDX-License-Identifier: MIT
#include "system/memory.h"

#include <malloc.h>

// Memory from _aligned_malloc must go back through release_large_block, not through plain free.
void* allocate_large_block(size_t size)
{
    size_t alignment = size >= large_block_alignment ? large_block_alignment : 64;
    return _aligned_malloc(size, alignment);
}

void release_large_block(void* block) { _aligned_free(block); }
