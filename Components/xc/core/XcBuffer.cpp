#include "Components/xc/core/XcBuffer.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/Streams.h"

namespace {
// The tag's 21 characters and two zeros.
constexpr char BufferStreamTag[] = "@XcBufferStream-V0.1@";
constexpr int32_t BufferTagLength = 23;

void WriteBufferInt(TStream* Stream, int32_t Value)
{
    uint8_t Bytes[4];
    WriteLE32(Bytes, 0, uint32_t(Value));
    Stream->WriteBuffer(Bytes, 4);
}

// A size the stream cannot hold after its position is refused before anything is allocated.
int32_t CheckedRecordSize(TStream* Stream, int32_t Size)
{
    if (Size < 0 || Size > Stream->Size() - Stream->Position())
        throw EReadError("Stream read error");
    return Size;
}

int32_t ReadBufferRecordSize(TStream* Stream)
{
    uint8_t Bytes[4];
    Stream->ReadBuffer(Bytes, 4);
    return CheckedRecordSize(Stream, int32_t(ReadLE32(Bytes)));
}

// The tag is read up to its first zero, whatever length its record gives. The length is
// read plainly: a stream too short for it holds no tag.
std::string ReadTag(TStream* Stream)
{
    uint8_t Bytes[4];
    if (Stream->Read(Bytes, 4) < 4)
        return {};
    std::string Tag(size_t(CheckedRecordSize(Stream, int32_t(ReadLE32(Bytes)))), '\0');
    Stream->ReadBuffer(Tag.data(), int32_t(Tag.size()));
    Tag.resize(strnlen(Tag.data(), Tag.size()));
    return Tag;
}
}  // namespace

int32_t TXcBuffer::GetItemSize(void* Item)
{
    int32_t Size = 0;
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
    if (ReadTag(Stream) != BufferStreamTag)
        return;
    Clear();
    while (Stream->Position() < Stream->Size()) {
        const int32_t Size = ReadBufferRecordSize(Stream);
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
