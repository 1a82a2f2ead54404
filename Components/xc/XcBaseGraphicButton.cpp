/*
 * A graphic push button keeps a visual state (up, hot, pressed, down, the two disabled states,
 * menu shown) and repaints as mouse, accelerator and control messages change it. Mouse handlers
 * work out a new state and pass it to SetButtonState, which decides whether to paint and makes the
 * hot timer follow. MouseUp then clicks, running a linked action or OnClick. Buttons that share a
 * nonzero group index latch in turn by broadcasting CM_BUTTONPRESSED through their parent. A
 * drop-down menu pops up beside the button and EndDropDown settles the state afterwards; many
 * handlers watch the button's life because events may free it.
 */
#include "Components/xc/XcBaseGraphicButton.h"

#include "Components/xc/XcButtonLayout.h"
#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcClass.h"
#include "Components/xc/XcCustomImageList.h"
#include "Components/xc/XcFXCaption.h"
#include "Components/xc/XcGlyph.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include "platform/core/CounterGuard.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"

namespace {

// Glyph style value that HasHotLook reports and that forces a repaint on changes between hot and
// up.
constexpr uint8_t GreyGlyphStyle = 1;

// Covers the plain and the latched disabled state; the mouse handlers use it to keep a disabled
// look unchanged.
bool IsDisabledState(uint8_t State)
{
    return State == gbDisabled || State == gbDisabledDown;
}

// Either direction counts: with A = gbHot and B = gbUp, both gbHot to gbUp and gbUp to gbHot give
// true.
bool IsChangeBetween(uint8_t From, uint8_t To, uint8_t A, uint8_t B)
{
    return (From == A && To == B) || (From == B && To == A);
}

}  // namespace

// The layout, caption effects and glyph are created here and kept for the button's life; setters
// copy into them. The action client creates a TControlActionLink on demand and sends action
// changes to ActionChange.
TXcBaseGraphicButton::TXcBaseGraphicButton(TComponent* AOwner)
    : TXcBaseControl(AOwner),
      FButtonLayout(New<TXcButtonLayout>()),
      FFontFX(New<TXcFxCaption>()),
      FButtonGlyph(New<TXcGlyph>()),
      FActionClient(
          this, [this] { return new TControlActionLink(this); },
          [this](TObject* Sender, bool CheckDefaults) { ActionChange(Sender, CheckDefaults); })
{
    // Layout and glyph changes go to SubObjectChanged, but caption effects go through FontChanged
    // so a rotation the canvas cannot draw is caught.
    FButtonLayout->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
    FFontFX->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
    FButtonGlyph->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
    // The button clicks itself from its mouse-up: the platform's click events stay off.
    SetControlStyle(ControlStyle() + TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks} -
                    TControlStyle{csSetCaption, csClickEvents});
    // Keeps the current position and gives a default size of 25 by 25.
    SetBounds(Left(), Top(), 25, 25);
}

TXcBaseGraphicButton::~TXcBaseGraphicButton()
{
    // Timers go first, parked ones included, then the sub-objects' handlers are detached because
    // their lambdas capture this.
    for (auto& Timer : FTimers)
        Timer.reset();
    FStoppedTimers.clear();
    FButtonLayout->OnChange = nullptr;
    FFontFX->OnChange = nullptr;
    FButtonGlyph->OnChange = nullptr;
}

void TXcBaseGraphicButton::Loaded()
{
    TXcBaseControl::Loaded();
    // The combo flag is computed again once all streamed properties are in.
    UpdateComboActive();
}

void TXcBaseGraphicButton::UpdateComboActive()
{
    // Only a menu together with DropDownCombo splits a press into a menu strip and a button area
    // in MouseDown.
    FComboActive = FDropDownMenu && FDropDownCombo;
}

void TXcBaseGraphicButton::SetButtonState(uint8_t NewState, bool Force)
{
    // A button of an MDI form keeps its look while another program is active.
    if (auto* Form = dynamic_cast<TCustomForm*>(Owner());
        Form && (Form->FormStyle() == fsMDIChild || Form->FormStyle() == fsMDIForm) && !Application->Active()) {
        // While another program is active, only AfterClickCheck's recheck to gbHot (FRechecking
        // set) gets through, and it is lowered to gbUp.
        if (!(FRechecking && NewState == gbHot))
            return;
        NewState = gbUp;
    }
    // Force redraws an unchanged state; DoMouseEnter and DoMouseExit use it for a latched button
    // with a hot-checked look.
    if (NewState == FState && !Force)
        return;
    bool NeedsPaint = true;
    const bool FewGlyphs = NumGlyphs() < 3;
    // A change between hot and up is not painted when nothing would differ: fewer than three
    // glyphs, no hot face, no grey style and no enter colour. For example, two glyphs, plain style
    // and no enter colour make gbUp to gbHot paint nothing.
    if (FButtonGlyph->Style() != GreyGlyphStyle && !HasHotFace() && FewGlyphs && !(FHotTrack && FEnterColorChange) &&
        IsChangeBetween(FState, NewState, gbHot, gbUp))
        NeedsPaint = false;
    // With fewer than three glyphs a change between hot and down is not painted either.
    if (FewGlyphs && IsChangeBetween(FState, NewState, gbHot, gbDown))
        NeedsPaint = false;
    // FPrevState is where hot returns to. Entering hot from anything but down records gbUp, so
    // gbPressed to gbHot stores gbUp. gbDown to gbHot stores gbDown, so a latched button leaving
    // hot shows down again. Any other change stores the old state.
    FPrevState = NewState == gbHot && FState != gbDown ? gbUp : FState;
    FState = NewState;
    // Opaque buttons, and see-through ones that need the parent's background, paint at once; other
    // see-through buttons only invalidate.
    if (NeedsPaint && Visible()) {
        if (!FSeeThrough || NeedsParentBackground())
            Repaint();
        else
            Invalidate();
    }
    HotTimerFollowsState();
}

// Every change of the state ends here, also those made without SetButtonState (disabling,
// latching): the hot timer, a slot of the shared pool with UseGlobalTimer, lives exactly
// while the button is hot.
void TXcBaseGraphicButton::HotTimerFollowsState()
{
    if (FState != gbHot)
        FreeTimer(HotTimerSlot);
    else if (FHotTrack && !FPressed)
        CreateTimer(HotTimerSlot, 100, [this] { HotTimerCheck(); });
}

void TXcBaseGraphicButton::SetPressed(bool Value)
{
    // Only a grouped button latches: with FGroupIndex 0, Value true still gives Latch false.
    const bool Latch = FGroupIndex != 0 && Value;
    // Nothing changes when the latch would stay the same. A latched button also stays latched here
    // while AllowAllUp is off; then only a group neighbour's broadcast releases it.
    if (Latch == FPressed || (FPressed && !FAllowAllUp))
        return;
    FPressed = Latch;
    // A disabled button latched or released keeps its disabled look.
    FState = RestingState();
    HotTimerFollowsState();
    Invalidate();
    // Only latching is broadcast, so that a latched neighbour in the same group releases.
    if (Latch)
        NotifyGroup();
}

uint8_t TXcBaseGraphicButton::RestingState() const
{
    // For example, a disabled latched button rests at gbDisabledDown and an enabled unlatched one
    // at gbUp.
    if (Enabled())
        return FPressed ? gbDown : gbUp;
    return FPressed ? gbDisabledDown : gbDisabled;
}

void TXcBaseGraphicButton::SetGroupIndex(int Value)
{
    if (FGroupIndex == Value)
        return;
    FGroupIndex = Value;
    // The new group index is broadcast at once, so its members adopt this button's AllowAllUp and
    // release if this one is latched.
    NotifyGroup();
}

void TXcBaseGraphicButton::SetAllowAllUp(bool Value)
{
    if (FAllowAllUp == Value)
        return;
    FAllowAllUp = Value;
    NotifyGroup();
}

void TXcBaseGraphicButton::NotifyGroup()
{
    // Group 0 never broadcasts, and neither does a button without a parent.
    if (FGroupIndex == 0 || !Parent())
        return;
    // The group index goes in the message's first parameter and this button, as a TObject, in the
    // second; ButtonPressed reads them back.
    TMessage Message{CM_BUTTONPRESSED, static_cast<uintptr_t>(FGroupIndex),
                     reinterpret_cast<intptr_t>(static_cast<TObject*>(this)), 0};
    Parent()->Broadcast(Message);
}

void TXcBaseGraphicButton::ButtonPressed(TMessage& Message)
{
    const TCMButtonPressed Pressed{Message};
    // Broadcasts for another group, and those without a sender, are ignored.
    if (Pressed.GroupIndex() != static_cast<uintptr_t>(FGroupIndex) || !Pressed.Sender<TObject>())
        return;
    auto* Sender = dynamic_cast<TXcBaseGraphicButton*>(Pressed.Sender<TObject>());
    // Only other graphic buttons count; the broadcasting button skips its own message.
    if (!Sender || Sender == this)
        return;
    if (Sender->FPressed && FPressed) {
        FPressed = false;
        // A released button that is hot and has a hot look stays hot; otherwise it takes its
        // resting state.
        FState = FState == gbHot && HasHotLook() ? gbHot : RestingState();
        HotTimerFollowsState();
        Invalidate();
    }
    // Every member copies the sender's AllowAllUp, so one change reaches the whole group.
    FAllowAllUp = Sender->FAllowAllUp;
}

void TXcBaseGraphicButton::SetDropDownMenu(TPopupMenu* Value)
{
    if (FDropDownMenu == Value)
        return;
    SetReference(FDropDownMenu, Value);
    UpdateComboActive();
    // The menu reference affects the layout only in combo mode, so SubObjectChanged runs only
    // then.
    if (FDropDownCombo)
        SubObjectChanged(nullptr);
}

void TXcBaseGraphicButton::SetDropDownCombo(bool Value)
{
    if (FDropDownCombo == Value)
        return;
    FDropDownCombo = Value;
    if (!HasState(this, csLoading))
        SetWidth(Width() + (Value ? FDropDownComboWidth : -FDropDownComboWidth));
    UpdateComboActive();
    SubObjectChanged(nullptr);
}

void TXcBaseGraphicButton::SetDropDownComboWidth(int Value)
{
    if (FDropDownComboWidth == Value)
        return;
    if (!HasState(this, csLoading) && FDropDownCombo)
        SetWidth(Width() + Value - FDropDownComboWidth);
    FDropDownComboWidth = Value;
    UpdateComboActive();
    SubObjectChanged(nullptr);
}

void TXcBaseGraphicButton::SetDropDownIndent(int Value)
{
    if (FDropDownIndent == Value)
        return;
    FDropDownIndent = Value;
    SubObjectChanged(nullptr);
}

void TXcBaseGraphicButton::SetDropDownRight(bool Value)
{
    if (FDropDownRight == Value)
        return;
    FDropDownRight = Value;
    SubObjectChanged(nullptr);
}

void TXcBaseGraphicButton::SetEnterColor(TColor Value)
{
    if (FEnterColor == Value)
        return;
    FEnterColor = Value;
    SubObjectChanged(nullptr);
}

void TXcBaseGraphicButton::SetEnterColorChange(bool Value)
{
    if (FEnterColorChange == Value)
        return;
    FEnterColorChange = Value;
    SubObjectChanged(nullptr);
}

void TXcBaseGraphicButton::SetMultiLine(bool Value)
{
    if (FMultiLine == Value)
        return;
    FMultiLine = Value;
    SubObjectChanged(nullptr);
}

void TXcBaseGraphicButton::SetUseCaption(bool Value)
{
    if (FUseCaption == Value)
        return;
    FUseCaption = Value;
    SubObjectChanged(nullptr);
}

void TXcBaseGraphicButton::SetButtonLayout(TXcButtonLayout* Value)
{
    // The owned layout takes Value's settings through Assign; the pointer itself is not kept.
    // SetFontFX does the same for the caption effects.
    FButtonLayout->Assign(Value);
}

void TXcBaseGraphicButton::SetFontFX(TXcFxCaption* Value)
{
    FFontFX->Assign(Value);
}

TBitmap* TXcBaseGraphicButton::Glyph() const
{
    return FButtonGlyph->Glyph();
}

HPALETTE TXcBaseGraphicButton::GetPalette()
{
    // The palette comes from the glyph bitmap.
    return Glyph()->Palette();
}

void TXcBaseGraphicButton::SetGlyph(TBitmap* Value)
{
    // Outside loading an explicit glyph clears the image list first, so the glyph comes from Value
    // rather than from a list.
    if (!HasState(this, csLoading))
        SetImageList(nullptr);
    FButtonGlyph->SetGlyph(Value);
    Invalidate();
}

int TXcBaseGraphicButton::NumGlyphs() const
{
    return FButtonGlyph->NumGlyphs();
}

void TXcBaseGraphicButton::SetNumGlyphs(int Value)
{
    if (Value == FButtonGlyph->NumGlyphs())
        return;
    FButtonGlyph->SetNumGlyphs(Value);
    // Unlike most setters this one paints at once instead of invalidating.
    Repaint();
}

// R is both in and out: the layout runs in measure-only mode with the caption and the glyph
// bitmap's size, and R becomes the block they would fill.
void TXcBaseGraphicButton::MeasureContent(TRect& R)
{
    TBitmap* Bitmap = FButtonGlyph->Glyph();
    TRect GlyphRect{0, 0, Bitmap->Width(), Bitmap->Height()};
    TXcGlyphTextParts Parts;
    DrawGlyphTextLayout(Canvas(), GetCaptionText(), FFontFX.get(), R, Bitmap->Canvas(), GlyphRect, nullptr, clNone,
                        FButtonLayout.get(), FMultiLine, true, true, gtMeasureOnly, 0, Parts);
    R = Parts.Block;
}

void TXcBaseGraphicButton::CreateTimer(int Index, uint16_t Interval, std::function<void()> Handler)
{
    // Slots run from 0 up to RepeatTimerSlot; an index past that, or an already filled slot, is
    // ignored.
    if (Index > RepeatTimerSlot || FTimers[Index])
        return;
    // Timers parked by FreeTimer are destroyed only when no tick is running, so the first
    // CreateTimer outside a tick clears them.
    if (FTicking == 0)
        FStoppedTimers.clear();
    FTimers[Index].reset(New<TXcTimer>(
        Interval,
        [this, Handler = std::move(Handler)](TObject*) {
            // The tick may click, and the click's handler free the button: its count of
            // running ticks is then gone with it.
            const TRestoreWhileAlive Ticking(FTicking, FTicking + 1, LifeWatch());
            Handler();
        },
        true, FUseGlobalTimer));
}

void TXcBaseGraphicButton::FreeTimer(int Index)
{
    // The timer is disabled and parked rather than destroyed. Parked timers are cleared by a later
    // FreeTimer or CreateTimer outside a tick, or by the destructor.
    auto& Slot = FTimers[Index];
    if (!Slot)
        return;
    Slot->SetEnabled(false);
    // A tick handler may free its own timer (the hot check leaving the hot state): the
    // timer whose handler runs must outlive the call.
    FStoppedTimers.push_back(std::move(Slot));
    if (FTicking == 0)
        FStoppedTimers.clear();
}

bool TXcBaseGraphicButton::HasHotLook()
{
    return FButtonGlyph->Style() == GreyGlyphStyle;
}

bool TXcBaseGraphicButton::PointInButton(int X, int Y)
{
    // PointInButton tests the full bounds and Inside the client area; FUseHitTest picks which one
    // the mouse handlers use.
    return X >= 0 && X < Width() && Y >= 0 && Y < Height();
}

bool TXcBaseGraphicButton::Inside(int X, int Y)
{
    return X >= 0 && X < ClientWidth() && Y >= 0 && Y < ClientHeight();
}

void TXcBaseGraphicButton::RepeatClick()
{
    // Once the repeat timer exists, the first tick (after FRepeatingDelay) switches it to
    // FRepeatingInterval for the ticks that follow.
    if (TXcTimer* Timer = RepeatTimer())
        Timer->SetInterval(FRepeatingInterval);
    Click();
}

void TXcBaseGraphicButton::Click()
{
    // Here an action link never takes the click event over: the action runs in the
    // click's place, as for every control, else a button with an action would do nothing.
    if (FActionClient.Execute())
        return;
    // Without an action that runs, OnClick fires with the button as sender.
    Fire(OnClick, this);
}

void TXcBaseGraphicButton::EndPress()
{
    // A press whose release is lost (cancel mode, the mouse taken by another window) or
    // whose button went away (disabled, hidden) ends without a click: else the button
    // stayed pressed, its repetition clicked on and a later release over it clicked.
    if (!FMouseTracking)
        return;
    FMouseTracking = false;
    FreeTimer(RepeatTimerSlot);
    // A disabled look is left alone; otherwise a latched button shows down and any other shows up.
    if (!IsDisabledState(FState))
        SetButtonState(FPressed ? gbDown : gbUp);
}

void TXcBaseGraphicButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The press's event, the click of a repeating button and the drop-down menu may free
    // the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcBaseControl::MouseDown(Button, Shift, X, Y);
    // With hit testing, a press outside the bounds is dropped after the base handler has run.
    if (!Alive() || (FUseHitTest && !PointInButton(X, Y)))
        return;
    // N keeps the state from before the press, so DropDown can be followed by a return to it.
    uint8_t N = FState;
    if (!Enabled() || Button != mbLeft)
        return;
    if (FDropDownMenu) {
        // A press while the menu shows only brings the button back to hot.
        if (FState == gbMenuShown) {
            SetButtonState(gbHot);
            return;
        }
        // Without combo mode the whole button drops the menu; with it only the right strip does.
        // With ClientWidth 90 and a strip of 15, X from 75 to 89 drops down.
        if (!FComboActive || (Inside(X, Y) && X >= ClientWidth() - FDropDownComboWidth)) {
            DropDown();
            if (Alive() && Enabled())
                SetButtonState(N);
            return;
        }
    }
    FMouseTracking = true;
    // A latched grouped button that was down and is now hot goes down again for the press instead
    // of pressed.
    if (FPrevState == gbDown && FState == gbHot && FGroupIndex != 0) {
        N = gbDown;
    } else if (!FPressed) {
        N = gbPressed;
        // A repeating button clicks at once on the press and again from its timer, but only while
        // the state is still gbPressed, so dragging off pauses the repeats.
        if (FRepeatedClick) {
            RepeatClick();
            if (!Alive())
                return;
            CreateTimer(RepeatTimerSlot, FRepeatingDelay, [this] {
                if (FState == gbPressed)
                    RepeatClick();
            });
        }
    }
    SetButtonState(N);
}

void TXcBaseGraphicButton::MouseMove(TShiftState Shift, int X, int Y)
{
    // While the menu shows, moves neither reach the base handler nor change the state.
    if (FState == gbMenuShown)
        return;
    TXcBaseControl::MouseMove(Shift, X, Y);
    if (!Enabled())
        return;
    uint8_t N = FState;
    bool In;
    // With hit testing, hot tracking is done here from the bounds. Without it, DoMouseEnter and
    // DoMouseExit handle it.
    if (FUseHitTest) {
        In = PointInButton(X, Y);
        if (FHotTrack && In && (FGroupIndex == 0 || FState != gbDown))
            N = gbHot;
        else if (FState == gbHot)
            N = FPrevState;
    } else {
        In = Inside(X, Y);
    }
    // During a press, being inside decides the look. For example, with group 0 dragging out shows
    // gbUp and dragging back shows gbPressed; a latched grouped button stays down outside.
    if (FMouseTracking) {
        if (In)
            N = FPressed ? gbDown : gbPressed;
        else if (FGroupIndex == 0 || FState == gbPressed)
            N = gbUp;
    }
    SetButtonState(N);
    if (!In || FState == gbHot)
        return;
    // A move inside catches up on a missed enter; it is not a new one.
    if (!FMouseEntered) {
        FMouseEntered = true;
        const TLifeFlag::TWatch Alive = LifeWatch();
        TXcBaseControl::DoMouseEnter();
        if (!Alive())
            return;
    }
    // An up button under the cursor turns hot even when the enter came long before.
    if (FState == gbUp && FHotTrack)
        SetButtonState(gbHot);
}

void TXcBaseGraphicButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FState == gbMenuShown)
        return;
    // The release's event and the click may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcBaseControl::MouseUp(Button, Shift, X, Y);
    // Only the left button ends the press it began: a right click during it neither clicks
    // nor cuts it short.
    if (!Alive() || !FMouseTracking || Button != mbLeft)
        return;
    FMouseTracking = false;
    bool Skip = false;
    if (FRepeatedClick)
        FreeTimer(RepeatTimerSlot);
    const bool In = Inside(X, Y);
    // The release returns to gbUp unless the button is disabled.
    uint8_t N = IsDisabledState(FState) ? FState : gbUp;
    if (FGroupIndex != 0) {
        if (In) {
            // A latched button that may not be released ignores the click altogether.
            if (FState == gbDown && !FAllowAllUp)
                return;
            SetPressed(!FPressed);
            // With hot tracking the button keeps the state SetPressed gave it when latched, or
            // goes up. Without hot tracking, Skip keeps SetPressed's state from being overwritten.
            if (FHotTrack)
                N = FPressed ? FState : gbUp;
            else
                Skip = true;
        } else if (FPressed) {
            // A latched grouped button released outside stays down.
            N = gbDown;
        }
    } else if (In && FHotTrack && !IsDisabledState(FState)) {
        N = gbHot;
    }
    // A release outside never clicks.
    if (!In) {
        if (!Skip)
            SetButtonState(N);
        return;
    }
    // Before the click only simple buttons are settled; buttons with three or more glyphs or a hot
    // look settle in AfterClickCheck against the cursor's position then.
    if (NumGlyphs() < 3 && FButtonGlyph->Style() != GreyGlyphStyle && !Skip)
        SetButtonState(N);
    // Repeating buttons have already clicked from MouseDown and the timer.
    if (!FRepeatedClick) {
        try {
            Click();
        } catch (...) {
            // A click that fails still settles the look, else the button stayed drawn pressed.
            if (Alive())
                AfterClickCheck(N, Skip);
            throw;
        }
    }
    if (Alive())
        AfterClickCheck(N, Skip);
}

void TXcBaseGraphicButton::AfterClickCheck(uint8_t N, bool Skipped)
{
    // Buttons with at most two glyphs and no hot look were settled before the click.
    if (NumGlyphs() <= 2 && !HasHotLook())
        return;
    // The cursor is read again because the click handler may have taken time or moved the button.
    const TPoint P = ScreenToClient(Mouse->CursorPos());
    const bool In = FUseHitTest ? PointInButton(P.X, P.Y) : Inside(P.X, P.Y);
    if (Skipped || IsDisabledState(FState))
        return;
    if (!In) {
        SetButtonState(N);
        return;
    }
    // FRechecking is set for this call, so SetButtonState accepts the hot state in an inactive MDI
    // form; gbUp is raised to gbHot under the cursor.
    TFlagGuard Rechecking(FRechecking);
    SetButtonState(N == gbUp ? gbHot : N);
}

void TXcBaseGraphicButton::DoMouseEnter()
{
    // Hit-testing buttons take their enter from MouseMove instead.
    if (FUseHitTest)
        return;
    FMouseEntered = true;
    // The handler may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcBaseControl::DoMouseEnter();
    if (!Alive() || HasState(this, csDesigning))
        return;
    // A latched button with a hot-checked look stays down but is forced to redraw, since its state
    // does not change.
    const bool HotChecked = FState == gbDown && HasHotCheckedLook();
    if ((FState == gbUp || HotChecked) && FHotTrack && Enabled())
        SetButtonState(HotChecked ? gbDown : gbHot, HotChecked);
}

void TXcBaseGraphicButton::DoMouseExit()
{
    FMouseEntered = false;
    // The handler may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcBaseControl::DoMouseExit();
    if (!Alive())
        return;
    if (!HasState(this, csDesigning)) {
        const bool HotChecked = FState == gbDown && HasHotCheckedLook();
        // A hot button goes back to FPrevState, e.g. down for a latched one; the hot-checked case
        // is forced to redraw as in DoMouseEnter.
        if (FState == gbHot || HotChecked)
            SetButtonState(HotChecked ? gbDown : FPrevState, HotChecked);
    }
    if (FHideHint && Application)
        Application->HideHint();
}

void TXcBaseGraphicButton::HotTimerCheck()
{
    const TPoint P = ScreenToClient(Mouse->CursorPos());
    const bool In = FUseHitTest ? PointInButton(P.X, P.Y) : Inside(P.X, P.Y);
    // Drops the hot state once the cursor has left, for an enabled, unlatched button.
    if (Enabled() && !FPressed && !In)
        SetButtonState(gbUp);
}

void TXcBaseGraphicButton::DropDown()
{
    // A menu already showing is not opened again from this button.
    if (!FDropDownMenu || FState == gbMenuShown)
        return;
    SetButtonState(gbMenuShown);
    // The event and the item chosen from the menu may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    try {
        Fire(OnDropDown, this);
        // The event may have replaced, removed or freed the menu: only the one there now shows.
        if (Alive() && FDropDownMenu) {
            // On the right the menu opens at the button's top right and the indent moves it down;
            // otherwise it opens at the bottom left and the indent moves it right. With Height 25
            // and indent 4 it opens 4 to the right of the bottom-left corner.
            const TPoint At = FDropDownRight ? ClientToScreen(TPoint{Width(), 0}) : ClientToScreen(TPoint{0, Height()});
            if (FDropDownRight)
                FDropDownMenu->Popup(At.X, At.Y + FDropDownIndent);
            else
                FDropDownMenu->Popup(At.X + FDropDownIndent, At.Y);
        }
    } catch (...) {
        // A handler or chosen item that fails must not leave the button showing its menu:
        // it would ignore the mouse until clicked once more.
        if (Alive())
            EndDropDown();
        throw;
    }
    if (Alive())
        EndDropDown();
}

void TXcBaseGraphicButton::EndDropDown()
{
    // The clicks that closed the menu are not for the button.
    MSG Pending;
    // Removes every queued mouse message from WM_MOUSEFIRST to WM_MOUSEWHEEL for all of the
    // thread's windows.
    while (PeekMessageA(&Pending, nullptr, WM_MOUSEFIRST, WM_MOUSEWHEEL, PM_REMOVE)) {
    }
    // Whichever window holds the mouse capture is sent WM_CANCELMODE; for this button that ends a
    // press through EndPress without a click.
    if (HWND Captured = GetCapture())
        SendMessageA(Captured, WM_CANCELMODE, 0, 0);
    // A chosen item may have disabled the button: it keeps the disabled look it was given.
    if (Enabled())
        SetButtonState(gbHot);
}

void TXcBaseGraphicButton::DrawCaptionAndGlyph(TCanvas* Target, const TRect& R)
{
    Target->SetFont(Font());
    // The enter colour covers the states from gbHot through gbMenuShown by value, with hot
    // tracking and EnterColorChange both on.
    if (FState >= gbHot && FState <= gbMenuShown && FHotTrack && FEnterColorChange)
        Target->Font()->SetColor(FEnterColor);
    const TXcGlyphTextFlags Flags = gtAuto3D | (Enabled() ? gtEnabled : 0);
    FButtonGlyph->DrawWithCaption(Target, GetCaptionText(), FFontFX.get(), R, FState, FButtonLayout.get(), Flags,
                                  FMultiLine, UseRightToLeftReading() ? DT_RTLREADING : 0);
}

void TXcBaseGraphicButton::ImageChanged(TObject*)
{
    // Without a usable image the glyph is cleared; otherwise the list's bitmap is copied into a
    // temporary bitmap and passed to the glyph.
    if (ImageMissing()) {
        FButtonGlyph->SetGlyph(nullptr);
    } else {
        std::unique_ptr<TBitmap, TObjectDeleter> Image(New<TBitmap>());
        ImageList()->GetBitmap(ListIndex(), ImageIndex(), Image.get());
        FButtonGlyph->SetGlyph(Image.get());
    }
    Invalidate();
}

void TXcBaseGraphicButton::FontChanged(TObject* Sender)
{
    // Any change to the button's own font stops it following its parent's font; during loading
    // nothing else happens.
    if (Sender == Font())
        SetParentFont(false);
    if (HasState(this, csLoading))
        return;
    Canvas()->SetFont(Font());
    // When the canvas font cannot be rotated: a font change resets the angle to 0, and an angle
    // change switches the font name to Arial.
    if (FFontFX->Angle() != 0 && !CanvasFontRotates()) {
        if (Sender == Font())
            FFontFX->SetAngle(0);
        else
            Font()->SetName("Arial");
    }
    SubObjectChanged(Sender);
}

bool TXcBaseGraphicButton::CanvasFontRotates()
{
    // Rotation is judged by whether the canvas's font is TrueType.
    return IsCanvasTrueType(Canvas());
}

void TXcBaseGraphicButton::ActionChange(TObject* Sender, bool CheckDefaults)
{
    auto* Action = dynamic_cast<TCustomAction*>(Sender);
    if (Action)
        TakeActionCaptionEnabledHint(this, Action, CheckDefaults);
    TCustomImageList* Images = Action && Action->ActionList() ? Action->ActionList()->Images() : nullptr;
    // The action's image is used only when UsesActionImage allows it and its index lies within the
    // list: 0 up to Count - 1.
    if (UsesActionImage() && Images && Action->ImageIndex() >= 0 && Action->ImageIndex() < Images->Count()) {
        TBitmap Image;
        Image.SetSize(Images->Width(), Images->Height());
        // The bitmap is filled with a fixed colour before the list draws the image on it.
        Image.Canvas()->Brush()->SetColor(TColor(0xFF00FF));
        Image.Canvas()->FillRect(TRect{0, 0, Image.Width(), Image.Height()});
        Images->Draw(Image.Canvas(), 0, 0, Action->ImageIndex(), true);
        FButtonGlyph->SetGlyph(&Image);
        Invalidate();
        return;
    }
    // Any other action, or one without a picture, takes the glyph away.
    if (!HasState(dynamic_cast<TComponent*>(Sender), csLoading))
        SetGlyph(nullptr);
}

void TXcBaseGraphicButton::Notification(TComponent* AComponent, TOperation Operation)
{
    TXcBaseControl::Notification(AComponent, Operation);
    FActionClient.Notification(AComponent, Operation);
    // A freed drop-down menu is forgotten, so DropDown and MouseDown see no menu.
    if (Operation == opRemove && AComponent == FDropDownMenu)
        FDropDownMenu = nullptr;
}

void TXcBaseGraphicButton::DialogChar(TMessage& Message)
{
    TWMKey Key{Message};
    // The accelerator works only when it matches the caption and the button, its parent and the
    // parent's display are all enabled and showing.
    if (!IsAccel(Key.CharCode(), Caption()) || !Enabled() || !Visible() || !Parent() || !Parent()->Enabled() ||
        !Parent()->Showing())
        return;
    if (FDropDownMenu) {
        if (FState == gbMenuShown)
            SetButtonState(gbHot);
        else
            DropDown();
    } else if (FGroupIndex != 0 && (FAllowAllUp || FState != gbDown)) {
        SetPressed(!FPressed);
        // A button that latches with hot tracking shows down and clicks; without hot tracking the
        // key latches or releases it without a click.
        if (FHotTrack && FPressed) {
            SetButtonState(gbDown);
            Click();
        } else if (FHotTrack) {
            SetButtonState(gbUp);
        }
    } else if (FGroupIndex == 0) {
        Click();
    }
    // Every key that matched the accelerator counts as handled.
    Message.Result = 1;
}

void TXcBaseGraphicButton::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_BUTTONPRESSED: ButtonPressed(Message); return;
    case CM_DIALOGCHAR: DialogChar(Message); return;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // Only a cancel or capture change that PressCancelled accepts ends the press.
        if (PressCancelled(Message))
            EndPress();
        inherited::Dispatch(Message);
        return;
    case WM_MOUSEMOVE:
        // A move without the left button: its release went to another window.
        if (FMouseTracking && !(TWMMouse{Message}.Keys() & MK_LBUTTON))
            EndPress();
        inherited::Dispatch(Message);
        return;
    case CM_VISIBLECHANGED:
        // A hidden or disabled button ends its press before the base class sees the change.
        if (!Visible())
            EndPress();
        inherited::Dispatch(Message);
        return;
    case CM_ENABLEDCHANGED:
        if (!Enabled())
            EndPress();
        inherited::Dispatch(Message);
        // Enabling or disabling drops hot, pressed and menu states for the resting state, and the
        // hot timer follows.
        FState = RestingState();
        HotTimerFollowsState();
        Invalidate();
        return;
    case CM_FONTCHANGED:
        // See-through buttons repaint at once; the others leave the message to the base class.
        FontChanged(Font());
        if (FSeeThrough)
            Repaint();
        else
            inherited::Dispatch(Message);
        return;
    case CM_TEXTCHANGED:
        // A new caption repaints see-through buttons at once and only invalidates the others.
        if (FSeeThrough)
            Repaint();
        else
            Invalidate();
        return;
    case WM_LBUTTONDBLCLK: {
        // The second press may click, or drop the menu down, and so free the button.
        const TLifeFlag::TWatch Alive = LifeWatch();
        inherited::Dispatch(Message);
        // The double click fires only on a button still latched after the second press.
        if (Alive() && FPressed)
            DblClick();
        return;
    }
    default: inherited::Dispatch(Message);
    }
}
