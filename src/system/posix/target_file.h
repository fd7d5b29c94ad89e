// SPDX-License-Identifier: MIT
#pragma once

// What the output's target path leads to, and how a new file is made to look
// as the old one does (POSIX units only).

#include "system/file.h"

#include <string>
#include <sys/stat.h>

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

// Gives the new file `temporary` the owner, group, extended attributes (the
// ACL among them) and mode of `target`. Says why not, when anything cannot
// be kept.
std::string copy_owner_attributes_and_mode(int temporary, int target);

// The descriptor of an open file; of the current folder for a closed one.
int descriptor_of(File const& file);
