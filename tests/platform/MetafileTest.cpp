// The enhanced metafile graphic: its size, how it plays onto a canvas, and the ways it
// is copied, streamed and handed to the clipboard.
#include "platform/Metafile.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Streams.h"

namespace {

template <class T>
using Owned = std::unique_ptr<T, TObjectDeleter>;

// A W x H picture in screen pixels whose left half is red; the right half is not drawn.
HENHMETAFILE RecordHalfRed(int W, int H)
{
    HDC Screen = GetDC(nullptr);
    const RECT Frame{0, 0, MulDiv(W, GetDeviceCaps(Screen, HORZSIZE) * 100, GetDeviceCaps(Screen, HORZRES)),
                     MulDiv(H, GetDeviceCaps(Screen, VERTSIZE) * 100, GetDeviceCaps(Screen, VERTRES))};
    HDC Recorder = CreateEnhMetaFileA(Screen, nullptr, &Frame, nullptr);
    ReleaseDC(nullptr, Screen);
    HBRUSH Red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT Left{0, 0, W / 2, H};
    FillRect(Recorder, &Left, Red);
    DeleteObject(Red);
    return CloseEnhMetaFile(Recorder);
}

Owned<TMetafile> HalfRed(int W, int H)
{
    Owned<TMetafile> M(New<TMetafile>());
    M->SetHandle(RecordHalfRed(W, H));
    return M;
}

// Plays M over a white bitmap of W x H and answers the colours at the two given points.
std::pair<TColor, TColor> PlayedAt(TGraphic* M, int W, int H, TPoint Inside, TPoint Outside)
{
    Owned<TBitmap> B(New<TBitmap>());
    B->SetPixelFormat(pf32bit);
    B->SetSize(W, H);
    B->Canvas()->Brush()->SetColor(clWhite);
    B->Canvas()->FillRect(Rect(0, 0, W, H));
    B->Canvas()->StretchDraw(Rect(0, 0, W, H), M);
    return {B->Canvas()->Pixels(Inside.X, Inside.Y), B->Canvas()->Pixels(Outside.X, Outside.Y)};
}

TEST(Metafile, TakesItsSizeFromTheFrameAndDrawsStretched)
{
    auto M = HalfRed(16, 8);
    ASSERT_FALSE(M->Empty());
    EXPECT_EQ(M->Width(), 16);
    EXPECT_EQ(M->Height(), 8);
    EXPECT_EQ(PlayedAt(M.get(), 16, 8, {2, 4}, {13, 4}), std::make_pair(clRed, clWhite));
    // Stretched to twice the size, the red half is twice as wide.
    EXPECT_EQ(PlayedAt(M.get(), 32, 16, {13, 8}, {19, 8}), std::make_pair(clRed, clWhite));

    M->SetSize(40, 20);
    EXPECT_EQ(M->Width(), 40);
    M->SetHandle(nullptr);
    EXPECT_TRUE(M->Empty());
    EXPECT_EQ(M->Width(), 0);
}

TEST(Metafile, CopiesStreamsAndClipboardFormsKeepTheDrawing)
{
    auto M = HalfRed(16, 8);

    Owned<TMetafile> Copy(New<TMetafile>());
    Copy->Assign(M.get());
    EXPECT_NE(Copy->Handle(), M->Handle());
    M.reset();
    EXPECT_EQ(Copy->Width(), 16);
    EXPECT_EQ(PlayedAt(Copy.get(), 16, 8, {2, 4}, {13, 4}), std::make_pair(clRed, clWhite));

    Owned<TMemoryStream> Stream(New<TMemoryStream>());
    Copy->SaveToStream(Stream.get());
    Stream->SetPosition(0);
    Owned<TMetafile> Loaded(New<TMetafile>());
    Loaded->LoadFromStream(Stream.get());
    EXPECT_EQ(Loaded->Height(), 8);
    EXPECT_EQ(PlayedAt(Loaded.get(), 16, 8, {2, 4}, {13, 4}), std::make_pair(clRed, clWhite));

    uint16_t Format = 0;
    HANDLE Data = nullptr;
    Loaded->SaveToClipboardFormat(Format, Data);
    EXPECT_EQ(Format, CF_ENHMETAFILE);
    Owned<TMetafile> Taken(New<TMetafile>());
    Taken->LoadFromClipboardFormat(Format, Data);
    DeleteEnhMetaFile(static_cast<HENHMETAFILE>(Data));
    EXPECT_EQ(Taken->Width(), 16);
    EXPECT_EQ(PlayedAt(Taken.get(), 16, 8, {2, 4}, {13, 4}), std::make_pair(clRed, clWhite));
    EXPECT_THROW(Taken->LoadFromClipboardFormat(CF_DIB, Data), EInvalidGraphic);

    Owned<TMemoryStream> Junk(New<TMemoryStream>());
    Junk->WriteBuffer("not a metafile", 14);
    Junk->SetPosition(0);
    EXPECT_THROW(Taken->LoadFromStream(Junk.get()), EInvalidGraphic);
    EXPECT_EQ(Taken->Width(), 16);
}

TEST(Metafile, APictureHoldsACopy)
{
    auto M = HalfRed(16, 8);
    Owned<TPicture> Picture(New<TPicture>());
    Picture->SetGraphic(M.get());
    ASSERT_TRUE(Is<TMetafile>(Picture->Graphic()));
    EXPECT_NE(static_cast<TMetafile*>(Picture->Graphic())->Handle(), M->Handle());
    EXPECT_EQ(Picture->Width(), 16);
}

}  // namespace
