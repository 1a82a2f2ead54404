/*
 * Reads and writes the tagged values of form streams. Each public reader takes one kind byte,
 * checks it, then reads the value body through the small byte helpers here, and raises EReadError
 * for a kind it does not accept. Counts read from the stream pass through ReadCount, which rejects
 * a length the remaining bytes cannot hold before any buffer is sized. SkipValueOfKind and
 * SkipCollection walk values recursively, bounded by MaxNesting, so ReadSetValue and SkipFormValue
 * can step over a value of any known kind without interpreting it.
 */
#include "platform/core/FormValues.h"

#include <cstring>
#include <limits>

#include "platform/core/AnsiText.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

namespace {

[[noreturn]] void InvalidValue()
{
    throw EReadError("Invalid property value");
}

uint8_t ReadByte(TStream* Stream)
{
    uint8_t Value = 0;
    Stream->ReadBuffer(&Value, 1);
    return Value;
}

void WriteByte(TStream* Stream, uint8_t Value)
{
    Stream->WriteBuffer(&Value, 1);
}

void WriteCount(TStream* Stream, uint32_t Value)
{
    uint8_t Bytes[4];
    WriteLE32(Bytes, 0, Value);
    Stream->WriteBuffer(Bytes, 4);
}

// A 32-bit count of units of UnitSize bytes that the stream still holds.
uint32_t ReadCount(TStream* Stream, int64_t UnitSize)
{
    uint8_t Bytes[4];
    Stream->ReadBuffer(Bytes, 4);
    const uint32_t Count = ReadLE32(Bytes);
    // The product is formed in 64 bits, so a count near 0xFFFFFFFF with UnitSize 2 cannot wrap;
    // for example, 10 units of 2 bytes need 20 bytes left past Position.
    if (static_cast<int64_t>(Count) * UnitSize > Stream->Size() - Stream->Position())
        throw EReadError("Stream read error");
    return Count;
}

void SkipBytes(TStream* Stream, int64_t Count)
{
    // The check comes before the seek, so a skip longer than the remaining bytes raises EReadError
    // instead of seeking past the end.
    if (Count > Stream->Size() - Stream->Position())
        throw EReadError("Stream read error");
    Stream->Seek(Count, soCurrent);
}

std::string ReadChars(TStream* Stream, uint32_t Count)
{
    // Callers pass either a one-byte length or a count that ReadCount has already checked, so this
    // allocation is bounded.
    std::string Text(Count, '\0');
    Stream->ReadBuffer(Text.data(), static_cast<int32_t>(Count));
    return Text;
}

// The names of a set up to its empty name; the kind byte is already read.
std::vector<std::string> ReadSetNames(TStream* Stream)
{
    std::vector<std::string> Names;
    // The loop ends on the first zero-length name, which is the terminator WriteSetValue writes.
    for (std::string Name = ReadShortName(Stream); !Name.empty(); Name = ReadShortName(Stream))
        Names.push_back(std::move(Name));
    return Names;
}

// Lists and collections nest; a stream nesting deeper than this is taken as broken rather
// than followed down.
constexpr int MaxNesting = 64;

void SkipValueOfKind(TStream* Stream, uint8_t Kind, int Depth);

// A collection: items, each a property list, optionally led by its order number, up to
// vaNull.
void SkipCollection(TStream* Stream, int Depth)
{
    // An item may begin with an integer kind byte holding its order number. That integer is
    // skipped, and the byte after it must then open the item's property list.
    for (uint8_t Kind = ReadByte(Stream); Kind != vaNull; Kind = ReadByte(Stream)) {
        if (Kind == vaInt8 || Kind == vaInt16 || Kind == vaInt32) {
            SkipValueOfKind(Stream, Kind, Depth);
            Kind = ReadByte(Stream);
        }
        if (Kind != vaList)
            InvalidValue();
        // The item's properties are read as name/value pairs until the empty name. ReadShortName
        // consumes each name, and the value's own kind byte follows it.
        while (!ReadShortName(Stream).empty())
            SkipValueOfKind(Stream, ReadByte(Stream), Depth);
    }
}

void SkipValueOfKind(TStream* Stream, uint8_t Kind, int Depth)
{
    // Depth rises only on entering a list or collection, so scalars share their container's level,
    // and any value reached at depth 65 raises InvalidValue.
    if (Depth > MaxNesting)
        InvalidValue();
    switch (Kind) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil: return;
    case vaInt8: SkipBytes(Stream, 1); return;
    case vaInt16: SkipBytes(Stream, 2); return;
    case vaInt32:
    case vaSingle: SkipBytes(Stream, 4); return;
    case vaCurrency:
    case vaDate:
    case vaInt64: SkipBytes(Stream, 8); return;
    // This is the ten-byte 80-bit value that WriteExtendedValue stores.
    case vaExtended: SkipBytes(Stream, 10); return;
    case vaString:
    // A short string or identifier has a one-byte length, so at most 255 bytes follow.
    case vaIdent: SkipBytes(Stream, ReadByte(Stream)); return;
    case vaBinary:
    case vaLString:
    case vaUTF8String: SkipBytes(Stream, ReadCount(Stream, 1)); return;
    // The count is in UTF-16 units and has been checked at two bytes each, so it is doubled to
    // give the number of bytes to skip.
    case vaWString: SkipBytes(Stream, 2 * static_cast<int64_t>(ReadCount(Stream, 2))); return;
    // A set is skipped by reading its names and discarding them.
    case vaSet: ReadSetNames(Stream); return;
    case vaList:
        for (uint8_t Next = ReadByte(Stream); Next != vaNull; Next = ReadByte(Stream))
            SkipValueOfKind(Stream, Next, Depth + 1);
        return;
    case vaCollection: SkipCollection(Stream, Depth + 1); return;
    default: InvalidValue();
    }
}

std::wstring Widened(const std::string& Text)
{
    std::wstring Wide;
    Wide.reserve(Text.size());
    for (char C : Text)
        Wide.push_back(static_cast<wchar_t>(AnsiCharToUnicode(C)));
    return Wide;
}

}

// The byte is read and the stream then steps back one, so the position is unchanged on return.
TFormValueKind PeekFormValueKind(TStream* Stream)
{
    const uint8_t Kind = ReadByte(Stream);
    Stream->Seek(-1, soCurrent);
    return static_cast<TFormValueKind>(Kind);
}

void WriteShortName(TStream* Stream, const std::string& Name)
{
    // The length must fit the single length byte; longer names raise EWriteError rather than being
    // truncated.
    if (Name.size() > 255)
        throw EWriteError("Stream write error");
    WriteByte(Stream, static_cast<uint8_t>(Name.size()));
    Stream->WriteBuffer(Name.data(), static_cast<int32_t>(Name.size()));
}

std::string ReadShortName(TStream* Stream)
{
    return ReadChars(Stream, ReadByte(Stream));
}

void WriteIdentValue(TStream* Stream, const std::string& Name)
{
    WriteByte(Stream, vaIdent);
    WriteShortName(Stream, Name);
}

std::string ReadIdentValue(TStream* Stream)
{
    if (ReadByte(Stream) != vaIdent)
        InvalidValue();
    return ReadShortName(Stream);
}

void WriteSetValue(TStream* Stream, const std::vector<std::string>& Names)
{
    WriteByte(Stream, vaSet);
    for (const std::string& Name : Names)
        WriteShortName(Stream, Name);
    // The terminating empty name is a single zero length byte.
    WriteShortName(Stream, {});
}

std::optional<std::vector<std::string>> ReadSetValue(TStream* Stream)
{
    const uint8_t Kind = ReadByte(Stream);
    if (Kind != vaSet) {
        // A value of another kind is consumed whole, which leaves the stream at the next value.
        SkipValueOfKind(Stream, Kind, 0);
        return std::nullopt;
    }
    return ReadSetNames(Stream);
}

void WriteWideStringValue(TStream* Stream, const std::wstring& Text)
{
    WriteByte(Stream, vaWString);
    // The count is in UTF-16 units, and each character then goes out as two little-endian bytes.
    WriteCount(Stream, static_cast<uint32_t>(Text.size()));
    for (wchar_t C : Text) {
        uint8_t Bytes[2];
        WriteLE16(Bytes, 0, static_cast<uint16_t>(C));
        Stream->WriteBuffer(Bytes, 2);
    }
}

std::wstring ReadWideStringValue(TStream* Stream)
{
    switch (ReadByte(Stream)) {
    // ANSI strings are widened one character at a time through AnsiCharToUnicode.
    case vaString: return Widened(ReadShortName(Stream));
    case vaLString: return Widened(ReadChars(Stream, ReadCount(Stream, 1)));
    case vaWString: {
        // ReadCount has already checked that two bytes per unit remain, so the string can be sized
        // before any unit is read.
        std::wstring Text(ReadCount(Stream, 2), L'\0');
        for (wchar_t& C : Text) {
            uint8_t Bytes[2];
            Stream->ReadBuffer(Bytes, 2);
            C = static_cast<wchar_t>(ReadLE16(Bytes));
        }
        return Text;
    }
    default: InvalidValue();
    }
}

void WriteListStart(TStream* Stream)
{
    WriteByte(Stream, vaList);
}

void WriteListEnd(TStream* Stream)
{
    WriteByte(Stream, vaNull);
}

void ReadListStart(TStream* Stream)
{
    if (ReadByte(Stream) != vaList)
        InvalidValue();
}

bool ReadListEnd(TStream* Stream)
{
    if (ReadByte(Stream) == vaNull)
        return true;
    // The stream steps back over the non-null kind byte so the caller can read that value whole.
    Stream->Seek(-1, soCurrent);
    return false;
}

void WriteCollectionStart(TStream* Stream)
{
    WriteByte(Stream, vaCollection);
}

void ReadCollectionStart(TStream* Stream)
{
    if (ReadByte(Stream) != vaCollection)
        InvalidValue();
}

void WriteIntegerValue(TStream* Stream, int32_t Value)
{
    uint8_t Bytes[4];
    WriteLE32(Bytes, 0, static_cast<uint32_t>(Value));
    // The narrowest tag is chosen: 100 goes out as vaInt8 and one byte, 1000 as vaInt16 and two
    // bytes, 70000 as vaInt32 and four bytes. The little-endian low bytes of Value are exactly the
    // narrowed value.
    if (Value >= INT8_MIN && Value <= INT8_MAX) {
        WriteByte(Stream, vaInt8);
        Stream->WriteBuffer(Bytes, 1);
    } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
        WriteByte(Stream, vaInt16);
        Stream->WriteBuffer(Bytes, 2);
    } else {
        WriteByte(Stream, vaInt32);
        Stream->WriteBuffer(Bytes, 4);
    }
}

int32_t ReadIntegerValue(TStream* Stream)
{
    uint8_t Bytes[4] = {};
    switch (ReadByte(Stream)) {
    // Each narrower form is sign-extended through its signed type, so the byte 0xFF reads as -1.
    case vaInt8: Stream->ReadBuffer(Bytes, 1); return static_cast<int8_t>(Bytes[0]);
    case vaInt16: Stream->ReadBuffer(Bytes, 2); return static_cast<int16_t>(ReadLE16(Bytes));
    case vaInt32: Stream->ReadBuffer(Bytes, 4); return static_cast<int32_t>(ReadLE32(Bytes));
    default: InvalidValue();
    }
}

namespace {
constexpr int32_t ExtendedSize = 10;
// Requiring a 64-bit mantissa pins long double to the 80-bit format, so copying ten bytes of its
// storage captures the whole value.
static_assert(std::numeric_limits<long double>::digits == 64, "80-bit extended floats");
}

void WriteExtendedValue(TStream* Stream, long double Value)
{
    // The buffer spans the full long double and starts zeroed, so any padding bytes past the ten
    // copied are defined.
    uint8_t Bytes[sizeof(long double)] = {};
    std::memcpy(Bytes, &Value, ExtendedSize);
    WriteByte(Stream, vaExtended);
    Stream->WriteBuffer(Bytes, ExtendedSize);
}

long double ReadExtendedValue(TStream* Stream)
{
    if (ReadByte(Stream) != vaExtended)
        InvalidValue();
    uint8_t Bytes[sizeof(long double)] = {};
    Stream->ReadBuffer(Bytes, ExtendedSize);
    long double Value = 0;
    std::memcpy(&Value, Bytes, ExtendedSize);
    return Value;
}

void WriteStringValue(TStream* Stream, const std::string& Text)
{
    // Texts of up to 255 characters take the short form; longer ones get a 32-bit length.
    if (Text.size() <= UINT8_MAX) {
        WriteByte(Stream, vaString);
        WriteByte(Stream, static_cast<uint8_t>(Text.size()));
    } else {
        WriteByte(Stream, vaLString);
        WriteCount(Stream, static_cast<uint32_t>(Text.size()));
    }
    Stream->WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
}

std::string ReadStringValue(TStream* Stream)
{
    switch (ReadByte(Stream)) {
    case vaString: return ReadShortName(Stream);
    case vaLString: return ReadChars(Stream, ReadCount(Stream, 1));
    default: InvalidValue();
    }
}

void SkipFormValue(TStream* Stream)
{
    // A top-level skip starts the nesting depth at zero.
    SkipValueOfKind(Stream, ReadByte(Stream), 0);
}
