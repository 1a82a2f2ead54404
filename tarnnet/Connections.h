// Connections and DMX adapters. A connection is something the program talks to (a box, a
// protocol endpoint, a MIDI port): it is detected or not, open ("alive") with a time-out,
// briefly active, and has an output side and an input side, each a DMX area. It links MIDI
// ports and a time-code source by reference, and keeps its settings in the object stream,
// the registry and the settings store. A DMX adapter adds the state icon of a DMX device,
// per-block direction and a moving test ramp for adapters that are no real device.
//
// The periodic tick (OM_Tick, once a second) drives the time-outs: a connection that has
// heard nothing for longer than its time-out closes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Events.h"
#include "platform/core/Sets.h"
#include "tarnnet/DmxAreas.h"

class TComponent;
class TCustomForm;
struct TMidiDataRecord;

// Property ids of a connection (ApplyProperty). With Flag 0 a link's Value is the linked
// TTarnObject* itself and a setting's Value points at the value; with Flag 1 a link's
// Value points at the unique id of the object to link.
constexpr uint16_t PR_MidiInPort = 301;
constexpr uint16_t PR_MidiOutPort = 302;
constexpr uint16_t PR_TimeCodeSource = 303;
constexpr uint16_t PR_TimeCode = 304;
constexpr uint16_t PR_TimeAsHour = 305;
constexpr uint16_t PR_DenyRemoteAdmin = 306;

// Field ids of a connection.
constexpr uint32_t FI_TimeCodeRate = 101;     // FK_Byte
constexpr uint32_t FI_TimeAsHour = 1101;      // FK_Bool
constexpr uint32_t FI_DenyRemoteAdmin = 1102; // FK_Bool

// Options of a connection.
enum TConnectionOption : uint8_t {
    CO_TickActivity,  // raise OM_Activity on every tick while open
};
using TConnectionOptions = TSet<TConnectionOption>;

// Opens and closes the MIDI ports that connections link. The ports sit above the
// connections, so they install their service (InitMidi); the body here is what happens
// while none is installed: linking a port opens nothing.
class TMidiPortService {
public:
    virtual ~TMidiPortService() = default;
    // Opens (True) or closes (False) Port, a local object a connection links or lets go.
    virtual void SwitchPort(TTarnObject* /*Port*/, bool /*Open*/) {}
};

TMidiPortService& MidiPortService();
// Installs Service (not owned) for every later call; nullptr restores the default.
void SetMidiPortService(TMidiPortService* Service);

class TConnection : public TTarnnetObject {
    TARN_CLASS(TConnection, TTarnnetObject)
public:
    // Frees both areas and closes the linked MIDI ports.
    ~TConnection() override;
    // Empties and frees the auxiliary object.
    void BeforeDestruction() override;
    void Dispatch(TMessage& Message) override;

    // ---- State ----
    bool Open() const { return FOpen; }
    bool Activity() const { return FActivity; }
    // Status bit 0.
    bool IsDetected() const;
    bool DenyRemoteAdmin() const { return FDenyRemoteAdmin != 0; }
    bool Linked() const { return FLinked; }
    uint16_t Timeout() const { return FTimeout; }
    TConnectionOptions Options() const { return FOptions; }
    uint8_t StatusIcon() const { return FStatusIcon; }
    uint16_t NetUpdateCount() const { return FNetUpdateCount; }
    // Monotonic milliseconds (the program's clock) of the last open and the last activity.
    uint64_t LastContact() const { return FLastContact; }
    uint64_t ActivityTime() const { return FActivityTime; }
    bool Midi() const { return FMidi; }
    bool TimeAsHour() const { return FTimeAsHour != 0; }
    uint8_t TimeCodeRate() const { return FTimeCodeRate; }
    const std::string& MidiInName() const { return FMidiInName; }
    const std::string& MidiOutName() const { return FMidiOutName; }
    const std::string& TcSourceName() const { return FTcSourceName; }
    TTarnObject* MidiInPort() const { return FMidiInPort; }
    TTarnObject* MidiOutPort() const { return FMidiOutPort; }
    TTarnnetObject* TimeCodeSource() const { return FTimeCodeSource; }
    TCustomForm* Form() const { return FForm; }
    bool ExclusiveBlocks() const { return FExclusiveBlocks; }

    // Fired when the open or detected state changes (and by the boxes).
    TNotifyEvent OnChange;

    // ---- Virtual operations ----
    virtual void SetDetected(bool On);
    virtual void SetForm(TCustomForm* Form);
    // An object the connection owns beside its areas; base: nil. Its sub-objects are not
    // its own: the destructor empties its list before it frees it.
    virtual TTarnObject* GetAuxObject();
    // Reserved for subclasses: nothing.
    virtual void SpareConnProc();
    virtual void SetTimeAsHour(bool Value);
    virtual void SetTimeCodeRate(uint8_t Value);
    // Opening stamps the last contact; a change of state notifies and fires OnChange;
    // closing clears the activity.
    virtual void SetOpen(bool On);
    virtual TDmxArea* GetOutputArea();
    virtual TDmxArea* GetInputArea();
    // Frees the previous area and owns the new one (it is no sub-object).
    virtual void SetOutputArea(TDmxArea* Area);
    virtual void SetInputArea(TDmxArea* Area);
    virtual void SetLinked(bool On);
    virtual bool IsLinked();
    // Reserved for subclasses: nothing.
    virtual void SpareConnProc2();
    virtual void EnableOutputBlock(int32_t N, bool On);
    // With ExclusiveBlocks, enabling input block N first disables output block N.
    virtual void EnableInputBlock(int32_t N, bool On);
    virtual void SetTimeCodeSource(TTarnnetObject* Obj);
    // "**:**:**:**"; the MIDI ports show their time code.
    virtual std::string GetTimeText();
    // Sends block N of Area to the network (Ip 0 = the standard destination); base: nothing.
    virtual void OutputBlock(TDmxArea* Area, int32_t N, uint32_t Ip);
    // Base: nothing, 0.
    virtual int32_t HandleMidiRecord(const TMidiDataRecord& Rec);
    // Reserved for subclasses: nothing.
    virtual void SpareConnProc3();
    // Whether Block may be used (against Other's use check, or the output area's).
    virtual bool CanUseBlock(TDmxBlock* Block, TDmxBlock* Other);

    // The connection's own settings frame; base: nil.
    virtual TComponent* CreateSetupFrame(TComponent* AOwner);
    virtual bool HasSetupFrame();
    // Min 0, Max 255, Out = not Flag; answers whether Value lies in Min..Max.
    virtual bool GetNumberRange(bool Flag, uint16_t Value, uint16_t& Min, uint16_t& Max, bool& Out);
    // Base: B.
    virtual int32_t TranslateValue(int32_t A, int32_t B);
    // Reserved for subclasses: 0.
    virtual int32_t SpareConnFunc(int32_t A, int32_t B);

    // ---- Plain operations ----
    // Opens the connection and stamps the activity time when On; a change of the flag
    // notifies.
    void SetActivity(bool On);
    // Closes a connection silent for longer than its time-out (rounded seconds) and clears
    // stale activity.
    void CheckTimeout();
    void SetTimeout(uint16_t Seconds) { FTimeout = Seconds; }
    void SetOptions(TConnectionOptions Value) { FOptions = Value; }
    void SetStatusIcon(uint8_t Index);
    // Creates the area when missing (output kind 1, input kind 2), then sets its block
    // count and its BlockUseCheck (output) or BlockMark (input).
    void SetOutputBlockCount(int32_t Count, uint8_t Option);
    void SetInputBlockCount(int32_t Count, uint8_t Option);
    // Pending compact updates, 0..5.
    void IncNetUpdates();
    void DecNetUpdates();
    // Path names of the linked objects; a port name relinks the port.
    void SetMidiInName(const std::string& Name);
    void SetMidiOutName(const std::string& Name);
    void SetTcSourceName(const std::string& Name);

    // ---- Overrides ----
    int32_t SpareNetQuery(int32_t A, int32_t B) override;
    int32_t GetImageIndex(int32_t A, int32_t B) override;
    // -1 without input area, else the highest receive state of its blocks (1..3) or 0.
    int32_t GetStateIndex() override;
    TTarnObject* Traverse(const TTraverseFunc& Func, uint8_t Mode, bool FindFirst) override;
    void BuildPopupMenu(TObject* Browser, uint8_t Mode, TMenuEntry* Items, TSFieldKind FieldKind, uint32_t FieldId,
                        TTarnObject* Target, int32_t Depth, const TMenuContext& Context, intptr_t X) override;
    bool ActivateWindow(bool QueryOnly) override;
    void ApplyProperty(uint8_t Flag, uint16_t PropId, const void* Value) override;
    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P) override;
    void Load(TSReader& Reader) override;
    void Store(TSWriter& Writer) override;
    void StoreFields(TSWriter& Writer) override;
    void LoadFields(TSReader& Reader) override;
    void StoreState(TSWriter& Writer) override;
    void LoadState(TSReader& Reader) override;
    void LoadRegistry(TRegistry* Reg) override;
    void SaveRegistry(TRegistry* Reg) override;
    void SaveToStorage(TAppStorage* Storage) override;
    void LoadFromStorage(TAppStorage* Storage) override;

protected:
    bool FLinkOnOpen = false;      // opening also links
    bool FClosedImage = false;     // the icon moves one on while closed
    bool FExclusiveBlocks = false; // a block is enabled on one side only

private:
    void LinkPort(TTarnObject*& Port, std::string& Name, TTarnObject* NewPort);
    void ShowArea(TDmxArea* Area, bool NoSources);
    void SaveArea(TAppStorage* Storage, TDmxArea* Area, const std::string& Name);
    void LoadAreaBlocks(TAppStorage* Storage, TDmxArea* Area, const std::string& Name);

    bool FOpen = false;
    bool FActivity = false;
    uint8_t FDenyRemoteAdmin = 0;
    bool FLinked = false;
    uint64_t FLastContact = 0;
    uint16_t FTimeout = 0;
    uint64_t FActivityTime = 0;
    TDmxArea* FOutputArea = nullptr;
    TDmxArea* FInputArea = nullptr;
    bool FMidi = false;
    TTarnObject* FMidiOutPort = nullptr;
    TTarnObject* FMidiInPort = nullptr;
    TTarnnetObject* FTimeCodeSource = nullptr;
    uint8_t FTimeAsHour = 0;
    uint8_t FTimeCodeRate = 0;
    std::string FMidiInName;
    std::string FMidiOutName;
    std::string FTcSourceName;
    TCustomForm* FForm = nullptr;
    uint16_t FNetUpdateCount = 0;
    TConnectionOptions FOptions;
    uint8_t FStatusIcon = 0;
};

class TDmxAdapter : public TConnection {
    TARN_CLASS(TDmxAdapter, TConnection)
public:
    bool RealDevice() const { return FRealDevice; }
    void SetRealDevice(bool On) { FRealDevice = On; }

    // 1 when output block N is enabled, else 2 when input block N is, else 0.
    virtual uint8_t GetBlockDirection(int32_t N);
    // 0 disables block N on both sides, 1 enables it on the output side only, 2 on the
    // input side only; other values do nothing.
    virtual void SetBlockDirection(int32_t N, uint8_t Dir);
    // The input area of a protocol this adapter wraps; base: nil.
    virtual TDmxArea* GetLinkedInputArea();

    // After each tick: the test ramp of a device that is no real one, then the state icon
    // from the area states.
    void TickTestPattern();

    // 4 not detected; else the status icon when set; else 3 active, 2 open, 1 closed.
    int32_t GetStateIndex() override;
    // The name, then ", Detected!" or ", Not detected".
    std::string GetDisplayName() override;
    // Does nothing; False.
    bool ActivateWindow(bool QueryOnly) override;
    void Dispatch(TMessage& Message) override;

private:
    bool FRealDevice = false;
};
