// SPDX-License-Identifier: MIT
#pragma once

#include "system/file.h"
#include "system/output_file.h"
#include "textio/heap_buffer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Where a reader takes its bytes from, and where a writer puts them: small
// block interfaces, so that the line layer does not care whether a file or a
// text in memory is behind them.

enum class SourceState { More, Ended, Failed };

struct BlockRead {
    size_t count { 0 };
    SourceState state { SourceState::More };
    // With Failed: the system's error number.
    int error_number { 0 };
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Puts the next bytes at the start of `into`: as many as fit, fewer only
    // when the source ends or fails.
    virtual BlockRead read_block(std::span<char> into) = 0;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(FileHandle file);
    bool is_open() const { return m_file != nullptr; }
    BlockRead read_block(std::span<char> into) override;

private:
    FileHandle m_file;
};

class TextSource final : public ByteSource {
public:
    explicit TextSource(std::string_view text)
        : m_text(text)
    {
    }
    BlockRead read_block(std::span<char> into) override;

private:
    std::string_view m_text;
};

enum class WriteResult { Written, Failed };

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual WriteResult write_block(std::string_view bytes) = 0;
    // After the last block: everything stored for good, the sink closed.
    virtual WriteResult finish() = 0;
};

// Writes to an output file; committing it is left to its owner.
class OutputSink final : public ByteSink {
public:
    explicit OutputSink(OutputFile& file)
        : m_file(file)
    {
    }
    WriteResult write_block(std::string_view bytes) override;
    WriteResult finish() override { return WriteResult::Written; }

private:
    OutputFile& m_file;
};

class TextSink final : public ByteSink {
public:
    WriteResult write_block(std::string_view bytes) override;
    WriteResult finish() override { return WriteResult::Written; }
    std::string const& text() const { return m_text; }

private:
    std::string m_text;
};
