// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// The step of a system call that failed.
enum class Operation : unsigned char {
    None,
    Open,
    Create,
    Read,
    Write,
    Seek,
    Sync,
    Close,
    Rename,
    Remove,
    Inspect,
    List,
    Allocate,
};

// The system's own text for error code `code` (errno on POSIX, a system
// error code on Windows), without a line end; empty when it has none.
std::string system_reason(int code);

// Success, or which step failed and the system's error code.
class [[nodiscard]] Status {
public:
    constexpr Status() = default;

    static constexpr Status failure(Operation operation, int code)
    {
        Status status;
        status.m_operation = operation == Operation::None ? Operation::Inspect : operation;
        status.m_code = code;
        return status;
    }

    // A failure the system did not report, told by `reason`, a text that
    // lives as long as the program (a literal).
    static constexpr Status failure_because(Operation operation, char const* reason)
    {
        Status status = failure(operation, 0);
        status.m_fixed_reason = reason;
        return status;
    }

    // A failure of `operation` with the calling thread's last system error
    // (errno, or GetLastError on Windows).
    static Status last_error(Operation operation);

    constexpr bool ok() const { return m_operation == Operation::None; }

    constexpr Operation operation() const { return m_operation; }
    // 0 when the step failed without a system error (a short read, a
    // refused request).
    constexpr int code() const { return m_code; }

    // The reason, as "reason" alone: the system's, or the one the failure
    // was made with; empty on success and for a failure without either.
    std::string reason() const
    {
        if (m_fixed_reason)
            return m_fixed_reason;
        return ok() || m_code == 0 ? std::string() : system_reason(m_code);
    }

private:
    Operation m_operation { Operation::None };
    int m_code { 0 };
    char const* m_fixed_reason { nullptr };
};
