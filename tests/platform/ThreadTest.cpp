// Threads: start and end, waiting that keeps the main thread serving, calls handed to
// the main thread, and what happens to exceptions on either side.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "platform/Application.h"
#include "platform/SyncObjects.h"
#include "platform/Thread.h"
#include "platform/UtilWindow.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// Runs a callable as Execute and passes it the thread, so the body can check Terminated and set a
// return value. An optional event is set in the destructor so a test can see the object go.
class TLambdaThread : public TThread {
public:
    using TBody = std::function<void(TLambdaThread&)>;
    TLambdaThread(bool CreateSuspended, TBody Body, TEvent* Destroyed = nullptr)
        : TThread(CreateSuspended), FBody(std::move(Body)), FDestroyed(Destroyed) {}
    ~TLambdaThread() override
    {
        if (FDestroyed)
            FDestroyed->SetEvent();
    }
    using TThread::SetReturnValue;

protected:
    void Execute() override { FBody(*this); }

private:
    TBody FBody;
    TEvent* FDestroyed;
};

using TThreadPtr = std::unique_ptr<TLambdaThread, TObjectDeleter>;

// Creates the thread running, not suspended, and owned through TObjectDeleter.
TThreadPtr Started(TLambdaThread::TBody Body)
{
    return TThreadPtr(New<TLambdaThread>(false, std::move(Body)));
}

// Rethrows to reach what(); an exception not derived from std::exception propagates.
std::string MessageOf(std::exception_ptr Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& E) {
        return E.what();
    }
}

} // namespace

TEST(Thread, SynchronizeRunsOnTheMainThreadWhileItWaitsForTheThread)
{
    uint32_t RanOn = 0;
    auto Thread = Started([&](TLambdaThread&) { TThread::Synchronize([&] { RanOn = GetCurrentThreadId(); }); });
    // WaitFor on the main thread serves the worker's Synchronize call; without that the two
    // threads would wait on each other.
    Thread->WaitFor();
    EXPECT_EQ(RanOn, MainThreadID());
    EXPECT_NE(Thread->ThreadID(), MainThreadID());
}

TEST(Thread, SynchronizeIsServedByTheMessageLoop)
{
    std::atomic<bool> Done{false};
    uint32_t RanOn = 0;
    auto Thread = Started([&](TLambdaThread&) {
        TThread::Synchronize([&] { RanOn = GetCurrentThreadId(); });
        Done = true;
    });
    // Here the call is served by pumping messages rather than by a wait on the thread.
    EXPECT_TRUE(PumpUntil([&] { return Done.load(); }));
    EXPECT_EQ(RanOn, MainThreadID());
}

TEST(Thread, SynchronizeRaisesTheMethodsExceptionInTheCallingThread)
{
    std::string Caught;
    auto Thread = Started([&](TLambdaThread&) {
        try {
            // The exception thrown on the main thread is raised again in the worker that called
            // Synchronize.
            TThread::Synchronize([] { throw EConvertError("bad value"); });
        } catch (const EConvertError& E) {
            Caught = E.Message();
        }
    });
    Thread->WaitFor();
    EXPECT_EQ(Caught, "bad value");
}

TEST(Thread, SynchronizeOnTheMainThreadRunsAtOnce)
{
    bool Ran = false;
    // Called from the main thread, the method runs before Synchronize returns.
    TThread::Synchronize([&] { Ran = true; });
    EXPECT_TRUE(Ran);
}

TEST(Thread, WaitForAnswersTheReturnValueOfAFinishedThread)
{
    auto Thread = Started([](TLambdaThread& Self) { Self.SetReturnValue(42); });
    // WaitFor answers the return value as unsigned, while ReturnValue answers it signed.
    EXPECT_EQ(Thread->WaitFor(), 42u);
    EXPECT_TRUE(Thread->Finished());
    EXPECT_EQ(Thread->ReturnValue(), 42);
}

TEST(Thread, AThreadWaitsForAnotherThatFinishes)
{
    TSimpleEvent Go;
    // Go holds First back, so Second's wait starts while First is still running.
    auto First = Started([&](TLambdaThread& Self) {
        Go.WaitFor();
        Self.SetReturnValue(7);
    });
    uint32_t Seen = 0;
    auto Second = Started([&](TLambdaThread&) { Seen = First->WaitFor(); });
    Go.SetEvent();
    Second->WaitFor();
    EXPECT_EQ(Seen, 7u);
}

TEST(Thread, TerminateEndsAThreadThatChecksTerminated)
{
    TSimpleEvent Running;
    // Wake is auto-reset. Terminate only sets a flag, so the loop must be woken once more to see
    // it.
    TEvent Wake(false, false);
    std::atomic<int> Rounds{0};
    auto Thread = Started([&](TLambdaThread& Self) {
        while (!Self.Terminated()) {
            ++Rounds;
            Running.SetEvent();
            Wake.WaitFor();
        }
    });
    Running.WaitFor();
    EXPECT_FALSE(Thread->Terminated());
    Thread->Terminate();
    EXPECT_TRUE(Thread->Terminated());
    Wake.SetEvent();
    Thread->WaitFor();
    EXPECT_GE(Rounds.load(), 1);
}

TEST(Thread, ATerminatedThreadThatHasNotRunSkipsExecute)
{
    std::atomic<bool> Ran{false};
    TThreadPtr Thread(New<TLambdaThread>(true, [&](TLambdaThread&) { Ran = true; }));
    // Terminated before it is started, the thread ends without calling Execute.
    Thread->Terminate();
    Thread->Start();
    Thread->WaitFor();
    EXPECT_FALSE(Ran);
}

// A worker that sleeps on an event until it is woken to terminate, as the system's
// workers do; it wakes itself when freed.
class TSleepingWorker : public TThread {
public:
    explicit TSleepingWorker(std::atomic<bool>& Ended) : TThread(false), FEnded(Ended) {}
    // Terminates and wakes the sleeper before the base step. Without the wake the worker would
    // stay in FWake.WaitFor, and freeing, which waits for the thread, would not end.
    void BeforeDestruction() override
    {
        Terminate();
        FWake.SetEvent();
        TThread::BeforeDestruction();
    }
    TSimpleEvent Running;

protected:
    void Execute() override
    {
        Running.SetEvent();
        while (!Terminated())
            FWake.WaitFor();
        FEnded = true;
    }

private:
    // Auto-reset, so each SetEvent releases one wait.
    TEvent FWake{false, false};
    std::atomic<bool>& FEnded;
};

TEST(Thread, FreeingARunningThreadTerminatesAndWaitsForIt)
{
    std::atomic<bool> Ended{false};
    auto* Worker = New<TSleepingWorker>(Ended);
    Worker->Running.WaitFor();
    EXPECT_FALSE(Ended);
    Worker->Free();
    EXPECT_TRUE(Ended);
}

TEST(Thread, ASuspendedThreadRunsOnlyAfterStart)
{
    std::atomic<bool> Ran{false};
    TThreadPtr Thread(New<TLambdaThread>(true, [&](TLambdaThread&) { Ran = true; }));
    // A suspended thread has no handle yet, and waiting for it raises EThread.
    EXPECT_EQ(Thread->Handle(), nullptr);
    EXPECT_THROW(Thread->WaitFor(), EThread);
    Thread->Start();
    Thread->WaitFor();
    EXPECT_TRUE(Ran);
}

TEST(Thread, WaitingForAThreadThatFreesItselfFails)
{
    TThreadPtr Thread(New<TLambdaThread>(true, [](TLambdaThread&) {}));
    Thread->SetFreeOnTerminate(true);
    try {
        Thread->WaitFor();
        ADD_FAILURE() << "the wait was accepted";
    } catch (const EThread& E) {
        EXPECT_EQ(E.Message(), "Cannot wait for a thread that frees itself");
    }
    // Restored before the pointer frees the never-started thread.
    Thread->SetFreeOnTerminate(false);
}

TEST(Thread, StartingTwiceFails)
{
    auto Thread = Started([](TLambdaThread&) {});
    try {
        // Started already started the thread, so this is the second Start.
        Thread->Start();
        FAIL() << "a second start was accepted";
    } catch (const EThread& E) {
        EXPECT_EQ(E.Message(), "Cannot call Start on a running or suspended thread");
    }
}

TEST(Thread, OnTerminateRunsOnTheMainThread)
{
    TThreadPtr Thread(New<TLambdaThread>(true, [](TLambdaThread&) {}));
    uint32_t RanOn = 0;
    TObject* SenderSeen = nullptr;
    // The handler runs on the main thread with the thread object as Sender.
    Thread->OnTerminate = [&](TObject* Sender) {
        RanOn = GetCurrentThreadId();
        SenderSeen = Sender;
    };
    Thread->Start();
    Thread->WaitFor();
    EXPECT_EQ(RanOn, MainThreadID());
    EXPECT_EQ(SenderSeen, Thread.get());
}

TEST(Thread, AnExceptionLeavingExecuteEndsTheThreadAndIsKept)
{
    auto Thread = Started([](TLambdaThread&) { throw EListError("List index out of bounds (3)"); });
    Thread->WaitFor();
    // The exception ends the thread without escaping and is kept as FatalException.
    ASSERT_TRUE(Thread->FatalException());
    EXPECT_EQ(MessageOf(Thread->FatalException()), "List index out of bounds (3)");
}

TEST(Thread, AThreadThatFreesItselfIsGoneAfterItEnds)
{
    TSimpleEvent Destroyed;
    // Not owned by any pointer: the thread frees itself, and its destructor sets Destroyed.
    auto* Thread = New<TLambdaThread>(true, [](TLambdaThread&) {}, &Destroyed);
    Thread->SetFreeOnTerminate(true);
    Thread->Start();
    EXPECT_EQ(Destroyed.WaitFor(), wrSignaled);
}

TEST(Thread, QueuedCallsRunLaterOnTheMainThread)
{
    std::atomic<bool> Queued{false};
    uint32_t RanOn = 0;
    auto Thread = Started([&](TLambdaThread&) {
        // Queue returns without waiting; the call runs only when the main thread pumps messages.
        TThread::Queue([&] { RanOn = GetCurrentThreadId(); });
        Queued = true;
    });
    Thread->WaitFor();
    EXPECT_TRUE(Queued);
    EXPECT_TRUE(PumpUntil([&] { return RanOn != 0; }));
    EXPECT_EQ(RanOn, MainThreadID());
}

TEST(Thread, AnExceptionOfAQueuedCallGoesToTheApplication)
{
    // The unhandled exception reaches the application, which shows a message box; the scripted
    // answer closes it.
    ScriptedDialogs().AnswerMessageBox(IDOK);
    auto Thread = Started([](TLambdaThread&) { TThread::Queue([] { throw Exception("Queued call failed"); }); });
    Thread->WaitFor();
    EXPECT_TRUE(PumpUntil([] { return !ScriptedDialogs().Calls().empty(); }));
    ASSERT_EQ(ScriptedDialogs().Calls().size(), 1u);
    // The shown text gains a closing period.
    EXPECT_EQ(ScriptedDialogs().Calls()[0].Text, "Queued call failed.");
}

TEST(Thread, WaitForAnswersMessagesSentToTheMainThreadsWindows)
{
    uint32_t HandledOn = 0;
    HWND Wnd = AllocateHWnd([&](TMessage& Message) {
        if (Message.Msg == WM_USER + 7) {
            HandledOn = GetCurrentThreadId();
            Message.Result = 99;
        }
    });
    LRESULT Answer = 0;
    // SendMessageA blocks the worker until the main thread handles the message, so the main
    // thread's WaitFor must dispatch sent messages.
    auto Thread = Started([&](TLambdaThread&) { Answer = SendMessageA(Wnd, WM_USER + 7, 0, 0); });
    Thread->WaitFor();
    DeallocateHWnd(Wnd);
    EXPECT_EQ(Answer, 99);
    EXPECT_EQ(HandledOn, MainThreadID());
}

TEST(Thread, CheckSynchronizeRefusesOtherThreads)
{
    std::string Refusal;
    auto Thread = Started([&](TLambdaThread&) {
        try {
            CheckSynchronize();
        } catch (const EThread& E) {
            Refusal = E.Message();
        }
    });
    Thread->WaitFor();
    // CheckSynchronize raises when called from any thread but the main one.
    EXPECT_NE(Refusal.find("which is NOT the main thread"), std::string::npos) << Refusal;
}

TEST(Thread, NameThreadForDebuggingNamesTheCallingThread)
{
    using TGetThreadDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    // GetThreadDescription is looked up at run time, and the test is skipped where kernel32 lacks
    // it.
    auto GetDescription = reinterpret_cast<TGetThreadDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetThreadDescription")));
    if (!GetDescription)
        GTEST_SKIP() << "the platform keeps no thread names";
    std::wstring Name;
    auto Thread = Started([&](TLambdaThread&) {
        TThread::NameThreadForDebugging("DT Worker");
        PWSTR Text = nullptr;
        if (SUCCEEDED(GetDescription(GetCurrentThread(), &Text)) && Text) {
            Name = Text;
            LocalFree(Text);
        }
    });
    Thread->WaitFor();
    EXPECT_EQ(Name, L"DT Worker");
}
