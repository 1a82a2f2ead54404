// What the field-bound check-list combo and calendar edit share, whatever control they are
// made of: the binding with its accessors, a fresh look at every data change of the bound
// object, and unbinding when that object is about to be deleted.
//
//   class TXcTarnCalendarEdit : public TBoundFieldControl<TXcCalendarEdit> {
//       TARN_CLASS(TXcTarnCalendarEdit, TBoundFieldControl<TXcCalendarEdit>)
//       ...
//   };
#pragma once

#include <cstdint>

#include "browser/FieldBinding.h"
#include "tarnobject/core/SConstants.h"

// The library edits' mask kind of free text: what these controls take until Loaded gives
// them their own kind.
constexpr uint8_t FreeTextMaskKind = 9;

template <class TControlBase>
class TBoundFieldControl : public TControlBase {
public:
    TBoundFieldControl(TComponent* AOwner, TSFieldKind Kind) : TControlBase(AOwner), FBinding(this, Kind) {}

    void BeforeDestruction() override
    {
        FBinding.Release();
        TControlBase::BeforeDestruction();
    }

    TTarnObject* BoundObject() const { return FBinding.Object(); }
    // Nil unbinds; the object bound already changes nothing.
    void SetObject(TTarnObject* Obj)
    {
        if (FBinding.Bind(Obj))
            ObjectBound();
    }
    // Binds to Obj when it is not bound yet and shows its field anew either way: a reused
    // editor may keep its object but stand for another of its fields.
    void ShowField(TTarnObject* Obj)
    {
        FBinding.Bind(Obj);
        ObjectBound();
    }
    TSFieldKind FieldKind() const { return FBinding.Kind(); }
    void SetFieldKind(TSFieldKind Value) { FBinding.SetKind(Value); }
    uint32_t FieldId() const { return FBinding.Id(); }
    void SetFieldId(uint32_t Value) { FBinding.SetId(Value); }

protected:
    // A new object (or none) is bound.
    virtual void ObjectBound() = 0;
    // The bound object's data changed.
    virtual void BoundDataChanged() = 0;

    void Dispatch(TMessage& Message) override
    {
        switch (Message.Msg) {
        case OM_DataChanged:
            if (FBinding.Concerns(Message))
                BoundDataChanged();
            return;
        case OM_SobjToBeDeleted:
            if (FBinding.Concerns(Message))
                SetObject(nullptr);
            return;
        default: TControlBase::Dispatch(Message);
        }
    }

    TFieldBinding FBinding;
};
