/*
 * Tests the skinned tool bar TkToolBar and the glyph helpers beside it. The first tests call the
 * free functions (PaintButtonGlyph, GetImageCount, MakeAlphaFromKeyColor and the engine stubs) on
 * plain bitmaps with no skin and read single pixels back. Later tests build a TBarOnForm, a shown
 * form holding a bar with a button, a separator and a drop-down button. They send it skin
 * commands, posted mouse messages or real pointer input, then compare pixels read from the screen,
 * from printing or from a bitmap. Most tests loop over a table of cases under SCOPED_TRACE, and
 * each case makes its own skin and fixture so nothing carries over from one case to the next.
 */
#include "Components/skins/tools/kToolBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Components/skins/controls/kCheckBox.h"
#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/tools/kPanel.h"
#include "Components/skins/tools/kSpeedButton.h"
#include "Components/skins/tools/skAlphaImageList.h"
#include "platform/ControlMessages.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "tests/Components/skins/SkinCommandSenders.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"

namespace {

// A 40 x 30 button without caption or window; its glyph lands at (12, 7) for 16 x 16.
TkSpeedButton* LoneButton()
{
    // The button has no owner, so each caller frees it itself.
    auto* Button = New<TkSpeedButton>(nullptr);
    // The bounds match WhiteCanvas's 40 x 30, which puts a centred 16 x 16 glyph at ((40 - 16) /
    // 2, (30 - 16) / 2) = (12, 7).
    Button->SetBounds(0, 0, 40, 30);
    return Button;
}

// A white 24-bit canvas the size of LoneButton, so every pixel the painter leaves alone still
// reads clWhite.
TBitmapPtr WhiteCanvas()
{
    TBitmapPtr Bmp(CreateBmp24(40, 30));
    FillDC(Bmp->Canvas()->Handle(), Rect(0, 0, 40, 30), clWhite);
    return Bmp;
}

// Reads through GDI on the canvas handle, so the result is a COLORREF that compares directly with
// the cl colour constants.
TColor At(TBitmap* Bmp, int X, int Y)
{
    return ::GetPixel(Bmp->Canvas()->Handle(), X, Y);
}

// 16 x 16, red with a blue key colour in the bottom-left quarter.
TBitmap* KeyedGlyph()
{
    // The red fill covers the whole glyph; Rect(0, 8, 8, 16) then paints columns 0..7 of rows
    // 8..15 blue.
    TBitmap* Glyph = CreateBmp24(16, 16);
    FillDC(Glyph->Canvas()->Handle(), Rect(0, 0, 16, 16), clRed);
    // Painted at (12, 7), this blue quarter covers x 12..19 and y 15..22 of the canvas, which is
    // where the key-colour checks look.
    FillDC(Glyph->Canvas()->Handle(), Rect(0, 8, 8, 16), clBlue);
    return Glyph;
}

// 16 x 16 black at half alpha.
TBitmap* HalfBlackGlyph()
{
    // A 32-bit bitmap, so ScanLine gives 16 packed uint32_t pixels per row.
    TBitmap* Glyph = CreateBmp32(16, 16);
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 16; ++X)
            static_cast<uint32_t*>(Glyph->ScanLine(Y))[X] = 0x80000000;
    return Glyph;
}

// Builds a one-image alpha list whose only image is a 16 x 16 opaque green icon, owned by Owner.
TkAlphaImageList* GreenImages(TComponent* Owner)
{
    auto* List = New<TkAlphaImageList>(Owner);
    TBitmapPtr Green(CreateBmp32(16, 16));
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 16; ++X)
            static_cast<uint32_t*>(Green->ScanLine(Y))[X] = 0xFF00FF00;
    // A 1-bit mask has 16 pixels per row, packed into 2 bytes, so 16 rows take 32 bytes. All zero,
    // the AND mask leaves every pixel of the icon opaque.
    const std::vector<uint8_t> NoMask(32, 0);
    HBITMAP Mask = CreateBitmap(16, 16, 1, 1, NoMask.data());
    // fIcon is TRUE with hotspot (0, 0); the mask and the green colour bitmap make up the icon.
    ICONINFO Info{TRUE, 0, 0, Mask, Green->Handle()};
    auto* Icon = New<TIcon>();
    Icon->SetHandle(CreateIconIndirect(&Info));
    // CreateIconIndirect copies the bitmaps it is given, so the mask can be deleted once the icon
    // exists.
    DeleteObject(Mask);
    List->AddIcon(Icon);
    Icon->Free();
    return List;
}
}

// Each case sets up a fresh LoneButton, paints its glyph onto a fresh white canvas with no skin,
// and checks a few pixels.
TEST(kToolBar, GlyphPainterBranchesWithoutASkin)
{
    struct TCase {
        const char* Name;
        std::function<void(TkSpeedButton*)> Set;
        std::function<void(TBitmap*)> Check;
    };
    const TCase Cases[] = {
        {"32-bit glyph blended by its alpha",
         [](TkSpeedButton* B) {
             TBitmapPtr G(HalfBlackGlyph());
             B->SetGlyph(G.get());
         },
         [](TBitmap* Bmp) {
             // Half-alpha black over white gives a red of about 127. Column 11 lies one pixel left
             // of the glyph's first column (12) and stays white.
             EXPECT_NEAR(GetRValue(At(Bmp, 20, 15)), 127, 2);
             EXPECT_EQ(At(Bmp, 11, 15), clWhite);
         }},
        {"reflected 32-bit glyph with its mirror below",
         [](TkSpeedButton* B) {
             TBitmapPtr G(HalfBlackGlyph());
             B->SetGlyph(G.get());
             B->SetReflected(true);
         },
         [](TBitmap* Bmp) {
             // A reflected glyph sits with its top at row 5, so row 4 stays white. The mirror
             // starts at 5 + 16 = 21 and is lighter than the glyph, so its red is above 127.
             EXPECT_NEAR(GetRValue(At(Bmp, 20, 5)), 127, 2);
             EXPECT_EQ(At(Bmp, 20, 4), clWhite);
             EXPECT_NE(At(Bmp, 20, 21), clWhite);
             EXPECT_GT(GetRValue(At(Bmp, 20, 21)), 127);
         }},
        {"key-coloured glyph copied without its key",
         [](TkSpeedButton* B) {
             TBitmapPtr G(KeyedGlyph());
             B->SetGlyph(G.get());
         },
         [](TBitmap* Bmp) {
             // (20, 10) falls at glyph pixel (8, 3), in the red part. (13, 20) falls at glyph
             // pixel (1, 13), inside the blue quarter, and stays white because the key colour is
             // not copied.
             EXPECT_EQ(At(Bmp, 20, 10), clRed);
             EXPECT_EQ(At(Bmp, 13, 20), clWhite);
         }},
        {"reflected key-coloured glyph with its mirror below",
         [](TkSpeedButton* B) {
             TBitmapPtr G(KeyedGlyph());
             B->SetGlyph(G.get());
             B->SetReflected(true);
         },
         [](TBitmap* Bmp) {
             // Two pixels higher; the mirror's first row under the glyph is reddish.
             EXPECT_EQ(At(Bmp, 20, 5), clRed);
             // With the glyph two rows higher, (13, 18) is glyph pixel (1, 13) again, inside the
             // blue quarter, and stays white.
             EXPECT_EQ(At(Bmp, 13, 18), clWhite);
             // Row 21 is the mirror's first row. At x = 20 it reflects the glyph's red bottom row,
             // so red outweighs green.
             EXPECT_NE(At(Bmp, 20, 21), clWhite);
             EXPECT_GT(GetRValue(At(Bmp, 20, 21)), GetGValue(At(Bmp, 20, 21)));
         }},
        {"image of an alpha list",
         [](TkSpeedButton* B) {
             // The button owns the list, so freeing the button at the end of the case takes the
             // list with it.
             B->SetImages(GreenImages(B));
             B->SetImageIndex(0);
         },
         [](TBitmap* Bmp) {
             // The image covers x 12..27 and y 7..22. Both corners read lime, and (11, 7), just
             // left of it, stays white.
             EXPECT_EQ(At(Bmp, 12, 7), clLime);
             EXPECT_EQ(At(Bmp, 27, 22), clLime);
             EXPECT_EQ(At(Bmp, 11, 7), clWhite);
         }},
        {"greyed image in state 0",
         [](TkSpeedButton* B) {
             B->SetImages(GreenImages(B));
             B->SetImageIndex(0);
             B->SetGrayed(true);
         },
         [](TBitmap* Bmp) {
             // A greyed image changes the green, so the centre is neither the original lime nor
             // the untouched white.
             const TColor C = At(Bmp, 20, 15);
             EXPECT_NE(C, clLime);
             EXPECT_NE(C, clWhite);
         }},
        {"image index equal to the count",
         [](TkSpeedButton* B) {
             B->SetImages(GreenImages(B));
             // The list holds one image, so index 1 equals the count and lies out of range:
             // nothing is drawn.
             B->SetImageIndex(1);
         },
         [](TBitmap* Bmp) { EXPECT_EQ(At(Bmp, 20, 15), clWhite); }},
        {"negative image index",
         [](TkSpeedButton* B) {
             B->SetImages(GreenImages(B));
             B->SetImageIndex(-1);
         },
         [](TBitmap* Bmp) { EXPECT_EQ(At(Bmp, 20, 15), clWhite); }},
    };
    // Each case gets its own button and canvas, so no setting carries into the next case.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TkSpeedButton* Button = LoneButton();
        C.Set(Button);
        TBitmapPtr Bmp = WhiteCanvas();
        PaintButtonGlyph(Button, Bmp->Canvas());
        C.Check(Bmp.get());
        Button->Free();
    }
}

// PaintButtonGlyph returns without drawing when handed something that is not a speed button, or
// nullptr; the canvas centre stays white.
TEST(kToolBar, OtherObjectsAreIgnored)
{
    TBitmapPtr Bmp = WhiteCanvas();
    auto* NotAButton = New<TBitmap>();
    PaintButtonGlyph(NotAButton, Bmp->Canvas());
    PaintButtonGlyph(nullptr, Bmp->Canvas());
    NotAButton->Free();
    EXPECT_EQ(At(Bmp.get(), 20, 15), clWhite);
}

TEST(kToolBar, ImageCountOfNilIsZero)
{
    // A null list counts as zero images rather than being dereferenced.
    EXPECT_EQ(GetImageCount(nullptr), 0);
    // Made with no owner, so the test frees the list itself.
    auto* List = GreenImages(nullptr);
    EXPECT_EQ(GetImageCount(List), 1);
    List->Free();
}

TEST(kToolBar, KeyColourBecomesTransparentAndTheRestOpaque)
{
    TBitmapPtr Bmp(KeyedGlyph());
    // The conversion to 32-bit comes first, so that MakeAlphaFromKeyColor has an alpha byte to
    // write into.
    Bmp->SetPixelFormat(pf32bit);
    MakeAlphaFromKeyColor(Bmp.get());
    // SharedFast32 returns a shared reader, and Attach must succeed before GetPixel means
    // anything; ASSERT stops the test if it fails.
    TskFast32& Pixels = SharedFast32();
    ASSERT_TRUE(Pixels.Attach(Bmp.get()));
    // (2, 12) lies in the blue quarter, so it must read TransparentColor.
    EXPECT_EQ(uint32_t(Pixels.GetPixel(2, 12)), uint32_t(TransparentColor));
    // (12, 2) is red; 0xFF0000FF is clRed's value 0x0000FF with 0xFF in the top byte, so the red
    // pixel keeps its colour and becomes fully opaque.
    EXPECT_EQ(uint32_t(Pixels.GetPixel(12, 2)), 0xFF0000FFu);
}

TEST(kToolBar, EngineStubsDoNothing)
{
    // The engine stubs can be called with or without a control, including nullptr, and
    // skAlwaysFalse answers false either way.
    skSkinChangedNoOp();
    auto* Button = LoneButton();
    EXPECT_FALSE(skAlwaysFalse(Button));
    EXPECT_FALSE(skAlwaysFalse(nullptr));
    Button->Free();
}

namespace {
// The button's owner is the bar's owner, so the form frees it. The order in which buttons are
// parented decides their index on the bar, and the tests rely on that order.
TToolButton* AddToolButton(TToolBar* Bar, TToolButtonStyle Style)
{
    auto* Button = New<TToolButton>(Bar->Owner());
    Button->SetStyle(Style);
    Button->SetParent(Bar);
    return Button;
}

// Fixture holding a 300 x 100 form with a 300 x 29 bar along its top. The bar's button 0 is a
// plain button, 1 a separator and 2 a drop-down button.
struct TBarOnForm {
    TBarOnForm()
    {
        Form = MakeForm(300, 100);
        Bar = Place<TkToolBar>(Form, 0, 0, 300, 29);
        AddToolButton(Bar, tbsButton);
        AddToolButton(Bar, tbsSeparator);
        AddToolButton(Bar, tbsDropDown);
        // The pointer rests where an earlier program in the same session left it: off the
        // bar, no button starts hot.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        // Showing the form and pumping its messages creates the windows and lets the first paint
        // finish before any test reads pixels.
        Form->Show();
        Pump();
    }
    // A handler that frees the form leaves nil here.
    ~TBarOnForm() { FreeAndNil(Form); }
    // Set to nullptr by FreeAndNil in the destructor, or by a test's handler that frees the form.
    TForm* Form;
    // Parented to, and freed with, Form.
    TkToolBar* Bar;
};

// Integer midpoint of a rectangle; for example, Left 0 and Right 23 give X = 11.
TPoint Middle(const TRect& R)
{
    return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
}
}

// Checks the state a bar made in code starts with: flat, tool bar kind, section "TOOLBAR", blended
// disabled buttons, no hot button and no dropped button.
TEST(kToolBar, ACodeMadeBarIsFlatAndCarriesItsSkinState)
{
    TBarOnForm Fixture;
    TkToolBar* Bar = Fixture.Bar;
    EXPECT_TRUE(Bar->Flat());
    EXPECT_EQ(Bar->SkinData()->ControlKind, ckToolBar);
    EXPECT_EQ(Bar->SkinData()->SkinSection(), "TOOLBAR");
    EXPECT_EQ(Bar->BtnDisabledKind(), TkDisabledKind{dkBlended});
    EXPECT_EQ(Bar->HotButtonIndex(), -1);
    EXPECT_EQ(Bar->DroppedButton(), nullptr);
}

TEST(kToolBar, ButtonAtPosAnswersButtonsButNotSeparators)
{
    TBarOnForm Fixture;
    TkToolBar* Bar = Fixture.Bar;
    EXPECT_EQ(Bar->ButtonAtPos(Middle(Bar->GetButtonRect(0))), 0);
    // The separator at index 1 is not a button. A point two pixels in from the bar's right end,
    // past the last button, hits nothing either.
    EXPECT_EQ(Bar->ButtonAtPos(Middle(Bar->GetButtonRect(1))), -1);
    EXPECT_EQ(Bar->ButtonAtPos(Middle(Bar->GetButtonRect(2))), 2);
    EXPECT_EQ(Bar->ButtonAtPos(TPoint{Bar->Width() - 2, 5}), -1);
}

TEST(kToolBar, TheProgramsCustomDrawRunsWithoutASkin)
{
    TBarOnForm Fixture;
    TkToolBar* Bar = Fixture.Bar;
    int BarDraws = 0;
    int ButtonDraws = 0;
    Bar->OnAdvancedCustomDraw = [&BarDraws](TToolBar*, const TRect&, TCustomDrawStage, bool&) { ++BarDraws; };
    Bar->OnAdvancedCustomDrawButton = [&ButtonDraws](TToolBar*, TToolButton*, TCustomDrawState, TCustomDrawStage,
                                                     TTBCustomDrawFlags&, bool&) { ++ButtonDraws; };
    // Loading and refreshing with no skin must keep the program's own handlers in place, which the
    // ASSERTs confirm before the repaint.
    Bar->Loaded();
    SendMessageA(Bar->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_REFRESH), 0);
    ASSERT_TRUE(Bar->OnAdvancedCustomDraw);
    ASSERT_TRUE(Bar->OnAdvancedCustomDrawButton);
    // Repaint paints synchronously, so both counters have been bumped by the time the EXPECTs run.
    Bar->Repaint();
    EXPECT_GT(BarDraws, 0);
    EXPECT_GT(ButtonDraws, 0);
}

TEST(kToolBar, ASkinsHandlersStandInOnlyWhileItIsOn)
{
    TBarOnForm Fixture;
    TkToolBar* Bar = Fixture.Bar;
    int BarDraws = 0;
    Bar->OnAdvancedCustomDraw = [&BarDraws](TToolBar*, const TRect&, TCustomDrawStage, bool&) { ++BarDraws; };
    {
        TOneSectionSkin Skin("TOOLBAR");
        // The one-section skin is applied by a direct SETNEWSKIN command, with the skin's own
        // parameter.
        SendMessageA(Bar->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_SETNEWSKIN), Skin.Param());
        ASSERT_TRUE(Bar->SkinData()->Skinned());
        ASSERT_TRUE(Bar->OnAdvancedCustomDraw);
        bool DefaultDraw = true;
        // While skinned, the handler in place is the skin's: calling it leaves the program's
        // counter alone and clears DefaultDraw.
        Bar->OnAdvancedCustomDraw(Bar, Rect(0, 0, 10, 10), cdPostPaint, DefaultDraw);
        EXPECT_EQ(BarDraws, 0);
        EXPECT_FALSE(DefaultDraw);
        // The skin paints the buttons itself: the common control draws none of them.
        ASSERT_TRUE(Bar->OnAdvancedCustomDrawButton);
        TTBCustomDrawFlags Flags;
        DefaultDraw = true;
        Bar->OnAdvancedCustomDrawButton(Bar, Bar->Buttons(0), TCustomDrawState{}, cdPostPaint, Flags, DefaultDraw);
        EXPECT_FALSE(DefaultDraw);
        // The skin is removed inside the block, before Skin is destroyed at the closing brace.
        SendMessageA(Bar->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_REMOVESKIN), Skin.Param());
    }
    // The removal repainted the bar through the program's handler again.
    ASSERT_TRUE(Bar->OnAdvancedCustomDraw);
    EXPECT_GT(BarDraws, 0);
    const int Before = BarDraws;
    bool DefaultDraw = true;
    // A direct call bumps the counter by exactly one, which proves the program's handler is back.
    Bar->OnAdvancedCustomDraw(Bar, Rect(0, 0, 10, 10), cdPrePaint, DefaultDraw);
    EXPECT_EQ(BarDraws, Before + 1);
}

TEST(kToolBar, AnswersTheSkinCommandsOnItsPlainPath)
{
    // Each sender sends the commands with its own parameter; C.Own marks the one the bar is
    // expected to obey.
    TSkinCommandSenders Senders;
    for (const TSkinCommandSender& C : Senders.All()) {
        SCOPED_TRACE(C.Name);
        TBarOnForm Fixture;
        TkToolBar* Bar = Fixture.Bar;
        // The bar answers the skin queries for every sender, even though it is never skinned in
        // this test.
        EXPECT_EQ(SendCommand(Bar, SMC_ISSKINNED, C.Param), 1);
        EXPECT_EQ(SendCommand(Bar, SMC_GETAPPLICATION, C.Param), reinterpret_cast<intptr_t>(Application));
        for (const uint16_t Command : {SMC_SETNEWSKIN, SMC_REMOVESKIN, SMC_REFRESH}) {
            // Cleared before each command, so the check below sees only that command's effect.
            Bar->SkinData()->BGChanged = false;
            SendCommand(Bar, Command, C.Param);
            // Another manager's broadcasts are not taken.
            EXPECT_EQ(Bar->SkinData()->BGChanged, C.Own && Command != SMC_REMOVESKIN) << Command;
        }
        // No sender leaves the bar skinned, not even after SETNEWSKIN.
        EXPECT_FALSE(Bar->SkinData()->Skinned());
    }
}

TEST(kToolBar, TheTestSkinPaintsTheBarAndEachButtonInItsState)
{
    skinlook::TSkinnedLook Skin;
    TBarOnForm Fixture;
    TkToolBar* Bar = Fixture.Bar;
    // A bar that is not flat tracks its hot button itself.
    Bar->SetFlat(false);
    Pump();
    ASSERT_TRUE(Bar->SkinData()->Skinned());
    // Button rectangles are in client coordinates, while WindowPixel reads window coordinates, so
    // every read adds the client area's offset within the window.
    const TRect Client = GetClientRectInWindow(Bar->Handle());
    const TRect First = Bar->GetButtonRect(0);
    const int Y = Client.Top + (First.Top + First.Bottom) / 2;
    // One pixel inside the button's left edge, where the state's border is drawn; Inside reads the
    // button's centre.
    auto Border = [&] { return skinlook::WindowPixel(Bar, Client.Left + First.Left + 1, Y); };
    auto Inside = [&] { return skinlook::WindowPixel(Bar, Client.Left + (First.Left + First.Right) / 2, Y); };
    EXPECT_EQ(Border(), skinlook::BorderOfState(0));
    // 0x334455 is the colour the test skin gives a button in its normal state.
    EXPECT_EQ(Inside(), TColor(0x334455));

    const TPoint Hot = Middle(First);
    // The coordinates are client coordinates, as WM_MOUSEMOVE expects; Pump delivers the posted
    // message before the checks.
    PostMessageA(Bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(Hot.X, Hot.Y));
    Pump();
    EXPECT_EQ(Bar->HotButtonIndex(), 0);
    EXPECT_EQ(Border(), skinlook::BorderOfState(1));
    EXPECT_EQ(Inside(), TColor(0x556677));

    // A marked button is drawn with state 2's border but keeps the hot fill colour.
    Bar->Buttons(0)->SetMarked(true);
    Pump();
    EXPECT_EQ(Border(), skinlook::BorderOfState(2));
    EXPECT_EQ(Inside(), TColor(0x556677));

    // A separator of a flat bar: the divider line over the bar's own section.
    Bar->SetFlat(true);
    Pump();
    const TRect Separator = Bar->Buttons(1)->BoundsRect();
    const int LineX = Client.Left + (Separator.Left + Separator.Right) / 2;
    // Five pixels left of the divider shows the bar's own section colour 0x664444; the divider's
    // column does not.
    EXPECT_EQ(skinlook::WindowPixel(Bar, LineX - 5, Y), TColor(0x664444));
    EXPECT_NE(skinlook::WindowPixel(Bar, LineX, Y), TColor(0x664444));

    Skin.Remove();
    EXPECT_FALSE(Bar->SkinData()->Skinned());
    // Once the skin is removed, the button's centre no longer shows the skin's normal colour.
    EXPECT_NE(Inside(), TColor(0x334455));
}

TEST(kToolBar, ASkinnedBarsBackgroundLeavesItsChildrenVisible)
{
    skinlook::TSkinnedLook Skin;
    TBarOnForm Fixture;
    TkToolBar* Bar = Fixture.Bar;
    // A graphic child at x 200..219 that paints itself red.
    auto* Picture = Place<TPaintBox>(Bar, 200, 4, 20, 20);
    Picture->OnPaint = [Picture](TObject*) {
        Picture->Canvas()->Brush()->SetColor(clRed);
        Picture->Canvas()->FillRect(Picture->ClientRect());
    };
    // A windowed child at x 240 that records the skin commands it hears.
    auto* Box = Place<TPlainBox>(Bar, 240, 4, 20, 20);
    Pump();
    ASSERT_TRUE(Bar->SkinData()->Skinned());
    const TRect Client = GetClientRectInWindow(Bar->Handle());
    ASSERT_GT(Client.Top, 0) << "the bar's top edge lies outside its client area";
    int FramePaints = 0;
    // The window procedure is wrapped so WM_NCPAINT messages can be counted, and it is put back at
    // the end of the step.
    const std::function<void(TMessage&)> Own = Bar->WindowProc;
    Bar->WindowProc = [&](TMessage& Message) {
        FramePaints += Message.Msg == WM_NCPAINT;
        Own(Message);
    };
    // Commands heard while the form was set up are dropped, so only those from the paint below are
    // counted.
    Box->Commands.clear();

    // The stage that opens every paint of the common control, drawn into a bitmap.
    TBitmapPtr Target(CreateBmp24(Bar->ClientWidth(), Bar->ClientHeight()));
    FillDC(Target->Canvas()->Handle(), Rect(0, 0, Target->Width(), Target->Height()), clWhite);
    // The bar's canvas is pointed at the bitmap, so the skin's pre-paint draws into Target rather
    // than the window. The handle is detached again before Target is freed.
    Bar->Canvas()->SetHandle(Target->Canvas()->Handle());
    bool DefaultDraw = true;
    Bar->OnAdvancedCustomDraw(Bar, Bar->ClientRect(), cdPrePaint, DefaultDraw);
    Bar->Canvas()->SetHandle(nullptr);
    Bar->WindowProc = Own;

    // (190, 14) lies left of the paint box and shows the bar's section; (210, 14) lies inside the
    // paint box, which was painted into the same bitmap.
    EXPECT_EQ(At(Target.get(), 190, 14), TColor(0x664444)) << "the bar's own section";
    EXPECT_EQ(At(Target.get(), 210, 14), clRed) << "the paint box over it";
    const bool ParentPainted = std::any_of(Box->Commands.begin(), Box->Commands.end(),
                                           [](const THeardCommand& C) { return C.Command == SMC_PARENTPAINTED; });
    EXPECT_TRUE(ParentPainted) << "a windowed child hears that the bar painted";
    // The same pre-paint also repainted the bar's frame.
    EXPECT_GT(FramePaints, 0);
}

TEST(kToolBar, ASkinnedBarThatIsNotFlatTracksItsHotButton)
{
    skinlook::TSkinnedLook Skin;
    TBarOnForm Fixture;
    TkToolBar* Bar = Fixture.Bar;
    // Button 2 is disabled so that the steps below can move over a disabled button.
    Bar->Buttons(2)->SetEnabled(false);
    // Posts a move to a button's middle, in client coordinates, then pumps it.
    auto MoveTo = [Bar](int Index) {
        const TPoint P = Middle(Bar->GetButtonRect(Index));
        PostMessageA(Bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(P.X, P.Y));
        Pump();
    };
    // A flat bar leaves its hot button to the common control.
    MoveTo(0);
    EXPECT_EQ(Bar->HotButtonIndex(), -1);
    Bar->SetFlat(false);
    Pump();
    struct TStep {
        int Over;
        int Hot;
    };
    // A disabled button is never hot and puts the last one's light out; a separator is no
    // button.
    const TStep Steps[] = {{0, 0}, {2, -1}, {0, 0}, {1, -1}, {0, 0}};
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.Over);
        MoveTo(Step.Over);
        EXPECT_EQ(Bar->HotButtonIndex(), Step.Hot);
    }
    // The leave message clears the hot button.
    Bar->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Bar->HotButtonIndex(), -1);
    // Made flat while a button is hot, left by the pointer meanwhile and not flat again: no
    // button is hot, none looks it.
    MoveTo(0);
    ASSERT_EQ(Bar->HotButtonIndex(), 0);
    Bar->SetFlat(true);
    Pump();
    Bar->Perform(CM_MOUSELEAVE, 0, 0);
    Bar->SetFlat(false);
    Pump();
    EXPECT_EQ(Bar->HotButtonIndex(), -1);
    const TRect Client = GetClientRectInWindow(Bar->Handle());
    const TRect First = Bar->GetButtonRect(0);
    // One pixel inside the first button's left edge, in window coordinates, shows state 0's
    // border, so nothing is still drawn hot.
    EXPECT_EQ(skinlook::WindowPixel(Bar, Client.Left + First.Left + 1, Client.Top + (First.Top + First.Bottom) / 2),
              skinlook::BorderOfState(0));
}

TEST(kToolBar, PopupMenusJoiningTheFormOfASkinnedBarAreSkinnedMenus)
{
    for (const bool Skinned : {false, true}) {
        SCOPED_TRACE(Skinned ? "skinned" : "plain");
        std::optional<skinlook::TSkinnedLook> Skin;
        if (Skinned)
            Skin.emplace();
        TBarOnForm Fixture;
        ASSERT_EQ(Fixture.Bar->SkinData()->Skinned(), Skinned);
        // Made with no owner, the menu joins the form only through the explicit InsertComponent
        // below, and the test frees it itself.
        auto* Menu = New<TPopupMenu>(nullptr);
        Fixture.Form->InsertComponent(Menu);
        Fixture.Bar->Buttons(2)->SetDropdownMenu(Menu);
        // Assigning the menu to the drop-down button makes it owner-drawn only when the bar is
        // skinned.
        EXPECT_EQ(Menu->OwnerDraw(), Skinned) << "drawn by the skin's menu painter";
        // A menu that leaves the form leaves the painter too.
        Fixture.Form->RemoveComponent(Menu);
        EXPECT_FALSE(Menu->OwnerDraw());
        Menu->Free();
    }
}

TEST(kToolBar, ASkinnedBarHandsADropDownMenuToTheSkinsPainterAsItDropsDown)
{
    skinlook::TSkinnedLook Skin;
    TBarOnForm Fixture;
    TkToolBar* Bar = Fixture.Bar;
    // Owned by the form from the start, so it joined the form while still being constructed; the
    // ASSERT shows it was not made owner-drawn then.
    auto* Menu = New<TPopupMenu>(Fixture.Form);
    ASSERT_FALSE(Menu->OwnerDraw()) << "made with its owner, it joined before it was a popup menu";
    Bar->Buttons(2)->SetDropdownMenu(Menu);
    bool OwnerDrawnWhenShown = false;
    // Stands in for the menu's own tracking loop. It records whether the menu was owner-drawn at
    // the moment it was shown and returns nullptr, meaning no item was chosen.
    SetPopupMenuTracker([&](TPopupMenu* Shown, TPoint) {
        OwnerDrawnWhenShown = Shown->OwnerDraw();
        return nullptr;
    });
    TBBUTTON Button{};
    // TBN_DROPDOWN names the button by its command id, so the id is read from the common control
    // for index 2.
    SendMessageA(Bar->Handle(), TB_GETBUTTON, 2, reinterpret_cast<LPARAM>(&Button));
    NMTOOLBARA Info{};
    Info.hdr.hwndFrom = Bar->Handle();
    Info.hdr.code = UINT(TBN_DROPDOWN);
    Info.iItem = Button.idCommand;
    // CN_NOTIFY carries the notification to the bar itself, as though the common control had just
    // sent it.
    Bar->Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&Info));
    // The tracker is cleared so that later tests use real menu tracking.
    SetPopupMenuTracker({});
    EXPECT_TRUE(OwnerDrawnWhenShown);
}

// On a bar showing captions and images, a button's image stands centred (8 pixels further
// left on a drop-down button, clear of its arrow); down, its image and caption sit one pixel
// lower and further right. RepaintButton shows a change at once, before any paint message.
TEST(kToolBar, ADownButtonsImageAndCaptionSitOnePixelLowerAndFurtherRight)
{
    // Returns the smallest rectangle holding every pixel of In that passes Test. It starts
    // inverted (Right, Bottom, Left, Top) so the first match sets all four sides; with no match it
    // stays inverted, so Left is not less than Right.
    const auto BoxOfPixels = [](const TRect& In, const std::function<bool(int, int)>& Test) {
        TRect R{In.Right, In.Bottom, In.Left, In.Top};
        for (int Y = In.Top; Y < In.Bottom; ++Y)
            for (int X = In.Left; X < In.Right; ++X)
                if (Test(X, Y)) {
                    R.Left = std::min(R.Left, X);
                    R.Top = std::min(R.Top, Y);
                    R.Right = std::max(R.Right, X + 1);
                    R.Bottom = std::max(R.Bottom, Y + 1);
                }
        return R;
    };
    for (const TToolButtonStyle Style : {tbsButton, tbsDropDown}) {
        SCOPED_TRACE(Style == tbsButton ? "button" : "drop-down button");
        skinlook::TSkinnedLook Skin;
        TBarOnForm Fixture;
        TkToolBar* Bar = Fixture.Bar;
        auto* Images = New<TImageList>(Fixture.Form);
        Images->SetSize(16, 16);
        TBitmapPtr Lime(CreateBmp24(16, 16));
        FillDC(Lime->Canvas()->Handle(), Rect(0, 0, 16, 16), clLime);
        Images->Add(Lime.get(), nullptr);
        Bar->SetImages(Images);
        Bar->SetShowCaptions(true);
        // The plain button is index 0 and the drop-down button index 2; the wide caption goes on
        // the other one.
        TToolButton* Button = Bar->Buttons(Style == tbsButton ? 0 : 2);
        Button->SetImageIndex(0);
        // A wider caption elsewhere keeps the buttons' width whatever this one's caption.
        Bar->Buttons(Style == tbsButton ? 2 : 0)->SetCaption("WWWWWWWW");
        Pump();
        ASSERT_TRUE(Bar->SkinData()->Skinned());
        const TRect Client = GetClientRectInWindow(Bar->Handle());
        const TRect B = Bar->GetButtonRect(Button->Index());
        // The button's rectangle moved into window coordinates, the coordinates ScreenImage uses.
        const TRect OnScreen =
            Rect(Client.Left + B.Left, Client.Top + B.Top, Client.Left + B.Right, Client.Top + B.Bottom);
        struct TLook {
            TRect Image;
            TRect Caption;
        };
        // Takes two shots, with the caption "WWW" and with three blanks. The image box is the lime
        // pixels of the first shot; the caption box is every pixel where the two shots differ.
        const auto Look = [&] {
            Button->SetCaption("WWW");
            Pump();
            const TBitmapPtr With = ScreenImage(Bar->Handle());
            Button->SetCaption("   ");
            Pump();
            const TBitmapPtr Without = ScreenImage(Bar->Handle());
            TLook L;
            L.Image = BoxOfPixels(OnScreen, [&](int X, int Y) { return With->Canvas()->Pixels(X, Y) == clLime; });
            L.Caption = BoxOfPixels(OnScreen, [&](int X, int Y) {
                return With->Canvas()->Pixels(X, Y) != Without->Canvas()->Pixels(X, Y);
            });
            return L;
        };
        const TLook Up = Look();
        // The image's expected offset from the button's left edge. For a 40-wide button it is (40
        // - 16) / 2 + 1 = 13; a drop-down button's is 8 less, 5.
        const int Left = (B.Width() - 16) / 2 + 1 - (Style == tbsDropDown ? 8 : 0);
        EXPECT_EQ(Up.Image.Left - OnScreen.Left, Left);
        // An inverted caption box here would mean the caption drew nothing.
        ASSERT_LT(Up.Caption.Left, Up.Caption.Right);
        Button->SetDown(true);
        const TLook Down = Look();
        EXPECT_EQ(Down.Image.Left - Up.Image.Left, 1);
        EXPECT_EQ(Down.Image.Top - Up.Image.Top, 1);
        EXPECT_EQ(Down.Caption.Left - Up.Caption.Left, 1);
        EXPECT_EQ(Down.Caption.Top - Up.Caption.Top, 1);

        // The pixel is read straight after RepaintButton with no pump, so only RepaintButton could
        // have drawn the lime there. B.Left + Left is the image's left column in client
        // coordinates, and Up.Image.Top - Client.Top its top row.
        Button->SetDown(false);
        Bar->RepaintButton(Button->Index());
        HDC DC = GetDC(Bar->Handle());
        const TColor AtUpCorner = TColor(GetPixel(DC, B.Left + Left, Up.Image.Top - Client.Top));
        ReleaseDC(Bar->Handle(), DC);
        EXPECT_EQ(AtUpCorner, clLime);
    }
}

TEST(kToolBar, TheTestSkinShowsDisabledIndeterminateAndDownButtonsAndPrintsThemAsShown)
{
    skinlook::TSkinnedLook Skin;
    // The bar's own section colour, the one blended states mix with.
    const TColor Bar = TColor(0x664444);
    struct TCase {
        const char* Name;
        std::function<void(TToolButton*)> Enter;
        int State;
        TColor Section;  // the button section's colour in that state
        bool Blended;    // 0.4 of it over 0.6 of the bar's own image
        bool FarAlong;   // a button past the middle of the bar rather than the first
    };
    const TCase Cases[] = {
        {"normal", [](TToolButton*) {}, 0, TColor(0x334455), false, false},
        {"down", [](TToolButton* B) { B->SetDown(true); }, 2, TColor(0x556677), false, false},
        {"disabled", [](TToolButton* B) { B->SetEnabled(false); }, 0, TColor(0x334455), true, false},
        {"indeterminate", [](TToolButton* B) { B->SetIndeterminate(true); }, 2, TColor(0x556677), true, false},
        {"disabled far along", [](TToolButton* B) { B->SetEnabled(false); }, 0, TColor(0x334455), true, true},
        {"indeterminate far along", [](TToolButton* B) { B->SetIndeterminate(true); }, 2, TColor(0x556677), true, true},
    };
    // Per channel, (4 x Own + 6 x Bar + 5) / 10, that is 0.4 and 0.6 rounded to nearest. The low
    // bytes 0x55 and 0x44 give (340 + 408 + 5) / 10 = 75.
    auto Mixed = [Bar](TColor Own) {
        TColor Result = 0;
        for (int Shift = 0; Shift < 24; Shift += 8)
            Result |= TColor((4 * ((Own >> Shift) & 0xFF) + 6 * ((Bar >> Shift) & 0xFF) + 5) / 10) << Shift;
        return Result;
    };
    // True when each of the three colour bytes differs by at most one, which allows for rounding
    // in the blend.
    auto Near = [](TColor A, TColor B) {
        for (int Shift = 0; Shift < 24; Shift += 8)
            if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > 1)
                return false;
        return true;
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBarOnForm Fixture;
        TkToolBar* ToolBar = Fixture.Bar;
        ASSERT_TRUE(ToolBar->SkinData()->Skinned());
        int Index = 0;
        if (C.FarAlong) {
            // Adds plain buttons until the last one starts at or past half the bar's width, 150 on
            // a 300-wide bar; that button is then the one tested.
            while (ToolBar->Buttons(ToolBar->ButtonCount() - 1)->Left() < ToolBar->Width() / 2)
                AddToolButton(ToolBar, tbsButton);
            Index = ToolBar->ButtonCount() - 1;
        }
        C.Enter(ToolBar->Buttons(Index));
        Pump();
        const TRect Client = GetClientRectInWindow(ToolBar->Handle());
        const TRect Place = ToolBar->GetButtonRect(Index);
        const int Y = (Place.Top + Place.Bottom) / 2;
        const TPoint Border{Place.Left + 1, Y};
        const TPoint Inside{(Place.Left + Place.Right) / 2, Y};
        // The screen shot is in window coordinates, so ShownAt adds the client offset to the
        // button's client-coordinate points.
        TBitmapPtr Shown = ScreenImage(ToolBar->Handle());
        auto ShownAt = [&](TPoint P) { return Shown->Canvas()->Pixels(Client.Left + P.X, Client.Top + P.Y); };
        const TColor Expected = C.Blended ? Mixed(C.Section) : C.Section;
        EXPECT_TRUE(Near(ShownAt(Inside), Expected)) << std::hex << ShownAt(Inside) << " " << Expected;
        // Only unblended cases check the border, since a blended border has no exact colour to
        // compare.
        if (!C.Blended) {
            EXPECT_EQ(ShownAt(Border), skinlook::BorderOfState(C.State));
        }
        // The printed image is read at the button's client coordinates with no offset, and must
        // match what the screen shows at the same points.
        TBitmapPtr Printed = PrintImage(ToolBar->Handle());
        EXPECT_EQ(Printed->Canvas()->Pixels(Border.X, Border.Y), ShownAt(Border));
        EXPECT_EQ(Printed->Canvas()->Pixels(Inside.X, Inside.Y), ShownAt(Inside));
    }
}

namespace {
// A tool button whose memory is spoiled instead of given back when it is freed, so that
// any later use of it reads nonsense instead of its old fields.
class TSpoiledToolButton : public TToolButton {
    TARN_CLASS(TSpoiledToolButton, TToolButton)
public:
    using TToolButton::TToolButton;
    // A sized delete fills the freed block with 0xA5 and never hands it back to the heap, so a
    // later read through a stale pointer finds those bytes instead of the old fields.
    static void operator delete(void* Memory, size_t Size) { std::memset(Memory, 0xA5, Size); }
};
}

TEST(kToolBar, ADropDownMenuThatFreesItsOwnButtonLeavesNoDroppedButtonBehind)
{
    skinlook::TSkinnedLook Skin;
    TBarOnForm Fixture;
    TkToolBar* Bar = Fixture.Bar;
    // The doomed button joins as the fourth button, index 3, after the fixture's three.
    auto* Doomed = New<TSpoiledToolButton>(Fixture.Form);
    Doomed->SetStyle(tbsDropDown);
    Doomed->SetParent(Bar);
    auto* Menu = New<TPopupMenu>(Fixture.Form);
    auto* Remove = New<TMenuItem>(Fixture.Form);
    Menu->Items()->Add(Remove);
    Doomed->SetDropdownMenu(Menu);
    // The menu item frees the very button whose menu is being shown; the tracker below returns
    // that item, so its OnClick runs during the drop-down.
    Remove->OnClick = [&](TObject*) { Doomed->Free(); };
    SetPopupMenuTracker([&](TPopupMenu*, TPoint) { return Remove; });
    NMTOOLBARA Info{};
    Info.hdr.hwndFrom = Bar->Handle();
    Info.hdr.code = UINT(TBN_DROPDOWN);
    Info.iItem = Doomed->Index();
    Bar->Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&Info));
    SetPopupMenuTracker({});
    EXPECT_EQ(Bar->DroppedButton(), nullptr);
    EXPECT_EQ(Bar->HotButtonIndex(), -1);
    // Afterwards the bar holds no pointer to the freed button and is back to the fixture's three
    // buttons.
    EXPECT_EQ(Bar->ButtonCount(), 3);
}

// A bar that is not flat follows its hot button itself: the button the mouse left shows
// normal at the next paint, also when the skin went and came back meanwhile.
TEST(kToolBar, AButtonTheMouseLeftIsNotHotAtTheNextPaint)
{
    struct TCase {
        const char* Name;
        bool SkinAgain;
    };
    // The second case removes the skin before the pointer leaves and turns it back on afterwards.
    const TCase Cases[] = {{"the mouse left", false}, {"the mouse left while the bar was plain", true}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TBarOnForm Fixture;
        TkToolBar* Bar = Fixture.Bar;
        Bar->SetFlat(false);
        Pump();
        const TPoint Over = Middle(Bar->GetButtonRect(0));
        PostMessageA(Bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(Over.X, Over.Y));
        Pump();
        ASSERT_EQ(Bar->HotButtonIndex(), 0);
        if (C.SkinAgain)
            Skin.Remove();
        // The leave arrives while the bar is plain in the second case and while it is skinned in
        // the first.
        Bar->Perform(CM_MOUSELEAVE, 0, 0);
        if (C.SkinAgain)
            Skin.Manager->SetActive(true);
        Pump();
        ASSERT_TRUE(Bar->SkinData()->Skinned());
        EXPECT_EQ(Bar->HotButtonIndex(), -1);
        const TRect Client = GetClientRectInWindow(Bar->Handle());
        // The point where the pointer was shows the normal colour 0x334455 again.
        EXPECT_EQ(skinlook::WindowPixel(Bar, Client.Left + Over.X, Client.Top + Over.Y), TColor(0x334455));
    }
}

// The platform's visual style stays off for a skinned bar, in the window it was made with and
// in a window made again (the skin draws the bar; a themed bar would paint its own look
// between the skinned buttons).
TEST(kToolBar, ASkinnedBarKeepsThePlatformsVisualStyleOffInAWindowMadeAgain)
{
    ASSERT_TRUE(ThemesInUse()) << "the system's visual styles are needed to see them switched off";
    skinlook::TSkinnedLook Skin;
    TBarOnForm Fixture;
    TkToolBar* Bar = Fixture.Bar;
    ASSERT_TRUE(Bar->SkinData()->Skinned());
    // Asks whether the "Toolbar" visual style is applied to the bar's current window handle.
    const auto Themed = [Bar] { return VisualStyleOn(Bar->Handle(), "Toolbar"); };
    EXPECT_FALSE(Themed()) << "the first window";
    // A new window handle is made; the check below reads the new one.
    Bar->RecreateWnd();
    Pump();
    EXPECT_FALSE(Themed()) << "the window made again";
}

// Every print of the skinned bar gives what the screen shows with its buttons in each of
// their states: still, a hot button, marked, down, held down or hot under the real pointer,
// disabled (a button or the bar), indeterminate, a separator that wraps the row, flat and
// not, right to left, and on a mirrored form, with captions too.
TEST(kToolBar, EveryPrintShowsWhatTheScreenShowsInEachState)
{
    struct TCase {
        const char* Name;
        std::function<void(TkToolBar*)> Enter;
        // Set for the case that leaves the real mouse button held down; it is released only after
        // the comparison.
        bool Held = false;
    };
    // Posts a move to the first button's middle so that a bar that is not flat marks it hot.
    const auto HotFirst = [](TkToolBar* Bar) {
        const TPoint Hot = Middle(Bar->GetButtonRect(0));
        PostMessageA(Bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(Hot.X, Hot.Y));
        Pump();
    };
    const TCase Cases[] = {
        {"still", [](TkToolBar*) {}},
        {"not flat", [](TkToolBar* Bar) { Bar->SetFlat(false); }},
        {"a hot button",
         [&](TkToolBar* Bar) {
             Bar->SetFlat(false);
             Pump();
             HotFirst(Bar);
         }},
        {"marked", [](TkToolBar* Bar) { Bar->Buttons(0)->SetMarked(true); }},
        {"down", [](TkToolBar* Bar) { Bar->Buttons(0)->SetDown(true); }},
        {"a button hot under the pointer",
         [](TkToolBar* Bar) {
             // The form is brought to the front so that real pointer input reaches the bar.
             BringToFront(Bar->Handle());
             const TPoint At = Middle(Bar->GetButtonRect(0));
             MoveTo(Bar->Handle(), {At.X, At.Y});
             Pump();
         }},
        {"a button held down by the pointer",
         [](TkToolBar* Bar) {
             BringToFront(Bar->Handle());
             const TPoint At = Middle(Bar->GetButtonRect(0));
             PressAt(Bar->Handle(), {At.X, At.Y});
             Pump();
         },
         true},
        {"disabled", [](TkToolBar* Bar) { Bar->Buttons(0)->SetEnabled(false); }},
        {"the bar disabled", [](TkToolBar* Bar) { Bar->SetEnabled(false); }},
        {"indeterminate", [](TkToolBar* Bar) { Bar->Buttons(2)->SetIndeterminate(true); }},
        {"a wrapped separator", [](TkToolBar* Bar) { Bar->Buttons(1)->SetWrap(true); }},
        {"a wrapped separator, not flat",
         [](TkToolBar* Bar) {
             Bar->SetFlat(false);
             Bar->Buttons(1)->SetWrap(true);
         }},
        {"right to left", [](TkToolBar* Bar) { Bar->SetBiDiMode(bdRightToLeft); }},
        {"on a mirrored form", [](TkToolBar* Bar) { skinprint::LayOutRightToLeft(Bar); }},
        {"not flat on a mirrored form",
         [](TkToolBar* Bar) {
             Bar->SetFlat(false);
             skinprint::LayOutRightToLeft(Bar);
         }},
        {"edges all round on a mirrored form, a hot button",
         [&](TkToolBar* Bar) {
             Bar->SetEdgeBorders({ebLeft, ebTop, ebRight, ebBottom});
             Bar->SetFlat(false);
             skinprint::LayOutRightToLeft(Bar);
             Pump();
             HotFirst(Bar);
         }},
        {"captions on a mirrored form",
         [](TkToolBar* Bar) {
             Bar->SetShowCaptions(true);
             Bar->Buttons(0)->SetCaption("Scan");
             Bar->SetHeight(40);
             skinprint::LayOutRightToLeft(Bar);
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TBarOnForm Fixture;
        ASSERT_TRUE(Fixture.Bar->SkinData()->Skinned());
        C.Enter(Fixture.Bar);
        Pump();
        // Each helper returns a description of any difference, so two empty strings joined
        // together mean the screen and every print route agreed.
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Fixture.Bar) + skinprint::PrintsThroughOthersDiffer(Fixture.Bar),
                  "");
        if (C.Held)
            ReleaseButton();
    }
}

// On a mirrored form the skinned bar shows the mirror image of its left-to-right look: its
// buttons from the right, each separator's divider where the separator stands, and each
// caption at the mirror place of its left-to-right one, reading as it does there.
TEST(kToolBar, OnAMirroredFormTheBarShowsItsLeftToRightLookMirrored)
{
    // A colour kept for caption letters alone, so LetterColumns can find the captions in a
    // picture.
    constexpr TColor Letters = RGB(150, 0, 150);
    struct TCase {
        const char* Name;
        bool Flat;
        bool Captions;
    };
    const TCase Cases[] = {{"flat", true, false}, {"not flat", false, true}, {"captions", true, true}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Index 0 holds the left-to-right picture, index 1 the mirrored one.
        TPixels Shown[2];
        std::vector<RECT> Captioned[2];
        for (int Rtl = 0; Rtl < 2; ++Rtl) {
            skinlook::TSkinnedLook Skin;
            for (const char* Name : {"TOOLBAR", "TOOLBUTTON"})
                if (const int Section = Skin.Manager->GetSkinIndex(Name); Section >= 0)
                    Skin.Manager->Sections()[size_t(Section)].FontColor[0] = Letters;
            TBarOnForm Fixture;
            TkToolBar* Bar = Fixture.Bar;
            ASSERT_TRUE(Bar->SkinData()->Skinned());
            Bar->SetFlat(C.Flat);
            if (C.Captions) {
                Bar->SetShowCaptions(true);
                Bar->Buttons(0)->SetCaption("Scan");
                Bar->Buttons(2)->SetCaption("Send");
                Bar->SetHeight(40);
            }
            if (Rtl)
                skinprint::LayOutRightToLeft(Bar);
            Pump();
            Shown[Rtl] = ScreenPixels(Bar->Handle(), TPrintArea::Window);
            // The buttons' places on the screen, counted from the right in a mirrored window.
            const TRect Client = GetClientRectInWindow(Bar->Handle());
            const int W = Shown[Rtl].Width;
            for (const int I : {0, 2}) {
                const TRect B = Bar->GetButtonRect(I);
                const int Left = Client.Left + B.Left;
                const int Right = Client.Left + B.Right;
                const int Top = Client.Top + B.Top;
                const int Bottom = Client.Top + B.Bottom;
                // In the mirrored picture, a button from Left to Right lands from W - Right to W -
                // Left; with W = 300, a button at 10..33 lands at 267..290.
                Captioned[Rtl].push_back(Rtl ? RECT{W - Right, Top, W - Left, Bottom} : RECT{Left, Top, Right, Bottom});
            }
        }
        // Scans one column at a time and returns the first column holding a letter pixel, or -1
        // when there is none.
        const auto FirstLetterColumn = [Letters](const TPixels& Picture, const RECT& Area) {
            for (int X = Area.left; X < Area.right; ++X)
                if (!LetterColumns(Picture, RECT{X, Area.top, X + 1, Area.bottom}, Letters).empty())
                    return X;
            return -1;
        };
        std::vector<RECT> Texts[2];
        for (size_t I = 0; I < Captioned[0].size(); ++I) {
            const std::vector<int> Written = LetterColumns(Shown[0], Captioned[0][I], Letters);
            EXPECT_EQ(Written.empty(), !C.Captions) << "button " << I;
            // The same columns in the same order on both sides means the caption reads left to
            // right rather than being flipped.
            EXPECT_EQ(LetterColumns(Shown[1], Captioned[1][I], Letters), Written)
                << "button " << I << " reads as left to right";
            if (!Written.empty()) {
                // The caption's cell stands at the mirror place; its letters keep their side
                // bearings in it, which need not be even: a column either way.
                EXPECT_NEAR(Shown[1].Width - 1 - FirstLetterColumn(Shown[0], Captioned[0][I]),
                            FirstLetterColumn(Shown[1], Captioned[1][I]) + int(Written.size()) - 1, 1)
                    << "button " << I << "'s caption at the mirror place";
                // A rectangle as wide as the caption's letter columns, starting at its first
                // letter column, in each picture.
                for (int Rtl = 0; Rtl < 2; ++Rtl) {
                    const RECT& B = Captioned[Rtl][I];
                    const int First = FirstLetterColumn(Shown[Rtl], B);
                    Texts[Rtl].push_back(RECT{First, B.top, First + int(Written.size()), B.bottom});
                }
            }
        }
        // Elsewhere the mirror image: the captions' places, in either picture, left out of both.
        const int W = Shown[1].Width;
        for (size_t I = 0; I < Texts[1].size(); ++I) {
            const RECT& Ltr = Texts[0][I];
            const RECT& Rtl = Texts[1][I];
            // The mirrored place of the left-to-right caption, joined with the mirrored picture's
            // own caption box, both in the mirrored picture's coordinates.
            const int Left = std::min<int>(W - Ltr.right, Rtl.left);
            const int Right = std::max<int>(W - Ltr.left, Rtl.right);
            for (int Y = Rtl.top; Y < Rtl.bottom; ++Y)
                for (int X = Left; X < Right; ++X) {
                    // The same area is blanked in the mirrored picture and at the mirror columns W
                    // - 1 - X of the other picture, so the two pictures still match each other.
                    Shown[1].Bits[size_t(Y) * W + X] = 0;
                    Shown[0].Bits[size_t(Y) * W + W - 1 - X] = 0;
                }
        }
        // With the captions blanked out, mirroring the left-to-right picture must give exactly the
        // right-to-left one.
        EXPECT_EQ(PixelsDiffer(MirrorImage(Shown[0]), Shown[1]), "");
    }
}

// A bar that is not flat follows the real pointer: the hot button goes plain on the screen
// wherever the pointer goes from it, off the program, onto the form, over the bar's edge,
// onto the bar's empty end or onto a window within the bar.
TEST(kToolBar, ARealPointerThatLeavesAButtonLeavesNoButtonHot)
{
    struct TCase {
        const char* Way;
        // Moves the real pointer away from the button by one route. It receives the fixture, the
        // button's middle in client coordinates and the windowed child.
        std::function<void(TBarOnForm&, POINT, TControl*)> Leave;
    };
    const TCase Cases[] = {
        {"off the window", [](TBarOnForm&, POINT, TControl*) { RestAway(); }},
        {"onto the form",
         [](TBarOnForm& F, POINT, TControl*) {
             RestOn(F.Form, {20, 90});
         }},
        {"slid over the lower edge",
         [](TBarOnForm& F, POINT From, TControl*) {
             SlideFromTo(F.Bar->Handle(), From, {From.x, F.Bar->Height() + 9});
         }},
        {"onto the bar's empty end",
         [](TBarOnForm& F, POINT, TControl*) {
             RestAt(F.Bar->Handle(), {F.Bar->Width() - 4, 5});
         }},
        {"onto a window within the bar",
         [](TBarOnForm&, POINT, TControl* Box) {
             RestOn(Box, {5, 5});
         }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Way);
        // The pointer starts off the form, so nothing is hot before the skin and bar are made.
        RestAway();
        skinlook::TSkinnedLook Skin;
        TBarOnForm Fixture;
        TkToolBar* Bar = Fixture.Bar;
        // A windowed child at x 200..219, one of the places the pointer moves on to.
        auto* Box = Place<TPlainBox>(Bar, 200, 2, 20, 20);
        Bar->SetFlat(false);
        Pump();
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        const TRect R = Bar->GetButtonRect(0);
        const POINT Mid{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
        RestAt(Bar->Handle(), Mid);
        ASSERT_EQ(Bar->HotButtonIndex(), 0);
        // 0x556677 is the hot fill colour under the pointer.
        EXPECT_EQ(ShownPixel(Bar, {Mid.x, Mid.y}), TColor(0x556677));
        Case.Leave(Fixture, Mid, Box);
        // The system tells a window that the pointer left it after a pause of its own.
        EXPECT_TRUE(IdleUntil([Bar] { return Bar->HotButtonIndex() == -1; }, 3000));
        EXPECT_EQ(ShownPixel(Bar, {Mid.x, Mid.y}), TColor(0x334455));
    }
}

// A flat bar's divider line stands in the middle of its separator, as the screen shows it and
// whatever edges and border width the bar has around its client area.
TEST(kToolBar, ADividerStandsOnItsSeparatorWhateverTheBarsEdges)
{
    struct TCase {
        const char* Name;
        TEdgeBorders Edges;
        int BorderWidth;
    };
    const TEdgeBorders All{ebLeft, ebTop, ebRight, ebBottom};
    const TCase Cases[] = {
        {"the top edge", {ebTop}, 0},
        {"every edge", All, 0},
        {"every edge and a border width", All, 2},
        {"the left and top edges and a border width", {ebLeft, ebTop}, 3},
    };
    // The separator's pixels from the first case. Every later case must give exactly the same
    // pixels, whatever its edges and border width.
    std::vector<TColor> FirstCase;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TBarOnForm Fixture;
        TkToolBar* Bar = Fixture.Bar;
        Bar->SetHeight(40);
        Bar->SetEdgeBorders(C.Edges);
        Bar->SetBorderWidth(C.BorderWidth);
        Pump();
        ASSERT_TRUE(Bar->SkinData()->Skinned());
        TBitmapPtr Shown = ScreenImage(Bar->Handle());
        const TRect Client = GetClientRectInWindow(Bar->Handle());
        // The separator's bounds in client coordinates; the loops below shift them into the
        // window-coordinate screen shot.
        const TRect S = Bar->Buttons(1)->BoundsRect();
        std::vector<TColor> Separator;
        for (int Y = S.Top; Y < S.Bottom; ++Y)
            for (int X = S.Left; X < S.Right; ++X)
                Separator.push_back(Shown->Canvas()->Pixels(Client.Left + X, Client.Top + Y));
        // Row-major index of the separator's centre, matching the Y-then-X order of the
        // push_backs. An 8 x 36 separator gives 18 x 8 + 4 = 148.
        const int Middle = (S.Bottom - S.Top) / 2 * (S.Right - S.Left) + (S.Right - S.Left) / 2;
        EXPECT_NE(Separator[size_t(Middle)], TColor(0x664444)) << "the divider line";
        if (FirstCase.empty())
            FirstCase = Separator;
        else
            EXPECT_EQ(Separator, FirstCase);
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Bar), "");
    }
}

namespace {
// A bar as a designer holds it.
class TDesignedBar : public TkToolBar {
    TARN_CLASS(TDesignedBar, TkToolBar)
public:
    using TkToolBar::TkToolBar;
    void Design() { IncludeState(csDesigning); }
};
}

// A new skin switches the bar's visual style off and its removal gives it back, at run time
// only: a designer's window keeps the style it has, as the designer set it.
TEST(kToolBar, AtDesignTimeTheSkinLeavesTheBarsVisualStyleAlone)
{
    ASSERT_TRUE(ThemesInUse()) << "the system's visual styles are needed to see them switched";
    for (const bool Designing : {false, true}) {
        SCOPED_TRACE(Designing ? "design time" : "run time");
        skinlook::TSkinnedLook Skin;
        // The skin is removed straight away, so the bar is made plain and themed; SetActive below
        // brings the skin back.
        Skin.Remove();
        TForm* Form = MakeForm(300, 100);
        auto* Bar = Place<TDesignedBar>(Form, 0, 0, 300, 29);
        AddToolButton(Bar, tbsButton);
        Form->Show();
        Pump();
        // Design time is switched on only after the form is shown, so the window was made with its
        // visual style on.
        if (Designing)
            Bar->Design();
        const auto Themed = [Bar] { return VisualStyleOn(Bar->Handle(), "Toolbar"); };
        ASSERT_TRUE(Themed());
        Skin.Manager->SetActive(true);
        Pump();
        ASSERT_TRUE(Bar->SkinData()->Skinned());
        EXPECT_EQ(Themed(), Designing) << "a new skin";
        // The designer's own choice, which the skin's removal must leave.
        if (Designing)
            VisualStyleOff(Bar->Handle());
        Skin.Remove();
        Pump();
        EXPECT_EQ(Themed(), !Designing) << "the skin's removal";
        // This test has no fixture, so it frees the form itself.
        Form->Free();
    }
}

// A refresh of the skin tells the bar's windowed children, a check box fitting its caption
// anew, and repaints the bar with its graphic children, and then the skinned panels on it that
// waited for its background: the check box's OnResize and a paint box's OnPaint (on the bar or
// in such a panel) are the caller's code, and one that frees the skinned bar, or its form, is
// the last the bar hears of the refresh, whether the freed memory is spoiled or kept.
TEST(kToolBar, ASkinnedBarFreedByAChildsResizeOrPaintAtARefreshIsNotUsedAfterwards)
{
    // The child whose handler runs during the refresh: a paint box on the bar, a check box, or a
    // paint box inside a skinned panel.
    enum TChild : uint8_t { APaintBox, ACheckBox, APaintBoxInAPanel };
    struct TCase {
        const char* Name;
        TChild Child;
        bool FreesTheForm;
    };
    const TCase Cases[] = {
        {"a paint box's paint", APaintBox, false},
        {"a paint box's paint, the form freed", APaintBox, true},
        {"a check box's resize", ACheckBox, false},
        {"a check box's resize, the form freed", ACheckBox, true},
        {"a paint box's paint in a skinned panel", APaintBoxInAPanel, false},
        {"a paint box's paint in a skinned panel, the form freed", APaintBoxInAPanel, true},
    };
    for (const TCase& C : Cases)
        for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
            SCOPED_TRACE(testing::Message() << C.Name << (Mode == fmPoison ? ", spoiled" : ", kept"));
            skinlook::TSkinnedLook Skin;
            TBarOnForm Fixture;
            TkToolBar* Bar = Fixture.Bar;
            ASSERT_TRUE(Bar->SkinData()->Skinned());
            TPaintBox* Painted = nullptr;
            TkCheckBox* Box = nullptr;
            if (C.Child == ACheckBox) {
                // The stored bounds can differ from the size the caption needs; the refresh then
                // fits the check box anew and fires its OnResize.
                auto* Stored = Place<TStoredSize<TkCheckBox>>(Bar, 2, 2, 60, 20);
                Stored->SetCaption("Hold");
                // Stored with a size that does not fit the caption: the refresh fits it anew.
                Stored->SetStoredBounds(Stored->Left(), Stored->Top(), 120, 26);
                Box = Stored;
            } else if (C.Child == APaintBoxInAPanel) {
                Painted = Place<TPaintBox>(Place<TkPanel>(Bar, 0, 0, 60, 24), 2, 2, 20, 20);
            } else {
                Painted = Place<TPaintBox>(Bar, 2, 2, 20, 20);
            }
            Pump();
            if (Box) {
                // The check box still has its stored width of 120 before the refresh, so the
                // refresh is what resizes it.
                ASSERT_EQ(Box->Width(), 120) << "the stored size kept until the refresh";
            }
            {
                // The watch is scoped to the refresh alone, so only frees done inside it are
                // handled in the chosen mode.
                TFreedMemoryWatch Watch(Mode);
                // The handler frees the bar, and the form too when the case asks for it; the
                // EXPECTs below show it also clears those pointers.
                TNotifyEvent Freeing = C.FreesTheForm ? TNotifyEvent(FreeingHandler(Bar, Fixture.Form))
                                                      : TNotifyEvent(FreeingHandler(Bar));
                if (Box)
                    Box->OnResize = Freeing;
                else
                    Painted->OnPaint = Freeing;
                // The skin's own manager is passed as the parameter, so the bar obeys the command.
                SendSkinCommand(Bar, SMC_REFRESH, reinterpret_cast<intptr_t>(Skin.Manager));
            }
            EXPECT_EQ(Bar, nullptr);
            EXPECT_EQ(Fixture.Form == nullptr, C.FreesTheForm);
        }
}

// A hot image list with a background colour fills its images' see-through pixels with it: the
// hot button's image shows without that colour around it.
TEST(kToolBar, AHotImageListWithABackgroundColourShowsItsImageWithoutThatColour)
{
    skinlook::TSkinnedLook Skin;
    TBarOnForm Fixture;
    TkToolBar* Bar = Fixture.Bar;
    // The face covers pixels 4..11 on a fuchsia ground; AddMasked makes the fuchsia see-through,
    // and SetBkColor fills the see-through pixels with Back when the image is drawn.
    auto MakeList = [&](TColor Face, TColor Back) {
        auto* List = New<TImageList>(Fixture.Form);
        List->SetSize(16, 16);
        TBitmapPtr Image(CreateBmp24(16, 16));
        FillDC(Image->Canvas()->Handle(), Rect(0, 0, 16, 16), clFuchsia);
        FillDC(Image->Canvas()->Handle(), Rect(4, 4, 12, 12), Face);
        List->AddMasked(Image.get(), clFuchsia);
        List->SetBkColor(Back);
        return List;
    };
    Bar->SetImages(MakeList(clLime, clNone));
    // Only the hot list has a background colour, yellow, which the hot button must not show.
    Bar->SetHotImages(MakeList(clBlue, clYellow));
    Bar->Buttons(0)->SetImageIndex(0);
    Bar->SetFlat(false);
    Pump();
    ASSERT_TRUE(Bar->SkinData()->Skinned());
    const TPoint Hot = Middle(Bar->GetButtonRect(0));
    // Sent rather than posted, so the move is handled before the pump.
    SendMessageA(Bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(Hot.X, Hot.Y));
    Pump();
    ASSERT_EQ(Bar->HotButtonIndex(), 0);
    const TRect Client = GetClientRectInWindow(Bar->Handle());
    const TRect B = Bar->GetButtonRect(0);
    const TBitmapPtr Shot = ScreenImage(Bar->Handle());
    int Yellow = 0;
    int Blue = 0;
    for (int Y = B.Top; Y < B.Bottom; ++Y)
        for (int X = B.Left; X < B.Right; ++X) {
            const TColor C = Shot->Canvas()->Pixels(Client.Left + X, Client.Top + Y);
            Yellow += C == clYellow;
            Blue += C == clBlue;
        }
    EXPECT_GT(Blue, 0);
    EXPECT_EQ(Yellow, 0);
}

// A skinned button shows its caption only while the bar shows captions, and its image only
// for an index inside the bar's list; a drop-down button centres its caption in the width
// left of its arrow. The bar's colour stays out of the skinned look.
// A hot button shows its image from the hot list, whichever kind of list either is: an alpha
// list draws its image itself, a plain one through its key colour.
TEST(kToolBar, AHotButtonShowsTheHotListsImageWhateverKindEachListIs)
{
    // Builds a one-icon alpha list in the way GreenImages does, in any ARGB colour.
    const auto AlphaList = [](TComponent* Owner, uint32_t Argb) {
        auto* List = New<TkAlphaImageList>(Owner);
        TBitmapPtr Face(CreateBmp32(16, 16));
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X)
                static_cast<uint32_t*>(Face->ScanLine(Y))[X] = Argb;
        const std::vector<uint8_t> NoMask(32, 0);
        HBITMAP Mask = CreateBitmap(16, 16, 1, 1, NoMask.data());
        ICONINFO Info{TRUE, 0, 0, Mask, Face->Handle()};
        auto* Icon = New<TIcon>();
        Icon->SetHandle(CreateIconIndirect(&Info));
        DeleteObject(Mask);
        List->AddIcon(Icon);
        Icon->Free();
        // Both lambdas return the base type, so the conditional expressions below can choose
        // between them.
        return static_cast<TCustomImageList*>(List);
    };
    const auto PlainList = [](TComponent* Owner, TColor Colour) {
        auto* List = New<TImageList>(Owner);
        List->SetSize(16, 16);
        TBitmapPtr Face(CreateBmp24(16, 16));
        FillDC(Face->Canvas()->Handle(), Rect(0, 0, 16, 16), Colour);
        List->Add(Face.get(), nullptr);
        return static_cast<TCustomImageList*>(List);
    };
    struct TCase {
        const char* Name;
        bool AlphaImages;
        bool AlphaHotImages;
    };
    const TCase Cases[] = {
        {"plain lists", false, false},
        {"alpha lists", true, true},
        {"an alpha list, a plain hot list", true, false},
        {"a plain list, an alpha hot list", false, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TBarOnForm Fixture;
        TkToolBar* Bar = Fixture.Bar;
        Bar->SetImages(C.AlphaImages ? AlphaList(Fixture.Form, 0xFF00FF00) : PlainList(Fixture.Form, clLime));
        Bar->SetHotImages(C.AlphaHotImages ? AlphaList(Fixture.Form, 0xFF0000FF) : PlainList(Fixture.Form, clBlue));
        Bar->Buttons(0)->SetImageIndex(0);
        Bar->SetFlat(false);
        Pump();
        ASSERT_TRUE(Bar->SkinData()->Skinned());
        const TRect Client = GetClientRectInWindow(Bar->Handle());
        const TRect B = Bar->GetButtonRect(0);
        // The image's middle, in window coordinates: the centred left offset (B.Width() - 16) / 2
        // + 1 as before, plus 8, and the vertical centring plus 8.
        const TPoint Centre{Client.Left + B.Left + (B.Width() - 16) / 2 + 1 + 8,
                            Client.Top + B.Top + (B.Height() - 16) / 2 + 8};
        EXPECT_EQ(skinlook::WindowPixel(Bar, Centre.X, Centre.Y), clLime) << "normal";
        const TPoint Hot = Middle(B);
        SendMessageA(Bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(Hot.X, Hot.Y));
        Pump();
        ASSERT_EQ(Bar->HotButtonIndex(), 0);
        EXPECT_EQ(skinlook::WindowPixel(Bar, Centre.X, Centre.Y), clBlue) << "hot";
        // The hot look printed must match the screen.
        EXPECT_EQ(PixelsDiffer(ScreenPixels(Bar->Handle(), TPrintArea::Window),
                               PrintedPixels(Bar->Handle(), TPrintRoute::Print)),
                  "");
    }
}

TEST(kToolBar, AButtonShowsItsCaptionAndImageOnlyWhenTheBarHasThem)
{
    struct TCase {
        const char* Name;
        TToolButtonStyle Style;
        bool ShowCaptions;
        int ImageIndex;
        bool Image;
        bool Caption;
    };
    // The list holds one image, so index 1 lies past it and -1 names none.
    const TCase Cases[] = {
        {"caption and image", tbsButton, true, 0, true, true},
        {"captions not shown", tbsButton, false, 0, true, false},
        {"an index past the list", tbsButton, true, 1, false, true},
        {"no index", tbsButton, true, -1, false, true},
        {"a drop-down button", tbsDropDown, true, 0, true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TBarOnForm Fixture;
        TkToolBar* Bar = Fixture.Bar;
        auto* Images = New<TImageList>(Fixture.Form);
        Images->SetSize(16, 16);
        TBitmapPtr Lime(CreateBmp24(16, 16));
        FillDC(Lime->Canvas()->Handle(), Rect(0, 0, 16, 16), clLime);
        Images->Add(Lime.get(), nullptr);
        Bar->SetHeight(60);
        Bar->SetImages(Images);
        Bar->SetShowCaptions(true);
        TToolButton* Button = Bar->Buttons(C.Style == tbsButton ? 0 : 2);
        // A wider caption elsewhere keeps the buttons' width whatever this one's caption.
        Bar->Buttons(C.Style == tbsButton ? 2 : 0)->SetCaption("WWWWWWWW");
        Button->SetImageIndex(C.ImageIndex);
        Pump();
        Bar->SetShowCaptions(C.ShowCaptions);
        Pump();
        ASSERT_TRUE(Bar->SkinData()->Skinned());
        const TRect Client = GetClientRectInWindow(Bar->Handle());
        const TRect B = Bar->GetButtonRect(Button->Index());
        // A blank caption and a "WWW" caption are shot in turn; the pixels that differ between the
        // two shots are the caption's.
        Button->SetCaption("   ");
        Pump();
        const TBitmapPtr Without = ScreenImage(Bar->Handle());
        Button->SetCaption("WWW");
        Pump();
        const TBitmapPtr With = ScreenImage(Bar->Handle());
        bool Lit = false;
        int Left = B.Right;
        int Right = B.Left;
        for (int Y = B.Top; Y < B.Bottom; ++Y)
            for (int X = B.Left; X < B.Right; ++X) {
                const TColor Shown = With->Canvas()->Pixels(Client.Left + X, Client.Top + Y);
                Lit = Lit || Shown == clLime;
                if (Shown != Without->Canvas()->Pixels(Client.Left + X, Client.Top + Y)) {
                    Left = std::min(Left, X);
                    Right = std::max(Right, X + 1);
                }
            }
        EXPECT_EQ(Lit, C.Image);
        EXPECT_EQ(Left < Right, C.Caption);
        if (C.Caption) {
            // The drop-down arrow's width, SM_CXVSCROLL less 2, is taken off the right of the
            // space the caption is centred in.
            const int Arrow = C.Style == tbsDropDown ? GetSystemMetrics(SM_CXVSCROLL) - 2 : 0;
            // Left + Right is twice the caption's centre. For B.Left 0, width 60 and an arrow of
            // 15, the expected doubled centre is 45, with 2 pixels of slack.
            EXPECT_LE(std::abs((Left + Right) - (2 * B.Left + B.Width() - Arrow)), 2) << "centred left of the arrow";
        }
        // A point near the bar's right end, past the buttons, where the bar's colour would show if
        // it reached the skinned look.
        const TPoint Beside{Client.Left + 295, Client.Top + 5};
        const TColor Before = With->Canvas()->Pixels(Beside.X, Beside.Y);
        Bar->SetColor(clRed);
        Pump();
        EXPECT_EQ(ScreenImage(Bar->Handle())->Canvas()->Pixels(Beside.X, Beside.Y), Before);
    }
}

// A button of a see-through section shows the bar's image from its own place in it, also on a
// bar with edges and a border width around its client area.
TEST(kToolBar, AButtonsBackgroundIsTheBarsImageAtItsOwnPlaceWhateverTheBarsBorder)
{
    for (const int BorderWidth : {0, 2}) {
        SCOPED_TRACE(BorderWidth);
        // A one-section skin whose TOOLBAR section has a solid colour; a fully transparent
        // TOOLBUTTON section is added below.
        TOneSectionSkin Skin("TOOLBAR");
        Skin.Section().Color = RGB(20, 140, 60);
        TkGeneralData Button;
        Button.ClassName = "TOOLBUTTON";
        Button.Color = Button.HotColor = RGB(200, 0, 0);
        Button.Transparency = Button.HotTransparency = 100;
        Skin.Manager->Sections().push_back(Button);
        Skin.Manager->SkinData()->Active = true;
        TBarOnForm Fixture;
        TkToolBar* Bar = Fixture.Bar;
        Bar->SetHeight(40);
        Bar->SetEdgeBorders({ebLeft, ebTop, ebRight, ebBottom});
        Bar->SetBorderWidth(BorderWidth);
        Pump();
        ASSERT_TRUE(Bar->SkinData()->Skinned());
        // The shot is taken only to let painting finish, so the cache bitmap is up to date before
        // it is overwritten.
        ScreenImage(Bar->Handle());
        // The background is not marked as changed, so RepaintButton below will reuse the
        // overwritten cache rather than repaint it.
        ASSERT_FALSE(Bar->SkinData()->BGChanged);
        // Every pixel of the bar's image told apart by its place in the window.
        const auto Marked = [](int X, int Y) { return TColor(RGB(X % 256, Y * 4, 77)); };
        // The bar's cached image is overwritten directly, pixel by pixel.
        TBitmap* Image = Bar->SkinData()->CacheBmp.get();
        for (int Y = 0; Y < Image->Height(); ++Y)
            for (int X = 0; X < Image->Width(); ++X)
                ::SetPixel(Image->Canvas()->Handle(), X, Y, Marked(X, Y));
        Bar->RepaintButton(0);
        const TRect Client = GetClientRectInWindow(Bar->Handle());
        const TRect R = Bar->GetButtonRect(0);
        TBitmapPtr Shown = ScreenImage(Bar->Handle());
        for (const TPoint P : {TPoint{R.Left + 3, R.Top + 3}, TPoint{R.Left + 10, R.Top + 12}}) {
            const int X = Client.Left + P.X;
            const int Y = Client.Top + P.Y;
            // The button's pixel at window point (X, Y) must be the cache pixel marked for that
            // same (X, Y), whatever the border width.
            EXPECT_EQ(Shown->Canvas()->Pixels(X, Y), Marked(X, Y)) << P.X << "," << P.Y;
        }
    }
}

// Told that its parent painted while it waited for it, the skinned bar paints at once, its
// client and its edges.
TEST(kToolBar, ASkinnedBarWaitingForItsParentPaintsAtOnceWhenToldItPainted)
{
    skinlook::TSkinnedLook Skin;
    TBarOnForm Fixture;
    TkToolBar* Bar = Fixture.Bar;
    Pump();
    ASSERT_TRUE(Bar->SkinData()->Skinned());
    // Window coordinates past the buttons: one in the client area and one on the bar's top row, in
    // its frame.
    const TPoint Inside{250, 14};
    const TPoint Edge{250, 0};
    const TColor Client = skinlook::WindowPixel(Bar, Inside.X, Inside.Y);
    const TColor Frame = skinlook::WindowPixel(Bar, Edge.X, Edge.Y);
    // Marks the bar as waiting for its parent's paint.
    Bar->SkinData()->Updating = true;
    HDC DC = GetWindowDC(Bar->Handle());
    const RECT Whole{0, 0, Bar->Width(), Bar->Height()};
    // The whole window, frame included, is blacked out, so any pixel not repainted stays black.
    FillRect(DC, &Whole, HBRUSH(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(Bar->Handle(), DC);
    // Sent synchronously; the bar must paint during this call and clear Updating.
    SendMessageA(Bar->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_PARENTPAINTED), 0);
    EXPECT_FALSE(Bar->SkinData()->Updating);
    // Read off the window as it stands, before any message is handled.
    DC = GetWindowDC(Bar->Handle());
    EXPECT_EQ(TColor(GetPixel(DC, Inside.X, Inside.Y)), Client);
    EXPECT_EQ(TColor(GetPixel(DC, Edge.X, Edge.Y)), Frame);
    ReleaseDC(Bar->Handle(), DC);
}

namespace {
// The control the tables below change, made on a shown form.
TControl* MakeToolBarForChanges(TWinControl* Form)
{
    auto* Bar = Place<TkToolBar>(Form, 0, 0, 260, 40);
    Bar->SetShowCaptions(true);
    AddToolButton(Bar, tbsButton)->SetCaption("One");
    AddToolButton(Bar, tbsSeparator);
    AddToolButton(Bar, tbsDropDown)->SetCaption("Two");
    return Bar;
}
}  // namespace

// A tool bar changed while shown looks as one made so.
TEST(kToolBar, AChangeWhileShownLooksAsTheBarMadeSo)
{
    using TCase = TShownChangeRow<TkToolBar, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"a caption with an accelerator",
         [](TkToolBar* B, skinlook::TSkinnedLook&) { B->Buttons(0)->SetCaption("&Go"); }},
        {"a button down", [](TkToolBar* B, skinlook::TSkinnedLook&) { B->Buttons(0)->SetDown(true); }},
        {"a button disabled", [](TkToolBar* B, skinlook::TSkinnedLook&) { B->Buttons(0)->SetEnabled(false); }},
        {"a button disabled, then drawn otherwise",
         [](TkToolBar* B, skinlook::TSkinnedLook&) {
             B->Buttons(0)->SetEnabled(false);
             // The first change is shown before the second one is made, so the second acts on a
             // bar already painted.
             PumpWhatWaits();
             B->SetBtnDisabledKind({dkGrayed});
         }},
        {"not flat", [](TkToolBar* B, skinlook::TSkinnedLook&) { B->SetFlat(false); }},
        {"not flat, then flat again",
         [](TkToolBar* B, skinlook::TSkinnedLook&) {
             B->SetFlat(false);
             PumpWhatWaits();
             B->SetFlat(true);
         }},
        {"a bold font", [](TkToolBar* B, skinlook::TSkinnedLook&) { B->Font()->SetStyle({fsBold}); }},
        {"images", [](TkToolBar* B, skinlook::TSkinnedLook&) { B->SetImages(GreenImages(B)); }},
        {"its images' list freed",
         [](TkToolBar* B, skinlook::TSkinnedLook&) {
             TkAlphaImageList* Images = GreenImages(B);
             B->SetImages(Images);
             PumpWhatWaits();
             // The list is freed while the bar still uses it and is on screen.
             FreeLinkedWhileShown(Images);
         }},
        {"its disabled images' list freed, a button disabled",
         [](TkToolBar* B, skinlook::TSkinnedLook&) {
             B->Buttons(0)->SetEnabled(false);
             B->SetImages(GreenImages(B));
             TkAlphaImageList* Disabled = GreenImages(B);
             B->SetDisabledImages(Disabled);
             PumpWhatWaits();
             FreeLinkedWhileShown(Disabled);
         }},
        {"its disabled images' list swapped, a button disabled",
         [](TkToolBar* B, skinlook::TSkinnedLook&) {
             B->Buttons(0)->SetEnabled(false);
             B->Buttons(0)->SetImageIndex(0);
             B->SetImages(GreenImages(B));
             B->SetDisabledImages(ColouredImages(B, 16, 16, {clBlue}));
             PumpWhatWaits();
             B->SetDisabledImages(ColouredImages(B, 16, 16, {clRed}));
         }},
        {"another section", [](TkToolBar* B, skinlook::TSkinnedLook&) { B->SkinData()->SetSkinSection("LOOKPANEL"); }},
        {"the parent's font", [](TkToolBar* C, skinlook::TSkinnedLook&) { C->Parent()->Font()->SetSize(12); }},
        {"the parent's colour", [](TkToolBar* C, skinlook::TSkinnedLook&) { C->Parent()->SetColor(clTeal); }},
        {"the skin's section coloured anew",
         [](TkToolBar*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[TOOLBUTTON]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n");
         }},
        {"captions beside", [](TkToolBar* C, skinlook::TSkinnedLook&) { C->SetList(true); }},
        {"no captions", [](TkToolBar* C, skinlook::TSkinnedLook&) { C->SetShowCaptions(false); }},
        {"a button added",
         [](TkToolBar* C, skinlook::TSkinnedLook&) { AddToolButton(C, tbsButton)->SetCaption("Three"); }},
        {"hidden, then shown again",
         [](TkToolBar* C, skinlook::TSkinnedLook&) {
             C->SetVisible(false);
             PumpWhatWaits();
             C->SetVisible(true);
         }},
        {"a colour", [](TkToolBar* C, skinlook::TSkinnedLook&) { C->SetColor(clTeal); }},
        {"the skin removed", [](TkToolBar*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeLooksMadeSo(Cases, MakeToolBarForChanges);
}

// A tool bar shown while a colour of the system changes looks as one made after the change.
TEST(kToolBar, ASystemColourChangedWhileShownLooksAsTheBarMadeAfter)
{
    ExpectEachSysColourChangeLooksMadeSo<skinlook::TSkinnedLook>(MakeToolBarForChanges);
}

// A hot tool bar changed while shown, the pointer resting on it, looks as one made so under the
// pointer.
TEST(kToolBar, AChangeWhileHotLooksAsTheBarMadeSo)
{
    using TCase = THotChangeRow<TkToolBar>;
    const TCase Cases[] = {
        {"the hot button disabled", [](TkToolBar* C) { C->Buttons(0)->SetEnabled(false); }},
        {"the hot button down", [](TkToolBar* C) { C->Buttons(0)->SetDown(true); }},
    };
    // The pointer rests at (12, 12), over the first button.
    ExpectEachChangeWhileHotLooksMadeSo<skinlook::TSkinnedLook>(Cases, {12, 12}, MakeToolBarForChanges,
                                                                [](skinlook::TSkinnedLook& Skin) {
                                                                    Skin.SetSections(skinprint::ScrollBarSections());
                                                                });
}

// A hot bar whose hot images' list is freed or swapped while shown, the pointer resting on
// the button, looks as one made so. The bar is not flat: a flat bar's hot mark is the common
// control's, which the buttons set anew (as a list's change does) clear until the pointer moves.
TEST(kToolBar, AHotImagesListFreedOrSwappedWhileHotLooksAsTheBarMadeSo)
{
    using TCase = THotChangeRow<TkToolBar>;
    const TCase Cases[] = {
        {"the hot images' list freed",
         [](TkToolBar* C) {
             TImageList* Hot = ColouredImages(C, 16, 16, {clBlue});
             C->SetHotImages(Hot);
             PumpWhatWaits();
             FreeLinkedWhileShown(Hot);
         }},
        {"the hot images' list swapped",
         [](TkToolBar* C) {
             C->SetHotImages(ColouredImages(C, 16, 16, {clBlue}));
             PumpWhatWaits();
             C->SetHotImages(ColouredImages(C, 16, 16, {clRed}));
         }},
    };
    ExpectEachChangeWhileHotLooksMadeSo<skinlook::TSkinnedLook>(
        Cases, {12, 12},
        [](TWinControl* Form) {
            // Not flat, with an image from a normal list on button 0, so the hot list's image is
            // what differs when the button is hot.
            auto* Bar = static_cast<TkToolBar*>(MakeToolBarForChanges(Form));
            Bar->SetFlat(false);
            Bar->Buttons(0)->SetImageIndex(0);
            Bar->SetImages(GreenImages(Bar));
            return Bar;
        },
        [](skinlook::TSkinnedLook& Skin) { Skin.SetSections(skinprint::ScrollBarSections()); });
}

// With the real pointer: the item chosen from a drop-down button's menu (run at the press)
// may disable or hide the bar or its button. Nothing of the press stays: the mouse is free,
// no button is left dropped, the bar back again looks as after a drop-down whose item changed
// nothing, and the form's next click reaches another button.
TEST(kToolBar, ADropDownItemThatDisablesOrHidesTheBarOrItsButtonLeavesNoPressBehind)
{
    using TCut = std::function<void(TkToolBar*)>;
    const std::pair<const char*, TCut> Cases[] = {
        {"nothing changed", [](TkToolBar*) {}},
        {"the bar disabled", [](TkToolBar* B) { B->SetEnabled(false); }},
        {"the bar hidden", [](TkToolBar* B) { B->SetVisible(false); }},
        {"its button disabled", [](TkToolBar* B) { B->Buttons(2)->SetEnabled(false); }},
        {"its button hidden", [](TkToolBar* B) { B->Buttons(2)->SetVisible(false); }},
    };
    // The look after the first case, which changes nothing; every later case must end looking the
    // same.
    std::vector<uint32_t> Unchanged;
    for (const auto& [Name, Cut] : Cases) {
        SCOPED_TRACE(Name);
        skinlook::TSkinnedLook Skin;
        TBarOnForm Fixture;
        TkToolBar* Bar = Fixture.Bar;
        // A button on the form at (20, 50), used to check that the next real click reaches it.
        TNextButton Next(Fixture.Form, 20, 50);
        auto* Menu = New<TPopupMenu>(Fixture.Form);
        auto* Item = New<TMenuItem>(Fixture.Form);
        Menu->Items()->Add(Item);
        Bar->Buttons(2)->SetDropdownMenu(Menu);
        // The lambda copies Cut, since a structured binding cannot be captured by name in C++17.
        Item->OnClick = [Bar, Cut = Cut](TObject*) { Cut(Bar); };
        // The tracker chooses Item, so its OnClick runs the case's change while the drop-down is
        // open.
        SetPopupMenuTracker([Item](TPopupMenu*, TPoint) { return Item; });
        Pump();
        ASSERT_TRUE(Bar->SkinData()->Skinned());
        const TPoint On = Middle(Bar->GetButtonRect(2));
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        // A real press and release on the drop-down button's middle opens the menu during the
        // press.
        PressAt(Bar->Handle(), {On.X, On.Y});
        ReleaseButton();
        TakeThePointer();
        SetPopupMenuTracker({});
        // The bar no longer holds the mouse capture.
        EXPECT_NE(GetCapture(), Bar->Handle());
        EXPECT_EQ(Bar->DroppedButton(), nullptr);
        RestAway();
        // Everything the case could have disabled or hidden is restored before the bar's look is
        // compared.
        Bar->SetEnabled(true);
        Bar->SetVisible(true);
        Bar->Buttons(2)->SetEnabled(true);
        Bar->Buttons(2)->SetVisible(true);
        Pump();
        // The system reports that the pointer left after a delay, so the test waits up to 3000
        // milliseconds for the hot button to clear.
        EXPECT_TRUE(IdleUntil([Bar] { return Bar->HotButtonIndex() == -1; }, 3000));
        PumpWhatWaits();
        if (Unchanged.empty())
            Unchanged = ShownImage(Bar);
        else
            EXPECT_EQ(ShownImage(Bar), Unchanged);
        EXPECT_TRUE(Next.ClickedByThePointer());
    }
}

// However the drop-down menu closed, the pointer's leaving the bar leaves no button hot:
// the bar looks as before the press, skinned or not.
TEST(kToolBar, ADropDownButtonIsNotHotOnceThePointerLeftAfterItsMenu)
{
    for (const bool Skinned : {false, true})
        for (const TMenuClose Way : AllMenuCloses) {
            SCOPED_TRACE(std::string(Skinned ? "skinned, " : "plain, ") + MenuCloseName(Way));
            std::optional<skinlook::TSkinnedLook> Skin;
            if (Skinned)
                Skin.emplace();
            TBarOnForm Fixture;
            TkToolBar* Bar = Fixture.Bar;
            auto* Menu = New<TPopupMenu>(Fixture.Form);
            auto* Item = New<TMenuItem>(Fixture.Form);
            Item->SetCaption("Item");
            Menu->Items()->Add(Item);
            Bar->Buttons(2)->SetDropdownMenu(Menu);
            Pump();
            ASSERT_EQ(Bar->SkinData()->Skinned(), Skinned);
            ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
            RestAway();
            const std::vector<uint32_t> Before = ShownImage(Bar);
            // The arrow part: a press in the button's middle only clicks it.
            const POINT Arrow{Bar->GetButtonRect(2).Right - 4, Middle(Bar->GetButtonRect(2)).Y};
            // A point on the form in client coordinates, converted to screen coordinates for the
            // real pointer.
            POINT Elsewhere{150, 80};
            ClientToScreen(Fixture.Form->Handle(), &Elsewhere);
            EXPECT_TRUE(PressOpeningAMenuClosedBy(Way, Bar->Handle(), Arrow, Elsewhere));
            RestAway();
            EXPECT_EQ(Bar->HotButtonIndex(), -1);
            // The common control's own hot item must be cleared as well as the bar's.
            EXPECT_EQ(SendMessageA(Bar->Handle(), TB_GETHOTITEM, 0, 0), -1);
            // The bar's look must be the same, pixel for pixel, as the one shot before the press.
            EXPECT_EQ(DifferingPixels(ShownImage(Bar), Before), 0) << "of " << Before.size();
        }
}
