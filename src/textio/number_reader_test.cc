/*
 * Checks how numbers are read out of list lines, both through the three `scan_` wrappers and
 * through `read_decimal`. A scan row travels from `check_cases` to `run_scan`, which fills three
 * slots with a marker value and calls the wrapper that the row's format selects. The returned
 * count and all three slots are then compared, so each row also proves which variables the scan
 * left alone. `read_decimal` returns its value directly and therefore has a table of its own. Rows
 * share no state and can be added in any order.
 */
#include "textio/number_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Marks a slot that was not stored to. No row may expect 777 as a number it read, or the two could
// not be told apart.
constexpr int32_t kept = 777;
constexpr int32_t int_max = 2147483647;
// Written as a subtraction because 2147483648 does not fit a 32-bit int, and the minus sign would
// apply only after the literal was read.
constexpr int32_t int_min = -2147483647 - 1;

enum class Format { Number, NetNode, PointEntry };

// `values` lists all three slots for every format; those the format does not use, or the scan did
// not reach, are expected as `kept`.
struct ScanCase {
    std::string text;
    Format format;
    int result;
    std::array<int32_t, 3> values;
};

int run_scan(ScanCase const& scan_case, std::array<int32_t, 3>& values)
{
    // The slots are reset here rather than by the caller, so a stale value cannot pass for one the
    // scan stored.
    values = { kept, kept, kept };
    switch (scan_case.format) {
    case Format::Number:
        return scan_number(scan_case.text, values[0]);
    case Format::NetNode:
        return scan_net_node(scan_case.text, values[0], values[1]);
    case Format::PointEntry:
        return scan_point_entry(scan_case.text, values[0], values[1], values[2]);
    }
    // Reached only by a value outside the enumeration; no row expects -2, so such a case fails.
    return -2;
}

void check_cases(std::initializer_list<ScanCase> cases)
{
    for (ScanCase const& scan_case : cases) {
        SCOPED_TRACE("text \"" + scan_case.text + "\"");
        std::array<int32_t, 3> values {};
        // The scan has to run before the slots are compared, as this call is what fills them. Both
        // checks let the loop go on, so one bad row does not hide the next.
        EXPECT_EQ(run_scan(scan_case, values), scan_case.result);
        EXPECT_EQ(values, scan_case.values);
    }
}

TEST(ScanNumberTest, DecimalOctalAndHex)
{
    // A digit outside the base ends the number without an error: "0778" is 7 * 8 + 7 = 63 with the
    // 8 left over, and "09" is 0 with the 9 left over. "123," and "123" both return 1, because
    // only stored values count and not the comma matched after them.
    check_cases({
        { "123,", Format::Number, 1, { 123, kept, kept } },
        { "123", Format::Number, 1, { 123, kept, kept } },
        { "-17,", Format::Number, 1, { -17, kept, kept } },
        { "+17,", Format::Number, 1, { 17, kept, kept } },
        { "0,", Format::Number, 1, { 0, kept, kept } },
        { "010,", Format::Number, 1, { 8, kept, kept } },
        { "-010", Format::Number, 1, { -8, kept, kept } },
        { "09", Format::Number, 1, { 0, kept, kept } },
        { "0778", Format::Number, 1, { 63, kept, kept } },
        { "0x10,", Format::Number, 1, { 16, kept, kept } },
        { "0X1f", Format::Number, 1, { 31, kept, kept } },
        { "0xaBc,", Format::Number, 1, { 0xabc, kept, kept } },
        // "0x" not followed by a hex digit is the number 0 followed by an x.
        { "0x", Format::Number, 1, { 0, kept, kept } },
        { "0xg", Format::Number, 1, { 0, kept, kept } },
        // A signed number is never hexadecimal.
        { "-0x10", Format::Number, 1, { 0, kept, kept } },
        { "+0x10", Format::Number, 1, { 0, kept, kept } },
        { "12abc", Format::Number, 1, { 12, kept, kept } },
    });
}

TEST(ScanNumberTest, WhiteSpaceIsSkippedBeforeTheNumberOnly)
{
    // In "- 5" the blank follows the sign, so no digit is found and nothing is stored. The byte
    // 0xa0 is not white space here; its literal is split because "\xa05" would be read as one
    // longer escape.
    check_cases({
        { "  \t42,x", Format::Number, 1, { 42, kept, kept } },
        { "\n\v\f\r7", Format::Number, 1, { 7, kept, kept } },
        { "- 5", Format::Number, 0, { kept, kept, kept } },
        { "\xa0"
          "5",
            Format::Number, 0, { kept, kept, kept } },
    });
}

TEST(ScanNumberTest, SaturatesAtThirtyTwoBits)
{
    // The large values catch wrapping: 4294967296 would become 0 in 32 bits, and
    // 18446744073709551617 would become 1 in 64. 017777777777 is exactly the maximum and
    // -020000000000 exactly the minimum, so one more in size is where saturation starts. The row
    // of 300 zeros shows that length alone is no overflow.
    check_cases({
        { "2147483647", Format::Number, 1, { int_max, kept, kept } },
        { "2147483648", Format::Number, 1, { int_max, kept, kept } },
        { "-2147483648", Format::Number, 1, { int_min, kept, kept } },
        { "-2147483649", Format::Number, 1, { int_min, kept, kept } },
        { "4294967296", Format::Number, 1, { int_max, kept, kept } },
        { "18446744073709551617", Format::Number, 1, { int_max, kept, kept } },
        { std::string(500, '9'), Format::Number, 1, { int_max, kept, kept } },
        { "-" + std::string(500, '9'), Format::Number, 1, { int_min, kept, kept } },
        { "0x7fffffff", Format::Number, 1, { int_max, kept, kept } },
        { "0x80000000", Format::Number, 1, { int_max, kept, kept } },
        { "0xFFFFFFFF", Format::Number, 1, { int_max, kept, kept } },
        { "0x" + std::string(100, 'f'), Format::Number, 1, { int_max, kept, kept } },
        { "017777777777", Format::Number, 1, { int_max, kept, kept } },
        { "020000000000", Format::Number, 1, { int_max, kept, kept } },
        { "-020000000000", Format::Number, 1, { int_min, kept, kept } },
        { "-020000000001", Format::Number, 1, { int_min, kept, kept } },
        { "0" + std::string(300, '7'), Format::Number, 1, { int_max, kept, kept } },
        { std::string(300, '0') + "5", Format::Number, 1, { 5, kept, kept } },
    });
}

TEST(ScanNumberTest, NothingStored)
{
    // The two results differ in the cause: -1 when the text ends before a value is stored, 0 when
    // a character is there but does not fit. "-x" has a sign but no digit, so it gives 0.
    check_cases({
        { "", Format::Number, -1, { kept, kept, kept } },
        { "   \t", Format::Number, -1, { kept, kept, kept } },
        { "abc", Format::Number, 0, { kept, kept, kept } },
        { ",5", Format::Number, 0, { kept, kept, kept } },
        { "-x", Format::Number, 0, { kept, kept, kept } },
    });
}

TEST(ScanNetNodeTest, Cases)
{
    // The count tells how far matching came. "2:240/100" stores 2 and stops because the colon is
    // not the slash, while in "240/100.1" both fields are filled before the rest is looked at.
    // "0x1A/010" gives 26 and 8, so each field picks its own base.
    check_cases({
        { "240/100", Format::NetNode, 2, { 240, 100, kept } },
        { "240/100.1", Format::NetNode, 2, { 240, 100, kept } },
        { "240/ 100", Format::NetNode, 2, { 240, 100, kept } },
        { " 240/100", Format::NetNode, 2, { 240, 100, kept } },
        { "0x1A/010", Format::NetNode, 2, { 26, 8, kept } },
        { "-1/-2", Format::NetNode, 2, { -1, -2, kept } },
        // 09 reads as 0 and leaves the 9, which is not the slash.
        { "09/15", Format::NetNode, 1, { 0, kept, kept } },
        // No white space is skipped before a literal.
        { "240 /100", Format::NetNode, 1, { 240, kept, kept } },
        { "240", Format::NetNode, 1, { 240, kept, kept } },
        { "240/", Format::NetNode, 1, { 240, kept, kept } },
        { "240/x", Format::NetNode, 1, { 240, kept, kept } },
        { "2:240/100", Format::NetNode, 1, { 2, kept, kept } },
        { "/100", Format::NetNode, 0, { kept, kept, kept } },
        { "", Format::NetNode, -1, { kept, kept, kept } },
    });
}

TEST(ScanPointEntryTest, Cases)
{
    // The leading comma is a literal: "," matches it and then runs out of text, giving -1, while "
    // ,1,240/100" fails on the blank and gives 0. Once a value is stored, running out no longer
    // gives -1, so ",7," returns 1.
    check_cases({
        { ",1,240/100.1,Town,Sysop", Format::PointEntry, 3, { 1, 240, 100 } },
        { ", 7, 240/ 100", Format::PointEntry, 3, { 7, 240, 100 } },
        { ",010,0x20/09", Format::PointEntry, 3, { 8, 32, 0 } },
        { ",1,2:240/100.1", Format::PointEntry, 2, { 1, 2, kept } },
        { ",1 ,240/100", Format::PointEntry, 1, { 1, kept, kept } },
        { ",7", Format::PointEntry, 1, { 7, kept, kept } },
        { ",7,", Format::PointEntry, 1, { 7, kept, kept } },
        { ",,240/100", Format::PointEntry, 0, { kept, kept, kept } },
        { "1,240/100", Format::PointEntry, 0, { kept, kept, kept } },
        { " ,1,240/100", Format::PointEntry, 0, { kept, kept, kept } },
        { ",", Format::PointEntry, -1, { kept, kept, kept } },
        { ", ", Format::PointEntry, -1, { kept, kept, kept } },
        { "", Format::PointEntry, -1, { kept, kept, kept } },
    });
}

TEST(ReadDecimalTest, Cases)
{
    struct DecimalCase {
        std::string text;
        int32_t value;
    };
    // Unlike the scans, this reader knows base ten only: "010" is 10, and "0x10" stops at the x
    // with 0. A text without digits gives 0 too, so the result alone cannot tell it from a real
    // zero.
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
