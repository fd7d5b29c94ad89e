// SPDX-License-Identifier: MIT
#pragma once

#include "system/file.h"
#include "system/status.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// How the list reaches its path.
enum class OutputRoute {
    // A new file, renamed over the target once complete; or, where a rename
    // would lose what the target is (its other names, its owner, a mount),
    // or where no file may be made beside it, copied into the target once
    // complete.
    Temporary,
    // The target itself, emptied and written (no temporary file could be
    // made beside it, or the file it reaches can't be told by its name).
    InPlace,
    // Not a regular file (a device, a pipe): written straight to it.
    Direct,
    // Standard output, a pipe or a device: the list is made in a temporary
    // file in the system's temporary folder and written to the stream
    // (through the descriptor the run was given, for standard output) once
    // complete.
    Stream,
};

// Creating a file no one else has: NameTaken when a file of that name is
// there already, NotAllowed when the folder lets no new file be made (for a
// temporary file beside the target, that sends it to the system's temporary
// folder).
enum class CreateAttempt { Created, NameTaken, NotAllowed, Failed };

// What syncs the file in the background while the list is still being
// written, where the platform has one (see output_file_steps.h).
class EarlySync;

// The output list file. Opened by one of the three routes; what is written
// only replaces the target's content when commit() succeeds. One that is
// neither committed nor abandoned is abandoned when destroyed, so the target
// keeps what it held (on the temporary route).
class OutputFile {
public:
    OutputFile();
    ~OutputFile();

    // Stays where it is: its temporary path is what an interrupt removes.
    OutputFile(OutputFile const&) = delete;
    OutputFile& operator=(OutputFile const&) = delete;

    Status open(std::string const& path);

    OutputRoute route() const { return m_route; }
    bool is_open() const { return m_file.is_open(); }

    // The file being written on the temporary route; empty otherwise.
    std::string const& temporary_path() const { return m_temporary_path; }

    // After a failed commit: the temporary file that holds the complete new
    // list and was kept because the target was already partly overwritten;
    // empty when the target still holds what it held.
    std::string const& kept_temporary_path() const { return m_kept_temporary_path; }

    // Why the list goes into the existing file instead of replacing it, once
    // after open() and once after commit() (a rename the file system refuses);
    // empty when there is nothing new to say. Reading it clears it.
    std::string pop_in_place_reason();

    // Writes all of `data`.
    Status write(std::span<char const> data);

    // For a start to be overwritten: from here on the last bytes written
    // wait in memory until overwrite_start() (or the commit), so that a
    // temporary file ends with the list's last line only once its start is
    // right. Nothing waits where the list is written into the target.
    void hold_end_until_start_is_written();

    // Writes `data` over the first bytes of what was written, before the
    // commit, then what waits; the end of the file stays where it is. Fails
    // on the direct route, whose file may not seek.
    Status overwrite_start(std::span<char const> data);

    // On the direct route to a stream that should have had a temporary file
    // first: the folder where none could be made. Empty otherwise.
    std::string const& refused_temporary_folder() const { return m_refused_temporary_folder; }

    // Makes the written text the target's content, safely on disk. On
    // failure the temporary file is removed, unless the target was already
    // being overwritten from it (see kept_temporary_path).
    Status commit();

    // Closes and, on the temporary route, removes the temporary file.
    void abandon();

private:
    // Where the temporary file went.
    enum class Placement { Beside, TemporaryFolder, None };

    // Chooses the route and opens the file the list is written to.
    Status open_route(std::string const& path);
    // Creates the temporary file in `directory`, named after the file
    // `name`, with no permission beyond `mode` where the platform has modes,
    // and names it for removal on an interrupt.
    CreateAttempt open_temporary(
        std::string const& directory, std::string const& name, unsigned mode);
    // No file at the path: the new list is made beside it and renamed there,
    // as a new file that a plain open would make.
    Status open_new(std::string const& path, unsigned mode);
    // Opens the temporary file beside `replaced`, the existing target held
    // open; where no file may be made there, in the system's temporary
    // folder, to be copied into the target; where none may be made there
    // either, the target is emptied and written in place.
    Status open_beside_target(std::string const& replaced, unsigned mode, Placement& placement);
    // The list goes straight into the target held open.
    Status write_into_target();
    // The list is made in the temporary folder for the stream held open;
    // written straight to it where no file can be made there.
    Status open_for_stream(std::string const& path);
    Status write_now(std::span<char const> data);
    // Writes what waits for the start (see hold_end_until_start_is_written).
    Status release_held_end();
    // Writes the finished temporary file to the stream and closes both.
    Status copy_to_stream();
    // Ends the writing: synced unless it is written straight to; closed
    // unless it is a temporary file that the copy back reads.
    Status close_for_commit();
    void close_dropping();
    // Writes the finished temporary file into the target in place, syncs and
    // closes the target. `began` tells whether the target was written to.
    Status copy_into_target(bool& began);

    File m_file;
    // The existing target, opened for writing before anything else is done,
    // kept for writing it in place; closed when the list is written straight
    // into it (then it is m_file) or there was none.
    File m_target;
    // The temporary file is written into the target at commit, not renamed.
    bool m_copy_back { false };
    // The target was made by this run (through a link that led nowhere): it
    // goes again when the list is not committed.
    bool m_created_target { false };
    std::string m_in_place_reason;
    OutputRoute m_route { OutputRoute::Temporary };
    std::string m_target_path;
    // The temporary file's folder, held open, and its name in it (see
    // output_file_steps.h); the whole path, shown to the user.
    File m_folder;
    std::string m_temporary_name;
    std::string m_temporary_path;
    std::string m_kept_temporary_path;
    std::string m_refused_temporary_folder;
    // The stream of the stream route, held open from open() to the commit.
    File m_stream;
    // The bytes written to m_file.
    uint64_t m_written { 0 };
    // The last bytes given to write() wait in m_held.
    bool m_holding_end { false };
    std::string m_held;
    // Null when none runs.
    std::unique_ptr<EarlySync> m_early_sync;
};

// The part every temporary file name carries behind the target's name, ahead
// of six random letters and digits: "points.4d" is written as
// "points.4d.vorlan-XXXXXX".
inline constexpr char temporary_name_marker[] = ".vorlan-";

// The longest file name (without its folder) the file systems take; a
// temporary name is shortened to fit it.
inline constexpr size_t longest_file_name = 255;

// Whether the output `path` is a stream: standard output (by its name or as
// the same file), a pipe, a socket or a device. A stream holds no list to
// compare with or to keep.
bool output_is_stream(std::string const& path);
