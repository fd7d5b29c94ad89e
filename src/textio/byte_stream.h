// SPDX-License-Identifier: MIT
#pragma once

#include "system/file.h"
#include "system/output_file.h"
#include "textio/heap_buffer.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>

// Where a reader takes its bytes from, and where a writer puts them: small
// block interfaces, so that the line layer does not care whether a file or a
// text in memory is behind them.

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Puts the next bytes at the start of `into`: as many as fit, fewer only
    // when the source ends or fails.
    virtual ReadCount read_block(std::span<char> into) = 0;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(File file)
        : m_file(std::move(file))
    {
    }
    bool is_open() const { return m_file.is_open(); }
    ReadCount read_block(std::span<char> into) override;
    // Lets the file go once it has been read. Closing a file that was only
    // read loses nothing, so a failure is not reported.
    void close() { static_cast<void>(m_file.close()); }

private:
    File m_file;
};

class TextSource final : public ByteSource {
public:
    explicit TextSource(std::string_view text)
        : m_text(text)
    {
    }
    ReadCount read_block(std::span<char> into) override;

private:
    std::string_view m_text;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual Status write_block(std::string_view bytes) = 0;
    // After the last block: everything stored for good, the sink closed.
    virtual Status finish() = 0;
};

// Writes to an output file; committing it is left to its owner.
class OutputSink final : public ByteSink {
public:
    explicit OutputSink(OutputFile& file)
        : m_file(file)
    {
    }
    Status write_block(std::string_view bytes) override;
    Status finish() override { return {}; }

private:
    OutputFile& m_file;
};

class TextSink final : public ByteSink {
public:
    Status write_block(std::string_view bytes) override;
    Status finish() override { return {}; }
    std::string const& text() const { return m_text; }

private:
    std::string m_text;
};
