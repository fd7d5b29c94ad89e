// SPDX-License-Identifier: MIT
#include "textio/output_file.h"

#include "run/interrupts.h"
#include "textio/output_file_platform.h"

namespace {

// Spreads small differences in `value` over all 64 bits, so that nearby seeds give unlike names.
// The arithmetic is unsigned and wraps by definition; equal inputs give equal results.
uint64_t mixed(uint64_t value)
{
    value += 0x9e3779b97f4a7c15u;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9u;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebu;
    return value ^ (value >> 31);
}

// The next name to try beside `target`: the target's name, the marker, then
// six letters drawn from `seed`.
std::string temporary_name(std::string const& target, uint64_t& seed)
{
    std::string_view letters = temporary_name_letters();
    // The new seed goes back to the caller, so the next attempt draws another name.
    seed = mixed(seed);
    std::string name = target + temporary_name_marker;
    // Each letter shifts the seed by 8 bits more, from 0 up to 40, and the remainder keeps the
    // index inside `letters`.
    for (int position = 0; position < 6; ++position)
        name += letters[(seed >> (position * 8)) % letters.size()];
    return name;
}

}

OutputFile::~OutputFile() { abandon(); }

TemporaryResult OutputFile::open_temporary(std::string const& target)
{
    // An interrupt waits until the file made is named for removal.
    InterruptHold hold;
    uint64_t seed = mixed(temporary_name_seed());
    // Only a taken name is worth another try; any other failure would meet the next name as well
    // and ends the search.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temporary_path = temporary_name(target, seed);
        intptr_t handle = closed_handle;
        CreateAttempt created = create_new_file(m_temporary_path, handle);
        if (created == CreateAttempt::NameTaken)
            continue;
        if (created == CreateAttempt::Created) {
            m_handle = handle;
            // Named only after the file was created here, so an interrupt cannot remove a file of
            // that name that was there before.
            remove_on_interrupt(m_temporary_path.c_str());
            return TemporaryResult::Created;
        }
        m_temporary_path.clear();
        return created == CreateAttempt::NotAllowed ? TemporaryResult::NotAllowed
                                                    : TemporaryResult::Failed;
    }
    m_temporary_path.clear();
    return TemporaryResult::Failed;
}

OutputCommitResult OutputFile::commit()
{
    if (!is_open())
        return OutputCommitResult::Failed;
    OutputCommitResult result = close_for_commit();
    // The other routes wrote to the target itself, so there is nothing to rename.
    if (m_route != OutputRoute::Temporary)
        return result;

    // The rename waits for a successful close; after a failure the target keeps its old content
    // and the temporary file is removed.
    if (result == OutputCommitResult::Committed)
        result = rename_over(m_temporary_path, m_target_path);
    if (result != OutputCommitResult::Committed)
        remove_file(m_temporary_path);
    remove_on_interrupt(nullptr);
    if (result != OutputCommitResult::Committed)
        return result;
    // A failure from here is reported although the target already has its new content.
    return make_rename_durable(m_target_path);
}

void OutputFile::abandon()
{
    if (!is_open())
        return;
    close_dropping();
    // On the other routes there is no temporary file, and what was written to the target stays.
    if (m_route == OutputRoute::Temporary) {
        remove_file(m_temporary_path);
        remove_on_interrupt(nullptr);
    }
}
