// SPDX-License-Identifier: MIT
#pragma once

#include "system/status.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

// What a read gave: `count` bytes, fewer than asked only at the end of the
// file or when reading failed, as `status` then says.
struct ReadCount {
    size_t count { 0 };
    Status status;
};

// An open file of the system's own kind (a descriptor, a handle), closed when
// destroyed. Only the system layer makes one from a handle or looks at it.
class File {
public:
    using Native = intptr_t;

    File() = default;
    explicit File(Native native)
        : m_native(native)
    {
    }
    ~File() { (void)close(); }
    File(File&& other) noexcept
        : m_native(std::exchange(other.m_native, closed))
    {
    }
    File& operator=(File&& other) noexcept
    {
        if (this != &other) {
            (void)close();
            m_native = std::exchange(other.m_native, closed);
        }
        return *this;
    }
    File(File const&) = delete;
    File& operator=(File const&) = delete;

    bool is_open() const { return m_native != closed; }
    Native native() const { return m_native; }

    // Fills `into` from the current position, up to the end of the file.
    ReadCount read(std::span<char> into);
    // Fills `into` from `offset` on, up to the end of the file; the position
    // for read() is not kept.
    ReadCount read_at(std::span<char> into, uint64_t offset);
    // Writes all of `data` at the current position.
    Status write(std::span<char const> data);
    // Writes `data` at `offset`; the position for write() stays where it was.
    Status write_at(std::span<char const> data, uint64_t offset);
    // Sets the position for read() back to the start of the file.
    Status rewind();
    // Cuts the file to nothing; the position stays where it is.
    Status truncate();
    // Has the system store what was written.
    Status sync();
    // Closes the file; the error of a close that may have lost data.
    Status close();

private:
    static constexpr Native closed = -1;
    Native m_native { closed };
};

// Opens a list file for reading; a closed File when it can't be opened.
File open_for_reading(std::string const& path);

// The size of an open file in bytes; none when the system can't tell it.
std::optional<uint64_t> size_of(File const& file);

// The last write of an open file, in whole seconds since 1970-01-01
// 00:00:00 UTC; none when the system can't tell it.
std::optional<int64_t> last_write_seconds(File const& file);
