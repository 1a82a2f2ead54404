/*
 * Tests TRaster32, its colour conversions and its notifications through public members only. The
 * conversion tests run alone, while the bitmap tests share a fixture that sets up the raster units
 * once for the suite. TLoggedRaster turns the area, change, resize and handle callbacks into
 * strings, so a test can compare their exact order with a vector. The drawing, sizing, stipple,
 * sampling, wrapping, text, stream and assignment tests each build fresh bitmaps, act on them, and
 * then read pixels back with PixelAt.
 */
#include "Components/raster32/Rast32.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/raster32/Rast32Units.h"
#include "Components/raster32/core/Rast32_Blend.h"
#include "platform/Clipboard.h"
#include "platform/Graphics.h"
#include "platform/Metafile.h"
#include "platform/core/Streams.h"

namespace {

// ColorToColor32 swaps the red and blue bytes and sets alpha to 0xFF, and Color32ToColor undoes
// this; for example 0x00123456 becomes 0xFF563412 and back.
TEST(ColorConversion, SwapsRedAndBlueAndMakesThePixelOpaque)
{
    const struct {
        TColor Color;
        TColor32 Pixel;
    } Cases[] = {
        {0x000000FF, 0xFFFF0000},
        {0x00FF0000, 0xFF0000FF},
        {0x00123456, 0xFF563412},
        {0x00000000, 0xFF000000},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Color);
        EXPECT_EQ(ColorToColor32(C.Color), C.Pixel);
        EXPECT_EQ(Color32ToColor(C.Pixel), C.Color);
    }
    // The alpha byte is dropped: 0x12345678 has alpha 0x12, and its remaining bytes 34, 56, 78
    // come back in the order 78, 56, 34.
    EXPECT_EQ(Color32ToColor(0x12345678), 0x00785634);
}

TEST(ColorConversion, ResolvesSystemColoursFirst)
{
    for (TColor System : {clBtnFace, clWindowText, clHighlight}) {
        SCOPED_TRACE(System);
        // System colours such as clBtnFace are not plain RGB values, so the expected pixel is
        // built from ColorToRGB's answer rather than from the constant itself.
        const uint32_t Rgb = static_cast<uint32_t>(ColorToRGB(System));
        // Low byte (red) moves to bits 16-23, green stays, the byte at bits 16-23 (blue) moves to
        // the low byte, and alpha is forced to 0xFF.
        const TColor32 Expected = 0xFF000000 | ((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF);
        EXPECT_EQ(ColorToColor32(System), Expected);
    }
}

// ---- the bitmap ----

TColor32 PixelOf(const TRaster32& B, int X, int Y)
{
    // Reads through a const reference, so pixel checks cannot change the bitmap.
    return B.PixelAt(X, Y);
}

std::string AreaText(const TRect& R)
{
    // The output matches the "area L,T,R,B" strings in the expected event lists.
    return "area " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
           std::to_string(R.Bottom);
}

using TRasterPtr = std::unique_ptr<TRaster32, TObjectDeleter>;

// A bitmap whose area and change reports land in Events, in order.
struct TLoggedRaster {
    TRasterPtr Bitmap{New<TRaster32>()};
    std::vector<std::string> Events;

    // SetSize runs before the handlers are hooked, so the construction itself is never logged. The
    // lambdas capture this, so an instance must stay where it was built; the tests only use it as
    // a local.
    TLoggedRaster(int W, int H)
    {
        Bitmap->SetSize(W, H);
        Bitmap->OnAreaChanged = [this](TObject*, const TRect& Area, uint32_t Info) {
            // Every area report these tests provoke is expected to carry AREAINFO_RECT.
            EXPECT_EQ(Info, AREAINFO_RECT);
            Events.push_back(AreaText(Area));
        };
        Bitmap->OnChange = [this](TObject*) { Events.push_back("change"); };
        Bitmap->OnResize = [this](TObject*) { Events.push_back("resize"); };
        Bitmap->OnHandleChanged = [this](TObject*) { Events.push_back("handle"); };
    }
};

class Raster32 : public testing::Test {
protected:
    // Runs once before the first test of the suite, ahead of any raster that is created.
    static void SetUpTestSuite() { InitializeRast32Units(); }
};

// Each case runs twice, once bare and once between BeginUpdate and EndUpdate. Inside an update
// nothing may be reported, yet the pixels must still change.
TEST_F(Raster32, DrawingOperationsDrawAndReportTheirAreasOutsideAnUpdateAndNothingInside)
{
    constexpr TColor32 C = 0xFF123456;
    const TRect Clip{2, 1, 6, 5};
    // Cases where Clipped is true set Clip {2,1,6,5} before drawing. "Clear clipped" fills only
    // the clip but reports it and then the whole bitmap. "FillRect crossed" has Left > Right, so
    // it paints nothing but still reports its area as given. "HorzLineClipped outside" neither
    // paints nor reports.
    const struct {
        const char* Name;
        bool Clipped;
        std::function<void(TRaster32&)> Draw;
        // Rectangles whose pixels must become C; every other pixel must stay 0.
        std::vector<TRect> Drawn;
        // The reports expected outside an update; inside one the list must be empty.
        std::vector<std::string> Events;
    } Cases[] = {
        {"Clear", false, [](TRaster32& B) { B.Clear(C); }, {{0, 0, 8, 6}}, {"area 0,0,8,6", "change"}},
        {"Clear clipped",
         true,
         [](TRaster32& B) { B.Clear(C); },
         {Clip},
         {"area 2,1,6,5", "change", "area 0,0,8,6", "change"}},
        {"FillRect",
         false,
         [](TRaster32& B) { B.FillRect(1, 1, 3, 2, C); },
         {{1, 1, 3, 2}},
         {"area 1,1,3,2", "change"}},
        {"FillRect crossed", false, [](TRaster32& B) { B.FillRect(3, 1, 1, 2, C); }, {}, {"area 3,1,1,2", "change"}},
        {"FillRectClipped",
         false,
         [](TRaster32& B) { B.FillRectClipped(1, 1, 3, 2, C); },
         {{1, 1, 3, 2}},
         {"area 1,1,3,2", "change", "area 1,1,3,2", "change"}},
        {"FillRectClipped clipped",
         true,
         [](TRaster32& B) {
             // The rectangle {0,0,3,3} cut by the clip {2,1,6,5} leaves {2,1,3,3}, and that area
             // is reported twice, as in the unclipped FillRectClipped case.
             B.FillRectClippedRect(TRect{0, 0, 3, 3}, C);
         },
         {{2, 1, 3, 3}},
         {"area 2,1,3,3", "change", "area 2,1,3,3", "change"}},
        {"FillRectClipped outside",
         true,
         [](TRaster32& B) { B.FillRectClipped(7, 0, 8, 1, C); },
         {},
         {"area 7,0,8,1", "change"}},
        {"HorzLineClipped",
         false,
         [](TRaster32& B) { B.HorzLineClipped(4, 2, 1, C); },
         {{1, 2, 5, 3}},
         {"area 1,2,5,3", "change"}},
        {"HorzLineClipped clipped",
         true,
         [](TRaster32& B) { B.HorzLineClipped(0, 2, 9, C); },
         {{2, 2, 6, 3}},
         {"area 2,2,6,3", "change"}},
        {"HorzLineClipped outside", true, [](TRaster32& B) { B.HorzLineClipped(0, 0, 9, C); }, {}, {}},
        {"VertLineClipped",
         false,
         [](TRaster32& B) { B.VertLineClipped(2, 1, 3, C); },
         {{2, 1, 3, 4}},
         {"area 2,1,3,4", "change"}},
        {"VertLineClipped clipped",
         true,
         [](TRaster32& B) { B.VertLineClipped(3, 9, 0, C); },
         {{3, 1, 4, 5}},
         {"area 3,1,4,5", "change"}},
        {"FrameRectClipped",
         false,
         [](TRaster32& B) { B.FrameRectClipped(1, 1, 4, 4, C); },
         {{1, 1, 4, 2}, {1, 3, 4, 4}, {1, 2, 2, 3}, {3, 2, 4, 3}},
         {"area 1,1,4,2", "change", "area 1,3,4,4", "change", "area 1,2,2,3", "change", "area 3,2,4,3", "change"}},
        {"FrameRectClipped 2x2",
         false,
         [](TRaster32& B) {
             // In a 2x2 frame the top and bottom rows already cover all four pixels, so only two
             // areas are reported and there are no side columns.
             B.FrameRectClippedRect(TRect{0, 0, 2, 2}, C);
         },
         {{0, 0, 2, 2}},
         {"area 0,0,2,1", "change", "area 0,1,2,2", "change"}},
        {"FrameRectClipped clipped",
         true,
         [](TRaster32& B) { B.FrameRectClipped(0, 0, 4, 4, C); },
         {{2, 3, 4, 4}, {3, 1, 4, 3}},
         {"area 2,3,4,4", "change", "area 3,1,4,3", "change"}},
        {"HorzLineStippled",
         false,
         [](TRaster32& B) { B.HorzLineStippled(4, 0, 1); },
         {{1, 0, 5, 1}},
         {"area 1,0,5,1", "change"}},
        {"HorzLineStippled clipped",
         true,
         [](TRaster32& B) { B.HorzLineStippled(7, 2, 0); },
         {{2, 2, 6, 3}},
         {"area 2,2,6,3", "change"}},
        {"VertLineStippled clipped",
         true,
         [](TRaster32& B) { B.VertLineStippled(5, 0, 7); },
         {{5, 1, 6, 5}},
         {"area 5,1,6,5", "change"}},
        {"FrameRectStippled pixel",
         false,
         [](TRaster32& B) { B.FrameRectStippled(7, 5, 8, 6); },
         {{7, 5, 8, 6}},
         {"area 7,5,8,6", "change"}},
    };
    for (bool InUpdate : {false, true})
        for (const auto& Case : Cases) {
            SCOPED_TRACE(std::string(Case.Name) + (InUpdate ? " in an update" : ""));
            // A fresh 8x6 bitmap each pass keeps pixels and events from one case out of the next.
            TLoggedRaster L(8, 6);
            if (Case.Clipped)
                L.Bitmap->SetClipRect(Clip);
            // A one-colour stipple makes the stippled operations paint solid C, so the same pixel
            // check serves every case.
            L.Bitmap->SetStipple({C});
            if (InUpdate)
                L.Bitmap->BeginUpdate();
            // Drops whatever the clip, stipple or update setup reported, so only the drawing and
            // EndUpdate are compared.
            L.Events.clear();
            Case.Draw(*L.Bitmap);
            if (InUpdate)
                L.Bitmap->EndUpdate();
            EXPECT_EQ(L.Events, InUpdate ? std::vector<std::string>{} : Case.Events);
            for (int Y = 0; Y < 6; ++Y)
                for (int X = 0; X < 8; ++X) {
                    bool Inside = false;
                    for (const TRect& R : Case.Drawn)
                        Inside = Inside || (X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom);
                    // Pixels never drawn must read 0, because a newly sized bitmap starts zeroed,
                    // as SizeChanges… checks.
                    EXPECT_EQ(PixelOf(*L.Bitmap, X, Y), Inside ? C : 0u) << X << "," << Y;
                }
        }
}

// EndUpdate without a matching BeginUpdate raises EAssertionFailed carrying its text, path and
// line, and the counter is left at 0 rather than going negative.
TEST_F(Raster32, UnpairedEndUpdateFailsItsAssertionAndTheCounterStaysZero)
{
    TRasterPtr B(New<TRaster32>());
    try {
        B->EndUpdate();
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Text(), "Unpaired TThreadPersistent.EndUpdate");
        EXPECT_EQ(E.Path(), "Rast32");
        EXPECT_EQ(E.Line(), 1506);
    }
    EXPECT_EQ(B->UpdateCount(), 0);
}

TEST_F(Raster32, SizeChangesRecreateTheSectionAndResetTheClipRectangle)
{
    TLoggedRaster L(0, 0);
    // A negative width becomes 0 while the height of 10 is kept; a bitmap with any zero side is
    // Empty, has no section, and Clear on it reports nothing.
    L.Bitmap->SetSize(-5, 10);
    EXPECT_EQ(L.Bitmap->Width(), 0);
    EXPECT_EQ(L.Bitmap->Height(), 10);
    EXPECT_TRUE(L.Bitmap->Empty());
    EXPECT_EQ(L.Bitmap->BitmapHandle(), nullptr);
    L.Events.clear();
    L.Bitmap->Clear(0xFFFFFFFF);
    EXPECT_TRUE(L.Events.empty());

    // SetSize returns true only when the size changes. The reports come in the order handle, whole
    // area, change, resize, and repeating the same size returns false.
    EXPECT_TRUE(L.Bitmap->SetSize(100, 50));
    EXPECT_EQ(L.Events, (std::vector<std::string>{"handle", "area 0,0,100,50", "change", "resize"}));
    EXPECT_FALSE(L.Bitmap->SetSize(100, 50));
    ASSERT_NE(L.Bitmap->Handle(), nullptr);
    // The new section's pixels all start at 0.
    for (int I = 0; I < 100 * 50; ++I)
        ASSERT_EQ(L.Bitmap->Bits()[I], 0u);
    // A resize resets the clip to the whole bitmap, which does not count as Clipping.
    EXPECT_EQ(L.Bitmap->ClipRect(), (TRect{0, 0, 100, 50}));
    EXPECT_FALSE(L.Bitmap->Clipping());
    L.Events.clear();
    // The clip is intersected with the bounds, so {-10,-10,40,200} becomes {0,0,40,50}. The fixed
    // forms shift it by 16 and 8 bits, and setting the clip reports nothing.
    L.Bitmap->SetClipRect(TRect{-10, -10, 40, 200});
    EXPECT_EQ(L.Bitmap->ClipRect(), (TRect{0, 0, 40, 50}));
    EXPECT_EQ(L.Bitmap->FixedClipRect(), (TRect{0, 0, 40 << 16, 50 << 16}));
    EXPECT_EQ(L.Bitmap->Fixed8ClipRect(), (TRect{0, 0, 40 << 8, 50 << 8}));
    EXPECT_TRUE(L.Bitmap->Clipping());
    EXPECT_TRUE(L.Events.empty());
    L.Bitmap->SetSize(50, 50);
    L.Bitmap->SetClipRect(TRect{60, 0, 70, 10});
    // A clip wholly outside the 50x50 bitmap collapses to {0,0,0,0}, not to an empty rectangle at
    // x 60.
    EXPECT_EQ(L.Bitmap->ClipRect(), (TRect{0, 0, 0, 0}));
}

TEST_F(Raster32, ASizeThatCannotBeAllocatedRaisesAndLeavesTheBitmapEmpty)
{
    TLoggedRaster L(10, 10);
    L.Events.clear();
    try {
        // At 4 bytes a pixel this asks for about 40 billion bytes, so the section cannot be made.
        L.Bitmap->SetSize(100000, 100000);
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), "Can't allocate the DIB handle");
    }
    EXPECT_TRUE(L.Bitmap->Empty());
    EXPECT_EQ(L.Bitmap->Width(), 0);
    EXPECT_EQ(L.Bitmap->Height(), 0);
    EXPECT_EQ(L.Bitmap->BitmapHandle(), nullptr);
    EXPECT_EQ(L.Bitmap->Handle(), nullptr);
    EXPECT_EQ(L.Bitmap->Bits(), nullptr);
    // Only the loss of the handle is reported: no area, change or resize.
    EXPECT_EQ(L.Events, std::vector<std::string>{"handle"});
    // Nothing is left to draw on: the clipped operations must find no pixel.
    ASSERT_EQ(L.Bitmap->ClipRect(), (TRect{0, 0, 0, 0}));
    EXPECT_FALSE(L.Bitmap->Clipping());
    L.Bitmap->FillRectClipped(0, 0, 5, 5, 0xFFFFFFFF);
    L.Bitmap->HorzLineClipped(0, 1, 5, 0xFFFFFFFF);
    L.Bitmap->FrameRectClipped(0, 0, 5, 5, 0xFFFFFFFF);
    // With no pixels, the clipped read falls back to OuterColor.
    EXPECT_EQ(L.Bitmap->PixelAtClipped(1, 1), L.Bitmap->OuterColor());
}

// The frame's colours run clockwise from the top-left corner. Pixels cut by the clip still use up
// their step, so the pixel at position K keeps pattern colour K mod the pattern length.
TEST_F(Raster32, StippledFrameRunsClockwiseAndKeepsItsPhaseWhenClipped)
{
    // A 4x3 frame has 2 x (4 + 3) - 4 = 10 border pixels, listed clockwise: top row left to right,
    // right column down, bottom row right to left, left column up.
    const std::vector<std::pair<int, int>> Order = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1},
                                                    {3, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    TArrayOfColor32 Distinct;
    for (uint32_t I = 0; I < 10; ++I)
        Distinct.push_back(0xFF000000 | (I + 1) * 0x10);
    constexpr TColor32 C = 0xFF00FF00;
    const struct {
        const char* Name;
        TArrayOfColor32 Pattern;
        int ClipLeft;
    } Cases[] = {{"ten colours", Distinct, 0},
                 {"ten colours, left clipped", Distinct, 1},
                 {"black and C", {0xFF000000, C}, 0},
                 {"black and C, left clipped", {0xFF000000, C}, 1}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TRasterPtr B(New<TRaster32>());
        B->SetSize(4, 3);
        B->SetClipRect(TRect{Case.ClipLeft, 0, 4, 3});
        B->SetStipple(Case.Pattern);
        B->FrameRectStippled(0, 0, 4, 3);
        for (size_t K = 0; K < Order.size(); ++K) {
            const auto [X, Y] = Order[K];
            // With two colours and a left clip of 1, (3,2) at K = 5 gets Pattern[1] = C, while
            // (0,0), (0,2) and (0,1) at K = 0, 8 and 9 stay 0.
            const TColor32 Expected = X < Case.ClipLeft ? 0 : Case.Pattern[K % Case.Pattern.size()];
            EXPECT_EQ(PixelOf(*B, X, Y), Expected) << X << "," << Y;
        }
        // The frame never touches the two inner pixels.
        EXPECT_EQ(PixelOf(*B, 1, 1), 0u);
        EXPECT_EQ(PixelOf(*B, 2, 1), 0u);
    }
}

// Through a clip of zero width or height, stippled lines paint and report nothing. The counter
// still moves by the full unclipped length, wrapped by the five-colour pattern.
TEST_F(Raster32, StippledLinesDrawNothingThroughAnEmptyClipRectangleAndKeepTheirPhase)
{
    // A clip of zero width or height at the right or bottom edge once let the clamped ends land
    // one pixel past a row (the next row's first pixel) or past the bitmap.
    const struct {
        const char* Name;
        TRect Clip;
        std::function<void(TRaster32&)> Draw;
        // The pixels the line would cover unclipped, with both ends included: a row from 0 to 7
        // has 8, and the 8x6 frame has 24.
        float Length;
    } Cases[] = {
        {"row, zero width at the right edge", {8, 0, 10, 6}, [](TRaster32& B) { B.HorzLineStippled(0, 2, 7); }, 8},
        {"row, zero width inside", {4, 0, 4, 6}, [](TRaster32& B) { B.HorzLineStippled(7, 2, 0); }, 8},
        {"column, zero height at the bottom", {0, 6, 8, 9}, [](TRaster32& B) { B.VertLineStippled(2, 0, 5); }, 6},
        {"column, zero height inside", {0, 3, 8, 3}, [](TRaster32& B) { B.VertLineStippled(2, 5, 0); }, 6},
        {"frame, zero width inside", {4, 0, 4, 6}, [](TRaster32& B) { B.FrameRectStippled(0, 0, 8, 6); }, 24},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TLoggedRaster L(8, 6);
        L.Bitmap->SetClipRect(Case.Clip);
        L.Bitmap->SetStipple({0xFF000000, 0xFF00FF00, 0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF});
        L.Events.clear();
        Case.Draw(*L.Bitmap);
        for (int Y = 0; Y < 6; ++Y)
            for (int X = 0; X < 8; ++X)
                EXPECT_EQ(PixelOf(*L.Bitmap, X, Y), 0u) << X << "," << Y;
        EXPECT_TRUE(L.Events.empty());
        // For example 8 mod 5 = 3, 6 mod 5 = 1 and 24 mod 5 = 4.
        EXPECT_FLOAT_EQ(L.Bitmap->StippleCounter(), std::fmod(Case.Length, 5.0f));
    }
}

TEST_F(Raster32, NextStippleColorStaysInsideThePattern)
{
    constexpr TColor32 A = 0xFF0000FF;
    constexpr TColor32 Bc = 0xFFFF0000;
    TRasterPtr B(New<TRaster32>());
    // With no pattern set, the colour is opaque black and the counter does not move.
    EXPECT_EQ(B->NextStippleColor(), 0xFF000000u);
    EXPECT_EQ(B->StippleCounter(), 0.0f);

    B->SetStipple({A, Bc});
    B->SetStippleCounter(-1e-9f);  // lands on the pattern's length once wrapped
    // So the colour taken is the first one, A, and one step of 1 leaves the counter at 1.
    EXPECT_EQ(B->NextStippleColor(), A);
    EXPECT_EQ(B->StippleCounter(), 1.0f);

    B->SetStipple({A, Bc});
    // With a step of 0.5 the counter visits 0, 0.5 and 1.0, giving A, then an even mix, then Bc,
    // and it ends at 1.5.
    B->SetStippleStep(0.5f);
    EXPECT_EQ(B->NextStippleColor(), A);
    // A fraction of 0.5 becomes weight 127 of 255, truncated rather than rounded.
    EXPECT_EQ(B->NextStippleColor(), CombinePixels(A, Bc, 127));
    EXPECT_EQ(B->NextStippleColor(), Bc);
    B->AdvanceStipple(3);  // 1.5 + 3 x 0.5, wrapped
    EXPECT_EQ(B->StippleCounter(), 1.0f);

    // Counters too large for single steps to fold, or not numbers at all, start the pattern over
    // or land inside it; none may stall the drawing or pick a colour outside the pattern.
    for (float Counter :
         {3e9f, -3e9f, 1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(Counter);
        B->SetStippleStep(1.0f);
        B->SetStippleCounter(Counter);
        // Whatever the starting counter, one call gives a pattern colour and leaves the counter in
        // [1, 3), which is a wrapped position in [0, 2) plus the step of 1.
        const TColor32 C = B->NextStippleColor();
        EXPECT_TRUE(C == A || C == Bc);
        EXPECT_GE(B->StippleCounter(), 1.0f);
        EXPECT_LT(B->StippleCounter(), 3.0f);
    }
    B->SetStippleCounter(0);
    // A step of 1e9 is a whole multiple of the pattern length 2, so each call falls back on
    // position 0 and returns A.
    B->SetStippleStep(1e9f);
    for (int I = 0; I < 3; ++I)
        EXPECT_EQ(B->NextStippleColor(), A);  // every step a whole number of patterns
}

// SampleFixed8Safe takes 8-bit fixed coordinates, where 256 is one pixel. Positions up to
// (Width-1) x 256 and (Height-1) x 256 read the image, and one fraction further, or below zero,
// gives OuterColor.
TEST_F(Raster32, SafeSamplingAnswersTheEdgePixelsAndOuterColorBeyond)
{
    TRasterPtr B(New<TRaster32>());
    B->SetSize(4, 3);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 4; ++X)
            B->SetPixelAt(X, Y, 0xFF000000 | static_cast<TColor32>(Y * 16 + X));
    B->SetOuterColor(0x12345678);
    // For example x = 3 x 256 is the last column exactly, while 3 x 256 + 1 already lies past it;
    // the interior point (256,256) must match the unchecked SampleFixed8.
    const struct {
        int32_t X, Y;
        TColor32 Expected;
    } Cases[] = {
        {3 * 256, 0, B->PixelAt(3, 0)},
        {3 * 256, 256, B->PixelAt(3, 1)},
        {3 * 256 + 1, 0, 0x12345678},
        {256, 2 * 256, B->PixelAt(1, 2)},
        {256, 2 * 256 + 1, 0x12345678},
        {-1, 0, 0x12345678},
        {0, -1, 0x12345678},
        {256, 256, B->SampleFixed8(256, 256)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.X) + "," + std::to_string(C.Y));
        EXPECT_EQ(B->SampleFixed8Safe(C.X, C.Y), C.Expected);
    }
    // The 16-bit fixed form reaches the same last column at 3 << 16.
    EXPECT_EQ(B->SampleFixed16Safe(3 << 16, 0), B->PixelAt(3, 0));
    // The mix weighs the left and upper pixels with the gamma table, without a rounding term.
    B->SetPixelAt(0, 0, 0xFF0000FF);
    B->SetPixelAt(1, 0, 0xFF000000);
    // Both rows are set alike, so the vertical weight cannot change blue; at x = 128 the blue
    // result is 255 x GammaTable[127] >> 8.
    B->SetPixelAt(0, 1, 0xFF0000FF);
    B->SetPixelAt(1, 1, 0xFF000000);
    EXPECT_EQ(B->SampleFixed8(128, 0) & 0xFF, (255u * GammaTable[127]) >> 8);
}

// PixelWrapped folds a coordinate into the clip rectangle by the wrap mode, and an empty clip
// answers OuterColor. With the clip x range [1,3): clamp takes -5 to 1, repeat takes 3 to 1, and
// mirror takes 3 to 2. Mirroring y = 4 in [0,3) gives 1, so (0,4) reads pixel (1,1), which is
// 0xFF000011.
TEST_F(Raster32, WrappedReadsFoldIntoTheClipRectangleAndAnswerOuterColorWhenItIsEmpty)
{
    TRasterPtr B(New<TRaster32>());
    B->SetSize(4, 3);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 4; ++X)
            B->SetPixelAt(X, Y, 0xFF000000 | static_cast<TColor32>(Y * 16 + X));
    B->SetOuterColor(0x12345678);
    const TColor32 Outer = 0x12345678;
    const struct {
        TWrapMode Mode;
        TRect Clip;
        int X, Y;
        TColor32 Expected;
    } Cases[] = {
        {wmClamp, {1, 0, 3, 3}, -5, 1, 0xFF000011},
        {wmRepeat, {1, 0, 3, 3}, 3, 1, 0xFF000011},
        {wmMirror, {1, 0, 3, 3}, 3, 1, 0xFF000012},
        {wmMirror, {1, 0, 3, 3}, 0, 4, 0xFF000011},
        // A clip of no width, no height or nothing at all holds no pixel to fold into.
        {wmClamp, {2, 1, 2, 3}, 2, 1, Outer},
        {wmRepeat, {2, 1, 2, 3}, 5, 2, Outer},
        {wmMirror, {2, 1, 2, 3}, -1, 0, Outer},
        {wmClamp, {0, 2, 4, 2}, 1, 2, Outer},
        {wmRepeat, {0, 2, 4, 2}, 1, 2, Outer},
        {wmClamp, {0, 0, 0, 0}, 1, 1, Outer},
        {wmMirror, {0, 0, 0, 0}, 0, 0, Outer},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Mode) + " in " + AreaText(C.Clip) + " at " + std::to_string(C.X) + "," +
                     std::to_string(C.Y));
        B->SetWrapMode(C.Mode);
        B->SetClipRect(C.Clip);
        EXPECT_EQ(B->PixelWrapped(C.X, C.Y), C.Expected);
        // On whole coordinates the sampler takes the folded pixel unmixed.
        EXPECT_EQ(B->SampleFixed16Wrapped(C.X * 65536, C.Y * 65536), C.Expected);
    }
}

// TextExtent must equal GDI's own measure with the same font in a plain memory DC, even on a
// bitmap that was never sized.
TEST_F(Raster32, TextIsMeasuredWithTheFontAndDrawnInsideTheClipRectangle)
{
    TRasterPtr B(New<TRaster32>());
    B->Font()->SetHeight(-13);
    const std::string Text = "Channel 512";
    HDC Plain = CreateCompatibleDC(nullptr);
    const HGDIOBJ Old = SelectObject(Plain, B->Font()->Handle());
    SIZE Measured{};
    GetTextExtentPoint32A(Plain, Text.data(), static_cast<int>(Text.size()), &Measured);
    SelectObject(Plain, Old);
    DeleteDC(Plain);
    EXPECT_EQ(B->TextExtent(Text), (TSize{Measured.cx, Measured.cy}));

    TLoggedRaster L(120, 40);
    L.Bitmap->Font()->SetHeight(-13);
    L.Bitmap->Font()->SetColor(clWhite);
    EXPECT_EQ(L.Bitmap->TextExtent(Text), (TSize{Measured.cx, Measured.cy}));
    EXPECT_EQ(L.Bitmap->TextWidth(Text), Measured.cx);
    EXPECT_EQ(L.Bitmap->TextHeight(Text), Measured.cy);
    L.Bitmap->Clear(0xFF102030);
    L.Bitmap->SetClipRect(TRect{10, 5, 30, 15});
    L.Events.clear();
    L.Bitmap->TextOut(2, 2, Text);
    // The reported area is the text box from (2,2), grown by one pixel to the right and bottom and
    // not cut by the clip.
    EXPECT_EQ(L.Events,
              (std::vector<std::string>{AreaText(TRect{2, 2, 2 + Measured.cx + 1, 2 + Measured.cy + 1}), "change"}));
    for (int Y = 0; Y < 40; ++Y)
        for (int X = 0; X < 120; ++X) {
            // Only pixels outside the clip are checked; inside it the glyphs may or may not land.
            if (X < 10 || X >= 30 || Y < 5 || Y >= 15) {
                ASSERT_EQ(PixelOf(*L.Bitmap, X, Y), 0xFF102030u) << X << "," << Y;
            }
        }
}

// WritePixelData writes the width and height as 4-byte little-endian integers, then the pixels as
// they lie in memory. HasPixelData says whether there is anything to write, compared against a
// given graphic.
TEST_F(Raster32, DataHoldsSizeAndPixelsAsInMemory)
{
    TRasterPtr B(New<TRaster32>());
    std::unique_ptr<TMemoryStream, TObjectDeleter> S(New<TMemoryStream>());
    EXPECT_FALSE(B->HasPixelData(nullptr));
    B->SetSize(2, 1);
    B->SetPixelAt(0, 0, 0x11223344);
    B->SetPixelAt(1, 0, 0xAABBCCDD);
    EXPECT_TRUE(B->HasPixelData(nullptr));
    B->WritePixelData(S.get());
    // 2 and 1 as little-endian ints, then 0x11223344 stored as 44 33 22 11 and 0xAABBCCDD as DD CC
    // BB AA.
    const std::vector<uint8_t> Golden = {2, 0, 0, 0, 1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA};
    EXPECT_EQ(std::vector<uint8_t>(S->Memory(), S->Memory() + S->Size()), Golden);

    TLoggedRaster L(0, 0);
    S->SetPosition(0);
    L.Events.clear();
    L.Bitmap->ReadPixelData(S.get());
    EXPECT_EQ(L.Bitmap->Width(), 2);
    EXPECT_EQ(L.Bitmap->Height(), 1);
    EXPECT_EQ(PixelOf(*L.Bitmap, 0, 0), 0x11223344u);
    EXPECT_EQ(PixelOf(*L.Bitmap, 1, 0), 0xAABBCCDDu);
    EXPECT_EQ(L.Events.back(), "change");
    EXPECT_TRUE(B->SameImage(L.Bitmap.get()));
    // Against an identical image there is nothing to write.
    EXPECT_FALSE(L.Bitmap->HasPixelData(B.get()));
    L.Bitmap->SetPixelAt(0, 0, 0);
    EXPECT_FALSE(B->SameImage(L.Bitmap.get()));
    EXPECT_TRUE(L.Bitmap->HasPixelData(B.get()));
    std::unique_ptr<TBitmap, TObjectDeleter> NotRaster(New<TBitmap>());
    // A graphic that is not a TRaster32 always counts as different.
    EXPECT_TRUE(L.Bitmap->HasPixelData(NotRaster.get()));
    TRasterPtr Empty(New<TRaster32>());
    EXPECT_FALSE(B->SameImage(Empty.get()));
    // Two empty rasters are the same image, while an empty and a sized one are not.
    EXPECT_TRUE(Empty->SameImage(TRasterPtr(New<TRaster32>()).get()));
}

TEST_F(Raster32, BrokenDataRaisesAndLeavesTheBitmap)
{
    const struct {
        const char* Name;
        // The headers read as width and height: -1 and -2 for the negative cases, 65536 x 65536
        // for "beyond 32 bits", and 0x7FFFFFFF each for the last case; "fewer pixels" announces
        // 2x1 but supplies only 4 bytes of pixels.
        std::vector<uint8_t> Bytes;
    } Cases[] = {
        {"short header", {2, 0, 0, 0}},
        {"negative width", {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}},
        {"negative height", {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"fewer pixels than announced", {2, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4}},
        {"size beyond 32 bits", {0, 0, 1, 0, 0, 0, 1, 0}},
        {"size beyond 64 bits in bytes", {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TLoggedRaster L(3, 2);
        L.Bitmap->Clear(0xFF445566);
        std::unique_ptr<TMemoryStream, TObjectDeleter> S(New<TMemoryStream>());
        S->WriteBuffer(Case.Bytes.data(), static_cast<int32_t>(Case.Bytes.size()));
        S->SetPosition(0);
        L.Events.clear();
        EXPECT_THROW(L.Bitmap->ReadPixelData(S.get()), EReadError);
        EXPECT_EQ(L.Bitmap->Width(), 3);
        EXPECT_EQ(L.Bitmap->Height(), 2);
        EXPECT_EQ(PixelOf(*L.Bitmap, 2, 1), 0xFF445566u);
        // The failed read keeps the size and pixels, yet still reports the whole area and one
        // change.
        EXPECT_EQ(L.Events, (std::vector<std::string>{"area 0,0,3,2", "change"}));
    }
}

// A 3x2 TBitmap filled with TColor 0x00336699, with its bottom-left pixel magenta; in the raster
// the fill reads 0xFF996633.
std::unique_ptr<TBitmap, TObjectDeleter> ColouredBitmap(TPixelFormat Format)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Bmp(New<TBitmap>());
    Bmp->SetPixelFormat(Format);
    Bmp->SetSize(3, 2);
    Bmp->Canvas()->Brush()->SetColor(static_cast<TColor>(0x00336699));
    Bmp->Canvas()->FillRect(TRect{0, 0, 3, 2});
    Bmp->Canvas()->SetPixels(0, 1, static_cast<TColor>(0x00FF00FF));
    return Bmp;
}

TEST_F(Raster32, AssignTakesBitmapsWithOpaqueOrTransparentPixels)
{
    auto Bmp = ColouredBitmap(pf24bit);
    Bmp->Canvas()->Font()->SetName("Arial");
    TLoggedRaster L(0, 0);
    L.Events.clear();
    L.Bitmap->Assign(Bmp.get());
    // The new size is announced at once; the change once, after the update.
    EXPECT_EQ(L.Events, (std::vector<std::string>{"handle", "resize", "area 0,0,3,2", "change"}));
    // Assign also takes the canvas font of the source bitmap.
    EXPECT_EQ(L.Bitmap->Font()->Name(), "Arial");
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 3; ++X)
            EXPECT_EQ(PixelOf(*L.Bitmap, X, Y), X == 0 && Y == 1 ? 0xFFFF00FFu : 0xFF996633u) << X << "," << Y;

    Bmp->SetTransparent(true);  // the bottom-left pixel's colour is the key
    L.Bitmap->Assign(Bmp.get());
    // Pixels with the key colour keep their RGB but get alpha 0, while the rest stay opaque.
    EXPECT_EQ(PixelOf(*L.Bitmap, 0, 1), 0x00FF00FFu);
    EXPECT_EQ(PixelOf(*L.Bitmap, 1, 1), 0xFF996633u);

    // Assigning null leaves the raster empty.
    L.Bitmap->Assign(nullptr);
    EXPECT_TRUE(L.Bitmap->Empty());

    // An empty bitmap still hands over its canvas font.
    std::unique_ptr<TBitmap, TObjectDeleter> EmptyBmp(New<TBitmap>());
    EmptyBmp->Canvas()->Font()->SetName("Courier New");
    L.Bitmap->Assign(EmptyBmp.get());
    EXPECT_TRUE(L.Bitmap->Empty());
    EXPECT_EQ(L.Bitmap->Font()->Name(), "Courier New");
}

HICON HalfTransparentIcon()
{
    // Colour: the right half red; mask: the left half lets the background through.
    std::vector<uint32_t> Colour(16 * 16);
    // Each 1-bit mask row is stored in 2 bytes, so row Y starts at byte Y x 2.
    std::vector<uint8_t> Mask(16 * 2 * 16 / 8 * 2 / 2);
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 16; ++X)
            Colour[static_cast<size_t>(Y * 16 + X)] = X < 8 ? 0 : 0x00FF0000;
    for (int Y = 0; Y < 16; ++Y)
        Mask[static_cast<size_t>(Y * 2)] = 0xFF;
    ICONINFO Info{};
    Info.fIcon = TRUE;
    Info.hbmMask = CreateBitmap(16, 16, 1, 1, Mask.data());
    // Read as 32-bit BGRA, 0x00FF0000 puts 0xFF in the red byte, so the right half is red.
    Info.hbmColor = CreateBitmap(16, 16, 1, 32, Colour.data());
    const HICON Icon = CreateIconIndirect(&Info);
    // The icon holds its own bitmaps, so these can go once it is created.
    DeleteObject(Info.hbmMask);
    DeleteObject(Info.hbmColor);
    return Icon;
}

TEST_F(Raster32, AssignTakesIconsOpaqueAloneAndMaskedFromAPicture)
{
    std::unique_ptr<TIcon, TObjectDeleter> Icon(New<TIcon>());
    Icon->SetHandle(HalfTransparentIcon());
    ASSERT_FALSE(Icon->Empty());
    TRasterPtr B(New<TRaster32>());
    // Assigned directly, the icon lands on an opaque background, so even its masked left half has
    // alpha 0xFF.
    B->Assign(Icon.get());
    ASSERT_EQ(B->Width(), 16);
    EXPECT_EQ(PixelOf(*B, 12, 5), 0xFFFF0000u);
    EXPECT_EQ(PixelOf(*B, 3, 5) >> 24, 0xFFu);

    std::unique_ptr<TPicture, TObjectDeleter> Picture(New<TPicture>());
    Picture->SetIcon(Icon.get());
    B->Assign(Picture.get());
    EXPECT_EQ(PixelOf(*B, 12, 5), 0xFFFF0000u);
    // Through a TPicture, the masked half comes out with alpha 0.
    EXPECT_EQ(PixelOf(*B, 3, 5) >> 24, 0u);
}

TEST_F(Raster32, AssignToABitmapAndBackKeepsEveryPixel)
{
    TRasterPtr B(New<TRaster32>());
    B->SetSize(5, 3);
    for (int I = 0; I < 15; ++I)
        B->Bits()[I] = 0x01020304u * static_cast<uint32_t>(I + 1) + 0x10000000u * static_cast<uint32_t>(I);
    B->Font()->SetName("Arial");
    std::unique_ptr<TBitmap, TObjectDeleter> Bmp(New<TBitmap>());
    Bmp->Assign(B.get());
    // The TBitmap copy becomes 32 bits per pixel and takes the raster's font.
    EXPECT_EQ(Bmp->PixelFormat(), pf32bit);
    EXPECT_EQ(Bmp->Width(), 5);
    EXPECT_EQ(Bmp->Height(), 3);
    EXPECT_EQ(Bmp->Canvas()->Font()->Name(), "Arial");
    TRasterPtr Back(New<TRaster32>());
    Back->Assign(Bmp.get());
    for (int I = 0; I < 15; ++I)
        EXPECT_EQ(Back->Bits()[I], B->Bits()[I]) << I;

    std::unique_ptr<TPicture, TObjectDeleter> Picture(New<TPicture>());
    Picture->Assign(B.get());
    ASSERT_NE(Picture->Bitmap(), nullptr);
    EXPECT_EQ(Picture->Width(), 5);

    std::unique_ptr<TFont, TObjectDeleter> NotAGraphic(New<TFont>());
    // Conversion fails both ways with EConvertError; the failed assignment into the raster still
    // reports its 1x1 area and a change.
    EXPECT_THROW(NotAGraphic->Assign(B.get()), EConvertError);
    TLoggedRaster L(1, 1);
    L.Events.clear();
    EXPECT_THROW(L.Bitmap->Assign(NotAGraphic.get()), EConvertError);
    EXPECT_EQ(L.Events, (std::vector<std::string>{"area 0,0,1,1", "change"}));
}

// A 16 x 8 metafile in screen pixels whose left half is red; the right half is not drawn.
HENHMETAFILE HalfRedMetafile()
{
    HDC Screen = GetDC(nullptr);
    // The frame is given in 0.01 mm, converted from 16 x 8 screen pixels with the screen's
    // millimetres per pixel, so the metafile plays back at 16 x 8 pixels.
    const RECT Frame{0, 0, MulDiv(16, GetDeviceCaps(Screen, HORZSIZE) * 100, GetDeviceCaps(Screen, HORZRES)),
                     MulDiv(8, GetDeviceCaps(Screen, VERTSIZE) * 100, GetDeviceCaps(Screen, VERTRES))};
    HDC Recorder = CreateEnhMetaFileA(Screen, nullptr, &Frame, nullptr);
    ReleaseDC(nullptr, Screen);
    HBRUSH Red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT Left{0, 0, 8, 8};
    FillRect(Recorder, &Left, Red);
    DeleteObject(Red);
    return CloseEnhMetaFile(Recorder);
}

TEST_F(Raster32, AssignFromAMetafileDrawsItOpaqueAloneAndMaskedFromAPicture)
{
    std::unique_ptr<TMetafile, TObjectDeleter> Metafile(New<TMetafile>());
    Metafile->SetHandle(HalfRedMetafile());
    TRasterPtr B(New<TRaster32>());
    // Drawn directly, the metafile lands on an opaque background, so the undrawn right half still
    // has alpha 0xFF.
    B->Assign(Metafile.get());
    ASSERT_EQ(B->Width(), 16);
    ASSERT_EQ(B->Height(), 8);
    EXPECT_EQ(PixelOf(*B, 2, 4), 0xFFFF0000u);
    EXPECT_EQ(PixelOf(*B, 13, 4) >> 24, 0xFFu);

    // Through a picture, what the metafile does not draw lets the background through.
    std::unique_ptr<TPicture, TObjectDeleter> Picture(New<TPicture>());
    Picture->SetGraphic(Metafile.get());
    B->Assign(Picture.get());
    ASSERT_EQ(B->Width(), 16);
    EXPECT_EQ(PixelOf(*B, 2, 4), 0xFFFF0000u);
    EXPECT_EQ(PixelOf(*B, 13, 4) >> 24, 0u);
}

TEST_F(Raster32, AssignToTheClipboardAndBackKeepsEveryPixelOpaque)
{
    TRasterPtr B(New<TRaster32>());
    B->SetSize(5, 3);
    for (int I = 0; I < 15; ++I)
        B->Bits()[I] = 0xFF000000u | 0x00070B0Du * static_cast<uint32_t>(I + 1);
    // The one pixel with alpha 0x40 must come back opaque with the same RGB.
    B->Bits()[7] = 0x40123456u;
    std::unique_ptr<TClipboard, TObjectDeleter> Clipboard(New<TClipboard>());
    Clipboard->Assign(B.get());
    EXPECT_TRUE(Clipboard->HasFormat(CF_DIB));

    TLoggedRaster L(0, 0);
    L.Events.clear();
    L.Bitmap->Assign(Clipboard.get());
    // Coming from the clipboard, the handle and the new size are reported before the area and the
    // change.
    EXPECT_EQ(L.Events, (std::vector<std::string>{"handle", "resize", "area 0,0,5,3", "change"}));
    ASSERT_EQ(L.Bitmap->Width(), 5);
    ASSERT_EQ(L.Bitmap->Height(), 3);
    for (int I = 0; I < 15; ++I)
        EXPECT_EQ(L.Bitmap->Bits()[I], B->Bits()[I] | 0xFF000000u) << I;
}

TEST_F(Raster32, AssignFromAClipboardWithoutAPictureRaisesAndKeepsThePixels)
{
    std::unique_ptr<TClipboard, TObjectDeleter> Clipboard(New<TClipboard>());
    Clipboard->Clear();
    TLoggedRaster L(2, 2);
    L.Bitmap->Clear(0xFF112233);
    L.Events.clear();
    // An empty clipboard raises EInvalidGraphic; the size and pixels stay, but an area and a
    // change are still reported.
    EXPECT_THROW(L.Bitmap->Assign(Clipboard.get()), EInvalidGraphic);
    EXPECT_EQ(L.Events, (std::vector<std::string>{"area 0,0,2,2", "change"}));
    EXPECT_EQ(L.Bitmap->Width(), 2);
    EXPECT_EQ(PixelOf(*L.Bitmap, 1, 1), 0xFF112233u);
}

TEST_F(Raster32, AssignFromAnotherBitmapCopiesPixelsAndSettings)
{
    TRasterPtr Src(New<TRaster32>());
    Src->SetSize(2, 2);
    Src->Clear(0x80FF0000);
    Src->SetDrawMode(dmBlend);
    Src->SetCombineMode(cmMerge);
    Src->SetWrapMode(wmMirror);
    Src->SetMasterAlpha(100);
    Src->SetOuterColor(0x01020304);
    Src->Font()->SetName("Arial");
    TRasterPtr Dst(New<TRaster32>());
    // Assigning from another TRaster32 copies the pixels, along with the draw, combine and wrap
    // modes, master alpha, outer colour and font name.
    Dst->Assign(Src.get());
    EXPECT_TRUE(Dst->SameImage(Src.get()));
    EXPECT_EQ(Dst->DrawMode(), dmBlend);
    EXPECT_EQ(Dst->CombineMode(), cmMerge);
    EXPECT_EQ(Dst->WrapMode(), wmMirror);
    EXPECT_EQ(Dst->MasterAlpha(), 100u);
    EXPECT_EQ(Dst->OuterColor(), 0x01020304u);
    EXPECT_EQ(Dst->Font()->Name(), "Arial");
}

}  // namespace
