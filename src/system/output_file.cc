// SPDX-License-Identifier: MIT
#include "system/output_file.h"

#include "system/console_stream.h"
#include "system/filesystem.h"
#include "system/output_file_steps.h"
#include "system/process.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace {

uint64_t mixed(uint64_t value)
{
    value += 0x9e3779b97f4a7c15u;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9u;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebu;
    return value ^ (value >> 31);
}

// The next name to try for a temporary file of the file `name`: the name,
// the marker, then six letters drawn from `seed`. A long name gives up its
// end so that the whole fits the file systems' limit.
std::string temporary_name(std::string const& name, uint64_t& seed)
{
    std::string_view letters = temporary_name_letters();
    seed = mixed(seed);
    constexpr size_t added = sizeof temporary_name_marker - 1 + 6;
    std::string temporary = name.size() + added > longest_file_name
        ? name.substr(0, longest_file_name - added)
        : name;
    temporary += temporary_name_marker;
    for (int position = 0; position < 6; ++position)
        temporary += letters[(seed >> (position * 8)) % letters.size()];
    return temporary;
}

constexpr size_t copy_block_size = 256 * 1024;

// The length of the last line of the first `size` bytes of `file`, its line
// end included; 0 when no line end stands before it in the last 4 KiB.
uint64_t last_line_length(File& file, uint64_t size)
{
    char tail[4096];
    uint64_t start = size > sizeof tail ? size - sizeof tail : 0;
    ReadCount read = file.read_at(std::span(tail, size - start), start);
    if (!read.status.ok() || read.count < size - start || read.count < 2)
        return 0;
    std::string_view text(tail, read.count);
    size_t line_end = text.rfind('\n', text.size() - 2);
    return line_end == std::string_view::npos ? 0 : text.size() - line_end - 1;
}

// Copies the bytes from `begin` to `end` of `from` to the same place in `to`.
Status copy_range(File& from, File& to, uint64_t begin, uint64_t end, std::vector<char>& block)
{
    for (uint64_t offset = begin; offset < end;) {
        size_t wanted = static_cast<size_t>(std::min<uint64_t>(block.size(), end - offset));
        ReadCount read = from.read_at(std::span(block.data(), wanted), offset);
        if (!read.status.ok())
            return read.status;
        // The temporary file changed under the copy: what was copied is no list.
        if (read.count < wanted)
            return Status::failure(Operation::Read, 0);
        Status written = to.write_at(std::span<char const>(block.data(), wanted), offset);
        if (!written.ok())
            return written;
        offset += wanted;
    }
    return {};
}

}

bool output_is_stream(std::string const& path)
{
    return is_standard_output(path) || probe_for_writing(path) == WriteProbe::NotAFile;
}

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() { abandon(); }

CreateAttempt OutputFile::open_temporary(
    std::string const& directory, std::string const& name, unsigned mode)
{
    m_folder = open_folder(directory);
    // An interrupt waits until the file made is named for removal.
    InterruptHold hold;
    uint64_t seed = mixed(temporary_name_seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string file_name = temporary_name(name, seed);
        m_temporary_path = directory + file_name;
        m_temporary_name = m_folder.is_open() ? file_name : m_temporary_path;
        CreateAttempt created = create_new_file(m_folder, m_temporary_name, mode, m_file);
        if (created == CreateAttempt::NameTaken)
            continue;
        if (created == CreateAttempt::Created) {
            remove_on_interrupt(m_folder, m_temporary_name.c_str());
            return created;
        }
        m_temporary_path.clear();
        m_temporary_name.clear();
        (void)m_folder.close();
        return created;
    }
    m_temporary_path.clear();
    m_temporary_name.clear();
    (void)m_folder.close();
    return CreateAttempt::NameTaken;
}

// The whole replacement, in order: open() finds the target and opens the
// file the list is written to (beside it, in the temporary folder, the
// target itself, or a device); write() and overwrite_start() fill it;
// commit() syncs it, then renames it over the target or copies it back into
// the target; abandon() discards it.
Status OutputFile::open(std::string const& path)
{
    abandon();
    m_target_path = path;
    m_temporary_path.clear();
    m_temporary_name.clear();
    m_kept_temporary_path.clear();
    m_refused_temporary_folder.clear();
    m_in_place_reason.clear();
    m_copy_back = false;
    m_written = 0;
    m_holding_end = false;
    m_held.clear();
    m_route = OutputRoute::Temporary;
    Status opened = open_route(path);
    if (opened.ok() && m_route != OutputRoute::Direct && m_route != OutputRoute::Stream)
        m_early_sync = start_early_sync(m_file);
    return opened;
}

Status OutputFile::open_route(std::string const& path)
{
    ExistingTarget existing;
    Status found = open_existing_target(path, existing);
    m_created_target = existing.created;
    if (!found.ok())
        return found;
    m_target = std::move(existing.file);
    switch (existing.kind) {
    case ExistingTarget::Kind::None:
        return open_new(path, existing.mode);
    case ExistingTarget::Kind::NotAFile:
        m_route = OutputRoute::Direct;
        return write_into_target();
    case ExistingTarget::Kind::Stream:
        return open_for_stream(path);
    case ExistingTarget::Kind::Nameless:
        m_in_place_reason = "no path names the file it leads to";
        (void)m_target.truncate();
        m_route = OutputRoute::InPlace;
        return write_into_target();
    case ExistingTarget::Kind::File:
        break;
    }
    m_target_path = existing.path;
    Placement placement = Placement::Beside;
    Status opened = open_beside_target(existing.path, existing.mode, placement);
    // One in the temporary folder is copied into the target anyway.
    if (!opened.ok() || placement != Placement::Beside)
        return opened;
    if (existing.other_names)
        m_in_place_reason = "it has other names (hard links), which would keep the old list";
    else
        m_in_place_reason = prepare_replacement(m_file, m_target);
    m_copy_back = !m_in_place_reason.empty();
    return {};
}

Status OutputFile::open_new(std::string const& path, unsigned mode)
{
    size_t name_start = file_name_start(path);
    CreateAttempt created
        = open_temporary(path.substr(0, name_start), path.substr(name_start), mode);
    if (created == CreateAttempt::NotAllowed) {
        Status made = create_plainly(path, m_file);
        if (made.ok())
            m_route = OutputRoute::InPlace;
        return made;
    }
    return created == CreateAttempt::Created ? Status() : Status::last_error(Operation::Open);
}

Status OutputFile::write_into_target()
{
    m_file = std::move(m_target);
    return {};
}

Status OutputFile::open_for_stream(std::string const& path)
{
    m_stream = std::move(m_target);
    std::string folder = temporary_folder();
    std::string name = path.substr(file_name_start(path));
    if (!folder.empty()
        && open_temporary(folder, name.empty() ? "stream" : name, 0600) == CreateAttempt::Created) {
        m_route = OutputRoute::Stream;
        return {};
    }
    m_refused_temporary_folder = folder.empty() ? "the temporary folder" : folder;
    m_route = OutputRoute::Direct;
    m_file = std::move(m_stream);
    return {};
}

Status OutputFile::open_beside_target(
    std::string const& replaced, unsigned mode, Placement& placement)
{
    placement = Placement::Beside;
    size_t name_start = file_name_start(replaced);
    std::string name = replaced.substr(name_start);
    CreateAttempt created = open_temporary(replaced.substr(0, name_start), name, mode);
    if (created == CreateAttempt::NotAllowed) {
        std::string folder = temporary_folder();
        if (!folder.empty() && open_temporary(folder, name, mode) == CreateAttempt::Created) {
            placement = Placement::TemporaryFolder;
            m_copy_back = true;
            m_in_place_reason
                = "no temporary file can be made beside it, so the new list is made in " + folder
                + " first";
            return {};
        }
        Status emptied = m_target.truncate();
        if (!emptied.ok()) {
            abandon();
            return emptied;
        }
        m_route = OutputRoute::InPlace;
        placement = Placement::None;
        return write_into_target();
    }
    if (created != CreateAttempt::Created) {
        Status status = Status::last_error(Operation::Create);
        abandon();
        return status;
    }
    return {};
}

std::string OutputFile::pop_in_place_reason()
{
    std::string reason;
    reason.swap(m_in_place_reason);
    return reason;
}

Status OutputFile::commit()
{
    if (!is_open())
        return Status::failure(Operation::Sync, 0);
    if (Status released = release_held_end(); !released.ok()) {
        abandon();
        return released;
    }
    if (m_route == OutputRoute::Stream)
        return copy_to_stream();
    Status result = close_for_commit();
    if (m_route != OutputRoute::Temporary) {
        (void)m_target.close();
        return result;
    }

    // From the rename (or the copy) on, the status must tell what the path
    // holds: an interrupt waits for the end of the run.
    hold_interrupts_until_exit();
    bool renamed = false;
    if (result.ok() && !m_copy_back) {
        std::string refusal;
        std::string target_name = m_folder.is_open()
            ? m_target_path.substr(file_name_start(m_target_path))
            : m_target_path;
        RenameResult rename = rename_over(m_folder, m_temporary_name, target_name, refusal);
        renamed = rename == RenameResult::Renamed;
        if (rename == RenameResult::Refused) {
            m_in_place_reason = refusal;
            m_copy_back = true;
        } else if (!renamed) {
            result = Status::last_error(Operation::Rename);
        }
    }
    bool copy_began = false;
    if (result.ok() && m_copy_back)
        result = copy_into_target(copy_began);
    (void)m_target.close();
    (void)m_file.close();
    // Once the target is being overwritten, the temporary file may be the one
    // whole list left: it stays, and the caller names it.
    if (copy_began && !result.ok())
        m_kept_temporary_path = m_temporary_path;
    else if (!renamed)
        remove_file(m_folder, m_temporary_name);
    remove_nothing_on_interrupt();
    if (!result.ok()) {
        if (m_created_target && !renamed && !copy_began)
            remove_file(File(), m_target_path);
        return result;
    }
    return renamed ? make_rename_durable(m_folder, m_target_path) : result;
}

// As careful editors write a file in place: the complete list is already
// on disk in the temporary file; the room for it is taken before the first
// byte of the target is overwritten, and other runs wait meanwhile. The
// target ends with the list's last line (its end line) only once it is
// whole: it is first cut to the list's size without that line, and the
// line is written last.
Status OutputFile::copy_into_target(bool& began)
{
    began = false;
    Status status = m_target.is_open() ? Status() : reopen_target(m_target_path, m_target);
    if (!status.ok())
        return status;
    // Closed for a rename the file system then refused.
    if (!m_file.is_open())
        m_file = open_for_reading(m_folder, m_temporary_name);
    if (!m_file.is_open())
        return Status::last_error(Operation::Open);
    status = lock_for_copy(m_target);
    if (!status.ok())
        return status;
    // Measured under the lock: another run may have just changed it.
    std::optional<uint64_t> size = size_of(m_target);
    std::optional<uint64_t> new_size = size_of(m_file);
    if (!size || !new_size)
        return Status::last_error(Operation::Open);
    if (*new_size > *size)
        status = reserve_size(m_target, *size, *new_size);
    if (!status.ok())
        return status;
    uint64_t body = *new_size - last_line_length(m_file, *new_size);
    began = true;
    std::vector<char> block(copy_block_size);
    status = set_size(m_target, body);
    // The body's last block first: an old list exactly as long as the body
    // would otherwise still end with its own end line after the first write.
    uint64_t last_block = body > 0 ? (body - 1) / copy_block_size * copy_block_size : 0;
    if (status.ok())
        status = copy_range(m_file, m_target, last_block, body, block);
    if (status.ok())
        status = copy_range(m_file, m_target, 0, last_block, block);
    if (status.ok())
        status = copy_range(m_file, m_target, body, *new_size, block);
    if (status.ok())
        status = m_target.sync();
    Status closed = m_target.close();
    return status.ok() ? closed : status;
}

// A stream can't be written again or cut: it gets the list once, complete.
// Standard error's held-back text goes out ahead of each block, as the
// stream may keep the write waiting as long as it likes.
Status OutputFile::copy_to_stream()
{
    std::optional<uint64_t> size = size_of(m_file);
    Status status = size ? Status() : Status::last_error(Operation::Read);
    std::vector<char> block(size ? copy_block_size : 0);
    for (uint64_t offset = 0; status.ok() && offset < *size;) {
        size_t wanted = static_cast<size_t>(std::min<uint64_t>(block.size(), *size - offset));
        ReadCount read = m_file.read_at(std::span(block.data(), wanted), offset);
        status = read.status;
        if (status.ok() && read.count < wanted)
            status = Status::failure(Operation::Read, 0);
        send_held_back_errors();
        if (status.ok())
            status = m_stream.write(std::span<char const>(block.data(), wanted));
        offset += wanted;
    }
    (void)m_file.close();
    remove_file(m_folder, m_temporary_name);
    remove_nothing_on_interrupt();
    (void)m_folder.close();
    Status closed = m_stream.close();
    return status.ok() ? closed : status;
}

Status OutputFile::write(std::span<char const> data)
{
    if (!is_open())
        return Status::failure(Operation::Write, 0);
    if (!m_holding_end)
        return write_now(data);
    // The last bytes wait: the file must not end with the list's last line
    // while its start is still to be written.
    constexpr size_t held_size = 64;
    Status status;
    if (data.size() >= held_size) {
        status = write_now(m_held);
        if (status.ok())
            status = write_now(data.first(data.size() - held_size));
        m_held.assign(data.end() - held_size, data.end());
        return status;
    }
    m_held.append(data.begin(), data.end());
    if (m_held.size() > held_size) {
        status = write_now(std::span(m_held).first(m_held.size() - held_size));
        m_held.erase(0, m_held.size() - held_size);
    }
    return status;
}

Status OutputFile::write_now(std::span<char const> data)
{
    Status status = m_file.write(data);
    if (status.ok())
        m_written += data.size();
    if (status.ok() && m_early_sync)
        m_early_sync->note_written(data.size());
    return status;
}

void OutputFile::hold_end_until_start_is_written()
{
    m_holding_end = m_route == OutputRoute::Temporary || m_route == OutputRoute::Stream;
}

Status OutputFile::release_held_end()
{
    m_holding_end = false;
    if (m_held.empty())
        return {};
    Status status = write_now(m_held);
    m_held.clear();
    return status;
}

Status OutputFile::overwrite_start(std::span<char const> data)
{
    if (!is_open() || m_route == OutputRoute::Direct)
        return Status::failure(Operation::Write, 0);
    // A start that reaches into what is held back goes after it.
    Status status = data.size() > m_written ? release_held_end() : Status();
    if (status.ok())
        status = m_file.write_at(data, 0);
    return status.ok() ? release_held_end() : status;
}

void OutputFile::abandon()
{
    if (is_open()) {
        close_dropping();
        if (m_route == OutputRoute::Temporary || m_route == OutputRoute::Stream) {
            remove_file(m_folder, m_temporary_name);
            remove_nothing_on_interrupt();
        }
        if (m_created_target)
            remove_file(File(), m_target_path);
    }
    (void)m_target.close();
    (void)m_stream.close();
    (void)m_folder.close();
    m_created_target = false;
}

Status OutputFile::close_for_commit()
{
    Status lost = m_early_sync ? m_early_sync->stop() : Status();
    m_early_sync.reset();
    // The file's own sync would not see an early sync's failure again.
    Status status = !lost.ok() ? lost : m_route == OutputRoute::Direct ? Status() : m_file.sync();
    // The copy back reads through it; a rename the file system refuses
    // opens it again.
    if (m_route == OutputRoute::Temporary && m_copy_back)
        return status;
    Status closed = m_file.close();
    return status.ok() ? closed : status;
}

void OutputFile::close_dropping()
{
    // The thread stops before the descriptor it syncs is closed.
    m_early_sync.reset();
    (void)m_file.close();
}
