#include "Components/skins/engine/skScrollBars.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kFrameAdapter.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/skScrollPaint.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/WindowParts.h"

TskScrollTracking ScrollTracking;

namespace {
// The part under the pointer when the bar of the press was last repainted.
int PartShownForPress = sbpNone;

bool IsHorizontal(const TskScrollBar* Bar)
{
    return Bar->BarKind == SB_HORZ;
}

// The skin's arrow images may be longer than the default arrow.
int SkinArrowLength(const TskScrollBar* Bar)
{
    TkSkinManager* Manager = Bar->Owner && Bar->Owner->SkinData ? Bar->Owner->SkinData->GetSkinManager() : nullptr;
    if (!Manager)
        return DefaultScrollWidth;
    const int Section = Manager->GetSkinIndex("SCROLLBTNLEFT");
    if (!Manager->IsValidSkinIndex(Section) || !Manager->Sections()[static_cast<size_t>(Section)].ReservedBoolean)
        return DefaultScrollWidth;
    const int Image = Manager->FindMaskIndex(IsHorizontal(Bar) ? "SCROLLBTNLEFT" : "SCROLLBTNTOP", "BORDERSMASK");
    if (!Manager->IsValidImgIndex(Image))
        return DefaultScrollWidth;
    const TkMaskData& Mask = Manager->Images()[static_cast<size_t>(Image)];
    const int Cell = IsHorizontal(Bar) ? Mask.R.Width() / std::max<int>(Mask.ImageCount, 1)
                                       : Mask.R.Height() / (Mask.MaskType + 1);
    return std::max(DefaultScrollWidth, Cell);
}

bool Contains(const TRect& R, TPoint P)
{
    return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// Where a dragged thumb still follows the pointer: the bar, widened across by eight times its
// thickness and lengthened by twice its thickness at each end, as the system's own bar keeps it.
bool NearDraggedBar(const TRect& Bar, bool Horizontal, TPoint P)
{
    const int Thickness = Horizontal ? Bar.Height() : Bar.Width();
    const int Across = 8 * Thickness;
    const int Along = 2 * Thickness;
    const TRect Near = Horizontal ? Rect(Bar.Left - Along, Bar.Top - Across, Bar.Right + Along, Bar.Bottom + Across)
                                  : Rect(Bar.Left - Across, Bar.Top - Along, Bar.Right + Across, Bar.Bottom + Along);
    return Contains(Near, P);
}

bool IsOwnTimer(WPARAM Id)
{
    return Id == sbHoverTimer || Id == sbRepeatDelayTimer || Id == sbRepeatTimer;
}

bool IsBarHit(intptr_t HitTest)
{
    return HitTest == HTHSCROLL || HitTest == HTVSCROLL;
}

TRect ScreenToWindow(HWND Handle, TRect R)
{
    RECT W{};
    GetWindowRect(Handle, &W);
    OffsetRect(R, -W.left, -W.top);
    return R;
}
}

// ---------------------------------------------------------------------------------------
// Geometry

int GetScrollBarMetric(const TskScrollBar* Bar, int Metric, bool UseSkin)
{
    if (!Bar || Bar->BarKind > SB_VERT)
        return 0;
    if (Metric == 1) {
        if (Bar->BarWidth >= 0)
            return Bar->BarWidth;
        return -Bar->BarWidth * GetSystemMetrics(IsHorizontal(Bar) ? SM_CYHSCROLL : SM_CXVSCROLL);
    }
    if (Bar->ButtonLength >= 0)
        return Bar->ButtonLength;
    return -Bar->ButtonLength * (UseSkin ? SkinArrowLength(Bar) : DefaultScrollWidth);
}

TRect InsideMargins(const TskScrollBar* Bar, TRect R)
{
    const int Before = Bar->MarginBeforeOn ? Bar->MarginBefore : 0;
    const int After = Bar->MarginAfterOn ? Bar->MarginAfter : 0;
    if (IsHorizontal(Bar)) {
        R.Left += Before;
        R.Right = std::max(R.Left, R.Right - After);
    } else {
        R.Top += Before;
        R.Bottom = std::max(R.Top, R.Bottom - After);
    }
    return R;
}

int64_t ScrollMulDiv(int64_t Number, int64_t Numerator, int64_t Denominator)
{
    if (Denominator == 0)
        return -1;
    if (Denominator < 0) {
        Number = -Number;
        Denominator = -Denominator;
    }
    const int64_t Product = Number * Numerator;
    const int64_t Half = Denominator / 2;
    return (Product >= 0 ? Product + Half : Product - Half) / Denominator;
}

void CalcThumb(const TskScrollBar* Bar, const TRect& R, int& ThumbSize, int& ThumbPos)
{
    const int A = GetScrollBarMetric(Bar, 0, false);
    const int L = IsHorizontal(Bar) ? R.Width() : R.Height();
    const int W = L - 2 * A;
    const SCROLLINFO& Info = Bar->ScrollInfo;
    const int64_t Page = Info.nPage;
    const int64_t Range = int64_t{Info.nMax} - Info.nMin + 1;
    if (Page == 0)
        ThumbSize = A;
    else if (Range > 0)
        ThumbSize = static_cast<int>(std::clamp<int64_t>(ScrollMulDiv(Page, W, Range), Bar->MinThumbSize, INT_MAX));
    else
        ThumbSize = 0;
    int64_t Offset = 0;
    if (Range > 0)
        Offset = std::clamp<int64_t>(ScrollMulDiv(int64_t{Info.nPos} - Info.nMin, W - ThumbSize,
                                                  Range - std::max<int64_t>(Page, 1)),
                                     0, std::max(W - ThumbSize, 0));
    ThumbPos = (IsHorizontal(Bar) ? R.Left : R.Top) + A + static_cast<int>(Offset);
}

int GetPartAt(const TskScrollBar* Bar, const TRect& Whole, int X, int Y)
{
    if (!Bar || Bar->BarKind > SB_VERT)
        return sbpNone;
    const TRect R = InsideMargins(Bar, Whole);
    const bool Horizontal = IsHorizontal(Bar);
    const int Along = Horizontal ? X : Y;
    const int Across = Horizontal ? Y : X;
    const int Low = Horizontal ? R.Left : R.Top;
    const int High = Horizontal ? R.Right : R.Bottom;
    if (Across < (Horizontal ? R.Top : R.Left) || Across >= (Horizontal ? R.Bottom : R.Right))
        return sbpNone;
    const int A = GetScrollBarMetric(Bar, 0, false);
    const int L = High - Low;
    const int W = L - 2 * A;
    int ThumbSize = 0;
    int ThumbPos = 0;
    CalcThumb(Bar, R, ThumbSize, ThumbPos);
    const int Zone = 2 * A >= L ? L / 2 : A;
    if (Along >= Low && Along < Low + Zone)
        return sbpLineUp;
    if (Along >= High - Zone && Along < High)
        return sbpLineDown;
    if (ThumbSize >= W)
        return sbpNone;
    if (Along >= ThumbPos && Along < ThumbPos + ThumbSize)
        return sbpThumb;
    if (Along >= Low + Zone && Along < ThumbPos)
        return sbpPageUp;
    if (Along >= ThumbPos + ThumbSize && Along < High - Zone)
        return sbpPageDown;
    return sbpNone;
}

int ThumbDragPosition(const SCROLLINFO& Info, int Offset, int TrackLength, int ThumbSize)
{
    if (int64_t{Info.nMax} - Info.nMin <= 0)
        return Offset;
    const int64_t Page = std::max<int64_t>(Info.nPage, 1);
    const int64_t Last = std::max<int64_t>(Info.nMin, Info.nMax - Page + 1);
    const int Span = TrackLength - ThumbSize;
    // A thumb that fills the track has nowhere to go: it stays at the start.
    if (Span <= 0)
        return Info.nMin;
    // Counted from nMin and held to the last page on both bars: a position past the last
    // page, or one that ignores nMin, would scroll the window where its own bar never goes.
    const int64_t Travel = int64_t{Info.nMax} - Info.nMin - Page + 1;
    return static_cast<int>(std::clamp<int64_t>(Info.nMin + ScrollMulDiv(Offset, Travel, Span), Info.nMin, Last));
}

bool IsScrollBarActive(const TskScrollBar* Bar)
{
    if (!Bar || !Bar->Owner)
        return false;
    SCROLLBARINFO Info{};
    Info.cbSize = sizeof(Info);
    const LONG Object = IsHorizontal(Bar) ? OBJID_HSCROLL : OBJID_VSCROLL;
    return GetScrollBarInfo(Bar->Owner->WndHandle, Object, &Info) && (Info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) == 0;
}

void SendScrollMessage(HWND Handle, UINT Msg, int Code, int Pos)
{
    const auto Info = static_cast<intptr_t>(MAKELPARAM(Code, Msg));
    const WPARAM WParam = MAKEWPARAM(Code, static_cast<uint16_t>(Pos));
    if (SendSkinCommandToWnd(Handle, SMC_BEFORESCROLL, Info) == 1) {
        SendMessageA(Handle, Msg, WParam, Pos);
    } else {
        if (Code == SB_THUMBTRACK) {
            SCROLLINFO Position{};
            Position.cbSize = sizeof(Position);
            Position.fMask = SIF_POS;
            Position.nPos = Pos;
            SetScrollInfo(Handle, Msg == WM_HSCROLL ? SB_HORZ : SB_VERT, &Position, FALSE);
        }
        SendMessageA(Handle, Msg, WParam, 0);
    }
    SendSkinCommandToWnd(Handle, SMC_AFTERSCROLL, Info);
}

// A mirrored window's client stands where its frame left room, on the screen's own side of
// the bars, so its place is not the mirror of a left-to-right window's: it is drawn mirrored
// in a picture of its own and put there. (A mirrored DC does not keep an origin moved or a
// clip set inside it, so the client is not drawn into the window's picture in place.)
void DrawClientInPlace(HWND Wnd, HDC DC, const std::function<void(HDC)>& Print)
{
    const TRect Place = ClientPlaceInWindow(Wnd);
    const int X = Place.Left;
    const int Y = Place.Top;
    const int Width = Place.Width();
    const int Height = Place.Height();
    if (!DC || Width <= 0 || Height <= 0)
        return;
    const TLeftToRightDC Unmirrored(DC);
    const std::unique_ptr<TBitmap, TObjectDeleter> Client(CreateBmp24(Width, Height));
    HDC ClientDC = Client->Canvas()->Handle();
    BitBlt(ClientDC, 0, 0, Width, Height, DC, X, Y, SRCCOPY);
    const bool Mirrored = IsMirroredWindow(Wnd);
    if (Mirrored)
        SetLayout(ClientDC, LAYOUT_RTL);
    {
        // A window's paint may leave its origin moved or its clip set.
        const TSavedDC Saved(ClientDC);
        Print(ClientDC);
    }
    if (Mirrored)
        SetLayout(ClientDC, 0);
    BitBlt(DC, X, Y, Width, Height, ClientDC, 0, 0, SRCCOPY);
}

// ---------------------------------------------------------------------------------------
// TskScrollWnd

TskScrollWnd::~TskScrollWnd()
{
    HorzBar.reset();
    VertBar.reset();
}

void TskScrollWnd::Install(bool RepaintFrame)
{
    PaintLocked = false;
    const LONG_PTR Style = GetWindowLongPtrA(WndHandle, GWL_STYLE);
    HorzBar.reset(New<TskScrollBar>());
    VertBar.reset(New<TskScrollBar>());
    for (TskScrollBar* Bar : {HorzBar.get(), VertBar.get()}) {
        Bar->Owner = this;
        Bar->BarKind = Bar == HorzBar.get() ? SB_HORZ : SB_VERT;
        Bar->ScrollInfo.cbSize = sizeof(SCROLLINFO);
        Bar->ScrollInfo.fMask = SIF_ALL;
        GetScrollInfo(WndHandle, Bar->BarKind, &Bar->ScrollInfo);
        Bar->Flags = (Style & (Bar->BarKind == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0 ? 8 : 0;
    }
    LeftScrollBar = (GetWindowLongPtrA(WndHandle, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
    StyleChangeLocked = false;
    InstallWndSubclass(this, WndHandle);
    SetMinThumbSize(WndHandle, 3, DefaultMinThumbSize);
    if (RepaintFrame)
        RefreshWndFrame(WndHandle, true);
}

void TskScrollWnd::BeforeDestruction()
{
    if (!Detached)
        ForgetTracking();
    inherited::BeforeDestruction();
}

// The hover and the press are held for the whole program: a window that leaves takes its
// own with it, or no other window's hover would start and its mouse moves would be taken
// for the press.
void TskScrollWnd::ForgetTracking()
{
    if (ScrollTracking.MouseWnd != WndHandle)
        return;
    for (UINT_PTR Id : {sbHoverTimer, sbRepeatDelayTimer, sbRepeatTimer})
        KillTimer(WndHandle, Id);
    const int LastTrackPos = ScrollTracking.LastTrackPos;
    ScrollTracking = TskScrollTracking();
    ScrollTracking.LastTrackPos = LastTrackPos;
}

void TskScrollWnd::TakeOff(bool FrameChanged)
{
    ForgetTracking();
    for (TskScrollBar* Bar : {HorzBar.get(), VertBar.get()})
        if (Bar)
            Bar->Owner = nullptr;
    HorzBar.reset();
    VertBar.reset();
    inherited::TakeOff(FrameChanged);
}

TskScrollBar* TskScrollWnd::Bar(int Kind) const
{
    return Kind == SB_HORZ ? HorzBar.get() : Kind == SB_VERT ? VertBar.get() : nullptr;
}

// The bars stand beside the client where the frame left them room. The frame reserves the
// vertical one at the client's right end in its parent's coordinates (its left with
// WS_EX_LEFTSCROLLBAR), which a mirrored parent shows on the screen's left: the side is read
// from the client's place, not from the window's style.
bool TskScrollWnd::VertBarOnTheLeft(HWND Handle) const
{
    RECT W{};
    GetWindowRect(Handle, &W);
    const TRect Client = ClientPlaceInWindow(Handle);
    return Client.Left > W.right - W.left - Client.Right;
}

void TskScrollWnd::GetHorzBarRect(HWND Handle, TRect& R) const
{
    RECT W{};
    GetWindowRect(Handle, &W);
    const TRect Client = ClientPlaceInWindow(Handle);
    const int Horz = HorzBar && HorzBar->Visible ? GetScrollBarMetric(HorzBar.get(), 1, false) : 0;
    R = Rect(W.left + Client.Left, W.top + Client.Bottom, W.left + Client.Right, W.top + Client.Bottom + Horz);
}

void TskScrollWnd::GetVertBarRect(HWND Handle, TRect& R) const
{
    RECT W{};
    GetWindowRect(Handle, &W);
    const TRect Client = ClientPlaceInWindow(Handle);
    const int Vert = VertBar && VertBar->Visible ? GetScrollBarMetric(VertBar.get(), 1, false) : 0;
    const int Left = VertBarOnTheLeft(Handle) ? Client.Left - Vert : Client.Right;
    R = Rect(W.left + Left, W.top + Client.Top, W.left + Left + Vert, W.top + Client.Bottom);
}

bool TskScrollWnd::GetBarRect(int Kind, HWND Handle, TRect& R) const
{
    if (Kind == SB_HORZ)
        GetHorzBarRect(Handle, R);
    else if (Kind == SB_VERT)
        GetVertBarRect(Handle, R);
    else
        return false;
    return true;
}

// The box between the two bars. A vertical bar on the left puts it between that bar's left
// and the horizontal bar's left: taken as for a right-hand bar (from the horizontal bar's
// right to the vertical bar's right) it would be turned inside out there and never hit,
// though a left-hand bar has its size grip too.
TRect TskScrollWnd::CornerBox(HWND Handle) const
{
    TRect Horz;
    TRect Vert;
    GetHorzBarRect(Handle, Horz);
    GetVertBarRect(Handle, Vert);
    if (VertBarOnTheLeft(Handle))
        return Rect(Vert.Left, Horz.Top, Horz.Left, Horz.Bottom);
    return Rect(Horz.Right, Horz.Top, Vert.Right, Horz.Bottom);
}

bool TskScrollWnd::IsSizeGripPos(HWND Handle) const
{
    // The parent as the system gives it: an owned popup's is its owner, so such a popup
    // sizes only from its owner's corner.
    HWND Parent = GetParent(Handle);
    if (!Parent)
        return true;
    // A parent that is a child window itself is nested; a top-level one is not, though
    // GetParent answers an owned form's (a dialog's) owner.
    if ((GetWindowLongPtrA(Parent, GWL_STYLE) & WS_CHILD) != 0)
        return false;
    RECT P{};
    GetClientRect(Parent, &P);
    MapWindowPoints(Parent, nullptr, reinterpret_cast<POINT*>(&P), 2);
    // A mirrored parent maps its client rectangle with left and right exchanged.
    if (P.left > P.right)
        std::swap(P.left, P.right);
    RECT W{};
    GetWindowRect(Handle, &W);
    const bool AtTheSide = VertBarOnTheLeft(Handle) ? W.left == P.left : W.right == P.right;
    return AtTheSide && W.bottom == P.bottom;
}

// The bars are re-read and painted again only at a message the window gets. A window's own
// SetScrollInfo, SetScrollPos, SetScrollRange or EnableScrollBar with redraw draws the
// system's bar straight into the window and tells it nothing (no message, no accessibility
// event reaches this process), so a window of a plain class shows the system's bar until
// its next frame paint or scroll message; only a hook on those calls for the whole process
// could see them. The program's own scrolling windows repaint their skinned bars themselves
// after such a call.
bool TskScrollWnd::UpdateScrollInfo(bool Repaint)
{
    if (!HorzBar || !VertBar)
        return true;
    for (TskScrollBar* Bar : {HorzBar.get(), VertBar.get()}) {
        Bar->ScrollInfo.cbSize = sizeof(SCROLLINFO);
        Bar->ScrollInfo.fMask = SIF_ALL;
        GetScrollInfo(WndHandle, Bar->BarKind, &Bar->ScrollInfo);
    }
    // A scroll that moves the content has the content's paint held back too, which notes the
    // same window; this note stands for a change of the bars alone.
    if (Repaint && FormAnimationRunning) {
        NoteHeldBackPaint(WndHandle);
        return true;
    }
    return !Repaint || PaintScrollBars(WndHandle, nullptr);
}

bool TskScrollWnd::PaintScrollBars(HWND Handle, HDC DC)
{
    if (SkinData) {
        SkinData->Updating = SkinData->IsUpdating();
        if (SkinData->Updating)
            return true;
        TControl* Owner = SkinData->OwnerControl;
        auto* Windowed = dynamic_cast<TWinControl*>(Owner);
        if (Owner && (Owner->ControlState().Contains(csCreating) || (Windowed && !Windowed->Showing())))
            return true;
        if (SkinData->BGChanged) {
            const TLifeFlag::TWatch Alive = LifeWatch();
            SendMessageA(Handle, SM_SKINCMD, SkinCommandWParam(SMC_PREPARECACHE), 0);
            if (!Alive())
                return false;
        }
    }
    if (!HorzBar || !VertBar)
        return true;
    // The bars stand where the frame reserved them on the screen; a mirrored window's DC
    // would put them at the mirror place, over the client area, which paints them away.
    HDC WindowDC = DC ? nullptr : UnmirroredWindowDC(Handle);
    HDC Target = DC ? DC : WindowDC;
    const TLeftToRightDC Unmirrored(Target);
    bool Kept = true;
    for (int Kind : {SB_HORZ, SB_VERT}) {
        TskScrollBar* Bar = this->Bar(Kind);
        if (!Bar->Visible)
            continue;
        TRect R;
        GetBarRect(Kind, Handle, R);
        Kept = PaintScrollBar(Bar, Handle, Target, ScreenToWindow(Handle, R),
                              ScrollTracking.PressedBar == Kind ? ScrollTracking.RepeatPart : sbpNone) != BarGone;
        if (!Kept)
            break;
    }
    if (Kept && HorzBar->Visible && VertBar->Visible)
        Kept = PaintScrollCorner(this, Handle, Target);
    if (WindowDC)
        ReleaseDC(Handle, WindowDC);
    return Kept;
}

bool TskScrollWnd::LeavesBarsToTheSystem() const
{
    TkSkinManager* Manager = SkinData ? SkinData->GetSkinManager() : nullptr;
    return Manager && (!Manager->IsValidSkinIndex(Manager->GetSkinIndex("SCROLLBAR1V")) ||
                       !Manager->IsValidSkinIndex(Manager->GetSkinIndex("SCROLLBAR1H")));
}

// The system's frame paint leaves out the bars whose room the subclass reserves: where the
// skin has no bars, the system's are drawn there.
bool TskScrollWnd::PaintBarsOverFrame()
{
    if (LeavesBarsToTheSystem()) {
        HDC DC = UnmirroredWindowDC(WndHandle);
        DrawSystemScrollBars(WndHandle, DC);
        ReleaseDC(WndHandle, DC);
    }
    return PaintScrollBars(WndHandle, nullptr);
}

bool TskScrollWnd::PrintScrollBars(HWND Handle, HDC DC)
{
    if (LeavesBarsToTheSystem())
        DrawSystemScrollBars(Handle, DC);
    return PaintScrollBars(Handle, DC);
}

bool TskScrollWnd::RepaintBar(int Kind, int PressedPart)
{
    TskScrollBar* Bar = this->Bar(Kind);
    if (!Bar)
        return true;
    TRect R;
    GetBarRect(Kind, WndHandle, R);
    const HWND Wnd = WndHandle;
    HDC DC = UnmirroredWindowDC(Wnd);
    const bool Kept = PaintScrollBar(Bar, Wnd, DC, ScreenToWindow(Wnd, R), PressedPart) != BarGone;
    ReleaseDC(Wnd, DC);
    return Kept;
}

bool TskScrollWnd::SendLocked(UINT Msg, int Code, int Pos)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    PaintLocked = true;
    SendScrollMessage(WndHandle, Msg, Code, Pos);
    if (!Alive())
        return false;
    PaintLocked = false;
    return true;
}

void TskScrollWnd::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_DESTROY:
    case WM_NCDESTROY: LeaveOnDestroy(Message); return;
    case WM_UPDATEUISTATE: return;
    default: break;
    }
    if (Detached)
        return;
    if (!SkinData || !(SkinData->Skinned(true) || DuringSkinRemoval(Message))) {
        if (SkinData && Message.Msg == SM_SKINCMD && TSMSkinCmd{Message}.Command() == SMC_SETNEWSKIN &&
            TSMSkinCmd{Message}.Names(SkinData->GetSkinManager()))
            SkinData->UpdateIndexes();
        PassOn(Message);
        return;
    }
    if (Message.Msg == SM_SKINCMD)
        HandleSkinCommand(Message);
    else
        HandleMessage(Message);
}

void TskScrollWnd::HandleSkinCommand(TMessage& Message)
{
    const TSMSkinCmd Cmd{Message};
    const bool FromOwnManager = Cmd.Names(SkinData->GetSkinManager());
    switch (Cmd.Command()) {
    case SMC_ISSKINNED: Message.Result = 1; return;
    case SMC_SETNEWSKIN:
        if (FromOwnManager)
            SkinData->UpdateIndexes();
        break;
    case SMC_REMOVESKIN:
        if (FromOwnManager)
            RestoreDefaults();
        break;
    case SMC_REFRESH:
        if (FromOwnManager) {
            SkinData->UpdateIndexes();
            SkinData->BGChanged = true;
        }
        break;
    case SMC_PARENTPAINTED:
        if (!SkinData->Updating)
            break;
        if (auto* Adapter = dynamic_cast<TkFrameAdapter*>(SkinData->OwnerObject);
            Adapter && Adapter->HandledFrame() && Adapter->HandledFrame()->AlignDisabled())
            return;
        SkinData->Updating = false;
        SkinData->Updating = SkinData->IsUpdating();
        if (!SkinData->Updating)
            RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        break;
    case SMC_SETUPDATING: SkinData->Updating = Cmd.Low() == 1; break;
    case SMC_GETBGCOLOR:
        PassOn(Message);
        if (Message.Result == 0)
            Message.Result = static_cast<intptr_t>(SkinData->GetBgColor(0, WndHandle));
        return;
    case SMC_GETBG:
        PassOn(Message);
        if (TskBackgroundInfo* Info = Cmd.Lent<TskBackgroundInfo>()) {
            if (Info->BgType == bgNotAnswered)
                (void)SkinData->FillBgInfo(*Info, 0, WndHandle);
        }
        return;
    case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); return;
    default: break;
    }
    PassOn(Message);
}

void TskScrollWnd::HandleMessage(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_NCCALCSIZE: WMNCCalcSize(Message); return;
    case WM_NCPAINT:
        // The window paints its own frame first; the bars go over the system's.
        PassOn(Message);
        if (IsWindowVisible(WndHandle)) {
            SkinData->Updating = SkinData->IsUpdating();
            if (!SkinData->Updating && !PaintLocked) {
                if (PaintBarsOverFrame())
                    RedrawBorderBesideBars();
            }
        }
        return;
    case WM_NCHITTEST: WMNCHitTest(Message); return;
    case WM_NCMOUSEMOVE: WMNCMouseMove(Message); return;
    case WM_NCMOUSELEAVE: PassOnOverBars(Message); return;
    case WM_PRINT: PrintWithBars(Message); return;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (IsBarHit(TWMNCHitMessage{Message}.HitTest()))
            WMNCLButtonDown(Message);
        else if (Message.Msg != WM_NCLBUTTONDOWN || !PressOnSizeGrip(Message))
            PassOn(Message);
        return;
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP:
        if (IsBarHit(TWMNCHitMessage{Message}.HitTest()))
            Message.Result = 0;
        else
            PassOn(Message);
        return;
    case WM_MOUSEMOVE: WMMouseMove(Message); return;
    case WM_LBUTTONUP: WMLButtonUp(Message); return;
    case WM_CAPTURECHANGED:
        // A press whose capture went elsewhere (a message box, another program) gets no
        // button-up: it ends here, or its repeat would run on and mouse moves stay taken.
        // Given back while the button is held, the press stays ended, though the system's own
        // bar, tracking in a loop of its own, goes on: the window cannot tell a capture given
        // back from one kept, and it has had the press's SB_ENDSCROLL.
        if (ScrollTracking.MouseWnd == WndHandle && reinterpret_cast<HWND>(Message.LParam) != WndHandle) {
            if (ScrollTracking.PressedPart != sbpNone)
                NoteReleaseOwed();
            if (!EndPress())
                return;
        }
        PassOn(Message);
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A press of the window's own: a release owed to an ended bar press went elsewhere.
        ForgetOwedRelease();
        break;
    case WM_TIMER: {
        // A repeated request may free the subclass.
        const TLifeFlag::TWatch Alive = LifeWatch();
        WMTimer(Message);
        if (Alive() && !PaintLocked && !ThumbTracking)
            UpdateScrollInfo(true);
        return;
    }
    case WM_STYLECHANGED:
        if (StyleChangeLocked) {
            Message.Result = 0;
            return;
        }
        if (const TWMStyleChanged Change{Message}; Change.StyleType() == GWL_EXSTYLE)
            LeftScrollBar = (Change.StyleStruct()->styleNew & WS_EX_LEFTSCROLLBAR) != 0;
        PassOn(Message);
        return;
    case WM_SYSCOMMAND:
        // The system's own tracking of a bar it does not show stays out: a press where a
        // skinned bar has no part (no room for a thumb) goes on to the previous procedure,
        // whose system command would start it. The horizontal bar's command is held back
        // as the vertical bar's is.
        if (const uint32_t Command = TWMSysCommand{Message}.CmdType();
            Command != (SC_VSCROLL | HTVSCROLL) && Command != (SC_HSCROLL | HTHSCROLL))
            PassOn(Message);
        return;
    case CM_UIACTIVATE:
        PassOn(Message);
        if (WindowSize.X != 0)
            SetWindowPos(WndHandle, nullptr, 0, 0, WindowSize.X, WindowSize.Y,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOCOPYBITS | SWP_NOOWNERZORDER |
                             SWP_NOSENDCHANGING);
        return;
    default: break;
    }
    // The window's handling may run its owner's code, which may free the subclass.
    const TLifeFlag::TWatch Alive = LifeWatch();
    PassOn(Message);
    if (!Alive())
        return;
    // A scroll request (the program's own, a keyboard handler's, the first of a press) has
    // scrolled the window as a wheel notch does: the bars show where to. The requests of a
    // repeat or a drag are sent with the paint lock raised and painted after.
    const bool Scrolls = Message.Msg == WM_MOUSEWHEEL || Message.Msg == CM_MOUSEWHEEL || Message.Msg == WM_VSCROLL ||
                         Message.Msg == WM_HSCROLL;
    if (Scrolls && !PaintLocked)
        UpdateScrollInfo(true);
    else if (Message.Msg == CM_FOCUSCHANGED)
        UpdateScrollInfo(true);
}

namespace {
// A window without caption or sizing frame, whose line border and edges the system's print leaves out.
bool HasPlainFrame(DWORD Style, DWORD ExStyle)
{
    return !(Style & (WS_DLGFRAME | WS_THICKFRAME)) && !(ExStyle & WS_EX_DLGMODALFRAME);
}
}  // namespace

// The system draws the bars of a window laid out right to left, or with its vertical bar on
// the left, a column into the border beside them, where the skinned bars do not reach: the
// border is drawn again over it, as the frame paint drew it. A skinned form draws its own.
void TskScrollWnd::RedrawBorderBesideBars()
{
    const bool Mirrored = IsMirroredWindow(WndHandle);
    if (!Mirrored && !VertBarOnTheLeft(WndHandle))
        return;
    TMessage Skinned{SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0, 0};
    PassOn(Skinned);
    if (Skinned.Result)
        return;
    RECT W{};
    GetWindowRect(WndHandle, &W);
    HDC DC = GetWindowDC(WndHandle);
    if (!DC)
        return;
    const auto Style = static_cast<DWORD>(GetWindowLongPtrA(WndHandle, GWL_STYLE));
    const auto ExStyle = static_cast<DWORD>(GetWindowLongPtrA(WndHandle, GWL_EXSTYLE));
    if (HasPlainFrame(Style, ExStyle))
        DrawLaidOutAsWindow(WndHandle, DC, W.right - W.left, W.bottom - W.top, [&](HDC Laid) {
            DrawPlainFrame(Laid, RECT{0, 0, W.right - W.left, W.bottom - W.top}, Style, ExStyle);
        });
    ReleaseDC(WndHandle, DC);
}

// The window's own print: its frame laid out as the window's own DC lays it, the skinned
// bars over it and its client where the screen shows them. A window whose own procedure is
// skinned (a skinned form) prints its frame and bars itself.
void TskScrollWnd::PrintWithBars(TMessage& Message)
{
    const TWMPrint Print{Message};
    TMessage Skinned{SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0, 0};
    if (Print.DC() && Print.Has(PRF_NONCLIENT))
        PassOn(Skinned);
    if (!Print.DC() || !Print.Has(PRF_NONCLIENT) || Skinned.Result) {
        PassOn(Message);
        return;
    }
    if (Print.Has(PRF_CHECKVISIBLE) && !IsWindowVisible(WndHandle))
        return;
    RECT W{};
    GetWindowRect(WndHandle, &W);
    TMessage OwnFrame{PrintsOwnFrameMessage(), 0, 0, 0};
    PassOn(OwnFrame);
    // The window's own print runs its owner's paint handler, which may free the owner and
    // so this subclass: the print ends with it.
    const HWND Wnd = WndHandle;
    const TLifeFlag::TWatch Alive = LifeWatch();
    DrawLaidOutAsWindow(Wnd, Print.DC(), W.right - W.left, W.bottom - W.top, [&](HDC Laid) {
        TMessage Frame{WM_PRINT, reinterpret_cast<WPARAM>(Laid), PRF_NONCLIENT, 0};
        PassOn(Frame);
        // The system's print of such a window's frame draws no border or edge of it.
        const auto Style = static_cast<DWORD>(GetWindowLongPtrA(Wnd, GWL_STYLE));
        const auto ExStyle = static_cast<DWORD>(GetWindowLongPtrA(Wnd, GWL_EXSTYLE));
        if (!OwnFrame.Result && HasPlainFrame(Style, ExStyle))
            DrawPlainFrame(Laid, RECT{0, 0, W.right - W.left, W.bottom - W.top}, Style, ExStyle);
    });
    if (!Alive() || !PrintScrollBars(WndHandle, Print.DC()))
        return;
    // The client is printed whatever the flags say: callers ask with PRF_CLIENT, and a
    // print without it has always shown the client.
    DrawClientInPlace(WndHandle, Print.DC(), [&](HDC DC) {
        TMessage Client = Message;
        Client.WParam = reinterpret_cast<WPARAM>(DC);
        Client.LParam &= ~static_cast<LPARAM>(PRF_NONCLIENT);
        PassOn(Client);
        Message.Result = Client.Result;
    });
}

void TskScrollWnd::WMNCCalcSize(TMessage& Message)
{
    RECT* First = TWMNCCalcSize{Message}.ClientRect();
    const RECT Before = *First;
    const HWND Wnd = WndHandle;
    const LONG_PTR Style = GetWindowLongPtrA(Wnd, GWL_STYLE);
    // The control's answers to its style's change and to the measure may lay out and paint
    // its parts (a list view's header), which may run the form's OnPaint and free the form's
    // skin, and this subclass with it: the window keeps its bars' style, and a measure still
    // owed goes to the procedure the window has then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    const auto MeasureUnskinned = [&] {
        *First = Before;
        if (IsWindow(Wnd))
            Message.Result = CallWindowProcA(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Wnd, GWLP_WNDPROC)), Wnd,
                                             Message.Msg, Message.WParam, Message.LParam);
    };
    if ((Style & (WS_VSCROLL | WS_HSCROLL)) != 0) {
        // The previous procedure must not reserve the system's bars as well.
        StyleChangeLocked = true;
        SetWindowLongPtrA(Wnd, GWL_STYLE, Style & ~static_cast<LONG_PTR>(WS_VSCROLL | WS_HSCROLL));
        if (Alive())
            PassOn(Message);
        SetWindowLongPtrA(Wnd, GWL_STYLE, Style);
        if (!Alive()) {
            MeasureUnskinned();
            return;
        }
        StyleChangeLocked = false;
    } else {
        PassOn(Message);
        if (!Alive()) {
            MeasureUnskinned();
            return;
        }
    }
    const RECT Client = *First;
    LeftEdge = Client.left - Before.left;
    RightEdge = Before.right - Client.right;
    TopEdge = Client.top - Before.top;
    BottomEdge = Before.bottom - Client.bottom;
    if (HorzBar) {
        HorzBar->Flags = (Style & WS_HSCROLL) != 0 ? 8 : 0;
        const int Thickness = GetScrollBarMetric(HorzBar.get(), 1, false);
        HorzBar->Visible = HorzBar->Flags == 8 && Thickness <= Client.bottom - Client.top;
        if (HorzBar->Visible)
            First->bottom -= Thickness;
    }
    if (VertBar) {
        VertBar->Flags = (Style & WS_VSCROLL) != 0 ? 8 : 0;
        const int Thickness = GetScrollBarMetric(VertBar.get(), 1, false);
        VertBar->Visible = VertBar->Flags == 8 && Thickness <= Client.right - Client.left;
        if (VertBar->Visible && LeftScrollBar)
            First->left += Thickness;
        else if (VertBar->Visible)
            First->right -= Thickness;
    }
}

void TskScrollWnd::WMNCHitTest(TMessage& Message)
{
    const TPoint P = TWMNCHitTest{Message}.Pos();
    for (TskScrollBar* Bar : {HorzBar.get(), VertBar.get()}) {
        if (!Bar || !Bar->Visible)
            continue;
        TRect R;
        GetBarRect(Bar->BarKind, WndHandle, R);
        if (Contains(R, P)) {
            Message.Result = IsScrollBarActive(Bar) ? (Bar->BarKind == SB_HORZ ? HTHSCROLL : HTVSCROLL) : HTNOWHERE;
            return;
        }
    }
    if (HorzBar && VertBar && HorzBar->Visible && VertBar->Visible) {
        const TRect Box = CornerBox(WndHandle);
        if (Contains(Box, P) && IsSizeGripPos(WndHandle)) {
            // The corner as the screen shows it, as the system answers for a mirrored
            // form's own frame: its bottom left on the screen is HTBOTTOMLEFT.
            Message.Result = VertBarOnTheLeft(WndHandle) ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
            return;
        }
    }
    PassOn(Message);
}

// The corner box of a child window answers as the size grip of the form whose corner the
// window fills; a press on it passed on would make the system size this window from its
// corner, out of its place in the form. The form is sized instead, as a press on its own
// corner sizes it; one that cannot be sized now is left as it is. A window of its own (also
// an owned popup) sizes itself, as the system does it.
bool TskScrollWnd::PressOnSizeGrip(TMessage& Message)
{
    const TWMNCHitMessage Press{Message};
    const HWND Parent = GetParent(WndHandle);
    if ((Press.HitTest() != HTBOTTOMRIGHT && Press.HitTest() != HTBOTTOMLEFT) || !Parent ||
        (GetWindowLongPtrA(WndHandle, GWL_STYLE) & WS_CHILD) == 0 || !HorzBar || !VertBar || !HorzBar->Visible ||
        !VertBar->Visible || !Contains(CornerBox(WndHandle), Press.Pos()) || !IsSizeGripPos(WndHandle))
        return false;
    if ((GetWindowLongPtrA(Parent, GWL_STYLE) & WS_THICKFRAME) != 0 && !IsZoomed(Parent) && !IsIconic(Parent))
        SendMessageA(Parent, WM_NCLBUTTONDOWN, Message.WParam, Message.LParam);
    Message.Result = 0;
    return true;
}

void TskScrollWnd::WMNCMouseMove(TMessage& Message)
{
    TskScrollTracking& T = ScrollTracking;
    T.MouseWnd = WndHandle;
    const TWMNCHitMessage Move{Message};
    T.Pointer = Move.Pos();
    const int Kind = Move.HitTest() == HTHSCROLL ? SB_HORZ : Move.HitTest() == HTVSCROLL ? SB_VERT : -1;
    // One move may carry the pointer from one window's bar straight onto another window's
    // bar of the same kind: the hover is this window's only when the window is the same too,
    // or the other window's hot part would show here until the next move.
    if (Kind >= 0 && (T.HoverBar != Kind || T.HoverWnd != WndHandle) && Bar(Kind)) {
        HWND Left = T.HoverBar >= 0 && T.HoverWnd != WndHandle ? T.HoverWnd : nullptr;
        T.LastHoverPart = sbpNone;
        T.HoverPart = sbpNone;
        GetBarRect(Kind, WndHandle, T.HoverRect);
        T.HoverBar = Kind;
        T.HoverWnd = WndHandle;
        T.HoverTimerId = SetTimer(WndHandle, sbHoverTimer, 20, nullptr);
        if (Left && IsWindow(Left)) {
            // The window left behind ends its hover, and shows its bars plain. Their paint may
            // run a form's OnPaint (see BarGone), which may free this window's control too.
            KillTimer(Left, sbHoverTimer);
            const TLifeFlag::TWatch Alive = LifeWatch();
            if (auto* Other = dynamic_cast<TskScrollWnd*>(GetWndSubclass(Left)); Other && !Other->Detached)
                Other->PaintScrollBars(Left, nullptr);
            if (!Alive() || Detached)
                return;
        }
    }
    // Over a bar the bars are drawn once the message has been passed on, the entering
    // bar's hover state with them.
    if (Kind >= 0)
        PassOnOverBars(Message);
    else
        PassOn(Message);
}

void TskScrollWnd::PassOnOverBars(TMessage& Message)
{
    // The system keeps a hot look for the bars it reserved: it draws their hot part as the
    // pointer moves over them and their plain look when it leaves the frame, straight into
    // the window, where the skinned bars stand.
    PassOn(Message);
    const bool BarShown = (HorzBar && HorzBar->Visible) || (VertBar && VertBar->Visible);
    if (!Detached && BarShown && IsWindowVisible(WndHandle) && !PaintLocked)
        PaintScrollBars(WndHandle, nullptr);
}

void TskScrollWnd::WMNCLButtonDown(TMessage& Message)
{
    TskScrollTracking& T = ScrollTracking;
    T.MouseWnd = WndHandle;
    ForgetOwedRelease();
    const TWMNCHitMessage Press{Message};
    T.Pointer = Press.Pos();
    const bool Horizontal = Press.HitTest() == HTHSCROLL;
    T.ScrollMsg = Horizontal ? WM_HSCROLL : WM_VSCROLL;
    T.PressedBar = Horizontal ? SB_HORZ : SB_VERT;
    TskScrollBar* Pressed = Bar(T.PressedBar);
    if (!Pressed) {
        PassOn(Message);
        return;
    }
    Pressed->ScrollInfo.fMask = SIF_ALL;
    GetScrollInfo(WndHandle, Pressed->BarKind, &Pressed->ScrollInfo);
    TRect R;
    GetBarRect(T.PressedBar, WndHandle, R);
    T.PressedPart = GetPartAt(Pressed, R, T.Pointer.X, T.Pointer.Y);
    PartShownForPress = T.PressedPart;
    switch (T.PressedPart) {
    case sbpLineUp:
    case sbpLineDown:
    case sbpPageUp:
    case sbpPageDown:
        if (IsScrollBarActive(Pressed)) {
            T.RepeatPart = T.PressedPart;
            if (!RepaintBar(T.PressedBar, T.RepeatPart))
                return;
            // The press holds the mouse before its first request, not after it: the window's
            // handling of the request may run a loop of its own, in which the button is let go
            // or another window takes the capture. That release or capture change then ends
            // the press there, and no repeat starts for a press already over (held only from
            // here, the press went on repeating with no button down until the next click).
            SetCapture(WndHandle);
            // Sent without the paint lock: the window's frame paint while it scrolls draws
            // the skinned frame round it.
            const TLifeFlag::TWatch Alive = LifeWatch();
            SendScrollMessage(WndHandle, T.ScrollMsg, T.PressedPart, 0);
            if (!Alive() || !PressGoesOn())
                return;
            if (T.MouseWnd != WndHandle || T.PressedPart == sbpNone) {
                Message.Result = 0;
                return;
            }
            T.RepeatPart = T.PressedPart;
            // The request has scrolled the window: the bar held down shows where to, or it
            // would show the old position until the first repeat.
            if (!RepaintBar(T.PressedBar, T.RepeatPart))
                return;
            T.RepeatTimerId = SetTimer(WndHandle, sbRepeatDelayTimer, 300, nullptr);
        }
        break;
    case sbpThumb:
        if (!IsScrollBarActive(Pressed)) {
            T.PressedPart = sbpNone;
            break;
        }
        T.DragBarRect = InsideMargins(Pressed, R);
        CalcThumb(Pressed, T.DragBarRect, T.DragThumbSize, T.DragThumbPos);
        ThumbTracking = true;
        T.DragShown = false;
        Pressed->ScrollInfo.nTrackPos = Pressed->ScrollInfo.nPos;
        T.DragGrabOffset = (Horizontal ? T.Pointer.X : T.Pointer.Y) - T.DragThumbPos;
        T.LastTrackPos = Pressed->ScrollInfo.nPos;
        T.DragStartPos = Pressed->ScrollInfo.nPos;
        break;
    default: PassOn(Message); return;
    }
    if (T.PressedPart != sbpNone && GetCapture() != WndHandle)
        SetCapture(WndHandle);
    Message.Result = 0;
}

void TskScrollWnd::WMMouseMove(TMessage& Message)
{
    // The pointer of this very message, not GetMessagePos: a move sent to the window (a
    // drag step performed by code, or one handed on by another window) is no posted message,
    // and GetMessagePos would give an earlier point. A captured pointer reports client
    // coordinates; the bars work on the screen.
    const TPoint Client = TWMMouse{Message}.Pos();
    POINT P{Client.X, Client.Y};
    if (ThumbTracking) {
        ClientToScreen(WndHandle, &P);
        TrackThumb(Point(P.x, P.y));
        Message.Result = 0;
        return;
    }
    if (ScrollTracking.PressedPart == sbpNone) {
        PassOn(Message);
        return;
    }
    ClientToScreen(WndHandle, &P);
    ScrollTracking.Pointer = Point(P.x, P.y);
    TrackPressedPart();
    Message.Result = 0;
}

bool TskScrollWnd::TrackPressedPart()
{
    TskScrollTracking& T = ScrollTracking;
    TskScrollBar* Pressed = Bar(T.PressedBar);
    if (!Pressed)
        return true;
    TRect R;
    GetBarRect(T.PressedBar, WndHandle, R);
    const int Part = GetPartAt(Pressed, R, T.Pointer.X, T.Pointer.Y);
    T.RepeatPart = Part == T.PressedPart ? T.PressedPart : sbpNone;
    if (Part == PartShownForPress)
        return true;
    PartShownForPress = Part;
    return RepaintBar(T.PressedBar, T.RepeatPart);
}

void TskScrollWnd::TrackThumb(TPoint Pointer)
{
    TskScrollTracking& T = ScrollTracking;
    TskScrollBar* Dragged = Bar(T.PressedBar);
    if (!Dragged)
        return;
    const bool Horizontal = IsHorizontal(Dragged);
    const int A = GetScrollBarMetric(Dragged, 0, false);
    const int Low = (Horizontal ? T.DragBarRect.Left : T.DragBarRect.Top) + A;
    const int High = (Horizontal ? T.DragBarRect.Right : T.DragBarRect.Bottom) - A;
    // Slid far off the bar, the thumb goes back to where the drag began (and the window with
    // it), as the system's own bar's thumb does: a drag let go there changes nothing.
    const bool Near = NearDraggedBar(T.DragBarRect, Horizontal, Pointer);
    const int Start =
        Near ? std::max(Low, std::min((Horizontal ? Pointer.X : Pointer.Y) - T.DragGrabOffset, High - T.DragThumbSize))
             : T.DragThumbPos;
    const HWND Wnd = WndHandle;
    HDC DC = UnmirroredWindowDC(Wnd);
    const TRect R = ScreenToWindow(Wnd, T.DragBarRect);
    const int Origin = Horizontal ? T.DragBarRect.Left - R.Left : T.DragBarRect.Top - R.Top;
    const bool Kept = PaintDraggedBar(Dragged, Wnd, DC, R, Start - Origin, T.DragThumbSize);
    ReleaseDC(Wnd, DC);
    if (!Kept)
        return;
    T.DragShown = true;
    T.DragShownStart = Start;
    const int Pos =
        Near ? ThumbDragPosition(Dragged->ScrollInfo, Start - Low, High - Low, T.DragThumbSize) : T.DragStartPos;
    if (Pos != T.LastTrackPos) {
        Dragged->ScrollInfo.nTrackPos = Pos;
        if (!SendLocked(T.ScrollMsg, SB_THUMBTRACK, Pos))
            return;
    }
    T.LastTrackPos = Pos;
    PressGoesOn();
}

bool TskScrollWnd::PressGoesOn()
{
    // The window's own state: one whose form is not shown yet may still be pressed by code.
    if ((GetWindowLongPtrA(WndHandle, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE)
        return true;
    // Disabling the window lets its capture go and so ends the press already; a hidden one
    // keeps the capture, and its press would repeat unseen while the button is held.
    if (GetCapture() == WndHandle)
        ReleaseCapture();
    else if (ScrollTracking.MouseWnd == WndHandle)
        (void)EndPress();
    return false;
}

void TskScrollWnd::WMLButtonUp(TMessage& Message)
{
    TskScrollTracking& T = ScrollTracking;
    if (T.PressedPart == sbpNone) {
        // The mouse given back after the bar's press ended: its release is the bar's.
        if (TakeOwedRelease(KeepsCaptureAtRelease()))
            Message.Result = 0;
        else
            PassOn(Message);
        return;
    }
    // The capture's change ends the press at once, and its requests may free the subclass.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!KeepsCaptureAtRelease())
        ReleaseCapture();
    if (!Alive() || !EndPress())
        return;
    // The release that ends a press of a bar is kept from the window. The window never saw the
    // press (the bar's, not passed on): given the release alone, a toolkit control tells its
    // program of a mouse-up no press began, and a system list may take it for a click. The
    // system's own bar keeps that release from the window as well.
    Message.Result = 0;
}

bool TskScrollWnd::EndPress()
{
    TskScrollTracking& T = ScrollTracking;
    if (T.PressedPart == sbpNone)
        return true;
    if (T.PressedPart == sbpThumb) {
        if (ThumbTracking) {
            if (!SendLocked(T.ScrollMsg, SB_THUMBPOSITION, T.LastTrackPos))
                return false;
            ThumbTracking = false;
            T.DragShown = false;
        }
        if (!SendLocked(T.ScrollMsg, SB_ENDSCROLL, T.LastTrackPos))
            return false;
    } else {
        KillTimer(WndHandle, sbRepeatDelayTimer);
        KillTimer(WndHandle, sbRepeatTimer);
        if (!SendLocked(T.ScrollMsg, SB_ENDSCROLL, 0))
            return false;
    }
    const int Released = T.PressedBar;
    T.PressedPart = sbpNone;
    T.RepeatPart = sbpNone;
    T.RepeatTimerId = 0;
    T.ScrollMsg = 0;
    T.PressedBar = -1;
    return RepaintBar(Released, sbpNone);
}

void TskScrollWnd::WMTimer(TMessage& Message)
{
    const uintptr_t Id = TWMTimer{Message}.TimerID();
    if (!IsOwnTimer(Id)) {
        PassOn(Message);
        return;
    }
    TskScrollTracking& T = ScrollTracking;
    if (T.HoverTimerId == 0 && T.RepeatTimerId == 0)
        PassOn(Message);
    if (Id == sbHoverTimer) {
        HoverTick();
    } else if (Id == sbRepeatDelayTimer) {
        // Only a press sets this timer, and every end of it (the release, the capture taken
        // by another window, the subclass taken off, the window destroyed) kills the timer
        // before it clears RepeatTimerId: a tick always finds its press held, and is not asked
        // whether one is. A tick sent by hand with no press starts a repeat that its first
        // tick stops, RepeatTimerId left set (the three ids then no longer passed on while
        // idle); no press of the pointer, however it ends, gives such a tick.
        KillTimer(WndHandle, sbRepeatDelayTimer);
        T.RepeatTimerId = SetTimer(WndHandle, sbRepeatTimer, 55, nullptr);
    } else if (T.PressedPart == sbpNone) {
        KillTimer(WndHandle, sbRepeatTimer);
    } else if (PressGoesOn() && TrackPressedPart() && T.RepeatPart != sbpNone) {
        // Asked before the request, not after: a loop the request runs may bring the next
        // tick while it is still handled.
        (void)SendLocked(T.ScrollMsg, T.RepeatPart, 0);
    }
}

void TskScrollWnd::HoverTick()
{
    TskScrollTracking& T = ScrollTracking;
    if (ThumbTracking)
        return;
    POINT Cursor{};
    GetCursorPos(&Cursor);
    const TPoint P = Point(Cursor.x, Cursor.y);
    if (!Contains(T.HoverRect, P)) {
        KillTimer(WndHandle, sbHoverTimer);
        T.HoverTimerId = 0;
        T.HoverWnd = nullptr;
        T.HoverBar = -1;
        T.LastHoverPart = sbpNone;
        T.HoverPart = sbpNone;
        PaintScrollBars(WndHandle, nullptr);
        return;
    }
    T.HoverPart = GetPartAt(Bar(T.HoverBar), T.HoverRect, P.X, P.Y);
    if (T.HoverPart != T.LastHoverPart && !RepaintBar(T.HoverBar, sbpNone))
        return;
    T.LastHoverPart = T.HoverPart;
}

// ---------------------------------------------------------------------------------------
// Upkeep

TskScrollBar* GetWndScrollBar(HWND Handle, int Kind)
{
    auto* Subclass = dynamic_cast<TskScrollWnd*>(GetWndSubclass(Handle));
    return Subclass ? Subclass->Bar(Kind) : nullptr;
}

bool SetMinThumbSize(HWND Handle, int Which, uint16_t Size)
{
    // The answer tells whether the window is subclassed; a subclass of another kind has no
    // bars to set.
    if (!GetWndSubclass(Handle))
        return false;
    if (TskScrollBar* Horz = Which == 0 || Which == 3 ? GetWndScrollBar(Handle, SB_HORZ) : nullptr)
        Horz->MinThumbSize = Size;
    if (TskScrollBar* Vert = Which == 1 || Which == 3 ? GetWndScrollBar(Handle, SB_VERT) : nullptr)
        Vert->MinThumbSize = Size;
    return true;
}

void RemoveWndSubclass(HWND Handle, bool FreeObject, bool FrameChanged, TskScrollWnd*& Subclass)
{
    // Taken off also without an owner control: a raw scroll subclass (a combo box's list)
    // left in the window's chain would be called after it is freed.
    TskMainWnd* Base = Subclass;
    UninstallWndSubclass(Handle, FreeObject, FrameChanged, Base);
    if (!Base)
        Subclass = nullptr;
}

void UpdateScrollWnd(TkCommonData* Data, TskScrollWnd*& ScrollWnd)
{
    auto* Control = Data ? dynamic_cast<TWinControl*>(Data->OwnerControl) : nullptr;
    if (!Control || HasState(Control, csLoading) || IsDestroying(Control) || HasState(Control, csDesigning))
        return;
    if (Data->Skinned() && Control->HandleAllocated()) {
        UninitializeFlatSB(Control->Handle());
        if (ScrollWnd && ScrollWnd->Detached)
            FreeAndNil(ScrollWnd);
        if (!ScrollWnd)
            ScrollWnd = New<TskScrollWnd>(Control->Handle(), true, "", Data->GetSkinManager(), Data);
        return;
    }
    FreeAndNil(ScrollWnd);
    if (Control->HandleAllocated())
        InitializeFlatSB(Control->Handle());
}
