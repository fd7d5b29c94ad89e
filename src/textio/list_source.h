// SPDX-License-Identifier: MIT
#pragma once

#include "textio/byte_stream.h"
#include "textio/zip_reader.h"

#include <span>
#include <string>

// A list file opened for reading: the file at `path` itself, or, when a
// member is named, that member of the zip archive at `path`.
class ListSource final : public ByteSource {
public:
    ListSource(std::string const& path, std::string const& member);

    bool is_open() const { return m_open; }
    ReadCount read_block(std::span<char> into) override;

    // Once the reader is done with it, wherever it stopped: a packed member
    // is unpacked to its end and its CRC-32 checked. Nothing to do for a
    // plain file.
    Status finish(std::span<char> scratch);

    // Lets the file go; see FileSource::close.
    void close();

private:
    bool m_packed;
    bool m_open { false };
    FileSource m_file;
    ZipReader m_zip;
};

// How messages name a list: its path, and for a packed one the member behind
// it in parentheses ("NODELIST.Z62 (NODELIST.362)").
std::string list_name(std::string const& path, std::string const& member);
