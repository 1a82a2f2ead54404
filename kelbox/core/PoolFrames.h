// The "TarnNet DMX Pool" on the wire: the frames that carry up to 512 DMX levels on UDP
// port 37900, to one of the groups 237.1.2.1 .. 237.1.2.16 or to one box, and the
// run-length coding of a full block. Every layout lives here, as named offsets and small
// functions over byte spans; nothing here needs a window.
//
// Byte order: little-endian words; addresses in network order (first octet first).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

constexpr uint16_t PoolPort = 37900;
constexpr int PoolGroupCount = 16;
constexpr uint16_t PoolLevelCount = 512;
// A received datagram is read into a buffer of this size.
constexpr size_t PoolDatagramBufferSize = 2048;

enum TPoolOpcode : uint16_t {
    PO_Full = 3,
    PO_Partial = 9,
    PO_Rle = 10,
};

// Pool socket Index (0..15) is a member of the group 237.1.2.(Index + 1).
uint32_t PoolGroupAddress(uint8_t Index);
std::string PoolGroupText(uint8_t Index);
// The socket (and group) that carries frames of Group: only its low four bits count.
constexpr uint8_t PoolGroupIndex(uint8_t Group) { return Group & 0x0F; }

namespace poolwire {
constexpr size_t OpcodeAt = 0;
constexpr size_t GroupAt = 2;
constexpr size_t UniverseAt = 3;

// PO_Full: the port byte (0 from the program, the box's port in a frame from a box), then
// the 512 levels.
constexpr size_t PortAt = 4;
constexpr size_t FullLevelsAt = 5;
constexpr size_t FullSize = FullLevelsAt + PoolLevelCount;

// PO_Rle and PO_Partial share the header: byte 4 is 0, byte 5 tells the two apart, then
// the start (the 0-based index of the first level) and a length.
constexpr size_t KindAt = 5;
constexpr uint8_t RleKind = 0;
constexpr uint8_t PartialKind = 1;
constexpr size_t StartAt = 6;
constexpr size_t LengthAt = 8;        // PO_Rle: the uncompressed length; PO_Partial: the count
constexpr size_t CompressedAt = 10;   // PO_Rle: the length of the coded levels
constexpr size_t RleDataAt = 12;
constexpr size_t PartialLevelsAt = 10;

// The coder never writes more than twice its input.
constexpr size_t RleBufferSize = 2 * PoolLevelCount;

} // namespace poolwire

// Run-length coding of the pool: a control byte with bit 7 set is a run (the next byte
// repeated control and 127 times, two bytes in all); with bit 7 clear it is a literal (the
// next control bytes as they are). A token holds at most 127 levels.
constexpr uint8_t PoolRleRunBit = 0x80;
constexpr int PoolRleMaxToken = 127;

// How many of the bytes after Data[0] equal it, looking at most min(size, 127) positions
// ahead.
int PoolRleRunLength(std::span<const uint8_t> Data);
// How many bytes from Data[0] on come before the first byte that equals its successor, at
// most min(size, 127); the last byte has no equal successor, so a non-empty Data gives at
// least 1.
int PoolRleLiteralLength(std::span<const uint8_t> Data);
// Codes Data into Out; C is the number of bytes written. A run token advances over the
// bytes it repeats, so the last byte of an equal stretch starts the next token. Answers
// C <= Limit; False also when Out has no room for the next token (C then counts the
// tokens that fit). Out needs twice the size of Data.
bool PoolRleEncode(std::span<const uint8_t> Data, std::span<uint8_t> Out, uint16_t& C, int Limit);
// Decodes the tokens of Data into Out; levels that Data does not reach keep their value.
// Data of exactly 512 bytes holds the 512 levels uncoded (so a block is never sent coded
// into exactly 512 bytes). Every token is cut to the input left and to the room left in
// Out: nothing is read or written beyond either.
void PoolRleDecode(std::span<const uint8_t> Data, std::span<uint8_t> Out);

// The datagram that sends Levels (at most 512) from Start: all 512 levels go as PO_Rle
// when Compress is set and the coding is shorter than 512 bytes, else as PO_Full (whose
// levels always start at channel 1); any other count goes as PO_Partial. Only the low byte
// of Universe travels. Empty for more than 512 levels.
std::vector<uint8_t> PoolFrame(uint8_t Group, uint16_t Universe, uint16_t Start, std::span<const uint8_t> Levels,
                               bool Compress);

// What the program takes from a received datagram: the levels of a full block for the
// input blocks of its group and universe.
struct TPoolFrame {
    uint16_t Opcode = PO_Full;
    uint8_t Group = 0;
    uint8_t Universe = 0;
    // A PO_Rle frame whose data reach fewer levels leaves the others 0.
    std::array<uint8_t, PoolLevelCount> Levels{};
};

// Nullopt for a datagram the pool does not take: a PO_Full shorter than 517 bytes, a
// PO_Rle without its 12-byte header or whose coded length runs past the datagram, a
// PO_Partial, any other opcode.
std::optional<TPoolFrame> ParsePoolFrame(std::span<const uint8_t> D);
