// SPDX-License-Identifier: MIT
#pragma once

// Builds small zip archives in memory for the tests: stored or deflated
// members, each with the header fields a test may want to bend.

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct ZipMember {
    std::string name;
    std::string content;
    bool deflated { true };
    // General purpose flags; bit 0 marks an encrypted member.
    uint16_t flags { 0 };
    // The member's date, MS-DOS form; its time is 00:00:00.
    uint16_t dos_date { (44 << 9) | (12 << 5) | 27 };
    // Internal attributes: bit 0 marks a text member.
    uint16_t internal_attributes { 0 };
};

namespace zip_writer_detail {

inline void put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

inline void put32(std::string& out, uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

inline std::string deflate_raw(std::string_view bytes)
{
    z_stream stream {};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string packed(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    int result = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return packed;
}

}

// The archive holding `members` in this order.
inline std::string zip_archive(std::vector<ZipMember> const& members)
{
    using namespace zip_writer_detail;
    std::string archive;
    std::string directory;
    for (auto const& member : members) {
        std::string data = member.deflated ? deflate_raw(member.content) : member.content;
        uint32_t crc
            = static_cast<uint32_t>(crc32(0L, reinterpret_cast<Bytef const*>(member.content.data()),
                static_cast<uInt>(member.content.size())));
        uint32_t offset = static_cast<uint32_t>(archive.size());
        auto common = [&](std::string& out) {
            put16(out, 20); // version needed: 2.0
            put16(out, member.flags);
            put16(out, member.deflated ? 8 : 0);
            put16(out, 0); // time 00:00:00
            put16(out, member.dos_date);
            put32(out, crc);
            put32(out, static_cast<uint32_t>(data.size()));
            put32(out, static_cast<uint32_t>(member.content.size()));
            put16(out, static_cast<uint32_t>(member.name.size()));
            put16(out, 0); // extra field length
        };
        put32(archive, 0x04034b50);
        common(archive);
        archive += member.name;
        archive += data;

        put32(directory, 0x02014b50);
        put16(directory, 20); // made by: 2.0, MS-DOS
        common(directory);
        put16(directory, 0); // comment length
        put16(directory, 0); // disk number
        put16(directory, member.internal_attributes);
        put32(directory, member.name.ends_with('/') ? 0x10 : 0); // external attributes
        put32(directory, offset);
        directory += member.name;
    }
    uint32_t directory_offset = static_cast<uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<uint32_t>(members.size()));
    put16(archive, static_cast<uint32_t>(members.size()));
    put32(archive, static_cast<uint32_t>(directory.size()));
    put32(archive, directory_offset);
    put16(archive, 0);
    return archive;
}

// Where a member's data starts in an archive of zip_archive: behind the
// first local header and the first member's name.
inline size_t first_data_offset(std::vector<ZipMember> const& members)
{
    return 30 + members.front().name.size();
}
