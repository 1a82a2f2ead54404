#include "browser/TarnEdit.h"

#include <algorithm>
#include <cstdint>

#include "browser/DialogHelpers.h"
#include "browser/FieldText.h"
#include "platform/Application.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Forms.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/core/SConstants.h"

namespace {

constexpr double TenthsPerDay = 864000;

// The shared conversion, with the mask edit's own rules for times and tenths of a second
// and without the kinds it has no rule for.
TConversion MaskEditConversion(TSFieldKind Kind, const TNumberRules& Rules, const std::string& Text,
                               TEditValue& Value)
{
    switch (Kind) {
    case FK_CalibrateValue:
    case FK_ProsWord:
    case FK_Guid: return cvStopped;
    case FK_TimeDate:
        // An unreadable time raises the platform's conversion error.
        Value.Real = StrToTime(CompletedTime(Text));
        Value.Data = &Value.Real;
        return cvDone;
    case FK_Pros1000: {
        // Tenths of a second typed as seconds with one decimal, checked like a word of tenths.
        const TConversion R = ConvertFieldText(FK_Word, {Rules.ZeroAsOne, true, false, false}, Text, Value);
        Value.Real = static_cast<double>(Value.Integer) / TenthsPerDay;
        Value.Data = &Value.Real;
        return R;
    }
    default: return ConvertFieldText(Kind, Rules, Text, Value);
    }
}

}

void TTarnEdit::SetObject(TTarnObject* Obj)
{
    // The same object is registered anew and reloaded: a host binds again to refresh.
    FBinding.Bind(nullptr);
    FBinding.Bind(Obj);
    FindUpDown();
    Show();
    Fire(OnDataChanged, this);
}

void TTarnEdit::ShowValue()
{
    const TCounterGuard Guard = FBinding.Showing();
    Show();
}

void TTarnEdit::Show()
{
    if (FBinding.Object() && ShowsInteger() && (UpDown() || ZeroAsOne())) {
        const int64_t Shown = ShownInteger();
        if (UpDown())
            ShowOnUpDown(Shown);
        SetText(IntToStr(Shown));
    } else {
        SetText(FBinding.Object() ? FBinding.Text() : "");
    }
    TextShown();
}

void TTarnEdit::Commit()
{
    if (!FBinding.Object() || Text() == ShownText())
        return;
    const std::string Typed = Text();
    TEditValue Value;
    switch (MaskEditConversion(FBinding.Kind(), {ZeroAsOne(), DivBy10Kind(), ProsKind(), false}, Typed, Value)) {
    case cvDone: break;
    case cvOutOfRange: ErrorBox("Number is out of range!", "Error", {mbOK}); return;
    default: return;
    }
    // Set before the write: the object's change notice then finds the text unedited.
    SetShownText(Typed);
    if (!FBinding.Write(Value.Data))
        ShowValue();
}

void TTarnEdit::UpDownChangingEx(int NewValue, bool& AllowChange)
{
    if (FBinding.IsShowing()) {
        AllowChange = false;
        return;
    }
    SetText(IntToStr(NewValue));
    Commit();
    // The edit and the up-down show the object's value now.
    AllowChange = false;
}

void TTarnEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    inherited::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft)
        SelectAll();
}

bool TTarnEdit::StepField(TTarnObject* Obj, int32_t IncX, int32_t IncY)
{
    return Obj->IncFieldChecked(true, FBinding.Kind(), FBinding.Id(), IncX, IncY);
}

void TTarnEdit::AnnounceSteps(TTarnObject* Obj)
{
    // The object's change is marked too.
    Obj->NotifyFieldChanged(FK_Undefined, 0, true);
}

void BindFieldControl(TControl* Control, TTarnObject* Obj)
{
    auto* Edit = dynamic_cast<TTarnEdit*>(Control);
    if (!Edit)
        return;
    Edit->SetObject(Obj);
    if (Edit->Enabled())
        Edit->SetEnabled(IsEditingAllowed());
}
