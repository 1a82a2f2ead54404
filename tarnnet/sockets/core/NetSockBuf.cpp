/*
 * Keeps one linear chunk of outgoing bytes. Space freed by Remove is reused only after both
 * positions go back to 0.
 */
#include "tarnnet/sockets/core/NetSockBuf.h"

#include <algorithm>
#include <cstring>

TBuffer::TBuffer(int32_t Size)
{
    SetCapacity(Size);
}

void TBuffer::SetCapacity(int32_t Size)
{
    if (Size <= 0)
        Size = DefaultBufferSize;
    // Never shrinks below the written bytes: with WritePos 2000, a request for 1000 becomes 2000.
    Size = std::max(Size, FWritePos);
    if (Size == Capacity())
        return;
    // An empty buffer is replaced by a fresh zeroed one and rewound; otherwise the contents and
    // positions are kept as they are.
    if (FWritePos == FReadPos) {
        FData.assign(static_cast<size_t>(Size), 0);
        FWritePos = FReadPos = 0;
        return;
    }
    FData.resize(static_cast<size_t>(Size));
}

int32_t TBuffer::Write(const void* Data, int32_t Len)
{
    // Example: capacity 1514, WritePos 1500 and Len 100 copy 14 bytes; a negative Len copies none.
    const int32_t Count = std::clamp(Len, 0, Capacity() - FWritePos);
    if (Count > 0)
        std::memcpy(FData.data() + FWritePos, Data, static_cast<size_t>(Count));
    FWritePos += Count;
    return Count;
}

const uint8_t* TBuffer::Peek(int32_t& Len) const
{
    Len = FWritePos - FReadPos;
    if (Len <= 0) {
        Len = 0;
        return nullptr;
    }
    return FData.data() + FReadPos;
}

int32_t TBuffer::Remove(int32_t Len)
{
    const int32_t Count = std::clamp(Len, 0, FWritePos - FReadPos);
    FReadPos += Count;
    if (FReadPos == FWritePos)
        FReadPos = FWritePos = 0;
    return Count;
}
