/*
 * SetClock installs the clock that Clock(), Now(), Date() and Time() read, and nullptr puts back
 * the system clock. TFakeClock holds a monotonic millisecond count and a wall time, and it moves
 * only through Advance and SetWall. The fixture resets the clock after each test, because every
 * fake is a local that is destroyed when its test ends.
 */
#include "platform/core/Clock.h"

#include <gtest/gtest.h>

#include "platform/core/DateTime.h"

namespace {
class ClockFixture : public testing::Test {
protected:
    void TearDown() override { SetClock(nullptr); }
};
}

TEST_F(ClockFixture, FakeClockMovesOnlyWhenTold)
{
    // The first argument is the monotonic milliseconds and the second is the wall time.
    TFakeClock Fake(1000, EncodeDate(2024, 5, 7) + EncodeTime(23, 0, 0, 0));
    SetClock(&Fake);
    EXPECT_EQ(&Clock(), &Fake);
    EXPECT_EQ(Clock().MonotonicMs(), 1000u);
    EXPECT_EQ(Clock().MonotonicMs(), 1000u);

    // Ten seconds of time-out pass without waiting; the wall clock crosses midnight.
    Fake.Advance(10000);
    EXPECT_EQ(Clock().MonotonicMs(), 11000u);
    // Advance moves the wall time as well: 23:00 plus 10 s plus 2 h gives 01:00:10 on the next
    // day.
    Fake.Advance(2 * 3600 * 1000);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()), "2024-05-08 01:00:10");
    EXPECT_EQ(Date(), EncodeDate(2024, 5, 8));
    EXPECT_EQ(FormatDateTime("hh:nn:ss", Time()), "01:00:10");

    Fake.SetWall(EncodeDate(2000, 1, 1));
    EXPECT_EQ(Now(), EncodeDate(2000, 1, 1));
    // SetWall leaves the monotonic count alone: 1000 + 10000 + 7200000 = 7211000.
    EXPECT_EQ(Clock().MonotonicMs(), 7211000u);
}

TEST_F(ClockFixture, TickCountWrapsAt32Bits)
{
    TFakeClock Fake(0xFFFFFFFFull - 5);
    SetClock(&Fake);
    EXPECT_EQ(Clock().TickCount(), 0xFFFFFFFFu - 5);
    Fake.Advance(10);
    // TickCount keeps only 32 bits: 0xFFFFFFFA + 10 wraps to 4, while MonotonicMs keeps the full
    // 0x100000004.
    EXPECT_EQ(Clock().TickCount(), 4u);
    EXPECT_EQ(Clock().MonotonicMs(), 0x100000004ull);
}

TEST_F(ClockFixture, NullRestoresTheSystemClock)
{
    TFakeClock Fake;
    SetClock(&Fake);
    SetClock(nullptr);
    EXPECT_NE(&Clock(), &Fake);
    const uint64_t First = Clock().MonotonicMs();
    EXPECT_GE(Clock().MonotonicMs(), First);
    // Only a broad range is checked, because the real wall time is not known.
    EXPECT_GT(Clock().WallNow(), EncodeDate(2020, 1, 1));
    EXPECT_LT(Clock().WallNow(), EncodeDate(2200, 1, 1));
}
