// SPDX-License-Identifier: MIT
#include "system/process.h"

#include "system/console_stream.h"
#include "system/windows/path.h"

#include <atomic>
#include <windows.h>

namespace {

// The one piece of global state: the console control handler runs on a
// thread of its own and can reach nothing else. The lock lets an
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
