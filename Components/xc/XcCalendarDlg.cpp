/*
 * Builds and runs the calendar dialog. Execute makes a new form on each call, with a calendar, OK
 * and Cancel, an optional Today button and a captionless extra button, then shows it modally
 * through ShowDialog. The calendar's day is copied into FDate only when the dialog closes with OK.
 * Date text passes through the short-date format, and text that does not parse falls back to Now.
 * FCalendar links the Today handler to the live calendar only while the dialog runs.
 */
#include "Components/xc/XcCalendarDlg.h"

#include <cmath>
#include <memory>

#include "Components/xc/XcBack.h"
#include "Components/xc/XcButton.h"
#include "Components/xc/XcCalendar.h"
#include "Components/xc/XcFillObject.h"
#include "Components/xc/XcFormStyler.h"
#include "platform/Graphics.h"
#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Forms.h"

namespace {

constexpr int CalendarDlgButtonWidth = 80;
constexpr int CalendarDlgButtonHeight = 24;

// Form is both owner and parent, so the button is shown on it and freed with it.
TXcButton* AddCalendarDlgButton(TForm* Form, int Left, int Top, const std::string& Caption)
{
    TXcButton* Button = New<TXcButton>(Form);
    Button->SetParent(Form);
    Button->SetBounds(Left, Top, CalendarDlgButtonWidth, CalendarDlgButtonHeight);
    Button->SetCaption(Caption);
    return Button;
}

}  // namespace

TXcCalendarDlg::TXcCalendarDlg(TComponent* AOwner) : TXcBaseDialog(AOwner), FDate(Now()) {}

std::string TXcCalendarDlg::Date() const
{
    return FormatDateTime(FormatSettings().ShortDateFormat, FDate);
}

void TXcCalendarDlg::SetDate(const std::string& Value)
{
    // Any exception from StrToDate, for example for empty or malformed text, is swallowed.
    try {
        FDate = StrToDate(Value);
    } catch (...) {
        FDate = Now();
    }
}

bool TXcCalendarDlg::Execute()
{
    // The form is freed on every return or throw, and with it the calendar, the buttons, the
    // styler and the background it owns.
    std::unique_ptr<TForm, TObjectDeleter> Form(New<TForm>(nullptr));
    Form->SetBorderStyle(bsDialog);
    Form->Font()->SetColor(clWindowText);
    Form->Font()->SetName("MS Sans Serif");
    Form->Font()->SetHeight(-11);
    Form->SetPosition(poDefault);
    // Forms built in code are not scaled, so the pixel sizes below hold as given and there
    // is no pixels-per-inch to set.
    Form->SetBounds(Form->Left(), Form->Top(), 380, 245);

    TXcCalendar* Calendar = New<TXcCalendar>(Form.get());
    Calendar->SetParent(Form.get());
    Calendar->SetBounds(10, 10, 250, 200);
    TXcCalendarHeader* Header = Calendar->Header();
    Header->SetElements({heMonthName, heMonthBtns, heYear, heYearBtns});
    Header->Style()->FillObject()->SetStyle(sfBrush);
    Header->Style()->FillObject()->Brush()->SetColor(static_cast<TColor>(0x800000));
    Header->SetButtonStyle(ubsIntegrated);
    Header->Style()->Font()->SetColor(static_cast<TColor>(0xFFFFFF));
    Header->SetRepeatingInterval(FHeaderRepeatingInterval);
    // Only the day is shown: truncation drops the time fraction, so 45000.75 becomes 45000.
    Calendar->SetDate(std::trunc(FDate));
    Calendar->SetStartWithActualDate(FStartWithActualDate);
    Calendar->CellStyle(ckSelected)->SetMask("<d>");
    Calendar->FillObject()->SetStyle(sfBrush);
    // The form is looked up when the click happens, and the result is set whatever CloseOnDblClick
    // holds.
    Calendar->OnDblClick = [Calendar](TObject*) {
        if (TCustomForm* Owner = GetParentForm(Calendar))
            Owner->SetModalResult(mrOk);
    };
    // The caller's OnExecute, and later the modal loop (a posted release of its owner), may
    // free the dialog: then nothing is shown or accepted, and nothing of it is touched.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnExecute, this, Calendar);
    if (!Alive())
        return false;

    // Buttons form a column 20 px right of the calendar, stacked upward from its bottom: Left =
    // 10+250+20 = 280, Cancel top = 10+200-24 = 186, OK 186-24-5 = 157, Today 157-34 = 123, and
    // the extra button 89 (123 without Today).
    const int Left = Calendar->Left() + Calendar->Width() + 20;
    TXcButton* Cancel =
        AddCalendarDlgButton(Form.get(), Left, Calendar->Top() + Calendar->Height() - CalendarDlgButtonHeight, "Cancel");
    Cancel->SetModalResult(mrCancel);
    Cancel->SetCancel(true);
    Cancel->SetTabOrder(1);
    TXcButton* Ok = AddCalendarDlgButton(Form.get(), Left, Cancel->Top() - CalendarDlgButtonHeight - 5, "OK");
    Ok->SetModalResult(mrOk);
    Ok->SetDefault(true);
    Ok->SetTabOrder(0);
    TXcButton* Last = Ok;
    if (FActualDateButton) {
        Last = AddCalendarDlgButton(Form.get(), Left, Ok->Top() - CalendarDlgButtonHeight - 10, "Today");
        Last->OnClick = [this](TObject*) { FCalendar->SetDate(std::trunc(Now())); };
        Last->SetTabOrder(0);
    }
    TXcButton* Custom = AddCalendarDlgButton(Form.get(), Left, Last->Top() - CalendarDlgButtonHeight - 10, "");
    Custom->SetTabOrder(0);

    // Hints go by index: 0 to OK, 1 to Cancel, 2 to the extra button; Today gets none.
    if (ShowHints() && Hints()->Count() > 0) {
        Form->SetShowHint(true);
        Ok->SetHint(Hints()->Strings(0));
        if (Hints()->Count() > 1)
            Cancel->SetHint(Hints()->Strings(1));
        if (Hints()->Count() > 2)
            Custom->SetHint(Hints()->Strings(2));
    }
    // Both are owned by the form and made disabled before being handed to ShowDialog.
    TXcFormStyler* Styler = New<TXcFormStyler>(Form.get());
    Styler->SetEnabled(false);
    TXcBack* Back = New<TXcBack>(Form.get());
    Back->SetEnabled(false);

    // Only the Today handler reads FCalendar, so it is set only when that button exists.
    if (FActualDateButton)
        FCalendar = Calendar;
    bool Accepted = false;
    // The calendar goes with the form on every way out, so the reference goes first.
    try {
        Accepted = ShowDialog(Form.get(), nullptr, Custom, Styler, Back, "Calendar...") == mrOk;
    } catch (...) {
        // The reference is cleared only if the dialog still exists, and the exception then goes
        // on.
        if (Alive())
            FCalendar = nullptr;
        throw;
    }
    if (!Alive())
        return false;
    FCalendar = nullptr;
    // On Cancel or any other close, FDate keeps its earlier value.
    if (Accepted)
        FDate = Calendar->Date();
    return Accepted;
}
