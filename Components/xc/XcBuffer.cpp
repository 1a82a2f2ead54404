/*
 * Saves and restores a buffer's items as raw byte records. The layout is a 4-byte length of 23,
 * the 23-byte tag, and then for each item its size as 4 little-endian bytes followed by its bytes.
 * Item sizes come from the OnGetItemSize handler. Loaded blocks are allocated with malloc, and
 * DisposeItem frees with free when no OnFreeItem handler takes the item.
 */
#include "Components/xc/XcBuffer.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Streams.h"

namespace {
// The tag's 21 characters and two zeros.
constexpr char BufferStreamTag[] = "@XcBufferStream-V0.1@";
constexpr int32_t BufferTagLength = 23;

void WriteBufferInt(TStream* Stream, int32_t Value)
{
    // The low byte comes first whatever the host, so 23 is written as the bytes 17 00 00 00 in
    // hex.
    const uint8_t Bytes[4] = {uint8_t(Value), uint8_t(Value >> 8), uint8_t(Value >> 16), uint8_t(Value >> 24)};
    Stream->WriteBuffer(Bytes, 4);
}

int32_t ReadBufferInt(TStream* Stream)
{
    uint8_t Bytes[4];
    Stream->ReadBuffer(Bytes, 4);
    return int32_t(uint32_t(Bytes[0]) | uint32_t(Bytes[1]) << 8 | uint32_t(Bytes[2]) << 16 | uint32_t(Bytes[3]) << 24);
}

// A size the stream cannot hold after its position is refused before anything is allocated.
int32_t ReadBufferRecordSize(TStream* Stream)
{
    const int32_t Size = ReadBufferInt(Stream);
    // Example: with a stream size of 100 and a position of 40, sizes 0..60 pass, while 61 or any
    // negative size raises EReadError.
    if (Size < 0 || Size > Stream->Size() - Stream->Position())
        throw EReadError("Stream read error");
    return Size;
}
}  // namespace

int32_t TXcBuffer::GetItemSize(void* Item)
{
    int32_t Size = 0;
    // Size stays 0 unless a handler sets it, in which case the item is saved as an empty record.
    Fire(OnGetItemSize, this, Item, Size);
    return Size;
}

void TXcBuffer::DisposeItem(void* Item)
{
    if (!TryFire(OnFreeItem, this, Item))
        std::free(Item);
}

void TXcBuffer::SaveToStream(TStream* Stream)
{
    char Tag[BufferTagLength] = {};
    // Only the 21 text characters are copied; the rest of the zero-filled array supplies the two
    // trailing zeros.
    std::memcpy(Tag, BufferStreamTag, sizeof(BufferStreamTag) - 1);
    WriteBufferInt(Stream, BufferTagLength);
    Stream->WriteBuffer(Tag, BufferTagLength);
    TXcBufferPosition Position;
    for (First(Position); !IsEnd(Position); Next(Position)) {
        void* Item = GetItem(Position);
        const int32_t Size = GetItemSize(Item);
        WriteBufferInt(Stream, Size);
        Stream->WriteBuffer(Item, Size);
    }
}

void TXcBuffer::LoadFromStream(TStream* Stream)
{
    if (ReadBufferInt(Stream) != BufferTagLength)
        throw EReadError("Stream read error");
    char Tag[BufferTagLength];
    Stream->ReadBuffer(Tag, BufferTagLength);
    // strnlen stops at the first zero. A wrong tag text returns before Clear, so the buffer keeps
    // its items, while a wrong tag length throws.
    if (std::string(Tag, strnlen(Tag, BufferTagLength)) != BufferStreamTag)
        return;
    Clear();
    while (Stream->Position() < Stream->Size()) {
        const int32_t Size = ReadBufferRecordSize(Stream);
        // At least one byte is requested, so a zero-size record still yields a block to push.
        void* Block = std::malloc(Size > 0 ? size_t(Size) : 1);
        try {
            Stream->ReadBuffer(Block, Size);
        } catch (...) {
            std::free(Block);
            throw;
        }
        if (!Push(Block))
            std::free(Block);
    }
}
