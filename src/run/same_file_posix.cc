// SPDX-License-Identifier: MIT
#include "run/same_file.h"

#include <filesystem>
#include <system_error>

// Uses the overload that returns false on an error instead of throwing an exception.
bool is_same_file(std::string const& left, std::string const& right)
{
    std::error_code error;
    return std::filesystem::equivalent(left, right, error) && !error;
}
