// PNG files built in code for the codec's tests: chunks with their CRC, deflated image
// data, a header body, a palette, the load and save of an image or picture through a
// memory stream, and the comparison of two images' stored pixels.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Components/png/core/PngImage.h"
#include "platform/core/Streams.h"

namespace pngtest {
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

// Signature, IHDR, the chunks given, IEND.
inline TBytes PngFile(const TBytes& Header, const std::vector<std::pair<std::string, TBytes>>& Chunks)
{
    TBytes F = {137, 80, 78, 71, 13, 10, 26, 10};
    AddChunk(F, "IHDR", Header);
    for (const auto& [Type, Body] : Chunks)
        AddChunk(F, Type, Body);
    AddChunk(F, "IEND", {});
    return F;
}

// A gAMA body of 1.0: gamma 1 / 2.2 brightens mid-tones (128 becomes 186).
inline const TBytes Gamma100000 = {0, 1, 0x86, 0xA0};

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

inline TBytes Save(TPngImage& Image)
{
    TMemoryStream Stream;
    Image.SaveToStream(&Stream);
    return TBytes(Stream.Memory(), Stream.Memory() + Stream.Size());
}

struct TFileChunk {
    std::string Type;
    TBytes Body;
};

// The chunks of a PNG stream after its signature, in order; the CRCs are checked.
inline std::vector<TFileChunk> ChunksOf(const TBytes& File)
{
    std::vector<TFileChunk> Chunks;
    size_t At = 8;
    while (At + 12 <= File.size()) {
        const uint32_t Length =
            uint32_t(File[At]) << 24 | uint32_t(File[At + 1]) << 16 | uint32_t(File[At + 2]) << 8 | File[At + 3];
        if (At + 12 + Length > File.size())
            break;
        TFileChunk C{std::string(File.begin() + long(At) + 4, File.begin() + long(At) + 8),
                     TBytes(File.begin() + long(At) + 8, File.begin() + long(At + 8 + Length))};
        const uint8_t* Crc = &File[At + 8 + Length];
        const uint32_t Stored = uint32_t(Crc[0]) << 24 | uint32_t(Crc[1]) << 16 | uint32_t(Crc[2]) << 8 | Crc[3];
        if (Stored != uint32_t(crc32(0, &File[At + 4], uInt(4 + Length))))
            C.Type = "bad CRC";
        Chunks.push_back(std::move(C));
        At += 12 + Length;
    }
    return Chunks;
}

// The image data of a PNG stream: its IDAT chunks joined and inflated.
inline TBytes InflatedData(const TBytes& File)
{
    TBytes Joined;
    for (const TFileChunk& C : ChunksOf(File))
        if (C.Type == "IDAT")
            Joined.insert(Joined.end(), C.Body.begin(), C.Body.end());
    z_stream Z{};
    inflateInit(&Z);
    TBytes Out;
    uint8_t Buffer[4096];
    Z.next_in = Joined.data();
    Z.avail_in = uInt(Joined.size());
    int Result = Z_OK;
    while (Result == Z_OK) {
        Z.next_out = Buffer;
        Z.avail_out = sizeof Buffer;
        Result = inflate(&Z, Z_NO_FLUSH);
        Out.insert(Out.end(), Buffer, Buffer + (sizeof Buffer - Z.avail_out));
    }
    inflateEnd(&Z);
    return Out;
}

// The chunk types of an image, in order.
inline std::vector<std::string> ChunkTypes(const TPngImage& Image)
{
    std::vector<std::string> Types;
    for (const auto& C : Image.Chunks())
        Types.push_back(C->TypeCode());
    return Types;
}

// Same size, stored rows, alpha plane, low bytes and colour table.
inline void ExpectSameImage(TPngImage& A, TPngImage& B)
{
    TChunkIHDR* HA = A.HeaderChunk();
    TChunkIHDR* HB = B.HeaderChunk();
    ASSERT_EQ(HA->Width(), HB->Width());
    ASSERT_EQ(HA->Height(), HB->Height());
    ASSERT_EQ(HA->RowStride(), HB->RowStride());
    ASSERT_EQ(HA->HasLowBytes(), HB->HasLowBytes());
    const uint32_t Stride = HA->RowStride();
    for (uint32_t Y = 0; Y < HA->Height(); ++Y) {
        EXPECT_EQ(TBytes(HA->PixelRow(Y), HA->PixelRow(Y) + Stride), TBytes(HB->PixelRow(Y), HB->PixelRow(Y) + Stride))
            << "row " << Y;
        if (HA->HasLowBytes()) {
            EXPECT_EQ(TBytes(HA->LowByteRow(Y), HA->LowByteRow(Y) + Stride),
                      TBytes(HB->LowByteRow(Y), HB->LowByteRow(Y) + Stride))
                << "low bytes of row " << Y;
        }
        ASSERT_EQ(HA->AlphaRow(Y) == nullptr, HB->AlphaRow(Y) == nullptr);
        if (HA->AlphaRow(Y)) {
            EXPECT_EQ(TBytes(HA->AlphaRow(Y), HA->AlphaRow(Y) + HA->Width()),
                      TBytes(HB->AlphaRow(Y), HB->AlphaRow(Y) + HB->Width()))
                << "alpha of row " << Y;
        }
    }
    const TPngDibInfo& IA = HA->DibInfo();
    const TPngDibInfo& IB = HB->DibInfo();
    EXPECT_EQ(IA.ColorsUsed, IB.ColorsUsed);
    EXPECT_EQ(std::vector<TPngColor>(IA.Colors, IA.Colors + IA.ColorsUsed),
              std::vector<TPngColor>(IB.Colors, IB.Colors + IB.ColorsUsed));
}
}  // namespace pngtest
