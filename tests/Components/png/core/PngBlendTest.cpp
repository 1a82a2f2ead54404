// Dimming and greying PNG images: alpha scaled to a level for every colour type, the
// grey step of one colour, and greying RGB and palette images.
#include "Components/png/core/PngBlend.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Components/png/PngTestFiles.h"

namespace {
using namespace pngtest;

// Builds a one-row PNG of the given format. The row goes into IDAT behind filter byte 0, so its
// bytes are stored as given. IDAT is appended after the Before chunks, so palette, transparency
// and gamma chunks come first. Before is taken by value, so the caller's list is left untouched.
TBytes OneRow(uint32_t Width, uint8_t Depth, uint8_t Type, const TBytes& Row,
              std::vector<std::pair<std::string, TBytes>> Before = {})
{
    TBytes Raw = {0};
    Raw.insert(Raw.end(), Row.begin(), Row.end());
    Before.push_back({"IDAT", Deflate(Raw)});
    return PngFile(Ihdr(Width, 1, Depth, Type), Before);
}

// Reads the shown colour of every pixel of row 0, so a test can compare colours taken before and
// after an operation.
std::vector<TColor> RowColours(const TPngImage& Image)
{
    std::vector<TColor> Colors;
    for (uint32_t X = 0; X < Image.Width(); ++X)
        Colors.push_back(Image.ReadPixel(int(X), 0));
    return Colors;
}

// Gives the first Width alpha bytes of row 0, or an empty vector when the header keeps no alpha
// row. So an image without alpha compares equal to {}.
std::vector<uint8_t> RowAlpha(TPngImage& Image)
{
    const uint8_t* Alpha = Image.HeaderChunk()->AlphaRow(0);
    return Alpha ? std::vector<uint8_t>(Alpha, Alpha + Image.Width()) : std::vector<uint8_t>{};
}
}  // namespace

TEST(PngBlend, BlendPngScalesAlphaToTheLevelForEveryColourType)
{
    // Palette(4): entry 0 (0, 255, 0), 1 (3, 254, 7), 2 (6, 253, 14).
    const struct {
        // Each case gives a file, the level passed to BlendPng and the alpha row expected after
        // it. At level 127, an alpha of 255 becomes 128 and 128 becomes 64, while at level 0 an
        // alpha of 255 becomes 1. RGB pixels without alpha take 128, whereas grey pixels and
        // palette pixels without a transparency chunk take the level itself. Key pixels take 0.
        const char* Name;
        TBytes File;
        uint8_t Level;
        std::vector<uint8_t> Alpha;
    } Cases[] = {
        {"RGB alpha at 127",
         OneRow(4, 8, 6, {1, 1, 1, 255, 2, 2, 2, 0, 3, 3, 3, 128, 4, 4, 4, 1}),
         127,
         {128, 0, 64, 0}},
        {"RGB alpha at 255", OneRow(2, 8, 6, {1, 1, 1, 255, 2, 2, 2, 100}), 255, {255, 100}},
        {"RGB alpha at 0", OneRow(2, 8, 6, {1, 1, 1, 255, 2, 2, 2, 100}), 0, {1, 0}},
        {"grey alpha at 127", OneRow(2, 8, 4, {9, 255, 10, 3}), 127, {128, 2}},
        {"RGB gets alpha", OneRow(2, 8, 2, {1, 2, 3, 4, 5, 6}), 127, {128, 128}},
        {"RGB key clears", OneRow(2, 8, 2, {1, 2, 3, 4, 5, 6}, {{"tRNS", {0, 4, 0, 5, 0, 6}}}), 127, {128, 0}},
        // The key is told from the raw samples, not from what gamma or the high byte makes
        // of them: 254 and 255 both become 255 through this gamma.
        {"RGB key through gamma",
         OneRow(2, 8, 2, {254, 254, 254, 255, 255, 255}, {{"gAMA", Gamma100000}, {"tRNS", {0, 255, 0, 255, 0, 255}}}),
         127,
         {128, 0}},
        {"RGB key of 16 bits",
         OneRow(2, 16, 2, {9, 0, 9, 0, 9, 0, 9, 1, 9, 1, 9, 1}, {{"tRNS", {9, 1, 9, 1, 9, 1}}}),
         127,
         {128, 0}},
        {"grey key through gamma",
         OneRow(2, 8, 0, {254, 255}, {{"gAMA", Gamma100000}, {"tRNS", {0, 255}}}),
         127,
         {127, 0}},
        {"grey key of 16 bits", OneRow(2, 16, 0, {0xFF, 0, 0xFF, 0xFF}, {{"tRNS", {0xFF, 0xFF}}}), 127, {127, 0}},
        {"grey at the level", OneRow(2, 8, 0, {7, 200}), 127, {127, 127}},
        {"grey key clears", OneRow(2, 8, 0, {7, 200}, {{"tRNS", {0, 200}}}), 127, {127, 0}},
        {"packed grey", OneRow(3, 1, 0, {0b10100000}), 60, {60, 60, 60}},
        {"palette at the level", OneRow(2, 4, 3, {0x12}, {{"PLTE", Palette(4)}}), 127, {127, 127}},
        {"palette key clears", OneRow(2, 4, 3, {0x12}, {{"PLTE", Palette(4)}, {"tRNS", {255, 255, 0}}}), 127, {128, 0}},
        {"palette entries scaled",
         OneRow(3, 8, 3, {0, 1, 2}, {{"PLTE", Palette(4)}, {"tRNS", {255, 128, 0}}}),
         127,
         {128, 64, 0}},
        {"palette index beyond the entries keeps its alpha",
         OneRow(2, 8, 3, {1, 9}, {{"PLTE", Palette(2)}, {"tRNS", {255, 128}}}),
         127,
         {64, 128}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngImage Image;
        Load(Image, C.File);
        // Colours are taken before blending: only alpha should change, so the shown colours must
        // come out the same.
        const std::vector<TColor> Colours = RowColours(Image);
        BlendPng(Image, C.Level);
        // Grey and palette images are rebuilt at 8 bits; the others keep their depth.
        const uint8_t Depth = C.File[8 + 8 + 8];
        // Bit depth sits at byte 24 and colour type at byte 25 of the file: 8 signature bytes, the
        // IHDR length and type, then its 4-byte width and height.
        const uint8_t Type = C.File[8 + 8 + 9];
        // Grey with alpha stays type 4. Every other colour type, plain grey and palette included,
        // becomes RGB with alpha.
        EXPECT_EQ(Image.HeaderChunk()->ColorType(), Type == 4 ? 4 : 6);
        EXPECT_EQ(Image.HeaderChunk()->BitDepth(), Type == 0 || Type == 3 ? 8 : Depth);
        EXPECT_EQ(RowColours(Image), Colours);
        EXPECT_EQ(RowAlpha(Image), C.Alpha);
        // Even the level-255 case, where every alpha keeps its value, leaves the mode partial.
        EXPECT_EQ(Image.TransparencyMode(), ptPartial);
    }
}

// Blending a palette image with gamma, transparency and text chunks drops every ancillary chunk,
// keeping only the header, data and end.
TEST(PngBlend, AGreyOrPaletteImageBecomesAPlainRgbAlphaImage)
{
    TPngImage Image;
    Load(Image, OneRow(2, 8, 3, {0, 1},
                       {{"gAMA", {0, 1, 0x86, 0xA0}}, {"PLTE", Palette(2)}, {"tRNS", {0}}, {"tEXt", {'a', 0, 'b'}}}));
    const std::vector<TColor> Colours = RowColours(Image);
    BlendPng(Image, 127);
    std::vector<std::string> Types;
    for (const auto& C : Image.Chunks())
        Types.push_back(C->TypeCode());
    EXPECT_EQ(Types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(RowColours(Image), Colours);
    // The decode table becomes the identity. Under the gamma of 100000 loaded here, entry 128
    // would otherwise map to 186.
    EXPECT_EQ(Image.DecodeGamma[128], 128);
}

// GrayscalePixel changes its three channels in place, moving them towards one weighted grey by
// Amount. At 255, pure green becomes 150 and pure red 76, so green weighs about twice as much as
// red. At 0 nothing changes, and white stays white at any amount.
TEST(PngBlend, GrayscalePixelMovesTowardsTheWeightedGreyAndClamps)
{
    const struct {
        uint8_t R, G, B, Amount;
        uint8_t ExpectedR, ExpectedG, ExpectedB;
    } Cases[] = {
        {0, 255, 0, 255, 150, 150, 150}, {255, 255, 255, 127, 255, 255, 255}, {255, 255, 255, 255, 255, 255, 255},
        {10, 20, 30, 0, 10, 20, 30},     {200, 100, 50, 127, 162, 112, 87},   {3, 3, 3, 127, 4, 4, 4},
        {255, 0, 0, 255, 76, 76, 76},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(::testing::Message() << int(C.R) << "," << int(C.G) << "," << int(C.B) << " by " << int(C.Amount));
        uint8_t R = C.R, G = C.G, B = C.B;
        GrayscalePixel(R, G, B, C.Amount);
        EXPECT_EQ(R, C.ExpectedR);
        EXPECT_EQ(G, C.ExpectedG);
        EXPECT_EQ(B, C.ExpectedB);
    }
}

// GrayscalePng at amount 255 greys RGB pixels and palette entries, including RGB with alpha and at
// 16 bits. It leaves grey images, alpha bytes and the low bytes of 16-bit samples as they were.
TEST(PngBlend, GrayscalePngGreysRgbPixelsAndPaletteEntriesOnly)
{
    const struct {
        const char* Name;
        TBytes File;
        std::vector<TColor> Colours;
    } Cases[] = {
        {"RGB", OneRow(2, 8, 2, {0, 255, 0, 255, 255, 255}), {0x969696, 0xFFFFFF}},
        {"RGB alpha", OneRow(1, 8, 6, {0, 255, 0, 9}), {0x969696}},
        {"RGB 16", OneRow(1, 16, 2, {0, 1, 255, 2, 0, 3}), {0x969696}},
        {"palette", OneRow(2, 8, 3, {0, 1}, {{"PLTE", {0, 255, 0, 255, 0, 0}}}), {0x969696, 0x4C4C4C}},
        {"grey stays", OneRow(1, 8, 0, {77}), {0x4D4D4D}},
        {"grey alpha stays", OneRow(1, 8, 4, {77, 9}), {0x4D4D4D}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngImage Image;
        Load(Image, C.File);
        TChunkIHDR* H = Image.HeaderChunk();
        const std::vector<uint8_t> Alpha = RowAlpha(Image);
        // The three low bytes kept are those of the first pixel, which is all the 16-bit case has.
        const std::vector<uint8_t> Low =
            H->HasLowBytes() ? std::vector<uint8_t>(H->LowByteRow(0), H->LowByteRow(0) + 3) : std::vector<uint8_t>{};
        GrayscalePng(Image, 255);
        EXPECT_EQ(RowColours(Image), C.Colours);
        EXPECT_EQ(RowAlpha(Image), Alpha);
        if (H->HasLowBytes()) {
            EXPECT_EQ(std::vector<uint8_t>(H->LowByteRow(0), H->LowByteRow(0) + 3), Low);
        }
        // For a palette image, both the palette list and the DIB colour table are greyed: entry 0
        // (green) becomes grey 150, and entry 1 (red) becomes grey 76.
        if (H->ColorType() == 3) {
            EXPECT_EQ(H->Palette()[0], PngRgb(150, 150, 150));
            EXPECT_EQ(H->DibInfo().Colors[1], PngRgb(76, 76, 76));
        }
    }
}
