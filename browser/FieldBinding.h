// The binding of a field-bound control to one field of one TTarnObject: the object, the
// field's kind, id and second write word, the control's field listener on the object,
// the field's read and checked write, and the count that marks the control's own display
// changes. Each field-bound control holds one:
//
//   TkaCheckBox::TkaCheckBox(TComponent* AOwner) : TkCheckBox(AOwner), FBinding(this, FK_Bool) {}
//
//   void TkaCheckBox::SetObject(TTarnObject* Obj)
//   {
//       if (!FBinding.Bind(Obj))
//           return;
//       const TCounterGuard Showing = FBinding.Showing();
//       ShowValue();
//   }
//
// The control releases the binding in its BeforeDestruction.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/CounterGuard.h"
#include "tarnobject/TarnObject.h"
#include "tarnobject/core/FieldKinds.h"

class TFieldBinding {
public:
    // Control is the listener the object's field notices go to.
    TFieldBinding(TObject* Control, TSFieldKind Kind) : FControl(Control), FKind(Kind) {}
    TFieldBinding(const TFieldBinding&) = delete;
    TFieldBinding& operator=(const TFieldBinding&) = delete;

    TSFieldKind Kind() const { return FKind; }
    void SetKind(TSFieldKind Value) { FKind = Value; }
    uint32_t Id() const { return FId; }
    void SetId(uint32_t Value) { FId = Value; }
    // The second extra word of the checked write.
    uint16_t Param2() const { return FParam2; }
    void SetParam2(uint16_t Value) { FParam2 = Value; }
    // The bound object; nil while unbound.
    TTarnObject* Object() const { return FObj; }

    // Moves the control's field listener onto Obj (nil unbinds); false, with nothing done,
    // when Obj is bound already.
    bool Bind(TTarnObject* Obj);
    // The control's BeforeDestruction: its listener and its status subscription go, and
    // the binding forgets the object.
    void Release();
    // Message, an object notice, names the bound object.
    bool Concerns(const TMessage& Message) const;

    // The field of the bound object (bound only).
    int32_t Value() const;
    std::string Text() const;
    // The checked write of Data, or OnSetField in its place when assigned (bound only);
    // true when the field took it.
    bool Write(void* Data, const TkaOnSetField& OnSetField = nullptr) const;

    // Held while the control shows the object's value, so that its own changes are not
    // taken for the user's input.
    TCounterGuard Showing() { return TCounterGuard(FShowing); }
    bool IsShowing() const { return FShowing > 0; }

private:
    TObject* FControl;
    TSFieldKind FKind;
    uint32_t FId = 0;
    uint16_t FParam2 = 0;
    TTarnObject* FObj = nullptr;
    int FShowing = 0;
};
