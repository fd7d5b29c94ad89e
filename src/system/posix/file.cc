// SPDX-License-Identifier: MIT
#include "system/file.h"

#include "system/posix/target_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes all of `data` by `call` (a write at the position or at an offset),
// which is given what is left and how much went before it.
template <typename Call> Status write_all(std::span<char const> data, Call call)
{
    uint64_t done = 0;
    while (!data.empty()) {
        ssize_t written = call(data, done);
        // A signal came before any byte was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return Status::last_error(Operation::Write);
        // Nothing written and no error: looping on could go on forever, and errno says nothing
        // here, so the failure carries code 0.
        if (written == 0)
            return Status::failure(Operation::Write, 0);
        // A short write moves both on: if 4 of 10 bytes went out, 6 are left and done is 4, so
        // write_at() from offset 100 goes on at 104.
        data = data.subspan(static_cast<size_t>(written));
        done += static_cast<uint64_t>(written);
    }
    return {};
}

}

// Loops until the span is full, since one call may give less. A short count with a good status
// means the end of the file; after a failure the count still tells how many bytes came before it.
ReadCount File::read(std::span<char> into)
{
    ReadCount read;
    while (read.count < into.size()) {
        ssize_t count
            = ::read(descriptor_of(*this), into.data() + read.count, into.size() - read.count);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            read.status = Status::last_error(Operation::Read);
            break;
        }
        if (count == 0)
            break;
        read.count += static_cast<size_t>(count);
    }
    return read;
}

// Same rules as read(), but pread leaves the file's position alone, so it can be mixed with
// read().
ReadCount File::read_at(std::span<char> into, uint64_t offset)
{
    ReadCount read;
    while (read.count < into.size()) {
        ssize_t count = pread(descriptor_of(*this), into.data() + read.count,
            into.size() - read.count, static_cast<off_t>(offset + read.count));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            read.status = Status::last_error(Operation::Read);
            break;
        }
        if (count == 0)
            break;
        read.count += static_cast<size_t>(count);
    }
    return read;
}

Status File::write(std::span<char const> data)
{
    return write_all(data, [this](std::span<char const> left, uint64_t) {
        return ::write(descriptor_of(*this), left.data(), left.size());
    });
}

Status File::write_at(std::span<char const> data, uint64_t offset)
{
    return write_all(data, [this, offset](std::span<char const> left, uint64_t done) {
        return pwrite(
            descriptor_of(*this), left.data(), left.size(), static_cast<off_t>(offset + done));
    });
}

// The position stays where it was: unless the file is open for appending, a later write() there
// leaves a gap of zeros before it.
Status File::truncate()
{
    return ftruncate(descriptor_of(*this), 0) == 0 ? Status()
                                                   : Status::last_error(Operation::Write);
}

Status File::sync()
{
    return fsync(descriptor_of(*this)) == 0 ? Status() : Status::last_error(Operation::Sync);
}

Status File::close()
{
    if (!is_open())
        return {};
    int descriptor = descriptor_of(*this);
    // Marked closed before the call: even where close reports an error, Linux has already freed
    // the number, and a second close could hit another file.
    m_native = closed;
    return ::close(descriptor) == 0 ? Status() : Status::last_error(Operation::Close);
}

File open_for_reading(std::string const& path)
{
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return descriptor == -1 ? File() : File(descriptor);
}

std::optional<uint64_t> size_of(File const& file)
{
    struct stat status { };
    // A negative size would turn into a huge one in the unsigned cast.
    if (fstat(descriptor_of(file), &status) != 0 || status.st_size < 0)
        return std::nullopt;
    return static_cast<uint64_t>(status.st_size);
}

std::optional<int64_t> last_write_seconds(File const& file)
{
    struct stat status { };
    if (fstat(descriptor_of(file), &status) != 0)
        return std::nullopt;
    return int64_t { status.st_mtime };
}
