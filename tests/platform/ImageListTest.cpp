// Image lists checked at the pixels they draw into small bitmaps.
#include "platform/ImageList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

template <class T>
using Owned = std::unique_ptr<T, TObjectDeleter>;

Owned<TBitmap> NewBitmap(int W, int H, TColor Fill)
{
    Owned<TBitmap> B(New<TBitmap>());
    B->SetPixelFormat(pf32bit);
    B->SetSize(W, H);
    B->Canvas()->Brush()->SetColor(Fill);
    B->Canvas()->FillRect(Rect(0, 0, W, H));
    return B;
}

// A 16 x 16 image: Border colour around a square of Inner colour from 4 to 12.
Owned<TBitmap> Framed(TColor Border, TColor Inner)
{
    Owned<TBitmap> B = NewBitmap(16, 16, Border);
    B->Canvas()->Brush()->SetColor(Inner);
    B->Canvas()->FillRect(Rect(4, 4, 12, 12));
    return B;
}

TColor At(TBitmap* B, int X, int Y)
{
    return B->Canvas()->Pixels(X, Y);
}

class ImageLists : public testing::Test {
protected:
    // A list with a red square framed in the key colour white, and a green one.
    void SetUp() override
    {
        List.reset(New<TImageList>(nullptr));
        List->AddMasked(Framed(clWhite, clRed).get(), clWhite);
        List->AddMasked(Framed(clWhite, clLime).get(), clWhite);
    }
    Owned<TBitmap> DrawnOn(TColor Background, int Index, bool Enabled = true)
    {
        Owned<TBitmap> B = NewBitmap(18, 18, Background);
        List->Draw(B->Canvas(), 0, 0, Index, Enabled);
        return B;
    }

    Owned<TImageList> List;
};

TEST_F(ImageLists, MaskedImagesLeaveTheKeyColourOut)
{
    EXPECT_EQ(List->Count(), 2);
    Owned<TBitmap> B = DrawnOn(clBlue, 0);
    EXPECT_EQ(At(B.get(), 8, 8), clRed);
    EXPECT_EQ(At(B.get(), 1, 1), clBlue);
    EXPECT_EQ(At(DrawnOn(clBlue, 1).get(), 8, 8), clLime);
}

TEST_F(ImageLists, AddMaskedLeavesTheSourceAlone)
{
    Owned<TBitmap> Source = Framed(clWhite, clRed);
    List->AddMasked(Source.get(), clDefault);
    EXPECT_EQ(At(Source.get(), 0, 0), clWhite);
    EXPECT_EQ(At(DrawnOn(clBlue, 2).get(), 0, 0), clBlue);
}

TEST_F(ImageLists, AddTakesAMonochromeMask)
{
    Owned<TBitmap> Mask = NewBitmap(16, 16, clBlack);
    Mask->Canvas()->Brush()->SetColor(clWhite);
    Mask->Canvas()->FillRect(Rect(0, 0, 8, 16));
    const int Index = List->Add(NewBitmap(16, 16, clRed).get(), Mask.get());
    EXPECT_EQ(Index, 2);
    Owned<TBitmap> B = DrawnOn(clBlue, Index);
    EXPECT_EQ(At(B.get(), 2, 2), clBlue);
    EXPECT_EQ(At(B.get(), 12, 2), clRed);
}

TEST_F(ImageLists, AStripAddsSeveralImages)
{
    Owned<TBitmap> Strip = NewBitmap(48, 16, clRed);
    Strip->Canvas()->Brush()->SetColor(clNavy);
    Strip->Canvas()->FillRect(Rect(32, 0, 48, 16));
    EXPECT_EQ(List->AddMasked(Strip.get(), clWhite), 2);
    EXPECT_EQ(List->Count(), 5);
    EXPECT_EQ(At(DrawnOn(clBlue, 4).get(), 1, 1), clNavy);
}

TEST_F(ImageLists, BadImagesAndIndexesRaise)
{
    try {
        List->Add(NewBitmap(8, 16, clRed).get(), nullptr);
        FAIL();
    } catch (const EInvalidOperation& E) {
        EXPECT_EQ(E.Message(), "Invalid image size");
    }
    EXPECT_THROW(List->AddMasked(nullptr, clWhite), EInvalidOperation);
    for (int Index : {-1, 2}) {
        try {
            List->Delete(Index);
            FAIL() << Index;
        } catch (const EInvalidOperation& E) {
            EXPECT_EQ(E.Message(), "Invalid ImageList Index");
        }
        EXPECT_THROW(List->Replace(Index, Framed(clWhite, clRed).get(), nullptr), EInvalidOperation);
    }
    EXPECT_EQ(List->Count(), 2);
}

TEST_F(ImageLists, DrawingOutsideTheListDrawsNothing)
{
    for (int Index : {-1, 2, 100})
        EXPECT_EQ(At(DrawnOn(clBlue, Index).get(), 8, 8), clBlue);
}

TEST_F(ImageLists, ReplaceAndDelete)
{
    List->ReplaceMasked(1, Framed(clWhite, clNavy).get(), clWhite);
    EXPECT_EQ(At(DrawnOn(clBlue, 1).get(), 8, 8), clNavy);
    List->Delete(0);
    EXPECT_EQ(List->Count(), 1);
    EXPECT_EQ(At(DrawnOn(clBlue, 0).get(), 8, 8), clNavy);
    List->Clear();
    EXPECT_EQ(List->Count(), 0);
}

TEST_F(ImageLists, OverlaysAreDrawnOnTop)
{
    Owned<TBitmap> Dot = NewBitmap(16, 16, clWhite);
    Dot->Canvas()->SetPixels(8, 8, clBlack);
    const int DotIndex = List->AddMasked(Dot.get(), clWhite);
    EXPECT_TRUE(List->Overlay(DotIndex, 0));
    EXPECT_FALSE(List->Overlay(DotIndex, 4));
    Owned<TBitmap> B = NewBitmap(16, 16, clBlue);
    List->DrawOverlay(B->Canvas(), 0, 0, 0, 0);
    EXPECT_EQ(At(B.get(), 8, 8), clBlack);
    EXPECT_EQ(At(B.get(), 5, 5), clRed);
    EXPECT_EQ(At(B.get(), 1, 1), clBlue);
}

TEST_F(ImageLists, DisabledImagesAreEngraved)
{
    // Dark pixels become the shadow colour with a highlight one pixel right and down;
    // light ones vanish.
    Owned<TBitmap> Image = NewBitmap(16, 16, clFuchsia);
    Image->Canvas()->Brush()->SetColor(clBlack);
    Image->Canvas()->FillRect(Rect(4, 4, 8, 8));
    Image->Canvas()->Brush()->SetColor(clYellow);
    Image->Canvas()->FillRect(Rect(10, 10, 14, 14));
    const int Index = List->AddMasked(Image.get(), clFuchsia);
    Owned<TBitmap> B = DrawnOn(clBlue, Index, false);
    EXPECT_EQ(At(B.get(), 5, 5), ColorToRGB(clBtnShadow));
    EXPECT_EQ(At(B.get(), 8, 8), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(At(B.get(), 12, 12), clBlue);
    EXPECT_EQ(At(B.get(), 1, 1), clBlue);
}

TEST_F(ImageLists, DisabledImagesKeepTheirOverlay)
{
    Owned<TBitmap> Dot = NewBitmap(16, 16, clWhite);
    Dot->Canvas()->SetPixels(14, 1, clBlack);
    List->Overlay(List->AddMasked(Dot.get(), clWhite), 2);
    Owned<TBitmap> B = NewBitmap(16, 16, clBlue);
    List->DrawOverlay(B->Canvas(), 0, 0, 0, 2, false);
    EXPECT_EQ(At(B.get(), 14, 1), ColorToRGB(clBtnShadow));
}

TEST_F(ImageLists, MaskTypeDrawsTheMask)
{
    Owned<TBitmap> B = NewBitmap(16, 16, clBlue);
    List->Draw(B->Canvas(), 0, 0, 0, dsNormal, itMask);
    EXPECT_EQ(At(B.get(), 8, 8), clBlack);
    EXPECT_NE(At(B.get(), 1, 1), clBlack);
}

struct TBlendCase {
    const char* Name;
    TDrawingStyle Style;
    TColor BlendColor;
    TColor Inside;    // the red square's pixels on a blue background
};

class BlendedStyles : public testing::TestWithParam<TBlendCase> {};

TEST_P(BlendedStyles, MixTheImageWithTheBlendColour)
{
    Owned<TImageList> List(New<TImageList>(nullptr));
    List->AddMasked(Framed(clWhite, clRed).get(), clWhite);
    List->SetBlendColor(GetParam().BlendColor);
    Owned<TBitmap> B = NewBitmap(16, 16, clBlue);
    List->Draw(B->Canvas(), 0, 0, 0, GetParam().Style, itImage);
    EXPECT_EQ(At(B.get(), 8, 8), GetParam().Inside);
    EXPECT_EQ(At(B.get(), 1, 1), clBlue);
}

// Each channel is (blend x a + image x (256 - a)) / 256, a being 128 for dsSelected and
// 64 for dsFocus; clNone blends with what lies below.
INSTANTIATE_TEST_SUITE_P(ImageLists, BlendedStyles,
                         testing::Values(TBlendCase{"SelectedWithLime", dsSelected, clLime, RGB(127, 127, 0)},
                                         TBlendCase{"FocusWithLime", dsFocus, clLime, RGB(191, 63, 0)},
                                         TBlendCase{"SelectedWithNone", dsSelected, clNone, RGB(127, 0, 127)},
                                         TBlendCase{"NormalIgnoresTheColour", dsNormal, clLime, clRed}),
                         [](const testing::TestParamInfo<TBlendCase>& Info) { return std::string(Info.param.Name); });

TEST(ImageList, AlphaImagesBlendOverTheBackground)
{
    Owned<TImageList> List(New<TImageList>(nullptr));
    List->SetColorDepth(cd32Bit);
    List->SetMasked(false);
    Owned<TBitmap> Image = NewBitmap(16, 16, clBlack);
    for (int Y = 0; Y < 16; ++Y) {
        auto* Row = static_cast<uint32_t*>(Image->ScanLine(Y));
        for (int X = 0; X < 16; ++X)
            Row[X] = X < 8 ? 0xFFFF0000u : 0;   // opaque red, then fully transparent
    }
    List->Add(Image.get(), nullptr);
    Owned<TBitmap> B = NewBitmap(16, 16, clLime);
    List->Draw(B->Canvas(), 0, 0, 0);
    EXPECT_EQ(At(B.get(), 2, 2), clRed);
    EXPECT_EQ(At(B.get(), 12, 2), clLime);
}

TEST_F(ImageLists, GetBitmapAndGetIconCopyAnImage)
{
    Owned<TBitmap> B(New<TBitmap>());
    EXPECT_TRUE(List->GetBitmap(1, B.get()));
    EXPECT_EQ(B->Width(), 16);
    EXPECT_EQ(At(B.get(), 8, 8), clLime);
    EXPECT_FALSE(List->GetBitmap(2, B.get()));
    Owned<TIcon> I(New<TIcon>());
    List->GetIcon(0, I.get());
    EXPECT_EQ(I->Width(), 16);
    Owned<TBitmap> Drawn = NewBitmap(16, 16, clBlue);
    Drawn->Canvas()->Draw(0, 0, I.get());
    EXPECT_EQ(At(Drawn.get(), 8, 8), clRed);
    EXPECT_EQ(At(Drawn.get(), 1, 1), clBlue);
    EXPECT_EQ(List->AddIcon(I.get()), 2);
    EXPECT_EQ(At(DrawnOn(clBlue, 2).get(), 8, 8), clRed);
}

TEST_F(ImageLists, ChangeLinksTellTheirClients)
{
    auto Link = std::make_unique<TChangeLink>();
    TObject* Sender = nullptr;
    int Changes = 0;
    Link->OnChange = [&](TObject* S) {
        Sender = S;
        ++Changes;
    };
    int ListChanges = 0;
    List->OnChange = [&](TObject*) { ++ListChanges; };
    List->RegisterChanges(Link.get());
    EXPECT_EQ(Link->Sender(), List.get());
    List->AddMasked(Framed(clWhite, clRed).get(), clWhite);
    List->SetBkColor(clBlack);
    EXPECT_EQ(Changes, 2);
    EXPECT_EQ(ListChanges, 2);
    EXPECT_EQ(Sender, List.get());
    Link.reset();
    List->Delete(0);
    EXPECT_EQ(ListChanges, 3);

    auto Orphan = std::make_unique<TChangeLink>();
    List->RegisterChanges(Orphan.get());
    List.reset();
    EXPECT_EQ(Orphan->Sender(), nullptr);
}

TEST_F(ImageLists, ChangingTheSizeEmptiesTheList)
{
    List->SetWidth(16);
    EXPECT_EQ(List->Count(), 2);
    List->SetSize(24, 24);
    EXPECT_EQ(List->Count(), 0);
    List->AddMasked(NewBitmap(24, 24, clRed).get(), clWhite);
    EXPECT_EQ(List->Count(), 1);
}

TEST_F(ImageLists, AssignCopiesImagesAndSettings)
{
    List->SetBlendColor(clRed);
    List->SetDrawingStyle(dsTransparent);
    Owned<TImageList> Copy(New<TImageList>(nullptr));
    Copy->Assign(List.get());
    List->Clear();
    EXPECT_EQ(Copy->Count(), 2);
    EXPECT_EQ(Copy->BlendColor(), clRed);
    EXPECT_EQ(Copy->DrawingStyle(), dsTransparent);
    Owned<TBitmap> B = NewBitmap(16, 16, clBlue);
    Copy->Draw(B->Canvas(), 0, 0, 1);
    EXPECT_EQ(At(B.get(), 8, 8), clLime);
}

TEST_F(ImageLists, SharedImagesSurviveTheList)
{
    HIMAGELIST Shared = ImageList_Duplicate(List->Handle());
    {
        Owned<TImageList> Other(New<TImageList>(nullptr));
        Other->SetShareImages(true);
        Other->SetHandle(Shared);
        EXPECT_EQ(Other->Count(), 2);
        EXPECT_EQ(Other->Width(), 16);
    }
    EXPECT_EQ(ImageList_GetImageCount(Shared), 2);
    ImageList_Destroy(Shared);
}

TEST_F(ImageLists, DragImageFollowsItsHotSpot)
{
    EXPECT_FALSE(List->SetDragImage(5, 0, 0));
    EXPECT_TRUE(List->SetDragImage(1, 2, 3));
    EXPECT_EQ(List->GetHotSpot(), Point(2, 3));
    EXPECT_FALSE(List->DragMove(5, 5));
    ASSERT_TRUE(List->BeginDrag(GetDesktopWindow(), 10, 10));
    EXPECT_TRUE(List->Dragging());
    List->HideDragImage();
    List->ShowDragImage();
    EXPECT_TRUE(List->DragMove(20, 20));
    List->DragUnlock();
    EXPECT_TRUE(List->DragLock(GetDesktopWindow(), 20, 20));
    EXPECT_TRUE(List->EndDrag());
    EXPECT_FALSE(List->Dragging());
    EXPECT_FALSE(List->EndDrag());
}

TEST(DragImageList, IsAnImageListOfItsOwnClass)
{
    Owned<TDragImageList> List(New<TDragImageList>(nullptr));
    EXPECT_EQ(List->ClassName(), "TDragImageList");
    EXPECT_TRUE(List->InheritsFrom(TCustomImageList::StaticClass()));
    EXPECT_EQ(List->Count(), 0);
}

}  // namespace
