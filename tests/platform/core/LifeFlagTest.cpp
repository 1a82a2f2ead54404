#include "platform/core/LifeFlag.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

TEST(LifeFlag, AWatchTellsWhetherTheFlagsOwnerStillLivesAndOutlivesIt)
{
    auto Flag = std::make_unique<TLifeFlag>();
    const TLifeFlag::TWatch Alive = Flag->Watch();
    EXPECT_TRUE(Alive());
    Flag.reset();
    EXPECT_FALSE(Alive());
}

// A value given for a scope comes back at its end, also when the scope fails, but only while
// its owner lives: the value of a freed owner is not touched.
TEST(LifeFlag, ARestoredValueComesBackOnlyWhileItsOwnerLives)
{
    int Depth = 0;
    auto Flag = std::make_unique<TLifeFlag>();
    {
        const TRestoreWhileAlive Outer(Depth, Depth + 1, Flag->Watch());
        {
            const TRestoreWhileAlive Inner(Depth, Depth + 1, Flag->Watch());
            EXPECT_EQ(Depth, 2);
        }
        EXPECT_EQ(Depth, 1);
    }
    EXPECT_EQ(Depth, 0);

    bool Releasing = false;
    EXPECT_THROW(
        {
            const TRestoreWhileAlive Guard(Releasing, true, Flag->Watch());
            throw std::runtime_error("failed");
        },
        std::runtime_error);
    EXPECT_FALSE(Releasing);

    {
        const TRestoreWhileAlive Guard(Releasing, true, Flag->Watch());
        Flag.reset();
    }
    EXPECT_TRUE(Releasing);
}
