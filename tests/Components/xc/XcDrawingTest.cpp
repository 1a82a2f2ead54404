// The drawing routines, checked pixel by pixel on memory bitmaps and by geometry.
#include "Components/xc/XcDrawing.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcClass.h"
#include "Components/xc/XcGradient.h"
#include "Components/xc/XcSysIn.h"
#include "Components/xc/XcUnits.h"
#include "platform/Graphics.h"
#include "platform/core/Numbers.h"
#include "tests/Components/xc/XcMetafileRecording.h"

namespace {
using TBitmapHolder = std::unique_ptr<TBitmap, TObjectDeleter>;

// A 24-bit surface is used so that pixel reads give back exactly the colours that were painted, on
// a uniformly filled background.
TBitmapHolder PaintArea(int Width, int Height, TColor Fill = clWhite)
{
    TBitmapHolder B(New<TBitmap>());
    B->SetPixelFormat(pf24bit);
    B->SetSize(Width, Height);
    B->Canvas()->Brush()->SetColor(Fill);
    B->Canvas()->FillRect(Rect(0, 0, Width, Height));
    return B;
}

TColor PixelAt(TBitmap* B, int X, int Y)
{
    return B->Canvas()->Pixels(X, Y);
}

// System colours such as clBtnShadow are converted to RGB because pixel reads return plain RGB
// values.
TColor Rgb(TColor Color)
{
    return ColorToRGB(Color);
}

// Scans every pixel, so it can count both the painted area and what stayed untouched.
int CountPixels(TBitmap* B, TColor Color)
{
    int Count = 0;
    for (int Y = 0; Y < B->Height(); ++Y)
        for (int X = 0; X < B->Width(); ++X)
            Count += PixelAt(B, X, Y) == Color;
    return Count;
}

TEST(XcBevelFrame, ShrinksByWhatItDrawsAndColoursTheSides)
{
    constexpr TColor Light = 0x00F0F0F0;
    constexpr TColor Dark = 0x00404040;
    // Light and Dark are passed as the two bevel colours. Upper is sampled on the left and top
    // edges, Lower on the right and bottom. The result should be a 10 x 10 square shrunk by what
    // the bevel drew.
    const struct {
        TXcBevelStyle Style;
        int Width;
        TRect Inner;
        TColor Upper;  // at (0, 5)
        TColor Lower;  // at (9, 5)
    } Cases[] = {
        {TXcBevelStyle::bvRaised, 2, {2, 2, 8, 8}, Light, Dark},
        {TXcBevelStyle::bvLowered, 2, {2, 2, 8, 8}, Dark, Light},
        {TXcBevelStyle::bvRaised, 1, {1, 1, 9, 9}, Light, Dark},
        {TXcBevelStyle::bvLowered, 1, {1, 1, 9, 9}, Dark, Light},
        {TXcBevelStyle::bvNormal, 1, {1, 1, 9, 9}, clBlack, clBlack},
        {TXcBevelStyle::bvFrameRaised, 1, {2, 2, 8, 8}, Light, Dark},
        {TXcBevelStyle::bvFrameLowered, 2, {3, 3, 7, 7}, Dark, Light},
    };
    for (const auto& C : Cases) {
        // Each case is traced as Style * 10 + Width, so the style and the width can both be read
        // from one number.
        SCOPED_TRACE(int(C.Style) * 10 + C.Width);
        auto B = PaintArea(10, 10);
        TRect R = Rect(0, 0, 10, 10);
        // Both frame styles shrink the rectangle by twice their width on each side plus nothing
        // else: width 1 gives {2, 2, 8, 8} and width 2 gives {3, 3, 7, 7}. bvNormal draws black on
        // every side whatever colours are passed.
        EXPECT_TRUE(DrawBevelFrame(B->Canvas(), R, C.Style, Light, Dark, C.Width));
        EXPECT_EQ(R, C.Inner);
        EXPECT_EQ(PixelAt(B.get(), 0, 5), C.Upper);
        EXPECT_EQ(PixelAt(B.get(), 5, 0), C.Upper);
        EXPECT_EQ(PixelAt(B.get(), 9, 5), C.Lower);
        EXPECT_EQ(PixelAt(B.get(), 5, 9), C.Lower);
        EXPECT_EQ(PixelAt(B.get(), 5, 5), clWhite);
    }
}

TEST(XcBevelFrame, NoneShadowAndZeroWidthDrawNothing)
{
    const struct {
        TXcBevelStyle Style;
        int Width;
    } Cases[] = {{TXcBevelStyle::bvNone, 2}, {TXcBevelStyle::bvShadow, 2}, {TXcBevelStyle::bvRaised, 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Style));
        auto B = PaintArea(10, 10);
        TRect R = Rect(0, 0, 10, 10);
        // Each of these returns false, leaves the rectangle as it was and leaves all 100 pixels
        // white.
        EXPECT_FALSE(DrawBevelFrame(B->Canvas(), R, C.Style, clRed, clBlue, C.Width));
        EXPECT_EQ(R, Rect(0, 0, 10, 10));
        EXPECT_EQ(CountPixels(B.get(), clWhite), 100);
    }
}

TEST(XcShadowFrame, ShadowOnTwoSidesCornersUnlessTransparentThenFrames)
{
    for (bool Transparent : {false, true}) {
        SCOPED_TRACE(Transparent);
        auto B = PaintArea(10, 10);
        TRect R = Rect(0, 0, 10, 10);
        // The frame, shadow and corner colours are blue, gray and red, with a shadow width of 2
        // and a frame width of 1. The rectangle loses 1 on the left and top and 1 + 2 on the right
        // and bottom: 10 - 3 = 7.
        EXPECT_TRUE(DrawShadowFrame(B->Canvas(), R, clBlue, clGray, clRed, 2, 1, Transparent));
        EXPECT_EQ(R, Rect(1, 1, 7, 7));
        EXPECT_EQ(PixelAt(B.get(), 9, 5), clGray);
        EXPECT_EQ(PixelAt(B.get(), 5, 9), clGray);
        // The two corners the shadow leaves over are painted red, or left white when the frame is
        // transparent.
        EXPECT_EQ(PixelAt(B.get(), 9, 0), Transparent ? clWhite : clRed);
        EXPECT_EQ(PixelAt(B.get(), 0, 9), Transparent ? clWhite : clRed);
        EXPECT_EQ(PixelAt(B.get(), 0, 0), clBlue);
        // The frame's right column is at x = 7, just inside the shadow.
        EXPECT_EQ(PixelAt(B.get(), 7, 3), clBlue);
        EXPECT_EQ(PixelAt(B.get(), 4, 4), clWhite);
    }
}

TEST(XcBorderStyle, WidthsAndAdjustedRectangles)
{
    const struct {
        TXcBorderStyle Style;
        int Width;
        TRect Inner;
    } Cases[] = {
        {lsNone, 0, {0, 0, 20, 20}},          {lsSingle, 1, {1, 1, 20, 20}},       {lsLowered, 2, {2, 2, 18, 18}},
        {lsRaised, 2, {2, 2, 18, 18}},        {lsRaisedspb, 2, {1, 1, 18, 18}},    {lsLoweredspb, 2, {2, 2, 19, 19}},
        {lsRaisedExt, 2, {2, 2, 18, 18}},     {lsLoweredExt, 2, {2, 2, 18, 18}},   {lsFrameInset, 2, {2, 2, 18, 18}},
        {lsFrameOffset, 2, {2, 2, 18, 18}},   {lsWindowBorder, 2, {2, 2, 18, 18}}, {lsSingleRaised, 1, {1, 1, 19, 19}},
        {lsSingleLowered, 1, {1, 1, 19, 19}}, {lsDoubleRaised, 2, {2, 2, 18, 18}}, {lsDoubleLowered, 2, {2, 2, 18, 18}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Style));
        EXPECT_EQ(BorderStyleWidth(C.Style), C.Width);
        auto B = PaintArea(20, 20);
        TRect R = Rect(0, 0, 20, 20);
        EXPECT_TRUE(DrawBorderStyle(B->Canvas(), R, C.Style, 0));
        EXPECT_EQ(R, C.Inner);
    }
}

TEST(XcBorderStyle, SingleLoweredIsShadowAboveAndHighlightBelow)
{
    // The red background tells the border colours apart from the untouched inside.
    auto B = PaintArea(20, 20, clRed);
    TRect R = Rect(0, 0, 20, 20);
    DrawBorderStyle(B->Canvas(), R, lsSingleLowered, 0);
    EXPECT_EQ(PixelAt(B.get(), 5, 0), Rgb(clBtnShadow));
    EXPECT_EQ(PixelAt(B.get(), 0, 5), Rgb(clBtnShadow));
    EXPECT_EQ(PixelAt(B.get(), 5, 19), Rgb(clBtnHighlight));
    EXPECT_EQ(PixelAt(B.get(), 19, 5), Rgb(clBtnHighlight));
    EXPECT_EQ(PixelAt(B.get(), 5, 5), clRed);
}

TEST(XcArrowGlyph, RowsOfTheTriangle)
{
    // Down, size 3 at (1, 1): rows of 5 and 3 pixels closed by one; up: 1, 3 and 5.
    const struct {
        bool Down;
        std::vector<TPoint> Set;
        std::vector<TPoint> Clear;
    } Cases[] = {
        {true, {{1, 1}, {5, 1}, {2, 2}, {4, 2}, {3, 3}}, {{6, 1}, {1, 2}, {5, 2}, {2, 3}, {4, 3}}},
        {false, {{2, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 3}}, {{1, 1}, {3, 1}, {0, 2}, {4, 2}, {5, 3}}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Down);
        auto B = PaintArea(8, 8);
        // The down triangle of size 3 at (1, 1) spans x 1..5, then 2..4, then 3. The up one spans
        // x 2, then 1..3, then 0..4. Both come to 1 + 3 + 5 = 9 pixels.
        DrawArrowGlyph(B->Canvas(), 1, 1, 3, clBlue, C.Down, true);
        EXPECT_EQ(CountPixels(B.get(), clBlue), 9);
        for (TPoint P : C.Set)
            EXPECT_EQ(PixelAt(B.get(), P.X, P.Y), clBlue) << P.X << "," << P.Y;
        for (TPoint P : C.Clear)
            EXPECT_EQ(PixelAt(B.get(), P.X, P.Y), clWhite) << P.X << "," << P.Y;
    }
}

TEST(XcArrowGlyph, SizesOutsideTwoToFifteenDrawNothingAndDisabledIsEmbossed)
{
    for (int Size : {1, 16}) {
        auto B = PaintArea(40, 40);
        // Sizes 1 and 16 lie outside 2 to 15 and leave all 1600 pixels white.
        DrawArrowGlyph(B->Canvas(), 1, 1, Size, clBlue, true, true);
        EXPECT_EQ(CountPixels(B.get(), clWhite), 1600) << Size;
    }
    auto B = PaintArea(8, 8, clRed);
    // When disabled, the shape comes out in clGrayText and its highlight copy in clHighlightText
    // one pixel right and down, at (6, 2); none of the blue is used.
    DrawArrowGlyph(B->Canvas(), 1, 1, 3, clBlue, true, false);
    EXPECT_EQ(PixelAt(B.get(), 1, 1), Rgb(clGrayText));
    EXPECT_EQ(PixelAt(B.get(), 6, 2), Rgb(clHighlightText));
    EXPECT_EQ(CountPixels(B.get(), clBlue), 0);
}

TEST(XcColorRamp, EntriesByMulDivAndTheContinuingSegment)
{
    TXcColorRamp Ramp{clRed};
    // Passing true replaces the ramp's contents, dropping its red. The middle entry is each
    // channel halved: 255 / 2 = 127.5 becomes 0x80, 4 / 2 = 2 and 2 / 2 = 1.
    BuildColorRamp(clBlack, 0x00FF0402, 3, &Ramp, true);
    EXPECT_EQ(Ramp, (TXcColorRamp{0x000000, 0x00800201, 0x00FF0402}));
    // Passing false appends a continuing segment that shares the previous end colour, so only two
    // entries are added. The 04 channel goes to 4 + 251 / 2, with 125.5 rounded to 126, giving
    // 0x82. The 02 channel goes to 2 + 253 / 2, with 126.5 rounded up to 127, giving 0x81.
    BuildColorRamp(0x00FF0402, clWhite, 3, &Ramp, false);
    EXPECT_EQ(Ramp, (TXcColorRamp{0x000000, 0x00800201, 0x00FF0402, 0x00FF8281, 0x00FFFFFF}));
    // A count of 1, and even a count of 0, leaves just the start colour.
    BuildColorRamp(clBlue, clRed, 1, &Ramp, true);
    EXPECT_EQ(Ramp, (TXcColorRamp{clBlue}));
    BuildColorRamp(clBlue, clRed, 0, &Ramp, true);
    EXPECT_EQ(Ramp, (TXcColorRamp{clBlue}));
    // A null ramp is accepted with nothing to check afterwards.
    BuildColorRamp(clBlue, clRed, 4, nullptr, true);
}

TEST(XcColorRamp, BlendStepRoundsHalvesToEven)
{
    // Channels 0 -> 1, 0 -> 3, 0 -> 255 half way: 0.5, 1.5, 127.5.
    EXPECT_EQ(BlendColorStep(clBlack, 0x00FF0301, 1, 2), 0x00800200);
    EXPECT_EQ(BlendColorStep(clBlack, clWhite, 0, 4), clBlack);
    EXPECT_EQ(BlendColorStep(clBlack, clWhite, 4, 4), clWhite);
}

TEST(XcColorRamp, PaletteHoldsOneEntryPerColour)
{
    // Both a null ramp and an empty one give no palette.
    EXPECT_EQ(CreateRampPalette(nullptr), nullptr);
    TXcColorRamp Empty;
    EXPECT_EQ(CreateRampPalette(&Empty), nullptr);
    TXcColorRamp Ramp{clRed, 0x00123456};
    HPALETTE Palette = CreateRampPalette(&Ramp);
    ASSERT_NE(Palette, nullptr);
    PALETTEENTRY Entries[3]{};
    // Asking for 3 entries returns 2, one per ramp colour in ramp order. TColor holds red in its
    // low byte, so 0x00123456 splits into red 0x56, green 0x34 and blue 0x12.
    EXPECT_EQ(GetPaletteEntries(Palette, 0, 3, Entries), 2u);
    EXPECT_EQ(Entries[1].peRed, 0x56);
    EXPECT_EQ(Entries[1].peGreen, 0x34);
    EXPECT_EQ(Entries[1].peBlue, 0x12);
    EXPECT_EQ(Entries[0].peFlags, PC_NOCOLLAPSE);
    DeleteObject(Palette);
}

TEST(XcGradientFill, EdgesTakeTheFirstAndLastRampColours)
{
    const TXcColorRamp Ramp{clRed, clLime, clBlue};
    const struct {
        TXcGradientStyle Style;
        TPoint First;
        TPoint Last;
    } Cases[] = {
        {gstHorizontal, {0, 3}, {11, 3}}, {gstVertical, {5, 0}, {5, 8}},    {gstTopLeft, {0, 0}, {11, 8}},
        {gstTopRight, {11, 0}, {0, 8}},   {gstBottomLeft, {0, 8}, {11, 0}}, {gstBottomRight, {11, 8}, {0, 0}},
        {gstSquare, {6, 4}, {0, 0}},      {gstElliptic, {6, 4}, {0, 0}},
    };
    for (const auto& C : Cases) {
        // Each style is drawn both directly and through an offscreen bitmap, and the two must
        // agree on the edges.
        for (TXcDrawFlags Flags : {TXcDrawFlags(0), xdOffscreen}) {
            SCOPED_TRACE(int(C.Style) * 10 + Flags);
            auto B = PaintArea(14, 11);
            FillGradient(B->Canvas(), Rect(1, 1, 13, 10), C.Style, &Ramp, nullptr, Flags, 0);
            EXPECT_EQ(PixelAt(B.get(), 1 + C.First.X, 1 + C.First.Y), clRed);
            EXPECT_EQ(PixelAt(B.get(), 1 + C.Last.X, 1 + C.Last.Y), clBlue);
            // The pixels just outside the rectangle, at (0, 0) and (13, 10), must stay white.
            EXPECT_EQ(PixelAt(B.get(), 0, 0), clWhite);
            EXPECT_EQ(PixelAt(B.get(), 13, 10), clWhite);
        }
    }
}

TEST(XcGradientFill, StripsFollowMulDivOfTheRampIndex)
{
    const TXcColorRamp Ramp{clRed, clLime, clBlue};
    auto B = PaintArea(10, 2);
    FillGradient(B->Canvas(), Rect(0, 0, 10, 2), gstHorizontal, &Ramp, nullptr, 0, 0);
    // The table fits a ramp index of MulDiv(X, 2, 9). For example, X = 3 gives 6 / 9 ≈ 0.67,
    // rounded to 1 (lime), and X = 7 gives 14 / 9 ≈ 1.56, rounded to 2 (blue).
    const TColor Expected[10] = {clRed, clRed, clRed, clLime, clLime, clLime, clLime, clBlue, clBlue, clBlue};
    for (int X = 0; X < 10; ++X)
        EXPECT_EQ(PixelAt(B.get(), X, 1), Expected[X]) << X;
}

TEST(XcGradientFill, ClipFlagKeepsPaintInsideTheShiftedRectangle)
{
    const TXcColorRamp Ramp{clRed, clBlue};
    auto B = PaintArea(10, 10);
    // The clip moves 4 right and 2 down: only its overlap with the rectangle is painted.
    FillGradient(B->Canvas(), Rect(0, 0, 6, 6), gstVertical, &Ramp, nullptr, xdClip, 0x00020004);
    // The clip shifted by (4, 2) leaves only its overlap (4, 2, 6, 6) with the rectangle. The
    // gradient still runs over the whole 6 rows, so row 2 is red and row 5 blue.
    EXPECT_EQ(PixelAt(B.get(), 3, 3), clWhite);
    EXPECT_EQ(PixelAt(B.get(), 4, 2), clRed);
    EXPECT_EQ(PixelAt(B.get(), 5, 5), clBlue);
    EXPECT_EQ(PixelAt(B.get(), 7, 5), clWhite);
    // The clip is gone afterwards.
    B->Canvas()->Brush()->SetColor(clLime);
    B->Canvas()->FillRect(Rect(0, 0, 10, 10));
    // Filling the whole area after the call must reach all 100 pixels; a clip left selected in the
    // canvas would stop this.
    EXPECT_EQ(CountPixels(B.get(), clLime), 100);
}

TEST(XcGradientFill, AnOffscreenGradientIsCopiedWholeWhateverTheClipShift)
{
    const TXcColorRamp Ramp{clRed, clBlue};
    auto B = PaintArea(10, 10);
    FillGradient(B->Canvas(), Rect(0, 0, 6, 6), gstVertical, &Ramp, nullptr, xdOffscreen | xdClip, 0x00020004);
    EXPECT_EQ(PixelAt(B.get(), 0, 0), clRed);
    EXPECT_EQ(PixelAt(B.get(), 5, 5), clBlue);
    EXPECT_EQ(PixelAt(B.get(), 7, 5), clWhite);
    // With xdOffscreen the clip shift is ignored, so all 36 pixels of the rectangle are painted
    // and the other 64 stay white.
    EXPECT_EQ(CountPixels(B.get(), clWhite), 100 - 36);
}

TEST(XcGradientFill, EmptyRampOrRectangleDrawsNothing)
{
    auto B = PaintArea(4, 4);
    TXcColorRamp Empty;
    FillGradient(B->Canvas(), Rect(0, 0, 4, 4), gstVertical, &Empty, nullptr, 0, 0);
    FillGradient(B->Canvas(), Rect(0, 0, 4, 4), gstVertical, nullptr, nullptr, 0, 0);
    // This rectangle has zero width. Like the empty and null ramps before it, it must leave all 16
    // pixels white.
    FillTwoColorGradient(B->Canvas(), Rect(2, 2, 2, 4), clRed, clBlue, 4, gstVertical, 0, 0);
    EXPECT_EQ(CountPixels(B.get(), clWhite), 16);
    // With a count of 2 and xdPalette, the two-colour form still paints red at the top and blue at
    // the bottom.
    FillTwoColorGradient(B->Canvas(), Rect(0, 0, 4, 4), clRed, clBlue, 2, gstVertical, xdPalette, 0);
    EXPECT_EQ(PixelAt(B.get(), 0, 0), clRed);
    EXPECT_EQ(PixelAt(B.get(), 3, 3), clBlue);
}

// Stands in for the system service with a screen colour depth the test can set.
class TDepthSystem : public TXcSystemService {
public:
    int ScreenColorDepth() override { return Depth; }
    int Depth = 32;
};

TEST(XcGradientFill, PaletteIsLeftAloneOnSmallScreensWhenTheApplicationAsks)
{
    // The units and the service are global, so they are set up here and restored at the end for
    // the tests that follow.
    InitializeXcUnits();
    TDepthSystem System;
    SetXcSystemService(&System);
    const uint8_t Options = xc::LibraryApplication->Options();
    const struct {
        int Depth;
        uint8_t Options;
        bool Selected;
    } Cases[] = {{32, 0x37, true}, {8, 0x37, false}, {8, 0x36, true}, {4, 0x01, false}};
    const TXcColorRamp Ramp{clRed, clBlue};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Depth * 1000 + C.Options);
        System.Depth = C.Depth;
        xc::LibraryApplication->SetOptions(C.Options);
        EXPECT_EQ(PaletteRealizeSuppressed(), !C.Selected);
        HPALETTE Palette = CreateRampPalette(&Ramp);
        auto B = PaintArea(4, 4);
        HDC DC = B->Canvas()->Handle();
        const HGDIOBJ Before = GetCurrentObject(DC, OBJ_PAL);
        FillGradient(B->Canvas(), Rect(0, 0, 4, 4), gstVertical, &Ramp, Palette, xdPalette, 0);
        // Painted in palette-relative colours while the palette was selected; the canvas has
        // its own palette back afterwards.
        EXPECT_EQ((static_cast<uint32_t>(B->Canvas()->Brush()->Color()) >> 24) == 0x02, C.Selected);
        // The canvas's palette must be put back, or the gradient's palette would stay selected in
        // the DC.
        EXPECT_EQ(GetCurrentObject(DC, OBJ_PAL), Before);
        EXPECT_EQ(PixelAt(B.get(), 0, 0), clRed);
        EXPECT_EQ(PixelAt(B.get(), 3, 3), clBlue);
        DeleteObject(Palette);
    }
    xc::LibraryApplication->SetOptions(Options);
    SetXcSystemService(nullptr);
    FinalizeXcUnits();
}

TEST(XcGradientFill, AGradientsPaletteIsGivenBackSoThatTheGradientCanDeleteIt)
{
    // The same holds for direct drawing and for offscreen drawing.
    for (TXcDrawFlags Flags : {TXcDrawFlags(xdPalette), TXcDrawFlags(xdPalette | xdOffscreen)}) {
        SCOPED_TRACE(Flags);
        std::unique_ptr<TXcGradient, TObjectDeleter> Gradient(New<TXcGradient>());
        Gradient->SetPaletteRealize(true);
        const HPALETTE Used = Gradient->Palette();
        ASSERT_NE(Used, nullptr);
        auto B = PaintArea(8, 8);
        HDC DC = B->Canvas()->Handle();
        const HGDIOBJ Before = GetCurrentObject(DC, OBJ_PAL);
        // The ramp and the palette both come from the gradient object, as the object itself would
        // draw them.
        FillGradient(B->Canvas(), Rect(0, 0, 8, 8), gstVertical, &Gradient->Ramp(), Used, Flags, 0);
        EXPECT_EQ(GetCurrentObject(DC, OBJ_PAL), Before);
        // A change rebuilds the ramp and deletes the old palette.
        Gradient->SetEndColor(clRed);
        EXPECT_NE(Gradient->Palette(), Used);
        // GetObjectType returns 0 for the deleted handle. GDI does not delete an object still
        // selected in a DC, so this only succeeds because FillGradient deselected the palette.
        EXPECT_EQ(GetObjectType(Used), 0u);
    }
}

TEST(XcRectangles, AlignRectInPlacesTheItemsSize)
{
    const TRect Item = Rect(0, 0, 4, 2);
    const TRect Box = Rect(10, 20, 21, 27);
    const struct {
        TXcAlignment Alignment;
        TPoint At;
    } Cases[] = {
        {agTopLeft, {10, 20}},    {agTopCenter, {13, 20}},    {agTopRight, {17, 20}},
        {agCenterLeft, {10, 22}}, {agCenter, {13, 22}},       {agCenterRight, {17, 22}},
        {agBottomLeft, {10, 25}}, {agBottomCenter, {13, 25}}, {agBottomRight, {17, 25}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Alignment));
        // The 4 x 2 item in the 11 x 7 box: centering gives 10 + 7 / 2 = 13 and 20 + 5 / 2 = 22,
        // with the halves dropped; right and bottom give 21 - 4 = 17 and 27 - 2 = 25.
        EXPECT_EQ(AlignRectIn(C.Alignment, Item, Box), Bounds(C.At.X, C.At.Y, 4, 2));
    }
}

TEST(XcRectangles, FitRotateAndSides)
{
    // A 40 x 20 shape fitted into 20 x 30 is limited by the width, giving 20 x 10 at the box's
    // top-left. In the second call, 10 x 30 is limited by the height.
    EXPECT_EQ(FitRectKeepAspect(Rect(0, 0, 40, 20), Rect(5, 6, 25, 36)), Rect(5, 6, 25, 16));
    EXPECT_EQ(FitRectKeepAspect(Rect(0, 0, 10, 30), Rect(0, 0, 20, 30)), Rect(0, 0, 10, 30));
    const struct {
        int Angle;
        TRect Result;
    } Rotations[] = {{0, {3, 4, 13, 24}}, {90, {0, 0, 20, 10}}, {180, {0, 0, 10, 20}}, {45, {0, 0, 22, 22}}};
    for (const auto& C : Rotations) {
        TRect R = Rect(3, 4, 13, 24);
        RotatedRectBounds(R, C.Angle);
        EXPECT_EQ(R, C.Result) << C.Angle;
    }
    TRect R = Rect(1, 2, 3, 4);
    // The four amounts are added to Left, Top, Right and Bottom in that order: (1 - 1, 2 + 1, 3 +
    // 2, 4 - 2).
    AddToRectSides(R, -1, 1, 2, -2);
    EXPECT_EQ(R, Rect(0, 3, 5, 2));
    int W = 0, H = 0;
    RectSize(Rect(2, 3, 12, 8), W, H);
    EXPECT_EQ(W, 10);
    EXPECT_EQ(H, 5);
    // A shared right or bottom edge still counts as inside, but reaching one pixel past it does
    // not.
    EXPECT_TRUE(RectInsideRect(Rect(1, 1, 5, 5), Rect(0, 0, 5, 5)));
    EXPECT_FALSE(RectInsideRect(Rect(1, 1, 6, 5), Rect(0, 0, 5, 5)));
    EXPECT_EQ(MaxIntOf({3, -2, 7, 1}), 7);
    EXPECT_EQ(MinIntOf({3, -2, 7, 1}), -2);
    EXPECT_EQ(MinRealOf({0.5, -1.25, 2.0}), -1.25);
}

TEST(XcRectangles, RowItemsByGroupAndKey)
{
    std::vector<TXcRowItem> Items = {
        {0, 2, {0, 0, 5, 3}}, {2, 1, {0, 0, 4, 3}}, {0, 1, {0, 0, 3, 3}}, {1, 0, {0, 0, 6, 3}}, {2, 0, {0, 0, 2, 3}},
    };
    // The row is 40 wide from x = 10, and each item keeps its width. Group 0 packs from the left
    // in key order (key 1 at 10, key 2 at 13). Group 1 is centred at 10 + 34 / 2 = 27. Group 2
    // packs to the right edge in key order (44, then 46 ending at 50).
    ArrangeRowItems(Rect(10, 0, 50, 3), Items);
    const int Lefts[] = {13, 46, 10, 27, 44};
    for (size_t I = 0; I < Items.size(); ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(Items[I].Bounds.Left, Lefts[I]);
        EXPECT_EQ(Items[I].Bounds.Width(), I == 0 ? 5 : I == 1 ? 4 : I == 2 ? 3 : I == 3 ? 6 : 2);
    }
}

TEST(XcImageRect, PlacementFlagsAndTheDrawnRectangle)
{
    auto Source = PaintArea(4, 2, clBlue);
    const TRect Target = Rect(10, 10, 30, 20);
    const struct {
        TXcDrawFlags Flags;
        TRect Drawn;
        int Painted;
    } Cases[] = {
        {0, {10, 10, 14, 12}, 8},
        {xdCenter, {18, 14, 22, 16}, 8},
        {xdStretch, {10, 10, 30, 20}, 200},
        {xdStretch | xdWidthDecides, {10, 10, 30, 20}, 200},
        {xdStretch | xdHeightDecides, {10, 10, 30, 20}, 200},
        {xdStretch | xdWidthDecides | xdHeightDecides, {10, 10, 30, 20}, 200},
        // Six columns and six rows of tiles, reaching past the target when not clipped.
        {xdTile, {10, 10, 30, 20}, 24 * 12},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Flags);
        auto B = PaintArea(40, 30);
        TRect Drawn;
        // Drawn reports the rectangle actually covered, which tiling gives as the target even when
        // the tiles reach past it.
        DrawImageRect(B->Canvas(), Target, Source->Canvas(), Rect(0, 0, 4, 2), C.Flags, clNone, nullptr, nullptr,
                      Drawn);
        EXPECT_EQ(Drawn, C.Drawn);
        EXPECT_EQ(CountPixels(B.get(), clBlue), C.Painted);
    }
    // Proportions kept on a square target: the width or the height decides.
    auto B = PaintArea(40, 40);
    TRect Drawn;
    // The width deciding gives 20 wide and 10 high. The height deciding gives 20 high and so 40
    // wide, past the square target.
    DrawImageRect(B->Canvas(), Rect(0, 0, 20, 20), Source->Canvas(), Rect(0, 0, 4, 2), xdStretch | xdWidthDecides,
                  clNone, nullptr, nullptr, Drawn);
    EXPECT_EQ(Drawn, Rect(0, 0, 20, 10));
    DrawImageRect(B->Canvas(), Rect(0, 0, 20, 20), Source->Canvas(), Rect(0, 0, 4, 2), xdStretch | xdHeightDecides,
                  clNone, nullptr, nullptr, Drawn);
    EXPECT_EQ(Drawn, Rect(0, 0, 40, 20));
}

TEST(XcImageRect, EmptyTargetAndZeroHeightTiles)
{
    auto Source = PaintArea(4, 2, clBlue);
    auto B = PaintArea(10, 10);
    TRect Drawn = Rect(1, 1, 2, 2);
    // With a zero-width target, Drawn is reset to an empty rectangle instead of keeping its old
    // value.
    DrawImageRect(B->Canvas(), Rect(5, 5, 5, 9), Source->Canvas(), Rect(0, 0, 4, 2), 0, clNone, nullptr, nullptr,
                  Drawn);
    EXPECT_EQ(Drawn, TRect{});
    // Tiling a source of zero height reports the target as drawn but paints nothing, and does not
    // loop forever.
    DrawImageRect(B->Canvas(), Rect(1, 1, 9, 9), Source->Canvas(), Rect(0, 0, 4, 0), xdTile, clNone, nullptr, nullptr,
                  Drawn);
    EXPECT_EQ(Drawn, Rect(1, 1, 9, 9));
    EXPECT_EQ(CountPixels(B.get(), clWhite), 100);
}

TEST(XcImageRect, TransparencyByColourByMaskAndByBrush)
{
    // 2 x 2 images, red in the top row; the mask is white (transparent) below.
    auto Mask = PaintArea(2, 2, clWhite);
    Mask->Canvas()->SetPixels(0, 0, clBlack);
    Mask->Canvas()->SetPixels(1, 0, clBlack);
    // The mask is only used by the xdMask case.
    Mask->SetMonochrome(true);
    const struct {
        TXcDrawFlags Flags;
        TColor Below;  // the image's bottom row
        TColor Color;
        TColor Bottom;  // what the target shows there
    } Cases[] = {
        {xdMaskByColor, clBlue, clBlue, clLime},
        {xdMask, clBlack, clNone, clLime},
        {xdBrushCopy, clBlue, clYellow, clYellow},
        {0, clBlue, clNone, clBlue},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Flags);
        auto Source = PaintArea(2, 2, C.Below);
        Source->Canvas()->SetPixels(0, 0, clRed);
        Source->Canvas()->SetPixels(1, 0, clRed);
        auto B = PaintArea(4, 4, clLime);
        TRect Drawn;
        DrawImageRect(B->Canvas(), Rect(1, 1, 3, 3), Source->Canvas(), Rect(0, 0, 2, 2), C.Flags, C.Color, nullptr,
                      Mask.get(), Drawn);
        // In every case the top row stays red, and the pixel outside the target stays lime.
        EXPECT_EQ(PixelAt(B.get(), 1, 1), clRed);
        EXPECT_EQ(PixelAt(B.get(), 2, 2), C.Bottom);
        EXPECT_EQ(PixelAt(B.get(), 0, 0), clLime);
    }
}

TEST(XcImageRect, BitmapClippedToTheShiftedTarget)
{
    auto Source = PaintArea(6, 6, clBlue);
    auto B = PaintArea(10, 10);
    // As in the gradient clip test, the shift moves the clip 3 right and 3 down. The overlap (3,
    // 3, 6, 6) is 3 x 3, so 9 pixels are blue.
    DrawBitmapClipped(B->Canvas(), Rect(0, 0, 6, 6), Source.get(), xdClip, 0x00030003, clNone);
    EXPECT_EQ(PixelAt(B.get(), 2, 2), clWhite);
    EXPECT_EQ(PixelAt(B.get(), 3, 3), clBlue);
    EXPECT_EQ(PixelAt(B.get(), 5, 5), clBlue);
    EXPECT_EQ(CountPixels(B.get(), clBlue), 9);
    TRect Drawn;
    // A null bitmap draws nothing and gives an empty Drawn.
    DrawBitmapRect(B->Canvas(), Rect(0, 0, 10, 10), nullptr, 0, clNone, Drawn);
    EXPECT_EQ(Drawn, TRect{});
}

TEST(XcImageRect, WithThePaletteFlagABitmapsPaletteIsSelectedInTheTargetWhileItIsDrawn)
{
    auto Indexed = PaintArea(4, 4, clRed);
    // The conversion to 8 bits happens after painting, so this bitmap has a colour table, unlike
    // TrueColour.
    Indexed->SetPixelFormat(pf8bit);
    auto TrueColour = PaintArea(4, 4, clRed);
    const struct {
        const char* Name;
        TBitmap* Bitmap;
        TXcDrawFlags Flags;
        bool Clipped;
        bool Selected;
    } Cases[] = {
        {"8-bit", Indexed.get(), xdPalette, false, true},
        {"8-bit, clipped", Indexed.get(), xdPalette | xdClip, true, true},
        {"8-bit without the flag", Indexed.get(), 0, false, false},
        {"24-bit, no palette to select", TrueColour.get(), xdPalette, false, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // RecordedTypes runs the drawing on a recording canvas and returns the metafile record
        // types it produced.
        const std::vector<DWORD> Types = RecordedTypes([&](TCanvas* Canvas) {
            TRect Drawn;
            if (C.Clipped)
                DrawBitmapClipped(Canvas, Rect(0, 0, 4, 4), C.Bitmap, C.Flags, 0, clNone);
            else
                DrawBitmapRect(Canvas, Rect(0, 0, 4, 4), C.Bitmap, C.Flags, clNone, Drawn);
        });
        // Each case must really blit the bitmap; only the palette selection differs between cases.
        ASSERT_NE(std::find(Types.begin(), Types.end(), DWORD(EMR_BITBLT)), Types.end());
        EXPECT_EQ(SelectsAPalette(Types), C.Selected);
    }
}

TEST(XcImageRect, WithThePaletteFlagTheLeftOutColourIsThePalettesEntryForIt)
{
    // Red above, fuchsia below; the fuchsia is an entry of the 8-bit bitmap's table.
    auto Indexed = PaintArea(2, 2, clFuchsia);
    Indexed->Canvas()->SetPixels(0, 0, clRed);
    Indexed->Canvas()->SetPixels(1, 0, clRed);
    // The conversion to 8 bits comes after painting, so fuchsia is in the table that the palette
    // lookups below use.
    Indexed->SetPixelFormat(pf8bit);
    auto TrueColour = PaintArea(2, 2, clFuchsia);
    const auto FuchsiaIndex =
        static_cast<TColor>(0x01000000 | GetNearestPaletteIndex(Indexed->Palette(), RGB(255, 0, 255)));
    // A palette-relative colour close to fuchsia but not equal to it; it only matches through the
    // nearest palette entry.
    const auto NearFuchsia = static_cast<TColor>(0x02FE01FE);
    const struct {
        const char* Name;
        TBitmap* Bitmap;
        TXcDrawFlags Flags;
        TColor Color;
        bool Clipped;
        TColor Bottom;
    } Cases[] = {
        {"a palette-relative colour, nearest entry", Indexed.get(), xdMaskByColor | xdPalette, NearFuchsia, false,
         clLime},
        {"the same, clipped", Indexed.get(), xdMaskByColor | xdPalette | xdClip, NearFuchsia, true, clLime},
        {"a plain colour, nearest entry", Indexed.get(), xdMaskByColor | xdPalette, RGB(250, 5, 250), false, clLime},
        {"a palette index", Indexed.get(), xdMaskByColor | xdPalette, FuchsiaIndex, false, clLime},
        {"without the palette flag the colour itself", Indexed.get(), xdMaskByColor, NearFuchsia, false, clFuchsia},
        {"a bitmap without a palette", TrueColour.get(), xdMaskByColor | xdPalette, NearFuchsia, false, clFuchsia},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto B = PaintArea(4, 4, clLime);
        TRect Drawn;
        if (C.Clipped)
            DrawBitmapClipped(B->Canvas(), Rect(1, 1, 3, 3), C.Bitmap, C.Flags, 0, C.Color);
        else
            DrawBitmapRect(B->Canvas(), Rect(1, 1, 3, 3), C.Bitmap, C.Flags, C.Color, Drawn);
        EXPECT_EQ(PixelAt(B.get(), 2, 2), C.Bottom);
        EXPECT_EQ(PixelAt(B.get(), 1, 1), C.Bitmap == Indexed.get() ? clRed : clFuchsia);
    }
}

TEST(XcImageRect, ABitmapWhoseCanvasStandsAtXMinusOneIsNotDrawn)
{
    auto Source = PaintArea(4, 4, clBlue);
    // A pen position of x = -1 on the source canvas makes both routines skip the bitmap, and Drawn
    // comes back empty.
    Source->Canvas()->MoveTo(-1, 2);
    auto B = PaintArea(8, 8);
    TRect Drawn = Rect(1, 1, 2, 2);
    DrawBitmapRect(B->Canvas(), Rect(0, 0, 8, 8), Source.get(), 0, clNone, Drawn);
    DrawBitmapClipped(B->Canvas(), Rect(0, 0, 8, 8), Source.get(), xdClip, 0, clNone);
    EXPECT_EQ(Drawn, TRect{});
    EXPECT_EQ(CountPixels(B.get(), clWhite), 64);
    // Moving the pen back to x = 0 restores normal drawing of the 4 x 4 bitmap at the target's
    // origin.
    Source->Canvas()->MoveTo(0, 2);
    DrawBitmapRect(B->Canvas(), Rect(0, 0, 8, 8), Source.get(), 0, clNone, Drawn);
    EXPECT_EQ(Drawn, Rect(0, 0, 4, 4));
    EXPECT_EQ(CountPixels(B.get(), clBlue), 16);
}

TEST(XcGlyphs, GreyGlyphHasFourLevelsAroundTheAverage)
{
    // Background white at (0, 0); sums 0, 510 and 192: average 234, bias 34.
    auto Source = PaintArea(4, 1, clWhite);
    Source->Canvas()->SetPixels(1, 0, clBlack);
    Source->Canvas()->SetPixels(2, 0, clYellow);
    Source->Canvas()->SetPixels(3, 0, 0x00404040);
    auto Dest = PaintArea(1, 1);
    // The 1 x 1 destination is resized to the 4 x 1 source. Pixel (0, 0) sets the background,
    // which stays white.
    MakeGrayGlyph(Dest.get(), Source.get());
    EXPECT_EQ(PixelAt(Dest.get(), 0, 0), clWhite);
    EXPECT_EQ(PixelAt(Dest.get(), 1, 0), clBlack);
    EXPECT_EQ(PixelAt(Dest.get(), 2, 0), Rgb(clBtnHighlight));
    EXPECT_EQ(PixelAt(Dest.get(), 3, 0), Rgb(clBtnShadow));
}

TEST(XcGlyphs, MaskPairBlackensTheTransparentColour)
{
    auto Source = PaintArea(2, 1, clRed);
    Source->Canvas()->SetPixels(1, 0, clBlue);
    auto Mask = PaintArea(1, 1);
    auto Image = PaintArea(1, 1);
    // Red is the transparent colour. The mask is white where the source is red and black
    // elsewhere, and the image has those red pixels blackened.
    BuildMaskPair(Source.get(), Mask.get(), Image.get(), clRed);
    EXPECT_TRUE(Mask->Monochrome());
    EXPECT_EQ(PixelAt(Mask.get(), 0, 0), clWhite);
    EXPECT_EQ(PixelAt(Mask.get(), 1, 0), clBlack);
    EXPECT_EQ(PixelAt(Image.get(), 0, 0), clBlack);
    EXPECT_EQ(PixelAt(Image.get(), 1, 0), clBlue);
}

TEST(XcGlyphs, DisabledBitmapEmbossesTheBlackPixels)
{
    auto Source = PaintArea(4, 4, clSilver);
    Source->Canvas()->SetPixels(1, 1, clBlack);
    auto Dest = PaintArea(1, 1);
    // The destination takes the source's size. The black pixel becomes shadow at its own place and
    // highlight one step right and down, and the silver is kept.
    DrawDisabledBitmap(Dest.get(), Source.get(), 0, 0);
    EXPECT_EQ(Dest->Width(), 4);
    EXPECT_EQ(PixelAt(Dest.get(), 0, 0), clSilver);
    EXPECT_EQ(PixelAt(Dest.get(), 1, 1), Rgb(clBtnShadow));
    EXPECT_EQ(PixelAt(Dest.get(), 2, 2), Rgb(clBtnHighlight));
    EXPECT_EQ(PixelAt(Dest.get(), 3, 3), clSilver);
}

TEST(XcGlyphs, PatternFillAndsThePattern)
{
    auto Pattern = PaintArea(8, 8, clWhite);
    Pattern->Canvas()->SetPixels(0, 0, clBlack);
    Pattern->Canvas()->SetPixels(1, 0, clRed);
    auto B = PaintArea(8, 8, clYellow);
    // The pattern is ANDed with the target: white keeps the yellow, black gives black, and red AND
    // yellow (red plus green) gives red.
    PatternFillRect(B->Canvas()->Handle(), Rect(0, 0, 8, 8), Pattern.get());
    EXPECT_EQ(PixelAt(B.get(), 0, 0), clBlack);
    EXPECT_EQ(PixelAt(B.get(), 1, 0), clRed);
    EXPECT_EQ(PixelAt(B.get(), 2, 0), clYellow);
}

TEST(XcGlyphs, FillBitmapRectSizesAndFills)
{
    auto B = PaintArea(1, 1);
    // The bitmap is resized to the rectangle's 5 x 2 size, ignoring its offset, and all 10 pixels
    // are filled.
    FillBitmapRect(B.get(), Rect(3, 3, 8, 5), clRed);
    EXPECT_EQ(B->Width(), 5);
    EXPECT_EQ(B->Height(), 2);
    EXPECT_EQ(CountPixels(B.get(), clRed), 10);
}

TEST(XcFontText, RoundTripAndTheSevenFieldRule)
{
    std::unique_ptr<TFont, TObjectDeleter> Font(New<TFont>());
    // The seven fields are name, size, colour, then 0/1 flags for bold, italic, underline and
    // strikeout in that order, and FontToString writes the same form back.
    StringToFont("Arial,12,clRed,1,0,1,0", Font.get());
    EXPECT_EQ(Font->Name(), "Arial");
    EXPECT_EQ(Font->Size(), 12);
    EXPECT_EQ(Font->Color(), clRed);
    EXPECT_EQ(Font->Style(), (TFontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(FontToString(Font.get()), "Arial,12,clRed,1,0,1,0");

    // With only six fields the string is ignored, so the name is still Arial.
    StringToFont("Tahoma,9,clBlue,0,0,0", Font.get());
    EXPECT_EQ(Font->Name(), "Arial");
    // A size that is no number gives 10, a $ colour is read as hex, and the flags 0, 1, 0, 1 give
    // italic and strikeout.
    StringToFont("Tahoma,big,$00102030,0,1,0,1", Font.get());
    EXPECT_EQ(Font->Size(), 10);
    EXPECT_EQ(Font->Color(), 0x00102030);
    EXPECT_EQ(Font->Style(), (TFontStyles{fsItalic, fsStrikeOut}));
    // A flag that is no number throws instead of being defaulted.
    EXPECT_THROW(StringToFont("Arial,8,clRed,x,0,0,0", Font.get()), EConvertError);
}

TEST(XcFontText, MeasuresOnTheScreen)
{
    std::unique_ptr<TFont, TObjectDeleter> Font(New<TFont>());
    Font->SetName("Arial");
    // A negative height asks for a character height of 20 pixels, so the measured text height is
    // at least that.
    Font->SetHeight(-20);
    EXPECT_GE(GetFontTextHeight(Font.get()), 20);
    auto B = PaintArea(2, 2);
    B->Canvas()->Font()->Assign(Font.get());
    EXPECT_EQ(IsCanvasTrueType(B->Canvas()), IsTrueTypeFont(Font.get()));
}
}
