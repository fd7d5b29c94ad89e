// SPDX-License-Identifier: MIT
#include "convert/pass_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The report's lines behind its counts.
std::vector<std::string> named_lines(PassReport const& report)
{
    std::vector<std::string> lines = report.lines(0);
    return { lines.begin() + 10, lines.end() };
}

}

TEST(PassReportTest, LinesThatAreNoEntryByKind)
{
    struct {
        std::string line;
        std::optional<ReportKind> kind;
    } const cases[] = {
        { "Pvt,4,240/100.4,Town,Sysop", ReportKind::KeywordPointLine },
        { "Hold,5,240/100.5", ReportKind::KeywordPointLine },
        { "Down,6,240/100.6", ReportKind::KeywordPointLine },
        { "Point,7,240/100.7", ReportKind::KeywordPointLine },
        { "PVT,8", ReportKind::KeywordPointLine },
        { "hold", ReportKind::KeywordPointLine },
        { "Pvtx,4", ReportKind::NotAnEntry },
        { "Pv,4", ReportKind::NotAnEntry },
        { "Hub,4,240/100.4", ReportKind::NotAnEntry },
        { "host,1,240/100,Town", ReportKind::HostInOtherLetters },
        { "HOST,1,240/100", ReportKind::HostInOtherLetters },
        { "hostess", ReportKind::HostInOtherLetters },
        { "hos,1", ReportKind::NotAnEntry },
        { " ,1,240/100.1", ReportKind::LeadingBlank },
        { "\tHost,1,240/100", ReportKind::LeadingBlank },
        { "Zone,2,Europe", ReportKind::NotAnEntry },
        { "\x1b", ReportKind::NotAnEntry },
        { " ", std::nullopt },
        { " \t  ", std::nullopt },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE("line \"" + row.line + "\"");
        PassReport report;
        report.not_an_entry(3, row.line);
        EXPECT_EQ(report.names_any(), row.kind.has_value());
        EXPECT_EQ(report.lines(0)[8],
            std::string("lines dropped, not an entry: ") + (row.kind ? "1" : "0"));
        if (row.kind) {
            EXPECT_EQ(report.named(*row.kind), 1u);
        }
    }
}

TEST(PassReportTest, PointNumbersAreComparedUnderOneBossOnly)
{
    PassReport report;
    auto point = [&report](uint64_t line_number, std::optional<int32_t> number) {
        report.point_written(line_number, ",x", { number, false });
    };
    point(1, 1);
    report.boss_written();
    point(3, 1);
    point(4, 70000);
    point(5, -2);
    point(6, std::nullopt);
    point(7, std::nullopt);
    point(8, 70000);
    point(9, -2);
    point(10, 65535);
    point(11, 65535);
    point(12, 0);
    report.boss_dropped(BossDrop::NotInRegion, 13, "Host,1,240/104");
    report.boss_written();
    point(15, 1);
    point(16, 65535);
    point(17, 70000);
    point(18, 0);
    point(19, 0);
    EXPECT_EQ(named_lines(report),
        (std::vector<std::string> {
            "line 1: point before the first Host line: ',x'",
            "line 8: duplicate point number: ',x'",
            "line 9: duplicate point number: ',x'",
            "line 11: duplicate point number: ',x'",
            "line 12: point number 0: ',x'",
            "line 18: point number 0: ',x'",
            "line 19: duplicate point number: ',x'",
            "line 19: point number 0: ',x'",
        }));
}

TEST(PassReportTest, CountsByReasonAndNamesOnlyTheDownBoss)
{
    PassReport report;
    report.boss_dropped(BossDrop::AddressUnreadable, 1, "Host,1,abc");
    report.point_dropped(PointDrop::OfDroppedBoss);
    report.boss_dropped(BossDrop::NotInRegion, 3, "Host,1,240/104");
    report.boss_dropped(BossDrop::ListedDown, 4, "Host,1,240/103,Town,Dieter_Down,49-1-103");
    report.point_dropped(PointDrop::OfDroppedBoss);
    report.boss_written();
    report.point_written(7, ",1,240/100.1", { 1, false });
    report.point_written(8, ",2,250/102.2", { 2, true });
    report.point_dropped(PointDrop::NoBoss);
    EXPECT_EQ(report.lines(3),
        (std::vector<std::string> {
            "Report:",
            "bosses written: 1",
            "bosses dropped, not in the nodelist region: 1",
            "bosses dropped, listed there as Down: 1",
            "bosses dropped, address unreadable: 1",
            "points written: 2",
            "points dropped, no boss: 1",
            "points dropped, of a dropped boss: 2",
            "lines dropped, not an entry: 0",
            "entries of kind E: 3",
            "line 4: boss listed as Down: 'Host,1,240/103,Town,Dieter_Dow'",
            "line 8: point address names another listed node: ',2,250/102.2'",
        }));
}

TEST(PassReportTest, FiftyOfEachKindInInputOrderTheRestCounted)
{
    PassReport report;
    report.boss_written();
    uint64_t line_number = 0;
    for (int round = 0; round < 1000; ++round) {
        report.not_an_entry(++line_number, "Zone,2," + std::string(40, 'z'));
        report.point_written(++line_number, ",0", { 0, false });
    }
    std::vector<std::string> named = named_lines(report);
    ASSERT_EQ(named.size(), 153u);
    EXPECT_EQ(named[0], "line 1: not an entry: 'Zone,2,zzzzzzzzzzzzzzzzzzzzzzz'");
    EXPECT_EQ(named[1], "line 2: point number 0: ',0'");
    EXPECT_EQ(named[2], "line 3: not an entry: 'Zone,2,zzzzzzzzzzzzzzzzzzzzzzz'");
    EXPECT_EQ(named[3], "line 4: duplicate point number: ',0'");
    EXPECT_EQ(named[4], "line 4: point number 0: ',0'");
    EXPECT_EQ(named[146], "line 99: not an entry: 'Zone,2,zzzzzzzzzzzzzzzzzzzzzzz'");
    EXPECT_EQ(named[147], "line 100: duplicate point number: ',0'");
    EXPECT_EQ(named[148], "line 100: point number 0: ',0'");
    EXPECT_EQ(named[149], "line 102: duplicate point number: ',0'");
    EXPECT_EQ(named[150], "not an entry: 950 more not shown");
    EXPECT_EQ(named[151], "duplicate point number: 949 more not shown");
    EXPECT_EQ(named[152], "point number 0: 950 more not shown");
    EXPECT_EQ(report.named(ReportKind::DuplicatePointNumber), 999u);
}

TEST(PassReportTest, PointNumberReadsAsTheNumberReader)
{
    std::string const cases[] = { ",1,240/100.1", ",42", ",123456789,", ",999999999",
        ",1234567890,", ",99999999999,", ",0,", ",010,", ",0x1f,", ", 7,", ",-3,", ",+3,", ",,",
        ",x", ",", "", "7,240/100.7" };
    for (std::string const& entry : cases) {
        SCOPED_TRACE("entry \"" + entry + "\"");
        int32_t expected = 0;
        bool read = read_point_number(entry, expected);
        std::optional<int32_t> number = point_number(entry);
        ASSERT_EQ(number.has_value(), read);
        if (read) {
            EXPECT_EQ(*number, expected);
        }
    }
}
