// The drop-down edit under a real window manager stand-in: where the drop-down opens,
// that the edit keeps the focus, and which keys, clicks and focus changes open and close
// it with which events.
#include "Components/xc/XcCustomExtCombo.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcSpeedButton.h"
#include "XcApplicationFixture.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"

namespace {

// A drop-down edit whose drop-down is a plain box of DropHeight pixels; it logs events.
class TBoxCombo : public TXcCustomExtCombo {
    // Registers the class under its own name with TXcCustomExtCombo as its parent class.
    TARN_CLASS(TBoxCombo, TXcCustomExtCombo)
public:
    // Each of the four drop-down events appends its own word to Log, so a test can read which
    // events ran and in what order.
    explicit TBoxCombo(TComponent* AOwner) : TXcCustomExtCombo(AOwner)
    {
        OnBeforeDropDown = [this](TObject*) { Log.push_back("before"); };
        OnDropDown = [this](TObject*) { Log.push_back("drop"); };
        OnDropDownAccept = [this](TObject*) { Log.push_back("accept"); };
        OnDropDownCancel = [this](TObject*) { Log.push_back("cancel"); };
    }

    // Height given to the box when it is made; a test may set it before the drop-down is first
    // built.
    int DropHeight = 60;
    std::vector<std::string> Log;

protected:
    // The drop-down is a plain box 120 wide and DropHeight tall, owned by the combo and handed
    // over by SetDropDownControl.
    void CreateDropDownControl() override
    {
        auto* Box = New<TTestBox>(this);
        Box->SetBounds(0, 0, 120, DropHeight);
        SetDropDownControl(Box);
    }
};

class XcCustomExtCombo : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        MakeFormAt(40);
    }
    // Frees any form made before and builds a new one at the given height on screen, so one test
    // can move the combo elsewhere, such as near the bottom of the screen or onto a mirrored form.
    void MakeFormAt(int Top, bool Mirrored = false)
    {
        if (Form)
            Form->Free();
        Form = MakeForm(300, 100, 40, Top);
        // Laid out before its controls have windows, so that each window is placed in it.
        if (Mirrored) {
            Form->HandleNeeded();
            LayOutWindowRightToLeft(Form->Handle());
        }
        // Beside the combo stands a box named Other, which can take the focus away from it.
        Combo = Place<TBoxCombo>(Form, 10, 10, 140, 21, "Combo");
        Other = Place<TTestBox>(Form, 10, 50, 40, 20, "Other");
        Combo->SetMaskType(9);
        Form->Show();
        Pump();
        // The combo has the focus before every test, since its keys are posted to it.
        Combo->SetFocus();
        Pump();
    }
    void TearDown() override
    {
        Form->Free();
        XcApplicationFixture::TearDown();
    }

    // Only to be called once a drop-down exists; Shown checks that first.
    HWND DropWindow() { return Combo->GetDropDownControl()->Handle(); }
    bool Shown() { return Combo->GetDropDownControl() && IsWindowVisible(DropWindow()); }
    void Key(uint16_t Code)
    {
        PostMessageA(Combo->Handle(), WM_KEYDOWN, Code, 1);
        Pump();
    }
    void Char(char C)
    {
        // Cast to an unsigned byte so the character's code goes into the message without sign
        // extension.
        PostMessageA(Combo->Handle(), WM_CHAR, static_cast<uint8_t>(C), 1);
        Pump();
    }
    // A press and release on the drop-down button.
    void ClickButton()
    {
        TXcSpeedButton* Button = Combo->DropDownButton();
        // Four pixels inside the button's top-left corner, in the combo's client coordinates.
        const LPARAM At = MAKELPARAM(Button->Left() + 4, Button->Top() + 4);
        SendMessageA(Combo->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At);
        SendMessageA(Combo->Handle(), WM_LBUTTONUP, 0, At);
        Pump();
    }

    TForm* Form = nullptr;
    TBoxCombo* Combo = nullptr;
    TTestBox* Other = nullptr;
};

}  // namespace

TEST_F(XcCustomExtCombo, OpensBelowAsATopmostWindowAndTheEditKeepsTheFocus)
{
    ClickButton();
    ASSERT_TRUE(Combo->DroppedDown());
    EXPECT_TRUE(Shown());
    EXPECT_EQ(GetFocus(), Combo->Handle());
    // The drop-down is shown without being brought to the foreground, which is how the edit keeps
    // the focus.
    EXPECT_NE(GetForegroundWindow(), DropWindow());
    EXPECT_TRUE(GetWindowLongPtrA(DropWindow(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT Drop;
    GetWindowRect(DropWindow(), &Drop);
    // The drop-down's top-left must be at x 0 and y Height minus 2 of the edit's client area, in
    // screen coordinates.
    POINT Below{0, Combo->Height() - 2};
    ClientToScreen(Combo->Handle(), &Below);
    EXPECT_EQ(Drop.left, Below.x);
    EXPECT_EQ(Drop.top, Below.y);
    EXPECT_EQ(Combo->Log, (std::vector<std::string>{"before", "drop"}));
}

// On a form laid out right to left the edit starts at its right edge: the drop-down opens
// below it from there.
TEST_F(XcCustomExtCombo, OnAMirroredFormItOpensBelowFromWhereTheEditStarts)
{
    MakeFormAt(40, true);
    ASSERT_NE(GetWindowLongPtrA(Combo->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);
    ClickButton();
    ASSERT_TRUE(Combo->DroppedDown());
    RECT Drop;
    GetWindowRect(DropWindow(), &Drop);
    RECT Edit;
    GetWindowRect(Combo->Handle(), &Edit);
    POINT Below{0, Combo->Height() - 2};
    ClientToScreen(Combo->Handle(), &Below);
    // In a mirrored window client x 0 is at the right, so the drop-down's right edge lines up with
    // where the edit starts and stays within the edit.
    EXPECT_EQ(Drop.right, Below.x);
    EXPECT_EQ(Drop.top, Below.y);
    EXPECT_LE(Drop.right, Edit.right);
}

TEST_F(XcCustomExtCombo, NearTheScreensBottomItOpensAbove)
{
    // With the form 90 pixels above the bottom of the screen there is no room for the 60-pixel box
    // below, so its bottom must meet the edit's top.
    MakeFormAt(Screen->Height() - 90);
    Combo->DropDown(nullptr);
    RECT Drop;
    GetWindowRect(DropWindow(), &Drop);
    POINT Top{0, 0};
    ClientToScreen(Combo->Handle(), &Top);
    EXPECT_EQ(Drop.bottom, Top.y);
}

TEST_F(XcCustomExtCombo, ALowDropDownGetsTheTextHeight)
{
    // A box 3 pixels tall is raised to the height of one line of text plus 2.
    Combo->DropHeight = 3;
    Combo->DropDown(nullptr);
    Combo->Canvas()->Font()->Assign(Combo->Font());
    EXPECT_EQ(Combo->GetDropDownControl()->Height(), Combo->Canvas()->TextHeight("Wq") + 2);
}

TEST_F(XcCustomExtCombo, KeysClicksAndFocusOpenAndCloseIt)
{
    struct TStep {
        const char* Name;
        std::function<void()> Do;
        bool Open;
        const char* Event;
    };
    // The steps run in order, each starting from the state the one before left; after each the
    // open state, the visibility and the last event logged are checked.
    const std::vector<TStep> Steps{
        {"down opens", [&] { Key(VK_DOWN); }, true, "drop"},
        {"escape cancels", [&] { Char('\x1B'); }, false, "cancel"},
        {"F4 opens", [&] { Key(VK_F4); }, true, "drop"},
        {"enter accepts", [&] { Char('\r'); }, false, "accept"},
        {"the button opens", [&] { ClickButton(); }, true, "drop"},
        {"ctrl+c cancels", [&] { Char('\x03'); }, false, "cancel"},
        {"down opens again", [&] { Key(VK_DOWN); }, true, "drop"},
        {"the button closes", [&] { ClickButton(); }, false, "cancel"},
        {"the next click opens", [&] { ClickButton(); }, true, "drop"},
        {"losing the focus cancels", [&] { Other->SetFocus(); }, false, "cancel"},
        {"the button opens after", [&] { ClickButton(); }, true, "drop"},
        {"a click elsewhere cancels", [&] { Combo->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Other)); }, false,
         "cancel"},
        {"the next click opens at once", [&] { ClickButton(); }, true, "drop"},
        {"cancel mode cancels", [&] { SendMessageA(Combo->Handle(), WM_CANCELMODE, 0, 0); }, false, "cancel"},
        {"the next click opens after cancel mode", [&] { ClickButton(); }, true, "drop"},
    };
    for (const TStep& S : Steps) {
        SCOPED_TRACE(S.Name);
        Combo->Log.clear();
        S.Do();
        EXPECT_EQ(Combo->DroppedDown(), S.Open);
        EXPECT_EQ(Shown(), S.Open);
        ASSERT_FALSE(Combo->Log.empty());
        EXPECT_EQ(Combo->Log.back(), S.Event);
    }
}

// The press on the button that closes the drop-down ends without reopening it however it
// ends, and the next single click opens it.
TEST_F(XcCustomExtCombo, APressThatClosesItWithoutItsReleaseLeavesTheNextClickToOpen)
{
    TXcSpeedButton* Button = Combo->DropDownButton();
    const POINT OnButton{Button->Left() + 4, Button->Top() + 4};
    const POINT BesideTheEdit{Combo->Width() + 10, 10};
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        ASSERT_TRUE(BringToFront(Form->Handle()));
        // A real click opens the drop-down before the press that is to close it.
        ClickAt(Combo->Handle(), OnButton);
        ASSERT_TRUE(Combo->DroppedDown());
        Second.PressAndEnd(How, Combo->Handle(), OnButton, BesideTheEdit);
        EXPECT_FALSE(Combo->DroppedDown());
        EXPECT_NE(Button->State(), gbPressed);
        ClickAt(Combo->Handle(), OnButton);
        EXPECT_TRUE(Combo->DroppedDown());
        // Closed again by code, so the next case starts closed.
        Combo->CloseUp(true);
    }
}

TEST_F(XcCustomExtCombo, TheFocusLeavesAnOpenDropDownForTheControlThatTakesIt)
{
    ClickButton();
    ASSERT_TRUE(Combo->DroppedDown());
    Other->SetFocus();
    Pump();
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_EQ(GetFocus(), Other->Handle());
}

TEST_F(XcCustomExtCombo, AnEditThatCannotTakeTheFocusOpensNothing)
{
    for (const bool Hidden : {true, false}) {
        SCOPED_TRACE(Hidden ? "hidden" : "disabled");
        Combo->Log.clear();
        // Hidden in the first round and disabled in the second; both are restored at the end of
        // each round.
        if (Hidden)
            Combo->SetVisible(false);
        else
            Combo->SetEnabled(false);
        Combo->DropDown(nullptr);
        EXPECT_FALSE(Combo->DroppedDown());
        EXPECT_FALSE(Shown());
        EXPECT_TRUE(Combo->Log.empty());
        Combo->SetVisible(true);
        Combo->SetEnabled(true);
    }
}

TEST_F(XcCustomExtCombo, AVetoNeitherOpensNorCloses)
{
    bool Allow = false;
    // The veto hands Allow back each time, so the test can switch between refusing and allowing.
    Combo->OnAllowDropDown = [&](TObject*, bool& AllowDrop) { AllowDrop = Allow; };
    Combo->DropDown(nullptr);
    EXPECT_FALSE(Combo->DroppedDown());
    Allow = true;
    Combo->DropDown(nullptr);
    ASSERT_TRUE(Combo->DroppedDown());
    Allow = false;
    // Once open, a refused DropDown leaves it open rather than closing it.
    Combo->DropDown(nullptr);
    EXPECT_TRUE(Combo->DroppedDown());
}

TEST_F(XcCustomExtCombo, KeysReachTheOpenDropDownAndTheEdit)
{
    std::vector<std::string> Heard;
    Combo->DropDown(nullptr);
    // The drop-down is the TTestBox made by CreateDropDownControl, so the cast holds.
    static_cast<TTestBox*>(Combo->GetDropDownControl())->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) {
        Heard.push_back("box " + std::to_string(Key));
    };
    Combo->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) { Heard.push_back("edit " + std::to_string(Key)); };
    Key(VK_DOWN);
    // 40 is the code of VK_DOWN: the key reaches the open box first and then the edit, and the
    // drop-down stays open.
    EXPECT_EQ(Heard, (std::vector<std::string>{"box 40", "edit 40"}));
    EXPECT_TRUE(Combo->DroppedDown());
}
