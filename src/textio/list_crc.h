// SPDX-License-Identifier: MIT
#pragma once

#include "system/file.h"

#include "textio/byte_stream.h"
#include "textio/line_reader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// CRC-16 with the polynomial 0x1021, starting at 0, bits not reflected, over
// `bytes`, continuing from `crc`.
uint16_t crc16(uint16_t crc, std::string_view bytes);

// The CRC a list file's first line promises for the rest of it: from the
// first byte of the second line up to a Ctrl-Z or the end, every line end
// counted as CR LF (a lone LF as if a CR stood before it).
class ListCrc {
public:
    // Feeds the next bytes of the file, its first line included.
    void add(std::string_view bytes);

    uint16_t value() const { return m_crc; }
    // The first line without its line end, as far as it was kept.
    std::string const& first_line() const { return m_first_line; }
    // The last characters of a first line too long to be kept whole; empty
    // when first_line() holds all of it.
    std::string const& first_line_end() const { return m_first_line_end; }
    // True once a Ctrl-Z ended the text; nothing more is counted.
    bool ended() const { return m_ended; }

private:
    void add_body(std::string_view bytes);

    uint16_t m_crc { 0 };
    bool m_in_first_line { true };
    bool m_after_cr { false };
    bool m_ended { false };
    std::string m_first_line;
    std::string m_first_line_end;
};

// A CRC as a list's first line writes it: five digits, zeros in front.
std::string crc_digits(uint16_t crc);

enum class CrcStatement { Absent, Stated, Malformed };

struct StatedCrc {
    CrcStatement state { CrcStatement::Absent };
    uint16_t value { 0 };
    // What stands where the CRC belongs, when it is Malformed.
    std::string field;
};

// The CRC a first line states: a line ";A ... : nnnnn" whose last colon,
// with a blank before it, is followed by one word, a decimal number from 0
// to 65535 (blanks around it allowed); without the blank, five digits.
// Malformed when the line has that shape but the word is no such number
// (empty included); Absent for every other line.
StatedCrc stated_crc(std::string_view first_line);

struct ListCrcCheck {
    // Why the file could not be opened (Operation::Open) or read to its end.
    Status status;
    StatedCrc stated;
    uint16_t computed { 0 };
};

// Reads `source` to its end through `buffer` and tells both CRCs.
ListCrcCheck check_list_crc(ByteSource& source, std::span<char> buffer);

// The same for the file at `path`, or for its member `member` when it is a
// zip archive.
ListCrcCheck check_list_crc(std::string const& path, std::string const& member = {});
// The same for a list the run holds open, read from its start.
ListCrcCheck check_list_crc(File& file, std::string const& member);
