// SPDX-License-Identifier: MIT
#include "system/output_file_steps.h"

#include "system/posix/target_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

namespace {

int descriptor_of(File const& folder)
{
    return folder.is_open() ? static_cast<int>(folder.native()) : AT_FDCWD;
}

}

File open_folder(std::string const& directory)
{
    // O_PATH: a folder that may be written but not read is held all the same.
    int descriptor
        = open(directory.empty() ? "." : directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return descriptor == -1 ? File() : File(descriptor);
}

std::string temporary_folder()
{
    char const* named = std::getenv("TMPDIR");
    std::string folder = named && *named ? named : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

CreateAttempt create_new_file(
    File const& folder, std::string const& name, unsigned mode, File& file)
{
    int descriptor = openat(descriptor_of(folder), name.c_str(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    if (descriptor != -1) {
        file = File(descriptor);
        return CreateAttempt::Created;
    }
    if (errno == EEXIST)
        return CreateAttempt::NameTaken;
    if (errno == EACCES || errno == EPERM || errno == ENAMETOOLONG || errno == EROFS)
        return CreateAttempt::NotAllowed;
    return CreateAttempt::Failed;
}

File open_for_reading(File const& folder, std::string const& name)
{
    int descriptor = openat(descriptor_of(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    return descriptor == -1 ? File() : File(descriptor);
}

RenameResult rename_over(
    File const& folder, std::string const& from, std::string const& to, std::string& reason)
{
    if (renameat(descriptor_of(folder), from.c_str(), descriptor_of(folder), to.c_str()) == 0)
        return RenameResult::Renamed;
    int error = errno;
    if (error != EBUSY && error != EXDEV && error != EPERM && error != EACCES)
        return RenameResult::Failed;
    reason = std::string("no file can be renamed over it (") + std::strerror(error) + ")";
    return RenameResult::Refused;
}

// The rename is only safe once the directory that holds it is on disk.
Status make_rename_durable(File const& folder, std::string const& target)
{
    std::string directory = directory_of(target);
    int descriptor = folder.is_open()
        ? openat(descriptor_of(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
        : open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may be written but not read (a drop box) can't be
    // synced by us; the rename stands all the same.
    if (descriptor == -1)
        return errno == EACCES || errno == EPERM ? Status() : Status::last_error(Operation::Sync);
    // Some file systems cannot sync a directory and say so with EINVAL.
    bool synced = fsync(descriptor) == 0 || errno == EINVAL;
    bool closed = close(descriptor) == 0;
    return synced && closed ? Status() : Status::last_error(Operation::Sync);
}

void remove_file(File const& folder, std::string const& name)
{
    if (!name.empty())
        unlinkat(descriptor_of(folder), name.c_str(), 0);
}

Status lock_for_copy(File const& file)
{
    while (flock(static_cast<int>(file.native()), LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        // A file system without locks (some network ones) is written unlocked.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL)
            return {};
        return Status::last_error(Operation::Write);
    }
    return {};
}

Status reserve_size(File const& file, uint64_t size, uint64_t new_size)
{
    int descriptor = static_cast<int>(file.native());
    int error = posix_fallocate(descriptor, 0, static_cast<off_t>(new_size));
    // A file system that can't reserve room: the size alone is set, which at
    // least fails on a quota or a size limit before the first byte.
    if (error == EOPNOTSUPP || error == EINVAL)
        error = ftruncate(descriptor, static_cast<off_t>(new_size)) == 0 ? 0 : errno;
    if (error == 0)
        return {};
    // What was taken is given back; the old list's bytes never moved.
    (void)!ftruncate(descriptor, static_cast<off_t>(size));
    return Status::failure(Operation::Allocate, error);
}

Status set_size(File const& file, uint64_t size)
{
    return ftruncate(static_cast<int>(file.native()), static_cast<off_t>(size)) == 0
        ? Status()
        : Status::last_error(Operation::Write);
}
