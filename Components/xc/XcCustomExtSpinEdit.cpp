#include "Components/xc/XcCustomExtSpinEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Components/xc/XcCurrencySettings.h"
#include "Components/xc/XcSpinButton.h"
#include "Components/xc/core/XcAmountText.h"
#include "Components/xc/core/XcRadix.h"
#include "platform/core/LifeFlag.h"
#include "platform/core/SysUtils.h"

namespace {

constexpr uint8_t SpinEditMaskKinds[] = {0, 2, 3, 4, 5};

}  // namespace

TXcCustomExtSpinEdit::TXcCustomExtSpinEdit(TComponent* AOwner)
    : TXcCustomMaskEdit(AOwner), FSpinButton(New<TXcSpinButton>(this))
{
    FSpinButton->SetParent(this);
    FSpinButton->SetCtlXP(GetCtlXP());
    FSpinButton->SetColor(clBtnFace);
    FSpinButton->SetCursor(crArrow);
    FSpinButton->SetButtons(TXcSpinButtons{sbUp, sbDown});
    FSpinButton->SetSpinStyle(0);
    FSpinButton->OnUpClick = [this](TObject* Sender) { SpinBtnUpClick(Sender); };
    FSpinButton->OnDownClick = [this](TObject* Sender) { SpinBtnDownClick(Sender); };
    FSpinButton->OnLeftClick = [this](TObject* Sender) { SpinBtnUpClick(Sender); };
    FSpinButton->OnRightClick = [this](TObject* Sender) { SpinBtnDownClick(Sender); };
    SetMaskType(0);
    SetMinMaxValue(1, 0);
    SetMinMaxValue(2, 100);
    BeginUpdate();
    try {
        SetFloatValue(0);
    } catch (...) {
        EndUpdate(false);
        throw;
    }
    EndUpdate(false);
}

// The button is one of the edit's child controls: the edit frees it with them, before
// this destructor runs.
TXcCustomExtSpinEdit::~TXcCustomExtSpinEdit() = default;

void TXcCustomExtSpinEdit::Loaded()
{
    TXcCustomMaskEdit::Loaded();
    SetMaskType(SpinEditMaskKinds[FEditType]);
    if (FEditType == ntInteger)
        SetMinMaxValue(1, std::trunc(MinValue()));
}

void TXcCustomExtSpinEdit::SetEditType(TXcNumberType Value)
{
    if (Value == FEditType)
        return;
    FEditType = Value;
    SetMaskType(SpinEditMaskKinds[Value]);
}

void TXcCustomExtSpinEdit::SetValue(int Index, double Value)
{
    // Not a number, or an infinite one, has no text: the field and the text stay as they are.
    if (Index != 2 || Value == FValue || !std::isfinite(Value))
        return;
    FValue = Value;
    if (!FInfiniteMax && FValue > MaxValue())
        FValue = MaxValue();
    if (!FInfiniteMin && FValue < MinValue())
        FValue = MinValue();
    // The field holds no more than the text shows, so that the two agree.
    if (FEditType == ntInteger)
        FValue = std::clamp<double>(FValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    else if (FEditType == ntCurrency)
        FValue = std::clamp<double>(FValue, -LargestAmount / 10000.0, LargestAmount / 10000.0);
    TXcCustomEdit::SetText(FormatValue(FValue));
}

std::string TXcCustomExtSpinEdit::FormatValue(double Value)
{
    // An integer or float text is written in the edit's base, the one it is read in:
    // written in base 10 it would read as another number at every commit.
    switch (FEditType) {
    case ntInteger: return IntToStrRadix(IntegerTextValue(Value), Radix()) + Suffix();
    case ntFloat:
        return (Radix() == 10 ? FloatToStrF(Value, ffGeneral, 15, Decimals()) : FloatToStrRadix(Radix(), 1, Value)) +
               Suffix();
    case ntFloatFixed: return FloatToStrF(Value, ffFixed, 15, Decimals()) + Suffix();
    case ntFloatNumber: return FloatToStrF(Value, ffNumber, 15, Decimals()) + Suffix();
    case ntCurrency: break;
    }
    // The currency kind shows no suffix, so its value reads back in the edit's own format.
    return CurrencySettings()->FormatAmount(AmountOf(Value));
}

void TXcCustomExtSpinEdit::SetSpinBtnWidth(int Index, int Value)
{
    if (Index != 0 || Value == FSpinBtnWidth)
        return;
    FSpinBtnWidth = Value;
    UpdateRects();
    SubObjectChanged(nullptr);
}

uint16_t TXcCustomExtSpinEdit::Interval() const
{
    return FSpinButton->Interval();
}

void TXcCustomExtSpinEdit::SetInterval(uint16_t Value)
{
    FSpinButton->SetInterval(Value);
}

TColor TXcCustomExtSpinEdit::SpinBtnColor(int Index) const
{
    switch (Index) {
    case 0: return FSpinButton->Color();
    case 1: return FSpinButton->HotColor();
    default: return clNone;
    }
}

void TXcCustomExtSpinEdit::SetSpinBtnColor(int Index, TColor Value)
{
    if (Index == 0)
        FSpinButton->SetColor(Value);
    else if (Index == 1)
        FSpinButton->SetHotColor(Value);
}

bool TXcCustomExtSpinEdit::SpinBtnDiag() const
{
    return FSpinButton->Diagonal();
}

void TXcCustomExtSpinEdit::SetSpinBtnDiag(bool Value)
{
    FSpinButton->SetDiagonal(Value);
}

// Taking the focus runs the caller's focus events, and the step the text's: either may free
// the edit.
void TXcCustomExtSpinEdit::SpinBtnUpClick(TObject*)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (Showing())
        SetFocus();
    if (Alive() && IncValue(FStep))
        Fire(OnSpinBtnUpClick, this);
}

void TXcCustomExtSpinEdit::SpinBtnDownClick(TObject*)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (Showing())
        SetFocus();
    if (Alive() && DecValue(FStep))
        Fire(OnSpinBtnDownClick, this);
}

double TXcCustomExtSpinEdit::ReadValue()
{
    switch (FEditType) {
    case ntInteger: return GetIntegerValue();
    case ntCurrency: return GetCurrencyValue();
    default: return GetFloatValue();
    }
}

bool TXcCustomExtSpinEdit::CaretAfterSeparator() const
{
    const size_t At = Text().find(DecimalSeparator());
    return At != std::string::npos && static_cast<int>(At) + 1 < CursorPos();
}

bool TXcCustomExtSpinEdit::PutCaretBack(int S0)
{
    if (static_cast<int>(Text().size()) + 1 < S0)
        return true;
    const TLifeFlag::TWatch Alive = LifeWatch();
    SetCursorPos(S0);
    if (!Alive())
        return false;
    // Shift held with a stepping key selects nothing: only the caret moves.
    SetSelLength(0);
    return true;
}

bool TXcCustomExtSpinEdit::IncValue(double Delta)
{
    return StepValue(Delta, sdUp);
}

bool TXcCustomExtSpinEdit::DecValue(double Delta)
{
    return StepValue(Delta, sdDown);
}

// Integer steps are rounded without a 64-bit limit, and a bound is held within the 32 bits
// of the text, so that no step or bound, however large, fails.
bool TXcCustomExtSpinEdit::StepValue(double Delta, TStepDirection Direction)
{
    if (ReadOnly())
        return true;
    const TLifeFlag::TWatch Alive = LifeWatch();
    const int S0 = SelStart();
    const bool Up = Direction == sdUp;
    const double Sign = Up ? 1 : -1;
    // The bound the step runs towards, and whether it holds the step there.
    const bool Held = Up ? !FInfiniteMax : !FInfiniteMin;
    const auto Reaches = [Up](double V, double Bound) { return Up ? V >= Bound : V <= Bound; };
    if (FEditType == ntInteger) {
        const double Read = GetIntegerValue();
        if (!Alive())
            return false;
        const double V = Read + Sign * std::nearbyint(Delta);
        const double Bound = IntegerTextValue(Up ? MaxValue() : MinValue());
        SetFloatValue(Held && Reaches(V, Bound) ? Bound : V);
    } else {
        // A float beyond the bound behind the step starts from that bound.
        const bool BehindHeld = Up ? !FInfiniteMin : !FInfiniteMax;
        if (FEditType != ntCurrency && BehindHeld) {
            const double Read = ReadValue();
            if (!Alive())
                return false;
            const double Behind = Up ? MinValue() : MaxValue();
            if (Up ? Read < Behind : Read > Behind) {
                SetFloatValue(Behind);
                if (!Alive())
                    return false;
            }
        }
        const double Value = ReadValue();
        if (!Alive())
            return false;
        const double V = Value + Sign * (CaretAfterSeparator() ? FFractionStep : Delta);
        const double Bound = Up ? MaxValue() : MinValue();
        SetFloatValue(Held && Reaches(V, Bound) ? Bound : V);
    }
    return Alive() && PutCaretBack(S0);
}

// A text that does not read goes to OnValidationError, and the committed text to OnChange:
// either may free the edit.
void TXcCustomExtSpinEdit::CommitText()
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    const double Read = ReadValue();
    if (!Alive())
        return;
    SetValue(2, Read);
    // The currency kind shows the committed value in the edit's own amount form.
    if (FEditType == ntCurrency && Alive() && FormatValue(FValue) != Text())
        TXcCustomEdit::SetText(FormatValue(FValue));
}

bool TXcCustomExtSpinEdit::CanChange(const std::string& S)
{
    return TXcCustomMaskEdit::CanChange(S) && FEditorEnabled;
}

void TXcCustomExtSpinEdit::AdjustInnerRect()
{
    TXcCustomMaskEdit::AdjustInnerRect();
    TRect R = InnerRect();
    const int W = FSpinBtnWidth == -1 ? R.Bottom - R.Top : FSpinBtnWidth;
    R.Right -= W;
    SetInnerRect(R);
    FSpinButton->SetBounds(R.Right + 1, R.Top, W, R.Bottom - R.Top);
}

void TXcCustomExtSpinEdit::HandleEditKey(uint16_t& Key, TShiftState Shift)
{
    // Each step is the key's last act: it may free the edit.
    switch (Key) {
    case VK_PRIOR: (void)IncValue(FLargeStep); return;
    case VK_NEXT: (void)DecValue(FLargeStep); return;
    case VK_UP: (void)IncValue(FStep); return;
    case VK_DOWN: (void)DecValue(FStep); return;
    default: TXcCustomMaskEdit::HandleEditKey(Key, Shift);
    }
}

// The caller's wheel event, then the step: either may free the edit.
bool TXcCustomExtSpinEdit::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcCustomMaskEdit::DoMouseWheelUp(Shift, MousePos);
    if (Alive())
        (void)IncValue(FStep);
    return true;
}

bool TXcCustomExtSpinEdit::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcCustomMaskEdit::DoMouseWheelDown(Shift, MousePos);
    if (Alive())
        (void)DecValue(FStep);
    return true;
}

void TXcCustomExtSpinEdit::MouseMove(TShiftState Shift, int X, int Y)
{
    TXcCustomMaskEdit::MouseMove(Shift, X, Y);
    FSpinButton->ClearHover();
}

void TXcCustomExtSpinEdit::DoMouseExit()
{
    TXcCustomMaskEdit::DoMouseExit();
    FSpinButton->ClearHover();
}

void TXcCustomExtSpinEdit::ThemeChanged()
{
    FSpinButton->SetCtlXP(GetCtlXP());
    TXcCustomMaskEdit::ThemeChanged();
}

void TXcCustomExtSpinEdit::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_KILLFOCUS: {
        // The checks as the focus leaves may free the edit; one being freed commits nothing.
        const TLifeFlag::TWatch Alive = LifeWatch();
        TXcCustomMaskEdit::Dispatch(Message);
        if (Alive() && !IsDestroying(this))
            CommitText();
        return;
    }
    case CM_ENABLEDCHANGED:
        TXcCustomMaskEdit::Dispatch(Message);
        FSpinButton->SetEnabled(Enabled());
        return;
    default: TXcCustomMaskEdit::Dispatch(Message);
    }
}
