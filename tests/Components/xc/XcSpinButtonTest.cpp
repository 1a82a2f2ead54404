/*
 * Checks the spin button control through a fixture form. Mouse messages decide which of its up,
 * down, left or right handlers run, and the Clicks string records them in order. A press also
 * starts a repeat timer, which the tests tick by hand to check the first delay, the later
 * interval, and the stop on release, on a lost release or on a failing handler. Other tests paint
 * the control into a bitmap and inspect its pixels, compare the themed pair with the theme's own
 * parts, and count theme requests through a stub theme service.
 */
#include "Components/xc/XcSpinButton.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <uxtheme.h>

#include <vssym32.h>

#include "platform/Graphics.h"
#include "platform/Themes.h"
#include "platform/core/Exceptions.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/Components/xc/XcControlTestSupport.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/StubThemes.h"

namespace {

// Makes the protected Paint callable, so Capture can draw the control into a bitmap whenever a
// test asks; construction is inherited unchanged.
class TPaintedSpin : public TXcSpinButton {
public:
    using TXcSpinButton::Paint;
    using TXcSpinButton::TXcSpinButton;
};

// Each test gets a 200 by 200 form with one spin button on it, whose four click events append U,
// D, L or R to Clicks.
class XcSpinButtonTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        Form.reset(New<TForm>(nullptr));
        Form->SetBounds(0, 0, 200, 200);
        // The form owns the spin button, so resetting Form in TearDown frees the button too.
        Spin = New<TPaintedSpin>(Form.get());
        Spin->SetParent(Form.get());
        // Keeps this control off the visual style, so the pixel tests see the classic painting;
        // the themed tests build controls of their own.
        Spin->SetCtlXP(false);
        Spin->OnUpClick = [this](TObject*) { Clicks += "U"; };
        Spin->OnDownClick = [this](TObject*) { Clicks += "D"; };
        Spin->OnLeftClick = [this](TObject*) { Clicks += "L"; };
        Spin->OnRightClick = [this](TObject*) { Clicks += "R"; };
    }
    void TearDown() override
    {
        // The form, and the spin button it owns, go before the base fixture's teardown, the
        // reverse of the order in SetUp.
        Form.reset();
        XcApplicationFixture::TearDown();
    }

    // Each helper hands one mouse message straight to the control, with client coordinates packed
    // by MAKELPARAM; Press and Drag carry MK_LBUTTON, while Hover and Release carry no button.
    void Press(int X, int Y) { Spin->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y)); }
    void Release(int X, int Y) { Spin->Perform(WM_LBUTTONUP, 0, MAKELPARAM(X, Y)); }
    void Drag(int X, int Y) { Spin->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(X, Y)); }
    void Hover(int X, int Y) { Spin->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(X, Y)); }

    // The control painted at (0, 0) of a bitmap of its size.
    static std::unique_ptr<TBitmap, TObjectDeleter> Capture(TPaintedSpin* Control)
    {
        std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
        Bitmap->SetPixelFormat(pf24bit);
        // The bitmap matches the control's size, so bitmap pixel (X, Y) is the control's own
        // client pixel (X, Y).
        Bitmap->SetSize(Control->Width(), Control->Height());
        // While OnDC lives, the control's canvas draws on the bitmap's device context, so the
        // Paint below lands in the bitmap.
        TCanvasOnDC OnDC(static_cast<TControlCanvas*>(Control->Canvas()), Bitmap->Canvas()->Handle());
        Control->Paint();
        return Bitmap;
    }
    static COLORREF Pixel(TBitmap* Bitmap, int X, int Y) { return GetPixel(Bitmap->Canvas()->Handle(), X, Y); }

    std::unique_ptr<TForm, TObjectDeleter> Form;
    TPaintedSpin* Spin = nullptr;
    std::string Clicks;
};

TEST_F(XcSpinButtonTest, ConstructedAsASingleUpButton)
{
    // These are the defaults before any setter runs; RepeatTimer stays null until a first press
    // creates it.
    EXPECT_EQ(Spin->Width(), 20);
    EXPECT_EQ(Spin->Height(), 20);
    EXPECT_EQ(Spin->Buttons(), TXcSpinButtons{sbUp});
    EXPECT_TRUE(Spin->Diagonal());
    EXPECT_EQ(Spin->Interval(), 100);
    EXPECT_EQ(Spin->HotColor(), static_cast<TColor>(0x808000));
    EXPECT_EQ(Spin->FrameStyle(), lsSingleRaised);
    EXPECT_EQ(Spin->RepeatTimer(), nullptr);
}

TEST_F(XcSpinButtonTest, PressesHitTheButtonUnderThePoint)
{
    struct TCase {
        const char* Name;
        TXcSpinButtons Buttons;
        bool Diagonal;
        int Width;
        int Height;
        int X;
        int Y;
        const char* Expected;
    };
    // In the half split the upper cell takes the extra row of an odd height: at 17, row 8 still
    // clicks U and row 9 clicks D; at 20, rows 0..9 are up. In a diagonal 17 square both
    // off-diagonal corners count as up. A left and right pair gives no click, though a single left
    // does.
    const TCase Cases[] = {
        {"single up, anywhere", {sbUp}, true, 17, 17, 15, 15, "U"},
        {"single left", {sbLeft}, true, 17, 17, 2, 2, "L"},
        {"diagonal near the upper left", {sbUp, sbDown}, true, 20, 20, 3, 3, "U"},
        {"diagonal near the lower right", {sbUp, sbDown}, true, 20, 20, 16, 16, "D"},
        {"diagonal 17, upper right corner", {sbUp, sbDown}, true, 17, 17, 14, 1, "U"},
        {"diagonal 17, lower left corner", {sbUp, sbDown}, true, 17, 17, 1, 14, "U"},
        {"half 17, last row of up", {sbUp, sbDown}, false, 17, 17, 8, 8, "U"},
        {"half 17, first row of down", {sbUp, sbDown}, false, 17, 17, 8, 9, "D"},
        {"half 20, last row of up", {sbUp, sbDown}, false, 20, 20, 10, 9, "U"},
        {"half 20, first row of down", {sbUp, sbDown}, false, 20, 20, 10, 10, "D"},
        {"left and right cannot be clicked", {sbLeft, sbRight}, true, 20, 20, 5, 5, ""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Spin->SetButtons(Case.Buttons);
        Spin->SetDiagonal(Case.Diagonal);
        // The control moves to (10, 10), but the press points stay client-relative.
        Spin->SetBounds(10, 10, Case.Width, Case.Height);
        Clicks.clear();
        Press(Case.X, Case.Y);
        Release(Case.X, Case.Y);
        EXPECT_EQ(Clicks, Case.Expected);
    }
}

TEST_F(XcSpinButtonTest, HalfModeCellsAreHalfTheHeightRoundedUp)
{
    Spin->SetButtons({sbUp, sbDown});
    Spin->SetDiagonal(false);
    Spin->SetBounds(10, 10, 17, 17);
    EXPECT_TRUE(Spin->HalfMode());
    // 17 rows split as (17 + 1) / 2 = 9 for up, which is parent rows 10..18 with bottom 19
    // exclusive, and 8 for down, which is rows 19..26.
    EXPECT_EQ(Spin->ButtonBox(sbUp), Rect(10, 10, 27, 19));
    EXPECT_EQ(Spin->ButtonBox(sbDown), Rect(10, 19, 27, 27));
    Spin->SetDiagonal(true);
    // With the diagonal split, each button's box is the whole control.
    EXPECT_FALSE(Spin->HalfMode());
    EXPECT_EQ(Spin->ButtonBox(sbUp), Rect(10, 10, 27, 27));
}

TEST_F(XcSpinButtonTest, HoldingRepeatsAfterTheDelayThenAtTheIntervalAndStopsOnRelease)
{
    Spin->SetButtons({sbUp, sbDown});
    Spin->SetDiagonal(false);
    Spin->SetBounds(10, 10, 17, 17);
    // (8, 3) lies in the upper half of a 17-high control, so the press clicks U at once and starts
    // the timer.
    Press(8, 3);
    EXPECT_EQ(Clicks, "U");
    ASSERT_NE(Spin->RepeatTimer(), nullptr);
    // The first wait is 300, the interval of 100 plus 200; after the first tick it drops to the
    // interval itself.
    EXPECT_EQ(Spin->RepeatTimer()->Interval(), 300);
    TickTimer(Spin->RepeatTimer());
    EXPECT_EQ(Clicks, "UU");
    EXPECT_EQ(Spin->RepeatTimer()->Interval(), 100);
    TickTimer(Spin->RepeatTimer());
    EXPECT_EQ(Clicks, "UUU");

    // x = 30 lies beyond the 17-pixel width, so the timer still ticks but gives no click while the
    // pointer is off the pressed button; dragging back resumes the clicks.
    Drag(30, 3);
    TickTimer(Spin->RepeatTimer());
    EXPECT_EQ(Clicks, "UUU");
    Drag(8, 3);
    TickTimer(Spin->RepeatTimer());
    EXPECT_EQ(Clicks, "UUUU");

    Release(8, 3);
    // Release disables the timer but keeps it, so the next press reuses it with the longer first
    // delay.
    EXPECT_FALSE(Spin->RepeatTimer()->Enabled());

    // Row 12 is past the nine-row upper half, so this press clicks D.
    Press(8, 12);
    EXPECT_EQ(Clicks, "UUUUD");
    EXPECT_TRUE(Spin->RepeatTimer()->Enabled());
    EXPECT_EQ(Spin->RepeatTimer()->Interval(), 300);
}

// The press's and the release's events and the clicks, the first and the repeated ones,
// are the caller's code: any of them may free the spin button, which is then touched no more.
TEST_F(XcSpinButtonTest, ASpinButtonFreedByItsEventsIsNotUsedAfterwards)
{
    // Each case frees the control at a different point: the mouse-down event, the first click, a
    // timer click, or the mouse-up event.
    enum TFreedBy : uint8_t { ByPress, ByClick, ByRepeat, ByRelease };
    const std::pair<const char*, TFreedBy> Cases[] = {{"the press's event", ByPress},
                                                      {"the click", ByClick},
                                                      {"a repeated click", ByRepeat},
                                                      {"the release's event", ByRelease}};
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        TXcSpinButton* Doomed = New<TXcSpinButton>(Form.get());
        Doomed->SetParent(Form.get());
        Doomed->SetCtlXP(false);
        // For a repeated click, the press comes before any freeing handler is set, so it only
        // clicks and starts the timer; the tick below then frees the button from its click.
        if (FreedBy == ByRepeat)
            Doomed->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        {
            // The watch spans just the calls that may free the button.
            TFreedMemoryWatch Watch;
            switch (FreedBy) {
            case ByPress: Doomed->OnMouseDown = FreeingHandler(Doomed); break;
            case ByRelease: Doomed->OnMouseUp = FreeingHandler(Doomed); break;
            default: Doomed->OnUpClick = FreeingHandler(Doomed); break;
            }
            if (FreedBy == ByRepeat) {
                TickTimer(Doomed->RepeatTimer());
            } else {
                Doomed->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
                // A press whose event or click freed the button leaves Doomed null, so no release
                // is sent to it.
                if (Doomed)
                    Doomed->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
            }
        }
        EXPECT_EQ(Doomed, nullptr);
    }
}

// The pointer coming or going runs the caller's OnMouseEnter, OnMouseExit or OnMouseLeave: one
// that frees the spin button, or its form with it, is called once, and the button is touched
// no more (no hover looked up or cleared).
TEST_F(XcSpinButtonTest, ASpinButtonFreedAsThePointerComesOrGoesIsNotUsedAfterwards)
{
    // Each event is tried twice, once freeing only the button and once freeing its whole form.
    enum TFreedBy : uint8_t { ByEnter, ByExit, ByLeave };
    const std::pair<const char*, TFreedBy> Cases[] = {{"OnMouseEnter", ByEnter},
                                                      {"OnMouseExit", ByExit},
                                                      {"OnMouseLeave", ByLeave}};
    for (const auto& [Name, FreedBy] : Cases)
        for (const bool WithForm : {false, true}) {
            SCOPED_TRACE(testing::Message() << Name << (WithForm ? ", with its form" : ""));
            TForm* Owner = MakeForm(200, 100);
            // The button is placed at (10, 10) with size 20, so the form point (15, 15) used below
            // is the button's (5, 5).
            auto* Doomed = ::Place<TXcSpinButton>(Owner, 10, 10, 20, 20, "Doomed");
            Doomed->SetButtons({sbUp, sbDown});
            Doomed->SetCtlXP(false);
            Owner->Show();
            ASSERT_TRUE(BringToFront(Owner->Handle()));
            // The pointer starts away from the button for the enter case and on it for the others,
            // so the move below crosses the button's edge in the direction that raises the chosen
            // event.
            if (FreedBy == ByEnter)
                RestAway();
            else
                RestOn(Doomed, {5, 5});
            int Calls = 0;
            // The handler counts its calls and frees Doomed, or Owner along with it when WithForm
            // is set.
            const auto Handler = CountedFreeingHandler(Calls, Doomed, Owner, WithForm);
            {
                TFreedMemoryWatch Watch;
                switch (FreedBy) {
                case ByEnter: Doomed->OnMouseEnter = Handler; break;
                case ByExit: Doomed->OnMouseExit = Handler; break;
                case ByLeave: Doomed->OnMouseLeave = Handler; break;
                }
                if (FreedBy == ByEnter)
                    RestAt(Owner->Handle(), {15, 15});
                else
                    RestAway();
            }
            // Exactly one call means the event was not raised again after the free.
            EXPECT_EQ(Calls, 1);
            EXPECT_EQ(Doomed, nullptr);
            FreeAndNil(Owner);
        }
}

TEST_F(XcSpinButtonTest, StatesFollowTheMouseAndTheEnabledFlag)
{
    Spin->SetButtons({sbUp, sbDown});
    Spin->SetBounds(10, 10, 20, 20);
    // With the default diagonal split, (3, 3) is near the upper left and so over the up button,
    // which alone turns hot.
    Spin->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(Spin->ButtonState(sbUp), SpinHot);
    EXPECT_EQ(Spin->ButtonState(sbDown), SpinNormal);
    // ClearHover drops the hot state without any mouse message.
    Spin->ClearHover();
    EXPECT_EQ(Spin->ButtonState(sbUp), SpinNormal);

    // Disabling overrides every other state; a press then clicks nothing and does not even create
    // the repeat timer.
    Spin->SetEnabled(false);
    EXPECT_EQ(Spin->ButtonState(sbUp), SpinDisabled);
    EXPECT_EQ(Spin->ButtonState(sbDown), SpinDisabled);
    Press(3, 3);
    EXPECT_EQ(Clicks, "");
    EXPECT_EQ(Spin->RepeatTimer(), nullptr);
}

TEST_F(XcSpinButtonTest, AFailingHandlerStopsTheRepetition)
{
    // The default single up button is hit anywhere, and the press creates the timer.
    Press(5, 5);
    ASSERT_NE(Spin->RepeatTimer(), nullptr);
    // The throwing handler is set after the press, so only the tick's click throws.
    Spin->OnUpClick = [](TObject*) { throw Exception("stop"); };
    EXPECT_THROW(TickTimer(Spin->RepeatTimer()), Exception);
    // The exception passes out of the tick, and the timer is left disabled, so no more clicks
    // come.
    EXPECT_FALSE(Spin->RepeatTimer()->Enabled());
}

TEST_F(XcSpinButtonTest, PaintingShowsTheFaceOfEachState)
{
    Spin->SetButtons({sbUp, sbDown});
    Spin->SetDiagonal(false);
    Spin->SetBounds(0, 0, 17, 17);
    Spin->SetColor(clBtnFace);
    Form->Show();
    auto Normal = Capture(Spin);
    Press(8, 3);
    auto Pressed = Capture(Spin);
    Release(8, 3);
    bool UpDiffers = false;
    // Rows 0..8 are the up cell of a 17-high half split; at least one pixel there must change when
    // it is pressed.
    for (int Y = 0; Y < 9; ++Y)
        for (int X = 0; X < 17; ++X)
            UpDiffers = UpDiffers || Pixel(Normal.get(), X, Y) != Pixel(Pressed.get(), X, Y);
    EXPECT_TRUE(UpDiffers);
    // Rows 9..16 belong to down, which must paint the same either way; ASSERT stops at the first
    // differing pixel and prints where it is.
    for (int Y = 9; Y < 17; ++Y)
        for (int X = 0; X < 17; ++X)
            ASSERT_EQ(Pixel(Normal.get(), X, Y), Pixel(Pressed.get(), X, Y)) << X << "," << Y;
}

TEST_F(XcSpinButtonTest, EachHalfKeepsItsOuterEdgesAtEveryHeight)
{
    Spin->SetButtons({sbUp, sbDown});
    Spin->SetDiagonal(false);
    Spin->SetColor(clBtnFace);
    Form->Show();
    // These are the classic 3D frame colours: the light line on each half's top row and the
    // darkest shadow on its bottom row.
    const COLORREF OuterEdge = GetSysColor(COLOR_3DDKSHADOW);
    const COLORREF OuterLight = GetSysColor(COLOR_3DLIGHT);
    // Both odd and even heights are tried: 17 gives an upper half of 9 rows, 19 and 20 give 10,
    // and 21 gives 11.
    for (int Height : {17, 19, 20, 21}) {
        SCOPED_TRACE(Height);
        Spin->SetBounds(0, 0, 17, Height);
        auto Painted = Capture(Spin);
        const int UpperHeight = (Height + 1) / 2;
        // The first and the last row of each half, beside the arrow.
        EXPECT_EQ(Pixel(Painted.get(), 3, 0), OuterLight);
        EXPECT_EQ(Pixel(Painted.get(), 3, UpperHeight - 1), OuterEdge);
        EXPECT_EQ(Pixel(Painted.get(), 3, UpperHeight), OuterLight);
        EXPECT_EQ(Pixel(Painted.get(), 3, Height - 1), OuterEdge);
    }
}

TEST_F(XcSpinButtonTest, ArrowsStandInTheMiddleOfTheirFaces)
{
    struct TCase {
        const char* Name;
        TXcSpinButtons Buttons;
        bool Diagonal;
        int Size;
        TPoint HoverAt;
        TRect Arrow;  // the hot arrow's pixels, right and bottom inclusive
    };
    // A single button centres its arrow in its frame, a diagonal pair puts it at a quarter or
    // three quarters, and a half pair puts it on its half's middle row. For half 17 the upper half
    // is rows 0..8 and the arrow spans 3..5 around row 4; for half 19 the lower half is rows
    // 10..18 and it spans 13..15 around row 14.
    const TCase Cases[] = {
        {"single up 17, frame 0..15", {sbUp}, true, 17, {8, 8}, {5, 6, 9, 8}},
        {"single down 20, frame 0..18", {sbDown}, true, 20, {8, 8}, {7, 8, 11, 10}},
        {"diagonal 19, up at a quarter", {sbUp, sbDown}, true, 19, {3, 3}, {2, 3, 6, 5}},
        {"diagonal 19, down at three quarters", {sbUp, sbDown}, true, 19, {15, 15}, {12, 13, 16, 15}},
        {"diagonal 17, down inside its frame", {sbUp, sbDown}, true, 17, {14, 14}, {10, 11, 14, 13}},
        {"half 19, the lower half's middle row", {sbUp, sbDown}, false, 19, {8, 15}, {7, 13, 11, 15}},
        {"half 17, the upper half's middle row", {sbUp, sbDown}, false, 17, {8, 2}, {6, 3, 10, 5}},
    };
    // A pure red hot colour lets the hovered button's arrow be found by its colour.
    const COLORREF Hot = RGB(255, 0, 0);
    Spin->SetHotColor(static_cast<TColor>(Hot));
    Spin->SetColor(clBtnFace);
    Form->Show();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Spin->SetButtons(Case.Buttons);
        Spin->SetDiagonal(Case.Diagonal);
        Spin->SetBounds(0, 0, Case.Size, Case.Size);
        // Hovering makes that button hot, and its arrow is painted in the hot colour.
        Hover(Case.HoverAt.X, Case.HoverAt.Y);
        auto Painted = Capture(Spin);
        // The box starts inverted, so the first red pixel sets all four sides; if no red pixel is
        // found it stays inverted and the comparison fails.
        TRect Found{Case.Size, Case.Size, -1, -1};
        for (int Y = 0; Y < Case.Size; ++Y)
            for (int X = 0; X < Case.Size; ++X)
                if (Pixel(Painted.get(), X, Y) == Hot)
                    Found = TRect{std::min(Found.Left, X), std::min(Found.Top, Y), std::max(Found.Right, X),
                                  std::max(Found.Bottom, Y)};
        EXPECT_EQ(Found, Case.Arrow);
        // Clears the hot state so the next case starts from normal.
        Spin->ClearHover();
    }
}

TEST_F(XcSpinButtonTest, UnderAVisualStyleThePairIsDrawnWithTheThemesParts)
{
    if (!xc::LibraryApplication->UseThemes())
        GTEST_SKIP() << "no visual style";
    struct TCase {
        const char* Name;
        bool ParentHasAWindowFirst;
    };
    // The button is placed both before and after its form has a window, since the theme data may
    // be opened at either moment.
    const TCase Cases[] = {{"placed before the form has a window", false}, {"placed on a shown form", true}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::unique_ptr<TForm, TObjectDeleter> Host(New<TForm>(nullptr));
        Host->SetBounds(0, 0, 200, 200);
        if (Case.ParentHasAWindowFirst)
            Host->Show();
        auto* Themed = New<TPaintedSpin>(Host.get());
        Themed->SetParent(Host.get());
        Themed->SetButtons({sbUp, sbDown});
        Themed->SetBounds(0, 0, 17, 19);
        Themed->SetColor(clBtnFace);
        Host->Show();
        // Under the visual style, the up and down pair is split in halves although Diagonal keeps
        // its default of true.
        ASSERT_TRUE(Themed->HalfMode());
        auto Painted = Capture(Themed);

        // This local Spin holds the theme's handle and hides the fixture's member for the rest of
        // the loop body.
        HTHEME Spin = ThemeService().OpenThemeData(nullptr, "SPIN");
        ASSERT_NE(Spin, nullptr);
        std::unique_ptr<TBitmap, TObjectDeleter> Expected(New<TBitmap>());
        Expected->SetPixelFormat(pf24bit);
        Expected->SetSize(17, 19);
        Expected->Canvas()->Brush()->SetColor(clBtnFace);
        // The expected image is filled with the control's colour, then gets the theme's up part
        // over the upper (19 + 1) / 2 = 10 rows and the down part over the remaining 9.
        Expected->Canvas()->FillRect(TRect{0, 0, 17, 19});
        HDC DC = Expected->Canvas()->Handle();
        ThemeService().DrawThemeBackground(Spin, DC, SPNP_UP, UPS_NORMAL, TRect{0, 0, 17, 10}, nullptr);
        ThemeService().DrawThemeBackground(Spin, DC, SPNP_DOWN, DNS_NORMAL, TRect{0, 10, 17, 19}, nullptr);
        ThemeService().CloseThemeData(Spin);
        // The images must match pixel for pixel; the first mismatch stops the case and prints its
        // coordinates.
        for (int Y = 0; Y < 19; ++Y)
            for (int X = 0; X < 17; ++X)
                ASSERT_EQ(Pixel(Painted.get(), X, Y), Pixel(Expected.get(), X, Y)) << X << "," << Y;
    }
}

// The pair is drawn in themes of its own: the window it stands on keeps its theme (none
// here), or a system control standing there would draw itself as a scroll bar or a spin
// control from then on.
TEST_F(XcSpinButtonTest, AThemedPairLeavesTheThemeOfTheWindowItStandsOnAlone)
{
    // The check needs the version 6 common controls, through which the visual style reaches system
    // controls.
    TVersionSixControls VersionSix;
    ASSERT_TRUE(VersionSix.InUse());
    if (!xc::LibraryApplication->UseThemes())
        GTEST_SKIP() << "no visual style";
    struct TCase {
        const char* Name;
        bool ParentHasAWindowFirst;
    };
    const TCase Cases[] = {{"opened on being placed", true}, {"opened at the first paint", false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::unique_ptr<TForm, TObjectDeleter> Host(New<TForm>(nullptr));
        Host->SetBounds(0, 0, 200, 200);
        // A panel stands between the form and the spin button, so the window under test is the
        // panel's.
        auto* Box = New<TPanel>(Host.get());
        Box->SetParent(Host.get());
        Box->SetBounds(0, 0, 100, 60);
        // Giving the panel a window first decides whether the theme is opened when the button is
        // placed or when it first paints.
        if (Case.ParentHasAWindowFirst)
            Box->HandleNeeded();
        auto* Themed = New<TPaintedSpin>(Host.get());
        Themed->SetParent(Box);
        Themed->SetButtons({sbUp, sbDown});
        Themed->SetBounds(10, 10, 17, 19);
        Host->Show();
        // The paint makes sure the theme data has been opened before the check.
        Capture(Themed);
        EXPECT_EQ(GetWindowTheme(Box->Handle()), nullptr);
    }
}

// A visual style whose theme data is counted as it is asked for, and may be refused.
class TCountedThemes : public TStubThemes {
public:
    // Records each class list asked for, in order, and returns handles 1, 2, 3 and so on from the
    // counter, or null while Refused is set.
    HTHEME OpenThemeData(HWND, const std::string& ClassList) override
    {
        Opened += ClassList + ";";
        return Refused ? nullptr : reinterpret_cast<HTHEME>(++Handles);
    }

    bool Refused = false;
    std::string Opened;
    intptr_t Handles = 0;
};

class XcThemedSpinButtonTest : public XcSpinButtonTest {
protected:
    TCountedThemes Themes;
    // InPlace is declared after Themes, so it is built after the stub and destroyed before it.
    const TThemesInPlace InPlace{&Themes};
};

TEST_F(XcThemedSpinButtonTest, TheThemeIsAskedForOncePerParentAndThemeNotAtEveryPaint)
{
    struct TCase {
        const char* Name;
        bool ParentHasAWindowFirst;
        bool Refused;
    };
    // Whether the theme is opened on placement or at the first paint, and whether it is granted or
    // refused, the scroll bar and spin classes are asked for once each across three paints; a
    // refusal is kept, not retried.
    const TCase Cases[] = {
        {"opened on being placed", true, false},
        {"opened at the first paint", false, false},
        {"refused on being placed", true, true},
        {"refused at the first paint", false, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Themes.Refused = Case.Refused;
        std::unique_ptr<TForm, TObjectDeleter> Host(New<TForm>(nullptr));
        Host->SetBounds(0, 0, 200, 200);
        if (Case.ParentHasAWindowFirst)
            Host->HandleNeeded();
        auto* Themed = New<TPaintedSpin>(Host.get());
        // The record is cleared after construction, so only the requests from placing and painting
        // count.
        Themes.Opened.clear();
        Themed->SetParent(Host.get());
        Themed->SetButtons({sbUp, sbDown});
        Themed->SetBounds(0, 0, 17, 19);
        Host->Show();
        for (int I = 0; I < 3; ++I)
            Capture(Themed);
        EXPECT_EQ(Themes.Opened, "SCROLLBAR;SPIN;");

        // A theme change asks again, once.
        Themed->SetCtlXP(false);
        Themed->SetCtlXP(true);
        for (int I = 0; I < 3; ++I)
            Capture(Themed);
        EXPECT_EQ(Themes.Opened, "SCROLLBAR;SPIN;SCROLLBAR;SPIN;");
    }
}
}

TEST_F(XcSpinButtonTest, APressThatLosesItsReleaseEndsAndTheNextPressClicksAgain)
{
    Spin->SetButtons({sbUp, sbDown});
    Spin->SetDiagonal(false);
    Spin->SetBounds(10, 10, 17, 17);
    Form->Show();
    // Messages go to the form; the spin button stands at (10, 10), so the form point (18, 13) is
    // its (8, 3), in the up half.
    const HWND Parent = Form->Handle();
    struct TCase {
        const char* Name;
        std::function<void()> LoseRelease;
    };
    // The release is lost in one of two ways: WM_CANCELMODE sent to the form, or a capture briefly
    // taken and released by a throwaway popup window.
    const TCase Cases[] = {
        {"the mode cancelled", [&] { SendMessageA(Parent, WM_CANCELMODE, 0, 0); }},
        {"the capture taken by another window",
         [] {
             const HWND Other =
                 CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
             SetCapture(Other);
             ReleaseCapture();
             DestroyWindow(Other);
         }},
    };
    const auto Press = [&] { SendMessageA(Parent, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(18, 13)); };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Clicks.clear();
        Press();
        ASSERT_EQ(Clicks, "U");
        Case.LoseRelease();
        // After the loss, a tick gives no click, the face is not pressed, and the timer is off.
        TickTimer(Spin->RepeatTimer());
        EXPECT_EQ(Clicks, "U");
        EXPECT_NE(Spin->ButtonState(sbUp), SpinPressed);
        EXPECT_FALSE(Spin->RepeatTimer()->Enabled());
        // Pressed again before the next tick.
        Press();
        Case.LoseRelease();
        // Each press clicks once on its own, even when the one before lost its release before any
        // tick, so three presses give UUU.
        Press();
        EXPECT_EQ(Clicks, "UUU");
        // Releases the last press so the next case starts unpressed.
        SendMessageA(Parent, WM_LBUTTONUP, 0, MAKELPARAM(18, 13));
    }
}

// A press that another window's capture, a slide off the button or a focus change ended
// stops repeating and shows unpressed; the next press clicks again.
TEST_F(XcSpinButtonTest, APressEndedWithoutItsReleaseStopsAndShowsUnpressed)
{
    Spin->SetButtons({sbUp, sbDown});
    Spin->SetDiagonal(false);
    Spin->SetBounds(10, 10, 17, 17);
    // No repetition comes while the test holds the button.
    Spin->SetInterval(60000);
    Form->Show();
    // The form point (18, 13) is the up button's (8, 3).
    const POINT OnUp{18, 13};
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Clicks.clear();
        // Presses the up button, then ends the press in the chosen way; (150, 150) lies on the
        // form, away from the spin button.
        Second.PressAndEnd(How, Form->Handle(), OnUp, {150, 150});
        EXPECT_EQ(Clicks, "U");
        EXPECT_NE(Spin->ButtonState(sbUp), SpinPressed);
        EXPECT_FALSE(Spin->RepeatTimer()->Enabled());
        // A full click afterwards must click again.
        ClickAt(Form->Handle(), OnUp);
        EXPECT_EQ(Clicks, "UU");
    }
}

TEST_F(XcSpinButtonTest, TheFirstRepeatNeverComesSoonerThanTheNext)
{
    // The first wait is the interval plus 200, capped at 65535: 100 gives 300, 65335 gives exactly
    // 65535, and 65535 stays at the cap. The wait is never below the interval.
    for (const uint16_t Interval : {uint16_t{100}, uint16_t{65335}, uint16_t{65535}}) {
        SCOPED_TRACE(Interval);
        Spin->SetInterval(Interval);
        Press(5, 5);
        EXPECT_GE(Spin->RepeatTimer()->Interval(), Interval);
        // uint16_t promotes to int here, so Interval + 200 is computed without wrapping before min
        // applies.
        EXPECT_EQ(Spin->RepeatTimer()->Interval(), std::min(Interval + 200, 65535));
        // The release disables the timer before the next interval is tried.
        Release(5, 5);
    }
}
