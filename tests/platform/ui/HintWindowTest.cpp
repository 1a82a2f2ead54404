// Hints: the application asks the control under the pointer (CM_HINTSHOW) and shows its
// short hint, or what the control made of the request, in the hint window.
#include "platform/ui/HintWindow.h"

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"

namespace {
// A hint window class of a control's own.
class TOwnHintWindow : public THintWindow {
    // Adds nothing to THintWindow; TheControlMayChangeTheRequest names it through StaticClass and
    // checks that the shown hint window is of this class.
    TARN_CLASS(TOwnHintWindow, THintWindow)
public:
    using THintWindow::THintWindow;
};

// Answers the hint request as the test says.
class THintBox : public TTestBox {
    TARN_CLASS(THintBox, TTestBox)
public:
    using TTestBox::TTestBox;

    // When set, it takes over CM_HINTSHOW: the control edits the hint info in place, and the
    // returned value becomes the message result. The tests return 0 to let the hint show and 1 to
    // refuse it. When empty, the request falls through to TTestBox.
    std::function<intptr_t(THintInfo&)> Answer;
    // A value of -1 means no CM_HINTSHOWPAUSE has reached the box since the last reset; tests set
    // it back to -1 to tell whether a new request came.
    int PauseAsked = -1;

protected:
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == CM_HINTSHOW && Answer) {
            // Only the result is set here; changes to text, position or window class travel back
            // through the HintInfo the message points at.
            Message.Result = Answer(*TCMHintShow{Message}.HintInfo());
            return;
        }
        if (Message.Msg == CM_HINTSHOWPAUSE) {
            // Records the pause the application offered without altering it, so that pause stays
            // in force.
            PauseAsked = *TCMHintShowPause{Message}.Pause();
            return;
        }
        inherited::Dispatch(Message);
    }
};

class HintTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Box's hint has a short and a long part split by '|'; Plain gets no hint text at all.
        Form = MakeForm(300, 120);
        Box = Place<THintBox>(Form, 20, 20, 100, 50, "Box");
        Box->SetHint("Short text|The long text");
        Box->SetShowHint(true);
        Plain = Place<TTestBox>(Form, 150, 20, 100, 50, "Plain");
        Form->Show();
        // Lets the form's pending messages run after Show, before any test starts.
        Pump();
    }
    void TearDown() override
    {
        // Removes any hint still up before the form is freed, so no hint window outlives the test.
        Application->CancelHint();
        Form->Free();
    }

    bool HintShowing()
    {
        THintWindow* Window = Application->HintWindow();
        // An allocated but hidden hint window counts as not showing.
        return Window && Window->HandleAllocated() && IsWindowVisible(Window->Handle());
    }

    TForm* Form = nullptr;
    THintBox* Box = nullptr;
    TTestBox* Plain = nullptr;
};
}

TEST_F(HintTest, TheShortHintShowsUnderThePointer)
{
    TPoint At = Box->ClientToScreen({10, 10});
    Application->ActivateHint(At);
    ASSERT_TRUE(HintShowing());
    THintWindow* Window = Application->HintWindow();
    EXPECT_EQ(Window->Caption(), "Short text");
    RECT R;
    GetWindowRect(Window->Handle(), &R);
    // The hint's left edge lines up with the pointer, and its top lies below it.
    EXPECT_EQ(R.left, At.X);
    EXPECT_GT(R.top, At.Y);

    Application->CancelHint();
    EXPECT_FALSE(HintShowing());
}

TEST_F(HintTest, TheControlMayChangeTheRequest)
{
    Box->Answer = [](THintInfo& Info) {
        EXPECT_EQ(Info.HintStr, "Short text");
        // CursorPos comes back in the box's client coordinates, and CursorRect covers the whole
        // 100 by 50 box.
        EXPECT_EQ(Info.CursorPos, Point(10, 10));
        EXPECT_EQ(Info.CursorRect, Rect(0, 0, 100, 50));
        Info.HintStr = "Changed";
        Info.HintPos = {5, 7};
        Info.HintWindowClass = TOwnHintWindow::StaticClass();
        return 0;
    };
    Application->ActivateHint(Box->ClientToScreen({10, 10}));
    ASSERT_TRUE(HintShowing());
    THintWindow* Window = Application->HintWindow();
    EXPECT_TRUE(Is<TOwnHintWindow>(Window));
    EXPECT_EQ(Window->Caption(), "Changed");
    RECT R;
    GetWindowRect(Window->Handle(), &R);
    // HintPos is used as the screen position, so the window's top left lands at (5,7).
    EXPECT_EQ(R.left, 5);
    EXPECT_EQ(R.top, 7);
}

TEST_F(HintTest, ARefusedRequestShowsNothing)
{
    Box->Answer = [](THintInfo&) { return intptr_t(1); };
    Application->ActivateHint(Box->ClientToScreen({10, 10}));
    EXPECT_FALSE(HintShowing());
}

TEST_F(HintTest, AControlWithoutHintsShowsTheHintOfTheFirstParentThatHasThem)
{
    // Plain has no hint text and the form has none yet, so nothing shows.
    Application->ActivateHint(Plain->ClientToScreen({10, 10}));
    EXPECT_FALSE(HintShowing());

    Form->SetHint("Form hint");
    Form->SetShowHint(true);
    // With Plain's own ShowHint off, the request goes to the form, whose hint now shows.
    Plain->SetShowHint(false);
    Application->ActivateHint(Plain->ClientToScreen({10, 10}));
    ASSERT_TRUE(HintShowing());
    EXPECT_EQ(Application->HintWindow()->Caption(), "Form hint");
}

TEST_F(HintTest, MovingOverAControlAsksItForThePauseAndHintsCanBeSwitchedOff)
{
    Box->Perform(WM_MOUSEMOVE, 0, PointToLParam({10, 10}));
    // Moving over the box asks it for the pause, offering the application's HintPause.
    EXPECT_EQ(Box->PauseAsked, Application->HintPause());

    Application->SetShowHint(false);
    Application->ActivateHint(Box->ClientToScreen({10, 10}));
    EXPECT_FALSE(HintShowing());
    // Turns hints back on for the tests that follow.
    Application->SetShowHint(true);
}

TEST_F(HintTest, TheControlUnderTheMouseHearsItComeAndGoWhenTheApplicationIsIdle)
{
    std::vector<std::string> Log;
    Box->OnMouseEnter = [&](TObject*) { Log.push_back("box enter"); };
    Box->OnMouseLeave = [&](TObject*) { Log.push_back("box leave"); };
    Plain->OnMouseEnter = [&](TObject*) { Log.push_back("plain enter"); };
    // An idle pass that does not sleep afterwards.
    int IdlePasses = 0;
    Application->OnIdle = [&](TObject*, bool& Done) {
        ++IdlePasses;
        // Keeps the application from waiting for messages after an idle pass, so a HandleMessage
        // call that goes idle returns and the pass gets counted.
        Done = false;
    };
    auto Idle = [&] {
        Pump();
        // Handles messages until at least one idle pass has run, which is when enter and leave are
        // noticed.
        for (int Before = IdlePasses; IdlePasses == Before;)
            Application->HandleMessage();
    };
    Mouse->SetCursorPos(Box->ClientToScreen({10, 10}));
    Idle();
    Mouse->SetCursorPos(Plain->ClientToScreen({10, 10}));
    Idle();
    Application->OnIdle = nullptr;
    // Leave for the box must come before enter for Plain.
    EXPECT_EQ(Log, (std::vector<std::string>{"box enter", "box leave", "plain enter"}));
}

TEST_F(HintTest, ARealPointerRestingOnAControlShowsItsHintUntilThePointerGoes)
{
    struct TCase {
        const char* Way;
        std::function<void()> Leave;
    };
    const TCase Cases[] = {
        {"onto a control without hints",
         [this] {
             RestOn(Plain, {10, 10});
         }},
        {"onto the bare form",
         [this] {
             RestOn(Form, {130, 100});
         }},
        {"off the program", [] { RestAway(); }},
    };
    // The hint would go by itself only long after the test's limits.
    Application->SetHintPause(50);
    Application->SetHintHidePause(60000);
    ASSERT_TRUE(BringToFront(Form->Handle()));
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Way);
        // Each case starts with the pointer off the program, so the box is freshly entered.
        RestAway();
        RestOn(Box, {10, 10});
        EXPECT_TRUE(IdleUntil([this] { return HintShowing(); }, 3000));
        C.Leave();
        EXPECT_TRUE(IdleUntil([this] { return !HintShowing(); }, 3000));
    }
    // Puts the pauses back to 500 and 2500 for later tests.
    Application->SetHintPause(500);
    Application->SetHintHidePause(2500);
}

// Once a hint shows, the pointer moving within the place it was shown for asks nothing
// again, whichever way the form is laid out.
TEST_F(HintTest, APointerMovingWithinTheShownHintsPlaceAsksForNoNewHintInEitherLayout)
{
    Application->SetHintPause(50);
    Application->SetHintHidePause(60000);
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        if (Mirrored)
            LayOutWindowRightToLeft(Form->Handle());
        RestAway();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        RestOn(Box, {10, 10});
        EXPECT_TRUE(IdleUntil([this] { return HintShowing(); }, 3000));
        // Cleared so that any new pause request during the next move shows up.
        Box->PauseAsked = -1;
        RestOn(Box, {60, 30});
        // No pause request means the move stayed inside the shown hint's place and started no new
        // hint cycle.
        EXPECT_EQ(Box->PauseAsked, -1);
        EXPECT_TRUE(HintShowing());
    }
    Application->SetHintPause(500);
    Application->SetHintHidePause(2500);
}

TEST_F(HintTest, ARealPointerBackOnAPlaceWhoseHintShowedBeforeShowsItAgain)
{
    // The left half has a hint of its own; the right half has none.
    Box->Answer = [this](THintInfo& Info) -> intptr_t {
        // For the 100 wide box, the right half (X from 50) refuses the hint.
        if (Info.CursorPos.X >= Box->Width() / 2)
            return 1;
        // Shrinks the hint's place to the left half, so a point such as (90,10) lies outside it
        // and hides the hint.
        Info.CursorRect = {0, 0, Box->Width() / 2, Box->Height()};
        return 0;
    };
    Application->SetHintPause(50);
    Application->SetHintHidePause(60000);
    RestAway();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    // The second pass checks that a place whose hint was already shown and hidden shows it once
    // more.
    for (const char* Step : {"first visit", "back again"}) {
        SCOPED_TRACE(Step);
        RestOn(Box, {10, 10});
        EXPECT_TRUE(IdleUntil([this] { return HintShowing(); }, 3000));
        RestOn(Box, {Box->Width() - 10, 10});
        EXPECT_TRUE(IdleUntil([this] { return !HintShowing(); }, 3000));
    }
    Application->SetHintPause(500);
    Application->SetHintHidePause(2500);
}
