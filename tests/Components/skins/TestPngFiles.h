// PNG files made by the tests: an image given as samples is written with every row filter
// in turn, plainly or in the Adam7 order, its data spread over several IDAT chunks.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testpng {

using TBytes = std::vector<uint8_t>;

inline void PutBE32(TBytes& Out, uint32_t Value)
{
    for (int I = 3; I >= 0; --I)
        Out.push_back(uint8_t(Value >> (8 * I)));
}

// A chunk with its length and CRC.
inline TBytes Chunk(const std::string& Type, const TBytes& Data)
{
    TBytes Out;
    PutBE32(Out, uint32_t(Data.size()));
    Out.insert(Out.end(), Type.begin(), Type.end());
    Out.insert(Out.end(), Data.begin(), Data.end());
    uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(Type.data()), 4);
    // zlib answers its start value for a null buffer, which an empty vector may give.
    if (!Data.empty())
        Crc = crc32(Crc, Data.data(), uInt(Data.size()));
    PutBE32(Out, uint32_t(Crc));
    return Out;
}

inline TBytes Header(uint32_t Width, uint32_t Height, uint8_t Depth, uint8_t ColorType, bool Interlaced,
                     uint8_t Compression = 0)
{
    TBytes Data;
    PutBE32(Data, Width);
    PutBE32(Data, Height);
    Data.insert(Data.end(), {Depth, ColorType, Compression, 0, uint8_t(Interlaced ? 1 : 0)});
    return Chunk("IHDR", Data);
}

inline TBytes Signature()
{
    return {137, 80, 78, 71, 13, 10, 26, 10};
}

inline TBytes Deflated(const TBytes& Raw)
{
    uLongf Length = compressBound(uLong(Raw.size()));
    TBytes Out(Length);
    compress(Out.data(), &Length, Raw.data(), uLong(Raw.size()));
    Out.resize(Length);
    return Out;
}

inline int Channels(uint8_t ColorType)
{
    switch (ColorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

struct TImage {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint8_t Depth = 8;
    uint8_t ColorType = 0;
    std::vector<uint16_t> Samples;  // row by row, pixel by pixel, channel by channel
    TBytes Palette;                 // PLTE data of indexed images

    uint16_t Sample(uint32_t X, uint32_t Y, int C) const
    {
        return Samples[(size_t(Y) * Width + X) * size_t(Channels(ColorType)) + size_t(C)];
    }
};

// Samples that vary over the image and use the depth's whole range.
inline TImage Pattern(uint32_t Width, uint32_t Height, uint8_t Depth, uint8_t ColorType)
{
    TImage Image{Width, Height, Depth, ColorType, {}, {}};
    const uint32_t Top = Depth == 16 ? 0xFFFF : (1u << Depth) - 1;
    const int C = Channels(ColorType);
    for (uint32_t Y = 0; Y < Height; ++Y)
        for (uint32_t X = 0; X < Width; ++X)
            for (int K = 0; K < C; ++K)
                Image.Samples.push_back(uint16_t((X * 2654435761u + Y * 40503u + uint32_t(K) * 977u) % (Top + 1)));
    if (ColorType == 3)
        for (uint32_t I = 0; I <= Top; ++I)
            Image.Palette.insert(Image.Palette.end(), {uint8_t(I * 7), uint8_t(255 - I), uint8_t(I * 29)});
    return Image;
}

// The raw bytes of the pixels Xs of row Y, packed as the file stores them.
inline TBytes PackRow(const TImage& Image, const std::vector<uint32_t>& Xs, uint32_t Y)
{
    TBytes Row;
    const int C = Channels(Image.ColorType);
    uint32_t Bits = 0;
    int Filled = 0;
    for (uint32_t X : Xs)
        for (int K = 0; K < C; ++K) {
            const uint16_t S = Image.Sample(X, Y, K);
            if (Image.Depth == 16) {
                Row.push_back(uint8_t(S >> 8));
                Row.push_back(uint8_t(S));
            } else if (Image.Depth == 8) {
                Row.push_back(uint8_t(S));
            } else {
                Bits = Bits << Image.Depth | S;
                Filled += Image.Depth;
                if (Filled == 8) {
                    Row.push_back(uint8_t(Bits));
                    Bits = 0;
                    Filled = 0;
                }
            }
        }
    if (Filled > 0)
        Row.push_back(uint8_t(Bits << (8 - Filled)));
    return Row;
}

inline uint8_t Paeth(int A, int B, int C)
{
    const int P = A + B - C;
    const int PA = P > A ? P - A : A - P, PB = P > B ? P - B : B - P, PC = P > C ? P - C : C - P;
    if (PA <= PB && PA <= PC)
        return uint8_t(A);
    return uint8_t(PB <= PC ? B : C);
}

// The row with its filter type byte in front; Previous is the raw row above.
inline TBytes Filtered(const TBytes& Row, const TBytes& Previous, uint8_t Filter, size_t PixelBytes)
{
    TBytes Out{Filter};
    for (size_t I = 0; I < Row.size(); ++I) {
        const int A = I >= PixelBytes ? Row[I - PixelBytes] : 0;
        const int B = Previous.empty() ? 0 : Previous[I];
        const int C = I >= PixelBytes && !Previous.empty() ? Previous[I - PixelBytes] : 0;
        int Predicted = 0;
        switch (Filter) {
        case 1: Predicted = A; break;
        case 2: Predicted = B; break;
        case 3: Predicted = (A + B) / 2; break;
        case 4: Predicted = Paeth(A, B, C); break;
        default: break;
        }
        Out.push_back(uint8_t(Row[I] - Predicted));
    }
    return Out;
}

// The filtered image data, every filter type used in turn.
inline TBytes ImageData(const TImage& Image, bool Interlaced)
{
    const size_t PixelBytes = std::max<size_t>(1, size_t(Channels(Image.ColorType)) * Image.Depth / 8);
    struct TPass {
        uint32_t X0, DX, Y0, DY;
    };
    const std::vector<TPass> Passes = Interlaced
                                          ? std::vector<TPass>{{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                                               {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}}
                                          : std::vector<TPass>{{0, 1, 0, 1}};
    TBytes Raw;
    uint8_t Filter = 0;
    for (const TPass& P : Passes) {
        std::vector<uint32_t> Xs;
        for (uint32_t X = P.X0; X < Image.Width; X += P.DX)
            Xs.push_back(X);
        if (Xs.empty())
            continue;
        TBytes Previous;
        for (uint32_t Y = P.Y0; Y < Image.Height; Y += P.DY) {
            const TBytes Row = PackRow(Image, Xs, Y);
            const TBytes Out = Filtered(Row, Previous, Filter, PixelBytes);
            Raw.insert(Raw.end(), Out.begin(), Out.end());
            Previous = Row;
            Filter = uint8_t((Filter + 1) % 5);
        }
    }
    return Raw;
}

// The IDAT chunks of Compressed: parts of PartSize bytes, with an empty chunk after the first.
inline TBytes IdatChunks(const TBytes& Compressed, size_t PartSize = 37)
{
    TBytes Out;
    for (size_t At = 0; At < Compressed.size(); At += PartSize) {
        const size_t End = std::min(Compressed.size(), At + PartSize);
        const TBytes Part(Compressed.begin() + long(At), Compressed.begin() + long(End));
        const TBytes C = Chunk("IDAT", Part);
        Out.insert(Out.end(), C.begin(), C.end());
        if (At == 0) {
            const TBytes Empty = Chunk("IDAT", {});
            Out.insert(Out.end(), Empty.begin(), Empty.end());
        }
    }
    return Out;
}

inline void Append(TBytes& Out, const TBytes& More)
{
    Out.insert(Out.end(), More.begin(), More.end());
}

// A whole file; Before goes between IHDR (and PLTE) and the image data.
inline TBytes File(const TImage& Image, bool Interlaced, const TBytes& Before = {})
{
    TBytes Out = Signature();
    Append(Out, Header(Image.Width, Image.Height, Image.Depth, Image.ColorType, Interlaced));
    if (!Image.Palette.empty())
        Append(Out, Chunk("PLTE", Image.Palette));
    Append(Out, Before);
    Append(Out, IdatChunks(Deflated(ImageData(Image, Interlaced))));
    Append(Out, Chunk("IEND", {}));
    return Out;
}

}  // namespace testpng
