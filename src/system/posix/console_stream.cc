// SPDX-License-Identifier: MIT
#include "system/console_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Fills closed descriptors among 0 to 2, writes raw bytes to descriptor 2 and tells whether a path
// leads to descriptor 1. The filling belongs before other files are opened, or one of them could
// take a standard number and receive text meant for the error stream.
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
        // Zero ends the loop too, since retrying without progress might never finish.
        if (written <= 0)
            return;
        text += written;
        size -= static_cast<size_t>(written);
    }
}

bool is_standard_output(std::string const& path)
{
    if (path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1")
        return true;
    struct stat standard_output { };
    struct stat named { };
    // Character devices match by name only, so "/dev/null" isn't taken for standard output even
    // when that leads there.
    return fstat(1, &standard_output) == 0 && stat(path.c_str(), &named) == 0
        && (S_ISREG(standard_output.st_mode) || S_ISFIFO(standard_output.st_mode)
            || S_ISSOCK(standard_output.st_mode))
        && standard_output.st_dev == named.st_dev && standard_output.st_ino == named.st_ino;
}
