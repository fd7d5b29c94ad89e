// SPDX-License-Identifier: MIT
#pragma once

#include "system/process.h"
#include "system/status.h"

#include <string>
#include <string_view>

// Opens the null device on each of standard input, output and error that is
// closed, so that no file the run opens can take its place and receive
// console text; on Windows it also sets the console streams to text mode, so
// that each LF goes out as CR LF. Call first thing, before any file is opened.
void open_missing_standard_streams();

// Whether `path` names what standard output is: /dev/stdout or /dev/fd/1, or
// the same file or pipe (on Windows also CON when standard output is the
// console). A device that is not named so, such as the null device, is not.
bool is_standard_output(std::string const& path);

// Whether the run was started with standard output closed (and the null
// device put in its place by open_missing_standard_streams).
bool standard_output_closed();

// Standard output, through the C library's stream and its buffer.
void write_standard_output(std::string_view text);
// Flushes standard output; a failure when not all of it went out.
Status flush_standard_output();

// Standard error's text held back until send() or the end, for a writer
// that wants it to go out in order with standard output. While one exists,
// send_held_back_errors() reaches its text; there is one per process.
// Against unbuffered writes: a run with 100,000 warnings in a third of the wall and CPU time.
class HeldBackErrors : Pinned {
public:
    HeldBackErrors();
    ~HeldBackErrors();

    // Holds `text` back; what cannot be held goes out at once, after what
    // is held already.
    void hold(std::string_view text);
    // Writes what is held back and not sent yet.
    void send();

private:
    // Tells send_held_back_errors() what is held back now.
    void publish();

    std::string m_text;
};

// Writes what is held back for standard error, and only what no one has
// sent yet. Safe in a signal handler: an interrupt or a write that may wait
// long calls it so that no message waits with it.
void send_held_back_errors();

// Writes `size` bytes to standard error as they are, without the C
// library's stream; safe in a signal handler (platform's unit).
void write_to_error_stream(char const* text, size_t size);
