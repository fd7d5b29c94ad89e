// SPDX-License-Identifier: MIT
// Loaded into the program with LD_PRELOAD (Linux, glibc): makes the Nth call
// of one file operation fail, or stall until a signal ends the process.
//   VORLAN_FAULT_CALL   read, write, pwrite, fsync, fdatasync,
//                       sync_file_range, posix_fallocate, close or rename
//   VORLAN_FAULT_AT     N, counted from 1 over calls of that operation
//   VORLAN_FAULT_FILE   when set, only calls on a descriptor whose file's
//                       path ends with this text are counted
//   VORLAN_FAULT_MODE   "fail" (the default), "stall", "delay" (the call
//                       waits half a second, then is made as usual) or
//                       "wait" (the call waits until the file named by
//                       VORLAN_FAULT_RESUME exists, then is made as usual)
//   VORLAN_FAULT_MARK   a file created when the fault strikes
//   VORLAN_FAULT_ERROR  "EINVAL" to fail with that in place of the
//                       operation's usual error (an I/O error for the syncs)
//   VORLAN_CREATE_LOG   a file that gets a line "<octal mode> <path>" for each
//                       open that may create a file (independent of the above)
// Standard output and error are written through the C library's own calls,
// which bypass these, so only the program's own file calls are counted.

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

template <typename Function> Function next_definition(char const* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

enum class Verdict { Pass, Fail };

int real_open(char const* path, int flags, mode_t mode)
{
    return next_definition<int (*)(char const*, int, ...)>("open")(path, flags, mode);
}

void log_create(char const* path, int flags, mode_t mode)
{
    char const* log = std::getenv("VORLAN_CREATE_LOG");
    if (!log || !(flags & O_CREAT))
        return;
    int descriptor = real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return;
    char line[4200];
    int length = std::snprintf(line, sizeof line, "%04o %s\n", static_cast<unsigned>(mode), path);
    if (length > 0 && static_cast<size_t>(length) < sizeof line)
        next_definition<ssize_t (*)(int, void const*, size_t)>("write")(
            descriptor, line, static_cast<size_t>(length));
    next_definition<int (*)(int)>("close")(descriptor);
}

// Whether the call on `descriptor` is one VORLAN_FAULT_FILE lets count.
bool file_chosen(int descriptor)
{
    char const* ending = std::getenv("VORLAN_FAULT_FILE");
    if (!ending)
        return true;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char path[4200];
    ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    size_t ending_length = std::strlen(ending);
    return static_cast<size_t>(length) >= ending_length
        && std::strcmp(path + length - ending_length, ending) == 0;
}

// Counts this call and says whether it is the one to fail; stalls instead
// when asked to. `descriptor` is -1 for a call on no descriptor.
Verdict count_call(char const* operation, unsigned long& calls, int descriptor = -1)
{
    char const* chosen = std::getenv("VORLAN_FAULT_CALL");
    char const* at = std::getenv("VORLAN_FAULT_AT");
    if (!chosen || !at || std::strcmp(chosen, operation) != 0)
        return Verdict::Pass;
    if (descriptor >= 0 && !file_chosen(descriptor))
        return Verdict::Pass;
    if (++calls != std::strtoul(at, nullptr, 10))
        return Verdict::Pass;
    if (char const* mark = std::getenv("VORLAN_FAULT_MARK")) {
        int descriptor = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor >= 0)
            next_definition<int (*)(int)>("close")(descriptor);
    }
    char const* mode = std::getenv("VORLAN_FAULT_MODE");
    if (mode && std::strcmp(mode, "stall") == 0) {
        for (;;)
            pause();
    }
    if (mode && std::strcmp(mode, "delay") == 0) {
        usleep(500000);
        return Verdict::Pass;
    }
    if (mode && std::strcmp(mode, "wait") == 0) {
        char const* resume = std::getenv("VORLAN_FAULT_RESUME");
        while (resume && access(resume, F_OK) != 0)
            usleep(10000);
        return Verdict::Pass;
    }
    return Verdict::Fail;
}

// The error number a failed call leaves.
int fault_error(int usual)
{
    char const* chosen = std::getenv("VORLAN_FAULT_ERROR");
    return chosen && std::strcmp(chosen, "EINVAL") == 0 ? EINVAL : usual;
}

unsigned long read_calls = 0;
unsigned long write_calls = 0;
unsigned long fsync_calls = 0;
unsigned long fdatasync_calls = 0;
unsigned long sync_file_range_calls = 0;
unsigned long close_calls = 0;
unsigned long rename_calls = 0;
unsigned long pwrite_calls = 0;
unsigned long fallocate_calls = 0;

}

extern "C" {

int open(char const* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    log_create(path, flags, mode);
    return real_open(path, flags, mode);
}

// The same call under its large-file name.
int open64(char const* path, int flags, ...) __attribute__((alias("open")));

int openat(int folder, char const* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    log_create(path, flags, mode);
    return next_definition<int (*)(int, char const*, int, ...)>("openat")(
        folder, path, flags, mode);
}

int openat64(int folder, char const* path, int flags, ...) __attribute__((alias("openat")));

ssize_t pwrite(int descriptor, void const* data, size_t size, off_t offset)
{
    if (count_call("pwrite", pwrite_calls, descriptor) == Verdict::Fail) {
        errno = ENOSPC;
        return -1;
    }
    return next_definition<ssize_t (*)(int, void const*, size_t, off_t)>("pwrite")(
        descriptor, data, size, offset);
}

ssize_t pwrite64(int descriptor, void const* data, size_t size, off_t offset)
    __attribute__((alias("pwrite")));

int posix_fallocate(int descriptor, off_t offset, off_t size)
{
    if (count_call("posix_fallocate", fallocate_calls, descriptor) == Verdict::Fail)
        return ENOSPC;
    return next_definition<int (*)(int, off_t, off_t)>("posix_fallocate")(descriptor, offset, size);
}

int posix_fallocate64(int descriptor, off_t offset, off_t size)
    __attribute__((alias("posix_fallocate")));

ssize_t read(int descriptor, void* destination, size_t size)
{
    if (count_call("read", read_calls, descriptor) == Verdict::Fail) {
        errno = EIO;
        return -1;
    }
    return next_definition<ssize_t (*)(int, void*, size_t)>("read")(descriptor, destination, size);
}

ssize_t write(int descriptor, void const* data, size_t size)
{
    if (count_call("write", write_calls, descriptor) == Verdict::Fail) {
        errno = ENOSPC;
        return -1;
    }
    return next_definition<ssize_t (*)(int, void const*, size_t)>("write")(descriptor, data, size);
}

int fsync(int descriptor)
{
    if (count_call("fsync", fsync_calls, descriptor) == Verdict::Fail) {
        errno = fault_error(EIO);
        return -1;
    }
    return next_definition<int (*)(int)>("fsync")(descriptor);
}

int fdatasync(int descriptor)
{
    if (count_call("fdatasync", fdatasync_calls, descriptor) == Verdict::Fail) {
        errno = fault_error(EIO);
        return -1;
    }
    return next_definition<int (*)(int)>("fdatasync")(descriptor);
}

int sync_file_range(int descriptor, off_t offset, off_t count, unsigned int flags)
{
    if (count_call("sync_file_range", sync_file_range_calls, descriptor) == Verdict::Fail) {
        errno = fault_error(EIO);
        return -1;
    }
    return next_definition<int (*)(int, off_t, off_t, unsigned int)>("sync_file_range")(
        descriptor, offset, count, flags);
}

int close(int descriptor)
{
    if (count_call("close", close_calls, descriptor) == Verdict::Fail) {
        // As on network file systems: the descriptor is gone all the same.
        next_definition<int (*)(int)>("close")(descriptor);
        errno = EIO;
        return -1;
    }
    return next_definition<int (*)(int)>("close")(descriptor);
}

int renameat(int from_folder, char const* from, int to_folder, char const* to)
{
    if (count_call("rename", rename_calls) == Verdict::Fail) {
        errno = EIO;
        return -1;
    }
    return next_definition<int (*)(int, char const*, int, char const*)>("renameat")(
        from_folder, from, to_folder, to);
}

int rename(char const* from, char const* to)
{
    if (count_call("rename", rename_calls) == Verdict::Fail) {
        errno = EIO;
        return -1;
    }
    return next_definition<int (*)(char const*, char const*)>("rename")(from, to);
}
}
