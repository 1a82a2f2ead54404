// The PNG picture on Windows: drawing with no, single-colour and per-pixel transparency
// on a memory device context, copying from and to bitmaps and pictures, the clipboard,
// the palette, and a broken file loaded into a picture.
#include "Components/png/PngPicture.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/png/core/PngErrors.h"
#include "platform/Clipboard.h"
#include "tests/Components/png/PngTestFiles.h"

namespace {
using namespace pngtest;

// Holds an object made by New and hands it to TObjectDeleter when the owner goes out of scope, so
// a failed assertion mid-test still releases pictures, bitmaps and canvases.
template <class T>
using Owned = std::unique_ptr<T, TObjectDeleter>;

// A 32-bit top-down surface in a memory device context with a canvas over it; every
// pixel starts in a colour of its own.
class TSurface {
public:
    // The DIB section is made and selected into the memory DC before the canvas takes that DC, so
    // the canvas draws straight into memory that Pixel reads with no copy.
    TSurface(int Width, int Height) : FWidth(Width), FHeight(Height)
    {
        BITMAPINFO Bmi{};
        Bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        Bmi.bmiHeader.biWidth = Width;
        // A negative height makes the section top-down, so row Y starts at FBits[Y * Width], the
        // indexing both the fill below and Pixel use.
        Bmi.bmiHeader.biHeight = -Height;
        Bmi.bmiHeader.biPlanes = 1;
        Bmi.bmiHeader.biBitCount = 32;
        Bmi.bmiHeader.biCompression = BI_RGB;
        FDC = CreateCompatibleDC(nullptr);
        void* Bits = nullptr;
        FBitmap = CreateDIBSection(FDC, &Bmi, DIB_RGB_COLORS, &Bits, nullptr, 0);
        FBits = static_cast<uint32_t*>(Bits);
        // The DC's first bitmap is kept so the destructor can select it back; a bitmap still
        // selected into a DC cannot be deleted.
        FOld = SelectObject(FDC, FBitmap);
        // Every pixel gets its Background value, so a test can tell untouched pixels from drawn
        // ones and work out what a blend over each should give.
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < Width; ++X)
                FBits[Y * Width + X] = Background(X, Y);
        FCanvas.reset(New<TCanvas>());
        FCanvas->SetHandle(FDC);
    }
    // Undoes the constructor in reverse: the canvas lets go of the DC first so it holds no handle
    // about to die, then the bitmap is deselected before it and the DC are deleted.
    ~TSurface()
    {
        FCanvas->SetHandle(nullptr);
        SelectObject(FDC, FOld);
        DeleteObject(FBitmap);
        DeleteDC(FDC);
    }
    // Copies would delete the same GDI handles twice.
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;

    // Blue is always 90, red grows 20 per column and green 15 per row; (1, 2) gives red 60, green
    // 90, blue 90, so 0x3C5A5A. The surfaces in these tests are at most 7 by 6, so no channel
    // passes 255 and every pixel differs.
    static uint32_t Background(int X, int Y) { return uint32_t(40 + 20 * X) << 16 | uint32_t(60 + 15 * Y) << 8 | 90; }
    TCanvas* Canvas() const { return FCanvas.get(); }
    // 0x00RRGGBB
    uint32_t Pixel(int X, int Y) const
    {
        // GDI may batch drawing calls; flushing first makes pending draws land in the bits before
        // they are read directly.
        GdiFlush();
        // The top byte is masked off so only colour is compared, in the layout Blended returns.
        return FBits[Y * FWidth + X] & 0xFFFFFF;
    }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

private:
    int FWidth;
    int FHeight;
    HDC FDC = nullptr;
    HBITMAP FBitmap = nullptr;
    HGDIOBJ FOld = nullptr;
    // Points into memory owned by FBitmap; it stays valid until the destructor deletes the bitmap.
    uint32_t* FBits = nullptr;
    Owned<TCanvas> FCanvas;
};

// Packs a pixel as the Shown values hold it: alpha in the top byte over 0x00RRGGBB.
constexpr uint32_t Argb(uint8_t A, uint8_t R, uint8_t G, uint8_t B)
{
    return uint32_t(A) << 24 | uint32_t(R) << 16 | uint32_t(G) << 8 | B;
}

// The destination channel after blending source S of alpha A over D.
uint32_t BlendedChannel(uint32_t S, uint32_t A, uint32_t D)
{
    // Rounds so the two ends come out exact: with A = 255 the sum is 255 * (S + 1), which divides
    // down to S; with A = 0 it is 255 * (D + 1), giving D. In between, S = 70, A = 128, D = 100
    // gives (8960 + 12700 + 255) / 256 = 85.
    return (S * A + (255 - A) * D + 255) / 256;
}

// Blends blue, green and red in turn by shifts 0, 8 and 16, leaving the result's top byte 0 so it
// compares with Pixel. A Shown value of 0 has alpha 0, so it returns Destination unchanged, the
// expectation for a fully transparent pixel.
uint32_t Blended(uint32_t Source, uint32_t Destination)
{
    const uint32_t A = Source >> 24;
    uint32_t Result = 0;
    for (int Shift = 0; Shift <= 16; Shift += 8)
        Result |= BlendedChannel(Source >> Shift & 0xFF, A, Destination >> Shift & 0xFF) << Shift;
    return Result;
}

// Reads the bytes through a memory stream into a new picture; anything the load throws reaches the
// caller.
Owned<TPngPicture> LoadedPicture(const TBytes& File)
{
    Owned<TPngPicture> Png(New<TPngPicture>());
    Load(*Png, File);
    return Png;
}

// Builds a two-row PNG whose rows are given already packed to Depth; width 2 at 4 bits fits in one
// byte, so 0x01 holds indices 0 and 1. The chunks in Before come between IHDR and IDAT in the
// order given.
TBytes TwoRows(uint32_t Width, uint8_t Depth, uint8_t Type, const TBytes& Row0, const TBytes& Row1,
               std::vector<std::pair<std::string, TBytes>> Before = {})
{
    // Each row starts with filter type 0, so the row bytes are stored as they are.
    TBytes Raw = {0};
    Raw.insert(Raw.end(), Row0.begin(), Row0.end());
    Raw.push_back(0);
    Raw.insert(Raw.end(), Row1.begin(), Row1.end());
    // IDAT goes last so PLTE, tRNS and gAMA come before the image data, where a reader needs them.
    Before.push_back({"IDAT", Deflate(Raw)});
    return PngFile(Ihdr(Width, 2, Depth, Type), Before);
}

// 2 × 2 images with what each pixel shows: its colour and its alpha.
struct TDrawCase {
    const char* Name;
    TBytes File;
    TPngTransparency Mode;
    // One entry per pixel in row-major order, packed like Argb; 0 stands for a fully transparent
    // pixel.
    std::vector<uint32_t> Shown;
};

// Tests elsewhere take cases by position: 0 is opaque RGB, 3 the RGB key, 6 per-pixel alpha in 8
// bits, 7 in 16 bits and 11 the key matched on raw samples, so new cases belong at the end. In the
// 16-bit cases only the high byte of each sample shows: {10, 1} shows 10, and the alphas read 99,
// 7, 255 and 0.
std::vector<TDrawCase> DrawCases()
{
    // Palette(4): entry 0 (0, 255, 0), 1 (3, 254, 7), 2 (6, 253, 14), 3 (9, 252, 21).
    const uint32_t E0 = 0x00FF00, E1 = 0x03FE07, E2 = 0x06FD0E, E3 = 0x09FC15;
    // Packed samples read from the top bits: 2-bit grey 0b00010000 gives levels 0 and 1, shown 0
    // and 85, and 0b10110000 gives 170 and 255. In "palette key" the tRNS alphas 255, 255, 0 hide
    // entry 2 while entry 3, past that list, stays opaque. Index 5 lies past a two-entry palette,
    // shows black and takes the sixth tRNS alpha, 40. The 16-bit grey key 0xFFFF hides 0xFFFF but
    // not 0xFF00, so the whole sample is compared.
    return {
        {"RGB",
         TwoRows(2, 8, 2, {10, 20, 30, 40, 50, 60}, {70, 80, 90, 200, 210, 220}),
         ptNone,
         {Argb(255, 10, 20, 30), Argb(255, 40, 50, 60), Argb(255, 70, 80, 90), Argb(255, 200, 210, 220)}},
        {"palette",
         TwoRows(2, 4, 3, {0x01}, {0x23}, {{"PLTE", Palette(4)}}),
         ptNone,
         {0xFF000000 | E0, 0xFF000000 | E1, 0xFF000000 | E2, 0xFF000000 | E3}},
        {"grey 2",
         TwoRows(2, 2, 0, {0b00010000}, {0b10110000}),
         ptNone,
         {Argb(255, 0, 0, 0), Argb(255, 85, 85, 85), Argb(255, 170, 170, 170), Argb(255, 255, 255, 255)}},
        {"RGB key",
         TwoRows(2, 8, 2, {10, 20, 30, 40, 50, 60}, {70, 80, 90, 200, 210, 220}, {{"tRNS", {0, 40, 0, 50, 0, 60}}}),
         ptBit,
         {Argb(255, 10, 20, 30), 0, Argb(255, 70, 80, 90), Argb(255, 200, 210, 220)}},
        {"grey key",
         TwoRows(2, 8, 0, {10, 77}, {200, 77}, {{"tRNS", {0, 77}}}),
         ptBit,
         {Argb(255, 10, 10, 10), 0, Argb(255, 200, 200, 200), 0}},
        {"palette key",
         TwoRows(2, 4, 3, {0x01}, {0x23}, {{"PLTE", Palette(4)}, {"tRNS", {255, 255, 0}}}),
         ptBit,
         {0xFF000000 | E0, 0xFF000000 | E1, 0, 0xFF000000 | E3}},
        {"RGB alpha",
         TwoRows(2, 8, 6, {10, 20, 30, 0, 40, 50, 60, 255}, {70, 80, 90, 128, 200, 210, 220, 1}),
         ptPartial,
         {Argb(0, 10, 20, 30), Argb(255, 40, 50, 60), Argb(128, 70, 80, 90), Argb(1, 200, 210, 220)}},
        {"RGB alpha 16",
         TwoRows(2, 16, 6, {10, 1, 20, 2, 30, 3, 99, 4, 40, 1, 50, 2, 60, 3, 7, 4},
                 {70, 1, 80, 2, 90, 3, 255, 4, 200, 1, 210, 2, 220, 3, 0, 4}),
         ptPartial,
         {Argb(99, 10, 20, 30), Argb(7, 40, 50, 60), Argb(255, 70, 80, 90), Argb(0, 200, 210, 220)}},
        {"grey alpha",
         TwoRows(2, 8, 4, {10, 255, 100, 128}, {200, 0, 255, 77}),
         ptPartial,
         {Argb(255, 10, 10, 10), Argb(128, 100, 100, 100), Argb(0, 200, 200, 200), Argb(77, 255, 255, 255)}},
        {"palette 1 with entry alpha",
         TwoRows(2, 1, 3, {0b01000000}, {0b10000000}, {{"PLTE", Palette(2)}, {"tRNS", {200, 50}}}),
         ptPartial,
         {0xC8000000 | E0, 0x32000000 | E1, 0x32000000 | E1, 0xC8000000 | E0}},
        {"palette index beyond the entries",
         TwoRows(2, 8, 3, {0, 5}, {1, 5}, {{"PLTE", Palette(2)}, {"tRNS", {255, 128, 10, 20, 30, 40}}}),
         ptPartial,
         {0xFF000000 | E0, Argb(40, 0, 0, 0), 0x80000000 | E1, Argb(40, 0, 0, 0)}},
        // Through this gamma 254 shows as 255, the key, and stays opaque.
        {"RGB key by the raw samples",
         TwoRows(2, 8, 2, {254, 254, 254, 255, 255, 255}, {255, 255, 255, 254, 254, 254},
                 {{"gAMA", Gamma100000}, {"tRNS", {0, 255, 0, 255, 0, 255}}}),
         ptBit,
         {Argb(255, 255, 255, 255), 0, 0, Argb(255, 255, 255, 255)}},
        {"grey key of 16 bits by its low byte",
         TwoRows(2, 16, 0, {0xFF, 0, 0xFF, 0xFF}, {0xFF, 0xFF, 0x10, 0}, {{"tRNS", {0xFF, 0xFF}}}),
         ptBit,
         {Argb(255, 255, 255, 255), 0, 0, Argb(255, 16, 16, 16)}},
    };
}
}  // namespace

// Each case is drawn at its size and doubled into a rectangle at (1, 1), and every surface pixel
// is checked, those outside against the background. Inside, pixel (X, Y) shows image pixel ((X -
// 1) / Scale, (Y - 1) / Scale): at Scale 2, surface (3, 2) shows image pixel (1, 0), entry 1.
TEST(PngPicture, DrawingShowsEachPixelByTheTransparencyModeAtOneAndTwoTimesTheSize)
{
    for (const TDrawCase& C : DrawCases())
        for (const int Scale : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << C.Name << " at " << Scale << "x");
            auto Png = LoadedPicture(C.File);
            ASSERT_EQ(Png->Image().TransparencyMode(), C.Mode);
            // Transparent is true in exactly the modes other than ptNone.
            EXPECT_EQ(Png->Transparent(), C.Mode != ptNone);
            // Around the 2 * Scale drawn square there is one free column and row on the top and
            // left, two free columns on the right and one row below, so spill on any side is seen.
            TSurface Surface(2 * Scale + 3, 2 * Scale + 2);
            Png->Draw(Surface.Canvas(), TRect{1, 1, 1 + 2 * Scale, 1 + 2 * Scale});
            for (int Y = 0; Y < Surface.Height(); ++Y)
                for (int X = 0; X < Surface.Width(); ++X) {
                    const bool Inside = X >= 1 && Y >= 1 && X < 1 + 2 * Scale && Y < 1 + 2 * Scale;
                    const uint32_t Under = TSurface::Background(X, Y);
                    const uint32_t Expected =
                        Inside ? Blended(C.Shown[size_t((Y - 1) / Scale * 2 + (X - 1) / Scale)], Under) : Under;
                    EXPECT_EQ(Surface.Pixel(X, Y), Expected) << "pixel " << X << "," << Y;
                }
        }
}

TEST(PngPicture, BlendingKeepsToTheClipRectangleAndFollowsTheWindowOrigin)
{
    // Taken by position; the name check stops a reordered case list from testing the wrong image.
    const TDrawCase C = DrawCases()[6];
    ASSERT_EQ(std::string(C.Name), "RGB alpha");
    auto Png = LoadedPicture(C.File);
    TSurface Surface(5, 4);
    HDC DC = Surface.Canvas()->Handle();
    // Logical (X, Y) is pixel (X + 1, Y + 1); the clip takes pixel columns 2 and 3.
    SetWindowOrgEx(DC, -1, -1, nullptr);
    // The drawn rectangle, logical (0, 0) to (2, 2), covers pixels 1 and 2 in each direction; with
    // this clip only column 2, rows 1 and 2, get painted.
    IntersectClipRect(DC, 1, 0, 3, 3);
    Png->Draw(Surface.Canvas(), TRect{0, 0, 2, 2});
    for (int Y = 0; Y < Surface.Height(); ++Y)
        for (int X = 0; X < Surface.Width(); ++X) {
            const uint32_t Under = TSurface::Background(X, Y);
            const bool Inside = X == 2 && (Y == 1 || Y == 2);
            // Pixel column 2 is logical column 1, image column 1, so its case entry is (Y - 1) * 2
            // + 1.
            EXPECT_EQ(Surface.Pixel(X, Y), Inside ? Blended(C.Shown[size_t((Y - 1) * 2 + 1)], Under) : Under)
                << "pixel " << X << "," << Y;
        }
}

// Both draws must leave every background pixel: a picture with no image, and a zero-width
// rectangle from an image with alpha.
TEST(PngPicture, AnEmptyPictureOrRectangleDrawsNothing)
{
    TSurface Surface(3, 3);
    Owned<TPngPicture> Empty(New<TPngPicture>());
    Empty->Draw(Surface.Canvas(), TRect{0, 0, 3, 3});
    auto Png = LoadedPicture(DrawCases()[6].File);
    Png->Draw(Surface.Canvas(), TRect{1, 1, 1, 3});
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 3; ++X)
            EXPECT_EQ(Surface.Pixel(X, Y), TSurface::Background(X, Y));
}

TEST(PngPicture, ASurfaceTooLargeToMakeRaisesOutOfMemory)
{
    // Cases 3 and 6 cover both transparent modes, key and per-pixel alpha.
    for (const size_t Case : {size_t(3), size_t(6)}) {
        SCOPED_TRACE(DrawCases()[Case].Name);
        auto Png = LoadedPicture(DrawCases()[Case].File);
        TSurface Surface(2, 2);
        // 40000 by 40000 is 1.6 billion pixels; the draw must raise EPNGOutMemory and leave the
        // destination as it was.
        EXPECT_THROW(Png->Draw(Surface.Canvas(), TRect{0, 0, 40000, 40000}), EPNGOutMemory);
        EXPECT_EQ(Surface.Pixel(1, 1), TSurface::Background(1, 1));
    }
}

TEST(PngPicture, ADrawingNeedingLittleDrawsAfterAWideAndATallOne)
{
    // Taken by position; the name check guards against a reordered list.
    const TDrawCase C = DrawCases()[7];
    ASSERT_EQ(std::string(C.Name), "RGB alpha 16");
    auto Png = LoadedPicture(C.File);
    TSurface Surface(3, 3);
    // Each needs a surface of 65536 pixels, within what the thread keeps; the two together
    // would have asked for 65536 x 65536.
    Png->Draw(Surface.Canvas(), TRect{0, 0, 65536, 1});
    Png->Draw(Surface.Canvas(), TRect{0, 0, 1, 65536});
    // Only (0, 0) lies in both rectangles and is blended twice; (1, 0) is in the wide one only,
    // (0, 1) in the tall one only and (1, 1) in neither.
    EXPECT_EQ(Surface.Pixel(0, 0), Blended(C.Shown[0], Blended(C.Shown[0], TSurface::Background(0, 0))));
    EXPECT_EQ(Surface.Pixel(1, 0), Blended(C.Shown[0], TSurface::Background(1, 0)));
    EXPECT_EQ(Surface.Pixel(0, 1), Blended(C.Shown[0], TSurface::Background(0, 1)));
    EXPECT_EQ(Surface.Pixel(1, 1), TSurface::Background(1, 1));
}

TEST(PngPicture, WhatTheImageCanvasDrawsCountsForTheKeyColour)
{
    const uint32_t White = Argb(255, 255, 255, 255);
    const uint32_t Red = Argb(255, 200, 0, 0);
    const auto Colour = [](uint32_t Shown) {
        // TColor keeps red in the low byte, so the 0x00RRGGBB of a Shown value has its red and
        // blue swapped.
        return TColor((Shown >> 16 & 0xFF) | (Shown & 0xFF00) | (Shown & 0xFF) << 16);
    };
    const struct {
        size_t Case;
        const char* Drawing;
        std::function<void(TCanvas*)> Draw;
        std::vector<uint32_t> Shown;
    } Cases[] = {
        // (1, 0) is the key, (40, 50, 60).
        {3,
         "red over the key, the key over an opaque pixel",
         [&](TCanvas* Canvas) {
             Canvas->Brush()->SetColor(Colour(Red));
             // Filling (1, 0), the key pixel, makes it opaque red, and setting (0, 1) to the key
             // colour makes that pixel transparent in turn.
             Canvas->FillRect(TRect{1, 0, 2, 1});
             Canvas->SetPixels(0, 1, Colour(Argb(255, 40, 50, 60)));
         },
         {Argb(255, 10, 20, 30), Red, 0, Argb(255, 200, 210, 220)}},
        // (0, 0) shows the key's white through gamma but is not the key; painted red and
        // white again, it is.
        {11,
         "red, then white, over a look-alike of the key",
         [&](TCanvas* Canvas) {
             Canvas->SetPixels(0, 0, Colour(Red));
             // Once painted red, (0, 0) has been drawn over, so the white put back matches the key
             // and is transparent; (1, 1) was never touched and stays an opaque look-alike.
             Canvas->SetPixels(0, 0, Colour(White));
         },
         {0, 0, 0, White}},
        {11,
         "a red line over the look-alike, then white again",
         [&](TCanvas* Canvas) {
             Canvas->Pen()->SetColor(Colour(Red));
             Canvas->MoveTo(0, 0);
             // LineTo leaves out its end point, so the line covers (0, 0) and (1, 0): the key
             // pixel (1, 0) turns opaque red while (0, 0) becomes the key after its white.
             Canvas->LineTo(2, 0);
             Canvas->SetPixels(0, 0, Colour(White));
         },
         {0, Red, 0, White}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Drawing);
        auto Png = LoadedPicture(DrawCases()[C.Case].File);
        // Every drawing here needs a keyed image; the cases rely on positions 3 and 11 being key
        // cases.
        ASSERT_EQ(Png->Image().TransparencyMode(), ptBit);
        // The drawing goes through the picture's own image canvas, the path whose changes the
        // picture tracks against the key.
        C.Draw(Png->ImageCanvas());
        TSurface Surface(2, 2);
        Png->Draw(Surface.Canvas(), TRect{0, 0, 2, 2});
        for (int Y = 0; Y < 2; ++Y)
            for (int X = 0; X < 2; ++X)
                EXPECT_EQ(Surface.Pixel(X, Y), Blended(C.Shown[size_t(Y * 2 + X)], TSurface::Background(X, Y)))
                    << "pixel " << X << "," << Y;
    }
}

// ForgetLookalikesDrawnOver is handed bounds flags and a rectangle of the kind a DC's bounds
// accumulation reports. A rectangle reported as set forgets the look-alike only if it covers (0,
// 0); a reset rectangle with nothing drawn forgets nothing; flags of 0, no answer, forget it as
// though anything might have been drawn.
TEST(PngPicture, TheLookalikesADrawingReachedAreForgottenWhateverAccumulationStateComesWithItsBounds)
{
    const uint32_t White = Argb(255, 255, 255, 255);
    const struct {
        const char* Name;
        UINT Bounds;
        RECT Drawn;
        bool Forgotten;
    } Cases[] = {
        {"set", DCB_SET, {0, 0, 1, 1}, true},
        {"set, accumulating", DCB_SET | DCB_ENABLE, {0, 0, 1, 1}, true},
        {"set, not accumulating", DCB_SET | DCB_DISABLE, {0, 0, 1, 1}, true},
        {"set beside the look-alike, accumulating", DCB_SET | DCB_ENABLE, {1, 0, 2, 2}, false},
        {"nothing drawn, accumulating", DCB_RESET | DCB_ENABLE, {0, 0, 0, 0}, false},
        {"no answer", 0, {0, 0, 0, 0}, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // (0, 0) shows the key's white but is not the key.
        auto Png = LoadedPicture(DrawCases()[11].File);
        HDC Image = Png->ImageCanvas()->Handle();
        // Painted red behind the canvas, then reported as the bounds say; white again after
        // that, a forgotten look-alike is the key.
        SetPixel(Image, 0, 0, RGB(200, 0, 0));
        GdiFlush();
        ForgetLookalikesDrawnOver(Png->Image(), C.Bounds, C.Drawn);
        // After white goes back, (0, 0) is transparent only if its look-alike status was
        // forgotten.
        SetPixel(Image, 0, 0, RGB(255, 255, 255));
        GdiFlush();
        TSurface Surface(2, 2);
        Png->Draw(Surface.Canvas(), TRect{0, 0, 2, 2});
        // A forgotten look-alike is now the key and shows the background, since Blended(0, D)
        // gives D.
        EXPECT_EQ(Surface.Pixel(0, 0), Blended(C.Forgotten ? 0 : White, TSurface::Background(0, 0)));
    }
}

namespace {
// A 3 × 2 bitmap of the given format holding colours its format keeps exactly.
Owned<TBitmap> BitmapOf(TPixelFormat Format, const std::vector<TColor>& Colours)
{
    Owned<TBitmap> B(New<TBitmap>());
    B->SetPixelFormat(Format);
    B->SetSize(3, 2);
    for (int I = 0; I < 6; ++I)
        B->Canvas()->SetPixels(I % 3, I / 3, Colours[size_t(I)]);
    return B;
}
}  // namespace

// Indexed formats come out as colour type 3 at the bitmap's depth with a palette of 2 ^ depth
// entries; 24 and 32 bits become 8-bit RGB. Asking for transparency adds a tRNS chunk after any
// PLTE and before IDAT, with Colours[1] as the key, while no transparency leaves mode ptNone and
// key 0. Every pixel must read back as the colour put in.
TEST(PngPicture, CopyFromBitmapHandleTakesEveryDepthAndTheTransparentColour)
{
    const std::vector<TColor> BlackWhite = {0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0};
    const std::vector<TColor> Standard = {0x0000FF, 0x00FF00, 0xFF0000, 0x808080, 0xC0C0C0, 0x008080};
    const std::vector<TColor> Cube = {0x330066, 0x99CCFF, 0x000000, 0xFFFFFF, 0x336699, 0x0000FF};
    const std::vector<TColor> Any = {0x123456, 0x654321, 0xABCDEF, 0x010203, 0xFEDCBA, 0x7F7F7F};
    const struct {
        const char* Name;
        TPixelFormat Format;
        std::vector<TColor> Colours;
        uint8_t ColorType;
        uint8_t BitDepth;
    } Cases[] = {
        {"1 bit", pf1bit, BlackWhite, 3, 1}, {"4 bits", pf4bit, Standard, 3, 4}, {"8 bits", pf8bit, Cube, 3, 8},
        {"24 bits", pf24bit, Any, 2, 8},     {"32 bits", pf32bit, Any, 2, 8},
    };
    for (const auto& C : Cases)
        for (const bool Transparent : {false, true}) {
            SCOPED_TRACE(::testing::Message() << C.Name << (Transparent ? " transparent" : ""));
            auto Bitmap = BitmapOf(C.Format, C.Colours);
            Owned<TPngPicture> Png(New<TPngPicture>());
            Png->CopyFromBitmapHandle(Bitmap->Handle(), Transparent, C.Colours[1]);
            TPngImage& Image = Png->Image();
            EXPECT_EQ(Image.HeaderChunk()->ColorType(), C.ColorType);
            EXPECT_EQ(Image.HeaderChunk()->BitDepth(), C.BitDepth);
            std::vector<std::string> Types;
            for (const auto& Chunk : Image.Chunks())
                Types.push_back(Chunk->TypeCode());
            std::vector<std::string> Expected = {"IHDR"};
            if (C.ColorType == 3)
                Expected.push_back("PLTE");
            if (Transparent)
                Expected.push_back("tRNS");
            Expected.insert(Expected.end(), {"IDAT", "IEND"});
            EXPECT_EQ(Types, Expected);
            if (C.ColorType == 3) {
                EXPECT_EQ(Image.FindChunk<TChunkPLTE>()->EntryCount(), 1u << C.BitDepth);
            }
            for (int I = 0; I < 6; ++I)
                EXPECT_EQ(Image.ReadPixel(I % 3, I / 3), C.Colours[size_t(I)]) << "pixel " << I;
            EXPECT_EQ(Image.TransparencyMode(), Transparent ? ptBit : ptNone);
            EXPECT_EQ(Image.TransparentColor(), Transparent ? C.Colours[1] : 0);
        }
}

// The bitmap takes BitmapPixelFormat as its format and gets every pixel. "RGB key" (10, 20, 30)
// reads 0x1E140A in TColor order and carries the key; in "RGB alpha over black" (70, 80, 90) at
// alpha 128 blends to 35, 40 and 45, reading 0x2D2823, while the alpha-0 pixel reads black. "grey
// 16" keeps the high bytes 1 to 4.
TEST(PngPicture, AssignedToABitmapTheImageIsDrawnInItsPixelFormat)
{
    const struct {
        const char* Name;
        TBytes File;
        TPixelFormat Format;
        std::vector<TColor> Colours;
        bool Transparent;
    } Cases[] = {
        {"grey 1", TwoRows(2, 1, 0, {0b01000000}, {0b10000000}), pf1bit, {0, 0xFFFFFF, 0xFFFFFF, 0}, false},
        {"palette 4",
         TwoRows(2, 4, 3, {0x01}, {0x22}, {{"PLTE", {255, 0, 0, 0, 0, 255, 0, 128, 0}}}),
         pf4bit,
         {0x0000FF, 0xFF0000, 0x008000, 0x008000},
         false},
        {"palette 8",
         TwoRows(2, 8, 3, {0, 1}, {1, 0}, {{"PLTE", {51, 102, 153, 255, 255, 255}}}),
         pf8bit,
         {0x996633, 0xFFFFFF, 0xFFFFFF, 0x996633},
         false},
        {"RGB key",
         TwoRows(2, 8, 2, {10, 20, 30, 40, 50, 60}, {70, 80, 90, 1, 2, 3}, {{"tRNS", {0, 40, 0, 50, 0, 60}}}),
         pf24bit,
         {0x1E140A, 0, 0x5A5046, 0x030201},
         true},
        {"RGB alpha over black",
         TwoRows(2, 8, 6, {10, 20, 30, 0, 40, 50, 60, 255}, {70, 80, 90, 128, 1, 2, 3, 255}),
         pf24bit,
         {0, 0x3C3228, 0x2D2823, 0x030201},
         false},
        {"grey 16",
         TwoRows(2, 16, 0, {1, 0, 2, 0}, {3, 0, 4, 0}),
         pf24bit,
         {0x010101, 0x020202, 0x030303, 0x040404},
         false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Png = LoadedPicture(C.File);
        EXPECT_EQ(Png->BitmapPixelFormat(), C.Format);
        Owned<TBitmap> Bitmap(New<TBitmap>());
        Bitmap->Assign(Png.get());
        EXPECT_EQ(Bitmap->PixelFormat(), C.Format);
        ASSERT_EQ(Bitmap->Width(), 2);
        ASSERT_EQ(Bitmap->Height(), 2);
        for (int I = 0; I < 4; ++I)
            EXPECT_EQ(Bitmap->Canvas()->Pixels(I % 2, I / 2), C.Colours[size_t(I)]) << "pixel " << I;
        EXPECT_EQ(Bitmap->Transparent(), C.Transparent);
        if (C.Transparent) {
            EXPECT_EQ(Bitmap->TransparentColor(), Png->Image().TransparentColor());
        }
    }
    Owned<TPngPicture> Empty(New<TPngPicture>());
    Owned<TBitmap> Bitmap(New<TBitmap>());
    // An empty picture cannot be turned into a bitmap and raises EConvertError.
    EXPECT_THROW(Bitmap->Assign(Empty.get()), EConvertError);
}

TEST(PngPicture, AssignTakesABitmapAnotherPictureOrNothing)
{
    auto Bitmap = BitmapOf(pf24bit, {0x123456, 0x654321, 0xABCDEF, 0x010203, 0xFEDCBA, 0x7F7F7F});
    Bitmap->SetTransparentColor(0x654321);
    Bitmap->SetTransparent(true);
    Owned<TPngPicture> Png(New<TPngPicture>());
    int Changes = 0;
    // Counts change notices; the bitmap's Assign must raise exactly one.
    Png->OnChange = [&](TObject*) { ++Changes; };
    // The bitmap's transparent colour becomes the image's key, so the mode turns ptBit.
    Png->Assign(Bitmap.get());
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Png->Width(), 3);
    EXPECT_EQ(Png->Image().ReadPixel(2, 1), 0x7F7F7F);
    EXPECT_EQ(Png->Image().TransparencyMode(), ptBit);
    EXPECT_EQ(Png->Image().TransparentColor(), 0x654321);

    Owned<TPngPicture> Copy(New<TPngPicture>());
    Copy->Assign(Png.get());
    EXPECT_EQ(Copy->Image().ReadPixel(2, 1), 0x7F7F7F);
    EXPECT_EQ(Copy->Image().TransparentColor(), 0x654321);
    Owned<TPicture> Picture(New<TPicture>());
    // The TPicture must end up holding a TPngPicture with the same pixels; 0x123456 is the
    // bitmap's first pixel.
    Picture->SetGraphic(Png.get());
    ASSERT_TRUE(Is<TPngPicture>(Picture->Graphic()));
    EXPECT_EQ(static_cast<TPngPicture*>(Picture->Graphic())->Image().ReadPixel(0, 0), 0x123456);

    // Assigning nothing empties the picture and drops its transparency.
    Copy->Assign(nullptr);
    EXPECT_TRUE(Copy->Empty());
    EXPECT_FALSE(Copy->Transparent());
}

// As the cases show, 2-bit grey and 2-bit palette give 4 bits, a 1-bit palette gives 1 bit, and
// 8-bit grey, 16-bit RGB, grey with alpha and a palette with entry alpha all give 24 bits.
TEST(PngPicture, BitmapPixelFormatFollowsDepthAndTransparency)
{
    const struct {
        const char* Name;
        TBytes File;
        TPixelFormat Format;
    } Cases[] = {
        {"grey 2", TwoRows(2, 2, 0, {0}, {0}), pf4bit},
        {"grey 8", TwoRows(1, 8, 0, {0}, {0}), pf24bit},
        {"palette 1", TwoRows(1, 1, 3, {0}, {0}, {{"PLTE", Palette(2)}}), pf1bit},
        {"palette 2", TwoRows(1, 2, 3, {0}, {0}, {{"PLTE", Palette(2)}}), pf4bit},
        {"palette 8 with entry alpha", TwoRows(1, 8, 3, {0}, {0}, {{"PLTE", Palette(2)}, {"tRNS", {9}}}), pf24bit},
        {"RGB 16", TwoRows(1, 16, 2, TBytes(6), TBytes(6)), pf24bit},
        {"grey alpha", TwoRows(1, 8, 4, {0, 0}, {0, 0}), pf24bit},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(LoadedPicture(C.File)->BitmapPixelFormat(), C.Format);
    }
}

// Both ways through the clipboard, Assign and the clipboard-format pair, the image comes back as
// 8-bit RGB with alpha gone: each pixel is its shown colour blended over black, and the reloaded
// picture is not transparent.
TEST(PngPicture, TheImageGoesThroughTheClipboardAsABitmap)
{
    const TDrawCase Opaque = DrawCases()[0];
    const TDrawCase Alpha = DrawCases()[6];
    for (const TDrawCase* C : {&Opaque, &Alpha}) {
        SCOPED_TRACE(C->Name);
        auto Png = LoadedPicture(C->File);
        std::vector<TColor> OverBlack;
        for (const uint32_t Shown : C->Shown)
            OverBlack.push_back(TColor(SwapRedBlue(Blended(Shown, 0))));

        Owned<TClipboard> Clipboard(New<TClipboard>());
        Clipboard->Assign(Png.get());
        EXPECT_TRUE(Clipboard->HasFormat(CF_DIB));
        Owned<TPngPicture> Pasted(New<TPngPicture>());
        Pasted->Assign(Clipboard.get());
        ASSERT_EQ(Pasted->Width(), 2);
        EXPECT_EQ(Pasted->Image().HeaderChunk()->ColorType(), 2);
        for (int I = 0; I < 4; ++I)
            EXPECT_EQ(Pasted->Image().ReadPixel(I % 2, I / 2), OverBlack[size_t(I)]) << "pixel " << I;

        uint16_t Format = 0;
        HANDLE Data = nullptr;
        // The handle is returned to the test, which frees it with GlobalFree once the load has
        // read it.
        Png->SaveToClipboardFormat(Format, Data);
        EXPECT_EQ(Format, CF_DIB);
        Owned<TPngPicture> Loaded(New<TPngPicture>());
        Loaded->LoadFromClipboardFormat(Format, Data);
        GlobalFree(Data);
        for (int I = 0; I < 4; ++I)
            EXPECT_EQ(Loaded->Image().ReadPixel(I % 2, I / 2), OverBlack[size_t(I)]) << "pixel " << I;
        EXPECT_FALSE(Loaded->Transparent());
    }
}

// On an indexed image SetPalette takes the handle itself and rewrites the PLTE entries, and the
// pixels follow: index 1 now reads (40, 50, 60), 0x3C3228 in TColor order.
TEST(PngPicture, SetPaletteTakesTheHandleOfAnIndexedImage)
{
    auto Png = LoadedPicture(TwoRows(2, 8, 3, {0, 1}, {1, 0}, {{"PLTE", Palette(2)}}));
    EXPECT_NE(Png->Palette(), nullptr);
    // LOGPALETTE holds one entry inline; the buffer adds room for a second.
    std::vector<uint8_t> Buffer(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY));
    auto* Logical = reinterpret_cast<LOGPALETTE*>(Buffer.data());
    // 0x300 is the version GDI expects in a logical palette.
    Logical->palVersion = 0x300;
    Logical->palNumEntries = 2;
    Logical->palPalEntry[0] = {10, 20, 30, 0};
    Logical->palPalEntry[1] = {40, 50, 60, 0};
    HPALETTE Handle = CreatePalette(Logical);
    Png->SetPalette(Handle);
    EXPECT_EQ(Png->Palette(), Handle);
    EXPECT_EQ(Png->Image().ReadPixel(1, 0), 0x3C3228);
    EXPECT_EQ(Png->Image().FindChunk<TChunkPLTE>()->EntryAt(0), PngRgb(10, 20, 30));

    auto Rgb = LoadedPicture(DrawCases()[0].File);
    EXPECT_EQ(Rgb->Palette(), nullptr);
    HPALETTE Kept = CreatePalette(Logical);
    // An RGB image has no palette, so the handle is not taken: Palette stays null and the handle
    // is still the test's to delete.
    Rgb->SetPalette(Kept);
    EXPECT_EQ(Rgb->Palette(), nullptr);
    EXPECT_NE(DeleteObject(Kept), 0);
    Owned<TPngPicture> Empty(New<TPngPicture>());
    // With no header there is no image to ask, and Palette raises instead of returning null.
    EXPECT_THROW(Empty->Palette(), EPNGHeaderNotPresent);
}

TEST(PngPicture, APaletteThatCannotBeMadeLeavesTheOneBeforeDeselectedAndFreed)
{
    auto Png = LoadedPicture(TwoRows(2, 8, 3, {0, 1}, {1, 0}, {{"PLTE", Palette(2)}}));
    HPALETTE Before = Png->Palette();
    ASSERT_NE(Before, nullptr);
    HDC Image = Png->ImageCanvas()->Handle();
    // The picture's palette is selected into its image DC.
    EXPECT_EQ(GetCurrentObject(Image, OBJ_PAL), Before);
    // No logical palette has no entries.
    Png->Image().SetPalette({});
    // With none made, the old handle is still freed, GetObjectType of 0 meaning it names no GDI
    // object, and the image DC now holds another valid palette in its place.
    EXPECT_EQ(Png->Palette(), nullptr);
    EXPECT_EQ(GetObjectType(Before), 0u);
    const HGDIOBJ Selected = GetCurrentObject(Image, OBJ_PAL);
    EXPECT_NE(Selected, Before);
    EXPECT_EQ(GetObjectType(Selected), DWORD(OBJ_PAL));
    TSurface Surface(2, 2);
    Png->Draw(Surface.Canvas(), TRect{0, 0, 2, 2});
    // Pixel (1, 0) holds index 1, which no entry now colours, and draws black.
    EXPECT_EQ(Surface.Pixel(1, 0), 0u);
}

TEST(PngPicture, SetSizeResizesTheCanvas)
{
    // SetWidth and SetHeight keep the pixels at coordinates that remain: (1, 0) still reads (40,
    // 50, 60), 0x3C3228, and the new column starts at 0 until written. A size of 0 raises
    // EPNGInvalidNewSize.
    auto Png = LoadedPicture(DrawCases()[0].File);
    Png->SetWidth(3);
    Png->SetHeight(1);
    EXPECT_EQ(Png->Width(), 3);
    EXPECT_EQ(Png->Height(), 1);
    EXPECT_EQ(Png->ReadPixel(1, 0), 0x3C3228);
    EXPECT_EQ(Png->ReadPixel(2, 0), 0);
    Png->WritePixel(2, 0, 0x010203);
    EXPECT_EQ(Png->ReadPixel(2, 0), 0x010203);
    EXPECT_THROW(Png->SetSize(0, 1), EPNGInvalidNewSize);
}

TEST(PngPicture, TheImageCanvasMovesToEveryStoredImageMadeAnew)
{
    // An RGB image: its canvas draws straight into the stored pixels.
    auto Png = LoadedPicture(DrawCases()[0].File);
    // The same canvas object is kept across every remake below; each time it must have a handle
    // and draw into the new pixels.
    TCanvas* Canvas = Png->ImageCanvas();
    const struct {
        const char* Name;
        std::function<void()> Remake;
    } Cases[] = {
        {"resized", [&] { Png->SetSize(3, 2); }},
        {"loaded again", [&] { Load(*Png, DrawCases()[0].File); }},
        {"copied from another picture", [&] { Png->Assign(LoadedPicture(DrawCases()[0].File).get()); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Remake();
        ASSERT_TRUE(Canvas->HandleAllocated());
        Canvas->SetPixels(1, 1, TColor(0x0A0B0C));
        GdiFlush();
        EXPECT_EQ(Png->ReadPixel(1, 1), 0x0A0B0C);
    }
    Png->Assign(nullptr);
    // With the image gone the canvas gives up its handle.
    EXPECT_FALSE(Canvas->HandleAllocated());
}

TEST(PngPicture, AReloadThatFailsAfterItsHeaderLeavesTheCanvasDrawingOnTheImageKept)
{
    const TBytes Good = DrawCases()[0].File;
    const std::string Type = "IDAT";
    const auto Data = std::search(Good.begin(), Good.end(), Type.begin(), Type.end());
    ASSERT_NE(Data, Good.end());
    // The four big-endian bytes before the type hold the body length.
    const size_t TypeAt = size_t(Data - Good.begin());
    const size_t Length = size_t(Good[TypeAt - 4]) << 24 | size_t(Good[TypeAt - 3]) << 16 |
                          size_t(Good[TypeAt - 2]) << 8 | Good[TypeAt - 1];
    TBytes BadCrc = Good;
    // Skipping the 4 type bytes and the body lands on the first CRC byte; flipping its low bit
    // breaks the CRC alone.
    BadCrc[TypeAt + 4 + Length] ^= 1;
    // The truncated file keeps the 8-byte signature and the 25-byte IHDR chunk: length 4, type 4,
    // body 13, CRC 4.
    const struct {
        const char* Name;
        TBytes File;
    } Cases[] = {
        {"image data with a wrong CRC", BadCrc},
        {"a file that ends after its header", TBytes(Good.begin(), Good.begin() + 8 + 25)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Png = LoadedPicture(Good);
        TCanvas* Canvas = Png->ImageCanvas();
        // The load raises, yet the image from before stays, still 2 wide, and the canvas still
        // draws into it.
        EXPECT_THROW(Load(*Png, C.File), Exception);
        ASSERT_EQ(Png->Width(), 2);
        Canvas->SetPixels(1, 1, TColor(0x0A0B0C));
        GdiFlush();
        EXPECT_EQ(Png->ReadPixel(1, 1), 0x0A0B0C);
    }
}

TEST(PngPicture, ABrokenFileLoadedIntoAPictureRaisesAndThePictureKeepsItsImage)
{
    // Registration lets TPicture choose the PNG picture by file extension; the broken file's
    // upper-case extension must still reach the PNG reader for the CRC error below.
    RegisterPngPicture();
    char Folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, Folder);
    const std::string Good = std::string(Folder) + "tarn_png_good.png";
    const std::string Broken = std::string(Folder) + "tarn_png_broken.PNG";
    TBytes BrokenBytes = DrawCases()[0].File;
    // 8 signature bytes, 8 of IHDR length and type and its 13-byte body lead to the first byte of
    // the IHDR CRC.
    BrokenBytes[8 + 8 + 13] ^= 1;
    for (const auto& [Name, Bytes] : {std::pair{Good, DrawCases()[0].File}, std::pair{Broken, BrokenBytes}}) {
        Owned<TFileStream> File(New<TFileStream>(Name, fmCreate));
        File->Write(Bytes.data(), int32_t(Bytes.size()));
    }
    Owned<TPicture> Picture(New<TPicture>());
    Picture->LoadFromFile(Good);
    TGraphic* Loaded = Picture->Graphic();
    ASSERT_TRUE(Is<TPngPicture>(Loaded));
    try {
        Picture->LoadFromFile(Broken);
        ADD_FAILURE() << "no exception";
    } catch (const EPngInvalidCRC& E) {
        EXPECT_EQ(E.Message(), "This \"Portable Network Graphics\" image is not valid because it contains invalid "
                               "pieces of data (crc error)");
    }
    // The failed load leaves the same graphic object in place, with its size and pixels: (1, 1) is
    // (200, 210, 220), 0xDCD2C8 in TColor order.
    EXPECT_EQ(Picture->Graphic(), Loaded);
    EXPECT_EQ(Picture->Width(), 2);
    EXPECT_EQ(static_cast<TPngPicture*>(Loaded)->ReadPixel(1, 1), 0xDCD2C8);
    DeleteFileA(Good.c_str());
    DeleteFileA(Broken.c_str());
}
