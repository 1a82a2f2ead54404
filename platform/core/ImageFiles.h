// Byte layouts of the image files the graphics read and write: BMP files and bitmap
// resources (a BITMAPINFO and its bits), and ICO files. Everything is little-endian and
// checked against the bytes at hand; bad data raises EInvalidGraphic. Beside them, the
// most that the deflated data of PNG files can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Exceptions.h"

TARN_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
TARN_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);

namespace bmpfile {

constexpr size_t FileHeaderSize = 14;    // "BM", file size, two reserved words, bits offset
constexpr size_t CoreHeaderSize = 12;
constexpr size_t InfoHeaderSize = 40;
constexpr int32_t MaxSide = 32768;
constexpr size_t MaxBitsSize = size_t(256) << 20;

// An uncompressed device-independent bitmap, rows bottom-up, each row padded to 4 bytes.
struct TDib {
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t BitCount = 0;               // 1, 4, 8, 16, 24 or 32
    // Bit fields of 16-bit pixels: 5-6-5 when true, else 5-5-5.
    bool Rgb565 = false;
    std::vector<uint32_t> Palette;       // $00RRGGBB entries of 1-, 4- and 8-bit images
    std::vector<uint8_t> Bits;

    size_t Stride() const { return ((size_t(Width) * BitCount + 31) / 32) * 4; }
};

inline size_t Stride(int32_t Width, uint16_t BitCount) { return ((size_t(Width) * BitCount + 31) / 32) * 4; }

// How many bytes the file occupies, as far as its first bytes Head tell: while Head is
// shorter than the headers, the length that tells more; once they are in, the whole
// file's. A reader reads up to the answer until it stops growing. Raises on a header
// that is not a bitmap's.
size_t SizeNeeded(std::span<const uint8_t> Head);
TDib ReadFile(std::span<const uint8_t> File);
// The pixels (width times height) a file's headers declare, read from its first bytes
// Head before any bits; raises on headers that are not a bitmap's or are cut short.
uint64_t DeclaredPixels(std::span<const uint8_t> Head);
// A bitmap resource: the info header, the colour table and the bits, with no file header.
TDib ReadResource(std::span<const uint8_t> Resource);
// A BMP file with a 40-byte info header; 5-6-5 pixels carry their three bit-field masks.
std::vector<uint8_t> WriteFile(const TDib& Dib);

}  // namespace bmpfile

namespace icofile {

constexpr size_t DirectoryHeaderSize = 6;  // reserved 0, type 1, count
constexpr size_t EntrySize = 16;

struct TEntry {
    int Width = 0;                       // 1..256
    int Height = 0;
    int BitCount = 0;
    uint32_t Size = 0;
    uint32_t Offset = 0;
};

// As bmpfile::SizeNeeded, from the header and the directory.
size_t SizeNeeded(std::span<const uint8_t> Head);
std::vector<TEntry> ReadDirectory(std::span<const uint8_t> File);
// The entry of the wanted size with the most colours; without one of that size, the
// largest with the most colours.
size_t ChooseEntry(const std::vector<TEntry>& Entries, int Width, int Height);
std::span<const uint8_t> EntryBytes(std::span<const uint8_t> File, const TEntry& Entry);

// One icon image: a 32-bit colour image (BGRA, rows bottom-up) and its 1-bit AND mask
// (rows bottom-up, padded to 4 bytes), as the info header, the colours and the mask.
std::vector<uint8_t> BuildImage(int Width, int Height, std::span<const uint8_t> Colors, std::span<const uint8_t> Mask);
// An ICO file holding one image.
std::vector<uint8_t> WriteFile(int Width, int Height, int BitCount, std::span<const uint8_t> Image);

}  // namespace icofile

namespace deflated {

// A match of 258 bytes costs deflate at least two bits: Bytes of compressed data inflate
// to at most 1032 times as many. A reader makes no image that the bytes left in its file
// could not fill.
constexpr uint64_t MaxInflatedSize(uint64_t Bytes)
{
    return Bytes * 1032;
}

}  // namespace deflated
