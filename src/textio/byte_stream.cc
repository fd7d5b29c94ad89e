// SPDX-License-Identifier: MIT
#include "textio/byte_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

HeapBuffer allocate_buffer(size_t size)
{
    // A missing buffer is no failure of the run: the caller says so and goes
    // on with a small one.
    try {
        return { std::make_unique_for_overwrite<char[]>(size), size };
    } catch (std::bad_alloc const&) {
        return {};
    }
}

ReadCount FileSource::read_block(std::span<char> into)
{
    if (!m_file.is_open())
        return {};
    return m_file.read(into);
}

ReadCount TextSource::read_block(std::span<char> into)
{
    size_t count = std::min(into.size(), m_text.size());
    if (count > 0)
        std::memcpy(into.data(), m_text.data(), count);
    m_text.remove_prefix(count);
    return { count, {} };
}

Status OutputSink::write_block(std::string_view bytes)
{
    return m_file.write(std::span<char const>(bytes.data(), bytes.size()));
}

Status TextSink::write_block(std::string_view bytes)
{
    m_text.append(bytes);
    return {};
}
