// SPDX-License-Identifier: MIT
#include "run/interrupts.h"

#include "textio/windows_path.h"

#include <atomic>
#include <windows.h>

namespace {

// The one piece of global state: the console control handler runs on a
// thread of its own and can reach nothing else. The lock lets an
// InterruptHold keep the handler waiting while a file is created and named.
std::atomic<char const*> file_to_remove { nullptr };
SRWLOCK hold_lock = SRWLOCK_INIT;

BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        AcquireSRWLockExclusive(&hold_lock);
        if (char const* path = file_to_remove.exchange(nullptr))
            DeleteFileW(long_path_form(path).c_str());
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

void remove_on_interrupt(char const* path) { file_to_remove.store(path); }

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
