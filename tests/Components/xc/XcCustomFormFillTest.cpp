/*
 * Checks how the form fill takes over its form's background erasing. TFilledForm builds a
 * borderless 40 x 30 red form that owns the fill. TErased sends WM_ERASEBKGND into a white bitmap,
 * so the pixels show what painted, and TPaletted counts how often a control is asked for its
 * palette. The tests cover owner drawing over the form colour, repainting after a resize, falling
 * back to the form's own erasing, the background provider for children, a back whose picture is
 * missing, and the controls' palettes on palette messages.
 */
#include "Components/xc/XcCustomFormFill.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcBack.h"
#include "Components/xc/XcControl.h"
#include "Components/xc/XcCustomControl.h"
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
        // With no border, the client area is the whole 40 x 30 bounds, matching the bitmap TErased
        // erases into.
        SetBorderStyle(bsNone);
        SetBounds(0, 0, 40, 30);
        // Red marks the form's own erasing, apart from the white bitmap and the handlers' blue and
        // lime.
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
        // Starting from white shows any pixel that no erasing touched.
        Bitmap->Canvas()->Brush()->SetColor(clWhite);
        Bitmap->Canvas()->FillRect(TRect{0, 0, 40, 30});
        // WM_ERASEBKGND takes the device context in wParam, and a result of 1 means the erase was
        // handled.
        Result = SendMessageA(Form->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(Bitmap->Canvas()->Handle()), 0);
    }
    TColor At(int X, int Y) const { return Bitmap->Canvas()->Pixels(X, Y); }

    std::unique_ptr<TBitmap, TObjectDeleter> Bitmap;
    LRESULT Result = 0;
};

// A control of the library showing a picture that needs Palette (none when nullptr); counts
// how often it is asked for it.
template <class Base>
class TPaletted : public Base {
public:
    using Base::Base;
    HPALETTE GetPalette() override
    {
        ++Asked;
        return Palette;
    }
    HPALETTE Palette = nullptr;
    int Asked = 0;
};

class XcCustomFormFillTest : public XcApplicationFixture {};

TEST_F(XcCustomFormFillTest, OwnerDrawFillsWithTheFormColourThenPaints)
{
    std::unique_ptr<TFilledForm<TXcCustomFormFill>, TObjectDeleter> Form(
        New<TFilledForm<TXcCustomFormFill>>(Application));
    TXcCustomFormFill* Fill = Form->Filler;
    // The fill hooks its form as soon as it is made.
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
    // The handler runs once, with the whole client rectangle.
    EXPECT_EQ(Painted[0], (TRect{0, 0, 40, 30}));
    EXPECT_EQ(Erased.At(5, 5), clBlue);
    // The default fill painted the form's red before the handler, which drew only its 10 x 10
    // corner.
    EXPECT_EQ(Erased.At(20, 20), clRed);

    // Without the default fill only the handler paints.
    Fill->SetDefaultFill(false);
    TErased Bare(Form.get());
    EXPECT_EQ(Bare.At(5, 5), clBlue);
    EXPECT_EQ(Bare.At(20, 20), clWhite);
}

TEST_F(XcCustomFormFillTest, AResizedFormShowsItsOwnerDrawnBackgroundForTheNewSize)
{
    // The handler draws for the whole client size: at any size its left half is lime.
    std::unique_ptr<TFilledForm<TXcCustomFormFill>, TObjectDeleter> Form(
        New<TFilledForm<TXcCustomFormFill>>(Application));
    TXcCustomFormFill* Fill = Form->Filler;
    Fill->SetPaintMode(pcOwnerDraw);
    Fill->OnPaint = [](TObject*, TCanvas* Canvas, TRect Dest) {
        Canvas->Brush()->SetColor(clLime);
        Canvas->FillRect(TRect{0, 0, Dest.Width() / 2, Dest.Height()});
    };
    // At 200 wide, the lime half ends at 100, so x 50 is lime and x 150 red. At 400 wide it ends
    // at 200, so x 150 turns lime and x 350 stays red.
    Form->SetBounds(50, 50, 200, 100);
    Form->Show();
    UpdateWindow(Form->Handle());
    auto ShownAt = [&Form](int X) {
        // Reads the pixel shown on screen at height 5 through the window's DC.
        HDC DC = GetDC(Form->Handle());
        const COLORREF Colour = GetPixel(DC, X, 5);
        ReleaseDC(Form->Handle(), DC);
        return static_cast<TColor>(Colour);
    };
    ASSERT_EQ(ShownAt(50), clLime);
    ASSERT_EQ(ShownAt(150), clRed);
    Form->SetBounds(50, 50, 400, 100);
    UpdateWindow(Form->Handle());
    EXPECT_EQ(ShownAt(150), clLime);
    EXPECT_EQ(ShownAt(350), clRed);
    Form->Hide();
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
        // Modes other than owner draw get a counting handler, and owner draw gets an empty one, so
        // no case has both.
        Fill->OnPaint = Mode == pcOwnerDraw ? TXcPaintEvent{} : [&](TObject*, TCanvas*, TRect) { ++Painted; };
        TErased Erased(Form.get());
        EXPECT_EQ(Erased.At(20, 20), clRed);
    }
    // Any call of the handler would have counted here.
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
    // For the form itself, the mapping leaves the point unchanged.
    Provider->MapToBackground(TPoint{3, 4}, Q);
    EXPECT_EQ(Q, (TPoint{3, 4}));
}

TEST_F(XcCustomFormFillTest, ABackWithoutThePictureLeavesTheFormToErase)
{
    std::unique_ptr<TXcImageList, TObjectDeleter> List(New<TXcImageList>(nullptr));
    // One strip, whose only picture is 16 x 16 lime with a blue corner pixel.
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
    // There is no picture at index 3, so the back counts it as missing.
    Back->Image().SetImageIndex(3);
    EXPECT_TRUE(Back->ImageMissing());
    TErased Missing(Form.get());
    EXPECT_EQ(Missing.At(20, 20), clRed);

    // With the picture there, the back answers the erasing itself.
    Back->Image().SetImageIndex(0);
    EXPECT_FALSE(Back->ImageMissing());
    TErased Tiled(Form.get());
    EXPECT_EQ(Tiled.Result, 1);
    // Not red means the picture, not the form's colour, covers the centre.
    EXPECT_NE(Tiled.At(20, 20), clRed);

    // A list that goes is let go.
    List.reset();
    // Freeing the list clears the back's reference to it.
    EXPECT_EQ(Back->Image().List(), nullptr);
}

TEST_F(XcCustomFormFillTest, TheFormsControlsRealizeTheirPalettesWhenThePalettesChange)
{
    // A palette with one entry and version 0x300.
    LOGPALETTE Log{0x300, 1, {{0x20, 0x40, 0x60, 0}}};
    HPALETTE Palette = CreatePalette(&Log);
    enum TFrom { fromElsewhere, fromTheForm, fromAControl };
    struct TCase {
        const char* Name;
        UINT Msg;
        TFrom From;
        bool PanelHasPalette;
        bool LabelHasPalette;
        LRESULT Result;
        int PanelAsked;
        int LabelAsked;
    };
    // With a panel palette the search stops there and the label is not asked; otherwise the
    // label's palette answers, and with none the result is 0. A change by another window asks
    // every control, while one sent by the form or its own control asks none.
    const TCase Cases[] = {
        {"focus: the first palette takes the foreground", WM_QUERYNEWPALETTE, fromElsewhere, true, true, 1, 1, 0},
        {"focus: a nested control's palette", WM_QUERYNEWPALETTE, fromElsewhere, false, true, 1, 1, 1},
        {"focus: no palette to realize", WM_QUERYNEWPALETTE, fromElsewhere, false, false, 0, 1, 1},
        {"another window changed the palette", WM_PALETTECHANGED, fromElsewhere, true, true, 0, 1, 1},
        {"the form changed it itself", WM_PALETTECHANGED, fromTheForm, true, true, 0, 0, 0},
        {"one of its controls changed it", WM_PALETTECHANGED, fromAControl, true, true, 0, 0, 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::unique_ptr<TFilledForm<TXcCustomFormFill>, TObjectDeleter> Form(
            New<TFilledForm<TXcCustomFormFill>>(Application));
        auto* Panel = New<TPaletted<TXcCustomControl>>(Form.get());
        Panel->SetParent(Form.get());
        auto* Label = New<TPaletted<TXcControl>>(Form.get());
        Label->SetParent(Panel);
        // The panel needs a window so its handle can be sent as the source of the change.
        Panel->HandleNeeded();
        Panel->Palette = Case.PanelHasPalette ? Palette : nullptr;
        Label->Palette = Case.LabelHasPalette ? Palette : nullptr;
        const HWND From = Case.From == fromTheForm    ? Form->Handle()
                          : Case.From == fromAControl ? Panel->Handle()
                                                      : GetDesktopWindow();
        EXPECT_EQ(SendMessageA(Form->Handle(), Case.Msg, reinterpret_cast<WPARAM>(From), 0), Case.Result);
        EXPECT_EQ(Panel->Asked, Case.PanelAsked);
        EXPECT_EQ(Label->Asked, Case.LabelAsked);
    }
    // Deleted only after every form that used it has been freed.
    DeleteObject(Palette);
}
}
