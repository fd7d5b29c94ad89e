// SPDX-License-Identifier: MIT
#include "textio/list_source.h"

ListSource::ListSource(std::string const& path, std::string const& member)
    : m_packed(!member.empty())
    , m_file(m_packed ? File() : open_for_reading(path))
{
    if (!m_packed)
        m_open = m_file.is_open();
    else
        m_open = m_zip.open_file(path).ok() && m_zip.open_member(member).ok();
}

ReadCount ListSource::read_block(std::span<char> into)
{
    return m_packed ? m_zip.read_block(into) : m_file.read_block(into);
}

Status ListSource::finish(std::span<char> scratch)
{
    return m_packed ? m_zip.read_to_end(scratch) : Status();
}

void ListSource::close()
{
    if (!m_packed)
        m_file.close();
}

std::string list_name(std::string const& path, std::string const& member)
{
    return member.empty() ? path : path + " (" + member + ")";
}
