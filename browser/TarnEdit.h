// A plain masked edit bound to one field of one TTarnObject, the smaller twin of TkaEdit:
// it shows the field, reloads on the object's notices unless the user is typing, writes
// through the object's checked write on Enter, on leaving it and on OM_StoreEdit, and
// steps the field with the wheel and a right-drag. It has no write or increment hooks and
// no DMX-address style, and binding it again reloads even when the object is the same.
//
//   auto* Name = New<TTarnEdit>(Frame);
//   Name->SetParent(Frame);
//   Name->SetFieldKind(FK_Text);
//   BindFieldControl(Name, Box);      // what property frames do for every child control
#pragma once

#include <cstdint>
#include <string>

#include "browser/FieldBinding.h"
#include "platform/ComCtrls.h"
#include "platform/Mask.h"
#include "tarnobject/FieldKinds.h"
#include "tarnobject/TarnObject.h"

class TCustomLabel;

// Numbers must fit the field after every scaling: anything else shows "Number is out of
// range!" and keeps the typed text. An unreadable time raises the platform's conversion
// error, which reaches the application's error handler.
class TTarnEdit : public TMaskEdit {
    TARN_CLASS(TTarnEdit, TMaskEdit)
public:
    explicit TTarnEdit(TComponent* AOwner);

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
    // Binds to Obj (nil unbinds), shows its value and fires OnDataChanged, also when Obj
    // is bound already.
    void SetObject(TTarnObject* Obj);
    // Shows the object's value (empty text when unbound) as a reload: the edit's own
    // changes of its up-down are refused meanwhile.
    void ShowValue();
    // Writes the edited text, converted by the field kind.
    void Commit();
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

private:
    void Show();
    void FindUpDown();
    void UpDownChangingEx(int NewValue, bool& AllowChange);
    void ObjectChanged(const TMessage& Message);
    void ShowUnlessTyping();
    void VisibleChanged();
    void RightButtonUp(TMessage& Message, bool NonClient);
    void BeginDragIncrement();
    void DragIncrement();
    void EndDragIncrement(TTarnObject* Obj);

    TFieldBinding FBinding;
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

// Binds a TTarnEdit (descendants included) to Obj; then an enabled edit is enabled only
// while editing is allowed. Any other control is left alone.
void BindFieldControl(TControl* Control, TTarnObject* Obj);
