/*
 * Gives the display names, port counts, per-protocol limits and captions that the rest of the
 * program shows for a box's model, port mode and protocol codes, and turns firmware words, MACs
 * and IPv4 addresses into text, with a parser for dotted addresses. The two name tables are
 * indexed directly by the enum values, so their order must follow the enums in the header. Names
 * holding "*" are told apart from offered names only by IsOfferedName.
 */
#include "kelbox/core/KelModel.h"

#include <iterator>

#include "platform/core/SysUtils.h"

namespace {

// One row per protocol value, indexed by that value: Output feeds the output-source list and Input
// the distribute list, and a row may be offered in one list but not in the other.
struct TProtocolNames {
    const char* Output;
    const char* Input;
};

// Names with "*" are those a port cannot be set to: they are shown when a box reports
// them, never offered.
constexpr TProtocolNames ProtocolNames[KelProtocolCount] = {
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

// Indexed by TKelPortMode; GetKelPortModeName bounds its lookup by this array's size, so a new
// entry widens the accepted range with it.
constexpr const char* ModeNames[] = {"Disabled", "DMX Out", "DMX In", "*MIDI Out", "*MIDI In", "Pipe other port"};

} // namespace

std::string KelModelName(uint8_t Model)
{
    switch (Model) {
    case KM_Kel2_10: return "KEL2-10";
    case KM_Kel8: return "KEL8";
    case KM_Uninitialized: return "Uninitialized";
    case KM_Kel2_10_100: return "KEL2-10/100";
    default: return "";
    }
}

// An uninitialized box answers 0, not nullopt, so callers can tell a box with no ports from a
// value that names no model.
std::optional<uint8_t> KelModelPortCount(uint8_t Model)
{
    switch (Model) {
    case KM_Kel2_10:
    case KM_Kel2_10_100: return 2;
    case KM_Kel8: return 8;
    case KM_Uninitialized: return 0;
    default: return std::nullopt;
    }
}

// Only the fourth octet is read, so any MAC yields one of the two 2-port models; a MAC whose
// fourth octet is 0x10 gives KM_Kel2_10 and every other value gives KM_Kel2_10_100.
TKelModel TwoPortModelOf(const TKelMac& Mac)
{
    return Mac[3] == 0x10 ? KM_Kel2_10 : KM_Kel2_10_100;
}

// Mode is unsigned, so only the upper bound needs checking; 6 and above give an empty name.
std::string GetKelPortModeName(uint8_t Mode)
{
    return Mode < std::size(ModeNames) ? ModeNames[Mode] : "";
}

// Protocol is an int, so negative values are rejected as well as values of 17 and above before the
// table is indexed.
std::string KelProtocolName(bool ForOutput, int Protocol)
{
    if (Protocol < 0 || Protocol >= KelProtocolCount)
        return "";
    return ForOutput ? ProtocolNames[Protocol].Output : ProtocolNames[Protocol].Input;
}

// No range check: any value other than the three listed, out-of-range ones included, answers true.
bool IsSelectableKelProtocol(int Protocol)
{
    return Protocol != KPP_InternalController && Protocol != KPP_FromTarnNetNode &&
           Protocol != KPP_MultiProtocolPatch;
}

bool IsOfferedName(const std::string& Name)
{
    return Name.find('*') == std::string::npos;
}

// The default of 255 covers every protocol not listed here, such as the TarnNet, E1.31 and
// ColorNet ones; 0 leaves Horizon and Pathport a single subnet.
uint16_t KelSubnetMax(int Protocol)
{
    switch (Protocol) {
    case KPP_ArtNet:
    case KPP_Compulite: return 15;
    case KPP_HorizonWyg:
    case KPP_Pathport: return 0;
    case KPP_AvabIpx:
    case KPP_Hydra: return 9;
    case KPP_ShowNet: return 31;
    default: return 255;
    }
}

// Every protocol not listed here gets 511; only AVAB IPX reads OffsetMode.
uint16_t KelUniverseMax(int Protocol, bool OffsetMode)
{
    switch (Protocol) {
    case KPP_TarnNetPool:
    case KPP_TarnNetIpx: return 255;
    case KPP_ArtNet:
    case KPP_Compulite: return 15;
    case KPP_AvabIpx: return OffsetMode ? 6144 : 11;
    case KPP_Pathport: return 127;
    case KPP_Hydra: return 7;
    case KPP_E131Draft: return 65535;
    default: return 511;
    }
}

std::string KelSubnetCaption(int Protocol, int Mode, uint8_t& ZeroAsOne)
{
    // Cleared first so that every return leaves it defined; only Compulite sets it to 1.
    ZeroAsOne = 0;
    switch (Protocol) {
    case KPP_TarnNetPool:
    case KPP_TarnNetIpx: return "Group";
    case KPP_ArtNet: return "SubNet";
    case KPP_Compulite: ZeroAsOne = 1; return "VC";
    // Only the "DMX Out" mode gets "Net#"; every other mode gets "Group".
    case KPP_AvabIpx: return Mode == KPM_DmxOut ? "Net#" : "Group";
    case KPP_ShowNet: return "Slot/512";
    case KPP_Hydra: return "Net#";
    default: return "";
    }
}

bool ModeShowsSettings(int Mode)
{
    return Mode == KPM_DmxOut || Mode == KPM_DmxIn || Mode == KPM_PipeOtherPort;
}

std::string FirmwareText(uint32_t Firmware)
{
    return IntToStr(Firmware >> 24) + "." + IntToStr((Firmware >> 16) & 0xFF) + "." + IntToStr((Firmware >> 8) & 0xFF) +
           "." + IntToStr(Firmware & 0xFF);
}

std::string MacText(const TKelMac& Mac)
{
    std::string S;
    for (uint8_t Octet : Mac)
        S += (S.empty() ? "" : ":") + IntToHex(Octet, 2);
    return S;
}

std::string ShortMacText(const TKelMac& Mac)
{
    return IntToHex(Mac[3], 2) + ":" + IntToHex(Mac[4], 2) + ":" + IntToHex(Mac[5], 2);
}

bool IsZeroMac(const TKelMac& Mac)
{
    return Mac == TKelMac{};
}

std::string IpText(uint32_t Ip)
{
    return IntToStr(Ip & 0xFF) + "." + IntToStr((Ip >> 8) & 0xFF) + "." + IntToStr((Ip >> 16) & 0xFF) + "." +
           IntToStr(Ip >> 24);
}

std::optional<uint32_t> IpOfText(const std::string& Text)
{
    std::string S = Trim(Text);
    uint32_t Ip = 0;
    size_t Pos = 0;
    for (int Octet = 0; Octet < 4; ++Octet) {
        if (Octet > 0) {
            if (Pos >= S.size() || S[Pos] != '.')
                return std::nullopt;
            ++Pos;
        }
        size_t Start = Pos;
        uint32_t Value = 0;
        // At most three digits are read per octet, so "1000.0.0.1" fails at the dot check that
        // follows; a leading zero is accepted, and "010" reads as 10.
        while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9' && Pos - Start < 3)
            Value = Value * 10 + static_cast<uint32_t>(S[Pos++] - '0');
        // An octet with no digit, such as in "1..2.3", or above 255, such as "256", rejects the
        // text.
        if (Pos == Start || Value > 255)
            return std::nullopt;
        Ip |= Value << (8 * Octet);
    }
    // Any text left after the fourth octet, such as "1.2.3.4.5", rejects the whole address.
    if (Pos != S.size())
        return std::nullopt;
    return Ip;
}
