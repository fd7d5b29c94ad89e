#include "textio/output_file.h"

#include "textio/output_file_platform.h"
#include "textio/windows_path.h"

#include <windows.h>

namespace {

HANDLE handle_of(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Others may read the file while it is written; the delete share lets an
// interrupt remove it while it is still open.
HANDLE create(std::wstring const& path, DWORD disposition)
{
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A folder, or a device or pipe, where a file would be renamed over it.
bool exists_but_is_no_disk_file(std::wstring const& path)
{
    if (path.empty())
        return false;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return true;
    HANDLE handle = CreateFileW(path.c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    return !disk;
}

}

TemporaryResult create_temporary(std::string const& target, std::string& path, intptr_t& handle)
{
    LARGE_INTEGER counter {};
    QueryPerformanceCounter(&counter);
    // Names differ in case alone on no Windows file system.
    TemporaryNames names(target,
        uint64_t { GetCurrentProcessId() } << 32 ^ static_cast<uint64_t>(counter.QuadPart)
            ^ GetTickCount64(),
        "abcdefghijklmnopqrstuvwxyz0123456789");
    for (int attempt = 0; attempt < TemporaryNames::attempts; ++attempt) {
        path = names.next();
        std::wstring long_path = long_path_form(path);
        if (long_path.empty())
            return TemporaryResult::Failed;
        HANDLE created = create(long_path, CREATE_NEW);
        if (created != INVALID_HANDLE_VALUE) {
            handle = reinterpret_cast<intptr_t>(created);
            return TemporaryResult::Created;
        }
        DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED)
            return TemporaryResult::NotAllowed;
        if (error != ERROR_FILE_EXISTS)
            return TemporaryResult::Failed;
    }
    return TemporaryResult::Failed;
}

OutputOpenResult OutputFile::open(std::string const& path)
{
    abandon();
    m_target_path = path;
    m_temporary_path.clear();
    std::wstring target = long_path_form(path);

    HANDLE handle = INVALID_HANDLE_VALUE;
    if (target.starts_with(L"\\\\.\\") || exists_but_is_no_disk_file(target)) {
        // A device such as NUL is written straight to; a folder can't be.
        m_route = OutputRoute::Direct;
        handle = create(target, OPEN_EXISTING);
    } else if (!target.empty()) {
        TemporaryResult created = open_temporary(path);
        if (created == TemporaryResult::Created) {
            handle = handle_of(m_handle);
            m_route = OutputRoute::Temporary;
        } else if (created == TemporaryResult::NotAllowed) {
            m_route = OutputRoute::InPlace;
            handle = create(target, CREATE_ALWAYS);
        }
    }
    m_handle = handle == INVALID_HANDLE_VALUE ? closed_handle : reinterpret_cast<intptr_t>(handle);
    m_open_result
        = handle == INVALID_HANDLE_VALUE ? OutputOpenResult::CannotOpen : OutputOpenResult::Opened;
    return m_open_result;
}

OutputWriteResult OutputFile::write(std::span<char const> data)
{
    if (!is_open())
        return OutputWriteResult::Failed;
    while (!data.empty()) {
        DWORD chunk = data.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(data.size());
        DWORD written = 0;
        if (!WriteFile(handle_of(m_handle), data.data(), chunk, &written, nullptr) || written == 0)
            return OutputWriteResult::Failed;
        data = data.subspan(written);
    }
    return OutputWriteResult::Written;
}

OutputCommitResult OutputFile::close_for_commit()
{
    HANDLE handle = handle_of(m_handle);
    m_handle = closed_handle;
    bool done = m_route == OutputRoute::Direct || FlushFileBuffers(handle);
    done = CloseHandle(handle) && done;
    return done ? OutputCommitResult::Committed : OutputCommitResult::Failed;
}

void OutputFile::close_dropping()
{
    CloseHandle(handle_of(m_handle));
    m_handle = closed_handle;
}

OutputCommitResult rename_over(std::string const& from, std::string const& to)
{
    // The write-through flag returns only once the rename is on disk.
    bool moved = MoveFileExW(long_path_form(from).c_str(), long_path_form(to).c_str(),
        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    return moved ? OutputCommitResult::Committed : OutputCommitResult::Failed;
}

OutputCommitResult make_rename_durable(std::string const&) { return OutputCommitResult::Committed; }

void remove_file(std::string const& path) { DeleteFileW(long_path_form(path).c_str()); }
