#include "browser/DateFieldEditor.h"

#include "Components/xc/core/XcDateFormat.h"
#include "platform/core/Exceptions.h"
#include "tarnobject/core/SConstants.h"

TXcTarnCalendarEdit::TXcTarnCalendarEdit(TComponent* AOwner) : inherited(AOwner, FK_Date)
{
    SetAddActualDateButton(true);
    OnChange = [this](TObject*) { WriteDate(); };
    SetMaskType(FreeTextMaskKind);
}

void TXcTarnCalendarEdit::ReadDate()
{
    TTarnObject* Obj = FBinding.Object();
    if (!Obj)
        return;
    const TDateTime Value = Obj->GetFieldDate(FBinding.Id());
    // The notice of the edit's own write comes while the user types: a text that shows
    // the date already is left as typed.
    TDateTime Shown;
    if (ReadText(Shown) && Shown == Value)
        return;
    const TCounterGuard Showing = FBinding.Showing();
    SetDate(Value);
}

bool TXcTarnCalendarEdit::ReadText(TDateTime& Value) const
{
    if (Text().empty())
        return false;
    // Read as GetDate reads it, but quietly: a half-typed date is no error.
    try {
        Value = DateSettings()->ParseDate(Text());
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

void TXcTarnCalendarEdit::WriteDate()
{
    TTarnObject* Obj = FBinding.Object();
    // A text that is no date writes nothing, not day 0.
    TDateTime Value;
    if (FBinding.IsShowing() || !Obj || !ReadText(Value))
        return;
    Obj->SetFieldChecked(true, FK_Date, FBinding.Id(), &Value, 0, 0);
}
