/*
 * Tests the glow effect, a layered tool window shown around a control's screen rectangle from a
 * glow image and kept in a global list whose slots keep their indexes. The fixture appends a glow
 * image with margins 10 and looks up layered-window support. ShowGlow then returns a slot index or
 * -1, HideGlow empties one slot and HideAllGlows empties the list. TkCommonData::UpdateGlow ties
 * this to a control: it keeps the slot in GlowIndex and decides from MouseAbove, a held button,
 * the manager's AllowGlowing flag and the section's Glow and GlowMargin whether a glow shows. The
 * geometry checks rely on the frame reaching 10 - GlowMargin pixels beyond the control on each
 * side.
 */
#include "Components/skins/engine/kGlow.h"

#include <algorithm>
#include <climits>

#include <gtest/gtest.h>

#include <functional>

#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "tests/Components/skins/SkinPaintFixture.h"
#include "tests/Components/skins/SkinTestControls.h"
#include "tests/support/RealInput.h"

using namespace skinfixture;

namespace {
// The frame colour; the PrepareImage test expects it in every opaque frame pixel, under alpha
// 0xFF.
constexpr TColor GlowColour = RGB(0, 200, 255);

// A glow image of its own: one 30 x 30 cell, opaque where it is painted, margins 10.
TkMaskData GlowImage(TkSkinManager* Manager)
{
    // A 30 x 60 bitmap: the upper 30 x 30 cell keeps GlowColour and the lower half is painted
    // black.
    TBitmap* Bmp = FilledBmp(30, 60, GlowColour);
    FillPixels(Bmp, Rect(0, 30, 30, 60), clBlack);
    // Registered under section BUTTON with name GLOW0 as a glow image; the Bmp field is then
    // overwritten with the bitmap made here.
    TkMaskData Image = ImageAt(Manager, "BUTTON", "GLOW0", Rect(0, 0, 30, 60), 1, 1, itisaGlow);
    Image.Bmp = Bmp;
    // Margins of 10 on every side: with GlowMargin 2 the window reaches 10 - 2 = 8 pixels out, so
    // a 100 x 30 control at (300, 200) gets a window at (292, 192) of 116 x 46.
    Image.WL = Image.WT = Image.WR = Image.WB = 10;
    return Image;
}

// Reads the glow window's screen rectangle through its Win32 handle, so checks see where the
// system actually placed it.
TRect WindowRectOf(const TskGlowEffect* Glow)
{
    RECT R;
    GetWindowRect(Glow->Wnd->Handle(), &R);
    return Rect(R.left, R.top, R.right, R.bottom);
}

// A windowless control with skin state of its own.
class TSkinShape : public TGraphicControl {
    TARN_CLASS(TSkinShape, TGraphicControl)
public:
    explicit TSkinShape(TComponent* AOwner) : TGraphicControl(AOwner), Data(New<TkCommonData>(this, false)) {}
    std::unique_ptr<TkCommonData, TObjectDeleter> Data;
};

// The glow image goes last in the manager's images, which the PrepareImage test relies on when it
// takes the last index.
struct TGlowTest : TSkinPaintFixture {
    TGlowTest()
    {
        Manager->Images().push_back(GlowImage(Manager));
        LookUpLayeredWindows();
    }
    ~TGlowTest() override
    {
        // Glows are hidden before layered-window support is released, so no glow window is left
        // shown into the next test.
        HideAllGlows();
        ReleaseLayeredWindows();
    }
};
}

TEST_F(TGlowTest, TheGlowReachesTheImageMarginsLessTheMarginAroundTheControl)
{
    // A 100 x 30 control at (300, 200), fully visible since the visible rectangle equals its size,
    // with GlowMargin 2.
    const int Index = ShowGlow(Bounds(300, 200, 100, 30), Rect(0, 0, 100, 30), "BUTTON", "GLOW", 2, nullptr, Manager);
    ASSERT_EQ(Index, 0);
    const TskGlowEffect* Glow = GlowList()[0];
    EXPECT_EQ(WindowRectOf(Glow), Bounds(292, 192, 116, 46));
    HWND Wnd = Glow->Wnd->Handle();
    const LONG_PTR ExStyle = GetWindowLongPtrA(Wnd, GWL_EXSTYLE);
    EXPECT_TRUE(ExStyle & WS_EX_LAYERED);
    EXPECT_TRUE(ExStyle & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(IsWindowVisible(Wnd));
    EXPECT_EQ(Glow->AlphaBmp, nullptr);   // the image is freed once shown
}

TEST_F(TGlowTest, AGlowOfAPartlyHiddenControlIsCutToItsVisiblePart)
{
    ASSERT_EQ(ShowGlow(Bounds(300, 200, 100, 30), Rect(20, 0, 100, 30), "BUTTON", "GLOW", 2, nullptr, Manager), 0);
    // CropL = 10 + 20 - 2 = 28: the window starts at the control's visible left edge.
    EXPECT_EQ(WindowRectOf(GlowList()[0]), Bounds(320, 192, 116 - 28, 46));
}

TEST_F(TGlowTest, ClicksOnTheGlowFallThrough)
{
    ASSERT_EQ(ShowGlow(Bounds(300, 200, 100, 30), Rect(0, 0, 100, 30), "BUTTON", "GLOW", 2, nullptr, Manager), 0);
    HWND Wnd = GlowList()[0]->Wnd->Handle();
    // (295, 195) lies in the 8-pixel frame, between the window's left edge 292 and the control's
    // 300, yet the hit test must answer HTTRANSPARENT so the system passes the click beneath.
    EXPECT_EQ(SendMessageA(Wnd, WM_NCHITTEST, 0, MAKELPARAM(295, 195)), HTTRANSPARENT);
}

// A real click on the glow's opaque frame reaches the control under it, as a click beside
// the glow does.
TEST_F(TGlowTest, ARealClickOnTheGlowReachesTheControlUnderIt)
{
    TForm* Form = MakeForm(300, 200, 100, 100);
    auto* Box = Place<TPlainBox>(Form, 20, 20, 200, 120);
    Form->Show();
    // The form must be in front so the synthesized clicks land on its box.
    ASSERT_TRUE(BringToFront(Form->Handle()));
    RECT Under;
    GetWindowRect(Box->Handle(), &Under);
    // The glow of a control lying inside the box: its frame, 8 pixels wide, covers the box.
    const int Index = ShowGlow(Bounds(Under.left + 40, Under.top + 40, 100, 30), Rect(0, 0, 100, 30), "BUTTON", "GLOW",
                               2, nullptr, Manager);
    ASSERT_GE(Index, 0);
    const TRect Glow = WindowRectOf(GlowList()[static_cast<size_t>(Index)]);
    // Glow.Left + 3 equals Under.left + 35, inside both the box and the frame that starts at
    // Under.left + 32; Under.left + 5 lies outside the glow.
    const struct {
        const char* Name;
        POINT Screen;
    } Cases[] = {{"beside the glow", {Under.left + 5, Under.top + 5}}, {"on the glow", {Glow.Left + 3, Glow.Top + 3}}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        POINT Client = Case.Screen;
        ScreenToClient(Box->Handle(), &Client);
        Box->Messages.clear();
        ClickAt(Box->Handle(), Client);
        // Messages are pumped so the click reaches the box before its log is read.
        Application->ProcessMessages();
        EXPECT_NE(std::find(Box->Messages.begin(), Box->Messages.end(), WM_LBUTTONDOWN), Box->Messages.end());
        EXPECT_NE(std::find(Box->Messages.begin(), Box->Messages.end(), WM_LBUTTONUP), Box->Messages.end());
    }
    HideAllGlows();
    Form->Free();
}

TEST_F(TGlowTest, HiddenGlowsLeaveSlotsSoEarlierIndexesStayValid)
{
    for (int I = 0; I < 3; ++I) {
        const TRect R = Bounds(300, 200 + 50 * I, 100, 30);
        // Each new glow takes the next slot: 0, 1, 2.
        EXPECT_EQ(ShowGlow(R, Rect(0, 0, 100, 30), "BUTTON", "GLOW", 2, nullptr, Manager), I);
    }
    // A name or section class with no matching glow image yields -1 and adds no slot, as the size
    // check below confirms.
    EXPECT_EQ(ShowGlow(Bounds(0, 0, 10, 10), Rect(0, 0, 10, 10), "BUTTON", "NONE", 2, nullptr, Manager), -1);
    EXPECT_EQ(ShowGlow(Bounds(0, 0, 10, 10), Rect(0, 0, 10, 10), "OTHER", "GLOW", 2, nullptr, Manager), -1);
    ASSERT_EQ(GlowList().size(), 3u);
    HideGlow(1);
    // Negative, already emptied and past-the-end indexes are ignored.
    for (int Ignored : {-1, 1, 7})
        HideGlow(Ignored);
    EXPECT_EQ(GlowList()[1], nullptr);
    HideGlow(2);
    EXPECT_EQ(GlowList()[2], nullptr);
    ASSERT_NE(GlowList()[0], nullptr);
    // Slot 0 keeps its window and place after the other slots are emptied.
    EXPECT_EQ(WindowRectOf(GlowList()[0]), Bounds(292, 192, 116, 46));
    HideAllGlows();
    EXPECT_TRUE(GlowList().empty());
}

TEST_F(TGlowTest, AGlowTooLargeForTheSystemIsNotShown)
{
    // The pointer entering a huge control must not raise: the glow is left out.
    int Index = 0;
    // Even 100000 x 100000 plus 16 pixels of frame must fail quietly rather than raise.
    EXPECT_NO_THROW(Index = ShowGlow(Bounds(0, 0, 100000, 100000), Rect(0, 0, 100000, 100000), "BUTTON", "GLOW", 2,
                                     nullptr, Manager));
    EXPECT_EQ(Index, -1);
    EXPECT_TRUE(GlowList().empty());
    // The failed attempt left no slot behind, so the next glow takes index 0.
    EXPECT_EQ(ShowGlow(Bounds(300, 200, 100, 30), Rect(0, 0, 100, 30), "BUTTON", "GLOW", 2, nullptr, Manager), 0);
}

TEST_F(TGlowTest, AMarginAtTheEndsOfIntShowsNoGlow)
{
    // A skin's glow margin pulled in past the whole image, or pushed out past what the
    // system can make, leaves nothing to show.
    for (int Margin : {INT_MAX, INT_MIN, INT_MAX / 2 + 1, INT_MIN / 2}) {
        // A slot may still be returned for such a margin; only a visible window fails the check.
        SCOPED_TRACE(Margin);
        int Index = 0;
        EXPECT_NO_THROW(Index = ShowGlow(Bounds(300, 200, 100, 30), Rect(0, 0, 100, 30), "BUTTON", "GLOW", Margin,
                                         nullptr, Manager));
        if (Index >= 0) {
            const TskGlowEffect* Glow = GlowList()[static_cast<size_t>(Index)];
            // The streamed position tells where a wrongly shown glow landed.
            EXPECT_FALSE(Glow->Wnd && Glow->Wnd->HandleAllocated() && IsWindowVisible(Glow->Wnd->Handle()))
                << "shown at " << WindowRectOf(Glow).Left << ", " << WindowRectOf(Glow).Top;
        }
    }
}

TEST_F(TGlowTest, NoGlowWithoutLayeredWindows)
{
    // With layered windows released, ShowGlow must return -1 and create no slot.
    ReleaseLayeredWindows();
    EXPECT_FALSE(LayeredWindowsAvailable());
    EXPECT_EQ(ShowGlow(Bounds(300, 200, 100, 30), Rect(0, 0, 100, 30), "BUTTON", "GLOW", 2, nullptr, Manager), -1);
    EXPECT_TRUE(GlowList().empty());
}

TEST_F(TGlowTest, ThePreparedImageHoldsOnlyTheFrameOverTransparentBlack)
{
    // Built directly instead of through ShowGlow, so the image PrepareImage makes can be read
    // before showing frees it.
    auto* Glow = New<TskGlowEffect>();
    Glow->SkinManager = Manager;
    // The last image is the fixture's glow image.
    Glow->MaskIndex = static_cast<int>(Manager->Images().size()) - 1;
    // At 60 x 40 with 10-pixel margins the centre runs from (10, 10) to (50, 30); (1, 1) and (58,
    // 38) fall in the frame and (30, 20) in the centre.
    Glow->PrepareImage(60, 40);
    TBitmap* Image = Glow->AlphaBmp.get();
    ASSERT_NE(Image, nullptr);
    EXPECT_EQ(Image->PixelFormat(), pf32bit);
    EXPECT_EQ(Image->Width(), 60);
    EXPECT_EQ(Image->Height(), 40);
    TskFast32 Fast;
    ASSERT_TRUE(Fast.Attach(Image));
    // Frame pixels carry alpha 0xFF over GlowColour in the low 24 bits.
    EXPECT_EQ(static_cast<uint32_t>(Fast.GetPixel(1, 1)), 0xFF000000u | static_cast<uint32_t>(GlowColour));
    EXPECT_EQ(static_cast<uint32_t>(Fast.GetPixel(58, 38)), 0xFF000000u | static_cast<uint32_t>(GlowColour));
    EXPECT_EQ(static_cast<uint32_t>(Fast.GetPixel(30, 20)), 0u);   // no centre
    Glow->Free();
}

TEST_F(TGlowTest, AControlShowsItsSectionsGlowWhileTheMouseIsAboveIt)
{
    // A section with Glow set and GlowMargin 2; the fixture's skin already holds two sections, so
    // this one gets index 2.
    TkGeneralData Button;
    Button.ClassName = "BUTTON";
    Button.Glow = 1;
    Button.GlowMargin = 2;
    Manager->Sections().push_back(Button);
    TForm* Form = MakeForm(200, 120);
    auto* Box = Place<TSkinBox>(Form, 10, 10, 100, 30);
    Form->Show();
    TkCommonData* Data = Box->SkinData();
    Data->SetSkinSection("BUTTON");
    ASSERT_EQ(Data->SkinIndex, 2);
    Data->MouseAbove = true;
    // The first argument false is not the hide-only request; no window is passed since the box has
    // its own.
    Data->UpdateGlow(false, nullptr);
    ASSERT_GE(Data->GlowIndex, 0);
    RECT Window;
    GetWindowRect(Box->Handle(), &Window);
    // The box's window at (x, y) gets a glow at (x - 8, y - 8), 116 x 46: 10 - 2 pixels on each
    // side of the 100 x 30 box.
    EXPECT_EQ(WindowRectOf(GlowList()[static_cast<size_t>(Data->GlowIndex)]),
              Bounds(Window.left - 8, Window.top - 8, 116, 46));

    // With the pointer gone, the slot is emptied and GlowIndex reset to -1.
    Data->MouseAbove = false;
    const int Shown = Data->GlowIndex;
    Data->UpdateGlow(false, nullptr);
    EXPECT_EQ(Data->GlowIndex, -1);
    EXPECT_EQ(GlowList()[static_cast<size_t>(Shown)], nullptr);

    // With glowing turned off in the manager, no glow shows even under the pointer.
    Manager->SetAllowGlowing(false);
    Data->MouseAbove = true;
    Data->UpdateGlow(false, nullptr);
    EXPECT_EQ(Data->GlowIndex, -1);
    Form->Free();
}

TEST_F(TGlowTest, TheMouseShowsTheGlowAndLeavingMovingResizingOrDisablingTakesItAway)
{
    TkGeneralData Button;
    Button.ClassName = "BUTTON";
    Button.Glow = 1;
    Button.GlowMargin = 2;
    Manager->Sections().push_back(Button);
    ASSERT_EQ(DefaultSkinManager, Manager);
    TForm* Form = MakeForm(200, 120);
    auto* Box = Place<TSkinBox>(Form, 10, 10, 100, 30);
    Form->Show();
    TkCommonData* Data = Box->SkinData();
    Data->SetSkinSection("BUTTON");
    ASSERT_TRUE(Data->Skinned());
    // Kind 0 cases show a glow on CM_MOUSEENTER and check that the action takes it away; a case
    // with no action checks that its ControlKind gets no glow at all.
    const struct {
        const char* Name;
        int Kind;
        std::function<void()> TakeAway;
    } Cases[] = {
        {"leave", 0, [&] { Box->Perform(CM_MOUSELEAVE, 0, 0); }},
        // A glow left where a control was moved from would frame nothing.
        {"move", 0, [&] { Box->SetLeft(Box->Left() + 30); }},
        {"size", 0, [&] { Box->SetWidth(90); }},
        {"disable", 0, [&] { Box->SetEnabled(false); }},
        {"speed button kind keeps none", 92, nullptr},
        {"panel kind keeps none", 51, nullptr},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Re-enabled each round, since the disable case leaves the box disabled.
        Box->SetEnabled(true);
        Data->ControlKind = Case.Kind;
        Box->Perform(CM_MOUSEENTER, 0, 0);
        if (!Case.TakeAway) {
            EXPECT_EQ(Data->GlowIndex, -1);
            Box->Perform(CM_MOUSELEAVE, 0, 0);
            continue;
        }
        ASSERT_GE(Data->GlowIndex, 0);
        const auto Shown = static_cast<size_t>(Data->GlowIndex);
        ASSERT_NE(GlowList()[Shown], nullptr);
        Case.TakeAway();
        // Hiding every glow empties the list; hiding one leaves its slot empty.
        EXPECT_TRUE(Shown >= GlowList().size() || GlowList()[Shown] == nullptr);
        // Leaving resets the pointer state so the next case enters anew.
        Box->Perform(CM_MOUSELEAVE, 0, 0);
    }
    Form->Free();
}

TEST_F(TGlowTest, AControlWhoseGlowWentWithAllTheOthersLeavesTheNextControlsGlowAlone)
{
    TkGeneralData Button;
    Button.ClassName = "BUTTON";
    Button.Glow = 1;
    Manager->Sections().push_back(Button);
    TForm* Form = MakeForm(300, 120);
    auto* First = Place<TSkinBox>(Form, 10, 10, 100, 30);
    auto* Second = Place<TSkinBox>(Form, 150, 10, 100, 30);
    Form->Show();
    TkCommonData* A = First->SkinData();
    TkCommonData* B = Second->SkinData();
    A->SetSkinSection("BUTTON");
    B->SetSkinSection("BUTTON");
    A->MouseAbove = true;
    A->UpdateGlow(false, nullptr);
    ASSERT_GE(A->GlowIndex, 0);
    // Every glow goes at once (the skin changes, or the pointer leaves a glowing control), and
    // the next control to glow is given the slot the first one still remembers.
    HideAllGlows();
    // A's GlowIndex still names slot 0 although the list is now empty.
    A->MouseAbove = false;
    B->MouseAbove = true;
    B->UpdateGlow(false, nullptr);
    // B is given the very slot A still remembers.
    ASSERT_EQ(B->GlowIndex, 0);
    // A must only drop its stale index, not hide slot 0, which now holds B's glow.
    A->UpdateGlow(false, nullptr);
    EXPECT_EQ(A->GlowIndex, -1);
    EXPECT_NE(GlowList()[0], nullptr);
    // Freeing A's control must also leave B's glow in place.
    First->Free();
    EXPECT_NE(GlowList()[0], nullptr);
    Form->Free();
}

// The glow shows while the pointer rests on the control with no button held; a hide-only
// request takes a shown glow away.
TEST_F(TGlowTest, AGlowShowsOnlyWhileThePointerRestsOnTheControlWithNoButtonHeld)
{
    TkGeneralData Button;
    Button.ClassName = "BUTTON";
    Button.Glow = 1;
    Button.GlowMargin = 2;
    Manager->Sections().push_back(Button);
    enum TStep { Rest, HoldButton, HideOnlyWhileShown };
    const struct {
        const char* Name;
        TStep Step;
        bool Glows;
    } Cases[] = {{"resting", Rest, true},
                 {"the left button held on it", HoldButton, false},
                 {"hide only while a glow shows", HideOnlyWhileShown, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TForm* Form = MakeForm(200, 120);
        auto* Box = Place<TSkinBox>(Form, 10, 10, 100, 30);
        Form->Show();
        // The form must be in front so the press below reaches the box.
        ASSERT_TRUE(BringToFront(Form->Handle()));
        TkCommonData* Data = Box->SkinData();
        Data->SetSkinSection("BUTTON");
        Data->MouseAbove = true;
        Data->UpdateGlow(false, nullptr);
        ASSERT_GE(Data->GlowIndex, 0);
        if (Case.Step == HoldButton) {
            // Pressing the left button at (5, 5), then asking again with the pointer still above,
            // must take the glow away.
            PressAt(Box->Handle(), {5, 5});
            Application->ProcessMessages();
            Data->MouseAbove = true;
            Data->UpdateGlow(false, nullptr);
            // Released before the form goes, so the next case starts with no button held.
            ReleaseButton();
        }
        // The first argument true is the hide-only request.
        if (Case.Step == HideOnlyWhileShown)
            Data->UpdateGlow(true, nullptr);
        EXPECT_EQ(Data->GlowIndex >= 0, Case.Glows);
        // Pending messages are handled before the form is freed.
        Application->ProcessMessages();
        Form->Free();
    }
}

// A windowless control glows around its place on the screen; skin state without a control
// glows around the window it is given.
TEST_F(TGlowTest, AWindowlessControlAndABareWindowGlowAroundTheirPlaceOnTheScreen)
{
    TkGeneralData Button;
    Button.ClassName = "BUTTON";
    Button.Glow = 1;
    Button.GlowMargin = 2;
    Manager->Sections().push_back(Button);
    ASSERT_EQ(DefaultSkinManager, Manager);
    TForm* Form = MakeForm(200, 120);
    auto* Shape = Place<TSkinShape>(Form, 10, 10, 100, 30);
    auto* Box = Place<TPlainBox>(Form, 20, 60, 80, 20);
    Form->Show();
    Shape->Data->SetSkinSection("BUTTON");
    Shape->Data->MouseAbove = true;
    Shape->Data->UpdateGlow(false, nullptr);
    ASSERT_GE(Shape->Data->GlowIndex, 0);
    // The windowless shape's glow is placed around its ClientOrigin: 100 x 30 widened by 8 on each
    // side.
    const TPoint Origin = Shape->ClientOrigin();
    EXPECT_EQ(WindowRectOf(GlowList()[static_cast<size_t>(Shape->Data->GlowIndex)]),
              Bounds(Origin.X - 8, Origin.Y - 8, 116, 46));

    // Skin state with no control can glow only around the window handed to UpdateGlow.
    std::unique_ptr<TkCommonData, TObjectDeleter> Bare(New<TkCommonData>(nullptr, false));
    Bare->SetSkinSection("BUTTON");
    Bare->UpdateGlow(false, Box->Handle());
    ASSERT_GE(Bare->GlowIndex, 0);
    RECT Window;
    // The 80 x 20 box widened by 8 on each side gives 96 x 36.
    GetWindowRect(Box->Handle(), &Window);
    EXPECT_EQ(WindowRectOf(GlowList()[static_cast<size_t>(Bare->GlowIndex)]),
              Bounds(Window.left - 8, Window.top - 8, 96, 36));
    Form->Free();
}
