// Feeds one input to the window-free readers of the extended control library. A first byte
// of 0 mod 4 picks the undo buffer's stream reader: the second byte sets the item limit
// (0: none) and whether the oldest item gives way, the rest is the stream. A first byte
// of 2 mod 8 picks the number readers of the typed edit: the second byte chooses the
// number base, the rest is the text. A first byte of 6 mod 8 picks the amount reader: the
// next two bytes choose the currency format, the rest is the text. An odd first
// byte picks the date-text reader: its bits choose the date format and the two-digit-year
// window, and for a custom format the text up to the first line feed is the format, the
// rest the date text. Nothing may crash, read or write out of bounds, or allocate beyond
// the bound for the input's size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <sanitizer/allocator_interface.h>

#include "Components/xc/core/XcAmountText.h"
#include "Components/xc/core/XcDateFormat.h"
#include "Components/xc/core/XcDynLIFOBuffer.h"
#include "Components/xc/core/XcRadix.h"
#include "fuzz/FuzzChecks.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"

namespace {

int WalkedItems(const TXcBuffer& Buffer)
{
    int Count = 0;
    TXcBufferPosition Position;
    for (Buffer.First(Position); !Buffer.IsEnd(Position); Buffer.Next(Position))
        ++Count;
    return Count;
}

void CheckShape(const TXcDynLIFOBuffer& Buffer)
{
    Check(WalkedItems(Buffer) == Buffer.ItemCount());
    Check(Buffer.ItemLimit() == -1 || Buffer.ItemCount() <= Buffer.ItemLimit());
}

// The reader allocates every item itself, so the allocator is the one that knows its size.
void SaveWithAllocatedSizes(TXcDynLIFOBuffer& Buffer, TStream* Stream)
{
    Buffer.OnGetItemSize = [](TObject*, void* Item, int32_t& Size) {
        Size = int32_t(__sanitizer_get_allocated_size(Item));
    };
    Buffer.SaveToStream(Stream);
}

bool SameBytes(TMemoryStream& A, TMemoryStream& B)
{
    return A.Size() == B.Size() && std::equal(A.Memory(), A.Memory() + A.Size(), B.Memory());
}

void UndoBufferOne(const uint8_t* Data, size_t Size)
{
    if (Size == 0)
        return;
    TXcDynLIFOBuffer Buffer;
    Buffer.SetItemLimit(Data[0] & 0x7F ? Data[0] & 0x7F : -1);
    Buffer.SetDropOldest((Data[0] & 0x80) != 0);
    TMemoryStream Input;
    Input.Write(Data + 1, int32_t(Size - 1));
    Input.SetPosition(0);
    try {
        TAllocationBound Bound(Size);
        Buffer.LoadFromStream(&Input);
    } catch (const EReadError&) {
        CheckShape(Buffer);
        return;
    }
    CheckShape(Buffer);
    TMemoryStream Saved, Again;
    SaveWithAllocatedSizes(Buffer, &Saved);
    Saved.SetPosition(0);
    TXcDynLIFOBuffer Back;
    Back.LoadFromStream(&Saved);
    Check(Back.ItemCount() == Buffer.ItemCount());
    SaveWithAllocatedSizes(Back, &Again);
    Check(SameBytes(Saved, Again));
}

void DateTextOne(uint8_t Choice, const uint8_t* Data, size_t Size)
{
    TXcDateFormat Format;
    const std::string Input(reinterpret_cast<const char*>(Data), Size);
    std::string Text = Input;
    Format.SetFormat(TXcDateFormats(((Choice >> 1) & 3) % 3));
    Format.SetYearDelta(int8_t((Choice >> 3) % 2 ? -1 : (Choice >> 4) * 6));
    if (Format.Format() == dfCustom) {
        const size_t Feed = Input.find('\n');
        Format.SetFormatStr(Input.substr(0, Feed));
        Text = Feed == std::string::npos ? std::string() : Input.substr(Feed + 1);
    }
    uint16_t Year, Day, Month;
    TDateTime Value = 0;
    bool Read;
    {
        TAllocationBound Bound(Size);
        Read = Format.DecodeDateText(Text, Year, Day, Month);
    }
    try {
        Value = Format.ParseDate(Text);
    } catch (const EConvertError&) {
        return;
    }
    // A date that parses was read whole, and it is the date that was read, only a February
    // day lowered to the month's end.
    Check(Read);
    uint16_t Y, M, D;
    DecodeDate(Value, Y, M, D);
    Check(Y == Year && M == Month && D <= Day);
    Check(D == Day || Month == 2);
}

// An integer that reads writes back to a text that reads as the same integer; whatever
// float reads writes back to a text.
void RadixTextOne(const uint8_t* Data, size_t Size)
{
    if (Size == 0)
        return;
    const int Radix = ClampRadix(Data[0] % 40);
    const std::string Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
    try {
        const int64_t Value = StrToInt64Radix(Text, Radix);
        Check(StrToInt64Radix(IntToStrRadix(Value, Radix), Radix) == Value);
    } catch (const EConvertError&) {
    }
    double Value;
    try {
        Value = StrToFloatRadix(Radix, Text);
    } catch (const EConvertError&) {
        return;
    }
    Check(!FloatToStrRadix(Radix, 1, Value).empty());
}

// Whatever the text, its amount formats to a text that reads back as that amount (cut to
// the format's decimals) while the amount stays within what the float text shows exactly.
void AmountTextOne(const uint8_t* Data, size_t Size)
{
    if (Size < 2)
        return;
    const char* const Symbols[] = {"$", "", "EUR", "\x80"};
    const char GroupSeparators[] = {',', '.', ' ', '\''};
    TXcAmountFormat Format;
    Format.NegativePattern = NegativeAmountPattern(Data[0] % 16);
    Format.PositivePattern = PositiveAmountPattern((Data[0] >> 4) % 4);
    Format.Symbol = Symbols[Data[0] >> 6];
    Format.Decimals = uint8_t(Data[1] % 5);
    Format.GroupSize = uint8_t((Data[1] >> 3) % 5);
    Format.GroupSeparator = GroupSeparators[(Data[1] >> 6) % 4];
    Format.DecimalSeparator = Format.GroupSeparator == ',' ? '.' : ',';
    const std::string Text(reinterpret_cast<const char*>(Data + 2), Size - 2);
    int64_t Value;
    {
        TAllocationBound Bound(Size);
        Value = ParseAmountText(Format, Text);
    }
    if (Value <= -100000000000000 || Value >= 100000000000000)
        return;
    const int64_t Cut = ParseAmountText(Format, FormatAmountText(Format, Value));
    int64_t Step = 10000;
    for (int I = 0; I < Format.Decimals; ++I)
        Step /= 10;
    Check(Cut == Value / Step * Step);
    Check(ParseAmountText(Format, FormatAmountText(Format, Cut)) == Cut);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0)
        return 0;
    if (Data[0] % 4 == 0)
        UndoBufferOne(Data + 1, Size - 1);
    else if (Data[0] % 8 == 2)
        RadixTextOne(Data + 1, Size - 1);
    else if (Data[0] % 8 == 6)
        AmountTextOne(Data + 1, Size - 1);
    else
        DateTextOne(Data[0], Data + 1, Size - 1);
    return 0;
}
