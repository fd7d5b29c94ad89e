#include "textio/output_file.h"

#include "run/interrupts.h"
#include "textio/early_sync_posix.h"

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

uint64_t mixed(uint64_t value)
{
    value += 0x9e3779b97f4a7c15u;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9u;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebu;
    return value ^ (value >> 31);
}

// Creates a file no one else has, beside `target`, with the mode a plain
// create gives. Gives the descriptor, or -1 with errno set.
int create_temporary(std::string const& target, std::string& temporary_path)
{
    static constexpr char letters[]
        = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t seed = mixed(static_cast<uint64_t>(getpid()) << 32 ^ static_cast<uint64_t>(now.tv_nsec)
        ^ static_cast<uint64_t>(now.tv_sec));
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = mixed(seed);
        temporary_path = target + temporary_name_marker;
        for (int position = 0; position < 6; ++position)
            temporary_path += letters[(seed >> (position * 8)) % (sizeof letters - 1)];
        int descriptor = open(
            temporary_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor != -1 || errno != EEXIST)
            return descriptor;
    }
    errno = EEXIST;
    return -1;
}

int open_plainly(std::string const& path)
{
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

bool sync_directory(std::string const& file_path)
{
    std::string directory = directory_of(file_path);
    int descriptor
        = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor == -1)
        return false;
    // Some file systems cannot sync a directory and say so with EINVAL.
    bool synced = fsync(descriptor) == 0 || errno == EINVAL;
    bool closed = close(descriptor) == 0;
    return synced && closed;
}

}

OutputFile::~OutputFile() { abandon(); }

OutputOpenResult OutputFile::open(std::string const& path)
{
    abandon();
    m_target_path = path;
    m_temporary_path.clear();
    struct stat existing { };
    bool exists = stat(path.c_str(), &existing) == 0;

    LinkTarget link_target = final_target(path);
    int descriptor = -1;
    if (exists && (!S_ISREG(existing.st_mode) || link_target.through_descriptor)) {
        m_route = OutputRoute::Direct;
        descriptor = open_plainly(path);
    } else {
        std::string const& target = link_target.path;
        int create_error = 0;
        {
            InterruptHold hold;
            descriptor = create_temporary(target, m_temporary_path);
            create_error = errno;
            if (descriptor != -1)
                remove_on_interrupt(m_temporary_path.c_str());
        }
        if (descriptor != -1) {
            m_route = OutputRoute::Temporary;
            m_target_path = target;
            if (exists) {
                // Owner first: a change of owner may clear the set-id bits.
                if (fchown(descriptor, existing.st_uid, existing.st_gid) != 0)
                    (void)!fchown(descriptor, static_cast<uid_t>(-1), existing.st_gid);
                fchmod(descriptor, existing.st_mode & 07777);
            }
        } else if (create_error == EACCES || create_error == EPERM
            || create_error == ENAMETOOLONG) {
            m_temporary_path.clear();
            m_route = OutputRoute::InPlace;
            descriptor = open_plainly(path);
        } else {
            m_temporary_path.clear();
        }
    }
    m_handle = descriptor == -1 ? closed_handle : intptr_t { descriptor };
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
        ssize_t written = ::write(descriptor_of(m_handle), data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return OutputWriteResult::Failed;
        data = data.subspan(static_cast<size_t>(written));
        if (m_early_sync)
            note_written(*m_early_sync, static_cast<uint64_t>(written));
    }
    return OutputWriteResult::Written;
}

OutputCommitResult OutputFile::commit()
{
    if (!is_open())
        return OutputCommitResult::Failed;
    int descriptor = descriptor_of(m_handle);
    m_handle = closed_handle;
    bool lost = m_early_sync && stop_early_sync(*m_early_sync) == EarlySyncOutcome::Lost;
    m_early_sync.reset();
    bool done = !lost && (m_route == OutputRoute::Direct || fsync(descriptor) == 0);
    done = close(descriptor) == 0 && done;
    if (m_route != OutputRoute::Temporary)
        return done ? OutputCommitResult::Committed : OutputCommitResult::Failed;

    done = done && rename(m_temporary_path.c_str(), m_target_path.c_str()) == 0;
    if (!done)
        unlink(m_temporary_path.c_str());
    remove_on_interrupt(nullptr);
    if (!done)
        return OutputCommitResult::Failed;
    // The rename is only safe once the directory that holds it is on disk.
    return sync_directory(m_target_path) ? OutputCommitResult::Committed
                                         : OutputCommitResult::Failed;
}

void OutputFile::abandon()
{
    if (!is_open())
        return;
    // The thread stops before the descriptor it syncs is closed.
    m_early_sync.reset();
    close(descriptor_of(m_handle));
    m_handle = closed_handle;
    if (m_route == OutputRoute::Temporary) {
        unlink(m_temporary_path.c_str());
        remove_on_interrupt(nullptr);
    }
}
