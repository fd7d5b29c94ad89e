// SPDX-License-Identifier: MIT
#include "system/status.h"

#include <windows.h>

// Captures the thread's last error code in a Status, before another system call can overwrite it,
// and turns codes into message text.
Status Status::last_error(Operation operation)
{
    return failure(operation, static_cast<int>(GetLastError()));
}

std::string system_reason(int code)
{
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    // System messages end in CR LF; an unknown code yields empty text.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        --length;
    return std::string(text, length);
}
