// SPDX-License-Identifier: MIT
#pragma once

#include "system/console_stream.h"
#include "system/status.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where progress and messages go. `out` and `error` write text as it is;
// `out_line` and `error_line` end a line with the console's own line end.
class Console {
public:
    virtual ~Console() = default;

    virtual void out(std::string_view text) = 0;
    virtual void error(std::string_view text) = 0;
    // Flushes standard output and tells whether all of it went out.
    virtual Status flush_checked() = 0;

    void out_line(std::string_view text);
    void error_line(std::string_view text);
    void flush() { static_cast<void>(flush_checked()); }

protected:
    Console() = default;
    Console(Console const&) = default;
    Console& operator=(Console const&) = default;
};

// The process's standard output and standard error. Standard output is
// fully buffered and only goes out when flushed. Standard error is held back
// as well, but always goes out before anything of standard output that is
// written after it, and when the console ends, so that both together read in
// the order they were written.
class StandardConsole final : public Console {
public:
    StandardConsole() = default;

    void out(std::string_view text) override;
    void error(std::string_view text) override;
    Status flush_checked() override;

private:
    HeldBackErrors m_errors;
};

// Sends everything, progress included, to the error stream of `console`:
// for a run whose list goes to standard output.
class ErrorStreamConsole final : public Console {
public:
    explicit ErrorStreamConsole(Console& console)
        : m_console(console)
    {
    }

    void out(std::string_view text) override { m_console.error(text); }
    void error(std::string_view text) override { m_console.error(text); }
    Status flush_checked() override { return m_console.flush_checked(); }

private:
    Console& m_console;
};

// Keeps what is written, in order, until it is sent on or dropped: for a
// pass whose messages may turn out to be of no use.
class RecordingConsole final : public Console {
public:
    RecordingConsole() = default;

    void out(std::string_view text) override { keep(Part::Out, text); }
    void error(std::string_view text) override { keep(Part::Error, text); }
    Status flush_checked() override
    {
        m_parts.push_back({ Part::Flush, 0 });
        return {};
    }

    // Writes what was kept to `console`, flushing where it was flushed.
    void send_to(Console& console) const;

private:
    // A run of text of one kind; a list may give a warning a boss, and each
    // message would otherwise be two parts.
    struct Part {
        enum Kind : uint8_t { Out, Error, Flush } kind;
        size_t length;
    };
    // The text in blocks that never move, so that what is kept is written
    // once, not copied again at each growth.
    static constexpr size_t block_size = 64 * 1024;
    void keep(Part::Kind kind, std::string_view text);

    std::vector<std::string> m_blocks;
    std::vector<Part> m_parts;
};
