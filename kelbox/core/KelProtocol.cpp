/*
 * Reads the box protocol's incoming datagrams into structs and builds the outgoing ones, all over
 * byte spans at the offsets named in the header. ParseStatusReply checks header, opcode and MAC,
 * then reads the firmware, the port records and finally the tail through a layout chosen by the
 * opcode. Each step runs only if the datagram is long enough, so a short reply leaves later
 * optionals empty. The builders write a zeroed header of opcode and MAC and append the payloads
 * made by PortsPayload, NamePayload or SetIpPayload.
 */
#include "kelbox/core/KelProtocol.h"

#include <algorithm>
#include <cstring>

#include "platform/core/SysUtils.h"

namespace {

using namespace kelwire;

// Where the fields after the port records lie. The tail is read only from TailFrom bytes
// on, and then each field only when the datagram holds it whole.
struct TTailLayout {
    // Below this length the whole tail is skipped, even where a single field would fit.
    size_t TailFrom;
    size_t NameAt;
    size_t ConfiguredIpAt;
    size_t NetMaskAt;
    size_t DhcpAt;
    size_t LedsAt;
    size_t WebAdminAt;
    std::optional<size_t> SaveChangesAt;
    size_t DebugAt;
};

// KO_Status replies: twelve header bytes plus two 59-byte records end at 130, where the name
// begins.
constexpr TTailLayout TwoPortTail{163, 130, 162, 166, 170, 171, 173, 174, 235};
// KO_Status8 replies: eight 59-byte records from offset 12 end at 484, where the name begins; this
// layout has no save-changes byte.
constexpr TTailLayout EightPortTail{130, 484, 516, 520, 524, 525, 527, std::nullopt, 589};

bool Holds(std::span<const uint8_t> D, size_t At, size_t Size)
{
    return D.size() >= At + Size;
}

// The length byte counts the characters, at most 31 of them; a zero byte ends the name
// early, as no name holds one.
std::string ReadName(std::span<const uint8_t> D, size_t At)
{
    // The length byte is capped at 31; the caller's check that all 32 field bytes are present
    // keeps this subspan inside D.
    auto Chars = D.subspan(At + 1, std::min<size_t>(D[At], MaxNameLength));
    return std::string(Chars.begin(), std::find(Chars.begin(), Chars.end(), uint8_t(0)));
}

void ReadTail(std::span<const uint8_t> D, const TTailLayout& L, TKelStatusReply& R)
{
    if (D.size() < L.TailFrom)
        return;
    if (Holds(D, L.NameAt, NameFieldSize))
        R.Name = ReadName(D, L.NameAt);
    if (Holds(D, L.ConfiguredIpAt, 4))
        R.ConfiguredIp = ReadIp(D, L.ConfiguredIpAt);
    if (Holds(D, L.NetMaskAt, 4))
        R.NetMask = ReadNetMask(D, L.NetMaskAt);
    if (Holds(D, L.DhcpAt, 1))
        R.DhcpIndex = D[L.DhcpAt];
    if (Holds(D, L.LedsAt, 1))
        R.Leds = D[L.LedsAt];
    if (Holds(D, L.WebAdminAt, 1))
        R.WebAdminDisabled = D[L.WebAdminAt];
    if (L.SaveChangesAt && Holds(D, *L.SaveChangesAt, 1))
        R.SaveChangesPending = D[*L.SaveChangesAt];
    if (Holds(D, L.DebugAt, 2))
        R.DebugValue = ReadLE16(D, L.DebugAt);
}

} // namespace

namespace kelwire {

// A little-endian read places the first octet in the lowest byte, the order IpOfOctets uses.
uint32_t ReadIp(std::span<const uint8_t> D, size_t At)
{
    return ReadLE32(D, At);
}

void WriteIp(std::span<uint8_t> D, size_t At, uint32_t Ip)
{
    WriteLE32(D, At, Ip);
}

uint32_t ReadNetMask(std::span<const uint8_t> D, size_t At)
{
    // The byte at At + 3 becomes the first octet: 00 FF FF FF reads as 255.255.255.0.
    return IpOfOctets(D[At + 3], D[At + 2], D[At + 1], D[At]);
}

void WriteNetMask(std::span<uint8_t> D, size_t At, uint32_t NetMask)
{
    for (size_t I = 0; I < 4; ++I)
        D[At + I] = static_cast<uint8_t>(NetMask >> (8 * (3 - I)));
}

TKelMac ReadMac(std::span<const uint8_t> D, size_t At)
{
    TKelMac Mac;
    // No bounds check here: the callers first ensure the datagram holds the six bytes.
    std::copy_n(D.begin() + static_cast<ptrdiff_t>(At), Mac.size(), Mac.begin());
    return Mac;
}

} // namespace kelwire

std::optional<TKelStatusReply> ParseStatusReply(std::span<const uint8_t> D)
{
    if (D.size() < HeaderSize)
        return std::nullopt;
    TKelStatusReply R;
    R.Opcode = ReadLE16(D, OpcodeAt);
    if (R.Opcode != KO_Status && R.Opcode != KO_Status8)
        return std::nullopt;
    R.Mac = ReadMac(D, MacAt);
    if (IsZeroMac(R.Mac))
        return std::nullopt;
    // The port count comes from the opcode alone, not from the datagram's length.
    R.PortCount = R.Opcode == KO_Status ? 2 : 8;
    // A reply shorter than 130 bytes returns only opcode, MAC and port count, with Firmware left
    // empty.
    if (D.size() < MinStatusSize)
        return R;
    R.Firmware = ReadLE32(D, FirmwareAt);
    // Records are copied only when all of them fit, so Ports is either full or empty and
    // Complete() depends on it.
    if (Holds(D, RecordsAt, R.PortCount * TKelPortRecord::Length)) {
        R.Ports.resize(R.PortCount);
        for (size_t P = 0; P < R.PortCount; ++P)
            std::copy_n(D.begin() + static_cast<ptrdiff_t>(RecordsAt + P * TKelPortRecord::Length),
                        TKelPortRecord::Length, R.Ports[P].Bytes.begin());
    }
    ReadTail(D, R.Opcode == KO_Status ? TwoPortTail : EightPortTail, R);
    return R;
}

std::optional<TKelAnnouncement> ParseAnnouncement(std::span<const uint8_t> D)
{
    if (D.size() < MinAnnounceSize || ReadLE16(D, AnnounceKindAt) != AnnounceKind)
        return std::nullopt;
    TKelAnnouncement A;
    A.Mac = ReadMac(D, AnnounceMacAt);
    if (IsZeroMac(A.Mac))
        return std::nullopt;
    // MinAnnounceSize equals AnnounceNameAt, so the subtraction cannot wrap; a 12-byte datagram
    // gives an empty name.
    auto Name = D.subspan(AnnounceNameAt, std::min(AnnounceNameSize, D.size() - AnnounceNameAt));
    auto End = std::find(Name.begin(), Name.end(), uint8_t(0));
    A.Name.assign(Name.begin(), End);
    return A;
}

std::vector<uint8_t> KelCommand(uint16_t Opcode, const TKelMac& Mac, std::span<const uint8_t> Payload)
{
    // The vector starts zeroed, so the two header bytes after the MAC go out as 0; the payload's
    // length is not checked here.
    std::vector<uint8_t> D(HeaderSize + Payload.size());
    WriteLE16(D, OpcodeAt, Opcode);
    std::copy(Mac.begin(), Mac.end(), D.begin() + MacAt);
    std::copy(Payload.begin(), Payload.end(), D.begin() + HeaderSize);
    return D;
}

std::array<uint8_t, PollSize> KelPollDatagram()
{
    // Only the opcode is written; the other bytes stay zero and no MAC is sent.
    std::array<uint8_t, PollSize> D{};
    WriteLE16(D, OpcodeAt, KO_Poll);
    return D;
}

std::vector<uint8_t> PortsPayload(std::span<const TKelPortRecord> Records)
{
    // Four zero lead bytes come first, so with the 8-byte header the first record sits at datagram
    // offset 12; two records make a 122-byte payload.
    std::vector<uint8_t> D(PortsPayloadLead);
    for (const TKelPortRecord& R : Records)
        D.insert(D.end(), R.Bytes.begin(), R.Bytes.end());
    return D;
}

std::array<uint8_t, NameFieldSize> NamePayload(const std::string& Name)
{
    std::array<uint8_t, NameFieldSize> D{};
    // After trimming, the name is cut to 31 bytes so the length byte and the characters fit the
    // 32-byte field.
    std::string S = Trim(Name).substr(0, MaxNameLength);
    D[0] = static_cast<uint8_t>(S.size());
    std::memcpy(D.data() + 1, S.data(), S.size());
    return D;
}

std::array<uint8_t, SetIpPayloadSize> SetIpPayload(uint32_t Ip, uint32_t NetMask, uint8_t DhcpIndex)
{
    std::array<uint8_t, SetIpPayloadSize> D{};
    WriteIp(D, SetIpAddressAt, Ip);
    WriteNetMask(D, SetIpNetMaskAt, NetMask);
    D[SetIpDhcpAt] = DhcpIndex;
    return D;
}
