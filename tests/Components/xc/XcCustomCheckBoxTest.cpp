/*
 * Exercises TXcCheckBox through a fixture that puts a TTestCheckBox and a second check box on an
 * unthemed form and records every OnChange state and every OnClick. Most tests drive the box by
 * sending mouse, key and CM_DIALOGCHAR messages straight to its window. Others move the real
 * pointer or press real keys through the support helpers. The tests cover the toggle order with
 * and without grayed, read-only, the box being freed inside its own events, how the glyph strip is
 * cut into cells and which cell is painted, focus frames, linked actions, auto size and the
 * defaults.
 */
#include "Components/xc/XcCustomCheckBox.h"

#include <imm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcBitmapList.h"
#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcCheckBox.h"
#include "Components/xc/XcImageList.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/ShownLook.h"

namespace {

// Lifts the protected RebuildGlyphs into public view and lets a test raise and clear csLoading, so
// it can check what SetState does while the box is loading.
class TTestCheckBox : public TXcCheckBox {
public:
    using TXcCheckBox::TXcCheckBox;
    using TXcCheckBox::RebuildGlyphs;
    // StartLoading and EndLoading must be paired: a box left in csLoading would keep storing
    // states without raising OnChange.
    void StartLoading() { IncludeState(csLoading); }
    void EndLoading() { ExcludeState(csLoading); }
};

// Each test gets a fresh form, box and second box from SetUp; TearDown frees them all through the
// form.
class XcCustomCheckBoxTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        // Themes start off in every test, so glyph strips hold the unthemed system cells; a test
        // that turns themes on affects only itself, because the next SetUp turns them off again.
        xc::LibraryApplication->SetUseThemes(false);
        // The form alone is owned by the unique_ptr; Box and Other are owned by the form, so the
        // raw pointers dangle once TearDown resets it.
        Form.reset(New<TForm>(Application));
        Form->SetBorderStyle(bsSingle);
        Form->SetBounds(40, 40, 240, 120);
        Box = New<TTestCheckBox>(Form.get());
        Box->SetParent(Form.get());
        // At 97 by 17 pixels, the point (5,5) used by the clicks lies inside the box.
        Box->SetBounds(8, 8, 97, 17);
        // The '&' makes E the accelerator; the tests send a lowercase 'e' through CM_DIALOGCHAR
        // and expect it to match.
        Box->SetCaption("&Expose to ACN");
        // Other exists only as somewhere else for the focus to go, so a case can start with the
        // box unfocused.
        Other = New<TXcCheckBox>(Form.get());
        Other->SetParent(Form.get());
        Other->SetBounds(8, 40, 97, 17);
        // Storing State() at each OnChange lets a test compare the exact sequence of states, not
        // just a count; the lambda reads Box, so it must not outlive the box.
        Box->OnChange = [this](TObject*) { Changes.push_back(Box->State()); };
        Box->OnClick = [this](TObject*) { ++Clicks; };
    }
    void TearDown() override
    {
        // The form is freed before the base fixture's TearDown, the reverse of the order in SetUp.
        Form.reset();
        XcApplicationFixture::TearDown();
    }

    // Sends both messages synchronously at (5,5) without moving the real pointer, so the click
    // reaches only the box's own message handling.
    void ClickBox()
    {
        SendMessageA(Box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageA(Box->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }

    std::unique_ptr<TForm, TObjectDeleter> Form;
    TTestCheckBox* Box = nullptr;
    TXcCheckBox* Other = nullptr;
    std::vector<TCheckBoxState> Changes;
    int Clicks = 0;
};

// The three inputs that toggle a box in the table test below.
enum class TInput { Click, Space, Accelerator };

// RestAway keeps the real pointer off the box while the form appears, and Other takes the focus so
// the box is painted without a focus look; the pointer then rests on the box at (6,8) and leaves,
// and both times the screen must match the look the box reports.
TEST_F(XcCustomCheckBoxTest, AFlatBoxShowsWhatItPaintsWhileARealPointerComesAndGoes)
{
    Box->SetFlat(true);
    RestAway();
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    Other->SetFocus();
    PumpWhatWaits();
    RestOn(Box, {6, 8});
    EXPECT_TRUE(Box->MouseInside());
    EXPECT_TRUE(ShowsItsCurrentLook(Box));
    RestAway();
    EXPECT_FALSE(Box->MouseInside());
    EXPECT_TRUE(ShowsItsCurrentLook(Box));
}

TEST_F(XcCustomCheckBoxTest, ClickSpaceAndAcceleratorToggleUnlessReadOnly)
{
    struct TCase {
        const char* Name;
        bool AllowGrayed;
        bool ReadOnly;
        TInput Input;
        std::vector<TCheckBoxState> Changes;  // after three inputs, from unchecked
        int Clicks;
    };
    // Starting from unchecked, two states alternate: checked, unchecked, checked. With grayed
    // allowed the cycle is unchecked, grayed, checked, unchecked, so three inputs give grayed,
    // checked, unchecked.
    const std::vector<TCheckBoxState> TwoStates{cbChecked, cbUnchecked, cbChecked};
    const std::vector<TCheckBoxState> ThreeStates{cbGrayed, cbChecked, cbUnchecked};
    // Read-only stops every change, but a mouse click still raises OnClick three times, while
    // Space and the accelerator raise nothing.
    const TCase Cases[] = {
        {"click", false, false, TInput::Click, TwoStates, 3},
        {"click, grayed", true, false, TInput::Click, ThreeStates, 3},
        {"click, read-only", false, true, TInput::Click, {}, 3},
        {"click, grayed, read-only", true, true, TInput::Click, {}, 3},
        {"space", false, false, TInput::Space, TwoStates, 3},
        {"space, grayed", true, false, TInput::Space, ThreeStates, 3},
        {"space, read-only", false, true, TInput::Space, {}, 0},
        {"space, grayed, read-only", true, true, TInput::Space, {}, 0},
        {"accelerator", false, false, TInput::Accelerator, TwoStates, 3},
        {"accelerator, grayed", true, false, TInput::Accelerator, ThreeStates, 3},
        {"accelerator, read-only", false, true, TInput::Accelerator, {}, 0},
        {"accelerator, grayed, read-only", true, true, TInput::Accelerator, {}, 0},
    };
    Form->Show();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The reset comes before Changes is cleared, so its own OnChange is not counted; focusing
        // Other makes each case start with the box unfocused.
        Box->SetState(cbUnchecked);
        Other->SetFocus();
        Box->SetAllowGrayed(Case.AllowGrayed);
        Box->SetReadOnly(Case.ReadOnly);
        Changes.clear();
        Clicks = 0;
        for (int I = 0; I < 3; ++I) {
            switch (Case.Input) {
            case TInput::Click: ClickBox(); break;
            case TInput::Space:
                Box->SetFocus();
                SendMessageA(Box->Handle(), WM_KEYDOWN, VK_SPACE, 0);
                break;
            case TInput::Accelerator: {
                // CM_DIALOGCHAR answers 1 when the box takes the accelerator and 0 when read-only
                // refuses it.
                const LRESULT Answer = Box->Perform(CM_DIALOGCHAR, 'e', 0);
                EXPECT_EQ(Answer, Case.ReadOnly ? 0 : 1);
                break;
            }
            }
        }
        EXPECT_EQ(Changes, Case.Changes);
        EXPECT_EQ(Clicks, Case.Clicks);
        // A click focuses the box before it counts; the accelerator focuses what it toggles.
        EXPECT_EQ(Box->Focused(), Case.Input != TInput::Accelerator || !Case.ReadOnly);
    }
}

// The click (by the mouse, Space or the accelerator) and the events of the release and the
// key are the caller's code: any of them may free the box, which is then touched no more.
TEST_F(XcCustomCheckBoxTest, ABoxFreedByItsClickOrItsEventsIsNotUsedAfterwards)
{
    // ByRelease and ByKey free the box from OnMouseUp and OnKeyDown; the other three free it from
    // OnClick.
    enum TFreedBy : uint8_t { ByClick, BySpace, ByAccelerator, ByRelease, ByKey };
    const std::pair<const char*, TFreedBy> Cases[] = {{"a click", ByClick},
                                                      {"a click by Space", BySpace},
                                                      {"a click by the accelerator", ByAccelerator},
                                                      {"the release's event", ByRelease},
                                                      {"the key's event", ByKey}};
    Form->Show();
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        // A new box is made for each case because every case is expected to free it.
        auto* Doomed = New<TTestCheckBox>(Form.get());
        Doomed->SetParent(Form.get());
        Doomed->SetBounds(120, 8, 97, 17);
        Doomed->SetCaption("&Merge");
        Doomed->SetFocus();
        // The handle is kept before any input because Doomed is expected to be null after the
        // free.
        HWND Wnd = Doomed->Handle();
        {
            // All the input that may free the box runs inside the watch's scope, which ends before
            // the pointer is checked.
            TFreedMemoryWatch Watch;
            switch (FreedBy) {
            case ByRelease: Doomed->OnMouseUp = FreeingHandler(Doomed); break;
            case ByKey: Doomed->OnKeyDown = FreeingHandler(Doomed); break;
            default: Doomed->OnClick = FreeingHandler(Doomed); break;
            }
            switch (FreedBy) {
            case BySpace:
            case ByKey: SendMessageA(Wnd, WM_KEYDOWN, VK_SPACE, 0); break;
            // 'm' matches the "&Merge" caption, so the accelerator clicks this box.
            case ByAccelerator: Doomed->Perform(CM_DIALOGCHAR, 'm', 0); break;
            default:
                SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
                SendMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
            }
        }
        // The freeing handler is expected to have set Doomed to null when it freed the box.
        EXPECT_EQ(Doomed, nullptr);
    }
}

// A new size runs the caller's OnResize, which may free the box: it is not painted afterwards.
TEST_F(XcCustomCheckBoxTest, ABoxFreedByItsOnResizeIsNotUsedAfterwards)
{
    Form->Show();
    // Each run frees the box under both modes of the watch, once with the freed contents spoiled
    // and once with them kept.
    for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
        SCOPED_TRACE(Mode == fmPoison ? "freed contents spoiled" : "freed contents kept");
        auto* Doomed = New<TTestCheckBox>(Form.get());
        Doomed->SetParent(Form.get());
        Doomed->SetBounds(120, 8, 97, 17);
        // The handle is created first, so the new bounds reach a live window that could be painted
        // after OnResize.
        Doomed->HandleNeeded();
        Doomed->OnResize = FreeingHandler(Doomed);
        {
            TFreedMemoryWatch Watch(Mode);
            // Growing from 97 by 17 to 110 by 21 is a real change of size, so OnResize runs and
            // frees the box.
            Doomed->SetBounds(120, 8, 110, 21);
        }
        EXPECT_EQ(Doomed, nullptr);
    }
}

// The focus coming or going, by Tab or by a click, runs the caller's OnEnter or OnExit: one
// that frees the box, or its form with it, is called once, and the box is touched no more (no
// focus look painted).
TEST_F(XcCustomCheckBoxTest, ABoxFreedAsTheFocusComesOrGoesIsNotUsedAfterwards)
{
    struct TCase {
        const char* Name;
        bool Entering;
        bool ByClick;
    };
    const TCase Cases[] = {
        {"OnEnter as Tab brings the focus", true, false},
        {"OnEnter as a click on the box brings the focus", true, true},
        {"OnExit as Tab takes the focus on", false, false},
        {"OnExit as a click on another control takes the focus", false, true},
    };
    // Four ways the focus can move, each run with and without the handler also freeing the form:
    // eight runs, each with its own form.
    for (const TCase& C : Cases)
        for (const bool WithForm : {false, true}) {
            SCOPED_TRACE(testing::Message() << C.Name << (WithForm ? ", with its form" : ""));
            // A fresh form is made for each run because the handler may free it; FreeAndNil closes
            // the run.
            TForm* Owner = MakeForm(240, 80);
            auto* Before = ::Place<TXcCheckBox>(Owner, 8, 8, 97, 17, "Before");
            auto* Doomed = ::Place<TXcCheckBox>(Owner, 8, 32, 97, 17, "Doomed");
            auto* After = ::Place<TXcCheckBox>(Owner, 8, 56, 97, 17, "After");
            Owner->Show();
            ASSERT_TRUE(BringToFront(Owner->Handle()));
            // For OnEnter the focus starts on Before, so Tab or a click moves it onto Doomed; for
            // OnExit it starts on Doomed, so Tab or a click on After moves it off.
            if (C.Entering)
                Before->SetFocus();
            else
                Doomed->SetFocus();
            Pump();
            HWND Clicked = C.Entering ? Doomed->Handle() : After->Handle();
            int Calls = 0;
            const auto Handler = CountedFreeingHandler(Calls, Doomed, Owner, WithForm);
            {
                TFreedMemoryWatch Watch;
                (C.Entering ? Doomed->OnEnter : Doomed->OnExit) = Handler;
                if (C.ByClick)
                    ClickAt(Clicked, {5, 5});
                else
                    PressKey(VK_TAB);
                Pump();
            }
            // Exactly one call shows that freeing the box does not make the focus change run the
            // handler again.
            EXPECT_EQ(Calls, 1);
            EXPECT_EQ(Doomed, nullptr);
            FreeAndNil(Owner);
        }
}

// A new state is announced at once by OnChange, before a click goes on to tell the parent and
// run OnClick: one that frees the box, or its form with it, is called once, and the box is
// touched no more.
TEST_F(XcCustomCheckBoxTest, ABoxFreedByTheChangeOfItsStateIsNotUsedAfterwards)
{
    // A click, a real Space press and SetChecked in code all reach OnChange; the first two go on
    // to tell the parent and run OnClick.
    const struct {
        const char* Name;
        std::function<void(TXcCheckBox*)> Change;
    } Cases[]{
        {"a click",
         [](TXcCheckBox* B) {
             ClickAt(B->Handle(), {5, 5});
         }},
        {"Space", [](TXcCheckBox*) { PressKey(VK_SPACE); }},
        {"Checked set in code", [](TXcCheckBox* B) { B->SetChecked(true); }},
    };
    for (const auto& C : Cases)
        for (const bool WithForm : {false, true}) {
            SCOPED_TRACE(testing::Message() << C.Name << (WithForm ? ", with its form" : ""));
            TForm* Owner = MakeForm(240, 80);
            auto* Doomed = ::Place<TXcCheckBox>(Owner, 8, 8, 97, 17, "Doomed");
            Owner->Show();
            ASSERT_TRUE(BringToFront(Owner->Handle()));
            Doomed->SetFocus();
            Pump();
            int Calls = 0;
            {
                TFreedMemoryWatch Watch;
                Doomed->OnChange = CountedFreeingHandler(Calls, Doomed, Owner, WithForm);
                // Pump delivers whatever the change left queued, so anything that would touch the
                // freed box runs while the watch is still active.
                C.Change(Doomed);
                Pump();
            }
            EXPECT_EQ(Calls, 1);
            EXPECT_EQ(Doomed, nullptr);
            FreeAndNil(Owner);
        }
}

TEST_F(XcCustomCheckBoxTest, AQuickSecondClickTogglesTheBoxAgain)
{
    struct TCase {
        bool AllowGrayed;
        std::vector<TCheckBoxState> Changes;
    };
    // Two quick clicks from unchecked give checked, then unchecked; with grayed allowed they give
    // grayed, then checked.
    const TCase Cases[] = {{false, {cbChecked, cbUnchecked}}, {true, {cbGrayed, cbChecked}}};
    Form->Show();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.AllowGrayed ? "grayed allowed" : "two states");
        Box->SetState(cbUnchecked);
        Box->SetAllowGrayed(Case.AllowGrayed);
        Box->SetFocus();
        Changes.clear();
        Clicks = 0;
        // The system's messages for two quick clicks on a window that asks for double clicks.
        for (UINT Press : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}) {
            SendMessageA(Box->Handle(), Press, MK_LBUTTON, MAKELPARAM(5, 5));
            SendMessageA(Box->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        }
        EXPECT_EQ(Changes, Case.Changes);
        // The double-click message counts as a second full click, so OnClick runs twice.
        EXPECT_EQ(Clicks, 2);
    }
}

TEST_F(XcCustomCheckBoxTest, HoldingSpaceTogglesTheBoxOnce)
{
    // Bit 30 of a WM_KEYDOWN lParam marks the key as already down, and the low word is the repeat
    // count of 1.
    constexpr LPARAM Repeated = LPARAM{1} << 30;  // the key was down before this message
    Form->Show();
    Box->SetFocus();
    SendMessageA(Box->Handle(), WM_KEYDOWN, VK_SPACE, 1);
    for (int I = 0; I < 4; ++I)
        SendMessageA(Box->Handle(), WM_KEYDOWN, VK_SPACE, Repeated | 1);
    // 0xC0000001 is the usual key-up lParam: the transition and previous-state bits set, with a
    // repeat count of 1.
    SendMessageA(Box->Handle(), WM_KEYUP, VK_SPACE, 0xC0000001);
    // Only the first press toggles; the four auto-repeats and the release add no further state.
    EXPECT_EQ(Changes, std::vector<TCheckBoxState>{cbChecked});
}

TEST_F(XcCustomCheckBoxTest, APressThatEndsWithoutItsReleaseLeavesTheBoxUnpressed)
{
    struct TCase {
        const char* Name;
        std::function<void()> PressAndLose;
    };
    // Press sends a button message at (5,5) with wParam 0, which is enough for the box to treat it
    // as a press.
    auto Press = [this](UINT Msg) { SendMessageA(Box->Handle(), Msg, 0, MAKELPARAM(5, 5)); };
    const TCase Cases[] = {
        {"cancel mode",
         [&] {
             Press(WM_LBUTTONDOWN);
             SendMessageA(Box->Handle(), WM_CANCELMODE, 0, 0);
         }},
        {"capture taken",
         [&] {
             Press(WM_LBUTTONDOWN);
             SetCapture(Other->Handle());
         }},
        {"focus moved",
         [&] {
             Press(WM_LBUTTONDOWN);
             Other->SetFocus();
         }},
        {"right button released elsewhere",
         [&] {
             Press(WM_RBUTTONDOWN);
             // (150,80) on the form lies outside the box, which spans x 8 to 105, so the
             // right-button release ends away from it.
             SendMessageA(Form->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(150, 80));
         }},
    };
    Form->Show();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Box->SetFocus();
        Changes.clear();
        Case.PressAndLose();
        EXPECT_FALSE(Box->Pressed());
        // Both the pressed flag and the pressed look must be cleared, or the box would stay drawn
        // as pressed.
        EXPECT_FALSE(Box->GetPressedState());
        // A release that comes later belongs to no press of the box.
        Press(WM_LBUTTONUP);
        EXPECT_TRUE(Changes.empty());
        // Drops the capture the "capture taken" case gave to Other, so it cannot catch the next
        // case's messages.
        ReleaseCapture();
    }
}

// With the real pointer: a press that another window's capture, a slide off the box or a
// focus change ended toggles nothing and leaves the box unpressed; the next click toggles.
TEST_F(XcCustomCheckBoxTest, APressEndedWithoutItsReleaseByTheRealPointerTogglesNothing)
{
    Form->Show();
    const POINT Press{5, 5};
    TSecondWindow Second;
    // Each way a press can end is tried in turn, with the real pointer and a second window.
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Changes.clear();
        // The release point is 20 pixels right of the box and 60 down, off the box in every case.
        Second.PressAndEnd(How, Box->Handle(), Press, {Box->Width() + 20, 60});
        EXPECT_TRUE(Changes.empty());
        EXPECT_FALSE(Box->Pressed());
        // A clean click afterwards must toggle exactly once, so the lost press left no state that
        // swallows or doubles the next click.
        ClickAt(Box->Handle(), Press);
        EXPECT_EQ(Changes.size(), 1u);
    }
}

TEST_F(XcCustomCheckBoxTest, AGlyphFocusFrameShowsThemedAndUnthemed)
{
    // Repaints the box and reads back every client pixel, so two pictures can be compared pixel by
    // pixel.
    auto Picture = [this] {
        Box->Repaint();
        std::vector<COLORREF> Pixels;
        HDC DC = GetDC(Box->Handle());
        for (int Y = 0; Y < Box->Height(); ++Y)
            for (int X = 0; X < Box->Width(); ++X)
                Pixels.push_back(GetPixel(DC, X, Y));
        ReleaseDC(Box->Handle(), DC);
        return Pixels;
    };
    Form->Show();
    for (bool Themed : {false, true}) {
        SCOPED_TRACE(Themed ? "themed" : "unthemed");
        xc::LibraryApplication->SetUseThemes(Themed);
        // The theme message makes the box pick up the new setting before IsThemed is checked.
        Box->Perform(CM_XcTHEMECHANGED, 0, 0);
        ASSERT_EQ(Box->IsThemed(), Themed);
        Box->SetFocus();
        Box->SetFocusStyle(TXcGlyphTextFocusStyle::fcNone);
        const std::vector<COLORREF> Unframed = Picture();
        Box->SetFocusStyle(TXcGlyphTextFocusStyle::fcGlyph);
        const std::vector<COLORREF> Framed = Picture();
        ASSERT_EQ(Framed.size(), Unframed.size());
        int Differing = 0;
        for (size_t I = 0; I < Framed.size(); ++I)
            Differing += Framed[I] != Unframed[I] ? 1 : 0;
        // Any pixel that differs is enough: the glyph frame must draw something both with and
        // without themes.
        EXPECT_GT(Differing, 0);
    }
}

TEST_F(XcCustomCheckBoxTest, AnotherKeyOrCharacterLeavesTheBoxAlone)
{
    Form->Show();
    Box->SetFocus();
    // Enter is not a toggle key, and 'x' is not the caption's accelerator, so CM_DIALOGCHAR
    // returns 0.
    SendMessageA(Box->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(Box->Perform(CM_DIALOGCHAR, 'x', 0), 0);
    EXPECT_TRUE(Changes.empty());
    EXPECT_EQ(Box->State(), cbUnchecked);
}

TEST_F(XcCustomCheckBoxTest, GlyphCellFollowsStateEnabledFlatAndHot)
{
    struct TCase {
        TCheckBoxState State;
        bool Enabled;
        bool Flat;
        bool Hot;
        int Cell;
    };
    // The cell is the state times 2, plus 1 when disabled, plus 6 when flat: a disabled, grayed,
    // flat box is 4 + 1 + 6 = 11. A hot flat box shows its non-flat cell (0, 4), and being hot
    // changes nothing on a non-flat box.
    const TCase Cases[] = {
        {cbUnchecked, true, false, false, 0},  {cbUnchecked, false, false, false, 1},
        {cbChecked, true, false, false, 2},    {cbChecked, false, false, false, 3},
        {cbGrayed, true, false, false, 4},     {cbGrayed, false, false, false, 5},
        {cbChecked, true, false, true, 2},     {cbUnchecked, true, true, false, 6},
        {cbChecked, true, true, false, 8},     {cbGrayed, false, true, false, 11},
        {cbUnchecked, true, true, true, 0},    {cbGrayed, true, true, true, 4},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(Case.State) << " enabled " << Case.Enabled << " flat "
                                        << Case.Flat << " hot " << Case.Hot);
        Box->SetState(Case.State);
        Box->SetEnabled(Case.Enabled);
        Box->SetFlat(Case.Flat);
        // CM_MOUSEENTER and CM_MOUSELEAVE set the hot state directly, without a real pointer.
        Box->Perform(Case.Hot ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0);
        // The form is never shown here, so the box is never focused and focus cannot change the
        // cell.
        EXPECT_FALSE(Box->Focused());
        EXPECT_EQ(Box->GlyphIndex(), Case.Cell);
    }
}

// The pixels of one Size x Size frame-control check box drawn with Looks over the strip's
// background colour.
std::vector<TColor> SystemCheckCell(int Size, UINT Looks)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Cell(New<TBitmap>());
    Cell->SetSize(Size, Size);
    // 32896 is the same value the box reports as its default GlyphTransparentColor, so the
    // reference cell sits on the same background as the strip.
    Cell->Canvas()->Brush()->SetColor(32896);
    Cell->Canvas()->FillRect(TRect{0, 0, Size, Size});
    RECT R{0, 0, Size, Size};
    // DrawFrameControl draws the system's own check box, the reference the strip cells must match
    // pixel for pixel.
    DrawFrameControl(Cell->Canvas()->Handle(), &R, DFC_BUTTON, DFCS_BUTTONCHECK | Looks);
    std::vector<TColor> Pixels;
    for (int Y = 0; Y < Size; ++Y)
        for (int X = 0; X < Size; ++X)
            Pixels.push_back(Cell->Canvas()->Pixels(X, Y));
    return Pixels;
}

std::vector<TColor> StripCell(TBitmap* Strip, int Size, int Cell)
{
    std::vector<TColor> Pixels;
    for (int Y = 0; Y < Size; ++Y)
        for (int X = 0; X < Size; ++X)
            Pixels.push_back(Strip->Canvas()->Pixels(Cell * Size + X, Y));
    return Pixels;
}

TEST_F(XcCustomCheckBoxTest, AnImageListStripHasGlyphNumberStatesAndClampsTheState)
{
    // Two states (unchecked, checked), each enabled and disabled, then the flat set.
    std::unique_ptr<TXcImageList, TObjectDeleter> List(New<TXcImageList>(nullptr));
    List->AddItem(New<TXcImageListItem>(nullptr, 80, 10));
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(80, 10);
    Picture->Canvas()->Brush()->SetColor(clLime);
    Picture->Canvas()->FillRect(TRect{0, 0, 80, 10});
    List->Strips(0)->AddImage(Picture.get(), nullptr);
    // Keeping the glyphs after paint lets Glyphs() stay non-null, so the strip can be inspected;
    // the default frees them.
    Box->SetFreeGlyphsAfterPaint(false);
    // With two states there is no grayed cell, so grayed is clamped to the checked cell.
    Box->SetGlyphNumber(2);
    Box->SetImageList(List.get());
    EXPECT_FALSE(Box->ImageMissing());
    ASSERT_NE(Box->Glyphs(), nullptr);
    EXPECT_EQ(Box->Glyphs()->Width(), 80);
    // 80 pixels over the four non-flat cells, two states each enabled and disabled, gives 20 per
    // cell.
    EXPECT_EQ(Box->GlyphCellWidth(), 20);
    EXPECT_EQ(Box->GlyphCellHeight(), 10);

    struct TCase {
        TCheckBoxState State;
        bool Enabled;
        bool Flat;
        int Cell;
    };
    // Grayed takes checked's cells, 2 when enabled and 3 when disabled; flat still adds 6, so a
    // flat grayed box is 2 + 6 = 8 and a disabled flat unchecked one is 0 + 1 + 6 = 7.
    const TCase Cases[] = {
        {cbUnchecked, true, false, 0}, {cbChecked, true, false, 2}, {cbGrayed, true, false, 2},
        {cbGrayed, false, false, 3},   {cbGrayed, true, true, 8},   {cbUnchecked, false, true, 7},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(Case.State) << " enabled " << Case.Enabled << " flat "
                                        << Case.Flat);
        Box->SetState(Case.State);
        Box->SetEnabled(Case.Enabled);
        Box->SetFlat(Case.Flat);
        EXPECT_EQ(Box->GlyphIndex(), Case.Cell);
    }
    // The flat set halves the cells.
    Box->RebuildGlyphs();
    EXPECT_EQ(Box->GlyphCellWidth(), 10);
    // The list is freed when the test ends, while the box lives until TearDown, so it is detached
    // first.
    Box->SetImageList(nullptr);
}

TEST_F(XcCustomCheckBoxTest, SwitchingFlatKeepsTheGlyphCellsWhole)
{
    // A picture of two states, enabled and disabled, 21 pixels each, then the flat set.
    std::unique_ptr<TXcImageList, TObjectDeleter> List(New<TXcImageList>(nullptr));
    List->AddItem(New<TXcImageListItem>(nullptr, 84, 10));
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(84, 10);
    List->Strips(0)->AddImage(Picture.get(), nullptr);
    struct TCase {
        const char* Name;
        TXcImageList* Images;
        int Cell, FlatCell;
        int Strip, FlatStrip;
    };
    // System glyphs keep 13-pixel cells: 6 cells make 78 pixels and the 12 flat cells make 156.
    // The 84-pixel picture gives 4 cells of 21 pixels, or 8 flat cells of 10 (84 / 8 rounded
    // down), while the strip stays 84 wide.
    const TCase Cases[] = {
        {"system glyphs", nullptr, 13, 13, 78, 156},
        {"image list", List.get(), 21, 10, 84, 84},
    };
    Box->SetFreeGlyphsAfterPaint(false);
    Box->SetGlyphNumber(2);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Box->SetImageList(Case.Images);
        // Going back from flat to not flat must restore the first layout, not keep the flat one.
        for (bool Flat : {false, true, false}) {
            Box->SetFlat(Flat);
            ASSERT_NE(Box->Glyphs(), nullptr);
            EXPECT_EQ(Box->GlyphCellWidth(), Flat ? Case.FlatCell : Case.Cell);
            EXPECT_EQ(Box->Glyphs()->Width(), Flat ? Case.FlatStrip : Case.Strip);
        }
    }
    Box->SetImageList(nullptr);
}

TEST_F(XcCustomCheckBoxTest, UnthemedStripHoldsTheSystemCellsOfEachState)
{
    struct TCase {
        uint8_t Size;
        bool Flat;
        bool GlyphFlat;
        int Cells;
    };
    // 13 pixels not flat gives 6 cells and 12 when flat; at 16 pixels with GlyphFlat there are 6
    // cells drawn with DFCS_FLAT.
    const TCase Cases[] = {{13, false, false, 6}, {13, true, false, 12}, {16, false, true, 6}};
    // Unchecked, checked and grayed, each enabled and then disabled.
    const UINT Looks[6] = {
        0,
        DFCS_INACTIVE,
        DFCS_CHECKED,
        DFCS_CHECKED | DFCS_INACTIVE,
        DFCS_BUTTON3STATE | DFCS_CHECKED,
        DFCS_BUTTON3STATE | DFCS_CHECKED | DFCS_INACTIVE,
    };
    Box->SetFreeGlyphsAfterPaint(false);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "size " << int(Case.Size) << " flat " << Case.Flat << " glyph flat "
                                        << Case.GlyphFlat);
        Box->SetGlyphSize(Case.Size);
        Box->SetFlat(Case.Flat);
        Box->SetGlyphFlat(Case.GlyphFlat);
        // Rebuilds the strip at once, so the new size and flat settings show in Glyphs() without a
        // paint.
        Box->RebuildGlyphs();
        TBitmap* Strip = Box->Glyphs();
        ASSERT_NE(Strip, nullptr);
        EXPECT_EQ(Strip->Width(), Case.Size * Case.Cells);
        EXPECT_EQ(Strip->Height(), Case.Size);
        EXPECT_EQ(Box->GlyphCellWidth(), Case.Size);
        EXPECT_EQ(Box->GlyphCellHeight(), Case.Size);
        for (int Cell = 0; Cell < Case.Cells; ++Cell)
            EXPECT_EQ(StripCell(Strip, Case.Size, Cell),
                      SystemCheckCell(Case.Size, Looks[Cell % 6] | (Case.GlyphFlat ? DFCS_FLAT : 0)))
                << "cell " << Cell;
    }
}

TEST_F(XcCustomCheckBoxTest, PaintedGlyphIsTheCellOfTheState)
{
    Form->Show();
    Box->SetFreeGlyphsAfterPaint(false);
    for (TCheckBoxState State : {cbUnchecked, cbChecked, cbGrayed}) {
        SCOPED_TRACE(int(State));
        Box->SetState(State);
        Box->Repaint();
        TBitmap* Strip = Box->Glyphs();
        ASSERT_NE(Strip, nullptr);
        // GlyphRect must be 13 by 13, the default glyph size, for the pixel loop below to cover it
        // exactly.
        const TRect G = Box->GlyphRect();
        ASSERT_EQ(G.Width(), 13);
        ASSERT_EQ(G.Height(), 13);
        const int Cell = Box->GlyphIndex();
        HDC DC = GetDC(Box->Handle());
        for (int Y = 0; Y < 13; ++Y)
            for (int X = 0; X < 13; ++X)
                ASSERT_EQ(GetPixel(DC, G.Left + X, G.Top + Y),
                          static_cast<COLORREF>(Strip->Canvas()->Pixels(Cell * 13 + X, Y)))
                    << X << "," << Y;
        ReleaseDC(Box->Handle(), DC);
    }
}

TEST_F(XcCustomCheckBoxTest, TheFocusFrameFollowsTheFocusStyleAndColour)
{
    struct TCase {
        const char* Name;
        TXcGlyphTextFocusStyle Style;
        bool UseFocusColor;
        bool UseBitmap;
        bool Focused;
        bool Red;            // any pixel in the focus colour
        bool RedLeftColumn;  // the frame runs along the control's left edge
    };
    using enum TXcGlyphTextFocusStyle;
    // Only a frame drawn in the focus colour shows red; fcControl draws it around the whole
    // control, so it reaches column 0. Not using the focus colour draws the system rectangle
    // instead, and an unfocused box draws no frame.
    const TCase Cases[] = {
        {"text", fcText, true, false, true, true, false},
        {"text, off-screen", fcText, true, true, true, true, false},
        {"glyph", fcGlyph, true, false, true, true, false},
        {"control", fcControl, true, false, true, true, true},
        {"control, off-screen", fcControl, true, true, true, true, true},
        {"none", fcNone, true, false, true, false, false},
        {"system rectangle", fcText, false, false, true, false, false},
        {"not focused", fcControl, true, false, false, false, false},
    };
    Form->Show();
    Box->SetFocusColor(clRed);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Box->SetFocusStyle(Case.Style);
        Box->SetUseFocusColor(Case.UseFocusColor);
        Box->SetUseBitmap(Case.UseBitmap);
        if (Case.Focused)
            Box->SetFocus();
        else
            Other->SetFocus();
        ASSERT_EQ(Box->Focused(), Case.Focused);
        Box->Repaint();
        bool Red = false;
        bool RedLeftColumn = false;
        HDC DC = GetDC(Box->Handle());
        for (int Y = 0; Y < Box->Height(); ++Y)
            for (int X = 0; X < Box->Width(); ++X)
                if (GetPixel(DC, X, Y) == RGB(255, 0, 0)) {
                    Red = true;
                    RedLeftColumn = RedLeftColumn || X == 0;
                }
        ReleaseDC(Box->Handle(), DC);
        EXPECT_EQ(Red, Case.Red);
        EXPECT_EQ(RedLeftColumn, Case.RedLeftColumn);
    }
}

TEST_F(XcCustomCheckBoxTest, CheckedAndStateChangesNotifyOnlyWhenTheyChange)
{
    // The box starts unchecked, so unchecking it again raises nothing, and checking it twice
    // raises only one OnChange.
    Box->SetChecked(false);
    EXPECT_TRUE(Changes.empty());
    Box->SetChecked(true);
    Box->SetChecked(true);
    EXPECT_EQ(Changes, std::vector<TCheckBoxState>{cbChecked});
    EXPECT_TRUE(Box->Checked());

    // While loading a state is stored without telling anyone.
    Box->StartLoading();
    Box->SetState(cbGrayed);
    Box->EndLoading();
    EXPECT_EQ(Box->State(), cbGrayed);
    EXPECT_EQ(Changes, std::vector<TCheckBoxState>{cbChecked});
    // Grayed is not checked, so Checked() reads false even though the state was stored.
    EXPECT_FALSE(Box->Checked());
}

TEST_F(XcCustomCheckBoxTest, GlyphNumberZeroIsOne)
{
    // A glyph number of zero is stored as 1.
    Box->SetGlyphNumber(0);
    EXPECT_EQ(Box->GlyphNumber(), 1);
    Box->SetGlyphNumber(2);
    EXPECT_EQ(Box->GlyphNumber(), 2);
}

TEST_F(XcCustomCheckBoxTest, EveryWayOfTogglingKeepsAnAutoCheckActionInStep)
{
    auto* Action = New<TAction>(Form.get());
    // The action carries the box's caption, so the accelerator case still finds 'e'.
    Action->SetCaption(Box->Caption());
    Action->SetAutoCheck(true);
    int Executed = 0;
    Action->OnExecute = [&Executed](TObject*) { ++Executed; };
    Box->SetAction(Action);
    Form->Show();
    const std::pair<const char*, std::function<void()>> Inputs[] = {
        {"click", [this] { ClickBox(); }},
        {"space",
         [this] {
             Box->SetFocus();
             SendMessageA(Box->Handle(), WM_KEYDOWN, VK_SPACE, 0);
         }},
        {"accelerator", [this] { Box->Perform(CM_DIALOGCHAR, 'e', 0); }},
    };
    for (const auto& [Name, Toggle] : Inputs) {
        SCOPED_TRACE(Name);
        Executed = 0;
        // Before is read again each time, because the inputs keep toggling one box and the state
        // carries over between them.
        const bool Before = Box->Checked();
        Toggle();
        EXPECT_NE(Box->Checked(), Before);
        EXPECT_EQ(Action->Checked(), Box->Checked());
        // Every input must run OnExecute exactly once while the auto-check action follows the box.
        EXPECT_EQ(Executed, 1);
    }
}

TEST_F(XcCustomCheckBoxTest, ActionCheckedMovesTheBoxWithoutAClick)
{
    auto* Action = New<TAction>(Form.get());
    Box->SetAction(Action);
    Action->SetChecked(true);
    EXPECT_TRUE(Box->Checked());
    Action->SetChecked(false);
    EXPECT_FALSE(Box->Checked());
    // Each Checked set on the action raises OnChange on the box, but none raises OnClick.
    EXPECT_EQ(Changes, (std::vector<TCheckBoxState>{cbChecked, cbUnchecked}));
    EXPECT_EQ(Clicks, 0);
    // Moving the box from the action must not leave its clicks disabled.
    EXPECT_FALSE(Box->ClicksDisabled());
}

TEST_F(XcCustomCheckBoxTest, AutoSizeFollowsTheMeasuredCaptionAndKeepsTheAlignment)
{
    // Six pixels a character, ten high, whatever the machine's fonts.
    auto Saved = CaptionTextMeasure;
    // A fixed measure of 6 by 10 pixels a character makes the sizes exact; the saved measure is
    // put back at the end, since CaptionTextMeasure is shared.
    CaptionTextMeasure = [](TFont*, const std::string& Text, TRect& R, uint32_t, int) {
        R = Bounds(R.Left, R.Top, 6 * static_cast<int>(Text.size()), 10);
    };
    int Changes = 0;
    Box->Alignment()->SetAlignment(agTopRight);
    // The wrapper counts each alignment change and then calls the handler it replaced, captured as
    // Hook, so the box still hears of the change.
    Box->Alignment()->OnChange = [&, Hook = Box->Alignment()->OnChange](TObject* Sender) {
        ++Changes;
        Hook(Sender);
    };
    Box->SetCaption("AB");
    Box->SetAutoSize(true);
    const int ShortWidth = Box->Width();
    const int ShortHeight = Box->Height();
    // A new caption is measured at the next size adjustment.
    Box->SetCaption("ABCDEF");
    Box->SetAutoSize(false);
    // Turning AutoSize off and on again forces a new size adjustment, which measures the new
    // caption.
    Box->SetAutoSize(true);
    // "ABCDEF" has four characters more than "AB", so at 6 pixels each the box grows by 24.
    EXPECT_EQ(Box->Width() - ShortWidth, 24);
    EXPECT_EQ(Box->Height(), ShortHeight);
    // The height stays at least the 13-pixel glyph size even though the measured text is 10 high.
    EXPECT_GE(ShortHeight, Box->GlyphSize());
    EXPECT_EQ(Box->Alignment()->Alignment(), agTopRight);
    // Auto size must neither reset agTopRight nor raise the alignment's OnChange.
    EXPECT_EQ(Changes, 0);
    CaptionTextMeasure = Saved;
}

TEST_F(XcCustomCheckBoxTest, DefaultsOfTheBox)
{
    // The fresh box is owned by the form but has no parent, so these are construction defaults,
    // untouched by any window.
    auto* Fresh = New<TXcCheckBox>(Form.get());
    EXPECT_EQ(Fresh->Width(), 105);
    EXPECT_EQ(Fresh->Height(), 17);
    EXPECT_TRUE(Fresh->TabStop());
    EXPECT_TRUE(Fresh->ParentColor());
    EXPECT_EQ(Fresh->Alignment()->Spacing(), 4);
    EXPECT_EQ(Fresh->GlyphSize(), 13);
    EXPECT_EQ(Fresh->GlyphNumber(), 3);
    EXPECT_EQ(Fresh->ThemeGlyphCount(), 3);
    EXPECT_EQ(Fresh->GlyphTransparentColor(), 32896);
    EXPECT_EQ(Fresh->FocusColor(), 8421504);
    EXPECT_EQ(Fresh->FocusStyle(), TXcGlyphTextFocusStyle::fcText);
    EXPECT_TRUE(Fresh->FreeGlyphsAfterPaint());
    EXPECT_FALSE(Fresh->ReadOnly());
    EXPECT_FALSE(Fresh->AllowGrayed());
    EXPECT_EQ(Fresh->State(), cbUnchecked);
    EXPECT_EQ(Fresh->ImeMode(), imDisable);
}

TEST_F(XcCustomCheckBoxTest, AFocusedBoxHasNoInputMethod)
{
    Form->Show();
    Box->SetFocus();
    ASSERT_TRUE(Box->Focused());
    // With ImeMode imDisable, the focused box's window has no input method context.
    EXPECT_EQ(ImmGetContext(Box->Handle()), nullptr);
}

TEST_F(XcCustomCheckBoxTest, ThePaletteIsTheImageListsWhileTheBoxHasItsPicture)
{
    EXPECT_EQ(Box->GetPalette(), nullptr) << "no image list";
    std::unique_ptr<TXcBitmapList, TObjectDeleter> Pictures(New<TXcBitmapList>(nullptr));
    // The list's only item is added without a picture; its bitmap is then given an 8-bit format
    // and a size, which gives it a palette.
    TBitmap* Picture = Pictures->GetListItem(Pictures->AddItem(nullptr))->GetBitmap();
    Picture->SetPixelFormat(pf8bit);
    Picture->SetSize(80, 10);
    Box->SetImageList(Pictures.get());
    ASSERT_FALSE(Box->ImageMissing());
    ASSERT_NE(Picture->Palette(), nullptr);
    EXPECT_EQ(Box->GetPalette(), Picture->Palette());
    // Index 3 is past the single item, so the image goes missing and the palette goes with it.
    Box->SetListIndex(3);
    EXPECT_TRUE(Box->ImageMissing());
    EXPECT_EQ(Box->GetPalette(), nullptr);
    // Detached before Pictures frees the list at the end of the test, since the box outlives it.
    Box->SetImageList(nullptr);
}
}
