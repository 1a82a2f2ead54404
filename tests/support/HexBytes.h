// Byte strings for golden-byte tests, written as hexadecimal text with spaces between
// groups as the reader likes them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

inline TBytes BytesFromHex(const std::string& Text)
{
    TBytes Bytes;
    std::string Digits;
    for (char C : Text)
        if (C != ' ')
            Digits += C;
    for (size_t I = 0; I + 1 < Digits.size(); I += 2)
        Bytes.push_back(static_cast<uint8_t>(std::stoi(Digits.substr(I, 2), nullptr, 16)));
    return Bytes;
}

inline TBytes Join(std::initializer_list<TBytes> Parts)
{
    TBytes All;
    for (const TBytes& Part : Parts)
        All.insert(All.end(), Part.begin(), Part.end());
    return All;
}

inline TBytes U32(uint32_t V)
{
    return {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
}

// A set value of a form stream: kind 11, each element name after its length byte, then an
// empty name.
inline TBytes FormSetBytes(std::initializer_list<const char*> Names)
{
    TBytes Bytes{11};
    for (const char* Name : Names) {
        const std::string Text(Name);
        Bytes.push_back(static_cast<uint8_t>(Text.size()));
        Bytes.insert(Bytes.end(), Text.begin(), Text.end());
    }
    Bytes.push_back(0);
    return Bytes;
}
