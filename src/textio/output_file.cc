#include "textio/output_file.h"

#include "run/interrupts.h"
#include "textio/output_file_platform.h"

namespace {

uint64_t mixed(uint64_t value)
{
    value += 0x9e3779b97f4a7c15u;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9u;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebu;
    return value ^ (value >> 31);
}

}

TemporaryNames::TemporaryNames(std::string_view target, uint64_t seed, std::string_view letters)
    : m_target(target)
    , m_letters(letters)
    , m_seed(mixed(seed))
{
}

std::string TemporaryNames::next()
{
    m_seed = mixed(m_seed);
    std::string name = std::string(m_target) + temporary_name_marker;
    for (int position = 0; position < 6; ++position)
        name += m_letters[(m_seed >> (position * 8)) % m_letters.size()];
    return name;
}

OutputFile::~OutputFile() { abandon(); }

TemporaryResult OutputFile::open_temporary(std::string const& target)
{
    InterruptHold hold;
    intptr_t handle = closed_handle;
    TemporaryResult result = create_temporary(target, m_temporary_path, handle);
    if (result != TemporaryResult::Created) {
        m_temporary_path.clear();
        return result;
    }
    m_handle = handle;
    remove_on_interrupt(m_temporary_path.c_str());
    return result;
}

OutputCommitResult OutputFile::commit()
{
    if (!is_open())
        return OutputCommitResult::Failed;
    OutputCommitResult result = close_for_commit();
    if (m_route != OutputRoute::Temporary)
        return result;

    if (result == OutputCommitResult::Committed)
        result = rename_over(m_temporary_path, m_target_path);
    if (result != OutputCommitResult::Committed)
        remove_file(m_temporary_path);
    remove_on_interrupt(nullptr);
    if (result != OutputCommitResult::Committed)
        return result;
    return make_rename_durable(m_target_path);
}

void OutputFile::abandon()
{
    if (!is_open())
        return;
    close_dropping();
    if (m_route == OutputRoute::Temporary) {
        remove_file(m_temporary_path);
        remove_on_interrupt(nullptr);
    }
}
