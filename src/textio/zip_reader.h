// SPDX-License-Identifier: MIT
#pragma once

#include "system/file.h"
#include "system/status.h"
#include "textio/byte_stream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Reading a list packed in a zip archive: the member is unpacked as it is
// read, nothing of it goes to disk.

// What a member may unpack to before it is refused, against archives made to
// fill memory or disk. Real lists pack about 3:1.
struct ZipLimits {
    uint64_t largest_member { uint64_t { 1 } << 30 };
    // Unpacked size per packed byte; a member of up to `ratio_free_size`
    // bytes is not held to it.
    uint64_t largest_ratio { 100 };
    uint64_t ratio_free_size { uint64_t { 1 } << 20 };
};

// True when `first_bytes` (the first four of a file, or fewer) begin a zip
// archive, an empty one included.
bool starts_like_zip(std::string_view first_bytes);

// The member of an archive that holds the list, or why none can be taken.
struct MemberChoice {
    std::string member;
    // Empty when `member` was chosen; else the message, without "ERROR: ".
    std::string problem;
};

// One zip archive, opened from a file or from bytes in memory, and while one
// of its members is open, the source of that member's unpacked bytes.
class ZipReader final : public ByteSource {
public:
    ZipReader();
    ~ZipReader() override;
    ZipReader(ZipReader const&) = delete;
    ZipReader& operator=(ZipReader const&) = delete;

    Status open_file(std::string const& path);
    // Reads the archive from a file the caller holds open (by position, so
    // the file may be read again afterwards); `file` must outlive the reader.
    Status open(File& file);
    // `bytes` must outlive the reader.
    Status open_memory(std::string_view bytes);
    bool is_open() const;

    // The list of an archive whose file name (without directory) is
    // `archive_name`: the one member named, without regard to case and in
    // whatever folder it stands, as the archive with a numeric extension in
    // place of its own (NODELIST.362 or lists/NODELIST.362 in NODELIST.Z62);
    // else the only member. Folder entries are no members. A member whose
    // own header disagrees with the central directory is a damaged archive.
    // `archive_path` names the archive in the problem.
    MemberChoice choose_list_member(
        std::string_view archive_path, std::string_view archive_name, ZipLimits const& limits);

    // Opens the member of this exact name for reading.
    Status open_member(std::string const& member);

    // The member's bytes; a failure when the archive can't be read, its data
    // is damaged, or the unpacked bytes fail the member's CRC-32.
    ReadCount read_block(std::span<char> into) override;

    // Unpacks what is left of the member through `scratch` and checks its
    // CRC-32: whatever a reader took of it, all of it must be sound.
    Status read_to_end(std::span<char> scratch);

    // What minizip's file functions work on.
    struct State;

private:
    Status open_with_file();
    Status open_with_state();
    std::unique_ptr<State> m_state;
};
