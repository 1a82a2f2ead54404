// What a Kel box is, apart from any object or window: its models, port modes and DMX
// protocols with their names, the per-protocol limits of a port's settings, the captions
// of the subnet and universe columns, the firmware thresholds, and the texts of MAC,
// IP and firmware values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

enum TKelModel : uint8_t {
    KM_Kel2_10 = 0,
    KM_Kel8 = 1,
    KM_Uninitialized = 2,
    KM_Kel2_10_100 = 3,
};

enum TKelPortMode : uint8_t {
    KPM_Disabled = 0,
    KPM_DmxOut = 1,
    KPM_DmxIn = 2,
    KPM_MidiOut = 3,
    KPM_MidiIn = 4,
    KPM_PipeOtherPort = 5,
};

enum TKelPortProtocol : uint8_t {
    KPP_None = 0,
    KPP_InternalController = 1,
    KPP_TarnNetPool = 2,
    KPP_FromTarnNetNode = 3,
    KPP_ArtNet = 4,
    KPP_HorizonWyg = 5,
    KPP_Compulite = 6,
    KPP_AvabIpx = 7,
    KPP_Pathport = 8,
    KPP_ShowNet = 9,
    KPP_Hydra = 10,
    KPP_MultiProtocolPatch = 11,
    KPP_ThruOtherPort = 12,
    KPP_TarnNetIpx = 13,
    KPP_E131Draft = 14,
    KPP_ColorNet = 15,
    KPP_E131_2009 = 16,
};
constexpr int KelProtocolCount = 17;

// The box's key.
using TKelMac = std::array<uint8_t, 6>;

// "KEL2-10", "KEL8", "Uninitialized", "KEL2-10/100"; empty for any other value.
std::string KelModelName(uint8_t Model);
// 2, 8, or 0 for an announced box; nullopt for a value that names no model.
std::optional<uint8_t> KelModelPortCount(uint8_t Model);
// The model of a box that sends status replies with this MAC: a fourth octet of $10 marks
// the "KEL2-10", every other 2-port box is a "KEL2-10/100".
TKelModel TwoPortModelOf(const TKelMac& Mac);

// Mode names; a name holding "*" is shown but not offered. Empty outside 0..5.
std::string GetKelPortModeName(uint8_t Mode);
// The "DMX Output Source" list (ForOutput) or the "Distribute as" list; empty outside
// 0..16; a name holding "*" is shown but not offered.
std::string KelProtocolName(bool ForOutput, int Protocol);
// Protocols 1, 3 and 11 cannot be chosen.
bool IsSelectableKelProtocol(int Protocol);
// The names that can be chosen hold no "*".
bool IsOfferedName(const std::string& Name);

// The largest group, subnet, VC, net or slot of a protocol.
uint16_t KelSubnetMax(int Protocol);
// The largest universe of a protocol; for AVAB IPX in offset mode, the largest offset.
uint16_t KelUniverseMax(int Protocol, bool OffsetMode);
// Offset mode stores universe x 512 in a 16-bit word: only universes up to this fit.
constexpr uint16_t MaxOffsetModeUniverse = 65535 / 512;
constexpr uint16_t MaxPortSize = 512;

// The caption of a port's subnet column by protocol and mode, empty when the protocol
// has no such setting; ZeroAsOne tells whether the value is shown one-based.
std::string KelSubnetCaption(int Protocol, int Mode, uint8_t& ZeroAsOne);
// A port's mode shows protocol, subnet and universe ("DMX Out", "DMX In", "Pipe other
// port").
bool ModeShowsSettings(int Mode);

// Firmware versions compare as 32-bit words, the first number most significant.
constexpr uint32_t KelFirmware(uint8_t A, uint8_t B, uint8_t C, uint8_t D)
{
    return (uint32_t(A) << 24) | (uint32_t(B) << 16) | (uint32_t(C) << 8) | D;
}
// Below this a port in mode "DMX In" reports the pool protocol whatever its record holds.
constexpr uint32_t FirmwareReportsInputProtocol = KelFirmware(1, 0, 5, 0);
// From this on the box takes run-length pool frames.
constexpr uint32_t FirmwareCompressedPool = KelFirmware(1, 5, 4, 0);
// Above this the box offers unicast distribution.
constexpr uint32_t FirmwareUnicastAbove = KelFirmware(1, 5, 7, 0);

// "1.5.4.0": the four bytes, most significant first.
std::string FirmwareText(uint32_t Firmware);
// "02:4B:45:10:00:01": every octet as two upper-case hexadecimal digits.
std::string MacText(const TKelMac& Mac);
// "10:00:01": the last three octets, as boxes are told apart in their names.
std::string ShortMacText(const TKelMac& Mac);
bool IsZeroMac(const TKelMac& Mac);

// Addresses are kept in network byte order: the first octet in the lowest byte.
constexpr uint32_t IpOfOctets(uint8_t A, uint8_t B, uint8_t C, uint8_t D)
{
    return uint32_t(A) | (uint32_t(B) << 8) | (uint32_t(C) << 16) | (uint32_t(D) << 24);
}
std::string IpText(uint32_t Ip);
// Four decimal numbers of 0..255 separated by dots, blanks allowed around the text;
// nullopt for anything else.
std::optional<uint32_t> IpOfText(const std::string& Text);
