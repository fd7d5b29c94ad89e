// SPDX-License-Identifier: MIT
#pragma once

#include "system/file.h"

#include <cstddef>
#include <string_view>

// The base of an object that stands for a piece of the process's state (held
// signals, held-back console text) while it lives: a copy would undo that
// state twice, so there is none.
class Pinned {
public:
    Pinned(Pinned const&) = delete;
    Pinned& operator=(Pinned const&) = delete;

protected:
    Pinned() = default;
    ~Pinned() = default;
};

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

// What a user of this system types or expects without reading the manual.

// Whether `argument` asks for the usage text ("--help"; on Windows also
// "/?" and "-?").
bool asks_for_help(std::string_view argument);

// The usage text's example run, written as this system's shell wants it.
std::string_view usage_example();

// Where the manual is to be found.
std::string_view manual_location();

// Where the user reads more, and how to report a problem.
std::string_view problem_report_location();

// How many leading characters of a path name a drive without a directory
// ("C:" on Windows): they belong to the directory part. 0 elsewhere.
size_t drive_prefix_length(std::string_view path);
