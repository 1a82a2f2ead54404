// The image data: all IDAT chunks of a stream, inflated as one zlib stream, unfiltered
// row by row (plain or Adam7) and converted straight into the header's stored image.
#pragma once

#include "Components/png/core/PngChunks.h"

class TChunkIDAT : public TChunk {
public:
    explicit TChunkIDAT(TPngImage* Owner) : TChunk(Owner, "IDAT") {}

    TChunkType ChunkTypeName() const override { return "IDAT"; }
    // Decodes the whole image, reading on through the IDAT chunks that follow; leaves the
    // stream after the CRC of the last chunk it needed.
    bool ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length) override;
    // Encodes the stored image as one or more IDAT chunks.
    bool WriteChunk(TStream* Stream) override;
};
