// SPDX-License-Identifier: MIT
#include "system/file.h"
#include "system/filesystem.h"
#include "system/memory.h"
#include "system/status.h"
#include "system/windows/path.h"

#include <malloc.h>
#include <memory>
#include <optional>
#include <windows.h>

namespace {

// Implements the Windows side of file access: File's transfers, folder listing, file identity, the
// write probe, path and name conversion, large memory blocks and system error texts. Paths come in
// as ANSI code page strings and pass through long_path_form() before a file is opened; names found
// in a folder go back through narrow_name(). Helpers report failure by an empty string or
// optional, which the callers turn into a Status, a refusal or a skipped entry. The system's last
// error belongs to the thread, so it is read right after the call that failed.
HANDLE handle_of(File const& file) { return reinterpret_cast<HANDLE>(file.native()); }

// Reads into all of `into`, at the position or at `offset`; less only at the
// end of the file.
ReadCount read_chunks(HANDLE handle, std::span<char> into, std::optional<uint64_t> offset)
{
    ReadCount read;
    while (read.count < into.size()) {
        size_t left = into.size() - read.count;
        // Capped at 1 GiB so that the count fits a DWORD; the loop asks again for the rest.
        DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        OVERLAPPED position {};
        // Computed anew in each round: with offset 100 and 40 bytes already read, the next request
        // starts at 140. The OVERLAPPED structure takes the low and high 32 bits apart.
        if (offset) {
            uint64_t at = *offset + read.count;
            position.Offset = static_cast<DWORD>(at);
            position.OffsetHigh = static_cast<DWORD>(at >> 32);
        }
        DWORD count = 0;
        if (!ReadFile(
                handle, into.data() + read.count, chunk, &count, offset ? &position : nullptr)) {
            // A broken pipe ends a sequential read normally but fails a positioned one. Bytes
            // gathered before a failure stay in read.count.
            DWORD error = GetLastError();
            // The far end of a pipe closed: the end of what there is to read.
            if (error != ERROR_HANDLE_EOF && (offset || error != ERROR_BROKEN_PIPE))
                read.status = Status::failure(Operation::Read, static_cast<int>(error));
            break;
        }
        // ReadFile succeeding with zero bytes marks the end of a file; going on would loop
        // forever.
        if (count == 0)
            break;
        read.count += count;
    }
    return read;
}

}

// The empty optional selects reading at the file pointer, which is not the same as offset 0.
ReadCount File::read(std::span<char> into) { return read_chunks(handle_of(*this), into, {}); }

// A positioned read moves the file pointer too; read_at's callers only read
// by position.
ReadCount File::read_at(std::span<char> into, uint64_t offset)
{
    return read_chunks(handle_of(*this), into, offset);
}

Status File::write(std::span<char const> data)
{
    while (!data.empty()) {
        DWORD chunk = data.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(data.size());
        DWORD written = 0;
        if (!WriteFile(handle_of(*this), data.data(), chunk, &written, nullptr))
            return Status::last_error(Operation::Write);
        // No progress and no system error: returned as a failure with code 0, since trying again
        // might never end.
        if (written == 0)
            return Status::failure(Operation::Write, 0);
        data = data.subspan(written);
    }
    return {};
}

// A positioned WriteFile would move the file pointer too: it is put back.
Status File::write_at(std::span<char const> data, uint64_t offset)
{
    // Checked first, as the size is cast to a DWORD for one WriteFile, and before the pointer is
    // touched.
    if (data.size() > 0x40000000)
        return Status::failure(Operation::Write, ERROR_INVALID_PARAMETER);
    HANDLE handle = handle_of(*this);
    LARGE_INTEGER end {};
    LARGE_INTEGER start {};
    start.QuadPart = static_cast<LONGLONG>(offset);
    // The first call only asks for the current position, kept in `end` for the way back; the
    // second goes to `offset`.
    if (!SetFilePointerEx(handle, LARGE_INTEGER {}, &end, FILE_CURRENT)
        || !SetFilePointerEx(handle, start, nullptr, FILE_BEGIN))
        return Status::last_error(Operation::Seek);
    DWORD written = 0;
    Status status
        = WriteFile(handle, data.data(), static_cast<DWORD>(data.size()), &written, nullptr)
        ? (written == data.size() ? Status() : Status::failure(Operation::Write, 0))
        : Status::last_error(Operation::Write);
    // Runs whether or not the write succeeded. The status keeps the earliest failure, so a failed
    // seek shows only after a good write.
    if (!SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && status.ok())
        status = Status::last_error(Operation::Seek);
    return status;
}

// A file just opened: its position, where the end is set, is its start.
Status File::rewind()
{
    LARGE_INTEGER start {};
    return SetFilePointerEx(handle_of(*this), start, nullptr, FILE_BEGIN)
        ? Status()
        : Status::last_error(Operation::Seek);
}

Status File::truncate()
{
    // SetEndOfFile cuts at the file pointer: what lies before it stays, and right after rewind()
    // the file becomes empty.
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
    // Forgotten before CloseHandle runs, so the same handle is never closed twice through this
    // File, even after a failure.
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

namespace {

// Search handles need FindClose, not CloseHandle, hence a deleter of their own.
struct SearchCloser {
    void operator()(HANDLE search) const { FindClose(search); }
};

// A link's own entry tells nothing of the file it names: open that file.
// Gives its last write, or none when the link names no file that opens.
std::optional<int64_t> link_target_stamp(std::wstring const& path)
{
    // file_information() opens without asking for the link itself, so the system follows it. A
    // link that leads to a folder gives none, like a broken one.
    auto information = file_information(path);
    if (!information || (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return unix_seconds_of(information->ftLastWriteTime);
}

}

// Hidden and system files are left out, as the system's own listings leave
// them out. A name the ANSI code page can't spell is listed by its short
// name when the volume keeps one.
Status list_plain_files(
    std::string const& directory, NameFilter const& wanted, std::vector<ListedFile>& files)
{
    // An empty directory means the current one. The prefix becomes an absolute path, and the
    // search pattern and link paths are built on it.
    std::wstring prefix = long_path_form(directory.empty() ? std::string(".") : directory);
    if (prefix.empty())
        return Status::failure(Operation::List, ERROR_INVALID_NAME);
    // A drive root such as "C:\" already ends in a backslash; other folders usually don't.
    if (prefix.back() != L'\\')
        prefix += L'\\';
    WIN32_FIND_DATAW entry {};
    HANDLE first = FindFirstFileW((prefix + L"*").c_str(), &entry);
    // No match at all is an empty listing, not a failure; `files` is left as it was.
    if (first == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? Status()
                                                      : Status::last_error(Operation::List);
    // Owns the search from here on, so every way out closes it. `first` stays in use as the plain
    // handle for FindNextFileW.
    std::unique_ptr<void, SearchCloser> search(first);
    constexpr DWORD left_out
        = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    // FindFirstFileW has already filled `entry`, so the body runs before the first step. A
    // `continue` goes to the loop's condition and so still moves on to the next entry.
    do {
        if (entry.dwFileAttributes & left_out)
            continue;
        std::string name = narrow_name(entry.cFileName);
        // An empty result means the long name can't be spelled. The short name may be empty as
        // well, and the entry is then skipped.
        if (name.empty())
            name = narrow_name(entry.cAlternateFileName);
        if (name.empty() || !wanted(name))
            continue;
        int64_t last_write_seconds = unix_seconds_of(entry.ftLastWriteTime);
        // Only entries that pass the filter get here, so files the caller doesn't want are never
        // opened.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            std::optional<int64_t> target_stamp = link_target_stamp(prefix + entry.cFileName);
            if (!target_stamp)
                continue;
            last_write_seconds = *target_stamp;
        }
        files.push_back({ std::move(name), last_write_seconds });
    } while (FindNextFileW(first, &entry));
    return {};
}

namespace {

// An index is unique only within its volume, so all three numbers must agree before two files
// count as one.
struct FileIdentity {
    DWORD volume_serial { 0 };
    DWORD index_high { 0 };
    DWORD index_low { 0 };
};

// The volume's serial number and the file's index on it.
std::optional<FileIdentity> identity_of(std::string const& path)
{
    std::wstring long_path = long_path_form(path);
    if (long_path.empty())
        return std::nullopt;
    auto information = file_information(long_path);
    if (!information)
        return std::nullopt;
    return FileIdentity { information->dwVolumeSerialNumber, information->nFileIndexHigh,
        information->nFileIndexLow };
}

}

bool is_same_file(std::string const& left, std::string const& right)
{
    // If either file can't be opened the answer is false, even for two equal paths: a file that
    // doesn't exist is not the same as itself here.
    auto left_identity = identity_of(left);
    auto right_identity = identity_of(right);
    return left_identity && right_identity
        && left_identity->volume_serial == right_identity->volume_serial
        && left_identity->index_high == right_identity->index_high
        && left_identity->index_low == right_identity->index_low;
}

WriteProbe probe_for_writing(std::string const& path)
{
    std::wstring target = long_path_form(path);
    if (target.empty())
        return WriteProbe::Refused;
    // long_path_form() leaves device paths in this form, NUL becoming "\\.\NUL" for example. They
    // are told apart here without being opened.
    if (target.starts_with(L"\\\\.\\"))
        return WriteProbe::NotAFile;
    DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        // Only a missing last part may become a new file. A missing folder gives a different error
        // and is refused.
        if (error != ERROR_FILE_NOT_FOUND)
            return WriteProbe::Refused;
        // The separator is kept in the folder's path: for "\\?\C:\new.txt" it is "\\?\C:\", the
        // root, where "\\?\C:" would not name a folder.
        size_t separator = target.find_last_of(L'\\');
        DWORD folder = separator == std::wstring::npos
            ? INVALID_FILE_ATTRIBUTES
            : GetFileAttributesW(target.substr(0, separator + 1).c_str());
        return folder != INVALID_FILE_ATTRIBUTES && (folder & FILE_ATTRIBUTE_DIRECTORY)
            ? WriteProbe::NewFile
            : WriteProbe::Refused;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return WriteProbe::Refused;
    // Asked as the run's open asks, through links, sharing everything: a
    // handle that writes nothing changes nothing.
    HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return WriteProbe::Refused;
    // The type must be read while the probe is open. A name without the device prefix can still
    // lead to something other than a disk file.
    bool on_disk = GetFileType(probe) == FILE_TYPE_DISK;
    CloseHandle(probe);
    return on_disk ? WriteProbe::ExistingFile : WriteProbe::NotAFile;
}

std::wstring widened(std::string_view path)
{
    // The conversion takes an int length and treats 0 as an error, so both limits are checked
    // here.
    if (path.empty() || path.size() > INT_MAX)
        return {};
    int size = static_cast<int>(path.size());
    // The first call only measures. As the size is given without a terminator, the count holds
    // none either and fits the string exactly.
    int length = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (length <= 0
        || MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), length) != length)
        return {};
    return wide;
}

int64_t unix_seconds_of(FILETIME time)
{
    // Widened before the shift, as moving a 32-bit value by 32 bits is undefined.
    uint64_t ticks = (uint64_t { time.dwHighDateTime } << 32) | time.dwLowDateTime;
    // FILETIME counts 100-nanosecond ticks from 1601. Dividing before subtracting rounds down on
    // both sides of 1970: half a second before it gives -1, not 0.
    return static_cast<int64_t>(ticks / ticks_per_second) - seconds_from_1601_to_1970;
}

std::wstring long_path_form(std::string_view path)
{
    std::wstring wide = widened(path);
    // A null inside the path would end it early at c_str(), and a different file would be opened.
    if (wide.empty() || wide.find(L'\0') != std::wstring::npos)
        return {};
    if (wide.starts_with(L"\\\\?\\"))
        return wide;
    // With no buffer the call returns the size including the terminator, with one the length
    // without it: for "C:\a" first 5, then 4.
    DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return {};
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    // A length that doesn't fit means the full path grew between the calls, as when the current
    // folder changed.
    if (length == 0 || length >= full.size())
        return {};
    full.resize(length);
    if (full.starts_with(L"\\\\.\\"))
        return full;
    // A network path has its own long form: "\\server\share\x" becomes "\\?\UNC\server\share\x".
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    // "C:\a" becomes "\\?\C:\a". The prefix lifts the usual length limit but also stops the system
    // resolving "." or "/", so the path had to be made full first.
    return L"\\\\?\\" + full;
}

std::string narrow_name(std::wstring_view name)
{
    if (name.empty() || name.size() > INT_MAX)
        return {};
    int size = static_cast<int>(name.size());
    BOOL lossy = FALSE;
    int length = WideCharToMultiByte(CP_ACP, 0, name.data(), size, nullptr, 0, nullptr, &lossy);
    // `lossy` is set when a character had to be replaced by the default one. Such a name would not
    // lead back to the file, so it counts as unspellable.
    if (length <= 0 || lossy)
        return {};
    std::string narrow(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, name.data(), size, narrow.data(), length, nullptr, &lossy)
            != length
        || lossy)
        return {};
    return narrow;
}

std::optional<BY_HANDLE_FILE_INFORMATION> file_information(std::wstring const& long_path)
{
    // No access rights are needed to read this information, so files that others have open can be
    // asked too. Backup semantics lets folders open as well.
    HANDLE opened
        = CreateFileW(long_path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information {};
    bool read = GetFileInformationByHandle(opened, &information);
    CloseHandle(opened);
    if (!read)
        return std::nullopt;
    return information;
}

HANDLE create_for_writing(std::wstring const& path, DWORD disposition)
{
    // While this handle is open others may read, rename or remove the file, but not open it for
    // writing. The caller's disposition decides whether an existing file is kept, replaced or
    // refused.
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void* allocate_large_block(size_t size)
{
    // Blocks smaller than the large alignment would waste memory on it, so they get 64 bytes.
    size_t alignment = size >= large_block_alignment ? large_block_alignment : 64;
    return _aligned_malloc(size, alignment);
}

// Blocks from _aligned_malloc must come back here, not to free(); a null block is ignored.
void release_large_block(void* block) { _aligned_free(block); }

Status Status::last_error(Operation operation)
{
    // The cast to int is undone in system_reason(), so codes survive the round trip.
    return failure(operation, static_cast<int>(GetLastError()));
}

std::string system_reason(int code)
{
    char text[512];
    // Inserts are ignored because no arguments are passed for placeholders such as %1. An unknown
    // code gives length 0 and so an empty text.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    // System messages end in CR LF; both are cut, one character at a time.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        --length;
    return std::string(text, length);
}
