// TXcCustomMaskEdit: the custom edit as a typed entry field. MaskType says what the text
// holds: 0 an integer in Radix, 1 an unsigned integer, 2 a float in Radix, 3 a float with
// Decimals places, 4 a grouped float, 5 a currency amount, 6 a date, 7 a time, 8 a text
// laid out by a template, 9 free text. Typed and pasted characters are filtered by the
// kind, numbers are re-formatted while typed, values go to and from the text, and bad
// input reaches OnValidationError instead of raising.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/xc/XcCustomEdit.h"
#include "platform/core/DateTime.h"

class TXcCurrencySettings;
class TXcDateFormat;

using TXcCharCheckEvent = std::function<void(TObject* Sender, bool& Valid, int Position, char Ch)>;
using TXcRangeErrorEvent = std::function<void(TObject* Sender, double& Value, double MinValue, double MaxValue)>;

class EXcWrongDataType : public Exception {
public:
    using Exception::Exception;
};

class TXcCustomMaskEdit : public TXcCustomEdit {
    TARN_CLASS(TXcCustomMaskEdit, TXcCustomEdit)
public:
    explicit TXcCustomMaskEdit(TComponent* AOwner);
    ~TXcCustomMaskEdit() override;

    void Loaded() override;
    void CutToClipboard() override;
    void PasteFromClipboard() override;

    uint8_t MaskType() const { return FMaskType; }
    // Shows the new kind's empty value: "0", a zero in the number's form, today, the
    // current time or the template.
    void SetMaskType(uint8_t Kind);
    uint8_t Radix() const { return FRadix; }
    // Held within 2..36.
    void SetRadix(int Value);
    int Decimals() const { return FDecimals; }
    void SetDecimals(int Value);
    const std::string& Suffix() const { return FSuffix; }
    // The number keeps its text; the suffix after it is replaced.
    void SetSuffix(const std::string& Value);
    double MinValue() const { return FMinValue; }
    double MaxValue() const { return FMaxValue; }
    // Index 1 the lower bound, 2 the upper one; the other follows when passed.
    void SetMinMaxValue(int Index, double Value);
    bool RangeCheck() const { return FRangeCheck; }
    void SetRangeCheck(bool Value) { FRangeCheck = Value; }
    bool ValidateOnEnter() const { return FValidateOnEnter; }
    void SetValidateOnEnter(bool Value) { FValidateOnEnter = Value; }
    const std::string& Mask() const { return FMask; }
    void SetMaskTemplate(const std::string& Value) { FMask = Value; }
    char MaskBlank() const { return FMaskBlank; }
    void SetMaskBlank(char Value) { FMaskBlank = Value; }
    TXcDateFormat* DateSettings() const { return FDateSettings.get(); }
    void SetDateSettings(TXcDateFormat* Value);
    TXcCurrencySettings* CurrencySettings() const { return FCurrencySettings.get(); }

    // The values by kind. Reading another kind's value raises EXcWrongDataType; a text
    // that does not convert calls ValidationError and answers 0.
    int32_t GetIntegerValue();
    double GetFloatValue();
    TDateTime GetDateValue();
    TDateTime GetTimeValue();
    double GetCurrencyValue();
    // The text of Value in the kind's form, with the suffix.
    void SetFloatValue(double Value);

    // The suffix of kinds 0 to 4 and 9.
    std::string GetSuffix() const;
    // The text less a suffix it ends in.
    std::string TextWithoutSuffix() const;
    void SetTextWithSuffix(const std::string& S);
    // The length of the text before its suffix.
    int NumberLength() const;

    // The stored property "DateTime": the value of kinds 2 to 7 as a float (0 for the
    // others and for a text that does not convert), and the text it gives back.
    double StoredDateTime() const;
    void RestoreDateTime(double Value);

    // The template: what it shows empty, each position's class, and whether a text fits.
    std::string TemplateText() const;
    int PositionClass(int P) const;
    char LiteralAt(int P) const;
    bool CharFits(int P, char C);
    bool CharFitsOrBlank(int P, char C);
    bool TextFits(const std::string& S);
    // The first required position of S that does not hold what it needs; 0 when none.
    int MaskFirstError(const std::string& S);

    // Date entry: the day, month or year under the caret one step up (+1) or down (-1).
    // A date that does not exist calls ValidationError and leaves the text.
    void StepDateField(int Delta);

    virtual void ValidationError();
    // On focus loss: a lone minus is cleared; with RangeCheck the value is held within
    // MinValue..MaxValue, OnRangeError first.
    void CheckValueRange();

    TXcCharCheckEvent OnCharCheck;
    TXcRangeErrorEvent OnRangeError;
    TNotifyEvent OnValidationError;

protected:
    void Dispatch(TMessage& Message) override;
    // The kind's filter takes the character OnKeyPress left, so that no handler slips a
    // refused character past it.
    void TypeChar(char C) override;
    void HandleEditKey(uint16_t& Key, TShiftState Shift) override;
    int ReplaceableLength(int From, int Length, const std::string& S) override;
    void BeforeInsert(int Pos, std::string& S) override;
    void AfterDelete(int Pos, const std::string& Deleted) override;
    void BeginChange() override;
    void EndChange() override;
    void TextChangedAt(int At) override;
    void CursorPosChanged() override;
    int PosFromPoint(TPoint Point) override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;

private:
    struct TTemplateEntry {
        int Class;
        char Literal;
        bool Required;
        bool Escaped;
    };
    std::vector<TTemplateEntry> TemplateEntries() const;
    bool IsRadixDigit(char C) const;
    bool Holds(char C) const { return Text().find(C) != std::string::npos; }
    char CharAtCaret() const;
    double ReadFloat() const;
    int64_t ReadInteger() const;
    bool AcceptsChar(char C);
    // Empties S when the kind refuses it at Pos.
    void FilterInsertion(int Pos, std::string& S);
    // A selection that reaches into the suffix ends before it.
    void KeepSelectionBeforeSuffix();
    void TypeDecimalIntoAmount(char C);
    void ReformatNumber(bool Grouped);
    void ReformatAmount();
    // Puts the text before the keystroke back; false once its change events freed the edit.
    [[nodiscard]] bool RefuseKeystroke();
    void ShowReformatted(const std::string& S);
    // What Count template positions from From show empty: blanks, and their literals.
    std::string TemplateBlanks(int From, int Count) const;
    void ClearTemplateRange();
    void FitTemplate(int Pos, std::string& S);
    void CheckOnExit();
    void CheckOnEnter();
    // False once the focus's arrival freed the edit: its handlers run the caller's code.
    [[nodiscard]] bool TakeFocusBack();
    void TypeIntoDate(char C);
    void ReformatDate();
    // False once the new text's change events freed the edit.
    [[nodiscard]] bool ShowEditDate(TDateTime Value);
    void MoveToField(int Pos);
    int FieldKind() const;
    std::string FieldText() const;

    std::string FSuffix;
    std::string FPrevText;
    // The length of the text the current edit took away.
    int FDeletedLength = 0;
    // What was inserted into the template did not fit.
    bool FTemplateRefused = false;
    std::string FMask;
    uint8_t FRadix = 10;
    bool FValidateOnEnter = false;
    bool FRangeCheck = false;
    char FDecimalChar;
    char FMaskBlank = '_';
    int FDecimals = 1;
    std::unique_ptr<TXcDateFormat, TObjectDeleter> FDateSettings;
    std::unique_ptr<TXcCurrencySettings, TObjectDeleter> FCurrencySettings;
    int FGroupCount = 0;
    double FMinValue = -1.0;
    double FMaxValue = -1.0;
    uint8_t FMaskType = 8;
    bool FReformatting = false;
    // A drop of dragged text: the text before its deletion, and whether the edit refused it.
    std::string FTextBeforeDrop;
    int FRecordsBeforeDrop = 0;
    bool FDropRefused = false;
    // Date entry: digits typed into the current field, and the month number being typed.
    int FDateKeystrokes = 0;
    int FTypedMonth = 0;
};
