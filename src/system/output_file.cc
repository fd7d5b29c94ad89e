// SPDX-License-Identifier: MIT
#include "system/output_file.h"

#include "system/console_stream.h"
#include "system/output_file_steps.h"
#include "system/process.h"

#include <vector>

namespace {

uint64_t mixed(uint64_t value)
{
    value += 0x9e3779b97f4a7c15u;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9u;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebu;
    return value ^ (value >> 31);
}

// The next name to try beside `target`: the target's name, the marker, then
// six letters drawn from `seed`. A long name gives up its end so that the
// whole fits the file systems' limit.
std::string temporary_name(std::string const& target, uint64_t& seed)
{
    std::string_view letters = temporary_name_letters();
    seed = mixed(seed);
    constexpr size_t added = sizeof temporary_name_marker - 1 + 6;
    size_t name_start = file_name_start(target);
    std::string name = target.size() - name_start + added > longest_file_name
        ? target.substr(0, name_start + longest_file_name - added)
        : target;
    name += temporary_name_marker;
    for (int position = 0; position < 6; ++position)
        name += letters[(seed >> (position * 8)) % letters.size()];
    return name;
}

}

OutputFile::~OutputFile() { abandon(); }

CreateAttempt OutputFile::open_temporary(std::string const& target, unsigned mode)
{
    // An interrupt waits until the file made is named for removal.
    InterruptHold hold;
    uint64_t seed = mixed(temporary_name_seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temporary_path = temporary_name(target, seed);
        CreateAttempt created = create_new_file(m_temporary_path, mode, m_file);
        if (created == CreateAttempt::NameTaken)
            continue;
        if (created == CreateAttempt::Created)
            remove_on_interrupt(m_temporary_path.c_str());
        else
            m_temporary_path.clear();
        return created;
    }
    m_temporary_path.clear();
    return CreateAttempt::NameTaken;
}

Status OutputFile::open(std::string const& path)
{
    abandon();
    m_target_path = path;
    m_temporary_path.clear();
    m_in_place_reason.clear();
    m_copy_back = false;
    m_route = OutputRoute::Temporary;
    return open_target(path);
}

Status OutputFile::open_beside_target(std::string const& replaced, unsigned mode, bool& in_place)
{
    in_place = false;
    CreateAttempt created = open_temporary(replaced, mode);
    if (created == CreateAttempt::NotAllowed) {
        Status emptied = m_target.truncate();
        if (!emptied.ok()) {
            abandon();
            return emptied;
        }
        m_route = OutputRoute::InPlace;
        in_place = true;
        return write_into_target();
    }
    if (created != CreateAttempt::Created) {
        Status status = Status::last_error(Operation::Create);
        abandon();
        return status;
    }
    return {};
}

std::string OutputFile::take_in_place_reason()
{
    std::string reason;
    reason.swap(m_in_place_reason);
    return reason;
}

Status OutputFile::commit()
{
    if (!is_open())
        return Status::failure(Operation::Sync, 0);
    Status result = close_for_commit();
    if (m_route != OutputRoute::Temporary) {
        close_target();
        return result;
    }

    // From the rename (or the copy) on, the status must tell what the path
    // holds: an interrupt waits for the end of the run.
    hold_interrupts_until_exit();
    bool renamed = false;
    if (result.ok() && !m_copy_back) {
        std::string refusal;
        RenameResult rename = rename_over(m_temporary_path, m_target_path, refusal);
        renamed = rename == RenameResult::Renamed;
        if (rename == RenameResult::Refused) {
            m_in_place_reason = refusal;
            m_copy_back = true;
        } else if (!renamed) {
            result = Status::last_error(Operation::Rename);
        }
    }
    if (result.ok() && m_copy_back)
        result = copy_into_target();
    close_target();
    if (!renamed)
        remove_file(m_temporary_path);
    remove_on_interrupt(nullptr);
    if (!result.ok()) {
        if (m_created_target && !renamed)
            remove_file(m_target_path);
        return result;
    }
    return renamed ? make_rename_durable(m_target_path) : result;
}

Status OutputFile::copy_into_target()
{
    Status status = target_for_copy();
    if (!status.ok())
        return status;
    File source = open_for_reading(m_temporary_path);
    if (!source.is_open())
        return Status::last_error(Operation::Open);
    // The target was held open unwritten, so it is emptied from its start.
    status = m_target.truncate();
    std::vector<char> block(256 * 1024);
    while (status.ok()) {
        ReadCount read = source.read(block);
        status = read.status;
        if (status.ok() && read.count > 0)
            status = m_target.write(std::span<char const>(block.data(), read.count));
        if (read.count < block.size())
            break;
    }
    if (status.ok())
        status = m_target.sync();
    Status closed = m_target.close();
    return status.ok() ? closed : status;
}

Status OutputFile::write(std::span<char const> data)
{
    if (!is_open())
        return Status::failure(Operation::Write, 0);
    // A pipe or a device may keep the write waiting as long as it likes.
    if (m_route == OutputRoute::Direct)
        send_held_back_errors();
    Status status = m_file.write(data);
    if (status.ok())
        follow_write(data.size());
    return status;
}

Status OutputFile::overwrite_start(std::span<char const> data)
{
    if (!is_open() || m_route == OutputRoute::Direct)
        return Status::failure(Operation::Write, 0);
    return m_file.write_at(data, 0);
}

void OutputFile::abandon()
{
    if (is_open()) {
        close_dropping();
        if (m_route == OutputRoute::Temporary) {
            remove_file(m_temporary_path);
            remove_on_interrupt(nullptr);
        }
        if (m_created_target)
            remove_file(m_target_path);
    }
    close_target();
    m_created_target = false;
}
