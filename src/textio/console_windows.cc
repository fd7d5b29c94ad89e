// SPDX-License-Identifier: MIT
#include "textio/console.h"

#include <io.h>

// Standard error is in text mode: the runtime writes each LF as CR LF.
void write_to_error_stream(char const* text, size_t size)
{
    while (size > 0) {
        unsigned chunk = size > 0x10000 ? 0x10000u : static_cast<unsigned>(size);
        int written = _write(2, text, chunk);
        if (written <= 0)
            return;
        text += written;
        size -= static_cast<size_t>(written);
    }
}
