// What the network-object tests share: the unit start-up, a fake clock, a recorder of the
// notifications objects send, byte helpers, and writing and reading object streams.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "platform/core/Streams.h"
#include "tarnnet/DmxAreas.h"
#include "tarnobject/TarnObject.h"
#include "tarnobject/core/SConstants.h"
#include "tests/tarnobject/NoticeRecorder.h"

using TBytes = std::vector<uint8_t>;
template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

inline TBytes operator+(TBytes A, const TBytes& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

inline TBytes LE16(uint16_t V)
{
    return {static_cast<uint8_t>(V), static_cast<uint8_t>(V >> 8)};
}

inline TBytes LE32(uint32_t V)
{
    return {static_cast<uint8_t>(V), static_cast<uint8_t>(V >> 8), static_cast<uint8_t>(V >> 16),
            static_cast<uint8_t>(V >> 24)};
}

// A long string of the version-5 stream: 0 for empty, else the length with bit 15 set,
// high byte first, then the characters.
inline TBytes LongStr(const std::string& S)
{
    if (S.empty())
        return {0};
    TBytes B{static_cast<uint8_t>(0x80 | S.size() >> 8), static_cast<uint8_t>(S.size())};
    B.insert(B.end(), S.begin(), S.end());
    return B;
}

// An empty sub-object collection as written: class id 2, count, limit, delta.
inline TBytes EmptyCollection(int32_t Limit)
{
    return LE32(2) + LE32(0) + LE32(static_cast<uint32_t>(Limit)) + LE32(static_cast<uint32_t>(Limit));
}

inline TBytes Written(TSobject* Obj, bool NetFlag = false)
{
    TOwned<TMemoryStream> Stream(New<TMemoryStream>());
    {
        TOwned<TSWriter> Writer(New<TSWriter>(Stream.get(), FilerBufSize, CloneSubVersion, StreamVersion));
        Writer->SetKeepStream(true);
        Writer->SetNetFlag(NetFlag);
        Writer->Put(Obj);
        Writer->Flush();
    }
    return TBytes(Stream->Memory(), Stream->Memory() + Stream->Size());
}

template <class T>
TOwned<T> ReadBack(const TBytes& Bytes)
{
    auto* Stream = New<TMemoryStream>();
    Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    Stream->SetPosition(0);
    TOwned<TSReader> Reader(New<TSReader>(Stream, FilerBufSize, CloneSubVersion, StreamVersion));
    return TOwned<T>(Reader->GetAs<T>());
}

class TarnnetTest : public testing::Test, protected TNoticeRecorder {
protected:
    void SetUp() override
    {
        InitDmx();
        SetClock(&FakeClock);
        InstallNoticeRecorder();
    }
    void TearDown() override
    {
        RestoreNotifyService();
        SetClock(nullptr);
    }

    TFakeClock FakeClock{1000000};
};
