// SPDX-License-Identifier: MIT
#include "convert/pass_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The report's lines behind its counts: the named lines and what was not
// shown.
std::vector<std::string> named_lines(PassReport const& report)
{
    std::vector<std::string> lines = report.lines(0);
    // A named line has its quote in apostrophes, even an empty one, while the counts have none.
    // This holds only as long as no kind's name contains an apostrophe.
    std::erase_if(lines, [](std::string const& line) {
        return line.find('\'') == std::string::npos && !line.ends_with(" more not shown");
    });
    return lines;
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
    // Each row gets a fresh report, so names_any() speaks for that one line alone.
    for (auto const& row : cases) {
        SCOPED_TRACE("line \"" + row.line + "\"");
        PassReport report;
        report.not_an_entry(3, row.line);
        EXPECT_EQ(report.names_any(), row.kind.has_value());
        // Index 8 is the count of lines that are no entry, behind "Report:" and seven other
        // counts. A line of blanks must leave it at 0, not just go unnamed.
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
        report.point_written(line_number, ",x", { number });
    };
    point(1, 1);
    report.boss_written();
    point(3, 1);
    point(4, 70000);
    point(5, -2);
    // Two points without a readable number are not duplicates of each other.
    point(6, std::nullopt);
    point(7, std::nullopt);
    point(8, 70000);
    point(9, -2);
    // 65535 is the last number that the table holds.
    point(10, 65535);
    point(11, 65535);
    point(12, 0);
    report.boss_dropped(BossDrop::NotInRegion, 13, "Host,1,240/104");
    report.boss_written();
    point(15, 1);
    point(16, 65535);
    point(17, 70000);
    point(18, 0);
    // The second 0 under this boss is named twice for one line, as a duplicate and as number 0, in
    // the order of ReportKind.
    point(19, 0);
    EXPECT_EQ(named_lines(report),
        (std::vector<std::string> {
            "line 1: point before the first Host line: ',x'",
            "line 8: duplicate point number: ',x'",
            "line 9: duplicate point number: ',x'",
            "line 11: duplicate point number: ',x'",
            "line 12: point number 0: ',x'",
            "line 13: boss not in the nodelist region: 'Host,1,240/104'",
            "line 18: point number 0: ',x'",
            "line 19: duplicate point number: ',x'",
            "line 19: point number 0: ',x'",
        }));
}

TEST(PassReportTest, CountsByReasonAndNamesEveryDrop)
{
    PassReport report;
    report.comment_dropped(1, ";S first");
    // No boss_read() goes before this drop, as there is no address to compare.
    report.boss_dropped(BossDrop::AddressUnreadable, 2, "Host,1,abc");
    report.point_dropped(PointDrop::OfDroppedBoss, 3, ",1,abc.1");
    report.boss_read(240, 104, 4, "Host,1,240/104");
    report.boss_dropped(BossDrop::NotInRegion, 4, "Host,1,240/104");
    // The line is longer than 30 characters, so its quote below ends in the middle of a field, at
    // "Dieter_Dow".
    report.boss_read(240, 103, 5, "Host,1,240/103,Town,Dieter_Down,49-1-103");
    report.boss_dropped(BossDrop::ListedDown, 5, "Host,1,240/103,Town,Dieter_Down,49-1-103");
    report.point_dropped(PointDrop::OfDroppedBoss, 6, ",1,240/103.1");
    report.boss_read(240, 100, 7, "Host,1,240/100");
    report.boss_written();
    report.point_written(8, ",1,240/100.1", { 1, false, false });
    report.point_written(9, ",2,250/102.2", { 2, true, false });
    report.point_written(10, ",3,240/999.3", { 3, false, true });
    report.point_dropped(PointDrop::NoBoss, 11, ",4,250/999.4");
    report.boss_read(240, 100, 12, "Host,2,240/100");
    report.boss_written();
    // Bosses and points came before, so no empty list is named.
    report.list_ended(12);
    EXPECT_EQ(report.lines(3),
        (std::vector<std::string> {
            "Report:",
            "bosses written: 2",
            "bosses dropped, not in the nodelist region: 1",
            "bosses dropped, listed there as Down: 1",
            "bosses dropped, address unreadable: 1",
            "points written: 3",
            "points dropped, no boss: 1",
            "points dropped, of a dropped boss: 2",
            "lines dropped, not an entry: 0",
            "entries of kind E: 3",
            "invalid address: 1",
            "boss not in the nodelist region: 1",
            "boss listed as Down: 1",
            "boss given twice: 1",
            "point without a boss: 1",
            "point of a dropped boss: 2",
            "comment line dropped by the rules: 1",
            "point address names another listed node: 1",
            "point address names another node: 1",
            "line 1: comment line dropped by the rules: ';S first'",
            "line 2: invalid address: 'Host,1,abc'",
            "line 3: point of a dropped boss: ',1,abc.1'",
            "line 4: boss not in the nodelist region: 'Host,1,240/104'",
            "line 5: boss listed as Down: 'Host,1,240/103,Town,Dieter_Dow'",
            "line 6: point of a dropped boss: ',1,240/103.1'",
            "line 9: point address names another listed node: ',2,250/102.2'",
            "line 10: point address names another node: ',3,240/999.3'",
            "line 11: point without a boss: ',4,250/999.4'",
            "line 12: boss given twice: 'Host,2,240/100'",
        }));
    EXPECT_TRUE(report.finds_fault());
}

// Comments that the rules drop are named but are no fault; a list without
// a point entry is one, even when nothing else is named.
TEST(PassReportTest, WhatCountsAsAFault)
{
    struct {
        char const* name;
        void (*fill)(PassReport&);
        bool fault;
    } const cases[] = {
        { "a clean list with its first ;S line dropped",
            [](PassReport& report) {
                // The written point matters here: without it the list would fail for having no
                // points, whatever the comment does.
                report.comment_dropped(1, ";S Header");
                report.boss_written();
                report.point_written(3, ",1", { 1 });
                report.list_ended(3);
            },
            false },
        { "no entry at all", [](PassReport& report) { report.list_ended(0); }, true },
        { "a boss without points",
            [](PassReport& report) {
                // The boss is an entry, so list_ended() names nothing. The fault comes only from
                // the count of points written, which is still 0.
                report.boss_written();
                report.list_ended(1);
            },
            true },
        { "a lone CR in the nodelist",
            [](PassReport& report) {
                // The pointlist itself has a boss and a point, so the fault can come only from the
                // line of the other file.
                ReportSource nodelist = report.add_source("NODELIST.123");
                report.line_noticed(ReportKind::LoneCarriageReturn, nodelist, 7, "Host,2");
                report.boss_written();
                report.point_written(2, ",1", { 1 });
            },
            true },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        PassReport report;
        row.fill(report);
        EXPECT_EQ(report.finds_fault(), row.fault);
    }
}

// Lines of other files carry the file's name and follow the 3d list's.
TEST(PassReportTest, NamesTheFileOfALineOfAnotherFile)
{
    PassReport report;
    ReportSource nodelist = report.add_source("NODELIST.123");
    // The line is 1024 characters long, but the report quotes just the first 30.
    report.line_noticed(ReportKind::CutLine, nodelist, 3, std::string(1024, 'n'));
    report.line_noticed(ReportKind::LoneCarriageReturn, nodelist, 5, "Host,2,x");
    report.line_noticed(ReportKind::LoneCarriageReturn, pointlist_source, 9, "Host,1,1,x");
    report.list_ended(9);
    EXPECT_EQ(named_lines(report),
        (std::vector<std::string> {
            "line 9: CR without LF: 'Host,1,1,x'",
            "line 9: no entry in the list: ''",
            "NODELIST.123 line 3: line cut after 1024 characters: 'nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn'",
            "NODELIST.123 line 5: CR without LF: 'Host,2,x'",
        }));
}

TEST(PassReportTest, FiftyOfEachKindInInputOrderTheRestCounted)
{
    PassReport report;
    report.boss_written();
    uint64_t line_number = 0;
    // Odd lines are no entries, and even lines are points numbered 0. Each point is named for its
    // 0, and all but the first as a duplicate too: 1000, 1000 and 999 in all.
    for (int round = 0; round < 1000; ++round) {
        report.not_an_entry(++line_number, "Zone,2," + std::string(40, 'z'));
        report.point_written(++line_number, ",0", { 0 });
    }
    std::vector<std::string> named = named_lines(report);
    // Three kinds with 50 lines each, and one closing line for each kind: 150 + 3.
    ASSERT_EQ(named.size(), 153u);
    // Seven characters of "Zone,2," and 23 of the 40 z's make up the 30 that are quoted.
    EXPECT_EQ(named[0], "line 1: not an entry: 'Zone,2,zzzzzzzzzzzzzzzzzzzzzzz'");
    EXPECT_EQ(named[1], "line 2: point number 0: ',0'");
    EXPECT_EQ(named[2], "line 3: not an entry: 'Zone,2,zzzzzzzzzzzzzzzzzzzzzzz'");
    EXPECT_EQ(named[3], "line 4: duplicate point number: ',0'");
    EXPECT_EQ(named[4], "line 4: point number 0: ',0'");
    // The first round gives two lines and each later one three, so 49 rounds fill 2 + 48 * 3 = 146
    // places and the 50th starts at index 146.
    EXPECT_EQ(named[146], "line 99: not an entry: 'Zone,2,zzzzzzzzzzzzzzzzzzzzzzz'");
    EXPECT_EQ(named[147], "line 100: duplicate point number: ',0'");
    EXPECT_EQ(named[148], "line 100: point number 0: ',0'");
    EXPECT_EQ(named[149], "line 102: duplicate point number: ',0'");
    EXPECT_EQ(named[150], "not an entry: 950 more not shown");
    EXPECT_EQ(named[151], "duplicate point number: 949 more not shown");
    EXPECT_EQ(named[152], "point number 0: 950 more not shown");
    // The count covers the duplicates that are not shown, too.
    EXPECT_EQ(report.named(ReportKind::DuplicatePointNumber), 999u);
}

TEST(PassReportTest, PointNumberReadsAsTheNumberReader)
{
    // ",1," and ",42" take the quick way. Nine digits or more, a leading 0, blanks, signs and the
    // entries too short for a second character go to the number reader, so both ways and the
    // border between them are covered.
    std::string const cases[] = { ",1,240/100.1", ",42", ",123456789,", ",999999999",
        ",1234567890,", ",99999999999,", ",0,", ",010,", ",0x1f,", ", 7,", ",-3,", ",+3,", ",,",
        ",x", ",", "", "7,240/100.7" };
    for (std::string const& entry : cases) {
        SCOPED_TRACE("entry \"" + entry + "\"");
        int32_t expected = 0;
        bool read = read_point_number(entry, expected);
        std::optional<int32_t> number = point_number(entry);
        ASSERT_EQ(number.has_value(), read);
        // The value is compared only after a successful read; otherwise it is enough that both
        // report no number.
        if (read) {
            EXPECT_EQ(*number, expected);
        }
    }
}

// Enough bosses to make the table grow several times, every one of them
// seen twice, -1/-1 (the key of a free slot) among them.
TEST(PassReportTest, BossesSeenTwice)
{
    SeenBosses seen;
    // -1/0 shares its upper half with the mark of a free slot, and 0/0 has the key 0. Both must be
    // kept like ordinary keys.
    std::vector<std::pair<int32_t, int32_t>> bosses { { -1, -1 }, { 0, 0 }, { -1, 0 } };
    // Each net occurs once, so no two pairs are alike. With 3002 keys in slots, the table grows
    // from 1024 through 2048 and 4096 to 8192.
    for (int32_t net = 1; net <= 3000; ++net)
        bosses.push_back({ net, (net * 7919) % 65536 });
    for (auto const& [net, node] : bosses)
        EXPECT_FALSE(seen.add(net, node)) << net << "/" << node;
    // Finding every boss again shows that no key was lost when the table moved to a larger block.
    for (auto const& [net, node] : bosses)
        EXPECT_TRUE(seen.add(net, node)) << net << "/" << node;
    // Net 2 was added with node 15838, so a known net alone must not count as seen.
    EXPECT_FALSE(seen.add(2, 1));
}
