// SPDX-License-Identifier: MIT
#include "system/console_stream.h"

#include "system/windows/path.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// FILE_ID_INFO of FileIdInfo, which the headers leave out for Windows 7.
struct FileIdInformation {
    ULONGLONG volume_serial;
    BYTE id[16];
};
constexpr auto file_id_info = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);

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
    std::wstring long_path = long_path_form(path);
    if (GetFileType(handle) != FILE_TYPE_DISK || long_path.empty())
        return false;
    // Asks for no access, so that a file others hold open is still seen.
    HANDLE named
        = CreateFileW(long_path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    // The file ID, which a handle that may only write still tells (where
    // GetFileInformationByHandle does not, as under wine). Windows 8 has
    // it; this build aims at Windows 7 as well, where the older call does.
    FileIdInformation standard_output {};
    FileIdInformation file {};
    bool same = false;
    if (GetFileInformationByHandleEx(handle, file_id_info, &standard_output, sizeof standard_output)
        && GetFileInformationByHandleEx(named, file_id_info, &file, sizeof file)) {
        // Wine gives a handle inherited from the host no volume serial; a
        // wrong match only sends the progress to standard error.
        same = (standard_output.volume_serial == file.volume_serial
                   || standard_output.volume_serial == 0)
            && std::memcmp(standard_output.id, file.id, sizeof file.id) == 0;
    } else {
        BY_HANDLE_FILE_INFORMATION output_information {};
        BY_HANDLE_FILE_INFORMATION file_information {};
        same = GetFileInformationByHandle(handle, &output_information)
            && GetFileInformationByHandle(named, &file_information)
            && output_information.dwVolumeSerialNumber == file_information.dwVolumeSerialNumber
            && output_information.nFileIndexHigh == file_information.nFileIndexHigh
            && output_information.nFileIndexLow == file_information.nFileIndexLow;
    }
    CloseHandle(named);
    return same;
}
