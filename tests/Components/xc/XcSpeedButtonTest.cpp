/*
 * Tests for TXcSpeedButton that drive the button with synthetic window messages, timer ticks, a
 * real pointer and painted bitmaps, then check its state, its Pressed latch, its click counts and
 * its drawing. The fixture rebuilds a form of three buttons for each test, or for each table case:
 * A and B share group 1 and C has none. The tests reach the buttons either through Perform on the
 * control or through messages sent to the form's window. The helper classes stand in for the popup
 * menu and the theme library: they record what the button asks of them instead of showing or
 * painting anything. Most tests walk a table of cases and put a trace on each one, so a failure
 * names the case it came from.
 */
#include "Components/xc/XcSpeedButton.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <uxtheme.h>

#include "Components/xc/XcClass.h"
#include "Components/xc/XcFXCaption.h"
#include "Components/xc/XcGlyph.h"
#include "platform/Application.h"
#include "platform/ImageList.h"
#include "platform/Themes.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/Components/xc/XcControlTestSupport.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/ShownLook.h"
#include "tests/support/StubThemes.h"

namespace {

// Opens up painting for the pixel tests: it paints into a bitmap, and it decides whether the
// canvas font rotates from the font's name alone.
class TTestButton : public TXcSpeedButton {
public:
    using TXcSpeedButton::TXcSpeedButton;

    // Paints the button into a 24-bit bitmap of its size.
    std::unique_ptr<TBitmap, TObjectDeleter> PaintToBitmap()
    {
        // The bitmap is owned by the returned pointer, so the caller frees it when it drops the
        // result.
        std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
        Bitmap->SetPixelFormat(pf24bit);
        Bitmap->SetSize(Width(), Height());
        // The TCanvasOnDC guard is built with the control canvas and the bitmap's device context,
        // and it lives until the return, so Paint runs while the guard exists.
        TCanvasOnDC OnDC(static_cast<TControlCanvas*>(Canvas()), Bitmap->Canvas()->Handle());
        Paint();
        return Bitmap;
    }

protected:
    // Only a font named RasterFace counts as one that cannot rotate; every other face is treated
    // as rotatable.
    bool CanvasFontRotates() override { return Canvas()->Font()->Name() != RasterFace; }
};

// A menu that records where it was asked to show instead of running a modal loop.
class TRecordingMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    // Records the screen point and returns at once, so a drop-down never blocks the test. OnShown
    // then runs inside the button's own call, which lets a case act while the menu is showing.
    void Popup(int X, int Y) override
    {
        // The tests read Shown both for how many times the menu was shown and for the exact point
        // of each showing.
        Shown.push_back(TPoint{X, Y});
        if (OnShown)
            OnShown();
    }
    std::vector<TPoint> Shown;
    // Runs while the menu shows, as a chosen item's handler does.
    std::function<void()> OnShown;
};

// A theme library that paints nothing and records the classes opened and closed.
class TRecordingThemes : public TStubThemes {
public:
    // Each open adds the class list followed by ';', so two opens read "BUTTON;TOOLBAR;". The
    // returned handle counts up from 1, which makes it distinct each time and never null.
    HTHEME OpenThemeData(HWND, const std::string& ClassList) override
    {
        Opened += ClassList + ";";
        return reinterpret_cast<HTHEME>(++Handles);
    }
    // Counts closes only; the handle passed in is ignored.
    void CloseThemeData(HTHEME) override { ++Closed; }
    // Reports success without drawing anything, so a test can check that the themed path ran by
    // counting the calls.
    bool DrawThemeBackground(HTHEME, HDC, int, int, const TRect&, const TRect*) override
    {
        ++Drawn;
        return true;
    }

    std::string Opened;
    intptr_t Handles = 0;
    int Closed = 0;
    int Drawn = 0;
};

// Base fixture for every test here. Form owns the three buttons, Buttons maps each name to its
// button, and Clicks counts OnClick calls per name.
class XcSpeedButtonTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        // The base fixture's setup runs first, so the application exists before the form is made.
        XcApplicationFixture::SetUp();
        MakeForm();
    }
    void TearDown() override
    {
        // The form, and the buttons it owns, are freed before the base fixture's own teardown
        // runs.
        Form.reset();
        XcApplicationFixture::TearDown();
    }

    // A form with two buttons of group 1 (A, B) and one without a group (C).
    void MakeForm()
    {
        // Resetting frees any earlier form together with its buttons. The loop then overwrites all
        // three map entries, so no stale pointer is left in Buttons.
        Form.reset(New<TForm>(nullptr));
        Clicks.clear();
        // A form of 300 by 200 at the origin. Button C sits at x 90 to 113 and y 10 to 32, so the
        // form point (95, 15) is C's client point (5, 5).
        Form->SetBounds(0, 0, 300, 200);
        for (const char Name : {'A', 'B', 'C'}) {
            TTestButton* Button = New<TTestButton>(Form.get());
            Button->SetParent(Form.get());
            // Buttons are 23 by 22 and placed 40 apart: A at x 10, B at x 50, C at x 90.
            Button->SetBounds(10 + 40 * (Name - 'A'), 10, 23, 22);
            // The themed look would ask where the real pointer is.
            Button->SetCtlXP(false);
            // The leading '&' makes the button's own letter its accelerator, which the accelerator
            // tests send as 'A' or 'C'.
            Button->SetCaption(std::string("&") + Name);
            // The handler captures Name by value, so each button counts into its own slot of
            // Clicks.
            Button->OnClick = [this, Name](TObject*) { ++Clicks[Name]; };
            Buttons[Name] = Button;
        }
        // Only A and B get a group. C keeps the group it was created with, and the tables treat it
        // as ungrouped.
        Buttons['A']->SetGroupIndex(1);
        Buttons['B']->SetGroupIndex(1);
    }

    // Perform delivers the message straight to the control and skips the form's window, so no
    // capture or hit test takes part.
    static void Press(TControl* Button, int X, int Y)
    {
        Button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
    }
    // MK_LBUTTON is set in the flags so the move reads as a drag with the button held.
    static void Move(TControl* Button, int X, int Y) { Button->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(X, Y)); }
    static void Release(TControl* Button, int X, int Y) { Button->Perform(WM_LBUTTONUP, 0, MAKELPARAM(X, Y)); }
    // Press and release at the same point. Y defaults to 5, inside the 22-pixel height.
    static void ClickAt(TControl* Button, int X, int Y = 5)
    {
        Press(Button, X, Y);
        Release(Button, X, Y);
    }

    // Steps: "c" click, "p" latch, "u" release by Pressed, "a" AllowAllUp, "d" disable,
    // "e" enable, each followed by the button's name.
    void Run(const std::string& Script)
    {
        // The script is read as whitespace-separated steps. For example, "cA dA" clicks A and then
        // disables it.
        std::istringstream Steps(Script);
        std::string Step;
        while (Steps >> Step) {
            // at() throws for any name other than A, B or C, so a typo in a script fails loudly
            // instead of adding a map entry.
            TXcSpeedButton* Button = Buttons.at(Step[1]);
            switch (Step[0]) {
            case 'c': ClickAt(Button, 5); break;
            case 'p': Button->SetPressed(true); break;
            case 'u': Button->SetPressed(false); break;
            case 'a': Button->SetAllowAllUp(true); break;
            case 'd': Button->SetEnabled(false); break;
            case 'e': Button->SetEnabled(true); break;
            // FAIL() returns from Run, so the steps after an unknown letter are not executed.
            default: FAIL() << Step;
            }
        }
    }

    std::unique_ptr<TForm, TObjectDeleter> Form;
    std::map<char, TXcSpeedButton*> Buttons;
    std::map<char, int> Clicks;
};

// Each script runs on a fresh form, and then all three buttons are checked for their state, their
// Pressed latch and their click count.
TEST_F(XcSpeedButtonTest, StatesFollowGroupsLatchingAndEnabling)
{
    // State holds the button's raw state byte, compared as a number.
    struct TExpected {
        uint8_t State;
        bool Pressed;
        int Clicks;
    };
    struct TCase {
        const char* Script;
        TExpected A, B, C;
    };
    // Worked case "cA cB": clicking A latches it, and clicking B latches B and releases A, so each
    // has one click. In "cA dA cB", A ends with the same state as the merely disabled A in "dA".
    const TCase Cases[] = {
        {"cA", {3, true, 1}, {0, false, 0}, {0, false, 0}},
        {"cA cA", {3, true, 1}, {0, false, 0}, {0, false, 0}},
        {"cA cB", {0, false, 1}, {3, true, 1}, {0, false, 0}},
        {"cA uA", {3, true, 1}, {0, false, 0}, {0, false, 0}},
        {"aA cA cA", {0, false, 2}, {0, false, 0}, {0, false, 0}},
        {"aB cA cA", {0, false, 2}, {0, false, 0}, {0, false, 0}},
        {"pA pB", {0, false, 0}, {3, true, 0}, {0, false, 0}},
        {"pC", {0, false, 0}, {0, false, 0}, {0, false, 0}},
        {"cC cC", {0, false, 0}, {0, false, 0}, {2, false, 2}},
        {"dA", {1, false, 0}, {0, false, 0}, {0, false, 0}},
        {"cA dA", {7, true, 1}, {0, false, 0}, {0, false, 0}},
        {"cA dA eA", {3, true, 1}, {0, false, 0}, {0, false, 0}},
        {"dC cC", {0, false, 0}, {0, false, 0}, {1, false, 0}},
        // A disabled button latched or released from code or by its group keeps the disabled look.
        {"dA pA", {7, true, 0}, {0, false, 0}, {0, false, 0}},
        {"dA pA eA", {3, true, 0}, {0, false, 0}, {0, false, 0}},
        {"cA dA cB", {1, false, 1}, {3, true, 1}, {0, false, 0}},
        {"cA dA pB", {1, false, 1}, {3, true, 0}, {0, false, 0}},
        {"cA dA aA uA", {1, false, 1}, {0, false, 0}, {0, false, 0}},
        {"cA dA cB eA", {0, false, 1}, {3, true, 1}, {0, false, 0}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Script);
        // Rebuilding the form clears the click counts and every latch, so no case depends on the
        // cases before it.
        MakeForm();
        Run(Case.Script);
        const std::pair<char, TExpected> Expected[] = {{'A', Case.A}, {'B', Case.B}, {'C', Case.C}};
        // The nested trace adds the button's letter to the script's trace, so a failure names
        // both.
        for (const auto& [Name, Want] : Expected) {
            SCOPED_TRACE(Name);
            EXPECT_EQ(Buttons[Name]->State(), Want.State);
            EXPECT_EQ(Buttons[Name]->Pressed(), Want.Pressed);
            EXPECT_EQ(Clicks[Name], Want.Clicks);
        }
    }
}

// Turning AllowAllUp on for A is expected to show up on B, its group mate, but not on C.
TEST_F(XcSpeedButtonTest, AllowAllUpIsSharedWithTheGroup)
{
    Buttons['A']->SetAllowAllUp(true);
    EXPECT_TRUE(Buttons['B']->AllowAllUp());
    EXPECT_FALSE(Buttons['C']->AllowAllUp());
}

// Drives the hot state by hand: the enter message, ticks of the hot timer, and the leave message.
TEST_F(XcSpeedButtonTest, TheMouseMakesTheButtonHotUntilItLeaves)
{
    TXcSpeedButton* Button = Buttons['C'];
    Button->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(Button->State(), gbHot);
    ASSERT_NE(Button->HotTimer(), nullptr);
    // The hot check is expected to poll every 100.
    EXPECT_EQ(Button->HotTimer()->Interval(), 100);

    // The hot check leaves the hot state once the pointer is elsewhere.
    Mouse->SetCursorPos(Button->ClientToScreen({5, 5}));
    TickTimer(Button->HotTimer());
    EXPECT_EQ(Button->State(), gbHot);
    // x 30 lies past the 23-pixel width, so this tick finds the pointer outside; the button goes
    // up and frees its timer.
    Mouse->SetCursorPos(Button->ClientToScreen({30, 5}));
    TickTimer(Button->HotTimer());
    EXPECT_EQ(Button->State(), gbUp);
    EXPECT_EQ(Button->HotTimer(), nullptr);

    // Entering and then leaving by message, with no tick in between, also ends the hot state and
    // the timer.
    Button->Perform(CM_MOUSEENTER, 0, 0);
    Button->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Button->State(), gbUp);
    EXPECT_EQ(Button->HotTimer(), nullptr);

    // A latched button goes back to its latched look on leaving.
    TXcSpeedButton* Latched = Buttons['A'];
    // A is a group button, so the click latches it down.
    ClickAt(Latched, 5);
    ASSERT_EQ(Latched->State(), gbDown);
    // Forcing the hot look on the latched button checks that leaving restores the latch, not the
    // up look.
    Latched->SetButtonState(gbHot);
    Latched->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Latched->State(), gbDown);
}

// Uses the real pointer and the shown form, so the hot state comes from the system rather than
// from sent messages.
TEST_F(XcSpeedButtonTest, ARealPointerShowsTheHotLookOnlyWhileItRestsOnTheButton)
{
    TXcSpeedButton* Button = Buttons['C'];
    struct TCase {
        const char* Way;
        std::function<void()> Leave;
    };
    // Each case moves the pointer off the button in a different way: out of the program, onto the
    // bare form, or onto button B.
    const TCase Cases[] = {
        {"off the program", [] { RestAway(); }},
        {"onto the form", [Button] { RestBeside(Button); }},
        {"onto the next button",
         [this] {
             RestOn(Buttons['B'], {5, 5});
         }},
    };
    // The pointer is parked away before the form appears, so no hot state is left over when the
    // test starts.
    RestAway();
    Form->SetBounds(40, 40, 300, 200);
    Form->Show();
    // The form has to be in front for the system to deliver pointer messages to it.
    ASSERT_TRUE(BringToFront(Form->Handle()));
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Way);
        RestAway();
        // Every case starts from the pointer being away, so resting on (8, 8) counts as a fresh
        // entry.
        RestOn(Button, {8, 8});
        EXPECT_EQ(Button->State(), gbHot);
        EXPECT_TRUE(ShowsItsCurrentLook(Button));
        C.Leave();
        // The up state comes through idle processing, so the test waits for it, up to 3000,
        // instead of checking once.
        EXPECT_TRUE(IdleUntil([Button] { return Button->State() == gbUp; }, 3000));
        EXPECT_TRUE(ShowsItsCurrentLook(Button));
    }
}

// The hot timer runs only while the button is hot, on the application's pool too, whatever
// ends the hot state.
TEST_F(XcSpeedButtonTest, TheHotTimerEndsWhenTheButtonStopsBeingHotByAnyPath)
{
    // Each path names the button to use, the action that ends the hot state, and the state
    // expected afterwards.
    const struct {
        const char* Path;
        char Button;
        std::function<void(TXcSpeedButton*)> Leave;
        uint8_t State;
    } Paths[]{
        {"the pointer left", 'C', [](TXcSpeedButton* B) { B->Perform(CM_MOUSELEAVE, 0, 0); }, gbUp},
        {"disabled", 'C', [](TXcSpeedButton* B) { B->SetEnabled(false); }, gbDisabled},
        {"disabled and enabled", 'C',
         [](TXcSpeedButton* B) {
             B->SetEnabled(false);
             B->SetEnabled(true);
         },
         gbUp},
        {"latched by Pressed", 'A', [](TXcSpeedButton* B) { B->SetPressed(true); }, gbDown},
        {"latched by its accelerator", 'A', [](TXcSpeedButton* B) { B->Perform(CM_DIALOGCHAR, 'A', 0); }, gbDown},
    };
    for (const auto& Path : Paths) {
        SCOPED_TRACE(Path.Path);
        // A fresh form per path keeps one path's timer or latch from leaking into the next.
        MakeForm();
        Form->Show();
        TXcSpeedButton* Button = Buttons[Path.Button];
        // Uses the application's shared timer, so the check covers that kind of hot timer too.
        Button->SetUseGlobalTimer(true);
        Button->Perform(CM_MOUSEENTER, 0, 0);
        ASSERT_EQ(Button->State(), gbHot);
        ASSERT_NE(Button->HotTimer(), nullptr);
        Path.Leave(Button);
        EXPECT_EQ(Button->State(), Path.State);
        // Whatever path ended the hot state, no timer may be left behind.
        EXPECT_EQ(Button->HotTimer(), nullptr);
    }
}

// With HotTrack off the button is never drawn hot, yet OnMouseEnter is still expected once per
// visit.
TEST_F(XcSpeedButtonTest, MovesInsideTheButtonAnnounceOneEnterPerVisit)
{
    TXcSpeedButton* Button = Buttons['C'];
    Button->SetHotTrack(false);
    int Enters = 0;
    Button->OnMouseEnter = [&Enters](TObject*) { ++Enters; };
    // Three moves inside one visit give one enter; the first move stands in for an enter message
    // that never came.
    for (int X : {3, 5, 7})
        Button->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(X, 5));
    EXPECT_EQ(Enters, 1);
    // After a leave, the next move inside starts a new visit, so the count goes to 2.
    Button->Perform(CM_MOUSELEAVE, 0, 0);
    Button->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(Enters, 2);
    // A real enter message counts as a visit of its own, and the move that follows it adds
    // nothing.
    Button->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(Enters, 3);
    Button->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(6, 5));
    EXPECT_EQ(Enters, 3);
}

// Shows the menu twice: first below the button, then beside it after DropDownRight is turned on.
TEST_F(XcSpeedButtonTest, TheMenuShowsBelowOrBesideTheButtonMovedByTheIndent)
{
    TXcSpeedButton* Button = Buttons['C'];
    auto* Menu = New<TRecordingMenu>(Form.get());
    Button->SetDropDownMenu(Menu);
    Button->SetDropDownIndent(4);
    Button->DropDown();
    Button->SetDropDownRight(true);
    Button->DropDown();
    // Worked offsets: with an indent of 4, the menu shows at the bottom-left corner moved 4 to the
    // right, then at the top-right corner moved 4 down.
    const TPoint Below = Button->ClientToScreen(TPoint{0, Button->Height()});
    const TPoint Beside = Button->ClientToScreen(TPoint{Button->Width(), 0});
    EXPECT_EQ(Menu->Shown, (std::vector<TPoint>{TPoint{Below.X + 4, Below.Y}, TPoint{Beside.X, Beside.Y + 4}}));
    // After the drop-down returns, the button is expected to be hot, not left showing the menu.
    EXPECT_EQ(Button->State(), gbHot);
}

// The drop-down event runs before the menu shows, and each case changes the menu there in a
// different way.
TEST_F(XcSpeedButtonTest, AMenuTakenAwayWhileDroppingDownIsNotShown)
{
    // The drop-down event may replace, remove or free the menu before it shows.
    struct TCase {
        const char* Name;
        std::function<void(TXcSpeedButton*, TRecordingMenu*, TRecordingMenu*)> OnDropDown;
        // FirstShown of -1 marks the case where the first menu is freed, so it is neither read nor
        // freed again afterwards.
        int FirstShown;
        int SecondShown;
    };
    const TCase Cases[] = {
        {"kept", [](TXcSpeedButton*, TRecordingMenu*, TRecordingMenu*) {}, 1, 0},
        {"replaced", [](TXcSpeedButton* B, TRecordingMenu*, TRecordingMenu* Second) { B->SetDropDownMenu(Second); }, 0,
         1},
        {"removed", [](TXcSpeedButton* B, TRecordingMenu*, TRecordingMenu*) { B->SetDropDownMenu(nullptr); }, 0, 0},
        {"freed", [](TXcSpeedButton*, TRecordingMenu* First, TRecordingMenu*) { First->Free(); }, -1, 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TXcSpeedButton* Button = Buttons['C'];
        auto* First = New<TRecordingMenu>(Form.get());
        auto* Second = New<TRecordingMenu>(Form.get());
        Button->SetDropDownMenu(First);
        // The handler captures by reference, but Case, Button, First and Second all live until the
        // end of this loop pass.
        Button->OnDropDown = [&](TObject*) { Case.OnDropDown(Button, First, Second); };
        // A button with a drop-down menu opens the menu instead of clicking, so Clicks must stay
        // at zero in every case.
        ClickAt(Button, 5);
        if (Case.FirstShown >= 0) {
            EXPECT_EQ(First->Shown.size(), static_cast<size_t>(Case.FirstShown));
        }
        EXPECT_EQ(Second->Shown.size(), static_cast<size_t>(Case.SecondShown));
        EXPECT_EQ(Clicks['C'], 0);
        EXPECT_NE(Button->State(), gbMenuShown);
        // The handler and the menu are cleared before the menus are freed, so the next pass starts
        // with no dangling menu.
        Button->OnDropDown = nullptr;
        Button->SetDropDownMenu(nullptr);
        if (Case.FirstShown >= 0)
            First->Free();
        Second->Free();
    }
}

// The menu's handler disables the button while the menu is showing, as a chosen item could.
TEST_F(XcSpeedButtonTest, AMenuItemThatDisablesTheButtonLeavesItLookingDisabled)
{
    struct TCase {
        char Name;
        bool Latched;
        uint8_t State;
    };
    // C has no group, so it stays unlatched. A is latched first, and once disabled it should show
    // the latched and disabled look.
    const TCase Cases[] = {{'C', false, gbDisabled}, {'A', true, gbDisabledDown}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TXcSpeedButton* Button = Buttons[Case.Name];
        // Each case uses a different button and there is no MakeForm in the loop, so the latch set
        // here does not carry into the other case.
        Button->SetPressed(Case.Latched);
        auto* Menu = New<TRecordingMenu>(Form.get());
        Menu->OnShown = [Button] { Button->SetEnabled(false); };
        Button->SetDropDownMenu(Menu);
        ClickAt(Button, 5);
        // Exactly one showing confirms that the handler ran inside the drop-down.
        ASSERT_EQ(Menu->Shown.size(), 1u);
        EXPECT_EQ(Button->State(), Case.State);
        // Enabled again it shows its latch or nothing, not the hot look of the drop-down.
        Button->SetEnabled(true);
        // Enabled again, the button returns to its latch or to up, chosen by whether it was
        // latched.
        EXPECT_EQ(Button->State(), Case.Latched ? gbDown : gbUp);
    }
}

// The exception thrown from inside Popup passes out through the click, and the button must still
// not be left in its menu-shown state.
TEST_F(XcSpeedButtonTest, AMenuItemThatFailsLeavesTheButtonReadyForTheNextClick)
{
    TXcSpeedButton* Button = Buttons['C'];
    auto* Menu = New<TRecordingMenu>(Form.get());
    Menu->OnShown = [] { throw Exception("the chosen item failed"); };
    Button->SetDropDownMenu(Menu);
    EXPECT_THROW(ClickAt(Button, 5), Exception);
    EXPECT_NE(Button->State(), gbMenuShown);

    // The next click shows the menu again.
    Menu->OnShown = nullptr;
    ClickAt(Button, 5);
    // The count is two because the first showing was recorded before its handler threw.
    EXPECT_EQ(Menu->Shown.size(), 2u);
    EXPECT_NE(Button->State(), gbMenuShown);
}

// For each grey-glyph style, a click whose handler throws is compared with one that returns
// normally.
TEST_F(XcSpeedButtonTest, AClickThatFailsLeavesTheButtonAsAClickThatSucceeds)
{
    // Grey-glyph styles settle their look after the click; a failing handler must not leave
    // them drawn pressed.
    for (TXcUserButtonStyle Style : {ubsWin40, ubsExplorer, ubsFlatUnColored}) {
        SCOPED_TRACE(static_cast<int>(Style));
        // Indexed by the bool Fails: slot 0 holds the state after the normal click and slot 1 the
        // state after the failing one.
        uint8_t States[2] = {};
        for (bool Fails : {false, true}) {
            // A fresh form for each run, so the failing run does not start from the normal run's
            // state.
            MakeForm();
            TXcSpeedButton* Button = Buttons['C'];
            Button->SetButtonStyle(Style);
            Button->OnClick = [Fails](TObject*) {
                if (Fails)
                    throw Exception("the click failed");
            };
            Press(Button, 5, 5);
            if (Fails)
                EXPECT_THROW(Release(Button, 5, 5), Exception);
            else
                Release(Button, 5, 5);
            States[Fails] = Button->State();
        }
        // The failing click must neither stay pressed nor differ from the normal one.
        EXPECT_NE(States[1], gbPressed);
        EXPECT_EQ(States[1], States[0]);
    }
}

// ReadLegacyStyle takes a style name as text; the test checks the resulting style and CtlXP flag,
// and that the setter's side effects did not happen.
TEST_F(XcSpeedButtonTest, TheLegacyStyleNameSetsTheStyleWithoutItsSideEffects)
{
    struct TCase {
        const char* Name;
        bool CtlXPBefore;
        TXcUserButtonStyle Style;
        bool CtlXPAfter;
    };
    // "ubsWinXPTool" is expected to become ubsExplorer and turn CtlXP on; an unknown name gives
    // ubsWin40 and leaves CtlXP as it was.
    const TCase Cases[] = {
        {"ubsWinXPTool", false, ubsExplorer, true},
        {"ubsExplorer", false, ubsExplorer, false},
        {"ubsNoSuchStyle", true, ubsWin40, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A button with no owner and no parent, on the stack, is enough for reading a style.
        TTestButton Button(nullptr);
        Button.SetCtlXP(Case.CtlXPBefore);
        Button.ReadLegacyStyle(Case.Name);
        EXPECT_EQ(Button.ButtonStyle(), Case.Style);
        EXPECT_EQ(Button.GetCtlXP(), Case.CtlXPAfter);
        // The setter would make an explorer button see-through and grey its glyph.
        EXPECT_FALSE(Button.SeeThrough());
        EXPECT_EQ(Button.ButtonGlyph()->Style(), 0);
    }
}

// With DropDownCombo on, the button gets an arrow part 12 pixels wide added to its right.
TEST_F(XcSpeedButtonTest, TheArrowPartOpensTheMenuAndTheRestClicks)
{
    TXcSpeedButton* Button = Buttons['C'];
    auto* Menu = New<TRecordingMenu>(Form.get());
    int DropDowns = 0;
    Button->OnDropDown = [&DropDowns](TObject*) { ++DropDowns; };
    Button->SetDropDownMenu(Menu);
    Button->SetDropDownCombo(true);
    // 23 plus the 12-pixel arrow part gives a width of 35.
    ASSERT_EQ(Button->Width(), 23 + 12);
    EXPECT_TRUE(Button->ComboActive());

    struct TCase {
        int X;
        bool Menu;
    };
    // x 23 to 34 fall in the arrow part and open the menu; x 22 and x 0 fall on the face and
    // click. The two edge pairs check the boundary from both sides.
    const TCase Cases[] = {{34, true}, {23, true}, {22, false}, {0, false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.X);
        // Counters are reset for each case, because the button and the menu stay the same across
        // the loop.
        Menu->Shown.clear();
        DropDowns = 0;
        Clicks['C'] = 0;
        ClickAt(Button, Case.X);
        EXPECT_EQ(Menu->Shown.size(), Case.Menu ? 1u : 0u);
        EXPECT_EQ(DropDowns, Case.Menu ? 1 : 0);
        EXPECT_EQ(Clicks['C'], Case.Menu ? 0 : 1);
        if (Case.Menu) {
            // The menu is placed at the bottom-left corner of the whole button, not of the arrow
            // part.
            EXPECT_EQ(Menu->Shown[0], Button->ClientToScreen(TPoint{0, Button->Height()}));
            EXPECT_EQ(Button->State(), 0);
        }
    }

    // Without its own arrow part the whole button opens the menu.
    Button->SetDropDownCombo(false);
    EXPECT_EQ(Button->Width(), 23);
    Menu->Shown.clear();
    Clicks['C'] = 0;
    ClickAt(Button, 2);
    EXPECT_EQ(Menu->Shown.size(), 1u);
    EXPECT_EQ(Clicks['C'], 0);
}

// While loading, turning DropDownCombo on must not add the arrow part's 12 pixels to the width.
TEST_F(XcSpeedButtonTest, TheComboPartKeepsTheWidthWhileLoading)
{
    TTestButton Loading(nullptr);
    Loading.BeginLoading();
    Loading.SetDropDownCombo(true);
    EXPECT_EQ(Loading.Width(), 23);
}

// The press is at (5, 5) each time; only the point of the release changes.
TEST_F(XcSpeedButtonTest, AReleaseClicksOnlyInsideTheButton)
{
    TXcSpeedButton* Button = Buttons['C'];
    struct TCase {
        int X;
        int Y;
        bool Clicked;
        uint8_t State;
    };
    // The button is 23 by 22, so (22, 21) and (0, 0) are its last and first inside pixels, and
    // (23, 5), (5, 22) and (-1, 5) lie just outside.
    const TCase Cases[] = {
        {22, 21, true, 2}, {0, 0, true, 2}, {23, 5, false, 0}, {5, 22, false, 0}, {-1, 5, false, 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.X << "," << Case.Y);
        // The state is reset by hand because the form is not rebuilt between cases.
        Button->SetButtonState(0);
        Clicks['C'] = 0;
        Press(Button, 5, 5);
        EXPECT_EQ(Button->State(), 4);
        Release(Button, Case.X, Case.Y);
        EXPECT_EQ(Clicks['C'], Case.Clicked ? 1 : 0);
        EXPECT_EQ(Button->State(), Case.State);
    }
}

// A held repeating button clicks on the press, then after a first delay, then at a shorter
// interval.
TEST_F(XcSpeedButtonTest, HoldingRepeatsTheClickAfterTheDelayThenAtTheInterval)
{
    TXcSpeedButton* Button = Buttons['C'];
    Button->SetRepeatedClick(true);
    Press(Button, 5, 5);
    // The first click comes on the press itself, with no wait.
    EXPECT_EQ(Clicks['C'], 1);
    ASSERT_NE(Button->RepeatTimer(), nullptr);
    EXPECT_EQ(Button->RepeatTimer()->Interval(), 500);

    TickTimer(Button->RepeatTimer());
    EXPECT_EQ(Clicks['C'], 2);
    // After the first repeat the timer switches from the 500 delay to the 100 interval.
    EXPECT_EQ(Button->RepeatTimer()->Interval(), 100);
    TickTimer(Button->RepeatTimer());
    EXPECT_EQ(Clicks['C'], 3);

    // Leaving the button pauses the repetition; coming back resumes it.
    Move(Button, 23, 5);
    EXPECT_EQ(Button->State(), 0);
    TickTimer(Button->RepeatTimer());
    EXPECT_EQ(Clicks['C'], 3);
    // Back inside at x 22 the button is pressed again and the next tick clicks.
    Move(Button, 22, 5);
    EXPECT_EQ(Button->State(), 4);
    TickTimer(Button->RepeatTimer());
    EXPECT_EQ(Clicks['C'], 4);

    Release(Button, 5, 5);
    // The release stops the repeat timer and does not add a click of its own.
    EXPECT_EQ(Button->RepeatTimer(), nullptr);
    EXPECT_EQ(Clicks['C'], 4);
}

// A press ended by something other than its release must click nothing more, whether or not the
// button repeats.
TEST_F(XcSpeedButtonTest, APressThatEndsWithoutItsReleaseNeitherClicksNorRepeats)
{
    // Messages go through the form's window, as the system sends them.
    Form->HandleNeeded();
    const HWND Window = Form->Handle();
    // A hidden popup window, used only to take the mouse capture away from the form.
    const HWND Other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    TXcSpeedButton* Button = Buttons['C'];
    struct TWay {
        const char* Name;
        std::function<void()> EndPress;
    };
    // Four ways to end a press: cancel mode on the form, capture taken by the other window,
    // disabling the button, or hiding it.
    const TWay Ways[] = {
        {"cancel mode", [Window] { SendMessageA(Window, WM_CANCELMODE, 0, 0); }},
        {"capture taken", [Other] { SetCapture(Other); }},
        {"disabled", [Button] { Button->SetEnabled(false); }},
        {"hidden", [Button] { Button->SetVisible(false); }},
    };
    for (const TWay& Way : Ways)
        for (bool Repeated : {false, true}) {
            SCOPED_TRACE(std::string(Way.Name) + (Repeated ? ", repeating" : ""));
            Button->SetRepeatedClick(Repeated);
            Clicks.clear();
            // (95, 15) on the form is (5, 5) inside button C.
            SendMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(95, 15));
            ASSERT_EQ(Button->State(), 4);
            // A repeating button has already clicked once at the press, so that single click is
            // the baseline.
            const int AtPress = Repeated ? 1 : 0;
            ASSERT_EQ(Clicks['C'], AtPress);
            Way.EndPress();
            // A timer still running here is ticked, to prove that it would not click.
            if (Button->RepeatTimer())
                TickTimer(Button->RepeatTimer());
            SendMessageA(Window, WM_MOUSEMOVE, 0, MAKELPARAM(95, 15));
            EXPECT_NE(Button->State(), 4);
            // A release sent after the press has ended must not count as a click.
            SendMessageA(Window, WM_LBUTTONUP, 0, MAKELPARAM(95, 15));
            EXPECT_EQ(Clicks['C'], AtPress);
            EXPECT_FALSE(Button->MouseTracking());
            EXPECT_EQ(Button->RepeatTimer(), nullptr);
            // Undoes whatever each way changed, so the next way starts from a normal, visible,
            // enabled button that is not hot.
            ReleaseCapture();
            Button->SetEnabled(true);
            Button->SetVisible(true);
            Button->Perform(CM_MOUSELEAVE, 0, 0);
        }
    DestroyWindow(Other);
}

// With the real pointer: a press that another window's capture, a slide off the button or
// a focus change ended neither clicks nor latches nor stays pressed, whether the button
// clicks once, latches in a group or repeats; the next click clicks at once.
TEST_F(XcSpeedButtonTest, APressEndedWithoutItsReleaseByTheRealPointerClicksNothing)
{
    struct TCase {
        const char* Name;
        char Button;
        bool Repeated;
    };
    const TCase Cases[] = {{"plain", 'C', false}, {"grouped", 'A', false}, {"repeating", 'C', true}};
    // With AllowAllUp on, setting Pressed false at the end of each round can release the latched
    // A.
    Buttons['A']->SetAllowAllUp(true);
    Form->Show();
    TSecondWindow Second;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TXcSpeedButton* Button = Buttons[C.Button];
        Button->SetRepeatedClick(C.Repeated);
        // No repetition comes while the test holds the button.
        Button->SetRepeatingDelay(60000);
        // The button's own point (5, 5), written in the form's client coordinates.
        const POINT Press{Button->Left() + 5, Button->Top() + 5};
        const int AtPress = C.Repeated ? 1 : 0;
        for (const TPressEnd How : AllPressEnds) {
            SCOPED_TRACE(PressEndName(How));
            ASSERT_TRUE(BringToFront(Form->Handle()));
            Clicks.clear();
            // Presses at the button, then ends the press in the chosen way, using the point {250,
            // 150} where that way needs one.
            Second.PressAndEnd(How, Form->Handle(), Press, {250, 150});
            EXPECT_EQ(Clicks[C.Button], AtPress);
            EXPECT_NE(Button->State(), gbPressed);
            EXPECT_FALSE(Button->Pressed());
            EXPECT_FALSE(Button->MouseTracking());
            ::ClickAt(Form->Handle(), Press);
            EXPECT_EQ(Clicks[C.Button], AtPress + 1);
            // Clears any latch, so the next way starts unlatched.
            Button->SetPressed(false);
        }
        Button->SetRepeatedClick(false);
    }
}

// With the left button held, a right press and release must neither click nor end the left press.
TEST_F(XcSpeedButtonTest, TheOtherButtonNeitherClicksNorEndsAPress)
{
    Form->HandleNeeded();
    const HWND Window = Form->Handle();
    TXcSpeedButton* Button = Buttons['C'];
    SendMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(95, 15));
    // The flags carry MK_LBUTTON as well, because the left button is still down during the right
    // click.
    SendMessageA(Window, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(95, 15));
    SendMessageA(Window, WM_RBUTTONUP, MK_LBUTTON, MAKELPARAM(95, 15));
    EXPECT_EQ(Clicks['C'], 0);
    // The left press is still in effect, so the final left release clicks once.
    EXPECT_EQ(Button->State(), 4);
    SendMessageA(Window, WM_LBUTTONUP, 0, MAKELPARAM(95, 15));
    EXPECT_EQ(Clicks['C'], 1);
}

// With an action linked, each way of clicking is expected to run the action once and leave OnClick
// unrun.
TEST_F(XcSpeedButtonTest, EveryWayToClickRunsTheLinkedAction)
{
    // The list has no owner, so the unique pointer frees it, and the action it owns goes with it.
    std::unique_ptr<TActionList, TObjectDeleter> List(New<TActionList>(nullptr));
    auto* Action = New<TAction>(List.get());
    Action->SetActionList(List.get());
    // The '&' in the caption makes 'r' the accelerator used by the second way.
    Action->SetCaption("&Run");
    int Runs = 0;
    Action->OnExecute = [&Runs](TObject*) { ++Runs; };
    TXcSpeedButton* Button = Buttons['C'];
    Button->SetAction(Action);
    Form->Show();
    const HWND Window = Form->Handle();
    struct TWay {
        const char* Name;
        std::function<void()> Click;
    };
    const TWay Ways[] = {
        {"mouse",
         [Window] {
             SendMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(95, 15));
             SendMessageA(Window, WM_LBUTTONUP, 0, MAKELPARAM(95, 15));
         }},
        {"accelerator",
         [Window] {
             // Alt plus 'r': in the lParam, bit 29 marks Alt as held and the low word is a repeat
             // count of 1. The message is posted and then pumped, so it arrives through the queue.
             PostMessageA(Window, WM_SYSCHAR, 'r', 0x20000001);
             Application->ProcessMessages();
         }},
        {"held",
         [Window, Button] {
             // The repeating mode is switched on only for this way and off again, so the other
             // ways click once.
             Button->SetRepeatedClick(true);
             SendMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(95, 15));
             SendMessageA(Window, WM_LBUTTONUP, 0, MAKELPARAM(95, 15));
             Button->SetRepeatedClick(false);
         }},
    };
    for (const TWay& Way : Ways) {
        SCOPED_TRACE(Way.Name);
        Runs = 0;
        Clicks.clear();
        Way.Click();
        EXPECT_EQ(Runs, 1);
        EXPECT_EQ(Clicks['C'], 0) << "the action runs in the click's place";
    }
    Form->Hide();
}

// The counts are not cleared between cases, so each expectation includes the clicks of the earlier
// cases.
TEST_F(XcSpeedButtonTest, TheAcceleratorLatchesAGroupButtonOrClicks)
{
    struct TCase {
        char Name;
        char Key;
        intptr_t Result;
        bool Pressed;
        int Clicks;
    };
    // Traced: the first 'A' latches A and clicks it once. The second 'A' still answers 1 but A
    // stays at one click. 'C' clicks C once, and 'X' answers 0, so C stays at 1.
    const TCase Cases[] = {
        {'A', 'A', 1, true, 1},
        {'A', 'A', 1, true, 1},
        {'C', 'C', 1, false, 1},
        {'C', 'X', 0, false, 1},
    };
    Form->HandleNeeded();
    Form->Show();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TXcSpeedButton* Button = Buttons[Case.Name];
        // The result tells whether the key was taken as the button's accelerator.
        EXPECT_EQ(Button->Perform(CM_DIALOGCHAR, static_cast<uintptr_t>(Case.Key), 0), Case.Result);
        EXPECT_EQ(Button->Pressed(), Case.Pressed);
        EXPECT_EQ(Clicks[Case.Name], Case.Clicks);
    }
    Form->Hide();
}

TEST_F(XcSpeedButtonTest, ARotatedCaptionNeedsATrueTypeFont)
{
    // Asking for a 90-degree angle with the RasterFace font is expected to switch the font to
    // Arial and keep the angle.
    TXcSpeedButton* Button = Buttons['A'];
    Button->Font()->SetName(RasterFace);
    Button->FontFX()->SetAngle(90);
    EXPECT_EQ(Button->Font()->Name(), "Arial");
    EXPECT_EQ(Button->FontFX()->Angle(), 90);

    // Going back to the RasterFace font is expected to drop the angle to 0.
    Button->Font()->SetName(RasterFace);
    EXPECT_EQ(Button->FontFX()->Angle(), 0);
}

TEST_F(XcSpeedButtonTest, AnActionLendsItsImageOverMagentaOrClearsTheGlyph)
{
    TXcSpeedButton* Button = Buttons['C'];
    auto* Images = New<TImageList>(Form.get());
    // The picture's left half is lime and its right half white, and white is the mask colour, so
    // only the left half is opaque.
    Images->SetSize(16, 16);
    TBitmap Picture;
    Picture.SetPixelFormat(pf24bit);
    Picture.SetSize(16, 16);
    Picture.Canvas()->Brush()->SetColor(clWhite);
    Picture.Canvas()->FillRect(TRect{0, 0, 16, 16});
    Picture.Canvas()->Brush()->SetColor(clLime);
    Picture.Canvas()->FillRect(TRect{0, 0, 8, 16});
    Images->AddMasked(&Picture, clWhite);
    auto* List = New<TActionList>(Form.get());
    List->SetImages(Images);

    auto* Pictured = New<TAction>(Form.get());
    Pictured->SetActionList(List);
    Pictured->SetCaption("Go");
    Pictured->SetImageIndex(0);
    Button->SetAction(Pictured);
    EXPECT_EQ(Button->Caption(), "Go");
    ASSERT_EQ(Button->Glyph()->Width(), 16);
    ASSERT_EQ(Button->Glyph()->Height(), 16);
    // The opaque half keeps its lime colour, while the masked half comes back as the magenta named
    // in the test.
    EXPECT_EQ(Button->Glyph()->Canvas()->Pixels(2, 2), clLime);
    EXPECT_EQ(Button->Glyph()->Canvas()->Pixels(13, 2), TColor(0xFF00FF));

    // An action with no image index is expected to clear the glyph, not keep the earlier picture.
    auto* Plain = New<TAction>(Form.get());
    Plain->SetActionList(List);
    Button->SetAction(Plain);
    EXPECT_EQ(Button->Glyph()->Width(), 0);

    // An action of no list at all has no picture to lend either.
    Button->SetAction(Pictured);
    ASSERT_EQ(Button->Glyph()->Width(), 16);
    // A bare TBasicAction belongs to no action list, so it has no image either, and the glyph is
    // cleared.
    Button->SetAction(New<TBasicAction>(Form.get()));
    EXPECT_EQ(Button->Glyph()->Width(), 0);
}

// Each style sets three things: whether the button is see-through, the glyph's grey style, and the
// theme class it draws with.
TEST_F(XcSpeedButtonTest, StylesDecideSeeThroughGreyGlyphsAndTheThemeClass)
{
    struct TCase {
        TXcUserButtonStyle Style;
        bool SeeThrough;
        uint8_t GlyphStyle;
        const char* ThemeClass;
    };
    const TCase Cases[] = {
        {ubsWin31, false, 0, "BUTTON"},         {ubsExplorer, true, 1, "TOOLBAR"},
        {ubsFlat, false, 0, "TOOLBAR"},         {ubsExplorerColored, true, 0, "TOOLBAR"},
        {ubsNavigator, false, 1, "TOOLBAR"},    {ubsOfficeTransp, true, 0, "TOOLBAR"},
        {ubsCombo, false, 0, "COMBOBOX"},       {ubsFlatUnColored, false, 1, "TOOLBAR"},
        {ubsWin40Ext, false, 0, "BUTTON"},
    };
    TXcSpeedButton* Button = Buttons['C'];
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(int(Case.Style));
        Button->SetButtonStyle(Case.Style);
        EXPECT_EQ(Button->SeeThrough(), Case.SeeThrough);
        // csOpaque must always be the opposite of SeeThrough.
        EXPECT_EQ(Button->ControlStyle().Contains(csOpaque), !Case.SeeThrough);
        EXPECT_EQ(Button->ButtonGlyph()->Style(), Case.GlyphStyle);
        EXPECT_EQ(Button->GetThemeClassName(), Case.ThemeClass);
    }
}

// The ubsCombo style is expected to drop the caption and paint only a small arrow at the centre.
TEST_F(XcSpeedButtonTest, AComboStyleButtonShowsOnlyACentredArrow)
{
    auto* Button = static_cast<TTestButton*>(Buttons['C']);
    Button->SetBounds(10, 40, 60, 22);
    Button->SetCaption("WWWWWW");
    Button->Font()->SetColor(clBlack);
    // The bounds of the black pixels inside the face's border.
    auto Ink = [Button] {
        auto Bitmap = Button->PaintToBitmap();
        // The box starts inverted, with left and top at the far edge and right and bottom at 0, so
        // it keeps a width of zero or less when no pixel matches.
        TRect Box{Bitmap->Width(), Bitmap->Height(), 0, 0};
        for (int Y = 3; Y < Bitmap->Height() - 3; ++Y)
            for (int X = 3; X < Bitmap->Width() - 3; ++X)
                if (Bitmap->Canvas()->Pixels(X, Y) == clBlack)
                    Box = TRect{std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1),
                                std::max(Box.Bottom, Y + 1)};
        return Box;
    };
    // Six W's of black text span more than 20 pixels.
    EXPECT_GT(Ink().Width(), 20);

    Button->SetButtonStyle(ubsCombo);
    const TRect Arrow = Ink();
    ASSERT_GT(Arrow.Width(), 0);
    EXPECT_LE(Arrow.Width(), 8);
    EXPECT_LE(Arrow.Height(), 5);
    // The button is 60 by 22, so its centre is (30, 11); the arrow must sit within 2 pixels of it.
    EXPECT_NEAR((Arrow.Left + Arrow.Right) / 2, 30, 2);
    EXPECT_NEAR((Arrow.Top + Arrow.Bottom) / 2, 11, 2);
}

// The bounds of the pixels of one colour inside a painted button's border.
TRect InkOf(TTestButton* Button, TColor Ink)
{
    auto Bitmap = Button->PaintToBitmap();
    TRect Box{Bitmap->Width(), Bitmap->Height(), 0, 0};
    for (int Y = 3; Y < Bitmap->Height() - 3; ++Y)
        for (int X = 3; X < Bitmap->Width() - 3; ++X)
            if (Bitmap->Canvas()->Pixels(X, Y) == Ink)
                Box = TRect{std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1),
                            std::max(Box.Bottom, Y + 1)};
    return Box;
}

// The caption's ink is compared between the up state and each case's state; it should move by
// Shift pixels right and down.
TEST_F(XcSpeedButtonTest, TheContentSinksByOnePixelWhileTheButtonIsDown)
{
    auto* Button = static_cast<TTestButton*>(Buttons['C']);
    Button->SetBounds(10, 40, 60, 22);
    Button->SetCaption("WW");
    Button->Font()->SetColor(clBlack);
    auto* Menu = New<TRecordingMenu>(Form.get());
    struct TCase {
        uint8_t State;
        bool Combo;
        int Shift;
    };
    // With an arrow part the showing menu presses the arrow, not the caption.
    const TCase Cases[] = {{gbHot, false, 0},       {gbDown, false, 1},     {gbPressed, false, 1},
                           {gbMenuShown, false, 1}, {gbMenuShown, true, 0}, {gbPressed, true, 1}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << int(Case.State) << (Case.Combo ? " combo" : ""));
        // The menu and the arrow part are set for each case, because the cases share one button.
        Button->SetDropDownMenu(Case.Combo ? Menu : nullptr);
        Button->SetDropDownCombo(Case.Combo);
        Button->SetButtonState(gbUp);
        const TRect Up = InkOf(Button, clBlack);
        ASSERT_GT(Up.Width(), 0);
        Button->SetButtonState(Case.State);
        const TRect Now = InkOf(Button, clBlack);
        EXPECT_EQ(Now.Left - Up.Left, Case.Shift);
        EXPECT_EQ(Now.Top - Up.Top, Case.Shift);
    }
}

// Red ink must appear in the hot, down, pressed and menu-shown states, and only while
// EnterColorChange is on.
TEST_F(XcSpeedButtonTest, TheEnterColourShowsOnlyInTheHotToPressedStates)
{
    auto* Button = static_cast<TTestButton*>(Buttons['C']);
    Button->SetBounds(10, 40, 60, 22);
    Button->SetCaption("WW");
    Button->SetEnterColor(clRed);
    Button->SetEnterColorChange(true);
    const uint8_t Coloured[] = {gbHot, gbDown, gbPressed, gbMenuShown};
    for (uint8_t State : Coloured) {
        SCOPED_TRACE(int(State));
        Button->SetButtonState(State);
        EXPECT_GT(InkOf(Button, clRed).Width(), 0);
    }
    Button->SetButtonState(gbUp);
    // A width of zero or less means no red pixel was found.
    EXPECT_LE(InkOf(Button, clRed).Width(), 0);
    Button->SetEnterColorChange(false);
    Button->SetButtonState(gbHot);
    EXPECT_LE(InkOf(Button, clRed).Width(), 0);
}

// The press's, the release's, the double click's and the pointer's events, the click (also the
// first and the repeated ones of a held button), the drop-down event and the item chosen from
// the menu are the caller's code: each may free the button, which is then touched no more.
TEST_F(XcSpeedButtonTest, AButtonFreedByItsEventsOrItsMenuIsNotUsedAfterwards)
{
    // Each value names the callback in which the button frees itself.
    enum TFreedBy : uint8_t {
        ByPress,
        ByRelease,
        ByDoubleClick,
        ByClick,
        ByHeldClick,
        ByRepeat,
        ByDropDown,
        ByItem,
        ByEnter,
        ByExit,
        ByMoveIn
    };
    const std::pair<const char*, TFreedBy> Cases[] = {{"the press's event", ByPress},
                                                      {"the release's event", ByRelease},
                                                      {"the click", ByClick},
                                                      {"the first click of a held button", ByHeldClick},
                                                      {"a repeated click", ByRepeat},
                                                      {"the double click's event", ByDoubleClick},
                                                      {"the drop-down event", ByDropDown},
                                                      {"the chosen item", ByItem},
                                                      {"the pointer's coming", ByEnter},
                                                      {"the pointer's leaving", ByExit},
                                                      {"a move in that makes up for a missed coming", ByMoveIn}};
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        MakeForm();
        // Only a latched button of a group hears its double click.
        TXcSpeedButton* Doomed = Buttons[FreedBy == ByDoubleClick ? 'A' : 'C'];
        auto* Menu = New<TPopupMenu>(Form.get());
        auto* Item = New<TMenuItem>(Menu);
        Menu->Items()->Add(Item);
        if (FreedBy == ByDropDown || FreedBy == ByItem)
            Doomed->SetDropDownMenu(Menu);
        // The repeating mode is set only for the cases that need the held click or the repeat
        // timer.
        Doomed->SetRepeatedClick(FreedBy == ByHeldClick || FreedBy == ByRepeat);
        if (FreedBy == ByRepeat)
            Press(Doomed, 5, 5);
        if (FreedBy == ByDoubleClick)
            ClickAt(Doomed, 5);
        // The tracker answers every popup with Item, so a drop-down chooses it without a modal
        // loop.
        SetPopupMenuTracker([&](TPopupMenu*, TPoint) { return Item; });
        {
            // A freed button's state, left as it was, leads to what the pointer's handling
            // would write.
            const bool Pointer = FreedBy == ByEnter || FreedBy == ByExit || FreedBy == ByMoveIn;
            // The pointer cases keep the freed memory's contents, and all the other cases poison
            // it.
            TFreedMemoryWatch Watch(Pointer ? fmKeepContents : fmPoison);
            switch (FreedBy) {
            // The first switch picks which callback frees the button. The plain click, the held
            // click and the repeat all free it from OnClick.
            case ByPress: Doomed->OnMouseDown = FreeingHandler(Doomed); break;
            case ByRelease: Doomed->OnMouseUp = FreeingHandler(Doomed); break;
            case ByDoubleClick: Doomed->OnDblClick = FreeingHandler(Doomed); break;
            case ByDropDown: Doomed->OnDropDown = FreeingHandler(Doomed); break;
            case ByItem: Item->OnClick = FreeingHandler(Doomed); break;
            case ByEnter:
            case ByMoveIn: Doomed->OnMouseEnter = FreeingHandler(Doomed); break;
            case ByExit: Doomed->OnMouseExit = FreeingHandler(Doomed); break;
            default: Doomed->OnClick = FreeingHandler(Doomed); break;
            }
            // The second switch makes that callback happen. The press, held-click, drop-down and
            // item cases need only the press; the click and release cases need a full click.
            switch (FreedBy) {
            case ByRepeat: TickTimer(Doomed->RepeatTimer()); break;
            case ByDoubleClick: Doomed->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5)); break;
            case ByEnter: Doomed->Perform(CM_MOUSEENTER, 0, 0); break;
            case ByExit: Doomed->Perform(CM_MOUSELEAVE, 0, 0); break;
            case ByMoveIn: Move(Doomed, 5, 5); break;
            case ByHeldClick:
            case ByPress:
            case ByDropDown:
            case ByItem: Press(Doomed, 5, 5); break;
            default: ClickAt(Doomed, 5); break;
            }
        }
        // Clears the tracker, so later menus are not answered with this pass's item.
        SetPopupMenuTracker({});
        // The test expects the handler to have freed the button and left the pointer null.
        EXPECT_EQ(Doomed, nullptr);
    }
}

// Themes is declared before InPlace, so it is built first and outlives the object that points the
// library at it.
class XcThemedSpeedButtonTest : public XcSpeedButtonTest {
protected:
    TRecordingThemes Themes;
    // Being a member, it is in place before SetUp makes the form, and it stays in place until
    // after TearDown frees the form.
    const TThemesInPlace InPlace{&Themes};
};

TEST_F(XcThemedSpeedButtonTest, AThemedButtonOpensItsStylesClassAndStaysSeeThrough)
{
    // The form gets its window first, so the new button can open its theme as soon as it is
    // placed.
    Form->HandleNeeded();
    auto* Button = New<TTestButton>(Form.get());
    Button->SetParent(Form.get());
    Button->SetBounds(10, 40, 23, 22);
    // The default style opens only the BUTTON class.
    EXPECT_EQ(Themes.Opened, "BUTTON;");
    EXPECT_NE(Button->ThemeHandle(), nullptr);
    EXPECT_FALSE(Button->SeeThrough());

    Button->SetButtonStyle(ubsFlat);
    // Changing the style opens TOOLBAR and closes the BUTTON handle, so one close is counted.
    EXPECT_EQ(Themes.Opened, "BUTTON;TOOLBAR;");
    EXPECT_EQ(Themes.Closed, 1);
    EXPECT_TRUE(Button->SeeThrough());
    EXPECT_FALSE(Button->ControlStyle().Contains(csOpaque));

    // Made see-through by the theme alone, it stays so under another style.
    Button->SetButtonStyle(ubsWin40);
    EXPECT_TRUE(Button->SeeThrough());

    // Painting goes through the recording library, so the drawing count rises above zero.
    Button->PaintToBitmap();
    EXPECT_GT(Themes.Drawn, 0);
    // Turning CtlXP off drops the theme handle.
    Button->SetCtlXP(false);
    EXPECT_EQ(Button->ThemeHandle(), nullptr);
}

// A themed face is drawn in a theme of its own: the window the button stands on keeps its
// theme (none here), or a system control standing there would draw itself in the button's
// class from then on.
TEST_F(XcSpeedButtonTest, AThemedFaceLeavesTheThemeOfTheWindowItStandsOnAlone)
{
    TVersionSixControls VersionSix;
    ASSERT_TRUE(VersionSix.InUse());
    // GTEST_SKIP ends the test when no visual style is active.
    if (!xc::LibraryApplication->UseThemes())
        GTEST_SKIP() << "no visual style";
    struct TCase {
        const char* Name;
        TXcUserButtonStyle Style;
        bool ParentHasAWindowFirst;
    };
    // The button's theme is opened either when it is placed on a panel that already has a window,
    // or only at the first paint.
    const TCase Cases[] = {
        {"raised, opened on being placed", ubsWin40, true},
        {"flat, opened on being placed", ubsFlat, true},
        {"raised, opened at the first paint", ubsWin40, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto* Box = New<TPanel>(Form.get());
        Box->SetParent(Form.get());
        Box->SetBounds(0, 60, 200, 40);
        if (Case.ParentHasAWindowFirst)
            Box->HandleNeeded();
        auto* Button = New<TTestButton>(Form.get());
        Button->SetButtonStyle(Case.Style);
        Button->SetParent(Box);
        Button->SetBounds(30, 8, 60, 24);
        Button->SetCaption("Scan");
        Form->Show();
        Button->PaintToBitmap();
        EXPECT_NE(Button->ThemeHandle(), nullptr);
        // The panel under the button must have no theme of its own after the button opens its
        // theme.
        EXPECT_EQ(GetWindowTheme(Box->Handle()), nullptr);
        // Freeing the panel per case means each case starts with a fresh one.
        Box->Free();
    }
}

// While the program is inactive, a button on an MDI child is expected to stay up, whether it is
// set hot or pressed.
TEST_F(XcSpeedButtonTest, AButtonOfAnMdiChildKeepsItsStateWhileTheProgramIsInactive)
{
    std::unique_ptr<TForm, TObjectDeleter> Child(New<TForm>(nullptr));
    Child->SetFormStyle(fsMDIChild);
    auto* Button = New<TTestButton>(Child.get());
    Button->SetParent(Child.get());
    Button->SetCtlXP(false);
    ASSERT_FALSE(Application->Active());

    Button->SetButtonState(gbHot);
    EXPECT_EQ(Button->State(), gbUp);
    Press(Button, 5, 5);
    EXPECT_EQ(Button->State(), gbUp);
    // The release closes the press, so no pending press is left over.
    Release(Button, 5, 5);

    // On an ordinary form the same hot request is expected to take effect.
    Child->SetFormStyle(fsNormal);
    Button->SetButtonState(gbHot);
    EXPECT_EQ(Button->State(), gbHot);
}

TEST_F(XcSpeedButtonTest, TheButtonsPaletteIsItsGlyphs)
{
    // With no glyph the button has no palette.
    EXPECT_EQ(Buttons['A']->GetPalette(), nullptr) << "no glyph";
    for (TPixelFormat Format : {pf8bit, pf4bit, pf24bit}) {
        SCOPED_TRACE(static_cast<int>(Format));
        std::unique_ptr<TBitmap, TObjectDeleter> Glyph(New<TBitmap>());
        Glyph->SetPixelFormat(Format);
        Glyph->SetSize(16, 16);
        Buttons['A']->SetGlyph(Glyph.get());
        // The 8-bit and 4-bit glyphs have a palette and the 24-bit one has none; in each format
        // the button is expected to return the glyph's own palette.
        if (Format == pf24bit)
            EXPECT_EQ(Buttons['A']->GetPalette(), nullptr);
        else
            EXPECT_NE(Buttons['A']->GetPalette(), nullptr);
        EXPECT_EQ(Buttons['A']->GetPalette(), Buttons['A']->Glyph()->Palette());
    }
}

}  // namespace
