// SPDX-License-Identifier: MIT
#include "textio/console.h"

#include <algorithm>

namespace {

// Standard output and standard error are text streams: where the system's
// line end is CR LF, the C library writes each LF as CR LF.
constexpr std::string_view line_end = "\n";

}

// Both line functions write the text and the line end as two calls of the virtual `out` or
// `error`, so a derived console sees two writes for one line.
void Console::out_line(std::string_view text)
{
    out(text);
    out(line_end);
}

void Console::error_line(std::string_view text)
{
    error(text);
    error(line_end);
}

void StandardConsole::out(std::string_view text)
{
    m_errors.send();
    write_standard_output(text);
}

void StandardConsole::error(std::string_view text) { m_errors.hold(text); }

Status StandardConsole::flush_checked()
{
    // What comes back is the status of standard output alone; the outcome of sending the held
    // errors doesn't enter it.
    m_errors.send();
    return flush_standard_output();
}

void RecordingConsole::keep(Part::Kind kind, std::string_view text)
{
    if (m_parts.empty() || m_parts.back().kind != kind)
        m_parts.push_back({ kind, 0 });
    // Text after a flush starts a part of its own, since Flush differs from both text kinds. An
    // empty text may add a part of length 0, for which send_to writes nothing.
    m_parts.back().length += text.size();
    while (!text.empty()) {
        if (m_blocks.empty() || m_blocks.back().size() == block_size) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(block_size);
        }
        std::string& block = m_blocks.back();
        // Blocks are filled to the last byte before a new one is begun. In an empty recording
        // 200,000 bytes fill three blocks of 65,536 and leave 3,392 in a fourth.
        size_t const taken = std::min(text.size(), block_size - block.size());
        block.append(text.substr(0, taken));
        text.remove_prefix(taken);
    }
}

void RecordingConsole::send_to(Console& console) const
{
    // Parts hold only lengths, so this position runs on from part to part, and a part may begin in
    // the middle of a block.
    size_t block = 0;
    size_t offset = 0;
    for (Part const& part : m_parts) {
        if (part.kind == Part::Flush) {
            console.flush();
            continue;
        }
        for (size_t left = part.length; left > 0;) {
            // `substr` stops at the block's end, so a part that crosses blocks goes out in several
            // calls. A block is only looked up while text is left, which keeps the index valid
            // after the last block is used up.
            std::string_view const text = std::string_view(m_blocks[block]).substr(offset, left);
            if (part.kind == Part::Out)
                console.out(text);
            else
                console.error(text);
            left -= text.size();
            offset += text.size();
            if (offset == m_blocks[block].size()) {
                ++block;
                offset = 0;
            }
        }
    }
}
