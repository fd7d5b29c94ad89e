// SPDX-License-Identifier: MIT
#include "system/windows/path.h"

#include <windows.h>

// Converts paths between the program's ANSI bytes and the UTF-16 that system calls take, and opens
// or queries files by them. long_path_form builds on widened, while narrow_name goes the other
// way. A failed conversion comes back as an empty string, so callers test for that before using
// the result.
std::wstring widened(std::string_view path)
{
    if (path.empty() || path.size() > INT_MAX)
        return {};
    int size = static_cast<int>(path.size());
    int length = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (length <= 0
        || MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), length) != length)
        return {};
    return wide;
}

int64_t unix_seconds_of(FILETIME time)
{
    // 116444736000000000 ticks make 11644473600 seconds, which gives 0, the start of 1970.
    uint64_t ticks = (uint64_t { time.dwHighDateTime } << 32) | time.dwLowDateTime;
    return static_cast<int64_t>(ticks / ticks_per_second) - seconds_from_1601_to_1970;
}

std::wstring long_path_form(std::string_view path)
{
    std::wstring wide = widened(path);
    // An embedded null would end the path early at c_str() and name a different file.
    if (wide.empty() || wide.find(L'\0') != std::wstring::npos)
        return {};
    if (wide.starts_with(L"\\\\?\\"))
        return wide;
    // This length counts the terminating null; the second call's does not, so a result that fills
    // the buffer means the path grew in between.
    DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return {};
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (length == 0 || length >= full.size())
        return {};
    full.resize(length);
    // Must come before the test for two backslashes, which would turn a device such as \\.\NUL
    // into a UNC path.
    if (full.starts_with(L"\\\\.\\"))
        return full;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string narrow_name(std::wstring_view name)
{
    if (name.empty() || name.size() > INT_MAX)
        return {};
    int size = static_cast<int>(name.size());
    BOOL lossy = FALSE;
    int length = WideCharToMultiByte(CP_ACP, 0, name.data(), size, nullptr, 0, nullptr, &lossy);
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
    // Backup semantics let a folder be opened too.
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
    // Without a write share, a second open for writing fails while this handle lives.
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}
