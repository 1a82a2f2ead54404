// The application object: title, message loop with its hooks, and the handler of
// exceptions that no code caught.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/Application.h"
#include "platform/UtilWindow.h"
#include "tests/support/ScriptedDialogs.h"

namespace {
using TApplicationPtr = std::unique_ptr<TApplication, TObjectDeleter>;

bool EndsWith(const std::string& Text, const std::string& Tail)
{
    // The size check comes first, so the start offset can't wrap around when Tail is longer than
    // Text.
    return Text.size() >= Tail.size() && Text.compare(Text.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// Each case throws inside HandleException's caller; Shown is the box text, or nullptr
// for no box.
struct THandledCase {
    // Also becomes the test name suffix through the generator below.
    const char* Name;
    void (*Raise)();
    const char* Shown;
};

class HandleException : public testing::TestWithParam<THandledCase> {};

TEST_P(HandleException, ShowsTheMessageInABox)
{
    const THandledCase& Case = GetParam();
    if (Case.Shown)
        ScriptedDialogs().AnswerMessageBox(IDOK);
    try {
        Case.Raise();
    } catch (...) {
        // Called inside the catch so the exception is still the current one for HandleException to
        // examine.
        Application->HandleException(nullptr);
    }
    auto Calls = ScriptedDialogs().Calls();
    if (!Case.Shown) {
        EXPECT_TRUE(Calls.empty());
        return;
    }
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Text, Case.Shown);
    EXPECT_EQ(Calls[0].Caption, Application->Title());
    // The box uses the application title as caption, with OK and the stop icon.
    EXPECT_EQ(Calls[0].Flags, uint32_t(MB_OK | MB_ICONSTOP));
}

INSTANTIATE_TEST_SUITE_P(
    Application, HandleException,
    testing::Values(THandledCase{"AbortIsSilent", [] { throw EAbort("Operation aborted"); }, nullptr},
                    THandledCase{"PeriodAdded", [] { throw EConvertError("'q' is not a valid integer value"); },
                                 "'q' is not a valid integer value."},
                    THandledCase{"PeriodKept", [] { throw Exception("Stream read error."); }, "Stream read error."},
                    THandledCase{"ExclamationKept", [] { throw Exception("Number is out of range!"); },
                                 "Number is out of range!"},
                    THandledCase{"EmptyStaysEmpty", [] { throw Exception(""); }, ""},
                    THandledCase{"StandardException", [] { throw std::runtime_error("disk full"); }, "disk full."},
                    THandledCase{"UnknownKind", [] { throw 42; }, "Unknown exception."}),
    [](const testing::TestParamInfo<THandledCase>& Info) { return Info.param.Name; });
}

TEST(Application, TitleStartsAsTheProgramName)
{
    TApplicationPtr App(New<TApplication>(nullptr));
    // The default title and ExeName come from the test executable's own name.
    EXPECT_EQ(App->Title(), "platform_tests");
    EXPECT_TRUE(EndsWith(App->ExeName(), "\\platform_tests.exe")) << App->ExeName();
    App->SetTitle("Tarn Device Browser");
    char Text[64] = {};
    // The new title has to reach the application window's text as well.
    GetWindowTextA(App->Handle(), Text, sizeof Text);
    EXPECT_EQ(App->Title(), "Tarn Device Browser");
    EXPECT_STREQ(Text, "Tarn Device Browser");
}

TEST(Application, OnExceptionTakesThePlaceOfTheBox)
{
    TApplicationPtr App(New<TApplication>(nullptr));
    std::string Seen;
    TObject* SenderSeen = nullptr;
    App->OnException = [&](TObject* Sender, const std::exception& E) {
        SenderSeen = Sender;
        Seen = E.what();
    };
    try {
        throw EListError("List index out of bounds (5)");
    } catch (...) {
        App->HandleException(App.get());
    }
    // The handler gets the message as thrown, without the period the box would add, and the sender
    // passed to HandleException.
    EXPECT_EQ(Seen, "List index out of bounds (5)");
    EXPECT_EQ(SenderSeen, App.get());
}

TEST(Application, MessageBoxGoesThroughTheDialogService)
{
    ScriptedDialogs().AnswerMessageBox(IDYES);
    EXPECT_EQ(Application->MessageBox("Confirm delete\r\nBox 1", "Confirm", MB_YESNO), IDYES);
    // The flags reach the dialog service unchanged.
    EXPECT_EQ(ScriptedDialogs().Calls()[0].Flags, uint32_t(MB_YESNO));
}

TEST(Application, HelpIsShownThroughTheDialogServiceForAContextOfItsHelpFile)
{
    struct TCase {
        const char* HelpFile;
        int Context;
        bool Shown;
    };
    // Help is shown only when both a help file and a nonzero context are given.
    const TCase Cases[] = {{"Tarn.hlp", 120, true}, {"", 120, false}, {"Tarn.hlp", 0, false}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.HelpFile) + " " + std::to_string(C.Context));
        ScriptedDialogs().Reset();
        Application->SetHelpFile(C.HelpFile);
        EXPECT_EQ(Application->HelpContext(C.Context), C.Shown);
        const auto Calls = ScriptedDialogs().Calls();
        ASSERT_EQ(Calls.size(), C.Shown ? 1u : 0u);
        if (C.Shown) {
            EXPECT_EQ(Calls[0].Kind, dkHelp);
            EXPECT_EQ(Calls[0].Text, C.HelpFile);
            EXPECT_EQ(Calls[0].Flags, uint32_t(C.Context));
            EXPECT_EQ(Calls[0].Parent, Application->Handle());
        }
    }
    // Application is shared across tests, so its help file is cleared again.
    Application->SetHelpFile("");
}

TEST(Application, ProcessMessagesHandlesWhatWaitsAndTheHooksMayKeepMessages)
{
    TApplicationPtr App(New<TApplication>(nullptr));
    std::vector<uintptr_t> Dispatched;
    HWND Wnd = AllocateHWnd([&](TMessage& Message) {
        if (Message.Msg == WM_USER)
            Dispatched.push_back(Message.WParam);
    });
    // Message 1 is marked handled by OnMessage and message 2 is kept by PreTranslateHook; only 3
    // gets dispatched to the window.
    App->OnMessage = [](MSG& Msg, bool& Handled) { Handled = Msg.message == WM_USER && Msg.wParam == 1; };
    App->PreTranslateHook = [](MSG& Msg) { return Msg.message == WM_USER && Msg.wParam == 2; };
    for (WPARAM Param : {1, 2, 3})
        PostMessageA(Wnd, WM_USER, Param, 0);
    // Handles what is waiting in the queue, then returns.
    App->ProcessMessages();
    DeallocateHWnd(Wnd);
    EXPECT_EQ(Dispatched, std::vector<uintptr_t>{3});
}

TEST(Application, RunEndsOnTerminateAndSurvivesExceptions)
{
    TApplicationPtr App(New<TApplication>(nullptr));
    int RunStarts = 0;
    App->RunHook = [&] { ++RunStarts; };
    HWND Wnd = AllocateHWnd([&](TMessage& Message) {
        if (Message.Msg == WM_USER)
            App->Terminate();
    });
    App->OnMessage = [&](MSG& Msg, bool&) {
        if (Msg.message == WM_USER + 1)
            throw Exception("Handler failed");
    };
    ScriptedDialogs().AnswerMessageBox(IDOK);
    // The throwing message is posted first; if the terminating one went first, Run would end
    // before the exception came up.
    PostMessageA(Wnd, WM_USER + 1, 0, 0);
    PostMessageA(Wnd, WM_USER, 0, 0);
    EXPECT_FALSE(App->Terminated());
    App->Run();
    DeallocateHWnd(Wnd);
    EXPECT_TRUE(App->Terminated());
    // RunHook runs once per Run, and the exception became a box with a period added while the loop
    // went on.
    EXPECT_EQ(RunStarts, 1);
    ASSERT_EQ(ScriptedDialogs().Calls().size(), 1u);
    EXPECT_EQ(ScriptedDialogs().Calls()[0].Text, "Handler failed.");
}

TEST(Application, IdleHandlingRunsWhenNothingWaits)
{
    TApplicationPtr App(New<TApplication>(nullptr));
    // Empties the queue so HandleMessage below finds nothing and goes to idle handling.
    App->ProcessMessages();
    std::vector<std::string> Order;
    App->IdleHook = [&] { Order.push_back("hook"); };
    App->OnIdle = [&](TObject* Sender, bool& Done) {
        EXPECT_EQ(Sender, App.get());
        // OnIdle runs after IdleHook and gets Done set to true.
        EXPECT_TRUE(Done);
        Order.push_back("event");
        Done = false;
    };
    App->HandleMessage();
    EXPECT_EQ(Order, (std::vector<std::string>{"hook", "event"}));
}

TEST(Application, WindowHooksSeeTheApplicationWindowsMessagesFirst)
{
    TApplicationPtr App(New<TApplication>(nullptr));
    std::vector<int> Seen;
    // HookMainWindow returns an id that UnhookMainWindow takes. A hook returning true sets the
    // result and keeps later hooks from seeing the message, so the first send records only 1 and
    // gives 11.
    int First = App->HookMainWindow([&](TMessage& Message) {
        if (Message.Msg != WM_USER)
            return false;
        Seen.push_back(1);
        Message.Result = 11;
        return true;
    });
    App->HookMainWindow([&](TMessage& Message) {
        if (Message.Msg == WM_USER)
            Seen.push_back(2);
        return false;
    });
    EXPECT_EQ(SendMessageA(App->Handle(), WM_USER, 0, 0), 11);
    App->UnhookMainWindow(First);
    // With the first hook gone, the second one now sees WM_USER.
    SendMessageA(App->Handle(), WM_USER, 0, 0);
    EXPECT_EQ(Seen, (std::vector<int>{1, 2}));
}
