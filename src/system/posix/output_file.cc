// SPDX-License-Identifier: MIT
#include "system/output_file.h"

#include "system/output_file_steps.h"
#include "system/posix/early_sync.h"
#include "system/posix/target_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int descriptor_of(File const& file) { return static_cast<int>(file.native()); }

int open_plainly(std::string const& path)
{
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
}

}

Status OutputFile::open_target(std::string const& path)
{
    if (path.empty())
        return Status::failure(Operation::Open, 0);

    // Opened as a plain open would, links followed by the kernel with its own
    // checks, but not emptied: whether the list may go there is the kernel's
    // to say, and the descriptor tells which file it is.
    int target = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat link_status { };
    if (target == -1 && errno == ENOENT && lstat(path.c_str(), &link_status) == 0
        && S_ISLNK(link_status.st_mode)) {
        // A link that leads nowhere: a plain open makes the file it names,
        // and fails, leaving the link, where that file's folder is missing.
        target = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
        if (target == -1)
            return Status::last_error(Operation::Open);
        m_created_target = true;
    }
    if (target == -1)
        return errno == ENOENT ? open_new(path) : Status::last_error(Operation::Open);
    m_target = File(target);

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
    Placement placement = Placement::Beside;
    Status opened = open_beside_target(replaced, existing.st_mode & 0600, placement);
    if (!opened.ok() || placement == Placement::None)
        return opened;
    // One in the temporary folder is copied into the target anyway.
    if (placement == Placement::Beside) {
        if (existing.st_nlink > 1)
            m_in_place_reason = "it has other names (hard links), which would keep the old list";
        else
            m_in_place_reason = give_the_look_of(descriptor_of(m_file), target, existing);
        m_copy_back = !m_in_place_reason.empty();
    }
    m_early_sync = follow_writes(descriptor_of(m_file));
    return {};
}

// No file at the path: the new list is made beside it and renamed there, as
// a new file that a plain open would make.
Status OutputFile::open_new(std::string const& path)
{
    size_t name_start = file_name_start(path);
    CreateAttempt created
        = open_temporary(path.substr(0, name_start), path.substr(name_start), 0666);
    if (created == CreateAttempt::NotAllowed) {
        int descriptor = open_plainly(path);
        if (descriptor == -1)
            return Status::last_error(Operation::Open);
        m_route = OutputRoute::InPlace;
        m_file = File(descriptor);
    } else if (created != CreateAttempt::Created) {
        return Status::last_error(Operation::Open);
    }
    m_early_sync = follow_writes(descriptor_of(m_file));
    return {};
}

Status OutputFile::write_into_target()
{
    m_file = std::move(m_target);
    if (m_route != OutputRoute::Direct)
        m_early_sync = follow_writes(descriptor_of(m_file));
    return {};
}

void OutputFile::follow_write(size_t count)
{
    if (m_early_sync)
        note_written(*m_early_sync, count);
}

Status OutputFile::close_for_commit()
{
    File file = std::move(m_file);
    Status lost = m_early_sync ? stop_early_sync(*m_early_sync) : Status();
    m_early_sync.reset();
    // The file's own sync would not see an early sync's failure again.
    Status status = !lost.ok() ? lost : m_route == OutputRoute::Direct ? Status() : file.sync();
    Status closed = file.close();
    return status.ok() ? closed : status;
}

void OutputFile::close_dropping()
{
    // The thread stops before the descriptor it syncs is closed.
    m_early_sync.reset();
    (void)m_file.close();
}

// Held open since open(), unless there was none to hold.
Status OutputFile::target_for_copy()
{
    return m_target.is_open() ? Status() : Status::failure(Operation::Open, 0);
}

void OutputFile::close_target() { (void)m_target.close(); }
