// SPDX-License-Identifier: MIT
#include "textio/list_source.h"

// `m_packed` is declared before `m_file`, so it is set by the time the choice between an empty
// File and the plain file reads it.
ListSource::ListSource(std::string const& path, std::string const& member)
    : m_packed(!member.empty())
    , m_file(m_packed ? File() : open_for_reading(path))
{
    if (!m_packed)
        m_open = m_file.is_open();
    else
        m_open = m_zip.open_file(path).ok() && m_zip.open_member(member).ok();
}

// The source keeps only a pointer to a plain held file, while a packed one is read through
// `m_zip`. When `file` is closed, `m_open` stays false.
ListSource::ListSource(File& file, std::string const& member)
    : m_packed(!member.empty())
    , m_file(File())
{
    if (!file.is_open())
        return;
    if (m_packed) {
        m_open = m_zip.open(file).ok() && m_zip.open_member(member).ok();
    } else {
        m_held = &file;
        // An earlier step may have left the held file's position anywhere, so reading starts again
        // from the top.
        m_open = file.rewind().ok();
    }
}

ReadCount ListSource::read_block(std::span<char> into)
{
    if (m_packed)
        return m_zip.read_block(into);
    return m_held ? m_held->read(into) : m_file.read_block(into);
}

Status ListSource::finish(std::span<char> scratch)
{
    return m_packed ? m_zip.read_to_end(scratch) : Status();
}

void ListSource::close()
{
    // A file the run holds open stays open for its last look.
    if (!m_packed && !m_held)
        m_file.close();
}

HeldList hold_list(std::string const& path) { return hold_list(path, open_for_reading(path)); }

HeldList hold_list(std::string const& path, File file)
{
    // The last two fields start empty and are filled only for an open file, read through
    // `list.file` because `file` has been moved from.
    HeldList list { path, {}, std::move(file), {}, {} };
    if (list.file.is_open()) {
        list.size_at_open = size_of(list.file);
        list.stamp_at_open = last_write_seconds(list.file);
    }
    return list;
}

bool changed_since_open(HeldList const& list)
{
    // A list that could not be opened counts as unchanged.
    return list.file.is_open()
        && (size_of(list.file) != list.size_at_open
            || last_write_seconds(list.file) != list.stamp_at_open);
}

std::string list_name(std::string const& path, std::string const& member)
{
    return member.empty() ? path : path + " (" + member + ")";
}
