// SPDX-License-Identifier: MIT
#include "listfmt/point_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks that capture_fields takes a line's tail by counting commas, and that a failed capture
// clears the text of the one before.
TEST(PointFieldsTest, CaptureTakesTheFieldsFromThePositionOn)
{
    CapturedText text;
    std::string const host = "Host,1,240/100,Town,Boss,49-1-234,300,XA";
    // Position 7 is the start of "240/100"; three commas on stands the phone.
    capture_fields(host, 7, 3, text);
    ASSERT_TRUE(text.present);
    EXPECT_EQ(text.view(), "49-1-234,300,XA");
    capture_fields("Host,1,240/100,Town", 7, 3, text);
    EXPECT_FALSE(text.present);
    EXPECT_EQ(text.view(), "");
}

}
