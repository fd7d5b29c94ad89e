// SPDX-License-Identifier: MIT
#include "system/output_file.h"

#include "system/output_file_steps.h"
#include "system/posix/early_sync.h"
#include "textio/console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

int descriptor_of(intptr_t handle) { return static_cast<int>(handle); }

// Everything up to and including the last '/'; empty when there is none.
std::string directory_of(std::string const& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A link into /proc, as /dev/stdout is, names an open descriptor: what it
// leads to is someone else's open file, not one to replace.
bool names_open_descriptor(std::string const& path)
{
    return path.starts_with("/proc/") || path.starts_with("/dev/fd/");
}

struct LinkTarget {
    std::string path;
    bool through_descriptor { false };
};

// The path a chain of symbolic links finally names, even when that file
// doesn't exist yet; the path itself when it is no link.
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
        path = link.front() == '/' ? link : directory_of(path) + link;
        through_descriptor = through_descriptor || names_open_descriptor(path);
    }
    return { path, through_descriptor };
}

int open_plainly(std::string const& path)
{
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
}

bool same_file(struct stat const& one, struct stat const& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The path of the file `descriptor` has open, as reached from `path`: the
// path itself, or through links the one the kernel followed them to. Empty
// when no path names that file.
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

// Makes the new file at `temporary` look as `existing` does: owner, group,
// extended attributes (the ACL among them) and mode. Says why not, when
// anything cannot be kept.
std::string give_the_look_of(int temporary, int target, struct stat const& existing)
{
    // Owner first: a change of owner may clear the set-id bits.
    if (fchown(temporary, existing.st_uid, existing.st_gid) != 0)
        return "its owner and group cannot be given to a new file";
    if (!copy_attributes(target, temporary))
        return "its extended attributes cannot be copied to a new file";
    if (fchmod(temporary, existing.st_mode & 07777) != 0)
        return "its mode cannot be given to a new file";
    return {};
}

bool write_all(int descriptor, char const* data, size_t size)
{
    while (size > 0) {
        ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}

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

CreateAttempt create_new_file(std::string const& path, unsigned mode, intptr_t& handle)
{
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
        static_cast<mode_t>(mode));
    if (descriptor != -1) {
        handle = descriptor;
        return CreateAttempt::Created;
    }
    if (errno == EEXIST)
        return CreateAttempt::NameTaken;
    if (errno == EACCES || errno == EPERM || errno == ENAMETOOLONG)
        return CreateAttempt::NotAllowed;
    return CreateAttempt::Failed;
}

Status OutputFile::open(std::string const& path)
{
    abandon();
    m_target_path = path;
    m_temporary_path.clear();
    m_in_place_reason.clear();
    m_copy_back = false;
    m_route = OutputRoute::Temporary;
    if (path.empty())
        return Status::failure(Operation::Open, 0);

    // Opened as a plain open would, links followed by the kernel with its own
    // checks, but not emptied: whether the list may go there is the kernel's
    // to say, and the descriptor tells which file it is.
    int target = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat link_status { };
    if (target == -1 && errno == ENOENT && lstat(path.c_str(), &link_status) == 0
        && S_ISLNK(link_status.st_mode)) {
        // A link that leads nowhere: a plain open makes the file it names.
        target = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
        m_created_target = target != -1;
    }
    if (target == -1)
        return errno == ENOENT ? open_new(path) : Status::last_error(Operation::Open);
    m_target_handle = target;

    struct stat existing { };
    if (fstat(target, &existing) != 0) {
        abandon();
        return Status::last_error(Operation::Open);
    }
    if (!S_ISREG(existing.st_mode) || final_target(path).through_descriptor) {
        // Emptied, as a plain open empties it; no device or pipe is.
        if (S_ISREG(existing.st_mode))
            (void)!ftruncate(target, 0);
        m_route = OutputRoute::Direct;
        return write_into_target();
    }
    std::string replaced = path_of_opened(path, target, existing);
    if (replaced.empty()) {
        m_created_target = false;
        m_in_place_reason = "no path names the file it leads to";
        (void)!ftruncate(target, 0);
        m_route = OutputRoute::InPlace;
        return write_into_target();
    }
    m_target_path = replaced;

    // No one may read the new file before it has the old one's permissions.
    TemporaryResult created = open_temporary(replaced, existing.st_mode & 0600);
    if (created == TemporaryResult::NotAllowed) {
        if (ftruncate(target, 0) != 0) {
            abandon();
            return Status::last_error(Operation::Open);
        }
        m_route = OutputRoute::InPlace;
        return write_into_target();
    }
    if (created != TemporaryResult::Created) {
        abandon();
        return Status::last_error(Operation::Open);
    }
    if (existing.st_nlink > 1)
        m_in_place_reason = "it has other names (hard links), which would keep the old list";
    else
        m_in_place_reason = give_the_look_of(descriptor_of(m_handle), target, existing);
    m_copy_back = !m_in_place_reason.empty();
    m_early_sync = follow_writes(descriptor_of(m_handle));
    return {};
}

// No file at the path: the new list is made beside it and renamed there, as
// a new file that a plain open would make.
Status OutputFile::open_new(std::string const& path)
{
    TemporaryResult created = open_temporary(path, 0666);
    if (created == TemporaryResult::NotAllowed) {
        int descriptor = open_plainly(path);
        if (descriptor == -1)
            return Status::last_error(Operation::Open);
        m_route = OutputRoute::InPlace;
        m_handle = descriptor;
    } else if (created != TemporaryResult::Created) {
        return Status::last_error(Operation::Open);
    }
    m_early_sync = follow_writes(descriptor_of(m_handle));
    return {};
}

Status OutputFile::write_into_target()
{
    m_handle = m_target_handle;
    m_target_handle = closed_handle;
    if (m_route != OutputRoute::Direct)
        m_early_sync = follow_writes(descriptor_of(m_handle));
    return {};
}

Status OutputFile::write(std::span<char const> data)
{
    if (!is_open())
        return Status::failure(Operation::Write, 0);
    // A pipe or a device may keep the write waiting as long as it likes.
    if (m_route == OutputRoute::Direct)
        send_held_back_errors();
    while (!data.empty()) {
        ssize_t written = ::write(descriptor_of(m_handle), data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return Status::last_error(Operation::Write);
        data = data.subspan(static_cast<size_t>(written));
        if (m_early_sync)
            note_written(*m_early_sync, static_cast<uint64_t>(written));
    }
    return Status();
}

Status OutputFile::overwrite_start(std::span<char const> data)
{
    if (!is_open() || m_route == OutputRoute::Direct)
        return Status::failure(Operation::Write, 0);
    off_t offset = 0;
    while (!data.empty()) {
        ssize_t written = pwrite(descriptor_of(m_handle), data.data(), data.size(), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return Status::last_error(Operation::Write);
        data = data.subspan(static_cast<size_t>(written));
        offset += written;
    }
    return Status();
}

Status OutputFile::close_for_commit()
{
    int descriptor = descriptor_of(m_handle);
    m_handle = closed_handle;
    bool lost = m_early_sync && stop_early_sync(*m_early_sync) == EarlySyncOutcome::Lost;
    m_early_sync.reset();
    bool done = !lost && (m_route == OutputRoute::Direct || fsync(descriptor) == 0);
    done = close(descriptor) == 0 && done;
    return done ? Status() : Status::last_error(Operation::Sync);
}

void OutputFile::close_dropping()
{
    // The thread stops before the descriptor it syncs is closed.
    m_early_sync.reset();
    close(descriptor_of(m_handle));
    m_handle = closed_handle;
}

Status OutputFile::copy_into_target()
{
    if (m_target_handle == closed_handle)
        return Status::last_error(Operation::Sync);
    int target = descriptor_of(m_target_handle);
    int source = ::open(m_temporary_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (source == -1)
        return Status::last_error(Operation::Sync);
    bool copied = ftruncate(target, 0) == 0 && lseek(target, 0, SEEK_SET) == 0;
    std::vector<char> block(256 * 1024);
    while (copied) {
        ssize_t got = read(source, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        copied = write_all(target, block.data(), static_cast<size_t>(got));
    }
    close(source);
    copied = copied && fsync(target) == 0;
    m_target_handle = closed_handle;
    copied = close(target) == 0 && copied;
    return copied ? Status() : Status::last_error(Operation::Sync);
}

void OutputFile::close_target()
{
    if (m_target_handle == closed_handle)
        return;
    close(descriptor_of(m_target_handle));
    m_target_handle = closed_handle;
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
