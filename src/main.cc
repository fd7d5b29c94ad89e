// SPDX-License-Identifier: MIT
#include "run/run.h"
#include "system/console_stream.h"
#include "system/process.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    open_missing_standard_streams();
    install_interrupt_handling();
    static char output_buffer[65536];
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    int status = 1;
    // The large buffers and the name index report a full heap as their own
    // result; what can still throw here is a small allocation: the argument
    // copies, a path or a message text.
    try {
        std::vector<std::string> arguments(argv, argv + argc);
        StandardConsole console;
        RunResult result = run(arguments, console);
        status = result == RunResult::Finished ? 0 : result == RunResult::WouldDropEntries ? 2 : 1;
    } catch (std::bad_alloc const&) {
        std::fputs("ABORT: Not enough heap space.\n", stderr);
    }
    std::fflush(stdout);
    return status;
}
