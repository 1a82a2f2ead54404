/*
 * Packs and unpacks the four-byte MIDI time record, which keeps the rate in the two low bits of
 * RateHours and the hours above them. The millisecond conversions take the frame rate from those
 * bits and round through RoundedQuotient. MsToMtc keeps whatever rate the record already has, so
 * the rate must be set before it is called. MtcQuarterFrames splits a time into eight nibble
 * messages, and ApplyQuarterFrame rebuilds it piece by piece, reporting the rate only at piece 7.
 * The midirecord functions read and build the fixed 505-byte MIDI data record at the header's
 * offsets, clamping every length to what the record holds.
 */
#include "tarnnet/core/MidiTimeCode.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/ByteOrder.h"

namespace {

constexpr uint8_t RateMask = 0x03;
constexpr uint8_t HoursMask = 0x3F;
constexpr uint32_t MsPerHour = 3600000;
constexpr uint32_t MsPerMinute = 60000;
constexpr uint32_t MsPerSecond = 1000;

// Numerator / Denominator rounded to the nearest integer, halves to the even one, in
// integer arithmetic so that exact ties are seen as ties.
uint32_t RoundedQuotient(uint32_t Numerator, uint32_t Denominator)
{
    uint32_t Quotient = Numerator / Denominator;
    const uint32_t Twice = 2 * (Numerator % Denominator);
    // Compares twice the remainder with the divisor. For 1000 ms / 30 the quotient is 33 with
    // remainder 10, and 20 < 30 keeps 33. For 500 / 1000 at 25 fps (12500 / 1000), the quotient is
    // 12 with remainder 500, an exact tie, and 12 is even, so it stays 12.
    if (Twice > Denominator || (Twice == Denominator && Quotient % 2 != 0))
        ++Quotient;
    return Quotient;
}

void SetNibble(uint8_t& Value, bool High, uint8_t Nibble)
{
    // Nibble must already be 0..15. The other half of Value is kept.
    Value = High ? static_cast<uint8_t>((Value & 0x0F) | Nibble << 4) : static_cast<uint8_t>((Value & 0xF0) | Nibble);
}

} // namespace

uint8_t MtcRate(const TMidiTimeRecord& R)
{
    return R.RateHours & RateMask;
}

void SetMtcRate(TMidiTimeRecord& R, uint8_t Rate)
{
    R.RateHours = static_cast<uint8_t>((R.RateHours & ~RateMask) | (Rate & RateMask));
}

uint8_t MtcHours(const TMidiTimeRecord& R)
{
    // The hours are the six bits above the two rate bits.
    return R.RateHours >> 2;
}

void SetMtcHours(TMidiTimeRecord& R, uint8_t Hours)
{
    // The rate bits are kept, and hours are masked to six bits, so 64 hours becomes 0.
    R.RateHours = static_cast<uint8_t>((R.RateHours & RateMask) | (Hours & HoursMask) << 2);
}

int MtcFramesPerSecond(uint8_t Rate)
{
    switch (Rate & RateMask) {
    case 0: return 24;
    case 1: return 25;
    // Rate codes 2 and 3 both give 30.
    default: return 30;
    }
}

uint32_t MtcToMs(const TMidiTimeRecord& R)
{
    const auto Fps = static_cast<uint32_t>(MtcFramesPerSecond(MtcRate(R)));
    // For 01:02:03 and frame 12 at 25 fps: 3600000 + 120000 + 3000 + 480 = 3723480 ms.
    return MtcHours(R) * MsPerHour + R.Minutes * MsPerMinute + R.Seconds * MsPerSecond +
           RoundedQuotient(R.Frames * MsPerSecond, Fps);
}

void MsToMtc(TMidiTimeRecord& R, uint32_t Ms)
{
    const auto Fps = static_cast<uint32_t>(MtcFramesPerSecond(MtcRate(R)));
    // The rate is read before the fields are rewritten. SetMtcHours keeps it and cuts the hours to
    // six bits.
    SetMtcHours(R, static_cast<uint8_t>(Ms / MsPerHour));
    R.Minutes = static_cast<uint8_t>(Ms / MsPerMinute % 60);
    R.Seconds = static_cast<uint8_t>(Ms % MsPerMinute / MsPerSecond);
    // The clamp stops rounding up into the next second. At 30 fps, 990 ms gives 29700 / 1000,
    // which rounds to 30 and is cut to frame 29.
    R.Frames = static_cast<uint8_t>(std::min(RoundedQuotient(Ms % MsPerSecond * Fps, MsPerSecond), Fps - 1));
}

std::string MtcToText(const TMidiTimeRecord& R)
{
    char Text[16];
    std::snprintf(Text, sizeof Text, "%2.2d:%2.2d:%2.2d:%2.2d", MtcHours(R), R.Minutes, R.Seconds, R.Frames);
    return Text;
}

std::array<uint8_t, 2 * MtcQuarterFrameCount> MtcQuarterFrames(const TMidiTimeRecord& R, uint8_t Hours,
                                                               uint8_t Rate)
{
    // Piece 7 packs hours bit 4 into bit 0 and the rate into bits 1-2. The hours come from the
    // Hours argument, not from the record.
    const uint8_t Nibbles[MtcQuarterFrameCount] = {
        static_cast<uint8_t>(R.Frames & 0x0F),  static_cast<uint8_t>(R.Frames >> 4 & 0x0F),
        static_cast<uint8_t>(R.Seconds & 0x0F), static_cast<uint8_t>(R.Seconds >> 4 & 0x0F),
        static_cast<uint8_t>(R.Minutes & 0x0F), static_cast<uint8_t>(R.Minutes >> 4 & 0x0F),
        static_cast<uint8_t>(Hours & 0x0F),     static_cast<uint8_t>((Hours >> 4 & 0x01) | (Rate & RateMask) << 1),
    };
    std::array<uint8_t, 2 * MtcQuarterFrameCount> Messages{};
    for (int Piece = 0; Piece < MtcQuarterFrameCount; ++Piece) {
        Messages[2 * Piece] = MtcQuarterFrameStatus;
        // The high nibble of the data byte is the piece number. Seconds 42 (0x2A) gives piece 3
        // the data byte 0x32.
        Messages[2 * Piece + 1] = static_cast<uint8_t>(Piece << 4 | Nibbles[Piece]);
    }
    return Messages;
}

std::optional<uint8_t> ApplyQuarterFrame(TMidiTimeRecord& R, uint8_t Data)
{
    const int Piece = Data >> 4;
    const auto Nibble = static_cast<uint8_t>(Data & 0x0F);
    switch (Piece) {
    case 0:
    case 1: SetNibble(R.Frames, Piece == 1, Nibble); return std::nullopt;
    case 2:
    case 3: SetNibble(R.Seconds, Piece == 3, Nibble); return std::nullopt;
    case 4:
    case 5: SetNibble(R.Minutes, Piece == 5, Nibble); return std::nullopt;
    case 6:
        // Replaces the low four hour bits and keeps bits 4 and 5.
        SetMtcHours(R, static_cast<uint8_t>((MtcHours(R) & 0xF0) | Nibble));
        return std::nullopt;
    case 7: {
        // Sets only hours bit 4 from nibble bit 0. Bits 1-2 of the nibble are the rate.
        SetMtcHours(R, static_cast<uint8_t>((MtcHours(R) & ~0x10) | (Nibble & 0x01) << 4));
        const auto Rate = static_cast<uint8_t>(Nibble >> 1 & RateMask);
        SetMtcRate(R, Rate);
        return Rate;
    }
    // Data >> 4 can be 8..15. Such bytes change nothing.
    default: return std::nullopt;
    }
}

namespace midirecord {

uint16_t Kind(const TMidiDataRecord& Rec)
{
    return ReadLE16(Rec.Bytes, KindAt);
}

std::string PortName(const TMidiDataRecord& Rec)
{
    // The first name byte is the stored length, capped at 100 whatever it says.
    const size_t Length = std::min<size_t>(Rec.Bytes[NameAt], MaxNameLength);
    return std::string(reinterpret_cast<const char*>(Rec.Bytes + NameAt + 1), Length);
}

std::span<const uint8_t> Data(const TMidiDataRecord& Rec)
{
    const size_t Length = std::min<size_t>(ReadLE16(Rec.Bytes, LengthAt), MaxDataLength);
    return {Rec.Bytes + DataAt, Length};
}

TMidiDataRecord Make(uint16_t Kind, const std::string& PortName, std::span<const uint8_t> Data)
{
    // Value-initialised, so every byte past the name and data is zero.
    TMidiDataRecord Rec{};
    WriteLE16(Rec.Bytes, KindAt, Kind);
    const size_t NameLength = std::min(PortName.size(), MaxNameLength);
    Rec.Bytes[NameAt] = static_cast<uint8_t>(NameLength);
    std::copy_n(PortName.begin(), NameLength, Rec.Bytes + NameAt + 1);
    const size_t DataLength = std::min(Data.size(), MaxDataLength);
    // DataLength is at most 400, so it fits the 16-bit length field.
    WriteLE16(Rec.Bytes, LengthAt, static_cast<uint16_t>(DataLength));
    std::copy_n(Data.begin(), DataLength, Rec.Bytes + DataAt);
    return Rec;
}

} // namespace midirecord
