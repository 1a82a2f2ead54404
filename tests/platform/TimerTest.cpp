// Timers fire from the message loop; a failing or self-freeing handler leaves the
// program running.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Application.h"
#include "platform/Timer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScriptedDialogs.h"

namespace {
using TTimerPtr = std::unique_ptr<TTimer, TObjectDeleter>;

// Builds an ownerless timer whose handler only increments Count. The lambda holds Count by
// reference, so Count must outlive the returned timer. The TTimerPtr frees the timer through
// TObjectDeleter when it goes out of scope.
TTimerPtr CountingTimer(uint32_t Interval, int& Count)
{
    TTimerPtr Timer(New<TTimer>(nullptr));
    Timer->SetInterval(Interval);
    Timer->OnTimer = [&Count](TObject*) { ++Count; };
    return Timer;
}
}

// The defaults need no set-up: a new timer is already enabled and its interval is 1000.
TEST(Timer, StartsEnabledWithOneSecond)
{
    TTimerPtr Timer(New<TTimer>(nullptr));
    EXPECT_TRUE(Timer->Enabled());
    EXPECT_EQ(Timer->Interval(), 1000u);
}

TEST(Timer, FiresUnderTheMessageLoopWhileEnabled)
{
    int Fired = 0;
    int FiredWhileDisabled = 0;
    // Both timers tick every 1, so each would fire on every pass of the loop; only the enabled
    // state tells them apart.
    TTimerPtr Running = CountingTimer(1, Fired);
    TTimerPtr Disabled = CountingTimer(1, FiredWhileDisabled);
    Disabled->SetEnabled(false);
    TObject* Sender = nullptr;
    // This handler replaces the counting one from CountingTimer but still counts, so the same stop
    // condition applies.
    Running->OnTimer = [&](TObject* S) {
        Sender = S;
        ++Fired;
    };
    // PumpUntil runs the message loop until the predicate holds; the EXPECT_TRUE requires that it
    // got there.
    EXPECT_TRUE(PumpUntil([&] { return Fired >= 3; }));
    EXPECT_EQ(Sender, Running.get());
    // The disabled timer had the same time as three ticks of the running one and still never
    // fired.
    EXPECT_EQ(FiredWhileDisabled, 0);
}

TEST(Timer, AnIntervalOfZeroStopsIt)
{
    int Fired = 0;
    int Stopped = 0;
    // The running timer serves only as a clock: three of its ticks show the loop ran long enough
    // for Zero to have fired.
    TTimerPtr Running = CountingTimer(1, Fired);
    TTimerPtr Zero = CountingTimer(1, Stopped);
    // Only the interval changes here, and the timer is left enabled, yet an interval of 0 is
    // enough to keep it silent.
    Zero->SetInterval(0);
    EXPECT_TRUE(PumpUntil([&] { return Fired >= 3; }));
    EXPECT_EQ(Stopped, 0);
}

TEST(Timer, AFailingHandlerIsReportedAndTheTimerGoesOn)
{
    int Fired = 0;
    TTimerPtr Timer = CountingTimer(1, Fired);
    // Only the first call throws. Fired reaches 3 only if the timer keeps firing after the
    // failure.
    Timer->OnTimer = [&](TObject*) {
        if (++Fired == 1)
            throw Exception("Poll failed");
    };
    // Scripts the IDOK answer for the one message box that reports the failure.
    ScriptedDialogs().AnswerMessageBox(IDOK);
    EXPECT_TRUE(PumpUntil([&] { return Fired >= 3; }));
    auto Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Text, "Poll failed.");
}

TEST(Timer, TheHandlerMayFreeItsTimer)
{
    // A raw pointer is used because the handler frees the timer; a TTimerPtr would free it a
    // second time.
    TTimer* Timer = New<TTimer>(nullptr);
    Timer->SetInterval(1);
    bool Freed = false;
    Timer->OnTimer = [&](TObject* Sender) {
        static_cast<TTimer*>(Sender)->Free();
        Freed = true;
    };
    // Passes only if the loop goes on after the timer is freed inside its own handler.
    EXPECT_TRUE(PumpUntil([&] { return Freed; }));
}

TEST(Timer, IsFreedWithItsOwner)
{
    TComponent* Owner = New<TComponent>(nullptr);
    // No separate free of Timer is needed: freeing Owner frees it too.
    TTimer* Timer = New<TTimer>(Owner);
    EXPECT_EQ(Owner->ComponentCount(), 1);
    EXPECT_EQ(Owner->Components(0), Timer);
    Owner->Free();
}
