// TXcCalendarEdit: a date edit with one side button that opens the calendar dialog on
// the edit's date and writes the chosen day back in the edit's date format.
#pragma once

#include "Components/xc/XcCustomMaskEdit.h"
#include "platform/core/Clock.h"

class TXcCalendarEdit : public TXcCustomMaskEdit {
    TARN_CLASS(TXcCalendarEdit, TXcCustomMaskEdit)
public:
    // Sets the date kind at once, so an edit built in code is a date edit.
    explicit TXcCalendarEdit(TComponent* AOwner);

    void Loaded() override;

    // The text read as a date: 0 for an empty text; an unreadable one calls
    // ValidationError and gives 0.
    TDateTime GetDate();
    // Writes Value in the edit's date format; the text kind stays.
    void SetDate(TDateTime Value);
    bool AddActualDateButton() const { return FAddActualDateButton; }
    void SetAddActualDateButton(bool Value) { FAddActualDateButton = Value; }
    // Passed to the dialog, which closes on a double click in any case.
    bool CloseDlgOnDblClick() const { return FCloseDlgOnDblClick; }
    void SetCloseDlgOnDblClick(bool Value) { FCloseDlgOnDblClick = Value; }

    // The side button's action: an empty or unreadable text opens the dialog on today; a
    // read-only edit shows the dialog but keeps its text.
    void ShowCalendarDialog();

    // Sender = the edit; after an accepted dialog wrote the text.
    TNotifyEvent OnDlgChange;
    // Sender = the dialog, before it is shown and after it closed.
    TNotifyEvent OnDlgShow;
    TNotifyEvent OnDlgClose;

private:
    bool FAddActualDateButton = false;
    bool FCloseDlgOnDblClick = false;
};
