#include "textio/console.h"

Console Console::standard()
{
    Console console;
    console.m_captured = false;
    return console;
}

Console Console::captured() { return Console {}; }

void Console::out(std::string_view text)
{
    if (m_captured) {
        m_out_text.append(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void Console::error(std::string_view text)
{
    if (m_captured) {
        m_error_text.append(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void Console::flush()
{
    if (!m_captured)
        std::fflush(stdout);
}
