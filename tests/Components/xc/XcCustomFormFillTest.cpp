#include "Components/xc/XcCustomFormFill.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcBack.h"
#include "Components/xc/XcImageList.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"

namespace {

// A form built in code with a fill of the given kind among its components.
template <class Fill>
class TFilledForm : public TForm {
public:
    explicit TFilledForm(TComponent* AOwner) : TForm(AOwner)
    {
        SetBorderStyle(bsNone);
        SetBounds(0, 0, 40, 30);
        SetColor(clRed);
        Filler = New<Fill>(this);
    }
    Fill* Filler;
};

// The 40 x 30 pixels the form's background erasing leaves on a white bitmap.
class TErased {
public:
    explicit TErased(TForm* Form) : Bitmap(New<TBitmap>())
    {
        Bitmap->SetPixelFormat(pf24bit);
        Bitmap->SetSize(40, 30);
        Bitmap->Canvas()->Brush()->SetColor(clWhite);
        Bitmap->Canvas()->FillRect(TRect{0, 0, 40, 30});
        Result = SendMessageA(Form->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(Bitmap->Canvas()->Handle()), 0);
    }
    TColor At(int X, int Y) const { return Bitmap->Canvas()->Pixels(X, Y); }

    std::unique_ptr<TBitmap, TObjectDeleter> Bitmap;
    LRESULT Result = 0;
};

class XcCustomFormFillTest : public XcApplicationFixture {};

TEST_F(XcCustomFormFillTest, OwnerDrawFillsWithTheFormColourThenPaints)
{
    std::unique_ptr<TFilledForm<TXcCustomFormFill>, TObjectDeleter> Form(
        New<TFilledForm<TXcCustomFormFill>>(Application));
    TXcCustomFormFill* Fill = Form->Filler;
    ASSERT_TRUE(Fill->IsHooked());
    Fill->SetPaintMode(pcOwnerDraw);
    std::vector<TRect> Painted;
    Fill->OnPaint = [&](TObject* Sender, TCanvas* Canvas, TRect Dest) {
        EXPECT_EQ(Sender, Fill);
        Painted.push_back(Dest);
        Canvas->Brush()->SetColor(clBlue);
        Canvas->FillRect(TRect{0, 0, 10, 10});
    };
    TErased Erased(Form.get());
    EXPECT_EQ(Erased.Result, 1);
    ASSERT_EQ(Painted.size(), 1u);
    EXPECT_EQ(Painted[0], (TRect{0, 0, 40, 30}));
    EXPECT_EQ(Erased.At(5, 5), clBlue);
    EXPECT_EQ(Erased.At(20, 20), clRed);

    // Without the default fill only the handler paints.
    Fill->SetDefaultFill(false);
    TErased Bare(Form.get());
    EXPECT_EQ(Bare.At(5, 5), clBlue);
    EXPECT_EQ(Bare.At(20, 20), clWhite);
}

TEST_F(XcCustomFormFillTest, WithoutAHandlerOrOutsideOwnerDrawTheFormErasesItself)
{
    std::unique_ptr<TFilledForm<TXcCustomFormFill>, TObjectDeleter> Form(
        New<TFilledForm<TXcCustomFormFill>>(Application));
    TXcCustomFormFill* Fill = Form->Filler;
    int Painted = 0;
    for (TXcPaintMode Mode : {pcNone, pcControl, pcOwnerDraw}) {
        SCOPED_TRACE(static_cast<int>(Mode));
        Fill->SetPaintMode(Mode);
        Fill->OnPaint = Mode == pcOwnerDraw ? TXcPaintEvent{} : [&](TObject*, TCanvas*, TRect) { ++Painted; };
        TErased Erased(Form.get());
        EXPECT_EQ(Erased.At(20, 20), clRed);
    }
    EXPECT_EQ(Painted, 0);
}

TEST_F(XcCustomFormFillTest, TheFormIsTheBackgroundOfItsChildren)
{
    std::unique_ptr<TFilledForm<TXcCustomFormFill>, TObjectDeleter> Form(
        New<TFilledForm<TXcCustomFormFill>>(Application));
    auto* Child = New<TWinControl>(Form.get());
    Child->SetParent(Form.get());
    TInterfacePtr<IXcBackground> Provider = FindFormBackgroundProvider(Form.get());
    ASSERT_TRUE(Provider);
    EXPECT_EQ(Provider->GetChildCount(), 1);
    EXPECT_EQ(Provider->GetChildAt(0), Child);
    EXPECT_FALSE(Provider->HasBackgroundImage());
    EXPECT_EQ(Provider->GetBackgroundImage(), nullptr);
    EXPECT_FALSE(Provider->IsSeeThrough());
    TPoint Q;
    Provider->MapToBackground(TPoint{3, 4}, Q);
    EXPECT_EQ(Q, (TPoint{3, 4}));
}

TEST_F(XcCustomFormFillTest, ABackWithoutThePictureLeavesTheFormToErase)
{
    std::unique_ptr<TXcImageList, TObjectDeleter> List(New<TXcImageList>(nullptr));
    List->AddItem(nullptr);
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(16, 16);
    Picture->Canvas()->Brush()->SetColor(clLime);
    Picture->Canvas()->FillRect(TRect{0, 0, 16, 16});
    Picture->Canvas()->SetPixels(0, 0, clBlue);
    List->Strips(0)->AddImage(Picture.get(), nullptr);

    std::unique_ptr<TFilledForm<TXcBack>, TObjectDeleter> Form(New<TFilledForm<TXcBack>>(Application));
    TXcBack* Back = Form->Filler;
    Back->Image().SetList(List.get());
    Back->Image().SetImageIndex(3);
    EXPECT_TRUE(Back->ImageMissing());
    TErased Missing(Form.get());
    EXPECT_EQ(Missing.At(20, 20), clRed);

    // With the picture there, the back answers the erasing itself.
    Back->Image().SetImageIndex(0);
    EXPECT_FALSE(Back->ImageMissing());
    TErased Tiled(Form.get());
    EXPECT_EQ(Tiled.Result, 1);
    EXPECT_NE(Tiled.At(20, 20), clRed);

    // A list that goes is let go.
    List.reset();
    EXPECT_EQ(Back->Image().List(), nullptr);
}

}
