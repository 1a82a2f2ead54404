/*
 * Tests an alpha image list whose queued files, PNG or ICO bytes held as items, are decoded into
 * images when Loaded() is called. After that, GetRaster32 can copy each image out into a 32-bit
 * bitmap with alpha in the top byte. The helpers build those files in memory and read single
 * pixels back, either as raw 32-bit words or as colours through the device context. Other tests
 * cover bitmaps without alpha that are added later, Assign, the DrawToBitmap and DrawToDC helpers
 * that cut one cell out of an image, and how an item writes and reads its file. Each test frees
 * every list it makes.
 */
#include "Components/skins/tools/skAlphaImageList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/skins/engine/kGraphUtils.h"
#include "tests/Components/png/PngTestFiles.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"

using pngtest::TBytes;

namespace {

// Channels are in PNG order; SolidIco writes them as B, G, R, A instead, the order of a 32-bit
// Windows bitmap.
struct TPixel {
    uint8_t R, G, B, A;
};

// An RGBA PNG of W x H pixels, each given by Pick(X, Y).
template <class TPick>
TBytes RgbaPng(int W, int H, TPick Pick)
{
    // All scanlines go into this one buffer, which is deflated into a single IDAT chunk below.
    TBytes Rows;
    for (int Y = 0; Y < H; ++Y) {
        // Every PNG scanline begins with a filter-type byte, and 0 means no filter, so the pixel
        // bytes follow unchanged: a 16-pixel row is 1 + 16 * 4 = 65 bytes.
        Rows.push_back(0);
        for (int X = 0; X < W; ++X) {
            const TPixel P = Pick(X, Y);
            Rows.insert(Rows.end(), {P.R, P.G, P.B, P.A});
        }
    }
    // 8 and 6 are the PNG bit depth and colour type for 8-bit RGBA, which matches the four bytes
    // per pixel written above.
    return pngtest::PngFile(pngtest::Ihdr(uint32_t(W), uint32_t(H), 8, 6), {{"IDAT", pngtest::Deflate(Rows)}});
}

TBytes SolidPng(int W, int H, TPixel P)
{
    return RgbaPng(W, H, [P](int, int) { return P; });
}

// An ICO file with one 32-bit image of W x H pixels in one colour with the given alpha.
TBytes SolidIco(int W, int H, TPixel P)
{
    TBytes F;
    auto Put16 = [&F](uint32_t V) { F.insert(F.end(), {uint8_t(V), uint8_t(V >> 8)}); };
    auto Put32 = [&F](uint32_t V) { F.insert(F.end(), {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)}); };
    // Each row of the 1-bit AND mask is padded to whole 32-bit words, so 16 pixels need (16 + 31)
    // / 32 * 4 = 4 bytes. Adding the 40-byte header and 16 * 16 * 4 colour bytes gives a 16 x 16
    // icon image of 40 + 1024 + 64 = 1128 bytes.
    const uint32_t MaskStride = uint32_t(((W + 31) / 32) * 4);
    const uint32_t Bytes = 40 + uint32_t(W * H * 4) + MaskStride * uint32_t(H);
    // Icon directory: reserved 0, resource type 1 for an icon, and one image.
    Put16(0);
    Put16(1);
    Put16(1);
    // Directory entry: width and height as single bytes, no palette and a reserved zero, then one
    // plane, 32 bits per pixel, the image size, and offset 22, which is the 6-byte directory plus
    // this 16-byte entry.
    F.insert(F.end(), {uint8_t(W), uint8_t(H), 0, 0});
    Put16(1);
    Put16(32);
    Put32(Bytes);
    Put32(22);
    // BITMAPINFOHEADER of 40 bytes; its height is doubled because an icon image stacks the colour
    // data and the AND mask.
    Put32(40);
    Put32(uint32_t(W));
    Put32(uint32_t(H * 2));
    Put16(1);
    Put16(32);
    // Compression, image size, both resolutions and both colour counts are all zero.
    for (int I = 0; I < 6; ++I)
        Put32(0);
    // Every pixel has the same colour, so the bottom-up row order of the bitmap makes no
    // difference here.
    for (int I = 0; I < W * H; ++I)
        F.insert(F.end(), {P.B, P.G, P.R, P.A});
    // An all-zero AND mask leaves every pixel to the colour data and its alpha.
    F.insert(F.end(), size_t(MaskStride) * size_t(H), 0);
    return F;
}

uint32_t PixelAt(TBitmap* Bmp, int X, int Y)
{
    // Reads a pixel as one 32-bit word, so the bitmap must be 32-bit, as Raster makes it. The word
    // reads 0xAARRGGBB; for example, OpaqueBlue gives 0xFF0000DC.
    return static_cast<uint32_t*>(Bmp->ScanLine(Y))[X];
}

// Image Index of the list as 32-bit pixels (alpha in the top byte).
TBitmapPtr Raster(TkAlphaImageList* List, int Index)
{
    TBitmapPtr Bmp(CreateBmp32(List->Width(), List->Height()));
    // A failed copy is recorded as a test failure, but the bitmap is still returned so that the
    // caller's pixel checks run.
    EXPECT_TRUE(List->GetRaster32(Index, Bmp.get()));
    return Bmp;
}

TkAlphaImageList* MakeList(int W, int H)
{
    // The list is created without an owner, so each test must call Free on it.
    auto* List = New<TkAlphaImageList>(nullptr);
    List->SetSize(W, H);
    return List;
}

// Alpha 128 lets the tests tell an image's own alpha apart from the 0 or 255 given to images that
// arrive without alpha.
constexpr TPixel HalfRed{200, 0, 0, 128};
constexpr TPixel OpaqueGreen{0, 160, 0, 255};
constexpr TPixel OpaqueBlue{0, 0, 220, 255};

TColor ColourAt(TBitmap* Bmp, int X, int Y)
{
    // GetPixel gives a COLORREF, which compares directly with TColor constants such as clRed or
    // clWhite.
    return ::GetPixel(Bmp->Canvas()->Handle(), X, Y);
}
}

TEST(skAlphaImageList, ItemsBecomeImagesInOrderAndAreDroppedAtRunTime)
{
    // The same checks run once with items dropped and once with items kept after generation; only
    // the remaining item count differs.
    for (const bool Keep : {false, true}) {
        SCOPED_TRACE(Keep);
        TkAlphaImageList* List = MakeList(16, 16);
        List->SetKeepItems(Keep);
        List->Items()->Add(ifPNG, SolidPng(16, 16, HalfRed));
        List->Items()->Add(ifICO, SolidIco(16, 16, OpaqueGreen));
        // Items are decoded only by Loaded(), so before that call the list is not generated.
        EXPECT_FALSE(List->ListGenerated());
        List->Loaded();
        EXPECT_TRUE(List->ListGenerated());
        ASSERT_EQ(List->Count(), 2);
        EXPECT_EQ(List->Items()->Count(), Keep ? 2 : 0);
        // Red is checked only from below. The test therefore holds whether the 200 of HalfRed is
        // stored as it is or scaled by its alpha to about 200 * 128 / 255 = 100. Green and blue
        // must be 0.
        const uint32_t Red = PixelAt(Raster(List, 0).get(), 5, 5);
        EXPECT_EQ(Red >> 24, 128u);
        EXPECT_GT((Red >> 16) & 0xFF, 90u);
        EXPECT_EQ(Red & 0xFFFF, 0u);
        // The ICO's green 160 is 0xA0, with full alpha.
        EXPECT_EQ(PixelAt(Raster(List, 1).get(), 5, 5), 0xFF00A000u);
        List->Free();
    }
}

TEST(skAlphaImageList, AListWithoutItemsIsNotGenerated)
{
    TkAlphaImageList* List = MakeList(16, 16);
    // Loaded() still creates the handle, but with no items nothing is generated and the list stays
    // empty.
    List->Loaded();
    EXPECT_TRUE(List->HandleAllocated());
    EXPECT_FALSE(List->ListGenerated());
    EXPECT_EQ(List->Count(), 0);
    List->Free();
}

TEST(skAlphaImageList, AnUndecodableFileBecomesABlankImage)
{
    TkAlphaImageList* List = MakeList(16, 16);
    List->Items()->Add(ifPNG, SolidPng(16, 16, OpaqueGreen));
    // These two byte runs cannot be decoded. Each still takes its place as an image with alpha 0,
    // so the blue file after them keeps index 3.
    List->Items()->Add(ifPNG, TBytes{1, 2, 3, 4});
    List->Items()->Add(ifICO, TBytes{0, 0, 9});
    List->Items()->Add(ifPNG, SolidPng(16, 16, OpaqueBlue));
    List->Loaded();
    ASSERT_EQ(List->Count(), 4);
    EXPECT_EQ(PixelAt(Raster(List, 1).get(), 8, 8) >> 24, 0u);
    EXPECT_EQ(PixelAt(Raster(List, 2).get(), 8, 8) >> 24, 0u);
    EXPECT_EQ(PixelAt(Raster(List, 3).get(), 8, 8), 0xFF0000DCu);
    List->Free();
}

TEST(skAlphaImageList, AnOpaqueImageAddedAfterGenerationGetsAlphaButNotItsKeyColour)
{
    TkAlphaImageList* List = MakeList(16, 16);
    List->Items()->Add(ifPNG, SolidPng(16, 16, HalfRed));
    List->Loaded();
    int Changes = 0;
    // Change notifications are counted only from here on, so only the Add below is counted.
    List->OnChange = [&Changes](TObject*) { ++Changes; };

    // Left half magenta, right half yellow, no alpha at all.
    TBitmapPtr Plain(CreateBmp24(16, 16));
    // Magenta fills the bottom-left corner, so it is the colour expected to turn see-through.
    // TColor keeps red in its low byte and blue in bits 16-23, so 0xFF00FF is magenta and 0x00FFFF
    // is yellow.
    FillDC(Plain->Canvas()->Handle(), Rect(0, 0, 8, 16), TColor(0xFF00FF));
    FillDC(Plain->Canvas()->Handle(), Rect(8, 0, 16, 16), TColor(0x00FFFF));
    List->Add(Plain.get(), nullptr);
    EXPECT_EQ(Changes, 1);
    ASSERT_EQ(List->Count(), 2);
    TBitmapPtr Added = Raster(List, 1);
    // The yellow half must become fully opaque: alpha 0xFF, red 0xFF, green 0xFF, blue 0.
    EXPECT_EQ(PixelAt(Added.get(), 12, 4), 0xFFFFFF00u);
    EXPECT_EQ(PixelAt(Added.get(), 3, 4) >> 24, 0u);
    // The generated image keeps its own alpha.
    EXPECT_EQ(PixelAt(Raster(List, 0).get(), 3, 4) >> 24, 128u);
    List->Free();
}

TEST(skAlphaImageList, OldSystemsOnShallowScreensKeyOutTheBottomLeftColour)
{
    // Facts holds the common controls major version and the screen's bits per pixel, which
    // SetDisplayFacts makes the list see.
    struct TCase {
        TkDisplayFacts Facts;
        bool KeyedOut;
    };
    const TCase Cases[] = {
        {{5, 16}, true},
        {{5, 32}, false},
        {{6, 16}, false},
    };
    for (const TCase& C : Cases) {
        // The trace is version * 100 + bits, for example 516 for the first case.
        SCOPED_TRACE(C.Facts.ComCtlMajorVersion * 100 + C.Facts.ScreenBitsPerPixel);
        SetDisplayFacts(C.Facts);
        TkAlphaImageList* List = MakeList(16, 16);
        List->SetKeepItems(true);
        TBitmapPtr Plain(CreateBmp24(16, 16));
        // This draws a red image with a green 4 x 8 block in its bottom-left corner. Loaded() is
        // never called, so the image comes only from Add.
        FillDC(Plain->Canvas()->Handle(), Rect(0, 0, 16, 16), TColor(0x0000FF));
        FillDC(Plain->Canvas()->Handle(), Rect(0, 8, 4, 16), TColor(0x00FF00));
        List->Add(Plain.get(), nullptr);
        TBitmapPtr Image = Raster(List, 0);
        // Only version 5 on a 16-bit screen keys out: the green corner turns see-through and the
        // red body opaque. In the other two cases the body's alpha also reads 0, so the corner
        // checked below is 0 in all three cases.
        EXPECT_EQ(PixelAt(Image.get(), 10, 2) >> 24, C.KeyedOut ? 255u : 0u);
        EXPECT_EQ(PixelAt(Image.get(), 1, 14) >> 24, 0u);
        List->Free();
    }
    // Restores the default facts so that later tests do not run as an old system.
    ResetDisplayFacts();
}

TEST(skAlphaImageList, Raster32RefusesWhatItCannotGive)
{
    TkAlphaImageList* List = MakeList(16, 16);
    List->Items()->Add(ifPNG, SolidPng(16, 16, OpaqueBlue));
    TBitmapPtr Bmp(CreateBmp32(16, 16));
    // The list is not generated yet, so there is no image to give.
    EXPECT_FALSE(List->GetRaster32(0, Bmp.get()));
    List->Loaded();
    // A null bitmap, a negative index and an index equal to the count of one image are each
    // refused.
    EXPECT_FALSE(List->GetRaster32(0, nullptr));
    EXPECT_FALSE(List->GetRaster32(-1, Bmp.get()));
    EXPECT_FALSE(List->GetRaster32(1, Bmp.get()));
    EXPECT_TRUE(List->GetRaster32(0, Bmp.get()));
    List->Free();
}

TEST(skAlphaImageList, AssigningNilReleasesAndAnotherListCopies)
{
    TkAlphaImageList* Source = MakeList(20, 12);
    Source->Items()->Add(ifPNG, SolidPng(20, 12, OpaqueBlue));
    Source->Items()->Add(ifPNG, SolidPng(20, 12, HalfRed));
    Source->Loaded();
    // Set after generation, to check that Assign carries the blend colour too.
    Source->SetBlendColor(clYellow);

    TkAlphaImageList* Dest = MakeList(16, 16);
    // Dest starts at 16 x 16 and takes the source's 20 x 12 size along with its images.
    Dest->Assign(Source);
    EXPECT_EQ(Dest->Width(), 20);
    EXPECT_EQ(Dest->Height(), 12);
    EXPECT_EQ(Dest->BkColor(), clNone);
    EXPECT_EQ(Dest->BlendColor(), clYellow);
    ASSERT_EQ(Dest->Count(), 2);
    EXPECT_EQ(PixelAt(Raster(Dest, 0).get(), 10, 6), 0xFF0000DCu);
    EXPECT_EQ(PixelAt(Raster(Dest, 1).get(), 10, 6) >> 24, 128u);

    // Assigning nullptr frees the handle rather than copying anything.
    Dest->Assign(nullptr);
    EXPECT_FALSE(Dest->HandleAllocated());
    EXPECT_EQ(Dest->Count(), 0);
    Dest->Free();
    Source->Free();
}

TEST(skAlphaImageList, AListThatKeepsItsItemsTakesTheImagesOfASourceThatDroppedItsFiles)
{
    TkAlphaImageList* Source = MakeList(20, 12);
    Source->Items()->Add(ifPNG, SolidPng(20, 12, OpaqueBlue));
    Source->Items()->Add(ifPNG, SolidPng(20, 12, HalfRed));
    Source->Loaded();
    // The source was not told to keep its items, so Loaded() left it none to copy.
    ASSERT_EQ(Source->Items()->Count(), 0);

    TkAlphaImageList* Dest = MakeList(16, 16);
    Dest->SetKeepItems(true);
    // With no items in the source, the generated images themselves must be copied.
    Dest->Assign(Source);
    ASSERT_EQ(Dest->Count(), 2);
    EXPECT_EQ(PixelAt(Raster(Dest, 0).get(), 10, 6), 0xFF0000DCu);
    Dest->Free();
    Source->Free();
}

// A 48 x 16 image of three cells: red, green, blue.
TkAlphaImageList* ThreeCellList()
{
    TkAlphaImageList* List = MakeList(48, 16);
    List->Items()->Add(ifPNG, RgbaPng(48, 16, [](int X, int) {
                           return X < 16 ? TPixel{255, 0, 0, 255} : X < 32 ? TPixel{0, 255, 0, 255}
                                                                            : TPixel{0, 0, 255, 255};
                       }));
    List->Loaded();
    return List;
}

TEST(skAlphaImageList, StatesPickTheirCellAndTheLastOneBeyond)
{
    TkAlphaImageList* List = ThreeCellList();
    const TColor Cells[] = {clRed, clLime, clBlue, clBlue, clBlue, clBlue};
    // States 3 to 5 lie past the three cells, and each must draw the last cell, which is blue.
    for (int State = 0; State <= 5; ++State) {
        SCOPED_TRACE(State);
        TBitmapPtr Bmp(CreateBmp24(40, 40));
        FillDC(Bmp->Canvas()->Handle(), Rect(0, 0, 40, 40), clWhite);
        TSize Size{};
        // The cell width is 48 / 3 = 16. Drawn at (4, 6), the cell covers x 4..19 and y 6..21; the
        // checks sample both corners and one pixel past each side.
        DrawToBitmap(List, Bmp.get(), 4, 6, 0, 0, clNone, State, 3, false, Size);
        EXPECT_EQ(Size.cx, 16);
        EXPECT_EQ(Size.cy, 16);
        EXPECT_EQ(ColourAt(Bmp.get(), 4, 6), Cells[State]);
        EXPECT_EQ(ColourAt(Bmp.get(), 19, 21), Cells[State]);
        EXPECT_EQ(ColourAt(Bmp.get(), 20, 6), clWhite);
        EXPECT_EQ(ColourAt(Bmp.get(), 3, 6), clWhite);
    }
    List->Free();
}

TEST(skAlphaImageList, NoGlyphCountOrANegativeOneDrawsTheWholeImage)
{
    TkAlphaImageList* List = ThreeCellList();
    // A glyph count of 0 or -1 must act like 1: the whole 48-pixel image is drawn, and state 2
    // picks no cell.
    for (const int NumGlyphs : {0, -1, 1}) {
        SCOPED_TRACE(NumGlyphs);
        TBitmapPtr Bmp(CreateBmp24(60, 20));
        FillDC(Bmp->Canvas()->Handle(), Rect(0, 0, 60, 20), clWhite);
        TSize Size{};
        DrawToBitmap(List, Bmp.get(), 0, 0, 0, 0, clNone, 2, NumGlyphs, false, Size);
        EXPECT_EQ(Size.cx, 48);
        EXPECT_EQ(ColourAt(Bmp.get(), 1, 1), clRed);
        EXPECT_EQ(ColourAt(Bmp.get(), 47, 1), clBlue);
        EXPECT_EQ(ColourAt(Bmp.get(), 48, 1), clWhite);
    }
    List->Free();
}

TEST(skAlphaImageList, BlendAndGreyChangeTheDrawnCell)
{
    TkAlphaImageList* List = ThreeCellList();
    TBitmapPtr Bmp(CreateBmp24(20, 20));
    FillDC(Bmp->Canvas()->Handle(), Rect(0, 0, 20, 20), clWhite);
    TSize Size{};
    // 50 in this argument draws the red cell half-way to the white beneath it: red stays 255, and
    // green comes out near (0 + 255) / 2 = 128.
    DrawToBitmap(List, Bmp.get(), 0, 0, 0, 50, clNone, 0, 3, false, Size);
    const TColor Half = ColourAt(Bmp.get(), 8, 8);
    EXPECT_EQ(GetRValue(Half), 255);
    EXPECT_NEAR(GetGValue(Half), 128, 2);
    // clWhite in this argument turns the cell grey, with all three channels equal.
    DrawToBitmap(List, Bmp.get(), 0, 0, 0, 0, clWhite, 0, 3, false, Size);
    const TColor Grey = ColourAt(Bmp.get(), 8, 8);
    EXPECT_EQ(GetRValue(Grey), GetGValue(Grey));
    EXPECT_EQ(GetGValue(Grey), GetBValue(Grey));
    List->Free();
}

TEST(skAlphaImageList, AnyOtherImageListDrawsItsCellItself)
{
    // A plain image list holding one 32 x 16 image, red on the left and blue on the right.
    auto* List = New<TImageList>(nullptr);
    List->SetSize(32, 16);
    TBitmapPtr Strip(CreateBmp24(32, 16));
    FillDC(Strip->Canvas()->Handle(), Rect(0, 0, 16, 16), clRed);
    FillDC(Strip->Canvas()->Handle(), Rect(16, 0, 32, 16), clBlue);
    List->Add(Strip.get(), nullptr);

    TBitmapPtr Bmp(CreateBmp24(40, 40));
    FillDC(Bmp->Canvas()->Handle(), Rect(0, 0, 40, 40), clWhite);
    TSize Size{};
    // State 1 with 2 glyphs cuts out the blue right half, 16 pixels wide, and draws it from (10,
    // 10) to (25, 25).
    DrawToBitmap(List, Bmp.get(), 10, 10, 0, 0, clNone, 1, 2, false, Size);
    EXPECT_EQ(Size.cx, 16);
    EXPECT_EQ(ColourAt(Bmp.get(), 10, 10), clBlue);
    EXPECT_EQ(ColourAt(Bmp.get(), 25, 25), clBlue);
    EXPECT_EQ(ColourAt(Bmp.get(), 26, 10), clWhite);
    EXPECT_EQ(ColourAt(Bmp.get(), 9, 10), clWhite);
    List->Free();
}

TEST(skAlphaImageList, DrawingOntoADeviceContextBlendsOverWhatItHolds)
{
    TkAlphaImageList* List = MakeList(16, 16);
    // Black at alpha 128 over white should give about 255 * (255 - 128) / 255 = 127 in each
    // channel.
    List->Items()->Add(ifPNG, SolidPng(16, 16, TPixel{0, 0, 0, 128}));
    List->Loaded();
    TBitmapPtr Target(CreateBmp24(30, 30));
    FillDC(Target->Canvas()->Handle(), Rect(0, 0, 30, 30), clWhite);
    TSize Size{};
    // Drawn at (5, 5), the 16 x 16 image covers 5..20, so (4, 4) and (21, 21) stay white.
    DrawToDC(List, Target->Canvas()->Handle(), 5, 5, 0, 0, clNone, 0, 1, false, Size);
    const TColor Mixed = ColourAt(Target.get(), 10, 10);
    EXPECT_NEAR(GetRValue(Mixed), 127, 2);
    EXPECT_EQ(ColourAt(Target.get(), 4, 4), clWhite);
    EXPECT_EQ(ColourAt(Target.get(), 21, 21), clWhite);

    // Drawn as an icon by the list's own drawing too.
    FillDC(Target->Canvas()->Handle(), Rect(0, 0, 30, 30), clWhite);
    List->Draw(Target->Canvas(), 2, 2, 0);
    EXPECT_NEAR(GetRValue(ColourAt(Target.get(), 8, 8)), 127, 2);
    List->Free();
}

TEST(skAlphaImageList, EveryImageThatArrivesOpaqueAfterGenerationGetsAlpha)
{
    // Yellow and green halves beside magenta, no alpha at all.
    auto Opaque = [](TColor Right) {
        // Magenta on the left fills the bottom-left corner, so magenta is the key colour for every
        // bitmap made here.
        TBitmapPtr Plain(CreateBmp24(16, 16));
        FillDC(Plain->Canvas()->Handle(), Rect(0, 0, 8, 16), TColor(0xFF00FF));
        FillDC(Plain->Canvas()->Handle(), Rect(8, 0, 16, 16), Right);
        return Plain;
    };
    const TBitmapPtr Yellow = Opaque(TColor(0x00FFFF));
    const TBitmapPtr Green = Opaque(TColor(0x00C000));
    // Count is the number of images expected after Act; Opaque, Right and Generated say which
    // images to check and how.
    struct TCase {
        const char* Name;
        std::function<void(TkAlphaImageList*)> Act;
        int Count;
        int Opaque;        // the index that must now have alpha
        uint32_t Right;    // its right half, alpha included
        int Generated;     // where the generated image is, -1 when gone
    };
    const TCase Cases[] = {
        {"appended", [&](TkAlphaImageList* L) { L->Add(Yellow.get(), nullptr); }, 2, 1, 0xFFFFFF00u, 0},
        {"replacing the generated one", [&](TkAlphaImageList* L) { L->Replace(0, Yellow.get(), nullptr); }, 1, 0,
         0xFFFFFF00u, -1},
        {"replacing a checked one",
         [&](TkAlphaImageList* L) {
             L->Add(Yellow.get(), nullptr);
             // Replacing an image that already got alpha must give the new bitmap alpha as well.
             L->Replace(1, Green.get(), nullptr);
         },
         2, 1, 0xFF00C000u, 0},
        {"moved down by a deletion",
         [&](TkAlphaImageList* L) {
             L->Add(Yellow.get(), nullptr);
             L->Add(Green.get(), nullptr);
             // Deleting the generated image moves yellow to index 0 and green to index 1, and both
             // must already have alpha at their new indexes.
             L->Delete(0);
         },
         2, 1, 0xFF00C000u, -1},
        {"after clearing",
         [&](TkAlphaImageList* L) {
             L->Add(Green.get(), nullptr);
             // Clear drops the generated image, and the next Add must still get alpha.
             L->Clear();
             L->Add(Yellow.get(), nullptr);
         },
         1, 0, 0xFFFFFF00u, -1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TkAlphaImageList* List = MakeList(16, 16);
        List->Items()->Add(ifPNG, SolidPng(16, 16, HalfRed));
        List->Loaded();
        Case.Act(List);
        ASSERT_EQ(List->Count(), Case.Count);
        // Every image except the generated one must have a see-through key colour and an opaque
        // right half. Only the Opaque index has its right half compared in full.
        for (int I = 0; I < List->Count(); ++I) {
            SCOPED_TRACE("image " + std::to_string(I));
            TBitmapPtr Image = Raster(List, I);
            // Generated is -1 once the generated image is gone, and then every image gets the key
            // check.
            if (I == Case.Generated) {
                EXPECT_EQ(PixelAt(Image.get(), 3, 4) >> 24, 128u) << "the generated image keeps its own alpha";
                continue;
            }
            EXPECT_EQ(PixelAt(Image.get(), 3, 4) >> 24, 0u) << "the key colour stays see-through";
            EXPECT_EQ(PixelAt(Image.get(), 12, 4) >> 24, 0xFFu);
            if (I == Case.Opaque) {
                EXPECT_EQ(PixelAt(Image.get(), 12, 4), Case.Right);
            }
        }
        List->Free();
    }
}

TEST(skAlphaImageList, AnItemStoresItsFileAsItsBytes)
{
    const std::vector<uint8_t> File{0x89, 'P', 'N', 'G', 0, 7};
    std::unique_ptr<TkImgListItem, TObjectDeleter> Item(New<TkImgListItem>());
    // The item's file is the bytes in its ItemData stream.
    Item->ItemData()->WriteBuffer(File.data(), int32_t(File.size()));
    std::unique_ptr<TMemoryStream, TObjectDeleter> Stored(New<TMemoryStream>());
    const uint8_t Before = 0xAB;
    Stored->WriteBuffer(&Before, 1);
    // One byte is already in the stream, so the file must follow it rather than overwrite it.
    Item->WriteImgData(Stored.get());
    const std::vector<uint8_t> Written(Stored->Memory(), Stored->Memory() + Stored->Size());
    EXPECT_EQ(Written, (std::vector<uint8_t>{0xAB, 0x89, 'P', 'N', 'G', 0, 7})) << "written at the position";

    // Reading replaces a longer file whole.
    std::unique_ptr<TkImgListItem, TObjectDeleter> Read(New<TkImgListItem>());
    const std::vector<uint8_t> Old(40, 0x55);
    Read->ItemData()->WriteBuffer(Old.data(), int32_t(Old.size()));
    std::unique_ptr<TMemoryStream, TObjectDeleter> Data(New<TMemoryStream>());
    Data->WriteBuffer(File.data(), int32_t(File.size()));
    // Data is left at its end after writing, yet the test expects all six bytes to be read and the
    // 40 old bytes to be gone.
    Read->ReadImgData(Data.get());
    TMemoryStream* Now = Read->ItemData();
    EXPECT_EQ(std::vector<uint8_t>(Now->Memory(), Now->Memory() + Now->Size()), File);
}

// A reflected draw takes half an image more below the image, and nothing beside or past it.
TEST(skAlphaImageList, AReflectedDrawOntoADeviceContextReachesHalfAnImageBelow)
{
    TkAlphaImageList* List = MakeList(16, 16);
    List->Items()->Add(ifPNG, SolidPng(16, 16, OpaqueBlue));
    List->Loaded();
    TBitmapPtr Target(CreateBmp24(40, 50));
    FillDC(Target->Canvas()->Handle(), Rect(0, 0, 40, 50), clWhite);
    TSize Size{};
    // true asks for the reflection. The image covers y 5..20, and half of 16 is 8, so the
    // reflection reaches y 21..28: y 23 lies inside it, y 30 lies past it, and x 22 lies past the
    // image's right edge at 20.
    DrawToDC(List, Target->Canvas()->Handle(), 5, 5, 0, 0, clNone, 0, 1, true, Size);
    EXPECT_EQ(ColourAt(Target.get(), 10, 10), TColor(RGB(0, 0, 220)));
    EXPECT_NE(ColourAt(Target.get(), 10, 23), clWhite) << "the reflection";
    EXPECT_EQ(ColourAt(Target.get(), 10, 30), clWhite) << "past the reflection";
    EXPECT_EQ(ColourAt(Target.get(), 22, 10), clWhite) << "beside the image";
    List->Free();
}
