/*
 * Window procedures that skin group boxes and panels, plus the button geometry of
 * TskWWComboBoxWnd. Both procedures paint into the skin data's cache bitmap, taking the background
 * from the parent's cache or the skin section and then adding the caption. They copy that cache to
 * the window, leaving child windows out. The panel rebuilds its cache only when BGChanged or
 * PartlyPainted is set, while the group box rebuilds it on every paint. Each falls back to the
 * inherited procedure when its skin is not active.
 */
#include "Components/skins/skPanelWnds.h"

#include <algorithm>

#include "Components/skins/kCommonData.h"
#include "Components/skins/kGraphUtils.h"
#include "Components/skins/kKitUtils.h"
#include "Components/skins/kMessages.h"
#include "Components/skins/kSkinManager.h"
#include "platform/Application.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"

namespace {
// False for nil Data; otherwise true only with an active skin in Data's manager and Data itself
// skinned.
bool ActiveSkinFor(const TkCommonData* Data)
{
    TkSkinManager* Manager = Data ? Data->GetSkinManager() : nullptr;
    return Manager && Manager->SkinData()->Active && Data->Skinned();
}

void GeometryOf(TskMainWnd* Sub)
{
    UpdateWndGeometry(Sub->WndHandle, Sub->ParentHandle, Sub->WindowRect, Sub->PosInParent, Sub->WindowSize,
                      Sub->ParentWindowRect);
}

void WithoutStyle(TControl* Control, TControlStyleItem Item)
{
    if (!Control)
        return;
    TControlStyle Style = Control->ControlStyle();
    Style.Exclude(Item);
    Control->SetControlStyle(Style);
}

// Uses the owner control's font when there is one, else the font the window answers to WM_GETFONT;
// with neither, the canvas font is left as it was.
void FontOfWindow(TskMainWnd* Sub, TCanvas* Canvas)
{
    if (TControl* Owner = Sub->SkinData->OwnerControl)
        Canvas->Font()->Assign(Owner->Font());
    else if (auto Font = reinterpret_cast<HFONT>(SendMessageA(Sub->WndHandle, WM_GETFONT, 0, 0)))
        Canvas->Font()->SetHandle(Font);
}
}

// ---------------------------------------------------------------------------------------
// TskGroupBoxWnd

TRect TskGroupBoxWnd::CaptionRect()
{
    // Measures the caption with the window's font. It starts at x 6 and is its width plus 14,
    // ending at most one pixel inside the right edge; its height is at least 4, plus 2. A 40 by 13
    // text in a 100-wide box gives Rect(6, 0, 54, 15).
    SkinData->InitCacheBmp();
    TCanvas* Canvas = SkinData->CacheBmp->Canvas();
    FontOfWindow(this, Canvas);
    RECT Text{0, 0, 0, 0};
    DrawTextA(Canvas->Handle(), WndText.c_str(), static_cast<int>(WndText.size()), &Text, DT_CALCRECT | DT_CENTER);
    RECT W{};
    GetWindowRect(WndHandle, &W);
    const int Width = W.right - W.left;
    const int Right = std::min(static_cast<int>(Text.right) + 14, Width - 1);
    return Rect(6, 0, Right, std::max(4, static_cast<int>(Text.bottom)) + 2);
}

void TskGroupBoxWnd::FillFromParent(const TRect& R)
{
    // Copies the parent's cache at this window's offset in it (the cache origin plus PosInParent
    // plus R's corner) when that cache is ready; otherwise fills R with the parent's fill colour.
    TskCacheInfo CI;
    GetParentCacheInfoOfWnd(WndHandle, CI);
    TBitmap* Cache = SkinData->CacheBmp.get();
    if (CI.Ready && CI.Bmp)
        BitBlt(Cache->Canvas()->Handle(), R.Left, R.Top, R.Width(), R.Height(), CI.Bmp->Canvas()->Handle(),
               CI.X + PosInParent.X + R.Left, CI.Y + PosInParent.Y + R.Top, SRCCOPY);
    else
        FillDC(Cache->Canvas()->Handle(), R, CI.FillColor);
}

void TskGroupBoxWnd::PrepareCache()
{
    SkinData->InitCacheBmp();
    TBitmap* Cache = SkinData->CacheBmp.get();
    Cache->SetSize(WindowSize.X, WindowSize.Y);
    FontOfWindow(this, Cache->Canvas());
    const TRect Caption = CaptionRect();
    // The frame starts halfway down the caption strip, so the caption line crosses its top edge.
    // For a 15-pixel caption the frame begins at y 7, and the parent offset shifts by the same
    // amount so the backgrounds line up.
    const int Strip = Caption.Height();
    FillFromParent(Rect(0, 0, WindowSize.X, Strip));
    TskCacheInfo CI;
    GetParentCacheInfoOfWnd(WndHandle, CI);
    PaintControlItem(SkinData, CI, true, 0, Rect(0, Strip / 2, WindowSize.X, WindowSize.Y),
                     Point(PosInParent.X, PosInParent.Y + Strip / 2), Cache, true);
    if (!WndText.empty())
        PaintCaption(Caption);
    SkinData->BGChanged = false;
}

void TskGroupBoxWnd::PaintCaption(const TRect& R)
{
    // Restores the parent background first, covering the frame line PaintControlItem drew under
    // the caption, so this must run after that paint.
    FillFromParent(R);
    TCanvas* Canvas = SkinData->CacheBmp->Canvas();
    Canvas->Brush()->SetStyle(bsClear);
    FontOfWindow(this, Canvas);
    WriteControlText(Canvas, WndText, IsWindowEnabled(WndHandle) != FALSE, R, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                     SkinData, 0);
}

void TskGroupBoxWnd::PaintGroupBox(HDC DC)
{
    GeometryOf(this);
    // A paint structure of this call only: group boxes may paint inside each other.
    PAINTSTRUCT Paint;
    BeginPaint(WndHandle, &Paint);
    // While the skin data reports updating, nothing is drawn; BeginPaint and EndPaint still run,
    // so the update region is validated.
    SkinData->Updating = SkinData->IsUpdating();
    if (!SkinData->Updating) {
        // Without a given DC, the window DC is used, which covers the frame too, and it is
        // released below.
        HDC Target = DC ? DC : GetWindowDC(WndHandle);
        PrepareCache();
        const int Saved = SaveDC(Target);
        // In a dialog, the inside of the frame below the caption, less the skin's mask margins, is
        // clipped out, so only the frame and the caption strip are copied.
        if (InDialog) {
            TkSkinManager* Manager = SkinData->GetSkinManager();
            const int Border = SkinData->BorderIndex;
            ExcludeClipRect(Target, Manager->MaskMarginLeft(Border), CaptionRect().Height(),
                            WindowSize.X - Manager->MaskMarginRight(Border),
                            WindowSize.Y - Manager->MaskMarginBottom(Border));
        }
        const TRect All = Rect(0, 0, WindowSize.X, WindowSize.Y);
        CopyCacheExcludingChildWnds(WndHandle, SkinData, All, 0, 0, false, Target, All);
        RestoreDC(Target, Saved);
        if (auto* Owner = dynamic_cast<TWinControl*>(SkinData->OwnerControl))
            PaintGraphicChildren(Target, Owner, Point(0, 0));
        if (!DC)
            ReleaseDC(WndHandle, Target);
        SendParentPaintedToChildWnds(WndHandle);
    }
    EndPaint(WndHandle, &Paint);
}

void TskGroupBoxWnd::WndProc(TMessage& Message)
{
    if (!ActiveSkinFor(SkinData)) {
        inherited::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case SM_SKINCMD:
        if (SkinCommandOf(Message.WParam) == SMC_REMOVESKIN)
            WithoutStyle(SkinData->OwnerControl, csOpaque);
        if (SkinCommandOf(Message.WParam) == SMC_GETSKINMANAGER) {
            Message.Result = CaptionRect().Height();
            return;
        }
        break;
    case WM_SETTEXT:
        inherited::WndProc(Message);
        // The caption may change width, so the cache is marked stale and the frame is redrawn too.
        SkinData->BGChanged = true;
        RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        return;
    case WM_PAINT:
        // In a dialog, WM_PAINT, WM_ERASEBKGND and WM_PRINT go to the inherited procedure; the box
        // is drawn from WM_NCPAINT instead.
        if (InDialog)
            break;
        // WParam counts as a DC only when LParam is 1; otherwise the box paints to its window DC.
        PaintGroupBox(Message.WParam && Message.LParam == 1 ? reinterpret_cast<HDC>(Message.WParam) : nullptr);
        Message.Result = 0;
        return;
    case WM_ERASEBKGND:
        if (InDialog)
            break;
        Message.Result = 1;
        return;
    case WM_PRINT:
        if (InDialog)
            break;
        SkinData->BGChanged = true;
        PaintGroupBox(reinterpret_cast<HDC>(Message.WParam));
        return;
    case WM_NCPAINT:
        if (!InDialog)
            break;
        PaintGroupBox(nullptr);
        Message.Result = 1;
        return;
    case WM_PARENTNOTIFY:
        inherited::WndProc(Message);
        if (LOWORD(Message.WParam) == WM_CREATE && SkinData->OwnerControl)
            AddToAdapter(SkinData->OwnerControl);
        return;
    default: break;
    }
    inherited::WndProc(Message);
}

// ---------------------------------------------------------------------------------------
// TskPanelWnd

std::string PanelSection(TBevelCut Outer, TBevelCut Inner, bool Bordered)
{
    // Lowered outside with raised inside, or raised outside with lowered inside, gives GROUPBOX.
    // Other lowered or raised outer bevels give PANEL_LOW or PANEL. Any other outer bevel leaves
    // the choice to the border: bvNone with a border gives PANEL_LOW.
    if (Outer == bvLowered)
        return Inner == bvRaised ? "GROUPBOX" : "PANEL_LOW";
    if (Outer == bvRaised)
        return Inner == bvLowered ? "GROUPBOX" : "PANEL";
    return Bordered ? "PANEL_LOW" : "CHECKBOX";
}

TskPanelWnd::TskPanelWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                         TkCommonData* Data)
    : TskMainWnd(Handle, RepaintFrame, Section, Manager, Data)
{
    if (auto* Panel = dynamic_cast<TCustomPanel*>(SkinData->OwnerControl))
        SkinData->SetSkinSection(PanelSection(Panel->BevelOuter(), Panel->BevelInner(), Panel->BorderStyle() != bsNone));
}

int TskPanelWnd::BorderSize() const
{
    // Takes half the width difference between window and client as the border on each side, never
    // below 0; a 120-pixel window with a 116-pixel client gives 2. Heights are not compared.
    RECT W{};
    RECT C{};
    GetWindowRect(WndHandle, &W);
    GetClientRect(WndHandle, &C);
    return std::max(0, static_cast<int>((W.right - W.left) - (C.right - C.left)) / 2);
}

void TskPanelWnd::PrepareCache()
{
    auto* Panel = dynamic_cast<TCustomPanel*>(SkinData->OwnerControl);
    if (!Panel)
        return;
    SkinData->InitCacheBmp();
    TBitmap* Cache = SkinData->CacheBmp.get();
    Cache->SetSize(Panel->Width(), Panel->Height());
    TskCacheInfo CI;
    SkinData->GetParentCacheInfo(CI);
    PaintControlItem(SkinData, CI, true, 0, Rect(0, 0, Panel->Width(), Panel->Height()),
                     Point(Panel->Left(), Panel->Top()), Cache, true);
    // The caption area is the client rect shrunk by BevelWidth for each bevel present plus
    // BorderWidth: BevelWidth 1, both bevels and BorderWidth 2 give an inset of 4.
    const int Bevels = (Panel->BevelOuter() != bvNone ? 1 : 0) + (Panel->BevelInner() != bvNone ? 1 : 0);
    TRect Caption = Panel->ClientRect();
    const int Inset = Panel->BevelWidth() * Bevels + Panel->BorderWidth();
    InflateRect(Caption, -Inset, -Inset);
    TCanvas* Canvas = Cache->Canvas();
    Canvas->Font()->Assign(Panel->Font());
    Canvas->Brush()->SetStyle(bsClear);
    const int Line = CanvasTextHeight(Canvas, "W");
    const int Top = Caption.Top + (Caption.Height() - Line) / 2;
    WriteControlText(Canvas, WndText, Panel->Enabled(), Rect(Caption.Left, Top, Caption.Right, Top + Line),
                     DT_CENTER | DT_VCENTER, SkinData, 0);
    SkinData->BGChanged = false;
}

void TskPanelWnd::PaintClient(HDC DC)
{
    auto* Panel = dynamic_cast<TWinControl*>(SkinData->OwnerControl);
    // Nothing is painted for a non-windowed or dying owner, or while its parent is still being
    // created.
    if (!Panel || IsDestroying(Panel) || (Panel->Parent() && Panel->Parent()->ControlState().Contains(csCreating)))
        return;
    HDC Target = DC ? DC : GetDC(WndHandle);
    const int Saved = SaveDC(Target);
    SkinData->Updating = SkinData->IsUpdating();
    if (!SkinData->Updating) {
        if (SkinData->PartlyPainted || SkinData->BGChanged)
            PrepareCache();
        const int B = BorderSize();
        if (SkinData->CacheBmp) {
            // The cache covers the whole window; the client part, B inside each edge, goes to the
            // DC's origin. A 120 by 80 cache with B 2 copies Rect(2, 2, 118, 78) to 0, 0.
            const TRect Client = Rect(B, B, SkinData->CacheBmp->Width() - B, SkinData->CacheBmp->Height() - B);
            CopyCacheExcludingChildren(Panel, SkinData, Client, 0, 0, false, Target,
                                       Rect(0, 0, Client.Width(), Client.Height()));
        }
        PaintGraphicChildren(Target, Panel, Point(0, 0));
        RepaintChildrenAfterParent(Panel);
    }
    RestoreDC(Target, Saved);
    if (!DC)
        ReleaseDC(WndHandle, Target);
}

void TskPanelWnd::PaintBorder(HDC DC)
{
    GeometryOf(this);
    const int B = BorderSize();
    TBitmap* Cache = SkinData->CacheBmp.get();
    // Does nothing without a border or before a cache exists; the strips, B wide, come from the
    // cache PaintClient built.
    if (B <= 0 || !Cache)
        return;
    HDC Target = DC ? DC : GetWindowDC(WndHandle);
    BitBltBorderStrips(Target, 0, 0, Cache->Width(), Cache->Height(), Cache->Canvas()->Handle(), 0, 0, B);
    if (!DC)
        ReleaseDC(WndHandle, Target);
}

void TskPanelWnd::WndProc(TMessage& Message)
{
    TControl* Owner = SkinData ? SkinData->OwnerControl : nullptr;
    // Only an owner that accepts controls, with an active skin, is handled here; anything else
    // goes straight to the inherited procedure.
    if (!Owner || !Owner->ControlStyle().Contains(csAcceptsControls) || !ActiveSkinFor(SkinData)) {
        inherited::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case SM_SKINCMD:
        switch (SkinCommandOf(Message.WParam)) {
        case SMC_SETNEWSKIN: BroadcastToChildren(Owner, WndHandle, Message); break;
        case SMC_REMOVESKIN:
            SkinData->SkinIndex = -1;
            WithoutStyle(Owner, csOpaque);
            inherited::WndProc(Message);
            return;
        case SMC_PARENTPAINTED:
            SkinData->Updating = false;
            RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            return;
        case SMC_ISSKINNED: Message.Result = 1; return;
        case SMC_PREPARECACHE: return;
        case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); return;
        default: break;
        }
        break;
    case WM_SETTEXT:
        if (!IsWindowVisible(WndHandle))
            break;
        // Redraw is off while the inherited procedure stores the text, so it paints nothing; the
        // skinned paint follows at once, with the cache marked stale.
        SendMessageA(WndHandle, WM_SETREDRAW, 0, 0);
        inherited::WndProc(Message);
        SendMessageA(WndHandle, WM_SETREDRAW, 1, 0);
        SkinData->BGChanged = true;
        SendMessageA(WndHandle, WM_PAINT, 0, 0);
        return;
    case WM_PAINT: {
        // The whole window is invalidated with erasing, so BeginPaint sends WM_ERASEBKGND with the
        // paint DC, and the panel is drawn by the erase branch.
        InvalidateRect(WndHandle, nullptr, TRUE);
        PAINTSTRUCT Paint;
        BeginPaint(WndHandle, &Paint);
        EndPaint(WndHandle, &Paint);
        return;
    }
    case WM_ERASEBKGND:
        PaintClient(reinterpret_cast<HDC>(Message.WParam));
        Message.Result = 1;
        return;
    case WM_NCPAINT: PaintBorder(nullptr); return;
    case WM_UPDATEUISTATE: Message.Result = 1; return;
    case WM_PRINT:
        PaintClient(reinterpret_cast<HDC>(Message.WParam));
        PaintBorder(reinterpret_cast<HDC>(Message.WParam));
        return;
    case WM_PARENTNOTIFY:
        inherited::WndProc(Message);
        if (LOWORD(Message.WParam) == WM_CREATE)
            AddToAdapter(Owner);
        return;
    default: break;
    }
    const uint32_t Msg = Message.Msg;
    inherited::WndProc(Message);
    if (Msg == WM_WINDOWPOSCHANGING && !Detached)
        SendMessageA(WndHandle, WM_NCPAINT, 0, 0);
}

// ---------------------------------------------------------------------------------------
// TskWWComboBoxWnd

TskWWComboBoxWnd::TskWWComboBoxWnd(TWinControl* Control, bool RepaintFrame, const std::string& Section,
                                   TkSkinManager* Manager, TkCommonData* Data)
    : TskComboBoxWnd(Control->Handle(), RepaintFrame, Section, Manager, Data)
{
    auto* Combo = dynamic_cast<TComboBox*>(Control);
    // Any class other than TComboBox has a button; a TComboBox has one only in csDropDown or
    // csDropDownList style.
    HasButton = Control->ClassName() != "TComboBox" ||
                (Combo && (Combo->Style() == csDropDown || Combo->Style() == csDropDownList));
}

void TskWWComboBoxWnd::GetButtonRect(TRect& R) const
{
    RECT W{};
    GetWindowRect(WndHandle, &W);
    // The rect is in window coordinates, 2 pixels in from top and bottom and one scroll-bar arrow
    // wide (0 without a button). It sits at the left with WS_EX_RTLREADING, else at the right: a
    // 121-pixel window with a 17-pixel arrow gives Left 102, Right 119.
    const int Button = HasButton ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    R.Left = (GetWindowLongPtrA(WndHandle, GWL_EXSTYLE) & WS_EX_RTLREADING) != 0 ? 2 : W.right - W.left - Button - 2;
    R.Top = 2;
    R.Right = R.Left + Button;
    R.Bottom = W.bottom - W.top - 2;
}
