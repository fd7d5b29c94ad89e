// SPDX-License-Identifier: MIT
#pragma once

#include "system/file.h"
#include "system/pinned.h"

// Sets up what the run does on signals: a broken pipe is ignored (a failed
// console write must not end the run), so is a file grown beyond the size
// limit (the write fails instead), and every other signal that would end
// the process and can be caught (an interrupt, termination, hang-up, quit,
// the user signals, the timers, the CPU limit) writes the messages held back
// for standard error, removes the file named by remove_on_interrupt() and
// then ends the process as that signal would have.
void install_interrupt_handling();

// From here to the end of the process interrupts wait, and the process ends
// by its own status: the status then always tells what the output holds.
void hold_interrupts_until_exit();

// Names the file an interrupt removes: `name` in `folder` (a whole path when
// the folder is closed, see output_file_steps.h). Both must stay valid until
// replaced. Interrupts are held back while a file is created and named here
// (see InterruptHold).
void remove_on_interrupt(File const& folder, char const* name);
void remove_nothing_on_interrupt();

// While one of these lives, interrupts wait, so that a file can be created
// and named for removal as one step.
class InterruptHold : Pinned {
public:
    InterruptHold();
    ~InterruptHold();

private:
    bool m_held { false };
};
