#include "nodeindex/large_block.h"

#include <malloc.h>

void LargeBlockRelease::operator()(char* block) const { _aligned_free(block); }

LargeBlock allocate_large_block(size_t size)
{
    return LargeBlock(static_cast<char*>(_aligned_malloc(size, large_block_alignment)));
}
