// JPEG files, decoded with libjpeg into a 24-bit device-independent bitmap. libjpeg's
// errors and its warnings about corrupt data (a truncated file among them) raise
// EInvalidGraphic with libjpeg's text; the process never ends on bad data. A Huffman-coded
// file whose data is too short for the blocks of all its components ends early before
// anything is allocated for its image; an image whose decoding needs more than MaxMemory
// raises EInvalidGraphic "JPEG image is too large" before that memory is taken; a file
// that codes a component in more than MaxScansPerComponent scans raises EInvalidGraphic
// "JPEG image has too many scans" before any scan is decoded; memory that cannot be had
// raises EOutOfResources.
#pragma once

#include <cstdint>
#include <span>

#include "platform/core/ImageFiles.h"

namespace jpegfile {

// Images of more pixels are refused before their pixels are allocated.
constexpr uint64_t MaxPixels = uint64_t(1) << 28;
// The most one decoding holds at once: the bitmap made and libjpeg's working memory (for a
// progressive or multi-scan file, two bytes for every sample of the whole image). An
// arithmetic-coded file fills any image from a few bytes, so its data cannot bound it.
constexpr uint64_t MaxMemory = uint64_t(256) << 20;
// The most scans that may code one component. Every scan walks every block of its
// components, and arithmetic coding (or Huffman coding's runs of empty blocks) makes a
// scan of a few bytes: the scans, not the data, bound the work. Real progressive files
// code a component in a handful of scans.
constexpr int MaxScansPerComponent = 64;

// The image as B, G, R rows bottom-up; gray and CMYK images are converted to colour.
bmpfile::TDib Decode(std::span<const uint8_t> File, uint64_t PixelLimit = MaxPixels);

}  // namespace jpegfile
