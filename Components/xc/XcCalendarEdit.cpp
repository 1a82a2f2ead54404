#include "Components/xc/XcCalendarEdit.h"

#include <cmath>
#include <memory>

#include "Components/xc/XcButtonBase.h"
#include "Components/xc/XcCalendarDlg.h"
#include "Components/xc/XcSBtn.h"
#include "Components/xc/core/XcDateFormat.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/core/DateTime.h"

namespace {

constexpr uint8_t CalendarEditDateKind = 6;
// The side button's glyph: this cell of the library's built-in glyph strip.
constexpr int CalendarEditGlyphCell = 5;

}  // namespace

TXcCalendarEdit::TXcCalendarEdit(TComponent* AOwner) : TXcCustomMaskEdit(AOwner)
{
    TXcSpecialButton* Button = CustomButtons()->Add();
    Button->SetCtlXP(false);
    Button->OnClick = [this](TObject*, int) { ShowCalendarDialog(); };
    std::unique_ptr<TBitmap, TObjectDeleter> Glyph(New<TBitmap>());
    LoadCheckGlyph(Glyph.get(), CalendarEditGlyphCell);
    Button->SetGlyph(Glyph.get());
    SetCustomButtonWidth(18);
    SetMaskType(CalendarEditDateKind);
}

void TXcCalendarEdit::Loaded()
{
    TXcCustomMaskEdit::Loaded();
    SetMaskType(CalendarEditDateKind);
}

TDateTime TXcCalendarEdit::GetDate()
{
    SetMaskType(CalendarEditDateKind);
    return GetDateValue();
}

void TXcCalendarEdit::SetDate(TDateTime Value)
{
    SetText(DateSettings()->FormatDate(Value));
}

void TXcCalendarEdit::ShowCalendarDialog()
{
    if (Showing() && !Focused() && CanFocus())
        SetFocus();
    std::unique_ptr<TXcCalendarDlg, TObjectDeleter> Dialog(New<TXcCalendarDlg>(Application));
    Dialog->SetCtlXP(GetCtlXP());
    // The date travels as a value: a short-date text the platform reads differently
    // would move it. A text without a valid date opens on today.
    uint16_t Year = 0;
    uint16_t Day = 0;
    uint16_t Month = 0;
    TDateTime Shown = 0;
    const bool Readable = !Text().empty() && DateSettings()->DecodeDateText(Text(), Year, Day, Month) &&
                          TryEncodeDate(Year, Month, Day, Shown);
    Dialog->SetDateValue(Readable ? Shown : std::trunc(Now()));
    Dialog->SetActualDateButton(FAddActualDateButton);
    Dialog->SetCloseOnDblClick(FCloseDlgOnDblClick);
    // The events, the text's change and the dialog's loop, which carries out a posted release
    // of the edit's form, may free the edit: once it is gone, nothing of it is touched.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnDlgShow, Dialog.get());
    if (!Alive())
        return;
    // Read-only holds for this button as for the keys and the wheel: the dialog shows the
    // date, its answer is not written.
    if (Dialog->Execute() && Alive() && !ReadOnly()) {
        // A failure while the chosen day is written (the text's change handlers, the
        // change event) is dropped: the dialog still reports its close.
        try {
            SetText(DateSettings()->FormatDate(Dialog->DateValue()));
            if (Alive())
                Fire(OnDlgChange, this);
        } catch (...) {
        }
    }
    if (Alive())
        Fire(OnDlgClose, Dialog.get());
}
