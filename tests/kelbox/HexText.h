// Hexadecimal text of bytes, two lower-case digits a byte, for golden comparisons.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace hextext {

inline std::string HexText(std::span<const uint8_t> Bytes)
{
    static const char Digits[] = "0123456789abcdef";
    std::string S;
    for (uint8_t B : Bytes) {
        S += Digits[B >> 4];
        S += Digits[B & 15];
    }
    return S;
}

} // namespace hextext
