// SPDX-License-Identifier: MIT
#include "textio/console.h"

namespace {

// Standard output and standard error are text streams: where the system's
// line end is CR LF, the C library writes each LF as CR LF.
constexpr std::string_view line_end = "\n";

}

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
    m_errors.send();
    return flush_standard_output();
}

void RecordingConsole::send_to(Console& console) const
{
    size_t start = 0;
    for (Part const& part : m_parts) {
        std::string_view const text = std::string_view(m_text).substr(start, part.length);
        start += part.length;
        switch (part.kind) {
        case Part::Out:
            console.out(text);
            break;
        case Part::Error:
            console.error(text);
            break;
        case Part::Flush:
            console.flush();
            break;
        }
    }
}
