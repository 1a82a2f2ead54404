/*
 * Tests the skin engine's PNG graphic against files built byte by byte by the testpng helpers.
 * They cover pixel formats per colour type and depth, the byte order of 32-bit rows, transparency
 * chunks, cut-short data, progress events, drawing with alpha and mirroring, clearing white
 * pixels, making icons, and its registration for the PNG file format. Most tests load their bytes
 * through a memory stream rewound to its start, then read the result back through raw scan lines,
 * the canvas or the format registry. The fixture finalizes the engine after each test.
 */
#include "Components/skins/engine/skPNG.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/skins/engine/kSkinEngine.h"
#include "platform/core/Streams.h"
#include "tests/Components/skins/TestPngFiles.h"

namespace {
using TPngPtr = std::unique_ptr<TSkinPngGraphic, TObjectDeleter>;
using TBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

TPngPtr LoadPng(const testpng::TBytes& File)
{
    TPngPtr Png(New<TSkinPngGraphic>());
    TMemoryStream Stream;
    Stream.WriteBuffer(File.data(), int32_t(File.size()));
    // The write leaves the position at the end, so without the rewind the load would find no bytes
    // to read.
    Stream.SetPosition(0);
    Png->LoadFromStream(&Stream);
    return Png;
}

// Reads pixel X of row Y as four raw bytes; stored blue, green, red, alpha, they read
// little-endian as 0xAARRGGBB. Only meaningful on a 32-bit bitmap.
uint32_t Bgra(TBitmap* Bitmap, int X, int Y)
{
    uint32_t Value;
    std::memcpy(&Value, static_cast<uint8_t*>(Bitmap->ScanLine(Y)) + 4 * X, 4);
    return Value;
}

// A 24-bit canvas of one colour.
TBitmapPtr Backdrop(int Width, int Height, TColor Color)
{
    TBitmapPtr Bitmap(New<TBitmap>());
    // Drawn-on canvases are 24-bit so Pixels reads the blended colour with no alpha byte of its
    // own.
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(Width, Height);
    Bitmap->Canvas()->Brush()->SetColor(Color);
    Bitmap->Canvas()->FillRect(TRect{0, 0, Width, Height});
    return Bitmap;
}

// A stand-in for the PNG codec's picture class, registered as "PNG" before the engine.
class TCodecStandIn : public TBitmap {
    TARN_CLASS(TCodecStandIn, TBitmap)
};

struct SkinPng : testing::Test {
    // Finalizing after every test, even one that already finalized, leaves no format registration
    // from one test to the next.
    ~SkinPng() override { FinalizeSkinEngine(); }
};
}  // namespace

TEST_F(SkinPng, AnRgbaFileKeepsItsAlphaInTheFourthByte)
{
    // Width 2, height 1, depth 8, colour type 6 (RGBA). Samples R10 G20 B30 A40 are stored as
    // bytes 30, 20, 10, 40, so the first pixel reads 0x280A141E.
    const testpng::TImage Image{2, 1, 8, 6, {10, 20, 30, 40, 250, 128, 0, 255}, {}};
    TPngPtr Png = LoadPng(testpng::File(Image, false));
    EXPECT_EQ(Png->PixelFormat(), pf32bit);
    EXPECT_EQ(Png->Width(), 2);
    EXPECT_EQ(Bgra(Png.get(), 0, 0), 0x280A141Eu);
    EXPECT_EQ(Bgra(Png.get(), 1, 0), 0xFFFA8000u);
    EXPECT_EQ(Png->ImageProperties().ColorScheme, csRGBA);
}

TEST_F(SkinPng, FormatsFollowTheColourTypeAndDepth)
{
    struct TCase {
        uint8_t ColorType, Depth;
        TPixelFormat Format;
    };
    // Each pattern loads interlaced (the second argument of File). Sixteen-bit grey and
    // grey-with-alpha come down to pf8bit, 16-bit RGB to pf24bit, and only RGBA keeps 32 bits; a
    // 2-bit grey shares pf4bit with a 4-bit palette.
    const TCase Cases[] = {
        {0, 1, pf1bit},   {0, 2, pf4bit}, {0, 8, pf8bit},  {0, 16, pf8bit},
        {2, 16, pf24bit}, {3, 4, pf4bit}, {4, 16, pf8bit}, {6, 16, pf32bit},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << int(C.ColorType) << "/" << int(C.Depth));
        TPngPtr Png = LoadPng(testpng::File(testpng::Pattern(5, 4, C.Depth, C.ColorType), true));
        EXPECT_EQ(Png->PixelFormat(), C.Format);
        EXPECT_EQ(Png->Height(), 4);
    }
    // Two-bit grey samples scale to 8 bits as sample x 255 / 3: 1 gives 0x55, 3 gives 0xFF.
    const testpng::TImage Gray{2, 1, 2, 0, {1, 3}, {}};
    TPngPtr Png = LoadPng(testpng::File(Gray, false));
    EXPECT_EQ(Png->Canvas()->Pixels(0, 0), TColor(0x555555));
    EXPECT_EQ(Png->Canvas()->Pixels(1, 0), TColor(0xFFFFFF));
}

TEST_F(SkinPng, ATransparencyChunkMakesTheBitmapTransparentInItsColour)
{
    // An RGB tRNS chunk holds three 16-bit samples, red 1, green 2, blue 3; a TColor stores red
    // lowest, hence 0x030201.
    TPngPtr Png =
        LoadPng(testpng::File(testpng::Pattern(3, 3, 8, 2), false, testpng::Chunk("tRNS", {0, 1, 0, 2, 0, 3})));
    EXPECT_TRUE(Png->Transparent());
    EXPECT_EQ(Png->TransparentColor(), TColor(0x030201));
    EXPECT_FALSE(LoadPng(testpng::File(testpng::Pattern(3, 3, 8, 2), false))->Transparent());
}

TEST_F(SkinPng, ABadFileRaisesAndKeepsWhatWasDecoded)
{
    testpng::TBytes File = testpng::Signature();
    testpng::Append(File, testpng::Header(4, 4, 8, 2, false));
    const testpng::TBytes Data = testpng::ImageData(testpng::Pattern(4, 4, 8, 2), false);
    // A 4-wide 8-bit RGB row is one filter byte plus 12 sample bytes, so 26 bytes are exactly two
    // rows of the four. The header was already read, so width and format stay after the throw.
    testpng::Append(File, testpng::Chunk("IDAT", testpng::Deflated(testpng::TBytes(Data.begin(), Data.begin() + 26))));
    testpng::Append(File, testpng::Chunk("IEND", {}));
    TPngPtr Png(New<TSkinPngGraphic>());
    TMemoryStream Stream;
    Stream.WriteBuffer(File.data(), int32_t(File.size()));
    Stream.SetPosition(0);
    EXPECT_THROW(Png->LoadFromStream(&Stream), EInvalidGraphic);
    EXPECT_EQ(Png->Width(), 4);
    EXPECT_EQ(Png->PixelFormat(), pf24bit);
}

TEST_F(SkinPng, DrawingBlendsWithTheAlphaAtTheSameSizeAndStretched)
{
    // Top row: opaque red, then fully clear; bottom row: blue at alpha 128.
    const testpng::TImage Image{2, 2, 8, 6, {255, 0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 128, 0, 0, 255, 128}, {}};
    TPngPtr Png = LoadPng(testpng::File(Image, false));
    TBitmapPtr Canvas = Backdrop(8, 8, clWhite);
    Png->Draw(Canvas->Canvas(), TRect{0, 0, 2, 2});
    EXPECT_EQ(Canvas->Canvas()->Pixels(0, 0), TColor(0x0000FF));
    EXPECT_EQ(Canvas->Canvas()->Pixels(1, 0), TColor(0xFFFFFF));
    // D + ((S - D) x 128) shr 8 for white under blue.
    EXPECT_EQ(Canvas->Canvas()->Pixels(0, 1), TColor(0xFF7F7F));
    // Outside the 2 x 2 target the backdrop stays white.
    EXPECT_EQ(Canvas->Canvas()->Pixels(0, 2), TColor(0xFFFFFF));

    // Stretched, the bottom rows are half-transparent blue all over.
    Png->Draw(Canvas->Canvas(), TRect{4, 0, 8, 8});
    // Stretched to 4 x 8, rows 4 to 7 map to the source's bottom row, the half-blue one.
    EXPECT_EQ(Canvas->Canvas()->Pixels(4, 7), TColor(0xFF7F7F));
    EXPECT_EQ(Canvas->Canvas()->Pixels(7, 7), TColor(0xFF7F7F));
    // Only the red byte is checked at the top-left, as stretching may blend the neighbouring clear
    // pixel into the others.
    EXPECT_EQ(Canvas->Canvas()->Pixels(4, 0) & 0xFF, 0xFFu);
}

TEST_F(SkinPng, AMirroredImageAddsAFadingReflectionBelow)
{
    const testpng::TImage Image{1, 4, 8, 6, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}, {}};
    TPngPtr Png = LoadPng(testpng::File(Image, false));
    Png->SetMirrored(true);
    TBitmapPtr Canvas = Backdrop(1, 10, clWhite);
    // The rectangle is the image's own height, yet the reflection is drawn into the canvas rows
    // below it.
    Png->Draw(Canvas->Canvas(), TRect{0, 0, 1, 4});
    EXPECT_EQ(Canvas->Canvas()->Pixels(0, 3), TColor(0));
    // Weight 255 x (255 div 3) div 255 = 85, then the level drops by 127 a row.
    EXPECT_EQ(Canvas->Canvas()->Pixels(0, 4), TColor(0xAAAAAA));
    EXPECT_EQ(Canvas->Canvas()->Pixels(0, 5), TColor(0xD5D5D5));
    // By the third row below the image the reflection has faded to the white backdrop.
    EXPECT_EQ(Canvas->Canvas()->Pixels(0, 6), TColor(0xFFFFFF));
}

TEST_F(SkinPng, WhitePixelsOfLargeEnough32BitBitmapsBecomeClear)
{
    // Pure white at alpha 200, near white (blue 254), a dark pixel, then pure white at alpha 0.
    const testpng::TImage Image{2, 2, 8, 6, {255, 255, 255, 200, 255, 255, 254, 255, 1, 2, 3, 4, 255, 255, 255, 0}, {}};
    TPngPtr Png = LoadPng(testpng::File(Image, false));
    ClearWhitePixels(Png.get());
    EXPECT_EQ(Bgra(Png.get(), 0, 0), 0u);
    // Blue 254 is not pure white, so the pixel keeps all its bytes: 0xFF alpha, 0xFF red, 0xFF
    // green, 0xFE blue.
    EXPECT_EQ(Bgra(Png.get(), 1, 0), 0xFFFFFFFEu);
    EXPECT_EQ(Bgra(Png.get(), 0, 1), 0x04010203u);
    EXPECT_EQ(Bgra(Png.get(), 1, 1), 0u);

    const testpng::TImage Small{1, 2, 8, 6, {255, 255, 255, 255, 255, 255, 255, 255}, {}};
    TPngPtr Narrow = LoadPng(testpng::File(Small, false));
    ClearWhitePixels(Narrow.get());
    // The 1 x 2 bitmap is left as loaded, its opaque white untouched.
    EXPECT_EQ(Bgra(Narrow.get(), 0, 0), 0xFFFFFFFFu);
}

TEST_F(SkinPng, IconsAreMadeFromTheImage)
{
    TPngPtr Png = LoadPng(testpng::File(testpng::Pattern(16, 16, 8, 6), false));
    // Both corner settings must give a real icon, not a cursor, with both a colour and a mask
    // bitmap.
    for (bool Corner : {false, true}) {
        HICON Icon = Png->CreateIcon(Corner);
        ASSERT_NE(Icon, nullptr);
        ICONINFO Info{};
        ASSERT_TRUE(GetIconInfo(Icon, &Info));
        EXPECT_TRUE(Info.fIcon);
        DeleteObject(Info.hbmColor);
        DeleteObject(Info.hbmMask);
        DestroyIcon(Icon);
    }
}

TEST_F(SkinPng, TheEnginesPngWinsOverTheCodecsUntilShutDown)
{
    // The earlier class must be in place before the engine starts so that its return on finalizing
    // can be seen.
    TPicture::RegisterFileFormat("PNG", "Portable Network Graphics", TCodecStandIn::StaticClass());
    InitializeSkinEngine();
    EXPECT_EQ(TPicture::FileFormatClass("png"), TSkinPngGraphic::StaticClass());
    // The lookup ignores case and a leading dot.
    EXPECT_EQ(TPicture::FileFormatClass(".PNG"), TSkinPngGraphic::StaticClass());
    FinalizeSkinEngine();
    // Finalizing puts back the class that held PNG before the engine, not an empty entry.
    EXPECT_EQ(TPicture::FileFormatClass("png"), TCodecStandIn::StaticClass());
    TPicture::UnregisterGraphicClass(TCodecStandIn::StaticClass());
    EXPECT_EQ(TPicture::FileFormatClass("png"), nullptr);
}

TEST_F(SkinPng, AssignCopiesTheImagePropertiesAndPixels)
{
    // A 3 x 2 16-bit RGB image loaded interlaced, so both properties differ from those of a new
    // graphic.
    TPngPtr Png = LoadPng(testpng::File(testpng::Pattern(3, 2, 16, 2), true));
    TPngPtr Copy(New<TSkinPngGraphic>());
    Copy->Assign(Png.get());
    EXPECT_TRUE(Copy->ImageProperties().Interlaced);
    EXPECT_EQ(Copy->ImageProperties().BitsPerSample, 16);
    EXPECT_EQ(Copy->Width(), 3);
    EXPECT_EQ(Copy->Canvas()->Pixels(2, 1), Png->Canvas()->Pixels(2, 1));
}

TEST_F(SkinPng, LoadingTellsItsProgressWithThePictureAsSender)
{
    const testpng::TImage Image{2, 2, 8, 6, std::vector<uint16_t>(16, 200), {}};
    std::unique_ptr<TSkinPngGraphic, TObjectDeleter> Png(New<TSkinPngGraphic>());
    std::vector<std::pair<TObject*, TProgressStage>> Heard;
    Png->OnProgress = [&](TObject* Sender, TProgressStage Stage, uint8_t, const TRect&, const std::string&) {
        Heard.push_back({Sender, Stage});
    };
    const testpng::TBytes File = testpng::File(Image, false);
    TMemoryStream Stream;
    Stream.WriteBuffer(File.data(), int32_t(File.size()));
    Stream.SetPosition(0);
    Png->LoadFromStream(&Stream);
    // Starting and ending events bracket the load; the four between come from the decoding stages.
    ASSERT_EQ(Heard.size(), 6u);
    EXPECT_EQ(Heard.front(), std::make_pair(static_cast<TObject*>(Png.get()), psStarting));
    EXPECT_EQ(Heard.back(), std::make_pair(static_cast<TObject*>(Png.get()), psEnding));
}

// The rows are decoded into the bitmap that is kept, not into a picture of their own that
// would be copied at the end: a picture at the pixel bound is held once while it loads.
TEST_F(SkinPng, EachRowIsDecodedIntoTheBitmapItself)
{
    std::vector<uint16_t> Samples;
    for (uint16_t Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 3; ++X)
            Samples.insert(Samples.end(), {uint16_t(40 * Y + 10), 20, 30, 255});
    const testpng::TImage Image{3, 4, 8, 6, Samples, {}};
    std::unique_ptr<TSkinPngGraphic, TObjectDeleter> Png(New<TSkinPngGraphic>());
    bool Transferring = false;
    std::vector<int> RowsSeen;
    Png->OnProgress = [&](TObject*, TProgressStage Stage, uint8_t, const TRect& Rows, const std::string& Message) {
        // Only rows reported in the stage whose start message is "Transfering..." are checked;
        // other stages may run before the bitmap holds them.
        if (Stage == psStarting)
            Transferring = Message == "Transfering...";
        if (Stage != psRunning || !Transferring)
            return;
        // Width and height are already final while rows arrive, so rows are written into the kept
        // bitmap, not a temporary one.
        ASSERT_EQ(Png->Width(), 3);
        ASSERT_EQ(Png->Height(), 4);
        // Blue 30, green 20, red 40 x Y + 10, alpha 255.
        EXPECT_EQ(Bgra(Png.get(), 2, Rows.Top), 0xFF00141Eu | uint32_t(40 * Rows.Top + 10) << 16) << "row " << Rows.Top;
        RowsSeen.push_back(Rows.Top);
    };
    const testpng::TBytes File = testpng::File(Image, false);
    TMemoryStream Stream;
    Stream.WriteBuffer(File.data(), int32_t(File.size()));
    Stream.SetPosition(0);
    Png->LoadFromStream(&Stream);
    EXPECT_EQ(RowsSeen, (std::vector<int>{0, 1, 2, 3}));
}

// What an icon shows drawn over lime: the image where it is opaque, lime where it is clear.
TEST_F(SkinPng, AnIconShowsTheImageOverWhatLiesBehindIt)
{
    // TColor stores red lowest: 0x0000FF is red. Blue at alpha 128 over lime gives blue 0x80 and
    // green 0x7F.
    constexpr TColor Red = 0x0000FF, Blue = 0xFF0000, Lime = 0x00FF00, HalfBlueOverLime = 0x807F00;
    // Red in the top-left corner and at (1, 1), blue elsewhere.
    const std::vector<uint16_t> Rgb = {255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0, 255};
    // An opaque red corner, a clear and a half-transparent blue pixel, then red, red, blue.
    const std::vector<uint16_t> Rgba = {255, 0, 0, 255, 0,   0, 255, 0,   0, 0, 255, 128,
                                        255, 0, 0, 255, 255, 0, 0,   255, 0, 0, 255, 255};
    const struct {
        const char* Name;
        testpng::TImage Image;
        bool ForceCornerTransparency;
        std::array<TColor, 6> Shown;  // row by row
    } Cases[] = {
        {"RGB: the corner's colour is clear", {3, 2, 8, 2, Rgb, {}}, false, {Lime, Blue, Blue, Blue, Lime, Blue}},
        {"RGB, forced", {3, 2, 8, 2, Rgb, {}}, true, {Lime, Blue, Blue, Blue, Lime, Blue}},
        {"RGBA: its alpha", {3, 2, 8, 6, Rgba, {}}, false, {Red, Lime, HalfBlueOverLime, Red, Red, Blue}},
        {"RGBA, forced: the corner's colour instead",
         {3, 2, 8, 6, Rgba, {}},
         true,
         {Lime, Blue, Blue, Lime, Lime, Blue}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngPtr Png = LoadPng(testpng::File(C.Image, false));
        HICON Icon = Png->CreateIcon(C.ForceCornerTransparency);
        ASSERT_NE(Icon, nullptr);
        TBitmapPtr Canvas = Backdrop(3, 2, Lime);
        // Drawing at the image's own 3 x 2 size keeps each icon pixel on one canvas pixel.
        ASSERT_TRUE(DrawIconEx(Canvas->Canvas()->Handle(), 0, 0, Icon, 3, 2, 0, nullptr, DI_NORMAL));
        DestroyIcon(Icon);
        std::array<TColor, 6> Shown{};
        for (int I = 0; I < 6; ++I)
            Shown[size_t(I)] = Canvas->Canvas()->Pixels(I % 3, I / 3);
        EXPECT_EQ(Shown, C.Shown);
    }
}
