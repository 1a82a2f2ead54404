// What the field-bound edits share, whatever edit they are made of (the plain mask edit
// for TTarnEdit, the skinned one for TkaEdit): the binding, the label and up-down shown
// with the edit, Enter and Escape, the object's notices while the user types, and
// stepping the field by the wheel and by a drag with the right button held.
//
//   class TTarnEdit : public TFieldEdit<TMaskEdit> {
//       TARN_CLASS(TTarnEdit, TFieldEdit<TMaskEdit>)
//       ...
//   };
//
// The descendant shows the value (ShowValue), writes the text (Commit), and decides how a
// step is taken (StepField) and announced (AnnounceSteps). The template is instantiated
// in FieldEdit.cpp for the two edits only.
#pragma once

#include <cstdint>
#include <string>

#include "browser/FieldBinding.h"
#include "platform/stdctrls/ComCtrls.h"
#include "tarnobject/TarnObject.h"
#include "tarnobject/core/FieldKinds.h"

class TCustomLabel;

template <class TEditBase>
class TFieldEdit : public TEditBase {
public:
    explicit TFieldEdit(TComponent* AOwner) : TEditBase(AOwner), FBinding(this, FK_Text) {}

    void BeforeDestruction() override;

    TSFieldKind FieldKind() const { return FBinding.Kind(); }
    // Also clears the edit mask, so the edit takes free text.
    void SetFieldKind(TSFieldKind Value);
    uint32_t FieldId() const { return FBinding.Id(); }
    void SetFieldId(uint32_t Value) { FBinding.SetId(Value); }
    // A label that is shown and hidden with the edit.
    TCustomLabel* MyLabel() const { return FMyLabel; }
    void SetMyLabel(TCustomLabel* Value);
    // Integer fields are shown plus one and written minus one.
    bool ZeroAsOne() const { return FZeroAsOne; }
    void SetZeroAsOne(bool Value);
    // The mouse wheel and a drag with the right button held step the field.
    bool WheelInc() const { return FWheelInc; }
    void SetWheelInc(bool Value) { FWheelInc = Value; }
    // A word field holds tenths: the text n.d is written as n * 10 + d.
    bool DivBy10Kind() const { return FDivBy10Kind; }
    void SetDivBy10Kind(bool Value) { FDivBy10Kind = Value; }
    // A byte field is typed as a percentage 0..100.
    bool ProsKind() const { return FProsKind; }
    void SetProsKind(bool Value) { FProsKind = Value; }

    TTarnObject* BoundObject() const { return FBinding.Object(); }
    // Binds to Obj (nil unbinds) and shows its value.
    virtual void SetObject(TTarnObject* Obj) = 0;
    // Shows the object's value (empty text when unbound).
    virtual void ShowValue() = 0;
    // Writes the edited text, converted by the field kind.
    virtual void Commit() = 0;
    // Steps the field by IncX, IncY and lets the step show at once (pending messages are
    // processed).
    void Increment(int32_t IncX, int32_t IncY);
    // The text as last shown or written; a text equal to it counts as unedited.
    const std::string& ShownText() const { return FShownText; }

    // After the edit took over a new value from its object.
    TNotifyEvent OnDataChanged;

protected:
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void DoEnter() override;
    void DoExit() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;

    // Whether leaving the edit writes the text.
    virtual bool CommitsOnExit() const { return true; }
    // Whether the handlers of the object's notices run as part of the reload, so that an
    // up-down click they make is refused.
    virtual bool ReloadCoversHandlers() const { return false; }
    // Whether a wheel step, like a drag step, processes pending messages.
    virtual bool WheelStepShowsAtOnce() const { return false; }
    virtual void UpDownChangingEx(int NewValue, bool& AllowChange) = 0;
    // One step of the field; true when the object took it.
    virtual bool StepField(TTarnObject* Obj, int32_t IncX, int32_t IncY) = 0;
    // Once at the end of a drag that changed the field.
    virtual void AnnounceSteps(TTarnObject* Obj) = 0;

    void FindUpDown();
    TCustomUpDown* UpDown() const { return FUpDown; }
    void SetShownText(const std::string& Value) { FShownText = Value; }
    // Whether the field's kind is shown as a whole number (and on the up-down).
    bool ShowsInteger() const;
    // The bound integer field as shown: a long word's value is its 32 bits; ZeroAsOne adds one.
    int64_t ShownInteger() const;
    // Puts Shown on the up-down, clamped to its range.
    void ShowOnUpDown(int64_t Shown);
    // After the text was set from the object: it counts as unedited, and is selected.
    void TextShown();

    TFieldBinding FBinding;

private:
    void ObjectChanged(const TMessage& Message);
    void HandleObjectChanged(const TMessage& Message);
    void TakeStep(int32_t IncX, int32_t IncY);
    void ShowUnlessTyping();
    void VisibleChanged();
    void RightButtonUp(TMessage& Message, bool NonClient);
    void BeginDragIncrement();
    void DragIncrement();
    void EndDragIncrement(TTarnObject* Obj);

    TCustomLabel* FMyLabel = nullptr;
    TCustomUpDown* FUpDown = nullptr;
    bool FZeroAsOne = false;
    bool FWheelInc = false;
    bool FDivBy10Kind = false;
    bool FProsKind = false;
    std::string FShownText;
    bool FRightDown = false;
    bool FDragging = false;
    TPoint FDragAnchor;
    bool FIncremented = false;
};
