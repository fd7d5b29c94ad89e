#include "run/newest_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

uint32_t day_key(FileStamp stamp) { return stamp.date; }

uint32_t time_key(FileStamp stamp)
{
    uint32_t hours = stamp.time >> 11;
    uint32_t minutes = (stamp.time >> 5) & 0x3f;
    uint32_t two_seconds = stamp.time & 0x1f;
    return hours * 3600 + minutes * 60 + two_seconds;
}

}

std::string directory_prefix(std::string_view path)
{
    size_t last = path.find_last_of("/\\");
    if (last == std::string_view::npos)
        return {};
    return std::string(path.substr(0, last + 1));
}

bool has_numeric_extension(std::string_view name)
{
    if (name.empty())
        return false;
    size_t position = name.size() - 1;
    while (position > 0 && name[position] >= '0' && name[position] <= '9')
        --position;
    return name[position] == '.';
}

bool matches_wildcard(std::string_view pattern, std::string_view name)
{
    size_t pattern_index = 0;
    size_t name_index = 0;
    size_t star = std::string_view::npos;
    size_t star_name_index = 0;
    while (name_index < name.size()) {
        if (pattern_index < pattern.size() && pattern[pattern_index] == '*') {
            star = pattern_index++;
            star_name_index = name_index;
        } else if (pattern_index < pattern.size()
            && (pattern[pattern_index] == '?'
                || lower(pattern[pattern_index]) == lower(name[name_index]))) {
            ++pattern_index;
            ++name_index;
        } else if (star != std::string_view::npos) {
            pattern_index = star + 1;
            name_index = ++star_name_index;
        } else {
            return false;
        }
    }
    while (pattern_index < pattern.size() && pattern[pattern_index] == '*')
        ++pattern_index;
    return pattern_index == pattern.size();
}

FileStamp stamp_of(std::time_t last_write)
{
    std::tm local {};
    bool converted = localtime_r(&last_write, &local) != nullptr;
    int year = converted ? local.tm_year + 1900 : 1980;
    if (!converted || year < 1980)
        return { static_cast<uint16_t>((1 << 5) | 1), 0 };
    if (year > 2107)
        return { static_cast<uint16_t>((127 << 9) | (12 << 5) | 31),
            static_cast<uint16_t>((23 << 11) | (59 << 5) | 29) };
    int seconds = std::min(local.tm_sec, 59);
    return {
        static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday),
        static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (seconds / 2)),
    };
}

std::optional<std::string> pick_newest(std::vector<DirectoryEntry> const& entries)
{
    std::optional<std::string> newest;
    uint32_t best_day = 0;
    uint32_t best_time = 0;
    for (auto const& entry : entries) {
        if (!has_numeric_extension(entry.name))
            continue;
        uint32_t day = day_key(entry.stamp);
        uint32_t time = time_key(entry.stamp);
        if (day > best_day || (day == best_day && time >= best_time)) {
            best_day = day;
            best_time = time;
            newest = entry.name;
        }
    }
    return newest;
}

std::optional<std::string> find_newest_file(std::string_view pattern)
{
    namespace fs = std::filesystem;
    std::string directory = directory_prefix(pattern);
    std::string_view name_pattern = pattern.substr(directory.size());

    std::vector<DirectoryEntry> entries;
    std::error_code error;
    fs::directory_iterator iterator(directory.empty() ? fs::path(".") : fs::path(directory), error);
    if (error)
        return std::nullopt;
    for (fs::directory_iterator end; iterator != end; iterator.increment(error)) {
        if (error)
            break;
        std::string name = iterator->path().filename().string();
        if (name.empty() || name.front() == '.' || !matches_wildcard(name_pattern, name))
            continue;
        std::error_code status_error;
        if (!iterator->is_regular_file(status_error) || status_error)
            continue;
        auto last_write = fs::last_write_time(iterator->path(), status_error);
        if (status_error)
            continue;
        auto system_time = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(last_write));
        entries.push_back(
            { std::move(name), stamp_of(std::chrono::system_clock::to_time_t(system_time)) });
    }
    std::sort(entries.begin(), entries.end(),
        [](DirectoryEntry const& left, DirectoryEntry const& right) {
            return left.name < right.name;
        });
    return pick_newest(entries);
}
