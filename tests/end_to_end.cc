// SPDX-License-Identifier: MIT
#include "end_to_end.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Runs the built program in a child process and checks what it prints, returns and leaves on disk.
// assert_case hands a row to run, which fills a new directory and goes through run_program and
// run_in to start_in, which forks, and finish, which waits and collects. start_in and finish share
// just the Started value: the process id and the paths of two capture files. Call finish once for
// each start, because it reaps the child and deletes those files. Two environment variables choose
// the binary and the command in front of it.
std::vector<std::string> wrapper_command()
{
    std::vector<std::string> words;
    char const* wrapper = std::getenv("VORLAN_TEST_WRAPPER");
    std::istringstream stream(wrapper ? wrapper : "");
    // Words are split at white space alone, so a quoted argument with a space in it would come out
    // as two words.
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

std::string plain_run_console(std::string const& input, std::string const& output,
    std::string const& announcements, std::string const& closing)
{
    return banner + "Input.....: " + input + "\nOutput....: " + output
        + "\n\nProcessing pointlist...\n" + announcements + "\n" + closing + "Finished.\n";
}

std::string nodelist_run_console(std::string const& nodelist, std::string const& region,
    std::string const& announcements, std::string const& closing)
{
    return banner + "Input.....: points.001\nOutput....: out.4d\nNodelist..: " + nodelist
        + "\nRegion....: " + region
        + "\n\nProcessing nodelist to get the nodes' names...\n\nProcessing pointlist...\n"
        + announcements + "\n" + closing + "Finished.\n";
}

bool runs_under_wrapper() { return !wrapper_command().empty(); }

std::string program_path()
{
    char const* binary = std::getenv("VORLAN_TEST_BINARY");
    // A variable that is set but empty counts as unset and falls back to the built-in path.
    return binary && *binary ? binary : VORLAN_BINARY;
}

bool windows_target() { return program_path().ends_with(".exe"); }

std::string console_text(std::string const& native)
{
    if (!windows_target())
        return native;
    std::string text;
    text.reserve(native.size());
    for (size_t position = 0; position < native.size(); ++position) {
        // A CR is skipped only if an LF follows; the bound keeps a CR in the last byte from
        // reading past the end.
        if (native[position] == '\r' && position + 1 < native.size()
            && native[position + 1] == '\n')
            ++position;
        text += native[position];
    }
    // Converting back must give the native bytes again. "a\r\nb\n" becomes "a\nb\n" and back
    // "a\r\nb\r\n", which differs, so the marker makes the caller's comparison fail instead of
    // hiding the bare LF.
    if (crlf(text) != native)
        return "[a console line end other than CR LF] " + native;
    return text;
}

fs::path console_out_path(fs::path const& directory, std::string const& tag)
{
    // The capture file lies beside the directory, so run doesn't list it among the program's
    // files. A trailing slash on directory would make filename() empty and put the file inside.
    return directory.parent_path() / (directory.filename().string() + "." + tag + ".out");
}

fs::path console_error_path(fs::path const& directory, std::string const& tag)
{
    return directory.parent_path() / (directory.filename().string() + "." + tag + ".error");
}

Started start_in(fs::path const& directory, Launch const& launch, std::string const& tag)
{
    Started started { -1, console_out_path(directory, tag), console_error_path(directory, tag) };
    std::vector<std::string> command = launch.prefix.empty() ? wrapper_command() : launch.prefix;
    // The command is complete before the fork, so launch.environment can't change which wrapper or
    // binary is picked.
    command.push_back(program_path());
    command.insert(command.end(), launch.arguments.begin(), launch.arguments.end());
    pid_t child = fork();
    if (child != 0) {
        started.pid = child;
        return started;
    }
    if (chdir(directory.c_str()) != 0)
        _exit(126);
    // The mask is set before the capture files are opened, so it narrows their mode 0644 as well
    // as that of files the program creates.
    umask(launch.umask_value);
    for (auto const& [name, value] : launch.environment)
        setenv(name.c_str(), value.c_str(), 1);
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    int out = launch.out_descriptor >= 0 ? launch.out_descriptor
                                         : open(started.out_path.c_str(), flags, 0644);
    int error = launch.error_descriptor >= 0 ? launch.error_descriptor
                                             : open(started.error_path.c_str(), flags, 0644);
    if (out < 0 || error < 0 || dup2(out, 1) < 0 || dup2(error, 2) < 0)
        _exit(126);
    // Closing comes after dup2, so a row can close descriptor 1 or 2 itself and start the program
    // without it.
    for (int descriptor : launch.closed_descriptors)
        close(descriptor);
    if (launch.file_size_limit > 0) {
        rlimit limit { launch.file_size_limit, launch.file_size_limit };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(126);
    }
    // The group must change first: once the user is no longer root, setgid would be refused.
    // Without root the request is passed over.
    if (launch.as_nobody && getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        _exit(126);
    std::vector<char*> argv;
    for (auto& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only if execvp fails. _exit leaves the test process's exit handlers and copied stdio
    // buffers alone; 127 tells this from a failed setup, 126.
    _exit(127);
}

RunResult finish(Started const& started)
{
    int wait_status = 0;
    struct rusage usage { };
    // A signal can interrupt the wait, so EINTR means wait again.
    while (wait4(started.pid, &wait_status, 0, &usage) < 0 && errno == EINTR) { }
    RunResult result;
    result.peak_kilobytes = usage.ru_maxrss;
    if (WIFEXITED(wait_status)) {
        result.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        result.signal = WTERMSIG(wait_status);
        // Same numbering as a shell: signal 9 gives status 137.
        result.status = 128 + result.signal;
    }
    result.native_out = read_file(started.out_path);
    result.native_error = read_file(started.error_path);
    result.out = console_text(result.native_out);
    result.error = console_text(result.native_error);
    fs::remove(started.out_path);
    fs::remove(started.error_path);
    return result;
}

RunResult run_in(fs::path const& directory, Launch const& launch)
{
    return finish(start_in(directory, launch));
}

RunResult run_program(fs::path const& directory, std::vector<std::string> const& arguments,
    std::vector<std::string> const& prefix, bool as_nobody)
{
    return run_in(directory, { .arguments = arguments, .as_nobody = as_nobody, .prefix = prefix });
}

std::unique_ptr<Run> run(std::vector<std::string> const& arguments, Files const& files)
{
    auto outcome = std::make_unique<Run>();
    for (auto const& [name, content] : files)
        write_file(outcome->directory.path() / name, content);
    outcome->result = run_program(outcome->directory.path(), arguments);
    for (auto const& entry : fs::recursive_directory_iterator(outcome->directory.path())) {
        if (entry.is_regular_file())
            outcome->files_after[fs::relative(entry.path(), outcome->directory.path()).string()]
                = read_file(entry.path());
    }
    return outcome;
}

void assert_case(Case const& row)
{
    SCOPED_TRACE(row.name);
    auto outcome = run(row.arguments, row.files);
    EXPECT_EQ(outcome->result.out, row.out);
    EXPECT_EQ(outcome->result.error, row.error);
    EXPECT_EQ(outcome->result.status, row.status);
    auto found = outcome->files_after.find(row.output_name);
    // A row with an output file needs exact content; one without needs the file to be absent,
    // unless the row itself put it there.
    if (row.output_file) {
        // ASSERT_NE leaves the function on failure, so the next line never dereferences end().
        ASSERT_NE(found, outcome->files_after.end()) << row.output_name << " was not written";
        EXPECT_EQ(found->second, *row.output_file);
    } else if (!row.files.contains(row.output_name)) {
        EXPECT_EQ(found, outcome->files_after.end()) << row.output_name << " was written";
    }
    for (auto const& [name, content] : row.files) {
        if (name != row.output_name) {
            // operator[] gives an empty string for a file that has gone, so a deleted input with
            // content shows up as changed.
            EXPECT_EQ(outcome->files_after[name], content) << name << " was changed";
        }
    }
}

Case refused(char const* name, std::vector<std::string> arguments, std::string error, Files files,
    std::string output_name)
{
    std::optional<std::string> output_file;
    // If the output name is already among the input files, its old content becomes the expected
    // content, so the row proves that the refused run left it alone. This must be read before
    // files is moved below.
    if (auto const found = files.find(output_name); found != files.end())
        output_file = found->second;
    return { .name = name,
        .arguments = std::move(arguments),
        .files = std::move(files),
        .out = banner,
        .error = std::move(error),
        .status = 1,
        .output_file = std::move(output_file),
        .output_name = std::move(output_name) };
}

std::string illegal_parameter(std::string const& argument)
{
    return "ERROR: illegal parameter '" + argument + "'\n";
}
