// What the PNG fuzz targets share: a PNG header may declare an image of up to 2^28 pixels
// whatever the input's size; the fuzzers look at the reading, not at the allocation of
// large images, so an input declaring more than 2^20 pixels is passed over.
#pragma once

#include <cstddef>
#include <cstdint>

inline bool DeclaresLargePngImage(const uint8_t* Data, size_t Size)
{
    if (Size < 24)
        return false;
    const auto Side = [&](size_t At) {
        return uint64_t(Data[At]) << 24 | uint64_t(Data[At + 1]) << 16 | uint64_t(Data[At + 2]) << 8 | Data[At + 3];
    };
    return Side(16) * Side(20) > (uint64_t(1) << 20);
}
