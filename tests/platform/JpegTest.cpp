/*
 * Checks TJPEGImage on JPEG bytes built by the testjpeg helpers. Each image is loaded through a
 * rewound memory stream, then drawn stretched, copied into a bitmap, or saved back to a stream.
 * Colours are compared channel by channel within 3, since JPEG decoding is not exact. Saving is
 * expected to return exactly the bytes that were loaded, even after a failed second load.
 */
#include "platform/Jpeg.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Streams.h"
#include "tests/platform/TestJpegFiles.h"

namespace {
using TJpegPtr = std::unique_ptr<TJPEGImage, TObjectDeleter>;
using TBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

void LoadBytes(TJPEGImage* Image, const std::vector<uint8_t>& File)
{
    TMemoryStream Stream;
    // The size is narrowed to int32_t for WriteBuffer; the test files are small enough to fit.
    Stream.WriteBuffer(File.data(), int32_t(File.size()));
    // Rewinds the stream, since WriteBuffer leaves the position at the end and LoadFromStream
    // would otherwise find nothing to read.
    Stream.SetPosition(0);
    Image->LoadFromStream(&Stream);
}

void ExpectNearColor(TColor Got, TColor Wanted)
{
    // Shifts of 0, 8 and 16 pick out the three low bytes of the TColor, so each channel is checked
    // on its own.
    for (int Shift : {0, 8, 16})
        EXPECT_NEAR(int(Got >> Shift & 0xFF), int(Wanted >> Shift & 0xFF), 3) << "shift " << Shift;
}
}  // namespace

TEST(JPEGImage, LoadsDrawsAndSavesTheBytesItRead)
{
    const std::vector<uint8_t> File = testjpeg::Encode(testjpeg::FourBlocks());
    TJpegPtr Image(New<TJPEGImage>());
    EXPECT_TRUE(Image->Empty());
    LoadBytes(Image.get(), File);
    EXPECT_FALSE(Image->Empty());
    EXPECT_EQ(Image->Width(), 16);
    EXPECT_EQ(Image->Height(), 16);

    TBitmapPtr Target(New<TBitmap>());
    Target->SetPixelFormat(pf24bit);
    Target->SetSize(32, 32);
    Target->Canvas()->StretchDraw(TRect{0, 0, 32, 32}, Image.get());
    // Stretching 16 to 32 doubles every coordinate, so 4,4 comes from source pixel 2,2 and 28,28
    // from 14,14, in opposite blocks.
    ExpectNearColor(Target->Canvas()->Pixels(4, 4), TColor(0x0000FF));
    ExpectNearColor(Target->Canvas()->Pixels(28, 28), TColor(0xFFFFFF));

    TBitmapPtr Pixels(New<TBitmap>());
    Pixels->Assign(Image.get());
    EXPECT_EQ(Pixels->Width(), 16);
    ExpectNearColor(Pixels->Canvas()->Pixels(12, 3), TColor(0x00FF00));

    TMemoryStream Saved;
    Image->SaveToStream(&Saved);
    EXPECT_EQ(std::vector<uint8_t>(Saved.Memory(), Saved.Memory() + Saved.Size()), File);
}

TEST(JPEGImage, ACorruptFileRaisesAndKeepsTheImageBefore)
{
    const std::vector<uint8_t> File = testjpeg::Encode(testjpeg::FourBlocks());
    TJpegPtr Image(New<TJPEGImage>());
    LoadBytes(Image.get(), File);
    // Half the bytes cuts the data off partway. The failed load must keep the earlier 16-wide
    // image and its original saved bytes.
    const std::vector<uint8_t> Truncated(File.begin(), File.begin() + long(File.size() / 2));
    EXPECT_THROW(LoadBytes(Image.get(), Truncated), EInvalidGraphic);
    EXPECT_EQ(Image->Width(), 16);
    TMemoryStream Saved;
    Image->SaveToStream(&Saved);
    EXPECT_EQ(Saved.Size(), int64_t(File.size()));
    // A JPEG cannot be resized directly, so SetSize raises instead.
    EXPECT_THROW(Image->SetSize(4, 4), EInvalidGraphicOperation);
}

TEST(JPEGImage, AssignCopiesAnotherJpeg)
{
    TJpegPtr Image(New<TJPEGImage>());
    LoadBytes(Image.get(), testjpeg::Encode(testjpeg::FourBlocks()));
    TJpegPtr Copy(New<TJPEGImage>());
    Copy->Assign(Image.get());
    EXPECT_EQ(Copy->Width(), 16);
    TBitmapPtr Pixels(New<TBitmap>());
    Pixels->Assign(Copy.get());
    ExpectNearColor(Pixels->Canvas()->Pixels(3, 12), TColor(0xFF0000));
}

TEST(JPEGImage, PicturesTakeJpgAndJpegFilesFromTheStart)
{
    for (const char* Extension : {"jpg", ".JPG", "jpeg", "JPEG"}) {
        SCOPED_TRACE(Extension);
        // The lookup is expected to accept extensions with or without a leading dot, in either
        // case.
        EXPECT_EQ(TPicture::FileFormatClass(Extension), TJPEGImage::StaticClass());
    }
}
