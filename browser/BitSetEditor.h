// TXcTarnCheckListCombo: the check-list combo box bound to a bit-set field of one
// TTarnObject. Item i stands for bit (i mod B) of word (i div B) of the field, B the bits
// per word of its kind; the item names come from the object. Every tick the user changes
// is written at once through the checked write; a data change of the object re-reads
// the ticks, so a refused write is undone there. Another field kind leaves it inert.
#pragma once

#include <cstdint>

#include "Components/xc/XcCheckListComboBox.h"
#include "browser/BoundFieldControl.h"

class TXcTarnCheckListCombo : public TBoundFieldControl<TXcCheckListComboBox> {
    TARN_CLASS(TXcTarnCheckListCombo, TBoundFieldControl<TXcCheckListComboBox>)
public:
    explicit TXcTarnCheckListCombo(TComponent* AOwner);

    // The item names of the bound field, the drop-down's width and the ticks anew.
    void ReloadItems();

protected:
    void ObjectBound() override { ReloadItems(); }
    void BoundDataChanged() override { RefreshChecks(); }
    void Dispatch(TMessage& Message) override;
    // The tick the user changed in the list goes to the object.
    virtual void WriteBit();

private:
    // 32, 8 or 16 for the three bit-set kinds; 0 for any other.
    int BitsPerWord() const;
    uint32_t WordId(int Word) const { return (FBinding.Id() & 0xFFFF0000u) | static_cast<uint16_t>(Word); }
    void RefreshChecks();
};
