// SPDX-License-Identifier: MIT
#include "system/filesystem.h"

#include "system/windows/path.h"

#include <memory>
#include <optional>
#include <windows.h>

namespace {

struct SearchCloser {
    void operator()(HANDLE search) const { FindClose(search); }
};

// A link's own entry tells nothing of the file it names: open that file.
// Gives its last write, or none when the link names no file that opens.
std::optional<int64_t> link_target_stamp(std::wstring const& path)
{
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
    std::wstring prefix = long_path_form(directory.empty() ? std::string(".") : directory);
    if (prefix.empty())
        return Status::failure(Operation::List, ERROR_INVALID_NAME);
    if (prefix.back() != L'\\')
        prefix += L'\\';
    WIN32_FIND_DATAW entry {};
    HANDLE first = FindFirstFileW((prefix + L"*").c_str(), &entry);
    if (first == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? Status()
                                                      : Status::last_error(Operation::List);
    std::unique_ptr<void, SearchCloser> search(first);
    constexpr DWORD left_out
        = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    do {
        if (entry.dwFileAttributes & left_out)
            continue;
        std::string name = narrow_name(entry.cFileName);
        if (name.empty())
            name = narrow_name(entry.cAlternateFileName);
        if (name.empty() || !wanted(name))
            continue;
        int64_t last_write_seconds = unix_seconds_of(entry.ftLastWriteTime);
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
    if (target.starts_with(L"\\\\.\\"))
        return WriteProbe::NotAFile;
    DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return WriteProbe::Refused;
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
    bool on_disk = GetFileType(probe) == FILE_TYPE_DISK;
    CloseHandle(probe);
    return on_disk ? WriteProbe::ExistingFile : WriteProbe::NotAFile;
}
