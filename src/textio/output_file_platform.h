#pragma once

#include "textio/output_file.h"

#include <cstdint>
#include <string>
#include <string_view>

// What the shared output-file steps ask of the platform's unit, and the
// naming both platforms use for the temporary file.

// Names for a new file beside a target: the target's name, the marker, then
// six characters of `letters` drawn from `seed`.
class TemporaryNames {
public:
    static constexpr int attempts = 100;

    TemporaryNames(std::string_view target, uint64_t seed, std::string_view letters);
    std::string next();

private:
    std::string_view m_target;
    std::string_view m_letters;
    uint64_t m_seed;
};

// Creates a file no one else has beside `target`, naming it in `path`.
// NotAllowed when the folder lets no new file be made there.
TemporaryResult create_temporary(std::string const& target, std::string& path, intptr_t& handle);

// Puts the file at `from` in place of `to`.
OutputCommitResult rename_over(std::string const& from, std::string const& to);

// Makes a rename over `target` last across a crash.
OutputCommitResult make_rename_durable(std::string const& target);

void remove_file(std::string const& path);
