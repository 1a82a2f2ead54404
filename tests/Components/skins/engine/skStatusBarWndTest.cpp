/*
 * Tests the status bar subclass TskStatusBarWnd on real common-control status bars, reading the
 * printed pixels for the skin's colours. TStatusSkin sets up an active STATUSBAR section, a
 * DIVIDER section and a divider border mask, each in one of the distinct colours declared above,
 * so a pixel's colour tells which part of the skin painted it. TSystemStatusBar makes a system bar
 * on a form and prints its client area through WM_PRINT. Other tests place toolkit TStatusBar
 * controls, whose skin data comes from ControlSkinData. Every test frees the subclass before the
 * bar, its data and its form go.
 */
#include "Components/skins/engine/skStatusBarWnd.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "platform/stdctrls/StatusBar.h"
#include "tests/Components/skins/SubclassPrintStates.h"
#include "tests/Components/skins/SubclassTestWindows.h"

using subclasstest::TActiveSkin;

namespace {
// The three colours differ from each other and from the system colours, so a pixel test cannot
// take one for another.
constexpr TColor BarColor = RGB(210, 200, 150);
constexpr TColor DividerColor = RGB(20, 40, 160);
constexpr TColor TextColor = RGB(250, 0, 120);

struct TStatusSkin : TActiveSkin {
    TStatusSkin() : TActiveSkin("STATUSBAR")
    {
        Section().Color = BarColor;
        // The first font colour is the one the text tests count in the printed bar.
        Section().FontColor[0] = TextColor;
        TkGeneralData Divider;
        Divider.ClassName = "DIVIDER";
        Divider.Color = DividerColor;
        Manager->Sections().push_back(Divider);
        TkMaskData Mask;
        Mask.Bmp = CreateBmp24(12, 8);
        // The whole mask bitmap is filled with DividerColor, so any part of it the subclass draws
        // shows that colour.
        FillDC(Mask.Bmp->Canvas()->Handle(), Rect(0, 0, 12, 8), DividerColor);
        Mask.ClassName = "DIVIDER";
        Mask.PropertyName = "BORDERSMASK";
        Mask.R = Rect(0, 0, 12, 4);
        Mask.ImageCount = 3;
        Mask.Manager = Manager;
        Manager->Images().push_back(Mask);
        // The indexes are rebuilt once the DIVIDER section and its mask are in, so the manager
        // finds them.
        Manager->UpdateCommonIndexes();
    }
};

struct TSystemStatusBar {
    TSystemStatusBar()
    {
        // The status bar class is registered before CreateWindowExA names it.
        INITCOMMONCONTROLSEX Classes{sizeof(Classes), ICC_BAR_CLASSES};
        InitCommonControlsEx(&Classes);
        Form = MakeForm(300, 100);
        Form->HandleNeeded();
        // The bar is made with zero size; a status bar places and sizes itself along the bottom of
        // its parent.
        Handle = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Form->Handle(), nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    }
    ~TSystemStatusBar()
    {
        DestroyWindow(Handle);
        Form->Free();
    }
    // The bar's client as the subclass prints it, in a bitmap of the bar's size.
    std::unique_ptr<TBitmap, TObjectDeleter> Printed() const
    {
        RECT W{};
        GetWindowRect(Handle, &W);
        // The bitmap takes the bar's window size from GetWindowRect, so every client pixel fits.
        std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(W.right - W.left, W.bottom - W.top));
        // Only PRF_CLIENT is asked for, so only the client area is printed into the bitmap.
        SendMessageA(Handle, WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), PRF_CLIENT);
        return Look;
    }
    TForm* Form;
    HWND Handle;
};
}

TEST(StatusBarSubclass, EveryPartButTheLastEndsWithADivider)
{
    TStatusSkin Skin;
    TSystemStatusBar Bar;
    // An edge of -1 makes the last part reach the bar's right end, giving parts 0 to 80, 80 to 160
    // and 160 to the end.
    const int Edges[] = {80, 160, -1};
    SendMessageA(Bar.Handle, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(Edges));
    auto* Sub = New<TskStatusBarWnd>(Bar.Handle, false, "STATUSBAR", Skin.Manager, nullptr);
    const auto Look = Bar.Printed();
    // Pixels are sampled along the bar's middle row, away from any border.
    const int Middle = Look->Height() / 2;
    for (int Part = 0; Part < 3; ++Part) {
        SCOPED_TRACE(Part);
        RECT R{};
        SendMessageA(Bar.Handle, SB_GETRECT, static_cast<WPARAM>(Part), reinterpret_cast<LPARAM>(&R));
        // The part is painted one pixel inside its rectangle; its divider ends there.
        EXPECT_EQ(Look->Canvas()->Pixels(R.right - 2, Middle) == DividerColor, Part < 2);
        // Six pixels into each part lies past the part's left edge, so it must show the section's
        // BarColor.
        EXPECT_EQ(Look->Canvas()->Pixels(R.left + 6, Middle), BarColor);
    }
    Sub->Free();
}

TEST(StatusBarSubclass, ASimpleBarsTextIsReadWholeWhateverItsLength)
{
    TStatusSkin Skin;
    TSystemStatusBar Bar;
    auto* Sub = New<TskStatusBarWnd>(Bar.Handle, false, "STATUSBAR", Skin.Manager, nullptr);
    EXPECT_EQ(Sub->SimpleText(), "") << "a bar of parts without toolkit owner has no texts";
    SendMessageA(Bar.Handle, SB_SIMPLE, TRUE, 0);
    // The buffer holds 300 'y' characters, then a '!' and a zero. The final '!' proves the last
    // character is read, not just a leading piece.
    char Long[302] = {};
    std::fill(Long, Long + 300, 'y');
    Long[300] = '!';
    SendMessageA(Bar.Handle, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(Long));
    EXPECT_EQ(Sub->SimpleText(), std::string(Long));
    Sub->Free();
}

TEST(StatusBarSubclass, AToolkitBarShowsItsPanelTextsInItsFont)
{
    struct TCase {
        const char* Name;
        bool Toolkit;
        bool Panels;
        const char* FirstText;
    };
    // The third case gives the form, not the bar, as the control of the skin data, so the subclass
    // finds no status bar and the first panel has no text.
    const TCase Cases[] = {
        {"toolkit bar with panels", true, true, "Ready"},
        {"toolkit bar without panels: the simple text", true, false, "Scanning"},
        {"owner that is no status bar", false, true, ""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TStatusSkin Skin;
        TForm* Form = MakeForm(300, 100);
        auto* Bar = Place<TStatusBar>(Form, 0, 0, 300, 22);
        Bar->SetSimpleText("Scanning");
        if (Case.Panels) {
            Bar->AddPanel("Ready", 100);
            Bar->AddPanel("Boxes: 3", 100);
        }
        // The control's font is black, so text in TextColor can only come from the section's font
        // colour.
        Bar->Font()->SetColor(clBlack);
        Bar->HandleNeeded();
        auto* Data =
            subclasstest::ControlSkinData(Case.Toolkit ? static_cast<TControl*>(Bar) : static_cast<TControl*>(Form),
                                          Skin.Manager, "STATUSBAR");
        auto* Sub = New<TskStatusBarWnd>(Bar->Handle(), false, "STATUSBAR", nullptr, Data);
        EXPECT_EQ(Sub->StatusBar, Case.Toolkit ? Bar : nullptr);
        EXPECT_EQ(Sub->StatusPanelText(0), Case.FirstText);

        std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(300, 22));
        SendMessageA(Bar->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), PRF_CLIENT);
        // Ink counts TextColor pixels in the first 100 columns, which is the first panel's width
        // when panels exist.
        int Ink = 0;
        for (int Y = 0; Y < 22; ++Y)
            for (int X = 0; X < 100; ++X)
                Ink += Look->Canvas()->Pixels(X, Y) == TextColor ? 1 : 0;
        EXPECT_EQ(Ink > 0, *Case.FirstText != 0) << "the first panel's text in the section's font colour";
        Sub->Free();
        Data->Free();
        Form->Free();
    }
}

TEST(StatusBarSubclass, TheBarsBorderImageFramesItWithoutCoveringItsMiddle)
{
    TStatusSkin Skin;
    constexpr TColor FrameColor = RGB(5, 90, 5);
    constexpr TColor CentreColor = RGB(90, 5, 90);
    TkMaskData Border;
    Border.Bmp = CreateBmp24(12, 12);
    FillDC(Border.Bmp->Canvas()->Handle(), Rect(0, 0, 12, 12), FrameColor);
    // The frame is 3 pixels wide on every side of the 12-pixel image, with CentreColor filling 3
    // to 9.
    FillDC(Border.Bmp->Canvas()->Handle(), Rect(3, 3, 9, 9), CentreColor);
    Border.ClassName = "STATUSBAR";
    Border.PropertyName = "BORDERSMASK";
    Border.R = Rect(0, 0, 12, 12);
    // The image would fill its centre where it is asked to.
    Border.DrawMode = 4;
    // The margins of 3 match the frame painted into the bitmap, so only FrameColor falls in the
    // edges.
    Border.WL = Border.WT = Border.WR = Border.WB = 3;
    Border.Manager = Skin.Manager;
    Skin.Manager->Images().push_back(Border);
    // The section's border is the image just pushed, the last in the list.
    Skin.Section().BorderIndex = static_cast<int32_t>(Skin.Manager->Images().size()) - 1;
    Skin.Manager->UpdateCommonIndexes();
    TSystemStatusBar Bar;
    auto* Sub = New<TskStatusBarWnd>(Bar.Handle, false, "STATUSBAR", Skin.Manager, nullptr);
    const auto Look = Bar.Printed();
    const int Middle = Look->Height() / 2;
    // Column 1 lies inside the 3-pixel left margin. The bar's middle must show BarColor, never
    // CentreColor.
    EXPECT_EQ(Look->Canvas()->Pixels(1, Middle), FrameColor);
    EXPECT_EQ(Look->Canvas()->Pixels(Look->Width() / 2, Middle), BarColor);
    Sub->Free();
}

TEST(StatusBarSubclass, AnAmpersandInATextIsShownAsWritten)
{
    // The common control shows a status text as it is: "&&" is two ampersands, not one.
    auto InkOf = [](const std::string& Text, bool Simple) {
        TStatusSkin Skin;
        TForm* Form = MakeForm(300, 100);
        auto* Bar = Place<TStatusBar>(Form, 0, 0, 300, 22);
        Bar->AddPanel(Text, 200);
        Bar->HandleNeeded();
        if (Simple) {
            // In simple mode the same text is also set as the simple text, so both routes draw it.
            SendMessageA(Bar->Handle(), SB_SIMPLE, TRUE, 0);
            SendMessageA(Bar->Handle(), SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(Text.c_str()));
        }
        auto* Data = subclasstest::ControlSkinData(Bar, Skin.Manager, "STATUSBAR");
        auto* Sub = New<TskStatusBarWnd>(Bar->Handle(), false, "STATUSBAR", nullptr, Data);
        std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(300, 22));
        SendMessageA(Bar->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), PRF_CLIENT);
        int Ink = 0;
        for (int Y = 0; Y < 22; ++Y)
            for (int X = 0; X < 200; ++X)
                Ink += Look->Canvas()->Pixels(X, Y) == TextColor ? 1 : 0;
        Sub->Free();
        Data->Free();
        Form->Free();
        return Ink;
    };
    for (const bool Simple : {false, true}) {
        SCOPED_TRACE(Simple ? "the simple text" : "a panel's text");
        const int One = InkOf("&", Simple);
        EXPECT_GT(One, 0);
        // "&&" must give exactly twice the ink of "&", as two ampersands drawn alike. If one were
        // taken as an accelerator mark, the count would not double.
        EXPECT_EQ(InkOf("&&", Simple), 2 * One);
    }
}

// A status bar in every state it shows: each print gives the picture the screen shows.
TEST(StatusBarSubclass, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    subclasstest::TPrintStage<> Stage;
    const subclasstest::TSubclassedKind StatusBar{"status bar", STATUSCLASSNAMEA, 0,
                                                  [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                      return New<TskStatusBarWnd>(W, false, "EDIT", M, nullptr);
                                                  },
                                                  nullptr};
    // PrintsDiffer returns an empty string when every print matches the screen in every listed
    // state. Otherwise it describes the differences.
    EXPECT_EQ(Stage.PrintsDiffer({StatusBar}, {TShownState::Still, TShownState::Hot, TShownState::Focused,
                                               TShownState::Disabled, TShownState::RightToLeft}),
              "");
}

// On a mirrored form a toolkit bar shows its left-to-right look mirrored, its panels from the
// right, each panel's text reading left to right at its mirror place; its prints show the same.
TEST(StatusBarSubclass, OnAMirroredFormItsPanelTextsReadLeftToRightAtTheMirrorPlace)
{
    constexpr TColor Letters = RGB(150, 0, 150);
    // Shown[0] holds the left-to-right capture and Shown[1] the mirrored one.
    TPixels Shown[2];
    for (int Rtl = 0; Rtl < 2; ++Rtl) {
        SCOPED_TRACE(Rtl ? "mirrored" : "left to right");
        subclasstest::TPrintStage<TStatusSkin> Stage;
        // The subclass writes in the colours of the bar's own section.
        Stage.Skin.Section().FontColor = {Letters, Letters, Letters, Letters, Letters};
        if (Rtl)
            LayOutWindowRightToLeft(Stage.Form->Handle());
        auto* Bar = Place<TStatusBar>(Stage.Form, 0, 0, 200, 22);
        Bar->AddPanel("HIGH", 80);
        // The second panel is left empty, so all Letters pixels come from the first panel's
        // "HIGH".
        Bar->AddPanel("", 80);
        Bar->HandleNeeded();
        ASSERT_EQ((GetWindowLongPtrA(Bar->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, Rtl != 0);
        auto* Data = subclasstest::ControlSkinData(Bar, Stage.Skin.Manager, "STATUSBAR");
        auto* Sub = New<TskStatusBarWnd>(Bar->Handle(), false, "STATUSBAR", nullptr, Data);
        // The redraw and the pump let the bar finish painting before the screen is captured.
        RedrawWindow(Bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        Pump();
        Shown[Rtl] = ScreenPixels(Bar->Handle(), TPrintArea::Window);
        EXPECT_EQ(PrintsDifferFromScreen(Bar->Handle(), {TPrintRoute::Print}), "");
        Sub->Free();
        Bar->Free();
        Data->Free();
    }
    // MirroredLookDiffers compares the two captures by their Letters pixels and returns an empty
    // string when they agree.
    EXPECT_EQ(MirroredLookDiffers(Shown[0], Shown[1], Letters), "");
}
