// SPDX-License-Identifier: MIT
#include "listfmt/number_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Preset in each slot before a scan. None of the texts below reads as 777, so finding it
// afterwards shows that nothing was stored there.
constexpr int32_t kept = 777;
constexpr int32_t int_max = 2147483647;
// Written as a difference because 2147483648 does not fit in a 32-bit int, so a minus sign in
// front of it would work on a wider type.
constexpr int32_t int_min = -2147483647 - 1;

enum class Format { Number, NetNode, PointEntry, PointNumber };

// `complete`: whether every number of the format was read; a plain number
// reports nothing, so there it is always true.
struct ScanCase {
    std::string text;
    Format format;
    bool complete;
    // Number and PointNumber use the first slot alone, NetNode holds net and node in the first
    // two, and PointEntry holds point, net and node. Slots a format does not use are expected to
    // stay `kept`.
    std::array<int32_t, 3> values;
};

// Runs the function that belongs to the format and brings its outputs into one array, so that one
// comparison serves all four. The return value is the function's own, or true for read_number,
// which has none.
bool run_scan(ScanCase const& scan_case, std::array<int32_t, 3>& values)
{
    values = { kept, kept, kept };
    switch (scan_case.format) {
    case Format::Number:
        read_number(scan_case.text, values[0]);
        return true;
    case Format::NetNode: {
        NetNode address { kept, kept };
        bool complete = read_net_node(scan_case.text, address);
        // Copied out whether or not the read succeeded, because the cases also check what a failed
        // read leaves behind.
        values = { address.net, address.node, kept };
        return complete;
    }
    case Format::PointEntry: {
        NetNode address { kept, kept };
        bool complete = read_point_address(scan_case.text, values[0], address);
        // The point was written straight into values[0] by the call, so it is carried over while
        // the other two slots are filled.
        values = { values[0], address.net, address.node };
        return complete;
    }
    case Format::PointNumber:
        return read_point_number(scan_case.text, values[0]);
    }
    // Reached only by a value outside the four enumerators; the switch has no default, which lets
    // a compiler warn when a new format is not handled.
    return false;
}

void check_cases(std::initializer_list<ScanCase> cases)
{
    for (ScanCase const& scan_case : cases) {
        SCOPED_TRACE("text \"" + scan_case.text + "\"");
        std::array<int32_t, 3> values {};
        EXPECT_EQ(run_scan(scan_case, values), scan_case.complete);
        // Compares the whole array, so a store into a slot that should have been left alone fails
        // the case as well as a wrong number does.
        EXPECT_EQ(values, scan_case.values);
    }
}

TEST(ScanNumberTest, DecimalOctalAndHex)
{
    // In "0778" the octal reading takes 077, which is 63, and stops at the 8. In "-0x10" the sign
    // rules out hexadecimal, so the 0 is read as octal and the x ends it.
    check_cases({
        { "123,", Format::Number, true, { 123, kept, kept } },
        { "123", Format::Number, true, { 123, kept, kept } },
        { "-17,", Format::Number, true, { -17, kept, kept } },
        { "+17,", Format::Number, true, { 17, kept, kept } },
        { "0,", Format::Number, true, { 0, kept, kept } },
        { "010,", Format::Number, true, { 8, kept, kept } },
        { "-010", Format::Number, true, { -8, kept, kept } },
        { "09", Format::Number, true, { 0, kept, kept } },
        { "0778", Format::Number, true, { 63, kept, kept } },
        { "0x10,", Format::Number, true, { 16, kept, kept } },
        { "0X1f", Format::Number, true, { 31, kept, kept } },
        { "0xaBc,", Format::Number, true, { 0xabc, kept, kept } },
        // "0x" not followed by a hex digit is the number 0 followed by an x.
        { "0x", Format::Number, true, { 0, kept, kept } },
        { "0xg", Format::Number, true, { 0, kept, kept } },
        // A signed number is never hexadecimal.
        { "-0x10", Format::Number, true, { 0, kept, kept } },
        { "+0x10", Format::Number, true, { 0, kept, kept } },
        { "12abc", Format::Number, true, { 12, kept, kept } },
    });
}

TEST(ScanNumberTest, WhiteSpaceIsSkippedBeforeTheNumberOnly)
{
    // In "- 5" the space behind the sign is no digit, so nothing is stored. The "\xa0" literal is
    // split because a hex escape takes in all hex digits that follow, and the 5 would become part
    // of it.
    check_cases({
        { "  \t42,x", Format::Number, true, { 42, kept, kept } },
        { "\n\v\f\r7", Format::Number, true, { 7, kept, kept } },
        { "- 5", Format::Number, true, { kept, kept, kept } },
        { "\xa0"
          "5",
            Format::Number, true, { kept, kept, kept } },
    });
}

TEST(ScanNumberTest, SaturatesAtThirtyTwoBits)
{
    // 4294967296 is 2^32 and 18446744073709551617 is 2^64 + 1; cut to 32 bits they would give 0
    // and 1, so they tell saturation from wrapping. Octal 020000000000 is 2^31: one too many as a
    // positive number, exact as a negative one. The 300 zeros before the 5 add digits but no
    // magnitude.
    check_cases({
        { "2147483647", Format::Number, true, { int_max, kept, kept } },
        { "2147483648", Format::Number, true, { int_max, kept, kept } },
        { "-2147483648", Format::Number, true, { int_min, kept, kept } },
        { "-2147483649", Format::Number, true, { int_min, kept, kept } },
        { "4294967296", Format::Number, true, { int_max, kept, kept } },
        { "18446744073709551617", Format::Number, true, { int_max, kept, kept } },
        { std::string(500, '9'), Format::Number, true, { int_max, kept, kept } },
        { "-" + std::string(500, '9'), Format::Number, true, { int_min, kept, kept } },
        { "0x7fffffff", Format::Number, true, { int_max, kept, kept } },
        { "0x80000000", Format::Number, true, { int_max, kept, kept } },
        { "0xFFFFFFFF", Format::Number, true, { int_max, kept, kept } },
        { "0x" + std::string(100, 'f'), Format::Number, true, { int_max, kept, kept } },
        { "017777777777", Format::Number, true, { int_max, kept, kept } },
        { "020000000000", Format::Number, true, { int_max, kept, kept } },
        { "-020000000000", Format::Number, true, { int_min, kept, kept } },
        { "-020000000001", Format::Number, true, { int_min, kept, kept } },
        { "0" + std::string(300, '7'), Format::Number, true, { int_max, kept, kept } },
        { std::string(300, '0') + "5", Format::Number, true, { 5, kept, kept } },
    });
}

TEST(ScanNumberTest, NothingStored)
{
    // `complete` is true in these rows although no number was found, since read_number cannot
    // report that. A caller can tell only from its preset value.
    check_cases({
        { "", Format::Number, true, { kept, kept, kept } },
        { "   \t", Format::Number, true, { kept, kept, kept } },
        { "abc", Format::Number, true, { kept, kept, kept } },
        { ",5", Format::Number, true, { kept, kept, kept } },
        { "-x", Format::Number, true, { kept, kept, kept } },
    });
}

TEST(ScanNetNodeTest, Cases)
{
    // Text behind the node is not looked at, so "240/100.1" is complete. In "2:240/100" the 2 is
    // taken as the net before the colon fails to match the slash, so a zone left in place ends up
    // in the net.
    check_cases({
        { "240/100", Format::NetNode, true, { 240, 100, kept } },
        { "240/100.1", Format::NetNode, true, { 240, 100, kept } },
        { "240/ 100", Format::NetNode, true, { 240, 100, kept } },
        { " 240/100", Format::NetNode, true, { 240, 100, kept } },
        { "0x1A/010", Format::NetNode, true, { 26, 8, kept } },
        { "-1/-2", Format::NetNode, true, { -1, -2, kept } },
        // 09 reads as 0 and leaves the 9, which is not the slash.
        { "09/15", Format::NetNode, false, { 0, kept, kept } },
        // No white space is skipped before a literal.
        { "240 /100", Format::NetNode, false, { 240, kept, kept } },
        { "240", Format::NetNode, false, { 240, kept, kept } },
        { "240/", Format::NetNode, false, { 240, kept, kept } },
        { "240/x", Format::NetNode, false, { 240, kept, kept } },
        { "2:240/100", Format::NetNode, false, { 2, kept, kept } },
        { "/100", Format::NetNode, false, { kept, kept, kept } },
        { "", Format::NetNode, false, { kept, kept, kept } },
    });
}

TEST(ScanPointEntryTest, Cases)
{
    // In ",010,0x20/09" each number picks its own base: 8, 32, and a node of 0 whose unread 9 does
    // not matter because nothing is expected behind it. In ",1 ,240/100" the space before the
    // second comma ends the reading with the point alone stored.
    check_cases({
        { ",1,240/100.1,Town,Sysop", Format::PointEntry, true, { 1, 240, 100 } },
        { ", 7, 240/ 100", Format::PointEntry, true, { 7, 240, 100 } },
        { ",010,0x20/09", Format::PointEntry, true, { 8, 32, 0 } },
        { ",1,2:240/100.1", Format::PointEntry, false, { 1, 2, kept } },
        { ",1 ,240/100", Format::PointEntry, false, { 1, kept, kept } },
        { ",7", Format::PointEntry, false, { 7, kept, kept } },
        { ",7,", Format::PointEntry, false, { 7, kept, kept } },
        { ",,240/100", Format::PointEntry, false, { kept, kept, kept } },
        { "1,240/100", Format::PointEntry, false, { kept, kept, kept } },
        { " ,1,240/100", Format::PointEntry, false, { kept, kept, kept } },
        { ",", Format::PointEntry, false, { kept, kept, kept } },
        { ", ", Format::PointEntry, false, { kept, kept, kept } },
        { "", Format::PointEntry, false, { kept, kept, kept } },
    });
}

TEST(ScanPointNumberTest, Cases)
{
    // Reading ends with the point, so what follows it is not checked. ", 012" is octal here as
    // well and gives 10.
    check_cases({
        { ",4,240/100.4", Format::PointNumber, true, { 4, kept, kept } },
        { ",0,", Format::PointNumber, true, { 0, kept, kept } },
        { ", 012", Format::PointNumber, true, { 10, kept, kept } },
        { ",-3,", Format::PointNumber, true, { -3, kept, kept } },
        { ",,240/100", Format::PointNumber, false, { kept, kept, kept } },
        { ",x,240/100", Format::PointNumber, false, { kept, kept, kept } },
        { "4,240/100", Format::PointNumber, false, { kept, kept, kept } },
        { "", Format::PointNumber, false, { kept, kept, kept } },
    });
}

TEST(ReadDecimalTest, Cases)
{
    struct DecimalCase {
        std::string text;
        int32_t value;
    };
    // "010" gives 10 here but 8 in the scans above. Text without digits gives 0, the same as a
    // real 0, so the caller cannot tell the two apart.
    DecimalCase const cases[] = {
        { "24", 24 },
        { "  \t-3", -3 },
        { "+5", 5 },
        { "24abc", 24 },
        { "010", 10 },
        { "0x10", 0 },
        { "abc", 0 },
        { "", 0 },
        { "-", 0 },
        { "\xa0"
          "5",
            0 },
        { "2147483647", int_max },
        { "2147483648", int_max },
        { "-2147483648", int_min },
        { "-2147483649", int_min },
        { std::string(400, '9'), int_max },
        { "-" + std::string(400, '9'), int_min },
    };
    for (DecimalCase const& decimal_case : cases) {
        SCOPED_TRACE("text \"" + decimal_case.text + "\"");
        EXPECT_EQ(read_decimal(decimal_case.text), decimal_case.value);
    }
}

}
