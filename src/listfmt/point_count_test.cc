// SPDX-License-Identifier: MIT
#include "listfmt/point_count.h"

#include "scoped_temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds short lists to a counter in pieces of several sizes and compares each total with the
// expected one, then counts a written file and asks for one that doesn't exist. The helper makes a
// fresh counter for each call, so no line state carries over from one list or piece size to the
// next. The file test goes through the block reads of count_point_entries instead.
uint64_t count_in_pieces(std::string const& list, size_t piece)
{
    PointEntryCounter counter;
    // The last piece may be shorter, as substr stops at the end of the list. An empty list makes
    // no add call, so count() answers from the starting state.
    for (size_t at = 0; at < list.size(); at += piece)
        counter.add(std::string_view(list).substr(at, piece));
    return counter.count();
}

}

// The forms count alike, fed whole or in pieces that split the line starts.
TEST(PointEntryCounter, CountsThePointsOfEveryForm)
{
    // In the "short lines" row only the comma behind "Boss," counts: the earlier one has no boss
    // above it.
    struct {
        char const* name;
        std::string list;
        uint64_t points;
    } const cases[] = {
        { "point form: bosses under Host lines are no points",
            ";S generated\r\nHost,240,Net\r\n,100,Boss\r\nPoint,1,240/100.1\r\nPoint,2,x\r\n"
            "Pvt,101,Other\r\nPoint,1,y\r\n;S End of 4d Pointnet\r\n",
            3 },
        { "boss form: entries after a Boss line",
            "Boss,2:240/100\r\n,1,a\r\n;C note\r\n\r\n,2,b\r\nBoss,2:240/101\r\n,1,c\r\n", 3 },
        { "poss form", "Boss,2:240/100\r\nPoint,1,a\r\nPoint,2,b\r\n", 2 },
        { "boss form: a point's Pvt, Hold or Down as its list wrote it",
            "Boss,2:240/100\r\n,1,a\r\nPvt,2,b\r\nhold,3,c\r\n,4,d\r\nDOWN,5,e\r\n"
            "Boss,2:240/101\r\n,1,f\r\n",
            6 },
        { "Pvt without a Boss line before it", "Pvt,1,a\r\n,2,b\r\nHost,240,x\r\nHold,3\r\n", 0 },
        { "a keyword line ends the boss", "Boss,2:240/100\r\n,1,a\r\nZone,2,x\r\n,5,Node\r\n", 1 },
        { "LF line ends, a last line without one", "Host,1,x\n,1,b\nPoint,1,a\nPoint,2", 2 },
        { "short lines", "P\r\nPoint\r\n,\r\nBoss,\r\n,\r\n", 1 },
        { "no line starts so", "Points,1\r\n point,1\r\n;Point,1\r\nxPoint,1\r\n", 0 },
        { "empty", "", 0 },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        // The counter keeps 6 bytes of a line start, so pieces of 1, 2 and 5 fill it over several
        // calls; 4096 passes each of these lists whole.
        for (size_t piece : { 1u, 2u, 5u, 7u, 4096u })
            EXPECT_EQ(count_in_pieces(row.list, piece), row.points) << "pieces of " << piece;
    }
}

TEST(PointEntryCounter, CountsAFileAndTellsAMissingOne)
{
    ScopedTempDir directory;
    std::string list = "Host,240,Net\r\n,100,Boss\r\n";
    // About 518,000 bytes in all. The ",100,Boss" line under Host adds no point, so the total is
    // exactly 20000.
    for (int point = 1; point <= 20000; ++point)
        list += "Point," + std::to_string(point) + ",240/100." + std::to_string(point) + "\r\n";
    write_file(directory.path() / "out.4d", list);
    PointEntryCount counted = count_point_entries((directory.path() / "out.4d").string());
    EXPECT_TRUE(counted.status.ok());
    EXPECT_EQ(counted.count, 20000u);

    counted = count_point_entries((directory.path() / "missing.4d").string());
    // The operation is checked because a failed read gives a status that isn't ok either.
    EXPECT_EQ(counted.status.operation(), Operation::Open);
}
