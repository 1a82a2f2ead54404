// The library's tab sheet: the themed page background while the library uses the visual
// style, the platform's erase otherwise, a repaint on a theme change, and its class found
// by name once the library has started.
#include "Components/xc/XcPageControl.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "XcApplicationFixture.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"
#include "platform/core/ObjectModel.h"
#include "platform/ui/Forms.h"
#include "tests/support/StubThemes.h"

namespace {

// A theme library that records the parent backgrounds it is asked to paint.
class TParentBackgroundThemes : public TStubThemes {
public:
    struct TCall {
        HWND Wnd;
        HDC DC;
        bool WholeWindow;
    };
    // Answers both theme queries, so setting it false makes the whole program look unthemed.
    bool Themed = true;
    // The answer DrawThemeParentBackground gives; false forces the sheet to fall back to its own
    // erase.
    bool ParentPaints = true;
    std::vector<TCall> Calls;

    bool IsThemeActive() override { return Themed; }
    bool IsAppThemed() override { return Themed; }
    bool DrawThemeBackground(HTHEME, HDC, int, int, const TRect&, const TRect*) override { return false; }
    bool DrawThemeParentBackground(HWND Wnd, HDC DC, const TRect* R) override
    {
        // A null rectangle is recorded as a request for the whole window.
        Calls.push_back({Wnd, DC, R == nullptr});
        return ParentPaints;
    }
};

class XcTabSheet : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        Form.reset(New<TForm>(nullptr));
        Form->SetBounds(0, 0, 300, 200);
        Pages = New<TPageControl>(Form.get());
        Pages->SetParent(Form.get());
        Pages->SetBounds(0, 0, 300, 200);
        Sheet = New<TXcTabSheet>(Form.get());
        Sheet->SetPageControl(Pages);
        Plain = New<TTabSheet>(Form.get());
        Plain->SetPageControl(Pages);
        // Handles are made here so the tests can send messages to both sheets straight away.
        Form->HandleNeeded();
        Sheet->HandleNeeded();
        Plain->HandleNeeded();
    }
    void TearDown() override
    {
        Form.reset();
        XcApplicationFixture::TearDown();
    }

    // The colour an erase leaves in a white memory bitmap, and the message's answer.
    static COLORREF ErasedColour(TWinControl* Control, LRESULT& Answer)
    {
        // The 8 x 8 memory bitmap is filled white first, so a handler that paints nothing leaves
        // white at the sampled centre pixel.
        HDC Screen = GetDC(nullptr);
        HDC DC = CreateCompatibleDC(Screen);
        HBITMAP Bitmap = CreateCompatibleBitmap(Screen, 8, 8);
        ReleaseDC(nullptr, Screen);
        HGDIOBJ Old = SelectObject(DC, Bitmap);
        RECT All{0, 0, 8, 8};
        FillRect(DC, &All, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Sending the message goes through the window procedure, the same route a real erase
        // takes.
        Answer = SendMessageA(Control->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
        const COLORREF Colour = GetPixel(DC, 4, 4);
        SelectObject(DC, Old);
        DeleteObject(Bitmap);
        DeleteDC(DC);
        return Colour;
    }

    TParentBackgroundThemes Themes;
    // Declared after Themes, so it is destroyed before the stub it points to.
    const TThemesInPlace InPlace{&Themes};
    std::unique_ptr<TForm, TObjectDeleter> Form;
    TPageControl* Pages = nullptr;
    TXcTabSheet* Sheet = nullptr;
    TTabSheet* Plain = nullptr;
};

// The stub paints nothing, so the pixel stays white. The sheet still answers 1 and has asked
// exactly once for its parent's background over its whole window.
TEST_F(XcTabSheet, WithVisualStylesTheParentPaintsTheBackground)
{
    ASSERT_TRUE(xc::LibraryApplication->UseThemes());
    LRESULT Answer = 0;
    EXPECT_EQ(ErasedColour(Sheet, Answer), RGB(255, 255, 255));
    EXPECT_EQ(Answer, 1);
    ASSERT_EQ(Themes.Calls.size(), 1u);
    EXPECT_EQ(Themes.Calls[0].Wnd, Sheet->Handle());
    EXPECT_NE(Themes.Calls[0].DC, nullptr);
    EXPECT_TRUE(Themes.Calls[0].WholeWindow);
}

// After the parent fails to paint, the sheet's colour and answer match the platform's sheet. The
// single recorded call shows the platform's sheet never asks for the parent background.
TEST_F(XcTabSheet, WhenTheParentCannotPaintTheSheetErasesItself)
{
    Themes.ParentPaints = false;
    LRESULT SheetAnswer = 0, PlainAnswer = 0;
    Pages->SetActivePage(Sheet);
    const COLORREF SheetColour = ErasedColour(Sheet, SheetAnswer);
    Pages->SetActivePage(Plain);
    EXPECT_EQ(SheetColour, ErasedColour(Plain, PlainAnswer));
    EXPECT_EQ(SheetAnswer, PlainAnswer);
    EXPECT_EQ(Themes.Calls.size(), 1u);
}

TEST_F(XcTabSheet, WithoutThemesTheSheetErasesLikeThePlatformsSheet)
{
    // There are two routes to no themes: the theme service reports none, or the library turns its
    // own theme use off while the service still reports themes.
    for (bool UnthemedProgram : {true, false}) {
        SCOPED_TRACE(UnthemedProgram);
        if (UnthemedProgram)
            Themes.Themed = false;
        else {
            Themes.Themed = true;
            xc::LibraryApplication->SetUseThemes(false);
        }
        ASSERT_FALSE(xc::LibraryApplication->UseThemes());
        LRESULT SheetAnswer = 0, PlainAnswer = 0;
        Pages->SetActivePage(Sheet);
        const COLORREF SheetColour = ErasedColour(Sheet, SheetAnswer);
        Pages->SetActivePage(Plain);
        EXPECT_EQ(SheetColour, ErasedColour(Plain, PlainAnswer));
        // The unthemed erase fills with the sheet's own colour.
        EXPECT_EQ(SheetColour, COLORREF(ColorToRGB(Sheet->Color())));
        EXPECT_EQ(SheetAnswer, PlainAnswer);
        EXPECT_TRUE(Themes.Calls.empty());
    }
}

// The form is painted and the sheet's update region is emptied first, so a region found afterwards
// can only come from WM_THEMECHANGED.
TEST_F(XcTabSheet, AThemeChangeRepaintsTheSheet)
{
    Form->Show();
    Pages->SetActivePage(Sheet);
    UpdateWindow(Form->Handle());
    ValidateRect(Sheet->Handle(), nullptr);
    ASSERT_FALSE(GetUpdateRect(Sheet->Handle(), nullptr, FALSE));
    SendMessageA(Sheet->Handle(), WM_THEMECHANGED, 0, 0);
    EXPECT_TRUE(GetUpdateRect(Sheet->Handle(), nullptr, FALSE));
    Form->Hide();
}

TEST_F(XcTabSheet, TheLibrarysStartUpRegistersTheSheetByName)
{
    // The lookup by name ignores case.
    for (const char* Name : {"TXcTabSheet", "txctabsheet"}) {
        SCOPED_TRACE(Name);
        EXPECT_EQ(FindClassByName(Name), TXcTabSheet::StaticClass());
    }
    TComponent* Made = FindClassByName("TXcTabSheet")->NewComponent(Form.get());
    auto* Named = As<TXcTabSheet>(Made);
    Named->SetPageControl(Pages);
    // The new sheet joins the two from SetUp, making three pages, and it is owned by the form
    // passed to NewComponent.
    EXPECT_EQ(Pages->PageCount(), 3);
    EXPECT_EQ(Named->Owner(), Form.get());
}

}  // namespace
