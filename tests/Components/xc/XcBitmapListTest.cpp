/*
 * Tests a bitmap list that keeps one bitmap per item. An item saves a flag byte followed by a
 * bitmap stream and reads its save format back from the flag bits. The list answers image-list
 * queries with zero sizes or white for missing entries, and raises EListError when asked to draw
 * or hand out such entries. A fixture writes a container file and a separate .bmp to the temp
 * folder, so items can load their pictures by source selector, file name and Ident.
 */
#include "Components/xc/XcBitmapList.h"

#include <windows.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/ByteOrder.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "tests/Components/xc/XcTestBytes.h"

namespace {

void PaintBitmap(TBitmap* Bitmap, int Width, int Height, TColor Color)
{
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(Width, Height);
    Bitmap->Canvas()->Brush()->SetColor(Color);
    Bitmap->Canvas()->FillRect(Rect(0, 0, Width, Height));
}

TXcBitmapListItem* AddBitmap(TXcBitmapList& List, int Width, int Height, TColor Color)
{
    // AddItem(nullptr) returns the new index; a width of 0 leaves the item's bitmap empty.
    TXcBitmapListItem* Item = List.GetListItem(List.AddItem(nullptr));
    if (Width > 0)
        PaintBitmap(Item->GetBitmap(), Width, Height, Color);
    return Item;
}

std::string TempPath(const std::string& Name)
{
    char Dir[MAX_PATH];
    GetTempPathA(MAX_PATH, Dir);
    return std::string(Dir) + Name;
}

TEST(XcBitmapListItem, AFourBitItemWritesItsBitAndASixteenColourBitmap)
{
    TXcBitmapList List(nullptr);
    TXcBitmapListItem* Item = AddBitmap(List, 5, 3, clRed);
    Item->SetPixelFormat(spf4bit);
    TMemoryStream Stream;
    Item->SaveToStream(&Stream);
    TBytes Bytes = StreamBytes(Stream);
    // 0x20 marks the 4-bit format, and the bitmap stream begins with 'B' after the flag byte and
    // four more bytes; offset 28 in a bitmap file is the bit-count field of its info header, which
    // must be 4 here.
    EXPECT_EQ(Bytes[0], 0x08 | 0x20);
    EXPECT_EQ(Bytes[5], 'B');
    EXPECT_EQ(ReadLE16(Bytes, 1 + 4 + 28), 4);

    Stream.SetPosition(0);
    TXcBitmapListItem Back(nullptr);
    Back.LoadFromStream(&Stream);
    EXPECT_EQ(Back.PixelFormat(), spf4bit);
    EXPECT_EQ(Back.GetBitmap()->Width(), 5);
    EXPECT_EQ(Back.GetBitmap()->Canvas()->Pixels(2, 1), clRed);
}

TEST(XcBitmapListItem, PixelFormatBitsAreReadInTheirOrder)
{
    const struct {
        uint8_t Flags;
        TXcSavePixelFormat Format;
    } Cases[] = {{0x30, spfMono}, {0x60, spf4bit}, {0xC0, spf8bit}, {0x80, spf16bit}, {0x00, spfDefault}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Flags);
        TMemoryStream Stream;
        FillStream(Stream, {C.Flags});
        TXcBitmapListItem Item(nullptr);
        Item.LoadFromStream(&Stream);
        EXPECT_EQ(Item.PixelFormat(), C.Format);
        // A lone flag byte loads as an empty item.
        EXPECT_TRUE(Item.IsEmpty());
    }
}

TEST(XcBitmapList, AnswersTheImageListOperationsWithOnePicturePerItem)
{
    TXcBitmapList List(nullptr);
    AddBitmap(List, 5, 3, clRed);
    AddBitmap(List, 7, 2, clBlue);
    AddBitmap(List, 0, 0, clNone);
    EXPECT_EQ(List.ContainerKind(), ckBitmapList);

    // The second argument picks width (0) or height (1); any other value, an empty item or an
    // index past the end gives 0.
    EXPECT_EQ(List.GetImageSize(0, 0), 5);
    EXPECT_EQ(List.GetImageSize(1, 1), 2);
    EXPECT_EQ(List.GetImageSize(1, 2), 0);
    EXPECT_EQ(List.GetImageSize(5, 0), 0);
    EXPECT_EQ(List.GetImageCount(0), 1);
    EXPECT_EQ(List.GetImageCount(2), 0);
    EXPECT_EQ(List.GetImageCount(5), 0);
    // Any sub-index is valid for an item with a picture, while the empty item is not valid.
    EXPECT_TRUE(List.IsValidIndex(1, 99));
    EXPECT_FALSE(List.IsValidIndex(2, 0));
    EXPECT_FALSE(List.IsMasked(0));
    EXPECT_EQ(List.GetPixel(Point(1, 1), 1, 0), clBlue);
    // Past the end, GetPixel and GetTransparentColor answer white instead of throwing.
    EXPECT_EQ(List.GetPixel(Point(1, 1), 5, 0), TColor(0xFFFFFF));
    EXPECT_EQ(List.GetTransparentColor(0, 0), clRed);
    EXPECT_EQ(List.GetTransparentColor(5, 0), TColor(0xFFFFFF));
    EXPECT_EQ(List.GetPalette(1), nullptr) << "24 bits, no colour table";
    EXPECT_EQ(List.GetPalette(5), nullptr);
    TRect R;
    List.GetImageRect(1, 0, R);
    EXPECT_EQ(R, Rect(0, 0, 7, 2));
    EXPECT_EQ(List.GetImageCanvas(0)->Pixels(0, 0), clRed);

    TBitmap Copy;
    List.GetBitmap(1, 0, &Copy);
    EXPECT_EQ(Copy.Width(), 7);
    List.GetBitmap(5, 0, nullptr);

    TBitmap* Indexed = List.GetListItem(0)->GetBitmap();
    // Only after dropping to 8 bits does the bitmap have a palette, and GetPalette then hands out
    // that same object.
    Indexed->SetPixelFormat(pf8bit);
    ASSERT_NE(Indexed->Palette(), nullptr);
    EXPECT_EQ(List.GetPalette(0), Indexed->Palette());

    TBitmap Target;
    PaintBitmap(&Target, 20, 10, clWhite);
    // The 7 by 2 blue picture drawn at 2,3 covers pixels 2 to 8 across and 3 to 4 down.
    List.Draw(Target.Canvas(), 2, 3, 1, 0);
    EXPECT_EQ(Target.Canvas()->Pixels(2, 3), clBlue);
    EXPECT_EQ(Target.Canvas()->Pixels(8, 4), clBlue);
    EXPECT_EQ(Target.Canvas()->Pixels(9, 3), clWhite);
    EXPECT_EQ(Target.Canvas()->Pixels(2, 5), clWhite);

    // Unlike the queries above, the canvas, rectangle, copy and drawing calls throw for an index
    // past the end.
    EXPECT_THROW(List.GetImageCanvas(5), EListError);
    EXPECT_THROW(List.GetImageRect(5, 0, R), EListError);
    EXPECT_THROW(List.GetBitmap(5, 0, &Copy), EListError);
    EXPECT_THROW(List.Draw(Target.Canvas(), 0, 0, 5, 0), EListError);
    EXPECT_THROW(List.DrawInRect(Target.Canvas(), R, 0, 5, 0, R), EListError);
    EXPECT_THROW(List.DrawClipped(Target.Canvas(), R, 0, 0, clNone, 5, 0), EListError);
}

class XcBitmapSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        TXcBitmapList Saved(nullptr);
        AddBitmap(Saved, 4, 4, clRed);
        // The second item is stored compressed, so loading from the container covers that path
        // too.
        AddBitmap(Saved, 6, 2, clBlue)->SetCompressed(true);
        TFileStream File(ContainerFile, fmCreate);
        WriteContainerSignature(&File, ckBitmapList);
        Saved.SaveItems(&File, true);
        TBitmap Separate;
        PaintBitmap(&Separate, 3, 3, clLime);
        Separate.SaveToFile(TempPath("ABC12.bmp"));
    }
    void TearDown() override
    {
        DeleteFileA(ContainerFile.c_str());
        DeleteFileA(TempPath("ABC12.bmp").c_str());
    }

    // An empty item with Ident of a list that loads from Source.
    TBitmap* LoadedFrom(uint8_t Source, const std::string& FileName, int16_t Ident)
    {
        List.SetSourceSelector(Source);
        List.SetPathPrefix(ppFixed);
        List.SetFileName(FileName);
        TXcBitmapListItem* Item = List.GetListItem(List.AddItem(nullptr));
        Item->SetIdent(Ident);
        return Item->GetBitmap();
    }

    const std::string ContainerFile = TempPath("XcBitmapListTest.bml");
    TXcBitmapList List{nullptr};
};

TEST_F(XcBitmapSources, ContainerFilesGiveTheirItems)
{
    TBitmap Bitmap;
    // Index 1 is the compressed 6-wide item; index 2 does not exist, so the call returns false and
    // leaves the bitmap as it was.
    EXPECT_TRUE(LoadBitmapFromContainerFile(ContainerFile, 1, &Bitmap));
    EXPECT_EQ(Bitmap.Width(), 6);
    EXPECT_EQ(Bitmap.Canvas()->Pixels(0, 0), clBlue);
    EXPECT_FALSE(LoadBitmapFromContainerFile(ContainerFile, 2, &Bitmap));
    EXPECT_EQ(Bitmap.Width(), 6);

    // Selector 1 loads from the container file, where Ident 0 gives its first item.
    TBitmap* Loaded = LoadedFrom(1, ContainerFile, 0);
    EXPECT_EQ(Loaded->Width(), 4);
    EXPECT_EQ(Loaded->Canvas()->Pixels(3, 3), clRed);
}

TEST_F(XcBitmapSources, SeparateFilesAreNamedByTheContainersFileAndTheIdent)
{
    // Selector 4 builds a file name from the container's file name and the Ident; here ABCDEF.bml
    // and Ident 12 lead to the ABC12.bmp written in SetUp.
    TBitmap* Loaded = LoadedFrom(4, TempPath("ABCDEF.bml"), 12);
    EXPECT_EQ(Loaded->Width(), 3);
    EXPECT_EQ(Loaded->Canvas()->Pixels(1, 1), clLime);
}

TEST_F(XcBitmapSources, ASourceThatCannotBeReadGivesNoPicture)
{
    const struct {
        uint8_t Source;
        std::string FileName;
    } Cases[] = {
        {1, TempPath("XcNoSuchContainer.bml")},
        {2, ContainerFile},
        {4, TempPath("XYZ.bml")},
    };
    // A missing container, selector 2 on the container file and a missing separate file must all
    // load quietly: no exception, an empty bitmap and an invalid index.
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Source));
        TBitmap* Loaded = nullptr;
        EXPECT_NO_THROW(Loaded = LoadedFrom(C.Source, C.FileName, 77));
        EXPECT_TRUE(Loaded && Loaded->Empty());
        bool Valid = true;
        EXPECT_NO_THROW(Valid = List.IsValidIndex(List.Count() - 1, 0));
        EXPECT_FALSE(Valid);
    }
}

TEST(LoadLibraryCheck, AnswersWhetherTheModuleLoads)
{
    EXPECT_TRUE(LoadLibraryCheck("kernel32.dll"));
    EXPECT_FALSE(LoadLibraryCheck("XcNoSuchModule.dll"));
}

TEST_F(XcBitmapSources, StoredItemsAndResourceLibrariesLoadNothing)
{
    // Selectors 0 and 3 load nothing here, even with the container file present.
    EXPECT_TRUE(LoadedFrom(0, ContainerFile, 1)->Empty());
    EXPECT_TRUE(LoadedFrom(3, TempPath("XcAnyLibrary.dll"), 1)->Empty());
}

}  // namespace
