#include "run/same_file.h"

#include "textio/windows_path.h"

#include <memory>
#include <optional>
#include <windows.h>

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

struct FileIdentity {
    DWORD volume_serial { 0 };
    DWORD index_high { 0 };
    DWORD index_low { 0 };
};

// The volume's serial number and the file's index on it, read through a
// handle that asks for no access, so that a file others hold open is still
// recognised.
std::optional<FileIdentity> identity_of(std::string const& path)
{
    std::wstring long_path = long_path_form(path);
    if (long_path.empty())
        return std::nullopt;
    HANDLE opened
        = CreateFileW(long_path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::unique_ptr<void, HandleCloser> file(opened);
    BY_HANDLE_FILE_INFORMATION information {};
    if (!GetFileInformationByHandle(opened, &information))
        return std::nullopt;
    return FileIdentity { information.dwVolumeSerialNumber, information.nFileIndexHigh,
        information.nFileIndexLow };
}

}

bool is_same_file(std::string const& left, std::string const& right)
{
    auto left_identity = identity_of(left);
    auto right_identity = identity_of(right);
    return left_identity && right_identity
        && left_identity->volume_serial == right_identity->volume_serial
        && left_identity->index_high == right_identity->index_high
        && left_identity->index_low == right_identity->index_low;
}
