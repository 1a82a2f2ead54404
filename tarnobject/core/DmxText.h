// Text forms of DMX512 values: an address as universe and channel, a level as percent,
// a level in tenths of a percent as centred five-character text, and times in tenths of a
// second.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/core/DateTime.h"

// 512 channels per universe; address A >= 1 is universe (A - 1) div 512 + 1, channel
// (A - 1) mod 512 + 1; 0 is no address.
inline constexpr int32_t DmxChannelsPerUniverse = 512;

namespace dmxtext {
// Round (Num / Den) to the nearest integer, ties to the even one, in integer arithmetic
// so that the exact ties of the level tables come out the same everywhere.
constexpr int32_t RoundedQuotient(int32_t Num, int32_t Den)
{
    int32_t Q = Num / Den;
    int32_t R2 = 2 * (Num % Den);
    return (R2 > Den || (R2 == Den && Q % 2 != 0)) ? Q + 1 : Q;
}

constexpr std::array<uint8_t, 256> MakePercentOfByte()
{
    std::array<uint8_t, 256> T{};
    for (int32_t I = 0; I < 256; ++I)
        T[static_cast<size_t>(I)] = static_cast<uint8_t>(RoundedQuotient(I * 100, 255));
    return T;
}

constexpr std::array<uint8_t, 101> MakeByteOfPercent()
{
    std::array<uint8_t, 101> T{};
    for (int32_t J = 0; J <= 100; ++J)
        T[static_cast<size_t>(J)] = static_cast<uint8_t>(RoundedQuotient(J * 255, 100));
    return T;
}

// Two characters and a terminating zero.
using TLevelChars = std::array<char, 3>;

constexpr std::array<TLevelChars, 256> MakeLevelText()
{
    std::array<TLevelChars, 256> T{};
    for (int32_t I = 0; I < 256; ++I) {
        int32_t P = RoundedQuotient(I * 100, 255);
        TLevelChars& C = T[static_cast<size_t>(I)];
        if (I == 0)
            C = {' ', ' ', '\0'};
        else if (P == 0)
            C = {'[', ']', '\0'};
        else if (P == 100)
            C = {' ', 'F', '\0'};
        else
            C = {P < 10 ? ' ' : static_cast<char>('0' + P / 10), static_cast<char>('0' + P % 10), '\0'};
    }
    return T;
}
}

// Percent of a level: Round(i × 100 / 255).
inline constexpr std::array<uint8_t, 256> PercentOfByte = dmxtext::MakePercentOfByte();
// Level of a percent: Round(j × 255 / 100).
inline constexpr std::array<uint8_t, 101> ByteOfPercent = dmxtext::MakeByteOfPercent();
// The two-character text of a level: two blanks for 0, "[]" for a level whose percent is 0,
// " F" for 100 %, else the percent right-aligned.
inline constexpr std::array<dmxtext::TLevelChars, 256> LevelText = dmxtext::MakeLevelText();

// "---" (with Dashes) or an empty text for 0; otherwise universe "." channel.
std::string DmxAddressToText(uint32_t Address, bool Dashes);
// A plain number is the address itself (a bad number raises EConvertError); "U.C" or
// "U:C" is channel C of universe U. A universe below 1, a channel outside 1..512 or an
// address beyond the integer range raises EConvertError.
int32_t TextToDmxAddress(const std::string& S);

// A level in tenths of a percent as five characters: " 0.5%", "99.9%", "  %  " for 1000,
// " 123%" above it.
std::string PermilleToText(uint32_t Value);
// Without "~"; cut to Width, or padded with blanks on both sides (the odd one behind).
std::string CenterText(const std::string& S, uint8_t Width);
std::string Spaces(int32_t Count);
std::string RepeatChar(uint8_t Count, char Ch);
// The decimal text right-aligned in Width characters (at most 12); longer texts are not cut.
std::string IntToStrWidth(int32_t Value, int32_t Width);

int32_t ByteToPercent(uint16_t B);
int32_t PercentToByte(uint16_t P);

// A time text to tenths of a second: "m:s", "N" (seconds below 10, else minutes and two
// digits of seconds), "N." or "N.d". False for anything else and for a time beyond 65535
// tenths; Value may have changed then.
bool TextToTenths(uint16_t& Value, const std::string& S);
// The time of day of T tenths of a second.
TDateTime TenthsToTime(uint16_t T);
TDateTime TenthsToDays(uint16_t T);
// "N" or "N.d" to tenths: N × 10 plus the first digit after the point (further digits are
// ignored); a part that is not a number counts as far as it could be read; at most 65535.
uint16_t DecimalTextToTenths(const std::string& S);
TDateTime DecimalTextToTime(const std::string& S);
