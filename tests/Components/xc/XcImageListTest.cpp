// The image list: strips and their growth, masks, drawing styles, the stored form of an
// item and container files of image lists.
#include "Components/xc/XcImageList.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcDib.h"
#include "Components/xc/core/XcStreams.h"
#include "platform/core/Streams.h"

namespace {
template <class T>
using TImageOwned = std::unique_ptr<T, TObjectDeleter>;

// A solid image of one colour, 24 bits per pixel.
TImageOwned<TBitmap> ImageOf(int Width, int Height, TColor Color)
{
    TImageOwned<TBitmap> B(New<TBitmap>());
    B->SetPixelFormat(pf24bit);
    B->SetSize(Width, Height);
    B->Canvas()->Brush()->SetColor(Color);
    B->Canvas()->FillRect(Rect(0, 0, Width, Height));
    return B;
}

// A 16 x 16 image: blue with a red square at (4, 4, 12, 12).
TImageOwned<TBitmap> SquareImage()
{
    auto B = ImageOf(16, 16, clBlue);
    B->Canvas()->Brush()->SetColor(clRed);
    B->Canvas()->FillRect(Rect(4, 4, 12, 12));
    return B;
}

TImageOwned<TXcImageListItem> NewItem(int Width = 16, int Height = 16)
{
    // A free-standing item with no owner, 16 x 16 unless told otherwise.
    return TImageOwned<TXcImageListItem>(New<TXcImageListItem>(nullptr, Width, Height));
}

TEST(XcImageListItem, StripGrowsByAllocByImages)
{
    auto Item = NewItem();
    auto Image = ImageOf(16, 16, clRed);
    EXPECT_EQ(Item->AddImage(Image.get(), nullptr), 0);
    // The first image already reserves one AllocBy block, four images of 16 pixels or 64 in all;
    // the fifth adds another block, making 128.
    EXPECT_EQ(Item->Strip()->Width(), 64);
    for (int I = 1; I < 4; ++I)
        Item->AddImage(Image.get(), nullptr);
    EXPECT_EQ(Item->Strip()->Width(), 64);
    EXPECT_EQ(Item->AddImage(Image.get(), nullptr), 4);
    EXPECT_EQ(Item->Strip()->Width(), 128);
    EXPECT_EQ(Item->ImageRect(4), Rect(64, 0, 80, 16));
    // A null image still takes a slot, but a mask without an image is refused with -1 and adds
    // nothing.
    EXPECT_EQ(Item->AddImage(nullptr, nullptr), 5);
    EXPECT_EQ(Item->AddImage(nullptr, Image.get()), -1);
    EXPECT_EQ(Item->Count(), 6);
}

TEST(XcImageListItem, TooManyImagesKeepsTheOldOnes)
{
    auto Item = NewItem(16384, 1);
    Item->SetAllocBy(1);
    auto Image = ImageOf(16384, 1, clRed);
    Item->AddImage(Image.get(), nullptr);
    Item->AddImage(Image.get(), nullptr);
    try {
        // Two images fill 32768 pixels of strip; a third must throw and leave both earlier images
        // and the strip as they were.
        Item->AddImage(Image.get(), nullptr);
        FAIL() << "no error";
    } catch (const EInvalidGraphicOperation& E) {
        EXPECT_EQ(E.Message(), "Too many images");
    }
    EXPECT_EQ(Item->Count(), 2);
    EXPECT_EQ(Item->Strip()->Width(), 32768);
    EXPECT_EQ(Item->PixelOf({5, 0}, 1), clRed);
}

TEST(XcImageListItem, SizesAreCheckedAndOnlyTheFirstImageIsTaken)
{
    auto Item = NewItem();
    auto Wide = ImageOf(32, 16, clBlue);
    Wide->Canvas()->Brush()->SetColor(clRed);
    Wide->Canvas()->FillRect(Rect(0, 0, 16, 16));
    // A 32 x 16 image adds one image, made of its left 16 columns, which are red.
    Item->AddImage(Wide.get(), nullptr);
    EXPECT_EQ(Item->Count(), 1);
    EXPECT_EQ(Item->PixelOf({15, 15}, 0), clRed);
    // A width or height off by one is refused, and so is a width of 24, which is wider than one
    // image yet not two.
    for (TSize Bad : {TSize{15, 16}, TSize{16, 15}, TSize{24, 16}}) {
        auto Image = ImageOf(Bad.cx, Bad.cy, clRed);
        try {
            Item->AddImage(Image.get(), nullptr);
            ADD_FAILURE() << Bad.cx << "x" << Bad.cy;
        } catch (const EInvalidGraphicOperation& E) {
            EXPECT_EQ(E.Message(), "Invalid image size");
        }
    }
    EXPECT_EQ(Item->Count(), 1);
    // A zero width is refused as soon as the item is built.
    EXPECT_THROW(TXcImageListItem(nullptr, 0, 16), EInvalidGraphicOperation);
}

TEST(XcImageListItem, SizeSettersIgnoreNonPositiveValuesAndClear)
{
    auto Item = NewItem();
    auto Image = ImageOf(16, 16, clRed);
    Item->AddImage(Image.get(), nullptr);
    int Changes = 0;
    Item->OnChange = [&](TObject*) { ++Changes; };
    Item->SetWidth(0);
    Item->SetHeight(-3);
    Item->SetWidth(16);
    // Zero and negative sizes are ignored, and setting the current width changes nothing, so none
    // of them notifies.
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Item->Count(), 1);
    Item->SetWidth(8);
    EXPECT_EQ(Changes, 1);
    // A real size change clears the images and notifies once.
    EXPECT_EQ(Item->Count(), 0);
    EXPECT_TRUE(Item->IsEmpty());
}

TEST(XcImageListItem, MaskingKeepsImagesAndMarksEveryRecord)
{
    auto Item = NewItem();
    auto Image = ImageOf(16, 16, clRed);
    Item->AddImage(Image.get(), nullptr);
    Item->AddImage(Image.get(), nullptr);
    // Turning masking on keeps both images and marks each as masked, with a monochrome mask strip
    // as wide as the image strip.
    Item->SetMasked(true);
    EXPECT_EQ(Item->Count(), 2);
    EXPECT_TRUE(Item->ImageMasked(0));
    EXPECT_TRUE(Item->ImageMasked(1));
    EXPECT_TRUE(Item->MaskStrip()->Monochrome());
    EXPECT_EQ(Item->MaskStrip()->Width(), Item->Strip()->Width());
    EXPECT_EQ(Item->PixelOf({3, 3}, 1), clRed);
    Item->ReplaceImage(1, Image.get(), nullptr);
    // Replacing an image without a mask clears its masked mark.
    EXPECT_FALSE(Item->ImageMasked(1));
    Item->SetMasked(false);
    EXPECT_FALSE(Item->ImageMasked(0));
    // Turning masking off clears the marks and empties the mask strip.
    EXPECT_TRUE(Item->MaskStrip()->Empty());
}

TEST(XcImageListItem, DrawingStylesOfAMaskedImage)
{
    auto Square = SquareImage();
    // Blue is transparent: the red square is drawn, the rest shows what lies beneath.
    const struct {
        TDrawingStyle Style;
        TColor Background;
        TColor Blend;
        TColor Corner;   // at (50, 50), inside the image but outside the square
        TColor Centre;   // at (57, 57), in the square
        TColor Odd;      // at (51, 50)
        TColor EvenOdd;  // at (50, 51): even x
    } Cases[] = {
        {dsNormal, clYellow, clNone, clYellow, clRed, clYellow, clYellow},
        {dsNormal, clNone, clNone, clLime, clRed, clLime, clLime},
        {dsTransparent, clYellow, clNone, clLime, clRed, clLime, clLime},
        {dsSelected, clYellow, clBlack, clYellow, clRed, clBlack, clBlack},
        {dsFocus, clYellow, clBlack, clBlack, clRed, clBlack, clBlack},
    };
    // Under dsSelected the corner keeps the yellow background while its two neighbours turn black;
    // dsFocus turns all three black.
    for (const auto& C : Cases) {
        // The trace gives the style times ten, plus one when there is no background colour.
        SCOPED_TRACE(int(C.Style) * 10 + (C.Background == clNone));
        auto Item = NewItem();
        Item->SetMasked(true);
        Item->AddImage(nullptr, nullptr);
        // ReplaceMasked builds the mask from the image, with clBlue as the transparent colour.
        Item->ReplaceMasked(0, Square.get(), clBlue);
        Item->SetDrawingStyle(C.Style);
        Item->SetBkColor(C.Background);
        Item->SetBlendColor(C.Blend);
        auto Canvas = ImageOf(100, 100, clLime);
        // Drawn at (50, 50), the image covers 50 to 65 on both axes, so (49, 49) and (66, 66) must
        // stay lime.
        Item->Draw(Canvas->Canvas(), 50, 50, 0);
        EXPECT_EQ(Canvas->Canvas()->Pixels(50, 50), C.Corner);
        EXPECT_EQ(Canvas->Canvas()->Pixels(51, 50), C.Odd);
        EXPECT_EQ(Canvas->Canvas()->Pixels(50, 51), C.EvenOdd);
        EXPECT_EQ(Canvas->Canvas()->Pixels(49, 49), clLime);
        EXPECT_EQ(Canvas->Canvas()->Pixels(66, 66), clLime);
        // Centre is checked only for the styles whose cases give no blend colour.
        if (C.Style == dsNormal || C.Style == dsTransparent) {
            EXPECT_EQ(Canvas->Canvas()->Pixels(57, 57), C.Centre);
        }
    }
}

TEST(XcImageListItem, PlainAndMaskImageTypes)
{
    auto Item = NewItem();
    Item->SetMasked(true);
    Item->AddImage(nullptr, nullptr);
    auto Square = SquareImage();
    Item->ReplaceMasked(0, Square.get(), clBlue);
    // With itMask the mask itself is drawn: the transparent blue area comes out white and the red
    // square black.
    Item->SetImageType(itMask);
    auto Canvas = ImageOf(20, 20, clLime);
    Item->Draw(Canvas->Canvas(), 0, 0, 0);
    EXPECT_EQ(Canvas->Canvas()->Pixels(1, 1), clWhite);
    EXPECT_EQ(Canvas->Canvas()->Pixels(6, 6), clBlack);
}

TEST(XcImageListItem, StoredFormRoundTrips)
{
    const struct {
        TXcSavePixelFormat Format;
        bool Compressed;
        bool Masked;
        uint8_t Flags;
    } Cases[] = {
        {spfDefault, false, false, 0x00}, {spfDefault, true, true, 0x01}, {spfMono, false, false, 0x10},
        {spf4bit, true, false, 0x21},     {spf8bit, false, true, 0x40},   {spf16bit, true, false, 0x81},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Format) * 4 + C.Compressed * 2 + C.Masked);
        auto Item = NewItem();
        Item->SetMasked(C.Masked);
        Item->SetPixelFormat(C.Format);
        Item->SetCompressed(C.Compressed);
        auto White = ImageOf(16, 16, clWhite);
        auto Square = SquareImage();
        Item->AddImage(White.get(), nullptr);
        Item->AddImage(nullptr, nullptr);
        Item->ReplaceMasked(1, Square.get(), clBlue);
        TMemoryStream S;
        Item->SaveToStream(&S);
        // The first byte of the stored form holds the case's flags for format, compression and
        // masking.
        EXPECT_EQ(S.Memory()[0], C.Flags);

        // The item to load into starts at 4 x 4, so the size it ends with must come from the
        // stream.
        auto Back = NewItem(4, 4);
        S.SetPosition(0);
        Back->LoadFromStream(&S);
        // Loading must consume exactly what was saved.
        EXPECT_EQ(S.Position(), S.Size());
        EXPECT_EQ(Back->Count(), 2);
        EXPECT_EQ(Back->Width(), 16);
        EXPECT_EQ(Back->Height(), 16);
        EXPECT_EQ(Back->Masked(), C.Masked);
        EXPECT_EQ(Back->PixelFormat(), C.Format);
        EXPECT_EQ(Back->Compressed(), C.Compressed);
        EXPECT_EQ(Back->PixelOf({1, 1}, 0), clWhite);
        // In the mono format the red square is expected to read back black.
        const TColor Inside = C.Format == spfMono ? clBlack : clRed;
        EXPECT_EQ(Back->PixelOf({6, 6}, 1), Inside);
    }
}

TEST(XcImageListItem, EmptyItemStoresItsHeaderSizesAndNoStrip)
{
    auto Item = NewItem();
    TMemoryStream S;
    Item->SaveToStream(&S);
    const std::vector<uint8_t> Golden = {0x00, 16, 0, 0, 0, 16, 0, 0, 0, 4, 0, 0, 0, 0x00, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(S.Memory(), S.Memory() + S.Size()), Golden);
}

TEST(XcImageListItem, LoaderRefusesImpossibleSizesAndKeepsTheItem)
{
    // Height, width, count.
    const struct {
        int32_t Height, Width, Count;
    } Cases[] = {{0, 16, 0}, {16, -1, 0}, {16, 16, -1}, {16, 16, 2049}, {16, 40000, 0}, {16, 16, 1}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Count);
        TMemoryStream S;
        WriteByteValue(&S, 0);
        WriteInt32(&S, C.Height);
        WriteInt32(&S, C.Width);
        WriteInt32(&S, 4);
        WriteByteValue(&S, 0);
        WriteInt32(&S, C.Count);
        auto Item = NewItem(8, 8);
        auto Image = ImageOf(8, 8, clRed);
        Item->AddImage(Image.get(), nullptr);
        S.SetPosition(0);
        EXPECT_THROW(Item->LoadFromStream(&S), EReadError);
        // A refused load must leave the item's one image and its 8 x 8 size in place.
        EXPECT_EQ(Item->Count(), 1);
        EXPECT_EQ(Item->Width(), 8);
    }
}

TEST(XcImageListItem, TheOlderBitmapPropertyGivesCountAndStripsAtTheItemsSize)
{
    const struct {
        const char* Name;
        bool Masked;
        bool Compressed;
    } Cases[] = {{"plain", false, false}, {"masked", true, false}, {"packed and masked", true, true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Two 4 x 3 images: red, then blue; the mask is white over the blue one.
        auto Images = ImageOf(8, 3, clRed);
        Images->Canvas()->Brush()->SetColor(clBlue);
        Images->Canvas()->FillRect(Rect(4, 0, 8, 3));
        auto Masks = ImageOf(8, 3, clBlack);
        Masks->Canvas()->Brush()->SetColor(clWhite);
        Masks->Canvas()->FillRect(Rect(4, 0, 8, 3));
        TMemoryStream S;
        WriteInt32(&S, 2);
        // The count comes first, then the image strip and, for a masked item, a mask strip.
        SaveBitmapToStream(&S, Images.get(), C.Compressed, -1);
        if (C.Masked)
            SaveBitmapToStream(&S, Masks.get(), C.Compressed, 2);

        // The item's size of 4 x 3 is what splits the 8-pixel strip into two images.
        auto Item = NewItem(4, 3);
        Item->SetMasked(C.Masked);
        Item->SetCompressed(C.Compressed);
        S.SetPosition(0);
        Item->ReadLegacyBitmap(&S);
        EXPECT_EQ(S.Position(), S.Size());
        ASSERT_EQ(Item->Count(), 2);
        EXPECT_EQ(Item->PixelOf({1, 1}, 0), clRed);
        EXPECT_EQ(Item->PixelOf({1, 1}, 1), clBlue);
        EXPECT_EQ(Item->ImageMasked(1), C.Masked);
        if (C.Masked) {
            EXPECT_EQ(Item->MaskStrip()->Canvas()->Pixels(5, 1), clWhite);
            EXPECT_EQ(Item->MaskStrip()->Canvas()->Pixels(1, 1), clBlack);
        }
    }
}

TEST(XcImageListItem, AnOlderBitmapPropertyThatDoesNotFitKeepsTheItem)
{
    const struct {
        const char* Name;
        int32_t Count;
        int StripWidth;  // 0: no strip follows
    } Cases[] = {{"a negative count", -1, 0},
                 {"more images than a strip holds", 8193, 0},
                 {"a strip narrower than the images", 3, 8},
                 {"the strip missing", 1, 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMemoryStream S;
        WriteInt32(&S, C.Count);
        // A count of 3 at width 4 needs 12 pixels of strip, so an 8-pixel strip is too narrow.
        if (C.StripWidth > 0) {
            auto Strip = ImageOf(C.StripWidth, 3, clBlue);
            SaveBitmapToStream(&S, Strip.get(), false, -1);
        }
        auto Item = NewItem(4, 3);
        auto Image = ImageOf(4, 3, clRed);
        Item->AddImage(Image.get(), nullptr);
        S.SetPosition(0);
        EXPECT_THROW(Item->ReadLegacyBitmap(&S), EReadError);
        // After any failure the item keeps its single red image.
        EXPECT_EQ(Item->Count(), 1);
        EXPECT_EQ(Item->PixelOf({1, 1}, 0), clRed);
    }
}

TEST(XcImageList, QueriesOutsideTheItems)
{
    TImageOwned<TXcImageList> List(New<TXcImageList>(nullptr));
    List->AddItem(nullptr);
    auto Image = ImageOf(16, 16, clRed);
    List->Strips(0)->AddImage(Image.get(), nullptr);
    EXPECT_EQ(List->GetImageCount(0), 1);
    EXPECT_EQ(List->GetImageSize(0, 0), 16);
    EXPECT_TRUE(List->IsValidIndex(0, 0));
    // For a solid red image the transparent colour reported is red.
    EXPECT_EQ(List->GetTransparentColor(0, 0), clRed);
    for (int Bad : {-1, 1}) {
        SCOPED_TRACE(Bad);
        // An index below zero and one past the last item both give the fallback answers: -1, 0,
        // false, null or 0xFFFFFF.
        EXPECT_EQ(List->GetImageCount(Bad), -1);
        EXPECT_EQ(List->GetImageSize(Bad, 0), 0);
        EXPECT_EQ(List->GetImageSize(Bad, 1), 0);
        EXPECT_FALSE(List->IsValidIndex(Bad, 0));
        EXPECT_FALSE(List->IsMasked(Bad));
        EXPECT_EQ(List->GetPalette(Bad), nullptr);
        EXPECT_EQ(List->GetTransparentColor(Bad, 0), 0xFFFFFF);
        EXPECT_EQ(List->GetPixel({0, 0}, Bad, 0), 0xFFFFFF);
        EXPECT_EQ(List->GetImageCanvas(Bad), nullptr);
    }
    // Image index 1 is out of range when the item holds one image.
    EXPECT_FALSE(List->IsValidIndex(0, 1));
    TImageOwned<TBitmap> Copy(New<TBitmap>());
    // GetBitmap fills the given bitmap with a copy of image 0 at its full size.
    List->GetBitmap(0, 0, Copy.get());
    EXPECT_EQ(Copy->Width(), 16);
    EXPECT_EQ(Copy->Canvas()->Pixels(3, 3), clRed);
}

TEST(XcImageList, DrawInRectLeavesTheMaskedBackground)
{
    TImageOwned<TXcImageList> List(New<TXcImageList>(nullptr));
    List->AddItem(nullptr);
    List->Strips(0)->SetMasked(true);
    List->Strips(0)->AddImage(nullptr, nullptr);
    auto Square = SquareImage();
    List->Strips(0)->ReplaceMasked(0, Square.get(), clBlue);
    auto Canvas = ImageOf(40, 40, clLime);
    TRect Drawn;
    List->DrawInRect(Canvas->Canvas(), Rect(10, 10, 40, 40), xdCenter, 0, 0, Drawn);
    // Centring the 16 x 16 image in the 30 x 30 rect from (10, 10) puts it at offset 7, from 17 to
    // 33.
    EXPECT_EQ(Drawn, Rect(17, 17, 33, 33));
    // (18, 18) lies in the blue, transparent part and shows the lime; (25, 25) lies in the red
    // square, from 21 to 29.
    EXPECT_EQ(Canvas->Canvas()->Pixels(18, 18), clLime);
    EXPECT_EQ(Canvas->Canvas()->Pixels(25, 25), clRed);
}

TEST(XcImageListItem, AssigningAnotherItemAnnouncesOnceEvenWhenItHasNoImages)
{
    for (int SourceImages : {0, 2}) {
        SCOPED_TRACE(SourceImages);
        auto Source = NewItem();
        auto Image = ImageOf(16, 16, clRed);
        for (int I = 0; I < SourceImages; ++I)
            Source->AddImage(Image.get(), nullptr);
        auto Target = NewItem();
        Target->AddImage(Image.get(), nullptr);
        Target->AddImage(Image.get(), nullptr);
        Target->AddImage(Image.get(), nullptr);
        int Changes = 0;
        Target->OnChange = [&](TObject*) { ++Changes; };
        // Assign replaces the three images with the source's and notifies once, also for an empty
        // source.
        Target->Assign(Source.get());
        EXPECT_EQ(Target->Count(), SourceImages);
        EXPECT_EQ(Changes, 1);
    }
}

TEST(XcImageList, AListOrItemAssignedToItselfKeepsItsImages)
{
    TImageOwned<TXcImageList> List(New<TXcImageList>(nullptr));
    List->AddItem(nullptr);
    auto Image = ImageOf(16, 16, clRed);
    List->Strips(0)->AddImage(Image.get(), nullptr);
    // Assigning an item, and then a whole list, to itself must keep the images rather than clear
    // them.
    List->Strips(0)->Assign(List->Strips(0));
    ASSERT_EQ(List->Strips(0)->Count(), 1);
    EXPECT_EQ(List->GetPixel({2, 2}, 0, 0), clRed);
    List->Assign(List.get());
    ASSERT_EQ(List->Count(), 1);
    EXPECT_EQ(List->GetPixel({2, 2}, 0, 0), clRed);
}

TEST(XcImageListItem, AnItemAddsItsOwnImagesWithTheirMaskFlags)
{
    auto Item = NewItem();
    Item->SetMasked(true);
    auto Image = ImageOf(16, 16, clRed);
    auto Mask = ImageOf(16, 16, clBlack);
    // Two images fill the table's room: the first image added takes the table elsewhere.
    for (int I = 0; I < 2; ++I)
        Item->AddImage(Image.get(), Mask.get());
    // Adding an item's images to itself must give four images, each still masked.
    Item->AddImagesFrom(Item.get());
    ASSERT_EQ(Item->Count(), 4);
    for (int I = 0; I < 4; ++I)
        EXPECT_TRUE(Item->ImageMasked(I)) << I;
    EXPECT_EQ(Item->PixelOf({3, 3}, 3), clRed);
}

TEST(XcImageListItem, AnImageThatFitsIsTakenWhateverAllocByAsks)
{
    const struct {
        const char* Name;
        int Width;
        int AllocBy;
        int Strip;
    } Cases[] = {
        {"a wide image", 9000, 4, 32768},
        {"a huge AllocBy", 16, INT32_MAX, 32768},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Item = NewItem(C.Width, 16);
        Item->SetAllocBy(C.AllocBy);
        auto Image = ImageOf(C.Width, 16, clRed);
        // An image that fits is taken even when AllocBy would ask for more: 4 x 9000 would be
        // 36000 pixels, yet the strip stops at 32768.
        EXPECT_EQ(Item->AddImage(Image.get(), nullptr), 0);
        EXPECT_EQ(Item->Strip()->Width(), C.Strip);
        EXPECT_EQ(Item->PixelOf({C.Width - 1, 15}, 0), clRed);
    }
    auto Item = NewItem(9000, 16);
    auto Image = ImageOf(9000, 16, clRed);
    for (int I = 0; I < 3; ++I)
        Item->AddImage(Image.get(), nullptr);
    // A strip of 32768 pixels holds three 9000-pixel images, so the fourth is refused and the
    // three remain.
    EXPECT_THROW(Item->AddImage(Image.get(), nullptr), EInvalidGraphicOperation);
    EXPECT_EQ(Item->Count(), 3);
}

TEST(XcImageList, AssignCopiesStripsAndDefaults)
{
    TImageOwned<TXcImageList> Source(New<TXcImageList>(nullptr));
    Source->SetDefaultPixelFormat(spf8bit);
    Source->AddItem(nullptr);
    auto Image = ImageOf(16, 16, clRed);
    Source->Strips(0)->AddImage(Image.get(), nullptr);
    TImageOwned<TXcImageList> Target(New<TXcImageList>(nullptr));
    Target->SetCurrentIndex(3);
    // Assign must copy the default pixel format and the items, and the target's earlier
    // CurrentIndex of 3 does not survive.
    Target->Assign(Source.get());
    EXPECT_EQ(Target->DefaultPixelFormat(), spf8bit);
    EXPECT_EQ(Target->CurrentIndex(), 0);
    ASSERT_EQ(Target->Count(), 1);
    EXPECT_EQ(Target->GetImageCount(0), 1);
    EXPECT_EQ(Target->GetPixel({2, 2}, 0, 0), clRed);
}

class XcImageListFile : public testing::Test {
protected:
    // Deletes the file each test wrote, whether the test passed or failed.
    void TearDown() override { std::remove(FileName.c_str()); }

    void WriteList(TXcContainerKind Kind, TXcImageList* List)
    {
        // fmCreate starts a new file; the container signature for Kind is written before the
        // list's items.
        TFileStream File(FileName, fmCreate);
        WriteContainerSignature(&File, Kind);
        List->SaveItems(&File, true);
    }

    std::string FileName = "XcImageListFileTest.iml";
};

TEST_F(XcImageListFile, ItemsLoadByTheirOffsets)
{
    TImageOwned<TXcImageList> List(New<TXcImageList>(nullptr));
    for (TColor Color : {clRed, clBlue}) {
        auto Item = static_cast<TXcImageListItem*>(List->GetItem(List->AddItem(nullptr)));
        auto Image = ImageOf(16, 16, Color);
        Item->AddImage(Image.get(), nullptr);
    }
    WriteList(ckImageList, List.get());

    int Count = 0;
    std::vector<int32_t> Offsets;
    // Reading the header must give back the kind, the item count and one offset per item.
    EXPECT_EQ(ReadContainerFileHeader(FileName, Count, &Offsets), ckImageList);
    EXPECT_EQ(Count, 2);
    ASSERT_EQ(Offsets.size(), 2u);
    EXPECT_EQ(Offsets[0], 9 + 4 + 8);
    auto Item = NewItem(4, 4);
    // Item 1 is found without offsets given, and item 0 through the offsets read above; each load
    // puts that stored item's image at index 0.
    LoadContainerItemFromFile(FileName, ckImageList, nullptr, 1, Item.get());
    EXPECT_EQ(Item->PixelOf({1, 1}, 0), clBlue);
    LoadContainerItemFromFile(FileName, ckImageList, &Offsets, 0, Item.get());
    EXPECT_EQ(Item->PixelOf({1, 1}, 0), clRed);

    TImageOwned<TXcImageList> Back(New<TXcImageList>(nullptr));
    TFileStream File(FileName, fmOpenRead);
    File.SetPosition(9);
    // LoadItems reads the whole list back into a fresh list.
    Back->LoadItems(&File, true);
    EXPECT_EQ(Back->Count(), 2);
    EXPECT_EQ(Back->GetPixel({0, 0}, 1, 0), clBlue);
}

TEST_F(XcImageListFile, AFileOfAnotherKindCannotBeOpened)
{
    TImageOwned<TXcImageList> List(New<TXcImageList>(nullptr));
    WriteList(ckBitmapList, List.get());
    auto Item = NewItem();
    try {
        // A file written as a bitmap list must be refused with the open-file message when an image
        // list is asked for.
        LoadContainerItemFromFile(FileName, ckImageList, nullptr, 0, Item.get());
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Cannot open file " + FileName);
    }
}
}
