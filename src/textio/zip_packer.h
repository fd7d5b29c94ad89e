// SPDX-License-Identifier: MIT
#pragma once

#include "system/status.h"
#include "textio/byte_stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Writing a zip archive of one deflated member, as the zone sends lists: the
// same bytes in give the same archive out, on every platform (a fixed
// level, fixed version fields, the member's time given, no extra fields, no
// comments).

// Where an archive goes: appended block by block; its start is written again
// once the member's CRC-32 and sizes are known.
class ArchiveTarget {
public:
    virtual ~ArchiveTarget() = default;
    virtual Status append(std::string_view bytes) = 0;
    virtual Status rewrite_start(std::string_view bytes) = 0;
};

// An archive written into an output file.
class OutputArchiveTarget final : public ArchiveTarget {
public:
    explicit OutputArchiveTarget(OutputFile& file)
        : m_file(file)
    {
    }
    Status append(std::string_view bytes) override;
    Status rewrite_start(std::string_view bytes) override;

private:
    OutputFile& m_file;
};

// The member's date, at 00:00; years outside 1980 to 2107, which the
// archive can't hold, are taken as the nearest one it can.
struct ZipDate {
    int64_t year { 1980 };
    int month { 1 };
    int day { 1 };
};

// The date and time field of a member (the MS-DOS form, time in the low half).
uint32_t dos_date_time(ZipDate const& date);

// The archive being written: write_block() takes the member's bytes, finish()
// ends the member and the archive. Failures are the target's, or
// Operation::Write with a reason.
class ZipWriter final : public ByteSink {
public:
    explicit ZipWriter(ArchiveTarget& target);
    ~ZipWriter() override;
    ZipWriter(ZipWriter const&) = delete;
    ZipWriter& operator=(ZipWriter const&) = delete;

    Status open(std::string const& member, ZipDate const& date);
    Status write_block(std::string_view bytes) override;
    Status finish() override;

    // What minizip's file functions work on.
    struct State;

private:
    std::unique_ptr<State> m_state;
};

// The CRC-32 of zip archives over `bytes`, continuing from `crc` (0 to
// begin).
uint32_t zip_crc32(uint32_t crc, std::string_view bytes);

// The level the member is deflated with.
inline constexpr int zip_level = 9;
