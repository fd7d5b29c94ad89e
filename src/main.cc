#include "run/interrupts.h"
#include "run/run.h"
#include "run/standard_streams.h"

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
    int status;
    try {
        std::vector<std::string> arguments(argv, argv + argc);
        Console console = Console::standard();
        status = run(arguments, console);
    } catch (std::bad_alloc const&) {
        std::fputs("ABORT: Not enough heap space.\n", stderr);
        status = 1;
    }
    std::fflush(stdout);
    return status;
}
