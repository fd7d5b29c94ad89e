// SPDX-License-Identifier: MIT
#include "system/console_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void open_missing_standard_streams()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is the closed one.
        int opened = open("/dev/null", O_RDWR);
        if (opened != -1 && opened != descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
}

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
