// The skinned scroll bar: the platform's scroll-bar control with its skin state (kind
// ckScrollBar). Without an active skin it is the platform's scroll bar and nothing else.
// With one it re-creates its window as a plain window of its own, keeps its own copy of
// the scroll information (answering the platform's scroll-information messages), tracks
// the mouse over its five parts, repeats line and page steps with timers, drags the thumb,
// answers the platform bar's keys, sends the standard scroll messages so that Position and
// the events keep working, and paints every part from the skin's scroll sections. The
// geometry is kScrollModel's.
#pragma once

#include <memory>

#include "Components/skins/controls/kSkinnedControlState.h"
#include "Components/skins/scroll_model/kScrollModel.h"
#include "platform/stdctrls/StdCtrls.h"

class TTimer;

// True while a scroll bar re-creates its window for the skin.
extern bool ScrollBarRecreating;

class TkScrollBar : public TScrollBar {
    TARN_CLASS(TkScrollBar, TScrollBar)
public:
    explicit TkScrollBar(TComponent* AOwner);
    ~TkScrollBar() override;

    void AfterConstruction() override;
    void Loaded() override;
    // Skinned: its skinned parts, as the print gives them.
    void PaintTo(HDC DC, int X, int Y) override;

    TkCommonData* SkinData() const { return FSkin.SkinData(); }
    TkDisabledKind DisabledKind() const { return FDisabledKind; }
    void SetDisabledKind(TkDisabledKind Value);
    // The control's own copy of the scroll information (Max below Min while unset).
    const TkScrollInfo& ScrollInfo() const { return FScrollInfo; }
    int CurPos() const { return FCurPos; }
    int PartState(TkScrollPart Part) const { return FStates[Part]; }
    // The line, page or drag timer of the press in progress; nil otherwise.
    TTimer* RepeatTimer() const { return FRepeatTimer.get(); }
    // A manager whose skin is active and holds the bar's track section.
    bool IsSkinActive() const;
    // The shape the geometry is computed for: size, direction, arrow length, enabled.
    TkScrollShape Shape() const;

    // A control that gives the skinned bar its background; not owned, and forgotten when
    // it is freed. With SendToLinked it also receives the bar's scroll messages, and the
    // bar's own scroll handling (Position, OnScroll, OnChange) is skipped.
    TWinControl* LinkedControl() const { return FLinkedControl; }
    void SetLinkedControl(TWinControl* Value) { SetReference(FLinkedControl, Value); }
    bool SendToLinked() const { return FSendToLinked; }
    void SetSendToLinked(bool Value) { FSendToLinked = Value; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void SkinLoaded();
    // Re-creates the window, as the control's own for the skin or as the platform's scroll
    // bar, keeping Position.
    void RecreateKeepingPosition(bool ForSkin);
    bool HandleOwnSkinCommand(TMessage& Message);
    void SetScrollInfoMessage(TMessage& Message);
    void GetScrollInfoMessage(TMessage& Message);
    // The older messages that set or read the position or the range alone.
    void SetPosOrRangeMessage(TMessage& Message);
    void GetRangeMessage(TMessage& Message);
    // The parts of In that Mask names stored in the bar's copy, as SBM_SETSCROLLINFO does.
    void StoreGiven(uint32_t Mask, const TkScrollInfo& In, bool Redraw);

    // Value may lie beyond an int (a step or a drag near the ends of a wide range): the
    // position is clamped to the range before anything else. The scroll message runs the
    // caller's OnScroll and OnChange, which may free the bar: false when it is gone, and
    // then the caller touches nothing of it.
    bool SetCurPos(int64_t Value);
    bool Step(int Delta);
    void SetPart(TkScrollPart Part, int State);
    void RepaintIfNeeded();
    int ActiveState() const;
    int64_t PosUnderCursor();

    void KeyDownSkinned(uint16_t Key);
    void MouseDownSkinned(TMessage& Message);
    void MouseUpSkinned(TMessage& Message);
    // False once a handler of the press's first step disabled the bar or ended the press.
    bool PressGoesOn();
    // Each false when a caller's handler freed the bar.
    bool ReleasePress(TPoint P);
    bool EndScroll();
    bool CancelPress();
    void HitTestSkinned(TMessage& Message);
    void StartTimer(uint32_t Interval, void (TkScrollBar::*Tick)(TObject*));
    void StopTimer();
    void LineTimerTick(TObject* Sender);
    void PageTimerTick(TObject* Sender);
    void DragTimerTick(TObject* Sender);
    void HeldPartFollows(TPoint P);
    void GiveHintsBack();

    void PaintSkinned(HDC DC);
    // False, as BackgroundInfo and PaintDisabled, when the bar went while its background was
    // asked (its form's OnPaint, run to build the form's image, freed it).
    bool PaintBars(TBitmap* Cache);
    void PaintButton(TBitmap* Target, int PartIndex, TkScrollPart Part, const TRect& Skin, const TRect& Glyph);
    void PaintSlider(TBitmap* Target);
    // The linked control's background, or the parent's without one.
    bool BackgroundInfo(TskCacheInfo& CI) const;
    bool PaintDisabled(TBitmap* Target);
    TRect SkinButtonRect(int PartIndex, TkScrollPart Part) const;

    TkSkinnedControlState FSkin;
    TkDisabledKind FDisabledKind{dkBlended};
    TkScrollInfo FScrollInfo;
    // A drag of the thumb is told by its pressed state: no flag of its own is kept.
    TkScrollPartStates FStates;
    int FCurPos = 0;
    std::unique_ptr<TTimer, TObjectDeleter> FRepeatTimer;
    bool FRecreatePending = false;
    bool FForceTrackSend = false;
    uint16_t FScrollCode = SB_ENDSCROLL;
    bool FNeedsRepaint = false;
    int64_t FDragOffset = 0;
    bool FPaintLocked = false;
    bool FHoldsHints = false;
    // The arrow or track a held press steps by, pressed or not as the pointer is on it.
    TkScrollPart FHeldPart = spNone;
    bool FReleasing = false;
    TWinControl* FLinkedControl = nullptr;
    bool FSendToLinked = false;
};
