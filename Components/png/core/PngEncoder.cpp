/*
 * Writes a PNG image's pixel data as IDAT chunks. WriteImageData takes the row geometry from the
 * image; then, for each row of the single pass or of each Adam7 pass, TRowEncoder turns the stored
 * row into PNG sample order, TPngRowFilter picks and applies a filter, and TIdatDeflater
 * compresses the filter byte and the filtered row. The stored row is bottom-up, with
 * blue-green-red pixels and separate alpha and low-byte planes. The deflater cuts its output into
 * IDAT chunks and must be finished once, after the last row, to emit the zlib stream's end and the
 * last chunk.
 */
#include "Components/png/core/PngEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Components/png/core/PngErrors.h"
#include "Components/png/core/PngFilters.h"
#include "Components/png/core/PngImage.h"
#include "platform/core/Streams.h"

namespace {
// zlib's deflater writing IDAT chunks: a chunk is written whenever the output buffer
// holds Limit bytes, and the rest when the stream is finished. The buffer grows up to
// Limit as output comes, so a large limit costs memory only for large images.
class TIdatDeflater {
public:
    // The buffer starts at 65536 bytes, or at Limit when that is smaller; with a limit of 1 MiB it
    // grows 64, 128, 256, 512 KiB and then 1 MiB, but only as far as the output fills it.
    TIdatDeflater(TStream* Stream, uint32_t Limit, int Level)
        : FStream(Stream), FLimit(Limit), FBuffer(std::min<size_t>(Limit, 65536))
    {
        // A failed init throws from the constructor, so the destructor and its deflateEnd do not
        // run for this object.
        const int Result = deflateInit(&FZ, Level);
        if (Result != Z_OK)
            throw EPNGZLIBError(Result);
    }
    ~TIdatDeflater() { deflateEnd(&FZ); }
    TIdatDeflater(const TIdatDeflater&) = delete;
    TIdatDeflater& operator=(const TIdatDeflater&) = delete;

    // Returns only when zlib has taken all Length bytes; zlib may hold some back until later
    // calls, so chunk boundaries never line up with rows.
    void Write(const uint8_t* Data, size_t Length)
    {
        FZ.next_in = const_cast<Bytef*>(Data);
        FZ.avail_in = uInt(Length);
        while (FZ.avail_in > 0)
            Deflate(Z_NO_FLUSH);
    }

    void Finish()
    {
        FZ.next_in = nullptr;
        FZ.avail_in = 0;
        // Z_FINISH is repeated because each call stops once the free part of the buffer is full;
        // the next call's MakeRoom grows or empties it first.
        while (Deflate(Z_FINISH) != Z_STREAM_END) {
        }
        // The leftover forms the last chunk, which may be shorter than Limit; when nothing is
        // left, no empty IDAT is written.
        if (FFilled > 0)
            WriteChunk();
    }

private:
    // One deflate call into the free part of the buffer, which always has room: deflate
    // can then always progress, so any negative result is a real failure.
    int Deflate(int Flush)
    {
        MakeRoom();
        FZ.next_out = FBuffer.data() + FFilled;
        FZ.avail_out = uInt(FBuffer.size() - FFilled);
        const int Result = deflate(&FZ, Flush);
        // The bytes zlib wrote this call are added to those already waiting, so FFilled counts all
        // unwritten output in the buffer.
        FFilled = FBuffer.size() - FZ.avail_out;
        if (Result < 0)
            throw EPNGZLIBError(Result);
        return Result;
    }

    void MakeRoom()
    {
        // The buffer never exceeds Limit and is written only when full at that size, so every IDAT
        // except the last holds exactly Limit bytes.
        if (FFilled < FBuffer.size())
            return;
        if (FBuffer.size() < FLimit) {
            FBuffer.resize(std::min<size_t>(FLimit, FBuffer.size() * 2));
            return;
        }
        WriteChunk();
    }

    void WriteChunk()
    {
        static constexpr uint8_t Type[4] = {'I', 'D', 'A', 'T'};
        // The CRC covers the type and the data but not the length field.
        const uint32_t Crc = ~Crc32Update(Crc32Update(0xFFFFFFFF, Type), std::span(FBuffer.data(), FFilled));
        WriteChunkBE32(FStream, uint32_t(FFilled));
        FStream->WriteBuffer(Type, 4);
        FStream->WriteBuffer(FBuffer.data(), int32_t(FFilled));
        WriteChunkBE32(FStream, Crc);
        FFilled = 0;
    }

    TStream* FStream;
    size_t FLimit;
    z_stream FZ{};
    std::vector<uint8_t> FBuffer;
    // Output bytes at the buffer's start not yet written as a chunk.
    size_t FFilled = 0;
};

// Samples are packed from the high bit down; for Bits 2 and Column 5, Bit is 10, so the sample is
// bits 5 and 4 of byte 1.
uint8_t StoredSample(const uint8_t* Row, size_t Column, unsigned Bits)
{
    const size_t Bit = Column * Bits;
    return uint8_t(Row[Bit / 8] >> (8 - Bits - Bit % 8) & ((1u << Bits) - 1));
}

// Builds the PNG row of Count pixels of stored row Y at columns X0, X0 + DX, ...: the
// inverse of the decoder's row conversion, colour through the encode gamma table.
class TRowEncoder {
public:
    TRowEncoder(TChunkIHDR* Header, const uint8_t* Gamma) : FHeader(Header), FGamma(Gamma) {}

    // D must hold the PNG row of Count pixels; colour type and depth are combined into one key,
    // e.g. RGB at 16 bits gives 216.
    void Encode(uint8_t* D, uint32_t Y, size_t Count, size_t X0, size_t DX)
    {
        const uint8_t* Row = FHeader->PixelRow(Y);
        const uint8_t* Low = FHeader->HasLowBytes() ? FHeader->LowByteRow(Y) : nullptr;
        const uint8_t* Alpha = FHeader->AlphaRow(Y);
        const uint8_t* E = FGamma;
        auto LowAt = [Low](size_t I) { return Low ? Low[I] : uint8_t(0); };
        // Grey and palette at 2 bits have no case, because their stored rows are 4-bit and the
        // header says so too.
        switch (FHeader->ColorType() * 100 + FHeader->BitDepth()) {
        case 1:
        case 4:
        case 8:
        case 301:
        case 304:
        case 308: EncodePacked(D, Row, Count, X0, DX); break;
        case 16:
            for (size_t I = 0, X = X0; I < Count; ++I, X += DX) {
                D[2 * I] = Row[X];
                D[2 * I + 1] = LowAt(X);
            }
            break;
        case 208:
            for (size_t I = 0, X = X0; I < Count; ++I, X += DX)
                PutRgb(D + 3 * I, 1, Row + 3 * X);
            break;
        case 216:
            for (size_t I = 0, X = X0; I < Count; ++I, X += DX) {
                PutRgb(D + 6 * I, 2, Row + 3 * X);
                for (size_t C = 0; C < 3; ++C)
                    D[6 * I + 2 * C + 1] = E[LowAt(3 * X + 2 - C)];
            }
            break;
        case 408:
            for (size_t I = 0, X = X0; I < Count; ++I, X += DX) {
                D[2 * I] = Row[X];
                // Grey and alpha go out unchanged; only colour samples pass through the gamma
                // table.
                D[2 * I + 1] = Alpha[X];
            }
            break;
        case 416:
            for (size_t I = 0, X = X0; I < Count; ++I, X += DX) {
                uint8_t* P = D + 4 * I;
                P[0] = Row[X];
                P[1] = LowAt(X);
                // Full alpha stays full: the high byte repeated.
                P[2] = P[3] = Alpha[X];
            }
            break;
        case 608:
            for (size_t I = 0, X = X0; I < Count; ++I, X += DX) {
                PutRgb(D + 4 * I, 1, Row + 3 * X);
                D[4 * I + 3] = Alpha[X];
            }
            break;
        case 616:
            for (size_t I = 0, X = X0; I < Count; ++I, X += DX) {
                uint8_t* P = D + 8 * I;
                PutRgb(P, 2, Row + 3 * X);
                for (size_t C = 0; C < 3; ++C)
                    P[2 * C + 1] = E[LowAt(3 * X + 2 - C)];
                P[6] = P[7] = Alpha[X];
            }
            break;
        default: break;
        }
    }

private:
    // Red, green, blue from a stored blue, green, red pixel, Spacing bytes apart.
    void PutRgb(uint8_t* D, size_t Spacing, const uint8_t* Pixel) const
    {
        D[0] = FGamma[Pixel[2]];
        D[Spacing] = FGamma[Pixel[1]];
        D[2 * Spacing] = FGamma[Pixel[0]];
    }

    // Packed greys and indices are written at the stored bit count, which the header's
    // depth equals once a 2-bit header has become 4-bit.
    void EncodePacked(uint8_t* D, const uint8_t* Row, size_t Count, size_t X0, size_t DX) const
    {
        const unsigned Bits = FHeader->DibInfo().BitCount;
        if (DX == 1) {
            // With consecutive columns, the stored bytes are already the PNG row; 10 pixels of 4
            // bits take (40 + 7) / 8 = 5 bytes.
            std::memcpy(D, Row, (Count * Bits + 7) / 8);
            return;
        }
        // Cleared first because each sample is ORed into its byte.
        std::memset(D, 0, (Count * Bits + 7) / 8);
        for (size_t I = 0; I < Count; ++I) {
            const size_t Bit = I * Bits;
            // For Bits 4 and I 3, Bit is 12, so the sample goes to the low half of byte 1.
            D[Bit / 8] = uint8_t(D[Bit / 8] | StoredSample(Row, X0 + I * DX, Bits) << (8 - Bits - Bit % 8));
        }
    }

    TChunkIHDR* FHeader;
    const uint8_t* FGamma;
};

void EncodeRows(TIdatDeflater& Deflater, TRowEncoder& Encoder, TPngRowFilter& Filter, const TAdam7Pass& Pass,
                uint32_t Count, uint64_t RowBytes, uint32_t Height)
{
    Filter.Restart(size_t(RowBytes));
    // A pass with no columns has RowBytes 0 and writes nothing, not even filter bytes; the pass
    // starting at column 4 is like that in an image under 5 pixels wide.
    if (RowBytes == 0)
        return;
    std::vector<uint8_t> Raw(static_cast<size_t>(RowBytes));
    for (uint32_t Y = Pass.Row0; Y < Height; Y += Pass.RowStep) {
        Encoder.Encode(Raw.data(), Y, Count, Pass.Column0, Pass.ColumnStep);
        // In the zlib stream, each row is its filter type byte followed by the row filtered that
        // way.
        const uint8_t Type = Filter.ChooseFilter(Raw.data());
        Deflater.Write(&Type, 1);
        Deflater.Write(Filter.Row(TPngFilter(Type)), size_t(RowBytes));
    }
}
}  // namespace

void WriteImageData(TPngImage& Image, TStream* Stream)
{
    TChunkIHDR* Header = Image.HeaderChunk();
    uint64_t RowBytes = 0;
    uint32_t PixelStep = 0;
    // RowBytes is the PNG row size of the full width; PixelStep is the byte distance the filters
    // compare across.
    Image.RowGeometry(RowBytes, PixelStep);
    TIdatDeflater Deflater(Stream, Image.IdatLimit(), Image.DeflateLevel);
    TRowEncoder Encoder(Header, Image.EncodeGamma);
    TPngRowFilter Filter(Image.FilterSet, PixelStep);
    const uint32_t Width = Header->Width();
    const uint32_t Height = Header->Height();
    // Kind 0 encodes every row and column once. Kind 1 runs the Adam7 passes, each with its own
    // column count and row size. Any other kind writes no rows, only the finished zlib stream.
    if (Image.InterlaceKind == 0) {
        EncodeRows(Deflater, Encoder, Filter, {0, 0, 1, 1}, Width, RowBytes, Height);
    } else if (Image.InterlaceKind == 1) {
        for (const TAdam7Pass& Pass : Adam7Passes) {
            const uint32_t Count = Pass.Columns(Width);
            EncodeRows(Deflater, Encoder, Filter, Pass, Count,
                       TPngImage::RowBytesFor(Count, Header->ColorType(), Header->BitDepth()), Height);
        }
    }
    // Must follow the last row: it writes the stream end and the final short IDAT.
    Deflater.Finish();
}
