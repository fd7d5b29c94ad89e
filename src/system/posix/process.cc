// SPDX-License-Identifier: MIT
#include "system/process.h"
#include "system/console_stream.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Global because a signal handler can reach nothing else; the held-back
// messages of console_stream.cc are the other such piece.
std::atomic<char const*> file_to_remove { nullptr };
std::atomic<int> folder_of_file { AT_FDCWD };

// Every signal that ends the process by default and can be caught, but a
// broken pipe and a file grown too large, which become write errors.
constexpr int interrupt_signals[]
    = { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU };

void on_interrupt(int signal_number)
{
    send_held_back_errors();
    if (char const* name = file_to_remove.load())
        unlinkat(folder_of_file.load(), name, 0);
    // The handler was reset on entry, so this ends the process by the signal.
    raise(signal_number);
}

sigset_t interrupt_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : interrupt_signals)
        sigaddset(&set, signal_number);
    return set;
}

}

void install_interrupt_handling()
{
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);

    struct sigaction handler { };
    handler.sa_handler = on_interrupt;
    handler.sa_mask = interrupt_set();
    handler.sa_flags = SA_RESETHAND | SA_NODEFER | SA_RESTART;
    for (int signal_number : interrupt_signals) {
        struct sigaction previous { };
        // A signal that the starting process ignored stays ignored.
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signal_number, &handler, nullptr);
    }
}

void hold_interrupts_until_exit()
{
    sigset_t set = interrupt_set();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void remove_on_interrupt(File const& folder, char const* name)
{
    folder_of_file.store(folder.is_open() ? static_cast<int>(folder.native()) : AT_FDCWD);
    file_to_remove.store(name);
}

void remove_nothing_on_interrupt() { file_to_remove.store(nullptr); }

InterruptHold::InterruptHold()
{
    sigset_t set = interrupt_set();
    m_held = sigprocmask(SIG_BLOCK, &set, nullptr) == 0;
}

InterruptHold::~InterruptHold()
{
    if (!m_held)
        return;
    sigset_t set = interrupt_set();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void open_missing_standard_streams()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is the closed one. Close-on-exec marks
        // it as ours: no descriptor a process is started with carries it.
        int opened = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (opened != -1 && opened != descriptor) {
            dup2(opened, descriptor);
            fcntl(descriptor, F_SETFD, FD_CLOEXEC);
            close(opened);
        }
    }
}

bool standard_output_closed()
{
    int flags = fcntl(1, F_GETFD);
    return flags == -1 || (flags & FD_CLOEXEC) != 0;
}

void write_to_error_stream(char const* text, size_t size)
{
    while (size > 0) {
        ssize_t written = write(2, text, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        size -= static_cast<size_t>(written);
    }
}

bool is_standard_output(std::string const& path)
{
    if (path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1")
        return true;
    struct stat standard_output { };
    struct stat named { };
    return fstat(1, &standard_output) == 0 && stat(path.c_str(), &named) == 0
        && (S_ISREG(standard_output.st_mode) || S_ISFIFO(standard_output.st_mode)
            || S_ISSOCK(standard_output.st_mode))
        && standard_output.st_dev == named.st_dev && standard_output.st_ino == named.st_ino;
}

bool asks_for_help(std::string_view argument) { return argument == "--help"; }

// Quoted, so that the shell hands the patterns over unexpanded.
std::string_view usage_example()
{
    return "vorlan '-I:points.*' '-N:nodelist.*' -R:24 -O:points.4d";
}

std::string_view manual_location() { return "man vorlan"; }

// An install with its own prefix has no README in a fixed place; the manual
// goes wherever the program goes.
std::string_view problem_report_location() { return "the BUGS section of man vorlan"; }

size_t drive_prefix_length(std::string_view) { return 0; }
