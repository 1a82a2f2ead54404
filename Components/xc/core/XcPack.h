// The library's packed streams: blocks of the LZRW1/KH compression behind a 32-bit total.
//
// Packed record (integers 32-bit little-endian): the total of the bytes that follow, then
// blocks, each a 32-bit length n and n bytes of one block. A block packs at most
// XcMaxBlockInput bytes.
//
// Block: a flag byte ($40 packed, $80 stored: the input follows unchanged), then items,
// each announced by one bit of a 16-bit control word (big-endian, most significant bit
// first; a new word before every 16 items). Bit 0: a literal byte. Bit 1: a big-endian
// word with a 12-bit offset above a 4-bit length - 3, copying 3..18 bytes from offset
// bytes back; offset 0 is a run instead: 0, length - 16 as a 16-bit value, the byte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class TStream;

constexpr int XcMaxBlockInput = 32781;
constexpr int XcMaxBlockLength = XcMaxBlockInput + 4;

// Dest receives the block; it is never longer than Source plus the flag byte.
void PackLZRWBlock(std::span<const uint8_t> Source, std::vector<uint8_t>& Dest);
// Answers the number of bytes written to Dest. Corrupt blocks (output beyond Dest, a copy
// reaching before the block's start, an item cut short) raise EReadError and write
// nothing beyond Dest.
int UnpackLZRWBlock(std::span<const uint8_t> Block, std::span<uint8_t> Dest);

// Packs Count bytes from Source's position into a packed record at Dest's position and
// leaves Dest at its end. A read that returns nothing raises EReadError.
void PackStream(TStream* Source, TStream* Dest, int64_t Count);
// Unpacks the packed record at Source's position onto Dest's position. A record that
// breaks the limits (a block length outside 1..XcMaxBlockLength, blocks overrunning the
// total or the stream, a corrupt block) raises EReadError before anything is allocated
// for it.
void UnpackStream(TStream* Source, TStream* Dest);
