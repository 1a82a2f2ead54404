// Synchronous waits: a flag set by a socket event ends the wait; the time-out runs on the
// program's clock; the end of the program ends the wait.
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/UtilWindow.h"
#include "platform/core/Clock.h"
#include "tests/support/FreedMemory.h"
#include "tests/tarnnet/sockets/SocketTestSupport.h"

namespace {

// A window of the test thread that runs Action when it gets a message.
class TActionWindow {
public:
    explicit TActionWindow(std::function<void()> Action)
        : FAction(std::move(Action)), FWnd(AllocateHWnd([this](TMessage& M) {
              if (M.Msg == WM_USER)
                  FAction();
          }))
    {
    }
    ~TActionWindow() { DeallocateHWnd(FWnd); }
    void Post() { PostMessageA(FWnd, WM_USER, 0, 0); }

private:
    std::function<void()> FAction;
    HWND FWnd;
};

using SyncWaitTest = StreamSocketTest;

TEST_F(SyncWaitTest, RunAndWaitReturnsOnceTheEventSetTheFlag)
{
    TRecordingSocket* S = Client();
    uint8_t Connected = 7;
    S->OnSessionConnected = [&](TObject*, uint16_t Error) { Connected = Error == 0 ? 1 : 2; };
    EXPECT_EQ(S->RunAndWait(Connected, [&] { S->Connect(); }), 0);
    EXPECT_EQ(Connected, 1);
    EXPECT_EQ(S->State(), wsConnected);

    // A flag already set ends the wait at once.
    EXPECT_EQ(S->WaitForFlag(Connected), 0);
}

TEST_F(SyncWaitTest, WaitEndsWithTheTimeOutOnTheProgramsClock)
{
    TFakeClock Fake(5000);
    SetClock(&Fake);
    TRecordingSocket* S = Client();
    S->SetTimeout(2000);
    int Ticks = 0;
    TActionWindow Tick([&] {
        ++Ticks;
        Fake.Advance(1500);
    });
    // Two ticks of 1.5 s pass the 2 s time-out.
    TActionWindow Second([&] { Tick.Post(); });
    Tick.Post();
    Second.Post();
    uint8_t Never = 0;
    EXPECT_EQ(S->WaitForFlag(Never), SyncWaitAbandoned);
    EXPECT_EQ(Ticks, 2);
    SetClock(nullptr);
}

TEST_F(SyncWaitTest, WaitEndsWhenTheApplicationTerminates)
{
    TApplication* Saved = Application;
    Application = New<TApplication>(nullptr);
    TRecordingSocket* S = Client();
    TActionWindow Quit([] { Application->Terminate(); });
    Quit.Post();
    uint8_t Never = 0;
    const int Result = S->WaitForFlag(Never);
    Application->Free();
    Application = Saved;
    EXPECT_EQ(Result, SyncWaitAbandoned);
}

TEST_F(SyncWaitTest, OwnMessageLoopEndsTheWaitAtTheQuitMessage)
{
    TRecordingSocket* S = Client();
    S->SetMultiThreaded(true);
    PostQuitMessage(0);
    uint8_t Never = 0;
    EXPECT_EQ(S->WaitForFlag(Never), SyncWaitAbandoned);
    // The quit was the wait's to see; the loop of the tests goes on.
}

// A message handled while the socket waits, or the work it was given to wait for, may free
// the socket: the wait then ends as abandoned and touches the socket no more. The freed
// socket keeps its contents, as a freed block does until it is handed out again, so that the
// wait's own loop would go on as it does in the program.
TEST_F(SyncWaitTest, ASocketFreedWhileItWaitsEndsTheWaitUntouched)
{
    TFakeClock Fake(5000);
    SetClock(&Fake);
    enum TFreedBy : uint8_t { ByMessage, ByMessageInItsOwnLoop, ByWork };
    const std::pair<const char*, TFreedBy> Cases[] = {{"a message handled while it waits", ByMessage},
                                                      {"a message handled by its own loop, a quit queued behind it",
                                                       ByMessageInItsOwnLoop},
                                                      {"the work given to it", ByWork}};
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        TRecordingSocket* Doomed = Client();
        (void)Clients.back().release();
        Doomed->SetTimeout(1);
        Doomed->SetMultiThreaded(FreedBy == ByMessageInItsOwnLoop);
        TActionWindow FreeIt([&] { FreeAndNil(Doomed); });
        uint8_t Never = 0;
        int Result = 0;
        {
            TFreedMemoryWatch Watch(fmKeepContents);
            if (FreedBy == ByWork) {
                Result = Doomed->RunAndWait(Never, [&] { FreeAndNil(Doomed); });
            } else {
                FreeIt.Post();
                if (FreedBy == ByMessageInItsOwnLoop)
                    PostQuitMessage(0);
                Result = Doomed->WaitForFlag(Never);
            }
        }
        EXPECT_EQ(Doomed, nullptr);
        EXPECT_EQ(Result, SyncWaitAbandoned);
        if (FreedBy == ByMessageInItsOwnLoop) {
            // The quit is left to the thread's loop, which here is the test's own.
            MSG Quit;
            EXPECT_TRUE(PeekMessageA(&Quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        }
    }
    SetClock(nullptr);
}

} // namespace
