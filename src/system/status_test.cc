// SPDX-License-Identifier: MIT
#include "system/status.h"

#include <gtest/gtest.h>

TEST(Status, SuccessCarriesNoReason)
{
    Status status;
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(status.operation(), Operation::None);
    EXPECT_EQ(status.reason(), "");
}

// Error code 2 is "no such file" both as errno and as a Windows error code.
TEST(Status, FailureKeepsTheStepAndTheSystemsReasonWithoutALineEnd)
{
    Status status = Status::failure(Operation::Open, 2);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.operation(), Operation::Open);
    EXPECT_EQ(status.code(), 2);
    std::string reason = status.reason();
    ASSERT_FALSE(reason.empty());
    EXPECT_NE(reason.back(), '\n');
    EXPECT_NE(reason.back(), '\r');
}

TEST(Status, AFailureWithoutASystemErrorIsStillAFailure)
{
    Status status = Status::failure(Operation::None, 0);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.reason(), "");
}
