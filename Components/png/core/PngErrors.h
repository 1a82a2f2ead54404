// The PNG codec's failures: one exception class per kind, each with its fixed message.
#pragma once

#include <string>

#include "platform/core/Exceptions.h"

#define TARN_PNG_EXCEPTION(Name)                                                                                       \
    class Name : public Exception {                                                                                    \
    public:                                                                                                            \
        Name();                                                                                                        \
    }

TARN_PNG_EXCEPTION(EPNGInvalidFileHeader);
TARN_PNG_EXCEPTION(EPngUnexpectedEnd);
TARN_PNG_EXCEPTION(EPNGIHDRNotFirst);
TARN_PNG_EXCEPTION(EPNGUnknownCriticalChunk);
TARN_PNG_EXCEPTION(EPNGNoImageData);
TARN_PNG_EXCEPTION(EPngInvalidCRC);
TARN_PNG_EXCEPTION(EPngInvalidIHDR);
TARN_PNG_EXCEPTION(EPNGSizeExceeds);
TARN_PNG_EXCEPTION(EPNGUnknownCompression);
TARN_PNG_EXCEPTION(EPNGUnknownInterlace);
TARN_PNG_EXCEPTION(EPNGInvalidPalette);
TARN_PNG_EXCEPTION(EPNGMissingMultipleIDAT);
TARN_PNG_EXCEPTION(EPNGOutMemory);
TARN_PNG_EXCEPTION(EPNGHeaderNotPresent);
TARN_PNG_EXCEPTION(EPNGInvalidNewSize);

#undef TARN_PNG_EXCEPTION

// Raised with one of the texts below.
TARN_DECLARE_EXCEPTION(EPngError, Exception);

namespace pngtext {
extern const char* const NoSuchPaletteEntry;
extern const char* const ChunksNotCompatible;
extern const char* const ChunkAlreadyThere;
extern const char* const ImageInvalidForChunk;
}  // namespace pngtext

// A negative (or unexpected) zlib result; the message ends with zlib's text for the code.
class EPNGZLIBError : public Exception {
public:
    explicit EPNGZLIBError(int ZlibResult);
};

// zlib's result codes -6 to 2 as texts ("data error (-3)"); other codes give an empty text.
std::string ZlibResultText(int ZlibResult);
