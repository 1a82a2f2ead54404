// TXcTarnCheckListCombo: the check-list combo box bound to a bit-set field of one
// TTarnObject. Item i stands for bit (i mod B) of word (i div B) of the field, B the bits
// per word of its kind; the item names come from the object. Every tick the user changes
// is written at once through the checked write; a data change of the object re-reads
// the ticks, so a refused write is undone there. Another field kind leaves it inert.
#pragma once

#include <cstdint>

#include "Components/xc/XcCheckListComboBox.h"
#include "browser/FieldBinding.h"

class TXcTarnCheckListCombo : public TXcCheckListComboBox {
    TARN_CLASS(TXcTarnCheckListCombo, TXcCheckListComboBox)
public:
    explicit TXcTarnCheckListCombo(TComponent* AOwner);

    void BeforeDestruction() override;

    TTarnObject* BoundObject() const { return FBinding.Object(); }
    // Nil unbinds; the object bound already changes nothing (the items are not reloaded).
    void SetObject(TTarnObject* Obj);
    TSFieldKind FieldKind() const { return FBinding.Kind(); }
    void SetFieldKind(TSFieldKind Value) { FBinding.SetKind(Value); }
    uint32_t FieldId() const { return FBinding.Id(); }
    void SetFieldId(uint32_t Value) { FBinding.SetId(Value); }

    // The item names of the bound field, the drop-down's width and the ticks anew.
    void ReloadItems();

protected:
    void Dispatch(TMessage& Message) override;

private:
    // 32, 8 or 16 for the three bit-set kinds; 0 for any other.
    int BitsPerWord() const;
    uint32_t WordId(int Word) const { return (FBinding.Id() & 0xFFFF0000u) | static_cast<uint16_t>(Word); }
    void RefreshChecks();
    void WriteBit();

    TFieldBinding FBinding;
};
