// SPDX-License-Identifier: MIT
#include "system/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Huge pages can only back a block that starts on a huge page boundary.
TEST(LargeBlockTest, VectorStorageIsAlignedForItsSize)
{
    struct {
        size_t size;
        uintptr_t alignment;
    } const cases[] = {
        { 100, 64 },
        { large_block_alignment - 1, 64 },
        { large_block_alignment, large_block_alignment },
        { 3 * large_block_alignment + 5, large_block_alignment },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.size);
        std::vector<char, LargeBlockAllocator<char>> block(row.size, 'x');
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data()) % row.alignment, 0u);
        EXPECT_EQ(block.back(), 'x');
    }
}

}
