// The copiers and texture fills of kGraphUtils over the test-made skin.
#include "Components/skins/engine/kGraphUtils.h"

#include <random>

#include <gtest/gtest.h>

#include "Components/skins/engine/kBlendGraph.h"
#include "tests/Components/skins/SkinPaintFixture.h"

using namespace skinfixture;

namespace {
// Gives each pixel a colour of its own from its position, blue fixed at 77, so a check can tell
// which background pixel showed through; for example, BgPixel(3, 2) is RGB(15, 14, 77).
TColor BgPixel(int X, int Y)
{
    return RGB((X * 5) % 256, (Y * 7) % 256, 77);
}

TBitmap* Background(int Width, int Height)
{
    TBitmap* Bmp = CreateBmp24(Width, Height);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Bmp->Canvas()->SetPixels(X, Y, BgPixel(X, Y));
    return Bmp;
}

TColor Pixel(TBitmap* Bmp, int X, int Y)
{
    return Bmp->Canvas()->Pixels(X, Y);
}

// Sentinel marks pixels nothing has written; Fill is the cache description's fill colour.
constexpr TColor Sentinel = RGB(1, 2, 3);
constexpr TColor Fill = RGB(250, 240, 10);

// The mix the tests expect for mask M over destination D and image S: M = 0 gives S and M = 255
// comes within one of D, e.g. MaskMix(0, 200, 255) = (-51000 + 51200) >> 8 = 0 and MaskMix(1, 200,
// 255) = 455 >> 8 = 1.
int MaskMix(int D, int S, int M)
{
    return ((D - S) * M + S * 256) >> 8;
}

struct TSkinCopierTest : TSkinPaintFixture {};
}

TEST_F(TSkinCopierTest, KeyPixelsOfATransparentCopyFollowTheCacheDescription)
{
    TBmpHolder Bg(Background(30, 30));
    TBmpHolder Other32(CreateBmp32(30, 30));
    struct TCase {
        const char* Name;
        bool Ready, UpdateCorners, OwnImage, Wide;
        TColor AtKey;      // the destination pixel under the key pixel
        bool Copied;       // the other pixels are copied
    };
    // Across these cases the key pixel takes the cache background at its place plus the cache
    // offset, (5 + 2, 6 + 3), only when the cache is ready, corners are asked for and the cache is
    // neither the destination nor 32-bit; a cache that is not ready gives Fill, and a 32-bit cache
    // also stops the other pixels from being copied.
    const TCase Cases[] = {
        {"ready, corners", true, true, false, false, BgPixel(5 + 2, 6 + 3), true},
        {"ready", true, false, false, false, Sentinel, true},
        {"not ready, corners", false, true, false, false, Fill, true},
        {"not ready", false, false, false, false, Fill, true},
        {"ready, corners, into the cache itself", true, true, true, false, Sentinel, true},
        {"ready, corners, a 32-bit cache", true, true, false, true, Sentinel, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TBmpHolder Dst(FilledBmp(10, 10, Sentinel));
        TBitmap* CacheBmp = Case.OwnImage ? Dst.get() : Case.Wide ? Other32.get() : Bg.get();
        TskCacheInfo CI{CacheBmp, 5, 6, Fill, Case.Ready};
        // The top-left corner of the plain image's first cell, 4 x 4 pixels: last column x + w - 1.
        const TRect Src = Rect(0, PlainBorderAt.Top, 3, PlainBorderAt.Top + 3);
        CopyTransRectWithBg(Dst.get(), Master(), 2, 3, Src, TransparentColor, CI, Case.UpdateCorners);
        EXPECT_EQ(Pixel(Dst.get(), 2, 3), Case.AtKey);
        // The source counts its right and bottom inclusively: 0..3 is 4 pixels, so destination (2,
        // 3) to (5, 6) is written while (6, 6) and (5, 7) are not.
        EXPECT_EQ(Pixel(Dst.get(), 5, 6), Case.Copied ? BorderPixel(0, 3, 3, false) : Sentinel);
        EXPECT_EQ(Pixel(Dst.get(), 6, 6), Sentinel);
        EXPECT_EQ(Pixel(Dst.get(), 5, 7), Sentinel);
    }
}

TEST_F(TSkinCopierTest, ANegativePositionDrawsTheImageFromFurtherIn)
{
    TBmpHolder Dst(FilledBmp(10, 10, Sentinel));
    CopyTransRect(Dst.get(), Master(), -3, 1, Rect(GlyphAt.Left, 0, GlyphAt.Left + 7, 7), TransparentColor,
                  EmptyCacheInfo);
    // At x = -3 the first three glyph columns fall off the left, so destination column 0 shows
    // glyph column 3.
    EXPECT_EQ(Pixel(Dst.get(), 0, 1), GlyphPixel(0, 3, 0));
    EXPECT_EQ(Pixel(Dst.get(), 4, 2), GlyphPixel(0, 7, 1));
    EXPECT_EQ(Pixel(Dst.get(), 4, 1), Sentinel);   // the key pixel at the cell's top-right
    EXPECT_EQ(Pixel(Dst.get(), 5, 2), Sentinel);

    TBmpHolder Above(FilledBmp(10, 10, Sentinel));
    CopyTransRectWithBg(Above.get(), Master(), 1, -2, Rect(GlyphAt.Left, 0, GlyphAt.Left + 7, 7), TransparentColor,
                        EmptyCacheInfo, false);
    // At y = -2 destination row 0 shows glyph row 2.
    EXPECT_EQ(Pixel(Above.get(), 1, 0), GlyphPixel(0, 0, 2));
    EXPECT_EQ(Pixel(Above.get(), 8, 5), clBlack);   // a key pixel takes the empty description's fill
    EXPECT_EQ(Pixel(Above.get(), 2, 5), GlyphPixel(0, 1, 7));
}

TEST_F(TSkinCopierTest, AMaskedPieceMixesThroughItsMaskRow)
{
    TBmpHolder Bg(Background(30, 30));
    const TkMaskData& Mask = Image(fiMaskedBorder);
    struct TCase {
        const char* Name;
        bool Ready, UpdateCorners;
        bool KeyShowsBackground, KeyMixed, KeyFilled;
    };
    const TCase Cases[] = {
        {"ready, corners", true, true, true, false, false},
        {"ready", true, false, false, true, false},
        {"not ready, corners", false, true, false, false, true},
        {"not ready", false, false, false, false, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TBmpHolder Dst(FilledBmp(12, 12, Sentinel));
        // The cache offset (3, 4) puts the key pixel's background at BgPixel(3 + 11, 4 + 0).
        TskCacheInfo CI{Bg.get(), 3, 4, Fill, Case.Ready};
        // The whole second cell, so the centre (mask 128) and the edges (mask 0) are both there.
        CopyMaskedPiece(Rect(0, 0, 12, 12), Bounds(Cell, 0, Cell, Cell), Dst.get(), Master(), CI,
                        Case.UpdateCorners, Mask);
        EXPECT_EQ(Pixel(Dst.get(), 1, 1), BorderPixel(1, 1, 1));   // mask 0 shows the image
        const TColor Centre = BorderPixel(1, 5, 5);
        const int Red = MaskMix(1, GetRValue(Centre), CentreMask);
        const int Green = MaskMix(2, GetGValue(Centre), CentreMask);
        // Blue is expected with rounding up, unlike red and green, so it is worked out on its own.
        const int Blue = GetBValue(Centre) - ((CentreMask * (GetBValue(Centre) - 3) + 255) >> 8);
        EXPECT_EQ(Pixel(Dst.get(), 5, 5), RGB(Red, Green, Blue));
        TColor AtKey = Sentinel;
        if (Case.KeyShowsBackground)
            AtKey = BgPixel(3 + 11, 4 + 0);
        else if (Case.KeyMixed)
            AtKey = TransparentColor;   // mask 0 at the corner: the mix is the key pixel itself
        else if (Case.KeyFilled)
            AtKey = Fill;
        EXPECT_EQ(Pixel(Dst.get(), 11, 0), AtKey);
    }
}

TEST_F(TSkinCopierTest, MaskAndAlphaCopiesMixAsTheirSourceSays)
{
    // A 24-bit image of two picture rows over two mask rows.
    TBmpHolder Src(CreateBmp24(3, 4));
    const uint8_t Masks[3] = {0, 255, 128};
    // Mask row values 0, 255 and 128 lie under the three columns; picture row 1 keeps one key
    // pixel at (2, 1).
    for (int X = 0; X < 3; ++X) {
        Src->Canvas()->SetPixels(X, 0, RGB(200, 100, 50));
        Src->Canvas()->SetPixels(X, 2, RGB(Masks[X], Masks[X], Masks[X]));
    }
    Src->Canvas()->SetPixels(2, 1, TransparentColor);
    TBmpHolder Bg(Background(10, 10));
    TBmpHolder Dst(FilledBmp(3, 2, RGB(0, 0, 0)));
    CopyMaskedRect(Rect(0, 0, 3, 2), Rect(0, 0, 3, 2), Dst.get(), Src.get(), MakeCacheInfo(Bg.get(), 1, 1), true);
    EXPECT_EQ(Pixel(Dst.get(), 0, 0), RGB(200, 100, 50));
    EXPECT_EQ(Pixel(Dst.get(), 1, 0), RGB(MaskMix(0, 200, 255), MaskMix(0, 100, 255), MaskMix(0, 50, 255)));
    // Mask 128 halves the image: ((0 - 200) * 128 + 200 * 256) >> 8 = 100, and likewise 50 and 25.
    EXPECT_EQ(Pixel(Dst.get(), 2, 0), RGB(100, 50, 25));
    EXPECT_EQ(Pixel(Dst.get(), 2, 1), BgPixel(3, 2));   // a key pixel shows the background

    TBmpHolder Alpha(MakeAlphaImage());
    TBmpHolder Under(FilledBmp(4, 4, RGB(100, 100, 100)));
    // With an empty cache description the 32-bit image blends by its own alpha: Mix moves the grey
    // 100 toward the image colour by A / 256.
    CopyMaskedRect(Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), Under.get(), Alpha.get(), EmptyCacheInfo, false);
    const TColor C = AlphaPixelColor(2, 1);
    const int A = AlphaOf(2, 1);
    auto Mix = [A](int S, int D) { return ((S - D) * A + D * 256) >> 8; };
    EXPECT_EQ(Pixel(Under.get(), 2, 1), RGB(Mix(GetRValue(C), 100), Mix(GetGValue(C), 100), Mix(GetBValue(C), 100)));
}

TEST_F(TSkinCopierTest, AnAlphaBlendLeavesTheCallersImageAndRepeatsExactly)
{
    TBmpHolder Alpha(MakeAlphaImage());
    std::vector<uint8_t> Before;
    for (int Y = 0; Y < 4; ++Y) {
        // Four rows of 4 pixels x 4 bytes, 16 bytes each, copied raw so any write to the source
        // would show.
        auto* Row = static_cast<uint8_t*>(Alpha->ScanLine(Y));
        Before.insert(Before.end(), Row, Row + 16);
    }
    TBmpHolder Bg(Background(10, 10));
    const TskCacheInfo CI = MakeCacheInfo(Bg.get(), 2, 2);
    TBmpHolder First(FilledBmp(6, 10, RGB(100, 100, 100)));
    TBmpHolder Second(FilledBmp(6, 10, RGB(100, 100, 100)));
    for (TBitmap* Dst : {First.get(), Second.get()})
        BlendAlphaRect(Rect(1, 1, 5, 5), Rect(0, 0, 4, 4), Dst, Alpha.get(), CI, true, RGB(255, 0, 0), 0, true);
    std::vector<uint8_t> After;
    for (int Y = 0; Y < 4; ++Y) {
        auto* Row = static_cast<uint8_t*>(Alpha->ScanLine(Y));
        After.insert(After.end(), Row, Row + 16);
    }
    EXPECT_EQ(After, Before);
    EXPECT_EQ(Alpha->PixelFormat(), pf32bit);
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 6; ++X)
            EXPECT_EQ(Pixel(First.get(), X, Y), Pixel(Second.get(), X, Y)) << X << ", " << Y;

    // Tinted red: grey x 255 / 255 in red, nothing in green and blue.
    const TColor C = AlphaPixelColor(1, 2);
    // The red tint keeps the source colour's grey level in red alone.
    const int Grey = (GetRValue(C) + GetGValue(C) + GetBValue(C)) / 3;
    const int A = AlphaOf(1, 2);
    const int Dark = 100 + ((-100 * A) >> 8);
    EXPECT_EQ(Pixel(First.get(), 2, 3), RGB(100 + (((Grey - 100) * A) >> 8), Dark, Dark));
    EXPECT_EQ(Pixel(First.get(), 4, 4), BgPixel(2 + 4, 2 + 4));   // the key pixel
    // The mirror starts under the bottom row with source row Bottom - 2.
    EXPECT_NE(Pixel(First.get(), 1, 5), RGB(100, 100, 100));
    EXPECT_EQ(Pixel(First.get(), 0, 5), RGB(100, 100, 100));
    EXPECT_EQ(Pixel(First.get(), 1, 7), RGB(100, 100, 100));   // at most half the source's rows
}

TEST_F(TSkinCopierTest, EachFillModePaintsItsPartAndAnswersWhatIsLeft)
{
    struct TCase {
        uint8_t Mode;
        TRect Left;
        TPoint Probe;
        TColor Expected;
        TPoint Untouched;
    };
    // A 12 x 10 target over a 5 x 4 texture cell; Area comes back as the part the mode left for
    // the caller.
    const TRect R = Rect(0, 0, 12, 10);
    // Mode 0 tiles everything, so (11, 9) shows cell pixel (11 % 5, 9 % 4) = (1, 1); modes 2 and 3
    // paint one row or column of cells along the top or left and hand back the rest, and modes 6
    // and 7 do the same at the bottom and right.
    const TCase Cases[] = {
        {0, NothingLeft, {11, 9}, TexturePixel(1, 1), {-1, -1}},
        {1, NothingLeft, {0, 0}, TexturePixel(0, 0), {-1, -1}},
        {2, Rect(0, 4, 12, 10), {11, 3}, TexturePixel(1, 3), {0, 4}},
        {3, Rect(5, 0, 12, 10), {4, 9}, TexturePixel(4, 1), {5, 0}},
        {4, Rect(0, 4, 12, 10), {0, 0}, TexturePixel(0, 0), {0, 4}},
        {5, Rect(5, 0, 12, 10), {0, 0}, TexturePixel(0, 0), {5, 9}},
        {6, Rect(0, 0, 12, 6), {0, 6}, TexturePixel(0, 0), {0, 5}},
        {7, Rect(0, 0, 7, 10), {7, 0}, TexturePixel(0, 0), {6, 0}},
        {10, NothingLeft, {11, 7}, TexturePixel(1, 3), {0, 8}},
        {12, Rect(7, 0, 12, 10), {11, 9}, TexturePixel(1, 1), {-1, -1}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(static_cast<int>(Case.Mode));
        TBmpHolder Dst(FilledBmp(12, 10, Sentinel));
        TRect Area = R;
        PaintTexture(Dst->Canvas(), Area, nullptr, Image(fiTexture), Case.Mode);
        EXPECT_EQ(Area, Case.Left);
        EXPECT_EQ(Pixel(Dst.get(), Case.Probe.X, Case.Probe.Y), Case.Expected);
        if (Case.Untouched.X >= 0) {
            EXPECT_EQ(Pixel(Dst.get(), Case.Untouched.X, Case.Untouched.Y), Sentinel);
        }
    }
    // A stretched row: a 5 x 4 cell over 100 x 50 from (0, 0) leaves (0, 4, 100, 50).
    TBmpHolder Wide(FilledBmp(100, 50, Sentinel));
    TRect Area = Rect(0, 0, 100, 50);
    PaintTexture(Wide->Canvas(), Area, nullptr, Image(fiTexture), 4);
    EXPECT_EQ(Area, Rect(0, 4, 100, 50));
    // (99, 3) takes the cell's last column and row, (4, 3), since the cell row is stretched
    // across.
    EXPECT_EQ(Pixel(Wide.get(), 99, 3), TexturePixel(4, 3));
}

TEST_F(TSkinCopierTest, AMaskedTextureTilesCellsAndFillsTheRestFromTheBackground)
{
    TBmpHolder Bg(Background(30, 30));
    for (uint8_t Mode : {0, 10}) {
        SCOPED_TRACE(static_cast<int>(Mode));
        TBmpHolder Dst(FilledBmp(10, 7, Sentinel));
        TRect Area = Rect(0, 0, 10, 7);
        // Cache offset (2, 3): where no cell is drawn, the background shows from BgPixel(x + 2, y
        // + 3).
        PaintTextureMasked(Dst.get(), Area, MakeCacheInfo(Bg.get(), 2, 3), Image(fiMaskedTexture), Mode);
        EXPECT_EQ(Area, NothingLeft);
        EXPECT_EQ(Pixel(Dst.get(), 4, 3), MaskedTexturePixel(0, 0));
        EXPECT_EQ(Pixel(Dst.get(), 3, 0), BgPixel(2 + 3, 3 + 0));                     // key pixel
        // Column 1 of the cell has mask 255: almost all of what was there shows.
        const TColor Column1 = RGB(MaskMix(1, 200, 255), MaskMix(2, 20, 255), MaskMix(3, 0, 255));
        EXPECT_EQ(Pixel(Dst.get(), 1, 0), Column1);
        // Mode 0 carries the pattern into the partial cells at the edge, while mode 10 leaves them
        // to the background.
        EXPECT_EQ(Pixel(Dst.get(), 9, 6), Mode == 10 ? BgPixel(2 + 9, 3 + 6) : Column1);
    }
}

TEST_F(TSkinCopierTest, BeyondWholeCellsAMaskedTextureShowsTheFillColourOnlyWhenThereIsOne)
{
    struct TCase {
        const char* Name;
        TskCacheInfo CI;
        TColor Rest;
    };
    // No case has a cache image: beyond the whole cells the target gets Fill when a fill colour is
    // given, and stays Sentinel for TransparentColor and for a ready description made without an
    // image.
    const TCase Cases[] = {
        {"a fill colour", {nullptr, 0, 0, Fill, false}, Fill},
        {"no colour", {nullptr, 0, 0, TransparentColor, false}, Sentinel},
        {"ready without an image", MakeCacheInfo(nullptr, 0, 0), Sentinel},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TBmpHolder Dst(FilledBmp(10, 7, Sentinel));
        TRect Area = Rect(0, 0, 10, 7);
        PaintTextureMasked(Dst.get(), Area, Case.CI, Image(fiMaskedTexture), 10);
        EXPECT_EQ(Pixel(Dst.get(), 4, 3), MaskedTexturePixel(0, 0));
        EXPECT_EQ(Pixel(Dst.get(), 9, 1), Case.Rest);  // right of the last whole column
        EXPECT_EQ(Pixel(Dst.get(), 1, 6), Case.Rest);  // below the last whole row
    }
}

TEST_F(TSkinCopierTest, RandomRectanglesNeverTouchPixelsOutsideTheTarget)
{
    // The fixed seed 25 makes the 400 rounds the same on every run; the ranges reach past the 16 x
    // 16 bitmap on all sides and let left exceed right.
    std::mt19937 Random(25);
    auto Any = [&Random](int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(Random); };
    TBmpHolder Bg(Background(16, 16));
    for (int Round = 0; Round < 400; ++Round) {
        TBmpHolder Dst(FilledBmp(16, 16, Sentinel));
        const TRect DstRect = Rect(Any(-20, 20), Any(-20, 20), Any(-20, 40), Any(-20, 40));
        const TRect SrcRect = Rect(Any(-20, 70), Any(-20, 50), Any(-20, 70), Any(-20, 50));
        // Cache image, offsets and readiness are drawn at random too, so edge handling with
        // missing or misplaced backgrounds is exercised.
        const TskCacheInfo CI{Any(0, 1) ? Bg.get() : nullptr, Any(-20, 20), Any(-20, 20), Fill, Any(0, 1) == 1};
        const bool Corners = Any(0, 1) == 1;
        SCOPED_TRACE(testing::Message() << "round " << Round);
        ASSERT_NO_THROW({
            CopyMaskedPiece(DstRect, SrcRect, Dst.get(), Master(), CI, Corners, Image(fiMaskedBorder));
            CopyMaskedRect(DstRect, SrcRect, Dst.get(), Master(), CI, Corners);
            DrawMaskedTexturePiece(DstRect, SrcRect, Dst.get(), CI, Image(fiMaskedTexture));
            BlendAlphaRect(DstRect, SrcRect, Dst.get(), Master(), CI, Corners, clNone, Any(0, 100), false);
        });
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X) {
                // The rectangle copiers must stay inside the half-open destination rectangle.
                const bool Inside = X >= DstRect.Left && X < DstRect.Right && Y >= DstRect.Top && Y < DstRect.Bottom;
                if (!Inside) {
                    ASSERT_EQ(Pixel(Dst.get(), X, Y), Sentinel) << X << ", " << Y;
                }
            }
        TBmpHolder Spot(FilledBmp(16, 16, Sentinel));
        const int X0 = Any(-20, 20);
        const int Y0 = Any(-20, 20);
        ASSERT_NO_THROW({
            CopyTransRectWithBg(Spot.get(), Master(), X0, Y0, SrcRect, TransparentColor, CI, Corners);
            CopyTransRect(Spot.get(), Master(), X0, Y0, SrcRect, TransparentColor, CI);
        });
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X) {
                // The point copiers count the source inclusively, so the allowed area reaches X0 +
                // width and Y0 + height.
                const bool Inside = X >= X0 && X <= X0 + SrcRect.Right - SrcRect.Left && Y >= Y0 &&
                                    Y <= Y0 + SrcRect.Bottom - SrcRect.Top;
                if (!Inside) {
                    ASSERT_EQ(Pixel(Spot.get(), X, Y), Sentinel) << X << ", " << Y;
                }
            }
    }
}

// What is drawn into a place as its mirror image lands in that place alone, mirrored column
// for column: a mark on the first column of the picture handed to the drawing shows on the
// place's last column, and every other pixel, inside the place or beside it, stays as it was;
// also for a place at an edge of the bitmap or partly beyond it.
TEST(kGraphUtils, DrawMirroredAtMirrorsThePlaceColumnForColumnAndLeavesTheRest)
{
    constexpr TColor Mark = RGB(250, 0, 250);
    // Each column has its own colour, so a shifted or stray write shows as a mismatch.
    const auto Column = [](int X) { return TColor(RGB(X * 20, 100, 50)); };
    struct TCase {
        TRect Place;
        int MarkAt;  // the column the mark shows on
    };
    // Place (2, 0, 8, 4) puts the mark on its last column, 7; both places running to or past the
    // right edge put it on column 9, the bitmap's last; the one starting at -2 puts it on 3.
    const TCase Cases[] = {
        {Rect(2, 0, 8, 4), 7},
        {Rect(6, 0, 10, 4), 9},
        {Rect(6, 0, 12, 4), 9},
        {Rect(-2, 0, 4, 4), 3},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Place.Left << ".." << C.Place.Right);
        TBmpHolder Bmp(CreateBmp24(10, 4));
        for (int X = 0; X < 10; ++X)
            FillDC(Bmp->Canvas()->Handle(), Rect(X, 0, X + 1, 4), Column(X));
        // The callback must get the full place width even where the bitmap's edge cuts the place,
        // and it marks column 0 of the picture it is given.
        DrawMirroredAt(Bmp.get(), C.Place, [&](TBitmap* Mirrored, const TRect& Place) {
            EXPECT_EQ(Place.Width(), C.Place.Width());
            FillDC(Mirrored->Canvas()->Handle(), Rect(0, 0, 1, Mirrored->Height()), Mark);
        });
        for (int X = 0; X < 10; ++X)
            EXPECT_EQ(Pixel(Bmp.get(), X, 1), X == C.MarkAt ? Mark : Column(X)) << "column " << X;
    }
}
