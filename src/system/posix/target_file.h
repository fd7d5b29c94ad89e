// SPDX-License-Identifier: MIT
#pragma once

// What the output's target path leads to, and how a new file is made to look
// as the old one does (POSIX units only).

#include <string>
#include <sys/stat.h>

// Everything up to and including the last '/'; empty when there is none.
std::string directory_of(std::string const& path);

struct LinkTarget {
    std::string path;
    bool through_descriptor { false };
};

// The path a chain of symbolic links finally names, even when that file
// doesn't exist yet; the path itself when it is no link.
LinkTarget final_target(std::string path);

// The path of the file `descriptor` has open, as reached from `path`: the
// path itself, or through links the one the kernel followed them to. Empty
// when no path names that file.
std::string path_of_opened(std::string const& path, int descriptor, struct stat const& opened);

// Makes the new file at `temporary` look as `existing` does: owner, group,
// extended attributes (the ACL among them) and mode. Says why not, when
// anything cannot be kept.
std::string give_the_look_of(int temporary, int target, struct stat const& existing);
