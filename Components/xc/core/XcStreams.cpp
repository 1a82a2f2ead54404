/*
 * Reads and writes little-endian 32-bit integers, single bytes and length-prefixed short texts on
 * a stream. It also wraps an object's stream form in one record, either with a 32-bit length in
 * front or through PackStream. A record written by WriteObjectRecord with one Packed value must be
 * read by ReadObjectRecord with the same value; the string-list pair goes through these two.
 */
#include "Components/xc/core/XcStreams.h"

#include <algorithm>

#include "Components/xc/core/XcPack.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

void WriteInt32(TStream* Stream, int32_t Value)
{
    uint8_t Bytes[4];
    WriteLE32(Bytes, 0, static_cast<uint32_t>(Value));
    Stream->WriteBuffer(Bytes, 4);
}

void WriteByteValue(TStream* Stream, uint8_t Value)
{
    Stream->WriteBuffer(&Value, 1);
}

void WriteShortText(TStream* Stream, const std::string& Text)
{
    // Only the first 255 bytes are written, matching the single length byte.
    uint8_t Length = static_cast<uint8_t>(std::min<size_t>(Text.size(), 255));
    WriteByteValue(Stream, Length);
    Stream->WriteBuffer(Text.data(), Length);
}

int32_t ReadInt32(TStream* Stream)
{
    uint8_t Bytes[4];
    Stream->ReadBuffer(Bytes, 4);
    return static_cast<int32_t>(ReadLE32(Bytes));
}

uint8_t ReadByteValue(TStream* Stream)
{
    uint8_t Value;
    Stream->ReadBuffer(&Value, 1);
    return Value;
}

std::string ReadShortText(TStream* Stream)
{
    // The length byte sizes the text before its bytes are read into it.
    std::string Text(ReadByteValue(Stream), '\0');
    Stream->ReadBuffer(Text.data(), static_cast<int32_t>(Text.size()));
    return Text;
}

void WriteObjectRecord(TStream* Stream, bool Packed, const std::function<void(TStream*)>& WriteObject)
{
    if (Packed) {
        // The object goes to memory first, because PackStream is handed the whole size up front.
        TMemoryStream Work;
        WriteObject(&Work);
        Work.SetPosition(0);
        PackStream(&Work, Stream, Work.Size());
        return;
    }
    int64_t LengthAt = Stream->Position();
    // A placeholder length, patched once the object's bytes are known, so the stream must allow
    // seeking back. Example: starting at 100, an object of 10 bytes ends at 114, and 114-100-4 =
    // 10 is written at 100.
    WriteInt32(Stream, 0);
    WriteObject(Stream);
    int64_t EndAt = Stream->Position();
    Stream->SetPosition(LengthAt);
    WriteInt32(Stream, static_cast<int32_t>(EndAt - LengthAt - 4));
    // Returns to the end, so the next write follows the record.
    Stream->SetPosition(EndAt);
}

void ReadObjectRecord(TStream* Stream, bool Packed, TMemoryStream& Into)
{
    Into.Clear();
    if (Packed) {
        UnpackStream(Stream, &Into);
    } else {
        int32_t Length = ReadInt32(Stream);
        // The length is checked against the remaining bytes before any copy, so a damaged length
        // cannot make Into grow.
        if (Length < 0 || Length > Stream->Size() - Stream->Position())
            throw EReadError("Stream read error");
        // A zero length copies nothing and leaves Into empty.
        if (Length > 0)
            Into.CopyFrom(Stream, Length);
    }
    // Rewound so that the caller reads the record from its first byte.
    Into.SetPosition(0);
}

void SaveStringsToStream(TStream* Stream, const TStrings* List, bool Packed)
{
    WriteObjectRecord(Stream, Packed, [List](TStream* Out) { List->SaveToStream(Out); });
}

void LoadStringsFromStream(TStream* Stream, TStrings* List, bool Packed)
{
    TMemoryStream Work;
    ReadObjectRecord(Stream, Packed, Work);
    List->LoadFromStream(&Work);
}
