// TXcCalendarDlg: a modal dialog, built in code each time it runs, that shows a calendar
// with OK, Cancel and optionally a "Today" button, and hands back the chosen day.
#pragma once

#include <functional>
#include <string>

#include "Components/xc/XcBaseDialog.h"
#include "platform/core/Clock.h"

class TXcCalendar;

using TXcCalExecuteEvent = std::function<void(TObject* Sender, TXcCalendar* Calendar)>;

class TXcCalendarDlg : public TXcBaseDialog {
    TARN_CLASS(TXcCalendarDlg, TXcBaseDialog)
public:
    explicit TXcCalendarDlg(TComponent* AOwner);

    // The stored date as short-date text; a text that does not read as a date stores
    // the current moment, unreported.
    std::string Date() const;
    void SetDate(const std::string& Value);
    // The stored date as a value, so callers need not go through text.
    TDateTime DateValue() const { return FDate; }
    void SetDateValue(TDateTime Value) { FDate = Value; }
    // Stored only: a double click on the calendar always accepts.
    bool CloseOnDblClick() const { return FCloseOnDblClick; }
    void SetCloseOnDblClick(bool Value) { FCloseOnDblClick = Value; }
    bool ActualDateButton() const { return FActualDateButton; }
    void SetActualDateButton(bool Value) { FActualDateButton = Value; }
    bool StartWithActualDate() const { return FStartWithActualDate; }
    void SetStartWithActualDate(bool Value) { FStartWithActualDate = Value; }
    int HeaderRepeatingInterval() const { return FHeaderRepeatingInterval; }
    void SetHeaderRepeatingInterval(int Value) { FHeaderRepeatingInterval = Value; }

    // True when closed with OK; the stored date is then the calendar's day.
    bool Execute() override;

    // After the calendar is set up, before the buttons are made.
    TXcCalExecuteEvent OnExecute;

private:
    TDateTime FDate;
    bool FCloseOnDblClick = false;
    bool FActualDateButton = false;
    bool FStartWithActualDate = false;
    int FHeaderRepeatingInterval = 100;
    // Set while a dialog with a "Today" button runs.
    TXcCalendar* FCalendar = nullptr;
};
