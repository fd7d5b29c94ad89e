// SPDX-License-Identifier: MIT
#include "textio/output_file.h"

#include "textio/output_file_platform.h"
#include "textio/windows_path.h"

#include <windows.h>

namespace {

// Opens, writes, closes and renames output files through Win32. open() picks one of three routes:
// straight into a device, through a temporary file, or in place when no temporary may be created.
// write() and the closing methods then work on the one handle kept in m_handle as an integer,
// where closed_handle means none. Failures come back as result values, without the system's error
// code.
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
    // An empty path is left to open(), which reports it as CannotOpen.
    if (path.empty())
        return false;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return true;
    // Access 0 asks only to query the file, and sharing everything keeps this from clashing with
    // handles others hold.
    HANDLE handle = CreateFileW(path.c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    return !disk;
}

}

uint64_t temporary_name_seed()
{
    LARGE_INTEGER counter {};
    QueryPerformanceCounter(&counter);
    // The shift binds tighter than ^, so the process id fills the upper 32 bits: two processes
    // reading the same clock values still get different seeds.
    return uint64_t { GetCurrentProcessId() } << 32 ^ static_cast<uint64_t>(counter.QuadPart)
        ^ GetTickCount64();
}

// Names differ in case alone on no Windows file system.
std::string_view temporary_name_letters() { return "abcdefghijklmnopqrstuvwxyz0123456789"; }

size_t file_name_start(std::string const& path)
{
    // The colon counts too: in "C:list.txt" the name starts at 2. A path without separators gives
    // 0.
    size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

CreateAttempt create_new_file(std::string const& path, unsigned, intptr_t& handle)
{
    std::wstring long_path = long_path_form(path);
    if (long_path.empty())
        return CreateAttempt::Failed;
    // CREATE_NEW tests for the name and takes it in one step, so an existing file is never
    // truncated here.
    HANDLE created = create(long_path, CREATE_NEW);
    if (created != INVALID_HANDLE_VALUE) {
        handle = reinterpret_cast<intptr_t>(created);
        return CreateAttempt::Created;
    }
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS)
        return CreateAttempt::NameTaken;
    return error == ERROR_ACCESS_DENIED ? CreateAttempt::NotAllowed : CreateAttempt::Failed;
}

OutputOpenResult OutputFile::open(std::string const& path)
{
    // Runs first, while the paths still belong to the previous output.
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
        TemporaryResult created = open_temporary(path, 0);
        if (created == TemporaryResult::Created) {
            // open_temporary() left its handle in m_handle; it is copied so that the common ending
            // below stores it back.
            handle = handle_of(m_handle);
            m_route = OutputRoute::Temporary;
        } else if (created == TemporaryResult::NotAllowed) {
            m_route = OutputRoute::InPlace;
            // CREATE_ALWAYS empties an existing target at once, before the first write.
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
        // WriteFile counts in 32 bits, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        DWORD chunk = data.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(data.size());
        DWORD written = 0;
        // A write of 0 bytes counts as failure, or the loop would never end.
        if (!WriteFile(handle_of(m_handle), data.data(), chunk, &written, nullptr) || written == 0)
            return OutputWriteResult::Failed;
        data = data.subspan(written);
    }
    return OutputWriteResult::Written;
}

OutputCommitResult OutputFile::close_for_commit()
{
    HANDLE handle = handle_of(m_handle);
    // Marked closed before anything can fail, so the handle isn't closed twice.
    m_handle = closed_handle;
    bool done = m_route == OutputRoute::Direct || FlushFileBuffers(handle);
    // CloseHandle stands left of && so that it runs even after a failed flush.
    done = CloseHandle(handle) && done;
    return done ? OutputCommitResult::Committed : OutputCommitResult::Failed;
}

void OutputFile::close_dropping()
{
    CloseHandle(handle_of(m_handle));
    m_handle = closed_handle;
}

// Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy. The
// unnamed last parameter is left untouched.
RenameResult rename_over(std::string const& from, std::string const& to, std::string&)
{
    // The write-through flag returns only once the rename is on disk.
    bool moved = MoveFileExW(long_path_form(from).c_str(), long_path_form(to).c_str(),
        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    return moved ? RenameResult::Renamed : RenameResult::Failed;
}

OutputCommitResult OutputFile::copy_into_target() { return OutputCommitResult::Failed; }

void OutputFile::close_target()
{
    if (m_target_handle == closed_handle)
        return;
    CloseHandle(handle_of(m_target_handle));
    m_target_handle = closed_handle;
}

// Nothing is left to do: rename_over() already asks for write-through.
OutputCommitResult make_rename_durable(std::string const&) { return OutputCommitResult::Committed; }

void remove_file(std::string const& path) { DeleteFileW(long_path_form(path).c_str()); }
