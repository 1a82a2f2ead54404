/*
 * Tests the mutex wrapper against the platform's named and unnamed mutexes. A second object under
 * an existing name reports that the mutex existed. Waits report signaled, abandoned and timed-out
 * outcomes. A name already held by another kind of object raises an error that carries the Win32
 * code and the system's text.
 */
#include "Components/ucl/system/UclSynch.h"

#include <gtest/gtest.h>

TEST(TUclMutex, SecondMutexOfOneNameKnowsItExisted)
{
    // The process id in the name keeps test runs in separate processes from sharing one mutex.
    TUclMutex First(nullptr, false, "TarnTestMutex_" + std::to_string(GetCurrentProcessId()));
    TUclMutex Second(nullptr, false, First.Name());
    EXPECT_FALSE(First.Existed());
    EXPECT_TRUE(Second.Existed());
}

TEST(TUclMutex, WaitSignalMapsThePlatformsOutcomes)
{
    TUclMutex Mutex(nullptr, false, "");
    // A zero wait on an unheld mutex succeeds and makes this thread the owner.
    EXPECT_EQ(Mutex.WaitSignal(0), woSignaled);
    // Only the owner can release, so the first release succeeds and the second finds the mutex no
    // longer held.
    EXPECT_TRUE(Mutex.Release());
    EXPECT_FALSE(Mutex.Release());
    // The thread waits, takes the mutex and ends without releasing it.
    HANDLE Thread = CreateThread(
        nullptr, 0,
        [](void* M) -> DWORD { return static_cast<TUclMutex*>(M)->WaitSignal(INFINITE) == woSignaled ? 0 : 1; }, &Mutex,
        0, nullptr);
    WaitForSingleObject(Thread, INFINITE);
    CloseHandle(Thread);
    // The thread ended holding the mutex.
    EXPECT_EQ(Mutex.WaitSignal(0), woAbandoned);
    // An abandoned wait still hands ownership to this thread, so it is released here.
    Mutex.Release();
}

TEST(TUclMutex, WaitOnAMutexHeldElsewhereTimesOut)
{
    // Passing true makes this thread the owner, so the other thread's 10 ms wait cannot succeed.
    // Its outcome comes back as the thread's exit code.
    TUclMutex Mutex(nullptr, true, "");
    HANDLE Thread = CreateThread(
        nullptr, 0, [](void* M) -> DWORD { return static_cast<TUclMutex*>(M)->WaitSignal(10); }, &Mutex, 0, nullptr);
    WaitForSingleObject(Thread, INFINITE);
    DWORD Outcome = 0;
    GetExitCodeThread(Thread, &Outcome);
    CloseHandle(Thread);
    EXPECT_EQ(Outcome, DWORD(woTimeout));
}

TEST(LastWin32Error, CarriesTheCodeAndTheSystemText)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    EUclWin32Error E("Could not open", LastWin32Error());
    EXPECT_EQ(E.LastError(), 2u);
    EXPECT_FALSE(E.LastErrorMsg().empty());
    // The message joins the caller's text, a CR LF pair, the system's text for the code and the
    // code in parentheses. With ERROR_FILE_NOT_FOUND it ends in " (2)".
    EXPECT_EQ(E.Message(), "Could not open\r\nWin32: " + E.LastErrorMsg() + " (2)");
}

TEST(TUclMutex, ANameHeldByAnotherKindOfObjectRaises)
{
    const std::string Name = "TarnTestTaken_" + std::to_string(GetCurrentProcessId());
    // An event holds the name, so creating a mutex under it fails instead of opening it.
    HANDLE Event = CreateEventA(nullptr, TRUE, FALSE, Name.c_str());
    ASSERT_NE(Event, nullptr);
    try {
        TUclMutex Mutex(nullptr, false, Name);
        ADD_FAILURE() << "no exception";
    } catch (const EUclMutexError& E) {
        EXPECT_NE(E.LastError(), 0u);
        // rfind from position 0 returns 0 only when the message starts with the given prefix.
        EXPECT_EQ(E.Message().rfind("Failed to create mutex\r\nWin32: ", 0), 0u) << E.Message();
    }
    CloseHandle(Event);
}
