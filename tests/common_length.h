// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The length of a longest common subsequence of two sequences, by the
// textbook table, one row at a time: the yardstick that a line difference
// must match, slow and plainly right.
template <typename Item>
size_t common_length(std::vector<Item> const& x, std::vector<Item> const& y)
{
    std::vector<size_t> row(y.size() + 1, 0);
    for (size_t i = 1; i <= x.size(); ++i) {
        size_t diagonal = 0;
        for (size_t j = 1; j <= y.size(); ++j) {
            size_t above = row[j];
            row[j] = x[i - 1] == y[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = above;
        }
    }
    return row[y.size()];
}
