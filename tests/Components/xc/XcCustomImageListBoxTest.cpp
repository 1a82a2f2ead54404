/*
 * Checks the image list box, where each item's image is chosen by a number after the '|'
 * delimiter, by the item's position, or by the default item, and its caption is the text before
 * the delimiter. TTestImageListBox exposes MeasureItem and counts window creations. The fixture
 * gives the box three bitmaps 20 high and 8, 9 and 10 wide, so widths tell the images apart. The
 * tests cover sizes and measured heights, strip lists, generated items, sub-images, re-creating
 * the window on option changes, and virtual lists read through OnData.
 */
#include "Components/xc/XcCustomImageListBox.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcBitmapList.h"
#include "Components/xc/XcGlyphTextLayout.h"
#include "Components/xc/XcImageList.h"
#include "tests/Components/xc/XcListTestSupport.h"

namespace {

class TTestImageListBox : public TXcCustomImageListBox {
public:
    using TXcCustomImageListBox::MeasureItem;
    using TXcCustomImageListBox::TXcCustomImageListBox;
    // Counts CreateWnd calls; the test resets it before each change.
    int Creations = 0;

protected:
    void CreateWnd() override
    {
        ++Creations;
        TXcCustomImageListBox::CreateWnd();
    }
};

class XcCustomImageListBoxTest : public XcListFixture<TTestImageListBox> {
protected:
    void SetUp() override
    {
        XcListFixture::SetUp();
        Images = New<TXcBitmapList>(Form.get());
        for (int I = 0; I < 3; ++I) {
            TBitmap* Bitmap = Images->GetListItem(Images->AddItem(nullptr))->GetBitmap();
            Bitmap->SetSize(8 + I, 20);
        }
        List->SetImageList(Images);
    }

    TXcBitmapList* Images = nullptr;
};

TEST_F(XcCustomImageListBoxTest, TheImageComesFromThePositionOrTheNumberAfterTheDelimiter)
{
    AddItems({"first|2", "second", "third|x", "fourth|3", "fifth|-1", "sixth"});
    struct TCase {
        const char* Name;
        bool ListOrder;
        int DefaultItem;
        int Index;
        int Expected;
    };
    // With three images, valid numbers run from 0 to 2. So "fourth|3", "fifth|-1" and a default of
    // 3 give no image, and "third|x" has no number and does not fall back on the default. In list
    // order the position chooses, so item 5 has none.
    const TCase Cases[] = {
        {"number after the delimiter", false, -1, 0, 2},
        {"no delimiter, no default", false, -1, 1, -1},
        {"no delimiter, default", false, 1, 1, 1},
        {"no number after the delimiter", false, 1, 2, -1},
        {"a number beyond the images", false, 1, 3, -1},
        {"a negative number", false, 1, 4, -1},
        {"a default beyond the images", false, 3, 1, -1},
        {"list order, within the images", true, -1, 1, 1},
        {"list order, beyond the images", true, -1, 5, -1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // lboCheckImageNr is on in every case; lboImageListOrder is added only in the list-order
        // cases.
        TXcImageBoxOptions Options{lboCheckImageNr};
        if (Case.ListOrder)
            Options.Include(lboImageListOrder);
        List->SetOptions(Options);
        List->SetDefaultItem(Case.DefaultItem);
        EXPECT_EQ(List->ImageIndex(Case.Index), Case.Expected);
    }
    List->SetOptions({lboCheckImageNr});
    // "first|2" shows image 2, 10 wide and 20 high. "second" has no image and no default, so its
    // width is 0.
    EXPECT_EQ(List->ImageWidth(0), 10);
    EXPECT_EQ(List->ImageHeight(0), 20);
    EXPECT_EQ(List->ImageWidth(1), 0);
}

TEST_F(XcCustomImageListBoxTest, ItemsShowTheirCaptionBeforeTheDelimiter)
{
    AddItems({"first|2", "second"});
    EXPECT_EQ(List->ItemText(0), "first");
    EXPECT_EQ(List->ItemText(1), "second");
    // An index past the items gives an empty caption.
    EXPECT_EQ(List->ItemText(2), "");
    // The caption, 2 of measuring margin and 2 more, then the image and the spacing.
    List->SetOptions({lboCheckImageNr});
    EXPECT_EQ(List->ItemWidth(0), 30 + 4 + 10 + 2);
}

TEST_F(XcCustomImageListBoxTest, EveryItemOfAStripListReservesTheStripsImageSize)
{
    auto* Strips = New<TXcImageList>(Form.get());
    // One strip of 12 x 18 holding two images, 0 and 1.
    Strips->AddItem(New<TXcImageListItem>(nullptr, 12, 18));
    std::unique_ptr<TBitmap, TObjectDeleter> Image(New<TBitmap>());
    Image->SetSize(12, 18);
    Strips->Strips(0)->AddImage(Image.get(), nullptr);
    Strips->Strips(0)->AddImage(Image.get(), nullptr);
    List->SetImageList(Strips);
    AddItems({"first|1", "second"});
    List->SetOptions({lboCheckImageNr, lboCalcHeight});
    // "second" has no image, yet it reserves the strip's size just as "first|1" does.
    ASSERT_EQ(List->ImageIndex(1), -1);
    for (int Index : {0, 1}) {
        SCOPED_TRACE(Index);
        EXPECT_EQ(List->ImageWidth(Index), 12);
        EXPECT_EQ(List->ImageHeight(Index), 18);
        int Height = 0;
        List->MeasureItem(Index, Height);
        EXPECT_EQ(Height, 18);
    }
    List->SetListIndex(1);
    // List index 1 names a strip that does not exist, so no width is reserved.
    EXPECT_EQ(List->ImageWidth(0), 0) << "no such strip";
}

TEST_F(XcCustomImageListBoxTest, RemovingTheImageListClearsIt)
{
    // Freeing the bitmap list clears the box's reference to it.
    FreeObject(Images);
    EXPECT_EQ(List->ImageList(), nullptr);
    AddItems({"first|2"});
    EXPECT_EQ(List->ImageIndex(0), -1);
}

TEST_F(XcCustomImageListBoxTest, MeasuredHeightsHoldImageAndCaption)
{
    AddItems({"first|2", "second"});
    List->SetOptions({lboCheckImageNr, lboCalcHeight});
    // Measured heights switch the box to variable owner draw.
    EXPECT_EQ(List->Style(), lbOwnerDrawVariable);
    int Height = 0;
    List->MeasureItem(0, Height);
    // Image 2 is 20 high, taller than the caption beside it.
    EXPECT_EQ(Height, 20);
    List->MeasureItem(1, Height);
    // Without an image, the item keeps the box's item height.
    EXPECT_EQ(Height, List->ItemHeight());
    List->Layout()->SetAlignText2Glyph(taBottom);
    List->MeasureItem(0, Height);
    // Spacing, image, offset and 2, then the caption's 10 and 2 of measuring margin.
    EXPECT_EQ(Height, 2 + 20 + 0 + 2 + 12);
}

TEST_F(XcCustomImageListBoxTest, WithoutCheckImageNrTheDelimiterAndNumberArePartOfTheText)
{
    AddItems({"|2"});
    List->Layout()->SetAlignText2Glyph(taBottom);
    struct TCase {
        TXcImageBoxOptions Options;
        int Height;  // an empty caption is not measured
    };
    const TCase Cases[] = {{{lboCheckImageNr, lboCalcHeight}, 20}, {{lboCalcHeight}, 2 + 20 + 0 + 2 + 12}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Height);
        List->SetOptions(Case.Options);
        int Height = 0;
        List->MeasureItem(0, Height);
        EXPECT_EQ(Height, Case.Height);
    }
}

TEST_F(XcCustomImageListBoxTest, GeneratedItemsAreOneEmptyItemPerImageAndFollowTheList)
{
    AddItems({"typed"});
    // The typed item gives way to one empty item per image, and each item's image is its position.
    List->SetGeneratedItems(true);
    ASSERT_EQ(List->Count(), 3);
    for (int Index = 0; Index < 3; ++Index) {
        SCOPED_TRACE(Index);
        EXPECT_EQ(List->Items()->Strings(Index), "");
        EXPECT_EQ(List->ImageIndex(Index), Index);
    }
    EXPECT_FALSE(List->CanEdit());
    // Adding a fourth image adds a fourth item.
    Images->GetListItem(Images->AddItem(nullptr))->GetBitmap()->SetSize(8, 20);
    EXPECT_EQ(List->Count(), 4);
    List->SetGeneratedItems(false);
    EXPECT_TRUE(List->CanEdit());
}

TEST_F(XcCustomImageListBoxTest, ASubImageIsItsShareOfTheImagesWidth)
{
    // Image 0: 8 pixels, the left half red and the right half blue.
    TBitmap* Image = Images->GetListItem(0)->GetBitmap();
    Image->SetPixelFormat(pf24bit);
    Image->Canvas()->Brush()->SetColor(clRed);
    Image->Canvas()->FillRect(TRect{0, 0, 4, 20});
    Image->Canvas()->Brush()->SetColor(clBlue);
    Image->Canvas()->FillRect(TRect{4, 0, 8, 20});
    AddItems({"|0"});
    List->SetOptions({lboCheckImageNr});
    struct TCase {
        const char* Name;
        uint8_t Count;
        uint8_t Index;
        int Width;
        bool Red;
        bool Blue;
    };
    const TCase Cases[] = {
        {"whole image", 1, 0, 8, true, true},
        {"first of two", 2, 0, 4, true, false},
        {"second of two", 2, 1, 4, false, true},
        {"a part beyond the image draws it whole", 2, 2, 4, true, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // With two parts, each is 8 / 2 = 4 wide. A part index past the count keeps that width but
        // draws the whole image.
        List->SetSubImageCount(Case.Count);
        List->SetSubImageIndex(Case.Index);
        EXPECT_EQ(List->ImageWidth(0), Case.Width);
        auto Painted = PaintItem(0, 0);
        bool Red = false;
        bool Blue = false;
        // Scans the painted item for any red pixel and any blue pixel.
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 120; ++X) {
                Red = Red || PixelAt(Painted.get(), X, Y) == clRed;
                Blue = Blue || PixelAt(Painted.get(), X, Y) == clBlue;
            }
        EXPECT_EQ(Red, Case.Red);
        EXPECT_EQ(Blue, Case.Blue);
    }
}

TEST_F(XcCustomImageListBoxTest, ChangingTheOptionsMakesTheWindowOnce)
{
    // On a shown form the window is made anew at once; measured heights change the owner-draw
    // style as well.
    Form->Show();
    const TXcImageBoxOptions Cases[] = {{lboImageListOrder, lboCheckImageNr, lboCalcHeight},
                                        {lboImageListOrder, lboCheckImageNr},
                                        {lboImageListOrder, lboTransparentImages}};
    for (const TXcImageBoxOptions Options : Cases) {
        // The window exists before each change, so the count covers only the re-creation that the
        // change causes.
        List->HandleNeeded();
        List->Creations = 0;
        List->SetOptions(Options);
        // Exactly one new window is made, even when the style changes as well.
        EXPECT_EQ(List->Creations, 1);
    }
}

TEST_F(XcCustomImageListBoxTest, AVirtualListReadsCaptionAndImageNumberFromTheAskedText)
{
    std::vector<int> Asked;
    List->OnData = [&](TWinControl*, int Index, std::string& Data) {
        Asked.push_back(Index);
        // Every asked row gives "row N|1".
        Data = "row " + std::to_string(Index) + "|1";
    };
    List->SetOptions({lboCheckImageNr});
    List->SetVirtualMode(true);
    List->SetVirtualCount(10);
    EXPECT_EQ(List->ItemText(4), "row 4");
    // Image 1 comes from the text. Index 10 lies past the virtual count of 10, so it has no image.
    EXPECT_EQ(List->ImageIndex(4), 1);
    EXPECT_EQ(List->ImageIndex(10), -1);
    // Virtual items cannot be edited.
    EXPECT_FALSE(List->CanEdit());

    // A painted item is asked for once, whether its image comes from the text or the position.
    for (const TXcImageBoxOptions Options :
         {TXcImageBoxOptions{lboCheckImageNr}, TXcImageBoxOptions{lboCheckImageNr, lboImageListOrder}}) {
        List->SetOptions(Options);
        Asked.clear();
        PaintItem(2, 0);
        EXPECT_EQ(Asked, std::vector<int>{2});
    }
}

TEST_F(XcCustomImageListBoxTest, AVirtualListIsAskedOnceForEachItemItMeasures)
{
    std::vector<int> Asked;
    List->OnData = [&](TWinControl*, int Index, std::string& Data) {
        Asked.push_back(Index);
        Data = "row " + std::to_string(Index) + "|1";
    };
    List->SetOptions({lboCheckImageNr, lboCalcHeight});
    List->SetVirtualMode(true);
    List->SetVirtualCount(10);
    struct TCase {
        const char* Name;
        bool Width;
        bool MultiLine;
        int Measured;
    };
    // The caption, 2 of measuring margin and 2 more, then image 1 and the spacing; the
    // image's height for the height.
    const TCase Cases[] = {{"width", true, false, 30 + 4 + 9 + 2},
                           {"height", false, false, 20},
                           {"wrapped height", false, true, 20}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // With the caption wrapped, the height stays at the image's 20.
        List->SetMultiLine(Case.MultiLine);
        Asked.clear();
        int Measured = 0;
        if (Case.Width)
            Measured = List->ItemWidth(2);
        else
            List->MeasureItem(2, Measured);
        EXPECT_EQ(Measured, Case.Measured);
        // Each measure asks for item 2 exactly once.
        EXPECT_EQ(Asked, std::vector<int>{2});
    }
}
}
