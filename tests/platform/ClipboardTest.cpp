// Pictures through the platform clipboard: bitmaps and metafiles out and back, the
// forms a bitmap loads, an empty clipboard, and nested opening.
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/Graphics.h"
#include "platform/Metafile.h"

namespace {

// Objects made by New are handed to TObjectDeleter when the pointer leaves scope, so every test
// frees what it creates, even when an ASSERT returns early.
template <class T>
using Owned = std::unique_ptr<T, TObjectDeleter>;

// A 3 x 2 bitmap with a different colour in every pixel.
Owned<TBitmap> Patterned(TPixelFormat Format)
{
    Owned<TBitmap> B(New<TBitmap>());
    B->SetPixelFormat(Format);
    B->SetSize(3, 2);
    // Every pixel gets its own colour, so a swapped row or column shows up. For example, X = 1 and
    // Y = 1 give 0x00102030 * 2 + 0x00404000 = 0x00608060.
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 3; ++X)
            B->Canvas()->SetPixels(X, Y, static_cast<TColor>(0x00102030 * (X + 1) + 0x00404000 * Y));
    return B;
}

// Sizes are checked with ASSERT before any pixel is read, so the loop never reads outside Actual.
// A failed ASSERT returns only from this helper, and the calling test goes on.
void ExpectSamePixels(TBitmap* Expected, TBitmap* Actual)
{
    ASSERT_EQ(Actual->Width(), Expected->Width());
    ASSERT_EQ(Actual->Height(), Expected->Height());
    for (int Y = 0; Y < Expected->Height(); ++Y)
        for (int X = 0; X < Expected->Width(); ++X)
            EXPECT_EQ(Actual->Canvas()->Pixels(X, Y), Expected->Canvas()->Pixels(X, Y)) << X << "," << Y;
}

// A null reference DC and a null file name record into memory against the screen. The result is
// one 10 x 10 rectangle, whose handle is returned once recording is closed.
HENHMETAFILE RecordRectangle()
{
    HDC Recorder = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    Rectangle(Recorder, 0, 0, 10, 10);
    return CloseEnhMetaFile(Recorder);
}

TEST(Clipboard, ABitmapGoesOutAsADibAndComesBackIntoAPicture)
{
    // SCOPED_TRACE tags each failure with the pixel format, so the 24-bit and 32-bit runs can be
    // told apart.
    for (TPixelFormat Format : {pf24bit, pf32bit}) {
        SCOPED_TRACE(Format);
        auto Source = Patterned(Format);
        Owned<TClipboard> Clipboard(New<TClipboard>());
        Clipboard->Assign(Source.get());
        // A bitmap is offered only as a DIB, never as an enhanced metafile.
        EXPECT_TRUE(Clipboard->HasFormat(CF_DIB));
        EXPECT_FALSE(Clipboard->HasFormat(CF_ENHMETAFILE));

        Owned<TPicture> Picture(New<TPicture>());
        // Reading back through a picture must give a TBitmap graphic. Reading straight into a
        // TBitmap must give the same pixels.
        Picture->Assign(Clipboard.get());
        ASSERT_TRUE(Is<TBitmap>(Picture->Graphic()));
        ExpectSamePixels(Source.get(), static_cast<TBitmap*>(Picture->Graphic()));

        Owned<TBitmap> Direct(New<TBitmap>());
        Direct->Assign(Clipboard.get());
        ExpectSamePixels(Source.get(), Direct.get());
    }
}

TEST(Clipboard, ABitmapLoadsBothBitmapForms)
{
    auto Source = Patterned(pf24bit);
    for (uint16_t Format : {uint16_t(CF_BITMAP), uint16_t(CF_DIB)}) {
        SCOPED_TRACE(Format);
        uint16_t Saved = 0;
        HANDLE Data = nullptr;
        // Whatever form is asked for, the bitmap saves itself as CF_DIB in a global memory block,
        // which GlobalFree releases at the end of each round.
        Source->SaveToClipboardFormat(Saved, Data);
        EXPECT_EQ(Saved, CF_DIB);
        HANDLE Given = Data;
        // CF_BITMAP needs a bitmap handle. A copy of the source gives its handle up with
        // ReleaseHandle, so destroying Copy leaves that handle alive.
        if (Format == CF_BITMAP) {
            Owned<TBitmap> Copy(New<TBitmap>());
            Copy->Assign(Source.get());
            Given = Copy->ReleaseHandle();
        }
        Owned<TBitmap> Loaded(New<TBitmap>());
        Loaded->LoadFromClipboardFormat(Format, Given);
        ExpectSamePixels(Source.get(), Loaded.get());
        // The data stays the clipboard's.
        if (Format == CF_BITMAP) {
            // DeleteObject succeeds only if LoadFromClipboardFormat left the handle it was given
            // undeleted.
            EXPECT_TRUE(DeleteObject(Given));
        }
        GlobalFree(Data);
    }
    Owned<TBitmap> Loaded(New<TBitmap>());
    // Asked for a metafile form, a bitmap throws EInvalidGraphic.
    EXPECT_THROW(Loaded->LoadFromClipboardFormat(CF_ENHMETAFILE, nullptr), EInvalidGraphic);
}

TEST(Clipboard, AMetafileGoesOutAndComesBackAsAMetafile)
{
    Owned<TMetafile> Source(New<TMetafile>());
    Source->SetHandle(RecordRectangle());
    Owned<TPicture> Holder(New<TPicture>());
    // The clipboard is assigned from a picture that holds the metafile, not from the metafile
    // itself.
    Holder->SetGraphic(Source.get());
    Owned<TClipboard> Clipboard(New<TClipboard>());
    Clipboard->Assign(Holder.get());
    EXPECT_TRUE(Clipboard->HasFormat(CF_ENHMETAFILE));
    EXPECT_FALSE(Clipboard->HasFormat(CF_DIB));

    Owned<TPicture> Picture(New<TPicture>());
    Picture->Assign(Clipboard.get());
    ASSERT_TRUE(Is<TMetafile>(Picture->Graphic()));
    EXPECT_EQ(Picture->Width(), Source->Width());
    EXPECT_EQ(Picture->Height(), Source->Height());
    Owned<TBitmap> Bitmap(New<TBitmap>());
    // When the clipboard holds only a metafile, a bitmap cannot be made from it and EConvertError
    // is thrown.
    EXPECT_THROW(Bitmap->Assign(Clipboard.get()), EConvertError);
}

TEST(Clipboard, WithoutAPictureNothingIsTaken)
{
    Owned<TClipboard> Clipboard(New<TClipboard>());
    Clipboard->Assign(Patterned(pf24bit).get());
    Clipboard->Clear();
    EXPECT_FALSE(Clipboard->HasFormat(CF_DIB));
    Owned<TPicture> Picture(New<TPicture>());
    Picture->SetBitmap(Patterned(pf24bit).get());
    // With no picture form on the clipboard, Assign throws and the picture keeps its earlier 3 x 2
    // bitmap, as the next line checks.
    EXPECT_THROW(Picture->Assign(Clipboard.get()), EInvalidGraphic);
    EXPECT_EQ(Picture->Width(), 3);

    // An empty graphic empties the clipboard.
    Clipboard->Assign(Patterned(pf24bit).get());
    Owned<TBitmap> Empty(New<TBitmap>());
    Clipboard->Assign(Empty.get());
    EXPECT_FALSE(Clipboard->HasFormat(CF_DIB));

    Owned<TFont> NotAPicture(New<TFont>());
    // A font is no picture, so it converts in neither direction.
    EXPECT_THROW(Clipboard->Assign(NotAPicture.get()), EConvertError);
    EXPECT_THROW(NotAPicture->Assign(Clipboard.get()), EConvertError);
}

TEST(Clipboard, OpeningNestsAndKeepsOthersOut)
{
    Owned<TClipboard> First(New<TClipboard>());
    Owned<TClipboard> Second(New<TClipboard>());
    First->Open();
    First->Open();
    // Opening nests: two Opens need two Closes. After one Close, First still holds the clipboard,
    // so Second's Open fails with EOSError until First closes again.
    First->Close();
    EXPECT_THROW(Second->Open(), EOSError);
    First->Close();
    Second->Open();
    Second->Close();
    // Closing more often than opening does nothing.
    Second->Close();
}

}  // namespace
