// SPDX-License-Identifier: MIT
#pragma once

#include "system/output_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// How the platform does each step of OutputFile's replacement (the order of
// the steps is OutputFile's).
//
// A temporary file is reached through its folder's handle, by its name
// alone, so that the length of the folder's path never matters. Where the
// platform has no such handle (or the folder can't be held), the folder is
// a closed File and every name is a whole path.

// What the output path leads to, opened for writing as a plain open would
// open it (links followed), but not emptied.
struct ExistingTarget {
    enum class Kind {
        // Nothing there.
        None,
        // A file reached through an open descriptor other than standard
        // output's (or, on Windows, one whose identity can't be read):
        // emptied (on POSIX) and written straight to.
        NotAFile,
        // Standard output, a pipe or a device: gets the list once it is
        // complete, written at its end.
        Stream,
        // A plain file that no path names (reached through a link the
        // system can't name again): written in place.
        Nameless,
        // A plain file, replaced.
        File,
    };
    Kind kind { Kind::None };
    // Open unless there is none.
    File file;
    // For a plain file: the path of the file to replace, links followed.
    std::string path;
    // Made by this open, through a link that led nowhere.
    bool created { false };
    // The file has other names (hard links), which a rename would not reach.
    bool other_names { false };
    // The permission a new file beside it may have, where the platform has
    // modes: no one may read it before it has the old one's.
    unsigned mode { 0 };
};
Status open_existing_target(std::string const& path, ExistingTarget& target);

// Makes the file at `path` as a plain open would, emptied.
Status create_plainly(std::string const& path, File& file);

// Readies the new file `temporary` to take the place of `target`: gives it
// what the target is (owner, group, extended attributes, mode) where the
// rename would not keep it, or lets go of the target where the rename opens
// it itself. Says why the list must go into the target instead, or nothing.
std::string prepare_replacement(File const& temporary, File& target);

// Opens the target at `path` again for the copy into it, when it was let go
// (see prepare_replacement); a failure where it is never let go.
Status reopen_target(std::string const& path, File& target);

// Syncs an output file on a thread of its own while the list is still being
// written (posix/early_sync.cc).
class EarlySync {
public:
    virtual ~EarlySync() = default;
    // Counts `count` more bytes written at the end of the file.
    virtual void note_written(uint64_t count) = 0;
    // Waits for the sync under way and ends it. A failure: an early sync
    // found written data lost, which the file's own sync would not see again.
    virtual Status stop() = 0;
};

// Follows the writes to `file`; null where the platform has no early sync.
std::unique_ptr<EarlySync> start_early_sync(File const& file);

// Holds `directory` ("" for the current one) for reaching files in it.
File open_folder(std::string const& directory);

// The system's folder for temporary files, with its separator at the end;
// empty when there is none.
std::string temporary_folder();

// Creates a file no one else has, open for reading and writing.
CreateAttempt create_new_file(
    File const& folder, std::string const& name, unsigned mode, File& file);

// Opens a file of `folder` for reading; a closed File when it can't be.
File open_for_reading(File const& folder, std::string const& name);

// A seed for temporary names that differs from run to run.
uint64_t temporary_name_seed();

// The characters a temporary name is made of.
std::string_view temporary_name_letters();

enum class RenameResult { Renamed, Refused, Failed };

// Puts the file `from` in place of `to`, both of `folder`. Refused: the file
// system lets no file be renamed over `to` (a mount point, another device, a
// sticky folder, a file held open), though it may be written; `reason` then
// says why.
RenameResult rename_over(
    File const& folder, std::string const& from, std::string const& to, std::string& reason);

// Makes a rename over `target` (a path), in `folder`, last across a crash.
Status make_rename_durable(File const& folder, std::string const& target);

void remove_file(File const& folder, std::string const& name);

// The steps of writing a finished list into an existing file.

// Waits until no other run copies into the same file, and keeps it so until
// `file` is closed.
Status lock_for_copy(File const& file);

// Grows the file from `size` to `new_size` bytes with the room on disk taken,
// so that writing it cannot run out of space; the bytes it held stay. On
// failure the file keeps its size.
Status reserve_size(File const& file, uint64_t size, uint64_t new_size);

// Cuts or grows the file to `size` bytes.
Status set_size(File const& file, uint64_t size);
