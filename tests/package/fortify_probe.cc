// SPDX-License-Identifier: MIT
// Built with the release flags of the program: a read into a stack buffer
// with a length known only at run time, which a fortified build must send
// through the checking form of read (__read_chk). The program's own calls
// all have lengths the compiler can prove, so it imports no such form.
#include <unistd.h>

int main(int argc, char**)
{
    char buffer[16];
    return static_cast<int>(read(0, buffer, static_cast<size_t>(argc) * 8));
}
