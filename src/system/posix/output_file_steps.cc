// SPDX-License-Identifier: MIT
#include "system/output_file_steps.h"
#include "system/console_stream.h"
#include "system/filesystem.h"
#include "system/posix/target_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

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

size_t file_name_start(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

Status open_existing_target(std::string const& path, ExistingTarget& target)
{
    if (path.empty())
        return Status::failure(Operation::Open, 0);
    if (is_standard_output(path)) {
        // Written through the descriptor the run was given, at its offset
        // (or appended): opened again, the file would be emptied or the
        // offset lost.
        int descriptor = standard_output_closed() ? -1 : fcntl(1, F_DUPFD_CLOEXEC, 3);
        if (descriptor == -1)
            return Status::failure(Operation::Open, EBADF);
        target.file = File(descriptor);
        target.kind = ExistingTarget::Kind::Stream;
        return {};
    }

    // Opened as a plain open would, links followed by the kernel with its own
    // checks, but not emptied: whether the list may go there is the kernel's
    // to say, and the descriptor tells which file it is.
    int descriptor = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat link_status { };
    if (descriptor == -1 && errno == ENOENT && lstat(path.c_str(), &link_status) == 0
        && S_ISLNK(link_status.st_mode)) {
        // A link that leads nowhere: a plain open makes the file it names,
        // and fails, leaving the link, where that file's folder is missing.
        descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
        if (descriptor == -1)
            return Status::last_error(Operation::Open);
        target.created = true;
    }
    if (descriptor == -1) {
        if (errno != ENOENT)
            return Status::last_error(Operation::Open);
        target.kind = ExistingTarget::Kind::None;
        target.mode = 0666;
        return {};
    }
    target.file = File(descriptor);

    struct stat existing { };
    if (fstat(descriptor, &existing) != 0)
        return Status::last_error(Operation::Open);
    if (!S_ISREG(existing.st_mode)) {
        target.kind = ExistingTarget::Kind::Stream;
        return {};
    }
    if (final_target(path).through_descriptor) {
        // Emptied, as a plain open empties it.
        (void)!ftruncate(descriptor, 0);
        target.kind = ExistingTarget::Kind::NotAFile;
        return {};
    }
    target.path = path_of_opened(path, descriptor, existing);
    if (target.path.empty()) {
        target.created = false;
        target.kind = ExistingTarget::Kind::Nameless;
        return {};
    }
    target.kind = ExistingTarget::Kind::File;
    target.other_names = existing.st_nlink > 1;
    target.mode = existing.st_mode & 0600;
    return {};
}

Status create_plainly(std::string const& path, File& file)
{
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor == -1)
        return Status::last_error(Operation::Open);
    file = File(descriptor);
    return {};
}

std::string prepare_replacement(File const& temporary, File& target)
{
    return copy_owner_attributes_and_mode(descriptor_of(temporary), descriptor_of(target));
}

// The target is held open from open() to the end.
Status reopen_target(std::string const&, File&) { return Status::failure(Operation::Open, 0); }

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
    // Read and write: a mode that lets the owner only write would keep a
    // second open for the copy back out.
    int descriptor = openat(descriptor_of(folder), name.c_str(),
        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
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
    std::string directory = target.substr(0, file_name_start(target));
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
    while (flock(descriptor_of(file), LOCK_EX) != 0) {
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
    int descriptor = descriptor_of(file);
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
    return ftruncate(descriptor_of(file), static_cast<off_t>(size)) == 0
        ? Status()
        : Status::last_error(Operation::Write);
}

namespace {

// A link into /proc, as /dev/stdout is, names an open descriptor: what it
// leads to is someone else's open file, not one to replace.
bool names_open_descriptor(std::string const& path)
{
    return path.starts_with("/proc/") || path.starts_with("/dev/fd/");
}

bool same_file(struct stat const& one, struct stat const& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The names of the extended attributes of `descriptor`'s file; false when
// they cannot be listed (none, where the file system has none).
bool attribute_names(int descriptor, std::vector<std::string>& names)
{
    names.clear();
    ssize_t size = flistxattr(descriptor, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    std::string list(static_cast<size_t>(size), '\0');
    size = flistxattr(descriptor, list.data(), list.size());
    if (size < 0)
        return false;
    list.resize(static_cast<size_t>(size));
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find('\0', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// Gives `to` the extended attributes of `from`, and only those. The access
// ACL is one of them, so the group bits (its mask) come with it.
bool copy_attributes(int from, int to)
{
    std::vector<std::string> names;
    std::vector<std::string> present;
    if (!attribute_names(from, names) || !attribute_names(to, present))
        return false;
    for (std::string const& name : present) {
        if (std::find(names.begin(), names.end(), name) == names.end()
            && fremovexattr(to, name.c_str()) != 0 && errno != ENODATA)
            return false;
    }
    std::string value;
    for (std::string const& name : names) {
        ssize_t size = fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<size_t>(size));
        size = fgetxattr(from, name.c_str(), value.data(), value.size());
        if (size < 0
            || fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(size), 0) != 0)
            return false;
    }
    return true;
}

}

int descriptor_of(File const& file)
{
    return file.is_open() ? static_cast<int>(file.native()) : AT_FDCWD;
}

LinkTarget final_target(std::string path)
{
    bool through_descriptor = names_open_descriptor(path);
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status { };
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        std::string link(static_cast<size_t>(status.st_size > 0 ? status.st_size : 4096), '\0');
        ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<size_t>(length) > link.size())
            break;
        link.resize(static_cast<size_t>(length));
        path = link.front() == '/' ? link : path.substr(0, file_name_start(path)) + link;
        through_descriptor = through_descriptor || names_open_descriptor(path);
    }
    return { path, through_descriptor };
}

std::string path_of_opened(std::string const& path, int descriptor, struct stat const& opened)
{
    struct stat named { };
    if (lstat(path.c_str(), &named) == 0 && same_file(named, opened))
        return path;
    std::string followed(4096, '\0');
    std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    ssize_t length = readlink(link.c_str(), followed.data(), followed.size());
    if (length <= 0 || static_cast<size_t>(length) >= followed.size())
        return {};
    followed.resize(static_cast<size_t>(length));
    if (lstat(followed.c_str(), &named) != 0 || !same_file(named, opened))
        return {};
    return followed;
}

std::string copy_owner_attributes_and_mode(int temporary, int target)
{
    struct stat existing { };
    if (fstat(target, &existing) != 0)
        return "its owner and group cannot be given to a new file";
    // Owner first: a change of owner may clear the set-id bits.
    if (fchown(temporary, existing.st_uid, existing.st_gid) != 0)
        return "its owner and group cannot be given to a new file";
    if (!copy_attributes(target, temporary))
        return "its extended attributes cannot be copied to a new file";
    if (fchmod(temporary, existing.st_mode & 07777) != 0)
        return "its mode cannot be given to a new file";
    return {};
}
