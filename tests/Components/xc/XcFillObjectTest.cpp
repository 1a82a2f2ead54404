// The fill object: what each style paints, placement of a single bitmap, announcements
// and assignment.
#include "Components/xc/XcFillObject.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/Components/xc/XcMetafileRecording.h"

namespace {
// Owned test objects are released through TObjectDeleter when they go out of scope.
template <class T>
using TFillOwned = std::unique_ptr<T, TObjectDeleter>;

// The area is 20x20, 24-bit and white, so any pixel the fill does not reach still reads clWhite.
TFillOwned<TBitmap> FillArea()
{
    TFillOwned<TBitmap> B(New<TBitmap>());
    B->SetPixelFormat(pf24bit);
    B->SetSize(20, 20);
    B->Canvas()->Brush()->SetColor(clWhite);
    B->Canvas()->FillRect(Rect(0, 0, 20, 20));
    return B;
}

TColor FillPixel(TBitmap* B, int X, int Y)
{
    return B->Canvas()->Pixels(X, Y);
}

// The 4x4 solid red bitmap marks in red exactly where it lands on the 20x20 area.
TFillOwned<TXcFillObject> BitmapFill(TXcTileMode Mode)
{
    TFillOwned<TXcFillObject> Fill(New<TXcFillObject>());
    Fill->Bitmap()->SetPixelFormat(pf24bit);
    Fill->Bitmap()->SetSize(4, 4);
    Fill->Bitmap()->Canvas()->Brush()->SetColor(clRed);
    Fill->Bitmap()->Canvas()->FillRect(Rect(0, 0, 4, 4));
    Fill->SetStyle(sfBitmap);
    Fill->SetTileMode(Mode);
    return Fill;
}

// A new fill has style sfNone, top-left alignment and the FillInner and GrUseBitmap options, and
// it is empty. FillRect returns false and leaves the area white.
TEST(XcFillObject, NewFillPaintsNothing)
{
    TFillOwned<TXcFillObject> Fill(New<TXcFillObject>());
    EXPECT_EQ(Fill->Style(), sfNone);
    EXPECT_EQ(Fill->Alignment(), agTopLeft);
    EXPECT_EQ(Fill->Options(), (TXcFillOptions{foFillInner, foGrUseBitmap}));
    EXPECT_TRUE(Fill->IsEmpty());
    auto B = FillArea();
    EXPECT_FALSE(Fill->FillRect(B->Canvas(), Rect(0, 0, 20, 20), clRed));
    EXPECT_EQ(FillPixel(B.get(), 5, 5), clWhite);
}

// An sfBitmap fill without a bitmap is empty and FillRect returns false. With foFillInner it still
// paints the rectangle in the background colour; without it the area stays white. Outside the
// rectangle, (12,12) is white either way.
TEST(XcFillObject, EmptyBitmapFillsBehindOnlyWithFillInner)
{
    for (bool Inner : {true, false}) {
        SCOPED_TRACE(Inner);
        TFillOwned<TXcFillObject> Fill(New<TXcFillObject>());
        Fill->SetStyle(sfBitmap);
        if (!Inner)
            Fill->SetOptions({foGrUseBitmap});
        EXPECT_TRUE(Fill->IsEmpty());
        auto B = FillArea();
        EXPECT_FALSE(Fill->FillRect(B->Canvas(), Rect(2, 2, 10, 10), clYellow));
        EXPECT_EQ(FillPixel(B.get(), 5, 5), Inner ? clYellow : clWhite);
        EXPECT_EQ(FillPixel(B.get(), 12, 12), clWhite);
    }
}

// The 4x4 bitmap is drawn on the 20x20 area. tmNone puts it at the top left, so (4,4) shows the
// yellow background. tmCenter starts it at (20-4)/2 = 8, so (7,7) is yellow. tmStretch covers
// everything, from (0,0) to (19,19). tmTile repeats it every 4 pixels, so any pixel is red.
TEST(XcFillObject, SingleBitmapPlacement)
{
    struct TCase {
        const char* Name;
        TXcTileMode Mode;
        TPoint Red;
        TPoint Other;
        TColor OtherColor;
    };
    const TCase Cases[] = {
        {"top left", tmNone, {0, 0}, {4, 4}, clYellow},
        {"centre", tmCenter, {8, 8}, {7, 7}, clYellow},
        {"stretch", tmStretch, {19, 19}, {0, 0}, clRed},
        {"tile", tmTile, {18, 7}, {10, 10}, clRed},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Fill = BitmapFill(C.Mode);
        EXPECT_FALSE(Fill->IsEmpty());
        auto B = FillArea();
        EXPECT_TRUE(Fill->FillRect(B->Canvas(), Rect(0, 0, 20, 20), clYellow));
        EXPECT_EQ(FillPixel(B.get(), C.Red.X, C.Red.Y), clRed);
        EXPECT_EQ(FillPixel(B.get(), C.Other.X, C.Other.Y), C.OtherColor);
    }
}

// agCenter places the bitmap at 8..11 on both axes, and OffsetX 5 moves it to columns 13..16.
// Columns 12 and 17 keep the yellow background, while the rows stay 8..11.
TEST(XcFillObject, AlignedBitmapMovesByTheOffsets)
{
    auto Fill = BitmapFill(tmNone);
    Fill->SetAlignment(agCenter);
    Fill->SetOffsetX(5);
    auto B = FillArea();
    Fill->FillRect(B->Canvas(), Rect(0, 0, 20, 20), clYellow);
    EXPECT_EQ(FillPixel(B.get(), 13, 8), clRed);
    EXPECT_EQ(FillPixel(B.get(), 16, 11), clRed);
    EXPECT_EQ(FillPixel(B.get(), 12, 8), clYellow);
    EXPECT_EQ(FillPixel(B.get(), 17, 8), clYellow);
}

// While tiling, offsets and alignment do not change the picture, so their setters store the values
// silently. Switching to tmNone announces, after which an offset change announces as well, and so
// does the options change.
TEST(XcFillObject, PlacementChangesAnnounceOnlyWhenTheyShow)
{
    auto Fill = BitmapFill(tmTile);
    int Changes = 0;
    Fill->OnChange = [&](TObject*) { ++Changes; };
    Fill->SetOffsetX(5);
    Fill->SetOffsetY(2);
    Fill->SetAlignment(agCenter);
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Fill->OffsetX(), 5);
    Fill->SetTileMode(tmNone);
    EXPECT_EQ(Changes, 1);
    Fill->SetOffsetX(6);
    EXPECT_EQ(Changes, 2);
    Fill->SetOptions({foQuickDraw});
    EXPECT_EQ(Changes, 3);
}

// sfBrush paints only the given rectangle in the brush colour. sfBrushBitmap repeats the 8x8
// bitmap as a pattern, so the red pixel at (1,1) recurs at (9,9). Afterwards the canvas brush
// holds no bitmap.
TEST(XcFillObject, BrushStylesAndPatterns)
{
    TFillOwned<TXcFillObject> Fill(New<TXcFillObject>());
    Fill->SetStyle(sfBrush);
    Fill->Brush()->SetColor(clBlue);
    auto B = FillArea();
    EXPECT_TRUE(Fill->FillRect(B->Canvas(), Rect(0, 0, 10, 10), clYellow));
    EXPECT_EQ(FillPixel(B.get(), 5, 5), clBlue);
    EXPECT_EQ(FillPixel(B.get(), 15, 15), clWhite);

    Fill->SetStyle(sfBrushBitmap);
    Fill->Bitmap()->SetPixelFormat(pf24bit);
    Fill->Bitmap()->SetSize(8, 8);
    Fill->Bitmap()->Canvas()->Brush()->SetColor(clLime);
    Fill->Bitmap()->Canvas()->FillRect(Rect(0, 0, 8, 8));
    Fill->Bitmap()->Canvas()->SetPixels(1, 1, clRed);
    EXPECT_TRUE(Fill->FillRect(B->Canvas(), Rect(0, 0, 16, 16), clYellow));
    EXPECT_EQ(FillPixel(B.get(), 1, 1), clRed);
    EXPECT_EQ(FillPixel(B.get(), 9, 9), clRed);
    EXPECT_EQ(FillPixel(B.get(), 2, 2), clLime);
    EXPECT_EQ(B->Canvas()->Brush()->Bitmap(), nullptr);
}

// Between the hatch lines the fill shows the background colour, so every pixel of a column is
// either blue or yellow, and at least one is blue.
TEST(XcFillObject, AHatchedBrushShowsTheColourBetweenItsLines)
{
    TFillOwned<TXcFillObject> Fill(New<TXcFillObject>());
    Fill->SetStyle(sfBrush);
    Fill->Brush()->SetColor(clBlue);
    Fill->Brush()->SetStyle(bsHorizontal);
    auto B = FillArea();
    EXPECT_TRUE(Fill->FillRect(B->Canvas(), Rect(0, 0, 16, 16), clYellow));
    int Lines = 0, Between = 0;
    for (int Y = 0; Y < 16; ++Y) {
        const TColor C = FillPixel(B.get(), 5, Y);
        Lines += C == clBlue;
        Between += C == clYellow;
    }
    EXPECT_GT(Lines, 0);
    EXPECT_EQ(Lines + Between, 16);
}

// A two-colour gradient runs top to bottom inside (2,2)-(12,12): row 2 is red, row 11 is blue, and
// (1,1) stays white. GetPalette is null until palette realizing is switched on, then it returns
// the gradient's palette. The result is the same with or without the offscreen bitmap.
TEST(XcFillObject, GradientFillWithOrWithoutTheOffscreenBitmap)
{
    for (bool Offscreen : {true, false}) {
        SCOPED_TRACE(Offscreen);
        TFillOwned<TXcFillObject> Fill(New<TXcFillObject>());
        Fill->SetStyle(sfGradient);
        Fill->Gradient()->SetColor(clRed);
        Fill->Gradient()->SetEndColor(clBlue);
        Fill->Gradient()->SetColorCount(2);
        if (!Offscreen)
            Fill->SetOptions({foFillInner});
        auto B = FillArea();
        EXPECT_TRUE(Fill->FillRect(B->Canvas(), Rect(2, 2, 12, 12), clYellow));
        EXPECT_EQ(FillPixel(B.get(), 5, 2), clRed);
        EXPECT_EQ(FillPixel(B.get(), 5, 11), clBlue);
        EXPECT_EQ(FillPixel(B.get(), 1, 1), clWhite);
        EXPECT_EQ(Fill->GetPalette(), nullptr);
        Fill->Gradient()->SetPaletteRealize(true);
        EXPECT_EQ(Fill->GetPalette(), Fill->Gradient()->Palette());
        EXPECT_NE(Fill->GetPalette(), nullptr);
    }
}

// The texts are indexed by style value from sfNone to sfGradient, so their order must follow the
// enumeration.
TEST(XcFillObject, SummaryByStyle)
{
    const char* Texts[] = {"{Disabled}", "{BitmapBrush}", "{Brush}", "{Bitmap}", "{BitmapList}", "{Gradient}"};
    TFillOwned<TXcFillObject> Fill(New<TXcFillObject>());
    for (int Style = sfNone; Style <= sfGradient; ++Style) {
        Fill->SetStyle(static_cast<TXcFillStyle>(Style));
        EXPECT_EQ(Fill->GetSummaryText(), Texts[Style]);
    }
}

// Assign copies style, tile mode, placement, options, brush, gradient and bitmap with a single
// OnChange. Assigning from a TXcShapeFill takes its style but leaves the alignment at
// bottom-right.
TEST(XcFillObject, AssignCopiesEverySettingWithPlacementOnce)
{
    auto Source = BitmapFill(tmNone);
    Source->SetAlignment(agBottomRight);
    Source->SetOffsetX(3);
    Source->SetOffsetY(-4);
    Source->SetOptions({foQuickDraw});
    Source->Brush()->SetColor(clNavy);
    Source->Gradient()->SetStyle(gstSquare);
    TFillOwned<TXcFillObject> Target(New<TXcFillObject>());
    int Changes = 0;
    Target->OnChange = [&](TObject*) { ++Changes; };
    Target->Assign(Source.get());
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Target->Style(), sfBitmap);
    EXPECT_EQ(Target->TileMode(), tmNone);
    EXPECT_EQ(Target->Alignment(), agBottomRight);
    EXPECT_EQ(Target->OffsetX(), 3);
    EXPECT_EQ(Target->OffsetY(), -4);
    EXPECT_EQ(Target->Options(), TXcFillOptions{foQuickDraw});
    EXPECT_EQ(Target->Brush()->Color(), clNavy);
    EXPECT_EQ(Target->Gradient()->Style(), gstSquare);
    EXPECT_EQ(Target->Bitmap()->Width(), 4);

    TFillOwned<TXcShapeFill> Shape(New<TXcShapeFill>());
    Shape->SetStyle(sfGradient);
    Target->Assign(Shape.get());
    EXPECT_EQ(Target->Style(), sfGradient);
    EXPECT_EQ(Target->Alignment(), agBottomRight);
}

// Both pictures are 8-bit, so each carries a palette. Brush and none have no palette, the two
// bitmap styles use the bitmap's palette, the list style uses the list bitmap's, and the gradient
// uses its own. Switching the bitmap to 24-bit drops its palette, so GetPalette turns null.
TEST(XcFillObject, ThePaletteIsThatOfThePictureTheStyleUses)
{
    TFillOwned<TXcFillObject> Fill(New<TXcFillObject>());
    for (TBitmap* Picture : {Fill->Bitmap(), Fill->ListBitmap()}) {
        Picture->SetPixelFormat(pf8bit);
        Picture->SetSize(4, 4);
    }
    Fill->Gradient()->SetPaletteRealize(true);
    ASSERT_NE(Fill->Bitmap()->Palette(), nullptr);
    ASSERT_NE(Fill->Gradient()->Palette(), nullptr);
    const struct {
        TXcFillStyle Style;
        HPALETTE Expected;
    } Cases[] = {
        {sfNone, nullptr},
        {sfBrush, nullptr},
        {sfBrushBitmap, Fill->Bitmap()->Palette()},
        {sfBitmap, Fill->Bitmap()->Palette()},
        {sfBitmapList, Fill->ListBitmap()->Palette()},
        {sfGradient, Fill->Gradient()->Palette()},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Style));
        Fill->SetStyle(C.Style);
        EXPECT_EQ(Fill->GetPalette(), C.Expected);
    }
    Fill->SetStyle(sfBitmap);
    Fill->Bitmap()->SetPixelFormat(pf24bit);
    EXPECT_EQ(Fill->GetPalette(), nullptr);
}

// The fill's drawing is recorded and its record types are checked. For every tile mode an 8-bit
// bitmap selects a palette, except when foQuickDraw is set.
TEST(XcFillObject, EveryPlacementOfAPalettedBitmapSelectsItsPaletteUnlessQuick)
{
    for (TXcTileMode Mode : {tmNone, tmCenter, tmStretch, tmTile}) {
        for (bool Quick : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << int(Mode) << (Quick ? ", quick" : ""));
            auto Fill = BitmapFill(Mode);
            Fill->Bitmap()->SetPixelFormat(pf8bit);
            if (Quick)
                Fill->SetOptions({foQuickDraw});
            const auto Types =
                RecordedTypes([&](TCanvas* Canvas) { Fill->FillRect(Canvas, Rect(0, 0, 20, 20), clWhite); });
            EXPECT_EQ(SelectsAPalette(Types), !Quick);
        }
    }
}
}
