// SPDX-License-Identifier: MIT
#include "system/file.h"
#include "system/windows/path.h"

#include <windows.h>

namespace {

// Carries out File's reads, writes and closing on the Windows handle behind native(), and opens
// files for reading. Sequential transfers and positioned reads loop, as one call takes a DWORD
// count and may move fewer bytes than asked. Reads return the bytes gathered together with a
// Status, so data read before a failure is still counted. A positioned write is one call that
// restores the file pointer.
HANDLE handle_of(File const& file) { return reinterpret_cast<HANDLE>(file.native()); }

}

ReadCount File::read(std::span<char> into)
{
    ReadCount read;
    while (read.count < into.size()) {
        size_t left = into.size() - read.count;
        // A call asks for 1 GiB at most, which fits a DWORD: 2.5 GiB is read as 1, 1 and 0.5 GiB
        // when each call is met in full.
        DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD count = 0;
        if (!ReadFile(handle_of(*this), into.data() + read.count, chunk, &count, nullptr)) {
            DWORD error = GetLastError();
            // The far end of a pipe closed: the end of what there is to read.
            if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF)
                read.status = Status::failure(Operation::Read, static_cast<int>(error));
            break;
        }
        // Success with no bytes is the end of the data. A short count with an ok status therefore
        // means the end, not an error.
        if (count == 0)
            break;
        read.count += count;
    }
    return read;
}

// A positioned read moves the file pointer too; read_at's callers only read
// by position.
ReadCount File::read_at(std::span<char> into, uint64_t offset)
{
    ReadCount read;
    while (read.count < into.size()) {
        size_t left = into.size() - read.count;
        DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        uint64_t at = offset + read.count;
        OVERLAPPED position {};
        // The 64-bit offset goes in as two halves: 0x123456789 gives Offset 0x23456789 and
        // OffsetHigh 1.
        position.Offset = static_cast<DWORD>(at);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD count = 0;
        if (!ReadFile(handle_of(*this), into.data() + read.count, chunk, &count, &position)) {
            DWORD error = GetLastError();
            // Only the end of the file counts as a normal end here; a broken pipe, which read()
            // accepts, is a failure.
            if (error != ERROR_HANDLE_EOF)
                read.status = Status::failure(Operation::Read, static_cast<int>(error));
            break;
        }
        if (count == 0)
            break;
        read.count += count;
    }
    return read;
}

Status File::write(std::span<char const> data)
{
    while (!data.empty()) {
        DWORD chunk = data.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(data.size());
        DWORD written = 0;
        if (!WriteFile(handle_of(*this), data.data(), chunk, &written, nullptr))
            return Status::last_error(Operation::Write);
        // Without this a write that takes nothing would repeat forever. Code 0 says that the
        // system reported no error.
        if (written == 0)
            return Status::failure(Operation::Write, 0);
        data = data.subspan(written);
    }
    return {};
}

// A positioned WriteFile would move the file pointer too: it is put back.
Status File::write_at(std::span<char const> data, uint64_t offset)
{
    // The whole span goes out in a single WriteFile below, so its size must fit one call. A larger
    // one is refused before the pointer moves.
    if (data.size() > 0x40000000)
        return Status::failure(Operation::Write, ERROR_INVALID_PARAMETER);
    HANDLE handle = handle_of(*this);
    LARGE_INTEGER end {};
    LARGE_INTEGER start {};
    start.QuadPart = static_cast<LONGLONG>(offset);
    // Moving by zero from the current position changes nothing but reports that position in `end`.
    if (!SetFilePointerEx(handle, LARGE_INTEGER {}, &end, FILE_CURRENT)
        || !SetFilePointerEx(handle, start, nullptr, FILE_BEGIN))
        return Status::last_error(Operation::Seek);
    DWORD written = 0;
    Status status
        = WriteFile(handle, data.data(), static_cast<DWORD>(data.size()), &written, nullptr)
        ? (written == data.size() ? Status() : Status::failure(Operation::Write, 0))
        : Status::last_error(Operation::Write);
    // The pointer goes back even after a failed write, but a failure here never hides the write's
    // own.
    if (!SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && status.ok())
        status = Status::last_error(Operation::Seek);
    return status;
}

// A file just opened: its position, where the end is set, is its start.
Status File::truncate()
{
    return SetEndOfFile(handle_of(*this)) ? Status() : Status::last_error(Operation::Write);
}

Status File::sync()
{
    return FlushFileBuffers(handle_of(*this)) ? Status() : Status::last_error(Operation::Sync);
}

Status File::close()
{
    if (!is_open())
        return {};
    HANDLE handle = handle_of(*this);
    // Marked closed before the call, so a second close() does nothing even when CloseHandle fails.
    m_native = closed;
    return CloseHandle(handle) ? Status() : Status::last_error(Operation::Close);
}

// Others may go on reading, writing or even removing the file while it is
// read.
File open_for_reading(std::string const& path)
{
    std::wstring long_path = long_path_form(path);
    if (long_path.empty())
        return {};
    HANDLE handle = CreateFileW(long_path.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    return File(reinterpret_cast<File::Native>(handle));
}

std::optional<uint64_t> size_of(File const& file)
{
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(handle_of(file), &size) || size.QuadPart < 0)
        return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
}

std::optional<int64_t> last_write_seconds(File const& file)
{
    FILETIME written {};
    if (!GetFileTime(handle_of(file), nullptr, nullptr, &written))
        return std::nullopt;
    return unix_seconds_of(written);
}
