/*
 * Checks the panel that keeps its fill in a cached back bitmap. The tests cover how that cache
 * follows resizing, transparency and style changes, how children draw from it as their background,
 * how a parent panel tiles its image-list picture into it, where a printed caption lands, and
 * which palette the panel reports. Each test starts from the fixture's 100x60 panel at (10,10),
 * whose window already exists. FillWith sets brush and gradient colours before the style, so a
 * brush fill is red and a gradient runs from red to blue.
 */
#include "Components/xc/XcCustomPanelFill.h"

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Components/xc/XcBevel.h"
#include "Components/xc/XcBitmapList.h"
#include "Components/xc/XcFXCaption.h"
#include "Components/xc/XcFillObject.h"
#include "Components/xc/XcGradient.h"
#include "platform/Graphics.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/Components/xc/XcControlTestSupport.h"
#include "tests/support/FreedMemory.h"

namespace {

// Lets the font-rotation question be answered from the canvas font's name, so the rotated-caption
// test can pick a face the panel treats as not rotatable.
class TTestPanelFill : public TXcCustomPanelFill {
public:
    using TXcCustomPanelFill::TXcCustomPanelFill;

protected:
    // Any face but RasterFace counts as rotatable, so only RasterFace makes a rotated caption
    // change the face.
    bool CanvasFontRotates() override { return Canvas()->Font()->Name() != RasterFace; }
};

// Brings in the parent panel's constructors so tests can make one directly.
class TTestParentPanel : public TXcCustomParentPanel {
public:
    using TXcCustomParentPanel::TXcCustomParentPanel;
};

class XcCustomPanelFillTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        // The form is held with TObjectDeleter and owns the panel, so freeing the form also frees
        // the panel.
        Form.reset(New<TForm>(nullptr));
        Form->SetBounds(0, 0, 400, 300);
        Panel = New<TTestPanelFill>(Form.get());
        Panel->SetParent(Form.get());
        Panel->SetBounds(10, 10, 100, 60);
        // The window is made here so every test starts with a handle in place before it changes
        // size or fill.
        Panel->HandleNeeded();
    }
    void TearDown() override
    {
        // Frees the panel along with the form; Panel is left dangling but is not read after this.
        Form.reset();
        XcApplicationFixture::TearDown();
    }

    // Colours go first and the style last, so the one style change is what the tests observe; red
    // is the brush colour and the gradient's start, and blue is its end.
    void FillWith(TXcFillStyle Style)
    {
        TXcFillObject* Fill = Panel->FillObject();
        Fill->Brush()->SetColor(clRed);
        Fill->Gradient()->SetColor(clRed);
        Fill->Gradient()->SetEndColor(clBlue);
        Fill->SetStyle(Style);
    }

    std::unique_ptr<TForm, TObjectDeleter> Form;
    TTestPanelFill* Panel = nullptr;
};

TEST_F(XcCustomPanelFillTest, ShrinkingKeepsTheCachedFillGrowthAndGradientsRebuildIt)
{
    struct TCase {
        TXcFillStyle Style;
        int Width;
        int Height;
        TSize Cached;
    };
    // Expected cache size after each change from 100x60. With a brush, shrinking to 80x40 keeps
    // the 100x60 bitmap, while growing to 120x60 or 100x70 enlarges it to the new size. A gradient
    // is rebuilt at the exact new size, for example 80x40.
    const TCase Cases[] = {
        {sfBrush, 80, 40, {100, 60}},  {sfBrush, 120, 60, {120, 60}},    {sfBrush, 100, 70, {100, 70}},
        {sfGradient, 80, 40, {80, 40}}, {sfGradient, 120, 70, {120, 70}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << int(Case.Style) << " " << Case.Width << "x" << Case.Height);
        // Each case starts again from 100x60, so the cache size before the change is known.
        Panel->SetBounds(10, 10, 100, 60);
        FillWith(Case.Style);
        TBitmap* Cached = Panel->BackBitmap();
        ASSERT_NE(Cached, nullptr);
        ASSERT_EQ(Cached->Width(), 100);
        ASSERT_EQ(Cached->Height(), 60);

        Panel->SetBounds(10, 10, Case.Width, Case.Height);
        // The same bitmap object must survive the resize; only its size may change.
        ASSERT_EQ(Panel->BackBitmap(), Cached);
        EXPECT_EQ(Cached->Width(), Case.Cached.cx);
        EXPECT_EQ(Cached->Height(), Case.Cached.cy);
        // The new size's bottom-right pixel must be painted: red for a brush, and anything but
        // white for a gradient, whose colour varies across the area.
        const TColor Corner = Cached->Canvas()->Pixels(Case.Width - 1, Case.Height - 1);
        if (Case.Style == sfBrush)
            EXPECT_EQ(Corner, clRed);
        else
            EXPECT_NE(Corner, clWhite);
        // Resets the style so that the next case's FillWith is a real change.
        FillWith(sfNone);
    }
}

// A new size runs the caller's OnResize, which may free the panel: its fill is then not asked
// about and its children are told nothing.
TEST_F(XcCustomPanelFillTest, APanelFreedByItsOnResizeIsNotUsedAfterwards)
{
    for (const TXcFillStyle Style : {sfBrush, sfGradient}) {
        SCOPED_TRACE(Style == sfGradient ? "gradient" : "brush");
        // The previous pass freed the panel, so it is made again just as SetUp makes it.
        if (!Panel) {
            Panel = New<TTestPanelFill>(Form.get());
            Panel->SetParent(Form.get());
            Panel->SetBounds(10, 10, 100, 60);
            Panel->HandleNeeded();
        }
        FillWith(Style);
        // The handler frees the panel from inside OnResize; the check below expects Panel to be
        // null afterwards.
        Panel->OnResize = FreeingHandler(Panel);
        {
            // The watch covers only the resize, which is where a freed panel could be touched.
            TFreedMemoryWatch Watch(fmKeepContents);
            Panel->SetBounds(10, 10, 130, 80);
        }
        EXPECT_EQ(Panel, nullptr);
    }
}

TEST_F(XcCustomPanelFillTest, ABevelAssignedWhileLoadingLeavesTheWindowBorderTheOnlyFrame)
{
    auto* Pictured = New<TTestParentPanel>(Form.get());
    Pictured->SetParent(Form.get());
    for (TXcCustomParentPanel* Loading :
         {static_cast<TXcCustomParentPanel*>(Panel), static_cast<TXcCustomParentPanel*>(Pictured)}) {
        SCOPED_TRACE(Loading->ClassName());
        // A source bevel that does not draw its own frame and has a 3-pixel inner border in
        // Windows mode has a positive inset, so the copy has an inset to clear.
        TXcBevel Source;
        Source.SetOwnerDrawsFrame(false);
        Source.SetBorderInnerWidth(3);
        Source.SetMode(bmWindows);
        ASSERT_GT(Source.InsetLeftTop(), 0);
        // The bevel is assigned between BeginLoading and Loaded. After Loaded, the panel's own
        // bevel must draw its frame itself with zero inset, leaving the window border as the only
        // frame.
        Loading->BeginLoading();
        Loading->SetBevel(&Source);
        Loading->Loaded();
        EXPECT_TRUE(Loading->Bevel()->OwnerDrawsFrame());
        EXPECT_EQ(Loading->Bevel()->InsetLeftTop(), 0);
    }
}

TEST_F(XcCustomPanelFillTest, NoFillOrTransparencyKeepsNoBitmap)
{
    // A fresh panel has no fill style, so it keeps no bitmap.
    EXPECT_EQ(Panel->BackBitmap(), nullptr);
    FillWith(sfBrush);
    EXPECT_NE(Panel->BackBitmap(), nullptr);
    // Once the panel is transparent, even a later fill change leaves no bitmap, and the panel
    // reports that it invalidates on change.
    Panel->SetTransparent(true);
    Panel->FillObject()->Brush()->SetColor(clBlue);
    EXPECT_EQ(Panel->BackBitmap(), nullptr);
    EXPECT_TRUE(Panel->InvalidateOnChange());
}

TEST_F(XcCustomPanelFillTest, TheCachedFillIsTheChildrensBackground)
{
    FillWith(sfBrush);
    EXPECT_TRUE(Panel->HasBackgroundImage());
    // Children get the cached bitmap itself as their background, and points map one to one, so
    // (7,9) stays (7,9).
    EXPECT_EQ(Panel->GetBackgroundImage(), Panel->BackBitmap());
    TPoint Q;
    Panel->MapToBackground(TPoint{7, 9}, Q);
    EXPECT_EQ(Q, (TPoint{7, 9}));

    TBitmap Target;
    Target.SetPixelFormat(pf24bit);
    Target.SetSize(10, 10);
    // Copies the 10x10 part that starts at (5,5) in the red 100x60 cache. The target's last pixel
    // comes from (14,14), which is still inside the cache and red.
    EXPECT_TRUE(Panel->DrawBackgroundPart(Target.Canvas(), TRect{0, 0, 10, 10}, 0, TPoint{5, 5}));
    EXPECT_EQ(Target.Canvas()->Pixels(9, 9), clRed);
}

TEST_F(XcCustomPanelFillTest, AParentPanelWithoutAPictureKeepsNoBitmap)
{
    auto* Plain = New<TTestParentPanel>(Form.get());
    Plain->SetParent(Form.get());
    Plain->SetBounds(150, 10, 50, 50);
    Plain->HandleNeeded();
    // The panel has no image list, so even after its window exists and it grows from 50x50 to
    // 80x80 it keeps no bitmap.
    Plain->SetBounds(150, 10, 80, 80);
    EXPECT_EQ(Plain->BackBitmap(), nullptr);
    EXPECT_FALSE(Plain->HasBackgroundImage());
}

TEST_F(XcCustomPanelFillTest, AParentPanelTilesItsPictureIntoTheCachedBackground)
{
    auto* Pictures = New<TXcBitmapList>(Form.get());
    TBitmap* Picture = Pictures->GetListItem(Pictures->AddItem(nullptr))->GetBitmap();
    // An 8x8 lime picture with one red pixel at its origin, so the tiling phase can be read from
    // the cache.
    Picture->SetSize(8, 8);
    Picture->Canvas()->Brush()->SetColor(clLime);
    Picture->Canvas()->FillRect(TRect{0, 0, 8, 8});
    Picture->Canvas()->SetPixels(0, 0, clRed);

    auto* Pictured = New<TTestParentPanel>(Form.get());
    Pictured->SetParent(Form.get());
    Pictured->SetBounds(150, 10, 50, 40);
    Pictured->HandleNeeded();
    Pictured->SetImageList(Pictures);
    // Assigning the list builds a cache at the panel's own 50x40 size.
    TBitmap* Cached = Pictured->BackBitmap();
    ASSERT_NE(Cached, nullptr);
    EXPECT_EQ(Cached->Width(), 50);
    EXPECT_EQ(Cached->Height(), 40);
    // Tiled from the origin, the red pixel repeats every 8 pixels. (16,24) is a tile origin and is
    // red, while (17,24) is lime.
    EXPECT_EQ(Cached->Canvas()->Pixels(16, 24), clRed);
    EXPECT_EQ(Cached->Canvas()->Pixels(17, 24), clLime);
    EXPECT_TRUE(Pictured->HasBackgroundImage());

    // Taking the list away drops the cache.
    Pictured->SetImageList(nullptr);
    EXPECT_EQ(Pictured->BackBitmap(), nullptr);
}

// The panel printed into a bitmap (WM_PRINTCLIENT) and the bounds of its black pixels.
TRect PrintedInk(TWinControl* Panel)
{
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(Panel->Width(), Panel->Height());
    // WM_PRINTCLIENT with PRF_CLIENT makes the panel paint its client area into the bitmap's
    // device context.
    Panel->Perform(WM_PRINTCLIENT, reinterpret_cast<uintptr_t>(Bitmap.Canvas()->Handle()), PRF_CLIENT);
    // The box starts inverted (left at the width, right at 0), so the first black pixel sets it.
    // With no black pixel it stays inverted, and its Width is negative: 0 - 100 = -100 for this
    // panel.
    TRect Box{Bitmap.Width(), Bitmap.Height(), 0, 0};
    for (int Y = 0; Y < Bitmap.Height(); ++Y)
        for (int X = 0; X < Bitmap.Width(); ++X)
            if (Bitmap.Canvas()->Pixels(X, Y) == clBlack)
                Box = TRect{std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1),
                            std::max(Box.Bottom, Y + 1)};
    return Box;
}

TEST_F(XcCustomPanelFillTest, APrintedPanelPlacesItsCaptionByItsAlignment)
{
    FillWith(sfBrush);
    Panel->SetCaption("WW");
    // A black font makes the caption the only black ink in the red fill.
    Panel->Font()->SetColor(clBlack);
    struct TCase {
        TXcAlignment Alignment;
        bool Left;
        bool Top;
    };
    // The thresholds split the 100x60 panel: ink that starts left of x 25 counts as left-aligned,
    // and ink above y 15 counts as top-aligned.
    const TCase Cases[] = {{agTopLeft, true, true}, {agBottomRight, false, false}, {agCenterLeft, true, false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(int(Case.Alignment));
        Panel->SetAlignment(Case.Alignment);
        const TRect Ink = PrintedInk(Panel);
        ASSERT_GT(Ink.Width(), 0);
        EXPECT_EQ(Ink.Left < 25, Case.Left);
        EXPECT_EQ(Ink.Top < 15, Case.Top);
    }
    Panel->SetAlignment(agCenter);
    const TRect Centred = PrintedInk(Panel);
    // A centred caption's ink has its midpoint near (50,30), the middle of 100x60, within 3 and 4
    // pixels.
    EXPECT_NEAR((Centred.Left + Centred.Right) / 2, 50, 3);
    EXPECT_NEAR((Centred.Top + Centred.Bottom) / 2, 30, 4);

    // A disabled panel draws its caption in the disabled look, not in the font's colour.
    Panel->SetEnabled(false);
    // No black pixel leaves the box inverted, so its width is not positive.
    EXPECT_LE(PrintedInk(Panel).Width(), 0);
}

TEST_F(XcCustomPanelFillTest, ARotatedCaptionSwitchesARasterFontToArial)
{
    Panel->Font()->SetName(RasterFace);
    // Turning the caption to 90 degrees while the face is RasterFace, which CanvasFontRotates
    // reports as not rotatable, makes the panel switch the face to Arial.
    Panel->CaptionEffects()->SetAngle(90);
    EXPECT_EQ(Panel->Font()->Name(), "Arial");

    // At angle 0 the panel keeps whatever face it is given.
    Panel->CaptionEffects()->SetAngle(0);
    Panel->Font()->SetName(RasterFace);
    EXPECT_EQ(Panel->Font()->Name(), RasterFace);
}

TEST_F(XcCustomPanelFillTest, ThePaletteIsThatOfThePictureThePanelShows)
{
    EXPECT_EQ(Panel->GetPalette(), nullptr) << "a brush";
    TBitmap* FillPicture = Panel->FillObject()->Bitmap();
    // An 8-bit bitmap carries a palette. After the style changes to sfBitmap, the panel reports
    // that bitmap's palette.
    FillPicture->SetPixelFormat(pf8bit);
    FillPicture->SetSize(4, 4);
    Panel->FillObject()->SetStyle(sfBitmap);
    ASSERT_NE(FillPicture->Palette(), nullptr);
    EXPECT_EQ(Panel->GetPalette(), FillPicture->Palette());

    auto* Pictures = New<TXcBitmapList>(Form.get());
    TBitmap* Picture = Pictures->GetListItem(Pictures->AddItem(nullptr))->GetBitmap();
    Picture->SetPixelFormat(pf8bit);
    Picture->SetSize(8, 8);
    auto* Pictured = New<TTestParentPanel>(Form.get());
    Pictured->SetParent(Form.get());
    Pictured->SetBounds(150, 10, 50, 40);
    Pictured->HandleNeeded();
    // A parent panel reports its picture's palette only while a picture is assigned.
    EXPECT_EQ(Pictured->GetPalette(), nullptr) << "no picture";
    Pictured->SetImageList(Pictures);
    ASSERT_NE(Pictured->BackBitmap(), nullptr);
    EXPECT_EQ(Pictured->GetPalette(), Picture->Palette());
    Pictured->SetImageList(nullptr);
    EXPECT_EQ(Pictured->GetPalette(), nullptr);
}

}  // namespace
