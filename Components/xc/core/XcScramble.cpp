/*
 * Scrambles texts by XORing each byte with the high byte of a 16-bit key that advances from the
 * scrambled byte, and turns byte strings into a printable text and back. Scrambling and
 * unscrambling both feed the scrambled byte into the key, so both walk the same key sequence and
 * each undoes the other. The printable form is the decimal byte count, a colon, then the bytes
 * padded to whole groups of three, each group written as four 6-bit digits offset from '0'.
 * PrintableToText checks the count and the digits, then cuts the padding off again.
 */
#include "Components/xc/core/XcScramble.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

namespace {

// The next key comes from the current key and the fed byte; the cast wraps the arithmetic modulo
// 2^16.
constexpr uint16_t NextScrambleKey(uint16_t Key, uint8_t Fed)
{
    return static_cast<uint16_t>((uint32_t(Fed) + Key) * 86076u + 46458u);
}

// The 6-bit digits 0..63 map onto the contiguous range '0'..'o' of 64 characters.
constexpr char PrintableBase = '0';
constexpr char PrintableLast = 'o';

[[noreturn]] void RaisePrintableError(const std::string& Text)
{
    throw EConvertError("'" + Text + "' is not a valid printable text");
}

size_t PrintableLength(const std::string& Digits)
{
    // The length must be non-empty and consist only of ASCII digits, so a sign or a space is
    // refused.
    bool Decimal =
        !Digits.empty() && std::all_of(Digits.begin(), Digits.end(), [](char C) { return C >= '0' && C <= '9'; });
    if (!Decimal)
        throw EConvertError("'" + Digits + "' is not a valid integer value");
    return static_cast<size_t>(StrToInt(Digits));
}

}  // namespace

std::string ScrambleText(const std::string& Text, uint16_t Key)
{
    std::string Result(Text.size(), '\0');
    for (size_t I = 0; I < Text.size(); ++I) {
        uint8_t Out = static_cast<uint8_t>(Text[I]) ^ static_cast<uint8_t>(Key >> 8);
        Result[I] = static_cast<char>(Out);
        Key = NextScrambleKey(Key, Out);
    }
    return Result;
}

std::string UnscrambleText(const std::string& Text, uint16_t Key)
{
    std::string Result(Text.size(), '\0');
    for (size_t I = 0; I < Text.size(); ++I) {
        uint8_t In = static_cast<uint8_t>(Text[I]);
        Result[I] = static_cast<char>(In ^ static_cast<uint8_t>(Key >> 8));
        Key = NextScrambleKey(Key, In);
    }
    return Result;
}

std::string TextToPrintable(const std::string& Bytes)
{
    std::string Padded = Bytes;
    // An empty input still yields one group, "0:" followed by four digits, so the body is never
    // empty.
    if (Padded.empty())
        Padded = std::string("  \0", 3);
    else
        Padded.append((3 - Padded.size() % 3) % 3, ' ');
    std::string Result = IntToStr(static_cast<int64_t>(Bytes.size())) + ":";
    for (size_t I = 0; I < Padded.size(); I += 3) {
        uint32_t Group =
            uint32_t(uint8_t(Padded[I])) << 16 | uint32_t(uint8_t(Padded[I + 1])) << 8 | uint8_t(Padded[I + 2]);
        // Shifts 18, 12, 6 and 0 take the group's four 6-bit fields, highest first.
        for (int Shift = 18; Shift >= 0; Shift -= 6)
            Result += static_cast<char>(PrintableBase + ((Group >> Shift) & 63));
    }
    return Result;
}

std::string PrintableToText(const std::string& Text)
{
    size_t Colon = Text.find(':');
    // A text without a colon reaches PrintableLength with an empty string and raises there, so
    // Colon is a real position below.
    size_t Length = PrintableLength(Colon == std::string::npos ? std::string() : Text.substr(0, Colon));
    std::string Body = Text.substr(Colon + 1);
    // The length may not exceed the decoded bytes: 8 digits decode to 6 bytes, so a stored length
    // of 7 is refused.
    if (Body.size() % 4 != 0 || Length > Body.size() / 4 * 3)
        RaisePrintableError(Text);
    std::string Result;
    Result.reserve(Body.size() / 4 * 3);
    for (size_t I = 0; I < Body.size(); I += 4) {
        uint32_t Group = 0;
        for (size_t K = 0; K < 4; ++K) {
            char C = Body[I + K];
            if (C < PrintableBase || C > PrintableLast)
                RaisePrintableError(Text);
            Group = Group << 6 | uint32_t(C - PrintableBase);
        }
        Result += static_cast<char>(Group >> 16);
        Result += static_cast<char>(Group >> 8);
        Result += static_cast<char>(Group);
    }
    // Drops the padding beyond the stored length, such as the 2 spaces added to a 4-byte text.
    Result.resize(Length);
    return Result;
}
