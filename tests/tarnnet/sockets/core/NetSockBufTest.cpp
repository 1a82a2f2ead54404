// The chunks of outgoing socket data: writing up to the capacity, peeking at and removing
// what was sent, and changing the capacity with unsent bytes kept.
#include "tarnnet/sockets/core/NetSockBuf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using TBufferPtr = std::unique_ptr<TBuffer, TObjectDeleter>;

// Peek gives the unsent bytes and their count; a null pointer, as an empty buffer gives, becomes
// an empty string.
std::string Unsent(const TBuffer& B)
{
    int32_t Len = 0;
    const uint8_t* P = B.Peek(Len);
    return P ? std::string(reinterpret_cast<const char*>(P), static_cast<size_t>(Len)) : std::string();
}

TEST(NetSockBuf, SizeZeroOrLessMeansTheDefault)
{
    // Both zero and a negative size fall back to TBuffer::DefaultBufferSize, while a positive size
    // is kept as given.
    for (int32_t Size : {0, -5})
        EXPECT_EQ(TBufferPtr(New<TBuffer>(Size))->Capacity(), TBuffer::DefaultBufferSize) << Size;
    EXPECT_EQ(TBufferPtr(New<TBuffer>(1460))->Capacity(), 1460);
}

TEST(NetSockBuf, WriteTakesWhatFitsAndPeekShowsWhatIsUnsent)
{
    TBufferPtr B(New<TBuffer>(8));
    int32_t Len = -1;
    EXPECT_EQ(B->Peek(Len), nullptr);
    EXPECT_EQ(Len, 0);
    EXPECT_EQ(B->Write("hello", 5), 5);
    // Only 3 of the 6 bytes fit, because 5 of the capacity of 8 are already taken; a full buffer
    // or a negative length takes 0.
    EXPECT_EQ(B->Write(" world", 6), 3);
    EXPECT_EQ(B->Write("!", 1), 0);
    EXPECT_EQ(B->Write("x", -1), 0);
    EXPECT_EQ(Unsent(*B), "hello wo");
}

TEST(NetSockBuf, RemoveAdvancesAndEmptiesBackToTheStart)
{
    TBufferPtr B(New<TBuffer>(8));
    B->Write("abcdef", 6);
    EXPECT_EQ(B->Remove(2), 2);
    EXPECT_EQ(Unsent(*B), "cdef");
    EXPECT_EQ(B->ReadPos(), 2);
    // Asking for more than is unsent removes only the 4 bytes that remain. Emptying resets both
    // positions to 0, so the whole capacity of 8 can be written again.
    EXPECT_EQ(B->Remove(100), 4);
    EXPECT_EQ(B->ReadPos(), 0);
    EXPECT_EQ(B->WritePos(), 0);
    EXPECT_EQ(B->Remove(1), 0);
    EXPECT_EQ(B->Write("12345678", 8), 8);
}

TEST(NetSockBuf, NewCapacityKeepsTheUnsentBytesAndNeverCutsThem)
{
    TBufferPtr B(New<TBuffer>(8));
    B->Write("abcdef", 6);
    B->Remove(1);
    B->SetCapacity(16);
    EXPECT_EQ(B->Capacity(), 16);
    EXPECT_EQ(Unsent(*B), "bcdef");
    // A capacity below the 5 unsent bytes is not honoured: the buffer ends at 6 and keeps all of
    // them.
    B->SetCapacity(3);
    EXPECT_EQ(B->Capacity(), 6);
    EXPECT_EQ(Unsent(*B), "bcdef");

    TBufferPtr Empty(New<TBuffer>(8));
    Empty->SetCapacity(0);
    EXPECT_EQ(Empty->Capacity(), TBuffer::DefaultBufferSize);
}

} // namespace
