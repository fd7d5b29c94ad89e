#include "textio/byte_stream.h"

#include <algorithm>
#include <cstring>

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
    size_t count = std::fread(into.data(), 1, into.size(), m_file.get());
    return { count, count < into.size() ? SourceState::Ended : SourceState::More };
}

BlockRead TextSource::read_block(std::span<char> into)
{
    size_t count = std::min(into.size(), m_text.size());
    if (count > 0)
        std::memcpy(into.data(), m_text.data(), count);
    m_text.remove_prefix(count);
    return { count, m_text.empty() ? SourceState::Ended : SourceState::More };
}

FileSink::FileSink(FileHandle file)
    : m_file(std::move(file))
{
    if (m_file)
        std::setvbuf(m_file.get(), nullptr, _IONBF, 0);
}

WriteResult FileSink::write_block(std::string_view bytes)
{
    if (!m_file || std::fwrite(bytes.data(), 1, bytes.size(), m_file.get()) != bytes.size())
        return WriteResult::Failed;
    return WriteResult::Written;
}

WriteResult FileSink::finish()
{
    if (!m_file)
        return WriteResult::Failed;
    bool flushed = std::fflush(m_file.get()) == 0;
    bool closed = std::fclose(m_file.release()) == 0;
    return flushed && closed ? WriteResult::Written : WriteResult::Failed;
}

WriteResult TextSink::write_block(std::string_view bytes)
{
    m_text.append(bytes);
    return WriteResult::Written;
}

FileHandle open_for_reading(std::string const& path)
{
    return FileHandle(std::fopen(path.c_str(), "rb"));
}

FileHandle open_for_writing(std::string const& path)
{
    return FileHandle(std::fopen(path.c_str(), "wb"));
}
