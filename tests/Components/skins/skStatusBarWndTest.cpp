/*
 * Tests the status bar subclass on a real common-controls status bar. A divider drawn from the
 * DIVIDER section's border mask closes every part except the last, and each part's inside shows
 * the bar's colour. The simple-mode text is read whole, however long it is.
 */
#include "Components/skins/skStatusBarWnd.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Components/skins/kCommonData.h"
#include "Components/skins/kGraphUtils.h"
#include "tests/Components/skins/SubclassTestWindows.h"

using subclasstest::TActiveSkin;

namespace {
constexpr TColor BarColor = RGB(210, 200, 150);
constexpr TColor DividerColor = RGB(20, 40, 160);

struct TStatusSkin : TActiveSkin {
    TStatusSkin() : TActiveSkin("STATUSBAR")
    {
        Section().Color = BarColor;
        TkGeneralData Divider;
        Divider.ClassName = "DIVIDER";
        Divider.Color = DividerColor;
        Manager->Sections().push_back(Divider);
        // The mask's bitmap is filled entirely with DividerColor, so any pixel the divider paints
        // reads as that colour.
        TkMaskData Mask;
        Mask.Bmp = CreateBmp24(12, 8);
        FillDC(Mask.Bmp->Canvas()->Handle(), Rect(0, 0, 12, 8), DividerColor);
        Mask.ClassName = "DIVIDER";
        Mask.PropertyName = "BORDERSMASK";
        Mask.R = Rect(0, 0, 12, 4);
        Mask.ImageCount = 3;
        Mask.Manager = Manager;
        Manager->Images().push_back(Mask);
        Manager->UpdateCommonIndexes();
    }
};

// Creates the status bar window on a form that has a handle. The destructor destroys the bar
// before freeing its form.
struct TStatusBar {
    TStatusBar()
    {
        // Registers the bar classes before CreateWindowExA uses STATUSCLASSNAMEA.
        INITCOMMONCONTROLSEX Classes{sizeof(Classes), ICC_BAR_CLASSES};
        InitCommonControlsEx(&Classes);
        Form = MakeForm(300, 100);
        Form->HandleNeeded();
        Handle = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Form->Handle(), nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    }
    ~TStatusBar()
    {
        DestroyWindow(Handle);
        Form->Free();
    }
    TForm* Form;
    HWND Handle;
};
}

TEST(StatusBarSubclass, EveryPartButTheLastEndsWithADivider)
{
    TStatusSkin Skin;
    TStatusBar Bar;
    // Parts end at 80 and 160; -1 stretches the last part to the bar's right edge.
    const int Edges[] = {80, 160, -1};
    SendMessageA(Bar.Handle, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(Edges));
    auto* Sub = New<TskStatusBarWnd>(Bar.Handle, false, "STATUSBAR", Skin.Manager, nullptr);
    RECT W{};
    GetWindowRect(Bar.Handle, &W);
    std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(W.right - W.left, W.bottom - W.top));
    SendMessageA(Bar.Handle, WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), PRF_CLIENT);
    const int Middle = (W.bottom - W.top) / 2;
    for (int Part = 0; Part < 3; ++Part) {
        SCOPED_TRACE(Part);
        RECT R{};
        SendMessageA(Bar.Handle, SB_GETRECT, static_cast<WPARAM>(Part), reinterpret_cast<LPARAM>(&R));
        // The part is painted one pixel inside its rectangle; its divider ends there.
        EXPECT_EQ(Look->Canvas()->Pixels(R.right - 2, Middle) == DividerColor, Part < 2);
        // Six pixels in from each part's left edge lies past any divider, so the bar's own colour
        // shows there.
        EXPECT_EQ(Look->Canvas()->Pixels(R.left + 6, Middle), BarColor);
    }
    Sub->Free();
}

TEST(StatusBarSubclass, ASimpleBarsTextIsReadWholeWhateverItsLength)
{
    TStatusSkin Skin;
    TStatusBar Bar;
    auto* Sub = New<TskStatusBarWnd>(Bar.Handle, false, "STATUSBAR", Skin.Manager, nullptr);
    EXPECT_EQ(Sub->SimpleText(), "") << "a bar of parts without toolkit owner has no texts";
    SendMessageA(Bar.Handle, SB_SIMPLE, TRUE, 0);
    // 300 'y's and a final '!' make 301 characters plus a terminator, so a read cut short at any
    // shorter length loses the '!'.
    char Long[302] = {};
    std::fill(Long, Long + 300, 'y');
    Long[300] = '!';
    SendMessageA(Bar.Handle, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(Long));
    EXPECT_EQ(Sub->SimpleText(), std::string(Long));
    Sub->Free();
}
