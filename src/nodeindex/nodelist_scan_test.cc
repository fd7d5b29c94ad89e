// SPDX-License-Identifier: MIT
#include "captured_console.h"
#include "nodeindex/nodelist_scan.h"

#include "scoped_temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

// The name is only quoted in messages; no file of that name is opened by the tests that use this
// constant. Several expected messages spell the same text out, so a change here has to be made in
// them too.
std::string const list_name = "NODELIST.123";

// Runs the line scan over text held in memory and then looks the results up in the index. Index
// and console last for a whole test, so what one scan stored or printed is still there at the
// next; tests that loop over tables put a fresh index in place for each row.
class NodelistScanTest : public testing::Test {
protected:
    // The default region 24 lets most tests name only the list text. With neither a zone nor notes
    // the scan takes the first matching Region line and runs on over Zone lines inside the region.
    ScanResult scan(std::string const& text, int32_t region = 24,
        std::optional<int32_t> zone = std::nullopt, ZoneNotes* notes = nullptr)
    {
        // The member keeps the text alive after the scan, longer than the local reader and the
        // temporary strings that tests pass in.
        m_text = text;
        // The reader gets the same cut-line handler that the file scan installs when its caller
        // gives none, so warnings land in the captured console with the list's name.
        LineReader reader(m_text, warn_of_cut_lines(list_name, console));
        return scan_nodelist_lines(reader, list_name, region, index, console, zone, notes);
    }

    // Checks the text found for a net/node; none expected when `expected`
    // is empty.
    testing::AssertionResult node_is(
        int32_t net, int32_t node, std::optional<std::string> const& expected) const
    {
        return text_is("node " + std::to_string(net) + "/" + std::to_string(node),
            index.find_node(net, node), expected);
    }

    testing::AssertionResult host_is(int32_t net, std::optional<std::string> const& expected) const
    {
        return text_is("host " + std::to_string(net), index.find_host(net), expected);
    }

    NameIndex index;
    CapturedConsole console;

private:
    static testing::AssertionResult text_is(std::string const& what,
        std::optional<std::string_view> found, std::optional<std::string> const& expected)
    {
        // Two optionals are equal when both are empty or both hold the same text. A stored empty
        // text therefore differs from no entry at all, a difference that
        // LinesWithFewerThanTwoCommasAreNotStored relies on.
        if (found == expected)
            return testing::AssertionSuccess();
        // The lambda is generic because it shows both a string_view and a string. PrintToString
        // puts quotes around a text, so a stored name that reads none can't be mistaken for a
        // missing entry.
        auto show = [](auto const& text) {
            return text ? testing::PrintToString(std::string(*text)) : std::string("none");
        };
        return testing::AssertionFailure()
            << what << ": found " << show(found) << ", expected " << show(expected);
    }

    std::string m_text;
};

// A typed empty value rather than std::nullopt, so that it can also stand as one branch of a
// conditional expression whose other branch is an optional string.
std::optional<std::string> const none;

// A Region line matches by its whole number and exact keyword: with 24 wanted, neither 240 nor 2
// will do, and the lower-case line is no Region line at all.
TEST_F(NodelistScanTest, MissingRegion)
{
    for (std::string const text : {
             "",
             ";A FidoNet Nodelist\nZone,2,Europe\nRegion,20,Sweden\nHost,200,Net\n,1,Node\n",
             "Region,240,Longer number\nRegion,2,Shorter number\nregion,24,Lower case\n",
         }) {
        SCOPED_TRACE(text);
        // A fresh console for each text, so that the comparison below sees the message of this
        // scan alone.
        console = CapturedConsole {};
        EXPECT_EQ(scan(text), ScanResult::Failed);
        EXPECT_EQ(
            console.captured_error(), "ERROR: selected region 24 not found in NODELIST.123\n");
        // The progress line is printed by scan_nodelist, which this fixture bypasses, so nothing
        // may appear here.
        EXPECT_EQ(console.captured_out(), "");
        // Until the wanted Region line is found, the scan reads only Zone and Region lines for
        // their numbers and stores nothing, so a failed search leaves net 200 unknown.
        EXPECT_TRUE(host_is(200, none));
        EXPECT_TRUE(node_is(200, 1, none));
    }
}

// Regions 50 and 54 stand in zone 2 and again in zone 3, as in a world
// nodelist; the zone-level nodes of zone 3 stand between the zones.
std::string const world_list = ";A World\n"
                               "Zone,1,North\n"
                               "Region,10,West\n"
                               "Host,100,Net_100\n"
                               ",1,Node_100_1\n"
                               "Zone,2,Europe\n"
                               "Region,50,East_2\n"
                               "Host,5020,Net_5020_zone_2\n"
                               ",1,Node_5020_1_zone_2\n"
                               "Region,54,Last_2\n"
                               "Host,5400,Net_5400_zone_2\n"
                               ",1,Node_5400_1_zone_2\n"
                               "Zone,3,Pacific\n"
                               ",7,Zone_3_node\n"
                               "Region,50,East_3\n"
                               "Host,5020,Net_5020_zone_3\n"
                               ",1,Node_5020_1_zone_3\n"
                               "Region,54,Last_3\n"
                               "Host,5400,Net_5400_zone_3\n"
                               ",1,Node_5400_1_zone_3\n";

// A wanted zone must equal the number of the last Zone line before the region. That number is
// replaced even by an unusable line: after "Zone,2" and then "Zone,x" the region has no zone, not
// zone 2. How it is read depends on whether a zone is wanted: "Zone,0x10" gives 16 without one,
// but no zone with one, so a search for zone 16 fails.
TEST_F(NodelistScanTest, ZoneOfTheRegion)
{
    struct {
        char const* name;
        std::string text;
        int32_t region;
        // The zone passed to the scan; when it is empty, the first region with the number is
        // taken.
        std::optional<int32_t> wanted_zone;
        ScanResult result;
        // The zone the index should hold afterwards. It is empty after a failed scan, and also
        // after a good one whose region has no usable Zone line before it.
        std::optional<int32_t> zone;
        std::optional<std::string> host;
        // A node of net 5400 that must not be stored.
        std::optional<std::string> node_7;
    } const cases[] = {
        { "the first region 50 is zone 2's", world_list, 50, std::nullopt, ScanResult::Read, 2,
            "Net_5020_zone_2", none },
        { "zone 2's region 50 chosen", world_list, 50, 2, ScanResult::Read, 2, "Net_5020_zone_2",
            none },
        { "zone 3's region 50 chosen", world_list, 50, 3, ScanResult::Read, 3, "Net_5020_zone_3",
            none },
        // Without the zone the region runs on over the Zone line, as always.
        { "the last region of zone 2, no zone", world_list, 54, std::nullopt, ScanResult::Read, 2,
            "Net_5400_zone_2", "Zone_3_node" },
        { "the last region of zone 2 ends at the Zone line", world_list, 54, 2, ScanResult::Read, 2,
            "Net_5400_zone_2", none },
        { "zone 3's region 54", world_list, 54, 3, ScanResult::Read, 3, "Net_5400_zone_3", none },
        { "the region is in another zone", world_list, 10, 2, ScanResult::Failed, std::nullopt,
            none, none },
        { "no such zone", world_list, 50, 4, ScanResult::Failed, std::nullopt, none, none },
        { "a regional segment has no zone", "Region,50,East\nHost,5020,Net_5020\n", 50,
            std::nullopt, ScanResult::Read, std::nullopt, "Net_5020", none },
        { "a regional segment and a wanted zone", "Region,50,East\nHost,5020,Net_5020\n", 50, 2,
            ScanResult::Failed, std::nullopt, none, none },
        { "a Zone line behind the region", "Region,50,East\nHost,5020,Net_5020\nZone,3,P\n", 50,
            std::nullopt, ScanResult::Read, std::nullopt, "Net_5020", none },
        { "no zone used: the zone number as the list format reads it",
            "Zone,0x10,Hex\nRegion,50,East\n", 50, std::nullopt, ScanResult::Read, 16, none, none },
        { "a wanted zone: Zone numbers are decimal", "Zone,010,Ten\nRegion,50,East\n", 50, 10,
            ScanResult::Read, 10, none, none },
        { "a wanted zone: no hexadecimal", "Zone,0x10,Hex\nRegion,50,East\n", 50, 16,
            ScanResult::Failed, std::nullopt, none, none },
        { "a Zone line without a zone number", "Zone,2,Europe\nZone,x,Bad\nRegion,50,East\n", 50,
            std::nullopt, ScanResult::Read, std::nullopt, none, none },
        { "zone 0 is no zone", "Zone,0,Nothing\nRegion,50,East\n", 50, std::nullopt,
            ScanResult::Read, std::nullopt, none, none },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        // Without a fresh index, the zone and hosts of the row before would still be found, and
        // the rows that expect none would fail.
        index = NameIndex {};
        console = CapturedConsole {};
        EXPECT_EQ(scan(row.text, row.region, row.wanted_zone), row.result);
        // The zone is set once the region is found, from the Zone lines before it. A Zone line
        // behind the region can't change it, which is why the segment followed by "Zone,3" still
        // has none.
        EXPECT_EQ(index.zone(), row.zone);
        EXPECT_EQ(console.captured_error(),
            row.result == ScanResult::Read ? ""
                                           : "ERROR: selected region " + std::to_string(row.region)
                    + " not found in NODELIST.123\n");
        // Region 54 holds net 5400 in both zones; the other rows look for net 5020, including the
        // row for region 10, which fails and so must leave that net unknown.
        EXPECT_TRUE(host_is(row.region == 54 ? 5400 : 5020, row.host));
        // Node 7 stands behind "Zone,3" and before any new Host line. If the region runs on over
        // the Zone line, net 5400 is still current and takes the node; if it ends there, the node
        // is never read.
        EXPECT_TRUE(node_is(5400, 7, row.node_7));
    }
}

// A run that uses a zone (a boss or poss form) without one given reads the
// Zone line before the region in decimal and learns when it gives no zone;
// one that uses none hears of the Zone lines inside the region.
TEST_F(NodelistScanTest, ZoneLinesWhereTheRunUsesTheZoneAndWhereNot)
{
    // Each line is tried directly before the region, behind a valid "Zone,2". The decimal reader
    // checks the limit after each digit: 65535 grows as 6, 65, 655, 6553, 65535 and is refused at
    // the last step, while any number of leading zeros keeps the value at 0 and costs nothing.
    struct {
        char const* name;
        std::string zone_line;
        std::optional<int32_t> zone;
    } const zone_lines[] = {
        { "decimal with a leading zero", "Zone,010,Ten", 10 },
        { "leading zeros of any count", "Zone,0000000000002,Europe", 2 },
        { "the highest zone", "Zone,32767,Last", 32767 },
        { "hexadecimal is no zone", "Zone,0x10,Hex", std::nullopt },
        { "beyond the highest", "Zone,65535,Too_high", std::nullopt },
        { "zero", "Zone,0,Nothing", std::nullopt },
        { "negative", "Zone,-1,Below", std::nullopt },
        { "no number", "Zone,junk,and_a_long_name_that_is_cut_at_thirty", std::nullopt },
    };
    for (auto const& row : zone_lines) {
        SCOPED_TRACE(row.name);
        index = NameIndex {};
        ZoneNotes notes;
        // Only the flag is set and no zone is passed, so the region is found whatever its zone is.
        // An unusable Zone line then leads to a note, not to a failure.
        notes.zone_used = true;
        // The tried line is the third of the list, hence the line number expected below. The CR LF
        // ends check that neither the number nor the quote picks up a line end.
        std::string text = ";A list\r\nZone,2,Europe\r\n" + row.zone_line
            + "\r\nRegion,54,Last\r\nHost,5400,Net\r\n,20,Node_20\r\n";
        EXPECT_EQ(scan(text, 54, std::nullopt, &notes), ScanResult::Read);
        // The expected zone is never 2 by accident of the earlier line, except in the row that
        // spells 2 itself: an unusable line clears the zone read before it.
        EXPECT_EQ(index.zone(), row.zone);
        if (row.zone) {
            EXPECT_FALSE(notes.unusable_zone_line);
        } else {
            // An assertion, not an expectation, because the next lines look inside the optional.
            ASSERT_TRUE(notes.unusable_zone_line);
            EXPECT_EQ(notes.unusable_zone_line->line_number, 3u);
            // The quote is the first 30 characters without the line end; shorter lines are quoted
            // whole, as substr stops at their end.
            EXPECT_EQ(notes.unusable_zone_line->quote, row.zone_line.substr(0, 30));
        }
        // A scan that uses a zone stops at a Zone line instead of noting it, so this list stays
        // empty.
        EXPECT_TRUE(notes.zone_lines_in_region.empty());
    }

    // The region read for a zone ends at the next Zone line; read for none it
    // runs on over it, and the Zone line is noted.
    std::string const text = "Zone,2,Europe\r\nRegion,54,Last\r\nHost,5400,Net\r\n"
                             "Zone,3,Pacific_with_a_name_that_is_cut\r\n,7,Zone_3_node\r\n"
                             "Region,50,East\r\n";
    // The same list is read both ways; only the flag differs, since no zone is passed in either
    // round.
    for (bool zone_used : { true, false }) {
        SCOPED_TRACE(zone_used ? "zone used" : "no zone used");
        index = NameIndex {};
        ZoneNotes notes;
        notes.zone_used = zone_used;
        EXPECT_EQ(scan(text, 54, std::nullopt, &notes), ScanResult::Read);
        // Zone 2 in both rounds: a Zone line that the region runs over is noted but doesn't change
        // the zone given to the index.
        EXPECT_EQ(index.zone(), 2);
        EXPECT_TRUE(node_is(5400, 7, zone_used ? none : std::optional<std::string>("Zone_3_node")));
        // The size has to be certain before element 0 is used below, so a mismatch ends the test
        // here.
        ASSERT_EQ(notes.zone_lines_in_region.size(), zone_used ? 0u : 1u);
        if (!zone_used) {
            EXPECT_EQ(notes.zone_lines_in_region[0].line_number, 4u);
            EXPECT_EQ(notes.zone_lines_in_region[0].quote, "Zone,3,Pacific_with_a_name_tha");
        }
    }
}

// The sign takes part in the match: "Region,3" doesn't satisfy a search for -3, and the message
// has to show the number as it was asked for.
TEST_F(NodelistScanTest, MissingNegativeRegionIsQuotedWithItsSign)
{
    EXPECT_EQ(scan("Region,3,x\n", -3), ScanResult::Failed);
    EXPECT_EQ(console.captured_error(), "ERROR: selected region -3 not found in NODELIST.123\n");
}

// A region may consist of its Region line alone. That line is stored when it is found, before the
// body is read, so reaching the end of the list at once is still a good scan, with or without a
// final line end.
TEST_F(NodelistScanTest, WantedRegionLineLast)
{
    for (std::string const text : {
             "Host,100,Before\n,1,Node\nRegion,24,Germany\n",
             "Host,100,Before\n,1,Node\nRegion,24,Germany",
         }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(scan(text), ScanResult::Read);
        EXPECT_EQ(console.captured_error(), "");
        // Net 100 is listed before the wanted region and must not be taken for part of it.
        EXPECT_TRUE(host_is(100, none));
        EXPECT_TRUE(node_is(100, 1, none));
        EXPECT_TRUE(host_is(24, "Germany"));
    }
}

// Storing begins at the first "Region,24" and stops at "Region,25". The later "Region,24" is never
// reached, because the scan doesn't look for its region a second time.
TEST_F(NodelistScanTest, OnlyTheLinesOfTheRegionAreStored)
{
    EXPECT_EQ(scan("Zone,2,Europe\n"
                   "Host,100,Host before\n"
                   ",1,Node before\n"
                   "Region,23,Other\n"
                   "Host,230,Other net\n"
                   ",1,Other node\n"
                   "Region,24,Wanted\n"
                   ",5,Node before the first host\n"
                   "Hub,6,Hub before the first host\n"
                   "Host,240,Net 240\n"
                   ",1,Node 1\n"
                   "Hub,100,Hub 100\n"
                   ",101,Node 101\n"
                   "Region,25,Next\n"
                   "Host,250,Next net\n"
                   ",1,Next node\n"
                   "Region,24,Wanted again\n"
                   ",2,Too late\n"),
        ScanResult::Read);
    EXPECT_EQ(console.captured_error(), "");
    EXPECT_TRUE(host_is(100, none));
    EXPECT_TRUE(node_is(100, 1, none));
    EXPECT_TRUE(host_is(230, none));
    EXPECT_TRUE(node_is(230, 1, none));
    // The region is a net of its own: the Region line is its host, and the
    // nodes before the first Host line are its nodes, under no other net.
    EXPECT_TRUE(host_is(24, "Wanted"));
    EXPECT_TRUE(node_is(24, 5, "Node before the first host"));
    EXPECT_TRUE(node_is(24, 6, "Hub before the first host"));
    // The Region line is stored as the host of net 24, not as a node 0 of it; the two are looked
    // up separately.
    EXPECT_TRUE(node_is(24, 0, none));
    // The current net is set to 24 before the first body line is read. Were it still 0 there,
    // nodes 5 and 6 would be dropped instead of stored.
    EXPECT_TRUE(node_is(0, 5, none));
    EXPECT_TRUE(node_is(0, 6, none));
    EXPECT_TRUE(node_is(100, 5, none));
    EXPECT_TRUE(node_is(230, 5, none));
    EXPECT_TRUE(node_is(240, 5, none));
    // From "Host,240" on, nodes belong to net 240, so node 1 must not turn up under the region's
    // own net.
    EXPECT_TRUE(node_is(24, 1, none));

    EXPECT_TRUE(host_is(240, "Net 240"));
    EXPECT_TRUE(node_is(240, 1, "Node 1"));
    EXPECT_TRUE(node_is(240, 100, "Hub 100"));
    EXPECT_TRUE(node_is(240, 101, "Node 101"));
    EXPECT_TRUE(node_is(240, 0, none));

    EXPECT_TRUE(host_is(250, none));
    EXPECT_TRUE(node_is(250, 1, none));
    // Net 240 was the last net inside the region; a scan that wrongly ran on might have filed the
    // late node 2 under it.
    EXPECT_TRUE(node_is(240, 2, none));
}

// A Host line is stored whatever its number, but nodes are dropped while the current net is 0. The
// next Host line with another number ends that, so node 3 is stored under net 5.
TEST_F(NodelistScanTest, HostZeroIsStoredButNotItsNodes)
{
    EXPECT_EQ(scan("Region,24,Wanted\n"
                   "Host,0,Zero net\n"
                   ",1,Under zero\n"
                   "Hub,2,Hub under zero\n"
                   "Host,5,Net 5\n"
                   ",3,Under five\n"),
        ScanResult::Read);
    EXPECT_TRUE(host_is(0, "Zero net"));
    EXPECT_TRUE(node_is(0, 1, none));
    EXPECT_TRUE(node_is(0, 2, none));
    EXPECT_TRUE(host_is(5, "Net 5"));
    EXPECT_TRUE(node_is(5, 3, "Under five"));
}

// A Region line inside the body changes only the region number, and the scan stops when that
// number differs from the wanted one. "Region,24" leaves it equal, and "Region,unreadable" gives
// no number, so the old 24 stays. Neither touches the net, and all three nodes land in net 5.
TEST_F(NodelistScanTest, RepeatedRegionLineKeepsTheRegionAndTheNet)
{
    EXPECT_EQ(scan("Region,24,Wanted\n"
                   "Host,5,Net 5\n"
                   ",1,First\n"
                   "Region,24,Wanted again\n"
                   ",2,Second\n"
                   "Region,unreadable\n"
                   ",3,Third\n"),
        ScanResult::Read);
    EXPECT_TRUE(node_is(5, 1, "First"));
    EXPECT_TRUE(node_is(5, 2, "Second"));
    EXPECT_TRUE(node_is(5, 3, "Third"));
}

// Keywords count only in their exact letters and full length. A line that isn't recognised changes
// neither net nor node, so "host,7" doesn't open net 7 and the last node still belongs to net 5.
TEST_F(NodelistScanTest, NodesThatTakeMailAreStoredOtherKeywordsPassedOver)
{
    EXPECT_EQ(scan("Region,24,Wanted\n"
                   "Host,5,Net 5\n"
                   "Zone,9,Zone line\n"
                   ",1,After zone\n"
                   "Pvt,2,Private\n"
                   "Hold,3,Held\n"
                   "Down,4,Down\n"
                   "host,7,Lower case\n"
                   "HUB,8,Upper case\n"
                   "PVT,10,Upper case\n"
                   "hold,11,Lower case\n"
                   "Pv,13,Shorter keyword\n"
                   "\n"
                   "; a comment,with,commas\n"
                   ",5,Last\n"),
        ScanResult::Read);
    // No zone is in use here, so "Zone,9" neither ends the region nor opens a net 9.
    EXPECT_TRUE(host_is(9, none));
    EXPECT_TRUE(host_is(7, none));
    EXPECT_TRUE(node_is(5, 1, "After zone"));
    EXPECT_TRUE(node_is(5, 2, "Private"));
    EXPECT_TRUE(node_is(5, 3, "Held"));
    EXPECT_TRUE(node_is(5, 4, none));
    EXPECT_TRUE(node_is(5, 8, none));
    EXPECT_TRUE(node_is(5, 10, none));
    EXPECT_TRUE(node_is(5, 11, none));
    EXPECT_TRUE(node_is(5, 13, none));
    EXPECT_TRUE(node_is(9, 1, none));
    EXPECT_TRUE(node_is(7, 5, none));
    // A Down line reads no number: the entry after it keeps its own.
    EXPECT_TRUE(node_is(5, 5, "Last"));
}

// Down nodes are recorded by net and node, without a text. Before the first Host line the net is
// the region itself, so the first one is 24/5.
TEST_F(NodelistScanTest, DownNodesAreKnownApartFromUnlistedOnes)
{
    EXPECT_EQ(scan("Region,24,Wanted\n"
                   "Down,5,Independent and down\n"
                   "Host,300,Net 300\n"
                   "Down,7,Down in 300\n"
                   "Host,200,Net 200\n"
                   "Down,3,Down in 200\n"
                   ",7,Listed in 200\n"
                   "down,9,Lower case\n"
                   "Region,25,Next\n"
                   "Down,4,Other region\n"),
        ScanResult::Read);
    // The false rows cover the ways to mix nodes up: a listed node, a lower-case keyword, a node
    // that is down in the other net, one from the next region, and one that never appears.
    struct {
        int32_t net;
        int32_t node;
        bool down;
    } const cases[] = {
        { 24, 5, true },
        { 300, 7, true },
        { 200, 3, true },
        { 200, 7, false },
        { 200, 9, false },
        { 300, 3, false },
        { 200, 4, false },
        { 24, 0, false },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(std::to_string(row.net) + "/" + std::to_string(row.node));
        EXPECT_EQ(index.is_down(row.net, row.node), row.down);
    }
    // A Down line leaves no text behind, so the text lookup can't tell 300/7 from a node that
    // isn't listed; only is_down can. Node 7 of net 200 is a plain entry and is not affected.
    EXPECT_TRUE(node_is(300, 7, none));
    EXPECT_TRUE(node_is(200, 7, "Listed in 200"));
}

// Nodes between the Region line and the first Host line belong to a net numbered like the region.
// This holds even when the Region line has no name text: no host is stored then, but the net is
// set all the same and node 1 is kept.
TEST_F(NodelistScanTest, NodesOfTheRegionItself)
{
    // In "Hubx3,4,Prefix hub" the keyword Hub and one more character, the x, are passed over, so
    // the node number is 3. The text begins behind the second comma, so the 4 is in neither.
    struct {
        char const* name;
        std::string text;
        int32_t region;
        // The net to look in. It differs from the region only in the row that checks that an
        // earlier region left nothing behind.
        int32_t net;
        std::optional<std::string> host;
        // The texts found for nodes 1 to 5 of `net`.
        std::optional<std::string> nodes[5];
    } const cases[] = {
        { "every kind of independent",
            "Region,24,Region_24,Town,Coordinator,49-1,300,CM\r\n"
            ",1,Plain\r\nHub,2,Hub\r\nPvt,3,Private\r\nHold,4,Held\r\nDown,5,Down\r\n"
            "Host,2401,Net\r\n,1,Not independent\r\n",
            24, 24, "Region_24,Town,Coordinator,49-1,300,CM",
            { "Plain", "Hub", "Private", "Held", none } },
        // The scan's rule: a keyword's letters exactly, as a prefix of the
        // line; the number is read behind the keyword and one character.
        { "keywords as the start of a line, in their letters",
            "Region,24,Wanted\r\nHubx3,4,Prefix hub\r\nPvt,2,Private\r\nhold,5,Lower\r\n", 24, 24,
            "Wanted", { none, "Private", "Prefix hub", none, none } },
        { "Region line without a name text", "Region,24\n,1,Plain\nHost,2401,Net\n", 24, 24, none,
            { "Plain", none, none, none, none } },
        { "negative region", "Region,-3,Minus\n,1,Plain\n", -3, -3, "Minus",
            { "Plain", none, none, none, none } },
        { "an earlier region never counts",
            "Region,23,Other\n,1,Other\nRegion,24,Wanted\n,2,Wanted\n", 24, 23, none,
            { none, none, none, none, none } },
        { "a repeated Region line does not start the region again",
            "Region,24,Wanted\nHost,2401,Net\nRegion,24,Again\n,1,Under 2401\n", 24, 24, "Wanted",
            { none, none, none, none, none } },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        index = NameIndex();
        EXPECT_EQ(scan(row.text, row.region), ScanResult::Read);
        EXPECT_TRUE(host_is(row.net, row.host));
        // The array starts at node 1, so node n is found at index n - 1; a new row must give its
        // texts in that order.
        for (int32_t node = 1; node <= 5; ++node)
            EXPECT_TRUE(node_is(row.net, node, row.nodes[node - 1]));
        EXPECT_TRUE(node_is(row.net, 0, none));
    }
}

// Numbers follow the C prefixes: 030 is octal 3 * 8 = 24 and so matches the default region, 010 is
// 8, 011 is 9 and 0x10 is 16. In "09" the octal reading stops at the 9 and leaves 0.
TEST_F(NodelistScanTest, NumbersAreReadLikeTheListFormat)
{
    EXPECT_EQ(scan("Region,030,Octal region number\n"
                   "Host,010,Octal net\n"
                   ",0x10,Hex node\n"
                   "Hub,011,Octal hub\n"
                   ",09,Octal zero\n"
                   "Host,0x10,Hex net\n"
                   ", 7,Blank before the number\n"
                   "Host;-3,Semicolon,Negative net\n"
                   ",1,Under -3\n"),
        ScanResult::Read);
    EXPECT_TRUE(host_is(8, "Octal net"));
    EXPECT_TRUE(node_is(8, 16, "Hex node"));
    EXPECT_TRUE(node_is(8, 9, "Octal hub"));
    EXPECT_TRUE(node_is(8, 0, "Octal zero"));
    EXPECT_TRUE(host_is(16, "Hex net"));
    EXPECT_TRUE(node_is(16, 7, "Blank before the number"));
    // Whatever single character follows the keyword is passed over, so a semicolon works like a
    // comma and the number is -3. Only net 0 loses its nodes; a negative net keeps them.
    EXPECT_TRUE(host_is(-3, "Negative net"));
    EXPECT_TRUE(node_is(-3, 1, "Under -3"));
}

// An empty number leaves the last node number in place, and a Host line doesn't reset it. It
// starts at 0, so the first entry is 5/0; the 7 read in net 6 is then still in force in net 8.
TEST_F(NodelistScanTest, EmptyNodeNumberKeepsThePreviousOne)
{
    EXPECT_EQ(scan("Region,24,Wanted\n"
                   "Host,5,Net 5\n"
                   ",,Node zero from the start\n"
                   "Host,6,Net 6\n"
                   ",7,Seven\n"
                   ",,Seven again\n"
                   "Host,8,Net 8\n"
                   ",,Seven under 8\n"
                   "Hub,,Hub seven under 8\n"),
        ScanResult::Read);
    EXPECT_TRUE(node_is(5, 0, "Node zero from the start"));
    // "Seven again" has the same net and node, and the text stored first is the one found. The two
    // entries for 8/7 below behave alike.
    EXPECT_TRUE(node_is(6, 7, "Seven"));
    EXPECT_TRUE(node_is(8, 7, "Seven under 8"));
}

// The text runs from behind the second comma to the end of the line, without CR or LF. In
// ",1,,,,,," two of the seven commas come before it, which leaves five as the text. The last line
// has no line end to remove.
TEST_F(NodelistScanTest, NameTextHoldsNoLineEnd)
{
    EXPECT_EQ(scan("Region,24,Wanted\r\n"
                   "Host,5,Net_5,Town,Sysop,49-1,300,XA\r\n"
                   ",1,,,,,,\n"
                   ",2,Last,Town,Sysop,-Unpublished-,300"),
        ScanResult::Read);
    EXPECT_TRUE(host_is(5, "Net_5,Town,Sysop,49-1,300,XA"));
    EXPECT_TRUE(node_is(5, 1, ",,,,,"));
    EXPECT_TRUE(node_is(5, 2, "Last,Town,Sysop,-Unpublished-,300"));
}

// The second comma decides whether there is a text. The number is read all the same, so "Host,9"
// makes 9 the current net although no host is stored for it.
TEST_F(NodelistScanTest, LinesWithFewerThanTwoCommasAreNotStored)
{
    EXPECT_EQ(scan("Region,24,Wanted\n"
                   "Host,5,Net 5\n"
                   ",1\n"
                   ",2,\n"
                   "Hub,3\n"
                   "Host,9\n"
                   ",4"),
        ScanResult::Read);
    EXPECT_TRUE(node_is(5, 1, none));
    // Both commas are there with nothing behind the second: the node is stored with an empty text,
    // which is not the same as being absent.
    EXPECT_TRUE(node_is(5, 2, ""));
    EXPECT_TRUE(node_is(5, 3, none));
    EXPECT_TRUE(host_is(9, none));
    // ",4" stands under net 9 but has no text, so it must be missing there and must not fall back
    // to net 5 either.
    EXPECT_TRUE(node_is(5, 4, none));
    EXPECT_TRUE(node_is(9, 4, none));
}

TEST_F(NodelistScanTest, LongLineIsCutAndItsRestNotReadAsALine)
{
    // The entry fills the line limit exactly: 3 characters of number and commas plus 1021 x make
    // 1024. What follows on the same line begins like a node entry, so it would show up as node 2
    // if the rest were read as a line of its own.
    std::string entry = ",1,";
    entry += std::string(1024 - entry.size(), 'x');
    EXPECT_EQ(scan("Region,24,Wanted\n"
                   "Host,5,Net 5\n"
                  + entry + ",2,Rest of the long line\n" + ",3,After\n"),
        ScanResult::Read);
    EXPECT_TRUE(node_is(5, 1, std::string(1021, 'x') + ""));
    EXPECT_TRUE(node_is(5, 2, none));
    EXPECT_TRUE(node_is(5, 3, "After"));
    // The cut is a warning, not an error: the scan goes on and stores node 3 from the next line.
    EXPECT_EQ(
        console.captured_error(), "WARNING: line 3 of NODELIST.123 cut after 1024 characters\n");
}

// The Ctrl-Z character ends the list. Text before it on the same line still counts, without the
// character itself, and an end inside the region is no failure.
TEST_F(NodelistScanTest, CtrlZEndsTheRegion)
{
    EXPECT_EQ(scan("Region,24,Wanted\nHost,5,Net 5\n,1,Before\x1a\n,2,After\n"), ScanResult::Read);
    EXPECT_TRUE(node_is(5, 1, "Before"));
    EXPECT_TRUE(node_is(5, 2, none));
}

// Goes through scan_nodelist with a real file, and so covers what the in-memory tests leave out:
// opening the file, the progress line and the reading of the rest.
class ScanFileTest : public testing::Test {
protected:
    // Writes `content` as the nodelist and gives its path.
    std::string write_list(std::string const& content)
    {
        write_file(m_path, content);
        return m_path.string();
    }

    // Must stay above m_path, which is built from it: members are initialised in the order of
    // their declaration.
    ScopedTempDir m_directory;
    std::filesystem::path m_path = m_directory / "NODELIST.123";
    NameIndex index;
    CapturedConsole console;
};

TEST_F(ScanFileTest, MissingFile)
{
    // No file is written in this test, so neither this path nor the plain one exists.
    std::string const path = m_path.string() + ".missing";
    EXPECT_EQ(scan_nodelist(path, 24, index, console), ScanResult::Failed);
    EXPECT_EQ(console.captured_error(), "ERROR: Cannot open file " + path + " for input.\n");
    // The file is checked before the progress line is printed, so a failed open leaves the output
    // empty.
    EXPECT_EQ(console.captured_out(), "");
}

TEST_F(ScanFileTest, RegionMissingFromTheFile)
{
    std::string const path = write_list("Region,20,Other\r\nHost,200,Net\r\n");
    EXPECT_EQ(scan_nodelist(path, 24, index, console), ScanResult::Failed);
    // The progress line comes before the search, so it is there although the region is then not
    // found.
    EXPECT_EQ(console.captured_out(), "Processing nodelist to get the nodes' names...\n");
    EXPECT_EQ(console.captured_error(), "ERROR: selected region 24 not found in " + path + "\n");
    EXPECT_FALSE(index.find_host(200));
}

// 100 nets of 500 nodes give 50,000 node lines, about two megabytes, to show that texts stay
// matched to their net and node over a long input.
TEST_F(ScanFileTest, ScansALargeFile)
{
    std::string content = ";A Nodelist\r\nZone,2,Europe\r\nRegion,24,Wanted\r\n";
    for (int net = 2401; net <= 2500; ++net) {
        content += "Host," + std::to_string(net) + ",Net_" + std::to_string(net) + ",Town\r\n";
        for (int node = 1; node <= 500; ++node) {
            content += ',';
            content += std::to_string(node);
            content += ",Node_" + std::to_string(net) + "_" + std::to_string(node);
            content += ",Town,Sysop,49-1,300,XA\r\n";
        }
    }
    // The next region closes the wanted one, and its host must not be stored.
    content += "Region,25,Next\r\nHost,999,Not wanted\r\n";
    std::string const path = write_list(content);

    EXPECT_EQ(scan_nodelist(path, 24, index, console), ScanResult::Read);
    EXPECT_EQ(console.captured_out(), "Processing nodelist to get the nodes' names...\n");
    // An empty error output also shows that the extra input buffer was available, since its
    // absence is reported there.
    EXPECT_EQ(console.captured_error(), "");
    EXPECT_EQ(index.find_host(24), "Wanted");
    for (int net = 2401; net <= 2500; ++net) {
        // Assertions stop at the first mismatch; expectations could report tens of thousands of
        // failures for one shifted entry.
        ASSERT_EQ(index.find_host(net), "Net_" + std::to_string(net) + ",Town");
        for (int node = 1; node <= 500; ++node)
            ASSERT_EQ(index.find_node(net, node),
                "Node_" + std::to_string(net) + "_" + std::to_string(node)
                    + ",Town,Sysop,49-1,300,XA")
                << net << "/" << node;
    }
    EXPECT_FALSE(index.find_host(999));
}

}
