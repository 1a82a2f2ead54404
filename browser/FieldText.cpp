/*
 * Turns the text of a field-bound edit into the value written to the field. ConvertFieldText picks
 * a reader by field kind. Each integer reader parses the text, applies the number rules
 * (ZeroAsOne, Percent, DivBy10, Dmx) and checks the kind's range, leaving the result in
 * TEditValue.Integer. The other kinds fill their own member and repoint Data at it. The integer
 * readers share LeadingInteger, which scans a sign and decimal or hexadecimal digits and hands
 * that prefix to the platform's 64-bit parse. CompletedTime pads a short time text so the time
 * parse accepts it.
 */
#include "browser/FieldText.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/core/DateTime.h"
#include "tarnobject/core/DmxText.h"

namespace {

// nrTooLarge means digits were found but the 64-bit parse refused the prefix.
enum TNumberRead : uint8_t { nrNone, nrRead, nrTooLarge };

// The cast to unsigned char keeps the argument of isdigit and isxdigit in range for characters
// above 127; Hex accepts 0-9, a-f and A-F.
bool IsNumberDigit(char C, bool Hex)
{
    const auto U = static_cast<unsigned char>(C);
    return Hex ? std::isxdigit(U) != 0 : std::isdigit(U) != 0;
}

// The integer a text begins with: a sign, then decimal digits, or hexadecimal ones after
// "$", "x" or "0x", read by the platform's integer parse. End is where the number stops;
// nrNone (Value 0) when there is no digit.
TNumberRead LeadingInteger(const std::string& S, int64_t& Value, size_t& End)
{
    // Trace of "-$1F": the sign is skipped at 0, "$" sets Hex, the digits run over 2..3, End is 4,
    // and the whole prefix "-$1F", sign and marker included, goes to the parse.
    size_t I = 0;
    if (I < S.size() && (S[I] == '-' || S[I] == '+'))
        ++I;
    bool Hex = false;
    if (I < S.size() && (S[I] == '$' || S[I] == 'x' || S[I] == 'X')) {
        Hex = true;
        ++I;
    } else if (I + 1 < S.size() && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
        Hex = true;
        I += 2;
    }
    const size_t FirstDigit = I;
    while (I < S.size() && IsNumberDigit(S[I], Hex))
        ++I;
    End = I;
    Value = 0;
    // A sign or marker with no digit after it, such as "-" or "$", gives nrNone.
    if (I == FirstDigit)
        return nrNone;
    // Any refusal by the parse is reported as too large, not as a stopped text.
    try {
        Value = StrToInt64(S.substr(0, I));
    } catch (const EConvertError&) {
        return nrTooLarge;
    }
    return nrRead;
}

// The whole trimmed text must be the number.
TConversion ReadWholeInteger(const std::string& Text, int64_t& Value)
{
    const std::string T = Trim(Text);
    size_t End = 0;
    const TNumberRead Read = LeadingInteger(T, Value, End);
    // Trailing characters stop the conversion: "12a" ends at 2 of 3.
    if (Read == nrNone || End != T.size())
        return cvStopped;
    return Read == nrTooLarge ? cvOutOfRange : cvDone;
}

// As far as the trimmed text is a number; no number reads 0.
TConversion ReadLeadingInteger(const std::string& Text, int64_t& Value)
{
    size_t End = 0;
    // End is ignored here: "12abc" reads 12 and "abc" reads 0, both as cvDone.
    return LeadingInteger(Trim(Text), Value, End) == nrTooLarge ? cvOutOfRange : cvDone;
}

TConversion InRange(int64_t Value, int64_t Min, int64_t Max)
{
    return Value >= Min && Value <= Max ? cvDone : cvOutOfRange;
}

// The digit after the first point of a text of tenths ("12.34" gives 3); 0 without one.
int64_t TenthsDigit(const std::string& Text)
{
    const size_t Point = Text.find('.');
    if (Point == std::string::npos || Point + 1 >= Text.size() || !IsNumberDigit(Text[Point + 1], false))
        return 0;
    return Text[Point + 1] - '0';
}

TConversion ByteOfText(const std::string& Text, const TNumberRules& Rules, int64_t& V)
{
    if (TConversion R = ReadWholeInteger(Text, V); R != cvDone)
        return R;
    // ZeroAsOne wins over Percent for any value above 0; a typed 0 is not decremented. The 0..100
    // check comes before the lookup, so the index stays within ByteOfPercent.
    if (Rules.ZeroAsOne && V > 0) {
        --V;
    } else if (Rules.Percent) {
        if (V < 0 || V > 100)
            return cvOutOfRange;
        V = ByteOfPercent[static_cast<size_t>(V)];
    }
    return InRange(V, 0, 0xFF);
}

TConversion WordOfText(const std::string& Text, const TNumberRules& Rules, int64_t& V)
{
    // A DMX text the address parse refuses counts as stopped, not out of range.
    if (Rules.Dmx) {
        try {
            V = TextToDmxAddress(Text);
        } catch (const EConvertError&) {
            return cvStopped;
        }
        return InRange(V, 0, 0xFFFF);
    }
    if (TConversion R = ReadLeadingInteger(Text, V); R != cvDone)
        return R;
    // The range is checked before the rules and again after them, because the tenths can push a
    // valid word over: "7000" with DivBy10 becomes 70000 and is out of range. "12.3" with
    // ZeroAsOne and DivBy10 gives 11 * 10 + 3 = 113.
    if (V < 0 || V > 0xFFFF)
        return cvOutOfRange;
    if (Rules.ZeroAsOne && V > 0)
        --V;
    if (Rules.DivBy10)
        V = V * 10 + TenthsDigit(Text);
    return InRange(V, 0, 0xFFFF);
}

TConversion SignedOfText(const std::string& Text, const TNumberRules& Rules, int64_t Min, int64_t Max, int64_t& V)
{
    if (TConversion R = ReadWholeInteger(Text, V); R != cvDone)
        return R;
    // Any nonzero value is decremented, negatives included: "-5" becomes -6.
    if (Rules.ZeroAsOne && V != 0)
        --V;
    return InRange(V, Min, Max);
}

TConversion LongWordOfText(const std::string& Text, const TNumberRules& Rules, int64_t& V)
{
    if (TConversion R = ReadLeadingInteger(Text, V); R != cvDone)
        return R;
    if (Rules.ZeroAsOne && V > 0)
        --V;
    return InRange(V, 0, 0xFFFFFFFF);
}

TConversion SingleOfText(const std::string& Text, float& Value)
{
    double D = 0;
    if (!TryStrToFloat(Trim(Text), D))
        return cvStopped;
    // A double beyond the float range is refused rather than being cast.
    if (std::fabs(D) > FLT_MAX)
        return cvOutOfRange;
    Value = static_cast<float>(D);
    return cvDone;
}

// Reads Count hex digits from At, most significant first ("1F" gives 31). The caller must keep At
// + Count within S; GuidOfText does this through its length check.
bool HexDigits(const std::string& S, size_t At, size_t Count, uint64_t& Value)
{
    Value = 0;
    for (size_t I = At; I < At + Count; ++I) {
        if (!IsNumberDigit(S[I], true))
            return false;
        const char C = static_cast<char>(std::toupper(static_cast<unsigned char>(S[I])));
        Value = Value * 16 + static_cast<uint64_t>(C <= '9' ? C - '0' : C - 'A' + 10);
    }
    return true;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; anything else raises the conversion error.
TGUID GuidOfText(const std::string& S)
{
    // Braces at 0 and 37 and dashes at 9, 14, 19 and 24 frame the digit groups of 8, 4, 4, 4 and
    // 12 that follow.
    const std::string Invalid = "'" + S + "' is not a valid GUID value";
    if (S.size() != 38 || S[0] != '{' || S[37] != '}' || S[9] != '-' || S[14] != '-' || S[19] != '-' ||
        S[24] != '-')
        throw EConvertError(Invalid);
    TGUID G{};
    uint64_t D1 = 0, D2 = 0, D3 = 0, D4 = 0, D5 = 0;
    if (!HexDigits(S, 1, 8, D1) || !HexDigits(S, 10, 4, D2) || !HexDigits(S, 15, 4, D3) ||
        !HexDigits(S, 20, 4, D4) || !HexDigits(S, 25, 12, D5))
        throw EConvertError(Invalid);
    G.D1 = static_cast<uint32_t>(D1);
    G.D2 = static_cast<uint16_t>(D2);
    G.D3 = static_cast<uint16_t>(D3);
    // The fourth group fills D4[0..1] high byte first. The twelve digits of the last group fill
    // D4[2..7], shifted by 40 for I = 0 down to 0 for I = 5.
    G.D4[0] = static_cast<uint8_t>(D4 >> 8);
    G.D4[1] = static_cast<uint8_t>(D4);
    for (int I = 0; I < 6; ++I)
        G.D4[2 + I] = static_cast<uint8_t>(D5 >> (8 * (5 - I)));
    return G;
}

}

TConversion ConvertFieldText(TSFieldKind Kind, const TNumberRules& Rules, const std::string& Text, TEditValue& Value)
{
    // Data defaults to Integer, which the integer kinds and FK_ProsWord use; it still points there
    // when a kind stops.
    Value.Data = &Value.Integer;
    switch (Kind) {
    case FK_Text:
        Value.Text = Text;
        Value.Data = &Value.Text;
        return cvDone;
    case FK_Byte: return ByteOfText(Text, Rules, Value.Integer);
    case FK_Word:
    case FK_CalibrateValue: return WordOfText(Text, Rules, Value.Integer);
    case FK_SmallInt:
        return SignedOfText(Text, Rules, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(),
                            Value.Integer);
    case FK_Integer:
        return SignedOfText(Text, Rules, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                            Value.Integer);
    case FK_LongWord: return LongWordOfText(Text, Rules, Value.Integer);
    case FK_TimeDate:
        Value.Data = &Value.Real;
        return TryStrToTime(CompletedTime(Text), Value.Real) ? cvDone : cvNotATime;
    case FK_Single:
        Value.Data = &Value.Single;
        return SingleOfText(Text, Value.Single);
    case FK_Pros1000:
        Value.Real = DecimalTextToTime(Text);
        Value.Data = &Value.Real;
        return cvDone;
    // Pros words ignore the number rules and always report cvDone.
    case FK_ProsWord: Value.Integer = DecimalTextToTenths(Text); return cvDone;
    case FK_Guid:
        // The braces are added here, so the edit shows a GUID without them; an invalid text raises
        // EConvertError out of ConvertFieldText.
        Value.Guid = GuidOfText("{" + Trim(Text) + "}");
        Value.Data = &Value.Guid;
        return cvDone;
    default: return cvStopped;
    }
}

std::string CompletedTime(const std::string& Text)
{
    std::string T = Trim(Text);
    // Missing hour and minute parts are put in front: "5" becomes "00:00:5" and "1:05" becomes
    // "00:1:05".
    const auto Colons = std::count(T.begin(), T.end(), ':');
    if (Colons == 0)
        T = "00:00:" + T;
    else if (Colons == 1)
        T = "00:" + T;
    // Digits after the first decimal separator are padded to at least three: "00:1:05.5" becomes
    // "00:1:05.500", while a longer fraction is left as it is.
    const size_t Separator = T.find(DecimalSeparator());
    if (Separator != std::string::npos)
        while (T.size() - Separator - 1 < 3)
            T += '0';
    return T;
}
