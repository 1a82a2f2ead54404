#include "Components/skins/engine/skPanelWnds.h"

#include <algorithm>
#include <memory>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/Application.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/DCLayout.h"

namespace {
void WithoutStyle(TControl* Control, TControlStyleItem Item)
{
    if (!Control)
        return;
    TControlStyle Style = Control->ControlStyle();
    Style.Exclude(Item);
    Control->SetControlStyle(Style);
}

// The window's font for the canvas; text goes on transparently.
void FontOfWindow(TskMainWnd* Sub, TCanvas* Canvas)
{
    SetBkMode(Canvas->Handle(), TRANSPARENT);
    if (TControl* Owner = Sub->SkinData->OwnerControl)
        Canvas->Font()->Assign(Owner->Font());
    else if (auto Font = reinterpret_cast<HFONT>(SendMessageA(Sub->WndHandle, WM_GETFONT, 0, 0)))
        Canvas->Font()->SetHandle(Font);
}

enum class TCaptionSide { Left, Middle, Right };

// Where the box writes its caption: a toolkit box aligned right to left at its right; a
// system box aligned right (WS_EX_RIGHT) at its right whatever its own alignment, else where
// its style puts it (BS_RIGHT at the right, BS_CENTER in the middle, at the left otherwise).
// A box that only reads right to left writes it at the left.
TCaptionSide CaptionSide(HWND Wnd, TControl* Owner)
{
    if (Owner)
        return Owner->UseRightToLeftAlignment() ? TCaptionSide::Right : TCaptionSide::Left;
    if (GetWindowLongPtrA(Wnd, GWL_EXSTYLE) & WS_EX_RIGHT)
        return TCaptionSide::Right;
    switch (GetWindowLongPtrA(Wnd, GWL_STYLE) & BS_CENTER) {
    case BS_RIGHT: return TCaptionSide::Right;
    case BS_CENTER: return TCaptionSide::Middle;
    default: return TCaptionSide::Left;
    }
}
}

// ---------------------------------------------------------------------------------------
// TskGroupBoxWnd

TRect TskGroupBoxWnd::CaptionRect()
{
    SkinData->InitCacheBmp();
    TCanvas* Canvas = SkinData->CacheBmp->Canvas();
    FontOfWindow(this, Canvas);
    RECT Text{0, 0, 0, 0};
    DrawTextA(Canvas->Handle(), WndText.c_str(), static_cast<int>(WndText.size()), &Text, DT_CALCRECT | DT_CENTER);
    RECT W{};
    GetWindowRect(WndHandle, &W);
    const int Width = W.right - W.left;
    const int Right = std::min(static_cast<int>(Text.right) + 14, Width - 1);
    const int Bottom = std::max(4, static_cast<int>(Text.bottom)) + 2;
    // The strip lies where the box writes its caption unskinned: a right-to-left program's
    // user finds it at the right, six pixels in from that edge; a centred caption stays in
    // the middle.
    switch (CaptionSide(WndHandle, SkinData->OwnerControl)) {
    case TCaptionSide::Right: return Rect(Width - Right, 0, Width - 6, Bottom);
    case TCaptionSide::Middle: {
        const int Left = (Width - (Right - 6)) / 2;
        return Rect(Left, 0, Left + Right - 6, Bottom);
    }
    case TCaptionSide::Left: break;
    }
    return Rect(6, 0, Right, Bottom);
}

bool TskGroupBoxWnd::FillFromParent(const TRect& R)
{
    return ParentBackgroundInto(SkinData->CacheBmp->Canvas()->Handle(), R);
}

bool TskGroupBoxWnd::ParentBackgroundInto(HDC Target, const TRect& R)
{
    TskCacheInfo CI;
    if (!GetParentCacheInfo(CI))
        return false;
    if (CI.Ready && CI.Bmp)
        BitBlt(Target, R.Left, R.Top, R.Width(), R.Height(), CI.Bmp->Canvas()->Handle(), CI.X + PosInParent.X + R.Left,
               CI.Y + PosInParent.Y + R.Top, SRCCOPY);
    else
        FillDC(Target, R, CI.FillColor);
    return true;
}

TRect TskGroupBoxWnd::InsideOfTheFrame()
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const int Border = SkinData->BorderIndex;
    return Rect(Manager->MaskMarginLeft(Border), CaptionRect().Height(),
                WindowSize.X - Manager->MaskMarginRight(Border), WindowSize.Y - Manager->MaskMarginBottom(Border));
}

bool TskGroupBoxWnd::PrepareCache()
{
    SkinData->InitCacheBmp();
    TBitmap* Cache = SkinData->CacheBmp.get();
    Cache->SetSize(WindowSize.X, WindowSize.Y);
    FontOfWindow(this, Cache->Canvas());
    const TRect Caption = CaptionRect();
    const int Strip = Caption.Height();
    TskCacheInfo CI;
    if (!FillFromParent(Rect(0, 0, WindowSize.X, Strip)) || !GetParentCacheInfo(CI))
        return false;
    PaintControlItem(SkinData, CI, true, 0, Rect(0, Strip / 2, WindowSize.X, WindowSize.Y),
                     Point(PosInParent.X, PosInParent.Y + Strip / 2), Cache, true);
    if (!WndText.empty() && !PaintCaption(Caption))
        return false;
    SkinData->BGChanged = false;
    return true;
}

bool TskGroupBoxWnd::PaintCaption(const TRect& R)
{
    if (!FillFromParent(R))
        return false;
    TCanvas* Canvas = SkinData->CacheBmp->Canvas();
    Canvas->Brush()->SetStyle(bsClear);
    FontOfWindow(this, Canvas);
    const bool Enabled = IsWindowEnabled(WndHandle) != FALSE;
    const uint32_t Flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // A mirrored box shows the mirror image of its cache: the caption goes in mirrored, to read right there.
    WriteCachedControlText(SkinData->CacheBmp.get(), IsMirroredWindow(WndHandle), WndText, Enabled, R, Flags, SkinData,
                           0);
    return true;
}

bool TskGroupBoxWnd::PaintGroupBox()
{
    // A graphic child's OnPaint may free the box, and this subclass with it: the paint ends
    // on the saved window.
    const HWND Wnd = WndHandle;
    // A paint structure of this call only: group boxes may paint inside each other.
    PAINTSTRUCT Paint;
    BeginPaint(Wnd, &Paint);
    const bool Lives = DrawGroupBox(nullptr);
    EndPaint(Wnd, &Paint);
    return Lives;
}

bool TskGroupBoxWnd::DrawGroupBox(HDC DC)
{
    UpdateGeometry();
    const HWND Wnd = WndHandle;
    bool Lives = true;
    SkinData->Updating = SkinData->IsUpdating();
    if (!SkinData->Updating) {
        const TOwnDC Own(Wnd, !DC, TOwnDCKind::Window, TOwnDCLayout::AsWindow);
        DrawLaidOutAsWindow(Wnd, DC ? DC : Own.DC(), WindowSize.X, WindowSize.Y,
                            [this, &Lives](HDC Laid) { Lives = DrawBox(Laid); });
        if (Lives)
            SendParentPaintedToChildWnds(Wnd);
    }
    return Lives;
}

bool TskGroupBoxWnd::DrawBox(HDC Target)
{
    if (!PrepareCache())
        return false;
    const int Saved = SaveDC(Target);
    if (InDialog) {
        const TRect Inside = InsideOfTheFrame();
        ExcludeClipRect(Target, Inside.Left, Inside.Top, Inside.Right, Inside.Bottom);
    }
    const TRect All = Rect(0, 0, WindowSize.X, WindowSize.Y);
    CopyCacheExcludingChildWnds(WndHandle, SkinData, All, 0, 0, false, Target, All);
    RestoreDC(Target, Saved);
    if (auto* Owner = dynamic_cast<TWinControl*>(SkinData->OwnerControl))
        return PaintGraphicChildren(Target, Owner, Point(0, 0));
    return true;
}

// The opaque mark goes with the skin, also where the control had it before: a windowed box
// paints all of its window either way, so the mark only lets the window be erased first.
void TskGroupBoxWnd::RestoreDefaults()
{
    WithoutStyle(SkinData->OwnerControl, csOpaque);
}

void TskGroupBoxWnd::WndProc(TMessage& Message)
{
    if (!SkinData || !SkinData->Skinned()) {
        inherited::WndProc(Message);
        return;
    }
    // The box's own handling runs the owner's code (OnEnter at the focus), which may free the
    // form or its skin, and this subclass with it: the box is painted again only while it lives.
    const TLifeFlag::TWatch Alive = LifeWatch();
    const auto RepaintIfAlive = [this, &Alive] {
        if (!Alive() || Detached)
            return;
        SkinData->BGChanged = true;
        RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    };
    switch (Message.Msg) {
    case SM_SKINCMD:
        if (TSMSkinCmd{Message}.Command() == SMC_GETSKINMANAGER) {
            Message.Result = CaptionRect().Height();
            return;
        }
        break;
    case WM_SETTEXT:
        inherited::WndProc(Message);
        RepaintIfAlive();
        return;
    // The system draws its own box at once when the box is enabled, disabled or focused:
    // outside dialogs, where the skin paints the whole box, that is done with the box's
    // redraw off and the skinned box painted again.
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (InDialog || !IsWindowVisible(WndHandle))
            break;
        WithoutRedraw(WndHandle, [&] { inherited::WndProc(Message); });
        RepaintIfAlive();
        return;
    case WM_PAINT:
        if (InDialog)
            break;
        // A paint that brings its DC asks for the picture there, whatever its LParam (the
        // toolkit's PaintTo sends 0): drawn as a print is, no paint begun.
        Message.Result = 0;
        if (HDC DC = TWMPaint{Message}.DC())
            DrawGroupBox(DC);
        else
            PaintGroupBox();
        return;
    case WM_ERASEBKGND:
        if (InDialog)
            break;
        Message.Result = 1;
        return;
    case WM_PRINT:
        if (TWMPrint{Message}.Has(PRF_CHECKVISIBLE) && !IsWindowVisible(WndHandle))
            return;
        if (InDialog) {
            // The screen shows the skinned frame, painted with the frame, under what the
            // replaced procedure paints: a print shows both, in that order. The system's box
            // leaves its inside to the dialog, whose background the screen shows there: a
            // print of the box alone takes it from the dialog, as the skinned frame does.
            if (HDC DC = TWMPrint{Message}.DC(); DC && !SkinData->IsUpdating()) {
                UpdateGeometry();
                SkinData->BGChanged = true;
                bool Lives = true;
                DrawLaidOutAsWindow(WndHandle, DC, WindowSize.X, WindowSize.Y, [this, &Lives](HDC Laid) {
                    Lives = ParentBackgroundInto(Laid, InsideOfTheFrame()) && DrawBox(Laid);
                });
                if (!Lives)
                    return;
            }
            break;
        }
        // Drawn without a paint begun: that would take the box's pending paint, and the
        // screen would keep its old look.
        SkinData->BGChanged = true;
        if (HDC DC = TWMPrint{Message}.DC())
            DrawGroupBox(DC);
        return;
    case WM_NCPAINT:
        if (!InDialog)
            break;
        Message.Result = 1;
        PaintGroupBox();
        return;
    case WM_PARENTNOTIFY:
        inherited::WndProc(Message);
        if (Alive() && !Detached && TWMParentNotify{Message}.Event() == WM_CREATE && SkinData->OwnerControl)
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
    RECT W{};
    RECT C{};
    GetWindowRect(WndHandle, &W);
    GetClientRect(WndHandle, &C);
    return std::max(0, static_cast<int>((W.right - W.left) - (C.right - C.left)) / 2);
}

bool TskPanelWnd::PrepareCache()
{
    TControl* Panel = SkinData->OwnerControl;
    if (!Panel)
        return true;
    SkinData->InitCacheBmp();
    TBitmap* Cache = SkinData->CacheBmp.get();
    Cache->SetSize(Panel->Width(), Panel->Height());
    TskCacheInfo CI;
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!SkinData->GetParentCacheInfo(CI) || !Alive())
        return false;
    PaintControlItem(SkinData, CI, true, 0, Rect(0, 0, Panel->Width(), Panel->Height()),
                     Point(Panel->Left(), Panel->Top()), Cache, true);
    // A listed class that is not a toolkit panel has no bevels: its caption takes the
    // whole client area.
    TRect Caption = Panel->ClientRect();
    if (auto* Bevelled = dynamic_cast<TCustomPanel*>(Panel)) {
        const int Bevels = (Bevelled->BevelOuter() != bvNone ? 1 : 0) + (Bevelled->BevelInner() != bvNone ? 1 : 0);
        const int Inset = Bevelled->BevelWidth() * Bevels + Bevelled->BorderWidth();
        InflateRect(Caption, -Inset, -Inset);
    }
    TCanvas* Canvas = Cache->Canvas();
    Canvas->Font()->Assign(Panel->Font());
    Canvas->Brush()->SetStyle(bsClear);
    SetBkMode(Canvas->Handle(), TRANSPARENT);
    const int Line = CanvasTextHeight(Canvas, "W");
    const int Top = Caption.Top + (Caption.Height() - Line) / 2;
    const TRect Where = Rect(Caption.Left, Top, Caption.Right, Top + Line);
    // The cached image reaches the screen through the panel's mirrored DC on a mirrored form.
    WriteCachedControlText(Cache, IsMirroredWindow(WndHandle), WndText, Panel->Enabled(), Where, DT_CENTER | DT_VCENTER,
                           SkinData, 0);
    SkinData->BGChanged = false;
    return true;
}

bool TskPanelWnd::PaintClient(HDC DC)
{
    auto* Panel = dynamic_cast<TWinControl*>(SkinData->OwnerControl);
    if (!Panel || IsDestroying(Panel) || (Panel->Parent() && Panel->Parent()->ControlState().Contains(csCreating)))
        return true;
    // A graphic child's OnPaint may free the panel, and this subclass with it: the DC goes
    // back on the saved window.
    const HWND Wnd = WndHandle;
    bool Lives = true;
    HDC Target = DC ? DC : GetDC(Wnd);
    const int Saved = SaveDC(Target);
    SkinData->Updating = SkinData->IsUpdating();
    if (!SkinData->Updating) {
        const bool Stale = SkinData->PartlyPainted || SkinData->BGChanged;
        // A panel that shows its parent's background is built again after a paint that
        // covered only part of it.
        RECT Clip{};
        GetClipBox(Target, &Clip);
        SkinData->PartlyPainted = SkinData->PositionDependent() && (Clip.right - Clip.left != Panel->Width() ||
                                                                    Clip.bottom - Clip.top != Panel->Height());
        if (Stale && !PrepareCache()) {
            RestoreDC(Target, Saved);
            if (!DC)
                ReleaseDC(Wnd, Target);
            return false;
        }
        const int B = BorderSize();
        if (SkinData->CacheBmp) {
            const TRect Client = Rect(B, B, SkinData->CacheBmp->Width() - B, SkinData->CacheBmp->Height() - B);
            CopyCacheExcludingChildren(Panel, SkinData, Client, 0, 0, false, Target,
                                       Rect(0, 0, Client.Width(), Client.Height()));
        }
        Lives = PaintGraphicChildren(Target, Panel, Point(0, 0));
        if (Lives)
            RepaintChildrenAfterParent(Panel);
    }
    RestoreDC(Target, Saved);
    if (!DC)
        ReleaseDC(Wnd, Target);
    return Lives;
}

void TskPanelWnd::PaintBorder(HDC DC)
{
    UpdateGeometry();
    const int B = BorderSize();
    if (B <= 0)
        return;
    // The frame is painted before the background is erased: a missing or outdated cache
    // would leave the system's frame, or the old look, on the screen.
    if ((!SkinData->CacheBmp || SkinData->BGChanged) && !IsDestroying(SkinData->OwnerControl) && !PrepareCache())
        return;
    TBitmap* Cache = SkinData->CacheBmp.get();
    if (!Cache)
        return;
    HDC Target = DC ? DC : GetWindowDC(WndHandle);
    BitBltBorderStrips(Target, 0, 0, Cache->Width(), Cache->Height(), Cache->Canvas()->Handle(), 0, 0, B);
    if (!DC)
        ReleaseDC(WndHandle, Target);
}

// As for the group box: the opaque mark goes with the skin, which shows no pixel.
void TskPanelWnd::RestoreDefaults()
{
    WithoutStyle(SkinData->OwnerControl, csOpaque);
}

void TskPanelWnd::WndProc(TMessage& Message)
{
    TControl* Owner = SkinData ? SkinData->OwnerControl : nullptr;
    if (!Owner || !Owner->ControlStyle().Contains(csAcceptsControls)) {
        inherited::WndProc(Message);
        return;
    }
    if (Message.Msg == SM_SKINCMD && TakesSkinCommand(Message)) {
        switch (TSMSkinCmd{Message}.Command()) {
        case SMC_SETNEWSKIN: BroadcastToChildren(Owner, WndHandle, Message); break;
        case SMC_REMOVESKIN:
            if (RemovesOwnSkin(Message))
                SkinData->SkinIndex = -1;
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
        inherited::WndProc(Message);
        return;
    }
    if (!SkinData->Skinned()) {
        inherited::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_SETTEXT:
        if (!IsWindowVisible(WndHandle))
            break;
        WithoutRedraw(WndHandle, [&] { inherited::WndProc(Message); });
        SkinData->BGChanged = true;
        SendMessageA(WndHandle, WM_PAINT, 0, 0);
        return;
    case WM_PAINT: {
        // The picture comes with the WM_ERASEBKGND that BeginPaint sends; the paint may free
        // the panel and this subclass, and ends on the saved window.
        const HWND Wnd = WndHandle;
        InvalidateRect(Wnd, nullptr, TRUE);
        PAINTSTRUCT Paint;
        BeginPaint(Wnd, &Paint);
        EndPaint(Wnd, &Paint);
        return;
    }
    case WM_ERASEBKGND:
        Message.Result = 1;
        PaintClient(TWMEraseBkgnd{Message}.DC());
        return;
    case WM_NCPAINT: PaintBorder(nullptr); return;
    case WM_UPDATEUISTATE: Message.Result = 1; return;
    case WM_PRINT:
        PrintFrameAndClient(
            WndHandle, Message, [this](HDC DC) { PaintBorder(DC); },
            [this, Alive = LifeWatch()](HDC DC) {
                if (Alive())
                    PaintClient(DC);
            });
        return;
    case WM_PARENTNOTIFY:
        inherited::WndProc(Message);
        if (TWMParentNotify{Message}.Event() == WM_CREATE)
            AddToAdapter(Owner);
        return;
    case CM_INVALIDATE:
        // Every change of the panel's look (caption, enabling, font, bevels, border) ends in
        // its Invalidate: the cached picture is built anew, and the section follows the
        // bevels as it did when the panel was skinned.
        SkinData->BGChanged = true;
        if (auto* Panel = dynamic_cast<TCustomPanel*>(Owner)) {
            // A new section repaints the panel at once, and a graphic child's OnPaint may free
            // it and this subclass with it.
            const TLifeFlag::TWatch Alive = LifeWatch();
            SkinData->SetSkinSection(
                PanelSection(Panel->BevelOuter(), Panel->BevelInner(), Panel->BorderStyle() != bsNone));
            if (!Alive())
                return;
        }
        break;
    default: break;
    }
    const uint32_t Msg = Message.Msg;
    // The system paints the frame inside a resize, before the panel knows its new bounds,
    // from the cache of the old size: once the move is done the frame is built and painted
    // again. The move may run the caller's handlers, which may free the panel.
    const bool Resized =
        Msg == WM_WINDOWPOSCHANGED && (TWMWindowPosChanged{Message}.WindowPos()->flags & SWP_NOSIZE) == 0;
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (!Alive() || Detached)
        return;
    if (Resized)
        SkinData->BGChanged = true;
    if (Msg == WM_WINDOWPOSCHANGING || Resized)
        SendMessageA(WndHandle, WM_NCPAINT, 0, 0);
}

// ---------------------------------------------------------------------------------------
// TskWWComboBoxWnd

TskWWComboBoxWnd::TskWWComboBoxWnd(TWinControl* Control, bool RepaintFrame, const std::string& Section,
                                   TkSkinManager* Manager, TkCommonData* Data)
    : TskComboBoxWnd(Control->Handle(), RepaintFrame, Section, Manager, Data)
{
    // Only a simple toolkit combo box lacks the button: the owner-drawn styles are drop-down
    // lists, and their window shows the button too.
    auto* Combo = dynamic_cast<TComboBox*>(Control);
    HasButton = Control->ClassName() != "TComboBox" || (Combo && Combo->Style() != csSimple);
}

void TskWWComboBoxWnd::GetButtonRect(TRect& R) const
{
    RECT W{};
    GetWindowRect(WndHandle, &W);
    const int Button = HasButton ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    R.Left = (GetWindowLongPtrA(WndHandle, GWL_EXSTYLE) & WS_EX_RTLREADING) != 0 ? 2 : W.right - W.left - Button - 2;
    R.Top = 2;
    R.Right = R.Left + Button;
    R.Bottom = W.bottom - W.top - 2;
}

// ---------------------------------------------------------------------------------------
// TskToolBarWnd

bool TskToolBarWnd::UpdatingNow()
{
    SkinData->Updating = SendSkinCommandToWnd(GetParent(WndHandle), SMC_GETUPDATING) != 0 || SkinData->IsUpdating();
    return SkinData->Updating;
}

bool TskToolBarWnd::PrepareCache()
{
    UpdateGeometry();
    if (!SkinData->BGChanged)
        return true;
    RECT C{};
    GetClientRect(WndHandle, &C);
    ClientRect = Rect(C.left, C.top, C.right, C.bottom);
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!PaintEditCache(SkinData, WndHandle, false) || !Alive() || !FillTransparentCorners(SkinData, 0, this))
        return false;
    ClientInWindow = GetClientRectInWindow(WndHandle);
    SkinData->BGChanged = false;
    return true;
}

std::string TskToolBarWnd::ButtonText(int Command) const
{
    const auto Length = static_cast<int>(SendMessageA(WndHandle, TB_GETBUTTONTEXTA, static_cast<WPARAM>(Command), 0));
    if (Length <= 0)
        return {};
    std::string Text(static_cast<size_t>(Length) + 1, '\0');
    SendMessageA(WndHandle, TB_GETBUTTONTEXTA, static_cast<WPARAM>(Command), reinterpret_cast<LPARAM>(Text.data()));
    Text.resize(static_cast<size_t>(Length));
    return Text;
}

int TskToolBarWnd::ButtonState(const TBBUTTON& Button, const TRect& R) const
{
    if ((Button.fsState & TBSTATE_ENABLED) == 0)
        return 0;
    // A checked button stays down, as the system shows it: drawn plain, its state would not
    // show at all.
    if (Button.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED))
        return 2;
    // R is placed as the bar's client places its buttons: a mirrored bar counts from its right edge.
    POINT Cursor{};
    GetCursorPos(&Cursor);
    ScreenToClient(WndHandle, &Cursor);
    const int X = Cursor.x + ClientInWindow.Left;
    const int Y = Cursor.y + ClientInWindow.Top;
    return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom ? 1 : 0;
}

void TskToolBarWnd::WriteText(TBitmap* Bmp, const std::string& Text, TRect R, int State)
{
    TCanvas* Canvas = Bmp->Canvas();
    if (auto Font = reinterpret_cast<HFONT>(SendMessageA(WndHandle, WM_GETFONT, 0, 0)))
        Canvas->Font()->SetHandle(Font);
    Canvas->Brush()->SetStyle(bsClear);
    SetBkMode(Canvas->Handle(), TRANSPARENT);
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const int Section = Manager->GetSkinIndex("TOOLBUTTON");
    const bool OwnFont = Manager->IsValidSkinIndex(SkinData->SkinIndex) &&
                         Manager->Sections()[static_cast<size_t>(SkinData->SkinIndex)].GiveOwnFont;
    // A mirrored bar shows the mirror image of its picture: the text goes in mirrored, to read right there.
    const bool Mirrored = IsMirroredWindow(WndHandle);
    auto Write = [&](const std::string& Line, const TRect& Where, uint32_t Flags) {
        const auto WriteOn = [&](TCanvas* On, const TRect& Place, uint32_t Laid) {
            if (State != 0 && !OwnFont && Manager->IsValidSkinIndex(Section))
                WriteSectionText(On, Line, true, Place, Laid, Section, State, Manager);
            else
                WriteControlText(On, Line, true, Place, Laid, SkinData, State != 0 ? 1 : 0);
        };
        if (Mirrored)
            WriteMirroredAt(Bmp, Line, Where, Flags, WriteOn);
        else
            WriteOn(Canvas, Where, Flags);
    };
    // At most two lines: a text of several words that does not fit breaks after the words
    // that fit the line whole (the first word at least): a longer first line would be cut at
    // both ends.
    size_t Break = Text.find(' ');
    if (Break == std::string::npos || CanvasTextWidth(Canvas, Text) <= R.Width()) {
        Write(Text, R, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
        return;
    }
    for (size_t Next = Text.find(' ', Break + 1);
         Next != std::string::npos && CanvasTextWidth(Canvas, Text.substr(0, Next)) <= R.Width();
         Next = Text.find(' ', Next + 1))
        Break = Next;
    const int LineHeight = CanvasTextHeight(Canvas, Text);
    Write(Text.substr(0, Break), Rect(R.Left, R.Top, R.Right, R.Top + LineHeight), DT_CENTER);
    Write(Text.substr(Break + 1), Rect(R.Left, R.Top + LineHeight, R.Right, R.Bottom), DT_CENTER | DT_END_ELLIPSIS);
}

void TskToolBarWnd::PaintButton(int Index, const TRect& R, TBitmap* Target)
{
    TBBUTTON Button{};
    if (!SendMessageA(WndHandle, TB_GETBUTTON, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&Button)) ||
        R.Width() <= 0 || R.Height() <= 0)
        return;
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const int State = ButtonState(Button, R);
    const int Shift = State == 2 ? 1 : 0;
    std::unique_ptr<TBitmap, TObjectDeleter> Bmp(CreateBmp24(R.Width(), R.Height()));
    // The bar beneath first: a skin without the button's section, or with a see-through
    // one, shows the bar there rather than a black square.
    BitBlt(Bmp->Canvas()->Handle(), 0, 0, R.Width(), R.Height(), Target->Canvas()->Handle(), R.Left, R.Top, SRCCOPY);
    const int Section = Manager->GetSkinIndex("TOOLBUTTON");
    PaintSkinItem(Section, "TOOLBUTTON", MakeCacheInfo(Target, 0, 0), true, State, Rect(0, 0, R.Width(), R.Height()),
                  R.TopLeft(), Bmp.get(), Manager, -1, -1);
    int IconHeight = 0;
    // Image index 0 is a picture like any other.
    if (auto Images = reinterpret_cast<HIMAGELIST>(SendMessageA(WndHandle, TB_GETIMAGELIST, 0, 0));
        Images && Button.iBitmap >= 0) {
        int IconWidth = 0;
        ImageList_GetIconSize(Images, &IconWidth, &IconHeight);
        int ArrowWidth = 0;
        if (Button.fsStyle & BTNS_WHOLEDROPDOWN) {
            const int Arrow =
                Manager->GetMaskIndex(Manager->GetSkinIndex("SCROLLBTNBOTTOM"), "SCROLLBTNBOTTOM", "GLYPHMASK");
            if (Manager->IsValidImgIndex(Arrow)) {
                const TkMaskData& Mask = Manager->Images()[static_cast<size_t>(Arrow)];
                ArrowWidth = Mask.R.Width() / std::max<int>(Mask.ImageCount, 1);
                const int ArrowHeight = Mask.R.Height() / (Mask.MaskType + 1);
                PaintGlyphMask(Bmp.get(), Point(R.Width() + Shift - ArrowWidth - 2, (R.Height() - ArrowHeight) / 2 + Shift),
                               State, 1, Mask, MakeCacheInfo(Bmp.get(), 0, 0));
            }
        }
        ImageList_DrawEx(Images, Button.iBitmap, Bmp->Canvas()->Handle(), (R.Width() - IconWidth - ArrowWidth) / 2 + Shift,
                         4 + Shift, 0, 0, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
    }
    const std::string Text = ButtonText(Button.idCommand);
    if (!Text.empty())
        WriteText(Bmp.get(), Text,
                  Rect(Shift + 2, (IconHeight > 0 ? IconHeight + 2 : 0) + Shift + 2, R.Width() + Shift - 2,
                       Shift + R.Height() - 2),
                  State);
    if ((Button.fsState & TBSTATE_ENABLED) == 0)
        BlendTransRect(Bmp.get(), 0, 0, Target, Rect(R.Left, R.Top, R.Right - 1, R.Bottom - 1), 0.4,
                       static_cast<TColor>(0xFF000000));
    BitBlt(Target->Canvas()->Handle(), R.Left, R.Top, R.Width(), R.Height(), Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TskToolBarWnd::PaintToolBar(HDC DC)
{
    // Ended on the saved window also when the subclass went in the paint.
    const HWND Wnd = WndHandle;
    PAINTSTRUCT Paint;
    BeginPaint(Wnd, &Paint);
    if (!UpdatingNow()) {
        // Laid out as the bar's own DC: on a right-to-left form the bar shows the mirror image
        // of its look, its buttons from the right where the bar places them.
        const TOwnDC Own(Wnd, !DC, TOwnDCKind::Client, TOwnDCLayout::AsWindow);
        RECT Client{};
        GetClientRect(Wnd, &Client);
        DrawLaidOutAsWindow(Wnd, DC ? DC : Own.DC(), Client.right, Client.bottom,
                            [this](HDC Laid) { PaintClient(Laid); });
    }
    EndPaint(Wnd, &Paint);
}

// The client from the cache, with the buttons over it, at the origin of DC, laid out as the
// bar's own DC.
void TskToolBarWnd::PaintClient(HDC DC)
{
    if (!PrepareCache())
        return;
    TBitmap* Cache = SkinData->CacheBmp.get();
    if (!Cache)
        return;
    std::unique_ptr<TBitmap, TObjectDeleter> Work(CreateBmpLike(Cache));
    BitBlt(Work->Canvas()->Handle(), 0, 0, Cache->Width(), Cache->Height(), Cache->Canvas()->Handle(), 0, 0, SRCCOPY);
    const int Count = static_cast<int>(SendMessageA(WndHandle, TB_BUTTONCOUNT, 0, 0));
    for (int I = 0; I < Count; ++I) {
        RECT Item{};
        if (!SendMessageA(WndHandle, TB_GETITEMRECT, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(&Item)))
            continue;
        TRect R = Rect(Item.left, Item.top, Item.right, Item.bottom);
        OffsetRect(R, ClientInWindow.Left, ClientInWindow.Top);
        PaintButton(I, R, Work.get());
    }
    BitBlt(DC, 0, 0, ClientInWindow.Width(), ClientInWindow.Height(), Work->Canvas()->Handle(), ClientInWindow.Left,
           ClientInWindow.Top, SRCCOPY);
}

void TskToolBarWnd::PaintBorder()
{
    if (UpdatingNow())
        return;
    const HWND Wnd = WndHandle;
    HDC DC = GetWindowDC(Wnd);
    CopyFrame(DC);
    ReleaseDC(Wnd, DC);
}

// The cache's frame around the client, at its place in DC: a client edge, or a divider. A
// mirrored DC shows the cache mirrored, and counts the client's place from its right edge.
void TskToolBarWnd::CopyFrame(HDC DC)
{
    if (!PrepareCache())
        return;
    TBitmap* Cache = SkinData->CacheBmp.get();
    if (!Cache)
        return;
    const TSavedDC Saved(DC);
    TRect Client = ClientInWindow;
    if (IsMirroredDC(DC))
        Client = Rect(Cache->Width() - ClientInWindow.Right, ClientInWindow.Top, Cache->Width() - ClientInWindow.Left,
                      ClientInWindow.Bottom);
    ExcludeClipRect(DC, Client.Left, Client.Top, Client.Right, Client.Bottom);
    BitBlt(DC, 0, 0, Cache->Width(), Cache->Height(), Cache->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TskToolBarWnd::WndProc(TMessage& Message)
{
    if (!SkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_ERASEBKGND: return;
    case WM_PAINT: PaintToolBar(TWMPaint{Message}.DC()); return;
    case WM_NCPAINT: PaintBorder(); return;
    case WM_PRINT:
        // Printed as the screen shows it: laid out as the bar's own DCs lay it out.
        if (!UpdatingNow()) {
            UpdateGeometry();
            PrintLaidOutAsWindow(WndHandle, Message, WindowSize.X, WindowSize.Y, [this](TMessage& Laidout) {
                PrintFrameAndClient(
                    WndHandle, Laidout, [this](HDC DC) { CopyFrame(DC); },
                    [this, Alive = LifeWatch()](HDC DC) {
                        if (Alive())
                            PaintClient(DC);
                    });
            });
        }
        return;
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED: {
        SkinData->BGChanged = true;
        // Whatever the pass-on runs may end the skin of the bar's window, this subclass with it.
        const TLifeFlag::TWatch Alive = LifeWatch();
        inherited::WndProc(Message);
        if (Alive() && !Detached)
            SendMessageA(WndHandle, WM_NCPAINT, 0, 0);
        return;
    }
    case SM_SKINCMD:
        if (TSMSkinCmd{Message}.Command() == SMC_PARENTPAINTED && SkinData->IsUpdating()) {
            SkinData->Updating = false;
            RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            return;
        }
        break;
    default: break;
    }
    const uint32_t Msg = Message.Msg;
    // Whatever the pass-on runs may end the skin of the bar's window, this subclass with it.
    // The only way it goes (the hook's release) takes it off, Detached set, before freeing
    // it, so a freed subclass's flag would read as set too: Alive() is what keeps the tail
    // from reading freed memory at all.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (Msg == WM_MOUSEMOVE && Alive() && !Detached && DefaultSkinManager &&
        !HasState(DefaultSkinManager, csDesigning) && IsWindowEnabled(WndHandle))
        DefaultSkinManager->SetActiveControl(WndHandle);
}

// ---------------------------------------------------------------------------------------
// TskDlgPanelWnd

TskDlgPanelWnd::TskDlgPanelWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                               TkCommonData* Data)
    : TskMainWnd(Handle, RepaintFrame, Section, Manager, Data)
{
    PanelControl = dynamic_cast<TControl*>(FindControlByHandle(Handle, Application));
    const bool PlainPanel = PanelControl && PanelControl->ClassName() == "TPanel";
    if (PanelControl)
        SavedColor = PanelControl->Color();
    if (PlainPanel)
        TakeGlobalColor();
    SkinData->SetSkinSection(PlainPanel ? "CHECKBOX" : "GROUPBOX");
}

void TskDlgPanelWnd::TakeGlobalColor()
{
    TkSkinManager* Manager = SkinData ? SkinData->GetSkinManager() : nullptr;
    if (PanelControl && Manager && PanelControl->Color() != Manager->GetGlobalColor())
        PanelControl->SetColor(Manager->GetGlobalColor());
}

void TskDlgPanelWnd::RestoreDefaults()
{
    if (PanelControl && !IsDestroying(PanelControl))
        PanelControl->SetColor(SavedColor);
}

void TskDlgPanelWnd::ApplySkinParams()
{
    inherited::ApplySkinParams();
    TakeGlobalColor();
}

int TskDlgPanelWnd::BorderSize() const
{
    RECT W{};
    RECT C{};
    GetWindowRect(WndHandle, &W);
    GetClientRect(WndHandle, &C);
    return std::max(0, static_cast<int>((W.right - W.left) - (C.right - C.left)) / 2);
}

bool TskDlgPanelWnd::PrepareCache()
{
    UpdateGeometry();
    SkinData->InitCacheBmp();
    TBitmap* Cache = SkinData->CacheBmp.get();
    if (Cache->Width() != WindowSize.X || Cache->Height() != WindowSize.Y)
        Cache->SetSize(WindowSize.X, WindowSize.Y);
    TskCacheInfo CI;
    if (!GetParentCacheInfo(CI))
        return false;
    PaintControlItem(SkinData, CI, true, 0, Rect(0, 0, WindowSize.X, WindowSize.Y), PosInParent, Cache, true);
    SkinData->BGChanged = false;
    return true;
}

bool TskDlgPanelWnd::PaintClient(HDC DC)
{
    const int Saved = SaveDC(DC);
    SkinData->Updating = SkinData->IsUpdating();
    if (!SkinData->Updating) {
        if (!PrepareCache()) {
            RestoreDC(DC, Saved);
            return false;
        }
        const int B = BorderSize();
        TBitmap* Cache = SkinData->CacheBmp.get();
        BitBlt(DC, 0, 0, Cache->Width() - 2 * B, Cache->Height() - 2 * B, Cache->Canvas()->Handle(), B, B, SRCCOPY);
    }
    RestoreDC(DC, Saved);
    return true;
}

void TskDlgPanelWnd::PaintBorder(HDC DC)
{
    const int B = BorderSize();
    SkinData->BGChanged = true;
    if (!PrepareCache())
        return;
    TBitmap* Cache = SkinData->CacheBmp.get();
    HDC Target = DC ? DC : GetWindowDC(WndHandle);
    BitBltBorderStrips(Target, 0, 0, Cache->Width(), Cache->Height(), Cache->Canvas()->Handle(), 0, 0, B + 6);
    if (!DC)
        ReleaseDC(WndHandle, Target);
}

void TskDlgPanelWnd::EraseClient(HDC DC)
{
    const int Saved = SaveDC(DC);
    if (!PaintClient(DC)) {
        RestoreDC(DC, Saved);
        return;
    }
    // The panel's own painting goes inside the skinned border.
    IntersectClipRect(DC, 6, 6, WindowSize.X - 6, WindowSize.Y - 6);
    auto W = reinterpret_cast<WPARAM>(DC);
    LPARAM L = 0;
    CallPrevWndProc(WndHandle, WM_PAINT, W, L);
    RestoreDC(DC, Saved);
}

void TskDlgPanelWnd::WndProc(TMessage& Message)
{
    if (!SkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case SM_SKINCMD:
        if (TSMSkinCmd{Message}.Command() == SMC_SETNEWSKIN)
            BroadcastToChildWnds(WndHandle, Message);
        break;
    case WM_SETTEXT:
        if (IsWindowVisible(WndHandle))
            SkinData->BGChanged = true;
        break;
    case WM_PAINT: {
        TakeGlobalColor();
        // The client, the panel's own painting included, is painted on the erase: an update
        // that asked for none (the toolkit panel's own after a new caption or its enabling)
        // is erased all the same, or the screen would keep the old picture.
        if (HRGN Update = CreateRectRgn(0, 0, 0, 0)) {
            if (GetUpdateRgn(WndHandle, Update, FALSE) > NULLREGION)
                InvalidateRgn(WndHandle, Update, TRUE);
            DeleteObject(Update);
        }
        PAINTSTRUCT Paint;
        BeginPaint(WndHandle, &Paint);
        EndPaint(WndHandle, &Paint);
        return;
    }
    case WM_ERASEBKGND:
        EraseClient(TWMEraseBkgnd{Message}.DC());
        Message.Result = 1;
        return;
    case WM_NCPAINT:
        PaintBorder(nullptr);
        Message.Result = 1;
        return;
    case WM_UPDATEUISTATE: Message.Result = 1; return;
    case WM_PRINT:
        // Printed as the screen shows it: the panel's own painting inside the border too,
        // laid out as the window's own DC lays it.
        UpdateGeometry();
        PrintLaidOutAsWindow(WndHandle, Message, WindowSize.X, WindowSize.Y, [this](TMessage& Laidout) {
            PrintFrameAndClient(
                WndHandle, Laidout, [this](HDC DC) { PaintBorder(DC); },
                [this, Alive = LifeWatch()](HDC DC) {
                    if (Alive())
                        EraseClient(DC);
                });
        });
        return;
    case WM_PARENTNOTIFY:
        if (!TWMParentNotify{Message}.ChildCreatedOrDestroyed())
            break;
        inherited::WndProc(Message);
        TakeGlobalColor();
        if (TWMParentNotify{Message}.Event() == WM_CREATE && SkinData->OwnerControl)
            AddToAdapter(SkinData->OwnerControl);
        return;
    case WM_THEMECHANGED:
        if (PanelControl && PanelControl->Color() != clBtnFace)
            PanelControl->SetColor(clBtnFace);
        break;
    case WM_SIZE: {
        // The border reaches six pixels into the client, and the client is painted over it:
        // on a new size the old band would stay inside, or the new one lie over the client's
        // old painting. The whole window is painted again, frame first, as when it was made.
        const TLifeFlag::TWatch Alive = LifeWatch();
        inherited::WndProc(Message);
        if (Alive() && !Detached)
            RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        return;
    }
    default: break;
    }
    inherited::WndProc(Message);
}

// ---------------------------------------------------------------------------------------
// TskTransPanelWnd

void TskTransPanelWnd::PaintWindow()
{
    UpdateGeometry();
    PAINTSTRUCT Paint;
    BeginPaint(WndHandle, &Paint);
    HDC DC = GetWindowDC(WndHandle);
    PaintPicture(DC);
    ReleaseDC(WndHandle, DC);
    EndPaint(WndHandle, &Paint);
}

void TskTransPanelWnd::PaintPicture(HDC DC)
{
    SkinData->BGChanged = true;
    SendMessageA(WndHandle, SM_SKINCMD, SkinCommandWParam(SMC_PREPARECACHE), 0);
    const TRect All = Rect(0, 0, WindowSize.X, WindowSize.Y);
    CopyCacheExcludingChildWnds(WndHandle, SkinData, All, 0, 0, false, DC, All);
}

void TskTransPanelWnd::WndProc(TMessage& Message)
{
    if (!SkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        PaintWindow();
        Message.Result = 1;
        return;
    case WM_NCPAINT: return;
    case WM_PRINT: {
        // The skinned ground, as the window's own DC shows it; the children print over it.
        const TWMPrint Print{Message};
        if (!Print.DC() || (Print.Has(PRF_CHECKVISIBLE) && !IsWindowVisible(WndHandle)))
            return;
        UpdateGeometry();
        DrawLaidOutAsWindow(WndHandle, Print.DC(), WindowSize.X, WindowSize.Y,
                            [this](HDC Laid) { PaintPicture(Laid); });
        return;
    }
    default: break;
    }
    inherited::WndProc(Message);
}
