// SPDX-License-Identifier: MIT
#include "run/list_checks.h"

#include "run/list_header.h"
#include "system/file.h"
#include "textio/list_crc.h"
#include "textio/list_source.h"

#include <algorithm>
#include <array>

namespace {

CrcCheckResult report_crc_check(
    ListCrcCheck const& check, std::string const& path, Console& console)
{
    if (check.status.operation() == Operation::Open)
        return CrcCheckResult::Passed;
    if (!check.status.ok()) {
        console.error_line("ERROR: Cannot read file " + path + ": " + check.status.reason());
        return CrcCheckResult::Failed;
    }
    if (check.stated.state == CrcStatement::Absent) {
        console.error_line("WARNING: " + path + " states no CRC, not checked");
        return CrcCheckResult::Passed;
    }
    if (check.stated.state == CrcStatement::Malformed) {
        console.error_line("ERROR: " + path
            + " states a CRC that is not a number from 0 to 65535: '" + check.stated.field + "'");
        return CrcCheckResult::Failed;
    }
    if (check.stated.value != check.computed) {
        console.error_line("ERROR: " + path + " fails its CRC check (its header says "
            + crc_digits(check.stated.value) + ", its contents give " + crc_digits(check.computed)
            + ")");
        return CrcCheckResult::Failed;
    }
    return CrcCheckResult::Passed;
}

}

CrcCheckResult check_crc_of(std::string const& path, Console& console, std::string const& member)
{
    return report_crc_check(check_list_crc(path, member), path, console);
}

CrcCheckResult check_crc_of(HeldList& list, Console& console)
{
    return report_crc_check(check_list_crc(list.file, list.member), list.path, console);
}

namespace {

// What the start of a 3d list tells: the file's stamp, and its first line.
struct FirstLook {
    std::optional<LocalTime> stamp;
    std::string first_line;
    // Why the first line could not be read.
    Status read;
};

FirstLook first_look(HeldList& input)
{
    std::optional<int64_t> written = input.stamp_at_open;
    FirstLook look;
    look.stamp = written ? local_time_of(*written) : std::nullopt;
    if (!look.stamp)
        return look;
    // The first line is all that is read here.
    std::array<char, 1024> bytes;
    ListSource list(input.file, input.member);
    ReadCount read = list.read_block(bytes);
    ListCrc first_line;
    first_line.add({ bytes.data(), read.count });
    look.first_line = first_line.first_line();
    look.read = read.status;
    return look;
}

// Whether the first look could be taken; false after the message.
bool looked(FirstLook const& look, std::string const& input_path, Console& console)
{
    if (!look.stamp) {
        console.error_line("ERROR: Cannot open file " + input_path + " for input.");
        return false;
    }
    if (!look.read.ok()) {
        console.error_line("ERROR: Cannot read file " + input_path + ": " + look.read.reason());
        return false;
    }
    return true;
}

// The day a list is dated by: the day number its first line states, else
// its stamp.
std::optional<ListDay> header_day(FirstLook const& look, StatedDayNumber number)
{
    std::optional<ListDay> day;
    if (number.state == DayNumberState::Stated)
        day = day_of_number(number.value, *look.stamp);
    return day;
}

}

std::optional<std::string> dated_header_start(HeldList& input, Console& console)
{
    std::string const& input_path = input.path;
    FirstLook look = first_look(input);
    if (!looked(look, input_path, console))
        return std::nullopt;
    StatedDayNumber number = stated_day_number(look.first_line);
    std::optional<ListDay> day = header_day(look, number);
    if (!day && number.state != DayNumberState::Absent)
        console.error_line("WARNING: " + input_path
            + " states no valid day number, the 4d list is dated by its stamp");
    if (!day)
        day = day_of_date(look.stamp->year, look.stamp->month, look.stamp->day);
    return header_line_start(*day);
}

std::optional<int> day_number_of_name(std::string_view name)
{
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.size() - dot != 4)
        return std::nullopt;
    std::string_view digits = name.substr(dot + 1);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int number = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
    return number >= 1 && number <= 366 ? std::optional<int>(number) : std::nullopt;
}

std::optional<SendDay> send_day_of(
    HeldList& input, bool dated_header, std::string_view wanted_by, Console& console)
{
    std::string const& input_path = input.path;
    std::string const& member = input.member;
    FirstLook look = first_look(input);
    if (!looked(look, input_path, console))
        return std::nullopt;
    StatedDayNumber stated = stated_day_number(look.first_line);
    std::string name = member.empty() ? input_path : member;
    name.erase(0, std::min(name.size(), name.find_last_of("/\\:") + 1));
    std::optional<int> number = stated.state == DayNumberState::Stated
        ? std::optional<int>(stated.value)
        : day_number_of_name(name);
    if (!number) {
        console.error_line("ERROR: no day number to name the files of " + std::string(wanted_by)
            + ": the first line of " + list_name(input_path, member)
            + " states none, and the extension of " + name + " is not one (001 to 366)");
        return std::nullopt;
    }
    // The date --header writes, or without it the day number in the stamp's
    // year (the one nearest the stamp where that year has no day 366).
    std::optional<ListDay> day = dated_header ? header_day(look, stated) : std::nullopt;
    if (!day && dated_header)
        day = day_of_date(look.stamp->year, look.stamp->month, look.stamp->day);
    if (!day)
        day = day_of_year(look.stamp->year, *number);
    if (!day)
        day = day_of_number(*number, *look.stamp);
    if (!day)
        day = day_of_date(look.stamp->year, look.stamp->month, look.stamp->day);
    return SendDay { *number, day->year, day->month, day->day };
}

std::optional<std::string> choose_packed_member(
    HeldList& held, std::string_view name, Console& console)
{
    std::string const& path = held.path;
    ZipReader archive;
    Status opened
        = held.file.is_open() ? archive.open(held.file) : Status::failure(Operation::Open, 0);
    if (!opened.ok()) {
        console.error_line(opened.operation() == Operation::Read
                ? "ERROR: Cannot read file " + path + ": " + opened.reason()
                : "ERROR: Cannot open file " + path + " for input.");
        return std::nullopt;
    }
    MemberChoice choice = archive.choose_list_member(path, name, ZipLimits {});
    if (!choice.problem.empty()) {
        console.error_line("ERROR: " + choice.problem);
        return std::nullopt;
    }
    return choice.member;
}
