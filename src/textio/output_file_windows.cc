#include "textio/output_file.h"

#include "run/interrupts.h"
#include "textio/windows_path.h"

#include <windows.h>

namespace {

HANDLE handle_of(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

uint64_t mixed(uint64_t value)
{
    value += 0x9e3779b97f4a7c15u;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9u;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebu;
    return value ^ (value >> 31);
}

// Others may read the file while it is written; the delete share lets an
// interrupt remove it while it is still open.
HANDLE create(std::wstring const& path, DWORD disposition)
{
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Creates a file no one else has, beside `target`. Gives the handle, or
// INVALID_HANDLE_VALUE with the system's last error set.
HANDLE create_temporary(std::string const& target, std::string& temporary_path)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    LARGE_INTEGER counter {};
    QueryPerformanceCounter(&counter);
    uint64_t seed = mixed(uint64_t { GetCurrentProcessId() } << 32
        ^ static_cast<uint64_t>(counter.QuadPart) ^ GetTickCount64());
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = mixed(seed);
        temporary_path = target + temporary_name_marker;
        for (int position = 0; position < 6; ++position)
            temporary_path += letters[(seed >> (position * 8)) % (sizeof letters - 1)];
        std::wstring path = long_path_form(temporary_path);
        if (path.empty()) {
            SetLastError(ERROR_INVALID_NAME);
            return INVALID_HANDLE_VALUE;
        }
        HANDLE handle = create(path, CREATE_NEW);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return handle;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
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

OutputFile::~OutputFile() { abandon(); }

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
        DWORD create_error = 0;
        {
            InterruptHold hold;
            handle = create_temporary(path, m_temporary_path);
            create_error = GetLastError();
            if (handle != INVALID_HANDLE_VALUE)
                remove_on_interrupt(m_temporary_path.c_str());
        }
        if (handle != INVALID_HANDLE_VALUE) {
            m_route = OutputRoute::Temporary;
        } else if (create_error == ERROR_ACCESS_DENIED) {
            m_temporary_path.clear();
            m_route = OutputRoute::InPlace;
            handle = create(target, CREATE_ALWAYS);
        } else {
            m_temporary_path.clear();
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

OutputCommitResult OutputFile::commit()
{
    if (!is_open())
        return OutputCommitResult::Failed;
    HANDLE handle = handle_of(m_handle);
    m_handle = closed_handle;
    bool done = m_route == OutputRoute::Direct || FlushFileBuffers(handle);
    done = CloseHandle(handle) && done;
    if (m_route != OutputRoute::Temporary)
        return done ? OutputCommitResult::Committed : OutputCommitResult::Failed;

    std::wstring temporary = long_path_form(m_temporary_path);
    // The write-through flag returns only once the rename is on disk.
    done = done
        && MoveFileExW(temporary.c_str(), long_path_form(m_target_path).c_str(),
            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!done)
        DeleteFileW(temporary.c_str());
    remove_on_interrupt(nullptr);
    return done ? OutputCommitResult::Committed : OutputCommitResult::Failed;
}

void OutputFile::abandon()
{
    if (!is_open())
        return;
    CloseHandle(handle_of(m_handle));
    m_handle = closed_handle;
    if (m_route == OutputRoute::Temporary) {
        DeleteFileW(long_path_form(m_temporary_path).c_str());
        remove_on_interrupt(nullptr);
    }
}
