/*
 * Checks the box model tables: model names and port counts, how the two two-port models are told
 * apart by MAC, port mode and protocol names with which of them a list offers, per-protocol limits
 * and subnet captions, and the text forms of firmware, MAC and IP values, with IP parsing. Several
 * tests walk a table of cases and stream the input after each expectation, so a failing row names
 * itself. Unknown or out-of-range codes are expected to give an empty name or no value rather than
 * fail.
 */
#include "kelbox/core/KelModel.h"

#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(KelModelTest, ModelNamesAndPortCounts)
{
    // One row per model code: codes 4 and 255 are outside the known models and must give an empty
    // name and no port count, while the uninitialized code still has a name and a count of zero.
    struct {
        uint8_t Model;
        const char* Name;
        std::optional<uint8_t> Ports;
    } Cases[] = {{KM_Kel2_10, "KEL2-10", 2},
                 {KM_Kel8, "KEL8", 8},
                 {KM_Uninitialized, "Uninitialized", 0},
                 {KM_Kel2_10_100, "KEL2-10/100", 2},
                 {4, "", std::nullopt},
                 {255, "", std::nullopt}};
    for (const auto& C : Cases) {
        // The code is streamed as int because a uint8_t would print as a character.
        EXPECT_EQ(KelModelName(C.Model), C.Name) << int(C.Model);
        EXPECT_EQ(KelModelPortCount(C.Model), C.Ports) << int(C.Model);
    }
}

// Both two-port models have the same port count, so the fourth MAC octet decides between them:
// 0x10 gives KEL2-10, while 0x20 and 0x11 both give KEL2-10/100. The third MAC has 0x10 in every
// other octet, which shows those octets play no part.
TEST(KelModelTest, FourthMacOctetTellsTheTwoPortModels)
{
    EXPECT_EQ(TwoPortModelOf({0x02, 0x4B, 0x45, 0x10, 0x00, 0x01}), KM_Kel2_10);
    EXPECT_EQ(TwoPortModelOf({0x02, 0x4B, 0x45, 0x20, 0x00, 0x01}), KM_Kel2_10_100);
    EXPECT_EQ(TwoPortModelOf({0x10, 0x10, 0x10, 0x11, 0x10, 0x10}), KM_Kel2_10_100);
}

// Mode 6 is one past the last mode and must give an empty name. IsOfferedName refuses a name that
// starts with '*' and accepts a plain one.
TEST(KelModelTest, ModeNamesAndWhichAreOffered)
{
    std::vector<std::string> Names;
    for (int Mode = 0; Mode <= 6; ++Mode)
        Names.push_back(GetKelPortModeName(static_cast<uint8_t>(Mode)));
    EXPECT_EQ(Names, (std::vector<std::string>{"Disabled", "DMX Out", "DMX In", "*MIDI Out", "*MIDI In",
                                               "Pipe other port", ""}));
    EXPECT_FALSE(IsOfferedName("*MIDI In"));
    EXPECT_TRUE(IsOfferedName("Pipe other port"));
}

// Each protocol has one name for the output list and one for the input list. An entry that is just
// "*" or that ends in '*' is one the list does not offer. The trailing space in the E1.31-2009
// output name and the different case of "Hydra network" are expected exactly as written.
TEST(KelModelTest, ProtocolNamesOfBothLists)
{
    // Every name as the list shows it, output list and input list.
    const char* const Names[][2] = {
        {"--------", "--------"},
        {"Internal DMX Controller*", "*"},
        {"TarnNet DMX Pool", "TarnNet DMX Pool"},
        {"From TarnNet Node*", "*"},
        {"Art-Net", "Art-Net"},
        {"Horizon Wyg-Output", "*"},
        {"Compulite", "Compulite"},
        {"AVAB IPX", "*"},
        {"Pathport", "Pathport"},
        {"ShowNet", "ShowNet"},
        {"Hydra network", "Hydra Network"},
        {"Multi Protocol Patch*", "*"},
        {"Thru from the other port", "*"},
        {"TarnNet IPX", "TarnNet IPX"},
        {"E1.31-Draft sACN", "E1.31-Draft sACN"},
        {"ColorNet", "ColorNet"},
        {"E1.31-2009 sACN ", "E1.31-2009 sACN"},
    };
    // Stops the test if the table and KelProtocolCount disagree, so the loop never reads past the
    // table.
    ASSERT_EQ(std::size(Names), size_t(KelProtocolCount));
    for (int P = 0; P < KelProtocolCount; ++P) {
        EXPECT_EQ(KelProtocolName(true, P), Names[P][0]) << P;
        EXPECT_EQ(KelProtocolName(false, P), Names[P][1]) << P;
    }
    // Indices just outside 0..16, on either side, give an empty name in both lists.
    EXPECT_EQ(KelProtocolName(true, 17), "");
    EXPECT_EQ(KelProtocolName(false, -1), "");

    std::vector<int> Output, Input;
    // Collects the indices each list offers. The output list leaves out 1, 3 and 11. The input
    // list also leaves out 5, 7 and 12, whose input name is "*".
    for (int P = 0; P < KelProtocolCount; ++P) {
        if (IsOfferedName(KelProtocolName(true, P)))
            Output.push_back(P);
        if (IsOfferedName(KelProtocolName(false, P)))
            Input.push_back(P);
    }
    EXPECT_EQ(Output, (std::vector<int>{0, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16}));
    EXPECT_EQ(Input, (std::vector<int>{0, 2, 4, 6, 8, 9, 10, 13, 14, 15, 16}));
    // The three protocols the output list leaves out are exactly the ones IsSelectableKelProtocol
    // refuses.
    for (int P : {1, 3, 11})
        EXPECT_FALSE(IsSelectableKelProtocol(P)) << P;
    EXPECT_TRUE(IsSelectableKelProtocol(2));
}

// The subnet maximum comes from KelSubnetMax, and the other two values come from KelUniverseMax
// with its flag false and then true. For example, protocol 7 allows subnets up to 9, universes up
// to 11 and offsets up to 6144, while protocols 5 and 8 allow no subnet beyond 0.
TEST(KelModelTest, LimitsPerProtocol)
{
    struct {
        int Protocol;
        uint16_t SubnetMax;
        uint16_t UniverseMax;
        uint16_t OffsetMax;
    } Cases[] = {{2, 255, 255, 255},  {13, 255, 255, 255}, {4, 15, 15, 15},   {6, 15, 15, 15},
                 {5, 0, 511, 511},    {7, 9, 11, 6144},    {8, 0, 127, 127},  {9, 31, 511, 511},
                 {10, 9, 7, 7},       {14, 255, 65535, 65535}, {0, 255, 511, 511}, {16, 255, 511, 511}};
    for (const auto& C : Cases) {
        EXPECT_EQ(KelSubnetMax(C.Protocol), C.SubnetMax) << C.Protocol;
        EXPECT_EQ(KelUniverseMax(C.Protocol, false), C.UniverseMax) << C.Protocol;
        EXPECT_EQ(KelUniverseMax(C.Protocol, true), C.OffsetMax) << C.Protocol;
    }
}

// The caption can depend on the mode as well as the protocol: protocol 7 reads "Net#" in mode 1
// but "Group" in mode 2. Protocols 5 and 14 have no caption.
TEST(KelModelTest, SubnetCaptions)
{
    struct {
        int Protocol;
        int Mode;
        const char* Caption;
        uint8_t ZeroAsOne;
    } Cases[] = {{2, 1, "Group", 0}, {13, 2, "Group", 0},  {4, 1, "SubNet", 0},   {6, 1, "VC", 1},
                 {7, 1, "Net#", 0},  {7, 2, "Group", 0},   {9, 1, "Slot/512", 0}, {10, 2, "Net#", 0},
                 {5, 1, "", 0},      {14, 1, "", 0}};
    for (const auto& C : Cases) {
        // ZeroAsOne starts at 9 so the test can see that every call writes it. It becomes 0 where
        // the caption is empty, and among these cases only protocol 6 sets it to 1.
        uint8_t ZeroAsOne = 9;
        EXPECT_EQ(KelSubnetCaption(C.Protocol, C.Mode, ZeroAsOne), C.Caption) << C.Protocol;
        EXPECT_EQ(ZeroAsOne, C.ZeroAsOne) << C.Protocol;
    }
}

TEST(KelModelTest, FirmwareMacAndIpTexts)
{
    // The four firmware parts are packed highest first, so 0xFF00FF01 reads as 255.0.255.1.
    EXPECT_EQ(FirmwareText(KelFirmware(1, 5, 4, 0)), "1.5.4.0");
    EXPECT_EQ(FirmwareText(0xFF00FF01), "255.0.255.1");
    TKelMac Mac{0x02, 0x4B, 0x45, 0x10, 0x0A, 0xFF};
    // MAC text is uppercase hex pairs joined by colons. The short form keeps only the last three
    // octets.
    EXPECT_EQ(MacText(Mac), "02:4B:45:10:0A:FF");
    EXPECT_EQ(ShortMacText(Mac), "10:0A:FF");
    EXPECT_TRUE(IsZeroMac(TKelMac{}));
    EXPECT_FALSE(IsZeroMac(Mac));
    EXPECT_EQ(IpText(IpOfOctets(192, 168, 0, 10)), "192.168.0.10");
}

TEST(KelModelTest, IpTexts)
{
    struct {
        const char* Text;
        std::optional<uint32_t> Ip;
    } Cases[] = {{"127.0.0.2", IpOfOctets(127, 0, 0, 2)},
                 {" 255.255.255.0 ", IpOfOctets(255, 255, 255, 0)},
                 {"0.0.0.0", 0},
                 {"256.0.0.1", std::nullopt},
                 {"1.2.3", std::nullopt},
                 {"1.2.3.4.5", std::nullopt},
                 {"1..3.4", std::nullopt},
                 {"1.2.3.4x", std::nullopt},
                 {"1234.1.1.1", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& C : Cases)
        EXPECT_EQ(IpOfText(C.Text), C.Ip) << C.Text;
}

} // namespace
