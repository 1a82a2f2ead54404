/*
 * Builds PNG files from synthetic pixels and checks how they load. The tests cover every colour
 * type and depth, plain and Adam7, with every filter type. They also check which chunks are kept,
 * palette and transparency handling, gamma tables, text chunks, inflation limits, the IDAT size
 * limit and the exception each kind of broken file raises. Sample derives every channel value from
 * its position alone. PackRow packs the chosen columns of a row, and FilterRow and ImageData
 * filter those rows as an encoder would. ExpectStoredPixels recomputes the same samples to compare
 * them with the image's planes.
 */
#include "Components/png/PngImage.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/png/PngErrors.h"
#include "Components/png/PngImageData.h"
#include "platform/Streams.h"
#include "tests/Components/png/PngTestFiles.h"

namespace {
using namespace pngtest;

// Samples per pixel by colour type: 3 for RGB, 2 for grey-alpha, 4 for RGBA, and 1 for grey,
// palette and any other value.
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
    // Depends only on position, so ExpectStoredPixels can recompute exactly what PackRow wrote.
    // Example: X 1, Y 2, C 0, depth 4 gives 37 + 202 + 0 + 14 = 253, and 253 mod 16 = 13.
    return uint16_t((X * 37 + Y * 101 + uint32_t(C) * 53 + X * Y * 7) % (1u << Depth));
}

// The pixels of columns Columns of row Y packed as a PNG row.
TBytes PackRow(const std::vector<uint32_t>& Columns, uint32_t Y, uint8_t Depth, uint8_t Type)
{
    TBytes Row;
    uint32_t Acc = 0;
    int Bits = 0;
    // Only the listed columns are packed, so an Adam7 pass row holds just its own pixels. 16-bit
    // samples go high byte first; smaller samples shift into Acc until it fills a byte.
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
            if (Bits == 8) {
                Row.push_back(uint8_t(Acc));
                Acc = 0;
                Bits = 0;
            }
        }
    // A partial final byte is padded with zero bits on the right. Example: five 1-bit samples
    // leave Bits at 5, so Acc is shifted left by 3.
    if (Bits)
        Row.push_back(uint8_t(Acc << (8 - Bits)));
    return Row;
}

uint8_t PaethOf(int A, int B, int C)
{
    // Picks whichever of left A, above B or upper-left C is nearest to A + B - C, with ties going
    // to A, then B. Example: A 10, B 20, C 15 give P 15 and distances 5, 5, 0, so C wins.
    const int P = A + B - C, PA = std::abs(P - A), PB = std::abs(P - B), PC = std::abs(P - C);
    return uint8_t(PA <= PB && PA <= PC ? A : PB <= PC ? B : C);
}

// Filters Row against Prior with filter type Filter; appends the filter byte and the data.
void FilterRow(TBytes& Out, const TBytes& Row, const TBytes& Prior, uint8_t Filter, size_t Step)
{
    Out.push_back(Filter);
    for (size_t I = 0; I < Row.size(); ++I) {
        // A and C are 0 within the first pixel (I < Step). B and C are 0 on a pass's first row,
        // where Prior is empty.
        const int A = I >= Step ? Row[I - Step] : 0, B = Prior.empty() ? 0 : Prior[I],
                  C = I >= Step && !Prior.empty() ? Prior[I - Step] : 0;
        const int Predicted = Filter == 1   ? A
                              : Filter == 2 ? B
                              : Filter == 3 ? (A + B) / 2
                              : Filter == 4 ? PaethOf(A, B, C)
                                            : 0;
        // The uint8_t cast makes the subtraction wrap modulo 256, so negative differences store
        // correctly.
        Out.push_back(uint8_t(Row[I] - Predicted));
    }
}

// The filtered rows of an image: rows take filter types 0 to 4 in turn.
TBytes ImageData(uint32_t W, uint32_t H, uint8_t Depth, uint8_t Type, bool Adam7)
{
    // Bytes per whole pixel, rounded down but at least 1. RGBA at depth 16 gives 4 × 16 / 8 = 8;
    // grey at depth 2 gives 0, which becomes 1.
    const size_t Step = std::max(1, Channels(Type) * Depth / 8);
    struct TPass {
        uint32_t R0, C0, DR, DC;
    };
    // The seven Adam7 passes, each as first row, first column, row step and column step. Without
    // interlacing, a single pass covers every pixel.
    const std::vector<TPass> Passes = Adam7 ? std::vector<TPass>{{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                                                 {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}}
                                            : std::vector<TPass>{{0, 0, 1, 1}};
    TBytes Raw;
    uint8_t Filter = 0;
    for (const TPass& P : Passes) {
        std::vector<uint32_t> Columns;
        for (uint32_t X = P.C0; X < W; X += P.DC)
            Columns.push_back(X);
        // A pass with no columns adds no rows at all. For example, the column-4 pass has none at
        // widths 1 to 4.
        if (Columns.empty())
            continue;
        // Prior resets at each pass, so the first row of every pass filters against zeros.
        TBytes Prior;
        for (uint32_t Y = P.R0; Y < H; Y += P.DR) {
            const TBytes Row = PackRow(Columns, Y, Depth, Type);
            FilterRow(Raw, Row, Prior, Filter, Step);
            // Filter types cycle 0 to 4 across all rows of all passes without restarting per pass,
            // so every type is used.
            Filter = uint8_t((Filter + 1) % 5);
            Prior = Row;
        }
    }
    return Raw;
}

TBytes Palette(int Entries)
{
    TBytes P;
    for (int I = 0; I < Entries; ++I)
        P.insert(P.end(), {uint8_t(I * 3), uint8_t(255 - I), uint8_t(I * 7)});
    return P;
}

// The stored form of pixel (X, Y) as the image layout gives it: packed index or grey
// (2-bit grey as 5 × s), or blue, green, red of the high bytes; low bytes and alpha beside.
void ExpectStoredPixels(TPngImage& Image, uint8_t Depth, uint8_t Type)
{
    TChunkIHDR* H = Image.HeaderChunk();
    const unsigned Bits = H->DibInfo().BitCount;
    for (uint32_t Y = 0; Y < H->Height(); ++Y)
        for (uint32_t X = 0; X < H->Width(); ++X) {
            SCOPED_TRACE(::testing::Message() << "pixel " << X << "," << Y);
            const uint8_t* Row = H->PixelRow(Y);
            // At depth 16 a sample is recomputed at depth 16 and split into its high byte and its
            // low byte (Low).
            auto High = [&](int C) { return uint8_t(Depth == 16 ? Sample(X, Y, C, 16) >> 8 : Sample(X, Y, C, Depth)); };
            auto Low = [&](int C) { return uint8_t(Sample(X, Y, C, 16)); };
            // Packed path for grey and palette at up to 8 stored bits; 16-bit grey also lands here
            // with Bits 8. Grey-alpha is excluded by type because its stored bit count is also 8.
            if (Bits <= 8 && Type != 4) {
                const uint8_t Stored = uint8_t(Row[X * Bits / 8] >> (8 - Bits - X * Bits % 8) & ((1u << Bits) - 1));
                const uint8_t S = High(0);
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

// StoredBits is the bit count the image must choose: 1 or 4 for packed values, with 2-bit rounded
// up to 4; 8 for single-plane grey, grey-alpha and 8-bit palette; and 24 for colour.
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

TEST(PngImage, EveryColourTypeAndDepthDecodesPlainAndInterlacedWithEveryFilter)
{
    for (const TFormatCase& F : FormatCases)
        for (const uint8_t Interlace : {0, 1})
            for (const uint32_t Width : {1u, 5u, 9u}) {
                // Width 1 leaves several Adam7 passes without columns, and widths 5 and 9 end rows
                // mid-byte at low depths. Height 11 reaches every pass.
                SCOPED_TRACE(::testing::Message() << "type " << int(F.Type) << " depth " << int(F.Depth)
                                                  << " interlace " << int(Interlace) << " width " << Width);
                const uint32_t Height = 11;
                std::vector<std::pair<std::string, TBytes>> Chunks;
                // A palette image gets 2^Depth entries, so every index that can be packed has a
                // colour.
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

TEST(PngImage, ChunkListKeepsHeaderAncillariesOneImageDataAndEnd)
{
    const TBytes Data = Deflate(ImageData(3, 3, 8, 2, false));
    TPngImage Image;
    Load(Image, PngFile(Ihdr(3, 3, 8, 2), {{"cHRM", TBytes(32, 1)},
                                           {"bKGD", {0, 1, 0, 2, 0, 3}},
                                           {"IDAT", TBytes(Data.begin(), Data.begin() + 5)},
                                           {"IDAT", TBytes(Data.begin() + 5, Data.end())},
                                           {"IDAT", {}}}));
    // cHRM is dropped, bKGD is kept with its body, and the three IDATs, including the empty one,
    // become a single IDAT entry.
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
    ASSERT_GT(Big.size(), 65535u);
    const TBytes Small = Deflate(ImageData(7, 5, 16, 2, true));
    // Each compressed byte of the interlaced 16-bit image gets its own IDAT chunk, so the stream
    // must be joined across chunks.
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

TEST(PngImage, TwoBitGreyShowsThreeAsWhiteAndOneAsAThird)
{
    TPngImage Image;
    // The row is filter 0, then 0b11010000: samples 3 and 1 followed by four padding bits. Stored
    // as 5 × s, they give 15 and 5, so the byte is 0xF5. Entry 5 is 255 × 5 / 15 = 85.
    Load(Image, PngFile(Ihdr(2, 1, 2, 0), {{"IDAT", Deflate({0, 0b11010000})}}));
    const TPngDibInfo& Info = Image.HeaderChunk()->DibInfo();
    EXPECT_EQ(Info.ColorsUsed, 16u);
    EXPECT_EQ(Image.HeaderChunk()->PixelRow(0)[0], 0xF5);
    EXPECT_EQ(Info.Colors[15], PngRgb(255, 255, 255));
    EXPECT_EQ(Info.Colors[5], PngRgb(85, 85, 85));
}

TEST(PngImage, DataEndingEarlyLeavesTheLaterRowsZero)
{
    // Only the first row is given (filter 0, then RGB 9, 9, 9). The two missing rows load as zero
    // instead of raising.
    TBytes Raw = {0, 9, 9, 9};
    TPngImage Image;
    Load(Image, PngFile(Ihdr(1, 3, 8, 2), {{"IDAT", Deflate(Raw)}}));
    TChunkIHDR* H = Image.HeaderChunk();
    EXPECT_EQ(H->PixelRow(0)[0], 9);
    EXPECT_EQ(H->PixelRow(1)[0], 0);
    EXPECT_EQ(H->PixelRow(2)[0], 0);
}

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

TEST(PngImage, PaletteEntriesBeyondTheCountRaiseAndShowBlack)
{
    TPngImage Image;
    // With two entries, pixel index 7 still loads and shows as 0 in the colour table. EntryAt
    // raises for any index past the count, including 0xFFFFFFFF and 0 on an empty PLTE.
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
    EXPECT_EQ(Bright.EncodeGamma[186], 128);
    EXPECT_EQ(TChunkgAMA(nullptr).Gamma(), 45455u);
}

TEST(PngImage, TextChunksTakeKeywordAndText)
{
    TBytes LongText(300, 'x');
    // A zTXt body is the keyword, a NUL, compression method 0, then a zlib stream. A tEXt with no
    // NUL is all keyword. An empty zTXt stream and one that fails to inflate both give empty text
    // rather than an error.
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
    // The dictionary stream is built by hand with zlib, then trimmed to the bytes deflate actually
    // wrote.
    Buffer.resize(Buffer.size() - Z.avail_out);
    deflateEnd(&Z);
    EXPECT_FALSE(InflateBuffer(Buffer, Out, Error));
}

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
    // 8 signature bytes, 8 bytes of IHDR length and type, and 13 data bytes put offset 29 at
    // IHDR's first CRC byte.
    BadCrc[8 + 8 + 13] ^= 1;
    TBytes BadIdatCrc = PngFile(Header, {{"IDAT", Data}});
    // IEND takes the last 12 bytes, so size - 13 is the last CRC byte of IDAT.
    BadIdatCrc[BadIdatCrc.size() - 12 - 1] ^= 1;
    TBytes HugeLength = PngFile(Header, {{"tEXt", {'a', 0, 'b'}}});
    // Signature plus IHDR take 33 bytes, so byte 33 is the top byte of the tEXt length, which
    // becomes at least 2^31.
    HugeLength[33] = 0x80;
    TBytes PastEnd = PngFile(Header, {{"tEXt", {'a', 0, 'b'}}});
    // Byte 35 is the third length byte; 0x40 there adds 16384 to the length of 3, reaching past
    // the file's end.
    PastEnd[35] = 0x40;
    TBytes NotFirst = {137, 80, 78, 71, 13, 10, 26, 10};
    AddChunk(NotFirst, "gAMA", {0, 0, 0, 1});
    TBytes Truncated = PngFile(Header, {{"IDAT", Data}});
    // Dropping 14 bytes removes IEND's 12 bytes and the last 2 CRC bytes of IDAT.
    Truncated.resize(Truncated.size() - 14);
    // zlib rejects these bytes with a data error, matching the EPNGZLIBError(Z_DATA_ERROR) case.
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
    // Only messages are compared here, so each case also fixes which check fires first. For
    // example, a second IHDR reports an invalid IHDR, and 65535 × 65535 at 1 bit reports out of
    // memory.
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
    // Fixes the zlib message format: a fixed sentence, CR LF, then zlib's description and its
    // code.
    EXPECT_EQ(
        EPNGZLIBError(Z_DATA_ERROR).Message(),
        "Could not decompress the image because it contains invalid compressed data.\r\n Description: data error (-3)");
}

TEST(PngImage, FailedReadKeepsTheChunksUpToTheFailure)
{
    // A failed Load keeps the chunks read so far. Nothing is kept when the first chunk is not
    // IHDR; otherwise IHDR and the rejected critical chunk remain.
    TPngImage NotFirst;
    TBytes File = {137, 80, 78, 71, 13, 10, 26, 10};
    AddChunk(File, "gAMA", {0, 0, 0, 1});
    EXPECT_THROW(Load(NotFirst, File), EPNGIHDRNotFirst);
    EXPECT_TRUE(NotFirst.Empty());
    TPngImage Critical;
    EXPECT_THROW(Load(Critical, PngFile(Ihdr(1, 1, 8, 0), {{"XYZW", {1}}})), EPNGUnknownCriticalChunk);
    ASSERT_EQ(Critical.Chunks().size(), 2u);
    EXPECT_EQ(Critical.Chunks()[1]->TypeCode(), "XYZW");
}
