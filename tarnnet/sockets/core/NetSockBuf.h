// TBuffer: one chunk of a socket's outgoing data. Bytes are written behind WritePos and
// sent from ReadPos; once everything written has been sent both return to 0.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/ObjectModel.h"

class TBuffer : public TObject {
    TARN_CLASS(TBuffer, TObject)
public:
    // A size of 0 or less means DefaultBufferSize.
    explicit TBuffer(int32_t Size);

    static constexpr int32_t DefaultBufferSize = 1514;

    int32_t Capacity() const { return static_cast<int32_t>(FData.size()); }
    int32_t WritePos() const { return FWritePos; }
    int32_t ReadPos() const { return FReadPos; }

    // Keeps the unsent bytes; never below WritePos.
    void SetCapacity(int32_t Size);
    // Copies as much of Data as fits; answers the count (0 when full).
    int32_t Write(const void* Data, int32_t Len);
    // The unsent bytes: Len receives their count; nil when there are none.
    const uint8_t* Peek(int32_t& Len) const;
    // Marks up to Len bytes as sent; answers how many.
    int32_t Remove(int32_t Len);

private:
    std::vector<uint8_t> FData;
    int32_t FWritePos = 0;
    int32_t FReadPos = 0;
};
