/*
 * Keeps the network DMX boxes under one root: TKelBoxes listens on a command socket and an
 * announcement socket, turns each datagram into a found or new child box, polls predefined boxes
 * by unicast on a timer and ticks every child. TCustomKelBox holds what any box has (model, MAC,
 * IP, name, reboot state) and sends commands through SendKelCommand, which needs the owning root's
 * command socket. TKelBox adds per-port records: edits go to Edited, leave as one port command
 * once a complete reply has arrived since the box last opened, and each complete reply then
 * overwrites both Reported and Edited. Browser cells read and write the ports through the field
 * methods, with a port field id being a base id plus the port number. The root's MAC index and
 * predefined list are rebuilt lazily whenever the child count moves or ForgetIndex is called.
 */
#include "kelbox/KelBoxes.h"

#include <algorithm>
#include <cstring>

#include "kelbox/KelHooks.h"
#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/IniFile.h"
#include "platform/Timer.h"
#include "platform/core/Clock.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/FilePaths.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "tarnnet/sockets/NetSocket.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/TarnMenus.h"
#include "tarnobject/core/SConstants.h"

namespace {

// OpenSockets switches between this name and RootFailedName, and restores this one only when the
// current name is the failure name, so a name set otherwise survives a successful retry.
constexpr const char* RootName = "Ethernet Tarnboxes";
constexpr const char* RootFailedName = "Ethernet Tarnboxes, initialization failed";
constexpr const char* BoxesDefName = "TarnBoxes.def";
// Dummy and predefined boxes show this text until a box identifies itself, and their first name is
// the model name plus this text.
constexpr const char* UnknownMacText = "00:00:00";
constexpr uint32_t PollInterval = 1000;
constexpr uint16_t BoxTimeout = 10;
// An unchanged range of a predefined box is sent again after this long.
constexpr uint64_t RangeRepeatMs = 4000;
// Only this ShowModal result makes ShowSetIpDialog send the new settings.
constexpr int ModalOk = 1;
constexpr uint16_t IdentifyCommand = 1;
// While a burst of datagrams is read, pending messages are handled after this long, so
// that the message loop is never held much longer.
constexpr uint64_t ReadingTurnMs = 4;
// A DHCP time-out list without the box's index selects this item.
constexpr int DefaultDhcpItem = 2;

// The port of a per-port field id whose first port has the id Base.
bool PortField(uint32_t FieldId, uint32_t Base, int& Port)
{
    // Accepts ids from Base to Base + MaxKelPorts - 1; for example FieldId = KF_PortMode + 1 gives
    // Port 1. Testing FieldId < Base first keeps the unsigned subtraction from wrapping.
    if (FieldId < Base || FieldId >= Base + MaxKelPorts)
        return false;
    Port = static_cast<int>(FieldId - Base);
    return true;
}

// In offset mode the universe word holds the channel offset: universe x 512.
void SetPortRecordOffsetMode(TKelPortRecord& R, bool On)
{
    // Matching modes return at once, so a repeated call never multiplies or divides twice.
    // Universe 3 switched on becomes 1536 and back becomes 3; an offset of 1000 switched off
    // becomes 1, since the division truncates.
    if ((R.OffsetMode() != 0) == On)
        return;
    R.SetUniverse(static_cast<uint16_t>(On ? R.Universe() * 512 : R.Universe() / 512));
    R.SetOffsetMode(On ? 1 : 0);
}

template <class T>
T DataAs(const void* Data)
{
    // memcpy lets Data be unaligned and of any stored type, where a cast and dereference would
    // not.
    T Value;
    std::memcpy(&Value, Data, sizeof Value);
    return Value;
}

// The model a datagram of this kind gives a box: 2-port replies by the MAC rule, 8-port
// replies "KEL8", announcements "Uninitialized"; any other kind names the model itself.
uint8_t ModelOfKind(uint8_t Kind, const TKelMac& Mac)
{
    return Kind == 0 ? static_cast<uint8_t>(TwoPortModelOf(Mac)) : Kind;
}

uint64_t MacKey(const TKelMac& Mac)
{
    // Packs the octets big-endian, first octet highest: octets 0x0A, 0x0B give 0x0A0B. Each octet
    // shifts the key eight bits, so keys stay distinct for MACs of up to eight octets.
    uint64_t Key = 0;
    for (uint8_t Octet : Mac)
        Key = Key << 8 | Octet;
    return Key;
}

bool Listening(TNetSocket* Socket)
{
    // OpenCommandSocket and OpenAnnounceSocket treat any state other than connected after Listen
    // as a failure to open.
    return Socket->State() == wsConnected;
}

// The root reads every queued datagram itself: the socket calls it once per readiness
// message.
void ReadOnePerMessage(TNetSocket* Socket)
{
    Socket->SetComponentOptions(Socket->ComponentOptions() + TNetSocketOptions{wsoNoReceiveLoop});
}

} // namespace

// ---- TCustomKelBox ----

TCustomKelBox::TCustomKelBox(uint8_t Kind, const std::string& MacText)
{
    // This constructor sets no MAC or IP and never marks the box detected, so port edits stay
    // local until IdentifyBox or a reply gives it an identity.
    InitBox(Kind, MacText);
}

TCustomKelBox::TCustomKelBox(uint8_t Kind, const TKelMac& Mac, uint32_t Ip, const std::optional<std::string>& Name)
{
    // InitBox names the box after the short MAC text; SetIdentity replaces that name only when
    // Name holds one, and marks the box detected.
    InitBox(Kind, ShortMacText(Mac));
    SetIdentity(Name, Ip, Mac);
}

void TCustomKelBox::InitBox(uint8_t Kind, const std::string& MacText)
{
    // The model comes first because the port count and the model name in the default name both
    // follow it. During base construction only this class's SetPortCount runs, which is why
    // TKelBox's constructors allocate their port entries afterwards.
    SetModel(Kind);
    SetRealDevice(true);
    FClosedImage = false;
    FMacText = MacText;
    SetName(GetModelName() + "-" + MacText);
    SetTimeout(BoxTimeout);
    SetOptions(Options() + TConnectionOptions{CO_TickActivity});
    NetCreated();
}

void TCustomKelBox::SetModel(uint8_t Kind)
{
    FModel = Kind;
    // Only the three known models set the port count; any other kind, such as an uninitialized
    // box, keeps the count it had. The port count table is dereferenced unchecked, so these three
    // kinds need an entry there.
    if (Kind == KM_Kel2_10 || Kind == KM_Kel2_10_100 || Kind == KM_Kel8)
        SetPortCount(*KelModelPortCount(Kind));
}

void TCustomKelBox::SetPortCount(uint8_t N)
{
    FPortCount = N;
}

void TCustomKelBox::SetIdentity(const std::optional<std::string>& Name, uint32_t Ip, const TKelMac& Mac)
{
    // A new MAC makes the root's MAC index stale, because the index rebuilds only when the child
    // count changes; the same MAC leaves it alone.
    if (auto* Root = dynamic_cast<TKelBoxes*>(Owner()); Root && Mac != FMac)
        Root->ForgetIndex();
    FMac = Mac;
    FIp = Ip;
    FMacText = ShortMacText(Mac);
    if (Name)
        SetName(*Name);
    // Once detected, the box is returned untouched by later FindOrCreateBox calls, and its port
    // edits go out as commands instead of being applied locally.
    SetDetected(true);
}

void TCustomKelBox::SetHeardIp(uint32_t Ip)
{
    // An unchanged address notifies nothing, so every reply can call this.
    if (Ip == FIp)
        return;
    FIp = Ip;
    NotifyDataChanged(true, FK_Undefined, 0);
}

void TCustomKelBox::SetPredefined(bool On)
{
    // Predefined boxes sit in the root's separate list searched by FindPredefinedByIp, so a change
    // of this flag needs the index rebuilt.
    if (auto* Root = dynamic_cast<TKelBoxes*>(Owner()); Root && On != FPredefined)
        Root->ForgetIndex();
    FPredefined = On;
    if (On)
        SetOutputBlockCount(FPortCount, 1);
}

void TCustomKelBox::SetRebooting(bool On)
{
    if (On == FRebooting)
        return;
    // Switching on only counts while the box is open: the box is then closed, and the next time it
    // opens SetOpen clears the flag. On a closed box, or when switching off, the flag ends cleared
    // and listeners are notified.
    if (On && Open()) {
        FRebooting = true;
        SetOpen(false);
        return;
    }
    FRebooting = false;
    NotifyDataChanged(true, FK_Undefined, 0);
}

void TCustomKelBox::SetOpen(bool On)
{
    const bool WasOpen = Open();
    inherited::SetOpen(On);
    // Only the closed-to-open edge ends the reboot, so the first datagram handled after a set-IP
    // command ends it; SendSetIp reads queued datagrams before sending for that reason.
    if (!WasOpen && Open())
        SetRebooting(false);
}

std::string TCustomKelBox::GetModelName() const
{
    return KelModelName(FModel);
}

std::string TCustomKelBox::GetMacText() const
{
    return ::MacText(FMac);
}

std::string TCustomKelBox::GetFirmwareText() const
{
    return FirmwareText(FFirmware);
}

std::string TCustomKelBox::GetIpText() const
{
    return IpText(FIp);
}

std::string TCustomKelBox::GetDisplayName()
{
    return GetModelName() + " " + GetStoredName() + " (" + FMacText + " " + GetIpText() + ")";
}

void TCustomKelBox::SendName(const std::string& Name)
{
    // Only sends: the stored name follows when a reply carries the new name.
    SendKelCommand(this, KO_SetName, NamePayload(Name));
}

void TCustomKelBox::Identify()
{
    SendKelCommand(this, KO_Identify, {});
}

void TCustomKelBox::SendLeds(bool On)
{
    // The LED state travels as one byte, 255 for on and 0 for off.
    const uint8_t Value = On ? 255 : 0;
    SendKelCommand(this, KO_SetLeds, {&Value, 1});
}

void TCustomKelBox::SetWebAdminDisabled(bool On)
{
    const uint8_t Value = On ? 1 : 0;
    SendKelCommand(this, KO_DisableWebAdmin, {&Value, 1});
}

void TCustomKelBox::SetIp(const std::string& IpText, const std::string& MaskText, uint8_t DhcpIndex)
{
    auto Ip = IpOfText(IpText);
    auto Mask = IpOfText(MaskText);
    // Both texts must read as addresses; otherwise nothing is sent and the box is not marked
    // rebooting.
    if (!Ip || !Mask)
        return;
    SendKelCommand(this, KO_SetIp, SetIpPayload(*Ip, *Mask, DhcpIndex));
    // The box is marked rebooting right after the command, whatever SendKelCommand returned.
    SetRebooting(true);
}

uint16_t TCustomKelBox::GetParams(TLParamDef& Arr, TParamsOpt&)
{
    AddParam(Arr, 0, FK_Text, KF_Name, "Name", 200, 0, 0, 0, nullptr);
    AddParam(Arr, 1, FK_Special, KF_Mac, "Mac", 120, 0, 0, 0, nullptr);
    AddParam(Arr, 2, FK_Special, KF_Ip, "Ip", 100, 0, 0, 0, nullptr);
    return 3;
}

std::string TCustomKelBox::GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number)
{
    if (FieldKind == FK_Special && FieldId == KF_Ip)
        return GetIpText();
    if (FieldKind == FK_Special && FieldId == KF_Mac)
        return GetMacText();
    return inherited::GetFieldText(FieldKind, FieldId, Index, Number);
}

void TCustomKelBox::StoreNetworkSettings(const TKelStatusReply& R, bool& Differs)
{
    // Each optional field changes the stored value only when present and different; Differs is
    // only set here, never cleared, so the caller collects changes over several such calls.
    if (R.ConfiguredIp && *R.ConfiguredIp != FConfiguredIp) {
        FConfiguredIp = *R.ConfiguredIp;
        Differs = true;
    }
    if (R.NetMask && *R.NetMask != FNetMask) {
        FNetMask = *R.NetMask;
        Differs = true;
    }
    if (R.DhcpIndex && *R.DhcpIndex != FDhcpIndex) {
        FDhcpIndex = *R.DhcpIndex;
        Differs = true;
    }
}

// A new firmware is a change shown: the firmware cell and the port cells it decides.
void TCustomKelBox::SetFirmware(uint32_t Firmware, bool& Differs)
{
    if (Firmware == FFirmware)
        return;
    FFirmware = Firmware;
    Differs = true;
}

// ---- TKelBox ----

TKelBox::TKelBox(uint8_t Kind, const std::string& MacText) : TCustomKelBox(Kind, MacText)
{
    AllocatePorts(PortCount());
}

TKelBox::TKelBox(uint8_t Kind, const TKelMac& Mac, uint32_t Ip, const std::optional<std::string>& Name)
    : TCustomKelBox(Kind, Mac, Ip, Name)
{
    AllocatePorts(PortCount());
}

void TKelBox::AllocatePorts(uint8_t N)
{
    // Replaces every entry, dropping reported, edited and sent state; the next complete reply
    // refills them.
    FPorts.assign(N, TKelPortEntry{});
}

void TKelBox::SetPortCount(uint8_t N)
{
    if (N == PortCount())
        return;
    inherited::SetPortCount(N);
    AllocatePorts(N);
}

TKelPortEntry* TKelBox::Entry(int Port)
{
    // The only bounds check for port access: a negative or too large port gives null, and each
    // getter then answers 0 or empty.
    return Port >= 0 && Port < static_cast<int>(FPorts.size()) ? &FPorts[static_cast<size_t>(Port)] : nullptr;
}

const TKelPortEntry* TKelBox::Entry(int Port) const
{
    return Port >= 0 && Port < static_cast<int>(FPorts.size()) ? &FPorts[static_cast<size_t>(Port)] : nullptr;
}

const TKelPortEntry* TKelBox::PortEntry(int Port) const
{
    return Entry(Port);
}

uint8_t TKelBox::GetPortProtocol(int Port) const
{
    const TKelPortEntry* E = Entry(Port);
    if (!E)
        return 0;
    // Older firmware doesn't report the input protocol, so a DMX input port on it is shown as
    // using the pool protocol whatever its protocol byte says.
    if (Firmware() < FirmwareReportsInputProtocol && E->Reported.Mode() == KPM_DmxIn)
        return KPP_TarnNetPool;
    return E->Reported.Protocol();
}

uint8_t TKelBox::GetPortMode(int Port) const
{
    const TKelPortEntry* E = Entry(Port);
    return E ? E->Reported.Mode() : 0;
}

uint8_t TKelBox::GetPortSubnet(int Port) const
{
    const TKelPortEntry* E = Entry(Port);
    return E ? E->Reported.Subnet() : 0;
}

uint16_t TKelBox::GetPortUniverse(int Port) const
{
    const TKelPortEntry* E = Entry(Port);
    return E ? E->Reported.Universe() : 0;
}

uint8_t TKelBox::GetPortTermination(int Port) const
{
    const TKelPortEntry* E = Entry(Port);
    return E ? E->Reported.Termination() : 0;
}

uint8_t TKelBox::GetPortTimeout(int Port) const
{
    const TKelPortEntry* E = Entry(Port);
    return E ? E->Reported.Timeout() : 0;
}

uint16_t TKelBox::GetPortSize(int Port) const
{
    const TKelPortEntry* E = Entry(Port);
    return E ? E->Reported.Size() : 0;
}

uint8_t TKelBox::GetPortOffsetMode(int Port) const
{
    const TKelPortEntry* E = Entry(Port);
    return E ? E->Reported.OffsetMode() : 0;
}

bool TKelBox::GetPortUnicast(int Port, std::string& IpText) const
{
    const TKelPortEntry* E = Entry(Port);
    if (!E) {
        IpText.clear();
        return false;
    }
    // The address text is filled even when unicast is off; only the return value tells whether it
    // is used.
    IpText = ::IpText(E->Reported.UnicastIp());
    return E->Reported.Unicast() != 0;
}

uint8_t TKelBox::EditedProtocol(int Port) const
{
    const TKelPortEntry* E = Entry(Port);
    // Edit checks go by the protocol being set, which may differ from the reported one until the
    // box answers.
    return E ? E->Edited.Protocol() : 0;
}

void TKelBox::Refuse()
{
    // A refused edit changes no record but still fires OnChange.
    SetChanged(true);
}

void TKelBox::SetPortMode(int Port, uint8_t Mode)
{
    TKelPortEntry* E = Entry(Port);
    if (!E || Mode == E->Edited.Mode())
        return;
    // Leaving DMX output turns offset mode off first, so the universe word is divided back out of
    // its offset form before the mode changes.
    if (Mode != KPM_DmxOut)
        SetPortRecordOffsetMode(E->Edited, false);
    E->Edited.SetMode(Mode);
    ApplyPortEdits();
}

void TKelBox::SetPortProtocol(int Port, uint8_t Protocol)
{
    TKelPortEntry* E = Entry(Port);
    if (!E)
        return;
    if (!IsSelectableProtocol(Protocol)) {
        Refuse();
        return;
    }
    // The universe is clamped to the new protocol's maximum before the switch: with a maximum of
    // 15, universe 40 becomes 15.
    const uint16_t Max = GetUniverseMax(Port, Protocol);
    if (Max < E->Edited.Universe())
        E->Edited.SetUniverse(Max);
    E->Edited.SetProtocol(Protocol);
    ApplyPortEdits();
}

void TKelBox::SetPortSubnet(int Port, uint8_t Value)
{
    TKelPortEntry* E = Entry(Port);
    if (!E)
        return;
    if (Value > GetSubnetMax(Port, EditedProtocol(Port))) {
        Refuse();
        return;
    }
    E->Edited.SetSubnet(Value);
    ApplyPortEdits();
}

void TKelBox::SetPortUniverse(int Port, uint16_t Value)
{
    TKelPortEntry* E = Entry(Port);
    if (!E)
        return;
    if (Value > GetUniverseMax(Port, EditedProtocol(Port))) {
        Refuse();
        return;
    }
    E->Edited.SetUniverse(Value);
    ApplyPortEdits();
}

void TKelBox::SetPortSize(int Port, uint16_t Value)
{
    TKelPortEntry* E = Entry(Port);
    // Sizes above MaxPortSize are dropped without the OnChange that Refuse fires.
    if (!E || Value > MaxPortSize)
        return;
    E->Edited.SetSize(Value);
    ApplyPortEdits();
}

void TKelBox::SetPortOffsetMode(int Port, bool On)
{
    TKelPortEntry* E = Entry(Port);
    if (!E)
        return;
    const bool WasOn = E->Edited.OffsetMode() != 0;
    // Only switching on is limited, since it multiplies the universe by 512; switching off, or
    // asking for the current state, always goes through and applies the edits.
    if (On && !WasOn && E->Edited.Universe() > MaxOffsetModeUniverse) {
        Refuse();
        return;
    }
    SetPortRecordOffsetMode(E->Edited, On);
    ApplyPortEdits();
}

void TKelBox::SetPortTermination(int Port, uint8_t Value)
{
    TKelPortEntry* E = Entry(Port);
    if (!E)
        return;
    E->Edited.SetTermination(Value);
    ApplyPortEdits();
}

void TKelBox::SetPortTimeout(int Port, uint8_t Value)
{
    TKelPortEntry* E = Entry(Port);
    if (!E)
        return;
    E->Edited.SetTimeout(Value);
    ApplyPortEdits();
}

void TKelBox::SetPortUnicast(int Port, uint8_t Flag, const std::string& IpText)
{
    TKelPortEntry* E = Entry(Port);
    if (!E)
        return;
    // Multicast needs no address: without a readable one the port keeps its own.
    auto Ip = IpOfText(IpText);
    if (!Ip && Flag == 0)
        Ip = E->Edited.UnicastIp();
    if (!Ip) {
        Refuse();
        return;
    }
    // An identical flag and address send nothing.
    if (Flag == E->Edited.Unicast() && *Ip == E->Edited.UnicastIp())
        return;
    E->Edited.SetUnicast(Flag);
    E->Edited.SetUnicastIp(*Ip);
    ApplyPortEdits();
}

uint16_t TKelBox::GetSubnetMax(int, int Protocol) const
{
    return KelSubnetMax(Protocol);
}

uint16_t TKelBox::GetUniverseMax(int Port, int Protocol) const
{
    const TKelPortEntry* E = Entry(Port);
    // The maximum depends on the edited record's offset mode, in which the universe word holds a
    // channel offset.
    return KelUniverseMax(Protocol, E && E->Edited.OffsetMode() != 0);
}

bool TKelBox::IsSelectableProtocol(int Protocol)
{
    return IsSelectableKelProtocol(Protocol);
}

std::string TKelBox::GetProtocolName(bool ForOutput, int Protocol) const
{
    return KelProtocolName(ForOutput, Protocol);
}

std::string TKelBox::GetSubnetCaption(int Port, uint8_t& ZeroAsOne) const
{
    return KelSubnetCaption(GetPortProtocol(Port), GetPortMode(Port), ZeroAsOne);
}

std::string TKelBox::GetUniverseCaption(int Port, uint8_t& ZeroAsOne) const
{
    const uint8_t Protocol = GetPortProtocol(Port);
    // Only an AVAB IPX output port in offset mode is captioned Offset; Art-Net universes count
    // from zero, all others from one.
    if (Protocol == KPP_AvabIpx && GetPortMode(Port) == KPM_DmxOut && GetPortOffsetMode(Port)) {
        ZeroAsOne = 1;
        return "Offset";
    }
    ZeroAsOne = Protocol == KPP_ArtNet ? 0 : 1;
    return "Universe";
}

void TKelBox::ApplyPortEdits()
{
    // A detected box gets its edits as a command and keeps them pending until it replies; an
    // undetected one takes them as reported at once. FChanged is set either way, so the next reply
    // fires OnChange even if it differs in nothing.
    if (IsDetected()) {
        SendPortConfig();
    } else {
        for (TKelPortEntry& E : FPorts)
            E.Reported = E.Edited;
        NotifyDataChanged(true, FK_Undefined, 0);
    }
    FChanged = true;
}

bool TKelBox::PortEditsPending() const
{
    return std::any_of(FPorts.begin(), FPorts.end(), [](const TKelPortEntry& E) { return E.Edited != E.Reported; });
}

bool TKelBox::PortEditsUnsent() const
{
    return std::any_of(FPorts.begin(), FPorts.end(), [](const TKelPortEntry& E) {
        // Also true when an edit equals the report while a command with other values is
        // unanswered: a universe sent as 5 and then set back to the reported 4 must go out again
        // to undo the 5.
        return E.Edited != E.Reported || (E.Unanswered && E.Edited != *E.Unanswered);
    });
}

void TKelBox::SendPortConfig()
{
    // Nothing goes out before a complete reply since the box opened, for dummy boxes, or when
    // every edit is already reported or sent.
    if (!FConfigReceived || FDummy || !PortEditsUnsent())
        return;
    uint16_t Opcode;
    switch (Model()) {
    case KM_Kel2_10:
    case KM_Kel2_10_100: Opcode = KO_SetPorts; break;
    case KM_Kel8: Opcode = KO_SetPorts8; break;
    // Uninitialized and unknown models have no port command.
    default: return;
    }
    std::vector<TKelPortRecord> Records;
    // One command carries every port's edited record, unchanged ports included.
    for (const TKelPortEntry& E : FPorts)
        Records.push_back(E.Edited);
    // A failed send leaves Unanswered as it was, so the next call sends the same records again.
    if (SendKelCommand(this, Opcode, PortsPayload(Records)) <= 0)
        return;
    for (TKelPortEntry& E : FPorts)
        E.Unanswered = E.Edited;
}

void TKelBox::SetChanged(bool On)
{
    FChanged = On;
    // Only setting fires OnChange; clearing, as TakeReply does after its own OnChange, fires
    // nothing.
    if (On)
        Fire(OnChange, this);
}

void TKelBox::SetSaveChangesFlag(uint8_t Value)
{
    if (Value == FSaveChangesPending)
        return;
    FSaveChangesPending = Value;
    NotifyDataChanged(true, FK_Undefined, 0);
}

void TKelBox::SetLeds(uint8_t On)
{
    // Sends only on a change, unlike the LED cell, which calls SendLeds on every write.
    if (On == FLeds)
        return;
    FLeds = On;
    SendLeds(On != 0);
}

std::string TKelBox::GetStatusText() const
{
    // Rebooting outranks a pending save, which outranks the open state.
    if (Rebooting())
        return "Rebooting";
    if (FSaveChangesPending)
        return "Save Changes";
    return Open() ? "Alive" : "Not Alive";
}

void TKelBox::ShowSetIpDialog()
{
    std::unique_ptr<TSetIpDialogLink> Dialog = BoxScreenService().NewSetIpDialog();
    if (!Dialog)
        return;
    Dialog->SetIpText(IpText(ConfiguredIp()));
    Dialog->SetMaskText(IpText(NetMask()));
    Dialog->SetDhcpChecked(DhcpIndex() != 0);
    // A stored DHCP index outside the dialog's list selects item 2: with four items, index 7 shows
    // item 2. DHCP counts as checked for any index but 0, and a negative index from the dialog is
    // sent as 0.
    Dialog->SetDhcpTimeoutIndex(DhcpIndex() < Dialog->DhcpTimeoutCount() ? DhcpIndex() : DefaultDhcpItem);
    if (Dialog->ShowModal() == ModalOk)
        SendSetIp(Dialog->IpText(), Dialog->MaskText(), static_cast<uint8_t>(std::max(0, Dialog->DhcpTimeoutIndex())));
}

void TKelBox::ResendSetIp()
{
    // Sends the stored configured address, mask and DHCP index again, which the Status cell does
    // while the box reports unsaved changes.
    SendSetIp(IpText(ConfiguredIp()), IpText(NetMask()), DhcpIndex());
}

void TKelBox::SendSetIp(const std::string& IpText, const std::string& MaskText, uint8_t DhcpIndex)
{
    // Replies the box sent before the command may still wait unread (closing the dialog can
    // hold the message loop for seconds); read after it, they would end the reboot at once.
    if (auto* Root = dynamic_cast<TKelBoxes*>(Owner()))
        Root->TakeQueuedDatagrams();
    SetIp(IpText, MaskText, DhcpIndex);
}

bool TKelBox::SupportsCompressedPool() const
{
    return Firmware() >= FirmwareCompressedPool;
}

bool TKelBox::SupportsUnicast() const
{
    return Firmware() > FirmwareUnicastAbove;
}

void TKelBox::ResendDmxRanges()
{
    // Only predefined boxes resend ranges; set through SetBoxRanges, they are one-based, port 0
    // using Min1..Max1 and port 1 Min2..Max2.
    if (!Predefined())
        return;
    const struct {
        int Port;
        uint16_t Min;
        uint16_t Max;
    } Ranges[] = {{0, FMin1, FMax1}, {1, FMin2, FMax2}};
    TDmxArea* Area = GetOutputArea();
    for (const auto& R : Ranges) {
        // A range that was never set (or is reversed) names no channels.
        if (R.Min < 1 || R.Max > DmxBlockSize || R.Min > R.Max)
            continue;
        TKelPortEntry* E = Entry(R.Port);
        TDmxBlock* Block = Area ? Area->GetBlock(R.Port) : nullptr;
        if (!E || !Block || GetBlockDirection(R.Port) != 1 || GetPortProtocol(R.Port) != KPP_TarnNetPool)
            continue;
        // Turns the one-based range into offset and length: Min 10, Max 20 give Start 9, Count 11.
        const uint16_t Start = R.Min - 1;
        const uint16_t Count = R.Max - R.Min + 1;
        auto Levels = Block->Levels();
        // A block shorter than the range counts as changed, and SendRange then drops it.
        const bool Same = Levels.size() >= size_t(Start) + Count &&
                          std::equal(Levels.begin() + Start, Levels.begin() + Start + Count, E->LastSent.begin() + Start);
        // Unchanged levels go out again once RangeRepeatMs has passed since the last send.
        if (!Same || Clock().MonotonicMs() - E->SendTime > RangeRepeatMs)
            SendRange(R.Port, Start, Count);
    }
}

void TKelBox::SendRange(int Port, uint16_t Start, uint16_t Count)
{
    TKelPortEntry* E = Entry(Port);
    TDmxArea* Area = GetOutputArea();
    TDmxBlock* Block = Area ? Area->GetBlock(Port) : nullptr;
    if (!E || !Block)
        return;
    // A count of a whole block or more sends the whole block from channel 0.
    if (Count >= DmxBlockSize) {
        Start = 0;
        Count = DmxBlockSize;
    }
    auto Levels = Block->Levels();
    if (Levels.size() < size_t(Start) + Count)
        return;
    auto Sent = Levels.subspan(Start, Count);
    // LastSent keeps the levels as sent, for ResendDmxRanges to compare against.
    std::copy(Sent.begin(), Sent.end(), E->LastSent.begin() + Start);
    auto* Root = dynamic_cast<TKelBoxes*>(Owner());
    // The pool link gets the port's reported subnet and universe; without a link nothing is sent,
    // yet SendTime still moves on.
    if (Root && Root->PoolLink)
        Root->PoolLink(GetPortSubnet(Port), GetPortUniverse(Port), Start, this, Sent);
    E->SendTime = Clock().MonotonicMs();
}

bool TKelBox::TakeReply(const TKelStatusReply& R)
{
    bool Differs = false;
    if (R.Complete()) {
        // The reply's opcode tells an 8-port box; a 2-port box's model follows from its MAC.
        const uint8_t ReplyModel = R.Opcode == KO_Status8 ? KM_Kel8 : TwoPortModelOf(R.Mac);
        if (ReplyModel != Model()) {
            SetModel(ReplyModel);
            Differs = true;
        }
        // Only ports both sides have are copied. Both records take the reply, so an edit not yet
        // confirmed is dropped, and the unanswered record is cleared.
        for (size_t P = 0; P < FPorts.size() && P < R.Ports.size(); ++P) {
            if (FPorts[P].Reported != R.Ports[P])
                Differs = true;
            FPorts[P].Reported = R.Ports[P];
            FPorts[P].Edited = R.Ports[P];
            FPorts[P].Unanswered.reset();
        }
    }
    if (R.Firmware)
        SetFirmware(*R.Firmware, Differs);
    StoreNetworkSettings(R, Differs);
    if (R.Leds && *R.Leds != FLeds) {
        FLeds = *R.Leds;
        Differs = true;
    }
    if (R.WebAdminDisabled && *R.WebAdminDisabled != FWebAdminDisabled) {
        FWebAdminDisabled = *R.WebAdminDisabled;
        Differs = true;
    }
    if (R.SaveChangesPending)
        SetSaveChangesFlag(*R.SaveChangesPending);
    if (R.DebugValue)
        FDebugValue = *R.DebugValue;
    if (R.Name && *R.Name != GetStoredName()) {
        SetName(*R.Name);
        Differs = true;
    }
    // OnChange fires once for a differing reply or for local edits made since the last one;
    // SetChanged(false) then clears the flag without firing again.
    if (Differs || FChanged) {
        Fire(OnChange, this);
        SetChanged(false);
        // Pending messages are handled by the root's reading between datagrams, not here:
        // one reply's handling never runs inside another's.
        NotifyDataChanged(false, FK_Undefined, 0);
    }
    // From here on SendPortConfig may send; TKelBox::SetOpen clears the flag again when the box
    // closes.
    if (R.Complete())
        FConfigReceived = true;
    return Differs;
}

std::string TKelBox::GetNetName()
{
    // Written as the value for each predefined box in the definitions file.
    return GetModelName() + "-" + MacText();
}

void TKelBox::SetOpen(bool On)
{
    const bool WasOpen = Open();
    inherited::SetOpen(On);
    // A box that closes must send a complete reply again before port edits go out.
    if (WasOpen && !Open())
        FConfigReceived = false;
}

void TKelBox::BuildPopupMenu(TObject* Browser, uint8_t Mode, TMenuEntry* Items, TSFieldKind FieldKind,
                             uint32_t FieldId, TTarnObject* Target, int32_t Depth, const TMenuContext& Context,
                             intptr_t X)
{
    inherited::BuildPopupMenu(Browser, Mode, Items, FieldKind, FieldId, Target, Depth, Context, X);
    if (Mode != 1 || !Items)
        return;
    AddMenuItem(Browser, dynamic_cast<TComponent*>(Browser), IdentifyCommand, "Identify", Items, 0,
                [this](TObject* Sender) {
                    auto* Item = dynamic_cast<TTarnMenuItem*>(Sender);
                    // The item clears the Identify command field instead of calling Identify;
                    // SetFieldValue answers that command field with Identify().
                    if (Item && Item->Command == IdentifyCommand)
                        ClearField(true, FK_Command, KF_Identify);
                });
}

TComponent* TKelBox::CreateSetupFrame(TComponent* AOwner)
{
    return BoxScreenService().NewKelFrame(AOwner, this);
}

void TKelBox::AttachBrowser(TObject* Browser)
{
    inherited::AttachBrowser(Browser);
    if (Imagedata)
        BoxScreenService().AttachBrowserImages(Browser, Imagedata->TarnNetImages, Imagedata->StateImages);
}

uint16_t TKelBox::GetParams(TLParamDef& Arr, TParamsOpt&)
{
    uint16_t Index = 0;
    // Fixed columns take indices 0 to 4. AppendParam leaves Index at the column it added, which is
    // why port columns set Arr[Index] right after it and the count returned is Index + 1.
    AddParam(Arr, Index, FK_Text, KF_Name, "Name", 200, LP_Editable, 0, 0, nullptr);
    AppendParam(Arr, Index, FK_Special, KF_Mac, "MAC", 120, 0, 0, 0, nullptr);
    AppendParam(Arr, Index, FK_Special, KF_Ip, "IP", 100, LP_ActivateCell, 0, 0, nullptr);
    AppendParam(Arr, Index, FK_Special, KF_Firmware, "Firmware", 60, 0, 0, 0, nullptr);
    AppendParam(Arr, Index, FK_Special, KF_Status, "Status", 100, LP_ActivateCell, 0, 0, nullptr);
    // Each port's columns depend on its reported mode and protocol, so a reply can change the
    // column set.
    for (int Port = 0; Port < PortCount(); ++Port)
        AppendPortColumns(Arr, Index, Port);
    return static_cast<uint16_t>(Index + 1);
}

void TKelBox::AppendPortColumns(TLParamDef& Arr, uint16_t& Index, int Port)
{
    const std::string N = IntToStr(Port + 1) + ":";
    const uint8_t Mode = GetPortMode(Port);
    const uint8_t Protocol = GetPortProtocol(Port);
    const uint32_t P = static_cast<uint32_t>(Port);
    // Only ports that carry DMX have settings to edit.
    const int32_t E = ModeShowsSettings(Mode) ? LP_Editable : 0;

    // Mode stays editable even when the port's other settings are not.
    AppendParam(Arr, Index, FK_ByteKind, KF_PortMode + P, N + "Mode", 80, LP_Editable, 0, 0, nullptr);
    AppendParam(Arr, Index, FK_ByteKind, KF_PortProtocol + P, N + "Protocol", 100, E | LP_ProtocolCell, 0, 0, nullptr);
    AppendParam(Arr, Index, FK_Byte, KF_PortTimeout + P, N + "Timeout", 60, E, 0, 0, nullptr);
    uint8_t ZeroAsOne = 0;
    const std::string Subnet = GetSubnetCaption(Port, ZeroAsOne);
    // The subnet column appears only when the protocol and mode give it a caption.
    if (!Subnet.empty()) {
        AppendParam(Arr, Index, FK_Word, KF_PortSubnet + P, N + Subnet, 50, E, 0, 0, nullptr);
        Arr[Index].ZeroAsOne = ZeroAsOne;
    }
    const bool OffsetColumn = Protocol == KPP_AvabIpx && Mode == KPM_DmxOut;
    if (OffsetColumn) {
        AppendParam(Arr, Index, FK_Bool, KF_PortOffsetMode + P, N + "O", 30, E | LP_CheckImage, 0, 0, nullptr);
        Arr[Index].Title = "Offset Mode";
    }
    const std::string Universe = GetUniverseCaption(Port, ZeroAsOne);
    // In offset mode the port shows its offset and size instead of the universe cell.
    if (OffsetColumn && GetPortOffsetMode(Port)) {
        AppendParam(Arr, Index, FK_Word, KF_PortUniverse + P, N + Universe, 50, E, 0, 0, nullptr);
        Arr[Index].ZeroAsOne = ZeroAsOne;
        AppendParam(Arr, Index, FK_Word, KF_PortSize + P, N + "Size", 50, E, 0, 0, nullptr);
        return;
    }
    AppendParam(Arr, Index, FK_Word, KF_PortUniverse + P, N + Universe, 50, E | LP_UniverseCell, 0, 0, nullptr);
    Arr[Index].ZeroAsOne = ZeroAsOne;
    // ZeroAsOne comes from the universe caption: 1 means one based.
    Arr[Index].Title = ZeroAsOne ? "One based Universe" : "Zero based Universe";
}

std::string TKelBox::GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number)
{
    int Port;
    switch (FieldKind) {
    case FK_Word:
        // Subnet and universe cells show no text for modes without DMX settings, though
        // GetFieldValue still gives their numbers.
        if (PortField(FieldId, KF_PortSubnet, Port))
            return ModeShowsSettings(GetPortMode(Port)) ? IntToStr(GetPortSubnet(Port)) : "";
        if (PortField(FieldId, KF_PortUniverse, Port))
            return ModeShowsSettings(GetPortMode(Port)) ? IntToStr(GetPortUniverse(Port)) : "";
        break;
    case FK_ByteKind:
        if (PortField(FieldId, KF_PortMode, Port))
            return GetKelPortModeName(GetPortMode(Port) & 127);
        if (PortField(FieldId, KF_PortProtocol, Port)) {
            const uint8_t Mode = GetPortMode(Port);
            return ModeShowsSettings(Mode) ? GetProtocolName(Mode == KPM_DmxOut, GetPortProtocol(Port) & 127) : "";
        }
        break;
    case FK_Special:
        switch (FieldId) {
        case KF_Firmware: return GetFirmwareText();
        case KF_Ip: return GetIpText();
        case KF_Status: return GetStatusText();
        case KF_Mac: return GetMacText();
        default: break;
        }
        break;
    default: break;
    }
    return inherited::GetFieldText(FieldKind, FieldId, Index, Number);
}

int32_t TKelBox::GetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number)
{
    int Port;
    switch (FieldKind) {
    case FK_Byte:
        if (PortField(FieldId, KF_PortTimeout, Port))
            return GetPortTimeout(Port);
        break;
    // Timeout is answered for both byte and boolean cells.
    case FK_Bool:
        // The LED cell reads the state the box reported, so that a toggle writes its opposite.
        if (FieldId == KF_Leds)
            return FLeds != 0;
        if (FieldId == KF_SaveChanges)
            return FSaveChangesPending;
        if (PortField(FieldId, KF_PortOffsetMode, Port))
            return GetPortOffsetMode(Port) & 127;
        if (PortField(FieldId, KF_PortTimeout, Port))
            return GetPortTimeout(Port);
        break;
    case FK_Word:
        if (PortField(FieldId, KF_PortSubnet, Port))
            return GetPortSubnet(Port);
        if (PortField(FieldId, KF_PortUniverse, Port))
            return GetPortUniverse(Port);
        if (PortField(FieldId, KF_PortSize, Port))
            return GetPortSize(Port);
        break;
    case FK_ByteKind:
        if (PortField(FieldId, KF_PortMode, Port))
            return GetPortMode(Port) & 127;
        if (PortField(FieldId, KF_PortProtocol, Port))
            return GetPortProtocol(Port) & 127;
        break;
    default: break;
    }
    return inherited::GetFieldValue(FieldKind, FieldId, Index, Number);
}

void TKelBox::SetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, const void* Data, bool Notify)
{
    int Port;
    switch (PlainKind(FieldKind)) {
    case FK_Text:
        if (FieldId == KF_Name) {
            // The stored name changes only when the box reports it.
            SendName(*static_cast<const std::string*>(Data));
            return;
        }
        if (FieldId == KF_NoText)
            return;
        break;
    case FK_Command:
        if (FieldId == KF_Identify)
            Identify();
        return;
    case FK_Byte:
        if (PortField(FieldId, KF_PortTimeout, Port)) {
            SetPortTimeout(Port, DataAs<uint8_t>(Data));
            return;
        }
        break;
    case FK_Bool:
        if (FieldId == KF_Leds) {
            SendLeds(DataAs<uint8_t>(Data) != 0);
            return;
        }
        if (PortField(FieldId, KF_PortOffsetMode, Port)) {
            SetPortOffsetMode(Port, DataAs<uint8_t>(Data) != 0);
            return;
        }
        if (PortField(FieldId, KF_PortTimeout, Port)) {
            SetPortTimeout(Port, DataAs<uint8_t>(Data));
            return;
        }
        break;
    case FK_Word:
        if (PortField(FieldId, KF_PortSubnet, Port))
            SetPortSubnet(Port, static_cast<uint8_t>(DataAs<uint16_t>(Data) & 0xFF));
        else if (PortField(FieldId, KF_PortUniverse, Port))
            SetPortUniverse(Port, DataAs<uint16_t>(Data));
        else if (PortField(FieldId, KF_PortSize, Port))
            SetPortSize(Port, DataAs<uint16_t>(Data));
        // Word and byte-kind writes return even when no port field matches, so those kinds, like
        // commands, never reach the base class.
        return;
    case FK_ByteKind:
        if (PortField(FieldId, KF_PortMode, Port))
            SetPortMode(Port, DataAs<uint8_t>(Data));
        else if (PortField(FieldId, KF_PortProtocol, Port))
            SetPortProtocol(Port, DataAs<uint8_t>(Data));
        return;
    default: break;
    }
    inherited::SetFieldValue(FieldKind, FieldId, Data, Notify);
}

bool TKelBox::CanSetField(bool IsIncrement, TSFieldKind& FieldKind, void* Data, uint32_t& FieldId)
{
    int Port;
    // An increment's Data is the step, not the new value, so the limits are not its check.
    if (!IsIncrement && FieldKind == FK_Word) {
        // The limits follow the protocol the port is being set to, not the one reported.
        const uint16_t Value = DataAs<uint16_t>(Data);
        if (PortField(FieldId, KF_PortSubnet, Port))
            return Value <= GetSubnetMax(Port, EditedProtocol(Port));
        if (PortField(FieldId, KF_PortUniverse, Port))
            return Value <= GetUniverseMax(Port, EditedProtocol(Port));
        if (PortField(FieldId, KF_PortSize, Port))
            return Value <= MaxPortSize;
    }
    if (FieldKind == FK_Special && FieldId == KF_Ip) {
        // The IP cell opens the set-IP dialog instead of taking an edit; false keeps the cell from
        // being written.
        ShowSetIpDialog();
        return false;
    }
    if (FieldKind == FK_Special && FieldId == KF_Status) {
        // A click on Status resends the stored IP settings only while the box reports unsaved
        // changes.
        if (FSaveChangesPending)
            ResendSetIp();
        return false;
    }
    return inherited::CanSetField(IsIncrement, FieldKind, Data, FieldId);
}

std::unique_ptr<TStringList, TObjectDeleter> TKelBox::GetFieldStrings(TSFieldKind FieldKind, uint32_t FieldId)
{
    int Port;
    if (FieldKind == FK_ByteKind && PortField(FieldId, KF_PortMode, Port)) {
        std::unique_ptr<TStringList, TObjectDeleter> List(New<TStringList>());
        // Mode numbers are tried from 0 until the first empty name; each offered name carries its
        // number as its object, and names IsOfferedName rejects are left out without ending the
        // list.
        for (int Mode = 0;; ++Mode) {
            std::string Name = GetKelPortModeName(static_cast<uint8_t>(Mode));
            if (Name.empty())
                break;
            if (IsOfferedName(Name))
                List->AddObject(Name, ValueAsObject(Mode));
        }
        return List;
    }
    if (FieldKind == FK_ByteKind && PortField(FieldId, KF_PortProtocol, Port)) {
        const bool ForOutput = GetPortMode(Port) == KPM_DmxOut;
        std::unique_ptr<TStringList, TObjectDeleter> List(New<TStringList>());
        for (int Protocol = 0;; ++Protocol) {
            std::string Name = GetProtocolName(ForOutput, Protocol);
            if (Name.empty())
                break;
            if (IsOfferedName(Name))
                List->AddObject(Name, ValueAsObject(Protocol));
        }
        return List;
    }
    return inherited::GetFieldStrings(FieldKind, FieldId);
}

// ---- TKelBoxes ----

TKelBoxes::TKelBoxes()
{
    SetName(RootName);
    EnsureSubObjects();
}

TKelBoxes::~TKelBoxes()
{
    // The timer is freed before the sockets, and DestroyHook fires last.
    FreeAndNil(FPollTimer);
    FreeAndNil(FCmdSocket);
    FreeAndNil(FAnnounceSocket);
    Fire(DestroyHook, this);
}

TCustomKelBox* TKelBoxes::Child(int32_t Index) const
{
    return dynamic_cast<TCustomKelBox*>(GetSubObject(Index));
}

void TKelBoxes::AddDummyBoxes()
{
    // A dummy KEL2-10 and a dummy KEL8 with the unknown MAC; FDummy keeps them from sending port
    // commands, and a dummy the list refuses is freed.
    for (uint8_t Kind : {KM_Kel2_10, KM_Kel8}) {
        auto* Box = New<TKelBox>(Kind, UnknownMacText);
        Box->FDummy = true;
        if (!AddSubObject(Box, false))
            FreeObject(Box);
    }
}

void TKelBoxes::OpenSockets(std::unique_ptr<TNetSocket, TObjectDeleter> Socket)
{
    // A retry after a failure starts afresh: only this attempt's sockets decide.
    FInitFailed = false;
    try {
        OpenCommandSocket(std::move(Socket));
        // Without the command socket no box can be heard, polled or configured: announced
        // boxes would be listed for nothing and the poll would go to a dead socket.
        if (FInitFailed) {
            FreeAndNil(FAnnounceSocket);
            FreeAndNil(FPollTimer);
            SetName(RootFailedName);
            return;
        }
        OpenAnnounceSocket();
        FreeAndNil(FPollTimer);
        FPollTimer = New<TTimer>(nullptr);
        FPollTimer->SetInterval(PollInterval);
        FPollTimer->OnTimer = [this](TObject* Sender) { PollTimer(Sender); };
        FPollTimer->SetEnabled(true);
        // Here only the announcement socket can have failed; the poll timer runs regardless.
        if (FInitFailed)
            SetName(RootFailedName);
        else if (GetStoredName() == RootFailedName)
            SetName(RootName);
    } catch (...) {
        // Any exception while opening marks the root failed; sockets and timer made so far are
        // kept.
        FInitFailed = true;
        SetName(RootFailedName);
    }
}

void TKelBoxes::OpenCommandSocket(std::unique_ptr<TNetSocket, TObjectDeleter> Socket)
{
    FreeAndNil(FCmdSocket);
    FCmdSocket = Socket ? Socket.release() : New<TNetSocket>(nullptr);
    // A socket that already listens keeps its handlers and settings; only the read option below is
    // applied to it.
    if (!Listening(FCmdSocket)) {
        FCmdSocket->OnDataAvailable = [this](TObject* Sender, uint16_t) { ReplyReceived(Sender); };
        FCmdSocket->OnError = [this](TObject* Sender) { SocketError(Sender); };
        FCmdSocket->SetLocalPort(IntToStr(KelCommandPort));
        FCmdSocket->SetPort(FCmdSocket->LocalPort());
        FCmdSocket->SetProto("udp");
        FCmdSocket->SetMultiCastIpTTL(128);
        FCmdSocket->SetAddr("0.0.0.0");
        FCmdSocket->SetReuseAddr(true);
        FCmdSocket->SetReceiveBufferSize(KelSocketReceiveBuffer);
        FCmdSocket->SetMultiCast(true);
        FCmdSocket->SetMultiCastAddrStr(KelCommandGroupText);
        FCmdSocket->Listen();
    }
    ReadOnePerMessage(FCmdSocket);
    // Listen reports bind, membership and selection failures only through the state.
    if (!Listening(FCmdSocket))
        FInitFailed = true;
}

void TKelBoxes::OpenAnnounceSocket()
{
    FreeAndNil(FAnnounceSocket);
    FAnnounceSocket = New<TNetSocket>(nullptr);
    FAnnounceSocket->SetProto("udp");
    FAnnounceSocket->SetMultiCast(true);
    FAnnounceSocket->SetMultiCastAddrStr(KelAnnounceGroupText);
    FAnnounceSocket->SetUseLocalHost(false);
    FAnnounceSocket->SetLocalPort(IntToStr(KelAnnouncePort));
    FAnnounceSocket->SetPort(FAnnounceSocket->LocalPort());
    FAnnounceSocket->SetMultiCastIpTTL(128);
    FAnnounceSocket->SetAddr("0.0.0.0");
    FAnnounceSocket->SetReuseAddr(true);
    FAnnounceSocket->SetReceiveBufferSize(KelSocketReceiveBuffer);
    FAnnounceSocket->OnError = [this](TObject* Sender) { SocketError(Sender); };
    FAnnounceSocket->OnDataAvailable = [this](TObject* Sender, uint16_t) { AnnounceReceived(Sender); };
    ReadOnePerMessage(FAnnounceSocket);
    FAnnounceSocket->Listen();
    if (!Listening(FAnnounceSocket))
        FInitFailed = true;
}

void TKelBoxes::IndexBox(TCustomKelBox* Box)
{
    // Boxes are keyed by MAC; predefined ones also join the list searched by IP.
    FMacIndex.emplace(MacKey(Box->Mac()), Box);
    if (Box->Predefined())
        FPredefinedBoxes.push_back(Box);
}

void TKelBoxes::IndexChildren()
{
    // The index is kept while the stored count equals the child count; changes that keep the
    // count, such as a new MAC or predefined flag, call ForgetIndex to force a rebuild.
    if (FIndexedCount == GetSubCount())
        return;
    FMacIndex.clear();
    FPredefinedBoxes.clear();
    for (int32_t I = 0; I < GetSubCount(); ++I)
        if (TCustomKelBox* C = Child(I))
            IndexBox(C);
    FIndexedCount = GetSubCount();
}

TCustomKelBox* TKelBoxes::FindByMac(const TKelMac& Mac)
{
    IndexChildren();
    const auto Found = FMacIndex.find(MacKey(Mac));
    return Found == FMacIndex.end() ? nullptr : Found->second;
}

TCustomKelBox* TKelBoxes::FindPredefinedByIp(uint32_t Ip)
{
    IndexChildren();
    for (TCustomKelBox* Box : FPredefinedBoxes)
        if (Box->Ip() == Ip)
            return Box;
    return nullptr;
}

// A box appended to the list joins the index; any other change has it built again.
void TKelBoxes::SubObjectAdded(TTarnObject* Child)
{
    auto* Box = dynamic_cast<TCustomKelBox*>(Child);
    // A box appended at the end extends the index in place; an insertion elsewhere, a non-box
    // child or a forgotten index leaves a full rebuild to the next lookup.
    if (Box && FIndexedCount >= 0 && FIndexedCount + 1 == GetSubCount() && GetSubObject(FIndexedCount) == Child) {
        IndexBox(Box);
        FIndexedCount = GetSubCount();
    } else {
        ForgetIndex();
    }
    inherited::SubObjectAdded(Child);
}

void TKelBoxes::SubObjectRemoved(TTarnObject* Child)
{
    ForgetIndex();
    inherited::SubObjectRemoved(Child);
}

void TKelBoxes::SetSubObjects(TSCollection* Coll)
{
    ForgetIndex();
    inherited::SetSubObjects(Coll);
}

void TKelBoxes::ClearSubObjects()
{
    ForgetIndex();
    inherited::ClearSubObjects();
}

TCustomKelBox* TKelBoxes::FindOrCreateBox(uint8_t Kind, const std::optional<std::string>& Name, bool Create,
                                          const TKelMac& Mac, uint32_t Ip)
{
    // A MAC match wins; otherwise a predefined box with the sender's IP is taken, which is how a
    // predefined box meets its first datagram.
    TCustomKelBox* Box = FindByMac(Mac);
    if (!Box)
        Box = FindPredefinedByIp(Ip);
    // With Create false the found box or null comes back and nothing changes.
    if (!Create)
        return Box;

    if (Box && Box->Model() == KM_Uninitialized && (Kind == 0 || Kind == 1)) {
        Box = ReplaceAnnouncedBox(Box, Kind, Name, Mac, Ip);
    } else if (Box && Box->IsDetected()) {
        return Box;
    } else if (Box) {
        Box = IdentifyBox(Box, Kind, Name, Mac, Ip);
    } else {
        const uint8_t Model = ModelOfKind(Kind, Mac);
        if (Model == KM_Uninitialized)
            Box = New<TCustomKelBox>(Model, Mac, Ip, Name);
        else
            Box = New<TKelBox>(Model, Mac, Ip, Name);
        // A box the list refuses is freed and null returned.
        if (!AddSubObject(Box, true)) {
            FreeObject(Box);
            return nullptr;
        }
    }
    if (!Box)
        return nullptr;
    Box->NetCreated();
    Fire(OnNewBox, Box);
    return Box;
}

TCustomKelBox* TKelBoxes::ReplaceAnnouncedBox(TCustomKelBox* Box, uint8_t Kind, const std::optional<std::string>& Name,
                                              const TKelMac& Mac, uint32_t Ip)
{
    const int32_t Index = IndexOfSub(Box);
    // The replacement goes in at the old index so the list keeps its order; Box is deleted here
    // and isn't used after.
    DeleteChildAt(Index, true);
    auto* Replacement = New<TKelBox>(ModelOfKind(Kind, Mac), Mac, Ip, Name);
    if (!InsertSubObject(Replacement, Index, true)) {
        FreeObject(Replacement);
        return nullptr;
    }
    return Replacement;
}

TCustomKelBox* TKelBoxes::IdentifyBox(TCustomKelBox* Box, uint8_t Kind, const std::optional<std::string>& Name,
                                      const TKelMac& Mac, uint32_t Ip)
{
    Box->SetIdentity(Name, Ip, Mac);
    // A predefined box is entered as a KEL2-10 until its first reply tells the model.
    if (Kind != KM_Uninitialized && Is<TKelBox>(Box))
        Box->SetModel(ModelOfKind(Kind, Mac));
    return Box;
}

TCustomKelBox* TKelBoxes::FindBoxByIp(uint32_t Ip)
{
    // Searches every child, predefined or not, and returns the first with this IP.
    for (int32_t I = 0; I < GetSubCount(); ++I)
        if (TCustomKelBox* C = Child(I); C && C->Ip() == Ip)
            return C;
    return nullptr;
}

void TKelBoxes::ReplyReceived(TObject* Sender)
{
    ReadDatagrams(Sender, FReadingReplies, [this](std::span<const uint8_t> D, uint32_t From) { HandleReply(D, From); });
}

void TKelBoxes::AnnounceReceived(TObject* Sender)
{
    ReadDatagrams(Sender, FReadingAnnouncements,
                  [this](std::span<const uint8_t> D, uint32_t From) { HandleAnnouncement(D, From); });
}

void TKelBoxes::TakeQueuedDatagrams()
{
    // Handles whatever both sockets hold now, before the caller goes on.
    ReplyReceived(FCmdSocket);
    AnnounceReceived(FAnnounceSocket);
}

// Reads until no datagram is queued. Handling pending messages (the turn a long burst
// gives the message loop) runs further readiness messages of the same socket: those find
// the reading under way and leave the datagrams to it, so that the handling of one reply
// never nests in another's however fast they come.
//
// Most readiness messages find one datagram: after the first, the queue length tells
// whether another waits, which costs the platform less than a read that finds the queue
// empty. Within a burst the reads go on until one finds it empty.
void TKelBoxes::ReadDatagrams(TObject* Sender, bool& Reading,
                              const std::function<void(std::span<const uint8_t>, uint32_t)>& Handle)
{
    auto* Socket = dynamic_cast<TNetSocket*>(Sender);
    if (!Socket || Reading)
        return;
    // The watches tell whether a handler or the message loop destroyed the root or the socket,
    // after which no member may be touched.
    const TLifeFlag::TWatch Alive = FLife.Watch();
    const TLifeFlag::TWatch SocketAlive = Socket->LifeWatch();
    const TRestoreWhileAlive Guard(Reading, true, Alive);
    std::array<uint8_t, KelDatagramBufferSize> Buffer{};
    uint64_t TurnStart = Clock().MonotonicMs();
    for (bool First = true;; First = false) {
        sockaddr_in From{};
        int FromLen = sizeof From;
        const int N = Socket->ReceiveFrom(Buffer.data(), static_cast<int>(Buffer.size()), From, FromLen);
        // A negative result ends the reading; an empty datagram is skipped.
        if (N < 0)
            return;
        if (N > 0)
            Handle(std::span(Buffer.data(), static_cast<size_t>(N)), From.sin_addr.s_addr);
        // After the first datagram the loop goes on only when the socket says more may be queued.
        if (!Alive() || !SocketAlive() || (First && !Socket->MayHoldData()))
            return;
        // Each ReadingTurnMs of reading, pending messages are handled once and the turn restarts;
        // without an application object the loop only reads.
        if (Application && Clock().MonotonicMs() - TurnStart >= ReadingTurnMs) {
            Application->ProcessMessages();
            if (!Alive() || !SocketAlive())
                return;
            TurnStart = Clock().MonotonicMs();
        }
    }
}

void TKelBoxes::SocketError(TObject*) {}

void TKelBoxes::HandleReply(std::span<const uint8_t> D, uint32_t From)
{
    auto R = ParseStatusReply(D);
    if (!R)
        return;
    // Status replies count as kind 0, the other reply opcode as kind 1.
    TCustomKelBox* Box = FindOrCreateBox(R->Opcode == KO_Status ? 0 : 1, R->Name, true, R->Mac, From);
    if (!Box)
        return;
    // Any parsed reply marks the box open, which also ends a reboot.
    Box->SetOpen(true);
    auto* KelBox = dynamic_cast<TKelBox*>(Box);
    // A reply for a box that is handed to the root while one of its replies is processed (from
    // a handler of its change) only marks it open.
    if (!KelBox || KelBox->FReplyNesting != 0)
        return;
    TCounterGuard Guard(KelBox->FReplyNesting);
    KelBox->SetHeardIp(From);
    // A reply without firmware only updates the box's address.
    if (!R->Firmware)
        return;
    SetDetected(true);
    KelBox->TakeReply(*R);
}

void TKelBoxes::HandleAnnouncement(std::span<const uint8_t> D, uint32_t From)
{
    auto A = ParseAnnouncement(D);
    if (!A)
        return;
    // Announcements find or create the box as uninitialized and mark it open.
    if (TCustomKelBox* Box = FindOrCreateBox(KM_Uninitialized, A->Name, true, A->Mac, From))
        Box->SetOpen(true);
}

void TKelBoxes::PollTimer(TObject*)
{
    if (FCmdSocket) {
        const auto Poll = KelPollDatagram();
        for (int32_t I = 0; I < GetSubCount(); ++I) {
            TCustomKelBox* Box = Child(I);
            // A predefined box without an address has nowhere to be polled.
            if (!Box || !Box->Predefined() || Box->Ip() == 0)
                continue;
            const sockaddr_in To = NetSocketAddress(Box->Ip(), KelCommandPort);
            // Predefined boxes are polled by unicast at their address on the command port.
            FCmdSocket->SendTo(To, sizeof To, Poll.data(), static_cast<int>(Poll.size()));
        }
    }
    // A box may close (and notify) on its tick: the count is read again each time.
    for (int32_t I = 0; I < GetSubCount(); ++I) {
        TObjMessage Tick;
        Tick.Msg = OM_Tick;
        if (TTarnObject* Box = GetSubObject(I))
            Box->Dispatch(Tick);
    }
}

void TKelBoxes::PoolFrameReceived(uint32_t From, std::span<const uint8_t> Frame)
{
    // Byte 4 names the port and levels start at byte 5: a 10-byte frame for port 1 writes 5 levels
    // into block 1 from channel 0. Frames from unknown addresses, without levels or for ports
    // above 1 are dropped.
    constexpr size_t PortAt = 4;
    constexpr size_t LevelsAt = 5;
    TCustomKelBox* Box = FindBoxByIp(From);
    TDmxArea* Area = Box ? Box->GetInputArea() : nullptr;
    if (!Area || Frame.size() <= LevelsAt || Frame[PortAt] > 1)
        return;
    if (TDmxBlock* Block = Area->GetBlock(Frame[PortAt])) {
        int32_t Offset = 0;
        Block->WriteData(Frame.subspan(LevelsAt), Offset);
    }
}

bool TKelBoxes::AcceptsCompressedPool(TCustomKelBox* Box)
{
    if (Box) {
        auto* KelBox = dynamic_cast<TKelBox*>(Box);
        return KelBox && KelBox->SupportsCompressedPool();
    }
    // Every non-predefined child must be a full box that supports it, so one uninitialized box
    // refuses; with no such children the answer is true.
    for (int32_t I = 0; I < GetSubCount(); ++I) {
        TCustomKelBox* C = Child(I);
        if (!C || C->Predefined())
            continue;
        auto* KelBox = dynamic_cast<TKelBox*>(C);
        if (!KelBox || !KelBox->SupportsCompressedPool())
            return false;
    }
    return true;
}

TKelBox* TKelBoxes::AddPredefinedBox()
{
    auto* Box = New<TKelBox>(KM_Kel2_10, UnknownMacText);
    if (!AddSubObject(Box, true)) {
        FreeObject(Box);
        return nullptr;
    }
    // The flag is set after adding, and SetPredefined's ForgetIndex makes the next lookup list the
    // box.
    Box->SetPredefined(true);
    return Box;
}

void TKelBoxes::SetBoxIp(TTarnObject* Box, const std::string& IpText)
{
    auto* KelBox = dynamic_cast<TCustomKelBox*>(Box);
    auto Ip = IpOfText(IpText);
    if (KelBox && KelBox->Owner() == this && Ip)
        KelBox->SetHeardIp(*Ip);
}

void TKelBoxes::SetBoxRanges(TTarnObject* Box, uint16_t Min1, uint16_t Max1, uint16_t Min2, uint16_t Max2)
{
    auto* KelBox = dynamic_cast<TKelBox*>(Box);
    if (!KelBox || KelBox->Owner() != this)
        return;
    // Ranges are stored unchecked; ResendDmxRanges skips one outside 1..DmxBlockSize or reversed.
    KelBox->FMin1 = Min1;
    KelBox->FMax1 = Max1;
    KelBox->FMin2 = Min2;
    KelBox->FMax2 = Max2;
}

std::string TKelBoxes::GetBoxesDefFileName() const
{
    // An empty folder setting means the executable's folder.
    const std::string Folder = FBoxesDefFolder.empty() ? ExtractFilePath(ParamStr(0)) : FBoxesDefFolder;
    return IncludeTrailingBackslash(Folder) + BoxesDefName;
}

void TKelBoxes::SaveBoxesDef(const std::string& FileName, const std::string& Section)
{
    std::vector<TKelBox*> Boxes;
    for (int32_t I = 0; I < GetSubCount(); ++I)
        if (auto* Box = dynamic_cast<TKelBox*>(GetSubObject(I)); Box && Box->Predefined())
            Boxes.push_back(Box);
    TIniFile Ini(FileName.empty() ? GetBoxesDefFileName() : FileName);
    // The list section is rewritten whole: one line per predefined box, IP text as key and net
    // name as value.
    Ini.EraseSection(Section);
    for (TKelBox* Box : Boxes)
        Ini.WriteString(Section, Box->GetIpText(), Box->GetNetName());
    // A deleted box's own section stays in the file.
    for (TKelBox* Box : Boxes) {
        const std::string BoxSection = Box->GetIpText();
        Ini.WriteInteger(BoxSection, "Min1", Box->Min1());
        Ini.WriteInteger(BoxSection, "Max1", Box->Max1());
        Ini.WriteInteger(BoxSection, "Min2", Box->Min2());
        Ini.WriteInteger(BoxSection, "Max2", Box->Max2());
    }
}

int32_t TKelBoxes::Query(uint8_t Code, TTarnObject* Obj, uint16_t W1, uint16_t W2)
{
    if (Code == QC_NoDelete || Code == QC_NoEdit)
        return 1;
    return inherited::Query(Code, Obj, W1, W2);
}

void TKelBoxes::AttachBrowser(TObject* Browser)
{
    inherited::AttachBrowser(Browser);
    if (Imagedata)
        BoxScreenService().AttachBrowserImages(Browser, Imagedata->TarnNetImages, Imagedata->StateImages);
}

TComponent* TKelBoxes::CreateSetupFrame(TComponent* AOwner)
{
    return BoxScreenService().NewKelBoxesFrame(AOwner, this);
}

bool TKelBoxes::GetNumberRange(bool Flag, uint16_t Value, uint16_t& Min, uint16_t& Max, bool& Out)
{
    Min = 0;
    // Flag selects 0..255 with Out false, otherwise 0..32766 with Out true; 300 is out of range
    // only with Flag.
    Max = Flag ? 255 : 32766;
    Out = !Flag;
    return Value >= Min && Value <= Max;
}

void TKelBoxes::Dispatch(TMessage& Message)
{
    // Before the refresh is passed on, every full box resends its DMX ranges where due.
    if (Message.Msg == OM_Refresh) {
        for (int32_t I = 0; I < GetSubCount(); ++I)
            if (auto* Box = dynamic_cast<TKelBox*>(GetSubObject(I)))
                Box->ResendDmxRanges();
    }
    inherited::Dispatch(Message);
}

// ---- Free functions ----

int SendKelCommand(TCustomKelBox* Box, uint16_t Opcode, std::span<const uint8_t> Payload)
{
    Assert(Payload.size() <= kelwire::MaxPayload, "", KelBoxesPath, CommandSizeAssertLine);
    auto* Root = Box ? dynamic_cast<TKelBoxes*>(Box->Owner()) : nullptr;
    // -1 also when the box has no root or the root no command socket; SendPortConfig counts it as
    // not sent.
    if (!Root || !Root->CmdSocket())
        return -1;
    // A predefined box is reached by its own address, which it has only once entered.
    if (Box->Predefined() && Box->Ip() == 0)
        return -1;
    // Predefined boxes are addressed by their IP, all others through the command multicast group,
    // with the box's MAC in the command.
    const sockaddr_in To = NetSocketAddress(Box->Predefined() ? Box->Ip() : KelCommandGroup, KelCommandPort);
    const std::vector<uint8_t> D = KelCommand(Opcode, Box->Mac(), Payload);
    return Root->CmdSocket()->SendTo(To, sizeof To, D.data(), static_cast<int>(D.size()));
}

TKelBoxes* CreateKelBoxes(bool Test)
{
    auto* Root = New<TKelBoxes>();
    if (Test)
        Root->AddDummyBoxes();
    return Root;
}

void InitKelBoxes()
{
    // Runs once per process: later calls return at once.
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    InitDmx();
    RegisterSobjClass<TKelBox>(603);
    RegisterSobjClass<TKelBoxes>(604);
}
