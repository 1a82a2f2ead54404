// Bytes of memory streams, for the tests of the library's stream forms.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Streams.h"

using TBytes = std::vector<uint8_t>;

inline TBytes StreamBytes(TMemoryStream& Stream)
{
    return TBytes(Stream.Memory(), Stream.Memory() + Stream.Size());
}

// Replaces the stream's contents with Bytes and rewinds it.
inline void FillStream(TMemoryStream& Stream, const TBytes& Bytes)
{
    Stream.Clear();
    Stream.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    Stream.SetPosition(0);
}
