/*
 * Tests the pixel helpers and painters of kBlendGraph: the 24- and 32-bit fast accessors that bind
 * to a bitmap's rows, the two-bitmap blender, and the painters that lay skin border images,
 * glyphs, disabled looks and parent-coloured corners into bitmaps. Most painter tests fill a
 * bitmap with Untouched, paint, and check chosen pixels against the fixture's BorderPixel,
 * GlyphPixel or RegionColor, or against BgAt where a background shows through. Backgrounds are
 * built from BgAt, so each pixel's colour gives away its own position and a test can tell at which
 * offset a painter read. Later tests build 32-bit images whose alpha must be honoured, and random
 * or extreme inputs that must never paint outside the rectangle or raise.
 */
#include "Components/skins/engine/kBlendGraph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "platform/Graphics.h"
#include "platform/core/Exceptions.h"
#include "tests/Components/skins/SkinPaintFixture.h"
#include "tests/Components/skins/SkinTestControls.h"

using namespace skinfixture;


TEST(SkinFastAccess, AttachAnswersFalseForNilAndBitmapsBelowTwoByTwo)
{
    struct TCase {
        int Width, Height;
        bool Bound;
    };
    // A bitmap must be at least 2 pixels both ways: 1 x 100 fails although it holds a hundred
    // pixels, while 2 x 2 and 7 x 3 bind; 0 x 0 fails as well.
    const TCase Cases[] = {{1, 100, false}, {100, 1, false}, {0, 0, false}, {2, 2, true}, {7, 3, true}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Width << " x " << Case.Height);
        TBitmap* Bmp24 = CreateBmp24(Case.Width, Case.Height);
        TBitmap* Bmp32 = CreateBmp32(Case.Width, Case.Height);
        TskFast24 Fast24;
        TskFast32 Fast32;
        EXPECT_EQ(Fast24.Attach(Bmp24), Case.Bound);
        EXPECT_EQ(Fast32.Attach(Bmp32), Case.Bound);
        // A failed Attach leaves Width at 0, so a caller that ignores the result still reads an
        // empty accessor.
        EXPECT_EQ(Fast24.Width, Case.Bound ? Case.Width : 0);
        EXPECT_EQ(Fast32.Width, Case.Bound ? Case.Width : 0);
        Bmp24->Free();
        Bmp32->Free();
    }
    // Fresh accessors are used for the nil case, so Width left over from the loop cannot hide a
    // failure.
    TskFast24 Fast24;
    TskFast32 Fast32;
    EXPECT_FALSE(Fast24.Attach(nullptr));
    EXPECT_FALSE(Fast32.Attach(nullptr));
}

TEST(SkinFastAccess, AnotherPixelFormatFailsTheAssertion)
{
    TBitmap* Bmp32 = CreateBmp32(4, 4);
    TBitmap* Bmp24 = CreateBmp24(4, 4);
    TskFast24 Fast24;
    TskFast32 Fast32;
    // Each lambda hands an accessor a bitmap of the other depth; reaching ADD_FAILURE means Attach
    // returned without raising, and the catch checks both the message and the source path the
    // assertion reports.
    for (auto Attach : {std::function<void()>([&] { Fast24.Attach(Bmp32); }),
                        std::function<void()>([&] { Fast32.Attach(Bmp24); })}) {
        try {
            Attach();
            ADD_FAILURE() << "no assertion";
        } catch (const EAssertionFailed& E) {
            EXPECT_EQ(E.Text(), "Bitmap format is not supported");
            EXPECT_EQ(E.Path(), BlendGraphPath);
        }
    }
    Bmp32->Free();
    Bmp24->Free();
}

TEST(SkinFastAccess, PixelsReadTheSameOnBottomUpAndTopDownImages)
{
    TBitmap* Bmp = CreateBmp24(5, 4);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 5; ++X)
            Bmp->Canvas()->SetPixels(X, Y, RGB(10 * X, 20 * Y, 7 * X + Y));
    TskFast24 BottomUp;
    ASSERT_TRUE(BottomUp.Attach(Bmp));
    // A bottom-up bitmap keeps its last row first in memory, so stepping from row Y to Y + 1 moves
    // backwards and Delta is negative.
    EXPECT_LT(BottomUp.Delta, 0);

    // The same pixels laid out top row first, as a top-down DIB holds them.
    const int Stride = 16;
    std::vector<uint8_t> TopDownBytes(Stride * 4);
    for (int Y = 0; Y < 4; ++Y)
        std::copy_n(static_cast<uint8_t*>(Bmp->ScanLine(Y)), 15, TopDownBytes.data() + Y * Stride);
    // Filled by hand instead of by Attach: Start is row 0 and Delta is positive, so both accessors
    // read alike only if GetPixel steps rows by Delta from Start.
    TskFast24 TopDown;
    TopDown.Width = 5;
    TopDown.Height = 4;
    TopDown.Start = TopDownBytes.data();
    TopDown.Delta = Stride;

    for (const TskFast24* Fast : {&BottomUp, &TopDown})
        for (int Y = 0; Y < 4; ++Y)
            for (int X = 0; X < 5; ++X)
                EXPECT_EQ(Fast->GetPixel(X, Y), Bmp->Canvas()->Pixels(X, Y)) << X << ", " << Y;
    Bmp->Free();
}

TEST(SkinFastAccess, ThirtyTwoBitPixelsCarryAlphaInTheTopByte)
{
    TBitmap* Bmp = CreateBmp32(3, 3);
    TskFast32 Fast;
    ASSERT_TRUE(Fast.Attach(Bmp));
    Fast.SetPixel(2, 1, static_cast<TColor>(0x80112233));
    EXPECT_EQ(static_cast<uint32_t>(Fast.GetPixel(2, 1)), 0x80112233u);
    // Pixel 2 starts at byte 8 of its row and lies in memory as blue, green, red, alpha, so the
    // TColor 0x80112233, whose low byte is red, appears there as 11 22 33 80.
    const auto* Row = static_cast<const uint8_t*>(Bmp->ScanLine(1));
    EXPECT_EQ(Row[8], 0x11);   // blue
    EXPECT_EQ(Row[9], 0x22);
    EXPECT_EQ(Row[10], 0x33);  // red
    EXPECT_EQ(Row[11], 0x80);  // alpha
    Bmp->Free();
}

TEST(SkinFastAccess, BlendRectWeighsTheDestinationByAlphaWithExactEnds)
{
    // The six values are used both as the destination row's byte and as the source column's byte,
    // so the 36 pixels cover every pair, including the ends 0 and 255.
    const std::array<int, 6> Values{0, 1, 127, 128, 254, 255};
    for (int Alpha : Values) {
        TBitmap* Dst = CreateBmp24(6, 6);
        TBitmap* Src = CreateBmp24(6, 6);
        // Each destination row holds one byte value, each source column another.
        for (int Y = 0; Y < 6; ++Y) {
            auto* D = static_cast<uint8_t*>(Dst->ScanLine(Y));
            auto* S = static_cast<uint8_t*>(Src->ScanLine(Y));
            // 18 bytes are 6 pixels of 3 channels; Byte / 3 is the pixel's column, so all channels
            // of a source pixel hold the same value.
            for (int Byte = 0; Byte < 18; ++Byte) {
                D[Byte] = static_cast<uint8_t>(Values[Y]);
                S[Byte] = static_cast<uint8_t>(Values[Byte / 3]);
            }
        }
        // SharedFastSum24 hands back a reference to one accessor, so each case attaches it again
        // and sets every field before blending.
        TskFastSum24& Sum = SharedFastSum24();
        ASSERT_TRUE(Sum.Attach(Src, Dst));
        Sum.Alpha = static_cast<uint8_t>(Alpha);
        Sum.DstX1 = 0, Sum.DstY1 = 0, Sum.DstX2 = 6, Sum.DstY2 = 6;
        Sum.SrcX1 = 0, Sum.SrcY1 = 0, Sum.SrcX2 = 6, Sum.SrcY2 = 6;
        Sum.BlendRect();
        for (int Y = 0; Y < 6; ++Y) {
            const auto* D = static_cast<const uint8_t*>(Dst->ScanLine(Y));
            for (int X = 0; X < 6; ++X) {
                SCOPED_TRACE(testing::Message() << "A " << Alpha << " D " << Values[Y] << " S " << Values[X]);
                // Alpha weighs the destination and 255 - Alpha the source, rounded to nearest:
                // with Alpha 128, D 255 and S 0, (32640 + 127) / 255 gives 128; Alpha 255 keeps
                // the destination and 0 copies the source.
                const int Expected = (Values[Y] * Alpha + Values[X] * (255 - Alpha) + 127) / 255;
                EXPECT_EQ(D[3 * X], Expected);
                if (Alpha == 255) {
                    EXPECT_EQ(D[3 * X], Values[Y]);
                }
                if (Alpha == 0) {
                    EXPECT_EQ(D[3 * X], Values[X]);
                }
            }
        }
        Dst->Free();
        Src->Free();
    }
}

TEST(SkinFastAccess, BlendRectAlignsTheSourceAtTheBottomAndLeftAndStaysInsideBoth)
{
    TBitmap* Dst = CreateBmp24(8, 8);
    TBitmap* Src = CreateBmp24(4, 4);
    Src->Canvas()->Brush()->SetColor(clWhite);
    Src->Canvas()->FillRect(Rect(0, 0, 4, 4));
    Src->Canvas()->SetPixels(1, 3, clRed);
    TskFastSum24& Sum = SharedFastSum24();
    ASSERT_TRUE(Sum.Attach(Src, Dst));
    // Alpha 0 copies the source outright, so each destination pixel shows exactly which source
    // pixel landed there.
    Sum.Alpha = 0;
    // A destination rectangle larger than the source: only what both hold is blended.
    Sum.DstX1 = 3, Sum.DstY1 = 2, Sum.DstX2 = 9, Sum.DstY2 = 6;
    // Destination X 3 pairs with source X 1 and Y 2 with Y 0, a shift of 2 both ways; the source's
    // 4 columns reach only destination column 5, so column 6 keeps the new bitmap's black.
    Sum.SrcX1 = 1, Sum.SrcY1 = 0, Sum.SrcX2 = 7, Sum.SrcY2 = 4;
    Sum.BlendRect();
    EXPECT_EQ(Dst->Canvas()->Pixels(3, 5), clRed);      // source (1, 3)
    EXPECT_EQ(Dst->Canvas()->Pixels(5, 2), clWhite);    // source (3, 0)
    EXPECT_EQ(Dst->Canvas()->Pixels(6, 2), clBlack);    // source column 4 lies outside
    EXPECT_EQ(Dst->Canvas()->Pixels(2, 3), clBlack);
    EXPECT_EQ(Dst->Canvas()->Pixels(3, 6), clBlack);
    Dst->Free();
    Src->Free();
}

namespace {
// The colour a painter is expected to leave alone; a pixel still holding it was never painted.
constexpr TColor Untouched = RGB(1, 2, 3);

// Each position gets its own colour, so a test can name the background pixel that should show:
// point (9, 8) reads RGB(81, 88, 66).
TColor BgAt(int X, int Y)
{
    return RGB((X * 9) % 256, (Y * 11) % 256, 66);
}

TBitmap* BgImage(int Width, int Height)
{
    TBitmap* Bmp = CreateBmp24(Width, Height);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Bmp->Canvas()->SetPixels(X, Y, BgAt(X, Y));
    return Bmp;
}

struct TMaskPainterTest : TSkinPaintFixture {};

// A 30 x 20 skinned box at (5, 6) of Parent, framed by the image of BorderIndex, its cached
// image all Untouched.
TSkinBox* CornerBox(TWinControl* Parent, int BorderIndex)
{
    auto* Box = New<TSkinBox>(Parent);
    Box->SetParent(Parent);
    Box->SetBounds(5, 6, 30, 20);
    TkCommonData* Data = Box->SkinData();
    Data->BorderIndex = BorderIndex;
    // The cache image is made and filled with Untouched, so any pixel the corner fill does not
    // reach still reads Untouched.
    Data->InitCacheBmp();
    FillPixels(Data->CacheBmp.get(), Rect(0, 0, 30, 20), Untouched);
    return Box;
}
}

TEST_F(TMaskPainterTest, MarginsTooWideForTheRectangleShrinkToItsWidth)
{
    struct TCase {
        int WL, WR, Width, L, Rt;
    };
    // Where WL + WR exceed the width, the margins painted (L and Rt) add up to the width exactly,
    // as 4 + 4 over width 5 gives 3 and 2; from width 8 up both keep their full size.
    const TCase Cases[] = {
        {4, 4, 3, 2, 1}, {4, 4, 5, 3, 2}, {4, 4, 8, 4, 4}, {4, 4, 10, 4, 4}, {4, 4, 23, 4, 4},
        {3, 4, 2, 1, 1}, {3, 4, 5, 2, 3}, {3, 4, 6, 3, 3}, {3, 4, 7, 3, 4}, {3, 4, 19, 3, 4},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "WL " << Case.WL << " WR " << Case.WR << " width " << Case.Width);
        TkMaskData Mask = Image(fiMaskedBorder);
        Mask.WL = static_cast<int16_t>(Case.WL);
        Mask.WR = static_cast<int16_t>(Case.WR);
        TBmpHolder Bmp(FilledBmp(30, 16, Untouched));
        // State 1 selects cell 1 and the rectangle starts at (3, 2), so bitmap row 3 shows the
        // cell's row 1.
        PaintSkinMask(Bmp.get(), Bounds(3, 2, Case.Width, Cell), false, EmptyCacheInfo, Mask, 1, false);
        // Expected columns: the left L copy the cell's first columns, the last Rt its last
        // columns, and those between tile the cell's centre columns; with width 23 and margins 4,
        // column 19 reads cell column 4 + CCW, the start of the cell's right margin.
        const int CCW = std::max(0, Cell - Case.L - Case.Rt);
        for (int X = 0; X < Case.Width; ++X) {
            int SrcX;
            if (X < Case.L)
                SrcX = X;
            else if (X >= Case.Width - Case.Rt)
                SrcX = Case.L + CCW + X - (Case.Width - Case.Rt);
            else
                SrcX = Case.L + (X - Case.L) % CCW;
            EXPECT_EQ(At(Bmp.get(), 3 + X, 3), BorderPixel(1, SrcX, 1)) << "column " << X;
        }
        // The columns just left and right of the rectangle prove the shrunken margins never spill
        // out.
        EXPECT_EQ(At(Bmp.get(), 2, 3), Untouched);
        EXPECT_EQ(At(Bmp.get(), 3 + Case.Width, 3), Untouched);
    }
}

TEST_F(TMaskPainterTest, MarginsTooHighForTheRectangleShrinkToItsHeight)
{
    TkMaskData Mask = Image(fiMaskedBorder);
    Mask.WT = 3;
    TBmpHolder Bmp(FilledBmp(20, 20, Untouched));
    // WT + WB = 7 over 5 rows: T = 2, B = 3.
    PaintSkinMask(Bmp.get(), Bounds(0, 0, Cell, 5), false, EmptyCacheInfo, Mask, 0, false);
    // Row 2 already lies in the 3-row bottom part, so it reads cell row Cell - 3, where the cell's
    // bottom margin starts.
    EXPECT_EQ(At(Bmp.get(), 1, 1), BorderPixel(0, 1, 1));
    EXPECT_EQ(At(Bmp.get(), 1, 2), BorderPixel(0, 1, Cell - 3));
    EXPECT_EQ(At(Bmp.get(), 1, 4), BorderPixel(0, 1, Cell - 1));
    EXPECT_EQ(At(Bmp.get(), 1, 5), Untouched);
}

TEST_F(TMaskPainterTest, StatesPickCellsAndHotOnlyImagesWaitForAState)
{
    struct TCase {
        int State;
        int16_t DrawMode;
        int Cell;   // -1: nothing painted
    };
    // State 5 reads cell 2 and state -2 cell 0; with dmHotStatesOnly, state 0 paints nothing while
    // state 1 still paints cell 1.
    const TCase Cases[] = {
        {0, 0, 0}, {1, 0, 1}, {5, 0, 2}, {-2, 0, 0}, {0, dmHotStatesOnly, -1}, {1, dmHotStatesOnly, 1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "state " << Case.State << " mode " << Case.DrawMode);
        TkMaskData Mask = Image(fiMaskedBorder);
        Mask.DrawMode = Case.DrawMode;
        TBmpHolder Bmp(FilledBmp(20, 20, Untouched));
        PaintSkinMask(Bmp.get(), Rect(0, 0, 20, 20), false, EmptyCacheInfo, Mask, Case.State, false);
        EXPECT_EQ(At(Bmp.get(), 1, 1), Case.Cell < 0 ? Untouched : BorderPixel(Case.Cell, 1, 1));
    }
}

TEST_F(TMaskPainterTest, ImagesThatCannotBePaintedPaintNothing)
{
    struct TCase {
        const char* Name;
        int16_t Cells, MaskType;
        bool Manager;
        TRect R;
    };
    const TCase Cases[] = {
        {"no cells", 0, 1, true, Rect(0, 0, 20, 20)},
        {"negative cells", -3, 1, true, Rect(0, 0, 20, 20)},
        {"mask type 2", 3, 2, true, Rect(0, 0, 20, 20)},
        {"no manager", 3, 1, false, Rect(0, 0, 20, 20)},
        {"one column", 3, 1, true, Rect(4, 0, 5, 20)},
        {"reversed", 3, 1, true, Rect(20, 20, 0, 0)},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Each case spoils the image in one way, and both painters must then leave every checked
        // pixel Untouched rather than raise.
        TkMaskData Mask = Image(fiMaskedBorder);
        Mask.ImageCount = Case.Cells;
        Mask.MaskType = Case.MaskType;
        if (!Case.Manager)
            Mask.Manager = nullptr;
        TBmpHolder Bmp(FilledBmp(20, 20, Untouched));
        PaintSkinMask(Bmp.get(), Case.R, true, EmptyCacheInfo, Mask, 0, true);
        // The glyph painter is tried only with the 20-wide rectangles, that is the cases with
        // spoiled image data rather than a spoiled rectangle.
        if (Case.R.Width() == 20)
            PaintGlyphMask(Bmp.get(), Point(0, 0), 0, 1, Mask, EmptyCacheInfo);
        for (TPoint P : {Point(0, 0), Point(4, 4), Point(1, 10), Point(19, 19)})
            EXPECT_EQ(At(Bmp.get(), P.X, P.Y), Untouched);
    }
}

TEST_F(TMaskPainterTest, AMaskedCellWithoutCentreRowsLeavesTheSideEdgesUnpainted)
{
    TkMaskData Mask = Image(fiMaskedBorder);
    // Top and bottom margins of half a cell each leave the cell with no centre rows, so nothing
    // exists to stretch down the side edges or the centre.
    Mask.WT = Mask.WB = Cell / 2;
    Mask.DrawMode = 4;
    TBmpHolder Bmp(FilledBmp(20, 30, Untouched));
    PaintSkinMask(Bmp.get(), Rect(0, 0, 20, 30), true, EmptyCacheInfo, Mask, 0, false);
    EXPECT_EQ(At(Bmp.get(), 1, 1), BorderPixel(0, 1, 1));      // top-left
    EXPECT_EQ(At(Bmp.get(), 8, 1), BorderPixel(0, 4, 1));      // top edge
    EXPECT_EQ(At(Bmp.get(), 18, 28), BorderPixel(0, 10, 10));  // bottom-right
    EXPECT_EQ(At(Bmp.get(), 1, 15), Untouched);                // left edge
    EXPECT_EQ(At(Bmp.get(), 18, 15), Untouched);               // right edge
    EXPECT_EQ(At(Bmp.get(), 8, 15), Untouched);                // centre
}

TEST_F(TMaskPainterTest, PlainCornersShowTheBackgroundUnderThemAndEdgesTileOrStretch)
{
    TBmpHolder Bg(BgImage(60, 60));
    // Offsets 7 and 5: a key pixel at bitmap point (2, 3) shows the background at (9, 8).
    const TskCacheInfo CI = MakeCacheInfo(Bg.get(), 7, 5);
    for (int16_t Mode : {int16_t(0), int16_t(1)}) {
        SCOPED_TRACE(Mode);
        TkMaskData Mask = Image(fiPlainBorder);
        // Modes 0 and 1 both carry bit 4; each region of the plain image is a single colour, so
        // tiling and stretching must give the same pixels.
        Mask.DrawMode = static_cast<int16_t>(Mode | 4);
        TBmpHolder Bmp(FilledBmp(40, 30, Untouched));
        const TRect R = Rect(2, 3, 32, 23);
        PaintSkinMask(Bmp.get(), R, true, CI, Mask, 2, true);
        // Each key pixel shows the background under its own place.
        EXPECT_EQ(At(Bmp.get(), 2, 3), BgAt(7 + 2, 5 + 3));
        EXPECT_EQ(At(Bmp.get(), 31, 3), BgAt(7 + 31, 5 + 3));
        EXPECT_EQ(At(Bmp.get(), 2, 22), BgAt(7 + 2, 5 + 22));
        EXPECT_EQ(At(Bmp.get(), 31, 22), BgAt(7 + 31, 5 + 22));
        // One pixel inside each key corner comes from cell 2 itself, not from the background.
        EXPECT_EQ(At(Bmp.get(), 3, 4), BorderPixel(2, 1, 1, false));
        EXPECT_EQ(At(Bmp.get(), 30, 21), BorderPixel(2, 10, 10, false));
        // The top edge and the centre: one colour per region, tiled or stretched alike.
        EXPECT_EQ(At(Bmp.get(), 20, 4), RegionColor(2, 1, false));
        EXPECT_EQ(At(Bmp.get(), 3, 14), RegionColor(2, 3, false));
        EXPECT_EQ(At(Bmp.get(), 15, 12), RegionColor(2, 4, false));
        EXPECT_EQ(At(Bmp.get(), 1, 3), Untouched);
    }
}

TEST_F(TMaskPainterTest, GlyphsDrawTheirStateCellOpaqueOrHalfTransparent)
{
    TBmpHolder Bg(BgImage(30, 30));
    const TskCacheInfo CI = MakeCacheInfo(Bg.get(), 1, 2);
    TBmpHolder Bmp(FilledBmp(20, 20, RGB(0, 0, 0)));
    // State 9 reads cell 2 and mode 1 paints opaque; the glyph's top-left key pixel at (3, 4)
    // shows the background at (4, 6).
    PaintGlyphMask(Bmp.get(), Point(3, 4), 9, 1, Image(fiGlyph), CI);
    EXPECT_EQ(At(Bmp.get(), 4, 5), GlyphPixel(2, 1, 1));
    EXPECT_EQ(At(Bmp.get(), 3, 4), BgAt(1 + 3, 2 + 4));   // key pixels show the background
    EXPECT_EQ(At(Bmp.get(), 10, 11), BgAt(1 + 10, 2 + 11));
    // The first column past the glyph keeps the bitmap's black.
    EXPECT_EQ(At(Bmp.get(), 11, 11), RGB(0, 0, 0));

    TBmpHolder Half(FilledBmp(20, 20, RGB(0, 0, 0)));
    // The glyph starts 2 columns left of the bitmap, so bitmap column 1 shows glyph column 3 of
    // cell 1.
    PaintGlyphMask(Half.get(), Point(-2, 0), 1, 0, Image(fiGlyph), CI);
    const TColor G = GlyphPixel(1, 3, 1);
    // Mode 0 keeps half of each channel over black: a channel of 255 gives 127.5, which nearbyint
    // rounds to the even 128.
    auto HalfOf = [](int S) { return static_cast<int>(std::nearbyint(S - 0.5 * S)); };
    EXPECT_EQ(At(Half.get(), 1, 1), RGB(HalfOf(GetRValue(G)), HalfOf(GetGValue(G)), HalfOf(GetBValue(G))));
    EXPECT_EQ(At(Half.get(), 5, 0), RGB(0, 0, 0));   // the key pixel at the cell's top-right
}

TEST_F(TMaskPainterTest, MaskedGlyphsMixThroughTheirMaskLightenedOutsideModeOne)
{
    struct TCase {
        bool OwnBitmap;
        int Mode;
    };
    const TCase Cases[] = {{false, 1}, {false, 0}, {true, 1}, {true, 2}};
    const TColor Under = RGB(250, 130, 10);
    TBmpHolder Own(FilledBmp(Master()->Width(), Master()->Height(), clBlack));
    BitBlt(Own->Canvas()->Handle(), 0, 0, Own->Width(), Own->Height(), Master()->Canvas()->Handle(), 0, 0, SRCCOPY);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << (Case.OwnBitmap ? "own bitmap" : "master") << " mode " << Case.Mode);
        TkMaskData Mask = Image(fiMaskedBorder);
        if (Case.OwnBitmap) {
            // The glyph's own bitmap with no manager must be painted just as the manager's master
            // is.
            Mask.Bmp = Own.get();
            Mask.Manager = nullptr;
        }
        TBmpHolder Bmp(FilledBmp(20, 20, Under));
        PaintGlyphMask(Bmp.get(), Point(2, 3), 1, Case.Mode, Mask, EmptyCacheInfo);
        auto Mixed = [&](int X, int Y, int M) {
            // In mode 1 the mask value itself weighs what lies underneath; in other modes it is
            // raised by 100 and capped at 255, so the glyph shows more faintly.
            const int Level = Case.Mode == 1 ? M : std::min(M + 100, 255);
            const TColor S = BorderPixel(1, X, Y);
            // Level 0 gives the source alone: with D 250, Src 50 and Level 100, (20000 + 12800) >>
            // 8 is 128.
            auto Channel = [&](int D, int Src) { return ((D - Src) * Level + Src * 256) >> 8; };
            return RGB(Channel(GetRValue(Under), GetRValue(S)), Channel(GetGValue(Under), GetGValue(S)),
                       Channel(GetBValue(Under), GetBValue(S)));
        };
        EXPECT_EQ(At(Bmp.get(), 2 + 1, 3 + 1), Mixed(1, 1, 0));           // border: mask 0
        EXPECT_EQ(At(Bmp.get(), 2 + 5, 3 + 6), Mixed(5, 6, CentreMask));  // centre
        EXPECT_EQ(At(Bmp.get(), 2, 3), Under);                            // key pixels are skipped
        EXPECT_EQ(At(Bmp.get(), 2 + Cell, 3 + 1), Under);                 // one cell only
    }
}

TEST_F(TMaskPainterTest, AGlyphOfThirtyTwoBitsMixesThroughItsAlpha)
{
    // A skin's PNG glyph: two cells of the fixture's 4 x 4 alpha image side by side.
    TBmpHolder Alpha(MakeAlphaImage());
    // Two copies of the 4 x 4 alpha image side by side, 16 bytes per row each, make a strip of two
    // glyph cells.
    TBmpHolder Strip(CreateBmp32(8, 4));
    for (int Y = 0; Y < 4; ++Y)
        for (int Cell = 0; Cell < 2; ++Cell)
            std::copy_n(static_cast<const uint8_t*>(Alpha->ScanLine(Y)), 16,
                        static_cast<uint8_t*>(Strip->ScanLine(Y)) + 16 * Cell);
    TkMaskData Mask = ImageAt(Manager, "PANEL", "IMGTOPLEFT", Rect(0, 0, 8, 4), 2, 0, itisaGlyph);
    Mask.Bmp = Strip.get();
    TBmpHolder Bg(BgImage(30, 30));
    const TColor Under = RGB(250, 130, 10);
    for (int Mode : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "mode " << Mode);
        TBmpHolder Bmp(FilledBmp(12, 12, Under));
        PaintGlyphMask(Bmp.get(), Point(2, 3), 1, Mode, Mask, MakeCacheInfo(Bg.get(), 1, 2));
        // Outside mode 1 the glyph lies half transparent over what is there.
        const int A = Mode == 1 ? AlphaOf(1, 2) : AlphaOf(1, 2) / 2;
        const TColor S = AlphaPixelColor(1, 2);
        // Alpha moves the colour from D toward Src in 256ths: alpha 0 leaves D as it was.
        auto Channel = [A](int D, int Src) { return D + (((Src - D) * A) >> 8); };
        EXPECT_EQ(At(Bmp.get(), 2 + 1, 3 + 2),
                  RGB(Channel(GetRValue(Under), GetRValue(S)), Channel(GetGValue(Under), GetGValue(S)),
                      Channel(GetBValue(Under), GetBValue(S))));
        // The key pixel shows the background in mode 1 and is left alone in the others.
        EXPECT_EQ(At(Bmp.get(), 2 + 3, 3 + 3), Mode == 1 ? BgAt(1 + 5, 2 + 6) : Under);
        // Column 2 + 4 is the first past a 4-wide cell, so only state 1's cell is drawn.
        EXPECT_EQ(At(Bmp.get(), 2 + 4, 3 + 1), Under);  // one cell only
    }
}

TEST_F(TMaskPainterTest, BlendRectWithColorBlendsExactlyTheRectangleInsideTheBitmap)
{
    TBmpHolder Bmp(FilledBmp(6, 6, RGB(200, 100, 0)));
    // The rectangle is clipped to bitmap columns 0 to 2 and rows 1 to 5; 40 keeps 40 % of the
    // pixel: 200 becomes 80, and blue 0 gains 60 % of 100, 60.
    BlendRectWithColor(Bmp.get(), Rect(-2, 1, 3, 9), 40, RGB(0, 0, 100));
    EXPECT_EQ(At(Bmp.get(), 0, 1), RGB(80, 40, 60));
    EXPECT_EQ(At(Bmp.get(), 2, 5), RGB(80, 40, 60));
    EXPECT_EQ(At(Bmp.get(), 3, 1), RGB(200, 100, 0));   // the right column is not part of R
    EXPECT_EQ(At(Bmp.get(), 0, 0), RGB(200, 100, 0));
}

TEST_F(TMaskPainterTest, ADisabledLookTurnsGreyThenBlendsWithTheBackground)
{
    TBmpHolder Bg(FilledBmp(20, 20, RGB(100, 100, 100)));
    TBmpHolder Bmp(FilledBmp(4, 4, RGB(30, 60, 90)));
    PaintDisabledLook(Bmp.get(), TkDisabledKind{dkGrayed, dkBlended}, nullptr, MakeCacheInfo(Bg.get(), 2, 2),
                      Point(1, 1));
    EXPECT_EQ(At(Bmp.get(), 3, 3), RGB(84, 84, 84));   // 60 % of 100 and 40 % of grey 60

    TBmpHolder Plain(FilledBmp(4, 4, RGB(30, 60, 90)));
    TskCacheInfo Colour = EmptyCacheInfo;
    Colour.FillColor = RGB(130, 160, 190);
    PaintDisabledLook(Plain.get(), TkDisabledKind{dkBlended}, nullptr, Colour, Point(0, 0));
    // Blending alone mixes half and half with the fill colour: (30 + 130) / 2 is 80.
    EXPECT_EQ(At(Plain.get(), 0, 0), RGB(80, 110, 140));

    // No image, no fill colour and no parent to ask: half the face colour, not the key colour.
    TBmpHolder Alone(FilledBmp(4, 4, RGB(30, 60, 90)));
    Colour.FillColor = TransparentColor;
    PaintDisabledLook(Alone.get(), TkDisabledKind{dkBlended}, nullptr, Colour, Point(0, 0));
    const TColor Face = ColorToRGB(clBtnFace);
    // nearbyint rounds each halfway sum to the nearest even value.
    auto Half = [](int P, int C) { return static_cast<int>(std::nearbyint(0.5 * P + 0.5 * C)); };
    EXPECT_EQ(At(Alone.get(), 2, 2),
              RGB(Half(30, GetRValue(Face)), Half(60, GetGValue(Face)), Half(90, GetBValue(Face))));
}

TEST_F(TMaskPainterTest, CornersTakeTheParentsColourOrItsImage)
{
    TForm* Form = MakeForm(200, 120);
    auto* ColourParent = Place<TPlainBox>(Form, 0, 0, 80, 60);
    ColourParent->SetColor(RGB(10, 200, 30));
    // A 32-bit parent image with alpha 0xFF in every pixel, next to a 24-bit one, so both depths
    // of parent image are read.
    auto* ImageParent = Place<TImageParent>(Form, 90, 0, 80, 60);
    TBmpHolder Wide(CreateBmp32(80, 60));
    for (int Y = 0; Y < 60; ++Y)
        for (int X = 0; X < 80; ++X)
            SharedFast32().Attach(Wide.get()), SharedFast32().SetPixel(X, Y, BgAt(X, Y) | 0xFF000000);
    ImageParent->Image = Wide.get();
    auto* NarrowParent = Place<TImageParent>(Form, 90, 60, 80, 60);
    TBmpHolder Narrow(BgImage(80, 60));
    NarrowParent->Image = Narrow.get();
    struct TCase {
        TWinControl* Parent;
        bool FromImage;
        const char* Name;
    };
    const TCase Cases[] = {{ColourParent, false, "colour"},
                           {ImageParent, true, "32-bit image"},
                           {NarrowParent, true, "24-bit image"}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSkinBox* Box = CornerBox(Case.Parent, fiPlainBorder);
        TkCommonData* Data = Box->SkinData();
        // Only the two corners chosen by the flags are filled; the box lies at (5, 6) of its
        // parent, so its pixel (0, 0) takes the parent's pixel at (5, 6).
        EXPECT_TRUE(FillCorners(Data, 0, cbTopLeft | cbBottomRight));
        auto Under = [&](int X, int Y) { return Case.FromImage ? BgAt(5 + X, 6 + Y) : RGB(10, 200, 30); };
        EXPECT_EQ(At(Data->CacheBmp.get(), 0, 0), Under(0, 0));
        EXPECT_EQ(At(Data->CacheBmp.get(), 29, 19), Under(29, 19));
        EXPECT_EQ(At(Data->CacheBmp.get(), 29, 0), Untouched);    // not a chosen corner
        EXPECT_EQ(At(Data->CacheBmp.get(), 1, 1), Untouched);     // not a key pixel
        // FillAllCorners then fills the two corners left out above.
        EXPECT_TRUE(FillAllCorners(Data, 0));
        EXPECT_EQ(At(Data->CacheBmp.get(), 29, 0), Under(29, 0));
        EXPECT_EQ(At(Data->CacheBmp.get(), 0, 19), Under(0, 19));
        Box->Free();
    }
    Form->Free();
}

TEST_F(TMaskPainterTest, NegativeAndHugeMarginsPaintOnlyInsideTheRectangle)
{
    struct TCase {
        int16_t WL, WT, WR, WB;
    };
    const TCase Cases[] = {
        {-10, 2, 2, 2},
        {2, -10, 2, 2},
        {2, 2, -10, 2},
        {2, 2, 2, -10},
        {-3, -3, -3, -3},
        {INT16_MIN, INT16_MIN, INT16_MIN, INT16_MIN},
        {INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX},
        {INT16_MAX, 0, INT16_MIN, 0},
    };
    TBmpHolder Bg(BgImage(16, 16));
    const TRect R = Rect(4, 4, 12, 12);
    // Each extreme margin set is tried with the plain and the masked image alike.
    for (const TCase& Case : Cases)
        for (TFixtureImage Kind : {fiPlainBorder, fiMaskedBorder}) {
            SCOPED_TRACE(testing::Message()
                         << Case.WL << " " << Case.WT << " " << Case.WR << " " << Case.WB << " kind " << Kind);
            TkMaskData Mask = Image(Kind);
            Mask.WL = Case.WL, Mask.WT = Case.WT, Mask.WR = Case.WR, Mask.WB = Case.WB;
            Mask.DrawMode = 4;
            TBmpHolder Bmp(FilledBmp(16, 16, Untouched));
            // A throw or paint outside R fails the case; pixels inside R may hold anything.
            ASSERT_NO_THROW(PaintSkinMask(Bmp.get(), R, true, MakeCacheInfo(Bg.get(), 0, 0), Mask, 0, true));
            for (int Y = 0; Y < 16; ++Y)
                for (int X = 0; X < 16; ++X)
                    if (X < R.Left || X >= R.Right || Y < R.Top || Y >= R.Bottom) {
                        ASSERT_EQ(At(Bmp.get(), X, Y), Untouched) << X << ", " << Y;
                    }
        }
}

// A rectangle reaching far past the bitmap (a control painted into a small work image at
// its place) paints the bitmap as a rectangle cut near it does, tiles in the same places,
// without visiting the tiles outside.
TEST_F(TMaskPainterTest, ARectangleFarLargerThanTheBitmapPaintsOnlyWhatTheBitmapHolds)
{
    // The centre tiles lie 4 pixels apart: the far rectangle starts a multiple of 4 further
    // out, so its tiles fall where the near one's do.
    const TRect Near = Rect(-99, -99, 60, 60);
    // The far rectangle starts 2^29 - 96 pixels further out than the near one, a multiple of 4, so
    // tiles fall in the same places; both reach past the 20-pixel bitmap on every side, and 2^29
    // plus its start stays inside int.
    const TRect Far = Rect(-(1 << 29) - 3, -(1 << 29) - 3, 1 << 29, 1 << 29);
    for (TFixtureImage Kind : {fiPlainBorder, fiMaskedBorder}) {
        SCOPED_TRACE(Kind);
        TkMaskData Mask = Image(Kind);
        Mask.DrawMode = 4;
        TBmpHolder Expected(FilledBmp(20, 20, Untouched));
        TBmpHolder Painted(FilledBmp(20, 20, Untouched));
        PaintSkinMask(Expected.get(), Near, true, EmptyCacheInfo, Mask, 1, false);
        PaintSkinMask(Painted.get(), Far, true, EmptyCacheInfo, Mask, 1, false);
        // Checks that something was painted, so the comparison cannot pass with two untouched
        // bitmaps.
        EXPECT_NE(At(Painted.get(), 0, 0), Untouched);
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < 20; ++X)
                ASSERT_EQ(At(Painted.get(), X, Y), At(Expected.get(), X, Y)) << X << ", " << Y;
    }
}

TEST_F(TMaskPainterTest, RandomSkinDataNeverPaintsOutsideTheRectangleOrRaises)
{
    // A fixed seed makes the 400 rounds repeat exactly, so a failing round can be run again.
    std::mt19937 Random(6120);
    auto Any = [&Random](int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(Random); };
    TBmpHolder Bg(BgImage(16, 16));
    for (int Round = 0; Round < 400; ++Round) {
        SCOPED_TRACE(testing::Message() << "round " << Round);
        TkMaskData Mask = Image(Any(0, 1) ? fiMaskedBorder : fiPlainBorder);
        Mask.WL = static_cast<int16_t>(Any(0, 14));
        Mask.WT = static_cast<int16_t>(Any(0, 14));
        Mask.WR = static_cast<int16_t>(Any(0, 14));
        Mask.WB = static_cast<int16_t>(Any(0, 14));
        Mask.ImageCount = static_cast<int16_t>(Any(-1, 4));
        Mask.DrawMode = static_cast<int16_t>(Any(0, 7));
        // The image's rectangle, the paint rectangle and the cache offsets may be empty, reversed
        // or negative.
        Mask.R = Rect(Any(-8, 40), Any(-8, 40), Any(-8, 70), Any(-8, 50));
        const TRect R = Rect(Any(-20, 20), Any(-20, 20), Any(-20, 40), Any(-20, 40));
        const TskCacheInfo CI{Bg.get(), Any(-20, 20), Any(-20, 20), RGB(9, 9, 9), Any(0, 1) == 1};
        TBmpHolder Bmp(FilledBmp(16, 16, Untouched));
        ASSERT_NO_THROW({
            PaintSkinMask(Bmp.get(), R, Any(0, 1) == 1, CI, Mask, Any(-2, 5), Any(0, 1) == 1);
            PaintGlyphMask(Bmp.get(), Point(R.Left, R.Top), Any(-2, 5), Any(0, 1), Mask, CI);
        });
        // The glyph is painted at R's top-left with one cell's size, so its pixels may lie outside
        // R; with no cells it paints nothing and its area is empty.
        const TRect GlyphArea = Mask.ImageCount > 0 ? Bounds(R.Left, R.Top, MaskCellWidth(Mask), MaskCellHeight(Mask))
                                                    : Rect(0, 0, 0, 0);
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X) {
                const bool InR = X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
                const bool InGlyph = X >= GlyphArea.Left && X < GlyphArea.Right && Y >= GlyphArea.Top &&
                                     Y < GlyphArea.Bottom;
                if (!InR && !InGlyph) {
                    ASSERT_EQ(At(Bmp.get(), X, Y), Untouched) << X << ", " << Y;
                }
            }
    }
}

namespace {
// The alpha of the half transparent parts of the 32-bit border.
constexpr uint8_t HalfAlpha = 128;

// A skin's PNG border: the plain border's three cells in 32 bits, the edges opaque, the
// corner regions and the centre half transparent, each cell's outer corner pixels the key
// colour with alpha 0.
uint8_t BorderAlpha(int X, int Y)
{
    if (BorderPixel(0, X, Y, false) == TransparentColor)
        return 0;
    // The 3 x 3 bands are numbered row by row from 0 to 8: the odd ones are the four edges, made
    // opaque, while the corners 0, 2, 6, 8 and the centre 4 get HalfAlpha.
    const int Region = 3 * Band(Y, Cell, Margin, Margin) + Band(X, Cell, Margin, Margin);
    return Region % 2 == 1 ? 255 : HalfAlpha;
}

TBitmap* AlphaBorderImage()
{
    // Three cells side by side, each pixel stored as blue, green, red, alpha.
    TBitmap* Bmp = CreateBmp32(3 * Cell, Cell);
    for (int Y = 0; Y < Cell; ++Y) {
        auto* Row = static_cast<uint8_t*>(Bmp->ScanLine(Y));
        for (int X = 0; X < 3 * Cell; ++X) {
            const TColor C = BorderPixel(X / Cell, X % Cell, Y, false);
            uint8_t* P = Row + 4 * X;
            P[0] = GetBValue(C), P[1] = GetGValue(C), P[2] = GetRValue(C), P[3] = BorderAlpha(X % Cell, Y);
        }
    }
    return Bmp;
}

TkMaskData AlphaBorder(TkSkinManager* Manager, TBitmap* Own)
{
    TkMaskData Mask = ImageAt(Manager, "PLAIN", "BORDERSMASK", Rect(0, 0, 3 * Cell, Cell), 3, 0);
    Mask.Bmp = Own;
    return Mask;
}

// S over D through alpha A, exact at both ends.
TColor Over(TColor D, TColor S, int A)
{
    // Over black with A 128, a channel of 200 gives (25600 + 127) / 255, that is 100.
    auto Channel = [A](int Under, int Src) { return (Src * A + Under * (255 - A) + 127) / 255; };
    return RGB(Channel(GetRValue(D), GetRValue(S)), Channel(GetGValue(D), GetGValue(S)),
               Channel(GetBValue(D), GetBValue(S)));
}

uint8_t AlphaAt(TBitmap* Bmp, int X, int Y)
{
    // Byte 3 of each 4-byte pixel is its alpha.
    return static_cast<const uint8_t*>(Bmp->ScanLine(Y))[4 * X + 3];
}
}  // namespace

// A border image kept in 32 bits, as every PNG of a skin is, is painted through its alpha:
// into a control's 24-bit image, its key corners showing the background, and into the
// glow's 32-bit image, whose alpha it gives.
TEST_F(TMaskPainterTest, AThirtyTwoBitBorderImageMixesThroughItsAlpha)
{
    TBmpHolder Own(AlphaBorderImage());
    TBmpHolder Bg(BgImage(60, 60));
    struct TCase {
        const char* Name;
        bool Wide;
        TColor Under;
        bool Corners;
    } Cases[] = {{"control", false, Untouched, true}, {"glow", true, RGB(0, 0, 0), false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TkMaskData Mask = AlphaBorder(Manager, Own.get());
        // Bit 4 set together with mode 1, as the plain border tests use it.
        Mask.DrawMode = 4 | 1;
        TBmpHolder Bmp(Case.Wide ? CreateBmp32(40, 30) : FilledBmp(40, 30, Untouched));
        const TskCacheInfo CI = Case.Corners ? MakeCacheInfo(Bg.get(), 7, 5) : EmptyCacheInfo;
        // The corner flag is set only for the control, whose key corners then show the background;
        // the glow's bitmap stays black there.
        PaintSkinMask(Bmp.get(), Rect(2, 3, 32, 23), true, CI, Mask, 2, Case.Corners);
        EXPECT_EQ(At(Bmp.get(), 20, 4), RegionColor(2, 1, false)) << "opaque top edge, tiled";
        EXPECT_EQ(At(Bmp.get(), 15, 12), Over(Case.Under, RegionColor(2, 4, false), HalfAlpha)) << "centre";
        EXPECT_EQ(At(Bmp.get(), 3, 4), Over(Case.Under, RegionColor(2, 0, false), HalfAlpha)) << "corner";
        EXPECT_EQ(At(Bmp.get(), 2, 3), Case.Corners ? BgAt(7 + 2, 5 + 3) : Case.Under) << "key pixel";
        EXPECT_EQ(At(Bmp.get(), 1, 3), Case.Under) << "outside";
        if (Case.Wide) {
            // Painted into a 32-bit image, the border's own alpha is written as well: 255 on the
            // edge, HalfAlpha in the centre, 0 on the key pixel.
            EXPECT_EQ(AlphaAt(Bmp.get(), 20, 4), 255);
            EXPECT_EQ(AlphaAt(Bmp.get(), 15, 12), HalfAlpha);
            EXPECT_EQ(AlphaAt(Bmp.get(), 2, 3), 0);
        }
    }
    // The piece copier takes such an image too.
    TBmpHolder Piece(FilledBmp(Cell, Cell, Untouched));
    // Cell 1 of the image is copied into the piece; pixel (6, 1) lies on the cell's top edge.
    CopyMaskedPiece(Rect(0, 0, Cell, Cell), Bounds(Cell, 0, Cell, Cell), Piece.get(), Own.get(), EmptyCacheInfo, false,
                    AlphaBorder(Manager, Own.get()));
    EXPECT_EQ(At(Piece.get(), 6, 1), RegionColor(1, 1, false));
}

// Where a 32-bit border image is see-through in a control's corners, the parent shows
// under it, not the control's own fill.
TEST_F(TMaskPainterTest, TheSeeThroughCornersOfAThirtyTwoBitBorderShowTheParent)
{
    // The manager owns its images' bitmaps.
    Manager->Images().push_back(AlphaBorder(Manager, AlphaBorderImage()));
    // The new image's index, handed to the boxes as their BorderIndex.
    const int Index = static_cast<int>(Manager->Images().size()) - 1;
    TForm* Form = MakeForm(200, 120);
    auto* ColourParent = Place<TPlainBox>(Form, 0, 0, 80, 60);
    ColourParent->SetColor(RGB(10, 200, 30));
    auto* ImageParent = Place<TImageParent>(Form, 90, 0, 80, 60);
    TBmpHolder Parents(BgImage(80, 60));
    ImageParent->Image = Parents.get();
    struct TCase {
        const char* Name;
        TWinControl* Parent;
        bool FromImage;
    } Cases[] = {{"colour", ColourParent, false}, {"image", ImageParent, true}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSkinBox* Box = CornerBox(Case.Parent, Index);
        TkCommonData* Data = Box->SkinData();
        EXPECT_TRUE(FillAllCorners(Data, 1));
        auto Under = [&](int X, int Y) { return Case.FromImage ? BgAt(5 + X, 6 + Y) : RGB(10, 200, 30); };
        EXPECT_EQ(At(Data->CacheBmp.get(), 0, 0), Under(0, 0)) << "key pixel";
        // Pixel (28, 18) lies in the bottom-right corner region, half transparent, so the parent's
        // pixel shows through at HalfAlpha.
        EXPECT_EQ(At(Data->CacheBmp.get(), 28, 18), Over(Under(28, 18), RegionColor(1, 8, false), HalfAlpha));
        // Column Margin is the first past the left corner, on the top edge, which the corner fill
        // leaves alone.
        EXPECT_EQ(At(Data->CacheBmp.get(), Margin, 0), Untouched) << "not a corner";
        Box->Free();
    }
    Form->Free();
}

// A 32-bit glyph carries its transparency in its alpha even where the skin gives it mask rows.
TEST_F(TMaskPainterTest, AThirtyTwoBitGlyphWithMaskRowsMixesThroughItsAlpha)
{
    TBmpHolder Alpha(MakeAlphaImage());
    // The alpha image fills the strip's top 4 rows; the 8-row strip is described as one cell with
    // mask rows below.
    TBmpHolder Strip(CreateBmp32(4, 8));
    for (int Y = 0; Y < 4; ++Y)
        std::copy_n(static_cast<const uint8_t*>(Alpha->ScanLine(Y)), 16, static_cast<uint8_t*>(Strip->ScanLine(Y)));
    TkMaskData Mask = ImageAt(Manager, "PANEL", "IMGTOPLEFT", Rect(0, 0, 4, 8), 1, 1, itisaGlyph);
    Mask.Bmp = Strip.get();
    const TColor Under = RGB(250, 130, 10);
    TBmpHolder Bmp(FilledBmp(12, 12, Under));
    PaintGlyphMask(Bmp.get(), Point(2, 3), 0, 1, Mask, EmptyCacheInfo);
    const int A = AlphaOf(1, 2);
    const TColor S = AlphaPixelColor(1, 2);
    auto Channel = [A](int D, int Src) { return D + (((Src - D) * A) >> 8); };
    EXPECT_EQ(At(Bmp.get(), 2 + 1, 3 + 2),
              RGB(Channel(GetRValue(Under), GetRValue(S)), Channel(GetGValue(Under), GetGValue(S)),
                  Channel(GetBValue(Under), GetBValue(S))));
    // Row 3 + 4 is the glyph's row 4, past the upper half that holds the cell, so it is left as it
    // was.
    EXPECT_EQ(At(Bmp.get(), 2 + 1, 3 + 4), Under) << "the cell is the upper half";
}

TEST_F(TMaskPainterTest, ADisabledLookBlendsWithAThirtyTwoBitBackgroundToo)
{
    TBmpHolder Bg(CreateBmp32(20, 20));
    FillPixels(Bg.get(), Rect(0, 0, 20, 20), RGB(100, 100, 100));
    TBmpHolder Bmp(FilledBmp(4, 4, RGB(30, 60, 90)));
    PaintDisabledLook(Bmp.get(), TkDisabledKind{dkGrayed, dkBlended}, nullptr, MakeCacheInfo(Bg.get(), 2, 2),
                      Point(1, 1));
    // The 32-bit background gives the same grey 84 as the 24-bit one.
    EXPECT_EQ(At(Bmp.get(), 3, 3), RGB(84, 84, 84));  // 60 % of 100 and 40 % of grey 60
}
