/*
 * Tests the skin engine's graphics helpers one at a time, on small bitmaps whose expected pixels
 * are worked out in the test. Several groups are covered: work bitmaps and fills, background
 * queries to parent controls and windows and their conversion to cache descriptions, pixel mixing
 * and blending of whole bitmaps and rectangles, colour changes of hue, saturation and blend,
 * tiling and frames, strips and channels. Each test builds its own bitmaps with the local helpers
 * and frees them itself, so no state passes between tests. Edge inputs (sizes that disagree, empty
 * or outside rectangles, extreme ints) are checked to leave pixels untouched or held to range.
 */
#include "Components/skins/engine/kGraphUtils.h"

#include <climits>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Components/skins/SkinTestControls.h"

// A new bitmap is black, which the check at (0, 0) relies on; FillDC must leave the DC's selected
// brush as it found it.
TEST(SkinGraphUtils, AWorkBitmapHasTwentyFourBitsAndAFillKeepsTheDc)
{
    TBitmap* Bmp = CreateBmp24(6, 4);
    EXPECT_EQ(Bmp->PixelFormat(), pf24bit);
    EXPECT_EQ(Bmp->Width(), 6);
    EXPECT_EQ(Bmp->Height(), 4);
    HDC DC = Bmp->Canvas()->Handle();
    HGDIOBJ BrushBefore = GetCurrentObject(DC, OBJ_BRUSH);
    FillDC(DC, Rect(1, 1, 3, 3), clBlue);
    EXPECT_EQ(GetCurrentObject(DC, OBJ_BRUSH), BrushBefore);
    EXPECT_EQ(Bmp->Canvas()->Pixels(2, 2), clBlue);
    EXPECT_EQ(Bmp->Canvas()->Pixels(0, 0), clBlack);
    Bmp->Free();
}

// A plain box does not answer the query, so GetBgInfo answers false and gives the box's own colour
// converted from the system colour; the cache description made from it is not ready and has no
// bitmap.
TEST(SkinGraphUtils, AParentThatDoesNotAnswerGivesItsOwnColour)
{
    TForm* Form = MakeForm(100, 60);
    auto* Plain = Place<TPlainBox>(Form, 0, 0, 40, 30);
    Plain->SetColor(clBtnFace);
    Plain->HandleNeeded();

    TskBackgroundInfo Info;
    EXPECT_FALSE(GetBgInfo(Info, Plain, false));
    EXPECT_EQ(Info.BgType, bgColor);
    EXPECT_EQ(Info.Color, ColorToRGB(clBtnFace));
    TskCacheInfo Cache = BgInfoToCacheInfo(Info);
    EXPECT_FALSE(Cache.Ready);
    EXPECT_EQ(Cache.Bmp, nullptr);
    EXPECT_EQ(Cache.FillColor, ColorToRGB(clBtnFace));
    Form->Free();
}

// With PleaseDraw set, a silent parent paints its own colour into DrawDC over R and reports
// bgNotAnswered.
TEST(SkinGraphUtils, AParentAskedToDrawThatDoesNotAnswerPaintsItselfUnderTheChild)
{
    TForm* Form = MakeForm(100, 60);
    auto* Plain = Place<TPlainBox>(Form, 0, 0, 40, 30);
    Plain->SetColor(clLime);
    Plain->HandleNeeded();
    TBitmap* Target = CreateBmp24(10, 10);

    TskBackgroundInfo Info;
    Info.PleaseDraw = true;
    Info.DrawDC = Target->Canvas()->Handle();
    Info.R = Rect(0, 0, 10, 10);
    Info.OffsetX = 5;
    Info.OffsetY = 5;
    EXPECT_FALSE(GetBgInfo(Info, Plain, true));
    EXPECT_EQ(Info.BgType, bgNotAnswered);
    EXPECT_EQ(Target->Canvas()->Pixels(0, 0), clLime);
    EXPECT_EQ(Target->Canvas()->Pixels(9, 9), clLime);
    Target->Free();
    Form->Free();
}

// A cached image becomes a ready description that keeps the bitmap and both offsets.
TEST(SkinGraphUtils, ACachedImageAnswerBecomesAReadyCacheDescription)
{
    TBitmap* Bmp = CreateBmp24(4, 4);
    TskBackgroundInfo Info;
    Info.BgType = bgCachedImage;
    Info.Bmp = Bmp;
    Info.OffsetX = 2;
    Info.OffsetY = 3;
    TskCacheInfo Cache = BgInfoToCacheInfo(Info);
    EXPECT_TRUE(Cache.Ready);
    EXPECT_EQ(Cache.Bmp, Bmp);
    EXPECT_EQ(Cache.X, 2);
    EXPECT_EQ(Cache.Y, 3);
    Bmp->Free();
}

TEST(SkinGraphUtils, AWindowThatDoesNotAnswerGivesTheButtonFaceWithoutManager)
{
    TForm* Form = MakeForm(100, 60);
    // No window at all (the parent of a top-level window) answers as one that is silent.
    for (HWND Wnd : {Form->Handle(), HWND{}}) {
        SCOPED_TRACE(Wnd ? "a window" : "no window");
        TskBackgroundInfo Info;
        EXPECT_FALSE(GetBgInfoOfWnd(Info, Wnd, false));
        EXPECT_EQ(Info.BgType, bgColor);
        EXPECT_EQ(Info.Color, ColorToRGB(clBtnFace));
    }
    Form->Free();
}

TEST(SkinGraphUtils, AWindowPaintsUnderTheChildWhenTheRequestAskedForDrawing)
{
    // As for a control: the request in the record decides, and the answer is always usable.
    TForm* Form = MakeForm(100, 60);
    auto* Plain = Place<TPlainBox>(Form, 0, 0, 40, 30);
    Plain->SetColor(clLime);
    Plain->HandleNeeded();
    struct TCase {
        bool Asked, PleaseDraw, Painted;
    };
    // Painting follows only Info.PleaseDraw; the third argument changes nothing. An unpainted
    // target keeps the black of a new bitmap.
    const TCase Cases[] = {{true, true, true}, {true, false, true}, {false, true, false}, {false, false, false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "asked " << Case.Asked << ", please draw " << Case.PleaseDraw);
        TBitmap* Target = CreateBmp24(10, 10);
        TskBackgroundInfo Info;
        Info.PleaseDraw = Case.Asked;
        Info.DrawDC = Target->Canvas()->Handle();
        Info.R = Rect(0, 0, 10, 10);
        EXPECT_FALSE(GetBgInfoOfWnd(Info, Plain->Handle(), Case.PleaseDraw));
        EXPECT_EQ(Info.BgType, Case.Painted ? bgNotAnswered : bgColor);
        EXPECT_EQ(Target->Canvas()->Pixels(5, 5), Case.Painted ? clLime : clBlack);
        Target->Free();
    }
    Form->Free();
}

namespace {
// Fills a bitmap of any pixel format with one colour through its canvas brush.
TBitmap* FilledBitmap(TPixelFormat Format, int Width, int Height, TColor Color)
{
    TBitmap* Bmp = New<TBitmap>();
    Bmp->SetPixelFormat(Format);
    Bmp->SetSize(Width, Height);
    Bmp->Canvas()->Brush()->SetColor(Color);
    Bmp->Canvas()->FillRect(TRect{0, 0, Width, Height});
    return Bmp;
}

// Reads one whole 32-bit pixel; only for pf32bit bitmaps, whose rows hold 4 bytes per pixel.
uint32_t Pixel32(TBitmap* Bmp, int X, int Y)
{
    return static_cast<const uint32_t*>(Bmp->ScanLine(Y))[X];
}
}

TEST(SkinGraphUtils, MixingTakesLevelTwoHundredFiftySixthsOfTheFirstImage)
{
    TBitmap* A = FilledBitmap(pf24bit, 3, 2, static_cast<TColor>(0x0000C8));   // red 200
    TBitmap* B = FilledBitmap(pf24bit, 3, 2, static_cast<TColor>(0x640000));   // blue 100
    TBitmap* Out = FilledBitmap(pf32bit, 3, 2, clBlack);
    // The top byte of one output pixel is set so that the checks can see that mixing keeps it.
    static_cast<uint32_t*>(Out->ScanLine(1))[2] = 0xAB000000;

    struct TCase {
        int Level;
        uint32_t Pixel;   // 0x00RRGGBB as the 32-bit rows hold it
    };
    // red (L x (200 - 0) + 0) >> 8, blue (L x (0 - 100) + 100 x 256) >> 8
    const TCase Cases[] = {{256, 0xC80000}, {0, 0x000064}, {128, 0x640032}, {5, 0x030062}, {300, 0xC80000}};
    for (const TCase& Case : Cases) {
        MixBitmapsTo32(Out, A, B, Case.Level);
        EXPECT_EQ(Pixel32(Out, 0, 0) & 0xFFFFFF, Case.Pixel) << Case.Level;
        EXPECT_EQ(Pixel32(Out, 2, 1), 0xAB000000 | Case.Pixel) << Case.Level;
    }

    TBitmap* Small = FilledBitmap(pf24bit, 2, 2, clWhite);
    MixBitmapsTo32(Out, Small, B, 0);
    MixBitmapsTo32(Out, A, B, 0);
    // Each of these calls mixes bitmaps of unequal size. After the 0-level mix before it the pixel
    // is 0x64; had this call mixed at level 256 it would be 0xC80000, so it changed nothing.
    MixBitmapsTo32(Out, A, Small, 256);
    EXPECT_EQ(Pixel32(Out, 0, 0) & 0xFFFFFF, 0x000064u);
    for (TBitmap* Bmp : {A, B, Out, Small})
        Bmp->Free();
}

namespace {
// A graphic that is not a bitmap: it fills whatever it is drawn into with one colour.
class TSolidGraphic : public TGraphic {
    TARN_CLASS(TSolidGraphic, TGraphic)
public:
    // Fixed 4 x 3 size; the loading and sizing overrides do nothing.
    bool Empty() const override { return false; }
    int Width() const override { return 4; }
    int Height() const override { return 3; }
    void SetSize(int, int) override {}
    void LoadFromStream(TStream*) override {}
    void SaveToStream(TStream*) override {}
    void Draw(TCanvas* Canvas, const TRect& R) override
    {
        ++Draws;
        FillDC(Canvas->Handle(), R, clLime);
    }
    int Draws = 0;
};

TBitmap* FilledBmp24(int Width, int Height, TColor Color)
{
    TBitmap* Bmp = CreateBmp24(Width, Height);
    Bmp->Canvas()->Brush()->SetColor(Color);
    Bmp->Canvas()->FillRect(Rect(0, 0, Width, Height));
    return Bmp;
}
}

TEST(SkinGraphUtils, HueTurnsAroundTheColourCircleAndLeavesGreys)
{
    struct TCase {
        int Delta;
        TColor Color, Expected;
    };
    // Greys have no hue, so turning them leaves them as they are. INT_MAX leaves 127 after full
    // turns of 360 degrees, and INT_MIN leaves -128.
    const TCase Cases[] = {
        {0, RGB(200, 100, 50), RGB(200, 100, 50)},
        {-30, RGB(255, 0, 0), RGB(255, 0, 128)},  // hue 330: red and less blue
        {120, RGB(255, 0, 0), RGB(0, 255, 0)},
        {240, RGB(255, 0, 0), RGB(0, 0, 255)},
        {75, RGB(128, 128, 128), RGB(128, 128, 128)},
        {-200, RGB(0, 0, 0), RGB(0, 0, 0)},
        // The ends of int turn by their remainder of a full circle.
        {INT_MAX, RGB(0, 255, 0), RGB(30, 0, 255)},  // 120 + 127 degrees
        {INT_MIN, RGB(0, 255, 0), RGB(255, 0, 34)},  // 120 - 128 degrees
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Delta << " on " << std::hex << Case.Color);
        EXPECT_EQ(ChangeHue(Case.Delta, Case.Color), Case.Expected);
    }
}

TEST(SkinGraphUtils, SaturationMovesTowardsTheAverageGrey)
{
    struct TCase {
        TColor Color;
        int Amount;
        TColor Expected;
    };
    // The average grey of (200, 100, 0) is 100. An amount of 50 goes halfway to it, 150 and 50.
    // -50 goes as far the other way, 250 and -50, and -50 is held to 0.
    const TCase Cases[] = {
        {RGB(200, 100, 0), 100, RGB(100, 100, 100)},
        {RGB(200, 100, 0), 50, RGB(150, 100, 50)},
        {RGB(200, 100, 0), -50, RGB(250, 100, 0)},
        {RGB(200, 100, 0), 0, RGB(200, 100, 0)},
        {clBtnFace, 0, clBtnFace},  // a system colour is returned as it is
        // Amounts at the ends of int push every channel to its end of the scale.
        {RGB(200, 100, 0), INT_MAX, RGB(0, 100, 255)},
        {RGB(200, 100, 0), INT_MIN, RGB(255, 100, 0)},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << std::hex << Case.Color << std::dec << " by " << Case.Amount);
        EXPECT_EQ(ChangeSaturation(Case.Color, Case.Amount), Case.Expected);
    }
}

TEST(SkinGraphUtils, BlendColorsMixesRawChannelsAndKeepsTheFirstTopByte)
{
    struct TCase {
        TColor Color1, Color2;
        double Factor;
        TColor Expected;
    };
    // At 0.4, red is 0.4 x 255 = 102 and green 0.6 x 255 = 153. With a factor of 1.0 the first
    // colour's top byte comes through too.
    const TCase Cases[] = {
        {RGB(255, 0, 100), RGB(0, 255, 0), 1.0, RGB(255, 0, 100)},
        {RGB(255, 0, 100), RGB(0, 255, 0), 0.0, RGB(0, 255, 0)},
        {RGB(255, 0, 100), RGB(0, 255, 0), 0.4, RGB(102, 153, 40)},
        {RGB(1, 3, 5), RGB(0, 0, 0), 0.5, RGB(0, 2, 2)},   // halves round to even
        {static_cast<TColor>(0xFF00000F), RGB(0, 0, 0), 1.0, static_cast<TColor>(0xFF00000F)},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Factor);
        EXPECT_EQ(BlendColors(Case.Color1, Case.Color2, Case.Factor), Case.Expected);
    }
}

TEST(SkinGraphUtils, SumBitmapsWeighsTheDestinationWithExactEnds)
{
    struct TCase {
        uint8_t Alpha;
        TColor Expected;
    };
    // Alpha weighs the destination against the source over 255: at 128, red is (200 x 128 + 10 x
    // 127) / 255 = 105.4, which gives 105, and blue 64.
    const TCase Cases[] = {{255, RGB(200, 0, 1)}, {0, RGB(10, 254, 128)}, {128, RGB(105, 127, 64)}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(static_cast<int>(Case.Alpha));
        TBitmap* Dst = FilledBmp24(3, 3, RGB(200, 0, 1));
        TBitmap* Src = FilledBmp24(3, 3, RGB(10, 254, 128));
        SumBitmaps(Dst, Src, Case.Alpha);
        EXPECT_EQ(Dst->Canvas()->Pixels(2, 2), Case.Expected);
        Dst->Free();
        Src->Free();
    }
    TBitmap* Dst = FilledBmp24(3, 3, clRed);
    TBitmap* Other = FilledBmp24(3, 4, clBlue);
    // The bitmaps differ in height (3 against 4), so nothing is summed.
    SumBitmaps(Dst, Other, 0);
    EXPECT_EQ(Dst->Canvas()->Pixels(1, 1), clRed);
    Dst->Free();
    Other->Free();
}

TEST(SkinGraphUtils, SumBitmapRectMovesTheSourceForANegativePlaceAndCutsToBoth)
{
    TBitmap* Dst = FilledBmp24(6, 6, clBlack);
    TBitmap* Src = FilledBmp24(4, 4, clWhite);
    Src->Canvas()->SetPixels(2, 1, clRed);
    // A place of (-2, -1) shifts the source instead, so destination (0, 0) gets source pixel (2,
    // 1).
    SumBitmapRect(Dst, Src, 0, Rect(0, 0, 4, 4), Point(-2, -1));
    EXPECT_EQ(Dst->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(Dst->Canvas()->Pixels(1, 2), clWhite);
    EXPECT_EQ(Dst->Canvas()->Pixels(2, 0), clBlack);
    EXPECT_EQ(Dst->Canvas()->Pixels(0, 3), clBlack);
    // At (4, 4) only a 2 x 2 part of the source fits into the 6 x 6 destination.
    SumBitmapRect(Dst, Src, 0, Rect(0, 0, 4, 4), Point(4, 4));
    EXPECT_EQ(Dst->Canvas()->Pixels(5, 5), clWhite);
    Dst->Free();
    Src->Free();
}

TEST(SkinGraphUtils, TransparentCopiesLeaveTheKeyColourAndStayInside)
{
    TBitmap* Src = FilledBmp24(5, 2, clRed);
    Src->Canvas()->SetPixels(4, 0, TransparentColor);
    TBitmap* Dst = FilledBmp24(4, 4, clBlack);
    // Placed at x = -2, destination column c reads source column c + 2; column 2 reads the key
    // pixel, and column 3 would read column 5, which the 5-wide source lacks.
    CopyTransBitmap(Dst, Src, -2, 1, TransparentColor);
    EXPECT_EQ(Dst->Canvas()->Pixels(0, 1), clRed);     // source column 2
    EXPECT_EQ(Dst->Canvas()->Pixels(2, 1), clBlack);   // the key pixel
    EXPECT_EQ(Dst->Canvas()->Pixels(3, 1), clBlack);
    EXPECT_EQ(Dst->Canvas()->Pixels(0, 0), clBlack);

    TBitmap* Half = FilledBmp24(4, 4, RGB(100, 0, 0));
    BlendTransRect(Half, 1, 1, Src, Rect(0, 0, 4, 1), 0.5, TransparentColor);
    EXPECT_EQ(Half->Canvas()->Pixels(1, 1), RGB(178, 0, 0));   // 255 - 0.5 x 155 rounds to even
    EXPECT_EQ(Half->Canvas()->Pixels(3, 2), RGB(178, 0, 0));   // the bottom row is included
    EXPECT_EQ(Half->Canvas()->Pixels(0, 0), RGB(100, 0, 0));
    Src->Free();
    Dst->Free();
    Half->Free();
}

TEST(SkinGraphUtils, GreyAndColourMasksWorkOnEveryPixel)
{
    TBitmap* Bmp = FilledBmp24(2, 2, RGB(30, 60, 91));
    Bmp->Canvas()->SetPixels(1, 1, TransparentColor);
    // Grey is the channels' average: (30 + 60 + 91) / 3 = 60.3, which gives 60. The key pixel is
    // skipped.
    GrayscaleExceptColor(Bmp, TransparentColor);
    EXPECT_EQ(Bmp->Canvas()->Pixels(0, 0), RGB(60, 60, 60));
    EXPECT_EQ(Bmp->Canvas()->Pixels(1, 1), TransparentColor);
    GrayscaleBitmap(Bmp);
    EXPECT_EQ(Bmp->Canvas()->Pixels(1, 1), RGB(170, 170, 170));

    TBitmap* Mask = FilledBmp24(2, 2, RGB(0, 0, 0));
    Mask->Canvas()->SetPixels(1, 0, RGB(255, 255, 255));
    TBitmap* Target = FilledBmp24(2, 2, RGB(200, 100, 0));
    // A black mask pixel takes the colour fully; a white one leaves the target nearly as it was,
    // 200 becoming 199 and 100 becoming 99.
    BlendColorByMask(Target, Mask, RGB(0, 0, 255));
    EXPECT_EQ(Target->Canvas()->Pixels(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(Target->Canvas()->Pixels(1, 0), RGB(199, 99, 0));
    Bmp->Free();
    Mask->Free();
    Target->Free();
}

TEST(SkinGraphUtils, MixingThroughAMaskTakesEachChannelsLevelFromIt)
{
    TBitmap* A = FilledBmp24(2, 2, RGB(200, 200, 200));
    TBitmap* B = FilledBmp24(2, 2, RGB(0, 0, 0));
    TBitmap* Mask = FilledBmp24(2, 2, RGB(0, 128, 255));
    TBitmap* Target = CreateBmp32(2, 2);
    MixBitmapsTo32(Target, A, B, Mask);
    // A 32-bit row is stored blue, green, red, then the fourth byte.
    const auto* Row = static_cast<const uint8_t*>(Target->ScanLine(0));
    // 200 x 255 / 256 = 199.2, which gives 199; a mask of 128 gives 100, and a mask of 0 gives 0.
    EXPECT_EQ(Row[0], 199);   // blue: mask 255
    EXPECT_EQ(Row[1], 100);   // green: mask 128
    EXPECT_EQ(Row[2], 0);     // red: mask 0
    A->Free();
    B->Free();
    Mask->Free();
    Target->Free();
}

TEST(SkinGraphUtils, FrameLinesOfWidthZeroDrawNothing)
{
    TBitmap* Bmp = FilledBmp24(10, 10, clBlack);
    TRect R = Rect(1, 1, 9, 9);
    int Width = 0;
    // With a width of 0 neither the pixels nor R change.
    Draw3DFrameLines(Bmp->Canvas()->Handle(), R, clWhite, clGray, Width);
    EXPECT_EQ(R, Rect(1, 1, 9, 9));
    EXPECT_EQ(Bmp->Canvas()->Pixels(1, 1), clBlack);
    Width = 2;
    Draw3DFrameLines(Bmp->Canvas()->Handle(), R, clWhite, clGray, Width);
    // A width of 2 insets R by 2 on each side and counts Width down to 0. The top and left lines
    // are white, the bottom and right ones grey.
    EXPECT_EQ(R, Rect(3, 3, 7, 7));
    EXPECT_EQ(Width, 0);
    EXPECT_EQ(Bmp->Canvas()->Pixels(1, 1), clWhite);
    EXPECT_EQ(Bmp->Canvas()->Pixels(8, 8), clGray);
    EXPECT_EQ(Bmp->Canvas()->Pixels(2, 6), clWhite);
    EXPECT_EQ(Bmp->Canvas()->Pixels(3, 3), clBlack);
    Bmp->Free();
}

TEST(SkinGraphUtils, TileGraphicCoversTheRectangleExactly)
{
    TBitmap* Tile = FilledBmp24(4, 3, clRed);
    Tile->Canvas()->SetPixels(0, 0, clBlue);
    TBitmap* Bmp = FilledBmp24(12, 10, clBlack);
    // A tile larger than R is cut to R; the tile's top-left starts at R's top-left.
    TileGraphic(Bmp->Canvas(), Rect(1, 1, 3, 3), Tile);   // smaller than one tile
    EXPECT_EQ(Bmp->Canvas()->Pixels(1, 1), clBlue);
    EXPECT_EQ(Bmp->Canvas()->Pixels(2, 2), clRed);
    EXPECT_EQ(Bmp->Canvas()->Pixels(3, 3), clBlack);
    TileGraphic(Bmp->Canvas(), Rect(2, 2, 11, 9), Tile);
    // Tiles start at R's corner: (6, 5) is (2 + 4, 2 + 3), the origin of the second tile in each
    // direction, and (10, 8) is the origin of the cut third one.
    EXPECT_EQ(Bmp->Canvas()->Pixels(6, 5), clBlue);
    EXPECT_EQ(Bmp->Canvas()->Pixels(10, 8), clBlue);   // the partial corner tile
    EXPECT_EQ(Bmp->Canvas()->Pixels(11, 9), clBlack);
    Tile->Free();
    Bmp->Free();
}

TEST(SkinGraphUtils, TileGraphicDrawsOtherGraphicsInAGridAndRestoresTheClip)
{
    TBitmap* Bmp = FilledBmp24(20, 20, clBlack);
    auto* Graphic = New<TSolidGraphic>();
    HDC DC = Bmp->Canvas()->Handle();
    IntersectClipRect(DC, 0, 0, 18, 18);
    TileGraphic(Bmp->Canvas(), Rect(2, 2, 11, 9), Graphic);
    // 9 columns in tiles 4 wide need 3, and 7 rows in tiles 3 high need 3, so 9 draws.
    EXPECT_EQ(Graphic->Draws, (9 / 4 + 1) * (7 / 3 + 1));
    EXPECT_EQ(Bmp->Canvas()->Pixels(10, 8), clLime);
    EXPECT_EQ(Bmp->Canvas()->Pixels(11, 8), clBlack);   // the last tile is clipped to R
    RECT Clip;
    GetClipBox(Bmp->Canvas()->Handle(), &Clip);
    // The clip set before the call, up to 18, is back afterwards.
    EXPECT_EQ(Clip.right, 18);
    EXPECT_EQ(Clip.left, 0);
    Graphic->Free();
    Bmp->Free();
}

namespace {
TColor Patterned(int X, int Y)
{
    // Each pixel in the sizes used gets its own colour, so a strip copied from the wrong place
    // fails.
    return RGB(10 + 7 * X, 20 + 9 * Y, 33);
}

TBitmap* PatternedBmp24(int Width, int Height)
{
    TBitmap* Bmp = CreateBmp24(Width, Height);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Bmp->Canvas()->SetPixels(X, Y, Patterned(X, Y));
    return Bmp;
}

bool Holds(const TRect& R, int X, int Y)
{
    // Half-open like the rectangles: right and bottom are outside.
    return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}
}

TEST(SkinGraphUtils, BorderStripsAndDottedFramesLieOnTheirEdges)
{
    // Four strips of their own widths: top, left, bottom and right.
    TBitmap* Strips = FilledBmp24(24, 20, clWhite);
    // The checks below place the widths as left 1, top 2, right 3 and bottom 4.
    FillDCBorder(Strips->Canvas()->Handle(), Rect(2, 3, 20, 15), 1, 2, 3, 4, clRed);
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 24; ++X) {
            const bool Strip = Holds(Rect(2, 3, 20, 5), X, Y) || Holds(Rect(2, 5, 3, 15), X, Y) ||
                               Holds(Rect(3, 11, 20, 15), X, Y) || Holds(Rect(17, 5, 20, 11), X, Y);
            ASSERT_EQ(Strips->Canvas()->Pixels(X, Y), Strip ? clRed : clWhite) << X << ", " << Y;
        }
    Strips->Free();

    // Copied strips, each cut to the rectangle (10 x 8 at (3, 2), from (1, 4) of the source).
    TBitmap* Source = PatternedBmp24(30, 30);
    // Borders of -1 and 0 copy nothing, and 100 is cut to the 10 x 8 rectangle, so all of it is
    // copied.
    for (int Border : {-1, 0, 2, 100}) {
        SCOPED_TRACE(Border);
        TBitmap* Copy = FilledBmp24(24, 20, clWhite);
        BitBltBorderStrips(Copy->Canvas()->Handle(), 3, 2, 10, 8, Source->Canvas()->Handle(), 1, 4, Border);
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < 24; ++X) {
                const int I = X - 3, J = Y - 2;
                const bool Strip = Holds(Rect(0, 0, 10, 8), I, J) && Border > 0 &&
                                   (I < Border || I >= 10 - Border || J < Border || J >= 8 - Border);
                ASSERT_EQ(Copy->Canvas()->Pixels(X, Y), Strip ? Patterned(1 + I, 4 + J) : clWhite) << X << ", " << Y;
            }
        Copy->Free();
    }
    Source->Free();

    // Every third pixel of each edge black, a white one above and left of it, in this order.
    const TColor Paper = RGB(1, 2, 3);
    TBitmap* Dots = FilledBmp24(16, 14, Paper);
    const TRect R = Rect(2, 2, 11, 8);
    DrawDottedFocusRect(Dots->Canvas(), R);
    std::vector<TColor> Expected(16 * 14, Paper);
    const auto Put = [&Expected](int X, int Y, TColor Color) { Expected[size_t(Y * 16 + X)] = Color; };
    for (int I = 0; I <= R.Width() / 3; ++I) {
        const int X = R.Left + 3 * I;
        Put(X, R.Top, clBlack), Put(X, R.Bottom, clBlack), Put(X - 1, R.Top - 1, clWhite);
        Put(X - 1, R.Bottom - 1, clWhite);
    }
    for (int J = 0; J <= R.Height() / 3; ++J) {
        const int Y = R.Top + 3 * J;
        Put(R.Left, Y, clBlack), Put(R.Right, Y, clBlack), Put(R.Left - 1, Y - 1, clWhite);
        Put(R.Right - 1, Y - 1, clWhite);
    }
    for (int Y = 0; Y < 14; ++Y)
        for (int X = 0; X < 16; ++X)
            ASSERT_EQ(Dots->Canvas()->Pixels(X, Y), Expected[size_t(Y * 16 + X)]) << X << ", " << Y;
    Dots->Free();
}

TEST(SkinGraphUtils, ColourBlendsCoverTheirPixelsExactly)
{
    // Factor of each pixel and the rest of the colour; the transparent colour stays.
    TBitmap* Whole = PatternedBmp24(6, 5);
    Whole->Canvas()->SetPixels(2, 2, TransparentColor);
    BlendBitmapWithColor(Whole, RGB(100, 200, 50), TransparentColor, 0.3);
    // 0.3 is the pixel's share and the rest goes to the colour, rounded to nearest.
    const auto Part = [](int P, int C) { return static_cast<int>(std::nearbyint(0.3 * (P - C) + C)); };
    for (int Y = 0; Y < 5; ++Y)
        for (int X = 0; X < 6; ++X) {
            const TColor P = Patterned(X, Y);
            const TColor Expected = X == 2 && Y == 2
                                        ? TransparentColor
                                        : RGB(Part(GetRValue(P), 100), Part(GetGValue(P), 200), Part(GetBValue(P), 50));
            ASSERT_EQ(Whole->Canvas()->Pixels(X, Y), Expected) << X << ", " << Y;
        }
    Whole->Free();

    // As every caller blends a rectangle: 60 per cent, no edge, no rounding; also past the
    // bitmap's edges and empty.
    const TColor Color = RGB(250, 10, 120);
    // Inside the bitmap, all over it, past its top-left and empty: only pixels in both R and the
    // bitmap change.
    for (const TRect& R : {Rect(2, 1, 9, 7), Rect(0, 0, 13, 11), Rect(-3, -2, 5, 4), Rect(5, 5, 5, 9)}) {
        SCOPED_TRACE(testing::Message() << R.Left << ", " << R.Top << ", " << R.Right << ", " << R.Bottom);
        TBitmap* Bmp = PatternedBmp24(12, 10);
        PaintBlendedRoundRect(Bmp, R, 60, Color, 0, 0);
        for (int Y = 0; Y < 10; ++Y)
            for (int X = 0; X < 12; ++X) {
                const TColor P = Patterned(X, Y);
                // 60 per cent of 255 is 153, the weight the expected values use.
                const int M = 60 * 255 / 100;
                const TColor Expected =
                    !Holds(R, X, Y) ? P
                                    : RGB(GetRValue(Color) - ((M * (GetRValue(Color) - GetRValue(P)) + 255) >> 8),
                                          (GetGValue(Color) * 256 + (GetGValue(P) - GetGValue(Color)) * M) >> 8,
                                          (GetBValue(Color) * 256 + (GetBValue(P) - GetBValue(Color)) * M) >> 8);
                ASSERT_EQ(Bmp->Canvas()->Pixels(X, Y), Expected) << X << ", " << Y;
            }
        Bmp->Free();
    }
}

TEST(SkinGraphUtils, AChannelGoesIntoAnEightBitImageAndBack)
{
    TBitmap* Wide = CreateBmp32(5, 3);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 5; ++X)
            static_cast<uint32_t*>(Wide->ScanLine(Y))[X] = 0x01020304u * uint32_t(X + 1) + 0x10u * uint32_t(Y);
    TBitmap* Narrow = New<TBitmap>();
    Narrow->SetPixelFormat(pf8bit);
    Narrow->SetSize(5, 3);
    const auto WideByte = [Wide](int X, int Y, int Channel) {
        return static_cast<const uint8_t*>(Wide->ScanLine(Y))[4 * X + Channel];
    };
    const auto NarrowByte = [Narrow](int X, int Y) { return static_cast<uint8_t*>(Narrow->ScanLine(Y))[X]; };
    for (int Channel = 0; Channel < 4; ++Channel) {
        // true copies the channel from the 32-bit image into the 8-bit one.
        CopyBitmapChannel(Wide, Narrow, Channel, true);
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < 5; ++X)
                ASSERT_EQ(NarrowByte(X, Y), WideByte(X, Y, Channel)) << Channel << ": " << X << ", " << Y;
    }
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 5; ++X)
            static_cast<uint8_t*>(Narrow->ScanLine(Y))[X] = static_cast<uint8_t>(7 * X + Y);
    // false writes the 8-bit image back into channel 3 only.
    CopyBitmapChannel(Wide, Narrow, 3, false);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 5; ++X) {
            ASSERT_EQ(WideByte(X, Y, 3), 7 * X + Y);
            ASSERT_EQ(WideByte(X, Y, 0), static_cast<uint8_t>(4 * (X + 1) + 0x10 * Y));  // the others stay
        }
    Wide->Free();
    Narrow->Free();
}

TEST(SkinGraphUtils, VisibleGraphicChildrenAreLeftOutOfAPaintedBackground)
{
    TForm* Form = MakeForm(100, 60);
    auto* Panel = Place<TPlainBox>(Form, 0, 0, 80, 50);
    TGraphicControl* Shapes[2];
    for (int I = 0; I < 2; ++I) {
        Shapes[I] = New<TGraphicControl>(Form);
        Shapes[I]->SetParent(Panel);
        Shapes[I]->SetBounds(5 + 25 * I, 5, 10, 10);
    }
    Shapes[1]->SetVisible(false);
    TBitmap* Bmp = FilledBmp24(80, 50, clWhite);
    HDC DC = Bmp->Canvas()->Handle();
    // Saving the DC lets RestoreDC undo the exclusion after the fill.
    const int Saved = SaveDC(DC);
    ExcludeGraphicChildren(DC, Panel, 2, 1);
    FillDC(DC, Rect(0, 0, 80, 50), clRed);
    RestoreDC(DC, Saved);
    // The expected pixels put the excluded square one column and two rows on from its place at (5,
    // 5), covering (6, 7) to (15, 16).
    EXPECT_EQ(Bmp->Canvas()->Pixels(6, 7), clWhite);  // the visible one, moved by the offsets
    EXPECT_EQ(Bmp->Canvas()->Pixels(15, 16), clWhite);
    EXPECT_EQ(Bmp->Canvas()->Pixels(5, 6), clRed);
    // The hidden shape is not excluded, so the fill reaches it.
    EXPECT_EQ(Bmp->Canvas()->Pixels(31, 7), clRed);  // the hidden one
    Bmp->Free();
    Form->Free();
}
