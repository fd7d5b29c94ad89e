// SPDX-License-Identifier: MIT
#include "system/filesystem.h"

#include "system/posix/target_file.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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

WriteProbe probe_for_writing(std::string const& path)
{
    if (path.empty())
        return WriteProbe::Refused;
    // The system's own answer for this process: modes, ACLs, a read-only
    // file system, an immutable file.
    auto writable = [](std::string const& name, int access_mode) {
        return faccessat(AT_FDCWD, name.c_str(), access_mode, AT_EACCESS) == 0;
    };
    struct stat status { };
    if (stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode) || !writable(path, W_OK))
            return WriteProbe::Refused;
        return S_ISREG(status.st_mode) ? WriteProbe::ExistingFile : WriteProbe::NotAFile;
    }
    if (errno != ENOENT)
        return WriteProbe::Refused;
    // Made where a link that leads nowhere points, or at the path itself; a
    // folder that is missing makes nothing.
    std::string followed = final_target(path).path;
    std::string folder = followed.substr(0, file_name_start(followed));
    char const* folder_name = folder.empty() ? "." : folder.c_str();
    struct stat folder_status { };
    if (stat(folder_name, &folder_status) != 0 || !S_ISDIR(folder_status.st_mode)
        || !writable(folder_name, W_OK | X_OK))
        return WriteProbe::Refused;
    return WriteProbe::NewFile;
}
