/*
 * Sends DMX blocks out over Ethernet protocols and offers their settings to the object browser.
 * TDmxEtherOutputs is the container: it lists the protocol kinds still free in its menu and, on
 * the form-open command, opens the protocol of each output child. Each TEtherOutputProtocol makes
 * its protocol from RefKind when its fields or settings are loaded, then forwards most connection
 * calls to that protocol. Its output sends each block to the protocol's standard destination and
 * to its TDmxTarget children. Each TDmxTarget keeps one address and one block index, edited as
 * dotted text and as a list of the owner's blocks.
 */
#include "tarnnet/EtherOutputs.h"

#include "platform/DialogService.h"
#include "platform/Registry.h"
#include "platform/core/StringList.h"
#include "tarnnet/core/DottedIp.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/TarnMenus.h"
#include "tarnobject/core/SConstants.h"
#include "tarnobject/core/UxAppStorage.h"

// Stays null until the sub-list browser sets it; GetPropsFrameClass then falls back to the
// inherited frame class.
TClass SubListPropsFrameClass = nullptr;

namespace {

// The form event of OM_FormNotify that opens the protocols.
constexpr uint16_t FormOpenEvent = 7;

// The same name serves as the registry value and as the storage key of the TransmitStd flag.
const char* const RegTransmitStd = "TransmitStd";
const char* const InputObjectPath = "Input Object";
// The default for both bind addresses when the storage holds none.
const char* const AnyAddress = "0.0.0.0";

// The protocol kinds "Add Protocol" offers, in its order.
struct TProtocolKind {
    uint16_t ClassId;
    const char* Caption;
};
// Class ids without a named constant are shown as they are used; the menu lists the captions in
// this array's order.
constexpr TProtocolKind ProtocolKinds[] = {
    {CI_TarnPoolProtocol, "TarnNet DMX Pool"},
    {314, "ART-NET"},
    {322, "AVAB UDP"},
    {605, "Pathport"},
    {CI_StreamingAcn, "Streaming ACN"},
    {606, "Shownet"},
    {323, "ETC Net2"},
    {610, "Ethernet DMX"},
};

} // namespace

// ---- TDmxEtherOutputs ----

void TDmxEtherOutputs::InitNew()
{
    inherited::InitNew();
    SetName("Ethernet Output/Input");
    EnsureSubObjects();
}

std::string TDmxEtherOutputs::GetIdText()
{
    return "Ethernet Output";
}

bool TDmxEtherOutputs::WrapsKind(uint16_t Kind)
{
    // Children that are not output objects, or that wrap no protocol, never count as wrapping a
    // kind.
    for (int32_t I = 0; I < GetSubCount(); ++I) {
        auto* Output = dynamic_cast<TEtherOutputProtocol*>(GetSubObject(I));
        if (Output && Output->Protocol() && Output->Protocol()->ClassId() == Kind)
            return true;
    }
    return false;
}

void TDmxEtherOutputs::BuildPopupMenu(TObject* Browser, uint8_t Mode, TMenuEntry* Items, TSFieldKind FieldKind,
                                      uint32_t FieldId, TTarnObject* Target, int32_t Depth,
                                      const TMenuContext& Context, intptr_t X)
{
    inherited::BuildPopupMenu(Browser, Mode, Items, FieldKind, FieldId, Target, Depth, Context, X);
    // Only menu mode 1 gets the protocol submenu; other modes keep just the inherited entries.
    if (!Items || Mode != 1)
        return;
    auto* AOwner = dynamic_cast<TComponent*>(Browser);
    TTarnMenuItem* Add = AddMenuItem(Browser, AOwner, 0, "Add Protocol", Items, 0);
    for (const TProtocolKind& Kind : ProtocolKinds) {
        // The kinds are listed as the container knows them; choosing one adds nothing.
        if (!WrapsKind(Kind.ClassId))
            AddMenuItem(Browser, AOwner, Kind.ClassId, Kind.Caption, Add, 0, [](TObject*) {});
    }
    // When every kind is already wrapped the submenu would be empty, so it is freed rather than
    // shown.
    if (Add->Count() == 0)
        FreeObject(Add);
}

void TDmxEtherOutputs::Dispatch(TMessage& Message)
{
    if (Message.Msg == OM_FormNotify) {
        const auto& Command = static_cast<const TCmdMessage&>(Message);
        // Children that are not output objects, or whose protocol is not a TDmxEtherProtocol, are
        // skipped without error.
        if (Command.Kind == FormOpenEvent && Command.Arg != 0) {
            for (int32_t I = 0; I < GetSubCount(); ++I) {
                auto* Output = dynamic_cast<TEtherOutputProtocol*>(GetSubObject(I));
                if (auto* Protocol = Output ? dynamic_cast<TDmxEtherProtocol*>(Output->Protocol()) : nullptr)
                    Protocol->Open();
            }
            FOpened = true;
        }
    }
    // The message always reaches the inherited handler, whether or not it opened the protocols.
    inherited::Dispatch(Message);
}

// ---- TDmxEtherProtocol ----

void TDmxEtherProtocol::Open() {}

uint16_t TDmxEtherProtocol::GetParams(TLParamDef& Arr, TParamsOpt&)
{
    uint16_t Index = 0;
    // Two columns, Name and Input IP; the input IP column reads FI_BindIp through GetFieldPtr
    // below.
    AddParam(Arr, Index, FK_Text, 0, "Name", 120, 0, 0, 0, nullptr);
    AppendParam(Arr, Index, FK_Text, FI_BindIp, "Input IP", 120, 0, 0, 0, nullptr);
    return Index + 1;
}

int32_t TDmxEtherProtocol::GetImageIndex(int32_t, int32_t)
{
    const int32_t Index = TypeImageIndex(this, false);
    return Index == 0 && !IsDetected() ? 1 : Index;
}

std::string TDmxEtherProtocol::GetDisplayName()
{
    return GetName();
}

void TDmxEtherProtocol::FieldChanged(TSFieldKind FieldKind, uint32_t FieldId, bool Silent)
{
    inherited::FieldChanged(FieldKind, FieldId, Silent);
    // Every field change, whatever its kind or id, is also reported as a network change.
    NetChanged(1, 1);
}

bool TDmxEtherProtocol::GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P)
{
    // P is cleared first so that an unmatched field reaches the inherited lookup with no stale
    // pointer.
    P = nullptr;
    if (FieldKind == FK_Text && FieldId == FI_BindIp)
        P = &FBindIp;
    else if (FieldKind == FK_Text && FieldId == FI_SendIp)
        P = &FSendIp;
    return P ? true : inherited::GetFieldPtr(FieldKind, FieldId, P);
}

void TDmxEtherProtocol::StoreFields(TSWriter& Writer)
{
    inherited::StoreFields(Writer);
    // LoadFields reads these two strings back in this order, after the inherited fields; the two
    // lists must change together.
    Writer.WriteLongStr(FBindIp);
    Writer.WriteLongStr(FSendIp);
}

void TDmxEtherProtocol::LoadFields(TSReader& Reader)
{
    inherited::LoadFields(Reader);
    FBindIp = Reader.ReadLongStr();
    FSendIp = Reader.ReadLongStr();
}

// ---- TEtherOutputProtocol ----

TEtherOutputProtocol::~TEtherOutputProtocol()
{
    SetProtocol(nullptr, false);
}

void TEtherOutputProtocol::SetProtocol(TConnection* AProtocol, bool Owns)
{
    // Passing the current protocol again frees nothing and only updates ownership, so
    // SetProtocol(P, true) then SetProtocol(P, false) keeps P but stops owning it.
    if (AProtocol != FProtocol) {
        if (FOwnsProtocol)
            FreeObject(FProtocol);
        FProtocol = AProtocol;
    }
    // A null protocol is never owned, so the destructor's SetProtocol(nullptr, false) frees an
    // owned protocol and then clears the flag.
    FOwnsProtocol = Owns && FProtocol;
    if (FOwnsProtocol)
        FProtocol->SetOwner(this);
}

void TEtherOutputProtocol::MakeProtocolOfKind()
{
    // An existing protocol is kept, and RefKind 0 or a missing registry makes nothing.
    if (FProtocol || FRefKind == 0 || !SobjRegistry)
        return;
    const TSobjRegister* Entry = SobjRegistry->EntryOf(FRefKind);
    // The class is checked against TConnection before the factory runs, so the cast below cannot
    // drop a made object.
    if (!Entry || !Entry->Factory || !Entry->ClassRef || !Entry->ClassRef->InheritsFrom(TConnection::StaticClass()))
        return;
    TSobject* Made = Entry->Factory();
    // AfterConstruction runs before the object is wrapped, so it is complete when SetProtocol
    // takes ownership.
    Made->AfterConstruction();
    SetProtocol(dynamic_cast<TConnection*>(Made), true);
}

TDmxTarget* TEtherOutputProtocol::Target(int32_t Index) const
{
    return dynamic_cast<TDmxTarget*>(GetSubObject(Index));
}

void TEtherOutputProtocol::OutputBlock(TDmxArea* Area, int32_t N, uint32_t Ip)
{
    if (!FProtocol)
        return;
    // With TransmitStd and two enabled targets of block N that have addresses, the block goes out
    // three times: once to Ip, then to each target.
    if (TransmitStd())
        FProtocol->OutputBlock(Area, N, Ip);
    for (int32_t I = 0; I < GetSubCount(); ++I) {
        TDmxTarget* T = Target(I);
        // A target with address 0 is skipped even when enabled; targets are matched by SourceIndex
        // against N.
        if (T && T->Enabled() && T->SourceIndex() == N && T->Ip() != 0)
            FProtocol->OutputBlock(Area, N, T->Ip());
    }
}

TDmxArea* TEtherOutputProtocol::GetLinkedInputArea()
{
    return FProtocol ? FProtocol->GetInputArea() : nullptr;
}

bool TEtherOutputProtocol::GetNumberRange(bool Flag, uint16_t Value, uint16_t& Min, uint16_t& Max, bool& Out)
{
    // With no protocol the range is empty (0 to 0), Out is the inverse of Flag, and the call
    // reports false.
    if (FProtocol)
        return FProtocol->GetNumberRange(Flag, Value, Min, Max, Out);
    Min = 0;
    Max = 0;
    Out = !Flag;
    return false;
}

int32_t TEtherOutputProtocol::TranslateValue(int32_t A, int32_t B)
{
    return FProtocol ? FProtocol->TranslateValue(A, B) : inherited::TranslateValue(A, B);
}

int32_t TEtherOutputProtocol::SpareConnFunc(int32_t A, int32_t B)
{
    return FProtocol ? FProtocol->SpareConnFunc(A, B) : inherited::SpareConnFunc(A, B);
}

TComponent* TEtherOutputProtocol::CreateSetupFrame(TComponent*)
{
    return nullptr;
}

bool TEtherOutputProtocol::HasSetupFrame()
{
    return true;
}

void TEtherOutputProtocol::ShowAreas(TObject* Frame)
{
    auto* Link = dynamic_cast<TSubListFrameLink*>(Frame);
    if (!Link)
        return;
    // A reused or unbound frame shows no side of the object bound before.
    auto* Output = dynamic_cast<TEtherOutputProtocol*>(Link->BoundObject());
    Link->SetOutputRoot(Output ? Output->GetOutputArea() : nullptr);
    Link->SetInputRoot(Output && Output->Protocol() ? Output->Protocol()->GetInputArea() : nullptr);
}

void TEtherOutputProtocol::GetTypeId(TUniqueRef& Ref)
{
    ClearTypeId(Ref);
    // IdLow carries RefKind, so output objects of different protocol kinds get different type ids.
    Ref.ClassId = static_cast<uint16_t>(ClassId());
    Ref.IdLow = FRefKind;
}

std::string TEtherOutputProtocol::GetDisplayName()
{
    return GetName();
}

std::string TEtherOutputProtocol::GetIdText()
{
    return GetName();
}

int32_t TEtherOutputProtocol::Query(uint8_t Code, TTarnObject* Obj, uint16_t W1, uint16_t W2)
{
    // QC_NoDelete is always answered with 0; every other query code goes to the inherited handler.
    return Code == QC_NoDelete ? 0 : inherited::Query(Code, Obj, W1, W2);
}

TTarnObject* TEtherOutputProtocol::Traverse(const TTraverseFunc& Func, uint8_t Mode, bool FindFirst)
{
    TTarnObject* Found = inherited::Traverse(Func, Mode, FindFirst);
    // A protocol that is not owned is never walked, and a find that already succeeded stops here.
    if ((FindFirst && Found) || !FOwnsProtocol || !FProtocol)
        return Found;
    // The protocol is walked as a part of this object, itself included.
    TTarnObject* InProtocol = FProtocol->Traverse(Func, static_cast<uint8_t>(Mode | 0x01), FindFirst);
    // A find that succeeds inside the protocol returns the protocol object itself.
    return FindFirst && InProtocol ? FProtocol : Found;
}

TClass TEtherOutputProtocol::GetPropsFrameClass()
{
    return SubListPropsFrameClass ? SubListPropsFrameClass : inherited::GetPropsFrameClass();
}

TComponent* TEtherOutputProtocol::CreatePropsFrame(TComponent* AOwner, TClass FrameClass)
{
    TComponent* Frame = inherited::CreatePropsFrame(AOwner, FrameClass);
    // The frame shows whatever output object it is bound to, so it keeps no reference to
    // this one.
    if (auto* Link = dynamic_cast<TSubListFrameLink*>(Frame))
        Link->SetOnObjectChanged([](TObject* Sender) { ShowAreas(Sender); }, this);
    return Frame;
}

uint16_t TEtherOutputProtocol::GetParams(TLParamDef& Arr, TParamsOpt&)
{
    uint16_t Index = 0;
    // Without a protocol only the Name column is offered; the send and bind columns need one.
    AddParam(Arr, Index, FK_Text, 0, "Name", 120, 0, 0, 0, nullptr);
    if (!FProtocol)
        return Index + 1;
    AppendParam(Arr, Index, FK_Bool, FI_TransmitStd, "Send std output", 90, LP_Editable | LP_CheckImage, 0, 0,
                nullptr);
    // Only a Streaming ACN protocol gets the two bind address columns.
    if (FProtocol->ClassId() == CI_StreamingAcn) {
        AppendParam(Arr, Index, FK_Text, FI_BindIp, "Bind to Input IP", 120, LP_Editable, 0, 0, FProtocol);
        AppendParam(Arr, Index, FK_Text, FI_SendIp, "Bind to Output IP", 120, LP_Editable, 0, 0, FProtocol);
    }
    return Index + 1;
}

bool TEtherOutputProtocol::GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P)
{
    // The flag is stored as a byte, and the field protocol reaches that byte directly.
    if (FieldKind == FK_Bool && FieldId == FI_TransmitStd) {
        P = &FTransmitStd;
        return true;
    }
    return inherited::GetFieldPtr(FieldKind, FieldId, P);
}

void TEtherOutputProtocol::StoreFields(TSWriter& Writer)
{
    inherited::StoreFields(Writer);
    // LoadFields reads RefKind and then the flag in this order, after the inherited fields.
    Writer.WriteWord(FRefKind);
    Writer.WriteByte(FTransmitStd);
}

void TEtherOutputProtocol::LoadFields(TSReader& Reader)
{
    inherited::LoadFields(Reader);
    FRefKind = Reader.ReadWord();
    // Any non-zero byte is kept as 1, so TransmitStd reads back as a plain boolean.
    FTransmitStd = Reader.ReadByte() != 0 ? 1 : 0;
    // RefKind has to be read before this call, because it chooses which protocol class to make.
    MakeProtocolOfKind();
}

void TEtherOutputProtocol::LoadRegistry(TRegistry* Reg)
{
    inherited::LoadRegistry(Reg);
    // A missing value leaves the current TransmitStd as it was.
    if (Reg->ValueExists(RegTransmitStd))
        SetTransmitStd(Reg->ReadBool(RegTransmitStd));
}

void TEtherOutputProtocol::SaveRegistry(TRegistry* Reg)
{
    inherited::SaveRegistry(Reg);
    Reg->WriteBool(RegTransmitStd, TransmitStd());
}

void TEtherOutputProtocol::SaveToStorage(TAppStorage* Storage)
{
    // The base path is taken before the inherited write, and the protocol's sub-path is built from
    // it.
    const std::string Base = Storage->GetCurrentPath();
    inherited::SaveToStorage(Storage);
    Storage->WriteInteger("RefKind", FRefKind);
    if (!FProtocol)
        return;
    // While Path lives, the writes below go under Base\Input Object rather than the output
    // object's own path.
    TStoragePath Path(Storage, Base + "\\" + InputObjectPath);
    if (auto* Ether = dynamic_cast<TDmxEtherProtocol*>(FProtocol)) {
        // Only TDmxEtherProtocol protocols have bind addresses; other protocols save just the flag
        // and their own settings.
        Storage->WriteString("BindIp", Ether->BindIp());
        Storage->WriteString("SendIp", Ether->SendIp());
    }
    Storage->WriteBoolean(RegTransmitStd, TransmitStd());
    FProtocol->SaveToStorage(Storage);
}

void TEtherOutputProtocol::LoadFromStorage(TAppStorage* Storage)
{
    const std::string Base = Storage->GetCurrentPath();
    inherited::LoadFromStorage(Storage);
    const int32_t Kind = Storage->ReadInteger("RefKind", 0);
    // A stored kind outside 0..65535 becomes 0, so 70000 makes no protocol at all.
    FRefKind = Kind >= 0 && Kind <= 0xFFFF ? static_cast<uint16_t>(Kind) : 0;
    MakeProtocolOfKind();
    if (!GetOutputArea())
        SetOutputBlockCount(16, 1);
    // A loaded output object is always marked detected, even when it has no protocol.
    SetDetected(true);
    if (!FProtocol)
        return;
    TStoragePath Path(Storage, Base + "\\" + InputObjectPath);
    if (auto* Ether = dynamic_cast<TDmxEtherProtocol*>(FProtocol)) {
        Ether->SetBindIp(Storage->ReadString("BindIp", AnyAddress));
        Ether->SetSendIp(Storage->ReadString("SendIp", AnyAddress));
    }
    // A missing flag loads as on, so the standard destination is sent by default.
    SetTransmitStd(Storage->ReadBoolean(RegTransmitStd, true));
    FProtocol->LoadFromStorage(Storage);
}

// ---- TDmxTarget ----

void TDmxTarget::SetIp(uint32_t Value)
{
    FIp = Value;
    // Every address change is reported, including a clear to 0.
    NotifyFieldChanged(FK_Undefined, 0, true);
}

TDmxArea* TDmxTarget::SourceArea() const
{
    auto* Output = dynamic_cast<TConnection*>(Owner());
    // Null when the owner is not a connection or has no output area; GetFieldStrings then lists
    // nothing.
    return Output ? Output->GetOutputArea() : nullptr;
}

uint16_t TDmxTarget::GetParams(TLParamDef& Arr, TParamsOpt&)
{
    uint16_t Index = 0;
    AddParam(Arr, Index, FK_Bool, FI_TargetEnabled, "E", 20, LP_Editable | LP_CheckImage, 0, 0, nullptr);
    // The column shows the short caption E and keeps the full word as its title.
    Arr[Index].Title = "Enabled";
    AppendParam(Arr, Index, FK_Text, 0, "Name", 120, LP_Editable, 0, 0, nullptr);
    AppendParam(Arr, Index, FK_Text, FI_TargetIp, "IP", 120, LP_Editable, 0, 0, nullptr);
    AppendParam(Arr, Index, FK_ByteKind, FI_TargetSource, "Source", 120, LP_Editable, 0, 0, nullptr);
    return Index + 1;
}

bool TDmxTarget::GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P)
{
    P = nullptr;
    if (FieldKind == FK_Bool && FieldId == FI_TargetEnabled)
        P = &FEnabled;
    else if (FieldKind == FK_Word && FieldId == 1)
        P = &FWord1;
    else if (FieldKind == FK_Word && FieldId == 2)
        P = &FWord2;
    else if (FieldKind == FK_ByteKind && FieldId == FI_TargetSource)
        P = &FSourceIndex;
    return P ? true : inherited::GetFieldPtr(FieldKind, FieldId, P);
}

bool TDmxTarget::CanSetField(bool IsIncrement, TSFieldKind& FieldKind, void* Data, uint32_t& FieldId)
{
    // Increments and other fields pass straight to the inherited check.
    if (!IsIncrement && FieldKind == FK_Text && FieldId == FI_TargetIp) {
        const auto& Text = *static_cast<const std::string*>(Data);
        // A text that names no address would otherwise reach the wire as 255.255.255.255.
        if (!Text.empty() && !ParseDottedIp(Text)) {
            DialogService().Beep(MB_OK);
            return false;
        }
    }
    return inherited::CanSetField(IsIncrement, FieldKind, Data, FieldId);
}

void TDmxTarget::SetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, const void* Data, bool Notify)
{
    if (FieldKind != FK_Text || FieldId != FI_TargetIp) {
        inherited::SetFieldValue(FieldKind, FieldId, Data, Notify);
        return;
    }
    const auto& Text = *static_cast<const std::string*>(Data);
    // Empty text stores 0, which OutputBlock reads as no address; unparsable text leaves FIp as it
    // was.
    if (Text.empty())
        SetIp(0);
    else if (auto Ip = ParseDottedIp(Text))
        SetIp(*Ip);
}

std::string TDmxTarget::GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number)
{
    if (FieldKind == FK_Text && FieldId == FI_TargetIp)
        return DottedIpText(FIp);
    if (FieldKind == FK_ByteKind && FieldId == FI_TargetSource)
        return "DmxBlock." + std::to_string(FSourceIndex + 1);
    return inherited::GetFieldText(FieldKind, FieldId, Index, Number);
}

std::unique_ptr<TStringList, TObjectDeleter> TDmxTarget::GetFieldStrings(TSFieldKind FieldKind, uint32_t FieldId)
{
    if (FieldKind != FK_ByteKind || FieldId != FI_TargetSource)
        return inherited::GetFieldStrings(FieldKind, FieldId);
    // Each block carries its place, the value SourceIndex takes; ListSubObjects would carry
    // each block's own (FK_ByteKind, 1) field, its Id.
    std::unique_ptr<TStringList, TObjectDeleter> List(New<TStringList>());
    if (TDmxArea* Area = SourceArea()) {
        for (int32_t I = 0; I < Area->GetBlockCount(); ++I) {
            if (TDmxBlock* Block = Area->GetBlock(I))
                List->AddObject(Block->GetFieldText(FK_Text, 0, 0, 0), ValueAsObject(I));
        }
    }
    return List;
}

// ---- Start-up ----

void InitEtherOutputs()
{
    // The static flag makes later calls return before InitDmx and the registrations run again.
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    InitDmx();
    RegisterSobjClass<TDmxEtherOutputs>(CI_DmxEtherOutputs);
    RegisterSobjClass<TEtherOutputProtocol>(CI_EtherOutputProtocol);
    RegisterSobjClass<TDmxTarget>(CI_DmxTarget, "DMX Target");
}
