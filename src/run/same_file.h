// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Whether two paths name one file, after links and other spellings: on the
// same device with the same file number. False when either can't be found.
bool is_same_file(std::string const& left, std::string const& right);
