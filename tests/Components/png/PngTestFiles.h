// PNG files built in code for the codec's tests: chunks with their CRC, deflated image
// data, a header body, a palette, and loading them from memory.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Streams.h"

namespace pngfiles {
using TBytes = std::vector<uint8_t>;

inline void PutBE32(TBytes& Out, uint32_t V)
{
    for (int S = 24; S >= 0; S -= 8)
        Out.push_back(uint8_t(V >> S));
}

inline void AddChunk(TBytes& Out, const std::string& Type, const TBytes& Body)
{
    PutBE32(Out, uint32_t(Body.size()));
    TBytes Crced(Type.begin(), Type.end());
    Crced.insert(Crced.end(), Body.begin(), Body.end());
    Out.insert(Out.end(), Crced.begin(), Crced.end());
    PutBE32(Out, uint32_t(crc32(0, Crced.data(), uInt(Crced.size()))));
}

inline TBytes Deflate(const TBytes& Raw, int Level = 6)
{
    uLongf Size = compressBound(uLong(Raw.size()));
    TBytes Out(Size);
    compress2(Out.data(), &Size, Raw.data(), uLong(Raw.size()), Level);
    Out.resize(Size);
    return Out;
}

inline TBytes Ihdr(uint32_t W, uint32_t H, uint8_t Depth, uint8_t Type, uint8_t Interlace = 0, uint8_t Compression = 0)
{
    TBytes B;
    PutBE32(B, W);
    PutBE32(B, H);
    B.insert(B.end(), {Depth, Type, Compression, 0, Interlace});
    return B;
}

inline TBytes PngFile(const TBytes& Header, const std::vector<std::pair<std::string, TBytes>>& Chunks)
{
    TBytes F = {137, 80, 78, 71, 13, 10, 26, 10};
    AddChunk(F, "IHDR", Header);
    for (const auto& [Type, Body] : Chunks)
        AddChunk(F, Type, Body);
    AddChunk(F, "IEND", {});
    return F;
}

inline TBytes Palette(int Entries)
{
    TBytes P;
    for (int I = 0; I < Entries; ++I)
        P.insert(P.end(), {uint8_t(I * 3), uint8_t(255 - I), uint8_t(I * 7)});
    return P;
}

// Anything that reads a PNG stream: the image or the picture.
template <class TReader>
void Load(TReader& Image, const TBytes& File)
{
    TMemoryStream Stream;
    Stream.Write(File.data(), int32_t(File.size()));
    Stream.SetPosition(0);
    Image.LoadFromStream(&Stream);
}
}  // namespace pngfiles
