// The character tables of the library's string units: the platform's type of every byte and
// its case maps. The platform fills Types, Lower and Upper; the reflected map follows.
#pragma once

#include <array>
#include <cstdint>

struct TUclCharTables {
    std::array<uint16_t, 256> Types{};  // CT_CTYPE1 class bits of each byte
    std::array<uint8_t, 256> Lower{};
    std::array<uint8_t, 256> Upper{};
    std::array<uint8_t, 256> Reflected{};
    bool Loaded = false;
};

constexpr uint16_t CharTypeUpper = 0x0001;
constexpr uint16_t CharTypeLower = 0x0002;

// Reflected[c]: the lower case of an upper-case c, the upper case of a lower-case c, else c.
void BuildReflectedCase(TUclCharTables& Tables);

inline bool IsUpperChar(const TUclCharTables& Tables, char Ch)
{
    return (Tables.Types[static_cast<uint8_t>(Ch)] & CharTypeUpper) != 0;
}

inline bool IsLowerChar(const TUclCharTables& Tables, char Ch)
{
    return (Tables.Types[static_cast<uint8_t>(Ch)] & CharTypeLower) != 0;
}
