/*
 * TCounterGuard raises an int by one for its scope, and TFlagGuard sets a bool to true for its
 * scope. When the scope ends, also by an exception, the int is lowered again and the flag is false
 * again, so nested guards stack and unwind in order.
 */
#include "platform/core/CounterGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(CounterGuard, NestedGuardsRaiseTheCounterUntilTheirScopesEnd)
{
    int Depth = 0;
    {
        TCounterGuard Outer(Depth);
        EXPECT_EQ(Depth, 1);
        {
            TCounterGuard Inner(Depth);
            EXPECT_EQ(Depth, 2);
        }
        EXPECT_EQ(Depth, 1);
    }
    EXPECT_EQ(Depth, 0);
}

TEST(CounterGuard, AFailingStepReleasesTheCounterAndTheFlag)
{
    int Count = 0;
    bool Reading = false;
    // The throw leaves the block, and the guards' destructors run during unwinding before
    // EXPECT_THROW catches the exception.
    EXPECT_THROW(
        {
            TCounterGuard Guard(Count);
            TFlagGuard Flag(Reading);
            EXPECT_EQ(Count, 1);
            EXPECT_TRUE(Reading);
            throw std::runtime_error("step failed");
        },
        std::runtime_error);
    EXPECT_EQ(Count, 0);
    EXPECT_FALSE(Reading);
}
