/*
 * Keeps the state of a network connection and persists it: two owned DMX block areas (output and
 * input), links to MIDI ports and a time-code source, and the open, activity and link flags. Ticks
 * drive the flags: each OM_Tick runs CheckTimeout, which closes a silent connection and clears
 * stale activity, and the DMX adapter then steps its test pattern and status icon. Areas and
 * fields travel four ways, through the object stream, the field stream, the registry and the app
 * storage. Each of these paths writes and reads in a fixed order that its counterpart must match.
 */
#include "tarnnet/Connections.h"

#include <algorithm>

#include "platform/Registry.h"
#include "platform/ServiceSlot.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/Numbers.h"
#include "platform/ui/Forms.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/TarnMenus.h"
#include "tarnobject/core/SConstants.h"
#include "tarnobject/core/TarnIcons.h"
#include "tarnobject/core/UxAppStorage.h"

namespace {
// The single slot that MidiPortService and SetMidiPortService share, and through which SwitchPort
// opens and closes ports.
TServiceSlot<TMidiPortService> MidiPorts;
}

TMidiPortService& MidiPortService()
{
    return MidiPorts.Get();
}

void SetMidiPortService(TMidiPortService* Service)
{
    MidiPorts.Set(Service);
}

namespace {

// IncNetUpdates stops at this cap: with the count at 5, a further call leaves it at 5, while
// DecNetUpdates still lowers it.
constexpr uint16_t MaxNetUpdates = 5;
// A registry time-code rate outside 0..3 is ignored and the current rate kept.
constexpr uint8_t MaxTimeCodeRate = 3;
// GetImageIndex leaves this index as it is instead of shifting it to the closed image.
constexpr uint8_t NoIcon = 255;
// Command ids of the popup entries that BuildPopupMenu adds.
constexpr uint16_t ShowOutputCommand = 1;
constexpr uint16_t ShowInputCommand = 2;
// Activity older than this many seconds is cleared by the tick.
constexpr int64_t ActivitySeconds = 2;
// A stored block count beyond what the byte-indexed block switches reach is not taken.
constexpr int32_t MaxStoredBlockCount = 256;

// Registry values.
const char* const RegMidi = "Midi";
const char* const RegTimeCode = "TimeCode";
const char* const RegTimeAsHour = "Time As Hour";
const char* const RegMidiIn = "Midi In";
const char* const RegMidiOut = "Midi Out";
const char* const RegTcSource = "TC Source";
const char* const RegDenyRemoteAdmin = "Deny Remote Admin";

// Settings-store names: the output area is kept under "In", the input area under "Out".
const char* const OutputAreaName = "In";
const char* const InputAreaName = "Out";

// Only a local net object is switched through the service; a null port, a plain object or a remote
// one is left alone.
void SwitchPort(TTarnObject* Port, bool Open)
{
    auto* NetPort = dynamic_cast<TTarnnetObject*>(Port);
    if (NetPort && NetPort->IsLocal())
        MidiPortService().SwitchPort(Port, Open);
}

// Null gives an empty name; a net object gives its path name, any other object its plain name.
std::string PathNameOf(TTarnObject* Obj)
{
    if (!Obj)
        return std::string();
    auto* NetObj = dynamic_cast<TTarnnetObject*>(Obj);
    return NetObj ? NetObj->GetPathName() : Obj->GetName();
}

int64_t RoundedSecondsSince(uint64_t StampMs)
{
    // Signed subtraction, so a stamp later than now gives a negative count instead of wrapping;
    // e.g. 2400 ms ago gives 2.4, rounded to 2, which meets ActivitySeconds.
    const auto Elapsed = static_cast<int64_t>(Clock().MonotonicMs()) - static_cast<int64_t>(StampMs);
    return Round(static_cast<double>(Elapsed) / 1000.0);
}

// A stored integer within 0..Max, else Default.
int32_t ReadRanged(TAppStorage* Storage, const std::string& Key, int32_t Default, int32_t Max)
{
    // E.g. with Max 256, a stored 300 or -1 gives Default.
    const int32_t Value = Storage->ReadInteger(Key, Default);
    return Value >= 0 && Value <= Max ? Value : Default;
}

} // namespace

// ---- TConnection ----

TConnection::~TConnection()
{
    // Setting each area to null frees the one it holds, and the linked ports are closed.
    SetOutputArea(nullptr);
    SetInputArea(nullptr);
    SwitchPort(FMidiOutPort, false);
    SwitchPort(FMidiInPort, false);
}

void TConnection::BeforeDestruction()
{
    inherited::BeforeDestruction();
    // Asked here, while a subclass can still answer: its sub-objects belong elsewhere.
    if (TTarnObject* Aux = GetAuxObject()) {
        // The collection is emptied before the aux object is freed, so Free does not reach the
        // sub-objects.
        if (TSCollection* Items = Aux->SubObjects())
            Items->DeleteAll();
        Aux->Free();
    }
}

void TConnection::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case OM_Tick:
        // The inherited tick runs first; then the timeout check may close the connection before
        // activity is posted, which happens only while open.
        inherited::Dispatch(Message);
        CheckTimeout();
        if (FOptions.Contains(CO_TickActivity) && FOpen)
            PostChange(OM_Activity, this, 0, 0);
        return;
    case OM_ObjCommand:
        // The inherited handling runs once for every code: a second run would repeat the command.
        inherited::Dispatch(Message);
        // Reset closes the connection only after the inherited handling of the command.
        if (Message.WParam == OC_Reset)
            SetOpen(false);
        return;
    default: inherited::Dispatch(Message);
    }
}

bool TConnection::IsDetected() const
{
    // Detection is kept in status bit ST_1, which SetDetected sets.
    return (StatusFlags & StBit(ST_1)) != 0;
}

// ---- Virtual operations ----

void TConnection::SetDetected(bool On)
{
    // A repeated value does nothing; a change notifies the field and fires OnChange.
    if (IsDetected() == On)
        return;
    SetStatus(StBit(ST_1), On);
    NotifyFieldChanged(FK_Undefined, 0, true);
    Fire(OnChange, this);
}

void TConnection::SetForm(TCustomForm* Form)
{
    FForm = Form;
}

TTarnObject* TConnection::GetAuxObject()
{
    return nullptr;
}

void TConnection::SpareConnProc() {}

void TConnection::SetTimeAsHour(bool Value)
{
    // The flag goes out as a byte of 1 or 0 through the same property path as the rate.
    const uint8_t Data = Value ? 1 : 0;
    SendProperty(PR_TimeAsHour, &Data);
}

void TConnection::SetTimeCodeRate(uint8_t Value)
{
    SendProperty(PR_TimeCode, &Value);
}

void TConnection::SetOpen(bool On)
{
    // Opening stamps FLastContact, so CheckTimeout counts silence from this moment.
    if (On) {
        FLastContact = Clock().MonotonicMs();
        if (FLinkOnOpen && !IsLinked())
            SetLinked(true);
    } else if (FOpen) {
        const bool WasLinked = IsLinked();
        SetLinked(false);
        if (WasLinked)
            SetLinked(true);
    }
    const bool Changed = On != FOpen;
    FOpen = On;
    if (Changed) {
        // A real change clears activity directly; closing an already closed connection clears it
        // through SetActivity instead.
        if (!On)
            FActivity = false;
        StatusChanged();
        Fire(OnChange, this);
    } else if (!On) {
        SetActivity(false);
    }
}

TDmxArea* TConnection::GetOutputArea()
{
    return FOutputArea;
}

TDmxArea* TConnection::GetInputArea()
{
    return FInputArea;
}

void TConnection::SetOutputArea(TDmxArea* Area)
{
    // Passing the held area again is a no-op, so the area is never freed out from under itself;
    // otherwise the old area is freed and the new one owned.
    if (Area == FOutputArea)
        return;
    FreeObject(FOutputArea);
    FOutputArea = Area;
    if (Area)
        Area->SetOwner(this);
}

void TConnection::SetInputArea(TDmxArea* Area)
{
    if (Area == FInputArea)
        return;
    FreeObject(FInputArea);
    FInputArea = Area;
    if (Area)
        Area->SetOwner(this);
}

void TConnection::SetLinked(bool On)
{
    if (On == FLinked)
        return;
    FLinked = On;
    NotifyFieldChanged(FK_Undefined, 0, true);
}

bool TConnection::IsLinked()
{
    return FLinked;
}

void TConnection::SpareConnProc2() {}

void TConnection::EnableOutputBlock(int32_t N, bool On)
{
    // A missing area or block is ignored, and SetEnabled is called only on a real change.
    TDmxBlock* Block = FOutputArea ? FOutputArea->GetBlock(N) : nullptr;
    if (Block && Block->Enabled() != On)
        Block->SetEnabled(On);
}

void TConnection::EnableInputBlock(int32_t N, bool On)
{
    // With exclusive blocks, enabling input block N first disables output block N.
    if (On && FExclusiveBlocks)
        EnableOutputBlock(N, false);
    TDmxBlock* Block = FInputArea ? FInputArea->GetBlock(N) : nullptr;
    if (Block && Block->Enabled() != On)
        Block->SetEnabled(On);
}

void TConnection::SetTimeCodeSource(TTarnnetObject* Obj)
{
    // When SendReference reports false the source is applied locally with Flag 0, so Value is the
    // object itself.
    if (Obj != FTimeCodeSource && !SendReference(PR_TimeCodeSource, Obj))
        ApplyProperty(0, PR_TimeCodeSource, static_cast<TTarnObject*>(Obj));
}

std::string TConnection::GetTimeText()
{
    return "**:**:**:**";
}

void TConnection::OutputBlock(TDmxArea*, int32_t, uint32_t) {}

int32_t TConnection::HandleMidiRecord(const TMidiDataRecord&)
{
    return 0;
}

void TConnection::SpareConnProc3() {}

bool TConnection::CanUseBlock(TDmxBlock* Block, TDmxBlock* Other)
{
    // With Other given: Block is required, and it is usable when Other has no use check or Block
    // is unmarked.
    if (Other) {
        if (!Block)
            return false;
        return Other->UseCheck() == 0 || (Block->StatusFlags & BS_Mark) == 0;
    }
    // Without Other: an output area is required; with its use check off any block is usable, else
    // Block must exist and be unmarked.
    if (!FOutputArea)
        return false;
    if (FOutputArea->BlockUseCheck() == 0)
        return true;
    return Block && (Block->StatusFlags & BS_Mark) == 0;
}

TComponent* TConnection::CreateSetupFrame(TComponent*)
{
    return nullptr;
}

bool TConnection::HasSetupFrame()
{
    return false;
}

bool TConnection::GetNumberRange(bool Flag, uint16_t Value, uint16_t& Min, uint16_t& Max, bool& Out)
{
    // Fixed range 0..255 and Out is the inverse of Flag; e.g. Value 300 returns false.
    Min = 0;
    Max = 255;
    Out = !Flag;
    return Value >= Min && Value <= Max;
}

int32_t TConnection::TranslateValue(int32_t, int32_t B)
{
    return B;
}

int32_t TConnection::SpareConnFunc(int32_t, int32_t)
{
    return 0;
}

// ---- Plain operations ----

void TConnection::SetActivity(bool On)
{
    // Activity opens the connection and stamps the time; SetOpen(true) never calls back into
    // SetActivity, so there is no loop.
    if (On) {
        SetOpen(true);
        FActivityTime = Clock().MonotonicMs();
    }
    if (On == FActivity)
        return;
    FActivity = On;
    StatusChanged();
}

void TConnection::CheckTimeout()
{
    // A remote mirror below its root is left to the root's own check.
    if (IsRemoteMirror() && GetRoot() != this)
        return;
    // With no timeout only activity decays, after 2 rounded seconds without SetActivity(true).
    if (FTimeout == 0) {
        if (RoundedSecondsSince(FActivityTime) >= ActivitySeconds)
            SetActivity(false);
        return;
    }
    // E.g. FTimeout 5 with last contact 6.4 s ago: 6 > 5 closes the connection, and 6 >= 2 with it
    // closed clears activity.
    const int64_t Silent = RoundedSecondsSince(FLastContact);
    if (Silent > FTimeout && FOpen)
        SetOpen(false);
    if (Silent >= ActivitySeconds && !FOpen)
        SetActivity(false);
}

void TConnection::SetStatusIcon(uint8_t Index)
{
    if (Index == FStatusIcon)
        return;
    FStatusIcon = Index;
    StatusChanged();
}

void TConnection::SetOutputBlockCount(int32_t Count, uint8_t Option)
{
    // The area is created on first use and owned through SetOutputArea; Option becomes its block
    // use check (CanUseBlock reads it).
    if (!FOutputArea)
        SetOutputArea(TDmxArea::Create(AK_Output, 0));
    FOutputArea->SetBlockCount(Count);
    FOutputArea->SetBlockUseCheck(Option);
}

void TConnection::SetInputBlockCount(int32_t Count, uint8_t Option)
{
    // For the input area a nonzero Option turns on block marking.
    if (!FInputArea)
        SetInputArea(TDmxArea::Create(AK_Input, 0));
    FInputArea->SetBlockCount(Count);
    FInputArea->SetBlockMark(Option != 0);
}

void TConnection::IncNetUpdates()
{
    if (FNetUpdateCount < MaxNetUpdates)
        ++FNetUpdateCount;
}

void TConnection::DecNetUpdates()
{
    if (FNetUpdateCount > 0)
        --FNetUpdateCount;
}

void TConnection::SetMidiInName(const std::string& Name)
{
    if (Name == FMidiInName)
        return;
    // A new name closes the old port and drops the link; the same name keeps the port open.
    SwitchPort(FMidiInPort, false);
    FMidiInName = Name;
    // The program keeps no register of MIDI ports to resolve a path against.
    FMidiInPort = nullptr;
}

void TConnection::SetMidiOutName(const std::string& Name)
{
    if (Name == FMidiOutName)
        return;
    SwitchPort(FMidiOutPort, false);
    FMidiOutName = Name;
    FMidiOutPort = nullptr;
}

void TConnection::SetTcSourceName(const std::string& Name)
{
    FTcSourceName = Name;
    FTimeCodeSource = nullptr;
}

void TConnection::LinkPort(TTarnObject*& Port, std::string& Name, TTarnObject* NewPort)
{
    // Close, replace, rename, open, in this order: passing the held port again closes it and
    // reopens it, and a null port leaves an empty name.
    SwitchPort(Port, false);
    Port = NewPort;
    Name = PathNameOf(NewPort);
    SwitchPort(Port, true);
}

// ---- Overrides ----

int32_t TConnection::SpareNetQuery(int32_t, int32_t)
{
    return 0;
}

int32_t TConnection::GetImageIndex(int32_t A, int32_t B)
{
    const int32_t Index = inherited::GetImageIndex(A, B);
    // A closed connection with FClosedImage shows the next image index.
    return FClosedImage && !FOpen && Index != NoIcon ? Index + 1 : Index;
}

int32_t TConnection::GetStateIndex()
{
    // -1 without an input area; otherwise the highest receive state among its blocks, 0 when it
    // has none.
    if (!FInputArea)
        return -1;
    uint8_t Highest = 0;
    for (int32_t I = 0; I < FInputArea->GetBlockCount(); ++I) {
        if (TDmxBlock* Block = FInputArea->GetBlock(I))
            Highest = std::max(Highest, Block->GetReceiveState());
    }
    return Highest;
}

TTarnObject* TConnection::Traverse(const TTraverseFunc& Func, uint8_t Mode, bool FindFirst)
{
    TTarnObject* Found = inherited::Traverse(Func, Mode, FindFirst);
    // The areas are walked only when Mode has bit 0x02 or 0x04, and not after a first match has
    // been found.
    if ((FindFirst && Found) || !(Mode & 0x06))
        return Found;
    // The areas are walked like children, although they are no sub-objects.
    const auto AreaMode = static_cast<uint8_t>((Mode >> 1) | (Mode & 0x04));
    // An output area owned by another object is left out of the walk.
    TDmxArea* Output = FOutputArea && FOutputArea->Owner() == this ? FOutputArea : nullptr;
    for (TDmxArea* Area : {Output, FInputArea}) {
        // On a first match the area itself is returned, not the object found inside it.
        if (Area && Area->Traverse(Func, AreaMode, FindFirst) && FindFirst)
            return Area;
    }
    return Found;
}

void TConnection::BuildPopupMenu(TObject* Browser, uint8_t Mode, TMenuEntry* Items, TSFieldKind FieldKind,
                                 uint32_t FieldId, TTarnObject* Target, int32_t Depth, const TMenuContext& Context,
                                 intptr_t X)
{
    inherited::BuildPopupMenu(Browser, Mode, Items, FieldKind, FieldId, Target, Depth, Context, X);
    // Entries are added only for modes 1 and 4 and only when a list is given.
    if (!Items || (Mode != 1 && Mode != 4))
        return;
    auto* AOwner = dynamic_cast<TComponent*>(Browser);
    // The actions read the area when clicked, not when the menu is built.
    if (FOutputArea)
        AddMenuItem(Browser, AOwner, ShowOutputCommand, "Show Output", Items, 0,
                    [this](TObject*) { ShowArea(GetOutputArea(), true); });
    if (FInputArea)
        AddMenuItem(Browser, AOwner, ShowInputCommand, "Show Input", Items, 0,
                    [this](TObject*) { ShowArea(GetInputArea(), false); });
}

void TConnection::ShowArea(TDmxArea* Area, bool NoSources)
{
    if (Area)
        ShowOutputForm(nullptr, NoSources, Area);
}

bool TConnection::ActivateWindow(bool QueryOnly)
{
    // The query reports only whether a form exists; bringing it forward still returns false.
    if (QueryOnly)
        return FForm != nullptr;
    if (!FForm)
        return inherited::ActivateWindow(QueryOnly);
    try {
        FForm->SetWindowState(wsNormal);
        FForm->BringToFront();
        FForm->Show();
    } catch (const std::exception&) {
        // A window that cannot come to the front stays where it is.
    }
    return false;
}

void TConnection::ApplyProperty(uint8_t Flag, uint16_t PropId, const void* Value)
{
    auto* Data = const_cast<void*>(Value);
    // A link's Value is the object itself, or with Flag set a pointer to its unique id.
    auto LinkedObject = [this, Flag, Data]() -> TTarnObject* {
        if (!Data)
            return nullptr;
        if (Flag)
            return FindObjectById(*static_cast<const uint32_t*>(Data), 0);
        return static_cast<TTarnObject*>(Data);
    };
    switch (PropId) {
    case PR_MidiInPort: LinkPort(FMidiInPort, FMidiInName, LinkedObject()); break;
    case PR_MidiOutPort: LinkPort(FMidiOutPort, FMidiOutName, LinkedObject()); break;
    case PR_TimeCodeSource:
        // A linked object that is not a net object clears the source, and its name becomes empty.
        FTimeCodeSource = dynamic_cast<TTarnnetObject*>(LinkedObject());
        FTcSourceName = PathNameOf(FTimeCodeSource);
        break;
    case PR_TimeCode:
        // The three field properties return early: they skip the common tail and report a net
        // change only when SetFieldChecked accepts the value.
        if (SetFieldChecked(true, FK_Byte, FI_TimeCodeRate, Data, 0, 0))
            NetChanged(0, 1);
        return;
    case PR_TimeAsHour:
        if (SetFieldChecked(true, FK_Bool, FI_TimeAsHour, Data, 0, 0))
            NetChanged(0, 1);
        return;
    case PR_DenyRemoteAdmin:
        if (SetFieldChecked(true, FK_Bool, FI_DenyRemoteAdmin, Data, 0, 0))
            NetChanged(0, 1);
        return;
    default: inherited::ApplyProperty(Flag, PropId, Value); return;
    }
    // Only the link properties reach here: notify the field and report the net change.
    NotifyFieldChanged(FK_Undefined, 0, true);
    NetChanged(0, 1);
}

bool TConnection::GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P)
{
    P = nullptr;
    // Three ids map to this object's members; any other field is asked of the parent.
    if (FieldKind == FK_Byte && FieldId == FI_TimeCodeRate)
        P = &FTimeCodeRate;
    else if (FieldKind == FK_Bool && FieldId == FI_TimeAsHour)
        P = &FTimeAsHour;
    else if (FieldKind == FK_Bool && FieldId == FI_DenyRemoteAdmin)
        P = &FDenyRemoteAdmin;
    return P ? true : inherited::GetFieldPtr(FieldKind, FieldId, P);
}

void TConnection::Load(TSReader& Reader)
{
    inherited::Load(Reader);
    // The order must match Store: output area, then input area.
    SetOutputArea(Reader.GetAs<TDmxArea>());
    SetInputArea(Reader.GetAs<TDmxArea>());
}

void TConnection::Store(TSWriter& Writer)
{
    inherited::Store(Writer);
    Writer.Put(FOutputArea);
    Writer.Put(FInputArea);
}

void TConnection::StoreFields(TSWriter& Writer)
{
    inherited::StoreFields(Writer);
    // The layout is rate-like bytes, three names, then one byte; LoadFields reads it back in the
    // same order.
    Writer.WriteByte(FMidi ? 1 : 0);
    Writer.WriteByte(FTimeCodeRate);
    Writer.WriteByte(FTimeAsHour);
    Writer.WriteLongStr(FMidiInName);
    Writer.WriteLongStr(FMidiOutName);
    Writer.WriteLongStr(FTcSourceName);
    Writer.WriteByte(FDenyRemoteAdmin);
}

void TConnection::LoadFields(TSReader& Reader)
{
    inherited::LoadFields(Reader);
    FMidi = Reader.ReadByte() != 0;
    FTimeCodeRate = Reader.ReadByte();
    // Any nonzero byte becomes 1.
    FTimeAsHour = Reader.ReadByte() != 0 ? 1 : 0;
    // Names go through the setters, so open ports are closed and links dropped; nothing is
    // relinked here.
    SetMidiInName(Reader.ReadLongStr());
    SetMidiOutName(Reader.ReadLongStr());
    SetTcSourceName(Reader.ReadLongStr());
    FDenyRemoteAdmin = Reader.ReadByte() != 0 ? 1 : 0;
}

void TConnection::StoreState(TSWriter& Writer)
{
    inherited::StoreState(Writer);
    Writer.WriteByte(FActivity ? 1 : 0);
    Writer.WriteByte(FOpen ? 1 : 0);
}

void TConnection::LoadState(TSReader& Reader)
{
    inherited::LoadState(Reader);
    // Flags are set directly, without SetOpen, so loading neither stamps contact nor cycles the
    // link; StatusChanged then runs once.
    FActivity = Reader.ReadByte() != 0;
    FOpen = Reader.ReadByte() != 0;
    StatusChanged();
}

void TConnection::LoadRegistry(TRegistry* Reg)
{
    inherited::LoadRegistry(Reg);
    // Each value is read only when present; the MIDI values are read only when FMidi is on,
    // possibly just loaded.
    if (Reg->ValueExists(RegMidi))
        FMidi = Reg->ReadBool(RegMidi);
    if (Reg->ValueExists(RegTimeCode)) {
        const int32_t Rate = Reg->ReadInteger(RegTimeCode);
        if (Rate >= 0 && Rate <= MaxTimeCodeRate)
            FTimeCodeRate = static_cast<uint8_t>(Rate);
    }
    if (FMidi) {
        if (Reg->ValueExists(RegTimeAsHour))
            FTimeAsHour = Reg->ReadBool(RegTimeAsHour) ? 1 : 0;
        if (Reg->ValueExists(RegMidiIn))
            SetMidiInName(Reg->ReadString(RegMidiIn));
        if (Reg->ValueExists(RegMidiOut))
            SetMidiOutName(Reg->ReadString(RegMidiOut));
        if (Reg->ValueExists(RegTcSource))
            SetTcSourceName(Reg->ReadString(RegTcSource));
    }
    if (Reg->ValueExists(RegDenyRemoteAdmin))
        FDenyRemoteAdmin = Reg->ReadBool(RegDenyRemoteAdmin) ? 1 : 0;
}

void TConnection::SaveRegistry(TRegistry* Reg)
{
    inherited::SaveRegistry(Reg);
    // MIDI values are written only while MIDI is on.
    if (FMidi) {
        Reg->WriteBool(RegMidi, true);
        Reg->WriteInteger(RegTimeCode, FTimeCodeRate);
        Reg->WriteBool(RegTimeAsHour, FTimeAsHour != 0);
        Reg->WriteString(RegMidiIn, FMidiInName);
        Reg->WriteString(RegMidiOut, FMidiOutName);
        Reg->WriteString(RegTcSource, FTcSourceName);
    }
    Reg->WriteBool(RegDenyRemoteAdmin, FDenyRemoteAdmin != 0);
}

void TConnection::SaveToStorage(TAppStorage* Storage)
{
    inherited::SaveToStorage(Storage);
    SaveArea(Storage, FOutputArea, OutputAreaName);
    SaveArea(Storage, FInputArea, InputAreaName);
}

void TConnection::SaveArea(TAppStorage* Storage, TDmxArea* Area, const std::string& Name)
{
    const int32_t Count = Area ? Area->GetBlockCount() : 0;
    // With no area the count is 0 and no blocks are written.
    Storage->WriteInteger("Num" + Name, Count);
    // Each block key is built from Base, e.g. the third output block under Base + "\In3".
    const std::string Base = Storage->GetCurrentPath();
    for (int32_t I = 0; I < Count; ++I) {
        TDmxBlock* Block = Area->GetBlock(I);
        if (!Block)
            continue;
        TStoragePath Path(Storage, Base + "\\" + Name + std::to_string(I + 1));
        if (Block->HasName())
            Storage->WriteString("Name", Block->GetStoredName());
        else if (Storage->ValueStored("Name"))
            Storage->DeleteValue("Name");
        Storage->WriteBoolean("Enabled", Block->Enabled());
        Storage->WriteInteger("G", Block->G());
        Storage->WriteInteger("U", Block->U());
        Storage->WriteInteger("S", Block->S());
        Storage->WriteInteger("ID", Block->Id());
        Storage->WriteInteger("SK", Block->SourceKind());
    }
}

void TConnection::LoadFromStorage(TAppStorage* Storage)
{
    inherited::LoadFromStorage(Storage);
    // A count outside 0..256 reads as 0, leaving the area as it is; the output area gets use check
    // 1, the input area no marking.
    const int32_t Outputs = ReadRanged(Storage, "Num" + std::string(OutputAreaName), 0, MaxStoredBlockCount);
    if (Outputs > 0) {
        SetOutputBlockCount(Outputs, 1);
        LoadAreaBlocks(Storage, FOutputArea, OutputAreaName);
    }
    const int32_t Inputs = ReadRanged(Storage, "Num" + std::string(InputAreaName), 0, MaxStoredBlockCount);
    if (Inputs > 0) {
        SetInputBlockCount(Inputs, 0);
        LoadAreaBlocks(Storage, FInputArea, InputAreaName);
    }
}

void TConnection::LoadAreaBlocks(TAppStorage* Storage, TDmxArea* Area, const std::string& Name)
{
    // Missing or out-of-range values take defaults; e.g. the fourth block (I = 3) gets universe 3
    // and sequence 4.
    const std::string Base = Storage->GetCurrentPath();
    for (int32_t I = 0; I < Area->GetBlockCount(); ++I) {
        TDmxBlock* Block = Area->GetBlock(I);
        if (!Block)
            continue;
        TStoragePath Path(Storage, Base + "\\" + Name + std::to_string(I + 1));
        Block->SetName(Storage->ReadString("Name", ""));
        Block->SetEnabled(Storage->ReadBoolean("Enabled", false));
        Block->SetGroup(static_cast<uint16_t>(ReadRanged(Storage, "G", 0, 0xFFFF)));
        Block->SetUniverse(static_cast<uint16_t>(ReadRanged(Storage, "U", I, 0xFFFF)));
        Block->SetSequence(static_cast<uint16_t>(ReadRanged(Storage, "S", I + 1, 0xFFFF)));
        Block->SetId(static_cast<uint8_t>(ReadRanged(Storage, "ID", 0, 0xFF)));
        Block->SetSourceKind(static_cast<uint8_t>(ReadRanged(Storage, "SK", 0, 0xFF)));
    }
}

// ---- TDmxAdapter ----

uint8_t TDmxAdapter::GetBlockDirection(int32_t N)
{
    // Output wins: 1 when output block N is enabled, else 2 for an enabled input block, else 0.
    TDmxArea* Output = GetOutputArea();
    TDmxBlock* OutBlock = Output ? Output->GetBlock(N) : nullptr;
    if (OutBlock && OutBlock->Enabled())
        return 1;
    TDmxArea* Input = GetInputArea();
    TDmxBlock* InBlock = Input ? Input->GetBlock(N) : nullptr;
    return InBlock && InBlock->Enabled() ? 2 : 0;
}

void TDmxAdapter::SetBlockDirection(int32_t N, uint8_t Dir)
{
    // The opposite side is disabled before enabling, so a block is never enabled both ways; other
    // values are ignored.
    switch (Dir) {
    case 0:
        EnableInputBlock(N, false);
        EnableOutputBlock(N, false);
        break;
    case 1:
        EnableInputBlock(N, false);
        EnableOutputBlock(N, true);
        break;
    case 2:
        EnableOutputBlock(N, false);
        EnableInputBlock(N, true);
        break;
    default: break;
    }
}

TDmxArea* TDmxAdapter::GetLinkedInputArea()
{
    return nullptr;
}

void TDmxAdapter::TickTestPattern()
{
    TDmxArea* Input = GetInputArea();
    // Only a device that is not real ramps its input blocks; the status icon is set either way.
    if (!FRealDevice && Input) {
        for (int32_t I = 0; I < Input->GetBlockCount(); ++I) {
            TDmxBlock* Block = Input->GetBlock(I);
            if (!Block)
                continue;
            // A handler of the step's change may free the block, with its area or this
            // adapter: the tick ends there.
            const TLifeFlag::TWatch Alive = Block->LifeWatch();
            Block->RampStep(Now());
            if (!Alive())
                return;
        }
    }
    const int Icon = AreaStateImageIndex(AreaState(GetOutputArea()), AreaState(GetInputArea()), 0);
    SetStatusIcon(static_cast<uint8_t>(Icon));
}

int32_t TDmxAdapter::GetStateIndex()
{
    // This replaces the area-based index: 4 when undetected, else a nonzero status icon, else 3
    // active, 2 open, 1 closed.
    if (!IsDetected())
        return 4;
    if (StatusIcon() != 0)
        return StatusIcon();
    if (Activity())
        return 3;
    return Open() ? 2 : 1;
}

std::string TDmxAdapter::GetDisplayName()
{
    return inherited::GetDisplayName() + (IsDetected() ? ", Detected!" : ", Not detected");
}

bool TDmxAdapter::ActivateWindow(bool)
{
    return false;
}

void TDmxAdapter::Dispatch(TMessage& Message)
{
    // The connection's tick, with its timeout check, runs before the test pattern.
    inherited::Dispatch(Message);
    if (Message.Msg == OM_Tick)
        TickTestPattern();
}
