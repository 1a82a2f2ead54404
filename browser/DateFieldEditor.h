// TXcTarnCalendarEdit: the calendar edit bound to a date field of one TTarnObject. The
// date is read when the edit is bound and at every data change of the object; every
// change of the text that reads as a date is written at once through the checked write,
// so a refused write is undone by the next data change. A text that is no date writes
// nothing.
//
// Built in code it is a free-text edit until Loaded makes it a date edit; its owner calls
// Loaded before binding it.
#pragma once

#include <cstdint>

#include "Components/xc/XcCalendarEdit.h"
#include "browser/BoundFieldControl.h"

class TXcTarnCalendarEdit : public TBoundFieldControl<TXcCalendarEdit> {
    TARN_CLASS(TXcTarnCalendarEdit, TBoundFieldControl<TXcCalendarEdit>)
public:
    explicit TXcTarnCalendarEdit(TComponent* AOwner);

protected:
    void ObjectBound() override { ReadDate(); }
    void BoundDataChanged() override { ReadDate(); }

private:
    // Shows the bound field's date anew.
    void ReadDate();
    // False for an empty text or one that is no date.
    bool ReadText(TDateTime& Value) const;
    void WriteDate();
};
