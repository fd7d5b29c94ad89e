// SPDX-License-Identifier: MIT
#include "run/newest_file.h"

#include "system/file.h"
#include "system/filesystem.h"
#include "system/local_time.h"
#include "system/process.h"
#include "textio/zip_reader.h"

#include <algorithm>
#include <array>

namespace {

// Finds the newest file that fits a wildcard pattern and has a numeric extension or, when packed
// lists are wanted, one of a letter and two digits. find_newest_file splits the pattern into
// directory and name, gathers the matching files, turns their times into FileStamps and sorts them
// by name before pick_newest compares them. That order matters, since the last of several equally
// new files wins. Files with a packed extension are opened on the way: zip archives stay open for
// the caller, and the others are set aside in not_zip.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The date holds year, month and day from the high bits down, so plain numbers compare in calendar
// order.
uint32_t day_key(FileStamp stamp) { return stamp.date; }

// The seconds stay in steps of two. They stay below 60 that way, so the order holds: 23:59:58
// gives 86340 + 29 = 86369.
uint32_t time_key(FileStamp stamp)
{
    uint32_t hours = stamp.time >> 11;
    uint32_t minutes = (stamp.time >> 5) & 0x3f;
    uint32_t two_seconds = stamp.time & 0x1f;
    return hours * 3600 + minutes * 60 + two_seconds;
}

}

// The result is always a leading part of the path with its separator kept: "lists/a.*" gives
// "lists/". The caller relies on this to cut off the name pattern by length and to put file names
// straight behind it.
std::string directory_prefix(std::string_view path)
{
    size_t last = path.find_last_of("/\\");
    if (last == std::string_view::npos)
        return std::string(path.substr(0, drive_prefix_length(path)));
    return std::string(path.substr(0, last + 1));
}

bool has_numeric_extension(std::string_view name)
{
    if (name.empty())
        return false;
    // Walks back over the digits to the character before them. "list.123" stops at the dot; "123"
    // stops at its first character, which is no dot.
    size_t position = name.size() - 1;
    while (position > 0 && name[position] >= '0' && name[position] <= '9')
        --position;
    return name[position] == '.';
}

bool has_packed_extension(std::string_view name)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto letter = [](char c) { return lower(c) >= 'a' && lower(c) <= 'z'; };
    size_t size = name.size();
    // The size test comes first because the index subtractions would wrap around on a short name.
    // It also asks for a character before the dot: "a.z36" passes, ".z36" doesn't.
    return size >= 5 && name[size - 4] == '.' && letter(name[size - 3]) && digit(name[size - 2])
        && digit(name[size - 1]);
}

bool matches_wildcard(std::string_view pattern, std::string_view name)
{
    size_t pattern_index = 0;
    size_t name_index = 0;
    size_t star = std::string_view::npos;
    size_t star_name_index = 0;
    while (name_index < name.size()) {
        // The star is tested before the plain comparison, or a '*' in the name itself would use it
        // up as an ordinary character.
        if (pattern_index < pattern.size() && pattern[pattern_index] == '*') {
            star = pattern_index++;
            star_name_index = name_index;
        } else if (pattern_index < pattern.size()
            && (pattern[pattern_index] == '?'
                || lower(pattern[pattern_index]) == lower(name[name_index]))) {
            ++pattern_index;
            ++name_index;
        } else if (star != std::string_view::npos) {
            // On a mismatch the latest star takes in one more character and matching resumes
            // behind it. With "*12" and "112" the first '1' fits, '2' fails against the second
            // '1', and the retry from there succeeds.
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

FileStamp stamp_of(int64_t last_write_seconds)
{
    // The date field counts years from 1980 in seven bits, so times outside 1980 to 2107 are
    // pulled to the nearest end instead of wrapping around.
    constexpr FileStamp earliest { static_cast<uint16_t>((1 << 5) | 1), 0 };
    constexpr FileStamp latest { static_cast<uint16_t>((127 << 9) | (12 << 5) | 31),
        static_cast<uint16_t>((23 << 11) | (59 << 5) | 29) };
    auto local = local_time_of(last_write_seconds);
    if (!local)
        return last_write_seconds < 0 ? earliest : latest;
    if (local->year < 1980)
        return earliest;
    if (local->year > 2107)
        return latest;
    int year = static_cast<int>(local->year);
    // A leap second of 60 would be stored as 30, past the highest regular value of 29.
    int seconds = std::min(local->second, 59);
    return {
        static_cast<uint16_t>(((year - 1980) << 9) | (local->month << 5) | local->day),
        static_cast<uint16_t>((local->hour << 11) | (local->minute << 5) | (seconds / 2)),
    };
}

std::optional<std::string> pick_newest(std::vector<DirectoryEntry> const& entries, bool with_packed)
{
    std::optional<std::string> newest;
    uint32_t best_day = 0;
    uint32_t best_time = 0;
    for (auto const& entry : entries) {
        if (!has_numeric_extension(entry.name)
            && !(with_packed && has_packed_extension(entry.name)))
            continue;
        uint32_t day = day_key(entry.stamp);
        uint32_t time = time_key(entry.stamp);
        // With >= a later entry wins a tie, and even an entry whose stamp is all zero is taken.
        // The result is none only when no name has a wanted extension.
        if (day > best_day || (day == best_day && time >= best_time)) {
            best_day = day;
            best_time = time;
            newest = entry.name;
        }
    }
    return newest;
}

namespace {

// A file that can't be opened stays in: reading it then tells why it fails.
// One that opens is kept open in `opened`.
bool starts_like_zip_file(std::string const& path, std::string const& name,
    std::vector<std::pair<std::string, File>>& opened)
{
    File file = open_for_reading(path);
    if (!file.is_open())
        return true;
    std::array<char, 4> start {};
    ReadCount read = file.read_at(start, 0);
    bool const zip = starts_like_zip({ start.data(), read.count });
    if (zip)
        opened.emplace_back(name, std::move(file));
    return zip;
}

}

std::optional<std::string> find_newest_file(std::string_view pattern, PackedLookup* packed)
{
    std::string directory = directory_prefix(pattern);
    std::string_view name_pattern = pattern.substr(directory.size());

    auto wanted = [name_pattern](std::string_view name) {
        return !name.empty() && name.front() != '.' && matches_wildcard(name_pattern, name);
    };
    std::vector<ListedFile> files;
    // A directory that can't be listed gives the same answer as one without a fitting file.
    if (!list_plain_files(directory, wanted, files).ok())
        return std::nullopt;
    std::vector<DirectoryEntry> entries;
    // The tests run from cheap to costly, so a file is opened only for a packed lookup and a
    // packed extension. Without a lookup such files become entries too, and pick_newest passes
    // over them.
    for (auto& file : files)
        if (packed && has_packed_extension(file.name) && !has_numeric_extension(file.name)
            && !starts_like_zip_file(directory + file.name, file.name, packed->opened))
            packed->not_zip.push_back(std::move(file.name));
        else
            entries.push_back({ std::move(file.name), stamp_of(file.last_write_seconds) });
    // The system's order is arbitrary; sorting settles ties the same way each time, with
    // "list.002" taken over an equally new "list.001".
    std::sort(entries.begin(), entries.end(),
        [](DirectoryEntry const& left, DirectoryEntry const& right) {
            return left.name < right.name;
        });
    if (packed)
        std::sort(packed->not_zip.begin(), packed->not_zip.end());
    return pick_newest(entries, packed != nullptr);
}
