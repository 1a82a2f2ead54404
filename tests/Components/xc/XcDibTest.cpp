/*
 * Checks how bitmaps are written as DIB data. WriteDIBFile writes a 4-byte length followed by a
 * BMP file, whose header bit count follows the requested colour depth. Handles that are not live
 * bitmaps are refused before anything is written. SaveBitmapToStream and LoadBitmapFromStream are
 * checked for a round trip in both packed and unpacked forms, and a monochrome bitmap must keep
 * one bit only when packed. Every test starts from the same 5 x 3 image made by Paint.
 */
#include "Components/xc/XcDib.h"

#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/core/XcPack.h"
#include "platform/Graphics.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

namespace {

// Views the stream's whole contents from its first byte, whatever its current position, so every
// offset used below counts from the start of what was written.
std::span<const uint8_t> Bytes(TMemoryStream& Stream)
{
    return {Stream.Memory(), static_cast<size_t>(Stream.Size())};
}

// A 5 x 3 bitmap with a red and a green pixel on a white ground.
void Paint(TBitmap& Bitmap, TPixelFormat Format)
{
    // The format is set before the size, so the pixels painted below are held at the depth under
    // test.
    Bitmap.SetPixelFormat(Format);
    Bitmap.SetSize(5, 3);
    Bitmap.Canvas()->Brush()->SetColor(clWhite);
    Bitmap.Canvas()->FillRect(TRect(0, 0, 5, 3));
    Bitmap.Canvas()->SetPixels(1, 0, clRed);
    Bitmap.Canvas()->SetPixels(4, 2, clLime);
}

TEST(WriteDIBFile, HeadersFollowTheDepth)
{
    // As the cases expect, depth 0 keeps the bitmap's own depth, except that 32-bit comes out as
    // 24. Other depths map by colour count: 2 gives 1 bit, 16 gives 4, 256 gives 8 and 65536 gives
    // 24.
    const struct {
        TPixelFormat Format;
        int Depth;
        int Bits;
    } Cases[] = {
        {pf24bit, 0, 24},  {pf32bit, 0, 24},     {pf8bit, 0, 8}, {pf24bit, 2, 1}, {pf24bit, 16, 4},
        {pf24bit, 256, 8}, {pf24bit, 65536, 24}, {pf4bit, 0, 4}, {pf1bit, 0, 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Depth);
        SCOPED_TRACE(C.Format);
        TBitmap Bitmap;
        Paint(Bitmap, C.Format);
        TMemoryStream Stream;
        WriteDIBFile(&Stream, Bitmap.Handle(), nullptr, true, C.Depth);
        auto B = Bytes(Stream);
        // Only depths below 24 bits carry a colour table, with 2^Bits entries; for 8 bits that is
        // 256.
        const size_t Colors = C.Bits < 24 ? size_t(1) << C.Bits : 0;
        // Each row is padded to a multiple of 4 bytes. At 1 bit, (5 + 31) / 32 = 1 word, so 4
        // bytes a row and 12 in all. At 24 bits, (120 + 31) / 32 = 4 words, so 16 bytes a row and
        // 48 in all.
        const size_t Image = size_t((5 * C.Bits + 31) / 32) * 4 * 3;
        // This adds the 14-byte file header, the 40-byte info header and 4 bytes per table entry;
        // at 1 bit that gives 14 + 40 + 8 + 12 = 74.
        const size_t FileSize = 14 + 40 + 4 * Colors + Image;
        // The length prefix comes first, so every header field is read 4 bytes past its offset
        // within the file.
        ASSERT_EQ(B.size(), 4 + FileSize);
        EXPECT_EQ(ReadLE32(B, 0), FileSize);
        EXPECT_EQ(B[4], 'B');
        EXPECT_EQ(B[5], 'M');
        EXPECT_EQ(ReadLE32(B, 6), FileSize);
        // Offset 14 is file offset 10, where the pixel data starts, right after the headers and
        // the colour table.
        EXPECT_EQ(ReadLE32(B, 14), 14 + 40 + 4 * Colors);
        EXPECT_EQ(ReadLE32(B, 18), 40u);
        EXPECT_EQ(ReadLE32(B, 22), 5u);
        EXPECT_EQ(ReadLE32(B, 26), 3u);
        EXPECT_EQ(ReadLE16(B, 30), 1);
        EXPECT_EQ(ReadLE16(B, 32), C.Bits);
        // Offset 38 is file offset 34, the image size, which must equal the padded size worked out
        // above.
        EXPECT_EQ(ReadLE32(B, 38), Image);
    }
}

TEST(WriteDIBFile, ANilBitmapIsRefused)
{
    TMemoryStream Stream;
    try {
        // A null bitmap must throw, and the stream must stay empty, as checked after the catch.
        WriteDIBFile(&Stream, nullptr, nullptr, false, 0);
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Bitmap image is not valid");
    }
    EXPECT_EQ(Stream.Size(), 0);
}

TEST(WriteDIBFile, AHandleThatIsNoBitmapIsRefusedAsANilOne)
{
    // The handle of a bitmap that has already been deleted, and a brush, are both handles but
    // neither is a live bitmap; each must get the same refusal as a null handle.
    HBITMAP Deleted = CreateBitmap(4, 4, 1, 32, nullptr);
    DeleteObject(Deleted);
    HBRUSH Brush = CreateSolidBrush(RGB(1, 2, 3));
    const struct {
        const char* Name;
        HGDIOBJ Handle;
    } Cases[] = {{"deleted bitmap", Deleted}, {"brush", Brush}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMemoryStream Stream;
        try {
            WriteDIBFile(&Stream, static_cast<HBITMAP>(C.Handle), nullptr, true, 0);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), "Bitmap image is not valid");
        }
        EXPECT_EQ(Stream.Size(), 0);
    }
    DeleteObject(Brush);
}

TEST(SaveBitmapAsDIB, MonochromeBitmapsStayAtOneBitAndTheStreamIsRewound)
{
    TBitmap Bitmap;
    Paint(Bitmap, pf1bit);
    TMemoryStream Stream;
    // A depth of 256 is asked for, yet the 1-bit bitmap stays at one bit. Without a length prefix,
    // offset 28 is the bit count (14 + 14), and the position must be back at 0 after writing.
    SaveBitmapAsDIB(&Stream, &Bitmap, 256);
    EXPECT_EQ(Stream.Position(), 0);
    EXPECT_EQ(ReadLE16(Bytes(Stream), 28), 1);
}

// Only the DIB image made for packing keeps a monochrome bitmap at one bit; the
// length-prefixed record is written at the depth asked for.
TEST(BitmapStreams, AMonochromeBitmapIsKeptAtOneBitOnlyWhenPacked)
{
    const struct {
        bool Packed;
        int Bits;
    } Cases[] = {{false, 8}, {true, 1}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Packed);
        TBitmap Bitmap;
        Paint(Bitmap, pf1bit);
        TMemoryStream Stream;
        SaveBitmapToStream(&Stream, &Bitmap, C.Packed, 256);
        Stream.SetPosition(0);
        TMemoryStream Image;
        if (C.Packed) {
            // A packed record is decompressed into a plain DIB image. An unpacked one is copied
            // past its 4-byte length, so offset 28 is the bit count in both branches.
            UnpackStream(&Stream, &Image);
        } else {
            Stream.SetPosition(4);
            Image.CopyFrom(&Stream, Stream.Size() - 4);
        }
        EXPECT_EQ(ReadLE16(Bytes(Image), 28), C.Bits);
    }
}

TEST(BitmapStreams, EveryFormReadsBackTheSamePixels)
{
    const struct {
        bool Packed;
        int Depth;
    } Cases[] = {{false, -1}, {true, -1}, {false, 0}, {true, 0}, {false, 65536}, {true, 256}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Depth);
        SCOPED_TRACE(C.Packed);
        TBitmap Bitmap;
        Paint(Bitmap, pf24bit);
        TMemoryStream Stream;
        SaveBitmapToStream(&Stream, &Bitmap, C.Packed, C.Depth);
        // This records where writing stopped, so that loading can be shown to consume exactly the
        // record and no more.
        const int64_t End = Stream.Position();
        Stream.SetPosition(0);
        TBitmap Back;
        LoadBitmapFromStream(&Stream, &Back, C.Packed);
        EXPECT_EQ(Stream.Position(), End);
        ASSERT_EQ(Back.Width(), 5);
        ASSERT_EQ(Back.Height(), 3);
        EXPECT_EQ(Back.Canvas()->Pixels(1, 0), clRed);
        EXPECT_EQ(Back.Canvas()->Pixels(4, 2), clLime);
        EXPECT_EQ(Back.Canvas()->Pixels(0, 0), clWhite);
    }
}

}  // namespace
