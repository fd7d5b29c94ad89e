// SPDX-License-Identifier: MIT
#pragma once

#include "textio/byte_stream.h"
#include "textio/zip_reader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// A list file opened for reading: the file at `path` itself, or, when a
// member is named, that member of the zip archive at `path`.
class ListSource final : public ByteSource {
public:
    ListSource(std::string const& path, std::string const& member);
    // The same, read from its start out of a file the run holds open, so
    // that every step of a run reads the one file it checked; `file` must
    // outlive the source.
    ListSource(File& file, std::string const& member);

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
    File* m_held { nullptr };
    ZipReader m_zip;
};

// A list file that a run opens once and reads at each of its steps (the CRC
// check, the first line, the member choice, the pass), so that all of them
// read the same file even when another takes its name meanwhile.
struct HeldList {
    std::string path;
    // The list inside when the file is a zip archive.
    std::string member;
    File file;
    // What the file was when it was opened.
    std::optional<uint64_t> size_at_open;
    std::optional<int64_t> stamp_at_open;
};

// Opens the file at `path`; a closed file in the record when it can't be.
HeldList hold_list(std::string const& path);
// Holds the file at `path` that is open already.
HeldList hold_list(std::string const& path, File file);

// Whether the file was written since it was opened: its size or its stamp is
// not what it was.
bool changed_since_open(HeldList const& list);

// How messages name a list: its path, and for a packed one the member behind
// it in parentheses ("NODELIST.Z62 (NODELIST.362)").
std::string list_name(std::string const& path, std::string const& member);
