#include "Components/skins/engine/skMenuWnds.h"

#include <algorithm>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/engine/skDials.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/core/LifeFlag.h"

namespace {
// The popup window's border, in which the client area starts.
constexpr int MenuWndFrame = 3;
}  // namespace

TskMnuWnd::TskMnuWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                     TkCommonData* Data)
    : TskScrollWnd(Handle, RepaintFrame, Section, Manager, Data)
{
}

void TskMnuWnd::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_DESTROY:
    case WM_NCDESTROY:
        FinishOnDestroy(Message);
        return;
    case SM_SKINCMD:
        switch (TSMSkinCmd{Message}.Command()) {
        case SMC_ISSKINNED: Message.Result = 1; break;
        case SMC_SETUPDATING: Message.Result = BorderPainted ? 1 : 0; break;
        case SMC_MENUBORDER:
            if (IsWindowVisible(WndHandle))
                BorderPainted = true;
            break;
        case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); break;
        default: break;
        }
        return;
    case WM_ERASEBKGND:
        if (!PopupMenuOpen)
            break;
        PaintBackground(TWMEraseBkgnd{Message}.DC());
        Message.Result = 1;
        return;
    case WM_NCPAINT: {
        if (!PopupMenuOpen)
            break;
        // Released on the saved window also when the subclass went in the paint.
        const HWND Wnd = WndHandle;
        HDC DC = GetWindowDC(Wnd);
        PaintBorderStrips(DC);
        ReleaseDC(Wnd, DC);
        return;
    }
    case WM_PRINT:
    case WM_PRINTCLIENT:
        // A popup whose sub-menu closed counts as closed until its items are drawn again,
        // yet shows its skinned border all along: the background its items were drawn on
        // tells.
        if (!PopupMenuOpen && !HasItemsBackground())
            break;
        PrintWithBorder(Message);
        return;
    default: break;
    }
    TskScrollWnd::WndProc(Message);
}

bool TskMnuWnd::PrepareCache()
{
    UpdateWndGeometry(WndHandle, ParentHandle, WindowRect, PosInParent, WindowSize, ParentWindowRect);
    if (!SkinData->BGChanged)
        return true;
    InitCacheBmpOf(SkinData);
    SkinData->CacheBmp->SetSize(std::max(WindowSize.X, 1), std::max(WindowSize.Y, 1));
    PaintSkinItem(SkinData->SkinIndex, SkinData->SkinSection(), EmptyCacheInfo, true, 0,
                  Rect(0, 0, WindowSize.X, WindowSize.Y), PosInParent, SkinData->CacheBmp.get(), SkinManager, -1, -1);
    if (!FillTransparentCorners(SkinData, 0, this))
        return false;
    SkinData->BGChanged = false;
    return true;
}

bool TskMnuWnd::HasItemsBackground()
{
    if (!SkinManager)
        return false;
    TkMenuBgInfo Info;
    SkinManager->SkinableMenus()->GetPopupBackground(nullptr, 0, Info, WndHandle, 0);
    return Info.Bmp != nullptr;
}

void TskMnuWnd::PaintBackground(HDC DC)
{
    if (!PrepareCache())
        return;
    HDC Target = DC ? DC : GetWindowDC(WndHandle);
    {
        // A right-to-left popup is mirrored; its background is copied as the screen shows it.
        const TUnmirroredDC Unmirrored(Target, WndHandle, !DC);
        // The erase's context starts where the client area lies in the window, which is
        // the window's corner where the system draws the popup's frame inside the client
        // area; a window context at the corner itself.
        const TPoint From = DC ? PopupClientOrigin(WndHandle) : TPoint{0, 0};
        BitBlt(Target, 0, 0, WindowSize.X, WindowSize.Y, SkinData->CacheBmp->Canvas()->Handle(), From.X, From.Y,
               SRCCOPY);
    }
    if (!DC)
        ReleaseDC(WndHandle, Target);
    BorderPainted = false;
}

bool TskMnuWnd::PaintBorderStrips(HDC DC)
{
    UpdateWndGeometry(WndHandle, ParentHandle, WindowRect, PosInParent, WindowSize, ParentWindowRect);
    TkMenuBgInfo Info;
    if (SkinManager)
        SkinManager->SkinableMenus()->GetPopupBackground(nullptr, 0, Info, WndHandle, 0);
    HDC Source = nullptr;
    if (Info.Bmp && Info.Bmp->Width() == WindowSize.X - 2 * MenuWndFrame && Info.Bmp->Height() == WindowSize.Y) {
        Source = Info.Bmp->Canvas()->Handle();
    } else {
        if (!PrepareCache())
            return false;
        Source = SkinData->CacheBmp->Canvas()->Handle();
    }
    const TUnmirroredDC Unmirrored(DC, WndHandle, true);
    BitBltBorderStrips(DC, 0, 0, WindowSize.X, WindowSize.Y, Source, 0, 0, MenuWndFrame);
    return true;
}

// The screen shows the strips over whatever the window paints where they lie, client area
// included: a print gets them over the window's own print.
void TskMnuWnd::PrintWithBorder(TMessage& Message)
{
    // The window's own print draws its items, which runs their drawing handlers and the
    // extra line's event: one that frees the skin manager takes this subclass off and frees it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TskScrollWnd::WndProc(Message);
    HDC DC = TWMPrint{Message}.DC();
    if (!Alive() || !DC)
        return;
    // A client print's origin is the client area's corner.
    const int Saved = SaveDC(DC);
    if (Message.Msg == WM_PRINTCLIENT) {
        const TPoint Client = PopupClientOrigin(WndHandle);
        OffsetViewportOrgEx(DC, -Client.X, -Client.Y, nullptr);
    }
    if (PaintBorderStrips(DC))
        PaintExtraLine(DC);
    RestoreDC(DC, Saved);
}

void TskMnuWnd::PaintExtraLine(HDC DC)
{
    if (!SkinManager)
        return;
    TkSkinableMenus* Menus = SkinManager->SkinableMenus();
    TkMenuBgInfo Info;
    Menus->GetPopupBackground(nullptr, 0, Info, WndHandle, 0);
    const int Extra = Info.Bmp ? Menus->ExtraRoom(Info) : 0;
    if (Extra <= 0 || Info.Bmp->Height() <= 2 * MenuWndFrame)
        return;
    const TUnmirroredDC Unmirrored(DC, WndHandle, true);
    const int Left = FromItemsStart(IsRightToLeftPopup(Info), Info.Bmp->Width(), MenuWndFrame, Extra);
    BitBlt(DC, Left, MenuWndFrame, Extra, Info.Bmp->Height() - 2 * MenuWndFrame, Info.Bmp->Canvas()->Handle(), Left,
           MenuWndFrame, SRCCOPY);
}

void TskMnuWnd::FinishOnDestroy(TMessage& Message)
{
    BorderPainted = false;
    LeaveOnDestroy(Message);
    ClearMenuBgCache();
    TskMnuArray.Forget(this);
    bool OthersOpen = false;
    for (TskMnuWnd* Other : TskMnuArray) {
        if (!Other)
            continue;
        OthersOpen = true;
        RedrawWindow(Other->WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    }
    // Every entry is nil: clearing frees nothing.
    if (!OthersOpen)
        TskMnuArray.clear();
    PopupMenuOpen = false;
    // Nothing touches the subclass after its window procedure returns.
    Free();
}
