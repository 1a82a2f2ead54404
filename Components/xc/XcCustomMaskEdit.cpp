#include "Components/xc/XcCustomMaskEdit.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Components/xc/XcClass.h"
#include "Components/xc/XcCurrencySettings.h"
#include "Components/xc/core/XcAmountText.h"
#include "Components/xc/core/XcDateFormat.h"
#include "Components/xc/core/XcRadix.h"
#include "platform/core/AnsiText.h"
#include "platform/core/LifeFlag.h"
#include "platform/core/Numbers.h"
#include "platform/core/SysUtils.h"

namespace {

constexpr uint8_t MaskInteger = 0;
constexpr uint8_t MaskUnsigned = 1;
constexpr uint8_t MaskFloat = 2;
constexpr uint8_t MaskFixed = 3;
constexpr uint8_t MaskGrouped = 4;
constexpr uint8_t MaskAmount = 5;
constexpr uint8_t MaskDate = 6;
constexpr uint8_t MaskTime = 7;
constexpr uint8_t MaskTemplate = 8;

bool IsAnsiLetter(char C)
{
    return IsCharAlphaA(C) != FALSE;
}

// The class of a template character; -1 for a character that takes the class before it.
int TemplateClassOf(char C)
{
    switch (C) {
    case 'a': return 1;
    case 'A': return 2;
    case 'b': return 3;
    case '0': return 4;
    case '9': return 5;
    case 'c': return 6;
    case 'r': return 7;
    case 'v': return 8;
    case '1': return 9;
    case '8': return 10;
    case '#': return 11;
    case '*': return 12;
    default: return -1;
    }
}

bool IsDigitChar(char C)
{
    return C >= '0' && C <= '9';
}

// Date entry's field kinds: D runs 1..4 (3 and 4 name the weekday), M runs 11..14, Y
// runs 21..24.
bool IsDayField(int Kind)
{
    return Kind == 1 || Kind == 2;
}

bool IsMonthField(int Kind)
{
    return Kind >= 11 && Kind <= 14;
}

bool IsYearField(int Kind)
{
    return Kind >= 21 && Kind <= 24;
}

// A date of the years 1..9999, the dates a text shows.
bool IsShownDate(TDateTime Value)
{
    uint16_t Year, Month, Day;
    DecodeDate(Value, Year, Month, Day);
    return Year != 0;
}

std::string LongTimeText(TDateTime Value)
{
    return FormatDateTime(FormatSettings().LongTimeFormat, Value);
}

}  // namespace

TXcCustomMaskEdit::TXcCustomMaskEdit(TComponent* AOwner)
    : TXcCustomEdit(AOwner), FDecimalChar(DecimalSeparator()), FDateSettings(New<TXcDateFormat>()),
      FCurrencySettings(New<TXcCurrencySettings>())
{
    FDateSettings->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
    FCurrencySettings->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
}

TXcCustomMaskEdit::~TXcCustomMaskEdit()
{
    FDateSettings->OnChange = nullptr;
    FCurrencySettings->OnChange = nullptr;
}

void TXcCustomMaskEdit::ValidationError()
{
    Fire(OnValidationError, this);
}

// ---- kinds and values ----

void TXcCustomMaskEdit::SetMaskType(uint8_t Kind)
{
    if (Kind == FMaskType)
        return;
    FMaskType = Kind;
    try {
        switch (Kind) {
        case MaskInteger:
        case MaskUnsigned:
        case MaskFloat: SetText("0"); break;
        case MaskFixed:
            FRadix = 10;
            SetText(FloatToStrF(0, ffFixed, 15, FDecimals));
            break;
        case MaskGrouped:
            FRadix = 10;
            SetText(FloatToStrF(0, ffNumber, 15, FDecimals));
            break;
        case MaskAmount:
            FRadix = 10;
            SetText(FCurrencySettings->FormatAmount(0));
            break;
        case MaskDate:
            Edit().SetMouseSelect(false);
            if (Text().empty())
                SetText(FDateSettings->FormatDate(::Date()));
            else
                FDateSettings->ParseDate(Text());
            break;
        case MaskTime:
            if (Text().empty())
                SetText(LongTimeText(::Now()));
            else
                StrToTime(Text());
            break;
        case MaskTemplate: SetText(TemplateText()); break;
        default: break;
        }
    } catch (const Exception&) {
        // The caller's OnValidationError may free the edit.
        const TLifeFlag::TWatch Alive = LifeWatch();
        ValidationError();
        if (!Alive())
            return;
        if (Kind == MaskDate)
            SetText(FDateSettings->FormatDate(::Date()));
        else if (Kind == MaskTime)
            SetText(LongTimeText(::Now()));
    }
}

void TXcCustomMaskEdit::SetRadix(int Value)
{
    FRadix = static_cast<uint8_t>(ClampRadix(Value));
}

void TXcCustomMaskEdit::SetDecimals(int Value)
{
    if (Value == FDecimals)
        return;
    FDecimals = Value;
    FCurrencySettings->SetDecimals(static_cast<uint8_t>(std::clamp(Value, 0, 255)));
    TextChangedAt(1);
}

void TXcCustomMaskEdit::SetSuffix(const std::string& Value)
{
    const std::string Number = TextWithoutSuffix();
    FSuffix = Value;
    SetText(Number + GetSuffix());
}

void TXcCustomMaskEdit::SetMinMaxValue(int Index, double Value)
{
    if (Index == 1 && Value != FMinValue) {
        FMinValue = Value;
        if (Value > FMaxValue)
            FMaxValue = Value;
    } else if (Index == 2 && Value != FMaxValue) {
        FMaxValue = Value;
        if (Value < FMinValue)
            FMinValue = Value;
    }
}

void TXcCustomMaskEdit::SetDateSettings(TXcDateFormat* Value)
{
    FDateSettings->Assign(Value);
}

std::string TXcCustomMaskEdit::GetSuffix() const
{
    return FMaskType >= MaskAmount && FMaskType <= MaskTemplate ? std::string() : FSuffix;
}

// Only a suffix the text ends in is taken off: a text that has lost its suffix keeps its
// last digits.
std::string TXcCustomMaskEdit::TextWithoutSuffix() const
{
    const std::string Ending = GetSuffix();
    const std::string& T = Text();
    if (Ending.empty() || T.size() < Ending.size() || T.compare(T.size() - Ending.size(), Ending.size(), Ending) != 0)
        return T;
    return T.substr(0, T.size() - Ending.size());
}

int TXcCustomMaskEdit::NumberLength() const
{
    return static_cast<int>(TextWithoutSuffix().size());
}

void TXcCustomMaskEdit::SetTextWithSuffix(const std::string& S)
{
    SetText(S + GetSuffix());
}

// A character that is no digit of the base, or a number beyond 64 bits, does not read
// (EConvertError) rather than count as a 0 digit or wrap: either would show one number
// and give another.
int64_t TXcCustomMaskEdit::ReadInteger() const
{
    const std::string S = TextWithoutSuffix();
    return S.empty() ? 0 : StrToInt64Radix(S, FRadix);
}

double TXcCustomMaskEdit::ReadFloat() const
{
    const std::string S = RemoveGroupSeparators(TextWithoutSuffix());
    return S.empty() ? 0 : StrToFloatRadix(FRadix, S);
}

int32_t TXcCustomMaskEdit::GetIntegerValue()
{
    if (FMaskType != MaskInteger)
        throw EXcWrongDataType("No integer entered");
    try {
        // A value beyond 32 bits does not read either: its low 32 bits are another number.
        const int64_t Value = ReadInteger();
        if (Value < std::numeric_limits<int32_t>::min() || Value > std::numeric_limits<int32_t>::max())
            throw EConvertError("'" + Text() + "' is not a valid integer value");
        return static_cast<int32_t>(Value);
    } catch (const EConvertError&) {
        ValidationError();
        return 0;
    }
}

double TXcCustomMaskEdit::GetFloatValue()
{
    if (FMaskType != MaskFloat && FMaskType != MaskFixed && FMaskType != MaskGrouped)
        throw EXcWrongDataType("No float entered");
    try {
        return ReadFloat();
    } catch (const EConvertError&) {
        ValidationError();
        return 0;
    }
}

TDateTime TXcCustomMaskEdit::GetDateValue()
{
    if (FMaskType != MaskDate)
        throw EXcWrongDataType("No date entered");
    if (Text().empty())
        return 0;
    try {
        return FDateSettings->ParseDate(Text());
    } catch (const EConvertError&) {
        ValidationError();
        return 0;
    }
}

TDateTime TXcCustomMaskEdit::GetTimeValue()
{
    if (FMaskType != MaskTime)
        throw EXcWrongDataType("No time entered");
    try {
        return StrToTime(TextWithoutSuffix());
    } catch (const EConvertError&) {
        ValidationError();
        return 0;
    }
}

double TXcCustomMaskEdit::GetCurrencyValue()
{
    const std::string S = TextWithoutSuffix();
    return S.empty() ? 0 : static_cast<double>(FCurrencySettings->ParseAmount(S)) / 10000;
}

void TXcCustomMaskEdit::SetFloatValue(double Value)
{
    // Not a number, or an infinite one, has no text in any kind, nor a day outside the years
    // 1..9999 in a date: the text stays.
    if (!std::isfinite(Value))
        return;
    switch (FMaskType) {
    case MaskInteger: SetTextWithSuffix(IntToStrRadix(IntegerTextValue(Value), FRadix)); break;
    // The magnitude of the whole value: cut to 32 bits first, 2^31 would turn into -2^31,
    // whose magnitude no 32-bit integer holds.
    case MaskUnsigned:
        SetTextWithSuffix(IntToStrRadix(std::abs(Trunc(std::clamp(Value, -9.2e18, 9.2e18))), FRadix));
        break;
    case MaskFloat: SetTextWithSuffix(FloatToStrRadix(FRadix, 1, Value)); break;
    case MaskFixed: SetTextWithSuffix(FormatRadixNumber(rnFixed, FRadix, FDecimals, Value)); break;
    case MaskGrouped: SetTextWithSuffix(FormatRadixNumber(rnGrouped, FRadix, FDecimals, Value)); break;
    case MaskAmount: SetTextWithSuffix(FCurrencySettings->FormatAmount(AmountOf(Value))); break;
    case MaskDate:
        if (IsShownDate(Value))
            SetTextWithSuffix(FDateSettings->FormatEditDate(Value));
        break;
    case MaskTime: SetTextWithSuffix(LongTimeText(Value)); break;
    default: break;
    }
}

void TXcCustomMaskEdit::CheckValueRange()
{
    // The error event and each change of the text may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (TextWithoutSuffix() == "-")
        SetTextWithSuffix("");
    if (!Alive() || !FRangeCheck)
        return;
    // The whole 64 bits are read, so that a number beyond 32 bits is held at MaxValue rather
    // than taken as 0; a text that does not read at all is left to the user to mend (after
    // OnValidationError) rather than replaced by a bound.
    double V;
    try {
        switch (FMaskType) {
        case MaskInteger: V = static_cast<double>(ReadInteger()); break;
        case MaskUnsigned: V = static_cast<double>(static_cast<uint64_t>(ReadInteger())); break;
        case MaskFloat:
        case MaskFixed:
        case MaskGrouped: V = ReadFloat(); break;
        case MaskAmount: V = GetCurrencyValue(); break;
        default: V = FMinValue; break;
        }
    } catch (const EConvertError&) {
        ValidationError();
        return;
    }
    if (V > FMaxValue) {
        Fire(OnRangeError, this, V, FMinValue, FMaxValue);
        if (!Alive())
            return;
        if (V > FMaxValue)
            V = FMaxValue;
        SetFloatValue(V);
        if (!Alive())
            return;
    }
    if (V < FMinValue) {
        Fire(OnRangeError, this, V, FMinValue, FMaxValue);
        if (!Alive())
            return;
        if (V < FMinValue)
            V = FMinValue;
        SetFloatValue(V);
    }
}

double TXcCustomMaskEdit::StoredDateTime() const
{
    try {
        switch (FMaskType) {
        case MaskFloat:
        case MaskFixed:
        case MaskGrouped: {
            const std::string S = RemoveGroupSeparators(Text());
            return S.empty() ? 0 : StrToFloat(S);
        }
        case MaskAmount: return static_cast<double>(FCurrencySettings->ParseAmount(Text())) / 10000;
        case MaskDate: return FDateSettings->ParseDate(Text());
        case MaskTime: return StrToTime(Text());
        default: return 0;
        }
    } catch (const EConvertError&) {
        return 0;
    }
}

void TXcCustomMaskEdit::RestoreDateTime(double Value)
{
    switch (FMaskType) {
    case MaskFloat:
    case MaskFixed:
    case MaskGrouped: SetText(FloatToStr(Value)); break;
    case MaskAmount: SetText(FCurrencySettings->FormatAmount(AmountOf(Value))); break;
    case MaskDate:
        if (IsShownDate(Value))
            SetText(FDateSettings->FormatDate(Value));
        break;
    case MaskTime: SetText(LongTimeText(Value)); break;
    default: break;
    }
}

// ---- the template ----

std::vector<TXcCustomMaskEdit::TTemplateEntry> TXcCustomMaskEdit::TemplateEntries() const
{
    // A "!" or a backslash with nothing after it makes no position.
    std::vector<TTemplateEntry> Entries;
    int Class = -1;
    for (size_t I = 0; I < FMask.size(); ++I) {
        bool Required = false;
        if (FMask[I] == '!') {
            Required = true;
            if (++I == FMask.size())
                break;
        }
        if (FMask[I] == '\\') {
            if (++I == FMask.size())
                break;
            Entries.push_back({0, FMask[I], Required, true});
            Class = 0;
            continue;
        }
        if (const int Own = TemplateClassOf(FMask[I]); Own >= 0)
            Class = Own;
        Entries.push_back({Class, FMask[I], Required, false});
    }
    return Entries;
}

std::string TXcCustomMaskEdit::TemplateText() const
{
    std::string S;
    for (const TTemplateEntry& E : TemplateEntries())
        S += E.Escaped ? E.Literal : FMaskBlank;
    return S;
}

int TXcCustomMaskEdit::PositionClass(int P) const
{
    const auto Entries = TemplateEntries();
    return P >= 1 && P <= static_cast<int>(Entries.size()) ? Entries[static_cast<size_t>(P - 1)].Class : -1;
}

char TXcCustomMaskEdit::LiteralAt(int P) const
{
    const auto Entries = TemplateEntries();
    return P >= 1 && P <= static_cast<int>(Entries.size()) ? Entries[static_cast<size_t>(P - 1)].Literal : ' ';
}

bool TXcCustomMaskEdit::CharFits(int P, char C)
{
    const bool Digit = IsDigitChar(C);
    const bool Sign = C == '+' || C == '-';
    switch (PositionClass(P)) {
    case 0: return C == LiteralAt(P);
    case 1: return IsAnsiLetter(C) && IsCharLowerA(C);
    case 2: return IsAnsiLetter(C) && IsCharUpperA(C);
    case 3: return IsAnsiLetter(C);
    case 4: return Digit;
    case 5: return Digit && C != '0';
    case 6: return IsAnsiLetter(C) || Digit;
    case 7: {
        bool Valid = false;
        Fire(OnCharCheck, this, Valid, P, C);
        return Valid;
    }
    case 8: return Sign;
    case 9: return C == '0' || C == '1';
    case 10: return C == ' ' || Digit;
    case 11: return Sign || Digit;
    case 12: return Sign || (Digit && C != '0');
    default: return false;
    }
}

bool TXcCustomMaskEdit::CharFitsOrBlank(int P, char C)
{
    return C == FMaskBlank || CharFits(P, C);
}

bool TXcCustomMaskEdit::TextFits(const std::string& S)
{
    if (S.size() > TemplateText().size())
        return false;
    for (size_t I = 0; I < S.size(); ++I)
        if (!CharFitsOrBlank(static_cast<int>(I + 1), S[I]))
            return false;
    return true;
}

int TXcCustomMaskEdit::MaskFirstError(const std::string& S)
{
    const auto Entries = TemplateEntries();
    for (size_t I = 0; I < S.size() && I < Entries.size(); ++I) {
        const TTemplateEntry& E = Entries[I];
        if (E.Required && !E.Escaped && !CharFits(static_cast<int>(I + 1), S[I]))
            return static_cast<int>(I + 1);
    }
    return 0;
}

std::string TXcCustomMaskEdit::TemplateBlanks(int From, int Count) const
{
    std::string Cleared;
    for (int P = From; P < From + Count; ++P)
        Cleared += PositionClass(P) == 0 ? LiteralAt(P) : FMaskBlank;
    return Cleared;
}

void TXcCustomMaskEdit::ClearTemplateRange()
{
    Edit().InsertReplacingSelection(TemplateBlanks(SelStart(), SelLength()));
}

// ---- typing ----

bool TXcCustomMaskEdit::IsRadixDigit(char C) const
{
    const char U = AnsiUpperChar(C);
    int Value = 99;
    if (U >= '0' && U <= '9')
        Value = U - '0';
    else if (U >= 'A' && U <= 'Z')
        Value = U - 'A' + 10;
    return Value < FRadix;
}

char TXcCustomMaskEdit::CharAtCaret() const
{
    const int P = CursorPos();
    return P >= 1 && P <= static_cast<int>(Text().size()) ? Text()[static_cast<size_t>(P - 1)] : '\0';
}

bool TXcCustomMaskEdit::AcceptsChar(char C)
{
    const bool SelectionFromStart = SelStart() == 1 && SelLength() > 0;
    switch (FMaskType) {
    case MaskInteger:
        if (C == '-')
            return (CursorPos() == 1 && !Holds('-')) || SelectionFromStart;
        return IsRadixDigit(C) && CharAtCaret() != '-';
    case MaskUnsigned: return IsRadixDigit(C);
    case MaskFloat:
    case MaskFixed:
    case MaskGrouped:
        if (C == '-')
            return CursorPos() == 1 && !Holds('-');
        if (C == FDecimalChar) {
            const size_t At = Text().find(FDecimalChar);
            if (At != std::string::npos) {
                SetCursorPos(static_cast<int>(At) + 2);
                return false;
            }
            return Text().find('-', static_cast<size_t>(CursorPos() - 1)) == std::string::npos;
        }
        return IsRadixDigit(C) && (CharAtCaret() != '-' || SelectionFromStart);
    case MaskTime: return IsDigitChar(C) || C == FormatSettings().TimeSeparator;
    case MaskTemplate: return CharFitsOrBlank(SelStart(), C);
    default: return true;
    }
}

void TXcCustomMaskEdit::TypeDecimalIntoAmount(char C)
{
    const std::string& T = Text();
    const size_t At = T.find(FDecimalChar);
    if (At == std::string::npos) {
        TXcCustomEdit::TypeChar(C);
        return;
    }
    const int D = static_cast<int>(At) + 1;
    if (SelLength() > 0) {
        if (D == SelStart() || D == SelStart() + SelLength())
            TXcCustomEdit::TypeChar(C);
        return;
    }
    // The separator moves: the stretch between it and the caret is replaced at once.
    const int Caret = CursorPos();
    std::string Moved;
    if (D >= Caret) {
        Moved = std::string(1, C) + T.substr(static_cast<size_t>(Caret - 1), static_cast<size_t>(D - Caret));
        Edit().SetSelStart(Caret);
        Edit().SetSelLength(D - Caret + 1);
    } else {
        Moved = T.substr(At + 1, static_cast<size_t>(Caret - D - 1)) + std::string(1, C);
        Edit().SetSelStart(D);
        Edit().SetSelLength(Caret - D);
    }
    Edit().InsertReplacingSelection(Moved);
}

void TXcCustomMaskEdit::TypeChar(char C)
{
    if (FMaskType == MaskTemplate && SelLength() > 1)
        SetSelLength(1);
    if (FValidateOnEnter && C == '\r') {
        Perform(WM_KILLFOCUS, 0, 0);
        Perform(WM_SETFOCUS, 0, 0);
        return;
    }
    if (!GetSuffix().empty() && CursorPos() > NumberLength() + 1)
        return;
    if (FMaskType == MaskDate) {
        TypeIntoDate(C);
        return;
    }
    if (FMaskType == MaskAmount && C == FDecimalChar) {
        TypeDecimalIntoAmount(C);
        return;
    }
    if (!AcceptsChar(C))
        return;
    // In overwrite mode the character after the number is the suffix's first: the typed
    // one goes in front of it instead.
    if (!GetSuffix().empty() && SelLength() == 0 && CursorPos() == NumberLength() + 1 && xc::LibraryApplication &&
        (xc::LibraryApplication->SharedEditState() & esInsert) == 0) {
        if (static_cast<uint8_t>(C) >= 32)
            Edit().InsertReplacingSelection(std::string(1, Edit().CharCase() == ecUpperCase   ? AnsiUpperChar(C)
                                                           : Edit().CharCase() == ecLowerCase ? AnsiLowerChar(C)
                                                                                              : C));
        return;
    }
    // A template is typed over by selecting the position, not by clearing the insert mode:
    // every edit of the application shares that mode, and would be left overwriting.
    if (FMaskType == MaskTemplate && SelLength() == 0 && SelStart() <= static_cast<int>(Text().size()))
        Edit().SetSelLength(1);
    TXcCustomEdit::TypeChar(C);
}

// The one guard of the suffix, whichever path replaces text (a key, a message, a command,
// a drop, a caller of the text model): what a change removes stops in front of the
// suffix, as Backspace and Delete do, and a replacement that would take part of it is
// refused, as a paste over it is.
int TXcCustomMaskEdit::ReplaceableLength(int From, int Length, const std::string& S)
{
    const int BeforeSuffix = std::max(NumberLength() - From + 1, 0);
    if (GetSuffix().empty() || Length <= BeforeSuffix)
        return Length;
    return S.empty() && BeforeSuffix > 0 ? BeforeSuffix : -1;
}

void TXcCustomMaskEdit::BeforeInsert(int Pos, std::string& S)
{
    const bool Inserting = !S.empty();
    if (FMaskType == MaskTemplate)
        FitTemplate(Pos, S);
    else if (Inserting)
        FilterInsertion(Pos, S);
    if (Inserting && S.empty() && Edit().DraggingText())
        FDropRefused = true;
}

// A template keeps its positions, whichever path replaces a selection (a cut, the Delete
// command, a paste, a drop, a message): what is inserted is filled up with the cleared
// positions, and what does not fit leaves them cleared, as Delete clears them.
void TXcCustomMaskEdit::FitTemplate(int Pos, std::string& S)
{
    const std::string Cleared = TemplateBlanks(Pos, FDeletedLength);
    if (S.size() < Cleared.size())
        S += Cleared.substr(S.size());
    std::string T = Text();
    T.insert(static_cast<size_t>(std::clamp(Pos - 1, 0, static_cast<int>(T.size()))), S);
    if (!TextFits(T)) {
        FTemplateRefused = !S.empty();
        S = Cleared;
    }
}

void TXcCustomMaskEdit::FilterInsertion(int Pos, std::string& S)
{
    auto AllDigits = [&](const std::string& Part) {
        return std::all_of(Part.begin(), Part.end(), [&](char C) { return IsRadixDigit(C); });
    };
    // The selection is already removed: Text is what S goes into. Nothing goes after the
    // number, nor in front of its minus, whichever path inserts it (a paste, a drop, a
    // message).
    if (!GetSuffix().empty() && Pos > NumberLength() + 1) {
        S.clear();
        return;
    }
    const bool BeforeMinus = Pos == 1 && !Text().empty() && Text()[0] == '-';
    switch (FMaskType) {
    case MaskInteger: {
        const bool Minus = S[0] == '-';
        if ((Minus && Pos > 1) || BeforeMinus || !AllDigits(Minus ? S.substr(1) : S))
            S.clear();
        break;
    }
    case MaskUnsigned:
        if (!AllDigits(S))
            S.clear();
        break;
    case MaskFloat: {
        const bool Bad = std::any_of(S.begin(), S.end(), [&](char C) { return C != '-' && C != FDecimalChar && !IsRadixDigit(C); });
        const size_t Minus = S.find('-');
        if (Bad || BeforeMinus || (Minus != std::string::npos && (Minus != 0 || Pos > 1)) ||
            (S.find(FDecimalChar) != std::string::npos && Holds(FDecimalChar)) ||
            (Minus != std::string::npos && Holds('-')))
            S.clear();
        break;
    }
    default: break;
    }
}

void TXcCustomMaskEdit::AfterDelete(int, const std::string& Deleted)
{
    FPrevText = Text();
    FDeletedLength = static_cast<int>(Deleted.size());
    // A drop first takes the dragged text away; when the edit refuses it where it is
    // dropped, what was there comes back (EndChange) rather than being lost.
    if (Edit().DraggingText() && !Deleted.empty()) {
        FTextBeforeDrop = Text();
        FRecordsBeforeDrop = Edit().UndoCount();
    }
}

void TXcCustomMaskEdit::BeginChange()
{
    FGroupCount = CountGroupSeparators(Text(), CursorPos() - 1);
}

void TXcCustomMaskEdit::EndChange()
{
    TXcCustomEdit::EndChange();
    if (FDropRefused) {
        FDropRefused = false;
        while (Edit().UndoCount() > FRecordsBeforeDrop)
            Edit().DropLastRecord();
        Edit().ReformatText(FTextBeforeDrop);
        return;
    }
    if (FMaskType == MaskAmount) {
        const int P = FCurrencySettings->NumberPosition(FCurrencySettings->ParseAmount(Text()));
        if (P >= CursorPos()) {
            SetCursorPos(P + 1);
            SetSelStart(P + 1);
        }
    }
    if (FMaskType == MaskGrouped || FMaskType == MaskAmount) {
        const int Now = CountGroupSeparators(Text(), SelStart() - 1);
        if (Now > FGroupCount) {
            SetSelStart(SelStart() + Now - FGroupCount);
            SetCursorPos(SelStart());
        }
    }
}

// ---- live re-formatting ----

// The re-formatted number keeps the suffix, as every number text of the edit does. One
// that would pass MaxLength refuses the keystroke: cut to MaxLength it would be another
// number.
void TXcCustomMaskEdit::ShowReformatted(const std::string& S)
{
    const std::string Full = S + GetSuffix();
    if (MaxLength() > 0 && static_cast<int>(Full.size()) > MaxLength()) {
        (void)RefuseKeystroke();
        return;
    }
    Edit().ReformatText(Full);
}

bool TXcCustomMaskEdit::RefuseKeystroke()
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    Edit().ReformatText(FPrevText);
    if (!Alive())
        return false;
    Edit().DropLastRecord();
    return true;
}

void TXcCustomMaskEdit::ReformatNumber(bool Grouped)
{
    const TFloatFormat Format = Grouped ? ffNumber : ffFixed;
    try {
        std::string Typed = TextWithoutSuffix();
        if (Typed == FloatToStrF(ReadFloat(), Format, 15, FDecimals))
            return;
        if (!Grouped) {
            const size_t At = Typed.find(FDecimalChar);
            if (At != std::string::npos && static_cast<int>(Typed.size() - At - 1) > FDecimals)
                Typed.pop_back();
        }
        const double Value =
            Typed.empty() || Typed == "-" ? 0 : StrToFloatRadix(FRadix, RemoveGroupSeparators(Typed));
        std::string Result = FloatToStrF(Value, Format, 15, FDecimals);
        if (!Typed.empty() && Typed[0] == '-' && (Result.empty() || Result[0] != '-') && Result.size() >= 2)
            Result = "-" + Result;
        ShowReformatted(Result);
    } catch (const EConvertError&) {
        ValidationError();
    }
}

void TXcCustomMaskEdit::ReformatAmount()
{
    const std::string F = FCurrencySettings->FormatAmount(FCurrencySettings->ParseAmount(TextWithoutSuffix()));
    if (F != Text())
        ShowReformatted(F);
}

void TXcCustomMaskEdit::TextChangedAt(int At)
{
    if (!FReformatting) {
        // A re-formatted text announces itself at once: its handlers may free the edit.
        const TLifeFlag::TWatch Alive = LifeWatch();
        const TRestoreWhileAlive Reformatting(FReformatting, true, Alive);
        switch (FMaskType) {
        case MaskFixed: ReformatNumber(false); break;
        case MaskGrouped: ReformatNumber(true); break;
        case MaskAmount: ReformatAmount(); break;
        case MaskTemplate:
            if (!TextFits(Text())) {
                if (!RefuseKeystroke())
                    return;
            } else if (FTemplateRefused && Text() == FPrevText) {
                Edit().DropLastRecord();  // a refused paste that changed nothing leaves no record
            }
            FTemplateRefused = false;
            break;
        case MaskDate: ReformatDate(); break;
        default: break;
        }
        if (!Alive())
            return;
    }
    // Also for an empty date while loading: the shown text must follow the text, and
    // nothing is announced while loading.
    TXcCustomEdit::TextChangedAt(At);
}

// ---- date entry ----

int TXcCustomMaskEdit::FieldKind() const
{
    return FDateSettings->FieldKindAt(CursorPos(), Text());
}

std::string TXcCustomMaskEdit::FieldText() const
{
    const int Start = FDateSettings->FieldStartAt(CursorPos(), Text());
    const int Length = FDateSettings->FieldLengthAt(CursorPos(), Text());
    if (Start < 1 || Start > static_cast<int>(Text().size()))
        return {};
    return Trim(Text().substr(static_cast<size_t>(Start - 1), static_cast<size_t>(std::max(Length, 0))));
}

void TXcCustomMaskEdit::MoveToField(int Pos)
{
    FDateKeystrokes = 0;
    SetCursorPos(Pos);
    SetSelStart(CursorPos());
    Edit().SetSelLength(FDateSettings->FieldLengthAt(CursorPos(), Text()));
}

void TXcCustomMaskEdit::CursorPosChanged()
{
    TXcCustomEdit::CursorPosChanged();
    if (FMaskType == MaskDate)
        Edit().SetSelLength(FDateSettings->FieldLengthAt(CursorPos(), Text()));
}

int TXcCustomMaskEdit::PosFromPoint(TPoint Point)
{
    const int Pos = TXcCustomEdit::PosFromPoint(Point);
    return FMaskType == MaskDate ? std::max(FDateSettings->FieldStartAt(Pos, Text()), 1) : Pos;
}

bool TXcCustomMaskEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    // The caller's wheel events may free the edit: it has taken the notch then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    const bool Handled = TXcCustomEdit::DoMouseWheel(Shift, WheelDelta, MousePos);
    if (!Alive())
        return true;
    if (FMaskType != MaskDate || ReadOnly())
        return Handled;
    StepDateField(WheelDelta > 0 ? 1 : -1);
    // The notch is spent: a notch left unhandled goes on to the parent window, which offers
    // it to the focused control, this edit, once more.
    return true;
}

void TXcCustomMaskEdit::StepDateField(int Delta)
{
    const int Kind = FieldKind();
    const int Caret = CursorPos();
    if (!IsDayField(Kind) && !IsMonthField(Kind) && !IsYearField(Kind))
        return;
    // A text that is no date has nothing to step from: the date 0 would replace it.
    if (Text().empty())
        return;
    TDateTime D;
    try {
        D = FDateSettings->ParseDate(Text());
    } catch (const EConvertError&) {
        ValidationError();
        return;
    }
    uint16_t Year, Month, Day;
    DecodeDate(D, Year, Month, Day);
    TDateTime Stepped = D;
    if (IsDayField(Kind)) {
        Stepped = D + Delta;
        if (!IsShownDate(Stepped)) {
            ValidationError();
            return;
        }
    } else if (IsMonthField(Kind)) {
        const int NewMonth = (Month + Delta + 11) % 12 + 1;
        if (!TryEncodeDate(Year, NewMonth, Day, Stepped)) {
            ValidationError();
            return;
        }
    } else if (!TryEncodeDate(Year + Delta, Month, Day, Stepped)) {
        ValidationError();
        return;
    }
    if (!ShowEditDate(Stepped))
        return;
    SetCursorPos(Caret);
    SetSelStart(CursorPos());
    Edit().SetSelLength(FDateSettings->FieldLengthAt(CursorPos(), Text()));
}

// A date shown anew starts an empty undo history: the earlier records hold the places of
// the text as it was typed, and undone over the new one they would make another date.
bool TXcCustomMaskEdit::ShowEditDate(TDateTime Value)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    Edit().ReformatText(FDateSettings->FormatEditDate(Value));
    if (!Alive())
        return false;
    Edit().ClearUndo();
    return true;
}

void TXcCustomMaskEdit::TypeIntoDate(char C)
{
    const char Separator = FormatSettings().DateSeparator;
    if (ReadOnly() || !(IsDigitChar(C) || C == Separator))
        return;
    int S0 = SelStart();
    int L0 = SelLength();
    std::string T = FieldText();
    ++FDateKeystrokes;
    const int Kind = FieldKind();
    const bool Day = IsDayField(Kind);
    const bool MonthNumber = Kind == 11 || Kind == 12;
    // The field's new text is announced (and re-formatted) at once: its change events may
    // free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if ((Day || MonthNumber || Kind == 13 || Kind == 14) && C == Separator) {
        MoveToField(FDateSettings->NextFieldStart(CursorPos(), Text()));
        return;
    }
    if (Day || MonthNumber) {
        if (FDateKeystrokes == 1)
            T.clear();
        // Two digits only where the first allows a second: days up to 31, months up to 12.
        auto Continues = [&](char First) {
            return Day ? First < '3' || (First == '3' && (C == '0' || C == '1'))
                       : First == '0' || (First == '1' && C >= '0' && C <= '2');
        };
        std::string Field;
        if (T.size() == 1 && Continues(T[0]))
            Field = T + C;
        else if (T.size() == 2 && (Day ? Continues(T[1]) : T[0] == '0' && (T[1] == '0' || T[1] == '1') && C >= '0' && C <= '2'))
            Field = std::string(1, T[1]) + C;
        else
            Field = std::string(1, C) + ' ';
        Edit().InsertReplacingSelection(Field);
        if (!Alive())
            return;
        SetCursorPos(CursorPos() - 2);
    } else if (Kind == 13 || Kind == 14) {
        if (FDateKeystrokes == 3)
            FDateKeystrokes = 1;
        if (FDateKeystrokes == 1)
            FTypedMonth = 0;
        FTypedMonth = FTypedMonth == 1 ? 10 + (C - '0') : C - '0';
        // A number that names no month leaves the field as it is.
        if (FTypedMonth < 1 || FTypedMonth > 12)
            return;
        const auto& Names = Kind == 13 ? FormatSettings().ShortMonthNames : FormatSettings().LongMonthNames;
        std::string Field = Names[static_cast<size_t>(FTypedMonth - 1)];
        // The name shown now is replaced whole, and the new one is selected whole: long
        // names differ in length, and the selection kept from the name typed before would
        // replace only part of a longer one, leaving a text that is no date.
        S0 = FDateSettings->FieldStartAt(CursorPos(), Text());
        L0 = FDateSettings->FieldLengthAt(CursorPos(), Text());
        if (static_cast<int>(Field.size()) < L0)
            Field.resize(static_cast<size_t>(L0), ' ');
        Edit().SetSelStart(S0);
        Edit().SetSelLength(L0);
        Edit().InsertReplacingSelection(Field);
        if (!Alive())
            return;
        SetCursorPos(S0);
        L0 = FDateSettings->FieldLengthAt(CursorPos(), Text());
    } else if (IsYearField(Kind)) {
        if (C == Separator)
            return;
        if (T.size() > 3) {
            FDateKeystrokes = 1;
            const bool Whole = L0 == static_cast<int>(Text().size());
            Edit().InsertReplacingSelection(std::string(1, C));
            if (!Alive())
                return;
            if (!Whole)
                L0 = 1;
        } else {
            Edit().InsertReplacingSelection(T + C);
            if (!Alive())
                return;
            if (T.size() == 3) {
                L0 = FDateSettings->FieldLengthAt(CursorPos(), Text());
                SetCursorPos(CursorPos() - L0);
                S0 = CursorPos();
            } else {
                L0 = static_cast<int>(T.size()) + 1;
            }
        }
    } else {
        // A weekday name follows from the date, and outside the fields nothing is typed
        // either: the character would replace the name, and the text would no longer read
        // as a date.
        return;
    }
    SetSelStart(S0);
    Edit().SetSelLength(L0);
}

void TXcCustomMaskEdit::ReformatDate()
{
    // An empty text is no date: it would read as 1 January 1900, the decoding's start.
    if (Trim(Text()).empty())
        return;
    const int Kind = FieldKind();
    if (IsYearField(Kind) && FDateKeystrokes < 4)
        return;
    const int Caret = CursorPos();
    uint16_t Year, Day, Month;
    if (!FDateSettings->DecodeDateText(Text(), Year, Day, Month) || Month < 1 || Month > 12 || Day < 1 || Day > 31 ||
        Year <= 1898)
        return;
    // A day past its month's end is taken as the month's last day, not as the date 0 that
    // such a text reads as.
    const TDateTime Value = EncodeDate(Year, Month, std::min<int>(Day, DaysInAMonth(Year, Month)));
    if (!ShowEditDate(Value))
        return;
    SetCursorPos(Caret);
    SetSelStart(FDateSettings->FieldStartAt(CursorPos(), Text()));
    Edit().SetSelLength(FDateSettings->FieldLengthAt(CursorPos(), Text()));
}

// ---- keys, clipboard and focus ----

void TXcCustomMaskEdit::HandleEditKey(uint16_t& Key, TShiftState Shift)
{
    // Shift+Delete is the cut key: it runs this edit's own cut, as Ctrl+X and WM_CUT do,
    // rather than the deleting below.
    if (Key == VK_DELETE && Shift.Contains(ssShift)) {
        TXcCustomEdit::HandleEditKey(Key, Shift);
        return;
    }
    if ((Key == VK_BACK || Key == VK_DELETE) && !GetSuffix().empty()) {
        const int NumberEnd = NumberLength();
        KeepSelectionBeforeSuffix();
        // Without a selection neither key takes a character of the suffix: the value
        // would no longer read.
        if (SelLength() == 0 && CursorPos() > NumberEnd + (Key == VK_BACK ? 1 : 0))
            return;
    }
    if (FMaskType == MaskDate) {
        switch (Key) {
        case VK_LEFT:
        case VK_RIGHT:
            MoveToField(Key == VK_LEFT ? FDateSettings->PreviousFieldStart(CursorPos(), Text())
                                       : FDateSettings->NextFieldStart(CursorPos(), Text()));
            return;
        case VK_UP:
        case VK_DOWN:
            if (!ReadOnly())
                StepDateField(Key == VK_UP ? 1 : -1);
            return;
        // The caret keeps to whole fields, and a field is changed only by typing or stepping.
        case VK_HOME:
        case VK_END:
        case VK_BACK:
        case VK_DELETE: return;
        default: break;
        }
    }
    if (Key == VK_UP || Key == VK_DOWN)
        return;
    if (FMaskType == MaskTemplate && (Key == VK_BACK || Key == VK_DELETE)) {
        if (!Edit().UserMayEdit() || Text().empty())
            return;
        if (Key == VK_BACK && SelLength() == 0) {
            if (SelStart() <= 1)
                return;
            Edit().SetSelStart(SelStart() - 1);
            Edit().SetSelLength(1);
        } else if (Key == VK_DELETE) {
            if (SelStart() > static_cast<int>(TemplateText().size()))
                return;
            if (SelLength() == 0)
                Edit().SetSelLength(1);
        }
        const int Caret = Key == VK_BACK ? SelStart() : CursorPos();
        ClearTemplateRange();
        SetCursorPos(Caret);
        return;
    }
    TXcCustomEdit::HandleEditKey(Key, Shift);
}

void TXcCustomMaskEdit::KeepSelectionBeforeSuffix()
{
    const int NumberEnd = NumberLength();
    if (SelStart() + SelLength() - 1 > NumberEnd)
        SetSelLength(std::max(NumberEnd - SelStart() + 1, 0));
}

void TXcCustomMaskEdit::CutToClipboard()
{
    if (GetSuffix().empty() || NumberLength() + 1 >= SelStart() + SelLength())
        TXcCustomEdit::CutToClipboard();
}

void TXcCustomMaskEdit::PasteFromClipboard()
{
    if (GetSuffix().empty() || NumberLength() + 1 >= SelStart() + SelLength())
        TXcCustomEdit::PasteFromClipboard();
}

bool TXcCustomMaskEdit::TakeFocusBack()
{
    if (IsDestroying(this) || !HandleAllocated())
        return true;
    const TLifeFlag::TWatch Alive = LifeWatch();
    SetFocus();
    return Alive();
}

void TXcCustomMaskEdit::CheckOnExit()
{
    try {
        switch (FMaskType) {
        // An empty date is no entry rather than a wrong one: it reads as 0 and lets the
        // focus go.
        case MaskDate:
            if (!Text().empty())
                SetText(FDateSettings->FormatDate(FDateSettings->ParseDate(Text())));
            return;
        case MaskTime: StrToTime(Text()); return;
        case MaskTemplate:
            if (const int P = MaskFirstError(Text()); P != 0) {
                if (!TakeFocusBack())
                    return;
                // The caret's change event may free the edit too.
                const TLifeFlag::TWatch Alive = LifeWatch();
                SetCursorPos(P);
                if (!Alive())
                    return;
                SetSelStart(P);
                SetSelLength(1);
            }
            return;
        default: CheckValueRange(); return;
        }
    } catch (const Exception&) {
        // The error event may free the edit: the focus is not taken back then.
        const TLifeFlag::TWatch Alive = LifeWatch();
        ValidationError();
        if (Alive() && (FMaskType == MaskDate || FMaskType == MaskTime))
            (void)TakeFocusBack();
    }
}

// A date that does not read goes to OnValidationError, as every bad input of the edit
// does, rather than out of the focus message into the application's error box.
void TXcCustomMaskEdit::CheckOnEnter()
{
    if (FMaskType != MaskDate || Text().empty())
        return;
    try {
        SetText(FDateSettings->FormatEditDate(FDateSettings->ParseDate(Text())));
    } catch (const Exception&) {
        ValidationError();
    }
}

void TXcCustomMaskEdit::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SETFOCUS: {
        // The focus's arrival runs the caller's code (the text selected, the caret moved).
        const TLifeFlag::TWatch Alive = LifeWatch();
        TXcCustomEdit::Dispatch(Message);
        if (Alive())
            CheckOnEnter();
        return;
    }
    case WM_KILLFOCUS:
        TXcCustomEdit::Dispatch(Message);
        // An edit being freed hands its focus on: its text is checked no more, and no caller
        // hears of a change in the middle of the free.
        if (!IsDestroying(this))
            CheckOnExit();
        return;
    // The Delete command deletes as the Delete key does: up to the suffix.
    case WM_CLEAR:
        if (!GetSuffix().empty())
            KeepSelectionBeforeSuffix();
        TXcCustomEdit::Dispatch(Message);
        return;
    default: TXcCustomEdit::Dispatch(Message);
    }
}

void TXcCustomMaskEdit::Loaded()
{
    TXcCustomEdit::Loaded();
    if (FMaskType == MaskTemplate)
        SetText(TemplateText());
    if (FMaskType == MaskDate)
        Edit().SetMouseSelect(false);
    if (FCurrencySettings->SystemDefaults() != cmSystem)
        return;
    if (FMaskType != MaskAmount) {
        FCurrencySettings->LoadSystemDefaults();
        return;
    }
    const int64_t Amount = FCurrencySettings->ParseAmount(Text());
    FCurrencySettings->LoadSystemDefaults();
    SetText(FCurrencySettings->FormatAmount(Amount));
}
