#include "Components/skins/tools/kSpeedButton.h"

#include <gtest/gtest.h>
#include <uxtheme.h>

#include <vssym32.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kGlow.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "platform/Application.h"
#include "platform/ImageList.h"
#include "platform/Themes.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/Components/skins/SkinCommandSenders.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/ShownLook.h"
#include "tests/support/StubThemes.h"

namespace {
// An 80 x 40 button with a 16 x 16 glyph, a 30 x 13 caption and spacing 4.
TkButtonLayoutInput Sample(TButtonLayout Layout, TAlignment Alignment, int Margin, bool DropDown)
{
    TkButtonLayoutInput In;
    In.Width = 80;
    In.Height = 40;
    In.GlyphWidth = 16;
    In.GlyphHeight = 16;
    In.TextWidth = 30;
    In.TextHeight = 13;
    In.Spacing = 4;
    In.Margin = Margin;
    In.ArrowWidth = DropDown ? 16 : 0;
    In.Layout = Layout;
    In.Alignment = Alignment;
    In.HasCaption = true;
    return In;
}

struct TLayoutCase {
    TButtonLayout Layout;
    TAlignment Alignment;
    int Margin;
    bool DropDown;
    TPoint Glyph;
    TRect Caption;
};

// A menu that records where it was asked to show instead of running a modal loop.
class TRecordingMenu : public TPopupMenu {
    TARN_CLASS(TRecordingMenu, TPopupMenu)
public:
    using TPopupMenu::TPopupMenu;
    void Popup(int X, int Y) override
    {
        Shown.push_back(TPoint{X, Y});
        HintsWhileShown = Application->ShowHint();
        OpenWhileShown = DropDownMenuOpen;
        if (WhileShown)
            WhileShown();
    }
    // Runs while the menu would be open (the skinned popup painter at work, say).
    std::function<void()> WhileShown;
    std::vector<TPoint> Shown;
    bool HintsWhileShown = true;
    bool OpenWhileShown = false;
};

// A theme service that paints nothing and records the parts asked for; visual styles are
// in use while Active.
class TRecordingThemes : public TStubThemes {
public:
    bool Active = true;
    bool Available() override { return Active; }
    HTHEME OpenThemeData(HWND, const std::string& ClassList) override
    {
        Classes.push_back(ClassList);
        return reinterpret_cast<HTHEME>(1);
    }
    bool DrawThemeBackground(HTHEME, HDC, int Part, int State, const TRect& R, const TRect*) override
    {
        Drawn.push_back({Part, State, R});
        return true;
    }

    struct TDrawn {
        int Part;
        int State;
        TRect R;
    };
    std::vector<std::string> Classes;
    std::vector<TDrawn> Drawn;
};

// A point of the button painted into a bitmap.
TColor ShownAt(TkSpeedButton* Button, int X, int Y)
{
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(Button->Width(), Button->Height());
    Button->PaintTo(Picture->Canvas()->Handle(), 0, 0);
    return Picture->Canvas()->Pixels(X, Y);
}

struct TButtonOnForm {
    TButtonOnForm()
    {
        Form = MakeForm(200, 100);
        Button = Place<TkSpeedButton>(Form, 20, 20, 60, 24);
        Form->Show();
        Pump();
        Application->SetShowHint(true);
    }
    ~TButtonOnForm()
    {
        Form->Free();
        Application->SetShowHint(true);
    }
    void Press(uint32_t Down, int X, int Y)
    {
        PostMessageA(Form->Handle(), Down, Down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON,
                     MAKELPARAM(Button->Left() + X, Button->Top() + Y));
        Pump();
    }
    void Release(uint32_t Up, int X, int Y)
    {
        PostMessageA(Form->Handle(), Up, 0, MAKELPARAM(Button->Left() + X, Button->Top() + Y));
        Pump();
    }
    TForm* Form;
    TkSpeedButton* Button;
};
}

TEST(kSpeedButton, GlyphAndCaptionRectanglesFollowLayoutAlignmentAndMargin)
{
    const TLayoutCase Cases[] = {
        {TButtonLayout::blGlyphLeft, taLeftJustify, -1, false, {0, 12}, {18, 13, 52, 27}},
        {TButtonLayout::blGlyphLeft, taLeftJustify, -1, true, {0, 12}, {18, 13, 52, 27}},
        {TButtonLayout::blGlyphLeft, taLeftJustify, 0, false, {3, 12}, {19, 13, 55, 27}},
        {TButtonLayout::blGlyphLeft, taLeftJustify, 0, true, {3, 12}, {19, 13, 55, 27}},
        {TButtonLayout::blGlyphLeft, taLeftJustify, 4, false, {7, 12}, {23, 13, 59, 27}},
        {TButtonLayout::blGlyphLeft, taLeftJustify, 4, true, {7, 12}, {23, 13, 59, 27}},
        {TButtonLayout::blGlyphLeft, taRightJustify, -1, false, {30, 12}, {49, 13, 82, 27}},
        {TButtonLayout::blGlyphLeft, taRightJustify, -1, true, {14, 12}, {33, 13, 66, 27}},
        {TButtonLayout::blGlyphLeft, taRightJustify, 0, false, {27, 12}, {46, 13, 79, 27}},
        {TButtonLayout::blGlyphLeft, taRightJustify, 0, true, {11, 12}, {30, 13, 63, 27}},
        {TButtonLayout::blGlyphLeft, taRightJustify, 4, false, {23, 12}, {42, 13, 75, 27}},
        {TButtonLayout::blGlyphLeft, taRightJustify, 4, true, {7, 12}, {26, 13, 59, 27}},
        {TButtonLayout::blGlyphLeft, taCenter, -1, false, {15, 12}, {34, 13, 67, 27}},
        {TButtonLayout::blGlyphLeft, taCenter, -1, true, {7, 12}, {26, 13, 59, 27}},
        {TButtonLayout::blGlyphLeft, taCenter, 0, false, {15, 12}, {34, 13, 67, 27}},
        {TButtonLayout::blGlyphLeft, taCenter, 0, true, {7, 12}, {26, 13, 59, 27}},
        {TButtonLayout::blGlyphLeft, taCenter, 4, false, {15, 12}, {34, 13, 67, 27}},
        {TButtonLayout::blGlyphLeft, taCenter, 4, true, {7, 12}, {26, 13, 59, 27}},
        {TButtonLayout::blGlyphRight, taLeftJustify, -1, false, {30, 12}, {-1, 13, 32, 27}},
        {TButtonLayout::blGlyphRight, taLeftJustify, -1, true, {30, 12}, {-1, 13, 32, 27}},
        {TButtonLayout::blGlyphRight, taLeftJustify, 0, false, {33, 12}, {2, 13, 35, 27}},
        {TButtonLayout::blGlyphRight, taLeftJustify, 0, true, {33, 12}, {2, 13, 35, 27}},
        {TButtonLayout::blGlyphRight, taLeftJustify, 4, false, {37, 12}, {6, 13, 39, 27}},
        {TButtonLayout::blGlyphRight, taLeftJustify, 4, true, {37, 12}, {6, 13, 39, 27}},
        {TButtonLayout::blGlyphRight, taRightJustify, -1, false, {64, 12}, {29, 13, 62, 27}},
        {TButtonLayout::blGlyphRight, taRightJustify, -1, true, {48, 12}, {13, 13, 46, 27}},
        {TButtonLayout::blGlyphRight, taRightJustify, 0, false, {61, 12}, {26, 13, 59, 27}},
        {TButtonLayout::blGlyphRight, taRightJustify, 0, true, {45, 12}, {10, 13, 43, 27}},
        {TButtonLayout::blGlyphRight, taRightJustify, 4, false, {57, 12}, {22, 13, 55, 27}},
        {TButtonLayout::blGlyphRight, taRightJustify, 4, true, {41, 12}, {6, 13, 39, 27}},
        {TButtonLayout::blGlyphRight, taCenter, -1, false, {49, 12}, {14, 13, 47, 27}},
        {TButtonLayout::blGlyphRight, taCenter, -1, true, {41, 12}, {6, 13, 39, 27}},
        {TButtonLayout::blGlyphRight, taCenter, 0, false, {49, 12}, {14, 13, 47, 27}},
        {TButtonLayout::blGlyphRight, taCenter, 0, true, {41, 12}, {6, 13, 39, 27}},
        {TButtonLayout::blGlyphRight, taCenter, 4, false, {49, 12}, {14, 13, 47, 27}},
        {TButtonLayout::blGlyphRight, taCenter, 4, true, {41, 12}, {6, 13, 39, 27}},
        {TButtonLayout::blGlyphTop, taLeftJustify, -1, false, {33, 3}, {24, 23, 57, 37}},
        {TButtonLayout::blGlyphTop, taLeftJustify, -1, true, {25, 3}, {16, 23, 49, 37}},
        {TButtonLayout::blGlyphTop, taLeftJustify, 0, false, {33, 3}, {24, 23, 57, 37}},
        {TButtonLayout::blGlyphTop, taLeftJustify, 0, true, {25, 3}, {16, 23, 49, 37}},
        {TButtonLayout::blGlyphTop, taLeftJustify, 4, false, {33, 3}, {24, 23, 57, 37}},
        {TButtonLayout::blGlyphTop, taLeftJustify, 4, true, {25, 3}, {16, 23, 49, 37}},
        {TButtonLayout::blGlyphTop, taRightJustify, -1, false, {33, 3}, {24, 23, 57, 37}},
        {TButtonLayout::blGlyphTop, taRightJustify, -1, true, {25, 3}, {16, 23, 49, 37}},
        {TButtonLayout::blGlyphTop, taRightJustify, 0, false, {33, 3}, {24, 23, 57, 37}},
        {TButtonLayout::blGlyphTop, taRightJustify, 0, true, {25, 3}, {16, 23, 49, 37}},
        {TButtonLayout::blGlyphTop, taRightJustify, 4, false, {33, 3}, {24, 23, 57, 37}},
        {TButtonLayout::blGlyphTop, taRightJustify, 4, true, {25, 3}, {16, 23, 49, 37}},
        {TButtonLayout::blGlyphTop, taCenter, -1, false, {33, 3}, {24, 23, 57, 37}},
        {TButtonLayout::blGlyphTop, taCenter, -1, true, {25, 3}, {16, 23, 49, 37}},
        {TButtonLayout::blGlyphTop, taCenter, 0, false, {33, 3}, {24, 23, 57, 37}},
        {TButtonLayout::blGlyphTop, taCenter, 0, true, {25, 3}, {16, 23, 49, 37}},
        {TButtonLayout::blGlyphTop, taCenter, 4, false, {33, 3}, {24, 23, 57, 37}},
        {TButtonLayout::blGlyphTop, taCenter, 4, true, {25, 3}, {16, 23, 49, 37}},
        {TButtonLayout::blGlyphBottom, taLeftJustify, -1, false, {33, 21}, {24, 3, 57, 17}},
        {TButtonLayout::blGlyphBottom, taLeftJustify, -1, true, {25, 21}, {16, 3, 49, 17}},
        {TButtonLayout::blGlyphBottom, taLeftJustify, 0, false, {33, 21}, {24, 3, 57, 17}},
        {TButtonLayout::blGlyphBottom, taLeftJustify, 0, true, {25, 21}, {16, 3, 49, 17}},
        {TButtonLayout::blGlyphBottom, taLeftJustify, 4, false, {33, 21}, {24, 3, 57, 17}},
        {TButtonLayout::blGlyphBottom, taLeftJustify, 4, true, {25, 21}, {16, 3, 49, 17}},
        {TButtonLayout::blGlyphBottom, taRightJustify, -1, false, {33, 21}, {24, 3, 57, 17}},
        {TButtonLayout::blGlyphBottom, taRightJustify, -1, true, {25, 21}, {16, 3, 49, 17}},
        {TButtonLayout::blGlyphBottom, taRightJustify, 0, false, {33, 21}, {24, 3, 57, 17}},
        {TButtonLayout::blGlyphBottom, taRightJustify, 0, true, {25, 21}, {16, 3, 49, 17}},
        {TButtonLayout::blGlyphBottom, taRightJustify, 4, false, {33, 21}, {24, 3, 57, 17}},
        {TButtonLayout::blGlyphBottom, taRightJustify, 4, true, {25, 21}, {16, 3, 49, 17}},
        {TButtonLayout::blGlyphBottom, taCenter, -1, false, {33, 21}, {24, 3, 57, 17}},
        {TButtonLayout::blGlyphBottom, taCenter, -1, true, {25, 21}, {16, 3, 49, 17}},
        {TButtonLayout::blGlyphBottom, taCenter, 0, false, {33, 21}, {24, 3, 57, 17}},
        {TButtonLayout::blGlyphBottom, taCenter, 0, true, {25, 21}, {16, 3, 49, 17}},
        {TButtonLayout::blGlyphBottom, taCenter, 4, false, {33, 21}, {24, 3, 57, 17}},
        {TButtonLayout::blGlyphBottom, taCenter, 4, true, {25, 21}, {16, 3, 49, 17}},
    };
    for (const TLayoutCase& C : Cases) {
        for (const bool Pressed : {false, true})
            for (const bool Reflected : {false, true}) {
                SCOPED_TRACE(::testing::Message() << int(C.Layout) << " " << int(C.Alignment) << " margin " << C.Margin
                                                  << " drop-down " << C.DropDown << " pressed " << Pressed
                                                  << " reflected " << Reflected);
                TkButtonLayoutInput In = Sample(C.Layout, C.Alignment, C.Margin, C.DropDown);
                In.Pressed = Pressed;
                In.Reflected = Reflected;
                const int Shift = Pressed ? 1 : 0;
                // A reflected glyph rises by a sixth of its width; the caption stays.
                const int Rise = Reflected ? 16 / 6 : 0;
                const TRect Glyph = ButtonGlyphRect(In);
                EXPECT_EQ(Glyph.Left, C.Glyph.X + Shift);
                EXPECT_EQ(Glyph.Top, C.Glyph.Y + Shift - Rise);
                EXPECT_EQ(Glyph.Right - Glyph.Left, 16);
                EXPECT_EQ(Glyph.Bottom - Glyph.Top, 16);
                const TRect Caption = ButtonCaptionRect(In);
                EXPECT_EQ(Caption.Left, C.Caption.Left + Shift);
                EXPECT_EQ(Caption.Top, C.Caption.Top + Shift);
                EXPECT_EQ(Caption.Right, C.Caption.Right + Shift);
                EXPECT_EQ(Caption.Bottom, C.Caption.Bottom + Shift);
            }
    }
}

TEST(kSpeedButton, WithoutCaptionOrGlyphTheSpacingIsLeftOut)
{
    TkButtonLayoutInput In = Sample(TButtonLayout::blGlyphLeft, taCenter, -1, false);
    In.HasCaption = false;
    In.TextWidth = 0;
    In.TextHeight = 0;
    EXPECT_EQ(ButtonGlyphRect(In).Left, 32);
    In.ShowCaption = false;
    EXPECT_EQ(ButtonGlyphRect(In).Left, 32);
    In = Sample(TButtonLayout::blGlyphTop, taCenter, 0, false);
    In.GlyphWidth = 0;
    In.GlyphHeight = 0;
    const TRect Caption = ButtonCaptionRect(In);
    EXPECT_EQ(Caption.Top, 13);
    EXPECT_EQ(Caption.Bottom, 27);
    // The text offset moves the caption only.
    In.TextOffset = 5;
    EXPECT_EQ(ButtonCaptionRect(In).Left, Caption.Left + 5);
}

TEST(kSpeedButton, ACodeMadeButtonCarriesItsSkinStateAndDefaults)
{
    TButtonOnForm Fixture;
    TkSpeedButton* Button = Fixture.Button;
    EXPECT_EQ(Button->SkinData()->ControlKind, ckSpeedButton);
    EXPECT_EQ(Button->SkinData()->SkinSection(), "SPEEDBUTTON");
    EXPECT_EQ(Button->DisabledKind(), TkDisabledKind{dkBlended});
    EXPECT_EQ(Button->DisabledGlyphKind(), TkDisabledGlyphKind{dgBlended});
    EXPECT_EQ(Button->ImageIndex(), -1);
    EXPECT_EQ(Button->Alignment(), taCenter);
    EXPECT_EQ(Button->TextAlignment(), taCenter);
    EXPECT_EQ(Button->ButtonStyle(), tbsButton);
    EXPECT_TRUE(Button->ShowCaption());
    EXPECT_TRUE(Button->DrawOverBorder());
    EXPECT_FALSE(Button->Reflected());
    Button->SetBlend(140);
    EXPECT_EQ(Button->Blend(), 100);
    Button->SetBlend(-3);
    EXPECT_EQ(Button->Blend(), 0);
}

namespace {
// A form that makes its button as a designed form does: the button's settings are given while
// the form is built, and the build's end tells the button.
class TButtonBuiltForm : public TForm {
    TARN_CLASS(TButtonBuiltForm, TForm)
public:
    TButtonBuiltForm(TComponent* AOwner, bool WithImage) : TForm(AOwner)
    {
        auto* Images = New<TImageList>(this);
        Images->SetSize(16, 16);
        TBitmapPtr Image(New<TBitmap>());
        Image->SetSize(16, 16);
        Images->Add(Image.get(), nullptr);
        Button = New<TkSpeedButton>(this);
        Button->SetParent(this);
        Button->Glyph()->SetSize(32, 16);
        Button->SetNumGlyphs(2);
        if (WithImage) {
            Button->SetImages(Images);
            Button->SetImageIndex(0);
        }
    }
    TkSpeedButton* Button;
};
}

TEST(kSpeedButton, ABuiltButtonKeepsOneGlyphAndLeavesItToItsImageList)
{
    skinlook::TSkinnedLook Skin;
    for (bool WithImage : {true, false}) {
        SCOPED_TRACE(WithImage ? "with an image of its list" : "without");
        auto* Form = New<TButtonBuiltForm>(nullptr, WithImage);
        TkSpeedButton* Button = Form->Button;
        EXPECT_EQ(Button->NumGlyphs(), 1);
        EXPECT_EQ(Button->Glyph()->Empty(), WithImage);
        EXPECT_TRUE(Button->SkinData()->Skinned());
        EXPECT_TRUE(Button->ControlStyle().Contains(csOpaque));
        Form->Free();
    }
}

TEST(kSpeedButton, DropDownStyleWidensAndNarrowsByItsArrow)
{
    TButtonOnForm Fixture;
    TkSpeedButton* Button = Fixture.Button;
    Button->SetButtonStyle(tbsDropDown);
    EXPECT_EQ(Button->Width(), 76);
    EXPECT_EQ(Button->ArrowWidth(), 16);
    Button->SetButtonStyle(tbsButton);
    EXPECT_EQ(Button->Width(), 60);
    EXPECT_EQ(Button->ArrowWidth(), 0);
}

TEST(kSpeedButton, HiddenCaptionIsKeptAndComesBack)
{
    TButtonOnForm Fixture;
    TkSpeedButton* Button = Fixture.Button;
    Button->SetCaption("Back");
    Button->SetShowCaption(false);
    EXPECT_EQ(Button->Caption(), "");
    Button->SetShowCaption(true);
    EXPECT_EQ(Button->Caption(), "Back");
}

TEST(kSpeedButton, FreedImagesAndMenuAreCleared)
{
    TButtonOnForm Fixture;
    auto* Images = New<TImageList>(Fixture.Form);
    auto* Menu = New<TPopupMenu>(Fixture.Form);
    Fixture.Button->SetImages(Images);
    Fixture.Button->SetDropdownMenu(Menu);
    Images->Free();
    Menu->Free();
    EXPECT_EQ(Fixture.Button->Images(), nullptr);
    EXPECT_EQ(Fixture.Button->DropdownMenu(), nullptr);
}

TEST(kSpeedButton, HintsAreHeldFromAPressUntilItEnds)
{
    struct TCase {
        const char* Name;
        std::function<void(TButtonOnForm&)> End;
    };
    const TCase Cases[] = {
        {"left release", [](TButtonOnForm& F) { F.Release(WM_LBUTTONUP, 5, 5); }},
        {"capture lost", [](TButtonOnForm& F) { SendMessageA(F.Form->Handle(), WM_CANCELMODE, 0, 0); }},
        {"button freed", [](TButtonOnForm& F) { F.Button->Free(); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TButtonOnForm Fixture;
        Fixture.Press(WM_LBUTTONDOWN, 5, 5);
        EXPECT_FALSE(Application->ShowHint());
        EXPECT_TRUE(HintsHeld());
        C.End(Fixture);
        EXPECT_TRUE(Application->ShowHint());
        EXPECT_FALSE(HintsHeld());
    }
    // Any mouse button holds them; a switched-off ShowHint stays off.
    TButtonOnForm Fixture;
    Fixture.Press(WM_RBUTTONDOWN, 5, 5);
    EXPECT_FALSE(Application->ShowHint());
    Fixture.Release(WM_RBUTTONUP, 5, 5);
    EXPECT_TRUE(Application->ShowHint());
    Application->SetShowHint(false);
    Fixture.Press(WM_LBUTTONDOWN, 5, 5);
    Fixture.Release(WM_LBUTTONUP, 5, 5);
    EXPECT_FALSE(Application->ShowHint());
}

TEST(kSpeedButton, TheSkinnedPopupPainterLetsTheDropDownButtonGoWhileItsMenuShows)
{
    TButtonOnForm Fixture;
    TkSpeedButton* Button = Fixture.Button;
    auto* Menu = New<TRecordingMenu>(Fixture.Form);
    Button->SetButtonStyle(tbsDropDown);
    Button->SetDropdownMenu(Menu);
    bool Linked = false;
    bool HintsBack = false;
    TkSpeedButton* StillDropDown = Button;
    Menu->WhileShown = [&] {
        Linked = MenuDropDownLink.Button == Button;
        ReleaseMenuDropDownButton();
        HintsBack = Application->ShowHint();
        StillDropDown = DropDownButton;
    };
    Fixture.Press(WM_LBUTTONDOWN, Button->Width() - 5, 5);
    ASSERT_EQ(Menu->Shown.size(), 1u);
    EXPECT_TRUE(Linked);
    EXPECT_TRUE(HintsBack);
    EXPECT_EQ(StillDropDown, nullptr);
    EXPECT_EQ(MenuDropDownLink.Button, nullptr);
    Fixture.Release(WM_LBUTTONUP, Button->Width() - 5, 5);
}

TEST(kSpeedButton, HintsComeBackWhenADropDownMenuReturns)
{
    TButtonOnForm Fixture;
    TkSpeedButton* Button = Fixture.Button;
    auto* Menu = New<TRecordingMenu>(Fixture.Form);
    int Clicks = 0;
    Button->OnClick = [&Clicks](TObject*) { ++Clicks; };
    Button->SetButtonStyle(tbsDropDown);
    Button->SetDropdownMenu(Menu);

    // Left of the arrow part the button clicks; on it the menu opens below the button.
    Fixture.Press(WM_LBUTTONDOWN, 10, 5);
    Fixture.Release(WM_LBUTTONUP, 10, 5);
    EXPECT_EQ(Clicks, 1);
    EXPECT_TRUE(Menu->Shown.empty());

    Fixture.Press(WM_LBUTTONDOWN, Button->Width() - 5, 5);
    ASSERT_EQ(Menu->Shown.size(), 1u);
    const TPoint Below = Button->ClientToScreen(TPoint{0, Button->Height() + 1});
    EXPECT_EQ(Menu->Shown[0].X, Below.X);
    EXPECT_EQ(Menu->Shown[0].Y, Below.Y);
    EXPECT_EQ(Menu->PopupComponent(), Button);
    EXPECT_FALSE(Menu->HintsWhileShown);
    EXPECT_TRUE(Menu->OpenWhileShown);
    // The menu took the release: hints are back as soon as it returns.
    EXPECT_TRUE(Application->ShowHint());
    EXPECT_FALSE(HintsHeld());
    EXPECT_FALSE(Button->MenuShowing());
    EXPECT_FALSE(DropDownMenuOpen);
    EXPECT_EQ(DropDownButton, nullptr);
    EXPECT_EQ(Clicks, 1);
    Fixture.Release(WM_LBUTTONUP, Button->Width() - 5, 5);

    // Without OnClick any press opens the menu; a second one while it is open does nothing.
    Button->OnClick = nullptr;
    DropDownMenuOpen = true;
    Fixture.Press(WM_LBUTTONDOWN, 5, 5);
    EXPECT_EQ(Menu->Shown.size(), 1u);
    DropDownMenuOpen = false;
    Fixture.Release(WM_LBUTTONUP, 5, 5);
    Fixture.Press(WM_LBUTTONDOWN, 5, 5);
    EXPECT_EQ(Menu->Shown.size(), 2u);
    EXPECT_EQ(Button->State(), bsUp);
    Fixture.Release(WM_LBUTTONUP, 5, 5);
}

// On a form laid out right to left, a drop-down menu that returns with the pointer still on
// the button leaves it under the pointer; one that returns with the pointer elsewhere tells
// the button that the pointer left.
TEST(kSpeedButton, OnAMirroredFormADropDownMenuReturningTellsOfThePointerOnlyWhenItLeft)
{
    for (const bool MovedOff : {false, true}) {
        SCOPED_TRACE(MovedOff ? "pointer moved off while the menu showed" : "pointer stayed on the button");
        TButtonOnForm Fixture;
        TkSpeedButton* Button = Fixture.Button;
        LayOutWindowRightToLeft(Fixture.Form->Handle());
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        auto* Menu = New<TRecordingMenu>(Fixture.Form);
        Button->SetButtonStyle(tbsDropDown);
        Button->SetDropdownMenu(Menu);
        const TPoint OnArrow{Button->Width() - 5, 5};
        RestOn(Button, OnArrow);
        int Leaves = 0;
        Button->OnMouseLeave = [&Leaves](TObject*) { ++Leaves; };
        if (MovedOff)
            Menu->WhileShown = [&Fixture] { MoveTo(Fixture.Form->Handle(), {150, 80}); };
        Fixture.Press(WM_LBUTTONDOWN, OnArrow.X, OnArrow.Y);
        ASSERT_EQ(Menu->Shown.size(), 1u);
        EXPECT_EQ(Leaves, MovedOff ? 1 : 0);
        Button->OnMouseLeave = nullptr;
        Fixture.Release(WM_LBUTTONUP, OnArrow.X, OnArrow.Y);
        RestAway();
    }
}

TEST(kSpeedButton, PaintsTheClassicFaceWithoutVisualStyles)
{
    TButtonOnForm Fixture;
    TkSpeedButton* Button = Fixture.Button;
    TRecordingThemes NoStyles;
    NoStyles.Active = false;
    TThemesInPlace Themes(&NoStyles);
    // A point of the button painted into a bitmap.
    auto Shown = [Button](int X, int Y) {
        TBitmapPtr Picture(New<TBitmap>());
        Picture->SetPixelFormat(pf24bit);
        Picture->SetSize(Button->Width(), Button->Height());
        Picture->Canvas()->Brush()->SetColor(clFuchsia);
        Picture->Canvas()->FillRect({0, 0, Button->Width(), Button->Height()});
        Button->PaintTo(Picture->Canvas()->Handle(), 0, 0);
        return Picture->Canvas()->Pixels(X, Y);
    };
    Button->SetFlat(true);
    Button->SetTransparent(false);
    Button->SetColor(clYellow);
    EXPECT_EQ(Shown(2, 2), clYellow);

    // Not flat: the pushed frame of the face colours, dark at the right edge.
    Button->SetFlat(false);
    EXPECT_EQ(Shown(10, 10), ColorToRGB(clBtnFace));
    EXPECT_NE(Shown(Button->Width() - 1, 10), ColorToRGB(clBtnFace));
    EXPECT_TRUE(NoStyles.Drawn.empty());
}

TEST(kSpeedButton, PaintsThemedElementsWithVisualStyles)
{
    struct TCase {
        bool Flat;
        bool DropDown;
        bool Enabled;
        const char* Class;
        int Part;
        int State;
        size_t Parts;
    };
    const TCase Cases[] = {
        {true, false, true, "TOOLBAR", TP_BUTTON, TS_NORMAL, 1},
        {true, true, true, "TOOLBAR", TP_BUTTON, TS_NORMAL, 2},
        {false, false, true, "BUTTON", BP_PUSHBUTTON, PBS_NORMAL, 1},
        {false, true, true, "BUTTON", BP_PUSHBUTTON, PBS_NORMAL, 1},
        {true, false, false, "TOOLBAR", TP_BUTTON, TS_DISABLED, 1},
        {false, false, false, "BUTTON", BP_PUSHBUTTON, PBS_DISABLED, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.Class << " drop-down " << C.DropDown << " enabled " << C.Enabled);
        TButtonOnForm Fixture;
        TkSpeedButton* Button = Fixture.Button;
        Button->SetFlat(C.Flat);
        Button->SetButtonStyle(C.DropDown ? tbsDropDown : tbsButton);
        Button->SetEnabled(C.Enabled);
        TRecordingThemes Themes;
        {
            TThemesInPlace InPlace(&Themes);
            Fixture.Form->Invalidate();
            Pump();
        }
        ASSERT_FALSE(Themes.Drawn.empty());
        EXPECT_EQ(Themes.Classes.back(), C.Class);
        ASSERT_GE(Themes.Drawn.size(), C.Parts);
        const auto& Body = Themes.Drawn[Themes.Drawn.size() - C.Parts];
        EXPECT_EQ(Body.Part, C.Part);
        EXPECT_EQ(Body.State, C.State);
        EXPECT_EQ(Body.R.Right, Button->Width() - Button->ArrowWidth());
        if (C.Parts == 2) {
            EXPECT_EQ(Themes.Drawn.back().R.Left, Button->Width() - 16);
        }
    }
}

TEST(kSpeedButton, AnswersTheSkinCommandsOnItsPlainPath)
{
    TSkinCommandSenders Senders;
    for (const TSkinCommandSender& C : Senders.All()) {
        SCOPED_TRACE(C.Name);
        TButtonOnForm Fixture;
        TkSpeedButton* Button = Fixture.Button;
        auto Send = [Button](uint16_t Command, intptr_t LParam) {
            return Button->Perform(SM_SKINCMD, SkinCommandWParam(Command, 0), LParam);
        };
        EXPECT_EQ(Send(SMC_ISSKINNED, C.Param), 1);
        EXPECT_EQ(Send(SMC_GETAPPLICATION, C.Param), reinterpret_cast<intptr_t>(Application));
        for (const uint16_t Command : {SMC_SETNEWSKIN, SMC_REMOVESKIN, SMC_REFRESH}) {
            Button->SkinData()->BGChanged = false;
            Send(Command, C.Param);
            // Its own manager's broadcasts mark the image stale; another's are ignored.
            EXPECT_EQ(Button->SkinData()->BGChanged, C.Own) << Command;
        }
        EXPECT_FALSE(Button->SkinData()->Skinned());
    }
}

TEST(kSpeedButton, ASkinPaintsTheSectionAndItsRemovalTheFace)
{
    TRecordingThemes NoStyles;
    NoStyles.Active = false;
    TThemesInPlace Themes(&NoStyles);
    // Made before the button, so that the button follows it.
    auto Skin = std::make_unique<TOneSectionSkin>("SPEEDBUTTON");
    Skin->Section().Color = RGB(10, 120, 30);
    Skin->Section().HotColor = RGB(200, 40, 90);
    TButtonOnForm Fixture;
    TkSpeedButton* Button = Fixture.Button;
    Button->SetCaption("");
    auto Shown = [Button](int X, int Y) {
        TBitmapPtr Picture(New<TBitmap>());
        Picture->SetPixelFormat(pf24bit);
        Picture->SetSize(Button->Width(), Button->Height());
        Button->PaintTo(Picture->Canvas()->Handle(), 0, 0);
        return Picture->Canvas()->Pixels(X, Y);
    };
    ASSERT_TRUE(Button->SkinData()->Skinned());
    EXPECT_EQ(Shown(10, 10), RGB(10, 120, 30));
    // Pressed, the hot colours.
    Fixture.Press(WM_LBUTTONDOWN, 5, 5);
    EXPECT_EQ(Button->CurrentState(), 2);
    EXPECT_EQ(Shown(10, 10), RGB(200, 40, 90));
    Fixture.Release(WM_LBUTTONUP, 5, 5);

    Button->Perform(SM_SKINCMD, SkinCommandWParam(SMC_REMOVESKIN), Skin->Param());
    Skin.reset();
    EXPECT_FALSE(Button->SkinData()->Skinned());
    Button->SetFlat(false);
    EXPECT_EQ(Shown(10, 10), ColorToRGB(clBtnFace));
}

namespace {
// The test skin active (made before the form, so that the button follows it), a flat
// button without caption drawn from the section LOOKBUTTON, and no visual styles.
struct TSkinnedButton {
    TSkinnedButton()
    {
        NoStyles.Active = false;
        Button->SkinData()->SetSkinSection("LOOKBUTTON");
        Button->SetCaption("");
        Button->SetFlat(false);
    }
    TRecordingThemes NoStyles;
    TThemesInPlace Themes{&NoStyles};
    skinlook::TSkinnedLook Skin;
    TButtonOnForm Fixture;
    TkSpeedButton* Button = Fixture.Button;
};
}

TEST(kSpeedButton, TheTestSkinShowsItsSectionInEachState)
{
    TSkinnedButton F;
    ASSERT_TRUE(F.Skin.Active());
    ASSERT_TRUE(F.Button->SkinData()->Skinned());
    // No fades: each state shows at once.
    F.Button->SetAnimatEvents({});
    struct TCase {
        const char* Name;
        std::function<void(TSkinnedButton&)> Enter;
        int State;
        TColor Inside;
    };
    const TCase Cases[] = {
        {"normal", [](TSkinnedButton&) {}, 0, TColor(0x555555)},
        {"hot", [](TSkinnedButton& B) { B.Button->Perform(CM_MOUSEENTER, 0, 0); }, 1, TColor(0x666666)},
        {"pressed", [](TSkinnedButton& B) { B.Fixture.Press(WM_LBUTTONDOWN, 5, 5); }, 2, TColor(0x666666)},
    };
    TkSpeedButton* Button = F.Button;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Enter(F);
        EXPECT_EQ(Button->CurrentState(), C.State);
        EXPECT_EQ(ShownAt(Button, 1, Button->Height() / 2), skinlook::BorderOfState(C.State));
        EXPECT_EQ(ShownAt(Button, Button->Width() / 2, Button->Height() / 2), C.Inside);
    }
    F.Fixture.Release(WM_LBUTTONUP, 5, 5);
    Button->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(ShownAt(Button, 1, Button->Height() / 2), skinlook::BorderOfState(0));

    // Removing the skin brings the platform's face back.
    F.Skin.Remove();
    EXPECT_FALSE(Button->SkinData()->Skinned());
    EXPECT_EQ(ShownAt(Button, Button->Width() / 2, Button->Height() / 2), ColorToRGB(clBtnFace));
}

TEST(kSpeedButton, AHotChangeFadesThroughBlendedFrames)
{
    TSkinnedButton F;
    TkSpeedButton* Button = F.Button;
    Button->SetAnimatEvents({aeMouseEnter});
    ShownAt(Button, 0, 0);
    Button->Perform(CM_MOUSEENTER, 0, 0);
    ASSERT_NE(Button->AnimTimer(), nullptr);
    const int Middle = Button->Height() / 2;
    // The first frame lies between the old look and the new one.
    const TColor First = ShownAt(Button, Button->Width() / 2, Middle);
    EXPECT_GT(GetRValue(First), 0x55);
    EXPECT_LT(GetRValue(First), 0x66);
    // The timer's ticks, without waiting: the last one ends the fade on the hot look.
    for (int Tick = 0; Tick < 20 && Button->AnimTimer(); ++Tick)
        Button->AnimTimer()->Timer();
    EXPECT_EQ(Button->AnimTimer(), nullptr);
    EXPECT_EQ(ShownAt(Button, Button->Width() / 2, Middle), TColor(0x666666));
    // An event that may not animate repaints at once.
    Button->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Button->AnimTimer(), nullptr);
    EXPECT_EQ(ShownAt(Button, Button->Width() / 2, Middle), TColor(0x555555));
}

TEST(kSpeedButton, SkinnedPartsOnTheCachedImage)
{
    TSkinnedButton F;
    TkSpeedButton* Button = F.Button;
    Button->SetAnimatEvents({});
    // OnPaint receives the finished image; what it draws is shown.
    Button->OnPaint = [](TObject*, TBitmap* Bmp) { Bmp->Canvas()->SetPixels(3, 3, TColor(0x123456)); };
    Button->SkinData()->BGChanged = true;
    EXPECT_EQ(ShownAt(Button, 3, 3), TColor(0x123456));
    Button->OnPaint = nullptr;

    // A drop-down button's arrow part: the item in its own state and the skin's combo
    // arrow, one cell of 8 x 8 centred in the part.
    Button->SetButtonStyle(tbsDropDown);
    Button->SkinData()->BGChanged = true;
    const int ArrowX = (16 - 8) / 2 + Button->Width() - 16 + 1;
    const int ArrowY = (Button->Height() - 8) / 2;
    EXPECT_EQ(ShownAt(Button, ArrowX + 3, ArrowY + 4), skinfixture::GlyphPixel(0, 3, 4));
    EXPECT_EQ(ShownAt(Button, Button->Width() - 16 + 1, Button->Height() / 2), skinlook::BorderOfState(0));

    // A divider: the DIVIDER section's border image, one cell wide, in the middle.
    Button->SetButtonStyle(tbsDivider);
    Button->SkinData()->BGChanged = true;
    const int LineLeft = (Button->Width() - 12) / 2;
    EXPECT_EQ(ShownAt(Button, LineLeft + 1, Button->Height() / 2), skinlook::BorderOfState(0));
    EXPECT_NE(ShownAt(Button, 1, Button->Height() / 2), skinlook::BorderOfState(0));
}

TEST(kSpeedButton, ASkinWithoutItsSectionLeavesThePlainFace)
{
    TSkinnedButton F;
    F.Button->SkinData()->SetSkinSection("NOSUCHSECTION");
    EXPECT_FALSE(F.Button->SkinData()->Skinned());
    EXPECT_EQ(ShownAt(F.Button, F.Button->Width() / 2, F.Button->Height() / 2), ColorToRGB(clBtnFace));
}

TEST(kSpeedButton, SkinnedItAnswersTheCommandsOfItsFade)
{
    TSkinnedButton F;
    TkSpeedButton* Button = F.Button;
    auto Send = [Button](uint16_t Command) { return Button->Perform(SM_SKINCMD, SkinCommandWParam(Command), 0); };
    Button->SkinData()->Updating = true;
    EXPECT_EQ(Send(SMC_GETUPDATING), 1);
    // The fade's repaint ends the update and shows the image now.
    Send(SMC_REPAINTNOW);
    EXPECT_FALSE(Button->SkinData()->Updating);
    EXPECT_EQ(Send(SMC_GETUPDATING), 0);

    Button->SetAnimatEvents({aeMouseEnter});
    ShownAt(Button, 0, 0);
    Button->Perform(CM_MOUSEENTER, 0, 0);
    ASSERT_NE(Button->AnimTimer(), nullptr);
    Send(SMC_STOPFADING);
    EXPECT_EQ(Button->AnimTimer(), nullptr);
    // Stopped mid-way, the button shows its new look at once.
    EXPECT_EQ(ShownAt(Button, Button->Width() / 2, Button->Height() / 2), TColor(0x666666));
}

TEST(kSpeedButton, SkinnedItShowsANewGlyphAndANewLayoutAtOnce)
{
    TSkinnedButton F;
    TkSpeedButton* Button = F.Button;
    Button->SetAnimatEvents({});
    Button->SetMargin(0);
    Button->SetAlignment(taLeftJustify);
    const int Middle = Button->Height() / 2;
    EXPECT_EQ(ShownAt(Button, 5, Middle), TColor(0x555555));
    TBitmapPtr Glyph(New<TBitmap>());
    Glyph->SetPixelFormat(pf24bit);
    Glyph->SetSize(16, 16);
    Glyph->Canvas()->Brush()->SetColor(clRed);
    Glyph->Canvas()->FillRect({0, 0, 16, 16});
    Glyph->Canvas()->SetPixels(0, 15, clWhite);
    // The glyph at the left margin, then above the (empty) caption in the middle.
    Button->SetGlyph(Glyph.get());
    EXPECT_EQ(ShownAt(Button, 5, Middle), clRed);
    Button->SetLayout(TButtonLayout::blGlyphTop);
    EXPECT_EQ(ShownAt(Button, 5, Middle), TColor(0x555555));
    EXPECT_EQ(ShownAt(Button, 25, Middle), clRed);
}

namespace {
// A button as a designer holds it.
class TDesignedSpeedButton : public TkSpeedButton {
    TARN_CLASS(TDesignedSpeedButton, TkSpeedButton)
public:
    explicit TDesignedSpeedButton(TComponent* AOwner) : TkSpeedButton(AOwner) {}
    void Design() { IncludeState(csDesigning); }
};
}  // namespace

TEST(kSpeedButton, TheClassicFaceShowsEachStateAndADisabledCaptionEngraved)
{
    TRecordingThemes NoStyles;
    NoStyles.Active = false;
    TThemesInPlace Themes(&NoStyles);
    struct TCase {
        const char* Name;
        bool Down;  // in a group of one, pressed for good
        bool Hot;
        bool Enabled;
        TColor Corner;  // the top-left pixel of the face
        bool Designing = false;
    };
    const TCase Cases[] = {
        {"normal", false, false, true, clYellow},
        {"hot", false, true, true, ColorToRGB(clBtnHighlight)},
        {"down", true, false, true, ColorToRGB(clBtnShadow)},
        {"down and hot", true, true, true, ColorToRGB(clBtnShadow)},
        {"disabled", false, false, false, clYellow},
        // A designer sees the flat button's edge even when it is neither hot nor pressed.
        {"designing", false, false, true, ColorToRGB(clBtnHighlight), true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TButtonOnForm Fixture;
        TkSpeedButton* Button = Fixture.Button;
        if (C.Designing) {
            auto* Designed = Place<TDesignedSpeedButton>(Fixture.Form, 20, 20, 60, 24);
            Designed->Design();
            Button->Free();
            Button = Designed;
        }
        Button->SetFlat(true);
        Button->SetTransparent(false);
        Button->SetColor(clYellow);
        Button->SetCaption("WWW");
        if (C.Down) {
            Button->SetGroupIndex(1);
            Button->SetAllowAllUp(true);
            Button->SetDown(true);
        }
        if (C.Hot)
            Button->Perform(CM_MOUSEENTER, 0, 0);
        Button->SetEnabled(C.Enabled);
        TBitmapPtr Picture(New<TBitmap>());
        Picture->SetPixelFormat(pf24bit);
        Picture->SetSize(Button->Width(), Button->Height());
        Button->PaintTo(Picture->Canvas()->Handle(), 0, 0);
        EXPECT_EQ(Picture->Canvas()->Pixels(0, 0), C.Corner);
        const TRect Face{2, 2, Button->Width() - 2, Button->Height() - 2};
        const bool Pattern = C.Down && !C.Hot;
        EXPECT_EQ(CountColor(Picture.get(), Face, ColorToRGB(clBtnHighlight)) > 10, Pattern || !C.Enabled);
        // Disabled, the caption is engraved: highlight one pixel down and right, shadow in place.
        EXPECT_EQ(CountColor(Picture.get(), Face, ColorToRGB(clBtnShadow)) > 10, !C.Enabled);
    }
}

TEST(kSpeedButton, SkinnedAPlainListsImageIsGreyedBlendedOrCopiedByItsState)
{
    TSkinnedButton F;
    TkSpeedButton* Button = F.Button;
    Button->SetAnimatEvents({});
    // Only the glyph's own look is looked at.
    Button->SetDisabledKind({});
    auto* Images = New<TImageList>(F.Fixture.Form);
    Images->SetSize(16, 16);
    // Orange: its grey differs from the face's.
    const TColor Orange = TColor(RGB(240, 120, 0));
    TBitmapPtr Image(New<TBitmap>());
    Image->SetPixelFormat(pf24bit);
    Image->SetSize(16, 16);
    Image->Canvas()->Brush()->SetColor(Orange);
    Image->Canvas()->FillRect({0, 0, 16, 16});
    Image->Canvas()->SetPixels(0, 0, clFuchsia);
    Images->AddMasked(Image.get(), clFuchsia);
    Button->SetImages(Images);
    Button->SetImageIndex(0);
    enum TLook { lkOwn, lkGrey, lkBetween };
    struct TCase {
        const char* Name;
        bool Enabled;
        bool Grayed;
        int Blend;
        TkDisabledGlyphKind Kind;
        TLook Look;
    };
    const TCase Cases[] = {
        {"plain", true, false, 0, {dgBlended}, lkOwn},
        {"greyed while not hot", true, true, 0, {dgBlended}, lkGrey},
        {"blended while not hot", true, false, 50, {dgBlended}, lkBetween},
        {"disabled, blended", false, false, 0, {dgBlended}, lkBetween},
        {"disabled, greyed", false, false, 0, {dgGrayed}, lkGrey},
        {"disabled, neither", false, false, 0, {}, lkOwn},
    };
    const TColor Face = TColor(0x555555);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Button->SetEnabled(C.Enabled);
        Button->SetGrayed(C.Grayed);
        Button->SetBlend(C.Blend);
        Button->SetDisabledGlyphKind(C.Kind);
        Button->SkinData()->BGChanged = true;
        const TRect G = Button->GlyphRect();
        const TColor Shown = ShownAt(Button, G.Left + 8, G.Top + 8);
        const int R = Shown & 0xFF;
        const int Gr = (Shown >> 8) & 0xFF;
        const int B = (Shown >> 16) & 0xFF;
        switch (C.Look) {
        case lkOwn: EXPECT_EQ(Shown, Orange); break;
        case lkGrey:
            EXPECT_TRUE(R == Gr && Gr == B) << std::hex << Shown;
            EXPECT_NE(Shown, Face);
            break;
        case lkBetween:
            // Half of each: between the orange and the face in every channel.
            EXPECT_TRUE(R > 0x55 && R < 240 && Gr > 0x55 && Gr < 120 && B > 0 && B < 0x55) << std::hex << Shown;
            break;
        }
    }
}

TEST(kSpeedButton, APlainRaisedButtonShowsTheGlyphOfWhereThePointerIs)
{
    // Neither skinned nor flat, only the glyph tells hot from plain.
    struct TCase {
        const char* Name;
        int NumGlyphs;
        int Blend;
    };
    const TCase Cases[] = {{"fifth cell while hot", 5, 0}, {"blended while not hot", 1, 50}};
    const TColor Cells[] = {TColor(RGB(240, 120, 0)), clGray, clNavy, clOlive, TColor(RGB(0, 160, 0))};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        RestAway();
        TButtonOnForm On;
        ASSERT_TRUE(BringToFront(On.Form->Handle()));
        TBitmapPtr Glyph(New<TBitmap>());
        Glyph->SetPixelFormat(pf24bit);
        Glyph->SetSize(16 * C.NumGlyphs, 16);
        for (int I = 0; I < C.NumGlyphs; ++I) {
            Glyph->Canvas()->Brush()->SetColor(Cells[I]);
            Glyph->Canvas()->FillRect({16 * I, 0, 16 * I + 16, 16});
            // The cell's lower left pixel is its transparent colour.
            Glyph->Canvas()->SetPixels(16 * I, 15, clFuchsia);
        }
        On.Button->Glyph()->Assign(Glyph.get());
        On.Button->SetNumGlyphs(C.NumGlyphs);
        On.Button->SetBlend(C.Blend);
        PumpWhatWaits();
        const std::vector<uint32_t> Plain = ShownImage(On.Button);

        RestOn(On.Button, {On.Button->Width() / 2, On.Button->Height() / 2});
        EXPECT_NE(ShownImage(On.Button), Plain);
        EXPECT_TRUE(ShowsItsCurrentLook(On.Button));
        RestAway();
        EXPECT_EQ(ShownImage(On.Button), Plain);
    }
}

namespace {
// A parent that lends Picture as its children's background (an empty one: none made yet).
class TLendingBox : public TPlainBox {
    TARN_CLASS(TLendingBox, TPlainBox)
public:
    using TPlainBox::TPlainBox;
    TBitmap* Picture = nullptr;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == SM_SKINCMD && SkinCommandOf(Message.WParam) == SMC_GETBG) {
            if (auto* Info = TSMSkinCmd{Message}.Lent<TskBackgroundInfo>()) {
                Info->BgType = bgCachedImage;
                Info->Bmp = Picture;
                Info->OffsetX = 0;
                Info->OffsetY = 0;
            }
            return;
        }
        inherited::WndProc(Message);
    }
};
}

TEST(kSpeedButton, ASeeThroughButtonWaitsForItsParentsPicture)
{
    skinlook::TSkinnedLook Skin;
    Skin.SetSections("[SEETHROUGH]\nPARENTCLASS=CONTROLLOOK\nCOLOR=5592405\nTRANSPARENCY=100\n");
    TForm* Form = MakeForm(200, 100);
    auto* Box = Place<TLendingBox>(Form, 0, 0, 120, 60);
    auto* Button = Place<TkSpeedButton>(Box, 20, 10, 60, 24);
    Button->SkinData()->SetSkinSection("SEETHROUGH");
    Button->SetCaption("");
    Button->SetAnimatEvents({});
    Form->Show();
    Pump();
    ASSERT_TRUE(Button->SkinData()->Skinned());
    TBitmapPtr Empty(New<TBitmap>());
    Box->Picture = Empty.get();
    Button->SkinData()->BGChanged = true;
    ShownAt(Button, 0, 0);
    EXPECT_TRUE(Button->SkinData()->BGChanged) << "no image is made over a picture of width 0";
    // The parent's picture comes: the next paint shows it through the button.
    TBitmapPtr Green(New<TBitmap>());
    Green->SetPixelFormat(pf24bit);
    Green->SetSize(120, 60);
    Green->Canvas()->Brush()->SetColor(clLime);
    Green->Canvas()->FillRect({0, 0, 120, 60});
    Box->Picture = Green.get();
    EXPECT_EQ(ShownAt(Button, 30, 12), clLime);
    Box->Picture = nullptr;
    Form->Free();
}

namespace {
// A button whose painting state can be read.
class TStateButton : public TkSpeedButton {
    TARN_CLASS(TStateButton, TkSpeedButton)
public:
    using TkSpeedButton::CurrentState;
    using TkSpeedButton::TkSpeedButton;
};

// A shown form with one button, plain or skinned, that counts its clicks.
struct TCountingButton {
    explicit TCountingButton(bool Skinned)
    {
        if (Skinned)
            Skin.emplace();
        Form = MakeForm(200, 100);
        Button = Place<TStateButton>(Form, 20, 20, 60, 24);
        Button->OnClick = [this](TObject*) { ++Clicks; };
        Form->Show();
        Pump();
    }
    ~TCountingButton() { Form->Free(); }
    std::optional<skinlook::TSkinnedLook> Skin;
    TForm* Form;
    TStateButton* Button;
    int Clicks = 0;
};
}

// A press that the system cancels (a window or menu takes the mouse) ends: the button shows
// itself up again and the release that follows clicks nothing; plain and skinned.
TEST(kSpeedButton, ACancelledPressEndsWithoutAClick)
{
    for (const bool Skinned : {false, true}) {
        SCOPED_TRACE(Skinned ? "skinned" : "plain");
        TCountingButton F(Skinned);
        TStateButton* Button = F.Button;
        const HWND Wnd = F.Form->Handle();
        ASSERT_EQ(Button->SkinData()->Skinned(), Skinned);
        PostMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(25, 25));
        Pump();
        ASSERT_EQ(Button->CurrentState(), 2);
        SendMessageA(Wnd, WM_CANCELMODE, 0, 0);
        EXPECT_NE(Button->CurrentState(), 2);
        EXPECT_EQ(Button->State(), bsUp);
        PostMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(25, 25));
        Pump();
        EXPECT_EQ(F.Clicks, 0);
        // The next press clicks as usual.
        PostMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(25, 25));
        PostMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(25, 25));
        Pump();
        EXPECT_EQ(F.Clicks, 1);
    }
}

// With the real pointer: a press that another window's capture, a slide off the button or a
// focus change ended clicks nothing, shows unpressed and gives the hints back; the next
// click clicks at once.
TEST(kSpeedButton, APressEndedWithoutItsReleaseByTheRealPointerClicksNothing)
{
    TSecondWindow Second;
    for (const bool Skinned : {false, true}) {
        SCOPED_TRACE(Skinned ? "skinned" : "plain");
        TCountingButton F(Skinned);
        Application->SetShowHint(true);
        const POINT Press{25, 25};
        for (const TPressEnd How : AllPressEnds) {
            SCOPED_TRACE(PressEndName(How));
            ASSERT_TRUE(BringToFront(F.Form->Handle()));
            F.Clicks = 0;
            Second.PressAndEnd(How, F.Form->Handle(), Press, {150, 80});
            EXPECT_EQ(F.Clicks, 0);
            EXPECT_NE(F.Button->CurrentState(), 2);
            EXPECT_EQ(F.Button->State(), bsUp);
            EXPECT_TRUE(Application->ShowHint());
            EXPECT_FALSE(HintsHeld());
            ClickAt(F.Form->Handle(), Press);
            EXPECT_EQ(F.Clicks, 1);
        }
    }
}

// With the real pointer: a press slid off the button shows unpressed, and brought back before
// its release shows pressed again and clicks once at the release; plain and skinned alike.
TEST(kSpeedButton, APressSlidOffAndBackBeforeItsReleaseClicksOnce)
{
    for (const bool Skinned : {false, true}) {
        SCOPED_TRACE(Skinned ? "skinned" : "plain");
        TCountingButton F(Skinned);
        const HWND Wnd = F.Form->Handle();
        ASSERT_TRUE(BringToFront(Wnd));
        const POINT On{25, 25};
        MoveTo(Wnd, On);
        TakeThePointer();
        PressAt(Wnd, On);
        TakeThePointer();
        ASSERT_EQ(F.Button->CurrentState(), 2);
        const TPixels PressedLook = ScreenPixels(Wnd, TPrintArea::Client);
        MoveTo(Wnd, {150, 80});
        TakeThePointer();
        EXPECT_NE(F.Button->CurrentState(), 2);
        EXPECT_EQ(F.Button->State(), bsUp);
        MoveTo(Wnd, On);
        TakeThePointer();
        EXPECT_EQ(F.Button->CurrentState(), 2);
        EXPECT_EQ(PixelsDiffer(ScreenPixels(Wnd, TPrintArea::Client), PressedLook), "");
        ReleaseButton();
        TakeThePointer();
        Pump();
        EXPECT_EQ(F.Clicks, 1);
        EXPECT_EQ(F.Button->State(), bsUp);
        RestAway();
    }
}

// The click, the item chosen from the drop-down menu and the pointer's coming and going are
// the caller's code: any of them may free the button, which is then touched no more; plain
// and skinned.
TEST(kSpeedButton, AButtonFreedByItsClickItsMenuOrThePointerIsNotUsedAfterwards)
{
    enum TFreedBy : uint8_t { ByClick, ByChosenItem, ByEnter, ByLeave };
    const std::pair<const char*, TFreedBy> Events[] = {{"its click", ByClick},
                                                       {"the chosen item", ByChosenItem},
                                                       {"the pointer's coming", ByEnter},
                                                       {"its leaving", ByLeave}};
    for (const bool Skinned : {false, true}) {
        for (const auto& [Name, FreedBy] : Events) {
            SCOPED_TRACE(testing::Message() << Name << (Skinned ? ", skinned" : ", plain"));
            std::optional<skinlook::TSkinnedLook> Skin;
            if (Skinned)
                Skin.emplace();
            TButtonOnForm Fixture;
            TkSpeedButton* Button = Fixture.Button;
            ASSERT_EQ(Button->SkinData()->Skinned(), Skinned);
            auto* Menu = New<TPopupMenu>(Fixture.Form);
            auto* Item = New<TMenuItem>(Menu);
            Menu->Items()->Add(Item);
            Button->SetButtonStyle(tbsDropDown);
            Button->SetDropdownMenu(Menu);
            Button->OnClick = [](TObject*) {};
            SetPopupMenuTracker([&](TPopupMenu*, TPoint) { return Item; });
            const int X = FreedBy == ByChosenItem ? Button->Width() - 5 : 10;
            const LPARAM At = MAKELPARAM(Button->Left() + X, Button->Top() + 5);
            if (FreedBy == ByLeave)
                Button->Perform(CM_MOUSEENTER, 0, 0);
            {
                TFreedMemoryWatch Watch;
                switch (FreedBy) {
                case ByClick: Button->OnClick = FreeingHandler(Button); break;
                case ByChosenItem: Item->OnClick = FreeingHandler(Button); break;
                case ByEnter: Button->OnMouseEnter = FreeingHandler(Button); break;
                case ByLeave: Button->OnMouseLeave = FreeingHandler(Button); break;
                }
                if (FreedBy == ByEnter || FreedBy == ByLeave) {
                    Button->Perform(FreedBy == ByEnter ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0);
                } else {
                    PostMessageA(Fixture.Form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At);
                    PostMessageA(Fixture.Form->Handle(), WM_LBUTTONUP, 0, At);
                    Pump();
                }
            }
            SetPopupMenuTracker({});
            EXPECT_EQ(Button, nullptr);
            EXPECT_FALSE(DropDownMenuOpen);
            EXPECT_EQ(DropDownButton, nullptr);
            EXPECT_TRUE(Application->ShowHint());
        }
    }
}

namespace {
// A box that paints a red line of its own over its colour, two pixels wide at x = 40.
class TLinedBox : public TPlainBox {
    TARN_CLASS(TLinedBox, TPlainBox)
public:
    using TPlainBox::TPlainBox;

protected:
    void Paint() override
    {
        inherited::Paint();
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect({40, 0, 42, Height()});
    }
};
}  // namespace

// With visual styles the face is drawn over the picture of the parent the button stands
// on, at the button's place: the parent's colour and what it paints there.
TEST(kSpeedButton, AThemedFaceStandsOnThePictureOfItsOwnParent)
{
    TRecordingThemes Styles;
    TThemesInPlace InPlace(&Styles);
    struct TCase {
        const char* Name;
        bool OnBox;
        TColor Beside;  // at x = 4
        TColor Line;    // at x = 10, where the box paints its line under a button at 30
    };
    const TCase Cases[] = {{"on the form", false, clWhite, clWhite}, {"on a box", true, clYellow, clRed}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(200, 100);
        Form->SetColor(clWhite);
        auto* Box = Place<TLinedBox>(Form, 10, 20, 150, 60);
        Box->SetColor(clYellow);
        TWinControl* Parent = C.OnBox ? static_cast<TWinControl*>(Box) : Form;
        auto* Button = Place<TkSpeedButton>(Parent, 30, 10, 60, 24);
        Button->SetFlat(true);
        Button->SetCaption("");
        Form->Show();
        Pump();
        EXPECT_EQ(ShownAt(Button, 4, 12), C.Beside);
        EXPECT_EQ(ShownAt(Button, 10, 12), C.Line);
        Form->Free();
    }
}

// What the screen shows at a windowless control's bounds, in the screen's order.
TPixels ShownAtBounds(TControl* Control)
{
    TWinControl* Parent = Control->Parent();
    const TPixels Client = ScreenPixels(Parent->Handle(), TPrintArea::Client);
    const TRect Screen = Parent->ClientToScreenRect(Parent->ClientRect());
    const TRect Place = Parent->ClientToScreenRect(Control->BoundsRect());
    TPixels Shown{Place.Width(), Place.Height(), {}};
    for (int Y = Place.Top; Y < Place.Bottom; ++Y)
        for (int X = Place.Left; X < Place.Right; ++X)
            Shown.Bits.push_back(Client.At(X - Screen.Left, Y - Screen.Top));
    return Shown;
}

// On a mirrored form the button shows at its bounds, as it shows left to right but mirrored:
// a themed face on the picture of the box it stands on, and a skinned face.
TEST(kSpeedButton, OnAMirroredFormItShowsAtItsBoundsMirrored)
{
    struct TCase {
        const char* Name;
        std::function<TPixels(bool Mirrored)> Show;
    };
    const auto ShowMirrored = [](TForm* Form, TkSpeedButton* Button, bool Mirrored) {
        if (Mirrored)
            LayOutWindowRightToLeft(Form->Handle());
        EXPECT_TRUE(BringToFront(Form->Handle()));
        Pump();
        return ShownAtBounds(Button);
    };
    const TCase Cases[] = {
        {"themed on a lined box",
         [&](bool Mirrored) {
             TRecordingThemes Styles;
             TThemesInPlace InPlace(&Styles);
             TForm* Form = MakeForm(200, 100);
             Form->SetColor(clWhite);
             auto* Box = Place<TLinedBox>(Form, 10, 20, 150, 60);
             Box->SetColor(clYellow);
             auto* Button = Place<TkSpeedButton>(Box, 30, 10, 60, 24);
             Button->SetFlat(true);
             Button->SetCaption("");
             Form->Show();
             const TPixels Shown = ShowMirrored(Form, Button, Mirrored);
             Form->Free();
             return Shown;
         }},
        {"skinned",
         [&](bool Mirrored) {
             TSkinnedButton F;
             F.Button->SetAnimatEvents({});
             return ShowMirrored(F.Fixture.Form, F.Button, Mirrored);
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TPixels LeftToRight = C.Show(false);
        const TPixels RightToLeft = C.Show(true);
        EXPECT_EQ(PixelsDiffer(RightToLeft, MirrorImage(LeftToRight)), "");
    }
}

// With visual styles a pressed flat button writes its caption in the highlight text
// colour, pressed for good in a group or held by the mouse.
TEST(kSpeedButton, APressedFlatThemedButtonWritesItsCaptionInHighlightText)
{
    for (const bool InGroup : {true, false}) {
        SCOPED_TRACE(InGroup ? "down in a group" : "held press");
        TRecordingThemes Styles;
        TThemesInPlace InPlace(&Styles);
        TButtonOnForm Fixture;
        TkSpeedButton* Button = Fixture.Button;
        Button->SetFlat(true);
        Button->SetCaption("WWWW");
        if (InGroup) {
            Button->SetGroupIndex(1);
            Button->SetAllowAllUp(true);
            Button->SetDown(true);
        } else {
            Fixture.Press(WM_LBUTTONDOWN, 5, 5);
        }
        ASSERT_TRUE(Button->State() == bsDown || Button->State() == bsExclusive);
        TBitmapPtr Picture(New<TBitmap>());
        Picture->SetPixelFormat(pf24bit);
        Picture->SetSize(Button->Width(), Button->Height());
        Button->PaintTo(Picture->Canvas()->Handle(), 0, 0);
        const TRect Face{0, 0, Button->Width(), Button->Height()};
        EXPECT_GT(CountColor(Picture.get(), Face, ColorToRGB(clHighlightText)), 10);
        EXPECT_EQ(CountColor(Picture.get(), Face, ColorToRGB(Button->Font()->Color())), 0);
        if (!InGroup)
            Fixture.Release(WM_LBUTTONUP, 5, 5);
    }
}

// Every print of the skinned button, through the holder it stands in, and its own PaintTo
// give what the screen shows: still, with a caption, hot, pressed, down, disabled, right to
// left, on a mirrored form, while a fade runs, drawn on its image by a handler, and under the
// real pointer, resting or held.
TEST(kSpeedButton, EveryPrintShowsWhatTheScreenShowsInEachState)
{
    struct TCase {
        const char* Name;
        std::function<void(TSkinnedButton&)> Enter;
    };
    const TCase Cases[] = {
        {"still", [](TSkinnedButton&) {}},
        {"with a caption", [](TSkinnedButton& B) { B.Button->SetCaption("Scan"); }},
        {"hot", [](TSkinnedButton& B) { B.Button->Perform(CM_MOUSEENTER, 0, 0); }},
        {"pressed",
         [](TSkinnedButton& B) {
             PostMessageA(B.Button->Parent()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
             Pump();
         }},
        {"down",
         [](TSkinnedButton& B) {
             B.Button->SetGroupIndex(1);
             B.Button->SetDown(true);
         }},
        {"disabled",
         [](TSkinnedButton& B) {
             B.Button->SetCaption("Scan");
             B.Button->SetEnabled(false);
         }},
        {"right to left",
         [](TSkinnedButton& B) {
             B.Button->SetCaption("Scan");
             B.Button->SetBiDiMode(bdRightToLeft);
         }},
        {"on a mirrored form",
         [](TSkinnedButton& B) {
             B.Button->SetCaption("Scan");
             skinprint::LayOutRightToLeft(B.Button->Parent());
         }},
        {"during a fade",
         [](TSkinnedButton& B) {
             B.Button->SetAnimatEvents({aeMouseEnter});
             B.Button->Perform(CM_MOUSEENTER, 0, 0);
             ASSERT_NE(B.Button->AnimTimer(), nullptr);
             B.Button->AnimTimer()->Timer();
         }},
        {"during a fade on a mirrored form",
         [](TSkinnedButton& B) {
             B.Button->SetCaption("Scan");
             skinprint::LayOutRightToLeft(B.Button->Parent());
             Pump();
             B.Button->SetAnimatEvents({aeMouseEnter});
             B.Button->Perform(CM_MOUSEENTER, 0, 0);
             ASSERT_NE(B.Button->AnimTimer(), nullptr);
             B.Button->AnimTimer()->Timer();
         }},
        {"drawn on its image by a handler",
         [](TSkinnedButton& B) {
             B.Button->OnPaint = [](TObject*, TBitmap* Bmp) {
                 Bmp->Canvas()->Brush()->SetColor(clRed);
                 Bmp->Canvas()->FillRect(Rect(3, 3, 12, 12));
             };
             B.Button->Invalidate();
         }},
        {"hot under the pointer",
         [](TSkinnedButton& B) {
             BringToFront(B.Button->Parent()->Handle());
             RestOn(B.Button, {5, 5});
         }},
        {"held down by the pointer",
         [](TSkinnedButton& B) {
             BringToFront(B.Button->Parent()->Handle());
             PressAt(B.Button->Parent()->Handle(), {5, 5});
             Pump();
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSkinnedButton F;
        F.Button->SetAnimatEvents({});
        skinprint::PutInHolder(F.Button);
        Pump();
        ASSERT_TRUE(F.Button->SkinData()->Skinned());
        C.Enter(F);
        Pump();
        EXPECT_EQ(skinprint::WindowlessPrintsDifferFromScreen(F.Button) +
                      skinprint::PrintsThroughOthersDiffer(F.Button->Parent()),
                  "");
        if (F.Button->AnimTimer())
            F.Button->AnimTimer()->Timer();
        if (GetKeyState(VK_LBUTTON) < 0)
            ReleaseButton();
        RestAway();
    }
}

// On a mirrored form the button shows the mirror image of its left-to-right look, its
// caption at the mirror place and reading as it does there, skinned or plain, however the
// caption is aligned; a caption wider than the button shows the same part of it there, each
// line of a caption of several lines alike, blanks at a line's end showing nothing there.
TEST(kSpeedButton, OnAMirroredFormItsCaptionReadsLeftToRightAtTheMirrorPlace)
{
    constexpr TColor Letters = RGB(150, 0, 150);
    // Its last letter's ink stays off the caption's right edge, which cuts a column off an
    // "n" written against it.
    const std::string Fits = "Scan.";
    // One word, which no line break makes fit.
    const std::string Wider = "Multicastannouncements.";
    // Lines of two widths, and a first line wider than the button.
    const std::string Lines = "Scan\r\nMulticast.";
    const std::string WiderFirst = Wider + " " + Fits;
    const std::string BlanksAfter = Fits + "   ";
    struct TCase {
        const char* Name;
        bool Skinned;
        TAlignment TextAlignment;
        std::string Caption;
        int Height = 30;
    };
    const TCase Cases[] = {{"plain", false, taCenter, Fits},
                           {"skinned", true, taCenter, Fits},
                           {"skinned, caption at the left", true, taLeftJustify, Fits},
                           {"skinned, caption at the right", true, taRightJustify, Fits},
                           {"skinned, wider caption at the left", true, taLeftJustify, Wider},
                           {"skinned, wider caption at the right", true, taRightJustify, Wider},
                           {"skinned, several lines at the left", true, taLeftJustify, Lines, 45},
                           {"skinned, several lines at the right", true, taRightJustify, Lines, 45},
                           {"skinned, several lines centred", true, taCenter, Lines, 45},
                           {"skinned, a wider first line at the left", true, taLeftJustify, WiderFirst, 45},
                           {"skinned, a wider first line at the right", true, taRightJustify, WiderFirst, 45},
                           {"skinned, blanks after the caption at the left", true, taLeftJustify, BlanksAfter},
                           {"skinned, blanks after the caption, centred", true, taCenter, BlanksAfter}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPixels Shown[2];
        for (int Rtl = 0; Rtl < 2; ++Rtl) {
            TSkinnedButton F;
            if (const int Section = F.Skin.Manager->GetSkinIndex("LOOKBUTTON"); Section >= 0)
                for (TColor& Colour : F.Skin.Manager->Sections()[size_t(Section)].FontColor)
                    Colour = Letters;
            if (!C.Skinned)
                F.Skin.Remove();
            ASSERT_EQ(F.Button->SkinData()->Skinned(), C.Skinned);
            F.Button->SetAnimatEvents({});
            F.Button->Font()->SetColor(Letters);
            F.Button->SetBounds(20, 20, 100, C.Height);
            F.Button->SetCaption(C.Caption);
            F.Button->SetTextAlignment(C.TextAlignment);
            TWinControl* Holder = skinprint::PutInHolder(F.Button);
            if (Rtl)
                skinprint::LayOutRightToLeft(Holder);
            Pump();
            Shown[Rtl] = ScreenPixels(Holder->Handle(), TPrintArea::Window);
            if (Rtl) {
                EXPECT_EQ(MirroredLinesDiffer(Shown[0], Shown[1], Letters, F.Button->Font()->Handle()), "");
            }
        }
    }
}

// A change made while a fade runs (its frames blend towards the image it began with) shows
// once the fade ends, and so does the look of a fade the pointer's leaving turned back, of a
// button hidden meanwhile and shown again, or one whose skin went.
TEST(kSpeedButton, AFadeEndsOnTheLookTheButtonHasThen)
{
    struct TCase {
        const char* Name;
        std::function<void(TSkinnedButton&)> During;
    };
    const TCase Cases[] = {
        {"caption", [](TSkinnedButton& F) { F.Button->SetCaption("Send"); }},
        {"spacing", [](TSkinnedButton& F) { F.Button->SetSpacing(10); }},
        {"glyph count", [](TSkinnedButton& F) { F.Button->SetNumGlyphs(2); }},
        {"turned back", [](TSkinnedButton& F) { F.Button->Perform(CM_MOUSELEAVE, 0, 0); }},
        {"hidden", [](TSkinnedButton& F) { F.Button->Hide(); }},
        {"skin removed", [](TSkinnedButton& F) { F.Skin.Remove(); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSkinnedButton F;
        F.Button->SetBounds(20, 20, 90, 30);
        F.Button->SetCaption("Scan");
        TBitmapPtr Glyph(New<TBitmap>());
        Glyph->SetPixelFormat(pf24bit);
        Glyph->SetSize(32, 16);
        Glyph->Canvas()->Brush()->SetColor(clNavy);
        Glyph->Canvas()->FillRect({0, 0, 32, 16});
        F.Button->Glyph()->Assign(Glyph.get());
        F.Button->SetAnimatEvents({aeMouseEnter, aeMouseLeave});
        ASSERT_TRUE(BringToFront(F.Fixture.Form->Handle()));
        PumpWhatWaits();
        F.Button->Perform(CM_MOUSEENTER, 0, 0);
        ASSERT_NE(F.Button->AnimTimer(), nullptr);
        C.During(F);
        EXPECT_TRUE(IdleUntil([&F] { return F.Button->AnimTimer() == nullptr; }));
        F.Button->Show();
        PumpWhatWaits();
        EXPECT_TRUE(ShowsItsCurrentLook(F.Button));
    }
}

// A themed face is drawn in a theme of its own: the window the button stands on keeps its
// theme (none here), or a system control standing there would draw itself in the button's
// class from then on.
TEST(kSpeedButton, AThemedFaceLeavesTheThemeOfTheWindowItStandsOnAlone)
{
    TVersionSixControls VersionSix;
    ASSERT_TRUE(VersionSix.InUse());
    for (const bool Flat : {true, false}) {
        SCOPED_TRACE(Flat ? "flat" : "raised");
        TForm* Form = MakeForm(200, 100);
        auto* Box = Place<TPanel>(Form, 0, 0, 200, 40);
        auto* Button = Place<TkSpeedButton>(Box, 30, 8, 60, 24);
        Button->SetFlat(Flat);
        Button->SetCaption("Scan");
        Form->Show();
        Pump();
        EXPECT_EQ(GetWindowTheme(Box->Handle()), nullptr);
        Form->Free();
    }
}

// A frame of a fade repaints the button, whose paint handler (the caller's code) runs when the
// look has to be made again, as after a change of height (the frames, as wide as the button,
// go on showing meanwhile); a handler that frees the button then frees the fade's timer with
// it, which is touched no more.
TEST(kSpeedButton, AButtonFreedByItsPaintHandlerDuringAFadeIsNotUsedAfterwards)
{
    TSkinnedButton F;
    TkSpeedButton* Button = F.Button;
    Button->SetCaption("Scan");
    Button->SetAnimatEvents({aeMouseEnter});
    PumpWhatWaits();
    Button->Perform(CM_MOUSEENTER, 0, 0);
    ASSERT_NE(Button->AnimTimer(), nullptr);
    Button->SetBounds(Button->Left(), Button->Top(), Button->Width(), Button->Height() + 6);
    PumpWhatWaits();
    ASSERT_NE(Button->AnimTimer(), nullptr);
    {
        TFreedMemoryWatch Watch;
        Button->OnPaint = FreeingHandler(Button);
        EXPECT_TRUE(IdleUntil([&Button] { return Button == nullptr; }));
        PumpWhatWaits();
    }
}

// A button disabled and enabled again while the real pointer rests on it shows its hot
// look again, as the pointer never left it; plain and skinned.
TEST(kSpeedButton, EnabledAgainUnderTheRestingPointerItShowsItsHotLook)
{
    for (const bool Skinned : {false, true}) {
        SCOPED_TRACE(Skinned ? "skinned" : "plain");
        RestAway();
        TCountingButton F(Skinned);
        TStateButton* Button = F.Button;
        ASSERT_EQ(Button->SkinData()->Skinned(), Skinned);
        ASSERT_TRUE(BringToFront(F.Form->Handle()));
        const auto Settled = [Button] {
            EXPECT_TRUE(IdleUntil([Button] { return Button->AnimTimer() == nullptr; }));
            PumpWhatWaits();
        };
        RestOn(Button, {10, 10});
        Settled();
        ASSERT_EQ(Button->CurrentState(), 1);
        Button->SetEnabled(false);
        TakeThePointer();
        Button->SetEnabled(true);
        TakeThePointer();
        Settled();
        EXPECT_EQ(Button->CurrentState(), 1);
        EXPECT_TRUE(ShowsItsCurrentLook(Button));
        // Its leave is heard as usual.
        RestBeside(Button);
        Settled();
        EXPECT_EQ(Button->CurrentState(), 0);
        EXPECT_TRUE(ShowsItsCurrentLook(Button));
    }
}

// A see-through button directly on a skinned form shows the form's shaded client beneath it,
// on a left-to-right form and on a mirrored one, whose picture is kept left to right.
TEST(kSpeedButton, ASeeThroughButtonOnASkinnedFormShowsTheFormsShadeBeneathItInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "mirrored" : "left to right");
        skinlook::TSkinnedLook Skin;
        Skin.SetSections("[FORM]\nCOLOR=3355443\nHOTCOLOR=3355443\nGRADIENTPERCENT=100\n"
                         "GRADIENTDATA=255;16711680;100;1;0\nHOTGRADIENTPERCENT=100\n"
                         "HOTGRADIENTDATA=255;16711680;100;1;0\n"
                         "[CLEARBUTTON]\nTRANSPARENCY=100\nHOTTRANSPARENCY=100\nCOLOR=0\n");
        TForm* Form = MakeForm(300, 160);
        New<TkSkinProvider>(Form);
        auto* Button = Place<TkSpeedButton>(Form, 20, 30, 120, 50);
        Button->SkinData()->SetSkinSection("CLEARBUTTON");
        Button->SetCaption("");
        Button->SetFlat(true);
        Button->SetAnimatEvents({});
        Form->Show();
        Pump();
        ASSERT_TRUE(Button->SkinData()->Skinned());
        if (Mirrored)
            LayOutWindowRightToLeft(Form->Handle());
        Pump();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        const TPixels With = ScreenPixels(Form->Handle(), TPrintArea::Window);
        Button->SetVisible(false);
        Pump();
        const TPixels Beneath = ScreenPixels(Form->Handle(), TPrintArea::Window);
        // Wholly see-through, the button leaves the form as it is without it.
        EXPECT_EQ(PixelsDiffer(With, Beneath), "");
        Form->Free();
    }
}

// An action's later changes reach a button linked to it as its first did: the button takes
// the action's new image, and a new caption it keeps hidden while ShowCaption is off; what
// the button was given of its own stays. The screen shows each step as a button made so.
TEST(kSpeedButton, ALinkedActionsLaterImageAndCaptionReachTheButton)
{
    struct TStep {
        const char* Name;
        std::function<void(TAction*, TkSpeedButton*)> Make;
        int Image;
        const char* Caption;
    };
    const TStep Steps[] = {
        {"linked", [](TAction*, TkSpeedButton*) {}, 1, "Run"},
        {"the action's image changed", [](TAction* A, TkSpeedButton*) { A->SetImageIndex(2); }, 2, "Run"},
        {"the caption hidden", [](TAction*, TkSpeedButton* B) { B->SetShowCaption(false); }, 2, ""},
        {"the action's caption changed meanwhile", [](TAction* A, TkSpeedButton*) { A->SetCaption("Stop"); }, 2, ""},
        {"the caption shown again", [](TAction*, TkSpeedButton* B) { B->SetShowCaption(true); }, 2, "Stop"},
        {"the action's caption changed", [](TAction* A, TkSpeedButton*) { A->SetCaption("Go"); }, 2, "Go"},
        {"an image of the button's own, then the action's changed",
         [](TAction* A, TkSpeedButton* B) {
             B->SetImageIndex(0);
             A->SetImageIndex(1);
         },
         0, "Go"},
    };
    TRecordingThemes NoStyles;
    NoStyles.Active = false;
    TThemesInPlace Themes{&NoStyles};
    skinlook::TSkinnedLook Skin;
    TForm* Form = MakeForm(240, 100);
    auto* Images = New<TImageList>(Form);
    Images->SetSize(16, 16);
    for (const TColor Colour : {clRed, clLime, clBlue}) {
        TBitmapPtr Cell(New<TBitmap>());
        Cell->SetPixelFormat(pf24bit);
        Cell->SetSize(16, 16);
        Cell->Canvas()->Brush()->SetColor(Colour);
        Cell->Canvas()->FillRect({0, 0, 16, 16});
        Images->Add(Cell.get(), nullptr);
    }
    const auto PlaceButton = [&](int Top) {
        auto* Button = Place<TkSpeedButton>(Form, 20, Top, 90, 30);
        Button->SkinData()->SetSkinSection("LOOKBUTTON");
        Button->SetFlat(false);
        Button->SetAnimatEvents({});
        Button->Font()->SetColor(clBlack);
        return Button;
    };
    TkSpeedButton* Button = PlaceButton(10);
    auto* List = New<TActionList>(Form);
    List->SetImages(Images);
    auto* Action = New<TAction>(Form);
    Action->SetActionList(List);
    Action->SetCaption("Run");
    Action->SetImageIndex(1);
    Button->SetAction(Action);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    Pump();
    ASSERT_TRUE(Button->SkinData()->Skinned());
    for (const TStep& S : Steps) {
        SCOPED_TRACE(S.Name);
        S.Make(Action, Button);
        Pump();
        EXPECT_EQ(Button->Images(), Images);
        EXPECT_EQ(Button->ImageIndex(), S.Image);
        EXPECT_EQ(Button->Caption(), S.Caption);
        TkSpeedButton* Made = PlaceButton(50);
        Made->SetImages(Images);
        Made->SetImageIndex(S.Image);
        Made->SetCaption(S.Caption);
        Pump();
        EXPECT_TRUE(ShownImage(Button) == ShownImage(Made));
        Made->Free();
    }
    Form->Free();
}

// The glow of a hot button stands around it where the screen shows it, on a mirrored form
// too, cut where the button leaves the form's client; a press and the pointer's leave put it
// out, whether the look fades or not.
TEST(kSpeedButton, TheGlowStandsAroundTheHotButtonInEitherLayoutAndGoesWithAPressOrTheLeave)
{
    struct TCase {
        const char* Name;
        bool Rtl;
        int Left;
        bool Fades;
    };
    const TCase Cases[] = {
        {"left to right", false, 20, false},
        {"left to right, fading", false, 20, true},
        {"left to right, past the client's end", false, 160, false},
        {"mirrored", true, 20, false},
        {"mirrored, fading", true, 20, true},
        {"mirrored, past the client's end", true, 160, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSkinnedButton F;
        TkSpeedButton* Button = F.Button;
        TForm* Form = F.Fixture.Form;
        TkSkinManager* Manager = F.Skin.Manager;
        Button->SetLeft(C.Left);
        if (C.Rtl)
            skinprint::LayOutRightToLeft(Form);
        Pump();
        const skinlook::TGlowsShown Glows;
        TkCommonData* Data = Button->SkinData();
        ASSERT_TRUE(Data->Skinned());
        skinlook::GiveSectionAGlow(Manager, Data->SkinIndex);
        TkGeneralData& Section = Manager->Sections()[size_t(Data->SkinIndex)];
        Section.FadingEnabled = C.Fades;
        Section.FadingIterations = 3;
        Button->SetAnimatEvents(C.Fades ? TskAnimatEvents{aeMouseEnter, aeMouseLeave, aeMouseDown, aeMouseUp}
                                        : TskAnimatEvents{});
        // The button's place on the screen, counted from the client's right edge when mirrored.
        RECT Client{};
        GetClientRect(Form->Handle(), &Client);
        MapWindowPoints(Form->Handle(), nullptr, reinterpret_cast<POINT*>(&Client), 2);
        const int ClientLeft = std::min(Client.left, Client.right);
        const int ClientRight = std::max(Client.left, Client.right);
        const int Left = C.Rtl ? ClientRight - C.Left - Button->Width() : ClientLeft + C.Left;
        const int Top = std::min(Client.top, Client.bottom) + Button->Top();
        // The glow image's margins (10) less the section's (2), cut at the client's edge.
        const RECT Expected{std::max(Left - 8, Left < ClientLeft ? ClientLeft : Left - 8), Top - 8,
                            std::min(Left + Button->Width() + 8,
                                     Left + Button->Width() > ClientRight ? ClientRight : Left + Button->Width() + 8),
                            Top + Button->Height() + 8};
        ASSERT_TRUE(BringToFront(Form->Handle()));
        RestOn(Button, {10, 10});
        ASSERT_GE(Data->GlowIndex, 0) << "hot";
        skinlook::ExpectGlowAt(Data->GlowIndex, Expected);
        EXPECT_TRUE(IsWindowVisible(GlowList()[size_t(Data->GlowIndex)]->Wnd->Handle()));
        // A press on the button puts the glow out; the release over it brings it back.
        PressAt(Form->Handle(), {C.Left + 10, Button->Top() + 10});
        TakeThePointer();
        EXPECT_EQ(Data->GlowIndex, -1) << "pressed";
        ReleaseButton();
        TakeThePointer();
        EXPECT_GE(Data->GlowIndex, 0) << "released over it";
        RestAway();
        EXPECT_EQ(Data->GlowIndex, -1) << "left";
        while (Button->AnimTimer())
            Button->AnimTimer()->Timer();
    }
}

// A Down button whose group was taken away (GroupIndex 0 keeps Down as it was) looks down
// again once it is enabled again, as before it was disabled.
TEST(kSpeedButton, ADownButtonWithoutItsGroupLooksDownAgainWhenEnabledAgain)
{
    TButtonOnForm Fixture;
    auto Picture = [](TkSpeedButton* Button) {
        TBitmapPtr Image(New<TBitmap>());
        Image->SetPixelFormat(pf24bit);
        Image->SetSize(Button->Width(), Button->Height());
        Button->PaintTo(Image->Canvas()->Handle(), 0, 0);
        std::vector<TColor> Pixels;
        for (int Y = 0; Y < Image->Height(); ++Y)
            for (int X = 0; X < Image->Width(); ++X)
                Pixels.push_back(Image->Canvas()->Pixels(X, Y));
        return Pixels;
    };
    TkSpeedButton* Up = Place<TkSpeedButton>(Fixture.Form, 100, 20, 60, 24);
    TkSpeedButton* Button = Fixture.Button;
    Button->SetGroupIndex(1);
    Button->SetDown(true);
    Button->SetGroupIndex(0);
    ASSERT_TRUE(Button->Down());
    const std::vector<TColor> Before = Picture(Button);
    ASSERT_NE(Before, Picture(Up));
    Button->SetEnabled(false);
    Button->SetEnabled(true);
    EXPECT_EQ(Picture(Button), Before);
}

namespace {
// The control the tables below change, made on a shown form.
TControl* MakeSpeedButtonForChanges(TWinControl* Form)
{
    auto* Button = Place<TkSpeedButton>(Form, 20, 20, 110, 40);
    Button->SetAnimatEvents({});
    Button->SetCaption("Press");
    return Button;
}
}  // namespace

// A speed button changed while shown looks as one made so.
TEST(kSpeedButton, AChangeWhileShownLooksAsTheButtonMadeSo)
{
    using TCase = TShownChangeRow<TkSpeedButton, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"a caption with an accelerator", [](TkSpeedButton* B, skinlook::TSkinnedLook&) { B->SetCaption("&Go on"); }},
        {"a bold font", [](TkSpeedButton* B, skinlook::TSkinnedLook&) { B->Font()->SetStyle({fsBold}); }},
        {"disabled", [](TkSpeedButton* B, skinlook::TSkinnedLook&) { B->SetEnabled(false); }},
        {"disabled, then drawn otherwise",
         [](TkSpeedButton* B, skinlook::TSkinnedLook&) {
             B->SetEnabled(false);
             PumpWhatWaits();
             B->SetDisabledKind({dkGrayed});
         }},
        {"down",
         [](TkSpeedButton* B, skinlook::TSkinnedLook&) {
             B->SetGroupIndex(1);
             B->SetDown(true);
         }},
        {"a glyph",
         [](TkSpeedButton* B, skinlook::TSkinnedLook&) {
             TBitmapPtr Red(CreateBmp24(16, 16));
             FillDC(Red->Canvas()->Handle(), Rect(0, 0, 16, 16), clRed);
             B->SetGlyph(Red.get());
         }},
        {"greyed", [](TkSpeedButton* B, skinlook::TSkinnedLook&) { B->SetGrayed(true); }},
        {"blended", [](TkSpeedButton* B, skinlook::TSkinnedLook&) { B->SetBlend(50); }},
        {"no caption shown", [](TkSpeedButton* B, skinlook::TSkinnedLook&) { B->SetShowCaption(false); }},
        {"the text offset", [](TkSpeedButton* B, skinlook::TSkinnedLook&) { B->SetTextOffset(4); }},
        {"left aligned", [](TkSpeedButton* B, skinlook::TSkinnedLook&) { B->SetAlignment(taLeftJustify); }},
        {"the glyph above", [](TkSpeedButton* B, skinlook::TSkinnedLook&) { B->SetLayout(TButtonLayout::blGlyphTop); }},
        {"a margin", [](TkSpeedButton* B, skinlook::TSkinnedLook&) { B->SetMargin(3); }},
        {"a drop-down part", [](TkSpeedButton* B, skinlook::TSkinnedLook&) { B->SetButtonStyle(tbsDropDown); }},
        {"reflected", [](TkSpeedButton* B, skinlook::TSkinnedLook&) { B->SetReflected(true); }},
        {"right to left", [](TkSpeedButton* B, skinlook::TSkinnedLook&) { B->SetBiDiMode(bdRightToLeft); }},
        {"a font of its parent's", [](TkSpeedButton* B, skinlook::TSkinnedLook&) { B->Parent()->Font()->SetSize(12); }},
        {"another section",
         [](TkSpeedButton* B, skinlook::TSkinnedLook&) { B->SkinData()->SetSkinSection("LOOKBUTTON"); }},
        {"the parent's font", [](TkSpeedButton* C, skinlook::TSkinnedLook&) { C->Parent()->Font()->SetSize(12); }},
        {"the parent's colour", [](TkSpeedButton* C, skinlook::TSkinnedLook&) { C->Parent()->SetColor(clTeal); }},
        {"images",
         [](TkSpeedButton* C, skinlook::TSkinnedLook&) {
             C->SetImages(ColouredImages(C, 16, 16, {clRed, clBlue}));
             C->SetImageIndex(1);
         }},
        {"its images' list freed",
         [](TkSpeedButton* C, skinlook::TSkinnedLook&) {
             TImageList* Images = ColouredImages(C, 16, 16, {clRed, clBlue});
             C->SetImages(Images);
             C->SetImageIndex(1);
             PumpWhatWaits();
             FreeLinkedWhileShown(Images);
         }},
        {"hidden, then shown again",
         [](TkSpeedButton* C, skinlook::TSkinnedLook&) {
             C->SetVisible(false);
             PumpWhatWaits();
             C->SetVisible(true);
         }},
        {"the skin removed", [](TkSpeedButton*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeLooksMadeSo(Cases, MakeSpeedButtonForChanges);
}

// A speed button shown while a colour of the system changes looks as one made after the change.
TEST(kSpeedButton, ASystemColourChangedWhileShownLooksAsTheButtonMadeAfter)
{
    ExpectEachSysColourChangeLooksMadeSo<skinlook::TSkinnedLook>(MakeSpeedButtonForChanges);
}

// A hot speed button changed while shown, the pointer resting on it, looks as one made so under the
// pointer.
TEST(kSpeedButton, AChangeWhileHotLooksAsTheButtonMadeSo)
{
    using TCase = THotChangeRow<TkSpeedButton>;
    const TCase Cases[] = {
        {"disabled", [](TkSpeedButton* C) { C->SetEnabled(false); }},
        {"captioned anew", [](TkSpeedButton* C) { C->SetCaption("&Go on"); }},
        {"a bold font", [](TkSpeedButton* C) { C->Font()->SetStyle({fsBold}); }},
        {"another section", [](TkSpeedButton* C) { C->SkinData()->SetSkinSection("LOOKBUTTON"); }},
        {"greyed", [](TkSpeedButton* C) { C->SetGrayed(true); }},
    };
    ExpectEachChangeWhileHotLooksMadeSo<skinlook::TSkinnedLook>(Cases, {30, 15}, MakeSpeedButtonForChanges,
                                                                [](skinlook::TSkinnedLook& Skin) {
                                                                    Skin.SetSections(skinprint::ScrollBarSections());
                                                                });
}

// With the real pointer, plain and skinned: a handler run at the press (OnMouseDown, or the
// item chosen from a drop-down button's menu) that disables or hides the button ends the
// press. The release clicks nothing, the hints come back, the mouse is free, the button back
// again looks as before the press, and the form's next click reaches another button.
TEST(kSpeedButton, APressWhoseHandlerDisablesOrHidesTheButtonClicksNothing)
{
    for (const bool Skinned : {false, true}) {
        for (const bool DropDown : {false, true}) {
            for (const bool Hides : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << (Skinned ? "skinned" : "plain") << (DropDown ? ", a drop-down item" : ", OnMouseDown")
                             << (Hides ? ", hidden" : ", disabled"));
                RestAway();
                TCountingButton F(Skinned);
                TStateButton* Button = F.Button;
                ASSERT_EQ(Button->SkinData()->Skinned(), Skinned);
                TNextButton Next(F.Form, 110, 60);
                const auto Cut = [Button, Hides] { DisableOrHide(Button, Hides); };
                auto* Menu = New<TPopupMenu>(F.Form);
                auto* Item = New<TMenuItem>(Menu);
                Menu->Items()->Add(Item);
                if (DropDown) {
                    Button->SetButtonStyle(tbsDropDown);
                    Button->SetDropdownMenu(Menu);
                    Item->OnClick = [Cut](TObject*) { Cut(); };
                } else {
                    Button->OnMouseDown = [Cut](TObject*, TMouseButton, TShiftState, int, int) { Cut(); };
                }
                SetPopupMenuTracker([Item](TPopupMenu*, TPoint) { return Item; });
                Pump();
                const std::vector<uint32_t> Before = ShownImage(Button);
                const HWND Wnd = F.Form->Handle();
                const int X = DropDown ? Button->Width() - 5 : 10;
                ASSERT_TRUE(BringToFront(Wnd));
                PressAt(Wnd, {Button->Left() + X, Button->Top() + 10});
                ASSERT_TRUE(Hides ? !Button->Visible() : !Button->Enabled());
                EXPECT_NE(Button->CurrentState(), 2) << "held";
                ReleaseButton();
                TakeThePointer();
                SetPopupMenuTracker({});
                EXPECT_EQ(F.Clicks, 0);
                EXPECT_NE(Button->State(), bsDown);
                EXPECT_EQ(GetCapture(), nullptr);
                EXPECT_FALSE(Button->MenuShowing());
                EXPECT_FALSE(DropDownMenuOpen);
                EXPECT_EQ(DropDownButton, nullptr);
                EXPECT_FALSE(HintsHeld());
                EXPECT_TRUE(Application->ShowHint());
                Button->OnMouseDown = nullptr;
                BackAgainWithThePointerAway(Button);
                EXPECT_TRUE(IdleUntil([Button] { return Button->AnimTimer() == nullptr; }));
                PumpWhatWaits();
                EXPECT_EQ(Button->CurrentState(), 0);
                EXPECT_EQ(ShownImage(Button), Before);
                EXPECT_TRUE(Next.ClickedByThePointer());
            }
        }
    }
}
