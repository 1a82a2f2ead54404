// Integers inside byte formats: little-endian in datagrams, records and streams,
// big-endian in PNG files. Read and written byte by byte at an offset, so that neither
// the host's byte order nor alignment matters. The caller has checked that the bytes
// are there.
//
//   const uint16_t Opcode = ReadLE16(Datagram, OpcodeAt);
//   WriteLE32(Record, FirmwareAt, Firmware);
//   const uint32_t Width = ReadBE32(Header);
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

constexpr uint16_t ReadLE16(std::span<const uint8_t> Bytes, size_t At = 0)
{
    return static_cast<uint16_t>(Bytes[At] | Bytes[At + 1] << 8);
}

constexpr uint32_t ReadLE32(std::span<const uint8_t> Bytes, size_t At = 0)
{
    return uint32_t(Bytes[At]) | uint32_t(Bytes[At + 1]) << 8 | uint32_t(Bytes[At + 2]) << 16 |
           uint32_t(Bytes[At + 3]) << 24;
}

constexpr void WriteLE16(std::span<uint8_t> Bytes, size_t At, uint16_t Value)
{
    Bytes[At] = static_cast<uint8_t>(Value);
    Bytes[At + 1] = static_cast<uint8_t>(Value >> 8);
}

constexpr void WriteLE32(std::span<uint8_t> Bytes, size_t At, uint32_t Value)
{
    for (size_t I = 0; I < 4; ++I)
        Bytes[At + I] = static_cast<uint8_t>(Value >> (8 * I));
}

constexpr uint16_t ReadBE16(std::span<const uint8_t> Bytes, size_t At = 0)
{
    return static_cast<uint16_t>(Bytes[At] << 8 | Bytes[At + 1]);
}

constexpr uint32_t ReadBE32(std::span<const uint8_t> Bytes, size_t At = 0)
{
    return uint32_t(Bytes[At]) << 24 | uint32_t(Bytes[At + 1]) << 16 | uint32_t(Bytes[At + 2]) << 8 |
           uint32_t(Bytes[At + 3]);
}

constexpr void WriteBE32(std::span<uint8_t> Bytes, size_t At, uint32_t Value)
{
    for (size_t I = 0; I < 4; ++I)
        Bytes[At + I] = static_cast<uint8_t>(Value >> (8 * (3 - I)));
}
