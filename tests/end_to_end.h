#pragma once

// Runs the built program in a temporary directory and compares standard
// output, standard error, the exit status and the written files byte for
// byte.

#include "list_text.h"
#include "scoped_temp_dir.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What every run prints or writes.
extern std::string const banner;
extern std::string const generated_by;
extern std::string const end_line;

// The console text of a pass over `input` into `output` without a nodelist.
std::string plain_run_console(std::string const& input = "points.001",
    std::string const& output = "out.4d", std::string const& announcements = "");

// The console text of a pass over points.001 into out.4d with a nodelist.
std::string nodelist_run_console(std::string const& nodelist = "nodelist.001",
    std::string const& region = "24", std::string const& announcements = "",
    std::string const& closing = "");

struct RunResult {
    std::string out;
    std::string error;
    int status { -1 };
    long peak_kilobytes { 0 };
};

// True when VORLAN_TEST_WRAPPER puts a command such as valgrind in front of
// every run.
bool runs_under_wrapper();

// Runs the program with `arguments` in `directory`; `prefix` may put a
// command such as a shell with limits in front of it.
RunResult run_program(std::filesystem::path const& directory,
    std::vector<std::string> const& arguments, std::vector<std::string> const& prefix = {},
    bool as_nobody = false);

using Files = std::map<std::string, std::string>;

// Writes `files` into a new temporary directory, runs the program there and
// gives the result with every file the directory holds afterwards.
struct Run {
    ScopedTempDir directory;
    RunResult result;
    Files files_after;
};

std::unique_ptr<Run> run(std::vector<std::string> const& arguments, Files const& files);

// One row of the table: the command, the files in the directory before, and
// everything expected after. An output file of `std::nullopt` must not exist.
struct Case {
    char const* name;
    std::vector<std::string> arguments;
    Files files;
    std::string out;
    std::string error;
    int status;
    std::optional<std::string> output_file;
    std::string output_name { "out.4d" };
};

void assert_case(Case const& row);
