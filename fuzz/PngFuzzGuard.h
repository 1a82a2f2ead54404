// What the PNG fuzz targets share: the bound on one allocation for an input of a given
// size. A PNG reader makes no image that the bytes of its input could not fill, so an
// image's inflated rows are at most 1032 bytes for every byte of the input (deflate's
// best); stored, they take at most twice as much (2-bit grey is stored at 4 bits, and a
// row of one pixel is padded to 4 bytes).
#pragma once

#include <cstddef>

#include "platform/core/ImageFiles.h"

constexpr size_t PngBytesPerInputByte = 2 * deflated::MaxInflatedSize(1);
