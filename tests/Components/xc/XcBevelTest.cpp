// The bevel: insets by mode, the linked shadow styles, assignment and the painted frames.
#include "Components/xc/XcBevel.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/Graphics.h"

namespace {
// Bevels and bitmaps come from New and are released through TObjectDeleter when the test ends.
template <class T>
using TBevelOwned = std::unique_ptr<T, TObjectDeleter>;

TBevelOwned<TXcBevel> NewBevel()
{
    return TBevelOwned<TXcBevel>(New<TXcBevel>());
}

// Makes a 24-bit area painted white, so untouched pixels read back as clWhite, then leaves the
// brush at Brush, which is the colour the tests expect in strips that a bevel fills.
TBevelOwned<TBitmap> BevelArea(TColor Brush = clRed)
{
    TBevelOwned<TBitmap> B(New<TBitmap>());
    B->SetPixelFormat(pf24bit);
    B->SetSize(20, 20);
    B->Canvas()->Brush()->SetColor(clWhite);
    B->Canvas()->FillRect(Rect(0, 0, 20, 20));
    B->Canvas()->Brush()->SetColor(Brush);
    return B;
}

TColor BevelPixel(TBitmap* B, int X, int Y)
{
    return B->Canvas()->Pixels(X, Y);
}

TEST(XcBevel, DefaultBevelTakesNothingAndPaintsNothing)
{
    auto Bevel = NewBevel();
    EXPECT_EQ(Bevel->GetInset(), 0);
    EXPECT_EQ(Bevel->InsetLeftTop(), 0);
    EXPECT_EQ(Bevel->Mode(), bmCustom);
    EXPECT_EQ(Bevel->WidthInner(), 1);
    EXPECT_EQ(Bevel->BorderSides(), (TXcFrameSides{fsBottom, fsLeft, fsRight, fsTop}));
    EXPECT_EQ(Bevel->StandardStyle(), lsSingleLowered);
    auto B = BevelArea();
    TRect Inner;
    // With no bevel styles and no band widths, the inner rectangle equals the outer one and the
    // corner pixel stays white.
    Bevel->PaintBevel(B->Canvas(), Rect(0, 0, 20, 20), Inner, false);
    EXPECT_EQ(Inner, Rect(0, 0, 20, 20));
    EXPECT_EQ(BevelPixel(B.get(), 0, 0), clWhite);
}

TEST(XcBevel, InsetsByMode)
{
    struct TCase {
        const char* Name;
        void (*Setup)(TXcBevel*);
        int Inset;
    };
    // Each case sets one configuration and gives the inset it must produce on every side, and the
    // loop also checks that ClientRectOf shrinks a 20 by 20 rectangle by that inset.
    const TCase Cases[] = {
        {"custom bevels and band",
         [](TXcBevel* B) {
             B->SetStyleOuter(TXcBevelStyle::bvRaised);
             B->SetWidthOuter(2);
             B->SetStyleInner(TXcBevelStyle::bvFrameLowered);
             B->SetWidthInner(1);
             B->SetBorderWidth(3);
         },
         7},
        {"custom bands only",
         [](TXcBevel* B) {
             // Without bevel styles only the two bands count: 3 + 2 = 5.
             B->SetBorderWidth(3);
             B->SetBorderInnerWidth(2);
         },
         5},
        {"standard",
         [](TXcBevel* B) {
             // The default standard style, lsSingleLowered, takes one pixel; the inner band of 2
             // makes 3.
             B->SetMode(bmStandard);
             B->SetBorderInnerWidth(2);
         },
         3},
        {"edge without sides",
         [](TXcBevel* B) {
             B->SetMode(bmEdge);
             // With no sides the edge takes nothing, and only the inner band of 4 remains.
             B->SetBorderSides({});
             B->SetBorderInnerWidth(4);
         },
         4},
        {"edge on top",
         [](TXcBevel* B) {
             B->SetMode(bmEdge);
             // One edged side still insets all four sides by the same 3: two for the edge plus the
             // inner band of 1.
             B->SetBorderSides({fsTop});
             B->SetBorderInnerWidth(1);
         },
         3},
        {"windows",
         [](TXcBevel* B) {
             B->SetBorderInnerWidth(3);
             // Windows mode takes 2 plus the inner band of 3; the next case shows that letting the
             // owner draw the frame drops the whole inset to 0, inner band included.
             B->SetMode(bmWindows);
         },
         5},
        {"windows drawn by the owner",
         [](TXcBevel* B) {
             B->SetOwnerDrawsFrame(true);
             B->SetBorderInnerWidth(3);
             B->SetMode(bmWindows);
         },
         0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Bevel = NewBevel();
        C.Setup(Bevel.get());
        EXPECT_EQ(Bevel->GetInset(), C.Inset);
        EXPECT_EQ(Bevel->InsetLeftTop(), C.Inset);
        EXPECT_EQ(Bevel->InsetRightBottom(), C.Inset);
        EXPECT_EQ(Bevel->ClientRectOf(Rect(0, 0, 20, 20)), Rect(C.Inset, C.Inset, 20 - C.Inset, 20 - C.Inset));
    }
}

TEST(XcBevel, ShadowStylesAreLinkedAndTakeMoreOnTheRightAndBottom)
{
    auto Bevel = NewBevel();
    // Setting one shadow style sets the other to match; setting the inner style to something else
    // below clears the outer one to bvNone.
    Bevel->SetStyleOuter(TXcBevelStyle::bvShadow);
    EXPECT_EQ(Bevel->StyleInner(), TXcBevelStyle::bvShadow);
    Bevel->SetWidthOuter(3);
    Bevel->SetBorderInnerWidth(1);
    // Left and top take the default inner width 1 plus the inner band 1, which is 2; right and
    // bottom add the outer shadow width 3 for 5, so the client rect runs from 2 to 15.
    EXPECT_EQ(Bevel->InsetLeftTop(), 2);
    EXPECT_EQ(Bevel->InsetRightBottom(), 5);
    EXPECT_EQ(Bevel->ClientRectOf(Rect(0, 0, 20, 20)), Rect(2, 2, 15, 15));
    Bevel->SetStyleInner(TXcBevelStyle::bvLowered);
    EXPECT_EQ(Bevel->StyleOuter(), TXcBevelStyle::bvNone);
}

TEST(XcBevel, StandardStyleAnnouncesOnlyInStandardMode)
{
    auto Bevel = NewBevel();
    int Changes = 0;
    Bevel->OnChange = [&](TObject*) { ++Changes; };
    Bevel->SetStandardStyle(lsDoubleLowered);
    // While the mode is custom, changing the standard style fires no OnChange; switching to
    // standard mode fires once and applies the stored lsDoubleLowered, which takes 2.
    EXPECT_EQ(Changes, 0);
    Bevel->SetMode(bmStandard);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Bevel->InsetLeftTop(), 2);
    Bevel->SetStandardStyle(lsSingle);
    EXPECT_EQ(Changes, 2);
    EXPECT_EQ(Bevel->InsetLeftTop(), 1);
    // Under the lock the inset changes at once (1 + 4 = 5) but OnChange stays silent.
    Bevel->LockUpdate();
    Bevel->SetBorderInnerWidth(4);
    EXPECT_EQ(Changes, 2);
    EXPECT_EQ(Bevel->InsetLeftTop(), 5);
    // Ends the lock with false; the test checks no change count after this.
    Bevel->UnlockUpdate(false);
}

TEST(XcBevel, AssignCopiesEverySettingOnce)
{
    auto Source = NewBevel();
    Source->SetMode(bmEdge);
    Source->SetBorderSides({fsLeft});
    Source->SetEdgeStyle(etBump);
    Source->SetBorderColor(clRed);
    Source->SetLightColor(clYellow);
    Source->SetShadowColor(clNavy);
    Source->SetStandardStyle(lsRaised);
    Source->SetStyleOuter(TXcBevelStyle::bvRaised);
    Source->SetStyleInner(TXcBevelStyle::bvLowered);
    Source->SetWidthInner(4);
    Source->SetWidthOuter(5);
    Source->SetBorderWidth(6);
    Source->SetBorderInnerWidth(7);
    Source->SetOwnerDrawsFrame(true);
    auto Target = NewBevel();
    int Changes = 0;
    Target->OnChange = [&](TObject*) { ++Changes; };
    // Fourteen settings are copied, but OnChange fires only once for the whole assignment.
    Target->Assign(Source.get());
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Target->Mode(), bmEdge);
    EXPECT_EQ(Target->BorderSides(), TXcFrameSides{fsLeft});
    EXPECT_EQ(Target->EdgeStyle(), etBump);
    EXPECT_EQ(Target->BorderColor(), clRed);
    EXPECT_EQ(Target->LightColor(), clYellow);
    EXPECT_EQ(Target->ShadowColor(), clNavy);
    EXPECT_EQ(Target->StandardStyle(), lsRaised);
    EXPECT_EQ(Target->StyleOuter(), TXcBevelStyle::bvRaised);
    EXPECT_EQ(Target->StyleInner(), TXcBevelStyle::bvLowered);
    EXPECT_EQ(Target->WidthInner(), 4);
    EXPECT_EQ(Target->WidthOuter(), 5);
    EXPECT_EQ(Target->BorderWidth(), 6);
    EXPECT_EQ(Target->BorderInnerWidth(), 7);
    EXPECT_TRUE(Target->OwnerDrawsFrame());
    // Edge mode ignores the custom bevel widths and the band width: 2 for the edge plus the inner
    // band of 7 gives 9, even with OwnerDrawsFrame set.
    EXPECT_EQ(Target->InsetLeftTop(), 9);
    // Assigning a bevel to itself fires no further change.
    Target->Assign(Target.get());
    EXPECT_EQ(Changes, 1);
}

TEST(XcBevel, SummaryNamesTheMode)
{
    const char* Texts[] = {"{Custom style}", "{Standard style}", "{Edged style}", "{Windows style}"};
    auto Bevel = NewBevel();
    // The loop indexes Texts by the mode's value, so it needs bmCustom to bmWindows to run 0 to 3
    // in that order.
    for (int Mode = bmCustom; Mode <= bmWindows; ++Mode) {
        Bevel->SetMode(static_cast<TXcBevelMode>(Mode));
        EXPECT_EQ(Bevel->GetSummaryText(), Texts[Mode]);
    }
}

TEST(XcBevel, CustomFrameIsOuterBevelBandAndInnerBevel)
{
    auto Bevel = NewBevel();
    Bevel->SetLightColor(clYellow);
    Bevel->SetShadowColor(clNavy);
    Bevel->SetBorderColor(clBlue);
    Bevel->SetStyleOuter(TXcBevelStyle::bvRaised);
    Bevel->SetBorderWidth(2);
    Bevel->SetStyleInner(TXcBevelStyle::bvLowered);
    for (bool NoFill : {false, true}) {
        SCOPED_TRACE(NoFill);
        auto B = BevelArea();
        TRect Inner;
        // Outer raised 1, band 2 and inner lowered 1 put the inner rectangle 4 from each side;
        // NoFill leaves the band unpainted, but the bevel lines are drawn either way and the
        // centre is filled in neither case.
        Bevel->PaintBevel(B->Canvas(), Rect(0, 0, 20, 20), Inner, NoFill);
        EXPECT_EQ(Inner, Rect(4, 4, 16, 16));
        // The raised outer bevel is light on the left and shadow on the right; the lowered inner
        // bevel reverses this, with shadow at x 3 and light at x 16.
        EXPECT_EQ(BevelPixel(B.get(), 0, 5), clYellow);
        EXPECT_EQ(BevelPixel(B.get(), 19, 5), clNavy);
        EXPECT_EQ(BevelPixel(B.get(), 1, 5), NoFill ? clWhite : clBlue);
        EXPECT_EQ(BevelPixel(B.get(), 2, 5), NoFill ? clWhite : clBlue);
        EXPECT_EQ(BevelPixel(B.get(), 3, 5), clNavy);
        EXPECT_EQ(BevelPixel(B.get(), 16, 5), clYellow);
        EXPECT_EQ(BevelPixel(B.get(), 10, 10), clWhite);
    }
}

TEST(XcBevel, EdgeOnOneSideFillsTheOtherStrips)
{
    auto Bevel = NewBevel();
    Bevel->SetMode(bmEdge);
    Bevel->SetBorderSides({fsTop});
    for (bool NoFill : {false, true}) {
        SCOPED_TRACE(NoFill);
        auto B = BevelArea(clRed);
        TRect Inner;
        // A single top edge still insets every side by 2, and the other three sides get 2-pixel
        // strips in the canvas brush colour unless NoFill is set.
        Bevel->PaintBevel(B->Canvas(), Rect(0, 0, 20, 20), Inner, NoFill);
        EXPECT_EQ(Inner, Rect(2, 2, 18, 18));
        EXPECT_EQ(BevelPixel(B.get(), 10, 0), ColorToRGB(clBtnShadow));
        for (TPoint P : {TPoint{0, 10}, TPoint{1, 10}, TPoint{19, 10}, TPoint{10, 18}, TPoint{10, 19}})
            EXPECT_EQ(BevelPixel(B.get(), P.X, P.Y), NoFill ? clWhite : clRed) << P.X << "," << P.Y;
        EXPECT_EQ(BevelPixel(B.get(), 10, 10), clWhite);
    }
    // The clip is gone afterwards.
    auto B = BevelArea(clLime);
    TRect Inner;
    Bevel->PaintBevel(B->Canvas(), Rect(0, 0, 20, 20), Inner, false);
    // Refilling the whole area must reach the centre, which a clip left behind would have kept
    // white.
    B->Canvas()->Brush()->SetColor(clLime);
    B->Canvas()->FillRect(Rect(0, 0, 20, 20));
    EXPECT_EQ(BevelPixel(B.get(), 10, 10), clLime);
}

TEST(XcBevel, EdgeStripsFollowTheCanvasOrigin)
{
    // As a parent prints its child: the child's origin moved by the window origin.
    auto Bevel = NewBevel();
    Bevel->SetMode(bmEdge);
    Bevel->SetBorderSides({fsTop});
    auto B = BevelArea(clRed);
    // Window origin -4,-4 maps logical 0,0 to pixel 4,4, so the 14 by 14 bevel covers pixels 4 to
    // 17.
    SetWindowOrgEx(B->Canvas()->Handle(), -4, -4, nullptr);
    TRect Inner;
    Bevel->PaintBevel(B->Canvas(), Rect(0, 0, 14, 14), Inner, false);
    SetWindowOrgEx(B->Canvas()->Handle(), 0, 0, nullptr);
    // The filled strips sit at pixels 4 and 5 on the left and at 17 on the right and bottom, which
    // are logical 0, 1 and 13; pixels 3 and 18 lie outside the bevel and the centre lies inside
    // it, so all of those stay white.
    for (TPoint P : {TPoint{4, 10}, TPoint{5, 10}, TPoint{17, 10}, TPoint{10, 17}})
        EXPECT_EQ(BevelPixel(B.get(), P.X, P.Y), clRed) << P.X << "," << P.Y;
    for (TPoint P : {TPoint{3, 10}, TPoint{10, 10}, TPoint{18, 10}, TPoint{10, 18}})
        EXPECT_EQ(BevelPixel(B.get(), P.X, P.Y), clWhite) << P.X << "," << P.Y;
}

TEST(XcBevel, WindowsShadowAndStandardFrames)
{
    struct TCase {
        const char* Name;
        void (*Setup)(TXcBevel*);
        TRect Inner;
        TPoint Probe;
        TColor Seen;
    };
    // Windows mode takes 2 per side with clBtnShadow on the left; owner drawing keeps the inset at
    // 0 despite the inner band; the standard single lowered line puts clBtnHighlight on the right;
    // a 2-wide shadow adds 2 only to right and bottom, and with inner width 0 the top-left inset
    // is 0.
    const TCase Cases[] = {
        {"windows", [](TXcBevel* B) { B->SetMode(bmWindows); }, {2, 2, 18, 18}, {0, 10}, ColorToRGB(clBtnShadow)},
        {"windows by the owner",
         [](TXcBevel* B) {
             B->SetOwnerDrawsFrame(true);
             B->SetBorderInnerWidth(2);
             B->SetMode(bmWindows);
         },
         {0, 0, 20, 20},
         {0, 10},
         clWhite},
        {"standard", [](TXcBevel* B) { B->SetMode(bmStandard); }, {1, 1, 19, 19}, {19, 10}, ColorToRGB(clBtnHighlight)},
        {"shadow",
         [](TXcBevel* B) {
             B->SetLightColor(clYellow);
             B->SetShadowColor(clNavy);
             B->SetBorderColor(clBlue);
             B->SetStyleOuter(TXcBevelStyle::bvShadow);
             B->SetWidthOuter(2);
         },
         {1, 1, 17, 17},
         {19, 10},
         clNavy},
        {"shadow without a frame",
         [](TXcBevel* B) {
             B->SetShadowColor(clNavy);
             B->SetStyleOuter(TXcBevelStyle::bvShadow);
             B->SetWidthInner(0);
             B->SetWidthOuter(2);
         },
         {0, 0, 18, 18},
         {19, 10},
         clNavy},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Bevel = NewBevel();
        C.Setup(Bevel.get());
        auto B = BevelArea();
        TRect Inner;
        Bevel->PaintBevel(B->Canvas(), Rect(0, 0, 20, 20), Inner, false);
        EXPECT_EQ(Inner, C.Inner);
        EXPECT_EQ(BevelPixel(B.get(), C.Probe.X, C.Probe.Y), C.Seen);
    }
}
}
