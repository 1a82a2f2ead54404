// Datagrams as a box sends them, built byte by byte from the protocol's own offsets
// (written out here, not taken from the code under test), and hexadecimal text of bytes
// for golden comparisons.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kelbox/core/KelProtocol.h"
#include "tests/kelbox/HexText.h"

namespace keltest {

using hextext::HexText;

// Everything a status reply carries, with a value in every field.
struct TReplyFields {
    TKelMac Mac{0x02, 0x4B, 0x45, 0x10, 0x00, 0x01};
    uint32_t Firmware = KelFirmware(1, 5, 8, 0);
    std::vector<TKelPortRecord> Ports;
    std::string Name = "Stage Left";
    uint32_t ConfiguredIp = IpOfOctets(127, 0, 0, 2);
    uint32_t NetMask = IpOfOctets(255, 255, 255, 0);
    uint8_t DhcpIndex = 4;
    uint8_t Leds = 1;
    uint8_t WebAdminDisabled = 1;
    uint8_t SaveChangesPending = 1;
    uint16_t DebugValue = 0xBEEF;
};

// A port in "DMX Out" with the pool protocol, distinct per port, with reserved bytes
// that must travel back unchanged.
inline TKelPortRecord SamplePort(int Port)
{
    TKelPortRecord R;
    R.Bytes[0] = 2;
    R.Bytes[1] = 1;
    R.Bytes[2] = 1;
    R.Bytes[3] = static_cast<uint8_t>(0xA0 + Port);
    R.Bytes[4] = static_cast<uint8_t>(Port);
    R.Bytes[5] = static_cast<uint8_t>(Port + 1);
    R.Bytes[13] = 0x00;
    R.Bytes[14] = 0x02;
    R.Bytes[15] = 3;
    for (size_t I = 16; I < 59; ++I)
        R.Bytes[I] = static_cast<uint8_t>(I + Port);
    return R;
}

inline TReplyFields SampleReplyFields(int PortCount)
{
    TReplyFields F;
    if (PortCount == 8)
        F.Mac = {0x02, 0x4B, 0x45, 0x80, 0x00, 0x01};
    for (int P = 0; P < PortCount; ++P)
        F.Ports.push_back(SamplePort(P));
    return F;
}

inline void PutU16(std::vector<uint8_t>& D, size_t At, uint16_t V)
{
    D[At] = static_cast<uint8_t>(V);
    D[At + 1] = static_cast<uint8_t>(V >> 8);
}

inline void PutU32(std::vector<uint8_t>& D, size_t At, uint32_t V)
{
    for (size_t I = 0; I < 4; ++I)
        D[At + I] = static_cast<uint8_t>(V >> (8 * I));
}

// A whole status reply: 237 bytes with two records, or 591 bytes with eight for opcode
// 101. Records beyond the layout's count are left out.
inline std::vector<uint8_t> StatusReply(uint16_t Opcode, const TReplyFields& F)
{
    const bool Eight = Opcode == 101;
    std::vector<uint8_t> D(Eight ? 591 : 237, 0);
    PutU16(D, 0, Opcode);
    std::copy(F.Mac.begin(), F.Mac.end(), D.begin() + 2);
    PutU32(D, 8, F.Firmware);
    for (size_t P = 0; P < std::min<size_t>(F.Ports.size(), Eight ? 8 : 2); ++P)
        std::copy(F.Ports[P].Bytes.begin(), F.Ports[P].Bytes.end(), D.begin() + 12 + 59 * P);
    const size_t NameAt = Eight ? 484 : 130;
    D[NameAt] = static_cast<uint8_t>(F.Name.size());
    std::copy(F.Name.begin(), F.Name.end(), D.begin() + NameAt + 1);
    PutU32(D, NameAt + 32, F.ConfiguredIp);
    // The netmask: its first octet is the integer's most significant byte.
    const uint32_t M = F.NetMask;
    const uint32_t Wire = ((M & 0xFF) << 24) | (((M >> 8) & 0xFF) << 16) | (((M >> 16) & 0xFF) << 8) | (M >> 24);
    PutU32(D, NameAt + 36, Wire);
    D[NameAt + 40] = F.DhcpIndex;
    D[NameAt + 41] = F.Leds;
    D[NameAt + 42] = 0x5A;   // not read
    D[NameAt + 43] = F.WebAdminDisabled;
    if (!Eight)
        D[174] = F.SaveChangesPending;
    PutU16(D, Eight ? 589 : 235, F.DebugValue);
    return D;
}

// An announcement cut (or padded with zeros) to Length bytes.
inline std::vector<uint8_t> Announcement(const TKelMac& Mac, const std::string& Name, uint16_t Kind, size_t Length)
{
    std::vector<uint8_t> D(std::max<size_t>(Length, 12 + Name.size()), 0);
    D[0] = D[1] = D[2] = D[3] = 0xAA;   // not read
    PutU16(D, 4, Kind);
    std::copy(Mac.begin(), Mac.end(), D.begin() + 6);
    std::copy(Name.begin(), Name.end(), D.begin() + 12);
    D.resize(Length);
    return D;
}

} // namespace keltest
