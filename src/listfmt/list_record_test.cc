// SPDX-License-Identifier: MIT
#include "listfmt/list_record.h"

#include "listfmt/form_guess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads `lines` in `form`, each record copied out with the text it had.
struct Read {
    // The views and the span in this copy point into the lines and the reader, and both end with
    // read_all. After it returns, only the plain values such as kind, address and field_two may be
    // used; the tests take all text from the strings below.
    ListRecord record;
    std::string text;
    std::string entry;
    std::string context;
    std::string keyword;
};

// Takes the lines by value because reading a 3d line edits it in place. An empty line leaves no
// entry, so an index into the result need not match an index into `lines`.
std::vector<Read> read_all(InputForm form, std::vector<std::string> lines)
{
    RecordReader reader(form, "list");
    std::vector<Read> records;
    uint64_t number = 0;
    for (std::string& line : lines) {
        std::span<char> span(line.data(), line.size());
        // The number goes up for an empty line too, so line_number counts input lines from 1. The
        // span is passed by reference and the reading may shorten it, so the text is taken from
        // the record and not from `line`.
        auto record = reader.read(span, ++number);
        // The next read overwrites the record, so it is copied together with its strings before
        // the loop goes on.
        if (record)
            records.push_back({ *record, std::string(record->text), std::string(record->entry),
                std::string(record->context), std::string(record->keyword_text) });
    }
    return records;
}

TEST(RecordReader, ThreeDFormAsThePassAlwaysReadIt)
{
    auto records = read_all(InputForm::ThreeD,
        { ";A list", "Host,20001,2:240/100,Town", ",1,2:240/100.1,Town", "", "Hostess,1,241/7",
            "host,1,240/1", "Host,20002,250", ",2,x" });
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0].record.kind, RecordKind::Comment);
    EXPECT_EQ(records[1].record.kind, RecordKind::Boss);
    EXPECT_EQ(records[1].text, "Host,20001,240/100,Town");
    EXPECT_TRUE(records[1].record.zone_removed);
    EXPECT_TRUE(records[1].record.address_read);
    EXPECT_EQ(records[1].record.address, (NetNode { 240, 100 }));
    // "Host,20001," takes 11 characters, so the address starts at offset 11. Taking out "2:"
    // shortens the text behind that offset and does not move it.
    EXPECT_EQ(records[1].record.field_two, 11u);
    EXPECT_EQ(records[2].record.kind, RecordKind::Point);
    // The pass takes the zone out of a point once it knows the point is kept.
    EXPECT_EQ(records[2].entry, ",1,2:240/100.1,Town");
    // The empty line gives no record; a Hostess line is a boss, host is not.
    EXPECT_EQ(records[3].record.kind, RecordKind::Boss);
    EXPECT_EQ(records[3].record.line_number, 5u);
    EXPECT_EQ(records[4].record.kind, RecordKind::Other);
    // The net alone: unreadable, the node kept from the boss before.
    EXPECT_FALSE(records[5].record.address_read);
    // "250" gives the net and then lacks its slash, so the node stays the 7 of the Hostess line's
    // 241/7. The lower case host line between them is no boss; had its 240/1 been read, the node
    // would be 1.
    EXPECT_EQ(records[5].record.address, (NetNode { 250, 7 }));
    EXPECT_EQ(records[6].record.form, InputForm::ThreeD);
    EXPECT_EQ(records[6].record.keyword, PointKeyword::None);
}

TEST(RecordReader, BossFormBossesAndTheirKeywordedPoints)
{
    auto records = read_all(InputForm::Boss,
        { "Boss,2:4800/42", "Pvt,1,Point1,Warsaw_Poland,robert_jakub,-Unpublished-,300", ";",
            "boss,4800/43.0,Name,Town,Sysop,48-1,300,XA", "POINT,2,x", ",3,y", "hOLD,4,z",
            "Down,5,w", "Host,4800,Net", "Boss,2:4800", "Boss" });
    ASSERT_EQ(records.size(), 11u);
    EXPECT_EQ(records[0].record.kind, RecordKind::Boss);
    EXPECT_EQ(records[0].record.zone, 2);
    EXPECT_EQ(records[0].record.address, (NetNode { 4800, 42 }));
    EXPECT_TRUE(records[0].record.address_read);
    // Nothing follows the address, so field_two is the length of the text, here 14. Cutting the
    // text there gives an empty string, not an error.
    EXPECT_EQ(records[0].record.field_two, records[0].text.size());
    EXPECT_EQ(records[1].record.kind, RecordKind::Point);
    EXPECT_EQ(records[1].record.keyword, PointKeyword::Pvt);
    EXPECT_EQ(records[1].keyword, "Pvt");
    // The keyword is cut off and the entry starts at the comma behind it, so it has the same shape
    // as a 3d point's entry.
    EXPECT_EQ(records[1].entry, ",1,Point1,Warsaw_Poland,robert_jakub,-Unpublished-,300");
    EXPECT_EQ(records[2].record.kind, RecordKind::Comment);
    // No zone, a ".0" behind the node, the nodelist fields behind the address.
    EXPECT_EQ(records[3].record.zone, std::nullopt);
    EXPECT_EQ(records[3].record.address, (NetNode { 4800, 43 }));
    EXPECT_EQ(records[3].text.substr(records[3].record.field_two), "Name,Town,Sysop,48-1,300,XA");
    EXPECT_EQ(records[4].record.keyword, PointKeyword::Point);
    // The keyword matches in any mix of upper and lower case, as "hOLD" below also shows. This
    // differs from the 3d form, where "host" is no boss.
    EXPECT_EQ(records[4].entry, ",2,x");
    EXPECT_EQ(records[5].record.keyword, PointKeyword::None);
    EXPECT_EQ(records[6].record.keyword, PointKeyword::Hold);
    EXPECT_EQ(records[7].record.keyword, PointKeyword::Down);
    EXPECT_EQ(records[8].record.kind, RecordKind::Other);
    // "2:4800" has a net but no slash and node, and address_read asks for both.
    EXPECT_FALSE(records[9].record.address_read);
    // The bare word, without even a comma, still makes a boss record; a caller has to look at
    // address_read before it uses the address.
    EXPECT_EQ(records[10].record.kind, RecordKind::Boss);
    EXPECT_FALSE(records[10].record.address_read);
}

TEST(RecordReader, PointFormNodesUnderTheirNetsContext)
{
    auto records = read_all(InputForm::Point,
        { ",7,Lone,Town", "Zone,2,Europe", "Region,24,Germany", ",5,Region_Box,Middle",
            "Point,1,Pt,Middle", "Host,2446,Hill_Net,Hill", "Hub,200,Hub_Box", "Point,1,Hp",
            "Pvt,206,Private", "Host,2448/12,2448/12,Mill", "HOLD,14,Barn", "Down,9,Dock",
            "Pvt,1,x", "Zone,3,Other", ",1,Z3" });
    ASSERT_EQ(records.size(), 15u);
    // A node before any net line stands in net 0.
    EXPECT_EQ(records[0].record.kind, RecordKind::Boss);
    EXPECT_EQ(records[0].record.address, (NetNode { 0, 7 }));
    // The context is empty until the first Host, Region or Zone line has been read.
    EXPECT_EQ(records[0].context, "");
    EXPECT_EQ(records[1].record.kind, RecordKind::Other);
    EXPECT_EQ(records[3].record.address, (NetNode { 24, 5 }));
    // The Region line replaces the net and the context line but keeps the zone, so 2 still comes
    // from "Zone,2,Europe" one line earlier.
    EXPECT_EQ(records[3].record.zone, 2);
    EXPECT_EQ(records[3].context, "Region,24,Germany");
    EXPECT_EQ(records[4].record.kind, RecordKind::Point);
    EXPECT_EQ(records[4].entry, ",1,Pt,Middle");
    EXPECT_EQ(records[6].record.kind, RecordKind::Boss);
    // A Hub line is a node like the others: it takes its net from the Host line above and does not
    // become the context itself.
    EXPECT_EQ(records[6].record.address, (NetNode { 2446, 200 }));
    EXPECT_EQ(records[6].context, "Host,2446,Hill_Net,Hill");
    EXPECT_EQ(records[6].text.substr(records[6].record.field_two), "Hub_Box");
    // The Point line in between changes neither net nor context, so node 206 still stands in net
    // 2446.
    EXPECT_EQ(records[8].record.address, (NetNode { 2446, 206 }));
    // Vorlan's own Host line without a nodelist: net/node twice.
    EXPECT_EQ(records[10].record.address, (NetNode { 2448, 14 }));
    EXPECT_EQ(records[11].record.kind, RecordKind::Boss);
    // In the Point form a Pvt line is a node.
    EXPECT_EQ(records[12].record.kind, RecordKind::Boss);
    EXPECT_EQ(records[12].record.address, (NetNode { 2448, 1 }));
    // A Zone line sets the net as well as the zone: net 2448 gives way to 3, and the node line
    // ",1,Z3" becomes 3/1.
    EXPECT_EQ(records[14].record.address, (NetNode { 3, 1 }));
    EXPECT_EQ(records[14].record.zone, 3);
}

TEST(RecordReader, ContextSetFromOutsideServesTheLinesReadAgain)
{
    RecordReader first(InputForm::Point, "a");
    std::string host = "Host,2446,Hill_Net";
    std::span<char> span(host.data(), host.size());
    first.read(span, 1);
    // The line in this context is a view, so `first` and `host` have to stay alive until `again`
    // has read its line and the record has been checked.
    RecordReader::Context context = first.context();
    EXPECT_EQ(context.net, 2446);
    EXPECT_EQ(context.line, "Host,2446,Hill_Net");

    RecordReader again(InputForm::Point, "a");
    // Has to come before the read. Without it ",100,Box" would stand in net 0 with an empty
    // context, like the first line of the Point form test.
    again.set_context(context);
    std::string node = ",100,Box";
    std::span<char> node_span(node.data(), node.size());
    auto record = again.read(node_span, 2);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->address, (NetNode { 2446, 100 }));
    EXPECT_EQ(record->context, "Host,2446,Hill_Net");
}

struct GuessCase {
    char const* name;
    std::vector<std::string> lines;
    std::optional<InputForm> form;
    bool poss;
    // In the rows below this is the line the form was told from, or the last line fed where no
    // form was found.
    uint64_t line_number;
};

TEST(FormGuesser, TellsTheFormFromTheFirstLines)
{
    // Put in front of a Boss line, this line turns `poss` on while the form stays Boss. In front
    // of a Host line of the 3d shape it leaves the form open.
    std::string const generated = ";S 4d Pointnet generated by Vorlan v1 (x)";
    GuessCase const cases[] = {
        { "3d", { ";A x", "Host,20001,2:2446/100,Town", ",1,2446/100.1" }, InputForm::ThreeD, false,
            2 },
        { "point form from a nodelist", { "Host,2446,Hill_Net,Town", ",100,Box", "Point,1,x" },
            InputForm::Point, false, 1 },
        { "Vorlan's point form without -N", { generated, "Host,2446/100,2446/100,Town" },
            InputForm::Point, false, 2 },
        { "Vorlan's point form, a boss outside the index",
            { "Host,2446/100,Boss_BBS,Town", ",100,Boss_BBS" }, InputForm::Point, false, 1 },
        { "boss", { "Boss,2:4800/42", "Pvt,1,Point1" }, InputForm::Boss, false, 1 },
        { "poss", { generated, ";S x", "Boss,2:4800/42", ";U note", "Point,1,x" }, InputForm::Boss,
            true, 3 },
        { "a boss without points", { "Boss,2:4800/42" }, InputForm::Boss, false, 1 },
        { "Point lines under Region lines", { "Zone,2,x", "Region,24,x", ",5,Box", "Point,1,x" },
            InputForm::Point, false, 4 },
        { "a Host line of a 3d shape after Vorlan's line", { generated, "Host,1,240/100" },
            std::nullopt, false, 2 },
        { "a Host line of no known shape", { "Host,Net,240/100" }, std::nullopt, false, 1 },
        { "nothing to tell by", { ";A x", ",1,2" }, std::nullopt, false, 2 },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        // A guesser carries what it has seen from line to line, so each row needs a fresh one.
        FormGuesser guesser;
        uint64_t number = 0;
        for (auto const& line : row.lines) {
            if (guesser.feed(line, ++number))
                break;
        }
        FormGuess guess = guesser.result();
        EXPECT_EQ(guess.form, row.form);
        EXPECT_EQ(guess.poss, row.poss);
        EXPECT_EQ(guess.line_number, row.line_number);
    }
}

}
