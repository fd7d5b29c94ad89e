// SPDX-License-Identifier: MIT
#include "system/status.h"

#include <cerrno>
#include <cstring>

// Reads errno for a failure and asks strerror for a code's text.
Status Status::last_error(Operation operation) { return failure(operation, errno); }

std::string system_reason(int code) { return std::strerror(code); }
