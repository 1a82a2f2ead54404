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

#include "browser/FieldEdit.h"
#include "platform/stdctrls/Mask.h"

// Numbers must fit the field after every scaling: anything else shows "Number is out of
// range!" and keeps the typed text. An unreadable time raises the platform's conversion
// error, which reaches the application's error handler.
class TTarnEdit : public TFieldEdit<TMaskEdit> {
    TARN_CLASS(TTarnEdit, TFieldEdit<TMaskEdit>)
public:
    explicit TTarnEdit(TComponent* AOwner) : inherited(AOwner) {}

    // Binds to Obj (nil unbinds), shows its value and fires OnDataChanged, also when Obj
    // is bound already.
    void SetObject(TTarnObject* Obj) override;
    // Shows the object's value (empty text when unbound) as a reload: the edit's own
    // changes of its up-down are refused meanwhile.
    void ShowValue() override;
    void Commit() override;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    bool ReloadCoversHandlers() const override { return true; }
    void UpDownChangingEx(int NewValue, bool& AllowChange) override;
    bool StepField(TTarnObject* Obj, int32_t IncX, int32_t IncY) override;
    void AnnounceSteps(TTarnObject* Obj) override;

private:
    void Show();
};

// Binds a TTarnEdit (descendants included) to Obj; then an enabled edit is enabled only
// while editing is allowed. Any other control is left alone.
void BindFieldControl(TControl* Control, TTarnObject* Obj);
