// SPDX-License-Identifier: MIT
#include "textio/byte_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

HeapBuffer allocate_buffer(size_t size)
{
    // A missing buffer is no failure of the run: the caller says so and goes
    // on with a small one.
    try {
        return { std::make_unique_for_overwrite<char[]>(size), size, BufferResult::Allocated };
    } catch (std::bad_alloc const&) {
        return {};
    }
}

FileSource::FileSource(FileHandle file)
    : m_file(std::move(file))
{
    if (m_file)
        std::setvbuf(m_file.get(), nullptr, _IONBF, 0);
}

BlockRead FileSource::read_block(std::span<char> into)
{
    if (!m_file)
        return { 0, SourceState::Ended };
    errno = 0;
    size_t count = std::fread(into.data(), 1, into.size(), m_file.get());
    if (count == into.size())
        return { count, SourceState::More };
    if (std::ferror(m_file.get()))
        return { count, SourceState::Failed, errno != 0 ? errno : EIO };
    return { count, SourceState::Ended };
}

BlockRead TextSource::read_block(std::span<char> into)
{
    size_t count = std::min(into.size(), m_text.size());
    if (count > 0)
        std::memcpy(into.data(), m_text.data(), count);
    m_text.remove_prefix(count);
    return { count, m_text.empty() ? SourceState::Ended : SourceState::More };
}

WriteResult OutputSink::write_block(std::string_view bytes)
{
    if (!m_file.write(std::span<char const>(bytes.data(), bytes.size())).ok())
        return WriteResult::Failed;
    return WriteResult::Written;
}

WriteResult TextSink::write_block(std::string_view bytes)
{
    m_text.append(bytes);
    return WriteResult::Written;
}
