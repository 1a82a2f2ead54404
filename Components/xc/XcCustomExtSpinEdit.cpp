#include "Components/xc/XcCustomExtSpinEdit.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "Components/xc/XcCurrencySettings.h"
#include "Components/xc/XcSpinButton.h"
#include "platform/core/Numbers.h"
#include "platform/core/SysUtils.h"

namespace {

constexpr uint8_t SpinEditMaskKinds[] = {0, 2, 3, 4, 5};

// The integer reader holds 32 bits, so every integer text the edit writes stays there too.
int64_t ClampToInt32(int64_t Value)
{
    return std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

int64_t TruncToInt32(double Value)
{
    return ClampToInt32(Trunc(std::clamp(Value, -9.2e18, 9.2e18)));
}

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
        SetMinMaxValue(1, static_cast<double>(Trunc(MinValue())));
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
    if (Index != 2 || Value == FValue)
        return;
    FValue = Value;
    if (!FInfiniteMax && FValue > MaxValue())
        FValue = MaxValue();
    if (!FInfiniteMin && FValue < MinValue())
        FValue = MinValue();
    TXcCustomEdit::SetText(FormatValue(FValue));
}

std::string TXcCustomExtSpinEdit::FormatValue(double Value)
{
    switch (FEditType) {
    case ntInteger: return IntToStr(TruncToInt32(Value)) + Suffix();
    case ntFloat: return FloatToStrF(Value, ffGeneral, 15, Decimals()) + Suffix();
    case ntFloatFixed: return FloatToStrF(Value, ffFixed, 15, Decimals()) + Suffix();
    case ntFloatNumber: return FloatToStrF(Value, ffNumber, 15, Decimals()) + Suffix();
    case ntCurrency: break;
    }
    // The currency kind shows no suffix, so its value reads back in the edit's own format.
    return CurrencySettings()->FormatAmount(Round(Value * 10000));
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

void TXcCustomExtSpinEdit::SpinBtnUpClick(TObject*)
{
    if (Showing())
        SetFocus();
    IncValue(FStep);
    Fire(OnSpinBtnUpClick, this);
}

void TXcCustomExtSpinEdit::SpinBtnDownClick(TObject*)
{
    if (Showing())
        SetFocus();
    DecValue(FStep);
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

void TXcCustomExtSpinEdit::ShowNumber(double Value)
{
    SetFloatValue(FEditType == ntInteger ? static_cast<double>(TruncToInt32(Value)) : Value);
}

bool TXcCustomExtSpinEdit::CaretAfterSeparator() const
{
    const size_t At = Text().find(DecimalSeparator());
    return At != std::string::npos && static_cast<int>(At) + 1 < CursorPos();
}

void TXcCustomExtSpinEdit::IncValue(double Delta)
{
    if (ReadOnly())
        return;
    const int S0 = SelStart();
    if (FEditType == ntInteger) {
        const int64_t V = GetIntegerValue() + Round(Delta);
        const int64_t Top = Trunc(MaxValue());
        ShowNumber(static_cast<double>(!FInfiniteMax && Top <= V ? Top : V));
    } else {
        if (FEditType != ntCurrency && !FInfiniteMin && ReadValue() < MinValue())
            ShowNumber(MinValue());
        const double Value = ReadValue();
        const double Add = CaretAfterSeparator() ? FFractionStep : Delta;
        ShowNumber(!FInfiniteMax && Value + Add >= MaxValue() ? MaxValue() : Value + Add);
    }
    if (static_cast<int>(Text().size()) + 1 >= S0)
        SetCursorPos(S0);
}

void TXcCustomExtSpinEdit::DecValue(double Delta)
{
    if (ReadOnly())
        return;
    const int S0 = SelStart();
    if (FEditType == ntInteger) {
        const int64_t V = GetIntegerValue();
        const int64_t Bottom = Trunc(MinValue());
        if (!FInfiniteMin && static_cast<double>(V) - Delta <= static_cast<double>(Bottom))
            ShowNumber(static_cast<double>(Bottom));
        else
            ShowNumber(static_cast<double>(V - Round(Delta)));
    } else {
        if (FEditType != ntCurrency && !FInfiniteMax && ReadValue() > MaxValue())
            ShowNumber(MaxValue());
        const double Value = ReadValue();
        const double Sub = CaretAfterSeparator() ? FFractionStep : Delta;
        ShowNumber(FInfiniteMin || Value - Sub > MinValue() ? Value - Sub : MinValue());
    }
    if (static_cast<int>(Text().size()) + 1 >= S0)
        SetCursorPos(S0);
}

void TXcCustomExtSpinEdit::CommitText()
{
    switch (FEditType) {
    case ntInteger: SetValue(2, GetIntegerValue()); return;
    case ntCurrency:
        SetValue(2, GetCurrencyValue());
        if (FormatValue(FValue) != Text())
            TXcCustomEdit::SetText(FormatValue(FValue));
        return;
    default: SetValue(2, GetFloatValue()); return;
    }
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
    switch (Key) {
    case VK_PRIOR: IncValue(FLargeStep); return;
    case VK_NEXT: DecValue(FLargeStep); return;
    case VK_UP: IncValue(FStep); return;
    case VK_DOWN: DecValue(FStep); return;
    default: TXcCustomMaskEdit::HandleEditKey(Key, Shift);
    }
}

bool TXcCustomExtSpinEdit::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    TXcCustomMaskEdit::DoMouseWheelUp(Shift, MousePos);
    IncValue(FStep);
    return true;
}

bool TXcCustomExtSpinEdit::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    TXcCustomMaskEdit::DoMouseWheelDown(Shift, MousePos);
    DecValue(FStep);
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
    case WM_KILLFOCUS:
        TXcCustomMaskEdit::Dispatch(Message);
        CommitText();
        return;
    case CM_ENABLEDCHANGED:
        TXcCustomMaskEdit::Dispatch(Message);
        FSpinButton->SetEnabled(Enabled());
        return;
    default: TXcCustomMaskEdit::Dispatch(Message);
    }
}
