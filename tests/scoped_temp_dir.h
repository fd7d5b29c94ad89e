// SPDX-License-Identifier: MIT
#pragma once

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes; and the two file helpers the tests
// fill it with.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

inline std::string read_file(std::filesystem::path const& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    return content.str();
}

inline void write_file(std::filesystem::path const& path, std::string_view content)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream stream(path, std::ios::binary);
    stream.write(content.data(), static_cast<std::streamsize>(content.size()));
}

class ScopedTempDir {
public:
    ScopedTempDir()
    {
        namespace fs = std::filesystem;
        std::random_device seed;
        std::mt19937_64 random(
            (static_cast<std::uint64_t>(seed()) << 32) ^ static_cast<std::uint64_t>(seed()));
        fs::path const base = fs::temp_directory_path();
        // create_directory says false when the name is taken, so two tests
        // drawing the same name never share a directory.
        for (;;) {
            std::ostringstream name;
            name << "vorlan-test-" << std::hex << random();
            m_path = base / name.str();
            if (fs::create_directory(m_path))
                break;
        }
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::replace);
    }
    ~ScopedTempDir()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    ScopedTempDir(ScopedTempDir const&) = delete;
    ScopedTempDir& operator=(ScopedTempDir const&) = delete;

    std::filesystem::path const& path() const { return m_path; }

    // The path of `name` inside the directory.
    std::filesystem::path operator/(std::filesystem::path const& name) const
    {
        return m_path / name;
    }

private:
    std::filesystem::path m_path;
};
