// SPDX-License-Identifier: MIT
#include "system/output_file_steps.h"

#include "system/windows/path.h"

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

size_t file_name_start(std::string const& path)
{
    size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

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
    HANDLE created = create_for_writing(long_path, CREATE_NEW);
    if (created != INVALID_HANDLE_VALUE) {
        file = File(reinterpret_cast<File::Native>(created));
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
