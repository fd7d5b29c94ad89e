#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Where progress and messages go. Standard output is fully buffered and only
// goes out when flushed; standard error goes out at once. Tests use the
// captured form, which keeps both texts in memory.
class Console {
public:
    static Console standard();
    static Console captured();

    void out(std::string_view text);
    void error(std::string_view text);
    void flush();

    std::string const& captured_out() const { return m_out_text; }
    std::string const& captured_error() const { return m_error_text; }

private:
    Console() = default;

    bool m_captured { true };
    std::string m_out_text;
    std::string m_error_text;
};
