/*
 * Checks the notification gate. Shared entries nest and are counted by GateReaders, and TGateGuard
 * enters on construction and leaves on destruction, even when an exception unwinds. One exclusive
 * holder keeps other threads waiting, yet may still enter shared itself. Most tests expect zero
 * readers when they finish.
 */
#include "tarnobject/core/RealTime.h"

#include <atomic>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

TEST(NotificationGate, NestedEntriesLeaveTheCountAsItWas)
{
    const int Before = GateReaders();
    EnterGate();
    EnterGate();
    EXPECT_EQ(GateReaders(), Before + 2);
    LeaveGate();
    LeaveGate();
    EXPECT_EQ(GateReaders(), Before);
}

TEST(NotificationGate, AnExceptionInsideAGuardedSectionStillLeavesTheGate)
{
    const int Before = GateReaders();
    EXPECT_THROW(
        {
            TGateGuard Guard;
            throw std::runtime_error("listener failed");
        },
        std::runtime_error);
    EXPECT_EQ(GateReaders(), Before);
}

TEST(NotificationGate, SharedEntriesDoNotMakeAGateThread)
{
    TGateGuard Guard;
    EXPECT_FALSE(IsGateThread());
}

TEST(NotificationGate, TheExclusiveHolderNestsEntriesAndIsTheGateThread)
{
    EnterGateExclusive();
    EXPECT_TRUE(IsGateThread());
    EnterGate();
    // Shared entries made by the exclusive holder are not counted.
    EXPECT_EQ(GateReaders(), 0);
    LeaveGate();
    EXPECT_TRUE(IsGateThread());
    LeaveGateExclusive();
    EXPECT_FALSE(IsGateThread());
}

TEST(NotificationGate, AThreadAlreadyInsideMayTakeTheGateExclusively)
{
    EnterGate();
    EnterGateExclusive();
    EXPECT_TRUE(IsGateThread());
    LeaveGateExclusive();
    LeaveGate();
    EXPECT_EQ(GateReaders(), 0);
}

TEST(NotificationGate, AnotherThreadEntersOnlyAfterTheExclusiveHolderLeft)
{
    std::atomic<bool> Entered{false};
    EnterGateExclusive();
    std::thread Reader([&] {
        TGateGuard Guard;
        Entered = true;
    });
    // The reader thread is expected to wait in TGateGuard until LeaveGateExclusive.
    EXPECT_FALSE(Entered.load());
    LeaveGateExclusive();
    Reader.join();
    EXPECT_TRUE(Entered.load());
    EXPECT_EQ(GateReaders(), 0);
}

TEST(NotificationGate, AWriterGetsTheGateOnceTheReadersLeft)
{
    std::atomic<bool> WriterInside{false};
    bool WasGateThread = false;
    EnterGate();
    std::thread Writer([&] {
        EnterGateExclusive();
        WriterInside = true;
        WasGateThread = IsGateThread();
        LeaveGateExclusive();
    });
    // The writer waits while this thread holds its shared entry, and becomes the gate thread once
    // that entry is left.
    EXPECT_FALSE(WriterInside.load());
    LeaveGate();
    Writer.join();
    EXPECT_TRUE(WriterInside.load());
    EXPECT_TRUE(WasGateThread);
}
