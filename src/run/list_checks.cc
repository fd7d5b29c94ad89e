// SPDX-License-Identifier: MIT
#include "run/list_checks.h"

#include "run/list_header.h"
#include "system/file.h"
#include "textio/list_crc.h"
#include "textio/list_source.h"

#include <array>

namespace {

// Checks a list before it is used and turns each failure into a console message plus a result the
// caller can act on. Both forms of check_crc_of let check_list_crc do the reading and
// report_crc_check the judging, so a list named by path and one held open are judged alike.
// dated_header_start combines the day number of the first line with the file's stamp to date the
// 4d list, and choose_packed_member settles which member of an archive is the list.
CrcCheckResult report_crc_check(
    ListCrcCheck const& check, std::string const& path, Console& console)
{
    // This comes before the ok() test because a failed open would be caught there too and be
    // reported twice, here and by the list's reader.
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
    // Only a well-formed number gets this far, so the stated value can be compared.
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

// The bytes come from the file already open; the path serves only to name the list in messages.
CrcCheckResult check_crc_of(HeldList& list, Console& console)
{
    return report_crc_check(check_list_crc(list.file, list.member), list.path, console);
}

std::optional<std::string> dated_header_start(HeldList& input, Console& console)
{
    std::string const& input_path = input.path;
    std::optional<int64_t> written = input.stamp_at_open;
    std::optional<LocalTime> stamp = written ? local_time_of(*written) : std::nullopt;
    // Both ways to date the list need the stamp: day_of_number chooses the year by it, and the
    // fallback takes its date as it stands.
    if (!stamp) {
        console.error_line("ERROR: Cannot open file " + input_path + " for input.");
        return std::nullopt;
    }
    // The first line is all that is read here.
    std::array<char, 1024> bytes;
    ListSource list(input.file, input.member);
    ReadCount read = list.read_block(bytes);
    ListCrc first_line;
    // Only the bytes that were read are passed on, as the rest of the array is uninitialised.
    first_line.add({ bytes.data(), read.count });

    StatedDayNumber number = stated_day_number(first_line.first_line());
    std::optional<ListDay> day;
    if (number.state == DayNumberState::Stated)
        day = day_of_number(number.value, *stamp);
    // A day can be missing although the number is well formed: 366 with a stamp of June 2022 fits
    // none of 2021 to 2023, so it warns and the list is dated by the stamp. A line without a day
    // number falls back without a warning.
    if (!day && number.state != DayNumberState::Absent)
        console.error_line("WARNING: " + input_path
            + " states no valid day number, the 4d list is dated by its stamp");
    if (!day)
        day = day_of_date(stamp->year, stamp->month, stamp->day);
    return header_line_start(*day);
}

std::optional<std::string> choose_packed_member(
    HeldList& held, std::string_view name, Console& console)
{
    std::string const& path = held.path;
    ZipReader archive;
    // A held file that isn't open becomes an Open failure, so it ends in the same message as an
    // archive that can't be opened.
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
