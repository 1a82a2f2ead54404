#include "Components/skins/bars/kScrollBar.h"

#include <algorithm>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/tools/kSpeedButton.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/Timer.h"
#include "platform/core/LifeFlag.h"
#include "platform/ui/Forms.h"

bool ScrollBarRecreating = false;

namespace {
using TBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;
using namespace scrollmodel;

// Places of the scroll sections among the manager's common indexes.
enum TScrollSection : int {
    ssBtnTop,
    ssBtnBottom,
    ssBtnLeft,
    ssBtnRight,
    ssSliderV,
    ssSliderH,
    ssBar1H,
    ssBar1V,
    ssBar2H,
    ssBar2V,
};
const char* const ScrollSectionNames[] = {"SCROLLBTNTOP",  "SCROLLBTNBOTTOM", "SCROLLBTNLEFT", "SCROLLBTNRIGHT",
                                          "SCROLLSLIDERV", "SCROLLSLIDERH",   "SCROLLBAR1H",   "SCROLLBAR1V",
                                          "SCROLLBAR2H",   "SCROLLBAR2V"};

// Whether P is on the thumb, found as a press finds it: the buttons first. The thumb of a bar
// too short for it is not shown, and its place runs under a button; there the pointer is on
// the button, which lights and, released, stays lit, not the hidden thumb.
bool OnThumb(const TkScrollShape& S, const TkScrollInfo& I, int CurPos, TPoint P)
{
    return PartAt(S, I, CurPos, P) == spSlider;
}

// The scroll code of a key of the platform's scroll bar; SB_ENDSCROLL for any other key.
uint16_t KeyScrollCode(uint16_t Key)
{
    switch (Key) {
    case VK_UP:
    case VK_LEFT: return SB_LINEUP;
    case VK_DOWN:
    case VK_RIGHT: return SB_LINEDOWN;
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
    default: return SB_ENDSCROLL;
    }
}

// The size of GLYPHMASK's cell of a scroll section; (0, 0) without one.
TPoint GlyphCell(TkSkinManager* Manager, int GlyphIndex)
{
    return Manager->IsValidImgIndex(GlyphIndex) ? Manager->GetMaskCellSize(GlyphIndex) : TPoint{0, 0};
}

// Drawn also where its centred place starts before the bar's edge (a glyph larger than a
// short bar's button): clipped there, it still marks the button, which left out would show
// no arrow at all.
void DrawScrollGlyph(TBitmap* Target, TkSkinManager* Manager, int GlyphIndex, const TRect& Part, int State,
                     TPoint Shift)
{
    const TPoint Cell = GlyphCell(Manager, GlyphIndex);
    if (Cell.X <= 0 || Cell.Y <= 0)
        return;
    TPoint At = CentredGlyph(Part, Cell.X, Cell.Y);
    At.X += Shift.X;
    At.Y += Shift.Y;
    PaintGlyphMask(Target, At, State, 1, Manager->Images()[size_t(GlyphIndex)], MakeCacheInfo(Target, 0, 0));
}
}

TkScrollBar::TkScrollBar(TComponent* AOwner) : TScrollBar(AOwner), FSkin(this, {.Kind = ckScrollBar, .CacheBmp = true})
{
    FScrollInfo.Max = FScrollInfo.Min - 1;
}

TkScrollBar::~TkScrollBar()
{
    StopTimer();
    GiveHintsBack();
}

void TkScrollBar::SkinLoaded()
{
    if (ThemesInUse() && !IsSkinActive())
        ExcludeControlStyle(csParentBackground);
    if (FRecreatePending) {
        FRecreatePending = false;
        RecreateKeepingPosition(true);
    }
}

void TkScrollBar::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
    SkinLoaded();
}

// The copy of the scroll information serves the skinned window alone, and the toolkit hands
// that window its range and position as it is made (at design time too, and when a skin
// comes later), so nothing fills it here.
void TkScrollBar::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
    SkinLoaded();
}

// The bar is skinned while its manager holds its track section, whatever its own state says.
void TkScrollBar::PaintTo(HDC DC, int X, int Y)
{
    if (HandleAllocated() && IsSkinActive())
        FSkin.PrintTo(DC, X, Y);
    else
        inherited::PaintTo(DC, X, Y);
}

void TkScrollBar::SetDisabledKind(TkDisabledKind Value)
{
    if (FDisabledKind == Value)
        return;
    FDisabledKind = Value;
    SkinData()->Invalidate();
}

// A skin without the bar's track section leaves the platform's bar in place.
bool TkScrollBar::IsSkinActive() const
{
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    if (!Manager || !Manager->SkinData()->Active)
        return false;
    const TScrollSection Track = Kind() == sbVertical ? ssBar1V : ssBar1H;
    return Manager->IsValidSkinIndex(Manager->CommonIndexes().ScrollParts[size_t(Track)].Section);
}

TkScrollShape TkScrollBar::Shape() const
{
    const bool Vertical = Kind() == sbVertical;
    return TkScrollShape{.Width = Width(),
                         .Height = Height(),
                         .Vertical = Vertical,
                         .Arrow = GetSystemMetrics(Vertical ? SM_CYVSCROLL : SM_CXHSCROLL),
                         .Enabled = Enabled()};
}

void TkScrollBar::CreateParams(TCreateParams& Params)
{
    if (ScrollBarRecreating) {
        // A plain window of the control's own class: the skin paints it and the control
        // answers the scroll-information messages itself.
        Params = TCreateParams{};
        TWinControl::CreateParams(Params);
        return;
    }
    inherited::CreateParams(Params);
    if (IsSkinActive())
        FRecreatePending = true;
}

void TkScrollBar::RecreateKeepingPosition(bool ForSkin)
{
    if (!HandleAllocated() || !CancelPress())
        return;
    ScrollBarRecreating = ForSkin;
    // Setting Position, to the same value too, hands the whole scroll information to the new
    // window: no other value need stand in Position's place meanwhile.
    const int Kept = Position();
    try {
        RecreateWnd();
        HandleNeeded();
    } catch (...) {
        ScrollBarRecreating = false;
        throw;
    }
    SetPosition(Kept);
    ScrollBarRecreating = false;
}

bool TkScrollBar::HandleOwnSkinCommand(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    const TSMSkinCmd Cmd{Message};
    const bool Own = Cmd.Names(Data->GetSkinManager());
    switch (Cmd.Command()) {
    case SMC_SETNEWSKIN:
        if (!Own)
            return false;
        CommonWndProc(Message, Data);
        return true;
    case SMC_REMOVESKIN:
        if (!Own)
            return false;
        CommonWndProc(Message, Data);
        if (!ScrollBarRecreating)
            RecreateKeepingPosition(false);
        return true;
    case SMC_REFRESH:
        if (!Own)
            return false;
        CommonWndProc(Message, Data);
        Data->BGChanged = true;
        if (!ScrollBarRecreating)
            RecreateKeepingPosition(IsSkinActive());
        return true;
    case SMC_PARENTPAINTED:
        Data->SetUpdating(false);
        Repaint();
        return true;
    case SMC_ISSKINNED: Message.Result = 1; return true;
    case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); return true;
    }
    return false;
}

void TkScrollBar::StoreGiven(uint32_t Mask, const TkScrollInfo& In, bool Redraw)
{
    if (StoreScrollInfo(FScrollInfo, Mask, In))
        FNeedsRepaint = Redraw;
    if (FScrollCode != SB_THUMBTRACK)
        FCurPos = FScrollInfo.Pos;
}

void TkScrollBar::SetScrollInfoMessage(TMessage& Message)
{
    const TSBMScrollInfo Set{Message};
    if (const SCROLLINFO* Given = Set.ScrollInfo())
        StoreGiven(Given->fMask,
                   TkScrollInfo{.Min = Given->nMin, .Max = Given->nMax, .Page = int(Given->nPage), .Pos = Given->nPos},
                   Set.Redraw());
    RepaintIfNeeded();
    Message.Result = FScrollInfo.Pos;
}

// Another program may move the bar, or set its range, by the messages older than
// SBM_SETSCROLLINFO: the skin's window is no scroll bar of the system, so they reach the copy
// here, or the bar would show its old thumb and answer with its old values. Each answers the
// position before it, SBM_SETRANGE only when the position moved.
void TkScrollBar::SetPosOrRangeMessage(TMessage& Message)
{
    const int Before = FScrollInfo.Pos;
    if (Message.Msg == SBM_SETPOS)
        StoreGiven(SIF_POS, TkScrollInfo{.Pos = int(Message.WParam)}, Message.LParam != 0);
    else
        StoreGiven(SIF_RANGE, TkScrollInfo{.Min = int(Message.WParam), .Max = int(Message.LParam)},
                   Message.Msg == SBM_SETRANGEREDRAW);
    RepaintIfNeeded();
    Message.Result = Message.Msg == SBM_SETPOS || FScrollInfo.Pos != Before ? Before : 0;
}

void TkScrollBar::GetRangeMessage(TMessage& Message)
{
    if (auto* Min = reinterpret_cast<int*>(Message.WParam))
        *Min = FScrollInfo.Min;
    if (auto* Max = reinterpret_cast<int*>(Message.LParam))
        *Max = FScrollInfo.Max;
    Message.Result = 0;
}

void TkScrollBar::GetScrollInfoMessage(TMessage& Message)
{
    SCROLLINFO* Info = TSBMScrollInfo{Message}.ScrollInfo();
    Message.Result = 0;
    if (!Info)
        return;
    if (Info->fMask & SIF_PAGE)
        Info->nPage = UINT(FScrollInfo.Page);
    if (Info->fMask & SIF_POS)
        Info->nPos = FScrollInfo.Pos;
    if ((Info->fMask & SIF_TRACKPOS) && Info->cbSize == sizeof(SCROLLINFO))
        Info->nTrackPos = FScrollInfo.TrackPos;
    if (Info->fMask & SIF_RANGE) {
        Info->nMin = FScrollInfo.Min;
        Info->nMax = FScrollInfo.Max;
    }
    Message.Result = 1;
}

bool TkScrollBar::SetCurPos(int64_t Value)
{
    FCurPos = ClampPos(FScrollInfo, Value);
    if (FScrollCode == SB_THUMBTRACK) {
        if (FScrollInfo.TrackPos == FCurPos && !FForceTrackSend)
            return true;
        FForceTrackSend = false;
        FScrollInfo.TrackPos = FCurPos;
    } else {
        FScrollInfo.Pos = FCurPos;
    }
    WPARAM Code = FScrollCode;
    if (FScrollCode == SB_THUMBPOSITION || FScrollCode == SB_THUMBTRACK)
        Code |= WPARAM(FCurPos & 0xFFFF) << 16;
    const UINT Msg = Kind() == sbVertical ? WM_VSCROLL : WM_HSCROLL;
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (HandleAllocated())
        SendMessageA(Handle(), Msg, Code, reinterpret_cast<LPARAM>(Handle()));
    if (!Alive())
        return false;
    FNeedsRepaint = true;
    RepaintIfNeeded();
    // As from the linked control's own bar (no bar window named): a message naming this bar
    // would be reflected back to it and the linked control would never scroll.
    if (FSendToLinked && FLinkedControl && FLinkedControl->HandleAllocated() && HandleAllocated())
        SendMessageA(FLinkedControl->Handle(), Msg, Code, 0);
    return Alive();
}

bool TkScrollBar::Step(int Delta)
{
    return SetCurPos(int64_t{FCurPos} + Delta);
}

void TkScrollBar::SetPart(TkScrollPart Part, int State)
{
    if (FStates.Set(Part, State))
        FNeedsRepaint = true;
}

void TkScrollBar::RepaintIfNeeded()
{
    FPaintLocked = false;
    if (FNeedsRepaint && HandleAllocated())
        PaintSkinned(nullptr);
}

int TkScrollBar::ActiveState() const
{
    return SkinData()->ControlIsActive() ? 1 : 0;
}

int64_t TkScrollBar::PosUnderCursor()
{
    return PosFromPoint(Shape(), FScrollInfo, ScreenToClient(GetCursorPosition()));
}

void TkScrollBar::GiveHintsBack()
{
    if (!FHoldsHints)
        return;
    FHoldsHints = false;
    ReleaseHints();
}

// A tick may stop its own timer: a timer's handler may free it.
void TkScrollBar::StopTimer()
{
    FRepeatTimer.reset();
}

void TkScrollBar::StartTimer(uint32_t Interval, void (TkScrollBar::*Tick)(TObject*))
{
    StopTimer();
    FRepeatTimer.reset(New<TTimer>(nullptr));
    FRepeatTimer->SetInterval(Interval);
    FRepeatTimer->OnTimer = [this, Tick](TObject* Sender) { (this->*Tick)(Sender); };
}

void TkScrollBar::LineTimerTick(TObject*)
{
    // Off its arrow the press waits: it steps on when the pointer comes back.
    if (FHeldPart != spNone && FStates[FHeldPart] != 2)
        return;
    if (FStates[spBtn1] != 2 && FStates[spBtn2] != 2) {
        StopTimer();
        return;
    }
    if (!Step(FStates[spBtn1] == 2 ? -1 : 1))
        return;
    if (FRepeatTimer && FRepeatTimer->Interval() > 50)
        FRepeatTimer->SetInterval(50);
}

void TkScrollBar::PageTimerTick(TObject*)
{
    if (FHeldPart != spNone && FStates[FHeldPart] != 2)
        return;
    const TkScrollPart Pressed = FStates[spBar1] == 2 ? spBar1 : FStates[spBar2] == 2 ? spBar2 : spNone;
    const int Delta = PageRepeatStep(Pressed, FScrollInfo, PosUnderCursor(), FCurPos);
    if (Delta == 0) {
        StopTimer();
        return;
    }
    if (!Step(Delta))
        return;
    if (FRepeatTimer && FRepeatTimer->Interval() > 50)
        FRepeatTimer->SetInterval(50);
}

void TkScrollBar::DragTimerTick(TObject*)
{
    if (!FRepeatTimer || !ControlIsReady(this) || SkinData()->MouseAbove)
        return;
    if (SetCurPos(PosUnderCursor() - FDragOffset) && HandleAllocated())
        SetCapture(Handle());
}

// While an arrow or the track is held, the pointer on it shows it pressed and lets it step,
// and off it shows it released and pauses the steps, as on the platform's bar.
void TkScrollBar::HeldPartFollows(TPoint P)
{
    if (FHeldPart == spNone || GetCapture() != Handle())
        return;
    const bool On = PartAt(Shape(), FScrollInfo, FCurPos, P) == FHeldPart;
    if (On == (FStates[FHeldPart] == 2))
        return;
    const bool Arrow = FHeldPart == spBtn1 || FHeldPart == spBtn2;
    SetPart(FHeldPart, On ? 2 : Arrow ? 0 : ActiveState());
    RepaintIfNeeded();
}

void TkScrollBar::MouseDownSkinned(TMessage& Message)
{
    if (!Enabled()) {
        inherited::WndProc(Message);
        return;
    }
    if (!ControlIsReady(this))
        return;
    HoldHints();
    FHoldsHints = true;
    FDragOffset = 0;
    // The focus's coming runs the caller's OnEnter, which may free the bar; its destructor
    // gives the hints back.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (CanFocus())
        SetFocus();
    if (!Alive())
        return;
    // OnEnter may have disabled or hidden the bar, or a parent: the press ends before its first
    // step.
    if (!ShownAndEnabled()) {
        GiveHintsBack();
        return;
    }
    const TkScrollShape S = Shape();
    const TPoint P = TWMMouse{Message}.Pos();
    const TkScrollPart Part = PartAt(S, FScrollInfo, FCurPos, P);
    // The bar's copy steps by a line of 1 or a page. The toolkit, hearing the scroll code,
    // then moves Position by its SmallChange or LargeChange and hands that back, as it does
    // for the platform's bar; with SendToLinked the bar's own step is the only one.
    switch (Part) {
    case spBtn1:
    case spBtn2:
        if (FStates[Part] != 2) {
            FScrollCode = Part == spBtn1 ? SB_LINEUP : SB_LINEDOWN;
            SetPart(Part, 2);
            FHeldPart = Part;
            FPaintLocked = true;
            if (!Step(StepOf(Part, FScrollInfo)) || !PressGoesOn())
                return;
            StartTimer(500, &TkScrollBar::LineTimerTick);
        }
        break;
    case spSlider:
        FScrollCode = SB_THUMBTRACK;
        if (FStates[spSlider] != 2) {
            FDragOffset = PosFromPoint(S, FScrollInfo, P) - FCurPos;
            SetPart(spSlider, 2);
            FForceTrackSend = true;
            if (!Step(0) || !PressGoesOn())
                return;
            StartTimer(50, &TkScrollBar::DragTimerTick);
        }
        break;
    default: {
        const TkScrollPart Other = Part == spBar1 ? spBar2 : spBar1;
        FScrollCode = Part == spBar1 ? SB_PAGEUP : SB_PAGEDOWN;
        if (FStates[Part] != 2) {
            SetPart(Part, 2);
            FHeldPart = Part;
            SetPart(Other, ActiveState());
            FPaintLocked = true;
            if (!Step(StepOf(Part, FScrollInfo)) || !PressGoesOn())
                return;
            StartTimer(500, &TkScrollBar::PageTimerTick);
        }
        break;
    }
    }
    // Every press holds the mouse, as the platform's scroll bar does, so that its release
    // comes here wherever it happens.
    SetCapture(Handle());
    RepaintIfNeeded();
    inherited::WndProc(Message);
}

void TkScrollBar::MouseUpSkinned(TMessage& Message)
{
    if (!Enabled()) {
        inherited::WndProc(Message);
        return;
    }
    if (!ControlIsReady(this))
        return;
    const TPoint P = TWMMouse{Message}.Pos();
    // The thumb follows the mouse only at the drag's ticks, and the moves of a held mouse
    // bring no hit test: a thumb let go before the next tick would stay where the last one
    // left it, behind the mouse. So it goes to the release point first, as one more tick.
    if (FStates[spSlider] == 2 && FScrollCode == SB_THUMBTRACK &&
        !SetCurPos(PosFromPoint(Shape(), FScrollInfo, P) - FDragOffset))
        return;
    if (!ReleasePress(P))
        return;
    // OnMouseUp may free the bar.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (Alive())
        EndScroll();
}

// What a release at P does before the toolkit hears it: the timer stops, the parts take
// their released states and the mouse is let go.
bool TkScrollBar::ReleasePress(TPoint P)
{
    // Letting the mouse go tells the bar it lost it: that is no cancelled press. The guard
    // puts the flag back only while the bar lives.
    const TRestoreWhileAlive Releasing(FReleasing, true, LifeWatch());
    StopTimer();
    FHeldPart = spNone;
    const TkScrollShape S = Shape();
    const bool OnSlider = OnThumb(S, FScrollInfo, FCurPos, P);
    if (OnSlider || FStates[spSlider] == 2) {
        FScrollCode = SB_THUMBPOSITION;
        SetPart(spBar1, ActiveState());
        SetPart(spBar2, FStates[spBar1]);
        if (FStates[spSlider] == 2) {
            FPaintLocked = true;
            if (!Step(0))
                return false;
            SetPart(spSlider, OnSlider ? 1 : 0);
        }
    } else if (PtInRect(Btn1Rect(S), P) && FStates[spBtn1] == 2) {
        SetPart(spBtn1, 1);
    } else if (PtInRect(Btn2Rect(S), P) && FStates[spBtn2] == 2) {
        SetPart(spBtn2, 1);
    } else if (FStates[spBar1] == 2) {
        SetPart(spBar1, ActiveState());
    } else if (FStates[spBar2] == 2) {
        SetPart(spBar2, ActiveState());
    }
    // A pressed button released outside itself goes back to normal.
    for (TkScrollPart Button : {spBtn1, spBtn2})
        if (FStates[Button] == 2)
            SetPart(Button, 0);
    RepaintIfNeeded();
    if (HandleAllocated() && GetCapture() == Handle())
        ReleaseCapture();
    return true;
}

// A bar freed by the last step gave the hints back in its destructor.
bool TkScrollBar::EndScroll()
{
    FScrollCode = SB_ENDSCROLL;
    if (!Step(0))
        return false;
    GiveHintsBack();
    return true;
}

// A press whose release will never come (the mouse taken by another window, a cancelled
// mode, the bar disabled, hidden or made anew) ends as a release away from the bar: otherwise
// its part would stay pressed, its timer step on to the end of the range and the hints
// stay off. A bar being freed only stops its timer and gives the hints back (destructor).
bool TkScrollBar::CancelPress()
{
    if (FReleasing || IsDestroying(this))
        return true;
    if (FScrollCode == SB_ENDSCROLL) {
        GiveHintsBack();
        return true;
    }
    return ReleasePress(TPoint{-1, -1}) && EndScroll();
}

// The press's first step runs the program's OnScroll, which may disable the bar (at the end
// of its range, say) or end the press: it then holds neither the mouse nor a timer, else the
// disabled bar would take the form's next click and its timer step on.
bool TkScrollBar::PressGoesOn()
{
    if (FScrollCode == SB_ENDSCROLL)
        return false;
    if (Enabled())
        return true;
    CancelPress();
    return false;
}

void TkScrollBar::HitTestSkinned(TMessage& Message)
{
    if (!ControlIsReady(this))
        return;
    if (Enabled() && !HasState(this, csDesigning)) {
        const TkScrollShape S = Shape();
        const TPoint P = ScreenToClient(TWMNCHitTest{Message}.Pos());
        if (OnThumb(S, FScrollInfo, FCurPos, P) || FStates[spSlider] == 2) {
            if (FStates[spSlider] == 2) {
                // The held thumb follows the pointer wherever it goes, far off the bar too, as
                // this bar's thumb always has; the system's bar puts its thumb back there.
                const int64_t Pos = PosFromPoint(S, FScrollInfo, P) - FDragOffset;
                if (Pos != FCurPos) {
                    FPaintLocked = true;
                    if (!SetCurPos(Pos))
                        return;
                }
            } else {
                SetPart(spSlider, 1);
            }
        } else if (PtInRect(Btn1Rect(S), P) || PtInRect(Btn2Rect(S), P)) {
            // A held button under the pointer stays pressed: the program's idle step asks
            // which window the resting pointer is over, and each of those hit tests would
            // otherwise show the button released and stop its repeat.
            const TkScrollPart Button = PtInRect(Btn1Rect(S), P) ? spBtn1 : spBtn2;
            if (FStates[Button] != 2)
                SetPart(Button, 1);
        } else {
            for (TkScrollPart Part : {spSlider, spBtn1, spBtn2})
                SetPart(Part, 0);
        }
        RepaintIfNeeded();
    }
    inherited::WndProc(Message);
}

TRect TkScrollBar::SkinButtonRect(int PartIndex, TkScrollPart Part) const
{
    const TkScrollShape S = Shape();
    TRect R = Part == spBtn1 ? Btn1Rect(S) : Btn2Rect(S);
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    const auto& Indexes = Manager->CommonIndexes().ScrollParts[size_t(PartIndex)];
    if (!Manager->IsValidSkinIndex(Indexes.Section) ||
        !Manager->Sections()[size_t(Indexes.Section)].ReservedBoolean || !Manager->IsValidImgIndex(Indexes.Border))
        return R;
    const TPoint Cell = Manager->GetMaskCellSize(Indexes.Border);
    const int Length = std::max(S.Arrow, S.Vertical ? Cell.Y : Cell.X);
    const int L = scrollmodel::Length(S);
    if (S.Vertical)
        (Part == spBtn1 ? R.Bottom : R.Top) = Part == spBtn1 ? Length : L - Length;
    else
        (Part == spBtn1 ? R.Right : R.Left) = Part == spBtn1 ? Length : L - Length;
    return R;
}

bool TkScrollBar::BackgroundInfo(TskCacheInfo& CI) const
{
    if (!FLinkedControl)
        return SkinData()->GetParentCacheInfo(CI);
    const TLifeFlag::TWatch Alive = LifeWatch();
    TskBackgroundInfo Background;
    GetBgInfo(Background, FLinkedControl, false);
    if (!Alive())
        return false;
    CI = BgInfoToCacheInfo(Background);
    // The bar's place is given in its parent; a form's image starts at the form itself.
    if (!dynamic_cast<TCustomForm*>(FLinkedControl)) {
        CI.X -= FLinkedControl->Left();
        CI.Y -= FLinkedControl->Top();
    }
    return true;
}

bool TkScrollBar::PaintBars(TBitmap* Cache)
{
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    TskCacheInfo CI;
    if (!BackgroundInfo(CI))
        return false;
    const TkScrollShape S = Shape();
    const bool Vertical = S.Vertical;
    const int Enabled = S.Enabled ? 1 : 0;
    auto PaintBar = [&](TScrollSection Index, const TRect& R, int State) {
        const auto& Part = Manager->CommonIndexes().ScrollParts[size_t(Index)];
        if (R.Width() <= 0 || R.Height() <= 0)
            return;
        const int Painted = (State == 0 ? ActiveState() : State) * Enabled;
        PaintSkinItemEx(Part.Section, Part.Border, Part.Pattern, Part.HotPattern, ScrollSectionNames[Index], CI, true,
                        Painted, R, TPoint{Left() + R.Left, Top() + R.Top}, Cache, Manager);
    };
    PaintBar(Vertical ? ssBar1V : ssBar1H, Bar1Rect(S, FScrollInfo, FCurPos), FStates[spBar1]);
    PaintBar(Vertical ? ssBar2V : ssBar2H, Bar2Rect(S, FScrollInfo, FCurPos), FStates[spBar2]);
    return true;
}

void TkScrollBar::PaintButton(TBitmap* Target, int PartIndex, TkScrollPart Part, const TRect& Skin,
                              const TRect& Glyph)
{
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    const auto& Indexes = Manager->CommonIndexes().ScrollParts[size_t(PartIndex)];
    if (!Manager->IsValidSkinIndex(Indexes.Section))
        return;
    const TskCacheInfo CI = MakeCacheInfo(Target, 0, 0);
    PaintSkinItem(Indexes.Section, ScrollSectionNames[PartIndex], CI, true, FStates[Part], Skin,
                  TPoint{Skin.Left, Skin.Top}, Target, Manager, Indexes.Pattern, Indexes.HotPattern);
    DrawScrollGlyph(Target, Manager, Indexes.Glyph, Glyph, FStates[Part], TPoint{0, 0});
}

void TkScrollBar::PaintSlider(TBitmap* Target)
{
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    const TkScrollShape S = Shape();
    const int Index = S.Vertical ? ssSliderV : ssSliderH;
    const auto& Indexes = Manager->CommonIndexes().ScrollParts[size_t(Index)];
    const TRect B1 = Btn1Rect(S);
    const TRect B2 = Btn2Rect(S);
    const int Space = S.Vertical ? B2.Top - B1.Bottom : B2.Left - B1.Right;
    if (Space < SliderLength(S, FScrollInfo) || !Manager->IsValidSkinIndex(Indexes.Section))
        return;
    const TRect R = SliderRect(S, FScrollInfo, FCurPos);
    TBitmapPtr Work(CreateBmp24(R.Width(), R.Height()));
    BitBlt(Work->Canvas()->Handle(), 0, 0, R.Width(), R.Height(), SkinData()->CacheBmp->Canvas()->Handle(), R.Left,
           R.Top, SRCCOPY);
    PaintSkinItem(Indexes.Section, ScrollSectionNames[Index], MakeCacheInfo(SkinData()->CacheBmp.get(), R.Left, R.Top),
                  true, FStates[spSlider], Rect(0, 0, R.Width(), R.Height()), TPoint{R.Left, R.Top}, Work.get(), Manager,
                  Indexes.Pattern, Indexes.HotPattern);
    BitBlt(Target->Canvas()->Handle(), R.Left, R.Top, R.Width(), R.Height(), Work->Canvas()->Handle(), 0, 0, SRCCOPY);
    const TPoint Shift = FStates[spSlider] == 2 ? TPoint{1, 1} : TPoint{0, 0};
    DrawScrollGlyph(Target, Manager, Indexes.Glyph, R, FStates[spSlider], Shift);
}

// Over the linked control's ready image the disabled look is taken at the bar's place in
// it; over its colour, that colour is blended in. Without one, the parent's background. The
// image is placed as for the tracks: a linked form's starts at the form itself, so the bar's
// place in it is its own Left and Top, not those less the form's place on the screen.
bool TkScrollBar::PaintDisabled(TBitmap* Target)
{
    TskCacheInfo CI;
    if (!BackgroundInfo(CI))
        return false;
    if (!FLinkedControl || (CI.Ready && CI.Bmp)) {
        PaintDisabledLook(Target, FDisabledKind, FLinkedControl ? FLinkedControl : Parent(), CI, TPoint{Left(), Top()});
        return true;
    }
    PaintBlendedRoundRect(Target, Rect(0, 0, Target->Width(), Target->Height()), 60, CI.FillColor, 0, 0);
    return true;
}

void TkScrollBar::PaintSkinned(HDC DC)
{
    TkCommonData* Data = SkinData();
    // Ended on the saved window also when the bar went while its background was asked.
    const HWND Wnd = Handle();
    PAINTSTRUCT PS;
    BeginPaint(Wnd, &PS);
    HDC Target = DC ? DC : GetWindowDC(Wnd);
    const int Saved = SaveDC(Target);
    TBitmapPtr Disabled;
    auto Finish = [&] {
        RestoreDC(Target, Saved);
        if (!DC)
            ReleaseDC(Wnd, Target);
        EndPaint(Wnd, &PS);
    };
    try {
        if (FPaintLocked || !ControlIsReady(this) || SkinChangeInProgress || IsDestroying(this) ||
            HasState(this, csLoading) || Data->IsUpdating()) {
            Finish();
            return;
        }
        FNeedsRepaint = false;
        Data->InitCacheBmp();
        TBitmap* Cache = Data->CacheBmp.get();
        TkSkinManager* Manager = Data->GetSkinManager();
        const TkScrollShape S = Shape();
        const auto& Bar1 = Manager->CommonIndexes().ScrollParts[size_t(S.Vertical ? ssBar1V : ssBar1H)];
        if (!Manager->IsValidSkinIndex(Bar1.Section)) {
            Finish();
            return;
        }
        if (!PaintBars(Cache)) {
            Finish();
            return;
        }
        TBitmap* Out = Cache;
        if (!S.Enabled) {
            Disabled.reset(CreateBmpLike(Cache));
            BitBlt(Disabled->Canvas()->Handle(), 0, 0, Cache->Width(), Cache->Height(), Cache->Canvas()->Handle(), 0, 0,
                   SRCCOPY);
            Out = Disabled.get();
        }
        const bool Vertical = S.Vertical;
        PaintButton(Out, Vertical ? ssBtnTop : ssBtnLeft, spBtn1, SkinButtonRect(Vertical ? ssBtnTop : ssBtnLeft, spBtn1),
                    Btn1Rect(S));
        PaintButton(Out, Vertical ? ssBtnBottom : ssBtnRight, spBtn2,
                    SkinButtonRect(Vertical ? ssBtnBottom : ssBtnRight, spBtn2), Btn2Rect(S));
        // A disabled bar of an enabled linked control shows no thumb.
        if (S.Enabled || !FLinkedControl || !FLinkedControl->Enabled())
            PaintSlider(Out);
        if (!S.Enabled && !PaintDisabled(Out)) {
            Finish();
            return;
        }
        // The screen shows the bar through its own DC, mirrored when it is laid out right to left.
        DrawLaidOutAsWindow(Handle(), Target, Out->Width(), Out->Height(), [Out](HDC Laid) {
            BitBlt(Laid, 0, 0, Out->Width(), Out->Height(), Out->Canvas()->Handle(), 0, 0, SRCCOPY);
        });
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
}

// The platform's scroll bar answers the keys in its own window procedure; the skin's
// window is a plain one, so the bar answers them here, after the toolkit's key events, as
// that procedure would: the arrows are the bar's (not the form's, which would move the
// focus), and each key sends its scroll code once.
void TkScrollBar::DefaultHandler(TMessage& Message)
{
    if (IsSkinActive() && !ScrollBarRecreating) {
        switch (Message.Msg) {
        case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
        case WM_KEYDOWN: KeyDownSkinned(TWMKey{Message}.CharCode()); return;
        }
    }
    inherited::DefaultHandler(Message);
}

void TkScrollBar::KeyDownSkinned(uint16_t Key)
{
    const uint16_t Code = KeyScrollCode(Key);
    // A key does nothing while a press of the mouse scrolls.
    if (Code == SB_ENDSCROLL || FScrollCode != SB_ENDSCROLL)
        return;
    FScrollCode = Code;
    bool Alive = true;
    switch (Code) {
    case SB_LINEUP: Alive = Step(StepOf(spBtn1, FScrollInfo)); break;
    case SB_LINEDOWN: Alive = Step(StepOf(spBtn2, FScrollInfo)); break;
    case SB_PAGEUP: Alive = Step(StepOf(spBar1, FScrollInfo)); break;
    case SB_PAGEDOWN: Alive = Step(StepOf(spBar2, FScrollInfo)); break;
    case SB_TOP: Alive = SetCurPos(FScrollInfo.Min); break;
    case SB_BOTTOM: Alive = SetCurPos(MaxPos(FScrollInfo)); break;
    }
    if (Alive)
        FScrollCode = SB_ENDSCROLL;
}

void TkScrollBar::Dispatch(TMessage& Message)
{
    // The linked control takes the scroll messages in the bar's place, the reflected ones
    // and those sent to the bar's own window.
    const bool Reflected = Message.Msg == CN_HSCROLL || Message.Msg == CN_VSCROLL;
    const bool Own = (Message.Msg == WM_HSCROLL || Message.Msg == WM_VSCROLL) && HandleAllocated() &&
                     Message.LParam == reinterpret_cast<LPARAM>(Handle());
    if ((Reflected || Own) && FSendToLinked && FLinkedControl)
        return;
    inherited::Dispatch(Message);
}

void TkScrollBar::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FLinkedControl)
        FLinkedControl = nullptr;
}

void TkScrollBar::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && !IsDestroying(this) && HandleOwnSkinCommand(Message))
        return;
    // A window made while the skin was on is made again as the skin's own at its first paint.
    // A skin gone meanwhile (switched off before the bar painted) leaves the platform's bar:
    // the skin's plain window would answer no press with no skin to step it.
    if ((Message.Msg == WM_PAINT || Message.Msg == WM_NCHITTEST) && FRecreatePending && !FormAnimationRunning) {
        FRecreatePending = false;
        if (IsSkinActive()) {
            RecreateKeepingPosition(true);
            // The message was the old window's, which is gone: the new one gets its own.
            return;
        }
    }
    // The bar's own manager decides, as for every other skinned step of the bar.
    if (Message.Msg == WM_PRINT && IsSkinActive()) {
        SendMessageA(Handle(), WM_PAINT, Message.WParam, Message.LParam);
        Perform(WM_NCPAINT, Message.WParam, Message.LParam);
        return;
    }
    // Its client alone is printed as it is painted; the skin's plain window prints nothing.
    if (Message.Msg == WM_PRINTCLIENT && IsSkinActive()) {
        SendMessageA(Handle(), WM_PAINT, Message.WParam, Message.LParam);
        return;
    }
    // A hidden bar keeps the mouse and its timer (the system lets go only for a disabled one):
    // its press ends as a cancelled one.
    if ((Message.Msg == WM_CANCELMODE ||
         (Message.Msg == WM_CAPTURECHANGED && TWMCaptureChanged{Message}.NewCapture() != Handle()) ||
         (Message.Msg == CM_VISIBLECHANGED && !Visible())) &&
        !CancelPress())
        return;
    CommonWndProc(Message, SkinData());
    // Also while the window is made anew for the skin: the toolkit hands it the range, page
    // and position then, and the bar's copy must hold them.
    if (IsSkinActive()) {
        switch (Message.Msg) {
        case SBM_SETSCROLLINFO: SetScrollInfoMessage(Message); return;
        case SBM_GETSCROLLINFO: GetScrollInfoMessage(Message); return;
        case SBM_SETPOS:
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: SetPosOrRangeMessage(Message); return;
        case SBM_GETPOS: Message.Result = FScrollInfo.Pos; return;
        case SBM_GETRANGE: GetRangeMessage(Message); return;
        }
    }
    if (IsSkinActive() && !ScrollBarRecreating) {
        switch (Message.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: MouseDownSkinned(Message); return;
        case WM_LBUTTONUP: MouseUpSkinned(Message); return;
        case WM_MOUSEMOVE: HeldPartFollows(TWMMouse{Message}.Pos()); break;
        case WM_NCHITTEST: HitTestSkinned(Message); return;
        case CM_MOUSEENTER:
            // The toolkit's idle step tells of the pointer's coming only after a press made as
            // the pointer arrived: lighting the tracks then would take the pressed part's
            // state, and with it the repeat its timer looks for.
            if (FScrollCode == SB_ENDSCROLL) {
                SetPart(spBar1, 1);
                SetPart(spBar2, 1);
                RepaintIfNeeded();
            }
            return;
        case CM_MOUSELEAVE:
            // The tracks a press leaves "active" go normal here, not as the focus goes: the
            // toolkit's idle step sees the pointer enter before any press on the bar, so a leave
            // follows.
            SetPart(spBtn1, 0);
            SetPart(spBtn2, 0);
            if (FStates[spSlider] != 2)
                for (TkScrollPart Part : {spSlider, spBar1, spBar2})
                    SetPart(Part, 0);
            RepaintIfNeeded();
            break;
        case CM_ENABLEDCHANGED:
            // A disabled bar hears no more of the pointer: its lit parts go out, as on a bar
            // disabled before the pointer came to rest on it.
            if (!Enabled())
                for (TkScrollPart Part : {spBtn1, spBtn2, spSlider, spBar1, spBar2})
                    SetPart(Part, 0);
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            // The tracks show whether the bar is the active control: painted anew. (Through
            // the next paint: a window still waiting to be made anew for the skin does so
            // there, and one painted now would lose that paint.) The focus's coming runs the
            // caller's OnEnter, which may free the bar.
            const TLifeFlag::TWatch Alive = LifeWatch();
            inherited::WndProc(Message);
            if (Alive())
                InvalidateRect(Handle(), nullptr, FALSE);
            return;
        }
        case WM_ERASEBKGND:
            if (FPaintLocked || FormAnimationRunning) {
                Message.Result = 1;
                return;
            }
            break;
        case WM_PAINT:
            if (FPaintLocked || (!ControlState().Contains(csCreating) && !IsDestroying(this))) {
                SkinData()->Updating = SkinData()->IsUpdating();
                PaintSkinned(TWMPaint{Message}.DC());
                return;
            }
            break;
        }
    }
    inherited::WndProc(Message);
}
