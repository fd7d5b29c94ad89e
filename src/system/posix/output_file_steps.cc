// SPDX-License-Identifier: MIT
#include "system/output_file_steps.h"

#include "system/posix/target_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

uint64_t temporary_name_seed()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(getpid()) << 32 ^ static_cast<uint64_t>(now.tv_nsec)
        ^ static_cast<uint64_t>(now.tv_sec);
}

std::string_view temporary_name_letters()
{
    return "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
}

size_t file_name_start(std::string const& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

CreateAttempt create_new_file(std::string const& path, unsigned mode, File& file)
{
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
        static_cast<mode_t>(mode));
    if (descriptor != -1) {
        file = File(descriptor);
        return CreateAttempt::Created;
    }
    if (errno == EEXIST)
        return CreateAttempt::NameTaken;
    if (errno == EACCES || errno == EPERM || errno == ENAMETOOLONG)
        return CreateAttempt::NotAllowed;
    return CreateAttempt::Failed;
}

RenameResult rename_over(std::string const& from, std::string const& to, std::string& reason)
{
    if (rename(from.c_str(), to.c_str()) == 0)
        return RenameResult::Renamed;
    int error = errno;
    if (error != EBUSY && error != EXDEV && error != EPERM && error != EACCES)
        return RenameResult::Failed;
    reason = std::string("no file can be renamed over it (") + std::strerror(error) + ")";
    return RenameResult::Refused;
}

// The rename is only safe once the directory that holds it is on disk.
Status make_rename_durable(std::string const& target)
{
    std::string directory = directory_of(target);
    int descriptor
        = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may be written but not read (a drop box) can't be
    // synced by us; the rename stands all the same.
    if (descriptor == -1)
        return errno == EACCES || errno == EPERM ? Status() : Status::last_error(Operation::Sync);
    // Some file systems cannot sync a directory and say so with EINVAL.
    bool synced = fsync(descriptor) == 0 || errno == EINVAL;
    bool closed = close(descriptor) == 0;
    return synced && closed ? Status() : Status::last_error(Operation::Sync);
}

void remove_file(std::string const& path) { unlink(path.c_str()); }
