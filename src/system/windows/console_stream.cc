// SPDX-License-Identifier: MIT
#include "system/console_stream.h"

#include "system/windows/path.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

bool names_console_output(std::string const& path)
{
    for (char const* name : { "CON", "CON:", "CONOUT$", "\\\\.\\CON", "\\\\.\\CONOUT$" }) {
        if (lstrcmpiA(path.c_str(), name) == 0)
            return true;
    }
    return false;
}

}

void open_missing_standard_streams()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (_get_osfhandle(descriptor) >= 0)
            continue;
        int opened = _open("NUL", _O_RDWR | _O_BINARY);
        if (opened != -1 && opened != descriptor) {
            _dup2(opened, descriptor);
            _close(opened);
        }
    }
    // The console's own line end: in text mode each LF written to standard
    // output or standard error goes out as CR LF. List files are written
    // through their own handles and are not touched by this.
    _setmode(_fileno(stdout), _O_TEXT);
    _setmode(_fileno(stderr), _O_TEXT);
}

// Standard error is in text mode: the runtime writes each LF as CR LF.
void write_to_error_stream(char const* text, size_t size)
{
    while (size > 0) {
        unsigned chunk = size > 0x10000 ? 0x10000u : static_cast<unsigned>(size);
        int written = _write(2, text, chunk);
        if (written <= 0)
            return;
        text += written;
        size -= static_cast<size_t>(written);
    }
}

bool is_standard_output(std::string const& path)
{
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(1));
    if (handle == INVALID_HANDLE_VALUE || path.empty())
        return false;
    DWORD mode = 0;
    if (GetFileType(handle) == FILE_TYPE_CHAR)
        return GetConsoleMode(handle, &mode) && names_console_output(path);
    BY_HANDLE_FILE_INFORMATION standard_output {};
    if (GetFileType(handle) != FILE_TYPE_DISK
        || !GetFileInformationByHandle(handle, &standard_output))
        return false;
    std::wstring long_path = long_path_form(path);
    auto named = long_path.empty() ? std::nullopt : file_information(long_path);
    return named && named->dwVolumeSerialNumber == standard_output.dwVolumeSerialNumber
        && named->nFileIndexHigh == standard_output.nFileIndexHigh
        && named->nFileIndexLow == standard_output.nFileIndexLow;
}
