// SPDX-License-Identifier: MIT
#pragma once

#include "textio/console.h"

#include <string>
#include <string_view>

// A console that keeps both texts in memory for a test to compare.
class CapturedConsole final : public Console {
public:
    void out(std::string_view text) override { m_out_text.append(text); }
    void error(std::string_view text) override { m_error_text.append(text); }
    Status flush_checked() override { return {}; }

    std::string const& captured_out() const { return m_out_text; }
    std::string const& captured_error() const { return m_error_text; }

private:
    std::string m_out_text;
    std::string m_error_text;
};
