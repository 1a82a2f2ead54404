/*
 * Checks what saving a loaded TPngImage writes: the default row filter and deflate level, how
 * 16-bit samples, alpha and gamma come back out, how image data is split over IDAT chunks at the
 * limit, the order and bytes of the other chunks, and the error raised for a deflate level zlib
 * refuses. Each test loads bytes built by the shared PngFile helpers, saves with Save, and
 * inspects the result through ChunksOf or the inflated image data. Several tests load the saved
 * bytes again and compare the two images.
 */
#include "Components/png/core/PngEncoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/png/core/PngErrors.h"
#include "Components/png/core/PngImage.h"
#include "Components/png/core/PngImageData.h"
#include "tests/Components/png/PngTestFiles.h"

namespace {
using namespace pngtest;

// Unfiltered rows (filter byte 0) of Bytes each, Rows of them.
TBytes PlainRows(const TBytes& Samples, size_t Bytes)
{
    // Cuts Samples into rows of Bytes each and puts filter byte 0 before every row. Samples.size()
    // must be a multiple of Bytes, and every caller here keeps it so.
    TBytes Raw;
    for (size_t At = 0; At < Samples.size(); At += Bytes) {
        Raw.push_back(0);
        Raw.insert(Raw.end(), Samples.begin() + long(At), Samples.begin() + long(At + Bytes));
    }
    return Raw;
}

// Bytes that deflate cannot shrink.
TBytes Noise(size_t Count)
{
    TBytes Bytes;
    // A fixed seed gives the same bytes on every run. Each byte is bits 16 to 23 of a linear
    // congruential state that wraps mod 2^32.
    uint32_t State = 12345;
    for (size_t I = 0; I < Count; ++I) {
        State = State * 1103515245 + 12345;
        Bytes.push_back(uint8_t(State >> 16));
    }
    return Bytes;
}

std::vector<std::string> TypesOf(const std::vector<TFileChunk>& Chunks)
{
    std::vector<std::string> Types;
    for (const TFileChunk& C : Chunks)
        Types.push_back(C.Type);
    return Types;
}
}  // namespace

// A 5 × 4 RGB image of 8 bits has rows of 15 bytes, so the inflated data is 4 rows of 16 bytes,
// each with its filter byte. The default set holds only Sub, so every row is written with it.
TEST(PngEncoder, DefaultFilterSetWritesEveryRowWithSub)
{
    const TBytes Samples = Noise(5 * 4 * 3);
    TPngImage Image;
    Load(Image, PngFile(Ihdr(5, 4, 8, 2), {{"IDAT", Deflate(PlainRows(Samples, 15))}}));
    EXPECT_EQ(Image.FilterSet, TPngFilters{pfSub});
    EXPECT_EQ(Image.DeflateLevel, 7);
    const TBytes Data = InflatedData(Save(Image));
    ASSERT_EQ(Data.size(), 4u * 16);
    for (size_t Row = 0; Row < 4; ++Row)
        EXPECT_EQ(Data[Row * 16], pfSub);
    // Sub leaves the first pixel's bytes as they are and subtracts the byte 3 back from each later
    // byte, mod 256. So byte 4 of the data is sample 3 minus sample 0.
    EXPECT_EQ(Data[1], Samples[0]);
    EXPECT_EQ(Data[4], uint8_t(Samples[3] - Samples[0]));
}

// For each 16-bit colour type, one pixel is saved both plain and interlaced. Grey and colour
// samples keep both bytes, but alpha is written as its high byte twice: 0x80 0x01 comes out as
// 0x80 0x80, and 0xFFFF stays as it is.
TEST(PngEncoder, SixteenBitSamplesKeepTheirLowBytesAndAlphaRepeatsItsHighByte)
{
    const struct {
        uint8_t Type;
        TBytes Pixel;
        TBytes Written;
    } Cases[] = {
        {0, {0x12, 0x34}, {0x12, 0x34}},
        {2, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
        {4, {0x12, 0x34, 0x56, 0x78}, {0x12, 0x34, 0x56, 0x56}},
        {6, {1, 2, 3, 4, 5, 6, 0xFF, 0xFF}, {1, 2, 3, 4, 5, 6, 0xFF, 0xFF}},
        {6, {1, 2, 3, 4, 5, 6, 0x80, 0x01}, {1, 2, 3, 4, 5, 6, 0x80, 0x80}},
    };
    for (const auto& C : Cases)
        for (const uint8_t Interlace : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "type " << int(C.Type) << " interlace " << int(Interlace));
            TPngImage Image;
            Load(Image,
                 PngFile(Ihdr(1, 1, 16, C.Type, Interlace), {{"IDAT", Deflate(PlainRows(C.Pixel, C.Pixel.size()))}}));
            // An empty filter set writes filter byte 0, so the expected data is 0 followed by the
            // pixel bytes.
            Image.FilterSet = {};
            TBytes Expected = {0};
            Expected.insert(Expected.end(), C.Written.begin(), C.Written.end());
            EXPECT_EQ(InflatedData(Save(Image)), Expected);
        }
}

// With gamma 100000, the stored colour has gone through the decode table, and saving sends it back
// through the encode table, so the first high byte returns as 0x20. The interlaced one-pixel file
// must give the same bytes as the plain one.
TEST(PngEncoder, InterlacedSixteenBitColourGoesThroughTheEncodeGammaAsPlainRowsDo)
{
    const TBytes Pixel = {0x20, 0x11, 0x60, 0x22, 0xA0, 0x33, 0x80, 0x44};
    TBytes Written[2];
    for (const uint8_t Interlace : {0, 1}) {
        TPngImage Image;
        Load(Image, PngFile(Ihdr(1, 1, 16, 6, Interlace),
                            {{"gAMA", {0, 1, 0x86, 0xA0}}, {"IDAT", Deflate(PlainRows(Pixel, Pixel.size()))}}));
        Image.FilterSet = {};
        Written[Interlace] = InflatedData(Save(Image));
    }
    // One filter byte plus eight sample bytes for one RGBA pixel of 16 bits.
    ASSERT_EQ(Written[0].size(), 9u);
    // The stored colour went through the decode gamma: written back raw it would change.
    EXPECT_EQ(Written[0][1], Pixel[0]);
    EXPECT_EQ(Written[1], Written[0]);
}

// 300 × 300 RGB noise gives 270300 bytes with filter bytes, which deflate cannot shrink, so each
// limit needs several IDAT chunks. Every chunk but the last holds exactly the limit, and the last
// holds between 1 byte and the limit. The saved file must load back to the same image.
TEST(PngEncoder, DeflatedDataBeyondTheLimitIsWrittenInChunksOfTheLimit)
{
    const uint32_t Side = 300;
    const TBytes Samples = Noise(Side * Side * 3);
    for (const uint32_t Limit : {65535u, 100000u}) {
        SCOPED_TRACE(Limit);
        TPngImage Image;
        Load(Image, PngFile(Ihdr(Side, Side, 8, 2), {{"IDAT", Deflate(PlainRows(Samples, Side * 3))}}));
        Image.SetIdatLimit(Limit);
        Image.FilterSet = {};
        const TBytes File = Save(Image);
        std::vector<TFileChunk> Idat;
        for (const TFileChunk& C : ChunksOf(File))
            if (C.Type == "IDAT")
                Idat.push_back(C);
        ASSERT_GT(Idat.size(), 1u);
        for (size_t I = 0; I + 1 < Idat.size(); ++I)
            EXPECT_EQ(Idat[I].Body.size(), Limit);
        EXPECT_GT(Idat.back().Body.size(), 0u);
        EXPECT_LE(Idat.back().Body.size(), Limit);
        TPngImage Again;
        Load(Again, File);
        ExpectSameImage(Image, Again);
    }
}

// Every chunk read is written back in its place with its body unchanged, including the unknown
// prVt after IDAT. IEND is written empty.
TEST(PngEncoder, ChunksKeepTheirOrderAndUnknownOnesTheirBytes)
{
    TBytes Palette;
    // Four entries of (60·I, 200−I, I), for the 2-bit palette image of 4 × 2 pixels.
    for (int I = 0; I < 4; ++I)
        Palette.insert(Palette.end(), {uint8_t(60 * I), uint8_t(200 - I), uint8_t(I)});
    const std::vector<std::pair<std::string, TBytes>> Chunks = {
        {"gAMA", {0, 0, 0xB1, 0x8F}},
        {"pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x14, 1}},
        {"PLTE", Palette},
        {"tRNS", {255, 0, 255}},
        {"bKGD", {2}},
        {"tEXt", {'T', 'i', 't', 'l', 'e', 0, 'D', 'o', 't', 's'}},
        {"tIME", {0x07, 0xEA, 12, 12, 17, 30, 59}},
        {"IDAT", Deflate({0, 0x1B, 1, 0xE4})},
        {"prVt", {9, 8, 7, 0, 1}},
    };
    TPngImage Image;
    Load(Image, PngFile(Ihdr(4, 2, 2, 3), Chunks));
    const std::vector<TFileChunk> Written = ChunksOf(Save(Image));
    EXPECT_EQ(TypesOf(Written), (std::vector<std::string>{"IHDR", "gAMA", "pHYs", "PLTE", "tRNS", "bKGD", "tEXt",
                                                          "tIME", "IDAT", "prVt", "IEND"}));
    for (size_t I = 1; I < 8; ++I)
        EXPECT_EQ(Written[I].Body, Chunks[I - 1].second) << Written[I].Type;
    EXPECT_EQ(Written[9].Body, Chunks[8].second);
    EXPECT_TRUE(Written[10].Body.empty());
}

// A PLTE in an RGB image is kept and written with the bytes it was read with.
TEST(PngEncoder, SuggestedPaletteOfAColourImageIsWrittenAsRead)
{
    const TBytes Suggested = {1, 2, 3, 4, 5, 6};
    TPngImage Image;
    Load(Image, PngFile(Ihdr(1, 1, 8, 2), {{"PLTE", Suggested}, {"IDAT", Deflate({0, 9, 8, 7})}}));
    const std::vector<TFileChunk> Written = ChunksOf(Save(Image));
    ASSERT_EQ(TypesOf(Written), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    EXPECT_EQ(Written[1].Body, Suggested);
}

// 2-bit grey and palette images are saved at depth 4, and the image's own header changes too. A
// grey key of 2 is widened to 10, the 4-bit form of 2-bit grey 2 (5 × 2). Palette alpha is written
// unchanged.
TEST(PngEncoder, TwoBitImagesAreWrittenAtFourBitsWithTheGreyKeyWidened)
{
    const TBytes Rows = {0, 0b00011011, 0, 0b11100100};
    const struct {
        uint8_t Type;
        std::vector<std::pair<std::string, TBytes>> Chunks;
        TBytes WrittenKey;
    } Cases[] = {
        {0, {{"tRNS", {0, 2}}, {"IDAT", Deflate(Rows)}}, {0, 10}},
        {3, {{"PLTE", TBytes(12, 7)}, {"tRNS", {0, 255, 128}}, {"IDAT", Deflate(Rows)}}, {0, 255, 128}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Type));
        TPngImage Image;
        Load(Image, PngFile(Ihdr(4, 2, 2, C.Type), C.Chunks));
        const TBytes File = Save(Image);
        EXPECT_EQ(Image.HeaderChunk()->BitDepth(), 4);
        const std::vector<TFileChunk> Written = ChunksOf(File);
        EXPECT_EQ(Written[0].Body, Ihdr(4, 2, 4, C.Type));
        for (const TFileChunk& Chunk : Written)
            if (Chunk.Type == "tRNS") {
                EXPECT_EQ(Chunk.Body, C.WrittenKey);
            }
        TPngImage Again;
        Load(Again, File);
        ExpectSameImage(Image, Again);
        // The first row packs samples 0, 1, 2 and 3. Reloaded at 4 bits, its first byte holds
        // pixels 0 and 1: grey 0 and 5 × 1 gives 0x05, and palette indices 0 and 1 give 0x01.
        EXPECT_EQ(Again.HeaderChunk()->PixelRow(0)[0], C.Type == 0 ? 0x05 : 0x01);
    }
}

// A zTXt body is the keyword, a zero byte, compression method 0, then the stream. The text is
// read, deflated again on save and read back the same. An empty text is written back as a single
// space.
TEST(PngEncoder, CompressedTextIsDeflatedAgainAndAnEmptyOneBecomesASpace)
{
    TBytes Compressed = {'K', 0, 0};
    const TBytes Deflated = Deflate(TBytes(400, 'z'));
    Compressed.insert(Compressed.end(), Deflated.begin(), Deflated.end());
    const struct {
        TBytes Body;
        std::string Keyword, Text;
    } Cases[] = {{Compressed, "K", std::string(400, 'z')}, {{'K', 'e', 'y', 0}, "Key", " "}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Keyword);
        TPngImage Image;
        Load(Image, PngFile(Ihdr(1, 1, 8, 0), {{"zTXt", C.Body}, {"IDAT", Deflate({0, 0})}}));
        TPngImage Again;
        Load(Again, Save(Image));
        EXPECT_EQ(Again.FindChunk<TChunkzTXt>()->Keyword, C.Keyword);
        EXPECT_EQ(Again.FindChunk<TChunkzTXt>()->Text, C.Text);
    }
}

// DeflateLevel 12 is above what zlib accepts. So both the text path and the image-data path raise
// EPNGZLIBError carrying zlib's stream error, -2.
TEST(PngEncoder, ALevelThatZlibRefusesRaises)
{
    const std::vector<std::pair<std::string, TBytes>> Cases[] = {
        {{"zTXt", {'K', 'e', 'y', 0, 0}}, {"IDAT", Deflate({0, 0})}},
        {{"IDAT", Deflate({0, 0})}},
    };
    for (const auto& Chunks : Cases) {
        SCOPED_TRACE(Chunks.front().first);
        TPngImage Image;
        Load(Image, PngFile(Ihdr(1, 1, 8, 0), Chunks));
        Image.DeflateLevel = 12;
        try {
            Save(Image);
            ADD_FAILURE() << "no exception";
        } catch (const EPNGZLIBError& E) {
            EXPECT_EQ(E.Message(), EPNGZLIBError(-2).Message());
        }
    }
    // The message joins a fixed sentence with zlib's description and its code.
    EXPECT_EQ(EPNGZLIBError(-2).Message(),
              "Could not decompress the image because it contains invalid compressed data.\r\n Description: stream "
              "error (-2)");
}
