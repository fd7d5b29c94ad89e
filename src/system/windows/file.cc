// SPDX-License-Identifier: MIT
#include "system/file.h"
#include "system/windows/path.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

// Others may go on reading, writing or even removing the file while it is
// read.
FileHandle open_for_reading(std::string const& path)
{
    std::wstring long_path = long_path_form(path);
    if (long_path.empty())
        return {};
    HANDLE handle = CreateFileW(long_path.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor == -1) {
        CloseHandle(handle);
        return {};
    }
    std::FILE* file = _fdopen(descriptor, "rb");
    if (!file)
        _close(descriptor);
    return FileHandle(file);
}

std::optional<int64_t> last_write_seconds(std::FILE* file)
{
    FILETIME written {};
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || !GetFileTime(handle, nullptr, nullptr, &written))
        return std::nullopt;
    // FILETIME counts 100-nanosecond ticks from 1601-01-01 00:00:00 UTC.
    uint64_t ticks = (uint64_t { written.dwHighDateTime } << 32) | written.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000) - 11644473600;
}
