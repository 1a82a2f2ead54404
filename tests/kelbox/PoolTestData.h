// Level patterns and pool frames for the pool tests, built byte by byte from offsets
// written out here (not taken from the code under test), and hexadecimal text of bytes
// for golden comparisons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/kelbox/HexText.h"

namespace pooltest {

using TBytes = std::vector<uint8_t>;

using hextext::HexText;

inline TBytes Unhex(const std::string& Text)
{
    TBytes B;
    for (size_t I = 0; I + 1 < Text.size(); I += 2)
        B.push_back(static_cast<uint8_t>(std::stoi(Text.substr(I, 2), nullptr, 16)));
    return B;
}

inline TBytes Equal(size_t Count, uint8_t Value)
{
    return TBytes(Count, Value);
}

// No two neighbours alike.
inline TBytes Ramp(size_t Count)
{
    TBytes B(Count);
    for (size_t I = 0; I < Count; ++I)
        B[I] = static_cast<uint8_t>(I);
    return B;
}

// 0, 0, 1, 1, 2, 2, ...: the worst case of the coder, two bytes for every level.
inline TBytes Pairs(size_t Count)
{
    TBytes B(Count);
    for (size_t I = 0; I < Count; ++I)
        B[I] = static_cast<uint8_t>(I / 2);
    return B;
}

// Seven equal levels, then no two neighbours alike: coded into exactly 512 bytes.
inline TBytes CodedInto512()
{
    TBytes B = Ramp(512);
    for (size_t I = 0; I < 7; ++I)
        B[I] = 0;
    return B;
}

inline TBytes Le16(uint16_t V)
{
    return {static_cast<uint8_t>(V), static_cast<uint8_t>(V >> 8)};
}

inline TBytes operator+(TBytes A, const TBytes& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// Opcode 3, group, universe, port, 512 levels.
inline TBytes FullFrame(uint8_t Group, uint8_t Universe, const TBytes& Levels, uint8_t Port = 0)
{
    return Le16(3) + TBytes{Group, Universe, Port} + Levels;
}

// Opcode 10, group, universe, 0, 0, start, 512, the coded length, the coded levels.
inline TBytes RleFrame(uint8_t Group, uint8_t Universe, const TBytes& Coded, uint16_t Start = 0)
{
    return Le16(10) + TBytes{Group, Universe, 0, 0} + Le16(Start) + Le16(512) +
           Le16(static_cast<uint16_t>(Coded.size())) + Coded;
}

// Opcode 9, group, universe, 0, 1, start, count, the levels.
inline TBytes PartialFrame(uint8_t Group, uint8_t Universe, uint16_t Start, const TBytes& Levels)
{
    return Le16(9) + TBytes{Group, Universe, 0, 1} + Le16(Start) + Le16(static_cast<uint16_t>(Levels.size())) + Levels;
}

} // namespace pooltest
