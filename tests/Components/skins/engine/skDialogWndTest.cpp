#include "Components/skins/engine/skDialogWnd.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSystemMenu.h"
#include "Components/skins/engine/skDials.h"
#include "Components/skins/engine/skSBUtils.h"
#include "platform/ui/DCLayout.h"
#include "tests/Components/skins/engine/SkinnedDialogFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"

namespace {
// A template dialog skinned through the hook's entry point.
struct TSkinnedDialog {
    explicit TSkinnedDialog(DWORD Style, bool SmallImages = true)
        : TSkinnedDialog(dialogtest::CaptionedDialog, Style, SmallImages)
    {
    }
    TSkinnedDialog(HWND (*Make)(DWORD), DWORD Style, bool SmallImages = true) : Skin(SmallImages), Window(Make(Style))
    {
        SkinActivatedWindow(Window.Handle);
        TskProvider* Provider = FindHookedProvider(Window.Handle);
        Dialog = Provider ? Provider->DialogWnd : nullptr;
        dialogtest::SysCommands().clear();
    }
    intptr_t Send(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0) const
    {
        return SendMessageA(Window.Handle, Msg, WParam, LParam);
    }
    // A point of the window as a screen position.
    LPARAM ScreenPoint(int X, int Y) const
    {
        RECT R{};
        GetWindowRect(Window.Handle, &R);
        return MAKELPARAM(R.left + X, R.top + Y);
    }
    TPoint Centre(const TRect& R) const { return Point((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

    dialogtest::TDialogSkin Skin;
    dialogtest::TDialogWindow Window;
    TskDialogWnd* Dialog = nullptr;
};

constexpr DWORD Sizeable = WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
}  // namespace

TEST(DialogWindow, TheSystemMenuReadsItsTextsAndFollowsBorderKindAndState)
{
    TSkinnedDialog Skinned(Sizeable);
    ASSERT_TRUE(Skinned.Dialog);
    TMenuItem* Items = Skinned.Dialog->SystemMenu->Items();
    const char* const Texts[] = {SysMenuRestoreText,  SysMenuMoveText, SysMenuSizeText, SysMenuMinimizeText,
                                 SysMenuMaximizeText, cLineCaption,    SysMenuCloseText};
    ASSERT_EQ(Items->Count(), 7);
    for (int I = 0; I < 7; ++I)
        EXPECT_EQ(Items->Items(I)->Caption(), Texts[I]) << I;
    EXPECT_EQ(Items->Items(6)->ShortCut(), ShortCut(VK_F4, TShiftState{ssAlt}));

    // Visible and enabled: restore, move, size, minimize, maximize, close.
    struct TItemState {
        bool Visible;
        bool Enabled;
    };
    const struct {
        const char* Name;
        DWORD Style;
        bool Maximized;
        TItemState Items[6];
    } Cases[] = {
        {"modal frame",
         DS_MODALFRAME,
         false,
         {{false, false}, {true, true}, {false, true}, {false, false}, {false, false}, {true, true}}},
        {"sizeable",
         Sizeable,
         false,
         {{true, false}, {true, true}, {true, true}, {true, true}, {true, true}, {true, true}}},
        {"sizeable maximized",
         Sizeable,
         true,
         {{true, true}, {true, false}, {true, true}, {true, true}, {true, false}, {true, true}}},
        {"normal frame without boxes",
         0,
         false,
         {{true, false}, {true, true}, {true, true}, {false, false}, {false, false}, {true, true}}},
    };
    const int ItemAt[] = {0, 1, 2, 3, 4, 6};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSkinnedDialog Dialog(Case.Style);
        ASSERT_TRUE(Dialog.Dialog);
        if (Case.Maximized)
            ShowWindow(Dialog.Window.Handle, SW_MAXIMIZE);
        Dialog.Dialog->SystemMenu->UpdateItems();
        for (int I = 0; I < 6; ++I) {
            TMenuItem* Item = Dialog.Dialog->SystemMenu->Items()->Items(ItemAt[I]);
            EXPECT_EQ(Item->Visible(), Case.Items[I].Visible) << Item->Name();
            EXPECT_EQ(Item->Enabled(), Case.Items[I].Enabled) << Item->Name();
        }
    }
}

TEST(DialogWindow, StartTakesTheSystemMenuStyleOffAndTheBorderKindFromTheStyle)
{
    const struct {
        HWND (*Make)(DWORD);
        DWORD Style;
        TskDialogBorder Kind;
    } Cases[] = {{dialogtest::CaptionedDialog, DS_MODALFRAME, dbModalFrame},
                 {dialogtest::CaptionedDialog, Sizeable, dbSizeable},
                 {dialogtest::CaptionedDialog, 0, dbSizeable},
                 {dialogtest::CaptionlessDialog, 0, dbPopup},
                 {dialogtest::CaptionlessDialog, WS_THICKFRAME, dbSizeable}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(&Case - Cases);
        TSkinnedDialog Dialog(Case.Make, Case.Style);
        ASSERT_TRUE(Dialog.Dialog);
        EXPECT_EQ(Dialog.Dialog->BorderKind, Case.Kind);
        EXPECT_TRUE(Dialog.Dialog->HasSysMenu());
        EXPECT_EQ(GetWindowLongPtrA(Dialog.Window.Handle, GWL_STYLE) & WS_SYSMENU, 0);
    }
}

TEST(DialogWindow, CaptionButtonsAreLaidOutRightToLeftAndHitTested)
{
    TSkinnedDialog Skinned(Sizeable);
    TskDialogWnd* D = Skinned.Dialog;
    ASSERT_TRUE(D);
    RECT W{};
    GetWindowRect(Skinned.Window.Handle, &W);
    const int Edge = W.right - W.left - D->BorderWidth();
    EXPECT_EQ(D->ButtonsWidth(), 20 + 18 + 16);
    const struct {
        int Code;
        TskDialogButton* Button;
        int Left;  // from the right frame edge
        int Right;
    } Cases[] = {{HTCLOSE, &D->BtnClose, -20, 0},
                 {HTMAXBUTTON, &D->BtnMax, -38, -20},
                 {HTMINBUTTON, &D->BtnMin, -54, -38}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Code);
        EXPECT_TRUE(Case.Button->BigIcons);
        EXPECT_EQ(D->HitTest(Skinned.Centre(Case.Button->Bounds)), Case.Code);
        EXPECT_EQ(Case.Button->Bounds.Left - Edge, Case.Left);
        EXPECT_EQ(Case.Button->Bounds.Right - Edge, Case.Right);
        EXPECT_EQ(D->HotButton, Case.Code);
        EXPECT_EQ(Case.Button->State, 1);
    }
    const int Row = Skinned.Centre(D->BtnClose.Bounds).Y;
    EXPECT_EQ(D->HitTest(Point(D->BorderWidth() + 2, Row)), HTSYSMENU);
    EXPECT_EQ(D->HitTest(Point(D->BtnMin.Bounds.Left - 10, Row)), HTCAPTION);
    EXPECT_EQ(D->HitTest(Point(W.right - W.left - 30, W.bottom - W.top - 30)), 0);
    EXPECT_EQ(Skinned.Send(SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED)), 1);
}

TEST(DialogWindow, OnlyACaptionedDialogAnswersItsIconAndButtonsAtItsTopEdge)
{
    // Points just inside the border at the top left (the icon's place) and the top right
    // (the close button's place).
    const struct {
        HWND (*Make)(DWORD);
        DWORD Style;
        LRESULT Left;
        LRESULT Right;
    } Cases[] = {{dialogtest::CaptionlessDialog, 0, HTCLIENT, HTCLIENT},
                 {dialogtest::CaptionlessDialog, Sizeable, HTCLIENT, HTCLIENT},
                 {dialogtest::CaptionedDialog, Sizeable, HTSYSMENU, HTCLOSE}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(&Case - Cases);
        TSkinnedDialog Skinned(Case.Make, Case.Style);
        TskDialogWnd* D = Skinned.Dialog;
        ASSERT_TRUE(D);
        RECT W{};
        GetWindowRect(Skinned.Window.Handle, &W);
        const int Top = D->BorderHeight() + 2;
        EXPECT_EQ(Skinned.Send(WM_NCHITTEST, 0, Skinned.ScreenPoint(D->BorderWidth() + 2, Top)), Case.Left);
        const int Right = W.right - W.left - D->BorderWidth() - 5;
        EXPECT_EQ(Skinned.Send(WM_NCHITTEST, 0, Skinned.ScreenPoint(Right, Top)), Case.Right);
    }
}

TEST(DialogWindow, ADialogWithoutSystemMenuHasNoCaptionButtons)
{
    dialogtest::TDialogSkin Skin;
    dialogtest::TDialogTemplate Template(WS_POPUP | WS_CAPTION | Sizeable, L"Plain", 200, 120);
    dialogtest::TDialogWindow Window(Template.Create());
    ASSERT_TRUE(SkinActivatedWindow(Window.Handle));
    TskDialogWnd* D = FindHookedProvider(Window.Handle)->DialogWnd;
    EXPECT_EQ(D->ButtonsWidth(), 0);
    RECT W{};
    GetWindowRect(Window.Handle, &W);
    const int Row = (D->BorderHeight() + D->CaptionHeight()) / 2;
    EXPECT_EQ(D->HitTest(Point(W.right - W.left - D->BorderWidth() - 5, Row)), HTCAPTION);
    EXPECT_EQ(D->HotButton, 0);
    // Restore and Close; minimize and maximize follow their boxes alone.
    for (UINT Item : {0, 6})
        EXPECT_FALSE(D->SystemMenu->Items()->Items(static_cast<int>(Item))->Visible()) << Item;
}

TEST(DialogWindow, ReleasingOverThePressedCloseButtonClosesAndLeavingOnlyResets)
{
    TSkinnedDialog Skinned(Sizeable);
    TskDialogWnd* D = Skinned.Dialog;
    ASSERT_TRUE(D);
    const TPoint Close = Skinned.Centre(D->BtnClose.Bounds);
    Skinned.Send(WM_NCLBUTTONDOWN, HTCLOSE, Skinned.ScreenPoint(Close.X, Close.Y));
    EXPECT_EQ(D->BtnClose.State, 2);
    Skinned.Send(WM_NCLBUTTONUP, HTCLOSE, Skinned.ScreenPoint(Close.X, Close.Y));
    EXPECT_EQ(dialogtest::SysCommands(), std::vector<UINT>{SC_CLOSE});
    EXPECT_EQ(D->BtnClose.State, 0);

    dialogtest::SysCommands().clear();
    Skinned.Send(WM_NCLBUTTONDOWN, HTCLOSE, Skinned.ScreenPoint(Close.X, Close.Y));
    Skinned.Send(WM_MOUSELEAVE);
    Skinned.Send(WM_NCLBUTTONUP, HTCLOSE, Skinned.ScreenPoint(5, 5));
    EXPECT_TRUE(dialogtest::SysCommands().empty());
    EXPECT_EQ(D->BtnClose.State, 0);
    EXPECT_EQ(D->HotButton, 0);
}

TEST(DialogWindow, ARealPointerLeavesNoCaptionButtonHot)
{
    RestAway();
    TSkinnedDialog Skinned(Sizeable);
    TskDialogWnd* D = Skinned.Dialog;
    ASSERT_TRUE(D);
    SetWindowPos(Skinned.Window.Handle, HWND_TOP, 60, 60, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ASSERT_TRUE(BringToFront(Skinned.Window.Handle));
    RECT W{};
    GetWindowRect(Skinned.Window.Handle, &W);
    const TPoint Close = Skinned.Centre(D->BtnClose.Bounds);
    const TPoint Caption{D->BtnMin.Bounds.Left - 30, Close.Y};
    struct TCase {
        const char* Way;
        std::function<void()> Leave;
    };
    // The desktop's client points are the screen's.
    auto RestOnWindow = [&](TPoint P) { RestAt(GetDesktopWindow(), {W.left + P.X, W.top + P.Y}); };
    const TCase Cases[] = {
        {"along the caption", [&] { RestOnWindow(Caption); }},
        {"off the program", [] { RestAway(); }},
        // One quick move, with no stop on the caption between.
        {"straight onto the icon",
         [&] {
             RestOnWindow({D->BorderWidth() + 2, Close.Y});
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Way);
        RestOnWindow(Close);
        EXPECT_EQ(D->HotButton, HTCLOSE);
        C.Leave();
        // The system tells of a pointer gone from the window in its own time.
        EXPECT_TRUE(IdleUntil([D] { return D->HotButton == 0; }, 3000));
        EXPECT_EQ(D->BtnClose.State, 0);
    }
}

namespace {
// Counts the messages of one kind that reach the dialog's own procedure; the subclass's
// reference data points at the count.
template <UINT Counted>
LRESULT CALLBACK CountMessages(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR Count)
{
    if (Msg == Counted)
        ++*reinterpret_cast<int*>(Count);
    return DefSubclassProc(Wnd, Msg, WParam, LParam);
}
}  // namespace

TEST(DialogWindow, AClientReleaseWithCtrlHeldReachesTheDialog)
{
    dialogtest::TDialogSkin Skin;
    dialogtest::TDialogWindow Window(dialogtest::CaptionedDialog(Sizeable));
    int Releases = 0;
    SetWindowSubclass(Window.Handle, &CountMessages<WM_LBUTTONUP>, 1, reinterpret_cast<DWORD_PTR>(&Releases));
    ASSERT_TRUE(SkinActivatedWindow(Window.Handle));
    dialogtest::SysCommands().clear();
    // Its key flags hold MK_CONTROL, the number of the minimize button's hit code.
    SendMessageA(Window.Handle, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(20, 20));
    EXPECT_EQ(Releases, 1);
    EXPECT_TRUE(dialogtest::SysCommands().empty());
    RemoveWindowSubclass(Window.Handle, &CountMessages<WM_LBUTTONUP>, 1);
}

TEST(DialogWindow, APointerMoveGoesToTheDraggedThumbOfItsOwnScrollBarsFirst)
{
    dialogtest::TDialogSkin Skin;
    dialogtest::TDialogWindow Window(dialogtest::CaptionedDialog(Sizeable));
    int Moves = 0;
    SetWindowSubclass(Window.Handle, &CountMessages<WM_MOUSEMOVE>, 1, reinterpret_cast<DWORD_PTR>(&Moves));
    ASSERT_TRUE(SkinActivatedWindow(Window.Handle));
    TskDialogWnd* Dialog = FindHookedProvider(Window.Handle)->DialogWnd;
    ASSERT_TRUE(Dialog);

    SendMessageA(Window.Handle, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(Moves, 1);
    // While a thumb is dragged the move is the scroll bars' alone.
    Dialog->ThumbTracking = true;
    SendMessageA(Window.Handle, WM_MOUSEMOVE, 0, MAKELPARAM(20, 30));
    Dialog->ThumbTracking = false;
    EXPECT_EQ(Moves, 1);
    RemoveWindowSubclass(Window.Handle, &CountMessages<WM_MOUSEMOVE>, 1);
}

TEST(DialogWindow, DoubleClicksOnTheCaptionToggleMaximizedAndOnTheIconClose)
{
    TSkinnedDialog Skinned(Sizeable);
    ASSERT_TRUE(Skinned.Dialog);
    Skinned.Send(WM_NCLBUTTONDBLCLK, HTCAPTION, Skinned.ScreenPoint(60, 8));
    EXPECT_TRUE(IsZoomed(Skinned.Window.Handle));
    Skinned.Send(WM_NCLBUTTONDBLCLK, HTCAPTION, Skinned.ScreenPoint(60, 8));
    EXPECT_FALSE(IsZoomed(Skinned.Window.Handle));
    EXPECT_EQ(dialogtest::SysCommands(), (std::vector<UINT>{SC_MAXIMIZE, SC_RESTORE}));
    dialogtest::SysCommands().clear();
    Skinned.Send(WM_NCLBUTTONDBLCLK, HTSYSMENU, Skinned.ScreenPoint(8, 8));
    EXPECT_EQ(dialogtest::SysCommands(), std::vector<UINT>{SC_CLOSE});
}

TEST(DialogWindow, TheDialogColourBrushIsMadeOnceAndDeletedWithTheSubclass)
{
    HBRUSH Brush = nullptr;
    {
        TSkinnedDialog Skinned(Sizeable);
        ASSERT_TRUE(Skinned.Dialog);
        Brush = reinterpret_cast<HBRUSH>(Skinned.Send(WM_CTLCOLORDLG, 0, 0));
        ASSERT_NE(Brush, nullptr);
        EXPECT_EQ(reinterpret_cast<HBRUSH>(Skinned.Send(WM_CTLCOLORDLG, 0, 0)), Brush);
        LOGBRUSH Log{};
        ASSERT_EQ(GetObjectA(Brush, sizeof Log, &Log), static_cast<int>(sizeof Log));
        EXPECT_EQ(Log.lbColor, dialogtest::GlobalColor);
    }
    EXPECT_EQ(GetObjectType(Brush), 0U);
}

TEST(DialogWindow, OtherBorderKindsTakeTheBigImagesWhenTheSkinHasNoSmallClose)
{
    for (bool SmallImages : {true, false}) {
        SCOPED_TRACE(SmallImages);
        TSkinnedDialog Skinned(DS_MODALFRAME, SmallImages);
        ASSERT_TRUE(Skinned.Dialog);
        EXPECT_EQ(Skinned.Dialog->BtnClose.BigIcons, !SmallImages);
        EXPECT_EQ(Skinned.Dialog->BtnClose.Bounds.Width(), SmallImages ? 12 : 20);
    }
}

TEST(DialogWindow, AnswersItsClientOffsetAndItsBackgroundOnlyToRecordsLentHere)
{
    TSkinnedDialog Skinned(Sizeable);
    TskDialogWnd* D = Skinned.Dialog;
    ASSERT_TRUE(D);
    const intptr_t Offset = Skinned.Send(SM_SKINCMD, SkinCommandWParam(SMC_GETCLIENTOFFSET));
    EXPECT_EQ(LOWORD(Offset), D->ClientOffsetX());
    EXPECT_EQ(HIWORD(Offset), D->ClientOffsetY());
    POINT Client{0, 0};
    ClientToScreen(Skinned.Window.Handle, &Client);
    RECT W{};
    GetWindowRect(Skinned.Window.Handle, &W);
    EXPECT_EQ(D->ClientOffsetX(), Client.x - W.left);
    EXPECT_EQ(D->NonClientTop(), Client.y - W.top);

    TskBackgroundInfo Info;
    Skinned.Send(SM_SKINCMD, SkinCommandWParam(SMC_GETBG), reinterpret_cast<LPARAM>(&Info));
    EXPECT_EQ(Info.BgType, bgNotAnswered);
    TkLentRecord Lent(SMC_GETBG, &Info);
    Skinned.Send(SM_SKINCMD, SkinCommandWParam(SMC_GETBG), Lent.LParam());
    EXPECT_EQ(Info.BgType, bgColor);
    EXPECT_EQ(Info.Color, dialogtest::DialogColor);
}

namespace {
// Answers the region question as a window that keeps its own region.
LRESULT CALLBACK RefuseRegion(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR)
{
    if (Msg == 0xBC4D && WParam == 0x41A2)
        return 0x41A2;
    return DefSubclassProc(Wnd, Msg, WParam, LParam);
}

bool WindowRegionHolds(HWND Wnd, int X, int Y)
{
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    const bool Has = GetWindowRgn(Wnd, Region) != ERROR;
    const bool In = !Has || PtInRegion(Region, X, Y);
    DeleteObject(Region);
    return In;
}
}  // namespace

TEST(DialogWindow, TheRegionLeavesOutTheBorderCornersUnlessTheWindowRefusesIt)
{
    for (bool Refuses : {false, true}) {
        SCOPED_TRACE(Refuses);
        dialogtest::TDialogSkin Skin(true, true);
        dialogtest::TDialogWindow Window(dialogtest::CaptionedDialog(0));
        if (Refuses)
            SetWindowSubclass(Window.Handle, &RefuseRegion, 1, 0);
        ASSERT_TRUE(SkinActivatedWindow(Window.Handle));
        TskDialogWnd* D = FindHookedProvider(Window.Handle)->DialogWnd;
        ShowWindow(Window.Handle, SW_SHOWNA);
        SendMessageA(Window.Handle, WM_NCPAINT, 1, 0);
        EXPECT_FALSE(D->CornerRects.empty());
        EXPECT_FALSE(D->RegionChanged);
        RECT W{};
        GetWindowRect(Window.Handle, &W);
        const int Right = W.right - W.left - 1;
        const int Bottom = W.bottom - W.top - 1;
        for (TPoint Out : {Point(0, 0), Point(Right, 0), Point(0, Bottom), Point(Right, Bottom)})
            EXPECT_EQ(WindowRegionHolds(Window.Handle, Out.X, Out.Y), Refuses) << Out.X << "," << Out.Y;
        EXPECT_TRUE(WindowRegionHolds(Window.Handle, Right / 2, 0));
        EXPECT_TRUE(WindowRegionHolds(Window.Handle, 0, Bottom / 2));
        if (Refuses)
            RemoveWindowSubclass(Window.Handle, &RefuseRegion, 1);
    }
}

TEST(DialogWindow, TheIconShowsTheSystemMenuBelowItAndItsItemsSendTheirCommands)
{
    TSkinnedDialog Skinned(Sizeable);
    TskDialogWnd* D = Skinned.Dialog;
    ASSERT_TRUE(D);
    RECT W{};
    GetWindowRect(Skinned.Window.Handle, &W);
    TPopupMenu* Shown = nullptr;
    TPoint At;
    SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint Pos) -> TMenuItem* {
        Shown = Menu;
        At = Pos;
        return dynamic_cast<TMenuItem*>(Menu->FindComponent("miMaximize"));
    });
    Skinned.Send(WM_NCLBUTTONDOWN, HTSYSMENU, Skinned.ScreenPoint(8, 8));
    SetPopupMenuTracker(nullptr);
    EXPECT_EQ(Shown, D->SystemMenu.get());
    EXPECT_EQ(At.X, W.left + D->BorderWidth());
    EXPECT_EQ(At.Y, W.top + D->BorderHeight() + GetSystemMetrics(SM_CYSMICON));
    EXPECT_EQ(dialogtest::SysCommands(), std::vector<UINT>{SC_MAXIMIZE});
    EXPECT_TRUE(IsZoomed(Skinned.Window.Handle));
    EXPECT_FALSE(D->SystemMenu->Items()->Items(4)->Enabled()) << "the items follow the maximized dialog";
}

namespace {
// A small icon whose left half is transparent and right half red.
HICON HalfRedIcon()
{
    const int W = GetSystemMetrics(SM_CXSMICON);
    const int H = GetSystemMetrics(SM_CYSMICON);
    std::unique_ptr<TBitmap, TObjectDeleter> Pixels(CreateBmp24(W, H));
    FillDC(Pixels->Canvas()->Handle(), Rect(0, 0, W, H), clBlack);
    FillDC(Pixels->Canvas()->Handle(), Rect(W / 2, 0, W, H), clRed);
    std::unique_ptr<TBitmap, TObjectDeleter> Mask(CreateBmp24(W, H));
    FillDC(Mask->Canvas()->Handle(), Rect(0, 0, W, H), clBlack);
    FillDC(Mask->Canvas()->Handle(), Rect(0, 0, W / 2, H), clWhite);
    HBITMAP Mono = CreateBitmap(W, H, 1, 1, nullptr);
    HDC MonoDC = CreateCompatibleDC(nullptr);
    HGDIOBJ Old = SelectObject(MonoDC, Mono);
    BitBlt(MonoDC, 0, 0, W, H, Mask->Canvas()->Handle(), 0, 0, SRCCOPY);
    SelectObject(MonoDC, Old);
    DeleteDC(MonoDC);
    ICONINFO Info{TRUE, 0, 0, Mono, Pixels->Handle()};
    HICON Icon = CreateIconIndirect(&Info);
    DeleteObject(Mono);
    return Icon;
}
}  // namespace

TEST(DialogWindow, ItsIconIsKeptOverTheKeyColourAndABorderedDialogKeepsItsCaptionStrip)
{
    for (bool WithIcon : {false, true}) {
        SCOPED_TRACE(WithIcon);
        dialogtest::TDialogSkin Skin(true, true);
        dialogtest::TDialogWindow Window(dialogtest::CaptionedDialog(0));
        HICON Icon = WithIcon ? HalfRedIcon() : nullptr;
        SendMessageA(Window.Handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Icon));
        ASSERT_TRUE(SkinActivatedWindow(Window.Handle));
        TskDialogWnd* D = FindHookedProvider(Window.Handle)->DialogWnd;
        if (WithIcon) {
            ASSERT_TRUE(D->IconBitmap);
            const int W = GetSystemMetrics(SM_CXSMICON);
            const int H = GetSystemMetrics(SM_CYSMICON);
            EXPECT_EQ(D->IconBitmap->Width(), W);
            EXPECT_EQ(D->IconBitmap->Height(), H);
            HDC DC = D->IconBitmap->Canvas()->Handle();
            EXPECT_EQ(GetPixel(DC, 1, H / 2), TransparentColor);
            EXPECT_EQ(GetPixel(DC, W - 2, H / 2), clRed);
        } else {
            EXPECT_FALSE(D->IconBitmap);
        }

        EXPECT_FALSE(D->TitleCopy);
        ShowWindow(Window.Handle, SW_SHOWNA);
        SendMessageA(Window.Handle, WM_NCPAINT, 1, 0);
        ASSERT_TRUE(D->TitleCopy);
        RECT R{};
        GetWindowRect(Window.Handle, &R);
        EXPECT_EQ(D->TitleCopy->Width(), R.right - R.left);
        EXPECT_EQ(D->TitleCopy->Height(), D->BorderHeight() + D->CaptionHeight());
        const int Middle = (R.right - R.left) / 2;
        EXPECT_EQ(GetPixel(D->TitleCopy->Canvas()->Handle(), Middle, D->TitleCopy->Height() - 2),
                  dialogtest::TitleColor);

        SetWindowPos(Window.Handle, nullptr, 0, 0, R.right - R.left + 40, R.bottom - R.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageA(Window.Handle, WM_NCPAINT, 1, 0);
        EXPECT_EQ(D->TitleCopy->Width(), R.right - R.left + 40);
        if (Icon)
            DestroyIcon(Icon);
    }
}

namespace {
// Makes and destroys a window of the thread, as the closing of a popup menu's own window
// does: every such destroy lets the hook release the dialogs that were closed before.
void DestroyAnotherWindow()
{
    DestroyWindow(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
}
}  // namespace

TEST(DialogWindow, ADialogDestroyedWhileItsSystemMenuShowsIsReleasedOnlyAfterTheMenuClosed)
{
    TSkinnedDialog Skinned(Sizeable);
    ASSERT_TRUE(Skinned.Dialog);
    HWND Wnd = Skinned.Window.Handle;
    const LPARAM Icon = Skinned.ScreenPoint(8, 8);
    bool KeptWhileShown = false;
    SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint) -> TMenuItem* {
        DestroyWindow(Wnd);
        DestroyAnotherWindow();
        KeptWhileShown = FindHookedProvider(Wnd) != nullptr;
        // Maximize reads the dialog again once its command is sent.
        return KeptWhileShown ? dynamic_cast<TMenuItem*>(Menu->FindComponent("miMaximize")) : nullptr;
    });
    SendMessageA(Wnd, WM_NCLBUTTONDOWN, HTSYSMENU, Icon);
    SetPopupMenuTracker(nullptr);
    EXPECT_TRUE(KeptWhileShown);
    EXPECT_TRUE(dialogtest::SysCommands().empty());
    DestroyAnotherWindow();
    EXPECT_EQ(FindHookedProvider(Wnd), nullptr);
}

namespace {
constexpr UINT DestroyNow = WM_APP + 7;

// A dialog that destroys itself, and then another window of the thread, when it is asked to
// close, or when it is maximized (by a message it posts to itself): the second destroy lets
// the hook release its subclass.
INT_PTR CALLBACK SelfDestroyingDialogProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM)
{
    if (Msg == WM_SYSCOMMAND && (WParam & 0xFFF0) == SC_MAXIMIZE)
        PostMessageA(Wnd, DestroyNow, 0, 0);
    if (Msg == DestroyNow || (Msg == WM_SYSCOMMAND && (WParam & 0xFFF0) == SC_CLOSE)) {
        DestroyWindow(Wnd);
        DestroyAnotherWindow();
        return TRUE;
    }
    return FALSE;
}

HWND SelfDestroyingDialog(DWORD Style)
{
    dialogtest::TDialogTemplate Template(WS_POPUP | WS_CAPTION | WS_SYSMENU | Style, L"Settings", 200, 120);
    Template.Add(L"BUTTON", BS_PUSHBUTTON, 10, 90, 50, 14, IDOK);
    return Template.Create(&SelfDestroyingDialogProc);
}
}  // namespace

// A caption button's command, and the messages that maximizing lets run, are the dialog's own
// code: the dialog they destroy loses its subclass, which is then touched no more.
TEST(DialogWindow, ADialogDestroyedByItsCaptionButtonsCommandLeavesNoFreedSubclassInUse)
{
    const std::pair<const char*, int> Cases[] = {{"maximize", HTMAXBUTTON}, {"close", HTCLOSE}};
    for (const auto& [Name, Code] : Cases) {
        SCOPED_TRACE(Name);
        TSkinnedDialog Skinned(&SelfDestroyingDialog, Sizeable);
        ASSERT_TRUE(Skinned.Dialog);
        HWND Wnd = Skinned.Window.Handle;
        ShowWindow(Wnd, SW_SHOWNA);
        TskDialogButton* Button = Skinned.Dialog->Button(Code);
        ASSERT_TRUE(Button);
        const TPoint At = Skinned.Centre(Button->Bounds);
        const LPARAM Screen = Skinned.ScreenPoint(At.X, At.Y);
        Skinned.Send(WM_NCLBUTTONDOWN, WPARAM(Code), Screen);
        {
            TFreedMemoryWatch Watch;
            SendMessageA(Wnd, WM_NCLBUTTONUP, WPARAM(Code), Screen);
        }
        EXPECT_FALSE(IsWindow(Wnd));
        EXPECT_EQ(FindHookedProvider(Wnd), nullptr);
    }
}

namespace {
// The dialog hook's message to a dialog it finds subclassed already.
constexpr UINT SubclassAgainMessage = 0x052E;

// The message at which the dialog below destroys itself (then another window of the thread,
// so that the hook lets its subclass go).
UINT DestroyAtMessage = 0;

INT_PTR CALLBACK DestroyingAtMessageDialogProc(HWND Wnd, UINT Msg, WPARAM, LPARAM)
{
    if (Msg != DestroyAtMessage || !DestroyAtMessage)
        return FALSE;
    DestroyAtMessage = 0;
    DestroyWindow(Wnd);
    DestroyAnotherWindow();
    return TRUE;
}

HWND DestroyingAtMessageDialog(DWORD Style)
{
    dialogtest::TDialogTemplate Template(WS_POPUP | WS_CAPTION | WS_SYSMENU | Style, L"Settings", 200, 120);
    Template.Add(L"BUTTON", BS_PUSHBUTTON, 10, 90, 50, 14, IDOK);
    return Template.Create(&DestroyingAtMessageDialogProc);
}
}  // namespace

// The dialog's own procedure hears every message the subclass passes on: the dialog it
// destroys there (its text set, disabled, shown inactive, resized, a command of its own, a hit
// test of its caption, a release on its caption, the hook's call to take its controls again)
// loses its subclass, which is then touched no more (read as freed memory, or as memory kept as
// it was).
TEST(DialogWindow, ADialogDestroyedByItsOwnHandlingOfAMessageLeavesNoFreedSubclassInUse)
{
    const struct {
        const char* What;
        UINT Msg;
        void (*Step)(HWND Wnd);
    } Cases[] = {
        {"its text set", WM_SETTEXT, [](HWND Wnd) { SetWindowTextA(Wnd, "Renamed"); }},
        {"disabled", WM_ENABLE, [](HWND Wnd) { EnableWindow(Wnd, FALSE); }},
        {"shown inactive", WM_NCACTIVATE, [](HWND Wnd) { SendMessageA(Wnd, WM_NCACTIVATE, FALSE, 0); }},
        {"minimised", WM_SIZE, [](HWND Wnd) { ShowWindow(Wnd, SW_MINIMIZE); }},
        {"maximised by its command", WM_SYSCOMMAND, [](HWND Wnd) { SendMessageA(Wnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }},
        {"its caption hit-tested", WM_NCHITTEST,
         [](HWND Wnd) {
             RECT R{};
             GetWindowRect(Wnd, &R);
             SendMessageA(Wnd, WM_NCHITTEST, 0, MAKELPARAM(R.left + 60, R.top + 8));
         }},
        {"released on its caption", WM_NCLBUTTONUP,
         [](HWND Wnd) {
             RECT R{};
             GetWindowRect(Wnd, &R);
             SendMessageA(Wnd, WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(R.left + 60, R.top + 8));
         }},
        {"told to take its controls again", SubclassAgainMessage,
         [](HWND Wnd) { SendMessageA(Wnd, SubclassAgainMessage, 0, 0); }},
    };
    for (const auto& Case : Cases) {
        for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
            SCOPED_TRACE(std::string(Case.What) + (Mode == fmPoison ? ", poisoned" : ", kept"));
            TSkinnedDialog Skinned(&DestroyingAtMessageDialog, Sizeable);
            ASSERT_TRUE(Skinned.Dialog);
            const HWND Wnd = Skinned.Window.Handle;
            ShowWindow(Wnd, SW_SHOWNA);
            {
                TFreedMemoryWatch Watch(Mode);
                DestroyAtMessage = Case.Msg;
                Case.Step(Wnd);
            }
            DestroyAtMessage = 0;
            EXPECT_FALSE(IsWindow(Wnd));
            EXPECT_EQ(FindHookedProvider(Wnd), nullptr);
        }
    }
}

namespace {
// The message at which the dialog below switches the skin off, which releases every hooked
// dialog's subclass while the dialog stays.
UINT SkinOffAtMessage = 0;

INT_PTR CALLBACK SkinOffAtMessageDialogProc(HWND, UINT Msg, WPARAM, LPARAM)
{
    if (Msg != SkinOffAtMessage || !SkinOffAtMessage)
        return FALSE;
    SkinOffAtMessage = 0;
    DefaultSkinManager->SetActive(false);
    return TRUE;
}

HWND SkinOffAtMessageDialog(DWORD Style)
{
    dialogtest::TDialogTemplate Template(WS_POPUP | WS_CAPTION | WS_SYSMENU | Style, L"Settings", 200, 120);
    Template.Add(L"BUTTON", BS_PUSHBUTTON, 10, 90, 50, 14, IDOK);
    return Template.Create(&SkinOffAtMessageDialogProc);
}
}  // namespace

// The dialog's own procedure may switch the skin off as it hears a message the subclass passes
// on: the subclass is released then while the dialog stays, and touched no more; the dialog and
// its controls are the system's again.
TEST(DialogWindow, ADialogWhoseOwnHandlingOfAMessageSwitchesTheSkinOffLeavesNoFreedSubclassInUse)
{
    const struct {
        const char* What;
        UINT Msg;
    } Cases[] = {
        {"told to take its controls again", SubclassAgainMessage},
        {"its text set", WM_SETTEXT},
    };
    for (const auto& Case : Cases) {
        for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
            SCOPED_TRACE(std::string(Case.What) + (Mode == fmPoison ? ", poisoned" : ", kept"));
            TSkinnedDialog Skinned(&SkinOffAtMessageDialog, Sizeable);
            ASSERT_TRUE(Skinned.Dialog);
            const HWND Wnd = Skinned.Window.Handle;
            const HWND Button = GetDlgItem(Wnd, IDOK);
            ShowWindow(Wnd, SW_SHOWNA);
            ASSERT_NE(GetWndSubclass(Button), nullptr);
            {
                TFreedMemoryWatch Watch(Mode);
                SkinOffAtMessage = Case.Msg;
                if (Case.Msg == WM_SETTEXT)
                    SetWindowTextA(Wnd, "Renamed");
                else
                    SendMessageA(Wnd, Case.Msg, 0, 0);
            }
            SkinOffAtMessage = 0;
            EXPECT_TRUE(IsWindow(Wnd));
            EXPECT_EQ(FindHookedProvider(Wnd), nullptr);
            EXPECT_EQ(GetWndSubclass(Wnd), nullptr);
            EXPECT_EQ(GetWndSubclass(Button), nullptr);
        }
    }
}

namespace {
// A dialog with a tool bar of the system's, which destroys itself when the bar tells it that
// the pointer made a button hot (then another window of the thread, so that the hook lets its
// subclasses go).
INT_PTR CALLBACK HotButtonDestroyingDialogProc(HWND Wnd, UINT Msg, WPARAM, LPARAM LParam)
{
    if (Msg != WM_NOTIFY || reinterpret_cast<const NMHDR*>(LParam)->code != TBN_HOTITEMCHANGE)
        return FALSE;
    // The bar makes its first button hot as it takes the focus with its dialog: only a button
    // the pointer made hot counts.
    if (!(reinterpret_cast<const NMTBHOTITEM*>(LParam)->dwFlags & HICF_MOUSE))
        return FALSE;
    DestroyWindow(Wnd);
    DestroyAnotherWindow();
    return TRUE;
}

HWND ToolBarDialog(DWORD Style)
{
    dialogtest::TDialogTemplate Template(WS_POPUP | WS_CAPTION | WS_SYSMENU | Style, L"Settings", 200, 120);
    Template.Add(L"ToolbarWindow32", TBSTYLE_FLAT | CCS_TOP, 0, 0, 200, 20, 100);
    return Template.Create(&HotButtonDestroyingDialogProc);
}
}  // namespace

// The pointer's move onto a button of a dialog's tool bar runs the dialog's own code inside
// the bar's handling of the move: the dialog it destroys loses the bar's subclass, which is
// then touched no more (read as freed memory, or as memory kept as it was).
TEST(DialogWindow, ADialogDestroyedAsItsToolBarsButtonBecomesHotLeavesNoFreedSubclassInUse)
{
    const INITCOMMONCONTROLSEX Bars{sizeof(Bars), ICC_BAR_CLASSES};
    InitCommonControlsEx(&Bars);
    for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
        SCOPED_TRACE(Mode == fmPoison ? "poisoned" : "kept");
        TSkinnedDialog Skinned(&ToolBarDialog, Sizeable);
        const HWND Wnd = Skinned.Window.Handle;
        const HWND Bar = FindWindowExA(Wnd, nullptr, "ToolbarWindow32", nullptr);
        ASSERT_TRUE(Bar);
        SendMessageA(Bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        TBBUTTON Buttons[2]{};
        for (int I = 0; I < 2; ++I) {
            Buttons[I].iBitmap = I_IMAGENONE;
            Buttons[I].idCommand = I + 1;
            Buttons[I].fsState = TBSTATE_ENABLED;
            Buttons[I].fsStyle = BTNS_BUTTON | BTNS_SHOWTEXT;
            Buttons[I].iString = reinterpret_cast<INT_PTR>(I == 0 ? "Go" : "Stop");
        }
        SendMessageA(Bar, TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(Buttons));
        // The pointer away first: resting on the bar, it would make a button hot at once.
        RestAway();
        ShowWindow(Wnd, SW_SHOWNOACTIVATE);
        ASSERT_TRUE(BringToFront(Wnd));
        // The bar is the skin's.
        ASSERT_EQ(SendMessageA(Bar, SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0), 1);
        RECT Item{};
        SendMessageA(Bar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&Item));
        {
            TFreedMemoryWatch Watch(Mode);
            // Onto the second button: the first is hot already, since the bar has the focus.
            MoveTo(Bar, {(Item.left + Item.right) / 2, (Item.top + Item.bottom) / 2});
            PumpUntil([Wnd] { return !IsWindow(Wnd); });
        }
        EXPECT_FALSE(IsWindow(Wnd));
        EXPECT_EQ(FindHookedProvider(Wnd), nullptr);
    }
}

namespace {
// The runs of columns of the caption strip (Left to Right, Top to Bottom) that hold text,
// each as the height of its ink; the strip's own colour is no ink.
std::vector<int> InkRunHeights(HDC DC, int Left, int Right, int Top, int Bottom)
{
    std::vector<int> Heights;
    int RunTop = Bottom, RunBottom = Top;
    const auto EndRun = [&] {
        if (RunTop < RunBottom)
            Heights.push_back(RunBottom - RunTop);
        RunTop = Bottom;
        RunBottom = Top;
    };
    for (int X = Left; X < Right; ++X) {
        bool Ink = false;
        for (int Y = Top; Y < Bottom; ++Y)
            if (GetPixel(DC, X, Y) != dialogtest::TitleColor) {
                Ink = true;
                RunTop = std::min(RunTop, Y);
                RunBottom = std::max(RunBottom, Y + 1);
            }
        if (!Ink)
            EndRun();
    }
    EndRun();
    return Heights;
}
}  // namespace

TEST(DialogWindow, ALongTitleEndsInAWholeEllipsisBeforeTheButtons)
{
    TSkinnedDialog Skinned(Sizeable);
    TskDialogWnd* D = Skinned.Dialog;
    ASSERT_TRUE(D);
    ASSERT_TRUE(D->CaptionFont);
    // A raster face draws its text exactly as wide as it measures it; some outline faces
    // draw narrower, which would hide a text cut to a width it cannot take.
    D->CaptionFont->SetName("MS Sans Serif");
    D->CaptionFont->SetStyle(TFontStyles{});
    SetWindowTextA(Skinned.Window.Handle, std::string(120, 'l').c_str());
    ShowWindow(Skinned.Window.Handle, SW_SHOWNA);
    SendMessageA(Skinned.Window.Handle, WM_NCPAINT, 1, 0);
    TBitmap* Cache = D->SkinData->CacheBmp.get();
    ASSERT_TRUE(Cache);
    const int IconRight =
        D->BorderWidth() + D->SkinData->GetSkinManager()->SkinData()->BILeftMargin + GetSystemMetrics(SM_CXSMICON);
    const std::vector<int> Runs = InkRunHeights(Cache->Canvas()->Handle(), IconRight, D->BtnMin.Bounds.Left,
                                                D->BorderHeight(), D->BorderHeight() + D->CaptionHeight());
    ASSERT_GE(Runs.size(), 4U);
    // Three low dots after the tall strokes of the letters.
    const int Tall = Runs.front();
    for (size_t I = Runs.size() - 3; I < Runs.size(); ++I)
        EXPECT_LT(Runs[I] * 2, Tall) << I;
    EXPECT_EQ(Runs[Runs.size() - 4], Tall);
}

namespace {

// Shows the dialog without activating it; gives the centre of its close button as a point of
// its client.
POINT ShownWithItsCloseButtonAt(TSkinnedDialog& Skinned)
{
    ShowWindow(Skinned.Window.Handle, SW_SHOWNOACTIVATE);
    const TPoint Centre = Skinned.Centre(Skinned.Dialog->BtnClose.Bounds);
    return FramePointToClient(Skinned.Window.Handle, {Centre.X, Centre.Y});
}

}  // namespace

// With the real pointer: a press on a caption button that another window's capture, a slide
// off the button or a focus change ended sends no command and leaves the button unpressed;
// the next click sends its command.
TEST(DialogWindow, ACaptionButtonPressEndedWithoutItsReleaseByTheRealPointerSendsNothing)
{
    TSkinnedDialog Skinned(Sizeable);
    TskDialogWnd* D = Skinned.Dialog;
    ASSERT_TRUE(D);
    const HWND Wnd = Skinned.Window.Handle;
    const POINT OnClose = ShownWithItsCloseButtonAt(Skinned);
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        ASSERT_TRUE(BringToFront(Wnd));
        dialogtest::SysCommands().clear();
        Second.PressAndEnd(How, Wnd, OnClose, {OnClose.x - 60, OnClose.y + 60});
        EXPECT_TRUE(dialogtest::SysCommands().empty());
        EXPECT_NE(D->BtnClose.State, 2);
        ClickAt(Wnd, OnClose);
        EXPECT_EQ(dialogtest::SysCommands(), std::vector<UINT>{SC_CLOSE});
    }
}

// With the real pointer: a press on the close button slid off it (into the client area, or
// off the dialog) shows unpressed, and brought back before its release shows pressed again and
// closes at the release, as the system's caption button does.
TEST(DialogWindow, ACaptionButtonPressSlidOffAndBackClosesAtTheRelease)
{
    TSkinnedDialog Skinned(Sizeable);
    TskDialogWnd* D = Skinned.Dialog;
    ASSERT_TRUE(D);
    const HWND Wnd = Skinned.Window.Handle;
    const POINT OnClose = ShownWithItsCloseButtonAt(Skinned);
    const std::pair<const char*, POINT> Offs[] = {{"into the client area", {OnClose.x - 60, OnClose.y + 60}},
                                                  {"off the dialog", {OnClose.x + 200, OnClose.y}}};
    TSecondWindow Second;
    for (const auto& [Name, Off] : Offs) {
        SCOPED_TRACE(Name);
        dialogtest::SysCommands().clear();
        ASSERT_TRUE(FirstPressAt(Wnd, OnClose, Second.Handle()));
        ASSERT_EQ(D->BtnClose.State, 2);
        MoveTo(Wnd, Off);
        TakeThePointer();
        EXPECT_NE(D->BtnClose.State, 2);
        MoveTo(Wnd, OnClose);
        TakeThePointer();
        EXPECT_EQ(D->BtnClose.State, 2);
        ReleaseButton();
        TakeThePointer();
        Pump();
        EXPECT_EQ(dialogtest::SysCommands(), std::vector<UINT>{SC_CLOSE});
        RestAway();
    }
}

// With the real pointer: a press on the close button slid off, whose mouse another window takes
// and gives back, brought back and let go on the button, ended with the capture's change: it
// closes nothing, and the dialog keeps no hold on the mouse once the button is up.
TEST(DialogWindow, ACaptionButtonPressWhoseMouseIsGivenBackLetsTheMouseGoAtItsRelease)
{
    TSkinnedDialog Skinned(Sizeable);
    ASSERT_TRUE(Skinned.Dialog);
    const HWND Wnd = Skinned.Window.Handle;
    ShowWindow(Wnd, SW_SHOW);
    ASSERT_TRUE(BringToFront(Wnd));
    Pump();
    RECT W{};
    GetWindowRect(Wnd, &W);
    const TPoint Centre = Skinned.Centre(Skinned.Dialog->BtnClose.Bounds);
    const POINT OnClose{W.left + Centre.X, W.top + Centre.Y};
    TSecondWindow Second;
    bool TakenWhileHeld = false;
    DragAlongFromAnotherThread(OnClose, {{OnClose.x - 60, OnClose.y + 60}, OnClose}, 0, [&] {
        TakenWhileHeld = GetKeyState(VK_LBUTTON) < 0;
        Second.TakeCapture();
        Second.GiveCaptureBack();
    });
    EXPECT_TRUE(TakenWhileHeld);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(dialogtest::SysCommands(), std::vector<UINT>{});
    if (GetCapture())
        ReleaseCapture();
}

// With the real pointer: a press on the minimize button let go away from its image (the last
// rows of the strip the hit test gives the buttons among them) minimizes nothing and leaves no
// hot mark behind nor the mouse held: brought back, the button shows its hot look, and losing the
// pointer, loses it.
TEST(DialogWindow, AMinimizePressLetGoAwayFromTheButtonLeavesItLitOnlyUnderThePointer)
{
    TSkinnedDialog Skinned(Sizeable);
    TskDialogWnd* D = Skinned.Dialog;
    ASSERT_TRUE(D);
    // Big images aligned to the border sit a pixel below the strip the hit test answers.
    Skinned.Skin.Manager->SkinData()->BIVAlign = 1;
    const HWND Wnd = Skinned.Window.Handle;
    ShowWindow(Wnd, SW_SHOW);
    Skinned.Send(WM_NCHITTEST, 0, Skinned.ScreenPoint(5, 5));
    const TRect B = D->BtnMin.Bounds;
    const TPoint M = Skinned.Centre(B);
    const POINT OnMin = FramePointToClient(Wnd, {M.X, M.Y});
    const std::pair<const char*, TPoint> Offs[] = {{"on the caption", {B.Left - 30, M.Y}},
                                                   {"in the client area", {M.X, 60}},
                                                   {"above the image, in the buttons' strip", {M.X, B.Top - 1}},
                                                   {"on the close button", Skinned.Centre(D->BtnClose.Bounds)},
                                                   {"off the dialog", {M.X + 300, M.Y}}};
    ASSERT_EQ(Skinned.Send(WM_NCHITTEST, 0, Skinned.ScreenPoint(M.X, B.Top - 1)), HTMINBUTTON);
    TSecondWindow Second;
    for (const auto& [Name, Off] : Offs) {
        SCOPED_TRACE(Name);
        dialogtest::SysCommands().clear();
        ASSERT_TRUE(FirstPressAt(Wnd, OnMin, Second.Handle()));
        ASSERT_EQ(D->BtnMin.State, 2);
        POINT At = FramePointToClient(Wnd, {Off.X, Off.Y});
        MoveTo(Wnd, At);
        // The program's idle step asks which window lies under the resting pointer: the
        // dialog answers a hit test there while the button is held.
        ClientToScreen(Wnd, &At);
        WindowFromPoint(At);
        TakeThePointer();
        ReleaseButton();
        TakeThePointer();
        Pump();
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_TRUE(dialogtest::SysCommands().empty());
        EXPECT_NE(D->BtnMin.State, 2);
        MoveTo(Wnd, OnMin);
        TakeThePointer();
        EXPECT_EQ(D->BtnMin.State, 1) << "hot button " << D->HotButton;
        RestAway();
        EXPECT_TRUE(IdleUntil([D] { return D->HotButton == 0; }, 3000)) << "hot button " << D->HotButton;
        EXPECT_EQ(D->BtnMin.State, 0);
    }
}

// A message box that comes up while a caption button is held cancels the press.
TEST(DialogWindow, ACancelledPressOfACaptionButtonIsForgottenAtTheRelease)
{
    TSkinnedDialog Skinned(Sizeable);
    TskDialogWnd* D = Skinned.Dialog;
    ASSERT_TRUE(D);
    struct TCase {
        int Code;
        TskDialogButton* Button;
    } Cases[] = {{HTCLOSE, &D->BtnClose}, {HTMAXBUTTON, &D->BtnMax}, {HTMINBUTTON, &D->BtnMin}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Code);
        const TPoint At = Skinned.Centre(Case.Button->Bounds);
        Skinned.Send(WM_NCLBUTTONDOWN, Case.Code, Skinned.ScreenPoint(At.X, At.Y));
        ASSERT_EQ(Case.Button->State, 2);
        Skinned.Send(WM_CANCELMODE);
        EXPECT_EQ(Case.Button->State, 0);
        EXPECT_EQ(D->HotButton, 0);
        Skinned.Send(WM_NCLBUTTONUP, Case.Code, Skinned.ScreenPoint(At.X, At.Y));
        EXPECT_TRUE(dialogtest::SysCommands().empty());
    }
}

namespace {
// The dialog shown in front of every other window, with its frame painted.
void ShowInFront(HWND Wnd)
{
    SetWindowPos(Wnd, HWND_TOP, 120, 90, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    BringToFront(Wnd);
    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
    PumpUntil([Wnd] { return GetForegroundWindow() == Wnd; }, 1000);
}
}  // namespace

// The screen shows the caption as the dialog hit-tests it, whatever the window's layout.
TEST(DialogWindow, TheCaptionIsShownWhereItIsHitEvenRightToLeft)
{
    for (DWORD Layout : {DWORD{0}, DWORD{WS_EX_LAYOUTRTL}}) {
        SCOPED_TRACE(Layout);
        TSkinnedDialog Skinned(Sizeable);
        TskDialogWnd* D = Skinned.Dialog;
        ASSERT_TRUE(D);
        HWND Wnd = Skinned.Window.Handle;
        SetWindowLongPtrA(Wnd, GWL_EXSTYLE, GetWindowLongPtrA(Wnd, GWL_EXSTYLE) | Layout);
        ShowInFront(Wnd);
        TBitmap* Cache = D->SkinData->CacheBmp.get();
        ASSERT_TRUE(Cache);
        RECT W{};
        GetWindowRect(Wnd, &W);
        const TPoint Close = Skinned.Centre(D->BtnClose.Bounds);
        HDC Screen = GetDC(nullptr);
        int Differ = 0;
        for (int X = 0; X < W.right - W.left; ++X)
            Differ += GetPixel(Screen, W.left + X, W.top + Close.Y) != GetPixel(Cache->Canvas()->Handle(), X, Close.Y);
        ReleaseDC(nullptr, Screen);
        EXPECT_EQ(Differ, 0) << "pixels of the button row unlike the caption's image";
        EXPECT_EQ(Skinned.Send(WM_NCHITTEST, 0, Skinned.ScreenPoint(Close.X, Close.Y)), HTCLOSE);
    }
}

// A real click on the close button where the screen shows it closes the dialog, whatever the
// window's layout: the press holds the pointer, so the release comes as a client point, which
// is read back as the screen place it was.
TEST(DialogWindow, ARealClickOnTheCloseButtonClosesEvenRightToLeft)
{
    for (DWORD Layout : {DWORD{0}, DWORD{WS_EX_LAYOUTRTL}}) {
        SCOPED_TRACE(Layout);
        TSkinnedDialog Skinned(Sizeable);
        TskDialogWnd* D = Skinned.Dialog;
        ASSERT_TRUE(D);
        HWND Wnd = Skinned.Window.Handle;
        SetWindowLongPtrA(Wnd, GWL_EXSTYLE, GetWindowLongPtrA(Wnd, GWL_EXSTYLE) | Layout);
        ShowInFront(Wnd);
        RECT W{};
        GetWindowRect(Wnd, &W);
        const TPoint Close = Skinned.Centre(D->BtnClose.Bounds);
        dialogtest::SysCommands().clear();
        // The desktop's client points are the screen's.
        ClickAt(GetDesktopWindow(), {W.left + Close.X, W.top + Close.Y});
        EXPECT_EQ(dialogtest::SysCommands(), std::vector<UINT>{SC_CLOSE});
        EXPECT_EQ(D->BtnClose.State, 0);
    }
}

// Alt+Space on the keyboard opens the skinned system menu below the icon, as a click on it does.
TEST(DialogWindow, AltSpaceOpensTheSystemMenuBelowTheIcon)
{
    TSkinnedDialog Skinned(Sizeable);
    TskDialogWnd* D = Skinned.Dialog;
    ASSERT_TRUE(D);
    HWND Wnd = Skinned.Window.Handle;
    ShowInFront(Wnd);
    int Shown = 0;
    TPoint At;
    SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint Pos) -> TMenuItem* {
        Shown += Menu == D->SystemMenu.get() ? 1 : 0;
        At = Pos;
        return nullptr;
    });
    PressKey(VK_SPACE, {VK_MENU});
    PumpUntil([&] { return Shown > 0; }, 1000);
    SetPopupMenuTracker(nullptr);
    EXPECT_EQ(Shown, 1);
    RECT W{};
    GetWindowRect(Wnd, &W);
    EXPECT_EQ(At.X, W.left + D->BorderWidth());
    EXPECT_EQ(At.Y, W.top + D->BorderHeight() + GetSystemMetrics(SM_CYSMICON));
}

// The skinned dialog prints its skinned frame and caption, and the client the screen shows
// inside them, in each of its states.
TEST(DialogWindow, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    enum TState { Active, HotClose, Inactive, RightToLeft, HeldClose, Disabled };
    const std::pair<TState, const char*> States[] = {{Active, "active"},
                                                     {HotClose, "close button hot"},
                                                     {Inactive, "inactive"},
                                                     {RightToLeft, "right to left"},
                                                     {HeldClose, "close button held down by the pointer"},
                                                     {Disabled, "disabled"}};
    for (const auto& [State, Name] : States) {
        SCOPED_TRACE(Name);
        TSkinnedDialog Skinned(Sizeable);
        TskDialogWnd* D = Skinned.Dialog;
        ASSERT_TRUE(D);
        HWND Wnd = Skinned.Window.Handle;
        if (State == RightToLeft)
            SetWindowLongPtrA(Wnd, GWL_EXSTYLE, GetWindowLongPtrA(Wnd, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
        ShowInFront(Wnd);
        if (State == HotClose) {
            const TPoint Close = Skinned.Centre(D->BtnClose.Bounds);
            RECT W{};
            GetWindowRect(Wnd, &W);
            SetCursorPos(W.left + Close.X, W.top + Close.Y);
            Skinned.Send(WM_NCMOUSEMOVE, HTCLOSE, Skinned.ScreenPoint(Close.X, Close.Y));
        }
        if (State == Inactive)
            Skinned.Send(WM_NCACTIVATE, FALSE, 0);
        if (State == Disabled)
            EnableWindow(Wnd, FALSE);
        if (State == HeldClose)
            PressAt(Wnd, FramePointToClient(Wnd, {Skinned.Centre(D->BtnClose.Bounds).X,
                                                  Skinned.Centre(D->BtnClose.Bounds).Y}));
        Pump();
        EXPECT_EQ(PrintsDifferFromScreen(Wnd), "");
        // The test's dialog records the close its button asks for.
        if (State == HeldClose) {
            ReleaseButton();
            RestAway();
        }
    }
}

// A push button whose section lets the dialog show through shows the skinned dialog's shaded
// client beneath it, on a left-to-right dialog and on a mirrored one, whose client the screen
// and every print show left to right as its frame. The shade runs across, so a slice taken
// from the mirror place shows other colours.
TEST(DialogWindow, ATransparentButtonShowsTheDialogsShadeBeneathItInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "mirrored" : "left to right");
        std::string Text = dialogtest::DialogSkinText(true, false);
        const std::string Shade = "GRADIENTPERCENT=100\nGRADIENTDATA=255;16711680;100;1;0\n"
                                  "HOTGRADIENTPERCENT=100\nHOTGRADIENTDATA=65280;255;100;1;0\n";
        Text.replace(Text.find("[DIALOG]\n"), 9, "[DIALOG]\n" + Shade);
        Text.replace(Text.find("[BUTTON]\n"), 9, "[BUTTON]\nTRANSPARENCY=100\nHOTTRANSPARENCY=100\n");
        std::unique_ptr<TkSkinManager, TObjectDeleter> Manager(New<TkSkinManager>(nullptr));
        testskin::TSkinFolder Skins;
        skinfixture::TBmpHolder Master(skinfixture::MakeMaster());
        Skins.AddFolder("Shaded", {{"Options.dat", testskin::TBytes(Text.begin(), Text.end())},
                                   {"Master.bmp", testskin::BitmapFile(Master.get(), Skins.Scratch())}});
        Manager->SetSkinDirectory(Skins.Root);
        Manager->SetSkinName("Shaded");
        dialogtest::TDialogTemplate Template(WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Settings", 200, 120);
        Template.Add(L"BUTTON", BS_PUSHBUTTON, 20, 30, 80, 30, IDOK);
        dialogtest::TDialogWindow Window(Template.Create());
        HWND Wnd = Window.Handle;
        if (Mirrored)
            LayOutWindowRightToLeft(Wnd);
        ASSERT_TRUE(SkinActivatedWindow(Wnd));
        ShowInFront(Wnd);
        Pump();
        HWND Button = GetDlgItem(Wnd, IDOK);
        ASSERT_EQ(IsMirroredWindow(Button), Mirrored);
        ASSERT_NE(GetWndSubclass(Button), nullptr);
        // Active and then inactive: the dialog's picture changes with its state.
        for (const bool Active : {true, false}) {
            SCOPED_TRACE(Active ? "active" : "inactive");
            if (!Active) {
                SetWindowPos(Button, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
                SendMessageA(Wnd, WM_NCACTIVATE, FALSE, 0);
                Pump();
            }
            const TPixels With = ScreenPixels(Wnd, TPrintArea::Window);
            EXPECT_EQ(PrintsDifferFromScreen(Button), "");
            // ShowWindow leaves the dialog's button shown under Wine (it answers that the
            // button was visible and fails with access denied); the window position hides it.
            SetWindowPos(Button, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
            ASSERT_FALSE(IsWindowVisible(Button));
            Pump();
            const TPixels Beneath = ScreenPixels(Wnd, TPrintArea::Window);
            EXPECT_EQ(ChildDiffersFromWhatLiesBeneath(Wnd, Button, With, Beneath), "");
            EXPECT_EQ(PrintsDifferFromScreen(Wnd), "");
        }
    }
}

// The skinned image of a dialog is drawn for the whole window and the client's background
// is taken from the client's place in it; that place, and the offsets lent to the children
// with it, are where the window has its client, also for a dialog without a caption, whose
// frame runs below the client as above it.
TEST(DialogWindow, TheClientIsTakenFromItsOwnPlaceInTheImageForEveryFrame)
{
    const struct {
        const char* Name;
        DWORD Style;
    } Cases[] = {
        {"captioned sizeable", WS_CAPTION | Sizeable},
        {"captioned modal", WS_CAPTION | DS_MODALFRAME},
        {"captioned, horizontal bar", WS_CAPTION | Sizeable | WS_HSCROLL},
        {"captionless popup", 0},
        {"captionless bordered popup", WS_BORDER},
        {"captionless thick frame", WS_THICKFRAME},
        {"captionless modal frame", DS_MODALFRAME},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        dialogtest::TDialogSkin Skin(true, true);
        dialogtest::TDialogWindow Window(dialogtest::DialogWithButton(WS_POPUP | WS_SYSMENU | Case.Style));
        HWND Wnd = Window.Handle;
        ASSERT_TRUE(SkinActivatedWindow(Wnd));
        TskDialogWnd* D = FindHookedProvider(Wnd)->DialogWnd;
        ASSERT_TRUE(D);
        if (Case.Style & WS_HSCROLL) {
            SCROLLINFO Info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 100, 10, 0, 0};
            SetScrollInfo(Wnd, SB_HORZ, &Info, TRUE);
            ShowScrollBar(Wnd, SB_HORZ, TRUE);
        }
        ShowInFront(Wnd);
        Pump();
        POINT Client{0, 0};
        ClientToScreen(Wnd, &Client);
        RECT W{};
        GetWindowRect(Wnd, &W);
        const int Top = Client.y - W.top;
        EXPECT_EQ(D->ClientOffsetY(), Top);
        EXPECT_EQ(D->NonClientTop(), Top);
        EXPECT_EQ(HIWORD(SendMessageA(Wnd, SM_SKINCMD, SkinCommandWParam(SMC_GETCLIENTOFFSET), 0)), Top);
        // The client shows the image from its own place: as many rows of the skin's border
        // below as above when the frame has no caption.
        const TPixels Shown = ScreenPixels(Wnd, TPrintArea::Client);
        const auto BorderRows = [&](int From, int Step) {
            int Rows = 0;
            for (int Y = From; Y >= 0 && Y < Shown.Height; Y += Step, ++Rows)
                if (Shown.At(Shown.Width / 2, Y) == PixelOf(dialogtest::DialogColor))
                    break;
            return Rows;
        };
        if (!(Case.Style & WS_CAPTION)) {
            EXPECT_EQ(BorderRows(Shown.Height - 1, -1), BorderRows(0, 1));
        }
        // The skinned frame covers the whole window outside the client, whatever its border
        // kind counts: a bordered popup's one-pixel frame too.
        EXPECT_EQ(PrintsDifferFromScreen(Wnd), "");
    }
}

// A dialog's own frame paint covers its whole frame; its scroll bars, which the skinned frame
// reserves room for, are drawn over it: the system's where the skin has none, as the screen
// and every print show them.
TEST(DialogWindow, AScrolledDialogShowsItsBarsOverItsSkinnedFrame)
{
    dialogtest::TDialogSkin Skin;
    dialogtest::TDialogWindow Window(dialogtest::CaptionedDialog(Sizeable | WS_HSCROLL | WS_VSCROLL));
    HWND Wnd = Window.Handle;
    ASSERT_TRUE(SkinActivatedWindow(Wnd));
    TskDialogWnd* D = FindHookedProvider(Wnd)->DialogWnd;
    ASSERT_TRUE(D);
    for (int Bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO Info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 100, 10, 0, 0};
        SetScrollInfo(Wnd, Bar, &Info, TRUE);
    }
    ShowInFront(Wnd);
    RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    ASSERT_TRUE(D->LeavesBarsToTheSystem());
    const TPixels Shown = ScreenPixels(Wnd, TPrintArea::Window);
    RECT W{};
    GetWindowRect(Wnd, &W);
    for (int Kind : {SB_HORZ, SB_VERT}) {
        SCOPED_TRACE(Kind);
        TRect R;
        D->GetBarRect(Kind, Wnd, R);
        OffsetRect(R, -W.left, -W.top);
        ASSERT_GT(R.Width(), 0);
        int Black = 0;
        for (int Y = R.Top; Y < R.Bottom; ++Y)
            for (int X = R.Left; X < R.Right; ++X)
                Black += Shown.At(X, Y) == 0 ? 1 : 0;
        EXPECT_LT(Black, R.Width() * R.Height() / 4) << "pixels of the bar left black";
    }
    EXPECT_EQ(PrintsDifferFromScreen(Wnd), "");
}

// The system paints the frame of a dialog changing size before it tells the dialog of its
// new place; the caption buttons, pressed or not, show up reset where the frame now ends,
// whether the command came by message or by a click on the maximize button, in either layout.
TEST(DialogWindow, MaximizingAndRestoringShowTheFrameOfTheNewSizeWithTheMaximizeButtonReset)
{
    enum TWay { Sent, SentWhilePressed, Clicked };
    for (const DWORD Layout : {DWORD{0}, DWORD{WS_EX_LAYOUTRTL}})
        for (const TWay Way : {Sent, SentWhilePressed, Clicked})
            for (const UINT Command : {SC_MAXIMIZE, SC_RESTORE}) {
                SCOPED_TRACE(testing::Message() << (Command == SC_MAXIMIZE ? "maximize" : "restore") << ", way " << Way
                                                << ", layout " << Layout);
                TSkinnedDialog Skinned(Sizeable);
                TskDialogWnd* D = Skinned.Dialog;
                ASSERT_TRUE(D);
                HWND Wnd = Skinned.Window.Handle;
                SetWindowLongPtrA(Wnd, GWL_EXSTYLE, GetWindowLongPtrA(Wnd, GWL_EXSTYLE) | Layout);
                if (Command == SC_RESTORE) {
                    Skinned.Send(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
                    PumpWhatWaits();
                }
                const TPoint Max = Skinned.Centre(D->BtnMax.Bounds);
                if (Way != Sent) {
                    Skinned.Send(WM_NCLBUTTONDOWN, HTMAXBUTTON, Skinned.ScreenPoint(Max.X, Max.Y));
                    ASSERT_EQ(D->BtnMax.State, 2);
                }
                if (Way == Clicked)
                    Skinned.Send(WM_NCLBUTTONUP, HTMAXBUTTON, Skinned.ScreenPoint(Max.X, Max.Y));
                else
                    Skinned.Send(WM_SYSCOMMAND, Command, 0);
                PumpWhatWaits();
                EXPECT_EQ(IsZoomed(Wnd) != FALSE, Command == SC_MAXIMIZE);
                EXPECT_EQ(D->BtnMax.State, 0);
                EXPECT_EQ(D->HotButton, 0);
                EXPECT_EQ(PrintsDifferFromScreen(Wnd), "");
            }
}

// The children made after the start are skinned at the dialog's first background erase, once:
// a later erase takes no child.
TEST(DialogWindow, TheFirstBackgroundEraseSkinsTheChildrenMadeSinceTheStartOnce)
{
    TSkinnedDialog Fixture(0);
    ASSERT_NE(Fixture.Dialog, nullptr);
    EXPECT_FALSE(Fixture.Dialog->ControlsAdded);
    auto Child = [&](int Y) {
        return CreateWindowExA(0, "BUTTON", "b", WS_CHILD | WS_VISIBLE, 5, Y, 40, 12, Fixture.Window.Handle, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    };
    HWND First = Child(5);
    EXPECT_FALSE(WndAnswersSkinCommand(First, SMC_ISSKINNED));
    HDC DC = GetDC(Fixture.Window.Handle);
    Fixture.Send(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC));
    EXPECT_TRUE(Fixture.Dialog->ControlsAdded);
    EXPECT_TRUE(WndAnswersSkinCommand(First, SMC_ISSKINNED));
    HWND Second = Child(25);
    Fixture.Send(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC));
    EXPECT_FALSE(WndAnswersSkinCommand(Second, SMC_ISSKINNED));
    ReleaseDC(Fixture.Window.Handle, DC);
}

// The system menu's loop runs the program's handlers (a timer's, say): one that frees the
// skin manager takes the skin off the dialog, freeing its subclass and the menu, which are
// then touched no more.
TEST(DialogWindow, AManagerFreedWhileItsSystemMenuShowsLeavesNoFreedSubclassInUse)
{
    const struct {
        const char* What;
        UINT Msg;
        WPARAM WParam;
    } Cases[] = {
        {"a click on the icon", WM_NCLBUTTONDOWN, HTSYSMENU},
        {"a right click on the caption", WM_NCRBUTTONUP, HTCAPTION},
        {"Alt+Space", WM_SYSCOMMAND, SC_KEYMENU},
    };
    for (const auto& Case : Cases) {
        for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
            SCOPED_TRACE(std::string(Case.What) + (Mode == fmPoison ? ", poisoned" : ", kept"));
            TSkinnedDialog Skinned(Sizeable);
            ASSERT_TRUE(Skinned.Dialog);
            const HWND Wnd = Skinned.Window.Handle;
            ShowWindow(Wnd, SW_SHOWNA);
            TkSkinManager*& Manager = Skinned.Skin.Manager;
            SetPopupMenuTracker([&Manager](TPopupMenu* Menu, TPoint) -> TMenuItem* {
                auto* Maximize = dynamic_cast<TMenuItem*>(Menu->FindComponent("miMaximize"));
                FreeAndNil(Manager);
                return Maximize;
            });
            const LPARAM At = Case.Msg == WM_SYSCOMMAND ? ' ' : Skinned.ScreenPoint(8, 8);
            {
                TFreedMemoryWatch Watch(Mode);
                Skinned.Send(Case.Msg, Case.WParam, At);
            }
            SetPopupMenuTracker(nullptr);
            EXPECT_EQ(Manager, nullptr);
            EXPECT_EQ(FindHookedProvider(Wnd), nullptr);
            EXPECT_EQ(GetWndSubclass(Wnd), nullptr);
            EXPECT_TRUE(dialogtest::SysCommands().empty()) << "the freed menu's item was carried out";
            Manager = New<TkSkinManager>(nullptr);
        }
    }
}

namespace {
// Dialogs whose skin goes or comes back while they are shown: a modal frame, a sizeable
// frame, and a sizeable one without a caption.
const struct {
    HWND (*Make)(DWORD);
    DWORD Style;
} ShownDialogs[] = {{dialogtest::CaptionedDialog, DS_MODALFRAME},
                    {dialogtest::CaptionedDialog, Sizeable},
                    {dialogtest::CaptionlessDialog, WS_THICKFRAME}};
}  // namespace

// A system dialog whose skin goes while it is shown shows and prints at once what the same
// dialog never skinned shows and prints: its styles back, no region, the system's frame and
// client.
TEST(DialogWindow, ADialogWhoseSkinGoesWhileShownLooksAsOneNeverSkinned)
{
    for (const auto& Case : ShownDialogs) {
        SCOPED_TRACE(&Case - ShownDialogs);
        TPixels Plain;
        TPixels PlainPrint;
        LONG_PTR PlainStyle = 0;
        LONG_PTR PlainEx = 0;
        {
            dialogtest::TDialogWindow Twin(Case.Make(Case.Style));
            ShowWindow(Twin.Handle, SW_SHOW);
            SetForegroundWindow(Twin.Handle);
            Pump();
            Plain = ScreenPixels(Twin.Handle, TPrintArea::Window);
            PlainPrint = PrintedPixels(Twin.Handle, TPrintRoute::Print);
            PlainStyle = GetWindowLongPtrA(Twin.Handle, GWL_STYLE);
            PlainEx = GetWindowLongPtrA(Twin.Handle, GWL_EXSTYLE);
        }
        TSkinnedDialog Dialog(Case.Make, Case.Style);
        ASSERT_TRUE(Dialog.Dialog);
        ShowWindow(Dialog.Window.Handle, SW_SHOW);
        SetForegroundWindow(Dialog.Window.Handle);
        Pump();
        ScreenPixels(Dialog.Window.Handle, TPrintArea::Window);
        Dialog.Skin.Manager->SetActive(false);
        Pump();
        EXPECT_EQ(GetWindowLongPtrA(Dialog.Window.Handle, GWL_STYLE), PlainStyle);
        EXPECT_EQ(GetWindowLongPtrA(Dialog.Window.Handle, GWL_EXSTYLE), PlainEx);
        HRGN Region = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(GetWindowRgn(Dialog.Window.Handle, Region), ERROR);
        DeleteObject(Region);
        EXPECT_EQ(PixelsDiffer(ScreenPixels(Dialog.Window.Handle, TPrintArea::Window), Plain), "");
        // The system prints a plain dialog without its frame: as the twin prints.
        EXPECT_EQ(PixelsDiffer(PrintedPixels(Dialog.Window.Handle, TPrintRoute::Print), PlainPrint), "");
    }
}

// A system dialog left shown while the skin goes and comes back is not skinned again until
// it is activated (the hook skins at activation): until then it shows and prints as the same
// dialog never skinned; activated again, it shows and prints what one skinned from the start
// does, with nothing of the plain look left.
TEST(DialogWindow, ADialogShownWhileTheSkinComesBackTakesItWhenActivatedAgain)
{
    struct TLook {
        TPixels Screen;
        TPixels Print;
    };
    const auto ShowActive = [](HWND Wnd) {
        ShowWindow(Wnd, SW_SHOW);
        SetForegroundWindow(Wnd);
        Pump();
        return TLook{ScreenPixels(Wnd, TPrintArea::Window), PrintedPixels(Wnd, TPrintRoute::Print)};
    };
    const auto Differs = [](HWND Wnd, const TLook& Look) {
        return PixelsDiffer(ScreenPixels(Wnd, TPrintArea::Window), Look.Screen) + " | " +
               PixelsDiffer(PrintedPixels(Wnd, TPrintRoute::Print), Look.Print);
    };
    for (const auto& Case : ShownDialogs) {
        SCOPED_TRACE(&Case - ShownDialogs);
        TLook Plain;
        {
            dialogtest::TDialogWindow Twin(Case.Make(Case.Style));
            Plain = ShowActive(Twin.Handle);
        }
        TLook Skinned;
        {
            TSkinnedDialog FromStart(Case.Make, Case.Style);
            ASSERT_TRUE(FromStart.Dialog);
            Skinned = ShowActive(FromStart.Window.Handle);
        }
        TSkinnedDialog Dialog(Case.Make, Case.Style);
        ASSERT_TRUE(Dialog.Dialog);
        const HWND Wnd = Dialog.Window.Handle;
        ShowActive(Wnd);
        Dialog.Skin.Manager->SetActive(false);
        Pump();
        Dialog.Skin.Manager->SetActive(true);
        Pump();
        EXPECT_EQ(FindHookedProvider(Wnd), nullptr);
        EXPECT_EQ(Differs(Wnd, Plain), " | ") << "the skin given again, the dialog still active";
        TSecondWindow Other;
        Other.TakeFocus();
        ShowActive(Wnd);
        EXPECT_NE(FindHookedProvider(Wnd), nullptr);
        EXPECT_EQ(Differs(Wnd, Skinned), " | ") << "activated again";
    }
}
