// SPDX-License-Identifier: MIT
#include "system/file.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int descriptor_of(File const& file) { return static_cast<int>(file.native()); }

}

Status File::write(std::span<char const> data)
{
    while (!data.empty()) {
        ssize_t written = ::write(descriptor_of(*this), data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return Status::last_error(Operation::Write);
        if (written == 0)
            return Status::failure(Operation::Write, 0);
        data = data.subspan(static_cast<size_t>(written));
    }
    return {};
}

Status File::write_at(std::span<char const> data, uint64_t offset)
{
    while (!data.empty()) {
        ssize_t written
            = pwrite(descriptor_of(*this), data.data(), data.size(), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return Status::last_error(Operation::Write);
        if (written == 0)
            return Status::failure(Operation::Write, 0);
        data = data.subspan(static_cast<size_t>(written));
        offset += static_cast<uint64_t>(written);
    }
    return {};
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
    m_native = closed;
    return ::close(descriptor) == 0 ? Status() : Status::last_error(Operation::Close);
}

FileHandle open_for_reading(std::string const& path)
{
    return FileHandle(std::fopen(path.c_str(), "rb"));
}

std::optional<int64_t> last_write_seconds(std::FILE* file)
{
    struct stat status { };
    if (fstat(fileno(file), &status) != 0)
        return std::nullopt;
    return int64_t { status.st_mtime };
}
