/*
 * Checks the BMP and ICO readers and writers against files built byte by byte. TBuilder appends
 * little-endian fields, and FileHeader and InfoHeader lay out the standard 14-byte file header and
 * 40-byte info header. Small24 is the reference 2 x 2 file that several tests compare against.
 * Good files are read and written back, and each broken file must raise EInvalidGraphic with one
 * fixed message. The icon tests build directories the same way and check sizing, entry choice and
 * image building.
 */
#include "platform/core/ImageFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Little-endian pieces of hand-made files.
struct TBuilder {
    TBytes Data;
    TBuilder& U8(uint8_t V)
    {
        Data.push_back(V);
        return *this;
    }
    // Low byte first, and U32 splits into two U16 the same way, so 0x12345678 becomes 78 56 34 12.
    TBuilder& U16(uint16_t V) { return U8(uint8_t(V)).U8(uint8_t(V >> 8)); }
    TBuilder& U32(uint32_t V) { return U16(uint16_t(V)).U16(uint16_t(V >> 16)); }
    TBuilder& Raw(const TBytes& B)
    {
        Data.insert(Data.end(), B.begin(), B.end());
        return *this;
    }
};

// BitsAt is the offset of the pixel bits; Size defaults to zero where the file-size field does not
// matter.
TBytes FileHeader(uint32_t BitsAt, uint32_t Size = 0)
{
    return TBuilder().U8('B').U8('M').U32(Size).U32(0).U32(BitsAt).Data;
}

// Height is signed, and a negative value marks rows stored top first. Used is the colour table
// count; the tests rely on zero meaning the full table for the bit depth.
TBytes InfoHeader(int32_t W, int32_t H, uint16_t Bits, uint32_t Compression = 0, uint32_t Used = 0)
{
    return TBuilder()
        .U32(40)
        .U32(uint32_t(W))
        .U32(uint32_t(H))
        .U16(1)
        .U16(Bits)
        .U32(Compression)
        .U32(0)
        .U32(0)
        .U32(0)
        .U32(Used)
        .U32(0)
        .Data;
}

TBytes Concat(std::initializer_list<TBytes> Parts)
{
    TBytes All;
    for (const TBytes& P : Parts)
        All.insert(All.end(), P.begin(), P.end());
    return All;
}

// A 2 x 2, 24-bit file: red, green on the top row; blue, white below.
TBytes Small24()
{
    // 54 header bytes plus these 16 bytes of bits give the 70 stated in the file header.
    const TBytes Bits = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0,     // bottom row, padded to 8
                         0, 0, 0xFF, 0, 0xFF, 0, 0, 0};          // top row
    return Concat({FileHeader(54, 70), InfoHeader(2, 2, 24), Bits});
}

// Small24 with its bytes From..To-1 only.
TBytes Small24Part(size_t From, size_t To)
{
    const TBytes All = Small24();
    // To is clamped to the file's length, so a caller can ask for the tail without knowing the
    // exact size.
    return TBytes(All.begin() + From, All.begin() + std::min(To, All.size()));
}

TEST(BmpFile, WritesTheGoldenBytes)
{
    bmpfile::TDib Dib;
    Dib.Width = 2;
    Dib.Height = 2;
    Dib.BitCount = 24;
    Dib.Bits = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
    // Byte 34 is the image-size field, 14 file-header bytes plus 20 into the info header; Small24
    // leaves it zero.
    TBytes Expected = Small24();
    Expected[34] = 16;   // the writer states the size of the bits
    EXPECT_EQ(bmpfile::WriteFile(Dib), Expected);
}

TEST(BmpFile, WritesBitFieldsOnlyFor565)
{
    bmpfile::TDib Dib;
    Dib.Width = 1;
    Dib.Height = 1;
    Dib.BitCount = 16;
    Dib.Rgb565 = true;
    // One 16-bit pixel takes two bytes, padded to a four-byte row.
    Dib.Bits = {0x1F, 0, 0, 0};
    const TBytes File = bmpfile::WriteFile(Dib);
    // 14 + 40 header bytes, 12 for the three colour masks and 4 of bits. Byte 30 is the
    // compression field, and byte 10 is the bits offset, 14 + 40 + 12 = 66.
    ASSERT_EQ(File.size(), 14u + 40 + 12 + 4);
    EXPECT_EQ(File[30], 3);   // BI_BITFIELDS
    EXPECT_EQ(File[10], 66);
    const bmpfile::TDib Back = bmpfile::ReadFile(File);
    EXPECT_TRUE(Back.Rgb565);
    EXPECT_EQ(Back.Bits, Dib.Bits);
}

TEST(BmpFile, ReadsAndFlipsTopDownRows)
{
    const TBytes Bits = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0,           // top row first
                         0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0};
    // The negative height marks top-down rows. The reader reports a positive height and flips the
    // rows, so the bits match the bottom-up reference.
    const bmpfile::TDib Dib = bmpfile::ReadFile(Concat({FileHeader(54), InfoHeader(2, -2, 24), Bits}));
    EXPECT_EQ(Dib.Height, 2);
    EXPECT_EQ(Dib.Bits, bmpfile::ReadFile(Small24()).Bits);
}

TEST(BmpFile, ReadsCoreHeadersWithThreeByteColours)
{
    // A 12-byte core header: width 3, height 1, one plane, one bit a pixel. Its colour table has
    // three bytes an entry, blue first.
    const TBytes Core = TBuilder().U32(12).U16(3).U16(1).U16(1).U16(1).Data;
    const TBytes Palette = {0, 0, 0xFF, 0xFF, 0, 0};   // red, blue
    const bmpfile::TDib Dib = bmpfile::ReadFile(Concat({FileHeader(14 + 12 + 6), Core, Palette, {0xA0, 0, 0, 0}}));
    EXPECT_EQ(Dib.BitCount, 1);
    // Entries come back as 0xRRGGBB, so the stored 0, 0, FF becomes 0xFF0000.
    EXPECT_EQ(Dib.Palette, (std::vector<uint32_t>{0xFF0000, 0x0000FF}));
    EXPECT_EQ(Dib.Bits, (TBytes{0xA0, 0, 0, 0}));
}

TEST(BmpFile, ShortColourTablesAreFilledWithBlack)
{
    const TBytes Palette = TBuilder().U32(0x00FF0000).U32(0x0000FF00).Data;
    const bmpfile::TDib Dib =
        bmpfile::ReadFile(Concat({FileHeader(14 + 40 + 8), InfoHeader(1, 1, 4, 0, 2), Palette, {0x10, 0, 0, 0}}));
    ASSERT_EQ(Dib.Palette.size(), 16u);
    EXPECT_EQ(Dib.Palette[1], 0x00FF00u);
    EXPECT_EQ(Dib.Palette[2], 0u);
}

TEST(BmpFile, HonoursAGapBeforeTheBits)
{
    const bmpfile::TDib Dib =
        bmpfile::ReadFile(Concat({FileHeader(14 + 40 + 4), InfoHeader(1, 1, 32), {9, 9, 9, 9}, {1, 2, 3, 4}}));
    EXPECT_EQ(Dib.Bits, (TBytes{1, 2, 3, 4}));
}

TEST(BmpFile, ReadsResourcesWithoutAFileHeader)
{
    const TBytes Palette = TBuilder().U32(0).U32(0xFFFFFF).Data;
    // A resource has no file header, so the bits are found right after the two-entry table of the
    // 1-bit image.
    const bmpfile::TDib Dib = bmpfile::ReadResource(Concat({InfoHeader(2, 1, 1), Palette, {0x40, 0, 0, 0}}));
    EXPECT_EQ(Dib.Width, 2);
    EXPECT_EQ(Dib.Palette[1], 0xFFFFFFu);
    EXPECT_EQ(Dib.Bits[0], 0x40);
}

TEST(BmpFile, KnowsItsSizeFromItsHeaders)
{
    const TBytes File = Small24();
    // With no bytes it asks for 18, the file header plus the header-size field. With those it asks
    // for 54, both headers, and with the headers it knows the whole 70. Eighteen bytes that do not
    // start with BM are refused at once.
    EXPECT_EQ(bmpfile::SizeNeeded({}), 18u);
    EXPECT_EQ(bmpfile::SizeNeeded(std::span(File).first(18)), 54u);
    EXPECT_EQ(bmpfile::SizeNeeded(std::span(File).first(54)), 70u);
    EXPECT_EQ(bmpfile::SizeNeeded(File), 70u);
    EXPECT_THROW(bmpfile::SizeNeeded(TBytes(18, 'X')), EInvalidGraphic);
}

struct TBadCase {
    const char* Name;
    TBytes File;
};

class BrokenBitmaps : public testing::TestWithParam<TBadCase> {};

// Each case must end in EInvalidGraphic with the one message, not in a partial image.
TEST_P(BrokenBitmaps, RaiseAClearError)
{
    try {
        bmpfile::ReadFile(GetParam().File);
        FAIL() << "read " << GetParam().Name;
    } catch (const EInvalidGraphic& E) {
        EXPECT_EQ(E.Message(), "Bitmap image is not valid");
    }
}

// Case names become test names, which gtest allows only with letters, digits and underscores.
// Among the cases: compression 1 (run length) is refused, and 100000 x 100000 at 32 bits claims
// far more than the 16 bytes present. 300 colours exceed 256. An 8-bit image with no count implies
// a 256-entry table that runs past offset 54, where the bits are said to start.
INSTANTIATE_TEST_SUITE_P(
    BmpFile, BrokenBitmaps,
    testing::Values(
        TBadCase{"Empty", {}},
        TBadCase{"NotBM", Concat({{'P', 'K'}, Small24Part(2, 70)})},
        TBadCase{"TruncatedBits", Small24Part(0, 69)},
        TBadCase{"TruncatedHeader", Small24Part(0, 30)},
        TBadCase{"RunLength", Concat({FileHeader(54), InfoHeader(2, 2, 8, 1), TBytes(1100, 0)})},
        TBadCase{"ZeroWidth", Concat({FileHeader(54), InfoHeader(0, 2, 24), TBytes(16, 0)})},
        TBadCase{"ZeroHeight", Concat({FileHeader(54), InfoHeader(2, 0, 24), TBytes(16, 0)})},
        TBadCase{"ThreeBits", Concat({FileHeader(54), InfoHeader(2, 2, 3), TBytes(16, 0)})},
        TBadCase{"HugeSides", Concat({FileHeader(54), InfoHeader(100000, 100000, 32), TBytes(16, 0)})},
        TBadCase{"TooManyColours", Concat({FileHeader(54), InfoHeader(1, 1, 8, 0, 300), TBytes(1300, 0)})},
        TBadCase{"BitsInsideTheColourTable", Concat({FileHeader(54), InfoHeader(1, 1, 8), TBytes(1100, 0)})},
        TBadCase{"StrangeBitFields",
                 Concat({FileHeader(66), InfoHeader(1, 1, 16, 3), TBuilder().U32(0xF).U32(0xF0).U32(0xF00).Data,
                         TBytes(4, 0)})},
        TBadCase{"OddHeaderSize", Concat({FileHeader(54), TBuilder().U32(20).Data, TBytes(60, 0)})}),
    [](const testing::TestParamInfo<TBadCase>& Info) { return std::string(Info.param.Name); });

// Each entry is {width, height, bit count, byte size, offset}. The directory is 6 bytes plus 16
// per entry, with a zero colour count and one plane.
TBytes IconDirectory(std::initializer_list<std::array<uint32_t, 5>> Entries)
{
    TBuilder B;
    B.U16(0).U16(1).U16(uint16_t(Entries.size()));
    for (const auto& E : Entries)
        B.U8(uint8_t(E[0])).U8(uint8_t(E[1])).U8(0).U8(0).U16(1).U16(uint16_t(E[2])).U32(E[3]).U32(E[4]);
    return B.Data;
}

TEST(IcoFile, ReadsItsDirectoryAndKnowsItsSize)
{
    // Entry 0 is 4 bytes at 38, and entry 1 is 2 bytes at 42; its width of 0 reads back as 256.
    // SizeNeeded first asks for the 6-byte header, then the 38-byte directory, then the furthest
    // image end, 42 + 2 = 44.
    const TBytes File = Concat({IconDirectory({{16, 16, 8, 4, 38}, {0, 0, 32, 2, 42}}), TBytes(6, 7)});
    const std::vector<icofile::TEntry> E = icofile::ReadDirectory(File);
    ASSERT_EQ(E.size(), 2u);
    EXPECT_EQ(E[1].Width, 256);
    EXPECT_EQ(E[1].BitCount, 32);
    EXPECT_EQ(icofile::SizeNeeded({}), 6u);
    EXPECT_EQ(icofile::SizeNeeded(std::span(File).first(6)), 38u);
    EXPECT_EQ(icofile::SizeNeeded(File), 44u);
    EXPECT_EQ(icofile::EntryBytes(File, E[0]).size(), 4u);
    EXPECT_EQ(icofile::EntryBytes(File, E[1])[0], 7);
}

TEST(IcoFile, ChoosesTheWantedSizeThenTheLargest)
{
    const std::vector<icofile::TEntry> E = {
        {16, 16, 4, 1, 0}, {32, 32, 8, 1, 0}, {16, 16, 32, 1, 0}, {48, 48, 4, 1, 0}, {48, 48, 32, 1, 0}};
    // An exact size wins, and among exact sizes the most bits, so the 32-bit 16 x 16 beats the
    // 4-bit one. There is no 24 x 24 entry, so the largest, 48 x 48, is chosen, again in its
    // 32-bit form.
    EXPECT_EQ(icofile::ChooseEntry(E, 16, 16), 2u);
    EXPECT_EQ(icofile::ChooseEntry(E, 32, 32), 1u);
    EXPECT_EQ(icofile::ChooseEntry(E, 24, 24), 4u);
}

TEST(IcoFile, BrokenFilesRaiseAClearError)
{
    const TBytes Good = Concat({IconDirectory({{16, 16, 32, 4, 22}}), TBytes(4, 0)});
    const TBytes Cases[] = {
        {},
        Concat({IconDirectory({}), TBytes(4, 0)}),                                   // no images
        Concat({TBuilder().U16(0).U16(2).U16(1).Data, TBytes(20, 0)}),              // a cursor
        Concat({IconDirectory({{16, 16, 32, 4, 10}}), TBytes(4, 0)}),               // image inside the directory
        Concat({IconDirectory({{16, 16, 32, 0, 22}}), TBytes(4, 0)}),               // empty image
        TBytes(Good.begin(), Good.begin() + 12),                                    // cut directory
    };
    for (const TBytes& File : Cases) {
        try {
            icofile::ReadDirectory(File);
            FAIL() << File.size();
        } catch (const EInvalidGraphic& E) {
            EXPECT_EQ(E.Message(), "Icon image is not valid");
        }
    }
    // The directory of Good is valid, so only EntryBytes notices that its image is one byte short.
    const std::vector<icofile::TEntry> E = icofile::ReadDirectory(Good);
    EXPECT_THROW(icofile::EntryBytes(TBytes(Good.begin(), Good.end() - 1), E[0]), EInvalidGraphic);
}

TEST(IcoFile, BuildsAndWritesOneImage)
{
    const TBytes Colors(2 * 1 * 4, 0xAB);
    const TBytes Mask = {0x40, 0, 0, 0};
    // The colours are 2 x 1 pixels of four bytes each. The mask has one bit a pixel, padded to a
    // four-byte row, so the image is 40 + 8 + 4 bytes and the mask starts at byte 48.
    const TBytes Image = icofile::BuildImage(2, 1, Colors, Mask);
    ASSERT_EQ(Image.size(), 40u + 8 + 4);
    EXPECT_EQ(Image[8], 2);    // twice the height: colours and mask
    EXPECT_EQ(Image[14], 32);
    EXPECT_EQ(Image[48], 0x40);
    // The 22 bytes are the 6-byte header and one 16-byte entry: width 2, height 1, 32 bits, size
    // 52, offset 22.
    const TBytes File = icofile::WriteFile(2, 1, 32, Image);
    EXPECT_EQ(TBytes(File.begin(), File.begin() + 22),
              (TBytes{0, 0, 1, 0, 1, 0, 2, 1, 0, 0, 1, 0, 32, 0, 52, 0, 0, 0, 22, 0, 0, 0}));
    // A height of 2 needs twice the colour bytes supplied, so building is refused.
    EXPECT_THROW(icofile::BuildImage(2, 2, Colors, Mask), EInvalidGraphic);
}

}  // namespace
