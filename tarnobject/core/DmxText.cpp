/*
 * Converts DMX values to and from their display texts: packed addresses and "universe.channel",
 * permille and a five-character percent, byte levels and percent, and times in tenths of a second
 * and texts or day fractions. TextToTenths and TextToDmxAddress reject bad text, by a False answer
 * or an EConvertError. DecimalTextToTenths reads leniently and clamps instead.
 */
#include "tarnobject/core/DmxText.h"

#include <algorithm>
#include <optional>

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

namespace {

// The largest tenths value a uint16_t can hold.
constexpr int64_t MaxTenths = 65535;
// Digits beyond this many cannot make a time the 16-bit tenths can hold.
constexpr size_t MaxTimeDigits = 9;

[[noreturn]] void BadAddress(const std::string& S)
{
    throw EConvertError("'" + S + "' is not a valid DMX address");
}

// A text of decimal digits only, as a number; nothing for any other text.
std::optional<int64_t> DecimalNumber(const std::string& S)
{
    // Accepts at most ten digits, so that multiplying by 600 in TextToTenths stays inside int64_t.
    if (S.empty() || S.size() > MaxTimeDigits + 1 ||
        !std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; }))
        return std::nullopt;
    int64_t N = 0;
    for (char C : S)
        N = N * 10 + (C - '0');
    return N;
}

// Value is left untouched when Tenths is out of range, so a failed parse keeps the caller's old
// value.
bool StoreTenths(uint16_t& Value, int64_t Tenths)
{
    if (Tenths < 0 || Tenths > MaxTenths)
        return false;
    Value = static_cast<uint16_t>(Tenths);
    return true;
}

// The value Val reads, up to the first character it cannot read.
int32_t LenientNumber(const std::string& S)
{
    int32_t Value = 0;
    Val(S, Value);
    return Value;
}

} // namespace

std::string DmxAddressToText(uint32_t Address, bool Dashes)
{
    if (Address == 0)
        return Dashes ? "---" : "";
    // Addresses are 1-based and packed universe by universe: address = (Universe - 1) *
    // DmxChannelsPerUniverse + Channel, so address 1 reads "1.1".
    uint32_t Universe = (Address - 1) / DmxChannelsPerUniverse + 1;
    uint32_t Channel = (Address - 1) % DmxChannelsPerUniverse + 1;
    return std::to_string(Universe) + "." + std::to_string(Channel);
}

int32_t TextToDmxAddress(const std::string& S)
{
    std::string T = Trim(S);
    // The last '.' or ':' splits the universe from the channel. Text without either is read by
    // StrToInt as a plain packed address.
    size_t Split = T.find_last_of(".:");
    if (Split == std::string::npos)
        return StrToInt(T);
    int64_t Universe = LenientNumber(T.substr(0, Split));
    int64_t Channel = LenientNumber(T.substr(Split + 1, 255));
    if (Universe < 1 || Channel < 1 || Channel > DmxChannelsPerUniverse)
        BadAddress(S);
    int64_t Address = Channel + Universe * DmxChannelsPerUniverse - DmxChannelsPerUniverse;
    // A large universe can push the address past the int32 range, and that raises an error rather
    // than wrapping.
    if (Address > INT32_MAX)
        BadAddress(S);
    return static_cast<int32_t>(Address);
}

std::string PermilleToText(uint32_t Value)
{
    std::string S;
    // 1000 shows only the sign. Below 1000 the text is tenths of a percent, so 755 gives "75.5%"
    // and 5 gives " 0.5%". Above 1000 it is whole percent, so 1234 gives " 123%".
    if (Value == 1000)
        S = "  %  ";
    else if (Value < 1000)
        S = IntToStrWidth(static_cast<int32_t>(Value / 10), 2) + "." + std::to_string(Value % 10) + "%";
    else
        S = IntToStrWidth(static_cast<int32_t>(std::min<uint32_t>(Value / 10, INT32_MAX)), 4) + "%";
    return CenterText(S, 5);
}

std::string CenterText(const std::string& S, uint8_t Width)
{
    std::string T;
    // '~' is dropped before measuring. A longer text is cut to Width, and an odd number of blanks
    // puts the extra one on the right, so "ab" at width 5 gives " ab  ".
    std::copy_if(S.begin(), S.end(), std::back_inserter(T), [](char C) { return C != '~'; });
    if (T.size() >= Width)
        return T.substr(0, Width);
    size_t Blanks = Width - T.size();
    return std::string(Blanks / 2, ' ') + T + std::string(Blanks - Blanks / 2, ' ');
}

std::string Spaces(int32_t Count)
{
    return std::string(static_cast<size_t>(std::max(Count, 0)), ' ');
}

std::string RepeatChar(uint8_t Count, char Ch)
{
    return std::string(Count, Ch);
}

std::string IntToStrWidth(int32_t Value, int32_t Width)
{
    std::string S = std::to_string(Value);
    // Width is clamped to 0..12, and a longer number is never cut.
    size_t Wanted = static_cast<size_t>(std::clamp(Width, 0, 12));
    return S.size() >= Wanted ? S : std::string(Wanted - S.size(), ' ') + S;
}

int32_t ByteToPercent(uint16_t B)
{
    return dmxtext::RoundedQuotient(B * 100, 255);
}

int32_t PercentToByte(uint16_t P)
{
    return dmxtext::RoundedQuotient(P * 255, 100);
}

bool TextToTenths(uint16_t& Value, const std::string& S)
{
    std::string T = Trim(S);
    // ".5" becomes "0.5" so that the point branch finds a whole part.
    if (T.size() == 2 && T[0] == '.')
        T = "0" + T;
    if (T.empty()) {
        Value = 0;
        return true;
    }
    size_t Colon = T.find(':');
    if (Colon != std::string::npos) {
        auto Minutes = DecimalNumber(Trim(T.substr(0, Colon)));
        auto Seconds = DecimalNumber(Trim(T.substr(Colon + 1)));
        // The seconds are not limited to 0..59: "2:15" gives 2*600 + 15*10 = 1350.
        return Minutes && Seconds && StoreTenths(Value, *Minutes * 600 + *Seconds * 10);
    }
    size_t Point = T.find('.');
    if (Point == std::string::npos) {
        if (T.size() > 4)
            return false;
        auto N = DecimalNumber(T);
        if (!N)
            return false;
        // One digit means seconds, so "7" gives 70. Two to four digits are read as MMSS, so "130"
        // gives 1*600 + 30*10 = 900.
        return StoreTenths(Value, *N < 10 ? *N * 10 : (*N / 100) * 600 + (*N % 100) * 10);
    }
    auto Whole = DecimalNumber(T.substr(0, Point));
    if (!Whole)
        return false;
    std::string Fraction = T.substr(Point + 1);
    if (Fraction.empty())
        return StoreTenths(Value, *Whole * 10);
    // Only one tenths digit is accepted: "12.5" gives 125, "12." gives 120, and "12.55" fails.
    if (Fraction.size() > 1 || Fraction[0] < '0' || Fraction[0] > '9')
        return false;
    return StoreTenths(Value, *Whole * 10 + (Fraction[0] - '0'));
}

TDateTime TenthsToTime(uint16_t T)
{
    // For example, 900 tenths split into 0 h, 1 min, 30 s and 0 ms, which is 90000 ms out of the
    // 86400000 ms in a day.
    int32_t Hours = T / 36000;
    int32_t Minutes = T / 600 % 60;
    int32_t Seconds = T / 10 % 60;
    int32_t Ms = (T % 10) * 100;
    return (Hours * 3600000.0 + Minutes * 60000.0 + Seconds * 1000.0 + Ms) / 86400000.0;
}

TDateTime TenthsToDays(uint16_t T)
{
    return T / static_cast<double>(TenthsPerDay);
}

uint16_t DecimalTextToTenths(const std::string& S)
{
    std::string T = Trim(S);
    size_t Point = T.find('.');
    // Never fails: the whole part times ten, plus the first digit after the point if there is one,
    // clamped to 0..65535. So "2.75" gives 27.
    int64_t Tenths = int64_t(LenientNumber(T.substr(0, Point))) * 10;
    if (Point != std::string::npos && Point + 1 < T.size() && T[Point + 1] >= '0' && T[Point + 1] <= '9')
        Tenths += T[Point + 1] - '0';
    return static_cast<uint16_t>(std::clamp<int64_t>(Tenths, 0, MaxTenths));
}

TDateTime DecimalTextToTime(const std::string& S)
{
    return TenthsToDays(DecimalTextToTenths(S));
}
