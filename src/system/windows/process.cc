// SPDX-License-Identifier: MIT
#include "system/process.h"
#include "system/console_stream.h"
#include "system/windows/path.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// Global because the console control handler runs on a thread of its own
// and can reach nothing else; the held-back messages of console_stream.cc
// are the other such piece. The lock lets an
// InterruptHold keep the handler waiting while a file is created and named.
std::atomic<char const*> file_to_remove { nullptr };
SRWLOCK hold_lock = SRWLOCK_INIT;
// Set once the output may have been replaced: the run ends by itself.
std::atomic<bool> held_until_exit { false };

BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (held_until_exit.load()) {
            // The process ends when the run does, this thread with it.
            Sleep(INFINITE);
        }
        AcquireSRWLockExclusive(&hold_lock);
        if (char const* path = file_to_remove.exchange(nullptr))
            DeleteFileW(long_path_form(path).c_str());
        send_held_back_errors();
        if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
            // The status the system's own handler gives; the lock stays
            // taken, so no file is created any more.
            TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
        }
        ReleaseSRWLockExclusive(&hold_lock);
        break;
    default:
        break;
    }
    // Not handled: the next handler, the system's own, ends the process.
    return FALSE;
}

}

void install_interrupt_handling() { SetConsoleCtrlHandler(on_console_event, TRUE); }

void hold_interrupts_until_exit() { held_until_exit.store(true); }

// Files are named by their whole paths here (see output_file_steps.h).
void remove_on_interrupt(File const&, char const* path) { file_to_remove.store(path); }

void remove_nothing_on_interrupt() { file_to_remove.store(nullptr); }

InterruptHold::InterruptHold()
{
    AcquireSRWLockExclusive(&hold_lock);
    m_held = true;
}

InterruptHold::~InterruptHold()
{
    if (m_held)
        ReleaseSRWLockExclusive(&hold_lock);
}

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

// The null device put in its place is not told apart from one the run was
// given.
bool standard_output_closed() { return false; }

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

bool asks_for_help(std::string_view argument)
{
    return argument == "--help" || argument == "/?" || argument == "-?";
}

std::string_view usage_example() { return "vorlan -I:points.* -N:nodelist.* -R:24 -O:points.4d"; }

std::string_view manual_location() { return "vorlan.txt beside vorlan.exe"; }

std::string_view problem_report_location() { return "README.txt beside vorlan.exe"; }

size_t drive_prefix_length(std::string_view path)
{
    bool letter = !path.empty()
        && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return letter && path.size() >= 2 && path[1] == ':' ? 2 : 0;
}
