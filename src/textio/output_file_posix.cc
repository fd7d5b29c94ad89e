// SPDX-License-Identifier: MIT
#include "textio/output_file.h"

#include "textio/early_sync_posix.h"
#include "textio/output_file_platform.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int descriptor_of(intptr_t handle) { return static_cast<int>(handle); }

// Everything up to and including the last '/'; empty when there is none.
std::string directory_of(std::string const& path)
{
    // The slash is kept so that a name can be appended directly: "a/b" gives "a/" and "/b" gives
    // "/".
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A link into /proc, as /dev/stdout is, names an open descriptor: what it
// leads to is someone else's open file, not one to replace.
bool names_open_descriptor(std::string const& path)
{
    return path.starts_with("/proc/") || path.starts_with("/dev/fd/");
}

// `through_descriptor` is true when the path, or any path met while following its links, names an
// open descriptor.
struct LinkTarget {
    std::string path;
    bool through_descriptor { false };
};

// The path a chain of symbolic links finally names, even when that file
// doesn't exist yet; the path itself when it is no link.
LinkTarget final_target(std::string path)
{
    bool through_descriptor = names_open_descriptor(path);
    // The limit ends a chain of links that leads back to itself; the path reached by then is
    // returned.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status { };
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        // The size of a link is the length of its text, but links under /proc can report 0, so
        // those get room for 4096 bytes.
        std::string link(static_cast<size_t>(status.st_size > 0 ? status.st_size : 4096), '\0');
        ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<size_t>(length) > link.size())
            break;
        // `readlink` writes no terminating zero; the returned length alone says where the text
        // ends.
        link.resize(static_cast<size_t>(length));
        // A relative link counts from the directory that holds it: "/a/out" pointing to "b/x"
        // becomes "/a/b/x".
        path = link.front() == '/' ? link : directory_of(path) + link;
        through_descriptor = through_descriptor || names_open_descriptor(path);
    }
    return { path, through_descriptor };
}

int open_plainly(std::string const& path)
{
    // The file is emptied as soon as it is opened, so its old content is gone before the first
    // write.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

}

uint64_t temporary_name_seed()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // The process id fills the upper half and the time goes into the lower bits, so two processes
    // started at the same instant still get different seeds.
    return static_cast<uint64_t>(getpid()) << 32 ^ static_cast<uint64_t>(now.tv_nsec)
        ^ static_cast<uint64_t>(now.tv_sec);
}

std::string_view temporary_name_letters()
{
    return "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
}

// O_EXCL makes the check for an existing name and the creation one step, so two processes cannot
// both get the same file. `handle` is set only on success.
CreateAttempt create_new_file(std::string const& path, intptr_t& handle)
{
    // The mode a plain create gives.
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor != -1) {
        handle = descriptor;
        return CreateAttempt::Created;
    }
    if (errno == EEXIST)
        return CreateAttempt::NameTaken;
    // These errors concern the folder or the longer name, so the caller may still write the target
    // in place. A target whose name is near the length limit is one such case, as the marker and
    // six letters no longer fit.
    if (errno == EACCES || errno == EPERM || errno == ENAMETOOLONG)
        return CreateAttempt::NotAllowed;
    return CreateAttempt::Failed;
}

// Chooses one of three routes. Devices, pipes and open descriptors are written directly; otherwise
// a temporary file is made beside the target for `commit` to rename; and where the folder allows
// no new file, the target itself is overwritten.
OutputOpenResult OutputFile::open(std::string const& path)
{
    // This must come before the paths change, because the temporary file of an earlier output is
    // removed by its stored path.
    abandon();
    m_target_path = path;
    m_temporary_path.clear();
    struct stat existing { };
    // `stat` follows links, so a link to a missing file counts as not existing; `final_target`
    // still finds the name it points to.
    bool exists = stat(path.c_str(), &existing) == 0;

    LinkTarget link_target = final_target(path);
    int descriptor = -1;
    if (exists && (!S_ISREG(existing.st_mode) || link_target.through_descriptor)) {
        m_route = OutputRoute::Direct;
        descriptor = open_plainly(path);
    } else {
        std::string const& target = link_target.path;
        TemporaryResult created = open_temporary(target);
        if (created == TemporaryResult::Created) {
            descriptor = descriptor_of(m_handle);
            m_route = OutputRoute::Temporary;
            // With the link's final target stored, the commit replaces the file behind a link and
            // leaves the link in place.
            m_target_path = target;
            // The new file takes over owner and mode from the one it replaces. Giving a file to
            // another owner usually needs privileges, so when that fails the group alone is tried,
            // and a second failure is accepted.
            if (exists) {
                // Owner first: a change of owner may clear the set-id bits.
                if (fchown(descriptor, existing.st_uid, existing.st_gid) != 0)
                    (void)!fchown(descriptor, static_cast<uid_t>(-1), existing.st_gid);
                // The mask drops the file type and keeps the permission, set-id and sticky bits:
                // 0100644 becomes 0644.
                fchmod(descriptor, existing.st_mode & 07777);
            }
        } else if (created == TemporaryResult::NotAllowed) {
            m_route = OutputRoute::InPlace;
            descriptor = open_plainly(path);
        }
    }
    m_handle = descriptor == -1 ? closed_handle : intptr_t { descriptor };
    // Direct output is left out, just as `close_for_commit` skips `fsync` for it.
    if (descriptor != -1 && m_route != OutputRoute::Direct)
        m_early_sync = follow_writes(descriptor);
    m_open_result = descriptor == -1 ? OutputOpenResult::CannotOpen : OutputOpenResult::Opened;
    return m_open_result;
}

OutputWriteResult OutputFile::write(std::span<char const> data)
{
    if (!is_open())
        return OutputWriteResult::Failed;
    while (!data.empty()) {
        // The `::` is needed to reach the system call, which this method's own name hides. It may
        // take fewer bytes than offered, so the loop continues with the rest.
        ssize_t written = ::write(descriptor_of(m_handle), data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, or a call that makes no progress would be repeated
        // forever.
        if (written <= 0)
            return OutputWriteResult::Failed;
        data = data.subspan(static_cast<size_t>(written));
        if (m_early_sync)
            note_written(*m_early_sync, static_cast<uint64_t>(written));
    }
    return OutputWriteResult::Written;
}

OutputWriteResult OutputFile::overwrite_start(std::span<char const> data)
{
    // Direct output may be a pipe or a terminal, which has no start to go back to.
    if (!is_open() || m_route == OutputRoute::Direct)
        return OutputWriteResult::Failed;
    off_t offset = 0;
    while (!data.empty()) {
        // `pwrite` leaves the file position alone, so a later `write` still continues where the
        // last one ended.
        ssize_t written = pwrite(descriptor_of(m_handle), data.data(), data.size(), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return OutputWriteResult::Failed;
        data = data.subspan(static_cast<size_t>(written));
        offset += written;
    }
    return OutputWriteResult::Written;
}

OutputCommitResult OutputFile::close_for_commit()
{
    int descriptor = descriptor_of(m_handle);
    // Cleared before anything can fail, so the output counts as closed whatever the result, and
    // the descriptor is not closed twice.
    m_handle = closed_handle;
    // The early sync is stopped while the descriptor is still open. A loss it saw fails the commit
    // by itself, since a later `fsync` may not report the same error again.
    bool lost = m_early_sync && stop_early_sync(*m_early_sync) == EarlySyncOutcome::Lost;
    m_early_sync.reset();
    bool done = !lost && (m_route == OutputRoute::Direct || fsync(descriptor) == 0);
    // `close` stands first so that it runs even when the sync has failed.
    done = close(descriptor) == 0 && done;
    return done ? OutputCommitResult::Committed : OutputCommitResult::Failed;
}

void OutputFile::close_dropping()
{
    // The thread stops before the descriptor it syncs is closed.
    m_early_sync.reset();
    close(descriptor_of(m_handle));
    m_handle = closed_handle;
}

// On POSIX the rename replaces `to` in one step: a reader that opens the name finds either the old
// file or the new one.
OutputCommitResult rename_over(std::string const& from, std::string const& to)
{
    return rename(from.c_str(), to.c_str()) == 0 ? OutputCommitResult::Committed
                                                 : OutputCommitResult::Failed;
}

// The rename is only safe once the directory that holds it is on disk.
OutputCommitResult make_rename_durable(std::string const& target)
{
    // A target without a slash lies in the current directory, which is opened as ".".
    std::string directory = directory_of(target);
    int descriptor
        = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor == -1)
        return OutputCommitResult::Failed;
    // Some file systems cannot sync a directory and say so with EINVAL.
    bool synced = fsync(descriptor) == 0 || errno == EINVAL;
    // Closed in a separate step, after `errno` was read, because `close` can change it.
    bool closed = close(descriptor) == 0;
    return synced && closed ? OutputCommitResult::Committed : OutputCommitResult::Failed;
}

// The result is ignored: removal is clean-up, and a file that is already gone needs none.
void remove_file(std::string const& path) { unlink(path.c_str()); }
