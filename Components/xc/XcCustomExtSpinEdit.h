// TXcCustomExtSpinEdit: the typed number edit with an up/down spin button at its right
// end. The buttons, Up/Down, Page Up/Page Down and the wheel step the text; Value follows
// only when the focus leaves the edit or SetValue is called, so a reader sees the last
// committed number while the user is still stepping.
#pragma once

#include <cstdint>
#include <string>

#include "Components/xc/XcCustomMaskEdit.h"

class TXcSpinButton;

enum TXcNumberType : uint8_t { ntInteger, ntFloat, ntFloatFixed, ntFloatNumber, ntCurrency };

class TXcCustomExtSpinEdit : public TXcCustomMaskEdit {
    TARN_CLASS(TXcCustomExtSpinEdit, TXcCustomMaskEdit)
public:
    explicit TXcCustomExtSpinEdit(TComponent* AOwner);
    ~TXcCustomExtSpinEdit() override;

    void Loaded() override;

    TXcSpinButton* SpinButton() const { return FSpinButton; }
    TXcNumberType EditType() const { return FEditType; }
    void SetEditType(TXcNumberType Value);
    double Value() const { return FValue; }
    // Index 2 only: held within the bounds that are on; an unchanged value leaves the text.
    void SetValue(int Index, double Value);
    // The number's text in the current type, with the suffix.
    std::string FormatValue(double Value);
    int SpinBtnWidth() const { return FSpinBtnWidth; }
    // -1: as wide as the inner area is high.
    void SetSpinBtnWidth(int Index, int Value);
    uint16_t Interval() const;
    void SetInterval(uint16_t Value);
    // Index 0 the button's colour, 1 its hot arrow colour; any other index answers clNone.
    TColor SpinBtnColor(int Index) const;
    void SetSpinBtnColor(int Index, TColor Value);
    bool SpinBtnDiag() const;
    void SetSpinBtnDiag(bool Value);
    bool InfiniteMax() const { return FInfiniteMax; }
    void SetInfiniteMax(bool Value) { FInfiniteMax = Value; }
    bool InfiniteMin() const { return FInfiniteMin; }
    void SetInfiniteMin(bool Value) { FInfiniteMin = Value; }
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool Value) { FEditorEnabled = Value; }
    double Step() const { return FStep; }
    void SetStep(double Value) { FStep = Value; }
    double LargeStep() const { return FLargeStep; }
    void SetLargeStep(double Value) { FLargeStep = Value; }
    double FractionStep() const { return FFractionStep; }
    void SetFractionStep(double Value) { FFractionStep = Value; }

    // The spin button's events: focus, one step, then the edit's own event.
    virtual void SpinBtnUpClick(TObject* Sender);
    virtual void SpinBtnDownClick(TObject* Sender);

    TNotifyEvent OnSpinBtnUpClick;
    TNotifyEvent OnSpinBtnDownClick;

protected:
    void Dispatch(TMessage& Message) override;
    void ThemeChanged() override;
    void DoMouseExit() override;
    bool CanChange(const std::string& S) override;
    void AdjustInnerRect() override;
    void HandleEditKey(uint16_t& Key, TShiftState Shift) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;

private:
    // Both change the text only; Value follows on the next commit. False once the text's
    // events (its change, a text that does not read) freed the edit.
    [[nodiscard]] bool IncValue(double Delta);
    [[nodiscard]] bool DecValue(double Delta);
    enum TStepDirection : int8_t { sdDown = -1, sdUp = 1 };
    // One step either way: the bound ahead holds it, unless switched off.
    [[nodiscard]] bool StepValue(double Delta, TStepDirection Direction);
    double ReadValue();
    bool CaretAfterSeparator() const;
    // The caret back where the step began, when the new text reaches there.
    // False once the caret's change event freed the edit.
    [[nodiscard]] bool PutCaretBack(int S0);
    void CommitText();

    TXcSpinButton* FSpinButton;
    int FSpinBtnWidth = -1;
    bool FInfiniteMax = false;
    bool FInfiniteMin = false;
    bool FEditorEnabled = true;
    TXcNumberType FEditType = ntInteger;
    double FValue = 0;
    double FFractionStep = 0.1;
    double FLargeStep = 10;
    double FStep = 1;
};
