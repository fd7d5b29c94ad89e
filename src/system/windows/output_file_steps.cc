// SPDX-License-Identifier: MIT
#include "system/output_file_steps.h"

#include "system/console_stream.h"

#include "system/filesystem.h"

#include "system/windows/path.h"

#include <io.h>
#include <windows.h>

uint64_t temporary_name_seed()
{
    LARGE_INTEGER counter {};
    QueryPerformanceCounter(&counter);
    return uint64_t { GetCurrentProcessId() } << 32 ^ static_cast<uint64_t>(counter.QuadPart)
        ^ GetTickCount64();
}

// Names differ in case alone on no Windows file system.
std::string_view temporary_name_letters() { return "abcdefghijklmnopqrstuvwxyz0123456789"; }

namespace {

File file_of(HANDLE handle) { return File(reinterpret_cast<File::Native>(handle)); }

// The existing file for writing, as a plain open would open it, without
// emptying it. Shared in every way: it only holds the file until the list is
// done, and must keep no one out, another run's replacement included.
HANDLE open_existing(std::wstring const& path)
{
    return CreateFileW(path.c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Whether the last parts of two paths, the files' own names, are the same
// name in any case.
bool same_name(std::string const& one, std::string const& other)
{
    std::wstring first = widened(std::string_view(one).substr(file_name_start(one)));
    std::wstring second = widened(std::string_view(other).substr(file_name_start(other)));
    return !first.empty() && first.size() == second.size()
        && CompareStringOrdinal(first.data(), static_cast<int>(first.size()), second.data(),
               static_cast<int>(second.size()), TRUE)
        == CSTR_EQUAL;
}

bool is_link(std::wstring const& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The path of the file `handle` has open, as the program holds paths; empty
// when the code page can't spell it.
std::string final_path(HANDLE handle)
{
    std::wstring path(32768, L'\0');
    DWORD length = GetFinalPathNameByHandleW(
        handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    if (path.starts_with(L"\\\\?\\UNC\\"))
        path = L"\\\\" + path.substr(8);
    else if (path.starts_with(L"\\\\?\\"))
        path = path.substr(4);
    return narrow_name(path);
}

}

size_t file_name_start(std::string_view path)
{
    size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

Status open_existing_target(std::string const& path, ExistingTarget& target)
{
    if (is_standard_output(path)) {
        // Written through the handle the run was given, at its position:
        // opened again, the file would be emptied or its position lost.
        HANDLE standard = reinterpret_cast<HANDLE>(_get_osfhandle(1));
        HANDLE copy = INVALID_HANDLE_VALUE;
        if (standard == INVALID_HANDLE_VALUE
            || !DuplicateHandle(GetCurrentProcess(), standard, GetCurrentProcess(), &copy, 0, FALSE,
                DUPLICATE_SAME_ACCESS))
            return Status::last_error(Operation::Open);
        target.kind = ExistingTarget::Kind::Stream;
        target.file = file_of(copy);
        return {};
    }
    std::wstring long_path = long_path_form(path);
    if (long_path.empty())
        return Status::last_error(Operation::Open);

    if (long_path.starts_with(L"\\\\.\\")) {
        // A device such as NUL gets the list once it is complete.
        HANDLE device = create_for_writing(long_path, OPEN_EXISTING);
        if (device == INVALID_HANDLE_VALUE)
            return Status::last_error(Operation::Open);
        target.kind = ExistingTarget::Kind::Stream;
        target.file = file_of(device);
        return {};
    }
    // Opened as a plain open would, through links, but not emptied: a
    // read-only file, a folder or a file held without sharing says no here.
    HANDLE existing = open_existing(long_path);
    if (existing == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            return Status::last_error(Operation::Open);
        target.kind = ExistingTarget::Kind::None;
        return {};
    }
    target.file = file_of(existing);

    BY_HANDLE_FILE_INFORMATION information {};
    if (GetFileType(existing) != FILE_TYPE_DISK) {
        target.kind = ExistingTarget::Kind::Stream;
        return {};
    }
    if (!GetFileInformationByHandle(existing, &information)) {
        target.kind = ExistingTarget::Kind::NotAFile;
        return {};
    }
    // What Windows refuses to anyone; an administrator (or root under wine)
    // would be let through.
    if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        return Status::last_error(Operation::Open);
    std::string replaced = path;
    std::string followed = final_path(existing);
    if (is_link(long_path) || (!followed.empty() && !same_name(followed, path))) {
        // Reached through a link: the file it leads to is replaced and the
        // link stays. The path the system gives must name that same file.
        replaced = followed;
        auto named = replaced.empty() ? std::nullopt : file_information(long_path_form(replaced));
        if (!named || is_link(long_path_form(replaced))
            || named->dwVolumeSerialNumber != information.dwVolumeSerialNumber
            || named->nFileIndexHigh != information.nFileIndexHigh
            || named->nFileIndexLow != information.nFileIndexLow) {
            target.kind = ExistingTarget::Kind::Nameless;
            return {};
        }
    }
    target.kind = ExistingTarget::Kind::File;
    target.path = replaced;
    target.other_names = information.nNumberOfLinks > 1;
    return {};
}

Status create_plainly(std::string const& path, File& file)
{
    HANDLE made = create_for_writing(long_path_form(path), CREATE_ALWAYS);
    if (made == INVALID_HANDLE_VALUE)
        return Status::last_error(Operation::Open);
    file = file_of(made);
    return {};
}

// The replacement keeps what the file is (its ACL, its other streams, its
// attributes) and opens it itself: this handle would only be in its way.
std::string prepare_replacement(File const&, File& target)
{
    (void)target.close();
    return {};
}

// The target's handle was let go for the replacement; when the replacement
// is refused it is opened again.
Status reopen_target(std::string const& path, File& target)
{
    HANDLE reopened = open_existing(long_path_form(path));
    if (reopened == INVALID_HANDLE_VALUE)
        return Status::last_error(Operation::Open);
    target = file_of(reopened);
    return {};
}

// The file's own sync does it all.
std::unique_ptr<EarlySync> start_early_sync(File const&) { return nullptr; }

// Files are reached by their whole paths, in the long form that has no
// length limit of its own.
File open_folder(std::string const&) { return {}; }

std::string temporary_folder()
{
    std::wstring folder(MAX_PATH + 1, L'\0');
    DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0 || length >= folder.size())
        return {};
    folder.resize(length);
    return narrow_name(folder);
}

CreateAttempt create_new_file(File const&, std::string const& path, unsigned, File& file)
{
    std::wstring long_path = long_path_form(path);
    if (long_path.empty())
        return CreateAttempt::Failed;
    // Read as well: the copy into the target reads through this handle.
    HANDLE created = CreateFileW(long_path.c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE) {
        file = file_of(created);
        return CreateAttempt::Created;
    }
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS)
        return CreateAttempt::NameTaken;
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ? CreateAttempt::NotAllowed
                                                                        : CreateAttempt::Failed;
}

File open_for_reading(File const&, std::string const& path) { return open_for_reading(path); }

RenameResult rename_over(
    File const&, std::string const& from, std::string const& to, std::string& reason)
{
    std::wstring replacement = long_path_form(from);
    std::wstring replaced = long_path_form(to);
    // Another program's short look at the file (a virus scanner, an index,
    // another run's check) passes; a file held for longer is written in place.
    DWORD attributes = GetFileAttributesW(replaced.c_str());
    for (int attempt = 0; attempt < 40; ++attempt) {
        // Keeps the old file's ACL, its other streams and its attributes;
        // these are set again where the system's replacement drops them.
        if (ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr,
                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            if (attributes != INVALID_FILE_ATTRIBUTES
                && GetFileAttributesW(replaced.c_str()) != attributes)
                SetFileAttributesW(replaced.c_str(), attributes);
            return RenameResult::Renamed;
        }
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            // Nothing to replace (any more): the new file is only moved there.
            // The write-through flag returns only once the move is on disk.
            if (MoveFileExW(replacement.c_str(), replaced.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return RenameResult::Renamed;
            // Another run may be putting its own list there at this moment.
            error = GetLastError();
        }
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED
            && error != ERROR_UNABLE_TO_REMOVE_REPLACED
            && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT)
            return RenameResult::Failed;
        Sleep(25);
    }
    reason = "another program holds it open, so no file can be put in its place";
    return RenameResult::Refused;
}

Status make_rename_durable(File const&, std::string const&) { return Status(); }

void remove_file(File const&, std::string const& path)
{
    if (!path.empty())
        DeleteFileW(long_path_form(path).c_str());
}

namespace {

HANDLE handle_of(File const& file) { return reinterpret_cast<HANDLE>(file.native()); }

// Sets the end of the file at `size`; the position goes back to the start.
bool end_at(HANDLE handle, uint64_t size)
{
    LARGE_INTEGER end {};
    end.QuadPart = static_cast<LONGLONG>(size);
    bool set = SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
    return SetFilePointerEx(handle, LARGE_INTEGER {}, nullptr, FILE_BEGIN) && set;
}

}

// A lock on Windows keeps every other handle from the bytes it covers: one
// byte far beyond any list is locked, which only other runs ask for.
Status lock_for_copy(File const& file)
{
    OVERLAPPED far_byte {};
    far_byte.Offset = 0xFFFFFFFEu;
    far_byte.OffsetHigh = 0x7FFFFFFFu;
    return LockFileEx(handle_of(file), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &far_byte)
        ? Status()
        : Status::last_error(Operation::Write);
}

// An end set further out takes the room on disk up to it (not sparse).
Status reserve_size(File const& file, uint64_t size, uint64_t new_size)
{
    if (end_at(handle_of(file), new_size))
        return {};
    Status status = Status::last_error(Operation::Allocate);
    end_at(handle_of(file), size);
    return status;
}

Status set_size(File const& file, uint64_t size)
{
    return end_at(handle_of(file), size) ? Status() : Status::last_error(Operation::Write);
}
