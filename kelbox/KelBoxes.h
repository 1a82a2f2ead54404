// The Kel boxes as objects: each box heard on the network is a child of the box root
// "Ethernet Tarnboxes". A box known only from its announcement is a TCustomKelBox
// ("Uninitialized"); every other box is a TKelBox, which keeps each port's settings
// twice: as the box reported them and as the user edited them.
//
// Commands are fire-and-forget: a box object does not change when a command is sent; the
// box's next status reply brings the new state. Everything runs on the main thread:
// socket readiness and the poll timer arrive as window messages.
//
// The main form creates the root at start and opens its sockets:
//   TKelBoxes* Root = CreateKelBoxes(HasSwitch("/TEST"));
//   Root->OpenSockets(nullptr);
// and hands it to the browser as its root object. The screens the boxes open are reached
// through the box screen service of KelHooks.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "kelbox/core/KelProtocol.h"
#include "platform/core/LifeFlag.h"
#include "tarnnet/Connections.h"

class TNetSocket;
class TTimer;
class TKelBoxes;

// The receive buffer of the root's sockets: a second of a thousand boxes that all change
// (10 000 status replies) waits there while the program catches up.
constexpr int KelSocketReceiveBuffer = 4 * 1024 * 1024;

// The source path that the command-size assertion carries.
inline constexpr const char* KelBoxesPath = "kelbox\\KelBoxes";
constexpr int CommandSizeAssertLine = 2613;

// Field ids of a box (the browser's columns). Port p (0-based) adds p to the per-port ids.
constexpr uint32_t KF_Name = 0;             // FK_Text: writing sends KO_SetName
constexpr uint32_t KF_NoText = 1;           // FK_Text: writing does nothing
constexpr uint32_t KF_Firmware = 1;         // FK_Special
constexpr uint32_t KF_Ip = 2;               // FK_Special: activating opens "Set IP"
constexpr uint32_t KF_Status = 3;           // FK_Special: activating resends unsaved settings
constexpr uint32_t KF_Mac = 4;              // FK_Special
constexpr uint32_t KF_Identify = 2;         // FK_Command
constexpr uint32_t KF_Leds = 1;             // FK_Bool: writing sends KO_SetLeds
constexpr uint32_t KF_SaveChanges = 3;      // FK_Bool, read only
constexpr uint32_t KF_PortMode = 10;        // FK_ByteKind
constexpr uint32_t KF_PortProtocol = 20;    // FK_ByteKind
constexpr uint32_t KF_PortSubnet = 10;      // FK_Word
constexpr uint32_t KF_PortUniverse = 20;    // FK_Word: universe, or the offset in offset mode
constexpr uint32_t KF_PortSize = 30;        // FK_Word
constexpr uint32_t KF_PortOffsetMode = 10;  // FK_Bool
constexpr uint32_t KF_PortTimeout = 40;     // FK_Byte and FK_Bool
constexpr int MaxKelPorts = 8;

// Column bits the browser interprets.
constexpr int32_t LP_ActivateCell = 0x8000;   // activating the cell writes it (opens a dialog)
constexpr int32_t LP_UniverseCell = 0x10000;
constexpr int32_t LP_ProtocolCell = 0x20000;

class TCustomKelBox : public TDmxAdapter {
    TARN_CLASS(TCustomKelBox, TDmxAdapter)
public:
    TCustomKelBox() = default;
    // A box not yet heard: model Kind, named after the model and MacText (the last three
    // MAC octets), a real device with a 10-second time-out. Not detected.
    TCustomKelBox(uint8_t Kind, const std::string& MacText);
    // A box heard on the network: then SetIdentity.
    TCustomKelBox(uint8_t Kind, const TKelMac& Mac, uint32_t Ip, const std::optional<std::string>& Name);

    uint8_t Model() const { return FModel; }
    uint8_t PortCount() const { return FPortCount; }
    // Network byte order: where the box was last heard from, or the address entered for
    // a predefined box.
    uint32_t Ip() const { return FIp; }
    const std::string& MacText() const { return FMacText; }
    uint32_t Firmware() const { return FFirmware; }
    const TKelMac& Mac() const { return FMac; }
    bool Predefined() const { return FPredefined; }
    uint8_t DhcpIndex() const { return FDhcpIndex; }
    uint32_t ConfiguredIp() const { return FConfiguredIp; }
    uint32_t NetMask() const { return FNetMask; }
    bool Rebooting() const { return FRebooting; }

    // Models 0 and 3 have 2 ports, model 1 has 8; other models keep their port count.
    void SetModel(uint8_t Kind);
    virtual void SetPortCount(uint8_t N);
    // The box heard: its MAC and address, its name when the datagram held one; detected.
    void SetIdentity(const std::optional<std::string>& Name, uint32_t Ip, const TKelMac& Mac);
    void SetHeardIp(uint32_t Ip);
    // A predefined box gets one output block per port.
    void SetPredefined(bool On);
    // On only for an open box, which then closes until it is heard again.
    void SetRebooting(bool On);

    std::string GetModelName() const;
    // All six octets.
    std::string GetMacText() const;
    std::string GetFirmwareText() const;
    std::string GetIpText() const;

    // Commands to the box (KO_SetName, KO_Identify, KO_SetLeds, KO_DisableWebAdmin,
    // KO_SetIp). A Set IP whose texts are no dotted addresses sends nothing.
    void SendName(const std::string& Name);
    void Identify();
    void SendLeds(bool On);
    void SetWebAdminDisabled(bool On);
    void SetIp(const std::string& IpText, const std::string& MaskText, uint8_t DhcpIndex);

    // Becoming open ends the rebooting state.
    void SetOpen(bool On) override;
    // Model, name, MAC text and IP text.
    std::string GetDisplayName() override;
    uint16_t GetParams(TLParamDef& Arr, TParamsOpt& Opt) override;
    std::string GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number) override;

protected:
    void StoreNetworkSettings(const TKelStatusReply& R, bool& Differs);
    void SetFirmware(uint32_t Firmware, bool& Differs);

private:
    void InitBox(uint8_t Kind, const std::string& MacText);

    uint8_t FModel = KM_Kel2_10;
    uint8_t FPortCount = 0;
    uint32_t FIp = 0;
    std::string FMacText;
    uint32_t FFirmware = 0;
    TKelMac FMac{};
    bool FPredefined = false;
    uint8_t FDhcpIndex = 0;
    uint32_t FConfiguredIp = 0;
    uint32_t FNetMask = 0;
    bool FRebooting = false;
};

// One port's settings as reported and as edited, and the levels last sent to its range.
struct TKelPortEntry {
    TKelPortRecord Reported;
    TKelPortRecord Edited;
    // The record last sent in a port command, until the box's next reply answers it.
    std::optional<TKelPortRecord> Unanswered;
    std::array<uint8_t, DmxBlockSize> LastSent{};
    uint64_t SendTime = 0;   // monotonic milliseconds
};

class TKelBox : public TCustomKelBox {
    TARN_CLASS(TKelBox, TCustomKelBox)
public:
    TKelBox() = default;
    TKelBox(uint8_t Kind, const std::string& MacText);
    TKelBox(uint8_t Kind, const TKelMac& Mac, uint32_t Ip, const std::optional<std::string>& Name);

    uint16_t DebugValue() const { return FDebugValue; }
    // A status reply with every port record arrived since the box last opened: port edits
    // are sent only then.
    bool ConfigReceived() const { return FConfigReceived; }
    // A test box ("/TEST"): its port settings are never sent.
    bool Dummy() const { return FDummy; }
    uint8_t Leds() const { return FLeds; }
    bool Changed() const { return FChanged; }
    uint8_t WebAdminDisabled() const { return FWebAdminDisabled; }
    uint8_t SaveChangesPending() const { return FSaveChangesPending; }
    // First and last channel (1..512) of the DMX ranges of ports 0 and 1 of a predefined box.
    uint16_t Min1() const { return FMin1; }
    uint16_t Max1() const { return FMax1; }
    uint16_t Min2() const { return FMin2; }
    uint16_t Max2() const { return FMax2; }
    // Nil for a port the box does not have.
    const TKelPortEntry* PortEntry(int Port) const;

    // What the port screens read and write is virtual, so that they can be tried against a
    // box that records their calls.
    // Port getters read the settings as reported; a port the box does not have reads 0.
    // Below firmware 1.0.5.0 a "DMX In" port reports the pool protocol.
    virtual uint8_t GetPortProtocol(int Port) const;
    virtual uint8_t GetPortMode(int Port) const;
    virtual uint8_t GetPortSubnet(int Port) const;
    virtual uint16_t GetPortUniverse(int Port) const;
    virtual uint8_t GetPortTermination(int Port) const;
    uint8_t GetPortTimeout(int Port) const;
    uint16_t GetPortSize(int Port) const;
    uint8_t GetPortOffsetMode(int Port) const;
    // The unicast flag; IpText takes the unicast address (empty for an absent port).
    virtual bool GetPortUnicast(int Port, std::string& IpText) const;

    // Port setters change the edited settings and apply them (ApplyPortEdits); a port the
    // box does not have is ignored. Values beyond the limits of the port's edited protocol
    // and protocols that cannot be chosen are refused with SetChanged(true), so that an
    // open screen shows the old value again.
    virtual void SetPortMode(int Port, uint8_t Mode);
    virtual void SetPortProtocol(int Port, uint8_t Protocol);
    virtual void SetPortSubnet(int Port, uint8_t Value);
    virtual void SetPortUniverse(int Port, uint16_t Value);
    void SetPortSize(int Port, uint16_t Value);
    // Switching on is refused when universe x 512 would not fit in 16 bits.
    void SetPortOffsetMode(int Port, bool On);
    virtual void SetPortTermination(int Port, uint8_t Value);
    void SetPortTimeout(int Port, uint8_t Value);
    // Unicast to a text that is no dotted address is refused; a switch to multicast keeps
    // the port's address. Nothing happens when flag and address are as edited.
    virtual void SetPortUnicast(int Port, uint8_t Flag, const std::string& IpText);

    virtual uint16_t GetSubnetMax(int Port, int Protocol) const;
    // For AVAB IPX the limit depends on the port's edited offset mode.
    virtual uint16_t GetUniverseMax(int Port, int Protocol) const;
    static bool IsSelectableProtocol(int Protocol);
    virtual std::string GetProtocolName(bool ForOutput, int Protocol) const;
    // The subnet caption of the port's reported protocol and mode (empty: no such column).
    std::string GetSubnetCaption(int Port, uint8_t& ZeroAsOne) const;
    // "Offset" in offset mode, else "Universe" (zero-based only for Art-Net).
    std::string GetUniverseCaption(int Port, uint8_t& ZeroAsOne) const;

    // A detected box is sent its edited settings; any other box (dummy, predefined and not
    // yet heard) takes them as reported at once.
    void ApplyPortEdits();
    bool PortEditsPending() const;
    // KO_SetPorts or KO_SetPorts8 with every port's edited record, once the configuration
    // arrived and when some record differs from the reported one or from the one last sent
    // while the box has not answered it (so that an edit taken back is sent too).
    void SendPortConfig();

    // Fires OnChange when set.
    void SetChanged(bool On);
    void SetSaveChangesFlag(uint8_t Value);
    // Stores the LED state and sends it when it differs.
    void SetLeds(uint8_t On);

    // "Rebooting", "Save Changes", "Alive" or "Not Alive".
    std::string GetStatusText() const;
    // Ok sends the settings entered. Both this and ResendSetIp first read the replies
    // already waiting, so that only a reply sent after the command ends the reboot.
    void ShowSetIpDialog();
    // Sends the reported network settings again, which makes the box save them.
    void ResendSetIp();

    bool SupportsCompressedPool() const;
    virtual bool SupportsUnicast() const;

    // Sends the DMX ranges of a predefined box through the root's pool link, when their
    // levels changed or when 4 seconds have passed since the last send.
    void ResendDmxRanges();
    void SendRange(int Port, uint16_t Start, uint16_t Count);

    // Takes what a status reply (of this box, already open) holds; answers whether anything
    // shown changed. A reply with every record makes the model follow its opcode.
    bool TakeReply(const TKelStatusReply& R);

    std::string GetNetName() override;
    void SetPortCount(uint8_t N) override;
    // Closing clears ConfigReceived.
    void SetOpen(bool On) override;
    void BuildPopupMenu(TObject* Browser, uint8_t Mode, TMenuEntry* Items, TSFieldKind FieldKind, uint32_t FieldId,
                        TTarnObject* Target, int32_t Depth, const TMenuContext& Context, intptr_t X) override;
    TComponent* CreateSetupFrame(TComponent* AOwner) override;
    bool HasSetupFrame() override { return true; }
    void AttachBrowser(TObject* Browser) override;

    uint16_t GetParams(TLParamDef& Arr, TParamsOpt& Opt) override;
    std::string GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number) override;
    int32_t GetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number) override;
    void SetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, const void* Data, bool Notify) override;
    bool CanSetField(bool IsIncrement, TSFieldKind& FieldKind, void* Data, uint32_t& FieldId) override;
    std::unique_ptr<TStringList, TObjectDeleter> GetFieldStrings(TSFieldKind FieldKind, uint32_t FieldId) override;

private:
    friend class TKelBoxes;

    // SetIp once the root has taken the datagrams already waiting in its sockets.
    void SendSetIp(const std::string& IpText, const std::string& MaskText, uint8_t DhcpIndex);
    TKelPortEntry* Entry(int Port);
    const TKelPortEntry* Entry(int Port) const;
    void AllocatePorts(uint8_t N);
    void AppendPortColumns(TLParamDef& Arr, uint16_t& Index, int Port);
    uint8_t EditedProtocol(int Port) const;
    // Some edited record differs from what the box reported or was last told.
    bool PortEditsUnsent() const;
    void Refuse();

    uint16_t FDebugValue = 0;
    bool FConfigReceived = false;
    int FReplyNesting = 0;
    bool FDummy = false;
    uint8_t FLeds = 0;
    bool FChanged = false;
    std::vector<TKelPortEntry> FPorts;
    uint8_t FWebAdminDisabled = 0;
    uint8_t FSaveChangesPending = 0;
    uint16_t FMin1 = 0;
    uint16_t FMax1 = 0;
    uint16_t FMin2 = 0;
    uint16_t FMax2 = 0;
};

// Sends DMX levels to one box through the pool protocol: group, universe, start and the
// levels (at most 512).
using TKelPoolSend =
    std::function<void(uint8_t Group, uint16_t Universe, uint16_t Start, TCustomKelBox* Box, std::span<const uint8_t> Levels)>;

class TKelBoxes : public TDmxAdapter {
    TARN_CLASS(TKelBoxes, TDmxAdapter)
public:
    // "Ethernet Tarnboxes", without boxes.
    TKelBoxes();
    // Frees the timer and both sockets, then calls DestroyHook.
    ~TKelBoxes() override;

    TNetSocket* CmdSocket() const { return FCmdSocket; }
    TNetSocket* AnnounceSocket() const { return FAnnounceSocket; }
    TTimer* PollTimerObject() const { return FPollTimer; }
    // Set when a socket could not be opened.
    bool InitFailed() const { return FInitFailed; }

    // Fired after a box was created or identified.
    std::function<void(TCustomKelBox* Box)> OnNewBox;
    // Where the DMX ranges of predefined boxes go; nothing sets it in this program.
    TKelPoolSend PoolLink;
    // Fired by the destructor once the timer and the sockets are freed.
    std::function<void(TKelBoxes* Root)> DestroyHook;

    // Two test boxes that never send port settings: KEL2-10-00:00:00 and KEL8-00:00:00.
    void AddDummyBoxes();
    // Opens the command socket (Socket, which the root takes over, or a new one for nil;
    // an open one is used as it is), the announcement socket and the 1000 ms poll timer.
    // A socket that does not open renames the root "Ethernet Tarnboxes, initialization
    // failed"; nothing is raised. Without the command socket nothing else is opened. A
    // retry that opens both sockets clears the failure and the root's name again.
    void OpenSockets(std::unique_ptr<TNetSocket, TObjectDeleter> Socket);

    // Kind 0: a 2-port status reply, 1: an 8-port one, 2: an announcement; any other kind
    // makes a box of that model. Finds the box by MAC, else the predefined box with this
    // address; with Create, makes or identifies it.
    TCustomKelBox* FindOrCreateBox(uint8_t Kind, const std::optional<std::string>& Name, bool Create,
                                   const TKelMac& Mac, uint32_t Ip);
    TCustomKelBox* FindBoxByIp(uint32_t Ip);

    // The sockets' handlers: each reads the queued datagrams and hands them on.
    void ReplyReceived(TObject* Sender);
    void AnnounceReceived(TObject* Sender);
    // Both handlers at once, without waiting for the sockets' messages; nothing while a
    // reading is under way.
    void TakeQueuedDatagrams();
    // Socket failures show only in the socket's state.
    void SocketError(TObject* Sender);
    // Polls the predefined boxes, then ticks every box, so that silent ones close.
    void PollTimer(TObject* Sender);

    // One received status reply or announcement, from the address From (network order).
    void HandleReply(std::span<const uint8_t> D, uint32_t From);
    void HandleAnnouncement(std::span<const uint8_t> D, uint32_t From);
    // A pool frame from From: a full frame of port 0 or 1 goes into the box's input block.
    void PoolFrameReceived(uint32_t From, std::span<const uint8_t> Frame);
    // With Box: whether that box takes run-length frames; without: whether every box that
    // hears the multicast does.
    bool AcceptsCompressedPool(TCustomKelBox* Box);

    // The predefined boxes, as the predefined-boxes editor keeps them.
    TKelBox* AddPredefinedBox();
    // A text that is no dotted address changes nothing.
    void SetBoxIp(TTarnObject* Box, const std::string& IpText);
    void SetBoxRanges(TTarnObject* Box, uint16_t Min1, uint16_t Max1, uint16_t Min2, uint16_t Max2);
    // "TarnBoxes.def" in the boxes folder: the program's folder unless one was set.
    std::string GetBoxesDefFileName() const;
    void SetBoxesDefFolder(const std::string& Folder) { FBoxesDefFolder = Folder; }
    // Writes the predefined boxes; an empty FileName means GetBoxesDefFileName. A file that
    // cannot be written raises EIniFileException.
    void SaveBoxesDef(const std::string& FileName, const std::string& Section);

    // Boxes cannot be deleted and have no Edit or Explore entries.
    int32_t Query(uint8_t Code, TTarnObject* Obj, uint16_t W1, uint16_t W2) override;
    int32_t GetStateIndex() override { return -1; }
    void AttachBrowser(TObject* Browser) override;
    TComponent* CreateSetupFrame(TComponent* AOwner) override;
    bool HasSetupFrame() override { return true; }
    bool GetNumberRange(bool Flag, uint16_t Value, uint16_t& Min, uint16_t& Max, bool& Out) override;
    void Dispatch(TMessage& Message) override;
    void SubObjectAdded(TTarnObject* Child) override;
    void SubObjectRemoved(TTarnObject* Child) override;
    void SetSubObjects(TSCollection* Coll) override;
    void ClearSubObjects() override;

private:
    friend class TCustomKelBox;

    // The first child with Mac; the first predefined child with the address Ip.
    TCustomKelBox* FindByMac(const TKelMac& Mac);
    TCustomKelBox* FindPredefinedByIp(uint32_t Ip);
    // Builds the index of the children when the children changed since.
    void IndexChildren();
    void IndexBox(TCustomKelBox* Box);
    // A change the index cannot follow: it is built again when next asked.
    void ForgetIndex() { FIndexedCount = -1; }
    TCustomKelBox* IdentifyBox(TCustomKelBox* Box, uint8_t Kind, const std::optional<std::string>& Name,
                               const TKelMac& Mac, uint32_t Ip);
    TCustomKelBox* ReplaceAnnouncedBox(TCustomKelBox* Box, uint8_t Kind, const std::optional<std::string>& Name,
                                       const TKelMac& Mac, uint32_t Ip);
    TCustomKelBox* Child(int32_t Index) const;
    void OpenCommandSocket(std::unique_ptr<TNetSocket, TObjectDeleter> Socket);
    void OpenAnnounceSocket();
    void ReadDatagrams(TObject* Sender, bool& Reading,
                       const std::function<void(std::span<const uint8_t>, uint32_t)>& Handle);

    TNetSocket* FCmdSocket = nullptr;
    TNetSocket* FAnnounceSocket = nullptr;
    TTimer* FPollTimer = nullptr;
    bool FInitFailed = false;
    bool FReadingReplies = false;
    bool FReadingAnnouncements = false;
    // The messages a long reading lets through may free the root, or the socket it reads.
    TLifeFlag FLife;
    std::string FBoxesDefFolder;
    // Every reply looks its box up by MAC, and a reply of a new box looks for a predefined
    // one: the first child of each MAC and the predefined children in order, valid while
    // the children are as counted when they were indexed (-1: index them again).
    std::unordered_map<uint64_t, TCustomKelBox*> FMacIndex;
    std::vector<TCustomKelBox*> FPredefinedBoxes;
    int32_t FIndexedCount = -1;
};

// Builds the command (opcode, the box's MAC, Payload) and sends it with the command socket
// of the box's root: to the box's address when it is predefined, else to the group
// 237.1.1.1. Answers what the socket answers, or -1 when there is nothing to send with.
// A payload beyond 1024 bytes fails an assertion.
int SendKelCommand(TCustomKelBox* Box, uint16_t Opcode, std::span<const uint8_t> Payload);

// The box root the main form shows; with Test, the two dummy boxes.
TKelBoxes* CreateKelBoxes(bool Test);

// The start-up of this unit: the DMX objects it builds on and the class ids 603 TKelBox
// and 604 TKelBoxes. Running it again does nothing.
void InitKelBoxes();
