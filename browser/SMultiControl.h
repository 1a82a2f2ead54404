// Windowless, painted controls that show one field of one TTarnObject as their caption and
// act on it: a button, a drag source of the field, a drop target, a stepper (a drag with
// the right button held) and the place a keypad entry goes on a double click. They have no
// window: their parent feeds them its mouse input, and during a right-drag one of them
// takes over the parent's WindowProc until the drag ends.
//
//   TTrnControl      the field, the caption, painting, the mouse and the keypad entry
//   TSMultiControl   follows a real-time object's status and data bits through the status list
//   TSRtField        the field address and the interest masks, as one control on a form
//   TTarnControl     the same with drag and drop and a popup menu, for forms
//
//   auto* Address = New<TTarnControl>(Frame);
//   Address->SetParent(Frame);
//   Address->SetFieldKind(FK_Word);
//   Address->SetFieldId(KF_Address);
//   BindTrnControl(Address, Box);           // what property frames do for every child
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/Controls.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/TarnObject.h"
#include "tarnobject/core/FieldKinds.h"

class TTrnControl;

enum TSmode : uint8_t { Mode_Button, Mode_Fader };

// Replaces the field step of a right-drag when it answers true.
using TOnIncrement = std::function<bool(TObject* Sender, int32_t& IncX, int32_t& IncY)>;
// The caption of the field instead of the object's field text.
using TOnGetFF = std::function<std::string(TTrnControl* Sender, TSFieldKind FieldKind, uint8_t FieldId)>;
// Paints an icon into R at the left; true moves the text past it.
using TTrnPaintIcon = std::function<bool(TObject* Sender, TRect& R)>;
// Asked before painting; DrawDefault false paints nothing.
using TCustomDrawEvent = std::function<void(TObject* Sender, bool& DrawDefault)>;
using TOnExecute = std::function<void(TObject* Sender, TShiftState Shift, int32_t Arg)>;
// A status delivery; DoDefault true shows the field text afterwards.
using TOnRealTimeChanged = std::function<void(TObject* Sender, TObject* RefObject, TStBits StatDirty,
                                              TDtBits DatDirty, bool& DoDefault)>;

class TTrnControl : public TGraphicControl {
    TARN_CLASS(TTrnControl, TGraphicControl)
public:
    explicit TTrnControl(TComponent* AOwner);

    void BeforeDestruction() override;

    TSFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TSFieldKind Value) { FFieldKind = Value; }
    uint32_t FieldId() const { return FFieldId; }
    void SetFieldId(uint32_t Value) { FFieldId = Value; }

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value) { SetAndRepaint(FAlignment, Value); }
    // Kept for the hosts; painting uses Color.
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value) { SetAndRepaint(FBackColor, Value); }
    int MarginHorizontal() const { return FMarginHorizontal; }
    void SetMarginHorizontal(int Value) { SetAndRepaint(FMarginHorizontal, Value); }
    int MarginVertical() const { return FMarginVertical; }
    void SetMarginVertical(int Value) { SetAndRepaint(FMarginVertical, Value); }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { SetAndRepaint(FWordWrap, Value); }
    // No background fill.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    TSmode Mode() const { return FMode; }
    void SetMode(TSmode Value) { SetAndRepaint(FMode, Value); }
    bool CustomDraw() const { return FCustomDraw; }
    void SetCustomDraw(bool Value) { FCustomDraw = Value; }
    // The corner size of a rounded clip; 0 paints square.
    uint8_t Rounding() const { return FRounding; }
    void SetRounding(uint8_t Value) { SetAndRepaint(FRounding, Value); }
    // A drag with the right button held steps the field.
    bool WheelInc() const { return FWheelInc; }
    void SetWheelInc(bool Value) { FWheelInc = Value; }
    bool EditAllowed() const { return FEditAllowed; }
    void SetEditAllowed(bool Value) { FEditAllowed = Value; }
    // A double click takes the keypad entry into the field.
    bool DirectInput() const { return FDirectInput; }
    void SetDirectInput(bool Value) { FDirectInput = Value; }
    // A keypad entry for a word field is a percentage 0..100 of 65535.
    bool InputAsPercent() const { return FInputAsPercent; }
    void SetInputAsPercent(bool Value) { FInputAsPercent = Value; }
    // The control hears the notices of its object.
    bool ListenData() const { return FListenData; }
    void SetListenData(bool Value);
    // Without OnPaintIcon, the bound object paints the icon.
    bool AutoPaintIcon() const { return FAutoPaintIcon; }
    void SetAutoPaintIcon(bool Value) { SetAndRepaint(FAutoPaintIcon, Value); }
    bool PushDown() const { return FPushDown; }
    virtual void SetPushDown(bool Value);
    // The drop actions a drop asks the object for; a drop is taken when fetching is allowed.
    uint16_t DropMask() const { return FDropMask; }
    void SetDropMask(uint16_t Value) { FDropMask = Value; }
    bool PickPopupActive() const { return false; }

    TTarnObject* BoundObject() const { return FObj; }
    // Binds Obj (nil unbinds) and shows its field; nothing when Obj is bound already.
    virtual void SetObject(TTarnObject* Obj);
    // The keypad entry's value (its layout is the field kind's) through OnSetField or the
    // checked write; bound only.
    void WriteField(void* Data);
    // The caption from OnGetFF or the object's field text, after OnDataChanged.
    virtual void UpdateFieldText();
    bool RightDragging() const { return FDragging; }

    TCustomDrawEvent OnCustomDraw;
    TOnIncrement OnIncrement;
    TOnGetFF OnGetFF;
    TkaOnSetField OnSetField;
    // Before the caption is taken from the field.
    TNotifyEvent OnDataChanged;
    TTrnPaintIcon OnPaintIcon;
    TNotifyEvent OnPushDown;
    TNotifyEvent OnDoubleClick;
    // The left button up after a double click, in place of taking the keypad entry.
    TNotifyEvent OnDoubleClickUp;
    TOnExecute OnExecute;

protected:
    void Dispatch(TMessage& Message) override;
    void Paint() override;
    void DblClick() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DoStartDrag(TDragObject*& DragObject) override;
    void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;

private:
    template <class T>
    void SetAndRepaint(T& Field, T Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        Invalidate();
    }
    void Listen(bool On);
    void ObjectChanged(const TMessage& Message);
    void Execute(TMessage& Message);
    void TakeKeypadEntry(TShiftState Shift);
    void PaintAutoIcon(TRect& TextRect);
    void PaintText(TRect R);
    void RightButtonUp(TMessage& Message);
    void BeginDragIncrement();
    void ParentMouseHook(TMessage& Message);
    void DragIncrement();
    void EndDragIncrement();
    void EndRightDrag();

    TTarnObject* FObj = nullptr;
    TSFieldKind FFieldKind = FK_Undefined;
    uint32_t FFieldId = 0;
    TAlignment FAlignment = taLeftJustify;
    TColor FBackColor = clBtnFace;
    int FMarginHorizontal = 0;
    int FMarginVertical = 0;
    bool FWordWrap = false;
    bool FTransparent = false;
    TSmode FMode = Mode_Button;
    bool FCustomDraw = false;
    uint8_t FRounding = 0;
    bool FWheelInc = false;
    bool FEditAllowed = false;
    bool FDirectInput = false;
    bool FInputAsPercent = false;
    bool FListenData = false;
    bool FAutoPaintIcon = false;
    bool FPushDown = false;
    uint16_t FDropMask = 0;

    // No count of the control's own display changes is kept: nothing it shows is written back.
    bool FLeftDown = false;
    TPoint FDownPoint;
    bool FDoubleClicked = false;
    bool FRightDown = false;
    bool FDragging = false;
    TPoint FDragAnchor;
    bool FIncremented = false;
    // The parent's own procedure while a right-drag has replaced it.
    std::function<void(TMessage&)> FParentProc;
};

// Follows a real-time object: the control is subscribed to the status list for its
// object with its two masks, and a status delivery shows the field text again.
class TSMultiControl : public TTrnControl {
    TARN_CLASS(TSMultiControl, TTrnControl)
public:
    using TTrnControl::TTrnControl;

    void BeforeDestruction() override;
    // Copies Source's settings into this control (the control assigned to takes them, as
    // every Assign does; Source is left as it was): word wrap, both masks, the real-time,
    // double-click, caption and destroy events, push-down, back colour, edit permission,
    // listening, drop mask, rounding, the click events, size and alignment.
    void Assign(TPersistent* Source) override;

    TStBits StatusBits() const { return FStatusBits; }
    void SetStatusBits(TStBits Value);
    TDtBits StatusDataBits() const { return FStatusDataBits; }
    void SetStatusDataBits(TDtBits Value);

    // Binds Obj's real-time side when it has one.
    void SetObject(TTarnObject* Obj) override;
    // Only repaints the icon: the caption comes from ShowFieldText.
    void UpdateFieldText() override;
    virtual void ShowFieldText();

    TOnRealTimeChanged OnRealTimeChanged;
    // First thing when the control goes.
    TNotifyEvent OnDestroy;

protected:
    void Dispatch(TMessage& Message) override;

private:
    void MaskChanged(uint32_t OldMask, bool StatusMask);
    void StatusDelivered(TMessage& Message);

    TStBits FStatusBits = 0;
    TDtBits FStatusDataBits = 0;
};

class TSRtField : public TSMultiControl {
    TARN_CLASS(TSRtField, TSMultiControl)
public:
    using TSMultiControl::TSMultiControl;
};

class TTarnControl : public TSRtField {
    TARN_CLASS(TTarnControl, TSRtField)
public:
    using TSRtField::TSRtField;
};

// Binds a TTrnControl (descendants included) to Obj's real-time side, or Obj itself; then,
// unless the control is going, an enabled control is enabled only while editing is allowed.
// Any other control is left alone.
void BindTrnControl(TControl* Control, TTarnObject* Obj);
