/*
 * Defines the constructors of the PNG exception classes, each handing its fixed message to
 * Exception, the message texts that EPngError is raised with, and the mapping from zlib result
 * codes to the readable texts that EPNGZLIBError appends to its message. Each class named here is
 * also declared in the header's matching macro list, so a kind added to one list needs a line in
 * the other.
 */
#include "Components/png/core/PngErrors.h"

#include <array>

// Expands to the default constructor of class Name, which hands Text to the Exception base; each
// of these exceptions carries only its fixed message and no detail about the input that failed.
#define TARN_PNG_MESSAGE(Name, Text)                                                                                   \
    Name::Name() : Exception(Text) {}

TARN_PNG_MESSAGE(EPNGInvalidFileHeader,
                 "The file being readed is not a valid \"Portable Network Graphics\" image because it contains an "
                 "invalid header. This file may be corruped, try obtaining it again.")
TARN_PNG_MESSAGE(EPngUnexpectedEnd,
                 "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end "
                 "of the file.")
TARN_PNG_MESSAGE(EPNGIHDRNotFirst,
                 "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n"
                 "(IHDR chunk is not the first)")
TARN_PNG_MESSAGE(EPNGUnknownCriticalChunk,
                 "This \"Portable Network Graphics\" image contains an unknown critical part which could not be "
                 "decoded.")
TARN_PNG_MESSAGE(EPNGNoImageData, "This \"Portable Network Graphics\" image contains no data.")
TARN_PNG_MESSAGE(EPngInvalidCRC,
                 "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data "
                 "(crc error)")
TARN_PNG_MESSAGE(EPngInvalidIHDR,
                 "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data "
                 "(ihdr) might be corrupted")
TARN_PNG_MESSAGE(EPNGSizeExceeds,
                 "This \"Portable Network Graphics\" image is not supported because either it's width or height "
                 "exceeds the maximum size, which is 65535 pixels length.")
TARN_PNG_MESSAGE(EPNGUnknownCompression,
                 "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which "
                 "could not be decoded.")
TARN_PNG_MESSAGE(EPNGUnknownInterlace,
                 "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be "
                 "decoded.")
TARN_PNG_MESSAGE(EPNGInvalidPalette, "The \"Portable Network Graphics\" image contains an invalid palette.")
TARN_PNG_MESSAGE(EPNGMissingMultipleIDAT,
                 "This \"Portable Network Graphics\" image is invalid because it has missing image parts.")
TARN_PNG_MESSAGE(EPNGOutMemory,
                 "Some operation could not be performed because the system is out of resources. Close some "
                 "windows and try again.")
TARN_PNG_MESSAGE(EPNGHeaderNotPresent,
                 "This operation is not valid because the current image contains no valid header.")
TARN_PNG_MESSAGE(EPNGInvalidNewSize, "The new size provided for image resizing is invalid.")

#undef TARN_PNG_MESSAGE

namespace pngtext {
// ChunkAlreadyThere and ImageInvalidForChunk are raised through EPngError by
// TPngImage::AddAncillary, when a chunk may not be added or the image lacks its header or end
// chunk.
const char* const NoSuchPaletteEntry = "There is no such palette entry.";
const char* const ChunksNotCompatible = "The chunks must be compatible to be assigned.";
const char* const ChunkAlreadyThere =
    "The program tried to add a existent critical chunk to the current image which is not allowed.";
const char* const ImageInvalidForChunk = "It's not allowed to add a new chunk because the current image is invalid.";
}  // namespace pngtext

std::string ZlibResultText(int ZlibResult)
{
    // Ordered by code from -6 upward, so code C sits at index C + 6: data error, -3, is at index
    // 3, and stream end, 1, is at index 7.
    static constexpr std::array<const char*, 9> Texts = {
        "incompatible version (-6)",
        "buffer error (-5)",
        "insufficient memory (-4)",
        "data error (-3)",
        "stream error (-2)",
        "file error (-1)",
        "(0)",
        "stream end (1)",
        "need dictionary (2)",
    };
    // Codes outside -6..2 would index past the table, so they give an empty text instead.
    if (ZlibResult < -6 || ZlibResult > 2)
        return {};
    return Texts[size_t(ZlibResult + 6)];
}

// The message is the fixed prefix plus the code's text; a code without a text, such as 5, leaves
// the description empty.
EPNGZLIBError::EPNGZLIBError(int ZlibResult)
    : Exception("Could not decompress the image because it contains invalid compressed data.\r\n Description: " +
                ZlibResultText(ZlibResult))
{
}
