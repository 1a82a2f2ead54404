// Hidden utility windows and the guard of window procedure entries.
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/UtilWindow.h"
#include "tests/support/ScriptedDialogs.h"

namespace {
// A window that counts WM_USER messages, answers 5 for them and leaves the rest to the
// default procedure; Action runs for each WM_USER message.
struct TCountingWindow {
    int Count = 0;
    std::function<void()> Action;
    // Count and Action are declared before Wnd, so both exist before any message reaches the
    // lambda. Messages other than WM_USER go to the default procedure, which is why window text
    // still works.
    HWND Wnd = AllocateHWnd([this](TMessage& Message) {
        if (Message.Msg != WM_USER) {
            DefaultUtilWindowProc(Wnd, Message);
            return;
        }
        ++Count;
        // Result is set before Action runs, so the answer 5 stands even when Action throws.
        Message.Result = 5;
        if (Action)
            Action();
    });
    // The check is needed because one test releases the window itself; without it the window would
    // be released twice.
    ~TCountingWindow()
    {
        if (IsWindow(Wnd))
            DeallocateHWnd(Wnd);
    }
};
}

TEST(UtilWindow, MessagesReachTheMethodAndItsResultIsAnswered)
{
    TCountingWindow Window;
    EXPECT_FALSE(IsWindowVisible(Window.Wnd));
    EXPECT_EQ(SendMessageA(Window.Wnd, WM_USER, 0, 0), 5);
    EXPECT_EQ(Window.Count, 1);
    // WM_SETTEXT is not WM_USER, so the default procedure stores the text and gives back its
    // length, 3.
    SetWindowTextA(Window.Wnd, "abc");
    EXPECT_EQ(GetWindowTextLengthA(Window.Wnd), 3);
}

TEST(UtilWindow, AnExceptionInTheMethodReachesTheApplicationAndTheProgramGoesOn)
{
    TCountingWindow Window;
    Window.Action = [] { throw Exception("Socket failed"); };
    ScriptedDialogs().AnswerMessageBox(IDOK);
    // The exception is caught before SendMessageA returns, and the result set before the throw
    // still comes back.
    EXPECT_EQ(SendMessageA(Window.Wnd, WM_USER, 0, 0), 5);
    auto Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Text, "Socket failed.");
    EXPECT_EQ(Calls[0].Caption, Application->Title());
    // The report uses the application title as its caption, with an OK button and a stop icon.
    EXPECT_EQ(Calls[0].Flags, uint32_t(MB_OK | MB_ICONSTOP));
    // A second message shows the window still works after the failure: Count becomes 2.
    Window.Action = nullptr;
    EXPECT_EQ(SendMessageA(Window.Wnd, WM_USER, 0, 0), 5);
    EXPECT_EQ(Window.Count, 2);
}

TEST(UtilWindow, AnAbortInTheMethodIsSilent)
{
    TCountingWindow Window;
    Window.Action = [] { throw EAbort("Operation aborted"); };
    // No message box answer is scripted, and the test checks that none was asked for.
    SendMessageA(Window.Wnd, WM_USER, 0, 0);
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());
}

TEST(UtilWindow, TheMethodMayReleaseItsOwnWindow)
{
    TCountingWindow Window;
    // Action releases the window during its own message and then counts again. A Count of 2 shows
    // the method went on after the release.
    Window.Action = [&] {
        DeallocateHWnd(Window.Wnd);
        ++Window.Count;
    };
    SendMessageA(Window.Wnd, WM_USER, 0, 0);
    EXPECT_EQ(Window.Count, 2);
    // The window is gone, so the destructor's IsWindow check skips a second release.
    EXPECT_FALSE(IsWindow(Window.Wnd));
}

TEST(UtilWindow, CallGuardedAnswersWhetherTheBodyRan)
{
    EXPECT_TRUE(CallGuarded([] {}));
    // An EAbort counts as "did not run": CallGuarded gives false without showing anything.
    EXPECT_FALSE(CallGuarded([] { throw EAbort(""); }));
}

TEST(UtilWindow, WithoutAnApplicationTheMessageIsShownUnderError)
{
    TApplication* Saved = Application;
    Application = nullptr;
    ScriptedDialogs().AnswerMessageBox(IDOK);
    CallGuarded([] { throw EConvertError("'x' is not a valid integer value"); });
    // Application is put back before any ASSERT, because a failing ASSERT leaves the test early
    // and would leave it null.
    Application = Saved;
    auto Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 1u);
    // Here the text comes back exactly as thrown, while the reports shown through the application
    // end with a full stop.
    EXPECT_EQ(Calls[0].Text, "'x' is not a valid integer value");
    EXPECT_EQ(Calls[0].Caption, "Error");
}
