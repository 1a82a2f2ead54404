/*
 * Implements the per-kind rules declared beside it: reading a field's raw bytes as text or as an
 * integer, storing a new value and reporting whether it changed, and bounding steps of a value.
 * Values arrive as untyped pointers and are copied in and out with memcpy, through Stored and
 * StoreIfChanged, so a pointer only has to hold the bytes of the kind's storage type and need not
 * be aligned for it. AddParam fills parameter records through SetParamField. CopyParamData puts
 * one record's field data under another record's width and captions.
 */
#include "tarnobject/core/FieldKinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/Numbers.h"
#include "platform/core/SysUtils.h"
#include "tarnobject/core/DmxText.h"

namespace {

// A time of less than a hundredth of a second is stored as none.
constexpr double MinStoredTime = 1.0 / 8640000.0;

template <class T>
T Stored(const void* P)
{
    T Value;
    std::memcpy(&Value, P, sizeof Value);
    return Value;
}

// Stores Value unless equal; answers whether it stored.
template <class T>
bool StoreIfChanged(const void* Src, void* Dst)
{
    // Compares raw bytes, so two floats that compare equal but differ in their bits, such as 0.0
    // and -0.0, count as a change.
    if (std::memcmp(Src, Dst, sizeof(T)) == 0)
        return false;
    std::memcpy(Dst, Src, sizeof(T));
    return true;
}

// Applies a TBitsChange read from Src to the T at Dst: a nonzero Set ORs Mask in, zero clears
// Mask's bits, and Mask bits beyond T's width are dropped by the cast. Example: byte 0x05 with Set
// 1 and Mask 0x02 becomes 0x07.
template <class T>
void ChangeBits(const void* Src, void* Dst)
{
    auto Change = Stored<TBitsChange>(Src);
    auto Value = Stored<T>(Dst);
    Value = Change.Set ? static_cast<T>(Value | Change.Mask) : static_cast<T>(Value & ~Change.Mask);
    std::memcpy(Dst, &Value, sizeof Value);
}

// Lists the 1-based numbers of the set bits among the low Bits bits, comma-separated: 0x05 with 8
// bits gives "1,3", and 0 gives an empty text.
std::string BitNumbers(uint32_t Value, int Bits)
{
    std::string S;
    for (int I = 0; I < Bits; ++I) {
        if (!(Value >> I & 1))
            continue;
        if (!S.empty())
            S += ',';
        S += std::to_string(I + 1);
    }
    return S;
}

std::string TwoDigits(int Value)
{
    return std::string(1, static_cast<char>('0' + Value / 10 % 10)) + static_cast<char>('0' + Value % 10);
}

std::string TimeText(double Days)
{
    // Zero and non-finite values give an empty text.
    if (Days == 0 || !std::isfinite(Days))
        return std::string();
    uint16_t Hour, Min, Sec, MSec;
    DecodeTime(Days, Hour, Min, Sec, MSec);
    std::string S;
    // Rounded to the millisecond, a time at or just under one hour decodes as hour 1; the
    // short form has no hours, so it is only for times whose hour is 0.
    if (Days <= 1.0 / HoursPerDay && Hour == 0) {
        S = TwoDigits(Min) + ":" + TwoDigits(Sec) + DecimalSeparator() + TwoDigits(MSec / 10) +
            static_cast<char>('0' + MSec % 10);
    } else {
        S = TwoDigits(Hour) + ":" + TwoDigits(Min) + ":" + TwoDigits(Sec);
    }
    // The short form is nine characters with a one-character separator and is cut to hundredths:
    // one second gives "00:01" plus the separator plus "000", kept as "00:01.00". The long form is
    // exactly eight characters.
    return S.substr(0, 8);
}

// A double as an integer within the 32-bit range (not a number counts as 0).
int32_t SaturatedInteger(double Value)
{
    // NaN becomes 0, and values past either end take that end: 3e9 gives 2147483647.
    if (std::isnan(Value))
        return 0;
    return static_cast<int32_t>(std::clamp<double>(Value, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

std::string GuidText(const void* P)
{
    std::string S = GUIDToString(Stored<TGUID>(P));
    // Drops the first and last characters of the platform's GUID text.
    return S.substr(1, S.size() - 2);
}

std::string OnOff(bool Value)
{
    return Value ? "On" : "Off";
}

// ClampStep for unsigned and signed values alike: the sum is taken in 64 bits.
template <class T>
bool ClampStepWithin(T Value, int32_t& Step, T Min, T Max)
{
    // Example: Value 250, Step 10 and Max 255 give a Sum of 260, so Step becomes 5. Value 255 with
    // Step 10 gives 0 and False, and a Step of 0 always gives False. The 64-bit sum keeps Value +
    // Step from wrapping for uint32_t values.
    int64_t Sum = int64_t(Value) + Step;
    if (Step >= 1 && Value < Max)
        Step = static_cast<int32_t>(std::min<int64_t>(Sum, Max) - Value);
    else if (Step < 0 && Value > Min)
        Step = static_cast<int32_t>(std::max<int64_t>(Sum, Min) - Value);
    else
        Step = 0;
    return Step != 0;
}

} // namespace

void InitParamsOpt(TParamsOpt& Opt)
{
    // Resets every member to its default: Words empty, Selected -1, ItemIndex -2.
    Opt = TParamsOpt{};
}

void AddParam(TLParamDef& Arr, uint16_t Index, TSFieldKind FieldKind, uint32_t FieldId, const std::string& Caption,
              int32_t Width, int32_t Options, int32_t StatusMask, int32_t DataMask, TTarnObject* Obj)
{
    // Growing default-constructs the new entries. An existing entry is overwritten member by
    // member, but Fixed is not touched and keeps its earlier value.
    if (Arr.size() < size_t(Index) + 1)
        Arr.resize(size_t(Index) + 1);
    TLParam& P = Arr[Index];
    SetParamField(P, FieldKind, FieldId);
    P.Caption = Caption;
    P.Title = Caption;
    P.Width = Index == 0 ? Width + 16 : Width;
    P.Options = Options;
    P.StatusMask = StatusMask;
    P.DataMask = DataMask;
    P.Obj = Obj;
    // Index, Number and ZeroAsOne are reset to 0 on every call, whatever the entry held before.
    P.Index = 0;
    P.Number = 0;
    P.ZeroAsOne = 0;
    P.Alignment = FieldKind == FK_Text ? 0 : 2;
}

void SetParamField(TLParam& P, TSFieldKind FieldKind, uint32_t FieldId)
{
    P.FieldKind = FieldKind;
    P.ShowKind = FieldKind;
    P.FieldId = FieldId;
    P.ShowId = FieldId;
}

void CopyParamData(TLParam& Dst, const TLParam& Src)
{
    // Copies all of Src, then puts back Dst's own Width, Caption and Title. The captions are moved
    // out of Dst before Dst is replaced.
    TLParam Copy = Src;
    Copy.Width = Dst.Width;
    Copy.Caption = std::move(Dst.Caption);
    Copy.Title = std::move(Dst.Title);
    Dst = std::move(Copy);
}

int32_t UniqueRefId(const TUniqueRef& Ref)
{
    // IdHigh forms the upper 16 bits and IdLow the lower: IdHigh 1 with IdLow 2 gives 65538, and
    // an IdHigh of 0x8000 or more gives a negative result.
    return static_cast<int32_t>(uint32_t(Ref.IdHigh) << 16 | Ref.IdLow);
}

void ClearTypeId(TUniqueRef& Ref)
{
    // Clears the whole reference, the class and both id halves, not only ClassId.
    Ref = TUniqueRef{};
}

std::string FieldToText(const void* P, TSFieldKind FieldKind, uint16_t BitNumber)
{
    if (!P)
        return "??";
    if (BitNumber > 0) {
        // BitNumber is 1-based, and a bit beyond the kind's width reads as Off: bit number 9 of an
        // FK_Byte gives "Off".
        uint32_t Bit = BitNumber - 1u;
        switch (FieldKind) {
        case FK_Byte: return OnOff(Bit < 8 && (Stored<uint8_t>(P) >> Bit & 1));
        case FK_Word: return OnOff(Bit < 16 && (Stored<uint16_t>(P) >> Bit & 1));
        case FK_LongWord: return OnOff(Bit < 32 && (Stored<uint32_t>(P) >> Bit & 1));
        default: return "NoBit";
        }
    }
    switch (FieldKind) {
    // FK_Text points at a std::string, not at raw bytes, so it is read in place rather than copied
    // through Stored.
    case FK_Text: return *static_cast<const std::string*>(P);
    case FK_Byte: return std::to_string(Stored<uint8_t>(P));
    case FK_Bool: return OnOff(Stored<uint8_t>(P) != 0);
    case FK_Word: return std::to_string(Stored<uint16_t>(P));
    case FK_SmallInt: return std::to_string(Stored<int16_t>(P));
    case FK_Integer: return std::to_string(Stored<int32_t>(P));
    case FK_LongWord: return std::to_string(Stored<uint32_t>(P));
    case FK_ShortInt: return std::to_string(Stored<int8_t>(P));
    case FK_TimeDate: return TimeText(Stored<double>(P));
    case FK_Single: return Format("%2.2f", {static_cast<double>(Stored<float>(P))});
    case FK_ByteBits: return BitNumbers(Stored<uint8_t>(P), 8);
    case FK_WordBits: return BitNumbers(Stored<uint16_t>(P), 16);
    case FK_Date: {
        double Value = Stored<double>(P);
        return Value == 0 || !std::isfinite(Value) ? std::string() : DateToStr(Value);
    }
    case FK_Pros1000: {
        // The stored double is scaled to tenths of a percent. NaN counts as 0, and the result is
        // held within 0 to the uint32_t maximum before rounding, so a value that scales to 5 shows
        // " 0.5%".
        double Tenths = Stored<double>(P) * double(TenthsPerDay);
        double Clamped = std::isnan(Tenths) ? 0 : std::clamp<double>(Tenths, 0, std::numeric_limits<uint32_t>::max());
        return PermilleToText(static_cast<uint32_t>(Round(Clamped)));
    }
    case FK_ProsWord: return PermilleToText(Stored<uint16_t>(P));
    case FK_Color:
    case FK_Graphic: return std::string();
    case FK_Guid: return GuidText(P);
    default: return "??";
    }
}

int32_t FieldToInteger(const void* P, TSFieldKind FieldKind)
{
    if (!P)
        return 0;
    switch (FieldKind) {
    case FK_Byte:
    case FK_ByteKind:
    case FK_ByteBits: return Stored<uint8_t>(P);
    case FK_Bool: return Stored<uint8_t>(P) != 0 ? 1 : 0;
    case FK_ShortInt: return Stored<int8_t>(P);
    case FK_Word:
    case FK_WordKind:
    case FK_WordBits:
    case FK_ProsWord: return Stored<uint16_t>(P);
    case FK_SmallInt: return Stored<int16_t>(P);
    case FK_Integer:
    case FK_IntegerKind: return Stored<int32_t>(P);
    case FK_LongWord:
    case Fk_LongBits: return static_cast<int32_t>(Stored<uint32_t>(P));
    // Days become milliseconds, rounded and saturated: one second, 1/86400 of a day, gives 1000.
    case FK_TimeDate: return SaturatedInteger(std::nearbyint(Stored<double>(P) * MSecsPerDay));
    case FK_Pros1000: return SaturatedInteger(std::trunc(Stored<double>(P)));
    case FK_Color: {
        auto B = static_cast<const uint8_t*>(P);
        // The three bytes form one integer with the first byte highest: 0x12, 0x34, 0x56 gives
        // 0x123456.
        return B[0] << 16 | B[1] << 8 | B[2];
    }
    default: return 0;
    }
}

bool AssignFieldValue(TSFieldKind FieldKind, const void* Src, void* Dst)
{
    // The $80 flag bit is stripped before the kind is chosen.
    switch (PlainKind(FieldKind)) {
    case FK_Text: {
        auto& Text = *static_cast<std::string*>(Dst);
        const auto& NewText = *static_cast<const std::string*>(Src);
        if (Text == NewText)
            return false;
        Text = NewText;
        return true;
    }
    case FK_Byte:
    case FK_ByteKind:
    case FK_ShortInt: return StoreIfChanged<uint8_t>(Src, Dst);
    case FK_Bool: {
        // Any nonzero byte is stored as 1, so writing 5 over a stored 1 answers False.
        uint8_t Value = Stored<uint8_t>(Src) != 0 ? 1 : 0;
        return StoreIfChanged<uint8_t>(&Value, Dst);
    }
    case FK_Word:
    case FK_WordKind:
    case FK_SmallInt:
    case FK_ProsWord: return StoreIfChanged<uint16_t>(Src, Dst);
    case FK_Integer:
    case FK_LongWord:
    case FK_IntegerKind: return StoreIfChanged<uint32_t>(Src, Dst);
    case FK_Single: return StoreIfChanged<float>(Src, Dst);
    case FK_Color: return StoreIfChanged<uint8_t[3]>(Src, Dst);
    case FK_Int64:
    case FK_UniqueId: return StoreIfChanged<uint64_t>(Src, Dst);
    case FK_Guid: return StoreIfChanged<TGUID>(Src, Dst);
    case FK_TimeDate:
    case FK_Pros1000: {
        double Value = Stored<double>(Src);
        // The negated test also turns NaN and negative values into 0. These two kinds store and
        // answer True even when the value is unchanged.
        if (!(Value >= MinStoredTime))
            Value = 0;
        std::memcpy(Dst, &Value, sizeof Value);
        return true;
    }
    case FK_Date: {
        // Keeps only the whole-day part, so 45000.75 is stored as 45000.0. This kind always
        // answers True.
        double Value = std::trunc(Stored<double>(Src));
        std::memcpy(Dst, &Value, sizeof Value);
        return true;
    }
    // Bit-set kinds read a TBitsChange from Src and always answer True.
    case Fk_LongBits: ChangeBits<uint32_t>(Src, Dst); return true;
    case FK_ByteBits: ChangeBits<uint8_t>(Src, Dst); return true;
    case FK_WordBits: ChangeBits<uint16_t>(Src, Dst); return true;
    // Other kinds store nothing and still answer True.
    default: return true;
    }
}

bool ClampStep(uint32_t Value, int32_t& Step, uint32_t Min, uint32_t Max)
{
    return ClampStepWithin(Value, Step, Min, Max);
}

bool ClampStepSigned(int32_t Value, int32_t& Step, int32_t Min, int32_t Max)
{
    return ClampStepWithin(Value, Step, Min, Max);
}

bool StepProsWord(uint16_t& Value, int32_t Steps)
{
    int64_t V = int64_t(Value) + Steps;
    // Past 1000, the whole step counts ten times: Value 995 with Steps 10 first gives 1005, so the
    // result is 995 + 100 = 1095. Downward, a result below 0 becomes 0.
    if (V > 1000)
        V = int64_t(Value) + int64_t(Steps) * 10;
    else if (V < 0)
        V = 0;
    V = std::clamp<int64_t>(V, 0, 65535);
    // Answers False when the clamped result equals the old value, as when stepping down from 0.
    if (V == Value)
        return false;
    Value = static_cast<uint16_t>(V);
    return true;
}

bool StepPros1000(double& Value, int32_t Steps)
{
    double D = Value + Steps / double(TenthsPerDay);
    // Applies the same tenfold test as StepProsWord to the scaled value. There is no upper bound
    // here, only the floor at 0.
    if (D * double(TenthsPerDay) > 1000)
        D = Value + 10.0 * Steps / TenthsPerDay;
    if (D < 0)
        D = 0;
    if (D == Value)
        return false;
    Value = D;
    return true;
}
