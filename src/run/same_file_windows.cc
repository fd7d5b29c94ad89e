// SPDX-License-Identifier: MIT
#include "run/same_file.h"

#include "textio/windows_path.h"

#include <optional>
#include <windows.h>

namespace {

// Decides whether two paths lead to one file by comparing three numbers that Windows keeps for it.
// Each path is looked up on its own, and a failed lookup leaves no identity to compare.
struct FileIdentity {
    DWORD volume_serial { 0 };
    DWORD index_high { 0 };
    DWORD index_low { 0 };
};

// The volume's serial number and the file's index on it.
std::optional<FileIdentity> identity_of(std::string const& path)
{
    std::wstring long_path = long_path_form(path);
    if (long_path.empty())
        return std::nullopt;
    auto information = file_information(long_path);
    if (!information)
        return std::nullopt;
    return FileIdentity { information->dwVolumeSerialNumber, information->nFileIndexHigh,
        information->nFileIndexLow };
}

}

bool is_same_file(std::string const& left, std::string const& right)
{
    auto left_identity = identity_of(left);
    auto right_identity = identity_of(right);
    // Both lookups must succeed before the fields are read, so two missing files don't count as
    // one. An index is unique only within its volume, hence the serial number.
    return left_identity && right_identity
        && left_identity->volume_serial == right_identity->volume_serial
        && left_identity->index_high == right_identity->index_high
        && left_identity->index_low == right_identity->index_low;
}
