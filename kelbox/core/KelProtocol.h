// The box administration protocol on the wire: status replies and announcements that the
// boxes send, and the commands the program sends them. Every layout lives here, as named
// offsets and small read and write functions over a byte span.
//
// Byte order: little-endian integers; IPv4 addresses in network order (first octet
// first); the netmask as a little-endian integer whose most significant byte is the
// first octet (255.255.255.0 travels as 00 FF FF FF).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kelbox/core/KelModel.h"
#include "platform/core/ByteOrder.h"

// Commands, polls and status replies.
constexpr uint16_t KelCommandPort = 37895;
constexpr uint32_t KelCommandGroup = IpOfOctets(237, 1, 1, 1);
inline constexpr const char* KelCommandGroupText = "237.1.1.1";
// Announcements of boxes without configuration.
constexpr uint16_t KelAnnouncePort = 57923;
inline constexpr const char* KelAnnounceGroupText = "237.1.1.2";
// A received datagram is read into a buffer of this size.
constexpr size_t KelDatagramBufferSize = 2048;

enum TKelOpcode : uint16_t {
    KO_Poll = 0,
    KO_Status = 1,
    KO_SetPorts = 2,
    KO_SetName = 4,
    KO_Identify = 5,
    KO_SetIp = 6,
    KO_SetLeds = 7,
    KO_DisableWebAdmin = 11,
    KO_Status8 = 101,
    KO_SetPorts8 = 102,
};

namespace kelwire {
// Every datagram on the command port starts with the opcode; every command but the poll
// and every status reply continue with the MAC of the box.
constexpr size_t OpcodeAt = 0;
constexpr size_t MacAt = 2;
constexpr size_t HeaderSize = 8;
constexpr size_t MaxPayload = 1024;
constexpr size_t PollSize = 4;

// Status replies: firmware, then one port record per port.
constexpr size_t FirmwareAt = 8;
constexpr size_t RecordsAt = 12;
// Shorter replies carry only the identity of the box.
constexpr size_t MinStatusSize = 130;
// A name field: a length byte and at most 31 characters.
constexpr size_t NameFieldSize = 32;
constexpr size_t MaxNameLength = 31;

// The port-settings payload starts with four unused bytes, so that the records sit at
// offset 12 of the datagram, as in the status reply.
constexpr size_t PortsPayloadLead = 4;
// Set IP payload: address, netmask, DHCP index.
constexpr size_t SetIpAddressAt = 0;
constexpr size_t SetIpNetMaskAt = 4;
constexpr size_t SetIpDhcpAt = 8;
constexpr size_t SetIpPayloadSize = 9;

// Announcements (port 57923).
constexpr size_t AnnounceKindAt = 4;
constexpr size_t AnnounceMacAt = 6;
constexpr size_t AnnounceNameAt = 12;
constexpr size_t AnnounceNameSize = 32;
constexpr size_t MinAnnounceSize = 12;
constexpr uint16_t AnnounceKind = 1;

// Addresses in network order, as the program keeps them.
uint32_t ReadIp(std::span<const uint8_t> D, size_t At);
void WriteIp(std::span<uint8_t> D, size_t At, uint32_t Ip);
uint32_t ReadNetMask(std::span<const uint8_t> D, size_t At);
void WriteNetMask(std::span<uint8_t> D, size_t At, uint32_t NetMask);
TKelMac ReadMac(std::span<const uint8_t> D, size_t At);
} // namespace kelwire

// The settings of one port, the same 59 bytes in status replies and in port commands.
// Bytes that the program does not interpret travel back to the box as it reported them.
struct TKelPortRecord {
    static constexpr size_t Length = 59;
    static constexpr size_t ProtocolAt = 0;
    static constexpr size_t ModeAt = 1;
    static constexpr size_t TerminationAt = 2;
    static constexpr size_t SubnetAt = 4;
    static constexpr size_t UniverseAt = 5;
    static constexpr size_t OffsetModeAt = 7;
    static constexpr size_t UnicastIpAt = 8;
    static constexpr size_t UnicastAt = 12;
    static constexpr size_t SizeAt = 13;
    static constexpr size_t TimeoutAt = 15;

    std::array<uint8_t, Length> Bytes{};

    uint8_t Protocol() const { return Bytes[ProtocolAt]; }
    void SetProtocol(uint8_t Value) { Bytes[ProtocolAt] = Value; }
    uint8_t Mode() const { return Bytes[ModeAt]; }
    void SetMode(uint8_t Value) { Bytes[ModeAt] = Value; }
    uint8_t Termination() const { return Bytes[TerminationAt]; }
    void SetTermination(uint8_t Value) { Bytes[TerminationAt] = Value; }
    uint8_t Subnet() const { return Bytes[SubnetAt]; }
    void SetSubnet(uint8_t Value) { Bytes[SubnetAt] = Value; }
    uint16_t Universe() const { return ReadLE16(Bytes, UniverseAt); }
    void SetUniverse(uint16_t Value) { WriteLE16(Bytes, UniverseAt, Value); }
    uint8_t OffsetMode() const { return Bytes[OffsetModeAt]; }
    void SetOffsetMode(uint8_t Value) { Bytes[OffsetModeAt] = Value; }
    uint32_t UnicastIp() const { return kelwire::ReadIp(Bytes, UnicastIpAt); }
    void SetUnicastIp(uint32_t Ip) { kelwire::WriteIp(Bytes, UnicastIpAt, Ip); }
    uint8_t Unicast() const { return Bytes[UnicastAt]; }
    void SetUnicast(uint8_t Value) { Bytes[UnicastAt] = Value; }
    uint16_t Size() const { return ReadLE16(Bytes, SizeAt); }
    void SetSize(uint16_t Value) { WriteLE16(Bytes, SizeAt, Value); }
    uint8_t Timeout() const { return Bytes[TimeoutAt]; }
    void SetTimeout(uint8_t Value) { Bytes[TimeoutAt] = Value; }

    friend bool operator==(const TKelPortRecord&, const TKelPortRecord&) = default;
};

// What a status reply holds. Parts the datagram does not hold whole are absent, and the
// box keeps what it had for them.
struct TKelStatusReply {
    uint16_t Opcode = KO_Status;
    TKelMac Mac{};
    uint8_t PortCount = 0;   // 2 for KO_Status, 8 for KO_Status8
    std::optional<uint32_t> Firmware;
    // Every port's record, or none when the datagram ends inside the records.
    std::vector<TKelPortRecord> Ports;
    std::optional<std::string> Name;
    std::optional<uint32_t> ConfiguredIp;
    std::optional<uint32_t> NetMask;
    std::optional<uint8_t> DhcpIndex;
    std::optional<uint8_t> Leds;
    std::optional<uint8_t> WebAdminDisabled;
    std::optional<uint8_t> SaveChangesPending;   // KO_Status only
    std::optional<uint16_t> DebugValue;

    // Holds firmware and every port record: the box's configuration has arrived.
    bool Complete() const { return !Ports.empty(); }
};

// Nullopt for a datagram that names no box: shorter than opcode and MAC, another
// opcode than KO_Status and KO_Status8, or an all-zero MAC. A name takes at most 31
// characters and ends at a zero byte.
std::optional<TKelStatusReply> ParseStatusReply(std::span<const uint8_t> D);

struct TKelAnnouncement {
    TKelMac Mac{};
    std::string Name;
};
// Nullopt for a datagram shorter than the MAC's end, of another kind, or with an
// all-zero MAC. The name ends at the first zero byte or the datagram's end.
std::optional<TKelAnnouncement> ParseAnnouncement(std::span<const uint8_t> D);

// Opcode, MAC and payload. The payload must not exceed kelwire::MaxPayload.
std::vector<uint8_t> KelCommand(uint16_t Opcode, const TKelMac& Mac, std::span<const uint8_t> Payload);
std::array<uint8_t, kelwire::PollSize> KelPollDatagram();
// The payload of KO_SetPorts and KO_SetPorts8.
std::vector<uint8_t> PortsPayload(std::span<const TKelPortRecord> Records);
// The length byte and the name without leading and trailing blanks, cut to 31
// characters; the rest zero.
std::array<uint8_t, kelwire::NameFieldSize> NamePayload(const std::string& Name);
std::array<uint8_t, kelwire::SetIpPayloadSize> SetIpPayload(uint32_t Ip, uint32_t NetMask, uint8_t DhcpIndex);
