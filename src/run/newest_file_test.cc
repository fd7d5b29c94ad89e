// SPDX-License-Identifier: MIT
#include "run/newest_file.h"

#include "platform.h"
#include "scoped_temp_dir.h"
#include "time_zone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// How patterns and names are read: the directory part, the numeric
// extension and the wildcards.

TEST(DirectoryPrefixTest, Cases)
{
    struct PrefixCase {
        std::string path;
        std::string prefix;
    };
    // Only the text is cut; nothing has to exist on disk. In the mixed rows the last separator of
    // either kind ends the prefix: "a/b\POINTS.*" gives "a/b\" and "a\b/POINTS.*" gives "a\b/". A
    // drive counts only where windows_build holds, and "1:" is no drive on any system.
    PrefixCase const cases[] = {
        { "POINTS.*", "" },
        { "", "" },
        { "C:POINTS.*", windows_build ? "C:" : "" },
        { "C:", windows_build ? "C:" : "" },
        { "1:POINTS.*", "" },
        { "lists/POINTS.*", "lists/" },
        { "C:\\LISTS\\POINTS.*", "C:\\LISTS\\" },
        { "/srv/fido/lists/NODELIST.*", "/srv/fido/lists/" },
        { "a/b\\POINTS.*", "a/b\\" },
        { "a\\b/POINTS.*", "a\\b/" },
        { "lists/", "lists/" },
        { "/", "/" },
    };
    for (PrefixCase const& prefix_case : cases) {
        // One expectation serves the whole table, so the trace is what tells a failing row from
        // the others.
        SCOPED_TRACE(prefix_case.path);
        EXPECT_EQ(directory_prefix(prefix_case.path), prefix_case.prefix);
    }
}

TEST(HasNumericExtensionTest, Cases)
{
    struct NameCase {
        std::string name;
        bool eligible;
    };
    // An empty run of digits is enough, so "NAME." and "." qualify, while "123" fails for want of
    // a dot. The last dot decides: "1.2.X" is refused although ".2" stands inside it. The bytes
    // \xb9 and \xff guard against digit tests that depend on the locale or on the sign of char.
    NameCase const cases[] = {
        { "POINTS.123", true },
        { "NODELIST.5", true },
        { "NAME.", true },
        { ".123", true },
        { ".", true },
        { "A.B.001", true },
        { "POINTS.A23", false },
        { "POINTS.12A", false },
        { "POINTS.1 ", false },
        { "123", false },
        { "1", false },
        { "NAME", false },
        { "", false },
        { "POINTS.12\xb9", false },
        { "POINTS.\xff", false },
        { "1.2.X", false },
    };
    for (NameCase const& name_case : cases) {
        SCOPED_TRACE(name_case.name);
        EXPECT_EQ(has_numeric_extension(name_case.name), name_case.eligible);
    }
}

TEST(HasPackedExtensionTest, Cases)
{
    struct NameCase {
        std::string name;
        bool packed;
    };
    // Any ASCII letter will do, not just Z, and something must stand before the dot: ".Z62" is
    // refused here although ".123" counts as a numeric extension. The \xc4 literal is split in two
    // because a hex escape takes every hex digit that follows, so "\xc462" would be read as one
    // escape.
    NameCase const cases[] = {
        { "NODELIST.Z62", true },
        { "r24pnt.z05", true },
        { "NODELIST.A62", true },
        { "X.Z99", true },
        { ".Z62", false },
        { "NODELIST.362", false },
        { "NODELIST.Z6", false },
        { "NODELIST.Z623", false },
        { "NODELIST.ZZ2", false },
        { "NODELIST.6Z2", false },
        { "NODELIST.\xc4"
          "62",
            false },
        { "NODELIST_Z62", false },
    };
    for (NameCase const& name_case : cases) {
        SCOPED_TRACE(name_case.name);
        EXPECT_EQ(has_packed_extension(name_case.name), name_case.packed);
    }
}

TEST(MatchesWildcardTest, Cases)
{
    struct WildcardCase {
        std::string pattern;
        std::string name;
        bool matches;
    };
    // Several rows need a star to give up its first guess: in "*s*s*i" against "mississippi" the
    // last star must run past earlier letters i to the final one. Brackets are plain characters,
    // so "[A]*" matches "[a].1" and not "A.1". The last three pairs differ by 0x20, just as upper
    // and lower case letters do ('@' is 0x40, '`' is 0x60), so folding by that bit alone would
    // wrongly match them.
    WildcardCase const cases[] = {
        { "NODELIST.*", "nodelist.123", true },
        { "nodelist.*", "NODELIST.123", true },
        { "NoDeLiSt.123", "nOdElIsT.123", true },
        { "POINTS.*", "POINTS.", true },
        { "POINTS.*", "POINTS", false },
        { "POINTS.1", "POINTS.1x", false },
        { "POINTS.1x", "POINTS.1", false },
        { "*", "", true },
        { "*", "anything.1", true },
        { "**", "", true },
        { "", "", true },
        { "", "a", false },
        { "?", "", false },
        { "?", "a", true },
        { "??", "a", false },
        { "*?", "", false },
        { "*?", "a", true },
        { "a?c", "abc", true },
        { "a?c", "ac", false },
        { "a?c", "abbc", false },
        { "*.1*", "x.12", true },
        { "*.1*", "x.21", false },
        { "*a", "bba", true },
        { "*a", "abb", false },
        { "p*s.*", "POINTS.5", true },
        { "*s*s*p", "mississippi", false },
        { "*s*s*i", "mississippi", true },
        { "a*b*c", "aXbYc", true },
        { "a*b*c", "aXcYb", false },
        { "*.*", "noext", false },
        { "[A]*", "[a].1", true },
        { "[A]*", "A.1", false },
        // Only ASCII letters match without regard to case.
        { "@", "`", false },
        { "[", "{", false },
        { "\xc4.1", "\xe4.1", false },
    };
    for (WildcardCase const& wildcard_case : cases) {
        SCOPED_TRACE(
            "pattern \"" + wildcard_case.pattern + "\", name \"" + wildcard_case.name + "\"");
        EXPECT_EQ(
            matches_wildcard(wildcard_case.pattern, wildcard_case.name), wildcard_case.matches);
    }
}

namespace fs = std::filesystem;
using namespace std::chrono;

// Builds expected stamps without calling stamp_of, so that the function is not tested against
// itself. 2024-06-15 gives 44 * 512 + 6 * 32 + 15 = 22735, and 13:45:36 gives 13 * 2048 + 45 * 32
// + 18 = 28082. Nothing is range checked: the year must lie from 1980 to 2107, as 2108 would need
// an eighth year bit.
FileStamp packed(int year, int month, int day, int hour, int minute, int second)
{
    // The shifts are done in int, and brace initialization refuses to narrow an int to uint16_t
    // without the casts.
    return { static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day),
        static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2)) };
}

// Gives a moment in UTC, whatever zone the test runs in. In a zone other than UTC the expected
// stamp therefore differs from the figures passed here.
sys_seconds at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    // The type is written std::chrono::year because the parameter of the same name hides it.
    return sys_days { std::chrono::year { year } / month / day } + hours { hour }
    + minutes { minute } + seconds { second };
}

// Both clocks count seconds from 1970, so the count is passed on as it is. Going through mktime
// instead would bring in the local zone.
std::time_t time_of(sys_seconds when)
{
    return static_cast<std::time_t>(when.time_since_epoch().count());
}

// Stamps are taken in local time; these tests run it as UTC.
class UtcTest : public testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so no stamp is compared under the wrong
    // zone.
    void SetUp() override
    {
        if (!m_zone.active())
            GTEST_SKIP() << "needs the time zone UTC (TZ=UTC)";
    }

private:
    // A member, so that the zone is set before SetUp looks at it and stays for the whole test
    // body; googletest makes a new fixture object for each test.
    ScopedTimeZone m_zone { "UTC" };
};

using StampOfTest = UtcTest;

TEST_F(StampOfTest, Cases)
{
    struct StampCase {
        std::time_t when;
        FileStamp stamp;
    };
    // The lower limit is not the zero stamp: month and day start at 1, so the date is 1 * 32 + 1 =
    // 33.
    FileStamp const earliest = packed(1980, 1, 1, 0, 0, 0);
    FileStamp const latest = packed(2107, 12, 31, 23, 59, 58);
    // Odd seconds round down: 13:45:37 has the count 18, which reads back as 36. The June 2107 row
    // shows that the last year is still converted and only later moments are capped. The two
    // products at the end lie hundreds of thousands of years away, where a year must be capped
    // before it is squeezed into its seven bits.
    StampCase const cases[] = {
        { time_of(at(2024, 6, 15, 13, 45, 36)), packed(2024, 6, 15, 13, 45, 36) },
        { time_of(at(2024, 6, 15, 13, 45, 37)), packed(2024, 6, 15, 13, 45, 36) },
        { time_of(at(2000, 2, 29, 20, 0, 1)), packed(2000, 2, 29, 20, 0, 0) },
        { time_of(at(1980, 1, 1)), earliest },
        { time_of(at(1980, 1, 1, 0, 0, 3)), packed(1980, 1, 1, 0, 0, 2) },
        { time_of(at(1979, 12, 31, 23, 59, 59)), earliest },
        { 0, earliest },
        { -86400 * 365, earliest },
        { time_of(at(2107, 12, 31, 23, 59, 58)), latest },
        { time_of(at(2107, 12, 31, 23, 59, 59)), latest },
        { time_of(at(2107, 6, 1, 12)), packed(2107, 6, 1, 12, 0, 0) },
        { time_of(at(2108, 1, 1)), latest },
        { time_of(at(2500, 7, 4, 1, 2, 3)), latest },
        // What some network shares show for a file without a date, and dates
        // beyond the 64-bit nanosecond clock.
        { time_of(at(1601, 1, 1)), earliest },
        { time_of(at(1677, 9, 21)), earliest },
        { time_of(at(2262, 4, 12)), latest },
        { time_of(at(2300, 1, 1)), latest },
        { -11644473600 * 1000, earliest },
        { 10413792000 * 1000, latest },
    };
    for (StampCase const& stamp_case : cases) {
        SCOPED_TRACE("time " + std::to_string(stamp_case.when));
        FileStamp const stamp = stamp_of(stamp_case.when);
        // FileStamp has no operator==, so its two halves are compared one by one, which also shows
        // which half is wrong.
        EXPECT_EQ(stamp.date, stamp_case.stamp.date);
        EXPECT_EQ(stamp.time, stamp_case.stamp.time);
    }
}

// The offset is the one in force at the stamp's moment: summer time in July,
// standard time in January, whatever the season of the run.
TEST(StampOfZoneTest, OffsetInForceAtThatTime)
{
    ScopedTimeZone zone("Europe/Berlin");
    if (!zone.active())
        GTEST_SKIP() << "needs the time zone Europe/Berlin (TZ=Europe/Berlin)";
    struct StampCase {
        std::time_t when;
        FileStamp stamp;
    };
    // Noon UTC becomes 13:00 in January and 14:00 in July. The limits apply to the local date:
    // 1979-12-31 23:30 UTC is already 00:30 on 1 January 1980 and is kept, while 2107-12-31 23:00
    // UTC is midnight of 2108 and is capped.
    StampCase const cases[] = {
        { time_of(at(2024, 1, 15, 12)), packed(2024, 1, 15, 13, 0, 0) },
        { time_of(at(2024, 7, 15, 12)), packed(2024, 7, 15, 14, 0, 0) },
        { time_of(at(1999, 12, 31, 23, 30)), packed(2000, 1, 1, 0, 30, 0) },
        { time_of(at(2107, 12, 31, 22, 59, 58)), packed(2107, 12, 31, 23, 59, 58) },
        { time_of(at(2107, 12, 31, 23)), packed(2107, 12, 31, 23, 59, 58) },
        { time_of(at(2150, 7, 1)), packed(2107, 12, 31, 23, 59, 58) },
        { time_of(at(1979, 12, 31, 23, 30)), packed(1980, 1, 1, 0, 30, 0) },
    };
    for (StampCase const& stamp_case : cases) {
        SCOPED_TRACE("time " + std::to_string(stamp_case.when));
        FileStamp const stamp = stamp_of(stamp_case.when);
        EXPECT_EQ(stamp.date, stamp_case.stamp.date);
        EXPECT_EQ(stamp.time, stamp_case.stamp.time);
    }
}

TEST(PickNewestTest, Cases)
{
    struct PickCase {
        std::string what;
        // The order matters: it stands for the order of the search, which settles equal stamps.
        std::vector<DirectoryEntry> entries;
        std::optional<std::string> newest;
    };
    FileStamp const morning = packed(2024, 3, 10, 10, 0, 0);
    // The entries are made by hand, so neither disk nor time zone plays a part. 20:00 packs to
    // 40960 and 10:00 to 20480; read as signed 16-bit numbers, the evening would come out older.
    // Dates compare as whole numbers because the year holds the high bits: 10 January 2024 is
    // 22570, 31 December 2023 is 22431. The zero stamp row fails if the search starts from a zero
    // stamp and accepts only newer ones.
    PickCase const cases[] = {
        { "no entries", {}, std::nullopt },
        { "only names without a numeric extension",
            { { "POINTS.TXT", morning }, { "POINTS", morning } }, std::nullopt },
        { "later date, delivered first",
            { { "POINTS.2", packed(2024, 3, 11, 1, 0, 0) }, { "POINTS.1", morning } }, "POINTS.2" },
        { "later date, delivered last",
            { { "POINTS.1", morning }, { "POINTS.2", packed(2024, 3, 11, 1, 0, 0) } }, "POINTS.2" },
        { "same day, later time first",
            { { "POINTS.2", packed(2024, 3, 10, 10, 0, 2) }, { "POINTS.1", morning } },
            "POINTS.2" },
        { "same day, later time last",
            { { "POINTS.1", morning }, { "POINTS.2", packed(2024, 3, 10, 10, 1, 0) } },
            "POINTS.2" },
        { "20:00 beats 10:00",
            { { "POINTS.20", packed(2024, 3, 10, 20, 0, 0) }, { "POINTS.10", morning } },
            "POINTS.20" },
        { "23:59:58 beats every earlier time",
            { { "POINTS.3", packed(2024, 3, 10, 23, 59, 58) },
                { "POINTS.2", packed(2024, 3, 10, 23, 59, 56) },
                { "POINTS.1", packed(2024, 3, 10, 18, 12, 0) } },
            "POINTS.3" },
        { "equal stamps: the later entry wins",
            { { "POINTS.1", morning }, { "POINTS.2", morning }, { "POINTS.3", morning } },
            "POINTS.3" },
        { "non-numeric extensions are skipped even when newer",
            { { "POINTS.TXT", packed(2025, 1, 1, 0, 0, 0) }, { "POINTS.1", morning },
                { "POINTS.BAK", packed(2025, 1, 1, 0, 0, 0) } },
            "POINTS.1" },
        { "10 January beats 31 December before it, which beats 1 December",
            { { "DEC31.1", packed(2023, 12, 31, 23, 0, 0) },
                { "JAN10.1", packed(2024, 1, 10, 1, 0, 0) },
                { "DEC01.1", packed(2023, 12, 1, 23, 0, 0) } },
            "JAN10.1" },
        { "31 December beats 1 December",
            { { "DEC31.1", packed(2023, 12, 31, 1, 0, 0) },
                { "DEC01.1", packed(2023, 12, 1, 23, 0, 0) } },
            "DEC31.1" },
        { "an entry with a zero stamp is still taken", { { "POINTS.1", FileStamp {} } },
            "POINTS.1" },
    };
    for (PickCase const& pick_case : cases) {
        SCOPED_TRACE(pick_case.what);
        EXPECT_EQ(pick_newest(pick_case.entries), pick_case.newest);
    }
}

// Inherits the switch to UTC and its skip, so the times given to make_file are also the local
// times that the stamps are taken from.
class FindNewestFileTest : public UtcTest {
protected:
    // The date is set after the content, since writing would move it to the present. The content
    // starts with "content of", so a file made here with a packed extension is no zip archive.
    // from_sys is needed because the file clock may count from another epoch than the system
    // clock.
    void make_file(std::string const& name, sys_seconds last_write)
    {
        fs::path const path = m_directory / name;
        write_file(path, "content of " + name + "\n");
        fs::last_write_time(path, file_clock::from_sys(last_write));
    }

    // Only joins text, so wildcards reach find_newest_file as written. The answers come back
    // without the directory, which is why the tests expect bare names.
    std::string pattern(std::string const& name_pattern) const
    {
        return (m_directory / name_pattern).string();
    }

    ScopedTempDir m_directory;
};

TEST_F(FindNewestFileTest, NewestNumericMatchWins)
{
    make_file("POINTS.1", at(2024, 1, 5, 12));
    make_file("POINTS.2", at(2024, 3, 1, 8));
    make_file("POINTS.3", at(2024, 2, 20, 23));
    make_file("POINTS.TXT", at(2024, 4, 1));
    make_file("OTHER.9", at(2024, 5, 1));
    // POINTS.TXT and OTHER.9 are both newer than POINTS.2: the first fails for its extension, the
    // second for the pattern.
    EXPECT_EQ(find_newest_file(pattern("POINTS.*")), "POINTS.2");
    EXPECT_EQ(find_newest_file(pattern("POINTS.?")), "POINTS.2");
    EXPECT_EQ(find_newest_file(pattern("*")), "OTHER.9");
    // A pattern without wildcards is still a pattern, here matched by one file that is not the
    // newest.
    EXPECT_EQ(find_newest_file(pattern("POINTS.3")), "POINTS.3");
}

// Packed lists count only when asked for, and only zip archives among them;
// the others are named as left out.
TEST_F(FindNewestFileTest, PackedListsWhenAskedFor)
{
    make_file("NODELIST.361", at(2024, 12, 20));
    // The 13 bytes are the four that open a zip archive's first entry and nine of filler, so the
    // check can't ask for more than the start. make_file would write other content, hence the
    // separate dating below.
    write_file(m_directory / "NODELIST.Z62", std::string("PK\x03\x04 the rest", 13));
    fs::last_write_time(m_directory / "NODELIST.Z62", file_clock::from_sys(at(2024, 12, 27)));
    // Both are newer than the Z62 file and would win if the extension alone were enough.
    make_file("NODELIST.A63", at(2025, 1, 3));
    make_file("NODELIST.R63", at(2025, 1, 3));
    EXPECT_EQ(find_newest_file(pattern("NODELIST.*")), "NODELIST.361");

    PackedLookup lookup;
    EXPECT_EQ(find_newest_file(pattern("NODELIST.*"), &lookup), "NODELIST.Z62");
    // The order is checked too: the names left out come sorted, A63 before R63.
    EXPECT_EQ(lookup.not_zip, (std::vector<std::string> { "NODELIST.A63", "NODELIST.R63" }));

    // Allowing packed lists doesn't prefer them: this numeric name is a week newer than the zip
    // archive and wins by its date.
    make_file("NODELIST.003", at(2025, 1, 3));
    PackedLookup again;
    EXPECT_EQ(find_newest_file(pattern("NODELIST.*"), &again), "NODELIST.003");
}

TEST_F(FindNewestFileTest, LettersMatchWithoutRegardToCase)
{
    make_file("nodelist.123", at(2024, 1, 5));
    // The name comes back as spelt on disk, not as in the pattern, so that it can be opened where
    // case matters.
    EXPECT_EQ(find_newest_file(pattern("NODELIST.*")), "nodelist.123");
}

TEST_F(FindNewestFileTest, TimeOfDayDecidesOnTheSameDay)
{
    // The newer file has the name that sorts first, so a comparison of dates alone would tie and
    // hand the win to POINTS.2.
    make_file("POINTS.1", at(2024, 3, 10, 20));
    make_file("POINTS.2", at(2024, 3, 10, 10));
    EXPECT_EQ(find_newest_file(pattern("POINTS.*")), "POINTS.1");
}

TEST_F(FindNewestFileTest, OfEqualStampsTheNameSortingLastWins)
{
    // Names sort as text: '1' comes before '9', so POINTS.10 stands ahead of POINTS.9 although 10
    // is the greater number. A directory may list its files in any order, so the search has to
    // sort them for this to hold.
    make_file("POINTS.10", at(2024, 3, 10, 10));
    make_file("POINTS.9", at(2024, 3, 10, 10));
    // Two-second resolution: 10:00:01 and 10:00:00 are one stamp.
    make_file("LIST.1", at(2024, 3, 10, 10, 0, 1));
    // Older by one second on disk, yet it wins: both times have the two-second count 0, and the
    // tie goes to the later name.
    make_file("LIST.2", at(2024, 3, 10, 10, 0, 0));
    EXPECT_EQ(find_newest_file(pattern("POINTS.*")), "POINTS.9");
    EXPECT_EQ(find_newest_file(pattern("LIST.*")), "LIST.2");
}

TEST_F(FindNewestFileTest, OnlyPlainFilesCount)
{
    make_file("POINTS.1", at(2024, 1, 1));
    fs::create_directory(m_directory / "POINTS.5");
    // Windows can't date a folder through this call; made now, it is the
    // newest entry anyway.
    std::error_code ignored;
    fs::last_write_time(m_directory / "POINTS.5", file_clock::from_sys(at(2024, 6, 1)), ignored);
    // Both names end in a numeric extension and are newer than POINTS.1, so only their leading dot
    // can keep them out, even with the pattern "*".
    make_file(".7", at(2024, 6, 1));
    make_file(".POINTS.8", at(2024, 6, 1));
    EXPECT_EQ(find_newest_file(pattern("*")), "POINTS.1");
    EXPECT_EQ(find_newest_file(pattern("*.*")), "POINTS.1");
}

TEST_F(FindNewestFileTest, SymbolicLinks)
{
    make_file("POINTS.1", at(2024, 1, 1));
    std::error_code error;
    // The call that reports through an error code is used because a system may refuse links to
    // ordinary users, which should skip the test and not fail it.
    fs::create_symlink(m_directory / "missing.dat", m_directory / "POINTS.8", error);
    if (error)
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    EXPECT_EQ(find_newest_file(pattern("POINTS.*")), "POINTS.1") << "a dangling link";

    make_file("target.dat", at(2024, 6, 1));
    // No error code is needed this time, as a link was just made in the same folder. The answer is
    // the link's own name, while its target decides that it counts as a plain file.
    fs::create_symlink(m_directory / "target.dat", m_directory / "POINTS.9");
    EXPECT_EQ(find_newest_file(pattern("POINTS.*")), "POINTS.9") << "a link to a newer file";
}

TEST_F(FindNewestFileTest, NoEligibleMatch)
{
    EXPECT_EQ(find_newest_file(pattern("POINTS.*")), std::nullopt);
    make_file("POINTS.TXT", at(2024, 1, 1));
    make_file("POINTS", at(2024, 1, 1));
    make_file("OTHER.1", at(2024, 1, 1));
    // Each file fails in one way only: the two POINTS names match but lack a numeric extension,
    // and OTHER.1 has one but doesn't match.
    EXPECT_EQ(find_newest_file(pattern("POINTS*")), std::nullopt);
    // A directory that is missing, or is really a file as in the next line, gives no match like an
    // empty one and raises no exception.
    EXPECT_EQ(find_newest_file(pattern("missing-directory/POINTS.*")), std::nullopt);
    EXPECT_EQ(find_newest_file(pattern("POINTS.TXT/POINTS.*")), std::nullopt);
}

TEST_F(FindNewestFileTest, DirectoryPartIsTakenLiterally)
{
    fs::create_directory(m_directory / "lists");
    fs::create_directory(m_directory / "Lists2");
    make_file("lists/POINTS.1", at(2024, 1, 1));
    make_file("Lists2/POINTS.2", at(2024, 2, 1));
    EXPECT_EQ(find_newest_file(pattern("lists/POINTS.*")), "POINTS.1");
    // The directory part goes to the system as written: Windows finds
    // folders without regard to case.
    EXPECT_EQ(find_newest_file(pattern("LISTS/POINTS.*")),
        windows_build ? std::optional<std::string>("POINTS.1") : std::nullopt);
    // Both folders would fit "list*" without regard to case, and each holds a match, so a result
    // here would mean that the directory part had been expanded.
    EXPECT_EQ(find_newest_file(pattern("list*/POINTS.*")), std::nullopt);
}

TEST_F(FindNewestFileTest, PatternWithoutDirectorySearchesTheCurrentOne)
{
    make_file("POINTS.1", at(2024, 1, 1));
    make_file("POINTS.2", at(2023, 1, 1));
    // The current directory belongs to the whole process. It is put back before the result is
    // checked and before the temporary folder goes away, since Windows can't remove a folder that
    // is current.
    fs::path const previous = fs::current_path();
    fs::current_path(m_directory.path());
    auto const found = find_newest_file("POINTS.*");
    fs::current_path(previous);
    EXPECT_EQ(found, "POINTS.1");
}

}
