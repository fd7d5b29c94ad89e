#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A plain file of a directory: a regular file, or a link to one.
struct ListedFile {
    std::string name;
    // Last write, in whole seconds since 1970-01-01 00:00:00 UTC.
    int64_t last_write_seconds { 0 };
};

enum class ListingResult { Listed, CannotOpen };

// Every plain file of `directory` ("" for the current one), in the order
// the system delivers them, names beginning with a dot included.
ListingResult list_plain_files(std::string const& directory, std::vector<ListedFile>& files);
