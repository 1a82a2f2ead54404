/*
 * Tests the pixel routines that work on TskPixelView, which holds a width, a height, a step in
 * bytes per pixel, a signed row delta and a start pointer. The routines are margin shrinking,
 * masked-piece mixing against a backdrop, alpha mixing of 32-bit pieces, keyed copying, nine-part
 * painting, area clipping and tile runs. TTestImage builds a view over its own byte vector, top
 * row first or last, so each routine is also run with negative row deltas. Targets are filled with
 * Sentinel, so any byte written outside the area a call was given shows up when the image is
 * scanned. A seeded random test and cases at the ends of int check bounds, and the far nine-part
 * case checks that painting time does not grow with the rectangle.
 */
#include "Components/skins/core/kPixelCopy.h"

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {
// An image in memory of exactly its own size, top row first or last.
struct TTestImage {
    // Bytes has Width*Height*Step bytes, all set to Value. For a bottom-up image, Start points at
    // the last row in memory and Delta is negative. For example, width 2, height 3 and step 3 give
    // a stride of 6, a Start of data+12 and a Delta of -6.
    TTestImage(int Width, int Height, int Step, bool BottomUp, uint8_t Value)
        : Bytes(static_cast<size_t>(Width * Height * Step), Value)
    {
        View.Width = Width;
        View.Height = Height;
        View.Step = Step;
        const intptr_t Stride = Width * Step;
        View.Delta = BottomUp ? -Stride : Stride;
        View.Start = Bytes.data() + (BottomUp ? Stride * (Height - 1) : 0);
    }
    std::vector<uint8_t> Bytes;
    TskPixelView View;
};

// Every target starts filled with this byte, so a byte still holding it was not written.
constexpr uint8_t Sentinel = 0x5A;

// A 24-bit masked image: picture rows of varied bytes with key pixels, mask rows below.
TTestImage MaskedImage(int Width, int Cells, bool BottomUp)
{
    // The image is 2*Cells rows high: the first Cells rows hold the picture and the rows below
    // hold the mask, all zero from the constructor.
    TTestImage Image(Width, 2 * Cells, 3, BottomUp, 0);
    for (int Y = 0; Y < 2 * Cells; ++Y)
        for (int X = 0; X < Width; ++X) {
            uint8_t* P = Image.View.Pixel(X, Y);
            // In picture rows, pixels where (X+Y)%5 is 0 get the key colour FF,00,FF.
            const bool Key = Y < Cells && (X + Y) % 5 == 0;
            // Other bytes come from the coordinates, wrapping in uint8_t, so a pixel copied from
            // the wrong place differs.
            P[0] = Key ? 0xFF : static_cast<uint8_t>(X * 7 + Y);
            P[1] = Key ? 0 : static_cast<uint8_t>(Y * 11);
            P[2] = Key ? 0xFF : static_cast<uint8_t>(X * 3);
        }
    return Image;
}
}

TEST(SkinPixelCopy, MarginsShrinkToAddUpToTheSize)
{
    struct TCase {
        int Near, Far, Size, L, Rt;
    };
    // Each case is near margin, far margin, size, and the expected near and far margins. When the
    // sum is too large, the cases share the size in proportion with halves going to the near side:
    // 3+4 in 6 gives 6*3/7 ≈ 2.57, which rounds to 3, and 3 for the far side. 8+8 in 11 gives 6
    // and 5. A sum that already fits, such as 3+4 in 7, is unchanged.
    const TCase Cases[] = {{8, 8, 10, 5, 5}, {8, 8, 11, 6, 5}, {4, 4, 3, 2, 1}, {3, 4, 5, 2, 3},
                           {3, 4, 6, 3, 3},  {3, 4, 7, 3, 4},  {0, 9, 4, 0, 4}, {9, 0, 4, 4, 0}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Near << " + " << Case.Far << " in " << Case.Size);
        int L = Case.Near;
        int Rt = Case.Far;
        ShrinkMargins(Case.Size, L, Rt);
        EXPECT_EQ(L, Case.L);
        EXPECT_EQ(Rt, Case.Rt);
    }
}

TEST(SkinPixelCopy, KeyPixelsOfAMaskedPieceFollowTheBackdrop)
{
    struct TCase {
        bool Ready, UpdateCorners;
        uint8_t Expected;
    };
    // The backdrop holds 40 everywhere, the fill colour is 90 and the target 7.
    const TCase Cases[] = {{true, true, 40}, {true, false, 0xFF}, {false, true, 90}, {false, false, 7}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Ready << Case.UpdateCorners);
        // A 2 by 2 source with one cell: row 0 is the picture and row 1, all zero, is its mask.
        TTestImage Src(2, 2, 3, false, 0);
        std::fill_n(Src.View.Pixel(0, 0), 3, 0);
        Src.View.Pixel(0, 0)[0] = 0xFF, Src.View.Pixel(0, 0)[2] = 0xFF;   // a key pixel over mask 0
        TTestImage Dst(2, 1, 3, false, 7);
        TTestImage Under(4, 4, 3, false, 40);
        TskBackdrop Backdrop;
        Backdrop.Image = Under.View;
        Backdrop.Ready = Case.Ready;
        std::fill_n(Backdrop.Fill, 3, 90);
        // The area fields run DstX, DstY, SrcX, SrcY, Width, Height. Here one pixel is mixed from
        // cell count 1.
        MixMaskedPiece(Dst.View, Src.View, {0, 0, 0, 0, 1, 1}, 1, Backdrop, Case.Ready, Case.UpdateCorners);
        EXPECT_EQ(Dst.View.Pixel(0, 0)[2], Case.Expected);
    }
}

// A 32-bit piece has no mask rows: its alpha is its mask, opaque pixels are copied exactly,
// clear ones leave the target as it was, and a 32-bit target takes the alpha too.
TEST(SkinPixelCopy, AThirtyTwoBitPieceMixesThroughItsAlpha)
{
    struct TCase {
        uint8_t Alpha;
        int DstStep;
        uint8_t Red, TargetAlpha;  // the target's red byte (was 10) and alpha (was 0)
    };
    // A half alpha mixes both colours: 200*128/255 + 10*127/255 ≈ 100.4 + 5.0, which gives 105. A
    // 4-byte target also takes the source's alpha.
    const TCase Cases[] = {{255, 3, 200, 0},   {0, 3, 10, 0}, {128, 3, 105, 0},
                           {255, 4, 200, 255}, {0, 4, 10, 0}, {128, 4, 105, 128}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << int(Case.Alpha) << " into " << Case.DstStep);
        // Passing a cell count of 0 below means the piece has no mask rows.
        TTestImage Src(1, 1, 4, false, 200);
        Src.View.Pixel(0, 0)[3] = Case.Alpha;
        TTestImage Dst(1, 1, Case.DstStep, false, 10);
        if (Case.DstStep == 4)
            Dst.View.Pixel(0, 0)[3] = 0;
        MixMaskedPiece(Dst.View, Src.View, {0, 0, 0, 0, 1, 1}, 0, TskBackdrop(), false, false);
        EXPECT_EQ(Dst.View.Pixel(0, 0)[2], Case.Red);
        if (Case.DstStep == 4) {
            EXPECT_EQ(Dst.View.Pixel(0, 0)[3], Case.TargetAlpha);
        }
    }
}

TEST(SkinPixelCopy, KeyPixelsOfAKeyedCopyKeepShowTheBackdropOrFill)
{
    struct TCase {
        TskKeyShow Show;
        bool WholePixels;
        uint8_t Alpha;
        uint8_t Expected;       // the red byte under the key pixel
        uint8_t ExpectedAlpha;  // and its alpha
    };
    // The target holds 7, the backdrop 40, the fill 90, the source's other pixel 200.
    const TCase Cases[] = {
        {ksKeep, true, 0, 7, 7},    {ksBackdrop, true, 0, 40, 255},
        {ksFill, true, 0, 90, 255}, {ksBackdrop, true, 9, 0xFF, 9},  // alpha 9: not the key colour as a whole pixel
        {ksKeep, false, 9, 7, 7},                                    // compared by channels only
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(Case.Show) << Case.WholePixels << int(Case.Alpha));
        // The source is bottom-up, so the copy also reads through a negative row delta.
        TTestImage Src(2, 1, 4, true, 200);
        uint8_t* K = Src.View.Pixel(1, 0);
        // The second pixel holds the key colour in its three channels, with the alpha set by the
        // case.
        K[0] = 0xFF, K[1] = 0, K[2] = 0xFF, K[3] = Case.Alpha;
        TTestImage Dst(2, 1, 4, false, 7);
        TTestImage Under(3, 3, 3, false, 40);
        TskBackdrop Backdrop;
        Backdrop.Image = Under.View;
        // The backdrop is marked ready, so ksBackdrop can read it.
        Backdrop.Ready = true;
        std::fill_n(Backdrop.Fill, 3, 90);
        const uint8_t Key[3] = {0xFF, 0, 0xFF};
        CopyKeyedPixels(Dst.View, Src.View, {0, 0, 0, 0, 2, 1}, Key, Case.WholePixels, Case.Show, Backdrop);
        // The pixel that is not the key is copied as it is.
        EXPECT_EQ(Dst.View.Pixel(0, 0)[2], 200);
        EXPECT_EQ(Dst.View.Pixel(1, 0)[2], Case.Expected);
        EXPECT_EQ(Dst.View.Pixel(1, 0)[3], Case.ExpectedAlpha);
    }
}

TEST(SkinPixelCopy, RandomNinePartPaintingStaysInsideItsRectangleAndBothImages)
{
    // A fixed seed makes any failing round repeat exactly; the round number is traced.
    std::mt19937 Random(25);
    auto Any = [&Random](int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(Random); };
    for (int Round = 0; Round < 3000; ++Round) {
        SCOPED_TRACE(testing::Message() << "round " << Round);
        const bool BottomUp = Any(0, 1) == 1;
        const int Step = Any(0, 1) ? 4 : 3;
        const int Cells = Any(1, 12);
        // A masked 24-bit image, or a 32-bit one whose alpha is its mask.
        TTestImage Src = Any(0, 1) ? MaskedImage(Any(1, 40), Cells, Any(0, 1) == 1)
                                   : TTestImage(Any(1, 40), Cells, 4, Any(0, 1) == 1, 0x80);
        // Each round draws a random target, source, backdrop and rectangles, including negative
        // places and rectangles whose right or bottom lies before their left or top.
        TTestImage Dst(Any(1, 24), Any(1, 24), Step, BottomUp, Sentinel);
        TTestImage Under(Any(1, 30), Any(1, 30), Any(0, 1) ? 4 : 3, Any(0, 1) == 1, 33);
        TskBackdrop Backdrop;
        Backdrop.Image = Under.View;
        Backdrop.X = Any(-30, 30);
        Backdrop.Y = Any(-30, 30);
        Backdrop.Ready = Any(0, 1) == 1;
        // Rect may come out inverted.
        const TRect R = Rect(Any(-30, 30), Any(-30, 30), Any(-30, 40), Any(-30, 40));
        const int WL = Any(0, 20), WT = Any(0, 20), WR = Any(0, 20), WB = Any(0, 20);
        const TskNinePart Layout = NinePartLayout(R, WL, WT, WR, WB, Any(-10, 40), Any(-10, 20), Any(-5, 30),
                                                  Any(-5, Cells + 2), Any(0, 1) == 1);
        // When the left and right margins together exceed the rectangle's width, the layout
        // shrinks them to add up to exactly that width. The check runs only for rectangles that
        // are not inverted, and the same holds for heights below.
        if (R.Width() >= 0 && WL + WR > R.Width()) {
            EXPECT_EQ(Layout.L + Layout.Rt, R.Width());
        }
        if (R.Height() >= 0 && WT + WB > R.Height()) {
            EXPECT_EQ(Layout.T + Layout.B, R.Height());
        }
        PaintMaskedNinePart(Dst.View, Src.View, Layout, Cells, Backdrop, Backdrop.Ready, Any(0, 1) == 1);
        const TskCopyArea Piece{Any(-30, 30), Any(-30, 30), Any(-30, 50), Any(-30, 30), Any(-5, 40), Any(-5, 40)};
        // The cell index may lie below 0 or beyond Cells.
        MixMaskedPiece(Dst.View, Src.View, Piece, Any(-3, Cells + 3), Backdrop, Backdrop.Ready, Any(0, 1) == 1);
        // The copy target uses the opposite row order to the nine-part target.
        TTestImage Copy(Dst.View.Width, Dst.View.Height, Step, !BottomUp, Sentinel);
        TTestImage Picture(Any(1, 30), Any(1, 30), Step, Any(0, 1) == 1, 0xFF);
        const TskCopyArea Keyed{Any(-30, 30), Any(-30, 30), Any(-30, 40), Any(-30, 40), Any(-5, 40), Any(-5, 40)};
        const uint8_t Key[3] = {0xFF, 0xFF, 0xFF};
        // The values 0 to 2 cover the key modes used in the test above.
        CopyKeyedPixels(Copy.View, Picture.View, Keyed, Key, Any(0, 1) == 1, static_cast<TskKeyShow>(Any(0, 2)),
                        Backdrop);
        // Every pixel of the copy target outside the keyed area must still hold Sentinel. Only the
        // first byte is checked.
        for (int Y = 0; Y < Copy.View.Height; ++Y)
            for (int X = 0; X < Copy.View.Width; ++X) {
                const bool InArea = X >= Keyed.DstX && X < Keyed.DstX + Keyed.Width && Y >= Keyed.DstY &&
                                    Y < Keyed.DstY + Keyed.Height;
                if (!InArea) {
                    ASSERT_EQ(Copy.View.Pixel(X, Y)[0], Sentinel) << X << ", " << Y;
                }
            }
        // In the nine-part target, a pixel outside both the rectangle and the piece must be
        // untouched. ASSERT ends the round at the first stray pixel.
        for (int Y = 0; Y < Dst.View.Height; ++Y)
            for (int X = 0; X < Dst.View.Width; ++X) {
                const bool InR = X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
                const bool InPiece = X >= Piece.DstX && X < Piece.DstX + Piece.Width && Y >= Piece.DstY &&
                                     Y < Piece.DstY + Piece.Height;
                if (!InR && !InPiece) {
                    ASSERT_EQ(Dst.View.Pixel(X, Y)[0], Sentinel) << X << ", " << Y;
                }
            }
    }
}

TEST(SkinPixelCopy, AreasAndRunsOfAnyPlaceAndSizeAreCutWithoutOverflow)
{
    // Places and sizes at the ends of int, as a caller's rectangle may hold them.
    struct TCase {
        TskCopyArea Area;
        bool Left;
        TskCopyArea Cut;
    };
    // Clip is given sizes of 4 by 4 for both images. In the first five cases nothing is left, and
    // the end of each area, such as INT_MIN+INT_MAX, is judged without overflow. In the sixth,
    // DstX -2 moves to 0 and SrcX to 2, leaving a width of 2. In the last, SrcY -2 moves to 0 and
    // DstY to 2, leaving 2 rows.
    const TCase Cases[] = {
        {{INT_MIN, 0, 0, 0, INT_MAX, 1}, false, {}},
        {{0, 0, INT_MIN, 0, INT_MAX, 1}, false, {}},
        {{-3, 0, INT_MIN + 1, 0, INT_MAX, 1}, false, {}},
        {{1, 0, INT_MAX, 0, INT_MAX, 1}, false, {}},
        {{INT_MAX, INT_MAX, 0, 0, 5, 5}, false, {}},
        {{-2, 0, 0, 0, INT_MAX, INT_MAX}, true, {0, 0, 2, 0, 2, 4}},
        {{1, 0, 0, -2, 2, INT_MAX}, true, {1, 2, 0, 0, 2, 2}},
    };
    for (const TCase& Case : Cases) {
        const TskCopyArea& A = Case.Area;
        SCOPED_TRACE(testing::Message() << A.DstX << ", " << A.DstY << " from " << A.SrcX << ", " << A.SrcY << " size "
                                        << A.Width << " x " << A.Height);
        TskCopyArea Area = A;
        ASSERT_EQ(Area.Clip(4, 4, 4, 4), Case.Left);
        if (!Case.Left)
            continue;
        EXPECT_EQ(Area.DstX, Case.Cut.DstX);
        EXPECT_EQ(Area.DstY, Case.Cut.DstY);
        EXPECT_EQ(Area.SrcX, Case.Cut.SrcX);
        EXPECT_EQ(Area.SrcY, Case.Cut.SrcY);
        EXPECT_EQ(Area.Width, Case.Cut.Width);
        EXPECT_EQ(Area.Height, Case.Cut.Height);
    }
    std::vector<std::pair<int, int>> Pieces;
    // A run of 3 from INT_MIN is one short piece.
    TileRun(INT_MIN, INT_MIN + 3, 4, [&Pieces](int At, int Length) { Pieces.emplace_back(At, Length); });
    // From INT_MAX-5 to INT_MAX the run gives a piece of 4 and a piece of 1, and stops without
    // stepping past INT_MAX.
    TileRun(INT_MAX - 5, INT_MAX, 4, [&Pieces](int At, int Length) { Pieces.emplace_back(At, Length); });
    EXPECT_EQ(Pieces, (std::vector<std::pair<int, int>>{{INT_MIN, 3}, {INT_MAX - 5, 4}, {INT_MAX - 1, 1}}));
}

TEST(SkinPixelCopy, TilesOutsideTheImageAreNotVisitedAndKeepTheirPlaces)
{
    struct TCase {
        int Start, End, Size, Low, High;
        std::vector<std::pair<int, int>> Pieces;
    };
    // Tiles of 4 from -10 fall at -10, -6, -2, 2 and 6. Only -2 and 2 reach into 0..5. They keep
    // their grid places, and the tile at 2 ends at 5, leaving a length of 3. From INT_MIN the grid
    // still passes through 0, so the pieces are at 0 and 4. A run that lies wholly outside the
    // window, or a tile size of 0, visits nothing.
    const TCase Cases[] = {
        {0, 10, 4, 0, 100, {{0, 4}, {4, 4}, {8, 2}}},
        {-10, 10, 4, 0, 5, {{-2, 4}, {2, 3}}},
        {3, 10, 4, 0, 2, {}},
        {-9, -1, 4, 0, 5, {}},
        {INT_MIN, INT_MAX, 4, 0, 6, {{0, 4}, {4, 2}}},
        {-7, 3, 0, 0, 5, {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Start << ".." << Case.End << " by " << Case.Size << " within "
                                        << Case.Low << ".." << Case.High);
        std::vector<std::pair<int, int>> Pieces;
        TileRunWithin(Case.Start, Case.End, Case.Size, Case.Low, Case.High,
                      [&Pieces](int At, int Length) { Pieces.emplace_back(At, Length); });
        EXPECT_EQ(Pieces, Case.Pieces);
    }
}

// A rectangle reaching far past a small image paints the image as the same rectangle cut
// near it does, and as fast: only the tiles over the image are mixed.
TEST(SkinPixelCopy, ANinePartFarLargerThanTheImagePaintsOnlyWhatTheImageHolds)
{
    // The source is 12 pixels wide with 12 cells, so it has 12 picture rows and 12 mask rows.
    TTestImage Src = MaskedImage(12, 12, false);
    // The centre tiles lie 4 pixels apart in both, so the far rectangle, starting a multiple
    // of 4 further out, puts them where the near one does.
    const TRect Near = Rect(-99, -99, 60, 60);
    const TRect Far = Rect(-(1 << 29) - 3, -(1 << 29) - 3, 1 << 29, 1 << 29);
    TTestImage Expected(20, 20, 3, false, Sentinel);
    TTestImage Painted(20, 20, 3, false, Sentinel);
    // A backdrop that is not ready, passed with both flags false.
    const TskBackdrop None;
    PaintMaskedNinePart(Expected.View, Src.View, NinePartLayout(Near, 4, 4, 4, 4, 0, 0, 12, 12, true), 12, None, false,
                        false);
    PaintMaskedNinePart(Painted.View, Src.View, NinePartLayout(Far, 4, 4, 4, 4, 0, 0, 12, 12, true), 12, None, false,
                        false);
    // Something must have been painted, or the equality below would compare two untouched images.
    EXPECT_NE(Painted.Bytes, TTestImage(20, 20, 3, false, Sentinel).Bytes);
    EXPECT_EQ(Painted.Bytes, Expected.Bytes);
}
