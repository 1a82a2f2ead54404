/*
 * Decodes a PNG's image data straight into the header's stored image. TIdatInflater inflates the
 * data of consecutive IDAT chunks as one zlib stream and keeps each chunk's CRC as it goes.
 * TRowPair reads one filtered row at a time from it and undoes the filter against the row above.
 * TRowConverter then places that row's pixels into the stored planes by colour type and depth.
 * ReadBody builds the three, walks the rows plainly or by Adam7 pass, and must end with Finish so
 * the current chunk's remaining bytes and CRC are consumed.
 */
#include "Components/png/core/PngImageData.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Components/png/core/PngEncoder.h"
#include "Components/png/core/PngErrors.h"
#include "Components/png/core/PngImage.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Streams.h"

namespace {
// Size of the input buffer and the most bytes taken from the stream per read, so the int32_t casts
// of a read's count cannot overflow.
constexpr int64_t IdatInputBlock = 65535;

// zlib's inflater fed from consecutive IDAT chunks, each chunk's CRC checked when the
// reader moves past it.
class TIdatInflater {
public:
    // The stream must stand at the first chunk's data. FCrc starts over the chunk type because a
    // PNG CRC covers type and data, and FChunkEnd marks where the data ends and the 4-byte CRC
    // begins.
    TIdatInflater(TStream* Stream, const TChunkType& Type, uint32_t Length)
        : FStream(Stream),
          FInput(IdatInputBlock),
          FCrc(Crc32Update(0xFFFFFFFF, Type)),
          FChunkEnd(Stream->Position() + Length)
    {
        // FZ is value-initialised, so its allocator fields are null (zlib's defaults) and no input
        // is pending.
        const int Result = inflateInit(&FZ);
        if (Result != Z_OK)
            throw EPNGZLIBError(Result);
    }
    // Ends the inflater on every way out, including an exception thrown while decoding.
    ~TIdatInflater() { inflateEnd(&FZ); }
    TIdatInflater(const TIdatInflater&) = delete;
    TIdatInflater& operator=(const TIdatInflater&) = delete;

    // Fills up to Count bytes; answers how many came. Fewer come only at the end of the
    // compressed data, after which every call answers 0.
    size_t Read(uint8_t* Destination, size_t Count)
    {
        FZ.next_out = Destination;
        FZ.avail_out = uInt(Count);
        // Stops when the output is full, the zlib stream has ended, or the chunks run out of data;
        // the last gives a short count rather than an error.
        while (FZ.avail_out > 0 && !FEnded) {
            if (FZ.avail_in == 0 && !FillInput())
                break;
            // Only Z_OK and Z_STREAM_END let decoding go on; any other result, such as corrupt
            // deflate data, throws.
            const int Result = inflate(&FZ, Z_NO_FLUSH);
            if (Result == Z_STREAM_END)
                FEnded = true;
            else if (Result != Z_OK)
                throw EPNGZLIBError(Result);
        }
        return Count - FZ.avail_out;
    }

    // The rest of the current chunk's data belongs to its CRC, which is checked last.
    void Finish()
    {
        // Bytes left in the current chunk, whether after the zlib end or unread because all rows
        // were already decoded, still go into the CRC before it is compared. Chunks after this one
        // are not touched.
        while (FStream->Position() < FChunkEnd) {
            const int32_t Got =
                FStream->Read(FInput.data(), int32_t(std::min(IdatInputBlock, FChunkEnd - FStream->Position())));
            if (Got <= 0)
                throw EPngUnexpectedEnd();
            FCrc = Crc32Update(FCrc, std::span(FInput.data(), size_t(Got)));
        }
        CheckCrc();
    }

private:
    bool FillInput()
    {
        // A loop, so IDAT chunks of zero length are passed over; each NextChunk first verifies the
        // CRC of the chunk just finished.
        while (FStream->Position() >= FChunkEnd)
            NextChunk();
        // Never reads past FChunkEnd, so the CRC that follows the data is never handed to zlib.
        const int32_t Got =
            FStream->Read(FInput.data(), int32_t(std::min(IdatInputBlock, FChunkEnd - FStream->Position())));
        if (Got <= 0)
            return false;
        FCrc = Crc32Update(FCrc, std::span(FInput.data(), size_t(Got)));
        FZ.next_in = FInput.data();
        FZ.avail_in = uInt(Got);
        return true;
    }

    void CheckCrc()
    {
        // The running register is kept uncomplemented, so the stored CRC is compared with its
        // complement.
        if (ReadChunkBE32(FStream) != ~FCrc)
            throw EPngInvalidCRC();
    }

    void NextChunk()
    {
        CheckCrc();
        const uint32_t Length = ReadChunkBE32(FStream);
        TChunkType Type(4, ' ');
        ReadChunkBytes(FStream, Type.data(), 4);
        // Compressed data that runs out before the zlib end must continue in another IDAT chunk;
        // any other chunk type here throws instead of truncating the image.
        if (Type != "IDAT")
            throw EPNGMissingMultipleIDAT();
        CheckChunkLength(FStream, Length);
        FCrc = Crc32Update(0xFFFFFFFF, Type);
        FChunkEnd = FStream->Position() + Length;
    }

    TStream* FStream;
    z_stream FZ{};
    std::vector<uint8_t> FInput;
    uint32_t FCrc;
    int64_t FChunkEnd;
    bool FEnded = false;
};

// Picks whichever neighbour is nearest to Left + Above − UpperLeft, ties going first to Left, then
// Above. Example: Left 10, Above 20, UpperLeft 15 gives P 15 and distances 5, 5, 0, so UpperLeft
// wins.
uint8_t PaethPredictor(int Left, int Above, int UpperLeft)
{
    const int P = Left + Above - UpperLeft;
    const int PA = std::abs(P - Left);
    const int PB = std::abs(P - Above);
    const int PC = std::abs(P - UpperLeft);
    if (PA <= PB && PA <= PC)
        return uint8_t(Left);
    return uint8_t(PB <= PC ? Above : UpperLeft);
}

// Row[0] is the filter type, Row[1..Length] the data; Prior is the unfiltered row above
// in the same layout. Unknown filter types leave the row as it is.
void Unfilter(uint8_t* Row, const uint8_t* Prior, size_t Length, size_t Step)
{
    // Step is the byte distance to the same sample of the pixel on the left, at least 1; bytes
    // nearer the row start have a left neighbour of 0. All sums wrap modulo 256 through the
    // uint8_t casts.
    uint8_t* D = Row + 1;
    const uint8_t* P = Prior + 1;
    switch (Row[0]) {
    case 1:
        for (size_t I = Step; I < Length; ++I)
            D[I] = uint8_t(D[I] + D[I - Step]);
        break;
    case 2:
        for (size_t I = 0; I < Length; ++I)
            D[I] = uint8_t(D[I] + P[I]);
        break;
    case 3:
        for (size_t I = 0; I < Length; ++I)
            D[I] = uint8_t(D[I] + ((I >= Step ? D[I - Step] : 0) + P[I]) / 2);
        break;
    case 4:
        for (size_t I = 0; I < Length; ++I)
            D[I] = uint8_t(D[I] + (I >= Step ? PaethPredictor(D[I - Step], P[I], P[I - Step]) : P[I]));
        break;
    default: break;
    }
}

// Samples are packed from each byte's high bits down. Example: Bits 2, Index 5 is bit 10, in byte
// 1, shifted right by 8 − 2 − 2 = 4 and masked with 3.
uint8_t PackedSample(const uint8_t* Source, size_t Index, unsigned Bits)
{
    const size_t Bit = Index * Bits;
    return uint8_t(Source[Bit / 8] >> (8 - Bits - Bit % 8) & ((1u << Bits) - 1));
}

// Changes only the sample's own bits and leaves its neighbours in the same byte; with Bits 8 the
// shift is 0 and the mask the whole byte.
void PutPackedSample(uint8_t* Row, size_t Column, unsigned Bits, uint8_t Value)
{
    const size_t Bit = Column * Bits;
    const unsigned Shift = unsigned(8 - Bits - Bit % 8);
    const uint8_t Mask = uint8_t(((1u << Bits) - 1) << Shift);
    Row[Bit / 8] = uint8_t((Row[Bit / 8] & ~Mask) | (Value << Shift & Mask));
}

// Puts Count pixels of one unfiltered PNG row into stored row Y at columns X0, X0 + DX, ...
// In an RGB image with a transparency key, or a grey one of 16 bits, the pixels that gamma or
// the stored high byte make look like the key although their raw samples differ are marked
// as the key's look-alikes.
class TRowConverter {
public:
    TRowConverter(TChunkIHDR* Header, const uint8_t* Gamma, const TChunktRNS* Transparency)
        : FHeader(Header), FGamma(Gamma)
    {
        // A key matters only for RGB and 16-bit grey, where the stored image keeps fewer bits than
        // the key compares, so distinct raw colours can store equal to it.
        FKeyed = Transparency && (Header->ColorType() == 2 || (Header->ColorType() == 0 && Header->BitDepth() == 16));
        if (!FKeyed)
            return;
        for (size_t C = 0; C < 3; ++C) {
            FKey[C] = Transparency->KeySample(C);
            FStoredKey[C] =
                Header->ColorType() == 2 ? Gamma[Transparency->StoredKeySample(C)] : Transparency->StoredKeySample(C);
        }
    }

    void Convert(const uint8_t* S, uint32_t Y, size_t Count, size_t X0, size_t DX)
    {
        uint8_t* Row = FHeader->PixelRow(Y);
        uint8_t* Low = FHeader->HasLowBytes() ? FHeader->LowByteRow(Y) : nullptr;
        uint8_t* Alpha = FHeader->AlphaRow(Y);
        const uint8_t* G = FGamma;
        const unsigned Depth = FHeader->BitDepth();
        // Colour type and depth folded into one key: 8-bit RGB is 2 × 100 + 8 = 208, 1-bit grey is
        // 1. Combinations not listed leave the stored row untouched.
        switch (FHeader->ColorType() * 100 + Depth) {
        case 1:
        case 4:
        case 8:
        case 301:
        case 304:
        case 308:
            // Here the stored layout equals PNG's, so a plain row is copied whole, while Adam7
            // passes scatter each sample to column X0 + I × DX.
            if (DX == 1)
                std::memcpy(Row, S, size_t(TPngImage::RowBytesFor(Count, FHeader->ColorType(), uint8_t(Depth))));
            else
                for (size_t I = 0; I < Count; ++I)
                    PutPackedSample(Row, X0 + I * DX, Depth, PackedSample(S, I, Depth));
            break;
        case 2:
            // Two bits repeated into a nibble: an index into the 16-level grey ramp.
            for (size_t I = 0; I < Count; ++I)
                PutPackedSample(Row, X0 + I * DX, 4, uint8_t(5 * PackedSample(S, I, 2)));
            break;
        // Two-bit palette indices are stored as 4-bit indices of the same value.
        case 302:
            for (size_t I = 0; I < Count; ++I)
                PutPackedSample(Row, X0 + I * DX, 4, PackedSample(S, I, 2));
            break;
        case 16:
            // High byte to the pixel row, low byte to the low-byte plane, which all 16-bit cases
            // expect the header to have. Example: key 0x1234 and sample 0x1299 store the key's
            // high byte 0x12, but the low bytes differ, so the pixel is marked.
            for (size_t I = 0, X = X0; I < Count; ++I, X += DX) {
                Row[X] = S[2 * I];
                Low[X] = S[2 * I + 1];
                if (FKeyed && Row[X] == FStoredKey[0] && Low[X] != uint8_t(FKey[0]))
                    FHeader->MarkLookalike(uint32_t(X), Y);
            }
            break;
        case 208:
            for (size_t I = 0, X = X0; I < Count; ++I, X += DX) {
                const uint8_t* P = S + 3 * I;
                PutRgb(Row + 3 * X, G[P[0]], G[P[1]], G[P[2]]);
                // Gamma can map distinct raw colours to one stored colour; a pixel that stores as
                // the key without being the key is marked.
                if (FKeyed && LooksLikeKey(G[P[0]], G[P[1]], G[P[2]]) &&
                    !(P[0] == uint8_t(FKey[0]) && P[1] == uint8_t(FKey[1]) && P[2] == uint8_t(FKey[2])))
                    FHeader->MarkLookalike(uint32_t(X), Y);
            }
            break;
        case 216:
            for (size_t I = 0, X = X0; I < Count; ++I, X += DX) {
                const uint8_t* P = S + 6 * I;
                // High bytes go through gamma into the pixel row, low bytes through the same table
                // into the low plane; the key test compares full big-endian 16-bit samples.
                PutRgb(Row + 3 * X, G[P[0]], G[P[2]], G[P[4]]);
                PutRgb(Low + 3 * X, G[P[1]], G[P[3]], G[P[5]]);
                const std::span<const uint8_t> Samples(P, 6);
                if (FKeyed && LooksLikeKey(G[P[0]], G[P[2]], G[P[4]]) &&
                    !(ReadBE16(Samples) == FKey[0] && ReadBE16(Samples, 2) == FKey[1] &&
                      ReadBE16(Samples, 4) == FKey[2]))
                    FHeader->MarkLookalike(uint32_t(X), Y);
            }
            break;
        case 408:
            // The grey value is stored as it comes, without the gamma table, and alpha goes into
            // its own plane.
            for (size_t I = 0, X = X0; I < Count; ++I, X += DX) {
                Row[X] = S[2 * I];
                Alpha[X] = S[2 * I + 1];
            }
            break;
        case 416:
            // Only the high byte of the 16-bit alpha is kept, as in the 616 case.
            for (size_t I = 0, X = X0; I < Count; ++I, X += DX) {
                Row[X] = S[4 * I];
                Low[X] = S[4 * I + 1];
                Alpha[X] = S[4 * I + 2];
            }
            break;
        case 608:
            for (size_t I = 0, X = X0; I < Count; ++I, X += DX) {
                const uint8_t* P = S + 4 * I;
                PutRgb(Row + 3 * X, G[P[0]], G[P[1]], G[P[2]]);
                Alpha[X] = P[3];
            }
            break;
        case 616:
            for (size_t I = 0, X = X0; I < Count; ++I, X += DX) {
                const uint8_t* P = S + 8 * I;
                PutRgb(Row + 3 * X, G[P[0]], G[P[2]], G[P[4]]);
                PutRgb(Low + 3 * X, G[P[1]], G[P[3]], G[P[5]]);
                Alpha[X] = P[6];
            }
            break;
        default: break;
        }
    }

private:
    static void PutRgb(uint8_t* Pixel, uint8_t Red, uint8_t Green, uint8_t Blue)
    {
        Pixel[0] = Blue;
        Pixel[1] = Green;
        Pixel[2] = Red;
    }
    bool LooksLikeKey(uint8_t Red, uint8_t Green, uint8_t Blue) const
    {
        return Red == FStoredKey[0] && Green == FStoredKey[1] && Blue == FStoredKey[2];
    }

    TChunkIHDR* FHeader;
    const uint8_t* FGamma;
    bool FKeyed = false;
    // The raw key, compared with a pixel's raw samples to tell the key itself from its
    // look-alikes.
    uint16_t FKey[3] = {};
    // The key as stored: through gamma for RGB, the high byte for grey.
    uint8_t FStoredKey[3] = {};
};

// Two row buffers used in turn: the row being read and the unfiltered row above it.
class TRowPair {
public:
    // Row bytes plus the leading filter-type byte; both buffers start zeroed, so the first row
    // sees a zero row above.
    explicit TRowPair(size_t Size) : FCurrent(Size, 0), FPrior(Size, 0) {}

    // Reads one filtered row of Length data bytes; false when no byte came. A row cut
    // short keeps zeros where its data is missing.
    bool ReadRow(TIdatInflater& Inflater, size_t Length, size_t Step)
    {
        // Got includes the filter byte; zero means the data has ended and no row results.
        const size_t Got = Inflater.Read(FCurrent.data(), Length + 1);
        if (Got == 0)
            return false;
        // Buffers are swapped per row, so without this a cut-off row would keep bytes from two
        // rows back.
        std::fill(FCurrent.begin() + std::ptrdiff_t(Got), FCurrent.begin() + std::ptrdiff_t(Length + 1), 0);
        Unfilter(FCurrent.data(), FPrior.data(), Length, Step);
        return true;
    }
    const uint8_t* Data() const { return FCurrent.data() + 1; }
    void Advance() { std::swap(FCurrent, FPrior); }
    // Each Adam7 pass is unfiltered as if below a row of zeros.
    void ClearPrior() { std::fill(FPrior.begin(), FPrior.end(), 0); }

private:
    std::vector<uint8_t> FCurrent;
    std::vector<uint8_t> FPrior;
};
}  // namespace

bool TChunkIDAT::ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length)
{
    TPngImage* Image = OwnerImage();
    TChunkIHDR* Header = Image->HeaderChunk();
    // Grey images stored as indexed get a grey-ramp palette of 2^BitCount entries built with the
    // decode gamma.
    if (Header->Indexed() && (Header->ColorType() == 0 || Header->ColorType() == 4)) {
        // The gamma of a gAMA chunk read after the header reaches the grey ramp here.
        Image->SetPalette(GreyRamp(Image->DecodeGamma, uint32_t(1) << Header->DibInfo().BitCount));
    }
    uint64_t RowBytes = 0;
    uint32_t PixelStep = 0;
    Image->RowGeometry(RowBytes, PixelStep);
    // At least 1, so the left-neighbour filters look one byte back for depths below 8.
    PixelStep = std::max<uint32_t>(PixelStep, 1);

    TIdatInflater Inflater(Stream, Type, Length);
    TRowPair Rows(size_t(RowBytes) + 1);
    TRowConverter Converter(Header, Image->DecodeGamma, Image->FindChunk<TChunktRNS>());
    const uint32_t Width = Header->Width();
    const uint32_t Height = Header->Height();
    // Rows stop at Height or when the data ends; rows not reached stay unwritten.
    if (Image->InterlaceKind == 0) {
        for (uint32_t Y = 0; Y < Height && Rows.ReadRow(Inflater, size_t(RowBytes), PixelStep); ++Y) {
            Converter.Convert(Rows.Data(), Y, Width, 0, 1);
            Rows.Advance();
        }
    } else if (Image->InterlaceKind == 1) {
        for (const TAdam7Pass& Pass : Adam7Passes) {
            const uint32_t Count = Pass.Columns(Width);
            const uint64_t PassBytes = TPngImage::RowBytesFor(Count, Header->ColorType(), Header->BitDepth());
            Rows.ClearPrior();
            // A pass with no columns has no rows in the stream and is skipped.
            if (PassBytes == 0)
                continue;
            for (uint32_t Y = Pass.Row0; Y < Height && Rows.ReadRow(Inflater, size_t(PassBytes), PixelStep);
                 Y += Pass.RowStep) {
                Converter.Convert(Rows.Data(), Y, Count, Pass.Column0, Pass.ColumnStep);
                Rows.Advance();
            }
        }
    }
    // Required even when every row came early: it folds the chunk's remaining bytes into the CRC
    // and checks it.
    Inflater.Finish();
    return true;
}

bool TChunkIDAT::WriteChunk(TStream* Stream)
{
    WriteImageData(*OwnerImage(), Stream);
    return true;
}
