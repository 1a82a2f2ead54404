/*
 * Tests TXcButton's drawing, pointer tracking, click repetition, drop-down menus and lifetime. The
 * fixture puts a 75 by 25 button on a form with themes off. DrawAs hands the button an owner-draw
 * request aimed at a bitmap of the same size. TRecordingButton records every DrawFace call and
 * counts caption drawings, so the tests can check the hot flag, state and flags the button worked
 * out. Hot state comes from CM_MOUSEENTER and CM_MOUSELEAVE or from the real pointer, repetition
 * is driven by timer ticks, and TRecordingMenu records where a drop-down would appear.
 */
#include "Components/xc/XcCustomButton.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcButton.h"
#include "Components/xc/XcClass.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"

namespace {

// What the button asked its face painter and its caption drawing.
struct TFaceCall {
    // The Hot argument DrawFace received, separate from the bffHot bit in Flags.
    bool Hot;
    int State;
    // A set of bff bits; bffRounded is in every case below.
    uint16_t Flags;
};

// A button whose face painter records instead of painting.
class TRecordingButton : public TXcButton {
public:
    using TXcButton::TXcButton;

    // Calls the bool overload of SetButtonStyle, which the cases use to turn the look that
    // DefaultLook() reports on and off.
    void ShowAsDefault(bool Value) { TXcButton::SetButtonStyle(Value); }
    // Exposes the protected GetThemeClassName to the tests.
    std::string ThemeClassName() { return GetThemeClassName(); }

    // One entry per DrawFace call, in order. Tests clear it before drawing and read the last
    // entry.
    std::vector<TFaceCall> Faces;
    int Captions = 0;

protected:
    // Paints nothing, so whatever the pixel tests find in the bitmap comes from the button's other
    // drawing steps.
    void DrawFace(TCanvas*, bool Hot, TRect&, int State, uint16_t Flags) override
    {
        Faces.push_back(TFaceCall{Hot, State, Flags});
    }
    void DrawCaptionAndGlyph(TCanvas*, const TRect&, uint32_t) override { ++Captions; }
};

class XcCustomButtonTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        xc::LibraryApplication->SetUseThemes(false);
        Form.reset(New<TForm>(Application));
        Form->SetBounds(40, 40, 200, 120);
        Button = New<TRecordingButton>(Form.get());
        Button->SetParent(Form.get());
        // This size matches the bitmap, rcItem in DrawAs, and the sizes the measure test expects.
        Button->SetBounds(10, 10, 75, 25);
        Button->SetCaption("OK");
        Bitmap.reset(New<TBitmap>());
        Bitmap->SetSize(75, 25);
    }
    void TearDown() override
    {
        // The form is the button's owner, so it goes first, before the bitmap and the base
        // fixture's teardown.
        Form.reset();
        Bitmap.reset();
        XcApplicationFixture::TearDown();
    }

    // The platform asks the button to draw itself in the item state.
    void DrawAs(UINT ItemState)
    {
        // Value-initialised, so the fields not set below are zero.
        DRAWITEMSTRUCT Item{};
        Item.CtlType = ODT_BUTTON;
        Item.itemAction = ODA_DRAWENTIRE;
        Item.itemState = ItemState;
        Item.hwndItem = Button->Handle();
        Item.hDC = Bitmap->Canvas()->Handle();
        Item.rcItem = RECT{0, 0, 75, 25};
        // Sent straight to the button, as the reflected owner-draw notification; lParam carries
        // the structure's address.
        Button->Perform(CN_DRAWITEM, 0, reinterpret_cast<intptr_t>(&Item));
    }
    TFaceCall LastFace()
    {
        // If nothing was drawn, this fails the test and returns a zeroed call, so the caller's
        // checks can still run on a defined value.
        EXPECT_FALSE(Button->Faces.empty());
        return Button->Faces.empty() ? TFaceCall{} : Button->Faces.back();
    }

    std::unique_ptr<TForm, TObjectDeleter> Form;
    TRecordingButton* Button = nullptr;
    std::unique_ptr<TBitmap, TObjectDeleter> Bitmap;
};

TEST_F(XcCustomButtonTest, FocusDefaultHotAndPressedReachTheFaceAsFlagsAndState)
{
    struct TCase {
        const char* Name;
        UINT ItemState;
        bool DefaultLook;
        bool Enabled;
        bool Hot;
        int State;
        uint16_t Flags;
    };
    // State 0 is plain, 1 disabled, 2 hot and 4 pressed. Being disabled wins over everything:
    // "pressed, disabled" gives state 1 with only bffRounded, and "default, disabled" loses
    // bffDefault. Pressing needs the hot pointer.
    const TCase Cases[] = {
        {"plain", 0, false, true, false, 0, bffRounded},
        {"focused", ODS_FOCUS, false, true, false, 0, bffRounded | bffFocused},
        {"default", 0, true, true, false, 0, bffRounded | bffDefault},
        {"focused default", ODS_FOCUS, true, true, false, 0, bffRounded | bffFocused | bffDefault},
        {"default, disabled", 0, true, false, false, 1, bffRounded},
        {"hot", 0, false, true, true, 2, bffRounded | bffHot},
        {"pressed", ODS_SELECTED | ODS_FOCUS, false, true, true, 4, bffRounded | bffFocused | bffHot},
        {"pressed, disabled", ODS_SELECTED, false, false, false, 1, bffRounded},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Button->ShowAsDefault(Case.DefaultLook);
        Button->SetEnabled(Case.Enabled);
        // Hot state outlives each iteration, so every case sets it explicitly.
        Button->Perform(Case.Hot ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0);
        Button->Faces.clear();
        DrawAs(Case.ItemState);
        const TFaceCall Face = LastFace();
        EXPECT_EQ(Face.State, Case.State);
        EXPECT_EQ(Face.Flags, Case.Flags);
        EXPECT_EQ(Face.Hot, Case.Hot);
        // FaceState keeps the state of the last drawing, and DefaultLook reflects ShowAsDefault.
        EXPECT_EQ(Button->FaceState(), Case.State);
        EXPECT_EQ(Button->DefaultLook(), Case.DefaultLook);
    }
}

TEST_F(XcCustomButtonTest, AComboButtonDrawsNoCaptionTheOthersDo)
{
    Button->SetButtonStyle(ubsCombo);
    // The combo style still draws its face, once, but makes no caption call; switching to
    // ubsOffice brings the caption call back.
    DrawAs(0);
    EXPECT_EQ(Button->Captions, 0);
    EXPECT_EQ(Button->Faces.size(), 1u);
    Button->SetButtonStyle(ubsOffice);
    DrawAs(0);
    EXPECT_EQ(Button->Captions, 1);
}

TEST_F(XcCustomButtonTest, AComboButtonsArrowIsHighlightedOnlyWhileHot)
{
    // Fills the bitmap white, draws, and counts highlight-coloured pixels. ColorToRGB is needed
    // because clHighlight is a system colour that has to be resolved before it can be compared to
    // a pixel.
    auto HighlightPixels = [this] {
        Bitmap->Canvas()->Brush()->SetColor(clWhite);
        Bitmap->Canvas()->FillRect(TRect{0, 0, 75, 25});
        DrawAs(0);
        int Count = 0;
        for (int Y = 0; Y < 25; ++Y)
            for (int X = 0; X < 75; ++X)
                Count += ColorToRGB(Bitmap->Canvas()->Pixels(X, Y)) == ColorToRGB(clHighlight);
        return Count;
    };
    Button->SetButtonStyle(ubsCombo);
    EXPECT_EQ(HighlightPixels(), 0);
    Button->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_GT(HighlightPixels(), 0);
    // Even while the pointer stays inside, a disabled combo button shows no highlight.
    Button->SetEnabled(false);
    EXPECT_EQ(HighlightPixels(), 0) << "disabled";
    Button->SetEnabled(true);
    Button->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(HighlightPixels(), 0);
}

TEST_F(XcCustomButtonTest, ASeeThroughStyleWithoutABackgroundFillsWithItsColour)
{
    struct TCase {
        TXcUserButtonStyle Style;
        bool Filled;
    };
    // Three see-through styles fill with the button's colour and ubsWin40 does not. The pixel at
    // (2, 2) shows which, since it starts out white.
    const TCase Cases[] = {{ubsExplorer, true}, {ubsExplorerColored, true}, {ubsOfficeTransp, true}, {ubsWin40, false}};
    Button->SetColor(clLime);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(int(Case.Style));
        Button->SetButtonStyle(Case.Style);
        Bitmap->Canvas()->Brush()->SetColor(clWhite);
        Bitmap->Canvas()->FillRect(TRect{0, 0, 75, 25});
        DrawAs(0);
        EXPECT_EQ(Bitmap->Canvas()->Pixels(2, 2) == clLime, Case.Filled);
    }
}

TEST_F(XcCustomButtonTest, TheThemeClassFollowsTheStyle)
{
    struct TCase {
        TXcUserButtonStyle Style;
        const char* ClassName;
    };
    // The classic styles use BUTTON, combo uses COMBOBOX, and the flat, explorer and office styles
    // use TOOLBAR.
    const TCase Cases[] = {
        {ubsWin31, "BUTTON"},  {ubsWin40, "BUTTON"},     {ubsIde, "BUTTON"},    {ubsIntegrated, "BUTTON"},
        {ubsWin40Ext, "BUTTON"}, {ubsCombo, "COMBOBOX"}, {ubsFlat, "TOOLBAR"},  {ubsExplorer, "TOOLBAR"},
        {ubsOffice, "TOOLBAR"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.ClassName);
        Button->SetButtonStyle(Case.Style);
        EXPECT_EQ(Button->ThemeClassName(), Case.ClassName);
    }
}

TEST_F(XcCustomButtonTest, TheOlderStylePropertiesKeepTheirMapping)
{
    struct TCase {
        const char* Ident;
        TXcUserButtonStyle Style;
    };
    // The old names map one step later: nbsWin31 reads as ubsWin40 and nbsWin40 as ubsIde. An
    // empty name gives ubsWin31. An unknown name changes nothing, which shows up as the ubsOffice
    // set before each read.
    const TCase Cases[] = {
        {"nbsAutoDetect", ubsWin40}, {"", ubsWin31}, {"nbsWin31", ubsWin40}, {"nbsWin40", ubsIde},
        {"nbsUnknown", ubsOffice},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Ident);
        Button->SetButtonStyle(ubsOffice);
        Button->ReadLegacyStyle(Case.Ident);
        EXPECT_EQ(Button->ButtonStyle(), Case.Style);
    }

    Button->SetCtlXP(false);
    // Reading a visual-style name sets ubsExplorer and turns CtlXP on, even though it was off.
    Button->ReadLegacyExtStyle("ubsWinXPTool");
    EXPECT_EQ(Button->ButtonStyle(), ubsExplorer);
    EXPECT_TRUE(Button->GetCtlXP());
    // A plain style name carries no visual style.
    Button->ReadLegacyExtStyle("ubsFlat");
    EXPECT_EQ(Button->ButtonStyle(), ubsFlat);
    EXPECT_FALSE(Button->GetCtlXP());
    // An unknown extended name leaves the style as it was.
    Button->ReadLegacyExtStyle("ubsNoSuchStyle");
    EXPECT_EQ(Button->ButtonStyle(), ubsFlat);
}

TEST_F(XcCustomButtonTest, MouseEnterIsNotAnnouncedWhenTheButtonWasLastDrawnPressed)
{
    int Enters = 0;
    int Exits = 0;
    Button->OnMouseEnter = [&](TObject*) { ++Enters; };
    Button->OnMouseExit = [&](TObject*) { ++Exits; };
    // Drawing in the selected state is what suppresses the next OnMouseEnter. MouseInside is still
    // updated, the leave is announced and resets the face state to 0, and after that an enter is
    // announced again.
    DrawAs(ODS_SELECTED);
    Button->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(Enters, 0);
    EXPECT_TRUE(Button->MouseInside());
    Button->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Exits, 1);
    EXPECT_FALSE(Button->MouseInside());
    EXPECT_EQ(Button->FaceState(), 0);
    Button->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(Enters, 1);
}

TEST_F(XcCustomButtonTest, ARealPointerPaintsTheHotFaceOnlyWhileItRestsOnTheButton)
{
    // Moves the pointer off the button first so the rest on it is a real arrival.
    RestAway();
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    RestOn(Button, {30, 12});
    EXPECT_TRUE(Button->MouseInside());
    ASSERT_FALSE(Button->Faces.empty());
    EXPECT_TRUE(Button->Faces.back().Hot);
    RestBeside(Button);
    EXPECT_FALSE(Button->MouseInside());
    EXPECT_FALSE(Button->Faces.back().Hot);
    RestOn(Button, {30, 12});
    // Moving the pointer away entirely, not just beside the button, also clears the hot face.
    RestAway();
    EXPECT_FALSE(Button->Faces.back().Hot);
}

TEST_F(XcCustomButtonTest, HidingAHotButtonClearsTheHotLook)
{
    Form->Show();
    Button->Perform(CM_MOUSEENTER, 0, 0);
    ASSERT_TRUE(Button->MouseInside());
    // Hiding the button alone resets MouseInside. The drawing after it is shown again is neither
    // hot nor flagged hot.
    Button->SetVisible(false);
    EXPECT_FALSE(Button->MouseInside());
    Button->SetVisible(true);
    Button->Faces.clear();
    DrawAs(0);
    EXPECT_EQ(LastFace().State, 0);
    EXPECT_EQ(LastFace().Flags & bffHot, 0);
}

TEST_F(XcCustomButtonTest, AHeldButtonRepeatsAfterTheDelayThenEveryInterval)
{
    Button->SetRepeatedClick(true);
    Button->SetUseGlobalTimer(true);
    int Clicks = 0;
    Button->OnClick = [&](TObject*) { ++Clicks; };
    Button->Perform(CM_MOUSEENTER, 0, 0);
    // The press itself clicks nothing; RepeatTimer exists from this point until the release.
    Button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ASSERT_NE(Button->RepeatTimer(), nullptr);
    // The first click comes on the tenth tick, then one click every two ticks: ticks 11 and 12
    // make 2 clicks, and ticks 13 to 16 make 4.
    Ticks(9);
    EXPECT_EQ(Clicks, 0);
    Ticks(1);
    EXPECT_EQ(Clicks, 1);
    Ticks(2);
    EXPECT_EQ(Clicks, 2);
    Ticks(4);
    EXPECT_EQ(Clicks, 4);
    // Outside the button it holds still.
    Button->Perform(CM_MOUSELEAVE, 0, 0);
    Ticks(4);
    EXPECT_EQ(Clicks, 4);
    Button->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(Button->RepeatTimer(), nullptr);

    // A double click is a second press: the timer runs again.
    Button->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_NE(Button->RepeatTimer(), nullptr);
    Button->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(Button->RepeatTimer(), nullptr);
}

TEST_F(XcCustomButtonTest, AHeldButtonWhosePressEndsWithoutItsReleaseStopsRepeating)
{
    Button->SetRepeatedClick(true);
    Button->SetUseGlobalTimer(true);
    int Clicks = 0;
    Button->OnClick = [&](TObject*) { ++Clicks; };
    Form->Show();
    const HWND Window = Button->Handle();
    // A hidden popup window that exists only to take the mouse capture away from the button.
    const HWND Other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    struct TWay {
        const char* Name;
        std::function<void()> EndPress;
    };
    const TWay Ways[] = {
        {"cancel mode", [Window] { SendMessageA(Window, WM_CANCELMODE, 0, 0); }},
        {"capture taken", [Other] { SetCapture(Other); }},
        {"focus moved", [this] { SetFocus(Form->Handle()); }},
    };
    for (const TWay& Way : Ways) {
        SCOPED_TRACE(Way.Name);
        Clicks = 0;
        // Focusing the button first makes "focus moved" a real change of focus.
        Button->SetFocus();
        Button->Perform(CM_MOUSEENTER, 0, 0);
        // Sent through the window procedure rather than Perform, so the press goes through the
        // platform the way a real press does.
        SendMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        ASSERT_NE(Button->RepeatTimer(), nullptr);
        Way.EndPress();
        EXPECT_EQ(Button->RepeatTimer(), nullptr);
        // Twenty ticks would be well past the ten the first repetition needs if the timer were
        // still running.
        Ticks(20);
        // Releasing after the press has ended must not count as a click either.
        SendMessageA(Window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        Application->ProcessMessages();
        EXPECT_EQ(Clicks, 0);
        // Ends any capture still in place so the next way starts clean.
        ReleaseCapture();
    }
    DestroyWindow(Other);
    Form->Hide();
}

// With the real pointer: a press that another window's capture, a slide off the button or a
// focus change ended clicks nothing, then or at the repetition's ticks, and the next click
// clicks as a click on a resting button does.
TEST_F(XcCustomButtonTest, APressEndedWithoutItsReleaseByTheRealPointerClicksNothing)
{
    Button->SetUseGlobalTimer(true);
    // No repetition comes while the test holds the button.
    Button->SetRepeatingDelay(60000);
    int Clicks = 0;
    Button->OnClick = [&Clicks](TObject*) { ++Clicks; };
    Form->Show();
    const POINT Press{5, 5};
    TSecondWindow Second;
    for (const bool Repeated : {false, true}) {
        SCOPED_TRACE(Repeated ? "repeating" : "plain");
        Button->SetRepeatedClick(Repeated);
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Clicks = 0;
        ClickAt(Button->Handle(), Press);
        // The click count of an undisturbed click, used as the baseline after each ended press.
        const int OneClick = Clicks;
        ASSERT_GE(OneClick, 1);
        for (const TPressEnd How : AllPressEnds) {
            SCOPED_TRACE(PressEndName(How));
            ASSERT_TRUE(BringToFront(Form->Handle()));
            Clicks = 0;
            Second.PressAndEnd(How, Button->Handle(), Press, {120, 10});
            EXPECT_EQ(Button->RepeatTimer(), nullptr);
            EXPECT_EQ(Clicks, 0);
            ClickAt(Button->Handle(), Press);
            // After an ended press the button is back to normal: a click counts exactly as before.
            EXPECT_EQ(Clicks, OneClick);
        }
    }
}

// A menu that records where it would pop up instead of showing.
class TRecordingMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    // Records the place it was asked to pop up at and runs OnShown, which stands in for the menu's
    // modal loop.
    void Popup(int X, int Y) override
    {
        Places.push_back(TPoint{X, Y});
        if (OnShown)
            OnShown();
    }
    std::vector<TPoint> Places;
    // Runs while the menu shows, as a chosen item's handler does.
    std::function<void()> OnShown;
};

TEST_F(XcCustomButtonTest, AButtonWithAMenuClicksThenDropsItDownWithoutClosingTheForm)
{
    struct TCase {
        bool Right;
        int Indent;
        TPoint Place;  // in the button's client coordinates
    };
    // Left-aligned menus drop below the button, at (indent, height 25). A right-aligned menu
    // appears at (width 75, indent 5).
    const TCase Cases[] = {{false, 0, {0, 25}}, {false, 7, {7, 25}}, {true, 5, {75, 5}}};
    auto* Menu = New<TRecordingMenu>(Form.get());
    Button->SetDropDownMenu(Menu);
    // Gives the button a modal result so the test can check that dropping down does not apply it
    // to the form.
    Button->SetModalResult(mrOk);
    std::vector<std::string> Log;
    Button->OnClick = [&](TObject*) { Log.push_back("click"); };
    // Logs DroppingDown as the event sees it; it is true while the event runs.
    Button->OnDropDown = [&](TObject*) { Log.push_back(Button->DroppingDown() ? "drop down" : "not dropping"); };
    Form->Show();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "right " << Case.Right << " indent " << Case.Indent);
        Button->SetDropDownRight(Case.Right);
        Button->SetDropDownIndent(Case.Indent);
        Log.clear();
        Menu->Places.clear();
        Button->Click();
        // The click event runs before the drop-down event, and the menu pops up once.
        EXPECT_EQ(Log, (std::vector<std::string>{"click", "drop down"}));
        ASSERT_EQ(Menu->Places.size(), 1u);
        EXPECT_EQ(Menu->Places[0], Button->ClientToScreen(Case.Place));
        // Once Click returns, the button is no longer dropping down, its face state is back to 0,
        // and the form is still open.
        EXPECT_FALSE(Button->DroppingDown());
        EXPECT_EQ(Button->FaceState(), 0);
        EXPECT_EQ(Form->ModalResult(), mrNone);
    }

    // Without the menu the platform's click sets the form's modal result.
    Button->SetDropDownMenu(nullptr);
    Log.clear();
    // With no menu, the form does get the modal result.
    Button->Click();
    EXPECT_EQ(Log, std::vector<std::string>{"click"});
    EXPECT_EQ(Form->ModalResult(), mrOk);
}

TEST_F(XcCustomButtonTest, AMenuTakenAwayWhileDroppingDownIsNotShown)
{
    // The drop-down event may replace, remove or free the menu before it shows.
    struct TCase {
        const char* Name;
        std::function<void(TRecordingMenu*, TRecordingMenu*)> OnDropDown;
        int FirstShown;
        int SecondShown;
    };
    // -1 marks the freed menu, whose record can no longer be read.
    const TCase Cases[] = {
        {"kept", [](TRecordingMenu*, TRecordingMenu*) {}, 1, 0},
        {"replaced", [this](TRecordingMenu*, TRecordingMenu* Second) { Button->SetDropDownMenu(Second); }, 0, 1},
        {"removed", [this](TRecordingMenu*, TRecordingMenu*) { Button->SetDropDownMenu(nullptr); }, 0, 0},
        {"freed", [](TRecordingMenu* First, TRecordingMenu*) { First->Free(); }, -1, 0},
    };
    Form->Show();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto* First = New<TRecordingMenu>(Form.get());
        auto* Second = New<TRecordingMenu>(Form.get());
        Button->SetDropDownMenu(First);
        // Captures by reference the current case and this iteration's two menus.
        Button->OnDropDown = [&](TObject*) { Case.OnDropDown(First, Second); };
        Button->Click();
        if (Case.FirstShown >= 0) {
            EXPECT_EQ(First->Places.size(), static_cast<size_t>(Case.FirstShown));
        }
        EXPECT_EQ(Second->Places.size(), static_cast<size_t>(Case.SecondShown));
        EXPECT_FALSE(Button->DroppingDown());
        // Whatever the event did, the window's pushed state has been cleared.
        EXPECT_EQ(SendMessageA(Button->Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
        Button->OnDropDown = nullptr;
        Button->SetDropDownMenu(nullptr);
        // The freed menu is not freed a second time.
        if (Case.FirstShown >= 0)
            First->Free();
        Second->Free();
    }
}

TEST_F(XcCustomButtonTest, AMenuItemThatFailsLeavesTheButtonReadyForTheNextClick)
{
    auto* Menu = New<TRecordingMenu>(Form.get());
    // The throw happens inside Popup, while the button is dropping down.
    Menu->OnShown = [] { throw Exception("the chosen item failed"); };
    Button->SetDropDownMenu(Menu);
    Form->Show();
    // The exception passes out of Click, and the dropping-down and pushed states are cleared
    // anyway.
    EXPECT_THROW(Button->Click(), Exception);
    EXPECT_FALSE(Button->DroppingDown());
    EXPECT_EQ(SendMessageA(Button->Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED, 0);

    // The next click shows the menu again instead of clicking as a plain button.
    Menu->OnShown = nullptr;
    Button->SetModalResult(mrOk);
    Button->Click();
    EXPECT_EQ(Menu->Places.size(), 2u);
    EXPECT_EQ(Form->ModalResult(), mrNone);
}

// The click, the drop-down event, the item chosen from the menu and the pointer's coming and
// going are the caller's code: any of them may free the button, which is then used no more.
TEST_F(XcCustomButtonTest, AButtonFreedByItsClickItsDropDownItsMenuOrThePointerIsNotUsedAfterwards)
{
    // The order of these values matters: the pointer cases are told apart by comparing with
    // ByEnter, so they must stay last.
    enum TFreedBy : uint8_t { ByClick, ByDropDown, ByChosenItem, ByEnter, ByExit, ByPlatformEnter, ByPlatformLeave };
    const std::pair<const char*, TFreedBy> Cases[] = {{"its click", ByClick},
                                                      {"its drop-down event", ByDropDown},
                                                      {"the chosen item", ByChosenItem},
                                                      {"the pointer's coming", ByEnter},
                                                      {"the pointer's leaving", ByExit},
                                                      {"the pointer's coming, told as to every control",
                                                       ByPlatformEnter},
                                                      {"the pointer's leaving, told as to every control",
                                                       ByPlatformLeave}};
    Form->Show();
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        auto* Menu = New<TPopupMenu>(Form.get());
        auto* Item = New<TMenuItem>(Menu);
        Menu->Items()->Add(Item);
        auto* Doomed = New<TXcButton>(Form.get());
        Doomed->SetParent(Form.get());
        Doomed->SetBounds(100, 10, 75, 25);
        Doomed->SetDropDownMenu(Menu);
        // The tracker picks Item, so the menu's showing runs Item's OnClick.
        SetPopupMenuTracker([&](TPopupMenu*, TPoint) { return Item; });
        {
            // A freed button's state, left as it was, leads to what the pointer's handling
            // would write.
            const bool ByPointer = FreedBy >= ByEnter;
            const bool Entering = FreedBy == ByEnter || FreedBy == ByPlatformEnter;
            TFreedMemoryWatch Watch(ByPointer ? fmKeepContents : fmPoison);
            // Assigning through TControl* sets the base class's OnMouseEnter and OnMouseLeave, the
            // events the platform raises for every control.
            TControl* AsControl = Doomed;
            switch (FreedBy) {
            case ByClick: Doomed->OnClick = FreeingHandler(Doomed); break;
            case ByDropDown: Doomed->OnDropDown = FreeingHandler(Doomed); break;
            case ByChosenItem: Item->OnClick = FreeingHandler(Doomed); break;
            case ByEnter: Doomed->OnMouseEnter = FreeingHandler(Doomed); break;
            case ByExit: Doomed->OnMouseExit = FreeingHandler(Doomed); break;
            case ByPlatformEnter: AsControl->OnMouseEnter = FreeingHandler(Doomed); break;
            case ByPlatformLeave: AsControl->OnMouseLeave = FreeingHandler(Doomed); break;
            }
            if (ByPointer)
                Doomed->Perform(Entering ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0);
            else
                Doomed->Click();
        }
        SetPopupMenuTracker({});
        // Each handler has freed the button. The pointer is expected to be null afterwards, so the
        // handler must also clear Doomed.
        EXPECT_EQ(Doomed, nullptr);
        // The menu is freed here so that each iteration starts with a fresh menu and item.
        Menu->Free();
    }
}

// A new size runs the caller's OnResize, which may free the button: no change is reported for
// it afterwards.
TEST_F(XcCustomButtonTest, AButtonFreedByItsOnResizeIsNotUsedAfterwards)
{
    for (const bool WithWindow : {false, true}) {
        SCOPED_TRACE(WithWindow ? "with its window" : "before its window");
        auto* Doomed = New<TXcButton>(Form.get());
        Doomed->SetParent(Form.get());
        Doomed->SetBounds(100, 10, 75, 25);
        if (WithWindow)
            Doomed->HandleNeeded();
        Doomed->OnResize = FreeingHandler(Doomed);
        {
            // Kept, a freed button's state leads where the program would go.
            TFreedMemoryWatch Watch(fmKeepContents);
            // The new size runs OnResize, which frees the button inside SetBounds.
            Doomed->SetBounds(100, 10, 90, 30);
        }
        EXPECT_EQ(Doomed, nullptr);
    }
}

TEST_F(XcCustomButtonTest, EachLinkedActionLendsItsOwnPicture)
{
    // Two 16 by 16 images, each with its left half in the ink colour and its right half white,
    // added with white as the mask.
    auto* Images = New<TImageList>(Form.get());
    Images->SetSize(16, 16);
    for (TColor Ink : {clLime, clRed}) {
        TBitmap Picture;
        Picture.SetPixelFormat(pf24bit);
        Picture.SetSize(16, 16);
        Picture.Canvas()->Brush()->SetColor(clWhite);
        Picture.Canvas()->FillRect(TRect{0, 0, 16, 16});
        Picture.Canvas()->Brush()->SetColor(Ink);
        Picture.Canvas()->FillRect(TRect{0, 0, 8, 16});
        Images->AddMasked(&Picture, clWhite);
    }
    auto* List = New<TActionList>(Form.get());
    List->SetImages(Images);
    auto ActionOf = [&](int ImageIndex) {
        auto* Action = New<TAction>(Form.get());
        Action->SetActionList(List);
        Action->SetImageIndex(ImageIndex);
        return Action;
    };
    struct TCase {
        int ImageIndex;
        TColor Ink;  // clNone: no glyph
    };
    // A second pictured action after the first must not leave the button bare.
    const TCase Cases[] = {{0, clLime}, {1, clRed}, {0, clLime}, {5, clNone}, {1, clRed}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.ImageIndex);
        Button->SetAction(ActionOf(Case.ImageIndex));
        if (Case.Ink == clNone) {
            EXPECT_EQ(Button->Glyph()->Width(), 0);
            continue;
        }
        ASSERT_EQ(Button->Glyph()->Width(), 16);
        EXPECT_EQ(Button->Glyph()->Canvas()->Pixels(2, 2), Case.Ink);
        // The masked right half reads back as this value in the glyph, not as white.
        EXPECT_EQ(Button->Glyph()->Canvas()->Pixels(13, 2), TColor(0xFF00FF));
    }
}

TEST_F(XcCustomButtonTest, TheWindowIsOwnerDrawnAndMeasuredAtItsSize)
{
    // The window is created owner-drawn, which is why drawing arrives through CN_DRAWITEM.
    EXPECT_EQ(GetWindowLongA(Button->Handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    MEASUREITEMSTRUCT Measure{};
    // The button answers the measure request with its own width and height.
    Button->Perform(CN_MEASUREITEM, 0, reinterpret_cast<intptr_t>(&Measure));
    EXPECT_EQ(Measure.itemWidth, 75u);
    EXPECT_EQ(Measure.itemHeight, 25u);
}

TEST_F(XcCustomButtonTest, Defaults)
{
    // A button with no owner, freed by the deleter.
    std::unique_ptr<TXcButton, TObjectDeleter> Fresh(New<TXcButton>(nullptr));
    EXPECT_EQ(Fresh->Width(), 75);
    EXPECT_EQ(Fresh->Height(), 25);
    EXPECT_EQ(Fresh->ButtonStyle(), ubsWin40);
    EXPECT_EQ(Fresh->RepeatingDelay(), 500);
    EXPECT_EQ(Fresh->RepeatingInterval(), 100);
    EXPECT_TRUE(Fresh->HideHint());
    EXPECT_TRUE(Fresh->UseCaption());
    EXPECT_TRUE(Fresh->GetCtlXP());
    EXPECT_FALSE(Fresh->MultiLine());
    EXPECT_FALSE(Fresh->RepeatedClick());
    EXPECT_EQ(Fresh->NumGlyphs(), 1);
    EXPECT_EQ(Fresh->About(), "");
    Fresh->SetAbout("Button 1.0");
    EXPECT_EQ(Fresh->About(), "Button 1.0");
    // With UseCaption off, GetCaptionText is empty even though a caption is set.
    Fresh->SetUseCaption(false);
    Fresh->SetCaption("Today");
    EXPECT_EQ(Fresh->GetCaptionText(), "");
}

TEST_F(XcCustomButtonTest, TheButtonsPaletteIsItsGlyphs)
{
    EXPECT_EQ(Button->GetPalette(), nullptr) << "no glyph";
    for (TPixelFormat Format : {pf8bit, pf4bit, pf24bit}) {
        SCOPED_TRACE(static_cast<int>(Format));
        std::unique_ptr<TBitmap, TObjectDeleter> Glyph(New<TBitmap>());
        Glyph->SetPixelFormat(Format);
        Glyph->SetSize(16, 16);
        Button->SetGlyph(Glyph.get());
        // Only the 24-bit glyph leaves the button without a palette; in every case the palette is
        // the glyph's own.
        if (Format == pf24bit)
            EXPECT_EQ(Button->GetPalette(), nullptr);
        else
            EXPECT_NE(Button->GetPalette(), nullptr);
        EXPECT_EQ(Button->GetPalette(), Button->Glyph()->Palette());
    }
}
}
