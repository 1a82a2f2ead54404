#include "Components/skins/engine/skMenuWnds.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/skDials.h"
#include "platform/Application.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/Forms.h"
#include "tests/Components/skins/engine/SkinnedMenusFixture.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/PrintedPixels.h"

using skinmenus::TSkinnedMenus;
using skinmenus::TTestPopup;

namespace {
// A popup window of the size of a small menu, with the subclass the dialog hook would give it.
struct TMenuWindow {
    explicit TMenuWindow(TkSkinManager* Manager, DWORD ExStyle = 0)
        : Wnd(CreateWindowExA(WS_EX_TOOLWINDOW | ExStyle, "STATIC", "", WS_POPUP, 10, 10, 60, 40, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr))
    {
        Subclass = New<TskMnuWnd>(Wnd, false, "MAINMENU", Manager, nullptr);
        TskMnuArray.push_back(Subclass);
    }
    intptr_t Command(uint16_t Code) const { return SendMessageA(Wnd, SM_SKINCMD, SkinCommandWParam(Code), 0); }

    HWND Wnd;
    TskMnuWnd* Subclass;
};

bool HasRegion(HWND Wnd)
{
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    const int Kind = GetWindowRgn(Wnd, Region);
    DeleteObject(Region);
    return Kind != ERROR;
}
}  // namespace

TEST(MenuWindows, TheSubclassAnswersTheBorderQuestionsOfThePopupPainting)
{
    TSkinnedMenus Skin;
    TMenuWindow Popup(Skin.Manager);
    struct TStep {
        uint16_t Command;
        intptr_t Answer;
    } Steps[] = {{SMC_ISSKINNED, 1}, {SMC_SETUPDATING, 0}, {SMC_MENUBORDER, 0}, {SMC_SETUPDATING, 0}};
    for (const TStep& Step : Steps)
        EXPECT_EQ(Popup.Command(Step.Command), Step.Answer) << Step.Command;
    EXPECT_EQ(Popup.Command(SMC_GETAPPLICATION), reinterpret_cast<intptr_t>(Application));

    // Only a visible window marks its border painted; an erase clears the mark.
    ShowWindow(Popup.Wnd, SW_SHOWNOACTIVATE);
    Popup.Command(SMC_MENUBORDER);
    EXPECT_EQ(Popup.Command(SMC_SETUPDATING), 1);
    PopupMenuOpen = true;
    HDC DC = GetDC(Popup.Wnd);
    EXPECT_EQ(SendMessageA(Popup.Wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0), 1);
    ReleaseDC(Popup.Wnd, DC);
    EXPECT_EQ(Popup.Command(SMC_SETUPDATING), 0);
    DestroyWindow(Popup.Wnd);
    EXPECT_FALSE(PopupMenuOpen);
}

TEST(MenuWindows, TheRegionIsSetAgainOnlyAfterTheNextBackgroundErase)
{
    TSkinnedMenus Skin;
    TTestPopup Items({"Open"});
    TMenuWindow Popup(Skin.Manager);
    ShowWindow(Popup.Wnd, SW_SHOWNOACTIVATE);
    PopupMenuOpen = true;
    Skin.Menus()->BuildPopupBackground(Items.Item(0), 60, Popup.Wnd, 40);
    EXPECT_TRUE(HasRegion(Popup.Wnd));
    EXPECT_EQ(Popup.Command(SMC_SETUPDATING), 1);

    SetWindowRgn(Popup.Wnd, nullptr, FALSE);
    TkMenuBgInfo Info;
    Skin.Menus()->GetPopupBackground(Items.Item(0), 60, Info, Popup.Wnd, 40);
    Skin.Menus()->SetPopupRegion(Popup.Wnd, Info.Bmp.get());
    EXPECT_FALSE(HasRegion(Popup.Wnd));

    // The popup painting's hook swallows the erase before the window's own procedure: the
    // subclass hears it as it would while the menu loop paints.
    TMessage Erase{WM_ERASEBKGND, 0, 0, 0};
    Popup.Subclass->WndProc(Erase);
    Skin.Menus()->SetPopupRegion(Popup.Wnd, Info.Bmp.get());
    EXPECT_TRUE(HasRegion(Popup.Wnd));
    DestroyWindow(Popup.Wnd);
    EXPECT_TRUE(MenuBgCacheEntries().empty());
}

TEST(MenuWindows, AMirroredPopupWindowGetsItsBorderStripsAsTheScreenShowsThem)
{
    TSkinnedMenus Skin;
    TTestPopup Items({"Open"});
    TMenuWindow Popup(Skin.Manager, WS_EX_LAYOUTRTL);
    ShowWindow(Popup.Wnd, SW_SHOWNOACTIVATE);
    PopupMenuOpen = true;
    // The popup's background, 6 pixels narrower than the window as the strips expect it,
    // red along its left border.
    Skin.Menus()->BuildPopupBackground(Items.Item(0), 54, Popup.Wnd, 40);
    TkMenuBgInfo Info;
    Skin.Menus()->GetPopupBackground(nullptr, 0, Info, Popup.Wnd, 0);
    ASSERT_NE(Info.Bmp, nullptr);
    FillDC(Info.Bmp->Canvas()->Handle(), Rect(0, 0, 3, 40), clRed);
    TMessage Paint{WM_NCPAINT, 1, 0, 0};
    Popup.Subclass->WndProc(Paint);
    HDC DC = GetWindowDC(Popup.Wnd);
    SetLayout(DC, 0);
    EXPECT_EQ(GetPixel(DC, 1, 20), RGB(255, 0, 0)) << "the left border stays at the left";
    EXPECT_NE(GetPixel(DC, 58, 20), RGB(255, 0, 0));
    ReleaseDC(Popup.Wnd, DC);
    DestroyWindow(Popup.Wnd);
}

TEST(MenuWindows, ClosingOnePopupRedrawsTheOtherAndClosingTheLastEmptiesTheArray)
{
    TSkinnedMenus Skin;
    TMenuWindow First(Skin.Manager);
    TMenuWindow Second(Skin.Manager);
    ShowWindow(Second.Wnd, SW_SHOWNOACTIVATE);
    UpdateWindow(Second.Wnd);
    PopupMenuOpen = true;

    DestroyWindow(First.Wnd);
    ASSERT_EQ(TskMnuArray.size(), 2u);
    EXPECT_EQ(TskMnuArray[0], nullptr);
    EXPECT_EQ(TskMnuArray[1], Second.Subclass);
    EXPECT_EQ(GetWndSubclass(Second.Wnd), Second.Subclass);
    EXPECT_FALSE(PopupMenuOpen);
    RECT Pending{};
    EXPECT_FALSE(GetUpdateRect(Second.Wnd, &Pending, FALSE)) << "the redraw is done at once";

    DestroyWindow(Second.Wnd);
    EXPECT_TRUE(TskMnuArray.empty());
}

TEST(MenuWindows, RemovingTheDialogHookTakesTheSubclassesOffAndFreesThem)
{
    TSkinnedMenus Skin;
    ASSERT_TRUE(Skin.Manager->DialogHookInstalled());
    TMenuWindow Popup(Skin.Manager);
    ASSERT_EQ(GetWndSubclass(Popup.Wnd), Popup.Subclass);
    Skin.Manager->RemoveDialogHook();
    EXPECT_TRUE(TskMnuArray.empty());
    EXPECT_EQ(GetWndSubclass(Popup.Wnd), nullptr);
    EXPECT_EQ(SendMessageA(Popup.Wnd, SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0), 0);
    DestroyWindow(Popup.Wnd);
}

namespace {
// A menu-window subclass that counts how often it is freed.
class TCountedMnuWnd : public TskMnuWnd {
    TARN_CLASS(TCountedMnuWnd, TskMnuWnd)
public:
    TCountedMnuWnd(HWND Wnd, TkSkinManager* Manager, int& Frees)
        : TskMnuWnd(Wnd, false, "MAINMENU", Manager, nullptr), FFrees(Frees)
    {
    }
    ~TCountedMnuWnd() override { ++FFrees; }

private:
    int& FFrees;
};
}  // namespace

// The list the hook keeps lives as long as the program: its end is the shut-down.
TEST(MenuWindows, TheEndOfTheMenuWindowListTakesOffAndFreesEachRemainingSubclassOnce)
{
    TSkinnedMenus Skin;
    HWND Windows[2] = {};
    int Frees[2] = {};
    {
        TskMenuWindows List;
        for (int I = 0; I < 2; ++I) {
            Windows[I] = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 10, 10, 60, 40, nullptr, nullptr,
                                         GetModuleHandleA(nullptr), nullptr);
            List.push_back(New<TCountedMnuWnd>(Windows[I], Skin.Manager, Frees[I]));
            // The entry of a window that went before.
            List.push_back(nullptr);
        }
        ASSERT_EQ(List.size(), 4u);
        EXPECT_EQ(GetWndSubclass(Windows[1]), List[2]);
    }
    for (int I = 0; I < 2; ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(Frees[I], 1);
        EXPECT_EQ(GetWndSubclass(Windows[I]), nullptr);
        EXPECT_EQ(SendMessageA(Windows[I], SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0), 0);
        DestroyWindow(Windows[I]);
        EXPECT_EQ(Frees[I], 1);
    }
}

namespace {
HRESULT WINAPI CompositionEnabled(BOOL* Enabled)
{
    *Enabled = TRUE;
    return S_OK;
}
HRESULT WINAPI CompositionDisabled(BOOL* Enabled)
{
    *Enabled = FALSE;
    return S_OK;
}
}  // namespace

TEST(MenuWindows, TheDialogHookSubclassesPopupMenuWindowsOnlyWithoutComposition)
{
    TSkinnedMenus Skin;
    ASSERT_TRUE(Skin.Manager->IsDefault());
    ClearMenuWindowArray();
    const struct {
        TDwmSupport Support;
        bool Subclassed;
    } Cases[] = {{{6, &CompositionDisabled}, true}, {{6, &CompositionEnabled}, false}};
    for (const auto& Case : Cases) {
        SetDwmSupport(Case.Support);
        HWND Wnd = CreateWindowExA(0, "#32768", "", WS_POPUP, 10, 10, 60, 40, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(Wnd, nullptr);
        ASSERT_EQ(TskMnuArray.size(), Case.Subclassed ? 1U : 0U);
        if (Case.Subclassed) {
            EXPECT_EQ(TskMnuArray[0]->WndHandle, Wnd);
            EXPECT_EQ(TskMnuArray[0]->SkinData->SkinSection(), "MAINMENU");
        }
        // A plain popup window of another class is left alone.
        HWND Other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 10, 10, 60, 40, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        EXPECT_EQ(TskMnuArray.size(), Case.Subclassed ? 1U : 0U);
        ClearMenuWindowArray();
        DestroyWindow(Other);
        DestroyWindow(Wnd);
    }
    ResetDwmSupport();
}

// An open skinned popup menu, left to right and right to left, and with the skin's extra
// line in both directions, with a checked, a disabled and a sub-menu item and a divider,
// without and then with a hot item: each print of its window shows what the screen shows,
// the skinned border and the extra line standing whole over the window beside every item,
// the divider's too.
TEST(MenuWindows, APrintOfAnOpenMenuShowsTheSkinnedBorderTheScreenShows)
{
    SetDwmSupport({6, &CompositionDisabled});
    TSkinnedMenus Skin;
    std::unique_ptr<TForm, TObjectDeleter> Form(MakeForm<TForm>(300, 200));
    Form->Show();
    auto* Menu = New<TPopupMenu>(Form.get());
    for (const char* Caption : {"Open", "Checked", "-", "Disabled", "More"}) {
        auto* Item = New<TMenuItem>(Menu);
        Item->SetCaption(Caption);
        Menu->Items()->Add(Item);
    }
    Menu->Items()->Items(1)->SetChecked(true);
    Menu->Items()->Items(3)->SetEnabled(false);
    auto* Inner = New<TMenuItem>(Menu);
    Inner->SetCaption("Inner");
    Menu->Items()->Items(4)->Add(Inner);
    Skin.Menus()->InitMenu(Menu, true);
    const struct {
        const char* Name;
        TBiDiMode Mode;
        bool ExtraLine;
    } Cases[] = {{"left to right", bdLeftToRight, false},
                 {"right to left", bdRightToLeft, false},
                 {"extra line", bdLeftToRight, true},
                 {"extra line right to left", bdRightToLeft, true}};
    for (const auto& Case : Cases) {
        Menu->SetBiDiMode(Case.Mode);
        Skin.Manager->MenuSupport().UseExtraLine = Case.ExtraLine;
        const int Looked = skinmenus::LookAtOpenMenu(Menu, {120, 120}, [&](HWND Popup, int Call) {
            EXPECT_EQ(PrintsDifferFromScreen(Popup), "") << Case.Name << (Call ? ", hot item" : "");
            if (Call == 0)
                PostMessageA(Popup, WM_KEYDOWN, VK_DOWN, 0);
            return Call > 0;
        });
        EXPECT_EQ(Looked, 2) << Case.Name << ": the menu was not shown, or took no key";
    }
    ResetDwmSupport();
}

// A sub-menu opened from the keyboard and closed again: the popup it came from shows on the
// screen as it did before, skinned, with its item still hot, and a print of it shows the
// same.
TEST(MenuWindows, APopupShowsAndPrintsAsBeforeOnceItsSubMenuCloses)
{
    SetDwmSupport({6, &CompositionDisabled});
    TSkinnedMenus Skin;
    std::unique_ptr<TForm, TObjectDeleter> Form(MakeForm<TForm>(300, 200));
    Form->Show();
    auto* Menu = New<TPopupMenu>(Form.get());
    for (const char* Caption : {"Open", "Checked", "More"}) {
        auto* Item = New<TMenuItem>(Menu);
        Item->SetCaption(Caption);
        Menu->Items()->Add(Item);
    }
    Menu->Items()->Items(1)->SetChecked(true);
    for (const char* Caption : {"Inner", "Other"}) {
        auto* Inner = New<TMenuItem>(Menu);
        Inner->SetCaption(Caption);
        Menu->Items()->Items(2)->Add(Inner);
    }
    Skin.Menus()->InitMenu(Menu, true);
    const struct {
        const char* Name;
        TBiDiMode Mode;
        bool ExtraLine;
    } Cases[] = {{"left to right", bdLeftToRight, false},
                 {"right to left", bdRightToLeft, false},
                 {"extra line", bdLeftToRight, true},
                 {"extra line right to left", bdRightToLeft, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Menu->SetBiDiMode(Case.Mode);
        Skin.Manager->MenuSupport().UseExtraLine = Case.ExtraLine;
        HWND Outer = nullptr;
        HWND Sub = nullptr;
        TPixels Before;
        const int Looked = skinmenus::LookAtOpenMenu(Menu, {120, 120}, [&](HWND Popup, int Call) {
            switch (Call) {
            case 0:
                Outer = Popup;
                PostMessageA(Popup, WM_KEYDOWN, VK_UP, 0);
                return false;
            case 1:
                Before = ScreenPixels(Outer, TPrintArea::Window);
                PostMessageA(Popup, WM_KEYDOWN, VK_RIGHT, 0);
                return false;
            case 2:
                Sub = Popup;
                EXPECT_NE(Sub, Outer);
                PostMessageA(Popup, WM_KEYDOWN, VK_ESCAPE, 0);
                return false;
            default:
                EXPECT_EQ(Popup, Outer);
                EXPECT_FALSE(IsWindow(Sub));
                EXPECT_EQ(PixelsDiffer(ScreenPixels(Outer, TPrintArea::Window), Before), "");
                EXPECT_EQ(PrintsDifferFromScreen(Outer), "");
                return true;
            }
        });
        EXPECT_EQ(Looked, 4) << "the sub-menu did not open and close";
    }
    ResetDwmSupport();
}

namespace {
// The pixels of Wnd's client area that differ from its subclass's cached background at the
// same place of the window, read as the screen lays them out.
int ClientDiffersFromCache(HWND Wnd)
{
    TskMnuWnd* Subclass = nullptr;
    for (TskMnuWnd* Open : TskMnuArray)
        if (Open && Open->WndHandle == Wnd)
            Subclass = Open;
    if (!Subclass || !Subclass->SkinData->CacheBmp)
        return -1;
    TCanvas* Cache = Subclass->SkinData->CacheBmp->Canvas();
    const TRect Client = ClientPlaceInWindow(Wnd);
    HDC DC = GetWindowDC(Wnd);
    SetLayout(DC, 0);
    int Differ = 0;
    for (int Y = Client.Top; Y < Client.Bottom; ++Y)
        for (int X = Client.Left; X < Client.Right; ++X)
            Differ += GetPixel(DC, X, Y) != static_cast<COLORREF>(ColorToRGB(Cache->Pixels(X, Y))) ? 1 : 0;
    ReleaseDC(Wnd, DC);
    return Differ;
}

// What the first erase of an open popup's window left on it, caught as the erase returns,
// before any item is drawn over it.
int FirstEraseDiffers = -1;
int MenuErases = 0;
HHOOK EraseHook = nullptr;

LRESULT CALLBACK LookAfterFirstErase(int Code, WPARAM WParam, LPARAM LParam)
{
    const auto* Sent = reinterpret_cast<const CWPRETSTRUCT*>(LParam);
    char Name[16] = {};
    if (Code >= 0 && Sent->message == WM_ERASEBKGND && GetClassNameA(Sent->hwnd, Name, sizeof(Name)) &&
        std::string(Name) == "#32768" && MenuErases++ == 0)
        FirstEraseDiffers = ClientDiffersFromCache(Sent->hwnd);
    return CallNextHookEx(EraseHook, Code, WParam, LParam);
}
}  // namespace

// Before its items are drawn, a menu window's erase shows its skinned background where the
// client area lies in the window: an open popup's (its client area the whole window, the
// system drawing the frame inside it), in both directions, and a window whose client area
// lies inside a frame.
TEST(MenuWindows, AnEraseShowsTheSkinnedBackgroundWhereTheClientAreaLies)
{
    SetDwmSupport({6, &CompositionDisabled});
    TSkinnedMenus Skin;
    std::unique_ptr<TForm, TObjectDeleter> Form(MakeForm<TForm>(300, 200));
    Form->Show();
    auto* Menu = New<TPopupMenu>(Form.get());
    for (const char* Caption : {"Open", "Save", "Close"}) {
        auto* Item = New<TMenuItem>(Menu);
        Item->SetCaption(Caption);
        Menu->Items()->Add(Item);
    }
    Skin.Menus()->InitMenu(Menu, true);
    for (const TBiDiMode Mode : {bdLeftToRight, bdRightToLeft}) {
        SCOPED_TRACE(Mode == bdRightToLeft ? "right to left" : "left to right");
        Menu->SetBiDiMode(Mode);
        FirstEraseDiffers = -1;
        MenuErases = 0;
        EraseHook = SetWindowsHookExA(WH_CALLWNDPROCRET, LookAfterFirstErase, nullptr, GetCurrentThreadId());
        const int Looked = skinmenus::LookAtOpenMenu(Menu, {120, 120}, [](HWND, int) { return true; });
        UnhookWindowsHookEx(EraseHook);
        EXPECT_EQ(Looked, 1) << "the menu was not shown";
        EXPECT_GT(MenuErases, 0);
        EXPECT_EQ(FirstEraseDiffers, 0);
    }

    // A popup window framed by the system: its client area starts inside the frame. An
    // erase without a context of its own paints through the window's.
    TMenuWindow Framed(Skin.Manager);
    SetWindowLongA(Framed.Wnd, GWL_STYLE, WS_POPUP | WS_DLGFRAME);
    SetWindowPos(Framed.Wnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ShowWindow(Framed.Wnd, SW_SHOWNOACTIVATE);
    ASSERT_GT(ClientPlaceInWindow(Framed.Wnd).Left, 0);
    PopupMenuOpen = true;
    for (const bool OwnContext : {true, false}) {
        SCOPED_TRACE(OwnContext ? "framed" : "framed, the window's context");
        HDC Whole = GetWindowDC(Framed.Wnd);
        FillDC(Whole, Rect(0, 0, 200, 200), clRed);
        ReleaseDC(Framed.Wnd, Whole);
        HDC DC = OwnContext ? GetDC(Framed.Wnd) : nullptr;
        SendMessageA(Framed.Wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
        if (DC)
            ReleaseDC(Framed.Wnd, DC);
        EXPECT_EQ(ClientDiffersFromCache(Framed.Wnd), 0);
    }
    DestroyWindow(Framed.Wnd);
    ResetDwmSupport();
}

// A print of an open popup draws its items, which runs their drawing handler and the extra
// line's event: either may free the skin manager, which takes the subclass off the popup's
// window and frees it. The print goes no further.
TEST(MenuWindows, AManagerFreedAsAnOpenMenuIsPrintedLeavesNoFreedSubclassInUse)
{
    SetDwmSupport({6, &CompositionDisabled});
    for (const bool ExtraLine : {false, true}) {
        SCOPED_TRACE(ExtraLine ? "the extra line's event" : "an item's drawing handler");
        TSkinnedMenus Skin;
        std::unique_ptr<TForm, TObjectDeleter> Form(MakeForm<TForm>(300, 200));
        Form->Show();
        auto* Menu = New<TPopupMenu>(Form.get());
        for (const char* Caption : {"Open", "Close"}) {
            auto* Item = New<TMenuItem>(Menu);
            Item->SetCaption(Caption);
            Menu->Items()->Add(Item);
        }
        Skin.Menus()->InitMenu(Menu, true);
        TkSkinManager* Manager = Skin.Owned.release();
        Manager->MenuSupport().UseExtraLine = true;
        const int Looked = skinmenus::LookAtOpenMenu(Menu, {120, 120}, [&](HWND Popup, int) {
            EXPECT_NE(GetWndSubclass(Popup), nullptr);
            // The background is made again at the print, which asks the extra line's event.
            ClearMenuBgCache();
            if (ExtraLine)
                Manager->MenuSupport().OnGetMenuExtraLineData = FreeingHandler(Manager);
            else
                Menu->Items()->Items(0)->OnAdvancedDrawItem = FreeingHandler(Manager);
            std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(200, 200));
            {
                TFreedMemoryWatch Watch;
                SendMessageA(Popup, WM_PRINT, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()),
                             PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
            }
            EXPECT_EQ(GetWndSubclass(Popup), nullptr);
            return true;
        });
        EXPECT_EQ(Looked, 1) << "the menu was not shown";
        EXPECT_EQ(Manager, nullptr);
        FreeObject(Manager);
    }
    ResetDwmSupport();
}
