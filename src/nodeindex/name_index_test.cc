// SPDX-License-Identifier: MIT
#include "nodeindex/name_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Each test fills its own index, finishes it where entries were added, and looks up stored and
// absent keys. Together they check that the first text for a key answers, that an empty text
// counts as found, that texts survive the block limits byte for byte, and that unusual numbers
// stay apart. The two large tests at the end store enough entries to need several blocks, one
// mostly ascending and one scrambled.
constexpr int32_t int_max = std::numeric_limits<int32_t>::max();
constexpr int32_t int_min = std::numeric_limits<int32_t>::min();

TEST(NameIndexTest, EmptyIndexFindsNothing)
{
    // Needs no finish(): an empty table counts as sorted, so the assertion in the lookups holds.
    NameIndex const index;
    EXPECT_FALSE(index.find_host(0));
    EXPECT_FALSE(index.find_host(240));
    EXPECT_FALSE(index.find_node(0, 0));
    EXPECT_FALSE(index.find_node(240, 100));
}

TEST(NameIndexTest, HostsAndNodesAreFoundByTheirNumbers)
{
    NameIndex index;
    ASSERT_TRUE(index.add_host(240, "Net_240,Town,Host_Sysop,49-1,300,XA\n").ok());
    ASSERT_TRUE(index.add_node(240, 100, "Boss,Town,Boss_Sysop,49-2,300,XA\n").ok());
    ASSERT_TRUE(index.add_node(240, 101, "Other,Town,Sysop,49-3,300,XA").ok());

    index.finish();
    EXPECT_EQ(index.find_host(240), "Net_240,Town,Host_Sysop,49-1,300,XA\n");
    EXPECT_EQ(index.find_node(240, 100), "Boss,Town,Boss_Sysop,49-2,300,XA\n");
    EXPECT_EQ(index.find_node(240, 101), "Other,Town,Sysop,49-3,300,XA");

    // Hosts and nodes are separate: a net's host is not its node 0.
    EXPECT_FALSE(index.find_node(240, 0));
    EXPECT_FALSE(index.find_host(100));
    // The numbers of a stored node swapped must not match.
    EXPECT_FALSE(index.find_node(100, 240));
    EXPECT_FALSE(index.find_node(240, 102));
    EXPECT_FALSE(index.find_host(241));
}

TEST(NameIndexTest, FirstStoredTextAnswers)
{
    NameIndex index;
    EXPECT_TRUE(index.add_host(5, "first host\n").ok());
    EXPECT_TRUE(index.add_host(5, "second host\n").ok());
    EXPECT_TRUE(index.add_node(5, 1, "first node\n").ok());
    EXPECT_TRUE(index.add_node(5, 1, "second node\n").ok());
    // Equal keys in a row leave both tables marked as sorted, so nothing is sorted here and the
    // order of storing alone decides.
    index.finish();
    EXPECT_EQ(index.find_host(5), "first host\n");
    EXPECT_EQ(index.find_node(5, 1), "first node\n");
}

TEST(NameIndexTest, FirstStoredEmptyTextAnswers)
{
    // Stored against the usual ascending order, so that the index has to
    // bring its entries into order before it answers.
    NameIndex index;
    for (int32_t node = 2000; node > 0; --node) {
        // The empty text takes one byte of the store, so "second" gets a higher offset. With equal
        // offsets the sort could put either one first.
        ASSERT_TRUE(index.add_node(1, node, "").ok());
        ASSERT_TRUE(index.add_node(1, node, "second\n").ok());
    }
    for (int32_t net = 2000; net > 0; --net) {
        ASSERT_TRUE(index.add_host(net, "").ok());
        ASSERT_TRUE(index.add_host(net, "second\n").ok());
    }
    index.finish();
    for (int32_t number = 1; number <= 2000; ++number) {
        // An optional without a value is unequal to an empty text, so this also fails when the
        // node isn't found.
        ASSERT_EQ(index.find_node(1, number), std::string_view("")) << "node " << number;
        ASSERT_EQ(index.find_host(number), std::string_view("")) << "net " << number;
    }
}

// A region whose last line is a node entry without anything behind its
// second comma leaves an empty text as the last one stored, behind texts of
// any total length: just short of one of the store's blocks (64 KiB, then 4
// MiB), filling it, or beyond it.
TEST(NameIndexTest, EmptyTextStoredLastBehindLongTexts)
{
    // 64 texts of 1024 bytes fill the first block of 65536, and 4096 more fill the second: 64 +
    // 4096 = 4160. The other counts lie one below and one above, besides the single text.
    for (int32_t count : { 1, 63, 64, 65, 4159, 4160, 4161 }) {
        SCOPED_TRACE(std::to_string(count) + " texts of 1024 characters before");
        NameIndex index;
        for (int32_t node = 0; node < count; ++node)
            ASSERT_TRUE(
                index.add_node(7, node, std::string(1024, static_cast<char>('a' + node % 26)))
                    .ok());
        // Behind 64 or 4160 texts the one byte of the empty text opens a new block; behind 63 or
        // 4159 it still fits the current one.
        ASSERT_TRUE(index.add_node(9, 9, "").ok());
        index.finish();
        EXPECT_EQ(index.find_node(9, 9), std::string_view(""));
        // The last long text may end right at a block's end, so it is compared in full.
        EXPECT_EQ(index.find_node(7, count - 1),
            std::string(1024, static_cast<char>('a' + (count - 1) % 26)));
    }
}

TEST(NameIndexTest, NodesAreToldApartByExactNetAndNode)
{
    struct Entry {
        int32_t net;
        int32_t node;
        std::string text;
    };
    // Pairs that net * 10000 + node would fold into one key.
    std::vector<Entry> const entries = {
        { 1, 10000, "net 1 node 10000" },
        { 2, 0, "net 2 node 0" },
        { 0, -10000, "net 0 node -10000" },
        { -1, 0, "net -1 node 0" },
        { 3, -1, "net 3 node -1" },
        { 2, 9999, "net 2 node 9999" },
        { 0, 0, "net 0 node 0" },
        { 429497, 0, "net 429497 node 0" },
        { 0, 2147480000, "net 0 node 2147480000" },
        { int_min, int_max, "extremes" },
        { int_max, int_min, "extremes swapped" },
    };
    NameIndex index;
    // 1/10000 and 2/0 would both come to 20000, and 3/-1 and 2/9999 both to 29999. The pairs are
    // also out of order, as 0/-10000 follows 2/0, so finish() has to sort them.
    for (Entry const& entry : entries)
        ASSERT_TRUE(index.add_node(entry.net, entry.node, entry.text).ok());
    index.finish();
    for (Entry const& entry : entries) {
        SCOPED_TRACE(entry.text);
        EXPECT_EQ(index.find_node(entry.net, entry.node), entry.text);
    }
}

TEST(NameIndexTest, NegativeNetsAndNodes)
{
    NameIndex index;
    ASSERT_TRUE(index.add_host(-1, "minus one\n").ok());
    // Falls below the -1 before it, so the hosts need sorting, with negative numbers ahead of
    // positive ones.
    ASSERT_TRUE(index.add_host(int_min, "lowest\n").ok());
    ASSERT_TRUE(index.add_host(1, "one\n").ok());
    ASSERT_TRUE(index.add_node(-5, -7, "node -5/-7\n").ok());
    index.finish();
    EXPECT_EQ(index.find_host(-1), "minus one\n");
    EXPECT_EQ(index.find_host(int_min), "lowest\n");
    EXPECT_EQ(index.find_host(1), "one\n");
    EXPECT_EQ(index.find_node(-5, -7), "node -5/-7\n");
    EXPECT_FALSE(index.find_node(5, 7));
    EXPECT_FALSE(index.find_node(-5, 7));
}

TEST(NameIndexTest, TextsAreKeptByteForByte)
{
    NameIndex index;
    // The s suffix keeps the length of the literal; made from a plain char pointer, the string
    // would end at the zero byte behind "a".
    std::string const odd_bytes = "a\0b,\x80\xff,\r\n"s;
    std::string const long_text(5000, 'n');
    ASSERT_TRUE(index.add_node(1, 1, "").ok());
    ASSERT_TRUE(index.add_node(1, 2, odd_bytes).ok());
    ASSERT_TRUE(index.add_node(1, 3, long_text).ok());
    ASSERT_TRUE(index.add_host(1, "").ok());

    index.finish();
    auto empty = index.find_node(1, 1);
    // Tells an empty text from none before the value is read.
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, "");
    EXPECT_EQ(index.find_node(1, 2), odd_bytes);
    EXPECT_EQ(index.find_node(1, 3), long_text);
    auto empty_host = index.find_host(1);
    ASSERT_TRUE(empty_host);
    EXPECT_EQ(*empty_host, "");
}

TEST(NameIndexTest, ManyEntries)
{
    constexpr int32_t node_count = 200000;
    constexpr int32_t nodes_per_net = 500;
    auto node_text = [](int32_t net, int32_t node) {
        return "Node_" + std::to_string(net) + "_" + std::to_string(node) + ",Town,Sysop\n";
    };
    auto host_text = [](int32_t net) { return "Host_" + std::to_string(net) + "\n"; };

    NameIndex index;
    // One entry is in order by itself, so it can be looked up before finish(). The loop then
    // stores 1/0 and a second 1/1 with the same text behind it, which leaves the table to be
    // sorted.
    ASSERT_TRUE(index.add_node(1, 1, node_text(1, 1)).ok());
    // A text handed out early must stay valid while the index grows.
    std::string_view const early = *index.find_node(1, 1);

    for (int32_t count = 0; count < node_count; ++count) {
        // Counts 0 to 499 make net 1, and count 199999 is node 499 of net 400.
        int32_t net = 1 + count / nodes_per_net;
        int32_t node = count % nodes_per_net;
        if (node == 0) {
            ASSERT_TRUE(index.add_host(net, host_text(net)).ok());
        }
        ASSERT_TRUE(index.add_node(net, node, node_text(net, node)).ok());
    }

    index.finish();
    // The view points into a text block, which stays put while blocks are added and entries are
    // sorted.
    EXPECT_EQ(early, node_text(1, 1));
    for (int32_t count = 0; count < node_count; ++count) {
        int32_t net = 1 + count / nodes_per_net;
        int32_t node = count % nodes_per_net;
        auto found = index.find_node(net, node);
        ASSERT_TRUE(found) << net << "/" << node;
        ASSERT_EQ(*found, node_text(net, node));
        if (node == 0) {
            ASSERT_EQ(index.find_host(net), host_text(net));
        }
        // Nodes run from 0 to 499 in each net, so 500 more is past the last one.
        ASSERT_FALSE(index.find_node(net, node + nodes_per_net)) << net << "/" << node;
        ASSERT_FALSE(index.find_node(-net, node)) << -net << "/" << node;
    }
    int32_t const last_net = node_count / nodes_per_net;
    EXPECT_FALSE(index.find_host(last_net + 1));
    EXPECT_FALSE(index.find_host(0));
}

// Entries in scrambled order over several blocks of the table, each key
// stored twice: after sorting, every key answers with its first text.
TEST(NameIndexTest, ManyEntriesStoredOutOfOrder)
{
    constexpr int32_t node_count = 300007;
    // 7919 and 300007 share no factor, so the counts give every number from 0 to 300006 once. The
    // product needs 64 bits: 300006 * 7919 is 2375747514, more than an int32_t holds.
    auto scrambled = [](int32_t count) {
        return static_cast<int32_t>((int64_t { count } * 7919) % node_count);
    };
    NameIndex index;
    // The second round starts after the first is complete, so the two texts of a key are stored
    // 300007 entries apart. The 600014 entries take five blocks of 131072.
    for (int32_t round = 0; round < 2; ++round) {
        for (int32_t count = 0; count < node_count; ++count) {
            int32_t node = scrambled(count);
            std::string text = std::to_string(node) + (round == 0 ? ",first" : ",second");
            ASSERT_TRUE(index.add_node(node % 7, node, text).ok());
        }
    }
    index.finish();
    for (int32_t node = 0; node < node_count; ++node) {
        auto found = index.find_node(node % 7, node);
        ASSERT_TRUE(found) << node;
        ASSERT_EQ(*found, std::to_string(node) + ",first");
        // The nets stored are 0 to 6, so adding 7 gives one that has no nodes.
        ASSERT_FALSE(index.find_node(node % 7 + 7, node)) << node;
    }
}
}
