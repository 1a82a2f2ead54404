// Critical sections and events, and waits on the main thread that keep serving.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/SyncObjects.h"
#include "platform/Thread.h"

// The section is re-entrant for its owner. TryEnter from the holding thread succeeds and needs its
// own Leave, so after one Leave the section is still held and another thread's TryEnter fails.
// After the second Leave, another thread can take it through std::lock_guard.
TEST(CriticalSection, ExcludesOtherThreadsButNotItsOwner)
{
    TCriticalSection Section;
    Section.Enter();
    EXPECT_TRUE(Section.TryEnter());
    Section.Leave();
    // Starting at true means only the thread's own false result can pass the check.
    bool OtherGotIt = true;
    std::thread([&] { OtherGotIt = Section.TryEnter(); }).join();
    EXPECT_FALSE(OtherGotIt);
    Section.Leave();
    std::thread([&] {
        std::lock_guard<TCriticalSection> Guard(Section);
        OtherGotIt = true;
    }).join();
    EXPECT_TRUE(OtherGotIt);
}

// One event configuration and the results of two zero-timeout waits in a row.
struct TEventCase {
    const char* Name;
    bool ManualReset;
    bool InitialState;
    TWaitResult First;
    TWaitResult Second;
};

class EventWaits : public testing::TestWithParam<TEventCase> {};

TEST_P(EventWaits, AnswerBySignalAndReset)
{
    const TEventCase& Case = GetParam();
    TEvent Event(Case.ManualReset, Case.InitialState);
    EXPECT_EQ(Event.WaitFor(0), Case.First);
    EXPECT_EQ(Event.WaitFor(0), Case.Second);
}

// Only an auto-reset event that starts set answers differently on its second wait, because the
// first wait consumes the signal. The last argument names each instance by Name.
INSTANTIATE_TEST_SUITE_P(Event, EventWaits,
                         testing::Values(TEventCase{"AutoResetSet", false, true, wrSignaled, wrTimeout},
                                         TEventCase{"ManualResetSet", true, true, wrSignaled, wrSignaled},
                                         TEventCase{"AutoResetClear", false, false, wrTimeout, wrTimeout},
                                         TEventCase{"ManualResetClear", true, false, wrTimeout, wrTimeout}),
                         [](const testing::TestParamInfo<TEventCase>& Info) { return Info.param.Name; });

TEST(Event, ATimedWaitOnAClearEventTimesOut)
{
    TSimpleEvent Event;
    EXPECT_EQ(Event.WaitFor(10), wrTimeout);
}

TEST(Event, ResetClearsAManualEvent)
{
    TSimpleEvent Event;
    Event.SetEvent();
    EXPECT_EQ(Event.WaitFor(0), wrSignaled);
    Event.ResetEvent();
    EXPECT_EQ(Event.WaitFor(0), wrTimeout);
}

TEST(Event, AnotherThreadEndsAnUnlimitedWait)
{
    TEvent Event(false, false);
    std::thread Setter([&] { Event.SetEvent(); });
    EXPECT_EQ(Event.WaitFor(), wrSignaled);
    Setter.join();
}

TEST(Event, EventsOfOneNameAreOne)
{
    // Two objects of one name share a single kernel event, so setting one is seen through the
    // other.
    TEvent First(true, false, "TarnTestSharedEvent");
    TEvent Second(true, false, "TarnTestSharedEvent");
    First.SetEvent();
    EXPECT_EQ(Second.WaitFor(0), wrSignaled);
}

TEST(Event, ANameTakenByAnotherKindOfObjectFails)
{
    // The mutex holds the name, so creating an event of that name raises EOSError with code 6.
    // rfind at 0 checks that the message begins with the prefix.
    HANDLE Mutex = CreateMutexA(nullptr, FALSE, "TarnTestTakenName");
    try {
        TEvent Event(false, false, "TarnTestTakenName");
        ADD_FAILURE() << "an event was made over a mutex";
    } catch (const EOSError& E) {
        EXPECT_EQ(E.ErrorCode(), unsigned(ERROR_INVALID_HANDLE));
        EXPECT_EQ(E.Message().rfind("System Error.  Code: 6.", 0), 0u) << E.Message();
    }
    CloseHandle(Mutex);
}

TEST(Event, AWaitOnTheMainThreadRunsTheCallsOfTheThreadItWaitsFor)
{
    TEvent Done(false, false);
    uint32_t RanOn = 0;
    std::thread Worker([&] {
        TThread::Synchronize([&] { RanOn = GetCurrentThreadId(); });
        Done.SetEvent();
    });
    // This wait on the main thread must serve the worker's Synchronize call. Otherwise the worker
    // blocks before setting Done and neither thread proceeds.
    EXPECT_EQ(Done.WaitFor(), wrSignaled);
    Worker.join();
    EXPECT_EQ(RanOn, MainThreadID());
}
