// SPDX-License-Identifier: MIT
#include "system/output_file.h"

#include "system/output_file_steps.h"
#include "system/windows/path.h"

#include <windows.h>

namespace {

File file_of(HANDLE handle) { return File(reinterpret_cast<File::Native>(handle)); }

// The existing file for writing, as a plain open would open it, without
// emptying it. Shared in every way: it only holds the file until the list is
// done, and must keep no one out, another run's replacement included.
HANDLE open_existing(std::wstring const& path)
{
    return CreateFileW(path.c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::wstring widened(std::string_view text)
{
    if (text.empty() || text.size() > 32767)
        return {};
    int size = static_cast<int>(text.size());
    std::wstring wide(text.size(), L'\0');
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), size);
    wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return wide;
}

// Whether the last parts of two paths, the files' own names, are the same
// name in any case.
bool same_name(std::string const& one, std::string const& other)
{
    std::wstring first = widened(std::string_view(one).substr(file_name_start(one)));
    std::wstring second = widened(std::string_view(other).substr(file_name_start(other)));
    return !first.empty() && first.size() == second.size()
        && CompareStringOrdinal(first.data(), static_cast<int>(first.size()), second.data(),
               static_cast<int>(second.size()), TRUE)
        == CSTR_EQUAL;
}

bool is_link(std::wstring const& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The path of the file `handle` has open, as the program holds paths; empty
// when the code page can't spell it.
std::string final_path(HANDLE handle)
{
    std::wstring path(32768, L'\0');
    DWORD length = GetFinalPathNameByHandleW(
        handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    if (path.starts_with(L"\\\\?\\UNC\\"))
        path = L"\\\\" + path.substr(8);
    else if (path.starts_with(L"\\\\?\\"))
        path = path.substr(4);
    return narrow_name(path);
}

}

Status OutputFile::open_target(std::string const& path)
{
    std::wstring target = long_path_form(path);
    if (target.empty())
        return Status::last_error(Operation::Open);

    if (target.starts_with(L"\\\\.\\")) {
        // A device such as NUL is written straight to.
        HANDLE device = create_for_writing(target, OPEN_EXISTING);
        if (device == INVALID_HANDLE_VALUE)
            return Status::last_error(Operation::Open);
        m_route = OutputRoute::Direct;
        m_file = file_of(device);
        return {};
    }
    // Opened as a plain open would, through links, but not emptied: a
    // read-only file, a folder or a file held without sharing says no here.
    HANDLE existing = open_existing(target);
    if (existing == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return Status::last_error(Operation::Open);
        size_t name_start = file_name_start(path);
        CreateAttempt created
            = open_temporary(path.substr(0, name_start), path.substr(name_start), 0);
        if (created == CreateAttempt::NotAllowed) {
            HANDLE made = create_for_writing(target, CREATE_ALWAYS);
            if (made == INVALID_HANDLE_VALUE)
                return Status::last_error(Operation::Open);
            m_route = OutputRoute::InPlace;
            m_file = file_of(made);
        } else if (created != CreateAttempt::Created) {
            return Status::last_error(Operation::Open);
        }
        return {};
    }
    m_target = file_of(existing);

    BY_HANDLE_FILE_INFORMATION information {};
    if (GetFileType(existing) != FILE_TYPE_DISK
        || !GetFileInformationByHandle(existing, &information)) {
        m_route = OutputRoute::Direct;
        return write_into_target();
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        // What Windows refuses to anyone; an administrator (or root under
        // wine) would be let through.
        abandon();
        return Status::last_error(Operation::Open);
    }
    std::string replaced = path;
    std::string followed = final_path(existing);
    if (is_link(target) || (!followed.empty() && !same_name(followed, path))) {
        // Reached through a link: the file it leads to is replaced and the
        // link stays. The path the system gives must name that same file.
        replaced = followed;
        auto named = replaced.empty() ? std::nullopt : file_information(long_path_form(replaced));
        if (!named || is_link(long_path_form(replaced))
            || named->dwVolumeSerialNumber != information.dwVolumeSerialNumber
            || named->nFileIndexHigh != information.nFileIndexHigh
            || named->nFileIndexLow != information.nFileIndexLow) {
            m_in_place_reason = "no path names the file it leads to";
            m_route = OutputRoute::InPlace;
            SetEndOfFile(existing);
            return write_into_target();
        }
    }
    m_target_path = replaced;
    Placement placement = Placement::Beside;
    Status opened = open_beside_target(replaced, 0, placement);
    if (!opened.ok() || placement != Placement::Beside)
        return opened;
    if (information.nNumberOfLinks > 1) {
        m_in_place_reason = "it has other names (hard links), which would keep the old list";
        m_copy_back = true;
    } else {
        // The replacement opens the file itself; this handle would only be
        // in its way.
        close_target();
    }
    return {};
}

Status OutputFile::write_into_target()
{
    m_file = std::move(m_target);
    return {};
}

void OutputFile::follow_write(size_t) { }

Status OutputFile::close_for_commit()
{
    File file = std::move(m_file);
    Status status = m_route == OutputRoute::Direct ? Status() : file.sync();
    Status closed = file.close();
    return status.ok() ? closed : status;
}

void OutputFile::close_dropping() { (void)m_file.close(); }

// The target's handle was let go at open() for the replacement, which opens
// the file itself; when the replacement is refused it is opened again.
Status OutputFile::target_for_copy()
{
    if (m_target.is_open())
        return {};
    HANDLE reopened = open_existing(long_path_form(m_target_path));
    if (reopened == INVALID_HANDLE_VALUE)
        return Status::last_error(Operation::Open);
    m_target = file_of(reopened);
    return {};
}

void OutputFile::close_target() { (void)m_target.close(); }
