/*
 * Tests gradient descriptions: PrepareGradArray splits semicolon-separated text into bands of five
 * words (two colours, a percent, a mode and a fifth word), and PaintGrad paints the bands into a
 * rectangle cut to the bitmap. Each band takes its percent of the rectangle and blends Color1 into
 * Color2 along it: mode 0 down the rows, mode 1 across the columns, a single mode 2 band paints
 * its start colour, and mode 3 paints nothing. Expected colours follow the TColor layout, in which
 * 255 is red, 65280 green and 16711680 blue.
 */
#include "Components/skins/engine/kGradient.h"

#include <gtest/gtest.h>

#include "Components/skins/engine/kGraphUtils.h"
#include "platform/Graphics.h"
#include "platform/core/Exceptions.h"

namespace {
// Parses into a fresh array, so each case starts empty.
TkGradArray Parsed(const std::string& Text)
{
    TkGradArray Data;
    PrepareGradArray(Text, Data);
    return Data;
}

TBitmap* PaintedGrad(int Width, int Height, const TRect& R, const std::string& Text)
{
    // A new 24-bit bitmap starts black, which the mode 3 case expects to stay.
    TBitmap* Bmp = CreateBmp24(Width, Height);
    PaintGrad(Bmp, R, Parsed(Text), 0);
    return Bmp;
}
}

TEST(SkinGradient, BandsTakeFiveWordsAndPercentIsHeldToAHundred)
{
    struct TCase {
        std::string Text;
        size_t Bands;
    };
    // Empty words are skipped and leftover words short of five make no band: 4 words give 0 bands,
    // 7 or 9 give 1.
    const TCase Cases[] = {
        {"", 0},
        {"1;2;3;0", 0},
        {"1;2;3;0;0;9;9", 1},
        {"1;2;3;0;0;9;9;9;9", 1},
        {"1;;2;3;;0;0;", 1},   // empty words do not count
        {"16777215;12632256;50;0;0;12632256;8421504;50;0;0", 2},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        EXPECT_EQ(Parsed(Case.Text).size(), Case.Bands);
    }
    // $FF is read as hex 255; percent 150 is cut to 100 and -5 raised to 0.
    const TkGradArray Data = Parsed("$FF;16711680;150;1;7;0;0;-5;0;0");
    ASSERT_EQ(Data.size(), 2u);
    EXPECT_EQ(Data[0].Color1, 0xFF);
    EXPECT_EQ(Data[0].Color2, 16711680);
    EXPECT_EQ(Data[0].Percent, 100);
    EXPECT_EQ(Data[0].Mode, 1);
    EXPECT_EQ(Data[1].Percent, 0);
}

TEST(SkinGradient, ABadWordIsTheConversionErrorTheLoaderSees)
{
    TkGradArray Data;
    EXPECT_THROW(PrepareGradArray("1;2;x;0;0", Data), EConvertError);
}

TEST(SkinGradient, AVerticalBandRunsFromItsFirstToItsLastRow)
{
    // Over rows 0 to 10, row 0 takes 255 (red) and row 10 takes 16711680 (blue).
    TBitmap* Bmp = PaintedGrad(4, 11, Rect(0, 0, 4, 11), "255;16711680;100;0;0");
    EXPECT_EQ(Bmp->Canvas()->Pixels(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(Bmp->Canvas()->Pixels(3, 10), RGB(0, 0, 255));
    EXPECT_EQ(Bmp->Canvas()->Pixels(1, 5), RGB(128, 0, 128));   // 127.5 rounds to even
    Bmp->Free();
}

TEST(SkinGradient, TwoHalvesShareTheirBoundaryRow)
{
    // 101 rows: the first band covers rows 0..50, the second 50..100 and paints row 50 again.
    TBitmap* Bmp = PaintedGrad(2, 101, Rect(0, 0, 2, 101), "0;100;50;0;0;16777215;16777215;50;0;0");
    // Row 49 is 49 of 50 steps from 0 to 100 red, which gives 98.
    EXPECT_EQ(Bmp->Canvas()->Pixels(0, 49), RGB(98, 0, 0));
    EXPECT_EQ(Bmp->Canvas()->Pixels(0, 50), RGB(255, 255, 255));
    EXPECT_EQ(Bmp->Canvas()->Pixels(0, 100), RGB(255, 255, 255));
    Bmp->Free();
}

TEST(SkinGradient, AHorizontalGradientCountsOnTheWidthCutToTheBitmap)
{
    // R reaches 10 columns beyond the bitmap: the halves split the 11 columns left.
    TBitmap* Bmp = PaintedGrad(11, 3, Rect(0, 0, 21, 3), "0;10;50;1;0;255;255;50;1;0");
    EXPECT_EQ(Bmp->Canvas()->Pixels(0, 2), RGB(0, 0, 0));
    EXPECT_EQ(Bmp->Canvas()->Pixels(5, 2), RGB(8, 0, 0));   // the first band ends at Round(5.5) = 6
    // Column 6 therefore belongs to the second band, flat 255.
    EXPECT_EQ(Bmp->Canvas()->Pixels(6, 2), RGB(255, 0, 0));
    EXPECT_EQ(Bmp->Canvas()->Pixels(10, 0), RGB(255, 0, 0));
    Bmp->Free();
}

TEST(SkinGradient, OneTriangleBandPaintsItsSingleColour)
{
    // 65280 is green: the whole area takes Color1 and never 255.
    TBitmap* Bmp = PaintedGrad(20, 10, Rect(0, 0, 20, 10), "65280;255;100;2;0");
    for (TPoint P : {Point(0, 0), Point(10, 5), Point(18, 8), Point(1, 8)})
        EXPECT_EQ(Bmp->Canvas()->Pixels(P.X, P.Y), RGB(0, 255, 0)) << P.X << ", " << P.Y;
    Bmp->Free();
}

TEST(SkinGradient, ARectangleBeyondTheBitmapIsCutAndOtherModesPaintNothing)
{
    // Rect(-4, -4, 40, 40) is cut to the 6 x 6 bitmap; a flat band makes every pixel red, corners
    // included.
    TBitmap* Bmp = PaintedGrad(6, 6, Rect(-4, -4, 40, 40), "255;255;100;0;0");
    EXPECT_EQ(Bmp->Canvas()->Pixels(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(Bmp->Canvas()->Pixels(5, 5), RGB(255, 0, 0));
    Bmp->Free();
    // Mode 3 must leave the new bitmap black.
    TBitmap* Other = PaintedGrad(6, 6, Rect(0, 0, 6, 6), "255;255;100;3;0");
    EXPECT_EQ(Other->Canvas()->Pixels(2, 2), clBlack);
    Other->Free();
}

TEST(SkinGradient, ARectangleOneBandThickTakesTheStartColour)
{
    // Across its direction a gradient has a single row (or column) here: no band can step,
    // yet the row is the gradient's and must not keep what lay there.
    struct TCase {
        const char* Text;
        TRect R;
        TPoint Probe;
    };
    // In every case the probe expects 255, the first band's start colour, even where that band has
    // 0 percent.
    const TCase Cases[] = {
        {"255;16711680;100;0;0", Rect(0, 1, 5, 2), {2, 1}},
        {"255;16711680;0;0;0;65280;16711680;100;0;0", Rect(0, 2, 5, 3), {4, 2}},
        {"255;16711680;100;1;0", Rect(3, 0, 4, 3), {3, 2}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        TBitmap* Bmp = CreateBmp24(5, 3);
        // Prefilled with RGB(1, 2, 3) so any row or column the gradient skipped would show.
        Bmp->Canvas()->Brush()->SetColor(RGB(1, 2, 3));
        Bmp->Canvas()->FillRect(Rect(0, 0, 5, 3));
        PaintGrad(Bmp, Case.R, Parsed(Case.Text), 0);
        EXPECT_EQ(Bmp->Canvas()->Pixels(Case.Probe.X, Case.Probe.Y), RGB(255, 0, 0));
        Bmp->Free();
    }
}
