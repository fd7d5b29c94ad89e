// SPDX-License-Identifier: MIT
#include "textio/console.h"

#include <cerrno>
#include <unistd.h>

// Writes `text` to file descriptor 2, going on after partial and interrupted writes; on another
// failure it returns without a report.
void write_to_error_stream(char const* text, size_t size)
{
    while (size > 0) {
        ssize_t written = write(2, text, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        size -= static_cast<size_t>(written);
    }
}
