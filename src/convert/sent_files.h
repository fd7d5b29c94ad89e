// SPDX-License-Identifier: MIT
#pragma once

#include "convert/run_settings.h"
#include "system/output_file.h"
#include "textio/console.h"

#include <string>
#include <vector>

// The files made beside the list for sending it: the list zipped (--pack)
// and the difference file against the list it replaces (--diff).

struct SentFileNames {
    // --pack: the archive and its member; empty without.
    std::string archive;
    std::string archive_member;
    // --diff: the file written (an archive with --pack) and the difference
    // file's own name; empty without.
    std::string difference;
    std::string difference_member;
};

// `<output without extension>.Z<dd>` holding `<base name>.<ddd>`, and
// `<NAME>.<ddd>` (or `<NAME>.Z<dd>` holding it) beside the output.
SentFileNames sent_file_names(RunSettings const& settings);

// How the echo names a sent file: "R24PNT.Z62, holding R24PNT.362".
std::string sent_file_text(std::string const& path, std::string const& member);

// The files of one run, from their writing to their place. Does nothing
// without --pack and --diff, or with --check.
class SentFiles {
public:
    SentFiles(RunSettings const& settings, Console& console);
    SentFiles(SentFiles const&) = delete;
    SentFiles& operator=(SentFiles const&) = delete;

    // Once the list is complete in `list` (not yet in place) and the output
    // path still holds the old one: writes the files, reads each back, and
    // syncs them and the list. False after the messages; then nothing was
    // put in place.
    bool write(OutputFile& list);

    // Puts them in place, the list to follow. False after the messages.
    bool place();

    // After the list itself failed to be put in place: names what was.
    void tell_list_kept(OutputFile const& list);

private:
    bool write_archive(OutputFile& list);
    bool write_difference(OutputFile& list);
    bool difference_wanted();
    // The closing message of a failed run: which files were replaced, which
    // kept.
    void tell_outcome(std::vector<std::string> const& replaced);

    RunSettings const& m_settings;
    Console& m_console;
    SentFileNames m_names;
    bool m_active;
    OutputFile m_archive;
    OutputFile m_difference;
    bool m_difference_written { false };
    std::vector<std::string> m_placed;
};
