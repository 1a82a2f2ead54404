/*
 * Checks the datagram layer that talks to the boxes: the byte layout of a port record, the poll
 * and command datagrams with their payloads, and the parsing of status replies and announcements.
 * Replies are built whole from sample fields by the shared test helpers, then cut or patched
 * before parsing. That lets each test show which fields the parser takes at a given length or with
 * a given bad byte. Bytes are compared as hex text, so a mismatch shows where the layout differs.
 */
#include "kelbox/core/KelProtocol.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/kelbox/KelDatagrams.h"

namespace {

using namespace keltest;

TEST(KelProtocolTest, PortRecordFields)
{
    TKelPortRecord R;
    R.SetProtocol(7);
    R.SetMode(1);
    R.SetTermination(1);
    R.SetSubnet(9);
    R.SetUniverse(0x1234);
    R.SetOffsetMode(1);
    R.SetUnicastIp(IpOfOctets(10, 0, 0, 9));
    R.SetUnicast(1);
    R.SetSize(512);
    R.SetTimeout(3);
    EXPECT_EQ(HexText(R.Bytes).substr(0, 32), "07010100093412010a00000901000203");
    EXPECT_EQ(R.Universe(), 0x1234);
    EXPECT_EQ(R.UnicastIp(), IpOfOctets(10, 0, 0, 9));
    EXPECT_EQ(R.Size(), 512);
}

TEST(KelProtocolTest, PollIsFourZeroBytes)
{
    EXPECT_EQ(HexText(KelPollDatagram()), "00000000");
}

// A command is two opcode bytes, then the six MAC bytes, then the payload as given. An empty
// payload adds nothing, so Identify is eight bytes.
TEST(KelProtocolTest, CommandsCarryOpcodeMacAndPayload)
{
    const TKelMac Mac{0x02, 0x4B, 0x45, 0x10, 0x00, 0x01};
    auto Identify = KelCommand(KO_Identify, Mac, {});
    EXPECT_EQ(HexText(Identify), "0500024b45100001");
    uint8_t On = 255;
    EXPECT_EQ(HexText(KelCommand(KO_SetLeds, Mac, {&On, 1})), "0700024b45100001ff");
    uint8_t Disable = 1;
    EXPECT_EQ(HexText(KelCommand(KO_DisableWebAdmin, Mac, {&Disable, 1})), "0b00024b4510000101");
}

TEST(KelProtocolTest, SetIpPayloadSendsTheNetmaskLowOctetFirst)
{
    auto P = SetIpPayload(IpOfOctets(10, 0, 0, 8), IpOfOctets(255, 255, 0, 0), 3);
    EXPECT_EQ(HexText(P), "0a0000080000ffff03");
    EXPECT_EQ(HexText(SetIpPayload(IpOfOctets(192, 168, 1, 2), IpOfOctets(255, 255, 255, 0), 0)), "c0a8010200ffffff00");
}

// The payload is always 32 bytes: a length byte, then the name with outer spaces trimmed and cut
// to 31 characters, then zeros. A 41-character name sends length 31 and 31 x's. An empty name
// sends length 0 and 31 zeros.
TEST(KelProtocolTest, NamePayloadTrimsAndCuts)
{
    struct {
        std::string Name;
        std::string Sent;
    } Cases[] = {{"  Stage Left  ", "Stage Left"},
                 {"", ""},
                 {std::string(40, 'x') + "y", std::string(31, 'x')},
                 {std::string(31, 'z'), std::string(31, 'z')}};
    for (const auto& C : Cases) {
        auto P = NamePayload(C.Name);
        std::vector<uint8_t> Expected(32, 0);
        Expected[0] = static_cast<uint8_t>(C.Sent.size());
        std::copy(C.Sent.begin(), C.Sent.end(), Expected.begin() + 1);
        EXPECT_EQ(HexText(P), HexText(Expected)) << C.Name;
    }
}

TEST(KelProtocolTest, PortsPayloadLeadsWithFourZeros)
{
    // Each record is 59 bytes and follows four leading zeros. Two records give 4 + 2 × 59 = 122
    // bytes, and the second record runs from byte 63 to byte 121.
    std::vector<TKelPortRecord> Records(2);
    Records[0].Bytes.fill(0x11);
    Records[1].Bytes.fill(0x22);
    auto P = PortsPayload(Records);
    ASSERT_EQ(P.size(), 122u);
    EXPECT_EQ(HexText(std::span(P).first(6)), "000000001111");
    EXPECT_EQ(P[4 + 59], 0x22);
    EXPECT_EQ(P[121], 0x22);
}

// Which parts of a status reply are taken, by opcode and length.
struct TReplyCase {
    uint16_t Opcode;
    size_t Length;
    bool Parsed;
    bool Firmware;
    bool Ports;
    bool Name;
    bool ConfiguredIp;
    bool DhcpAndLeds;
    bool SaveChanges;
    bool Debug;
};

// For opcode 1 (two ports), a reply needs 8 bytes for the MAC, 130 for firmware and port records,
// and 163 for the name. It needs 236 for the IP, netmask, DHCP, LED, web admin and save-changes
// fields, and 237 for the debug value. For opcode 101 (eight ports), firmware also arrives at 130
// but the records only at 484, which is 130 plus six more 59-byte records. Its later thresholds
// move with them, and it never carries the save-changes field.
TEST(KelProtocolTest, StatusRepliesTakeOnlyWhatTheyHoldWhole)
{
    const TReplyCase Cases[] = {
        {1, 0, false, false, false, false, false, false, false, false},
        {1, 2, false, false, false, false, false, false, false, false},
        {1, 7, false, false, false, false, false, false, false, false},
        {1, 8, true, false, false, false, false, false, false, false},
        {1, 129, true, false, false, false, false, false, false, false},
        {1, 130, true, true, true, false, false, false, false, false},
        {1, 150, true, true, true, false, false, false, false, false},
        {1, 162, true, true, true, false, false, false, false, false},
        {1, 163, true, true, true, true, false, false, false, false},
        {1, 236, true, true, true, true, true, true, true, false},
        {1, 237, true, true, true, true, true, true, true, true},
        {1, 2048, true, true, true, true, true, true, true, true},
        {101, 8, true, false, false, false, false, false, false, false},
        {101, 129, true, false, false, false, false, false, false, false},
        {101, 130, true, true, false, false, false, false, false, false},
        {101, 483, true, true, false, false, false, false, false, false},
        {101, 484, true, true, true, false, false, false, false, false},
        {101, 516, true, true, true, true, false, false, false, false},
        {101, 590, true, true, true, true, true, true, false, false},
        {101, 591, true, true, true, true, true, true, false, true},
        {101, 2048, true, true, true, true, true, true, false, true},
    };
    for (const TReplyCase& C : Cases) {
        // The sample has as many ports as the opcode's reply holds, and the full reply is then cut
        // to the case's length.
        TReplyFields F = SampleReplyFields(C.Opcode == 1 ? 2 : 8);
        auto Full = StatusReply(C.Opcode, F);
        Full.resize(C.Length);
        auto R = ParseStatusReply(Full);
        SCOPED_TRACE(testing::Message() << "opcode " << C.Opcode << ", " << C.Length << " bytes");
        ASSERT_EQ(R.has_value(), C.Parsed);
        if (!R)
            continue;
        EXPECT_EQ(R->Mac, F.Mac);
        EXPECT_EQ(R->PortCount, C.Opcode == 1 ? 2 : 8);
        EXPECT_EQ(R->Firmware.has_value(), C.Firmware);
        // Complete() stands for the port records being present.
        EXPECT_EQ(R->Complete(), C.Ports);
        EXPECT_EQ(R->Name.has_value(), C.Name);
        EXPECT_EQ(R->ConfiguredIp.has_value(), C.ConfiguredIp);
        EXPECT_EQ(R->NetMask.has_value(), C.ConfiguredIp);
        EXPECT_EQ(R->DhcpIndex.has_value(), C.DhcpAndLeds);
        EXPECT_EQ(R->Leds.has_value(), C.DhcpAndLeds);
        EXPECT_EQ(R->WebAdminDisabled.has_value(), C.DhcpAndLeds);
        EXPECT_EQ(R->SaveChangesPending.has_value(), C.SaveChanges);
        EXPECT_EQ(R->DebugValue.has_value(), C.Debug);
        if (C.Firmware) {
            EXPECT_EQ(*R->Firmware, F.Firmware);
        }
        if (C.Ports) {
            EXPECT_EQ(R->Ports, F.Ports);
        }
        if (C.Name) {
            EXPECT_EQ(*R->Name, F.Name);
        }
        if (C.ConfiguredIp) {
            EXPECT_EQ(*R->ConfiguredIp, F.ConfiguredIp);
            EXPECT_EQ(*R->NetMask, F.NetMask);
        }
        if (C.DhcpAndLeds) {
            EXPECT_EQ(*R->DhcpIndex, F.DhcpIndex);
            EXPECT_EQ(*R->Leds, F.Leds);
            EXPECT_EQ(*R->WebAdminDisabled, F.WebAdminDisabled);
        }
        if (C.SaveChanges) {
            EXPECT_EQ(*R->SaveChangesPending, F.SaveChangesPending);
        }
        if (C.Debug) {
            EXPECT_EQ(*R->DebugValue, F.DebugValue);
        }
    }
}

// In a two-port reply the netmask sits at byte 166 with its low octet first, and the parser turns
// it back into the same value.
TEST(KelProtocolTest, ReplyNetmaskTravelsLowOctetFirst)
{
    TReplyFields F = SampleReplyFields(2);
    F.NetMask = IpOfOctets(255, 255, 255, 0);
    auto D = StatusReply(KO_Status, F);
    EXPECT_EQ(HexText(std::span(D).subspan(166, 4)), "00ffffff");
    EXPECT_EQ(*ParseStatusReply(D)->NetMask, IpOfOctets(255, 255, 255, 0));
}

// Opcodes other than the two status opcodes are refused even with a whole reply. A reply whose MAC
// is all zero is refused for both port counts.
TEST(KelProtocolTest, OtherOpcodesAndZeroMacNameNoBox)
{
    TReplyFields F = SampleReplyFields(2);
    for (uint16_t Opcode : {0, 2, 5, 100, 102, 0xFFFF})
        EXPECT_FALSE(ParseStatusReply(StatusReply(Opcode, F))) << Opcode;
    F.Mac = {};
    EXPECT_FALSE(ParseStatusReply(StatusReply(KO_Status, F)));
    TReplyFields F8 = SampleReplyFields(8);
    F8.Mac = {};
    EXPECT_FALSE(ParseStatusReply(StatusReply(KO_Status8, F8)));
}

// The name length byte, at 130 or 484, is overwritten with 31 or more. The parser caps it at 31
// and reads the name from the next byte, which is why the first letter is 'A' + 1. The IP after
// the name still reads correctly, which shows it sits at a fixed place rather than after the
// stated length.
TEST(KelProtocolTest, NameLengthByteIsLimitedTo31)
{
    for (uint16_t Opcode : {KO_Status, KO_Status8}) {
        for (uint8_t Length : {31, 32, 40, 255}) {
            TReplyFields F = SampleReplyFields(Opcode == KO_Status ? 2 : 8);
            auto D = StatusReply(Opcode, F);
            size_t NameAt = Opcode == KO_Status ? 130 : 484;
            D[NameAt] = Length;
            for (size_t I = 1; I < 32; ++I)
                D[NameAt + I] = static_cast<uint8_t>('A' + I % 26);
            auto R = ParseStatusReply(D);
            ASSERT_TRUE(R && R->Name);
            EXPECT_EQ(R->Name->size(), 31u) << int(Length);
            EXPECT_EQ(R->Name->front(), 'B');
            // The field after the name is read from its own place.
            EXPECT_EQ(*R->ConfiguredIp, F.ConfiguredIp);
        }
    }
}

// A length byte of 200 still yields only the sample name, because reading stops at the first zero
// byte.
TEST(KelProtocolTest, ReplyNameEndsAtAZeroByte)
{
    TReplyFields F = SampleReplyFields(2);
    auto D = StatusReply(KO_Status, F);
    D[130] = 200;
    EXPECT_EQ(*ParseStatusReply(D)->Name, "Stage Left");
}

// An announcement needs 12 bytes, and its name starts at byte 12. So 15 bytes give the first three
// letters, 44 bytes hold up to 32 letters, and a longer name is cut to 32. A third argument of 2
// instead of 1 is refused, and so is an all-zero MAC.
TEST(KelProtocolTest, Announcements)
{
    const TKelMac Mac{0x02, 0x4B, 0x45, 0x20, 0x00, 0x07};
    struct {
        std::vector<uint8_t> Datagram;
        bool Parsed;
        std::string Name;
    } Cases[] = {
        {{}, false, ""},
        {Announcement(Mac, "New Box", 1, 11), false, ""},
        {Announcement(Mac, "New Box", 1, 12), true, ""},
        {Announcement(Mac, "New Box", 1, 15), true, "New"},
        {Announcement(Mac, "New Box", 1, 44), true, "New Box"},
        {Announcement(Mac, std::string(32, 'n'), 1, 44), true, std::string(32, 'n')},
        {Announcement(Mac, std::string(40, 'n'), 1, 100), true, std::string(32, 'n')},
        {Announcement(Mac, "New Box", 2, 44), false, ""},
        {Announcement(TKelMac{}, "New Box", 1, 44), false, ""},
    };
    for (const auto& C : Cases) {
        auto A = ParseAnnouncement(C.Datagram);
        ASSERT_EQ(A.has_value(), C.Parsed) << HexText(C.Datagram);
        if (A) {
            EXPECT_EQ(A->Mac, Mac);
            EXPECT_EQ(A->Name, C.Name);
        }
    }
}

} // namespace
