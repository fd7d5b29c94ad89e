// SPDX-License-Identifier: MIT
#include "system/posix/target_file.h"

#include "system/filesystem.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// A link into /proc, as /dev/stdout is, names an open descriptor: what it
// leads to is someone else's open file, not one to replace.
bool names_open_descriptor(std::string const& path)
{
    return path.starts_with("/proc/") || path.starts_with("/dev/fd/");
}

bool same_file(struct stat const& one, struct stat const& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The names of the extended attributes of `descriptor`'s file; false when
// they cannot be listed (none, where the file system has none).
bool attribute_names(int descriptor, std::vector<std::string>& names)
{
    names.clear();
    ssize_t size = flistxattr(descriptor, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    std::string list(static_cast<size_t>(size), '\0');
    size = flistxattr(descriptor, list.data(), list.size());
    if (size < 0)
        return false;
    list.resize(static_cast<size_t>(size));
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find('\0', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// Gives `to` the extended attributes of `from`, and only those. The access
// ACL is one of them, so the group bits (its mask) come with it.
bool copy_attributes(int from, int to)
{
    std::vector<std::string> names;
    std::vector<std::string> present;
    if (!attribute_names(from, names) || !attribute_names(to, present))
        return false;
    for (std::string const& name : present) {
        if (std::find(names.begin(), names.end(), name) == names.end()
            && fremovexattr(to, name.c_str()) != 0 && errno != ENODATA)
            return false;
    }
    std::string value;
    for (std::string const& name : names) {
        ssize_t size = fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<size_t>(size));
        size = fgetxattr(from, name.c_str(), value.data(), value.size());
        if (size < 0
            || fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(size), 0) != 0)
            return false;
    }
    return true;
}

}

int descriptor_of(File const& file)
{
    return file.is_open() ? static_cast<int>(file.native()) : AT_FDCWD;
}

LinkTarget final_target(std::string path)
{
    bool through_descriptor = names_open_descriptor(path);
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status { };
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        std::string link(static_cast<size_t>(status.st_size > 0 ? status.st_size : 4096), '\0');
        ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<size_t>(length) > link.size())
            break;
        link.resize(static_cast<size_t>(length));
        path = link.front() == '/' ? link : path.substr(0, file_name_start(path)) + link;
        through_descriptor = through_descriptor || names_open_descriptor(path);
    }
    return { path, through_descriptor };
}

std::string path_of_opened(std::string const& path, int descriptor, struct stat const& opened)
{
    struct stat named { };
    if (lstat(path.c_str(), &named) == 0 && same_file(named, opened))
        return path;
    std::string followed(4096, '\0');
    std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    ssize_t length = readlink(link.c_str(), followed.data(), followed.size());
    if (length <= 0 || static_cast<size_t>(length) >= followed.size())
        return {};
    followed.resize(static_cast<size_t>(length));
    if (lstat(followed.c_str(), &named) != 0 || !same_file(named, opened))
        return {};
    return followed;
}

std::string copy_owner_attributes_and_mode(int temporary, int target)
{
    struct stat existing { };
    if (fstat(target, &existing) != 0)
        return "its owner and group cannot be given to a new file";
    // Owner first: a change of owner may clear the set-id bits.
    if (fchown(temporary, existing.st_uid, existing.st_gid) != 0)
        return "its owner and group cannot be given to a new file";
    if (!copy_attributes(target, temporary))
        return "its extended attributes cannot be copied to a new file";
    if (fchmod(temporary, existing.st_mode & 07777) != 0)
        return "its mode cannot be given to a new file";
    return {};
}
