// SPDX-License-Identifier: MIT
#include "nodeindex/large_block.h"

#include <cstdlib>
#include <sys/mman.h>

void LargeBlockRelease::operator()(char* block) const { std::free(block); }

LargeBlock allocate_large_block(size_t size)
{
    bool large = size >= large_block_alignment;
    auto* block = static_cast<char*>(std::aligned_alloc(large ? large_block_alignment : 64, size));
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the block works all the same.
    if (block && large)
        madvise(block, size, MADV_HUGEPAGE);
#endif
    return LargeBlock(block);
}
