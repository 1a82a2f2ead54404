#include "Components/skins/engine/skEditWnds.h"

#include <commctrl.h>

#include <limits>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGlow.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/core/LifeFlag.h"
#include "platform/core/NamedProperties.h"
#include "platform/stdctrls/Grids.h"
#include "platform/stdctrls/TreeView.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/WindowParts.h"

namespace {
const TkGeneralData* SectionOf(const TkCommonData* Data)
{
    TkSkinManager* Manager = Data ? Data->GetSkinManager() : nullptr;
    if (!Manager || !Manager->IsValidSkinIndex(Data->SkinIndex))
        return nullptr;
    return &Manager->Sections()[static_cast<size_t>(Data->SkinIndex)];
}

bool RefreshesBarsAfter(uint32_t Msg)
{
    switch (Msg) {
    case EM_REPLACESEL:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_SETCURSEL:
    case LB_SETTOPINDEX: return true;
    default: return false;
    }
}

bool IsInputThatScrolls(uint32_t Msg)
{
    return Msg == WM_KEYDOWN || Msg == WM_KEYUP || Msg == WM_LBUTTONDOWN || Msg == CN_KEYDOWN || Msg == CN_KEYUP;
}

// The system draws its own bars when a scroll or a paint sets their positions, a pixel wider
// than the skinned ones: beside bars on the left, or in a mirrored window, that pixel falls
// on the frame, which is then painted again.
bool SystemBarsReachTheFrame(HWND Wnd)
{
    return (GetWindowLongPtrA(Wnd, GWL_EXSTYLE) & (WS_EX_LEFTSCROLLBAR | WS_EX_LAYOUTRTL)) != 0;
}

// Each bar's range, page and position: what the system's drawing of the bars shows.
std::array<int, 8> SystemBarsState(HWND Wnd)
{
    std::array<int, 8> State{};
    size_t At = 0;
    for (int Kind : {SB_HORZ, SB_VERT}) {
        SCROLLINFO Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        if (!GetScrollInfo(Wnd, Kind, &Info))
            Info = SCROLLINFO{};
        for (int Value : {Info.nMin, Info.nMax, static_cast<int>(Info.nPage), Info.nPos})
            State[At++] = Value;
    }
    return State;
}
}

// ---------------------------------------------------------------------------------------
// TskBaseWnd

bool TskBaseWnd::IsSkinnedNow() const
{
    return !Detached && SkinData && SkinData->Skinned(true);
}

void TskBaseWnd::RepaintFrameIfVisible()
{
    if (IsWindowVisible(WndHandle))
        SendMessageA(WndHandle, WM_NCPAINT, 0, 0);
}

void TskBaseWnd::WndProc(TMessage& Message)
{
    if (!IsSkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    if (Message.Msg == SM_SKINCMD) {
        const TSMSkinCmd Cmd{Message};
        const uint16_t Command = Cmd.Command();
        if (Command == SMC_REFRESH && Cmd.Names(SkinData->GetSkinManager())) {
            inherited::WndProc(Message);
            RepaintFrameIfVisible();
            return;
        }
        if (Command == SMC_PREPARECACHE && !PaintEditCache(SkinData, WndHandle, false))
            return;
    }
    switch (Message.Msg) {
    case WM_SIZE: SkinData->BGChanged = true; break;
    case WM_SETCURSOR: WMSetCursor(Message); return;
    case 0x2100: return;
    default: break;
    }
    const uint32_t Msg = Message.Msg;
    inherited::WndProc(Message);
    if ((Msg == WM_SIZE || Msg == WM_HSCROLL || Msg == WM_VSCROLL) && !PaintLocked)
        UpdateScrollInfo(true);
    else if (Msg == WM_ENABLE || Msg == CM_ENABLEDCHANGED)
        RepaintFrameIfVisible();
}

// ---------------------------------------------------------------------------------------
// TskEditWnd

void TskEditWnd::StoreDefaults()
{
    TControl* Owner = SkinData->OwnerControl;
    if (!Owner)
        return;
    SavedColor = Owner->Color();
    SavedFontColor = Owner->Font()->Color();
    const std::optional<int32_t> Focus = TOrdinalProperties::Get(Owner, "FocusColor");
    HasFocusColor = Focus.has_value();
    SavedFocusColor = Focus.value_or(0);
}

void TskEditWnd::RestoreDefaults()
{
    if (IsWindow(WndHandle))
        SetWindowPos(WndHandle, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    TControl* Owner = SkinData ? SkinData->OwnerControl : nullptr;
    if (!Owner || IsDestroying(Owner))
        return;
    Owner->SetColor(SavedColor);
    Owner->Font()->SetColor(SavedFontColor);
    if (HasFocusColor)
        TOrdinalProperties::Set(Owner, "FocusColor", static_cast<int32_t>(SavedFocusColor));
}

void TskEditWnd::ApplySkinParams()
{
    // The recolouring changes styles: those changes must not reach the control's frame.
    // The control's own code that takes the colours may raise (a frame paint swallows it):
    // the lock goes however it ends, or no later style change would reach the window.
    StyleChangeLocked = true;
    const TUndoWhileAlive Unlock(LifeWatch(), [this] { StyleChangeLocked = false; });
    ParamsApplied = true;
    const TkGeneralData* Section = SectionOf(SkinData);
    if (TControl* Owner = SkinData->OwnerControl) {
        if (!SkinData->CustomColor()) {
            const TColor C = SkinData->GetBgColor(0, WndHandle);
            if (TOrdinalProperties::Has(Owner, "FocusColor")) {
                if (Owner->Color() != C)
                    Owner->SetColor(C);
                TOrdinalProperties::Set(Owner, "FocusColor", static_cast<int32_t>(C));
            } else if (Owner->Color() != C) {
                Owner->SetColor(C);
            }
        }
        if (!SkinData->CustomFont() && Section && Owner->Font()->Color() != Section->HotFontColor[0])
            Owner->Font()->SetColor(Section->HotFontColor[0]);
    } else {
        EditColor = !InDialog && Section ? Section->Color : clWindow;
        FrameColor = clBlack;
    }
    SkinData->BGChanged = true;
}

bool TskEditWnd::PrepareCache()
{
    if (!SkinData->BGChanged)
        return true;
    if (!ParamsApplied)
        ApplySkinParams();
    return PaintEditCache(SkinData, WndHandle, InDialog);
}

void TskEditWnd::DrawSystemBarsInPlace(HDC DC)
{
    RECT W{};
    GetWindowRect(WndHandle, &W);
    const bool Mirrored = IsMirroredWindow(WndHandle);
    RECT Placed[2]{};
    int Count = 0;
    for (int Kind : {SB_HORZ, SB_VERT}) {
        const TskScrollBar* Shown = Bar(Kind);
        if (!Shown || !Shown->Visible)
            continue;
        // A left-to-right window's bar goes where the system draws it as the window scrolls
        // (a pixel longer than the frame reserves it). A mirrored window's bars the system
        // may draw at the mirror image of their places, over the client: they go where the
        // frame reserves them beside the client (on the screen's right, or in a mirrored
        // parent on its left).
        RECT R{};
        if (Mirrored) {
            TRect Screen;
            GetBarRect(Kind, WndHandle, Screen);
            R = RECT{Screen.Left - W.left, Screen.Top - W.top, Screen.Right - W.left, Screen.Bottom - W.top};
        } else {
            SCROLLBARINFO Info{};
            Info.cbSize = sizeof(Info);
            if (!GetScrollBarInfo(WndHandle, Kind == SB_HORZ ? OBJID_HSCROLL : OBJID_VSCROLL, &Info))
                continue;
            R = Info.rcScrollBar;
            OffsetRect(&R, -W.left, -W.top);
        }
        DrawSystemScrollBar(WndHandle, DC, Kind, R);
        Placed[Count++] = R;
    }
    if (Count == 2) {
        const TLeftToRightDC Unmirrored(DC);
        FillBarsMeeting(DC, Placed[0], Placed[1]);
    }
}

void TskEditWnd::NoteBarsPainted()
{
    BarsPainted = SystemBarsState(WndHandle);
}

void TskEditWnd::RepaintOverChangedSystemBars()
{
    if (FramePaints > 0 || PaintLocked || Detached || !HorzBar || !VertBar ||
        (!HorzBar->Visible && !VertBar->Visible) || !IsWindowVisible(WndHandle))
        return;
    // Asked after every message: the skin is looked up only once the bars changed.
    const std::array<int, 8> Now = SystemBarsState(WndHandle);
    if (Now == BarsPainted || !LeavesBarsToTheSystem())
        return;
    // In a mirrored window the system drew them over the client too.
    if (IsMirroredWindow(WndHandle)) {
        BarsPainted = Now;
        RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        return;
    }
    RepaintFrameIfVisible();
}

bool TskEditWnd::PaintFrame(HDC DC)
{
    // The system draws its own bars only where the window's scroll information changes, and
    // not in a frame it does not paint: the frame's paint and a print draw them where the
    // frame reserves them (a mirrored window's system bars go to the mirror place).
    if (LeavesBarsToTheSystem())
        DrawSystemBarsInPlace(DC);
    TBitmap* Cache = SkinData->CacheBmp.get();
    if (Cache)
        BitBltBorderStrips(DC, 0, 0, Cache->Width(), Cache->Height(), Cache->Canvas()->Handle(), 0, 0, LeftEdge);
    return PaintScrollBars(WndHandle, DC);
}

void TskEditWnd::PrintClient(HDC DC, const std::function<void(HDC)>& Print)
{
    if (SkinData->CacheBmp)
        DrawClientInPlace(WndHandle, DC, Print);
}

void TskEditWnd::PrintClientArea(HDC DC)
{
    const auto W = reinterpret_cast<WPARAM>(DC);
    SendMessageA(WndHandle, WM_ERASEBKGND, W, 0);
    SendMessageA(WndHandle, WM_PAINT, W, 0);
    SendMessageA(WndHandle, WM_PRINTCLIENT, W, PRF_CLIENT | PRF_OWNED);
}

void TskEditWnd::WndProc(TMessage& Message)
{
    if (!IsSkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    if (HandleBefore(Message))
        return;
    const TMessage Sent = Message;
    // The window's own handling runs its owner's code, and the bars' paint after it the form's
    // OnPaint (see BarGone): either may free the owner and this subclass with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (!Alive() || Detached)
        return;
    HandleAfter(Sent);
    if (Alive())
        RepaintOverChangedSystemBars();
}

bool TskEditWnd::HandleBefore(TMessage& Message)
{
    switch (Message.Msg) {
    case SM_SKINCMD: return AnswerSkinCommand(Message);
    case WM_NCPAINT: return NcPaint();
    case WM_ERASEBKGND: return EraseBackground(Message);
    case WM_PAINT: return PaintMessage(Message);
    case WM_PRINT: PrintEdit(Message); return true;
    case CM_FONTCHANGED:
        RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        return false;
    default: return false;
    }
}

bool TskEditWnd::AnswerSkinCommand(TMessage& Message)
{
    const TSMSkinCmd Cmd{Message};
    switch (Cmd.Command()) {
    case SMC_ISSKINNED: Message.Result = 1; return true;
    case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); return true;
    case SMC_GETSKININDEX: Message.Result = SkinData->SkinIndex + 1; return true;
    case SMC_PREPARECACHE:
        if (PaintEditCache(SkinData, WndHandle, InDialog))
            (void)FillTransparentCorners(SkinData, 0, this);
        return true;
    case SMC_REFRESH: {
        if (!Cmd.Names(SkinData->GetSkinManager()))
            return false;
        // The refresh repaints the frame, whose image may ask for the form's and so run the
        // form's OnPaint: it may free the control, the form or its skin, and this subclass
        // with either of the last two. Colours go only to a control still here.
        const TLifeFlag::TWatch Alive = LifeWatch();
        inherited::WndProc(Message);
        if (Alive() && !Detached)
            ApplySkinParams();
        return true;
    }
    case SMC_PARENTPAINTED: PaintHeldBack(); return false;
    default: return false;
    }
}

// The edit held its painting back while its parent painted.
void TskEditWnd::PaintHeldBack()
{
    if (!SkinData->Updating)
        return;
    SkinData->Updating = false;
    SkinData->Updating = SkinData->IsUpdating();
    if (!SkinData->Updating)
        RedrawWindow(WndHandle, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
}

// The skinned frame of a visible edit; false leaves a hidden edit's frame to the platform.
bool TskEditWnd::NcPaint()
{
    if (!IsWindowVisible(WndHandle))
        return false;
    if (FormAnimationRunning) {
        NoteHeldBackPaint(WndHandle);
        return true;
    }
    UpdateWndGeometry(WndHandle, ParentHandle, WindowRect, PosInParent, WindowSize, ParentWindowRect);
    SkinData->Updating = SkinData->IsUpdating();
    if (SkinData->Updating)
        return true;
    // The bars' state is noted before the paint, and a message the paint sends the window
    // (the cache asks the window's background) starts no frame paint inside this one: each
    // would start the next, as deep as the system lets window calls nest. A change while it
    // paints is painted over after it.
    NoteBarsPainted();
    const TRestoreWhileAlive<int> Painting(FramePaints, FramePaints + 1, LifeWatch());
    // A frame that cannot be painted stays as it was.
    try {
        if (!PrepareCache())
            return true;
        // Released however the paint ends.
        const TOwnDC Frame(WndHandle, true, TOwnDCKind::Window, TOwnDCLayout::AsWindow);
        PaintFrame(Frame.DC());
    } catch (...) {
    }
    return true;
}

bool TskEditWnd::EraseBackground(TMessage& Message)
{
    if (!IsWindowVisible(WndHandle))
        return false;
    SkinData->Updating = SkinData->IsUpdating();
    if (SkinData->Updating)
        return true;
    if (!ParamsApplied)
        ApplySkinParams();
    if (FormAnimationRunning && TWMEraseBkgnd{Message}.DC() != FormAnimationDC) {
        NoteHeldBackPaint(WndHandle);
        Message.Result = 1;
        return true;
    }
    return false;
}

bool TskEditWnd::PaintMessage(TMessage& Message)
{
    if (!IsWindowVisible(WndHandle))
        return false;
    SkinData->Updating = SkinData->IsUpdating();
    if (SkinData->Updating || (FormAnimationRunning && !FormAnimationDC)) {
        if (!SkinData->Updating)
            NoteHeldBackPaint(WndHandle);
        PAINTSTRUCT Paint;
        BeginPaint(WndHandle, &Paint);
        EndPaint(WndHandle, &Paint);
        return true;
    }
    // A subclass gone with its image's question leaves the paint to the window's own
    // procedure, which the subclass gave back as it went.
    if (!PaintScrollBars(WndHandle, TWMPaint{Message}.DC()))
        return true;
    if (!ParamsApplied)
        ApplySkinParams();
    return false;
}

// The frame and the client into the printing DC; the platform then prints what it prints.
void TskEditWnd::PrintEdit(TMessage& Message)
{
    HDC DC = TWMPrint{Message}.DC();
    SkinData->Updating = false;
    SkinData->BGChanged = true;
    if (!ParamsApplied)
        ApplySkinParams();
    if (!PaintEditCache(SkinData, WndHandle, InDialog) || (!InDialog && !FillTransparentCorners(SkinData, 0, this)))
        return;
    // The screen shows frame, bars and client through the window's own DC.
    TBitmap* Cache = SkinData->CacheBmp.get();
    bool Kept = true;
    DrawLaidOutAsWindow(WndHandle, DC, Cache ? Cache->Width() : 0, Cache ? Cache->Height() : 0,
                        [&](HDC Laid) { Kept = PaintFrame(Laid); });
    if (!Kept)
        return;
    PrintClient(DC, [&](HDC Client) { PrintClientArea(Client); });
    // The window's own procedure prints only what is left (children, owned windows): its
    // erase and client print know nothing of the frame and would cover the picture.
    TMessage Rest = Message;
    Rest.LParam &= ~static_cast<LPARAM>(PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    PassOn(Rest);
    Message.Result = Rest.Result;
}

void TskEditWnd::HandleAfter(const TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SIZE: RepaintFrameIfVisible(); return;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (!PaintLocked && SystemBarsReachTheFrame(WndHandle))
            RepaintFrameIfVisible();
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        auto* Owner = dynamic_cast<TWinControl*>(SkinData->OwnerControl);
        if (!BorderHasStates(SkinData) || !Owner || !Owner->TabStop())
            return;
        SkinData->Focused = Message.Msg == WM_SETFOCUS;
        ShowStateChange();
        return;
    }
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        if (!BorderHasStates(SkinData))
            return;
        SkinData->MouseAbove = Message.Msg == CM_MOUSEENTER;
        if (SkinData->MouseAbove && SkinData->ControlKind == ckAdaptedControl)
            SkinData->UpdateGlow(false, WndHandle);
        if (SkinData->OwnerControl)
            ShowStateChange();
        if (!SkinData->MouseAbove)
            HideAllGlows();
        return;
    case WM_MOUSEMOVE:
        if (DefaultSkinManager && !HasState(DefaultSkinManager, csDesigning) && IsWindowEnabled(WndHandle))
            DefaultSkinManager->SetActiveControl(WndHandle);
        return;
    default: break;
    }
    if ((IsInputThatScrolls(Message.Msg) && !PaintLocked) || RefreshesBarsAfter(Message.Msg))
        UpdateScrollInfo(true);
}

void TskEditWnd::ShowStateChange()
{
    SkinData->BGChanged = true;
    RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

// ---------------------------------------------------------------------------------------
// TskGridWnd

TFont* TskGridWnd::TitleFont() const
{
    TControl* Owner = SkinData ? SkinData->OwnerControl : nullptr;
    const char* Name = TOrdinalProperties::Has(Owner, "ControlLook") ? "FixedFont" : "TitleFont";
    return dynamic_cast<TFont*>(TObjectProperties::Get(Owner, Name).value_or(nullptr));
}

void TskGridWnd::StoreDefaults()
{
    inherited::StoreDefaults();
    TControl* Owner = SkinData->OwnerControl;
    for (size_t I = 0; I < GridColorNames.size(); ++I) {
        SavedGridColors[I] = TOrdinalProperties::Get(Owner, GridColorNames[I]);
        const bool Gradient = I >= GridColorNames.size() - 2;
        if (Gradient && SavedGridColors[I] == static_cast<int32_t>(clNone))
            SavedGridColors[I] = static_cast<int32_t>(clBtnFace);
    }
    if (TFont* Font = TitleFont())
        SavedTitleFontColor = Font->Color();
}

void TskGridWnd::RestoreDefaults()
{
    inherited::RestoreDefaults();
    TControl* Owner = SkinData ? SkinData->OwnerControl : nullptr;
    if (!Owner || IsDestroying(Owner))
        return;
    for (size_t I = 0; I < GridColorNames.size(); ++I)
        if (SavedGridColors[I])
            SetColorPropIfPresent(Owner, GridColorNames[I], static_cast<TColor>(*SavedGridColors[I]));
    if (TFont* Font = TitleFont(); Font && SavedTitleFontColor)
        Font->SetColor(*SavedTitleFontColor);
}

void TskGridWnd::ApplySkinParams()
{
    inherited::ApplySkinParams();
    TControl* Owner = SkinData->OwnerControl;
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const TkGeneralData* Section = SectionOf(SkinData);
    if (!Owner || !Manager || !Section)
        return;
    const TColor Global = Manager->GetGlobalColor();
    const TColor Hot = Manager->GetHotColor();
    SetColorPropIfPresent(Owner, "FixedColor", Global);
    if (TFont* Font = TitleFont())
        Font->SetColor(Section->HotFontColor[0]);
    if (TOrdinalProperties::Has(Owner, "ControlLook")) {
        SetColorPropIfPresent(Owner, "GridFixedLineColor", Manager->SkinData()->BorderColor);
        SetColorPropIfPresent(Owner, "GridLineColor", BlendColors(Hot, Manager->GetEditFontColor(), 0.5));
        SetColorPropIfPresent(Owner, "FixedGradientFrom", BlendColors(Global, Hot, 0.5));
        SetColorPropIfPresent(Owner, "FixedGradientTo", Global);
        SetColorPropIfPresent(Owner, "SelectionColor", Manager->GetMenuHighlightColor());
        SetColorPropIfPresent(Owner, "SelectionTextColor", Manager->GetMenuHighlightTextColor());
    }
    for (const char* Name : {"FooterColor", "FooterCellColor", "TitleColor"})
        SetColorPropIfPresent(Owner, Name, Global);
    SetColorPropIfPresent(Owner, "IndicatorIconColor", Section->FontColor[0]);
}

void TskGridWnd::WndProc(TMessage& Message)
{
    if (!IsSkinnedNow() && !RemovesOwnSkin(Message)) {
        inherited::WndProc(Message);
        return;
    }
    TControl* Owner = SkinData->OwnerControl;
    switch (Message.Msg) {
    case WM_ERASEBKGND: SkinData->Updating = SkinData->IsUpdating(); return;
    case WM_VSCROLL: {
        // A data-aware grid takes its row from the bar's position.
        const int Code = TWMScroll{Message}.ScrollCode();
        if (VertBar && TObjectProperties::Has(Owner, "DataSource") &&
            (Code == SB_THUMBPOSITION || Code == SB_THUMBTRACK)) {
            SCROLLINFO Info = VertBar->ScrollInfo;
            Info.cbSize = sizeof(Info);
            Info.fMask = SIF_ALL;
            // One row further at the release, except at the largest position, which
            // would wrap round to the first row.
            const bool Further = Code == SB_THUMBPOSITION && Info.nTrackPos < std::numeric_limits<int>::max();
            Info.nPos = Info.nTrackPos + (Further ? 1 : 0);
            SetScrollInfo(WndHandle, SB_VERT, &Info, FALSE);
        }
        break;
    }
    case WM_PRINT: {
        // Frame, bars and client as the screen shows them. The toolkit's PaintTo paints the
        // grid's client alone, as for a plain grid: its frame and bars come with WM_PRINT. The
        // frame's image asks for the background, which may run the form's OnPaint and free the
        // grid, or its form, and this subclass with either.
        const TLifeFlag::TWatch Alive = LifeWatch();
        inherited::WndProc(Message);
        if (!Alive() || Detached)
            return;
        PrintClient(TWMPrint{Message}.DC(), [&](HDC Client) {
            SendMessageA(WndHandle, WM_PAINT, reinterpret_cast<WPARAM>(Client), Message.LParam);
        });
        return;
    }
    default: break;
    }
    const TMessage Sent = Message;
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (!Alive() || Detached)
        return;
    if (Sent.Msg == SM_SKINCMD && RemovesOwnSkin(Sent)) {
        // The grid builds its bars anew.
        if (auto* Grid = dynamic_cast<TCustomGrid*>(Owner)) {
            const TScrollStyle Bars = Grid->ScrollBars();
            Grid->SetScrollBars(ssNone);
            Grid->SetScrollBars(Bars);
        }
    } else if (Sent.Msg == WM_PAINT) {
        UpdateScrollInfo(true);
    } else if (Sent.Msg == WM_WINDOWPOSCHANGED) {
        RepaintFrameIfVisible();
    }
}

// ---------------------------------------------------------------------------------------
// TskTreeViewWnd

// A toolkit tree gets its own colour back: its Color, given back above, is often the one it
// kept, which tells the window nothing, and the window colour would hide the program's.
void TskTreeViewWnd::RestoreDefaults()
{
    inherited::RestoreDefaults();
    if (!IsWindow(WndHandle))
        return;
    TControl* Owner = SkinData ? SkinData->OwnerControl : nullptr;
    const TColor Back = Owner && !IsDestroying(Owner) ? Owner->Color() : clWindow;
    SendMessageA(WndHandle, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Back)));
}

void TskTreeViewWnd::ApplySkinParams()
{
    ParamsApplied = true;
    const TkGeneralData* Section = SectionOf(SkinData);
    TColor Background = clWindow;
    if (!InDialog) {
        if (TControl* Owner = SkinData->OwnerControl; Owner && Section && !SkinData->CustomFont())
            Owner->Font()->SetColor(Section->HotFontColor[0]);
        if (SkinData->CustomColor() || !Section)
            return;
        Background = Section->HotColor;
    }
    const auto RGBValue = static_cast<LPARAM>(ColorToRGB(Background));
    if (SendMessageA(WndHandle, TVM_GETBKCOLOR, 0, 0) != RGBValue)
        SendMessageA(WndHandle, TVM_SETBKCOLOR, 0, RGBValue);
}

// The tree draws its focus frame inverted, and paints a chosen item's fill short of the frame's
// far column in a mirrored DC: painted twice, that column is inverted back. Its client is
// painted once. The skinned erase answers that nothing was erased, so on the screen the tree's
// paint then fills its client with the tree's own colour, also one a caller gave it while
// skinned: the print asks the tree for that erase too.
void TskTreeViewWnd::PrintClientArea(HDC DC)
{
    const auto W = reinterpret_cast<WPARAM>(DC);
    SendMessageA(WndHandle, WM_ERASEBKGND, W, 0);
    SendMessageA(WndHandle, WM_PRINTCLIENT, W, PRF_CLIENT | PRF_OWNED | PRF_ERASEBKGND);
}

void TskTreeViewWnd::WndProc(TMessage& Message)
{
    if (!IsSkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    if (Message.Msg == WM_ERASEBKGND) {
        // A tree its owner draws itself erases as the owner wants.
        if (auto* Tree = dynamic_cast<TTreeView*>(SkinData->OwnerControl); Tree && Tree->OnCustomDraw) {
            PassOn(Message);
            return;
        }
        SkinData->Updating = SkinData->IsUpdating();
        if (SkinData->Updating || !PrepareCache())
            return;
        const TkGeneralData* Section = SectionOf(SkinData);
        const TColor Fill = InDialog || !Section ? clWindow : Section->HotColor;
        HDC Given = TWMEraseBkgnd{Message}.DC();
        HDC DC = Given ? Given : GetDC(WndHandle);
        RECT Client{};
        GetClientRect(WndHandle, &Client);
        FillDC(DC, Rect(Client.left, Client.top, Client.right, Client.bottom), Fill);
        if (!Given)
            ReleaseDC(WndHandle, DC);
        Message.Result = 0;
        return;
    }
    const uint32_t Msg = Message.Msg;
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (!Alive() || Detached)
        return;
    if (Msg == WM_LBUTTONUP)
        ReleaseCapture();
    // The tree sets its bars' ranges while it paints or prints its client, and the system
    // then draws its own bars over the skinned ones on the screen: they are painted again,
    // as a grid's are, or with the frame where the system's reach it.
    else if (Msg == WM_PAINT || Msg == WM_PRINTCLIENT) {
        const bool FrameToo = SystemBarsReachTheFrame(WndHandle);
        UpdateScrollInfo(!FrameToo);
        if (FrameToo)
            RepaintFrameIfVisible();
    }
}
