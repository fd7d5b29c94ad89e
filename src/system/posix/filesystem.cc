// SPDX-License-Identifier: MIT
#include "system/filesystem.h"

#include <dirent.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

}

Status list_plain_files(
    std::string const& directory, NameFilter const& wanted, std::vector<ListedFile>& files)
{
    std::string prefix = directory.empty() ? std::string("./") : directory;
    if (prefix.back() != '/')
        prefix += '/';
    std::unique_ptr<DIR, DirectoryCloser> listing(opendir(prefix.c_str()));
    if (!listing)
        return Status::last_error(Operation::List);
    std::string path;
    while (dirent* entry = readdir(listing.get())) {
        if (!wanted(entry->d_name))
            continue;
        path.assign(prefix).append(entry->d_name);
        // stat follows a link to the file it names; the stamp's seconds are
        // read whole, for any date the file system holds.
        struct stat status { };
        if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        files.push_back({ entry->d_name, static_cast<int64_t>(status.st_mtim.tv_sec) });
    }
    return {};
}

bool is_same_file(std::string const& left, std::string const& right)
{
    std::error_code error;
    return std::filesystem::equivalent(left, right, error) && !error;
}
