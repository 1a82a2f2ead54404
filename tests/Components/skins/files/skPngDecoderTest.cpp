/*
 * Checks the skin PNG decoder, its zlib inflater and its colour manager against files and rows
 * built in memory. PNG bytes come from the testpng helpers and pass through TLoaded into a memory
 * stream rewound to its start. The decoder turns them into a bottom-up DIB: Pixel reads its pixels
 * back and Expected predicts them from the source samples. Broken files go through ExpectInvalid,
 * which demands an EInvalidGraphic with an exact message, while truncated files must raise the
 * stream's EReadError instead. Colour manager cases set both sides with Configure and then push a
 * single row through Convert, so every setting is made before the row is converted.
 */
#include "Components/skins/files/skPngDecoder.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Streams.h"
#include "tests/Components/skins/TestPngFiles.h"
#include "tests/support/PeakHeap.h"

namespace {
using testpng::TBytes;

// Owns one decoder per load, so each case inspects its own Dib, Properties and colours.
struct TLoaded {
    TSkinPngDecoder Decoder;
    void Load(const TBytes& File)
    {
        // The bytes are copied into a memory stream and the position is reset to 0, because
        // writing leaves it at the end, where the decoder would find nothing to read.
        TMemoryStream Stream;
        Stream.WriteBuffer(File.data(), int32_t(File.size()));
        Stream.SetPosition(0);
        Decoder.Load(&Stream);
    }
};

// The value of pixel (X, Y) of a DIB (rows bottom-up): the palette index of 1-, 4- and
// 8-bit ones, else the bytes B, G, R (and A) as $AARRGGBB.
uint32_t Pixel(const bmpfile::TDib& Dib, int X, int Y)
{
    // Y counts from the top while DIB rows are stored bottom-up, so Y = 0 of an 11-row image reads
    // stored row 10; Stride gives the padded length of one row.
    const uint8_t* Row = Dib.Bits.data() + size_t(Dib.Height - 1 - Y) * Dib.Stride();
    if (Dib.BitCount >= 24) {
        // 24- and 32-bit pixels take 3 or 4 whole bytes, packed little-endian so that byte 0
        // (blue) lands in the low byte.
        const uint8_t* P = Row + size_t(X) * (Dib.BitCount / 8);
        return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 |
               (Dib.BitCount == 32 ? uint32_t(P[3]) << 24 : 0);
    }
    // Packed pixels sit most significant first: at 4 bits, X = 3 gives Bit = 12, so byte 1 shifted
    // right by 8 - 4 - 4 = 0 gives the low nibble; at 1 bit, X = 2 shifts byte 0 right by 5.
    const size_t Bit = size_t(X) * Dib.BitCount;
    return (Row[Bit / 8] >> (8 - Dib.BitCount - Bit % 8)) & ((1u << Dib.BitCount) - 1);
}

// Brings a 16-bit sample down to 8 bits by scaling 65535 to 255, so 0x8080 (32896) becomes 128;
// samples of other depths pass through unchanged.
uint32_t To8(const testpng::TImage& Image, uint16_t Sample)
{
    return Image.Depth == 16 ? uint32_t(Sample) * 255 / 65535 : Sample;
}

// What the decoder makes of pixel (X, Y) of Image.
uint32_t Expected(const testpng::TImage& Image, uint32_t X, uint32_t Y)
{
    // S reads channel C of the source pixel at (X, Y) in its own depth.
    const auto S = [&](int C) { return Image.Sample(X, Y, C); };
    switch (Image.ColorType) {
    case 0:
        // 2-bit gray lands in a 4-bit DIB whose 16-entry ramp spreads the four levels out, so
        // level 1 becomes index 5 and level 3 becomes index 15.
        if (Image.Depth == 2)
            return S(0) * 5u;
        // 1- and 4-bit gray keep the level as the index, 8-bit gray is its own index and 16-bit
        // gray is scaled to 8 bits.
        return To8(Image, S(0));
    // RGB is packed the way Pixel reads it: blue in the low byte, then green, then red.
    case 2: return To8(Image, S(2)) | To8(Image, S(1)) << 8 | To8(Image, S(0)) << 16;
    // Gray with alpha becomes an 8-bit DIB that holds only the gray level; the alpha does not
    // reach the bits.
    case 4: return To8(Image, S(0));
    // RGBA adds alpha as the top byte of the 32-bit pixel.
    case 6: return To8(Image, S(2)) | To8(Image, S(1)) << 8 | To8(Image, S(0)) << 16 | To8(Image, S(3)) << 24;
    // The remaining type, indexed colour, keeps the palette index.
    default: return S(0);
    }
}

// Builds a plain, non-interlaced file of Image and hands Chunk to testpng::File as its extra
// chunks.
testpng::TBytes WithChunkAfterHeader(const testpng::TImage& Image, const TBytes& Chunk)
{
    return testpng::File(Image, false, Chunk);
}

// Fails the test if loading succeeds; an exception of another type is not caught here, so it
// errors the test.
void ExpectInvalid(const TBytes& File, const std::string& Message)
{
    TLoaded L;
    try {
        L.Load(File);
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& E) {
        EXPECT_EQ(E.Message(), Message);
    }
}

// The message expected when the signature or the header's size bounds are rejected.
const std::string InvalidFormat = "Cannot load image. Invalid or unexpected PNG image format.";
// The message expected whenever the inflated data cannot fill every row.
const std::string CompressionError = "Cannot load image. Compression error found in PNG file.";
}  // namespace

TEST(SkinPngDecoder, EveryColourTypeAndDepthDecodesAndItsInterlacedTwinIsEqual)
{
    // One combination: the PNG colour type and depth, then the DIB depth and palette size the
    // decoder should choose.
    struct TCase {
        uint8_t ColorType, Depth;
        uint16_t BitCount;
        size_t PaletteSize;
    };
    // Gray and indexed files become 1-, 4- or 8-bit DIBs with 2^BitCount palette entries, so 2-bit
    // data widens to 4 bits and 16-bit gray narrows to 8 bits; RGB becomes 24 bits and RGBA 32
    // bits, both without a palette.
    const TCase Cases[] = {
        {0, 1, 1, 2},   {0, 2, 4, 16},  {0, 4, 4, 16},   {0, 8, 8, 256}, {0, 16, 8, 256},
        {2, 8, 24, 0},  {2, 16, 24, 0}, {3, 1, 1, 2},    {3, 2, 4, 16},  {3, 4, 4, 16},
        {3, 8, 8, 256}, {4, 8, 8, 256}, {4, 16, 8, 256}, {6, 8, 32, 0},  {6, 16, 32, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "colour type " << int(C.ColorType) << ", depth " << int(C.Depth));
        // The odd size of 13 x 11 leaves partial bytes at the end of packed rows and uneven pass
        // sizes when interlaced.
        const testpng::TImage Image = testpng::Pattern(13, 11, C.Depth, C.ColorType);
        TLoaded Plain;
        Plain.Load(testpng::File(Image, false));
        const bmpfile::TDib& Dib = Plain.Decoder.Dib();
        ASSERT_EQ(Dib.Width, 13);
        ASSERT_EQ(Dib.Height, 11);
        EXPECT_EQ(Dib.BitCount, C.BitCount);
        EXPECT_EQ(Dib.Palette.size(), C.PaletteSize);
        // Every pixel is compared, and ASSERT stops at the first mismatch so that one bad
        // combination does not flood the output.
        for (uint32_t Y = 0; Y < Image.Height; ++Y)
            for (uint32_t X = 0; X < Image.Width; ++X)
                ASSERT_EQ(Pixel(Dib, int(X), int(Y)), Expected(Image, X, Y)) << X << ", " << Y;
        // The same image interlaced must give identical bits and palette, and the decoder must
        // report the interlacing.
        TLoaded Interlaced;
        Interlaced.Load(testpng::File(Image, true));
        EXPECT_EQ(Interlaced.Decoder.Dib().Bits, Dib.Bits);
        EXPECT_EQ(Interlaced.Decoder.Dib().Palette, Dib.Palette);
        EXPECT_TRUE(Interlaced.Decoder.Properties().Interlaced);
    }
}

TEST(SkinPngDecoder, PalettesComeFromPlteOrAreGrayRampsSpreadOverAllLevels)
{
    TLoaded Indexed;
    Indexed.Load(testpng::File(testpng::Pattern(5, 3, 2, 3), false));
    // Indexed data takes its palette from PLTE, padded with zeros up to the 16 entries a 4-bit DIB
    // needs.
    const std::vector<uint32_t> FromPlte{0x00FF00, 0x07FE1D, 0x0EFD3A, 0x15FC57, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Indexed.Decoder.Dib().Palette, FromPlte);
    // 2-bit gray gets a 16-entry ramp in steps of 0x11, so index 5 holds 5 x 0x11 = 0x55 and index
    // 15 holds 0xFF.
    TLoaded Gray;
    Gray.Load(testpng::File(testpng::Pattern(5, 3, 2, 0), false));
    ASSERT_EQ(Gray.Decoder.Dib().Palette.size(), 16u);
    EXPECT_EQ(Gray.Decoder.Dib().Palette[5], 0x555555u);
    EXPECT_EQ(Gray.Decoder.Dib().Palette[15], 0xFFFFFFu);
}

TEST(SkinPngDecoder, ImagesOfTheSmallestSizesAndOddWidthsDecodeInEveryPass)
{
    // Widths of 1 to 9 and heights of 1, 2 and 7 leave some Adam7 passes with no pixels, or with a
    // single column or row, which the decoder must step over.
    for (uint32_t Width : {1u, 2u, 3u, 5u, 9u}) {
        for (uint32_t Height : {1u, 2u, 7u}) {
            SCOPED_TRACE(testing::Message() << Width << " x " << Height);
            const testpng::TImage Image = testpng::Pattern(Width, Height, 8, 6);
            TLoaded Plain, Interlaced;
            Plain.Load(testpng::File(Image, false));
            Interlaced.Load(testpng::File(Image, true));
            EXPECT_EQ(Interlaced.Decoder.Dib().Bits, Plain.Decoder.Dib().Bits);
            // Reading the last pixel checks that the final partial row and column were filled.
            EXPECT_EQ(Pixel(Plain.Decoder.Dib(), int(Width - 1), int(Height - 1)),
                      Expected(Image, Width - 1, Height - 1));
        }
    }
}

TEST(SkinPngDecoder, ChunkNamesMatchWithoutCaseAndUnknownAncillaryChunksAreSkipped)
{
    const testpng::TImage Image = testpng::Pattern(4, 4, 8, 2);
    // A lower-case first letter marks prVt as ancillary, so the decoder must pass over it and
    // still decode the image.
    TBytes File = testpng::File(Image, false, testpng::Chunk("prVt", {1, 2, 3}));
    TLoaded L;
    L.Load(File);
    EXPECT_EQ(Pixel(L.Decoder.Dib(), 3, 3), Expected(Image, 3, 3));

    // IDAT spelled in lower case, with its CRC made for that spelling.
    TBytes Lower = testpng::Signature();
    testpng::Append(Lower, testpng::Header(4, 4, 8, 2, false));
    testpng::Append(Lower, testpng::Chunk("idat", testpng::Deflated(testpng::ImageData(Image, false))));
    testpng::Append(Lower, testpng::Chunk("IEND", {}));
    TLoaded LowerCase;
    LowerCase.Load(Lower);
    // The lower-case chunk must be taken as image data, so the bits must match those of the normal
    // file.
    EXPECT_EQ(LowerCase.Decoder.Dib().Bits, L.Decoder.Dib().Bits);
}

TEST(SkinPngDecoder, BadFilesRaiseTheirGraphicError)
{
    const testpng::TImage Rgb = testpng::Pattern(6, 5, 8, 2);
    const testpng::TImage Indexed = testpng::Pattern(6, 5, 4, 3);
    TBytes BadCrc = testpng::File(Indexed, false);
    // 8 signature bytes plus IHDR's 25 (length, type, 13 data bytes and CRC) make 33, and 8 more
    // pass PLTE's length and type, so one bit of its sixth data byte flips and the stored CRC no
    // longer matches.
    BadCrc[33 + 8 + 5] ^= 1;  // a byte of PLTE's data, after the signature and IHDR
    TBytes Short = testpng::Signature();
    testpng::Append(Short, testpng::Header(6, 5, 8, 2, false));
    const TBytes AllData = testpng::ImageData(Rgb, false);
    // Each RGB row is 6 x 3 sample bytes plus its filter byte, 19 in all, so three of the five
    // rows are kept and the stream ends cleanly but short of the image.
    const TBytes ThreeRows(AllData.begin(), AllData.begin() + 3 * (6 * 3 + 1));
    TBytes RowsMissing = Short;
    testpng::Append(RowsMissing, testpng::Chunk("IDAT", testpng::Deflated(ThreeRows)));
    testpng::Append(RowsMissing, testpng::Chunk("IEND", {}));
    TBytes StreamEndsEarly = Short;
    // Here the deflate stream itself is cut in half, so it stops before its end.
    TBytes Partial = testpng::Deflated(AllData);
    Partial.resize(Partial.size() / 2);
    testpng::Append(StreamEndsEarly, testpng::Chunk("IDAT", Partial));
    testpng::Append(StreamEndsEarly, testpng::Chunk("IEND", {}));
    TBytes ExtraData = Short;
    TBytes Trailing = testpng::Deflated(AllData);
    // Four bytes follow the end of a complete deflate stream.
    Trailing.insert(Trailing.end(), {1, 2, 3, 4});
    testpng::Append(ExtraData, testpng::IdatChunks(Trailing, 10000));
    testpng::Append(ExtraData, testpng::Chunk("IEND", {}));
    TBytes Header16 = testpng::Signature();
    // Colour type 2 at a depth of 4 is not a depth PNG allows for RGB.
    testpng::Append(Header16, testpng::Header(6, 5, 4, 2, false));
    testpng::Append(Header16, testpng::IdatChunks(testpng::Deflated(AllData)));
    testpng::Append(Header16, testpng::Chunk("IEND", {}));
    TBytes Method1 = testpng::Signature();
    // The header's last argument sets the compression method to 1; the file carries no IDAT, and
    // the expected message is the compression-scheme one.
    testpng::Append(Method1, testpng::Header(6, 5, 8, 2, false, 1));
    testpng::Append(Method1, testpng::Chunk("IEND", {}));
    TBytes NoSignature = testpng::File(Rgb, false);
    // The second signature byte becomes a lower-case letter, so the signature no longer matches.
    NoSignature[1] = 'p';

    struct TCase {
        const char* Name;
        TBytes File;
        std::string Message;
    };
    // Each case names a broken file and the exact EInvalidGraphic message it must raise.
    const TCase Cases[] = {
        {"damaged CRC of PLTE", BadCrc, "Cannot load image. CRC error found in PNG file."},
        {"unknown critical chunk", WithChunkAfterHeader(Rgb, testpng::Chunk("ZZZZ", {1})),
         "Cannot load PNG image. Unexpected but critical chunk detected."},
        {"palette of ten bytes", WithChunkAfterHeader(Rgb, testpng::Chunk("PLTE", TBytes(10, 1))),
         "Cannot load image. Palette in PNG file is invalid."},
        {"compressed data ending before the last row", RowsMissing, CompressionError},
        {"IDAT chunks ending before the last row", StreamEndsEarly, CompressionError},
        {"bytes after the compressed data", ExtraData, "Cannot load image. Extra compressed data found in PNG file."},
        {"RGB of 4 bits", Header16, "Invalid color format in PNG file."},
        {"unknown compression method", Method1,
         "Cannot load image. The compression scheme is not supported for PNG files."},
        {"no signature", NoSignature, InvalidFormat},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        ExpectInvalid(C.File, C.Message);
    }
}

TEST(SkinPngDecoder, SizesAndLengthsBeyondTheBoundsAreRefusedBeforeAllocating)
{
    // A valid RGBA header of the given size followed directly by IEND, so only the header checks
    // come into play.
    const auto HeaderOnly = [](uint32_t Width, uint32_t Height) {
        TBytes File = testpng::Signature();
        testpng::Append(File, testpng::Header(Width, Height, 8, 6, false));
        testpng::Append(File, testpng::Chunk("IEND", {}));
        return File;
    };
    // Zero sides, sides with the top bit set, sides just past 32768 and pixel counts past 2^28
    // must all fail as an invalid format; 16385 x 16384 has both sides below 32769 yet is 2^14
    // pixels over 2^28.
    const struct {
        const char* Name;
        TBytes File;
    } Cases[] = {
        {"width 0", HeaderOnly(0, 5)},
        {"height 0", HeaderOnly(5, 0)},
        {"width 2^31", HeaderOnly(0x80000000u, 1)},
        {"height 2^31", HeaderOnly(1, 0x80000000u)},
        {"width 32769", HeaderOnly(32769, 1)},
        {"height 32769", HeaderOnly(1, 32769)},
        {"268435456 x 1", HeaderOnly(268435456, 1)},
        {"2^28 + 2^14 pixels", HeaderOnly(16385, 16384)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        ExpectInvalid(C.File, InvalidFormat);
    }

    // A chunk length of 0x80000000 has the top bit set, which PNG forbids; it must be refused as
    // invalid rather than read, since only eight bytes follow it.
    TBytes Huge = testpng::Signature();
    testpng::Append(Huge, testpng::Header(5, 5, 8, 6, false));
    testpng::PutBE32(Huge, 0x80000000u);
    testpng::Append(Huge, {'t', 'E', 'X', 't', 0, 0, 0, 0});
    ExpectInvalid(Huge, InvalidFormat);

    // A length of 100000 with only four data bytes behind it runs off the stream, which raises
    // EReadError instead of a graphic error, so ExpectInvalid cannot be used here.
    TBytes PastTheEnd = testpng::Signature();
    testpng::Append(PastTheEnd, testpng::Header(5, 5, 8, 6, false));
    testpng::PutBE32(PastTheEnd, 100000);
    testpng::Append(PastTheEnd, {'I', 'D', 'A', 'T', 1, 2, 3, 4});
    TLoaded L;
    EXPECT_THROW(L.Load(PastTheEnd), EReadError);
}

// A 16384 x 16384 RGBA bitmap would take 2^30 bytes, so the decoder has to see that the data
// cannot fill it and fail without making it; the heap peak below bounds this.
TEST(SkinPngDecoder, DataTheFileCannotHoldIsRefusedBeforeTheBitmapIsMade)
{
    // A few bytes of data declaring a gigabyte: at deflate's best every byte of the file
    // after the header inflates to 1032 bytes.
    const auto Tiny = [](uint32_t Width, uint32_t Height, uint8_t Depth, bool Interlaced) {
        TBytes File = testpng::Signature();
        testpng::Append(File, testpng::Header(Width, Height, Depth, 6, Interlaced));
        testpng::Append(File, testpng::Chunk("IDAT", testpng::Deflated({0, 1, 2, 3, 4, 5, 6, 7})));
        testpng::Append(File, testpng::Chunk("IEND", {}));
        return File;
    };
    // Headers with no IDAT at all, only a text chunk, must fail the same way at any size.
    const auto NoData = [](uint32_t Side) {
        TBytes File = testpng::Signature();
        testpng::Append(File, testpng::Header(Side, Side, 8, 6, false));
        testpng::Append(File, testpng::Chunk("tEXt", {'a', 0, 'b'}));
        testpng::Append(File, testpng::Chunk("IEND", {}));
        return File;
    };
    const struct {
        const char* Name;
        TBytes File;
        std::string Message;
    } Cases[] = {
        {"16384 x 16384 RGBA", Tiny(16384, 16384, 8, false), CompressionError},
        {"16384 x 16384 RGBA without image data", NoData(16384), CompressionError},
        {"5 x 5 RGBA without image data", NoData(5), CompressionError},
        {"16384 x 16384 RGBA of 16 bits", Tiny(16384, 16384, 16, false), CompressionError},
        {"16384 x 16384 RGBA, interlaced", Tiny(16384, 16384, 8, true), CompressionError},
        {"268435456 x 1 RGBA, wider than a bitmap may be", Tiny(268435456, 1, 8, false), InvalidFormat},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // TPeakHeap records heap use from here; when counting works, the peak during the failed
        // load must stay below 64 MiB, far under the 1 GiB the bitmap would need, and it is
        // printed for reference.
        const TPeakHeap Peak;
        ExpectInvalid(C.File, C.Message);
        if (Peak.Counts()) {
            EXPECT_LT(Peak.Bytes(), size_t(64) << 20);
            std::printf("%s, %zu bytes: peak heap %zu bytes\n", C.Name, C.File.size(), Peak.Bytes());
        }
    }
    // One colour compresses about a thousandfold, within what the bytes can hold.
    const uint32_t Side = 2048;
    // 2048 rows, each a filter byte plus 2048 zero samples, give (Side + 1) x Side bytes that
    // compress into a tiny file.
    TBytes Flat = testpng::Signature();
    testpng::Append(Flat, testpng::Header(Side, Side, 8, 0, false));
    testpng::Append(Flat, testpng::Chunk("IDAT", testpng::Deflated(TBytes(size_t(Side + 1) * Side, 0))));
    testpng::Append(Flat, testpng::Chunk("IEND", {}));
    // The file must be at most 8388 bytes, under 1/500 of the 4194304 pixels, so the size checks
    // above must still let such genuinely compressed data through.
    ASSERT_LT(Flat.size() * 500, size_t(Side) * Side);
    TLoaded L;
    L.Load(Flat);
    EXPECT_EQ(L.Decoder.Dib().Height, int32_t(Side));
}

TEST(SkinPngDecoder, TruncatedFilesRaiseTheStreamReadError)
{
    const TBytes File = testpng::File(testpng::Pattern(9, 9, 8, 6), false);
    // The cuts fall inside IHDR at 20 bytes, in later chunks at 40 bytes and at half the file, and
    // inside IEND 5 bytes before the end; each must end in the stream's read error.
    for (size_t Keep : {size_t(20), size_t(40), File.size() / 2, File.size() - 5}) {
        SCOPED_TRACE(Keep);
        TLoaded L;
        EXPECT_THROW(L.Load(TBytes(File.begin(), File.begin() + long(Keep))), EReadError);
    }
}

TEST(SkinPngDecoder, BackgroundAndTransparentColoursOfEveryKind)
{
    struct TCase {
        const char* Name;
        uint8_t ColorType, Depth;
        TBytes Background, Transparency;
        uint32_t BackgroundColor, TransparentColor;
    };
    // Colours come back as $00BBGGRR, with red in the low byte, and samples are scaled to 8 bits:
    // 2-bit gray 2 gives 2 x 0x55 = 0xAA, and 16-bit 0x8080 gives 0x80. Types with alpha or a
    // palette leave the transparent colour at NoColor, and a bKGD that is too short or names an
    // entry past the palette gives white.
    const TCase Cases[] = {
        {"gray 8", 0, 8, {0, 0x40}, {0, 0x11}, 0x404040, 0x111111},
        {"gray 2", 0, 2, {0, 2}, {0, 1}, 0xAAAAAA, 0x555555},
        {"gray 16", 0, 16, {0xFF, 0xFF}, {0x80, 0x80}, 0xFFFFFF, 0x808080},
        {"gray with alpha", 4, 8, {0, 0x20}, {0, 0x11}, 0x202020, pngfile::NoColor},
        {"RGB 8", 2, 8, {0, 1, 0, 2, 0, 3}, {0, 4, 0, 5, 0, 6}, 0x030201, 0x060504},
        {"RGB 16", 2, 16, {0xFF, 0xFF, 0, 0, 0x80, 0x80}, {0, 0, 0xFF, 0xFF, 0, 0}, 0x8000FF, 0x00FF00},
        {"RGBA", 6, 8, {0, 9, 0, 8, 0, 7}, {0, 1, 0, 2, 0, 3}, 0x070809, pngfile::NoColor},
        {"indexed", 3, 8, {1}, {0, 255}, 0x1DFE07, pngfile::NoColor},
        {"index beyond the palette", 3, 1, {7}, {}, 0xFFFFFF, pngfile::NoColor},
        {"wrong lengths", 2, 8, {0, 1, 0, 2}, {0, 4}, 0xFFFFFF, pngfile::NoColor},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // bKGD and tRNS are both passed to each file as extra chunks.
        TBytes Chunks = testpng::Chunk("bKGD", C.Background);
        testpng::Append(Chunks, testpng::Chunk("tRNS", C.Transparency));
        TLoaded L;
        L.Load(testpng::File(testpng::Pattern(3, 2, C.Depth, C.ColorType), false, Chunks));
        EXPECT_EQ(L.Decoder.BackgroundColor(), C.BackgroundColor);
        EXPECT_EQ(L.Decoder.TransparentColor(), C.TransparentColor);
    }
}

TEST(SkinPngDecoder, AGammaChunkCorrectsColourSamples)
{
    // One pixel of red 128, green 0 and blue 255.
    testpng::TImage Image{1, 1, 8, 2, {128, 0, 255}, {}};
    TBytes Gamma;
    // gAMA stores gamma times 100000, so 100000 declares a file gamma of 1.0.
    testpng::PutBE32(Gamma, 100000);
    TLoaded L;
    L.Load(testpng::File(Image, false, testpng::Chunk("gAMA", Gamma)));
    EXPECT_TRUE(L.Decoder.Properties().GammaApplied);
    // Red 128 becomes 255 x (128 / 255)^(1 / 2.2), about 186.4, stored as 0xBA, while 0 and 255
    // are unchanged.
    EXPECT_EQ(Pixel(L.Decoder.Dib(), 0, 0), 0xBA00FFu);

    TBytes Matching;
    // 45455 is close to 1 / 2.2 x 100000, so the correction leaves 128 where it was.
    testpng::PutBE32(Matching, 45455);
    TLoaded Near;
    Near.Load(testpng::File(Image, false, testpng::Chunk("gAMA", Matching)));
    EXPECT_EQ(Pixel(Near.Decoder.Dib(), 0, 0), 0x8000FFu);
}

TEST(SkinPngDecoder, ATransparentColourIsCorrectedLikeThePixelsItMarks)
{
    struct TCase {
        const char* Name;
        testpng::TImage Image;  // one pixel, of the transparent sample
        TBytes Transparency;
    } Cases[] = {
        {"RGB 8", {1, 1, 8, 2, {128, 0, 255}, {}}, {0, 128, 0, 0, 0, 255}},
        {"RGB 16", {1, 1, 16, 2, {0x4000, 0xFFFF, 0}, {}}, {0x40, 0, 0xFF, 0xFF, 0, 0}},
        {"gray 8", {1, 1, 8, 0, {100}, {}}, {0, 100}},
        {"gray 4", {1, 1, 4, 0, {3}, {}}, {0, 3}},
        {"gray 2", {1, 1, 2, 0, {1}, {}}, {0, 1}},
        {"gray 16", {1, 1, 16, 0, {0x8080}, {}}, {0x80, 0x80}},
    };
    // Each file holds one pixel equal to its tRNS sample plus a gAMA of 1.0, so the reported
    // transparent colour must equal the corrected colour the DIB shows for that pixel.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBytes Chunks;
        TBytes Gamma;
        testpng::PutBE32(Gamma, 100000);
        testpng::Append(Chunks, testpng::Chunk("gAMA", Gamma));
        testpng::Append(Chunks, testpng::Chunk("tRNS", C.Transparency));
        TLoaded L;
        L.Load(testpng::File(C.Image, false, Chunks));
        const bmpfile::TDib& Dib = L.Decoder.Dib();
        // 24-bit DIBs hold the colour directly; gray ones hold an index into the corrected ramp.
        const uint32_t Shown = Dib.BitCount >= 24 ? Pixel(Dib, 0, 0) : Dib.Palette[Pixel(Dib, 0, 0)];
        // $00RRGGBB as a colour ($00BBGGRR).
        const uint32_t Color = (Shown >> 16 & 0xFF) | (Shown & 0xFF00) | (Shown & 0xFF) << 16;
        EXPECT_EQ(L.Decoder.TransparentColor(), Color) << std::hex << L.Decoder.TransparentColor() << " " << Color;
    }
}

TEST(SkinPngDecoder, AGammaChunkCorrectsTheGrayRampOfEveryDepth)
{
    // File gamma 1.0 on a display of 2.2: level L of 255 shows as (L / 255)^(1 / 2.2).
    struct TCase {
        uint8_t Depth;
        size_t Entry;
        uint32_t Level;
    };
    // At 2 bits, entry 5 is level 85 of 255, and (85 / 255)^(1 / 2.2) x 255 is about 154.8, so
    // 155; at 4 bits entry 1 (17) gives 74, and at 8 bits entry 1 gives 21. 16-bit gray uses an
    // 8-bit ramp, so its entry 85 matches the 2-bit case, and entry 0 stays 0 at every depth.
    const TCase Cases[] = {
        {1, 1, 255}, {2, 5, 155}, {2, 10, 212}, {2, 15, 255}, {4, 1, 74}, {4, 15, 255}, {8, 1, 21}, {16, 85, 155},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "depth " << int(C.Depth) << ", entry " << C.Entry);
        TBytes Gamma;
        testpng::PutBE32(Gamma, 100000);
        TLoaded L;
        L.Load(testpng::File(testpng::Pattern(5, 3, C.Depth, 0), false, testpng::Chunk("gAMA", Gamma)));
        const std::vector<uint32_t>& Palette = L.Decoder.Dib().Palette;
        ASSERT_GT(Palette.size(), C.Entry);
        EXPECT_EQ(Palette[0], 0u);
        EXPECT_EQ(Palette[C.Entry], C.Level * 0x010101u);
    }
}

TEST(SkinPngDecoder, HeaderInfoReadsSizeSchemeAndGamma)
{
    TBytes Gamma;
    testpng::PutBE32(Gamma, 50000);
    // Header reading must see gAMA 50000 as a gamma of 0.5 and must report the interlacing.
    const TBytes File = testpng::File(testpng::Pattern(7, 3, 16, 6), true, testpng::Chunk("gAMA", Gamma));
    TMemoryStream Stream;
    Stream.WriteBuffer(File.data(), int32_t(File.size()));
    Stream.SetPosition(0);
    TSkinPngDecoder Decoder;
    // ReadHeaderInfo reports success and leaves the header's values in Properties, marked
    // FromHeader.
    ASSERT_TRUE(Decoder.ReadHeaderInfo(&Stream));
    const TSkinPngProperties& P = Decoder.Properties();
    EXPECT_TRUE(P.FromHeader);
    EXPECT_EQ(P.Width, 7u);
    EXPECT_EQ(P.Height, 3u);
    EXPECT_EQ(P.ColorScheme, csRGBA);
    EXPECT_EQ(P.SamplesPerPixel, 4);
    // Four samples of 16 bits each give 64 bits per pixel.
    EXPECT_EQ(P.BitsPerPixel, 64);
    EXPECT_EQ(P.Compression, 2);
    EXPECT_TRUE(P.Interlaced);
    EXPECT_TRUE(P.HasAlpha);
    EXPECT_FLOAT_EQ(P.FileGamma, 0.5f);
}

TEST(SkinPngDecoder, TheCrcIsTheStandardOne)
{
    const std::string Text = "123456789";
    // UpdateCrc starts from all ones and the result is complemented, as CRC-32 does; 0xCBF43926 is
    // its well-known check value for "123456789".
    const uint32_t Crc = ~pngfile::UpdateCrc(0xFFFFFFFF, {reinterpret_cast<const uint8_t*>(Text.data()), Text.size()});
    EXPECT_EQ(Crc, 0xCBF43926u);
}

TEST(LZ77Decoder, InflatesInPortionsOfAnySizeAndStaysEnded)
{
    TBytes Raw;
    for (int I = 0; I < 5000; ++I)
        Raw.push_back(uint8_t(I * 31 % 251));
    const TBytes Packed = testpng::Deflated(Raw);
    TLZ77Decoder Decoder(Z_PARTIAL_FLUSH, false);
    Decoder.Start();
    // Ten spare bytes of output room let the test see that no more than the raw length is written.
    TBytes Out(Raw.size() + 10);
    const uint8_t* In = Packed.data();
    uint8_t* Dest = Out.data();
    // One input byte goes in per call; Inflate advances In and Dest past what it used and wrote,
    // and the loop stops on any result other than Z_OK or when the input runs out.
    while (Decoder.LastResult() == Z_OK && In < Packed.data() + Packed.size()) {
        Decoder.Inflate(In, Dest, 1, uint32_t(Out.data() + Out.size() - Dest));
    }
    EXPECT_EQ(Decoder.LastResult(), Z_STREAM_END);
    EXPECT_EQ(size_t(Dest - Out.data()), Raw.size());
    EXPECT_TRUE(std::equal(Raw.begin(), Raw.end(), Out.begin()));
    // Once the stream has ended, a further call must take no input and keep Z_STREAM_END.
    const uint8_t* Again = Packed.data();
    uint8_t* Nowhere = Out.data();
    Decoder.Inflate(Again, Nowhere, uint32_t(Packed.size()), 10);
    EXPECT_EQ(Again, Packed.data());
    EXPECT_EQ(Decoder.LastResult(), Z_STREAM_END);
    Decoder.Finish();
}

TEST(LZ77Decoder, CorruptDataLeavesItsResult)
{
    // After the zlib header, 0xFF sets the final-block bit and block type 3, which deflate
    // reserves, so inflation must fail with Z_DATA_ERROR.
    const TBytes Bad{0x78, 0x9C, 0xFF, 0xFF, 0xFF};
    TLZ77Decoder Decoder(Z_PARTIAL_FLUSH, false);
    Decoder.Start();
    TBytes Out(100);
    const uint8_t* In = Bad.data();
    uint8_t* Dest = Out.data();
    Decoder.Inflate(In, Dest, uint32_t(Bad.size()), 100);
    EXPECT_EQ(Decoder.LastResult(), Z_DATA_ERROR);
}

// ---- colour manager ----

namespace {
// Fills a target of TargetSize bytes with Fill so that untouched bytes show, then converts Count
// pixels from one interleaved source under the given mask.
std::vector<uint8_t> Convert(TColorManager& CM, const std::vector<uint8_t>& Source, size_t TargetSize, int Count,
                             uint8_t Mask = 0xFF, uint8_t Fill = 0)
{
    std::vector<uint8_t> Target(TargetSize, Fill);
    const void* const Sources[] = {Source.data()};
    CM.ConvertRow(Sources, Target.data(), Count, Mask);
    return Target;
}

// Sets scheme, samples per pixel and bits per sample on both sides; the setters raise on refused
// values.
void Configure(TColorManager& CM, TColorScheme Source, TColorScheme Target, uint8_t SourceSamples,
               uint8_t TargetSamples, uint8_t SourceBits, uint8_t TargetBits)
{
    CM.SetSourceColorScheme(Source);
    CM.SetTargetColorScheme(Target);
    CM.SetSourceSamplesPerPixel(SourceSamples);
    CM.SetTargetSamplesPerPixel(TargetSamples);
    CM.SetSourceBitsPerSample(SourceBits);
    CM.SetTargetBitsPerSample(TargetBits);
}
}  // namespace

TEST(ColorManager, InvalidDepthsAndSampleCountsAreRefused)
{
    TColorManager CM;
    // 0 and 17 bits are refused on both sides, and the source side is checked for its exact
    // message.
    for (uint8_t Bits : {uint8_t(0), uint8_t(17)}) {
        try {
            CM.SetSourceBitsPerSample(Bits);
            ADD_FAILURE() << "no exception";
        } catch (const EColorConversionError& E) {
            EXPECT_EQ(E.Message(), "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.");
        }
        EXPECT_THROW(CM.SetTargetBitsPerSample(Bits), EColorConversionError);
    }
    // A source depth of 3 bits is stored as given.
    CM.SetSourceBitsPerSample(3);
    EXPECT_EQ(CM.SourceBitsPerSample(), 3);
    EXPECT_THROW(CM.SetSourceSamplesPerPixel(5), EColorConversionError);
    EXPECT_THROW(CM.SetTargetSamplesPerPixel(0), EColorConversionError);
}

TEST(ColorManager, ABitmapFormatFitsOnlyTheDepthsItHolds)
{
    // Maps samples and bits to a DIB depth: one sample of 2 or 3 bits needs a 4-bit bitmap, 16
    // bits fold to 8, and three 5-bit samples give 15. Two samples, 5- or 7-bit gray, and four
    // 4-bit samples have no plain format and give 0.
    struct TCase {
        uint8_t Samples;
        uint8_t Bits;
        int BitsPerPixel;  // 0: no plain bitmap format
    } Cases[] = {
        {1, 1, 1}, {1, 2, 4},  {1, 3, 4},  {1, 4, 4},   {1, 5, 0}, {1, 7, 0},  {1, 8, 8},   {1, 16, 8},
        {2, 8, 0}, {3, 5, 15}, {3, 8, 24}, {3, 16, 24}, {4, 4, 0}, {4, 8, 32}, {4, 16, 32},
    };
    TColorManager CM;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << int(Case.Samples) << " x " << int(Case.Bits));
        CM.SetTargetSamplesPerPixel(Case.Samples);
        CM.SetTargetBitsPerSample(Case.Bits);
        EXPECT_EQ(CM.TargetBitsPerPixel(), Case.BitsPerPixel);
    }
}

TEST(ColorManager, UnconvertiblePairsRaiseWhenARowIsConverted)
{
    TColorManager CM;
    // Mixing indexed and non-indexed schemes passes the setters and is refused only when a row is
    // converted.
    Configure(CM, csRGB, csIndexed, 3, 1, 8, 8);
    try {
        Convert(CM, {1, 2, 3}, 1, 1);
        ADD_FAILURE() << "no exception";
    } catch (const EColorConversionError& E) {
        EXPECT_EQ(E.Message(), "Conversion between indexed and non-indexed pixel formats is not supported.");
    }
    Configure(CM, csCMY, csBGR, 3, 3, 8, 8);
    try {
        Convert(CM, {1, 2, 3}, 3, 1);
        ADD_FAILURE() << "no exception";
    } catch (const EColorConversionError& E) {
        EXPECT_EQ(E.Message(), "Color conversion failed. Could not find a proper method.");
    }
    // Gray narrowed from 16 to 4 bits is refused as well.
    Configure(CM, csG, csG, 1, 1, 16, 4);
    EXPECT_THROW(Convert(CM, {1, 2}, 1, 1), EColorConversionError);
    // Colour rows are read and written a whole byte per sample: a packed depth would run past the row.
    struct TDepths {
        TColorScheme Source;
        uint8_t Samples, SourceBits, TargetBits;
    } Packed[] = {{csRGB, 3, 4, 8}, {csRGB, 3, 8, 4}, {csCMYK, 4, 2, 8}, {csYCbCr, 3, 1, 8}, {csRGB, 3, 5, 5}};
    for (const TDepths& D : Packed) {
        SCOPED_TRACE(testing::Message() << int(D.SourceBits) << " to " << int(D.TargetBits));
        Configure(CM, D.Source, csBGR, D.Samples, 3, D.SourceBits, D.TargetBits);
        EXPECT_THROW(Convert(CM, {0x12, 0x34}, 2, 1), EColorConversionError);
    }
}

// Unconfigured, the manager reads 8-bit RGB and writes 8-bit BGR.
TEST(ColorManager, AFreshManagerTurnsRgbIntoBgr)
{
    TColorManager CM;
    EXPECT_EQ(CM.SourceColorScheme(), csRGB);
    EXPECT_EQ(Convert(CM, {10, 20, 30}, 3, 1), (std::vector<uint8_t>{30, 20, 10}));
}

TEST(ColorManager, EverySchemeConvertsToBGR)
{
    struct TCase {
        const char* Name;
        TColorScheme Scheme;
        uint8_t Samples, Bits;
        TConvertOptions Options;
        std::vector<uint8_t> Source;
        std::vector<uint8_t> Target;  // B, G, R
    };
    // CMYK converts as R = (255 - C)(255 - K) / 255, so C 100, M 50, Y 0, K 200 gives R 155 x 55 /
    // 255, about 33, G 44 and B 55, written B, G, R. With coNeedByteSwap, the 16-bit case reads FF
    // FF, 80 80 and 00 01 as big-endian words and scales 0x8080 to 128 and 0x0001 to 0.
    const TCase Cases[] = {
        {"RGB", csRGB, 3, 8, {}, {10, 20, 30}, {30, 20, 10}},
        {"BGR", csBGR, 3, 8, {}, {10, 20, 30}, {10, 20, 30}},
        {"RGB 16 big-endian", csRGB, 3, 16, {coNeedByteSwap}, {0xFF, 0xFF, 0x80, 0x80, 0, 1}, {0, 128, 255}},
        {"RGB 16 host order", csRGB, 3, 16, {}, {0xFF, 0xFF, 0x80, 0x80, 1, 0}, {0, 128, 255}},
        {"CMYK white", csCMYK, 4, 8, {}, {0, 0, 0, 0}, {255, 255, 255}},
        {"CMYK cyan", csCMYK, 4, 8, {}, {255, 0, 0, 0}, {255, 255, 0}},
        {"CMYK as stored", csCMYK, 4, 8, {}, {100, 50, 0, 200}, {55, 44, 33}},
        {"L*a*b* white", csCIELab, 3, 8, {coLabByteRange}, {255, 128, 128}, {255, 255, 255}},
        {"L*a*b* black", csCIELab, 3, 8, {}, {0, 0, 0}, {0, 0, 0}},
        {"YCbCr gray", csYCbCr, 3, 8, {}, {128, 128, 128}, {128, 128, 128}},
        {"YCbCr red", csYCbCr, 3, 8, {}, {76, 85, 255}, {0, 0, 254}},
        {"PhotoYCC gray", csPhotoYCC, 3, 8, {}, {100, 156, 137}, {100, 100, 100}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TColorManager CM;
        Configure(CM, C.Scheme, csBGR, C.Samples, 3, C.Bits, 8);
        CM.SetSourceOptions(C.Options);
        EXPECT_EQ(Convert(CM, C.Source, 3, 1), C.Target);
    }
}

TEST(ColorManager, AlphaIsCopiedUnchangedAndTargetsOf16BitsAreScaledUp)
{
    TColorManager CM;
    Configure(CM, csRGBA, csBGRA, 4, 4, 8, 8);
    // A gamma of 1.0 on both sides with coApplyGamma leaves the colours as they were, and alpha 77
    // passes through.
    CM.SetGamma(1.0f, 1.0f);
    CM.SetTargetOptions({coApplyGamma});
    EXPECT_EQ(Convert(CM, {1, 2, 3, 77}, 4, 1), (std::vector<uint8_t>{3, 2, 1, 77}));
    Configure(CM, csRGB, csBGRA, 3, 4, 8, 8);
    // A target with alpha fed by a source without it leaves the alpha byte at its prefilled 0xEE.
    EXPECT_EQ(Convert(CM, {1, 2, 3}, 4, 1, 0xFF, 0xEE), (std::vector<uint8_t>{3, 2, 1, 0xEE}));
    Configure(CM, csRGB, csRGB, 3, 3, 8, 16);
    // Widening to 16 bits repeats each 8-bit value in both bytes, v x 257: 1 becomes 0x0101 and
    // 255 becomes 0xFFFF.
    EXPECT_EQ(Convert(CM, {1, 0, 255}, 6, 1), (std::vector<uint8_t>{1, 1, 0, 0, 255, 255}));
}

TEST(ColorManager, PlanarSourcesGiveOneSamplePerPlane)
{
    TColorManager CM;
    Configure(CM, csRGB, csBGR, 3, 3, 8, 8);
    const std::vector<uint8_t> R{1, 2}, G{3, 4}, B{5, 6};
    // One source pointer per plane: pixel 0 reads R 1, G 3 and B 5 and is written B, G, R as 5, 3,
    // 1.
    const void* const Planes[] = {R.data(), G.data(), B.data()};
    std::vector<uint8_t> Target(6);
    CM.ConvertRow(Planes, Target.data(), 2, 0xFF);
    EXPECT_EQ(Target, (std::vector<uint8_t>{5, 3, 1, 6, 4, 2}));
}

TEST(ColorManager, TheMaskPlacesPixelsAndLeavesTheOthers)
{
    TColorManager CM;
    Configure(CM, csG, csG, 1, 1, 8, 8);
    // The mask is read from its top bit, one bit per pixel, repeating every 8 pixels; only set
    // bits take the next source sample, so with 0xAA pixels 0, 2, 4, 6 and 8 get 1 to 5 and the
    // others keep the fill.
    EXPECT_EQ(Convert(CM, {1, 2, 3, 4, 5}, 9, 9, 0xAA, 0xEE),
              (std::vector<uint8_t>{1, 0xEE, 2, 0xEE, 3, 0xEE, 4, 0xEE, 5}));
    // 0x08 places only pixel 4 of each group of 8, so only one of the two samples is used.
    EXPECT_EQ(Convert(CM, {1, 2}, 9, 9, 0x08, 0xEE),
              (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE, 1, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(Convert(CM, {7, 8, 9, 10}, 8, 8, 0x55, 0), (std::vector<uint8_t>{0, 7, 0, 8, 0, 9, 0, 10}));
}

TEST(ColorManager, GrayLevelsAreScaledAndPaletteIndexesKept)
{
    struct TCase {
        const char* Name;
        TColorScheme Scheme;
        uint8_t SourceBits, TargetBits;
        std::vector<uint8_t> Source;
        std::vector<uint8_t> Target;
    };
    // 0x1B holds the 2-bit levels 0, 1, 2 and 3; gray scales them to 4 bits as 0, 5, 10 and 15
    // (0x05, 0xAF), while indexed keeps them as 0x01, 0x23. From 4 to 8 bits each nibble is
    // multiplied by 17, so 8 becomes 136.
    const TCase Cases[] = {
        {"gray 2 to 4", csG, 2, 4, {0x1B}, {0x05, 0xAF}},
        {"indexed 2 to 4", csIndexed, 2, 4, {0x1B}, {0x01, 0x23}},
        {"gray 1 to 1", csG, 1, 1, {0xA5}, {0xA5}},
        {"gray 4 to 8", csG, 4, 8, {0x0F, 0x80}, {0, 255, 136, 0}},
        {"gray 16 to 8", csG, 16, 8, {0xFF, 0xFF, 0x80, 0x80}, {255, 128}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TColorManager CM;
        Configure(CM, C.Scheme, C.Scheme, 1, 1, C.SourceBits, C.TargetBits);
        CM.SetSourceOptions({coNeedByteSwap});
        // The pixel count is what the target holds: 2 bytes at 4 bits are 4 pixels.
        EXPECT_EQ(Convert(CM, C.Source, C.Target.size(), int(C.Target.size() * 8 / C.TargetBits)), C.Target);
    }
    TColorManager CM;
    // Gray with 16-bit alpha becomes 8-bit gray: the gray words 0x8080 and 0x1010 become 128 and
    // 16, and the alpha words are dropped.
    Configure(CM, csGA, csG, 1, 1, 16, 8);
    CM.SetSourceOptions({coNeedByteSwap});
    EXPECT_EQ(Convert(CM, {0x80, 0x80, 0xFF, 0xFF, 0x10, 0x10, 0, 0}, 2, 2), (std::vector<uint8_t>{128, 16}));
}

TEST(ColorManager, GammaTablesAndPalettes)
{
    TColorManager CM;
    // A file gamma of 1/2.2 on a display gamma of 2.2 cancels out, so each entry is within 1 of
    // its index.
    CM.SetGamma(1.0f / 2.2f, 2.2f);
    for (int I = 0; I < 256; ++I)
        EXPECT_NEAR(CM.GammaTable(I), I, 1) << I;
    // Zero gammas give entry 128 as 186, the same value a file gamma of 1.0 produced in the gAMA
    // test.
    CM.SetGamma(0, 0);
    EXPECT_EQ(CM.GammaTable(128), 186);
    // With gamma 1.0 the table keeps the identity over 0 to 255 for these depths too.
    CM.SetSourceBitsPerSample(2);
    CM.SetTargetBitsPerSample(16);
    CM.SetGamma(1.0f, 1.0f);
    EXPECT_EQ(CM.GammaTable(255), 255);
    EXPECT_EQ(CM.GammaTable(128), 128);

    Configure(CM, csG, csG, 1, 1, 4, 4);
    // A 4-bit ramp has 16 entries in steps of 0x11; the inverted ramp starts from white.
    const std::vector<uint32_t> Ramp = CM.MakeGrayPalette(false);
    ASSERT_EQ(Ramp.size(), 16u);
    EXPECT_EQ(Ramp[1], 0x111111u);
    EXPECT_EQ(CM.MakeGrayPalette(true)[0], 0xFFFFFFu);

    const std::vector<uint8_t> Interleaved{1, 2, 3, 4, 5, 6};
    const void* const One[] = {Interleaved.data()};
    // Interleaved 8-bit triples are packed with the first sample highest; the true flag packs them
    // the other way round.
    EXPECT_EQ(CM.MakeColorPalette(One, pfInterlaced8Triple, 2, false), (std::vector<uint32_t>{0x010203, 0x040506}));
    EXPECT_EQ(CM.MakeColorPalette(One, pfInterlaced8Triple, 2, true), (std::vector<uint32_t>{0x030201, 0x060504}));
    const std::vector<uint8_t> Wide{0xFF, 0xFF, 0, 0, 0x80, 0x80, 0xFF, 0xFF};
    const void* const WideOne[] = {Wide.data()};
    CM.SetSourceOptions({coNeedByteSwap});
    // 16-bit samples are byte-swapped and narrowed to 8 bits, so FFFF, 0000 and 8080 give FF, 00
    // and 80, and the fourth sample of the quad does not appear.
    EXPECT_EQ(CM.MakeColorPalette(WideOne, pfInterlaced16Quad, 1, false), (std::vector<uint32_t>{0xFF0080}));
    const std::vector<uint8_t> R{9}, G{8}, B{7};
    const void* const Planes[] = {R.data(), G.data(), B.data()};
    EXPECT_EQ(CM.MakeColorPalette(Planes, pfPlane8Triple, 1, false), (std::vector<uint32_t>{0x090807}));
    const std::vector<uint8_t> Many(300 * 3, 1);
    const void* const ManyOne[] = {Many.data()};
    // 300 entries are given, but the palette stops at 256.
    EXPECT_EQ(CM.MakeColorPalette(ManyOne, pfInterlaced8Triple, 300, false).size(), 256u);
}

TEST(SkinPngDecoder, LoadingReportsItsProgressRowByRowAndItsEndAlsoWhenItFails)
{
    // One call of OnProgress as the test records it.
    struct TReport {
        TProgressStage Stage;
        int Percent;
        TRect Rows;
        std::string Message;
        bool operator==(const TReport&) const = default;
    };
    const auto Reports = [](const TBytes& File) {
        std::vector<TReport> Heard;
        TLoaded L;
        L.Decoder.OnProgress = [&](TProgressStage Stage, uint8_t Percent, const TRect& Rows,
                                   const std::string& Message) {
            Heard.push_back({Stage, Percent, Rows, Message});
        };
        // A failed load is swallowed so that the reports heard up to the failure can still be
        // compared.
        try {
            L.Load(File);
        } catch (const EInvalidGraphic&) {
        }
        return Heard;
    };
    // Columns 0 to 3 and rows 0 to 1: the first row of the 3 x 3 image.
    const TRect First{0, 0, 3, 1};
    // Every load starts with these three reports.
    const std::vector<TReport> Before = {{psStarting, 0, First, "Preparing..."},
                                         {psRunning, 0, First, ""},
                                         {psStarting, 0, First, "Transfering..."}};
    const auto Then = [&](std::vector<TReport> Rest) {
        std::vector<TReport> All = Before;
        All.insert(All.end(), Rest.begin(), Rest.end());
        return All;
    };
    const testpng::TImage Image = testpng::Pattern(3, 3, 8, 2);
    // Each of the three rows is reported with the rounded percent of rows done before it, so 1/3
    // gives 33 and 2/3 gives 67; the ending repeats the last rect with a percent of 0.
    EXPECT_EQ(Reports(testpng::File(Image, false)), Then({{psRunning, 0, First, ""},
                                                          {psRunning, 33, {0, 1, 3, 2}, ""},
                                                          {psRunning, 67, {0, 2, 3, 3}, ""},
                                                          {psEnding, 0, {0, 2, 3, 3}, ""}}));
    // Interlaced, only the last pass's rows are reported.
    EXPECT_EQ(Reports(testpng::File(Image, true)),
              Then({{psRunning, 33, {0, 1, 3, 2}, ""}, {psEnding, 0, {0, 1, 3, 2}, ""}}));
    // Data that stops after the first row.
    TBytes Short = testpng::Signature();
    testpng::Append(Short, testpng::Header(3, 3, 8, 2, false));
    const TBytes AllData = testpng::ImageData(Image, false);
    // Each RGB row is 3 x 3 bytes plus a filter byte, so 10 bytes are exactly the first row; the
    // ending is still reported even though the load then fails.
    testpng::Append(Short, testpng::Chunk("IDAT", testpng::Deflated(TBytes(AllData.begin(), AllData.begin() + 10))));
    testpng::Append(Short, testpng::Chunk("IEND", {}));
    EXPECT_EQ(Reports(Short), Then({{psRunning, 0, First, ""}, {psEnding, 0, First, ""}}));
}

// Each side carries alpha exactly when its scheme has it, whatever the options said before.
TEST(ColorManager, EachSideCarriesAlphaExactlyWhenItsSchemeHasIt)
{
    // One side of a conversion: its scheme, its sample count and whether it ought to carry alpha.
    struct TSide {
        TColorScheme Scheme;
        uint8_t Samples;
        bool Alpha;
    };
    const TSide Sources[] = {
        {csRGB, 3, false}, {csRGBA, 4, true}, {csBGR, 3, false}, {csBGRA, 4, true}, {csCMYK, 4, false}};
    const TSide Targets[] = {{csBGR, 3, false}, {csBGRA, 4, true}, {csRGB, 3, false}, {csRGBA, 4, true}};
    const std::pair<TSide, TSide> GrayPairs[] = {{{csIndexed, 1, false}, {csIndexed, 1, false}},
                                                 {{csG, 1, false}, {csG, 1, false}},
                                                 {{csGA, 2, true}, {csIndexed, 1, false}},
                                                 {{csGA, 2, true}, {csG, 1, false}}};
    auto Check = [](const TSide& Source, const TSide& Target) {
        SCOPED_TRACE(testing::Message() << "scheme " << int(Source.Scheme) << " to " << int(Target.Scheme));
        TColorManager CM;
        Configure(CM, Source.Scheme, Target.Scheme, Source.Samples, Target.Samples, 8, 8);
        // Given the other way round, so that the preparation has to change each.
        CM.SetSourceOptions(Source.Alpha ? TConvertOptions{} : TConvertOptions{coAlpha});
        CM.SetTargetOptions(Target.Alpha ? TConvertOptions{} : TConvertOptions{coAlpha});
        // Eight bytes cover a pixel of any of these schemes; only the options read back afterwards
        // are checked.
        Convert(CM, std::vector<uint8_t>(8, 7), 8, 1);
        EXPECT_EQ(CM.SourceOptions().Contains(coAlpha), Source.Alpha);
        EXPECT_EQ(CM.TargetOptions().Contains(coAlpha), Target.Alpha);
    };
    for (const TSide& Source : Sources)
        for (const TSide& Target : Targets)
            Check(Source, Target);
    // Gray and indexed sources are paired only with gray or indexed targets, since indexed and
    // non-indexed schemes do not convert into each other.
    for (const auto& [Source, Target] : GrayPairs)
        Check(Source, Target);
}
