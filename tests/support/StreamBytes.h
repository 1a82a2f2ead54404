// Memory streams holding given bytes, and the bytes a stream holds, for the tests of
// what is read from and written to streams.
#pragma once

#include <memory>

#include "platform/core/Streams.h"
#include "tests/support/HexBytes.h"

using TStreamPtr = std::unique_ptr<TMemoryStream, TObjectDeleter>;

inline TStreamPtr NewStream(const TBytes& Bytes = {})
{
    TStreamPtr Stream(New<TMemoryStream>());
    if (!Bytes.empty())
        Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    Stream->SetPosition(0);
    return Stream;
}

inline TBytes BytesOf(TMemoryStream* Stream)
{
    return TBytes(Stream->Memory(), Stream->Memory() + Stream->Size());
}
