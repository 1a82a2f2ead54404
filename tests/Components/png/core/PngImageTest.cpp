/*
 * Checks how TPngImage reads PNG bytes into its chunk list and stored pixel buffers, and what its
 * pixel, transparency, resize, copy and chunk-editing calls do afterwards. The helpers build raw
 * image data for any colour type, depth and interlace, with rows cycling through the five filter
 * types. ExpectStoredPixels checks the stored layout: packed indices or grey, or blue-green-red
 * high bytes, with alpha and 16-bit low bytes kept in rows of their own. Most tests load a file
 * built by the shared PngFile and Ihdr helpers, then read it back through HeaderChunk, ReadPixel,
 * KeyPixels or FindChunk. A failed load is expected to throw and leave the image as it was.
 */
#include "Components/png/core/PngImage.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/png/core/PngErrors.h"
#include "Components/png/core/PngImageData.h"
#include "platform/core/Streams.h"
#include "tests/Components/png/PngTestFiles.h"
#include "tests/support/PeakHeap.h"

namespace {
using namespace pngtest;

// Samples per pixel: RGB 3, grey with alpha 2, RGBA 4. Grey and palette fall to the default of 1.
int Channels(uint8_t Type)
{
    switch (Type) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// Sample C of pixel (X, Y), below 2^Depth.
uint16_t Sample(uint32_t X, uint32_t Y, int C, uint8_t Depth)
{
    // A fixed pattern that differs by column, row and channel. Taking it mod 2^Depth keeps it
    // within the depth, 16 included.
    return uint16_t((X * 37 + Y * 101 + uint32_t(C) * 53 + X * Y * 7) % (1u << Depth));
}

// The pixels of columns Columns of row Y packed as a PNG row.
TBytes PackRow(const std::vector<uint32_t>& Columns, uint32_t Y, uint8_t Depth, uint8_t Type)
{
    // Samples below 8 bits are packed most significant first. At depth 2, samples 1, 2, 3 collect
    // as 011011, and the leftover byte is shifted up to 0b01101100. 16-bit samples go high byte
    // first.
    TBytes Row;
    uint32_t Acc = 0;
    int Bits = 0;
    for (const uint32_t X : Columns)
        for (int C = 0; C < Channels(Type); ++C) {
            const uint16_t S = Sample(X, Y, C, Depth);
            if (Depth == 16) {
                Row.push_back(uint8_t(S >> 8));
                Row.push_back(uint8_t(S));
                continue;
            }
            Acc = Acc << Depth | S;
            Bits += Depth;
            // A full byte is flushed as soon as 8 bits collect. Depths 1, 2, 4 and 8 all divide 8,
            // so a sample never straddles two bytes.
            if (Bits == 8) {
                Row.push_back(uint8_t(Acc));
                Acc = 0;
                Bits = 0;
            }
        }
    if (Bits)
        Row.push_back(uint8_t(Acc << (8 - Bits)));
    return Row;
}

uint8_t PaethOf(int A, int B, int C)
{
    // The Paeth predictor: whichever of left, above and upper-left is nearest to left + above −
    // upper-left. Ties go to left first, then above.
    const int P = A + B - C, PA = std::abs(P - A), PB = std::abs(P - B), PC = std::abs(P - C);
    return uint8_t(PA <= PB && PA <= PC ? A : PB <= PC ? B : C);
}

// Filters Row against Prior with filter type Filter; appends the filter byte and the data.
void FilterRow(TBytes& Out, const TBytes& Row, const TBytes& Prior, uint8_t Filter, size_t Step)
{
    // Left is the byte Step back, above is the byte at the same place in Prior, and upper-left is
    // Step back in Prior. Each is 0 where it does not exist, so an empty Prior stands for the
    // first row. Average rounds down, and the output wraps mod 256.
    Out.push_back(Filter);
    for (size_t I = 0; I < Row.size(); ++I) {
        const int A = I >= Step ? Row[I - Step] : 0, B = Prior.empty() ? 0 : Prior[I],
                  C = I >= Step && !Prior.empty() ? Prior[I - Step] : 0;
        const int Predicted = Filter == 1   ? A
                              : Filter == 2 ? B
                              : Filter == 3 ? (A + B) / 2
                              : Filter == 4 ? PaethOf(A, B, C)
                                            : 0;
        Out.push_back(uint8_t(Row[I] - Predicted));
    }
}

// The filtered rows of an image: rows take filter types 0 to 4 in turn.
TBytes ImageData(uint32_t W, uint32_t H, uint8_t Depth, uint8_t Type, bool Adam7)
{
    // Bytes per pixel for filtering, at least 1 for depths below a byte. RGB of 16 bits gives 6;
    // 1-bit grey gives 0 and so becomes 1.
    const size_t Step = std::max(1, Channels(Type) * Depth / 8);
    struct TPass {
        uint32_t R0, C0, DR, DC;
    };
    // Each Adam7 pass is given as first row, first column, row step and column step. A plain image
    // is one pass over every pixel.
    const std::vector<TPass> Passes = Adam7 ? std::vector<TPass>{{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                                                 {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}}
                                            : std::vector<TPass>{{0, 0, 1, 1}};
    TBytes Raw;
    uint8_t Filter = 0;
    for (const TPass& P : Passes) {
        std::vector<uint32_t> Columns;
        for (uint32_t X = P.C0; X < W; X += P.DC)
            Columns.push_back(X);
        // A pass with no column in a narrow image writes no rows. A pass with no row writes none,
        // through the loop below.
        if (Columns.empty())
            continue;
        // Each pass is filtered as its own image, so its first row has no row above.
        TBytes Prior;
        for (uint32_t Y = P.R0; Y < H; Y += P.DR) {
            const TBytes Row = PackRow(Columns, Y, Depth, Type);
            FilterRow(Raw, Row, Prior, Filter, Step);
            // Filter types run 0 to 4 in turn across all rows, carrying on from one pass into the
            // next, so each filter meets many rows.
            Filter = uint8_t((Filter + 1) % 5);
            Prior = Row;
        }
    }
    return Raw;
}

// The stored form of pixel (X, Y) as the image layout gives it: packed index or grey
// (2-bit grey as 5 × s), or blue, green, red of the high bytes; low bytes and alpha beside.
void ExpectStoredPixels(TPngImage& Image, uint8_t Depth, uint8_t Type)
{
    TChunkIHDR* H = Image.HeaderChunk();
    // Bits per stored pixel choose the layout checked. Up to 8 bits the value is packed, except
    // for grey with alpha, which keeps grey bytes and a separate alpha row.
    const unsigned Bits = H->DibInfo().BitCount;
    for (uint32_t Y = 0; Y < H->Height(); ++Y)
        for (uint32_t X = 0; X < H->Width(); ++X) {
            SCOPED_TRACE(::testing::Message() << "pixel " << X << "," << Y);
            const uint8_t* Row = H->PixelRow(Y);
            // High is the sample itself at depths up to 8, or the high byte of the 16-bit sample.
            // Low is the low byte, which is kept in a row of its own.
            auto High = [&](int C) { return uint8_t(Depth == 16 ? Sample(X, Y, C, 16) >> 8 : Sample(X, Y, C, Depth)); };
            auto Low = [&](int C) { return uint8_t(Sample(X, Y, C, 16)); };
            if (Bits <= 8 && Type != 4) {
                // Extracts the packed value most significant first. At 4 bits, pixel 1 is byte 0
                // shifted by 8 − 4 − 4 = 0 and masked to 15.
                const uint8_t Stored = uint8_t(Row[X * Bits / 8] >> (8 - Bits - X * Bits % 8) & ((1u << Bits) - 1));
                const uint8_t S = High(0);
                // 2-bit grey is stored widened to 4 bits as 5 × s, so 3 becomes 15.
                EXPECT_EQ(Stored, Type == 0 && Depth == 2 ? 5 * S : S);
                if (Depth == 16) {
                    EXPECT_EQ(H->LowByteRow(Y)[X], Low(0));
                }
            } else if (Type == 4) {
                EXPECT_EQ(Row[X], High(0));
                EXPECT_EQ(H->AlphaRow(Y)[X], High(1));
                if (Depth == 16) {
                    EXPECT_EQ(H->LowByteRow(Y)[X], Low(0));
                }
            } else {
                for (int C = 0; C < 3; ++C) {
                    // Colour is stored blue, green, red, so channel C of pixel X sits at 3X + 2 −
                    // C.
                    EXPECT_EQ(Row[3 * X + 2 - C], High(C));
                    if (Depth == 16) {
                        EXPECT_EQ(H->LowByteRow(Y)[3 * X + 2 - C], Low(C));
                    }
                }
                if (Type == 6) {
                    EXPECT_EQ(H->AlphaRow(Y)[X], High(3));
                }
            }
        }
}

// StoredBits is the expected bits per stored pixel. 2-bit formats widen to 4, 16-bit grey keeps
// 8-bit high bytes, and colour takes 24. Alpha never counts, since it is kept apart.
struct TFormatCase {
    uint8_t Type;
    uint8_t Depth;
    uint16_t StoredBits;
};
const TFormatCase FormatCases[] = {
    {0, 1, 1}, {0, 2, 4},  {0, 4, 4},   {0, 8, 8}, {0, 16, 8}, {3, 1, 1},  {3, 2, 4},   {3, 4, 4},
    {3, 8, 8}, {2, 8, 24}, {2, 16, 24}, {4, 8, 8}, {4, 16, 8}, {6, 8, 24}, {6, 16, 24},
};
}  // namespace

// Covers every format in FormatCases, plain and Adam7, at height 11 and at widths 1, 5 and 9, so
// that some passes hold no column. A palette image gets one entry per possible index.
TEST(PngImage, EveryColourTypeAndDepthDecodesPlainAndInterlacedWithEveryFilter)
{
    for (const TFormatCase& F : FormatCases)
        for (const uint8_t Interlace : {0, 1})
            for (const uint32_t Width : {1u, 5u, 9u}) {
                SCOPED_TRACE(::testing::Message() << "type " << int(F.Type) << " depth " << int(F.Depth)
                                                  << " interlace " << int(Interlace) << " width " << Width);
                const uint32_t Height = 11;
                std::vector<std::pair<std::string, TBytes>> Chunks;
                if (F.Type == 3)
                    Chunks.push_back({"PLTE", Palette(1 << F.Depth)});
                Chunks.push_back({"IDAT", Deflate(ImageData(Width, Height, F.Depth, F.Type, Interlace))});
                TPngImage Image;
                Load(Image, PngFile(Ihdr(Width, Height, F.Depth, F.Type, Interlace), Chunks));
                EXPECT_EQ(Image.HeaderChunk()->DibInfo().BitCount, F.StoredBits);
                EXPECT_EQ(Image.InterlaceKind, Interlace);
                ExpectStoredPixels(Image, F.Depth, F.Type);
            }
}

// The three IDAT chunks, one of them empty, load as one IDAT in the list. The bKGD body is kept as
// read, and the cHRM chunk is not kept.
TEST(PngImage, ChunkListKeepsHeaderAncillariesOneImageDataAndEnd)
{
    const TBytes Data = Deflate(ImageData(3, 3, 8, 2, false));
    TPngImage Image;
    Load(Image, PngFile(Ihdr(3, 3, 8, 2), {{"cHRM", TBytes(32, 1)},
                                           {"bKGD", {0, 1, 0, 2, 0, 3}},
                                           {"IDAT", TBytes(Data.begin(), Data.begin() + 5)},
                                           {"IDAT", TBytes(Data.begin() + 5, Data.end())},
                                           {"IDAT", {}}}));
    std::vector<std::string> Types;
    for (const auto& C : Image.Chunks())
        Types.push_back(C->TypeCode());
    EXPECT_EQ(Types, (std::vector<std::string>{"IHDR", "bKGD", "IDAT", "IEND"}));
    EXPECT_EQ(Image.Chunks()[1]->Body(), (TBytes{0, 1, 0, 2, 0, 3}));
    ExpectStoredPixels(Image, 8, 2);
}

TEST(PngImage, ImageDataInOneByteChunksAndInChunksOverTheInputBlockLoads)
{
    // Stored deflate blocks: the data is larger than the 65535-byte input block.
    const TBytes Big = Deflate(ImageData(160, 160, 8, 6, false), 0);
    // Level 0 writes stored blocks, so 160 × 160 RGBA of 8 bits exceeds one 65535-byte input
    // block. The other image is split into one IDAT per byte.
    ASSERT_GT(Big.size(), 65535u);
    const TBytes Small = Deflate(ImageData(7, 5, 16, 2, true));
    std::vector<std::pair<std::string, TBytes>> Bytewise;
    for (const uint8_t B : Small)
        Bytewise.push_back({"IDAT", {B}});
    TPngImage A;
    Load(A, PngFile(Ihdr(160, 160, 8, 6), {{"IDAT", Big}}));
    ExpectStoredPixels(A, 8, 6);
    TPngImage B;
    Load(B, PngFile(Ihdr(7, 5, 16, 2, 1), Bytewise));
    ExpectStoredPixels(B, 16, 2);
}

TEST(PngImage, BytesAfterTheImageDataAreReadToTheChunksEndBeforeItsCrc)
{
    // More than one input block follows the compressed image inside the same chunk.
    TBytes Data = Deflate({0, 7});
    // Data after the end of the deflate stream inside the same IDAT is skipped up to the chunk's
    // CRC, without error.
    Data.resize(Data.size() + 70000, 0xA5);
    TPngImage Image;
    Load(Image, PngFile(Ihdr(1, 1, 8, 0), {{"IDAT", Data}}));
    EXPECT_EQ(Image.HeaderChunk()->PixelRow(0)[0], 7);
}

// Samples 3 and 1 are stored at 4 bits as 15 and 5, packed as 0xF5. The 16-entry colour table
// shows 15 as white and 5 as 85, a third of 255.
TEST(PngImage, TwoBitGreyShowsThreeAsWhiteAndOneAsAThird)
{
    TPngImage Image;
    Load(Image, PngFile(Ihdr(2, 1, 2, 0), {{"IDAT", Deflate({0, 0b11010000})}}));
    const TPngDibInfo& Info = Image.HeaderChunk()->DibInfo();
    EXPECT_EQ(Info.ColorsUsed, 16u);
    EXPECT_EQ(Image.HeaderChunk()->PixelRow(0)[0], 0xF5);
    EXPECT_EQ(Info.Colors[15], PngRgb(255, 255, 255));
    EXPECT_EQ(Info.Colors[5], PngRgb(85, 85, 85));
}

TEST(PngImage, ARowOfAnUnknownFilterTypeIsTakenAsItIs)
{
    // Filter types 5 and 255 follow no rule: the rows are their bytes (Sub would make the
    // first row 10, 30, 60; Up would add the first row to the second).
    TPngImage Image;
    Load(Image, PngFile(Ihdr(3, 2, 8, 0), {{"IDAT", Deflate({5, 10, 20, 30, 255, 40, 50, 60})}}));
    TChunkIHDR* H = Image.HeaderChunk();
    EXPECT_EQ((TBytes{H->PixelRow(0)[0], H->PixelRow(0)[1], H->PixelRow(0)[2]}), (TBytes{10, 20, 30}));
    EXPECT_EQ((TBytes{H->PixelRow(1)[0], H->PixelRow(1)[1], H->PixelRow(1)[2]}), (TBytes{40, 50, 60}));
}

TEST(PngImage, DataEndingEarlyLeavesTheLaterRowsZero)
{
    // The data holds one row for a three-row image. The later rows stay 0, and no exception is
    // raised.
    TBytes Raw = {0, 9, 9, 9};
    TPngImage Image;
    Load(Image, PngFile(Ihdr(1, 3, 8, 2), {{"IDAT", Deflate(Raw)}}));
    TChunkIHDR* H = Image.HeaderChunk();
    EXPECT_EQ(H->PixelRow(0)[0], 9);
    EXPECT_EQ(H->PixelRow(1)[0], 0);
    EXPECT_EQ(H->PixelRow(2)[0], 0);
}

// SingleTransparent holds only for exactly one entry of 0 with every other given entry 255. {0, 0,
// 255} has two clear entries, {255, 128, 0} has a partial one, and {255, 255} has none. Entries
// past the body read 255, as index 200 shows.
TEST(PngImage, PaletteTransparencyIsSingleOnlyForOneClearEntryAmongOpaqueOnes)
{
    const struct {
        TBytes Body;
        bool Single;
    } Cases[] = {{{255, 0, 255}, true}, {{0}, true}, {{0, 0, 255}, false}, {{255, 128, 0}, false}, {{255, 255}, false}};
    for (const auto& C : Cases) {
        TPngImage Image;
        Load(Image, PngFile(Ihdr(1, 1, 8, 3), {{"PLTE", Palette(4)}, {"tRNS", C.Body}, {"IDAT", Deflate({0, 1})}}));
        const TChunktRNS* T = Image.FindChunk<TChunktRNS>();
        ASSERT_NE(T, nullptr);
        EXPECT_EQ(T->SingleTransparent(), C.Single);
        EXPECT_EQ(T->AlphaValues()[0], C.Body[0]);
        EXPECT_EQ(T->AlphaValues()[200], 255);
    }
}

// EntryAt raises EPngError for any index at or past the count, up to 0xFFFFFFFF, and the colour
// table shows such entries as black. An empty PLTE loads, but it has no entry 0.
TEST(PngImage, PaletteEntriesBeyondTheCountRaiseAndShowBlack)
{
    TPngImage Image;
    Load(Image, PngFile(Ihdr(1, 1, 8, 3), {{"PLTE", Palette(2)}, {"IDAT", Deflate({0, 7})}}));
    const TChunkPLTE* P = Image.FindChunk<TChunkPLTE>();
    EXPECT_EQ(P->EntryAt(1), PngRgb(3, 254, 7));
    for (const uint32_t Index : {2u, 7u, 0xFFFFFFFFu})
        EXPECT_THROW(P->EntryAt(Index), EPngError);
    EXPECT_EQ(Image.HeaderChunk()->DibInfo().Colors[7], 0u);
    TPngImage Empty;
    Load(Empty, PngFile(Ihdr(1, 1, 8, 3), {{"PLTE", {}}, {"IDAT", Deflate({0, 0})}}));
    EXPECT_THROW(Empty.FindChunk<TChunkPLTE>()->EntryAt(0), EPngError);
}

// Gamma 45455, a zero body and a three-byte body all leave entry 128 of the decode table at 128.
// Gamma 100000 maps 128 to 186, both in the table and in the stored pixel. A three-byte body reads
// as the default 45455, and a zero body reads as 0.
TEST(PngImage, GammaChunkSetsTheTablesOnlyForAFourByteNonZeroValue)
{
    const struct {
        TBytes Body;
        uint8_t Decoded128;
        uint32_t Gamma;
    } Cases[] = {{{0, 0, 0xB1, 0x8F}, 128, 45455},
                 {{0, 1, 0x86, 0xA0}, 186, 100000},
                 {{0, 0, 0, 0}, 128, 0},
                 {{0, 1, 0x86}, 128, 45455}};
    for (const auto& C : Cases) {
        TPngImage Image;
        Load(Image, PngFile(Ihdr(1, 1, 8, 2), {{"gAMA", C.Body}, {"IDAT", Deflate({0, 128, 128, 128})}}));
        EXPECT_EQ(Image.DecodeGamma[128], C.Decoded128);
        EXPECT_EQ(Image.HeaderChunk()->PixelRow(0)[0], C.Decoded128);
        EXPECT_EQ(Image.FindChunk<TChunkgAMA>()->Gamma(), C.Gamma);
    }
    TPngImage Bright;
    Load(Bright, PngFile(Ihdr(1, 1, 8, 2), {{"gAMA", {0, 1, 0x86, 0xA0}}, {"IDAT", Deflate({0, 1, 1, 1})}}));
    // The encode table is the inverse: under gamma 100000 it maps 186 back to 128.
    EXPECT_EQ(Bright.EncodeGamma[186], 128);
    // A chunk made without an image or a body reports the default 45455.
    EXPECT_EQ(TChunkgAMA(nullptr).Gamma(), 45455u);
}

// A tEXt body without a zero byte is all keyword and no text. A zTXt whose method byte is missing,
// or whose stream is broken, gives empty text instead of an error.
TEST(PngImage, TextChunksTakeKeywordAndText)
{
    TBytes LongText(300, 'x');
    TBytes Compressed = {'K', 0, 0};
    const TBytes Deflated = Deflate(LongText);
    Compressed.insert(Compressed.end(), Deflated.begin(), Deflated.end());
    const struct {
        std::string Type;
        TBytes Body;
        std::string Keyword, Text;
    } Cases[] = {
        {"tEXt", {'T', 'i', 0, 'a', 'b'}, "Ti", "ab"},       {"tEXt", {'N', 'o', 'Z', 'e', 'r', 'o'}, "NoZero", ""},
        {"zTXt", Compressed, "K", std::string(300, 'x')},    {"zTXt", {'K', 'e', 'y', 0}, "Key", ""},
        {"zTXt", {'K', 'e', 'y', 0, 0, 1, 2, 3}, "Key", ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Keyword);
        TPngImage Image;
        Load(Image, PngFile(Ihdr(1, 1, 8, 0), {{C.Type, C.Body}, {"IDAT", Deflate({0, 0})}}));
        const TChunktEXt* T = Image.FindChunk<TChunktEXt>();
        ASSERT_NE(T, nullptr);
        EXPECT_EQ(T->Keyword, C.Keyword);
        EXPECT_EQ(T->Text, C.Text);
    }
}

// InflateBuffer answers false for a cut stream, for output over 16 MiB ((16 << 20) + 1 bytes
// here), and for a stream that needs a preset dictionary. The same Out and Error are reused across
// calls.
TEST(PngImage, InflateBufferRefusesBrokenOversizedAndDictionaryStreams)
{
    TBytes Out;
    std::string Error;
    EXPECT_TRUE(InflateBuffer(Deflate({1, 2, 3}), Out, Error));
    EXPECT_EQ(Out, (TBytes{1, 2, 3}));
    const TBytes Full = Deflate(TBytes(100, 7));
    const TBytes Truncated(Full.begin(), Full.begin() + 4);
    EXPECT_FALSE(InflateBuffer(Truncated, Out, Error));
    EXPECT_FALSE(InflateBuffer(Deflate(TBytes((16 << 20) + 1, 0)), Out, Error));
    // Raw zlib calls build a stream deflated with the dictionary "abc", which sets the
    // preset-dictionary flag in the stream header.
    z_stream Z{};
    deflateInit(&Z, 6);
    const uint8_t Dictionary[] = "abc";
    deflateSetDictionary(&Z, Dictionary, 3);
    uint8_t In[] = "abcabc";
    TBytes Buffer(64);
    Z.next_in = In;
    Z.avail_in = 6;
    Z.next_out = Buffer.data();
    Z.avail_out = uInt(Buffer.size());
    deflate(&Z, Z_FINISH);
    // Trims Buffer to the bytes deflate actually wrote.
    Buffer.resize(Buffer.size() - Z.avail_out);
    deflateEnd(&Z);
    EXPECT_FALSE(InflateBuffer(Buffer, Out, Error));
}

// SetIdatLimit clamps into the range 65535 to 0x7FFFFFFF, the largest chunk length. 0 and 65534
// rise to 65535, and 0xFFFFFFFF falls to 0x7FFFFFFF.
TEST(PngImage, IdatLimitStaysBetween65535AndTheLargestChunk)
{
    const struct {
        uint32_t Given, Kept;
    } Cases[] = {{0, 65535},       {65534, 65535},           {65535, 65535},
                 {100000, 100000}, {0x7FFFFFFF, 0x7FFFFFFF}, {0xFFFFFFFF, 0x7FFFFFFF}};
    TPngImage Image;
    for (const auto& C : Cases) {
        Image.SetIdatLimit(C.Given);
        EXPECT_EQ(Image.IdatLimit(), C.Kept);
    }
}

TEST(PngImage, BrokenFilesRaiseTheirException)
{
    const TBytes Header = Ihdr(2, 2, 8, 0);
    const TBytes Data = Deflate({0, 1, 2, 0, 3, 4});
    TBytes BadCrc = PngFile(Header, {{"IDAT", Data}});
    // Byte 29 is the first CRC byte of IHDR: 8 signature bytes, 8 bytes of length and type, then
    // 13 bytes of body.
    BadCrc[8 + 8 + 13] ^= 1;
    TBytes BadIdatCrc = PngFile(Header, {{"IDAT", Data}});
    // IEND takes the last 12 bytes, so the byte before them is the last byte of the IDAT CRC.
    BadIdatCrc[BadIdatCrc.size() - 12 - 1] ^= 1;
    TBytes HugeLength = PngFile(Header, {{"tEXt", {'a', 0, 'b'}}});
    // IHDR spans bytes 8 to 32, so byte 33 is the high byte of the tEXt length. 0x80 there puts
    // the length above 2^31 − 1.
    HugeLength[33] = 0x80;
    TBytes PastEnd = PngFile(Header, {{"tEXt", {'a', 0, 'b'}}});
    // Byte 35 is the third length byte, so the length 3 becomes 0x4003, far past the end of the
    // file.
    PastEnd[35] = 0x40;
    TBytes NotFirst = {137, 80, 78, 71, 13, 10, 26, 10};
    AddChunk(NotFirst, "gAMA", {0, 0, 0, 1});
    TBytes Truncated = PngFile(Header, {{"IDAT", Data}});
    // Dropping 14 bytes removes IEND and two bytes of the IDAT CRC.
    Truncated.resize(Truncated.size() - 14);
    // A zlib header followed by bytes that inflate rejects with Z_DATA_ERROR.
    const TBytes Garbage = {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF};
    const struct {
        const char* Name;
        TBytes File;
        std::string Message;
    } Cases[] = {
        {"signature", {137, 80, 78, 71, 13, 10, 26, 11}, EPNGInvalidFileHeader().Message()},
        {"short signature", {137, 80}, EPNGInvalidFileHeader().Message()},
        {"no chunks", {137, 80, 78, 71, 13, 10, 26, 10}, EPngUnexpectedEnd().Message()},
        {"truncated", Truncated, EPngUnexpectedEnd().Message()},
        {"length above 2^31-1", HugeLength, EPngUnexpectedEnd().Message()},
        {"length past the end", PastEnd, EPngUnexpectedEnd().Message()},
        {"IHDR not first", NotFirst, EPNGIHDRNotFirst().Message()},
        {"second IHDR", PngFile(Header, {{"IHDR", Header}, {"IDAT", Data}}), EPngInvalidIHDR().Message()},
        {"short IHDR", PngFile(TBytes(Header.begin(), Header.end() - 1), {{"IDAT", Data}}),
         EPngInvalidIHDR().Message()},
        {"width 0", PngFile(Ihdr(0, 2, 8, 0), {{"IDAT", Data}}), EPngInvalidIHDR().Message()},
        {"height 0", PngFile(Ihdr(2, 0, 8, 0), {{"IDAT", Data}}), EPngInvalidIHDR().Message()},
        {"RGB at depth 4", PngFile(Ihdr(2, 2, 4, 2), {{"IDAT", Data}}), EPngInvalidIHDR().Message()},
        {"palette at depth 16", PngFile(Ihdr(2, 2, 16, 3), {{"IDAT", Data}}), EPngInvalidIHDR().Message()},
        {"colour type 5", PngFile(Ihdr(2, 2, 8, 5), {{"IDAT", Data}}), EPngInvalidIHDR().Message()},
        {"width 65536", PngFile(Ihdr(65536, 1, 8, 0), {{"IDAT", Data}}), EPNGSizeExceeds().Message()},
        {"more than 2^28 pixels", PngFile(Ihdr(65535, 65535, 1, 0), {{"IDAT", Data}}), EPNGOutMemory().Message()},
        {"compression 1", PngFile(Ihdr(2, 2, 8, 0, 0, 1), {{"IDAT", Data}}), EPNGUnknownCompression().Message()},
        {"interlace 2", PngFile(Ihdr(2, 2, 8, 0, 2), {{"IDAT", Data}}), EPNGUnknownInterlace().Message()},
        {"header CRC", BadCrc, EPngInvalidCRC().Message()},
        {"image data CRC", BadIdatCrc, EPngInvalidCRC().Message()},
        {"unknown critical chunk", PngFile(Header, {{"XYZW", {1}}, {"IDAT", Data}}),
         EPNGUnknownCriticalChunk().Message()},
        {"palette of 4 bytes", PngFile(Ihdr(2, 2, 8, 3), {{"PLTE", {1, 2, 3, 4}}}), EPNGInvalidPalette().Message()},
        {"palette of 257 entries", PngFile(Ihdr(2, 2, 8, 3), {{"PLTE", Palette(257)}}), EPNGInvalidPalette().Message()},
        {"tRNS of 257 bytes", PngFile(Ihdr(2, 2, 8, 3), {{"tRNS", TBytes(257, 1)}}), EPNGInvalidPalette().Message()},
        {"data cut by another chunk",
         PngFile(Header, {{"IDAT", TBytes(Data.begin(), Data.begin() + 4)},
                          {"tEXt", {'a', 0}},
                          {"IDAT", TBytes(Data.begin() + 4, Data.end())}}),
         EPNGMissingMultipleIDAT().Message()},
        {"bad compressed data", PngFile(Header, {{"IDAT", Garbage}}), EPNGZLIBError(Z_DATA_ERROR).Message()},
        {"no image data", PngFile(Header, {}), EPNGNoImageData().Message()},
    };
    // Each case must throw an Exception whose message matches the one the named exception class
    // gives.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngImage Image;
        try {
            Load(Image, C.File);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
    }
    EXPECT_EQ(
        EPNGZLIBError(Z_DATA_ERROR).Message(),
        "Could not decompress the image because it contains invalid compressed data.\r\n Description: data error (-3)");
}

namespace {
// Unfiltered image data of the given PNG rows.
TBytes Rows(const std::vector<TBytes>& Rows)
{
    // Puts each row behind filter byte 0 and deflates them all into one stream.
    TBytes Raw;
    for (const TBytes& Row : Rows) {
        Raw.push_back(0);
        Raw.insert(Raw.end(), Row.begin(), Row.end());
    }
    return Deflate(Raw);
}

// One image row of the given format, with chunks before the image data.
TBytes OneRowFile(uint32_t Width, uint8_t Depth, uint8_t Type, const TBytes& Row,
                  std::vector<std::pair<std::string, TBytes>> Before = {})
{
    // Rows adds the filter byte, so Row holds only sample bytes. IDAT follows the Before chunks.
    Before.push_back({"IDAT", Rows({Row})});
    return PngFile(Ihdr(Width, 1, Depth, Type), Before);
}

std::vector<TColor> AllPixels(const TPngImage& Image)
{
    std::vector<TColor> Colors;
    for (uint32_t Y = 0; Y < Image.Height(); ++Y)
        for (uint32_t X = 0; X < Image.Width(); ++X)
            Colors.push_back(Image.ReadPixel(int(X), int(Y)));
    return Colors;
}
}  // namespace

// For each case below, a load that throws must leave an empty image empty and without a header. A
// loaded image must keep its chunks, width, interlace, decode gamma table and pixels, and must
// still copy.
TEST(PngImage, AFailedReadLeavesTheImageAsItWas)
{
    TBytes NotFirst = {137, 80, 78, 71, 13, 10, 26, 10};
    AddChunk(NotFirst, "gAMA", {0, 0, 0, 1});
    const TBytes Data = Deflate({0, 1, 2, 0, 3, 4});
    // The header of the first is read whole before its compression method fails it.
    const struct {
        const char* Name;
        TBytes File;
    } Cases[] = {
        {"compression method 1", PngFile(Ihdr(2, 2, 8, 0, 0, 1), {{"IDAT", Data}})},
        {"unknown critical chunk after a gamma",
         PngFile(Ihdr(2, 2, 8, 0), {{"gAMA", {0, 0, 0x3A, 0x98}}, {"XYZW", {1}}})},
        {"broken image data", PngFile(Ihdr(2, 2, 8, 0), {{"IDAT", {0x78, 0x9C, 0xFF, 0xFF}}})},
        {"no image data", PngFile(Ihdr(2, 2, 8, 0), {})},
        {"IHDR not first", NotFirst},
    };
    // An interlaced image with gamma, so a failed load has non-default state to lose.
    const TBytes Kept =
        PngFile(Ihdr(3, 2, 8, 2, 1), {{"gAMA", Gamma100000}, {"IDAT", Deflate(ImageData(3, 2, 8, 2, true))}});
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngImage Empty;
        EXPECT_THROW(Load(Empty, C.File), Exception);
        EXPECT_TRUE(Empty.Empty());
        EXPECT_FALSE(Empty.HasHeader());

        TPngImage Image;
        Load(Image, Kept);
        const std::vector<TColor> Pixels = AllPixels(Image);
        const TBytes Gamma(Image.DecodeGamma, Image.DecodeGamma + 256);
        EXPECT_THROW(Load(Image, C.File), Exception);
        EXPECT_EQ(ChunkTypes(Image), (std::vector<std::string>{"IHDR", "gAMA", "IDAT", "IEND"}));
        EXPECT_EQ(Image.Width(), 3u);
        EXPECT_EQ(Image.InterlaceKind, 1);
        EXPECT_EQ(TBytes(Image.DecodeGamma, Image.DecodeGamma + 256), Gamma);
        EXPECT_EQ(AllPixels(Image), Pixels);
        TPngImage Copy;
        Copy.CopyImage(Image);
        EXPECT_EQ(AllPixels(Copy), Pixels);
    }
}

TEST(PngImage, AHeaderWhoseImageCannotBeMadeHoldsNone)
{
    // A buffer store whose Create always fails, passed to the copy through its store factory.
    struct TStoreWithoutMemory : TPngBufferStore {
        uint8_t* Create(const TPngDibInfo&, uint64_t) override { return nullptr; }
    };
    TPngImage Source;
    Load(Source, OneRowFile(2, 8, 2, {1, 2, 3, 4, 5, 6}));
    TPngImage Copy([] { return std::make_unique<TStoreWithoutMemory>(); });
    // The failed copy keeps a header of 0 × 0: ReadPixel gives 0, WritePixel raises nothing, and
    // the mode is none.
    EXPECT_THROW(Copy.CopyImage(Source), EPNGOutMemory);
    ASSERT_TRUE(Copy.HasHeader());
    EXPECT_EQ(Copy.Width(), 0u);
    EXPECT_EQ(Copy.Height(), 0u);
    EXPECT_EQ(Copy.ReadPixel(0, 0), 0);
    Copy.WritePixel(0, 0, 0x123456);
    EXPECT_EQ(Copy.TransparencyMode(), ptNone);
}

TEST(PngImage, AnImageTheRestOfTheStreamCannotFillIsRefusedBeforeItsPixelsAreMade)
{
    // A few bytes of data declaring a gigabyte of pixels: at deflate's best every byte
    // of the stream after the header inflates to 1032 bytes.
    const TBytes Scrap = Deflate({0, 1, 2, 3, 4, 5, 6, 7});
    // Each header declares far more pixels than the few bytes after it could inflate to. Load must
    // raise EPngUnexpectedEnd and leave the image empty.
    const struct {
        const char* Name;
        TBytes File;
    } Cases[] = {
        {"16384 x 16384 RGBA", PngFile(Ihdr(16384, 16384, 8, 6), {{"IDAT", Scrap}})},
        {"16384 x 16384 RGBA of 16 bits", PngFile(Ihdr(16384, 16384, 16, 6), {{"IDAT", Scrap}})},
        {"16384 x 16384 grey, interlaced", PngFile(Ihdr(16384, 16384, 8, 0, 1), {{"IDAT", Scrap}})},
        {"65535 x 4096 of 1 bit", PngFile(Ihdr(65535, 4096, 1, 0), {{"IDAT", Scrap}})},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngImage Image;
        const TPeakHeap Peak;
        EXPECT_THROW(Load(Image, C.File), EPngUnexpectedEnd);
        EXPECT_TRUE(Image.Empty());
        // Counts() is false where heap peaks cannot be measured. Where they can, the peak must
        // stay below 64 MiB, well under the gigabyte declared.
        if (Peak.Counts()) {
            EXPECT_LT(Peak.Bytes(), size_t(64) << 20);
            std::printf("%s, %zu bytes: peak heap %zu bytes\n", C.Name, C.File.size(), Peak.Bytes());
        }
    }
    // One colour compresses about a thousandfold, within what the bytes can hold.
    const uint32_t Side = 2048;
    // 2048 × 2048 grey of zeros with its filter bytes, deflated at level 9, shrinks more than
    // 500-fold yet must still load.
    const TBytes Flat = PngFile(Ihdr(Side, Side, 8, 0), {{"IDAT", Deflate(TBytes(size_t(Side + 1) * Side, 0), 9)}});
    ASSERT_LT(Flat.size() * 500, size_t(Side) * Side);
    TPngImage Image;
    Load(Image, Flat);
    EXPECT_EQ(Image.Height(), Side);
}

// ReadPixel gives a TColor with red in the low byte, so RGB 10, 20, 30 reads 0x1E140A. Low grey
// depths spread to the full range (4-bit 5 reads 0x55), and 16-bit samples show their high byte.
// Gamma applies once: 128 under gamma 100000 shows as 0xBA.
TEST(PngImage, ReadPixelGivesTheColourOfEveryFormatWithGammaOnce)
{
    // Palette(4) entry 1 is (3, 254, 7), entry 2 (6, 253, 14).
    const struct {
        const char* Name;
        TBytes File;
        std::vector<TColor> Expected;
    } Cases[] = {
        {"grey 1", OneRowFile(3, 1, 0, {0b10100000}), {0xFFFFFF, 0, 0xFFFFFF}},
        {"grey 2", OneRowFile(2, 2, 0, {0b11010000}), {0xFFFFFF, 0x555555}},
        {"grey 4", OneRowFile(2, 4, 0, {0x5F}), {0x555555, 0xFFFFFF}},
        {"grey 8", OneRowFile(1, 8, 0, {200}), {0xC8C8C8}},
        {"grey 16", OneRowFile(1, 16, 0, {0x12, 0x34}), {0x121212}},
        {"grey 8 with gamma", OneRowFile(1, 8, 0, {128}, {{"gAMA", Gamma100000}}), {0xBABABA}},
        {"palette 1", OneRowFile(2, 1, 3, {0b01000000}, {{"PLTE", Palette(2)}}), {0x00FF00, 0x07FE03}},
        {"palette 2", OneRowFile(2, 2, 3, {0b10010000}, {{"PLTE", Palette(4)}}), {0x0EFD06, 0x07FE03}},
        {"palette 4", OneRowFile(2, 4, 3, {0x21}, {{"PLTE", Palette(4)}}), {0x0EFD06, 0x07FE03}},
        {"palette 8 with gamma",
         OneRowFile(1, 8, 3, {0}, {{"gAMA", Gamma100000}, {"PLTE", {128, 0, 255}}}),
         {0xFF00BA}},
        {"palette index beyond the entries", OneRowFile(2, 8, 3, {1, 9}, {{"PLTE", Palette(2)}}), {0x07FE03, 0}},
        {"RGB 8", OneRowFile(1, 8, 2, {10, 20, 30}), {0x1E140A}},
        {"RGB 8 with gamma", OneRowFile(1, 8, 2, {128, 0, 255}, {{"gAMA", Gamma100000}}), {0xFF00BA}},
        {"RGB 16", OneRowFile(1, 16, 2, {10, 1, 20, 2, 30, 3}), {0x1E140A}},
        {"grey alpha 8", OneRowFile(1, 8, 4, {77, 5}), {0x4D4D4D}},
        {"RGB alpha 16", OneRowFile(1, 16, 6, {10, 1, 20, 2, 30, 3, 40, 4}), {0x1E140A}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngImage Image;
        Load(Image, C.File);
        EXPECT_EQ(AllPixels(Image), C.Expected);
        // Reads outside the image give 0, and an image without a header raises
        // EPNGHeaderNotPresent.
        EXPECT_EQ(Image.ReadPixel(int(Image.Width()), 0), 0);
        EXPECT_EQ(Image.ReadPixel(-1, 0), 0);
        EXPECT_EQ(Image.ReadPixel(0, 1), 0);
    }
    EXPECT_THROW(TPngImage().ReadPixel(0, 0), EPNGHeaderNotPresent);
}

// WritePixel snaps to what the format can hold. 1-bit grey goes to white or black, 2-bit grey to
// its 16 stored levels, and a palette image to the nearest entry. Grey with alpha takes the red
// byte. Neighbours in the same byte keep their bits, writes outside the image are ignored, and
// alpha is left as it was.
TEST(PngImage, WritePixelStoresTheColourOrTheNearestPaletteEntry)
{
    const struct {
        const char* Name;
        TBytes File;
        int X;
        TColor Written;
        std::vector<TColor> Expected;
    } Cases[] = {
        {"grey 1 keeps its neighbours", OneRowFile(3, 1, 0, {0b10100000}), 1, 0xF0E0F0, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
        {"grey 1 to black", OneRowFile(3, 1, 0, {0b11100000}), 2, 0x202020, {0xFFFFFF, 0xFFFFFF, 0}},
        {"grey 2 on its 16 levels", OneRowFile(2, 2, 0, {0b11010000}), 0, 0xAAAAAA, {0xAAAAAA, 0x555555}},
        {"grey 8", OneRowFile(2, 8, 0, {1, 2}), 1, 0x8090A0, {0x010101, 0x909090}},
        {"palette 4", OneRowFile(2, 4, 3, {0x21}, {{"PLTE", Palette(4)}}), 1, 0x0CFD06, {0x0EFD06, 0x0EFD06}},
        {"palette 1",
         OneRowFile(9, 1, 3, {0xFF, 0x80}, {{"PLTE", Palette(2)}}),
         8,
         0x00F000,
         {0x07FE03, 0x07FE03, 0x07FE03, 0x07FE03, 0x07FE03, 0x07FE03, 0x07FE03, 0x07FE03, 0x00FF00}},
        {"grey alpha takes red", OneRowFile(1, 8, 4, {77, 5}), 0, 0x302010, {0x101010}},
        {"RGB", OneRowFile(2, 8, 2, {1, 2, 3, 4, 5, 6}), 0, 0x332211, {0x332211, 0x060504}},
        {"RGB alpha", OneRowFile(1, 8, 6, {1, 2, 3, 4}), 0, 0x332211, {0x332211}},
        {"outside", OneRowFile(2, 8, 2, {1, 2, 3, 4, 5, 6}), 2, 0x332211, {0x030201, 0x060504}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngImage Image;
        Load(Image, C.File);
        const uint8_t Alpha = Image.HeaderChunk()->AlphaRow(0) ? Image.HeaderChunk()->AlphaRow(0)[0] : 0;
        Image.WritePixel(C.X, 0, C.Written);
        // Writes at -1 and one row below the image must be ignored.
        Image.WritePixel(-1, 0, C.Written);
        Image.WritePixel(0, 1, C.Written);
        EXPECT_EQ(AllPixels(Image), C.Expected);
        if (Image.HeaderChunk()->AlphaRow(0)) {
            EXPECT_EQ(Image.HeaderChunk()->AlphaRow(0)[0], Alpha);
        }
    }
}

// A key on grey or RGB gives ptBit with the key as shown. 16-bit keys show their high bytes, 2-bit
// grey 2 shows as 0xAAAAAA, and an RGB key through gamma shows as 0xFF00BA. A palette with one
// clear entry gives ptBit and that entry's colour. Partial alpha or an alpha channel gives
// ptPartial and a key of 0.
TEST(PngImage, TransparencyModeAndKeyColourFollowTheTransparencyChunk)
{
    const TBytes Plte = Palette(4);
    const struct {
        const char* Name;
        TBytes File;
        TPngTransparency Mode;
        TColor Key;
    } Cases[] = {
        {"grey without key", OneRowFile(1, 8, 0, {0}), ptNone, 0},
        {"grey 8", OneRowFile(1, 8, 0, {0}, {{"tRNS", {0, 77}}}), ptBit, 0x4D4D4D},
        {"grey 16 keys its high byte", OneRowFile(1, 16, 0, {0, 0}, {{"tRNS", {0x12, 0x34}}}), ptBit, 0x121212},
        {"grey 2 keys 5 x s", OneRowFile(1, 2, 0, {0}, {{"tRNS", {0, 2}}}), ptBit, 0xAAAAAA},
        {"RGB 8", OneRowFile(1, 8, 2, {0, 0, 0}, {{"tRNS", {0, 10, 0, 20, 0, 30}}}), ptBit, 0x1E140A},
        {"RGB 16 keys its high bytes", OneRowFile(1, 16, 2, TBytes(6), {{"tRNS", {10, 0xFF, 20, 0xFF, 30, 0xFF}}}),
         ptBit, 0x1E140A},
        {"RGB key through gamma",
         OneRowFile(1, 8, 2, {0, 0, 0}, {{"gAMA", Gamma100000}, {"tRNS", {0, 128, 0, 0, 0, 255}}}), ptBit, 0xFF00BA},
        {"palette without transparency", OneRowFile(1, 8, 3, {0}, {{"PLTE", Plte}}), ptNone, 0},
        {"palette with one clear entry", OneRowFile(1, 8, 3, {0}, {{"PLTE", Plte}, {"tRNS", {255, 0, 255}}}), ptBit,
         0x07FE03},
        {"palette with partial entries", OneRowFile(1, 8, 3, {0}, {{"PLTE", Plte}, {"tRNS", {255, 128}}}), ptPartial,
         0},
        {"grey alpha", OneRowFile(1, 8, 4, {0, 0}), ptPartial, 0},
        {"RGB alpha", OneRowFile(1, 8, 6, {0, 0, 0, 0}), ptPartial, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngImage Image;
        Load(Image, C.File);
        EXPECT_EQ(Image.TransparencyMode(), C.Mode);
        EXPECT_EQ(Image.TransparentColor(), C.Key);
    }
    EXPECT_EQ(TPngImage().TransparencyMode(), ptNone);
}

// MakeColorTransparent writes the key in the format's own terms. 16-bit grey and RGB repeat each
// byte, 1-bit white becomes 1, and 4-bit grey 0x46 snaps to level 4, shown as 0x444444. A palette
// colour becomes a body that clears that entry alone, here 255, 255, 0. A colour not in the
// palette leaves an empty body and the mode partial.
TEST(PngImage, MakeColorTransparentKeepsTheKeyInTheChunk)
{
    const TBytes Plte = Palette(4);
    const struct {
        const char* Name;
        TBytes File;
        TColor Colour;
        TBytes Body;
        TPngTransparency Mode;
        TColor Key;
    } Cases[] = {
        {"grey", OneRowFile(1, 8, 0, {0}), 0x4D4D4D, {0, 0x4D}, ptBit, 0x4D4D4D},
        {"grey 16", OneRowFile(1, 16, 0, {0, 0}), 0x4D4D4D, {0x4D, 0x4D}, ptBit, 0x4D4D4D},
        {"grey 1", OneRowFile(1, 1, 0, {0}), 0xFFFFFF, {0, 1}, ptBit, 0xFFFFFF},
        {"grey 2", OneRowFile(1, 2, 0, {0}), 0xAAAAAA, {0, 2}, ptBit, 0xAAAAAA},
        {"grey 4 takes the nearest level", OneRowFile(1, 4, 0, {0}), 0x464646, {0, 4}, ptBit, 0x444444},
        {"RGB", OneRowFile(1, 8, 2, {0, 0, 0}), 0x1E140A, {0, 10, 0, 20, 0, 30}, ptBit, 0x1E140A},
        {"RGB 16", OneRowFile(1, 16, 2, TBytes(6)), 0x1E140A, {10, 10, 20, 20, 30, 30}, ptBit, 0x1E140A},
        {"palette entry 2", OneRowFile(1, 8, 3, {0}, {{"PLTE", Plte}}), 0x0EFD06, {255, 255, 0}, ptBit, 0x0EFD06},
        {"palette without the colour", OneRowFile(1, 8, 3, {0}, {{"PLTE", Plte}}), 0x123456, {}, ptPartial, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngImage Image;
        Load(Image, C.File);
        TChunktRNS* Transparency = Image.AddAncillary<TChunktRNS>();
        Transparency->MakeColorTransparent(C.Colour);
        EXPECT_EQ(Transparency->Body(), C.Body);
        EXPECT_EQ(Image.TransparencyMode(), C.Mode);
        EXPECT_EQ(Image.TransparentColor(), C.Key);
        if (Image.HeaderChunk()->ColorType() == 3) {
            const uint8_t* Alpha = Transparency->AlphaValues();
            // A palette key clears exactly one of the 256 alpha values.
            EXPECT_EQ(std::count(Alpha, Alpha + 256, 0), C.Mode == ptBit ? 1 : 0);
        }
    }
}

// KeyPixels gives one flag byte per pixel, set for pixels whose raw samples equal the key, not for
// those that only look like it once stored. Under gamma 100000, raw 254 and 255 store alike, but
// only 255 is the key. At 16 bits, 0x0901 is the key while 0x0900 is not. Copies keep the flags.
TEST(PngImage, KeyPixelsAreThoseWhoseRawSamplesAreTheKey)
{
    // Through this gamma 254 and 255 are stored alike; at 16 bits the stored high bytes are.
    const TBytes Plte = Palette(4);
    const TBytes RgbRow = {254, 254, 254, 255, 255, 255, 1, 2, 3};
    const TBytes Rgb16Row = {9, 0, 9, 0, 9, 0, 9, 1, 9, 1, 9, 1, 9, 2, 9, 2, 9, 2};
    const TBytes RgbKey = {0, 255, 0, 255, 0, 255};
    const struct {
        const char* Name;
        TBytes File;
        TBytes Keys;
    } Cases[] = {
        {"RGB through gamma", OneRowFile(3, 8, 2, RgbRow, {{"gAMA", Gamma100000}, {"tRNS", RgbKey}}), {0, 1, 0}},
        {"RGB interlaced",
         PngFile(Ihdr(3, 1, 8, 2, 1), {{"gAMA", Gamma100000},
                                       {"tRNS", RgbKey},
                                       {"IDAT", Rows({{254, 254, 254}, {1, 2, 3}, {255, 255, 255}})}}),
         {0, 1, 0}},
        {"RGB of 16 bits", OneRowFile(3, 16, 2, Rgb16Row, {{"tRNS", {9, 1, 9, 1, 9, 1}}}), {0, 1, 0}},
        {"grey through gamma",
         OneRowFile(3, 8, 0, {254, 255, 0}, {{"gAMA", Gamma100000}, {"tRNS", {0, 255}}}),
         {0, 1, 0}},
        {"grey of 16 bits", OneRowFile(2, 16, 0, {0xFF, 0, 0xFF, 0xFF}, {{"tRNS", {0xFF, 0xFF}}}), {0, 1}},
        {"grey of 2 bits", OneRowFile(4, 2, 0, {0b00011011}, {{"tRNS", {0, 2}}}), {0, 0, 1, 0}},
        {"palette entry", OneRowFile(3, 8, 3, {0, 1, 2}, {{"PLTE", Plte}, {"tRNS", {255, 0}}}), {0, 1, 0}},
        {"partial palette has none", OneRowFile(2, 8, 3, {0, 1}, {{"PLTE", Plte}, {"tRNS", {0, 128}}}), {0, 0}},
        {"RGB without key", OneRowFile(3, 8, 2, RgbRow), {0, 0, 0}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngImage Image;
        Load(Image, C.File);
        EXPECT_EQ(Image.KeyPixels(), C.Keys);
        TPngImage Copy;
        Copy.CopyImage(Image);
        EXPECT_EQ(Copy.KeyPixels(), C.Keys);
    }

    TPngImage Image;
    Load(Image, OneRowFile(3, 8, 2, RgbRow, {{"tRNS", RgbKey}}));
    // A written pixel, which has no raw samples, is the key when it has the key's colour.
    Image.WritePixel(0, 0, Image.TransparentColor());
    // Overwriting pixel 1 with another colour drops its flag, so only the written pixel 0 is
    // flagged.
    Image.WritePixel(1, 0, 0x010203);
    EXPECT_EQ(Image.KeyPixels(), (TBytes{1, 0, 0}));
    // Pixels added by resizing are not flagged.
    Image.ResizeImage(4, 2);
    EXPECT_EQ(Image.KeyPixels(), (TBytes{1, 0, 0, 0, 0, 0, 0, 0}));
    // A key made from a colour goes by that colour.
    Image.FindChunk<TChunktRNS>()->MakeColorTransparent(0x010203);
    // Pixel 1, written as 0x010203, now carries the key, and pixel 0 no longer does.
    EXPECT_EQ(Image.KeyPixels(), (TBytes{0, 1, 0, 0, 0, 0, 0, 0}));
}

// Stored pixels changed directly are judged by what they now show. A look-alike has raw samples
// that differ from the key but shows the key colour. It stays unflagged until
// ForgetOverdrawnLookalikes is called while it shows something else.
TEST(PngImage, KeyPixelsFollowWhatIsDrawnOnTheStoredPixels)
{
    // Through this gamma 254 shows as 255: pixel 0 looks like the key, pixel 1 is the key.
    TPngImage Image;
    Load(Image, OneRowFile(3, 8, 2, {254, 254, 254, 255, 255, 255, 1, 2, 3},
                           {{"gAMA", Gamma100000}, {"tRNS", {0, 255, 0, 255, 0, 255}}}));
    ASSERT_EQ(Image.KeyPixels(), (TBytes{0, 1, 0}));
    // Straight into the stored row, as a canvas on the image draws.
    const auto Paint = [&Image](uint32_t X, uint8_t Level) {
        // Writes straight into stored row 0, three bytes per RGB pixel, bypassing WritePixel.
        std::fill_n(Image.HeaderChunk()->PixelRow(0) + 3 * X, 3, Level);
    };
    Paint(1, 9);
    Paint(2, 255);
    // Pixel 1 now shows 9 and loses its flag. Pixel 2, painted the key colour and not a
    // look-alike, gains one.
    EXPECT_EQ(Image.KeyPixels(), (TBytes{0, 0, 1}));
    // A look-alike painted over, and in the key's colour after that, is the key.
    Paint(0, 9);
    // Pixel 0 shows 9 here, so it is forgotten as a look-alike and counts as the key once painted
    // 255.
    Image.ForgetOverdrawnLookalikes();
    Paint(0, 255);
    EXPECT_EQ(Image.KeyPixels(), (TBytes{1, 0, 1}));

    // A drawing known to reach only some pixels has only those looked at: a look-alike
    // outside stays one while it shows the key, even when a drawing elsewhere came first.
    TPngImage Two;
    Load(Two, OneRowFile(3, 8, 2, {254, 254, 254, 254, 254, 254, 1, 2, 3},
                         {{"gAMA", Gamma100000}, {"tRNS", {0, 255, 0, 255, 0, 255}}}));
    std::fill_n(Two.HeaderChunk()->PixelRow(0), 6, uint8_t(9));
    // TRect{1, 0, 3, 1} covers pixels 1 and 2 only, so pixel 0 keeps its look-alike mark while
    // pixel 1 loses it.
    Two.ForgetOverdrawnLookalikes(TRect{1, 0, 3, 1});
    std::fill_n(Two.HeaderChunk()->PixelRow(0), 6, uint8_t(255));
    EXPECT_EQ(Two.HeaderChunk()->LookalikeRow(0)[0], 1);
    EXPECT_EQ(Two.HeaderChunk()->LookalikeRow(0)[1], 0);
    // By now pixel 0 shows the key again, so even a rect over the whole image keeps it a
    // look-alike. Pixel 1, forgotten earlier, is the key.
    Two.ForgetOverdrawnLookalikes(TRect{-5, -5, 100, 100});
    EXPECT_EQ(Two.KeyPixels(), (TBytes{0, 1, 0}));

    // Grey of 16 bits: pixel 0 has the key's high byte only.
    TPngImage Grey;
    Load(Grey, OneRowFile(3, 16, 0, {0xFF, 0, 0xFF, 0xFF, 0x10, 0}, {{"tRNS", {0xFF, 0xFF}}}));
    ASSERT_EQ(Grey.KeyPixels(), (TBytes{0, 1, 0}));
    Grey.WritePixel(2, 0, Grey.TransparentColor());
    // Stores 0x20 straight into pixel 1, which ends its match with the key.
    Grey.HeaderChunk()->PutStoredIndex(1, 0, 0x20);
    EXPECT_EQ(Grey.KeyPixels(), (TBytes{0, 0, 1}));
    // Writing the key colour through WritePixel makes the look-alike pixel 0 the key.
    Grey.WritePixel(0, 0, Grey.TransparentColor());
    EXPECT_EQ(Grey.KeyPixels(), (TBytes{1, 0, 1}));
}

// Grey of any depth gains alpha as colour type 4, at 8 bits except for 16-bit grey, and RGB gains
// alpha as type 6. Colours are unchanged and every new alpha byte is 255. An image that is already
// RGBA keeps its alpha of 4.
TEST(PngImage, AddAlphaChannelKeepsTheColoursAndMakesThemOpaque)
{
    const struct {
        const char* Name;
        TBytes File;
        uint8_t ColorType;
        uint8_t BitDepth;
    } Cases[] = {
        {"grey 1", OneRowFile(3, 1, 0, {0b10100000}), 4, 8},
        {"grey 2", OneRowFile(2, 2, 0, {0b11010000}), 4, 8},
        {"grey 4", OneRowFile(2, 4, 0, {0x5F}), 4, 8},
        {"grey 8", OneRowFile(2, 8, 0, {7, 200}), 4, 8},
        {"grey 16", OneRowFile(1, 16, 0, {0x12, 0x34}), 4, 16},
        {"RGB", OneRowFile(2, 8, 2, {1, 2, 3, 4, 5, 6}), 6, 8},
        {"RGB alpha stays", OneRowFile(1, 8, 6, {1, 2, 3, 4}), 6, 8},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngImage Image;
        Load(Image, C.File);
        const std::vector<TColor> Before = AllPixels(Image);
        // The expected alpha is the image's own 4 when it already has the target colour type, and
        // opaque otherwise.
        const uint8_t FirstAlpha = C.ColorType == Image.HeaderChunk()->ColorType() ? 4 : 255;
        Image.AddAlphaChannel();
        TChunkIHDR* H = Image.HeaderChunk();
        EXPECT_EQ(H->ColorType(), C.ColorType);
        EXPECT_EQ(H->BitDepth(), C.BitDepth);
        EXPECT_EQ(AllPixels(Image), Before);
        ASSERT_NE(H->AlphaRow(0), nullptr);
        EXPECT_EQ(H->AlphaRow(0)[0], FirstAlpha);
        EXPECT_EQ(std::count(H->AlphaRow(0), H->AlphaRow(0) + H->Width(), FirstAlpha), std::ptrdiff_t(H->Width()));
        EXPECT_EQ(Image.TransparencyMode(), ptPartial);
    }
}

// A palette image keeps its colour type and gets a tRNS after PLTE holding one 255 per possible
// index: 16 at depth 4 and 256 at depth 8. At depth 8, an existing clear entry becomes opaque too.
TEST(PngImage, AddAlphaChannelGivesAPaletteAnOpaqueEntryForEveryIndex)
{
    const struct {
        const char* Name;
        TBytes File;
        std::vector<std::string> Types;
        size_t BodySize;
    } Cases[] = {
        {"depth 4 without transparency",
         OneRowFile(1, 4, 3, {0}, {{"PLTE", Palette(4)}}),
         {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"},
         16},
        {"depth 8 with one clear entry",
         OneRowFile(1, 8, 3, {0}, {{"PLTE", Palette(4)}, {"tRNS", {0}}}),
         {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"},
         256},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngImage Image;
        Load(Image, C.File);
        Image.AddAlphaChannel();
        EXPECT_EQ(ChunkTypes(Image), C.Types);
        const TChunktRNS* T = Image.FindChunk<TChunktRNS>();
        EXPECT_EQ(T->Body(), TBytes(C.BodySize, 255));
        EXPECT_FALSE(T->SingleTransparent());
        EXPECT_EQ(std::count(T->AlphaValues(), T->AlphaValues() + 256, 255), 256);
        EXPECT_EQ(Image.TransparencyMode(), ptPartial);
    }
}

// Resizing keeps old pixels at their coordinates, including their alpha and 16-bit low bytes. New
// pixels get colour 0 or palette entry 0, alpha 255 and low bytes 0. The palette and colour table
// are kept, and the row stride is recomputed.
TEST(PngImage, ResizeImageKeepsTheOldPixelsTopLeftAndFillsTheRest)
{
    // 2 × 2 images; resized to 3 × 3 and to 1 × 1.
    const struct {
        const char* Name;
        TBytes File;
    } Cases[] = {
        {"RGB", PngFile(Ihdr(2, 2, 8, 2), {{"IDAT", Rows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}})}})},
        {"RGB alpha 16",
         PngFile(Ihdr(2, 2, 16, 6), {{"IDAT", Rows({{1, 11, 2, 12, 3, 13, 50, 0, 4, 14, 5, 15, 6, 16, 60, 0},
                                                    {7, 17, 8, 18, 9, 19, 70, 0, 10, 20, 11, 21, 12, 22, 80, 0}})}})},
        {"palette 4", PngFile(Ihdr(2, 2, 4, 3), {{"PLTE", Palette(4)}, {"IDAT", Rows({{0x12}, {0x30}})}})},
        {"grey alpha", PngFile(Ihdr(2, 2, 8, 4), {{"IDAT", Rows({{1, 50, 2, 60}, {3, 70, 4, 80}})}})},
    };
    for (const auto& C : Cases) {
        for (const int Size : {3, 1}) {
            SCOPED_TRACE(::testing::Message() << C.Name << " to " << Size);
            TPngImage Image;
            Load(Image, C.File);
            TChunkIHDR* H = Image.HeaderChunk();
            const std::vector<TColor> Before = AllPixels(Image);
            const TPngDibInfo OldInfo = H->DibInfo();
            const std::vector<TPngColor> OldPalette = H->Palette();
            std::vector<uint8_t> OldAlpha;
            if (H->AlphaRow(0))
                OldAlpha.assign(H->AlphaRow(0), H->AlphaRow(0) + 4);
            std::vector<uint8_t> OldLow;
            if (H->HasLowBytes())
                for (uint32_t Y = 0; Y < 2; ++Y)
                    OldLow.insert(OldLow.end(), H->LowByteRow(Y), H->LowByteRow(Y) + 6);

            Image.ResizeImage(Size, Size);
            EXPECT_EQ(Image.Width(), uint32_t(Size));
            EXPECT_EQ(Image.Height(), uint32_t(Size));
            // Rows are padded to 32 bits: 24-bit pixels at width 3 take (72 + 31) / 32 × 4 = 12
            // bytes.
            EXPECT_EQ(H->RowStride(), (OldInfo.BitCount * uint32_t(Size) + 31) / 32 * 4);
            EXPECT_EQ(H->Palette(), OldPalette);
            EXPECT_TRUE(std::equal(std::begin(OldInfo.Colors), std::end(OldInfo.Colors), H->DibInfo().Colors));
            for (int Y = 0; Y < Size; ++Y)
                for (int X = 0; X < Size; ++X) {
                    SCOPED_TRACE(::testing::Message() << "pixel " << X << "," << Y);
                    const bool Old = X < 2 && Y < 2;
                    // New pixels hold index or value 0, which in a palette image shows as entry 0.
                    // The expected colour passes it through SwapRedBlue to compare with ReadPixel.
                    const TColor Zero = H->ColorType() == 3 ? Image.PaletteEntry(0) : 0;
                    EXPECT_EQ(Image.ReadPixel(X, Y), Old ? Before[size_t(Y * 2 + X)] : TColor(SwapRedBlue(Zero)));
                    if (!OldAlpha.empty()) {
                        EXPECT_EQ(H->AlphaRow(uint32_t(Y))[X], Old ? OldAlpha[size_t(Y * 2 + X)] : 255);
                    }
                    if (!OldLow.empty()) {
                        for (int B = 0; B < 3; ++B)
                            EXPECT_EQ(H->LowByteRow(uint32_t(Y))[3 * X + B],
                                      Old ? OldLow[size_t(Y * 6 + 3 * X + B)] : 0);
                    }
                }
        }
    }
    TPngImage Image;
    Load(Image, Cases[0].File);
    // Sizes below 1 raise EPNGInvalidNewSize. 65536 × 65536 raises EPNGOutMemory and leaves the
    // width at 2.
    for (const auto& [W, H] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {-1, 5}})
        EXPECT_THROW(Image.ResizeImage(W, H), EPNGInvalidNewSize);
    EXPECT_THROW(Image.ResizeImage(65536, 65536), EPNGOutMemory);
    EXPECT_EQ(Image.Width(), 2u);
    EXPECT_THROW(TPngImage().ResizeImage(1, 1), EPNGHeaderNotPresent);
}

// AddAncillary places gAMA and pHYs right after the header. It places tRNS after PLTE, or else
// before IDAT, or else after the header. Other chunks go before IEND. It returns the chunk with
// its index and owner set, and a chunk outside the list has index -1.
TEST(PngImage, AddAncillaryPutsEachChunkInItsPlace)
{
    const TBytes PaletteFile = OneRowFile(1, 8, 3, {0}, {{"PLTE", Palette(2)}, {"tEXt", {'a', 0, 'b'}}});
    const TBytes TextFile = OneRowFile(1, 8, 2, {0, 0, 0}, {{"tEXt", {'a', 0, 'b'}}});
    // Built in code: a file without image data does not load.
    const TBytes NoData;
    const std::function<TChunk*(TPngImage&)> AddGamma = [](TPngImage& I) { return I.AddAncillary<TChunkgAMA>(); };
    const std::function<TChunk*(TPngImage&)> AddPhys = [](TPngImage& I) { return I.AddAncillary<TChunkpHYs>(); };
    const std::function<TChunk*(TPngImage&)> AddTrns = [](TPngImage& I) { return I.AddAncillary<TChunktRNS>(); };
    const std::function<TChunk*(TPngImage&)> AddTime = [](TPngImage& I) { return I.AddAncillary<TChunktIME>(); };
    const struct {
        const char* Name;
        TBytes File;
        std::function<TChunk*(TPngImage&)> Add;
        std::vector<std::string> Types;
        size_t At;
    } Cases[] = {
        {"gAMA after the header", TextFile, AddGamma, {"IHDR", "gAMA", "tEXt", "IDAT", "IEND"}, 1},
        {"pHYs after the header", TextFile, AddPhys, {"IHDR", "pHYs", "tEXt", "IDAT", "IEND"}, 1},
        {"tRNS after the palette", PaletteFile, AddTrns, {"IHDR", "PLTE", "tRNS", "tEXt", "IDAT", "IEND"}, 2},
        {"tRNS before the image data", TextFile, AddTrns, {"IHDR", "tEXt", "tRNS", "IDAT", "IEND"}, 2},
        {"tRNS after the header", NoData, AddTrns, {"IHDR", "tRNS", "IEND"}, 1},
        {"others before the end", TextFile, AddTime, {"IHDR", "tEXt", "IDAT", "tIME", "IEND"}, 3},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngImage Image;
        if (C.File == NoData) {
            static_cast<TChunkIHDR*>(Image.AppendChunk(NewChunkForType(&Image, "IHDR")))->DefineImage(1, 1, 8, 2);
            Image.AppendChunk(NewChunkForType(&Image, "IEND"));
        } else {
            Load(Image, C.File);
        }
        TChunk* Added = C.Add(Image);
        EXPECT_EQ(ChunkTypes(Image), C.Types);
        EXPECT_EQ(Image.Chunks()[C.At].get(), Added);
        EXPECT_EQ(Added->IndexInList(), int(C.At));
        EXPECT_EQ(Added->OwnerImage(), &Image);
    }
    TPngImage Image;
    Load(Image, TextFile);
    EXPECT_EQ(TChunktIME(&Image).IndexInList(), -1);
    EXPECT_EQ(TChunktIME(nullptr).IndexInList(), -1);
}

// Each chunk class reports its own four-letter type, while a plain TChunk has four zero bytes and
// an empty name. An image built from such chunks saves and reads back with its types, pixel and
// text.
TEST(PngImage, AChunkMadeByItsClassWritesAsThatClassesType)
{
    TPngImage Image;
    Load(Image, OneRowFile(1, 8, 2, {1, 2, 3}));
    const std::pair<std::unique_ptr<TChunk>, std::string> Cases[] = {
        {std::make_unique<TChunkIHDR>(&Image), "IHDR"},           {std::make_unique<TChunkIDAT>(&Image), "IDAT"},
        {std::make_unique<TChunkPLTE>(&Image), "PLTE"},           {std::make_unique<TChunktRNS>(&Image), "tRNS"},
        {std::make_unique<TChunkgAMA>(&Image), "gAMA"},           {std::make_unique<TChunkpHYs>(&Image), "pHYs"},
        {std::make_unique<TChunktIME>(&Image), "tIME"},           {std::make_unique<TChunktEXt>(&Image), "tEXt"},
        {std::make_unique<TChunkzTXt>(&Image), "zTXt"},           {std::make_unique<TChunkIEND>(&Image), "IEND"},
        {std::make_unique<TChunk>(&Image), std::string(4, '\0')},
    };
    for (const auto& [Chunk, Type] : Cases) {
        EXPECT_EQ(Chunk->TypeCode(), Type);
        EXPECT_EQ(Chunk->ChunkTypeName(), Type[0] ? Type : "");
    }

    // An image built of chunks made directly is written with their types and reads back.
    TPngImage Built;
    // Starts from an empty chunk list, so the appended chunks make up the whole file.
    Built.ClearChunks();
    static_cast<TChunkIHDR*>(Built.AppendChunk(std::make_unique<TChunkIHDR>(&Built)))->DefineImage(1, 1, 8, 2);
    auto* Text = static_cast<TChunktEXt*>(Built.AppendChunk(std::make_unique<TChunktEXt>(&Built)));
    Text->Keyword = "Title";
    Text->Text = "Kel";
    Built.AppendChunk(std::make_unique<TChunkIDAT>(&Built));
    Built.AppendChunk(std::make_unique<TChunkIEND>(&Built));
    Built.WritePixel(0, 0, TColor(0x030201));
    TPngImage Again;
    Load(Again, Save(Built));
    EXPECT_EQ(ChunkTypes(Again), (std::vector<std::string>{"IHDR", "tEXt", "IDAT", "IEND"}));
    EXPECT_EQ(Again.ReadPixel(0, 0), TColor(0x030201));
    ASSERT_NE(Again.FindChunk<TChunktEXt>(), nullptr);
    EXPECT_EQ(Again.FindChunk<TChunktEXt>()->Keyword, "Title");
    EXPECT_EQ(Again.FindChunk<TChunktEXt>()->Text, "Kel");
}

// AddAncillary refuses critical chunks and a second gAMA, tRNS or pHYs with one message. It
// refuses an image lacking its header or end with another. A refused call leaves the chunk count
// as it was.
TEST(PngImage, AddAncillaryRefusesCriticalAndRepeatedChunksAndBrokenImages)
{
    const std::string Existent = "The program tried to add a existent critical chunk to the current image which is "
                                 "not allowed.";
    const std::string Invalid = "It's not allowed to add a new chunk because the current image is invalid.";
    const TBytes File =
        OneRowFile(1, 8, 2, {0, 0, 0}, {{"gAMA", Gamma100000}, {"tRNS", TBytes(6)}, {"pHYs", TBytes(9)}});
    const struct {
        const char* Name;
        bool Loaded;
        std::function<void(TPngImage&)> Add;
        std::string Message;
    } Cases[] = {
        {"IHDR", true, [](TPngImage& I) { I.AddAncillary<TChunkIHDR>(); }, Existent},
        {"IDAT", true, [](TPngImage& I) { I.AddAncillary<TChunkIDAT>(); }, Existent},
        {"PLTE", true, [](TPngImage& I) { I.AddAncillary<TChunkPLTE>(); }, Existent},
        {"IEND", true, [](TPngImage& I) { I.AddAncillary<TChunkIEND>(); }, Existent},
        {"second gAMA", true, [](TPngImage& I) { I.AddAncillary<TChunkgAMA>(); }, Existent},
        {"second tRNS", true, [](TPngImage& I) { I.AddAncillary<TChunktRNS>(); }, Existent},
        {"second pHYs", true, [](TPngImage& I) { I.AddAncillary<TChunkpHYs>(); }, Existent},
        {"empty image", false, [](TPngImage& I) { I.AddAncillary<TChunktEXt>(); }, Invalid},
        {"header without end", false,
         [](TPngImage& I) {
             I.ClearChunks();
             static_cast<TChunkIHDR*>(I.AppendChunk(NewChunkForType(&I, "IHDR")))->DefineImage(1, 1, 8, 2);
             I.AddAncillary<TChunktEXt>();
         },
         Invalid},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngImage Image;
        if (C.Loaded)
            Load(Image, File);
        const size_t Count = Image.Chunks().size();
        try {
            C.Add(Image);
            ADD_FAILURE() << "no exception";
        } catch (const EPngError& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
        if (C.Loaded) {
            EXPECT_EQ(Image.Chunks().size(), Count);
        }
    }
}

// CopyImage copies the saving settings, the header, the stored pixel, alpha and low-byte buffers,
// the colour table and palette, and the transparency. It also copies every chunk's body, with the
// copy as owner. The copy's gamma tables are expected to be the identity, even where the source
// has gAMA.
TEST(PngImage, CopyImageCopiesEveryChunkAndTheStoredImage)
{
    const TBytes Files[] = {
        PngFile(Ihdr(3, 2, 4, 3, 1), {{"gAMA", Gamma100000},
                                      {"PLTE", Palette(5)},
                                      {"tRNS", {255, 0, 128}},
                                      {"tEXt", {'K', 0, 'v'}},
                                      {"zTXt", {'Z', 0, 0, 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
                                      {"tIME", {0x07, 0xEA, 12, 12, 17, 30, 5}},
                                      {"pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1}},
                                      {"bKGD", {3}},
                                      {"IDAT", Deflate(ImageData(3, 2, 4, 3, true))}}),
        PngFile(Ihdr(3, 2, 16, 6), {{"IDAT", Deflate(ImageData(3, 2, 16, 6, false))}}),
        PngFile(Ihdr(3, 2, 16, 0), {{"tRNS", {1, 2}}, {"IDAT", Deflate(ImageData(3, 2, 16, 0, false))}}),
    };
    for (const TBytes& File : Files) {
        TPngImage Source;
        Load(Source, File);
        Source.SetIdatLimit(100000);
        Source.FilterSet = TPngFilters{pfNone, pfPaeth};
        Source.DeflateLevel = 9;
        TPngImage Copy;
        Copy.CopyImage(Source);
        SCOPED_TRACE(::testing::Message() << "colour type " << int(Source.HeaderChunk()->ColorType()));
        EXPECT_EQ(ChunkTypes(Copy), ChunkTypes(Source));
        EXPECT_EQ(Copy.InterlaceKind, Source.InterlaceKind);
        EXPECT_EQ(Copy.IdatLimit(), 100000u);
        EXPECT_EQ(Copy.FilterSet, Source.FilterSet);
        EXPECT_EQ(Copy.DeflateLevel, 9);
        for (int I = 0; I < 256; ++I) {
            EXPECT_EQ(Copy.DecodeGamma[I], I);
            EXPECT_EQ(Copy.EncodeGamma[I], I);
        }
        TChunkIHDR* S = Source.HeaderChunk();
        TChunkIHDR* C = Copy.HeaderChunk();
        EXPECT_EQ(C->Width(), S->Width());
        EXPECT_EQ(C->BitDepth(), S->BitDepth());
        EXPECT_EQ(C->ColorType(), S->ColorType());
        EXPECT_EQ(C->InterlaceMethod(), S->InterlaceMethod());
        // Starting at PixelRow(1), two strides cover the whole two-row buffer, which relies on row
        // 1 lying before row 0 in memory.
        EXPECT_TRUE(std::equal(S->PixelRow(1), S->PixelRow(1) + S->RowStride() * 2, C->PixelRow(1)));
        if (S->AlphaRow(0)) {
            EXPECT_TRUE(std::equal(S->AlphaRow(0), S->AlphaRow(0) + 6, C->AlphaRow(0)));
        }
        EXPECT_EQ(C->HasLowBytes(), S->HasLowBytes());
        if (S->HasLowBytes()) {
            EXPECT_TRUE(std::equal(S->LowByteRow(1), S->LowByteRow(1) + S->RowStride() * 2, C->LowByteRow(1)));
        }
        EXPECT_TRUE(std::equal(std::begin(S->DibInfo().Colors), std::end(S->DibInfo().Colors), C->DibInfo().Colors));
        EXPECT_EQ(C->Palette(), S->Palette());
        EXPECT_EQ(AllPixels(Copy), AllPixels(Source));
        EXPECT_EQ(Copy.TransparencyMode(), Source.TransparencyMode());
        EXPECT_EQ(Copy.TransparentColor(), Source.TransparentColor());
        for (size_t I = 1; I < Source.Chunks().size(); ++I) {
            EXPECT_EQ(Copy.Chunks()[I]->Body(), Source.Chunks()[I]->Body()) << Source.Chunks()[I]->TypeCode();
            EXPECT_EQ(Copy.Chunks()[I]->OwnerImage(), &Copy);
        }
        if (const TChunkPLTE* P = Source.FindChunk<TChunkPLTE>()) {
            EXPECT_EQ(Copy.FindChunk<TChunkPLTE>()->EntryCount(), P->EntryCount());
            const TChunktRNS* T = Copy.FindChunk<TChunktRNS>();
            EXPECT_TRUE(
                std::equal(T->AlphaValues(), T->AlphaValues() + 256, Source.FindChunk<TChunktRNS>()->AlphaValues()));
            EXPECT_EQ(Copy.FindChunk<TChunkzTXt>()->Keyword, "Z");
            EXPECT_EQ(Copy.FindChunk<TChunktEXt>()->Text, "v");
            EXPECT_EQ(Copy.FindChunk<TChunktIME>()->Year, 2026);
            EXPECT_EQ(Copy.FindChunk<TChunktIME>()->Second, 5);
            EXPECT_EQ(Copy.FindChunk<TChunkpHYs>()->PixelsPerUnitY, 2835u);
            EXPECT_EQ(Copy.FindChunk<TChunkpHYs>()->UnitKind, 1);
            EXPECT_EQ(Copy.FindChunk<TChunkgAMA>()->Gamma(), 100000u);
        }
    }
}

// CopyFrom between chunks of different classes raises EPngError. Copying a chunk from itself is
// allowed and leaves the image's pixels as they were.
TEST(PngImage, ChunksOfAnotherClassAreNotCompatible)
{
    TPngImage Image;
    Load(Image, OneRowFile(1, 8, 3, {1}, {{"PLTE", Palette(2)}, {"gAMA", Gamma100000}}));
    TChunk* Header = Image.Chunks()[0].get();
    TChunk* Palette = Image.FindChunk<TChunkPLTE>();
    TChunk* Gamma = Image.FindChunk<TChunkgAMA>();
    const std::pair<TChunk*, TChunk*> Cases[] = {{Header, Palette}, {Palette, Gamma}, {Gamma, Header}};
    for (const auto& [Target, Source] : Cases) {
        SCOPED_TRACE(Target->TypeCode());
        try {
            Target->CopyFrom(*Source);
            ADD_FAILURE() << "no exception";
        } catch (const EPngError& E) {
            EXPECT_EQ(E.Message(), "The chunks must be compatible to be assigned.");
        }
    }
    Header->CopyFrom(*Header);
    EXPECT_EQ(Image.ReadPixel(0, 0), 0x07FE03);
}
