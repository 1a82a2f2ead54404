/*
 * Keeps the source references of output-side DMX blocks bound to input-side blocks. A TDeviceRef
 * holds a node name, a source name and merge values (patch, start, size, priority, time-out); Bind
 * records each bound reference in a process-wide registry and has the owning TAcnDevs recompute
 * its hub listening. TAcnDevs owns the references, adds them from a dropped block or from typed
 * text, and on OM_SobjToBeDeleted deletes those bound to the dying object. ResolveDmxSources pairs
 * input and output areas from DmxAreaList and binds by exact names; ForgetDmxSource uses the
 * registry to unbind across all lists.
 */
#include "tarnnet/DmxSources.h"

#include <algorithm>
#include <vector>

#include "tarnnet/DmxAreas.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnMenus.h"
#include "tarnobject/core/SConstants.h"

namespace {

// Field ids of a reference.
constexpr uint32_t FI_Patch = 1;      // FK_Word
constexpr uint32_t FI_Size = 2;       // FK_Word
constexpr uint32_t FI_Priority = 3;   // FK_Word
constexpr uint32_t FI_Start = 4;      // FK_Word
constexpr uint32_t FI_Timeout = 1;    // FK_TimeDate
constexpr uint32_t FI_NodeText = 2;   // FK_Text
constexpr uint32_t FI_SourceText = 1; // FK_Special

constexpr int32_t EditableColumn = LP_Editable + LP_WheelInc;
// The drop mode of the add-reference action.
constexpr uint8_t DM_AddReference = 4;

// Every bound reference, wherever its list is, so that no reference keeps a freed source.
std::vector<TDeviceRef*>& BoundRefs()
{
    // The vector is made once and never destroyed, so it still exists whenever any reference's
    // destructor unbinds.
    static auto* Refs = new std::vector<TDeviceRef*>();
    return *Refs;
}

// Binds the references of Output that name Input's root and one of its blocks.
void BindByName(TDmxArea* Output, TDmxArea* Input)
{
    // The node name is read once per input area; every reference must match it and a block's name
    // exactly.
    const std::string Node = Input->GetRootName();
    for (int32_t D = 0; D < Input->GetBlockCount(); ++D) {
        TDmxBlock* Source = Input->GetBlock(D);
        if (!Source)
            continue;
        const std::string SourceName = Source->GetName();
        for (int32_t B = 0; B < Output->GetBlockCount(); ++B) {
            TDmxBlock* Block = Output->GetBlock(B);
            TAcnDevs* Sources = Block ? Block->Sources() : nullptr;
            if (!Sources)
                continue;
            // A reference matching blocks of several input areas ends bound to the last one
            // visited; re-binding to the same block returns early in Bind.
            for (int32_t R = 0; R < Sources->GetRefCount(); ++R) {
                TDeviceRef* Ref = Sources->GetRef(R);
                if (Ref && Ref->NodeName() == Node && Ref->SourceName() == SourceName)
                    Ref->Bind(Source);
            }
        }
    }
}

} // namespace

// ---- TDeviceRef ----

TDeviceRef* TDeviceRef::Create(TAcnDevs* Owner, uint8_t Priority, uint16_t Size, uint16_t Start,
                               TTarnObject* Source, uint16_t Patch, uint16_t SourceClassId,
                               const std::string& NodeName, const std::string& SourceName)
{
    auto* Ref = New<TDeviceRef>();
    Ref->EnsureSubObjects();
    Ref->SetOwner(Owner);
    if (Source) {
        Ref->Bind(Source);
    } else {
        Ref->FNodeName = NodeName;
        Ref->FSourceName = SourceName;
        Ref->FSourceClassId = SourceClassId;
    }
    Ref->FPatch = Patch;
    Ref->FStart = Start;
    Ref->FSize = Size;
    Ref->FPriority = Priority;
    return Ref;
}

TDeviceRef::~TDeviceRef()
{
    // Unbinding removes this reference from the registry and lets the owning list recompute its
    // listening before the reference goes.
    Bind(nullptr);
}

void TDeviceRef::Bind(TTarnObject* Source)
{
    if (Source == FSource)
        return;
    std::vector<TDeviceRef*>& Bound = BoundRefs();
    // The registry changes only on transitions: nil to a source pushes, a source to nil erases,
    // and a source to another source keeps its single entry.
    if (!FSource)
        Bound.push_back(this);
    else if (!Source)
        std::erase(Bound, this);
    FSource = Source;
    // Unbinding zeroes the class id, so an unbound reference's GetParams takes the layout without
    // Source, Patch and Node.
    FSourceClassId = Source ? static_cast<uint16_t>(Source->ClassId()) : 0;
    if (auto* List = dynamic_cast<TAcnDevs*>(Owner()))
        List->UpdateListening();
}

bool TDeviceRef::GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P)
{
    P = nullptr;
    if (FieldKind == FK_Word) {
        switch (FieldId) {
        case FI_Patch: P = &FPatch; break;
        case FI_Size: P = &FSize; break;
        case FI_Priority: P = &FPriority; break;
        case FI_Start: P = &FStart; break;
        default: break;
        }
    } else if (FieldKind == FK_TimeDate && FieldId == FI_Timeout) {
        P = &FTimeout;
    }
    // The base class is asked only when none of this class's fields matched.
    return P ? true : inherited::GetFieldPtr(FieldKind, FieldId, P);
}

std::string TDeviceRef::GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number)
{
    if (FieldKind == FK_Text && FieldId == 0)
        return FSource ? "SourceRef: " + FSource->GetFieldText(FK_Text, 0, 0, 0) : "(" + FSourceName + ")";
    if (FieldKind == FK_Text && FieldId == FI_NodeText)
        return FSource ? FSource->GetRootName() : FNodeName;
    if (FieldKind == FK_Special && FieldId == FI_SourceText)
        return FSource ? FSource->GetName() : "(" + FSourceName + ")";
    return inherited::GetFieldText(FieldKind, FieldId, Index, Number);
}

std::string TDeviceRef::GetDisplayName()
{
    return GetFieldText(FK_Text, 0, 0, 0);
}

uint16_t TDeviceRef::GetParams(TLParamDef& Arr, TParamsOpt&)
{
    const bool OfBlock = FSourceClassId == DmxBlockClassId;
    Arr.assign(5, TLParam{});
    uint16_t Count = 0;
    if (OfBlock) {
        AddParam(Arr, Count++, FK_Special, FI_SourceText, "Source", 170, SourceColumnOptions, 4, 0, nullptr);
        AddParam(Arr, Count++, FK_Word, FI_Patch, "Patch", 40, EditableColumn, 0, 0, nullptr);
    } else {
        // Without a block source, slot 0 stays empty and Start lands at index 1, so the call
        // answers 5.
        ++Count;
    }
    AddParam(Arr, Count++, FK_Word, FI_Start, "Start", 30, EditableColumn, 0, 0, nullptr);
    AddParam(Arr, Count++, FK_Word, FI_Size, "Size", 30, EditableColumn, 0, 0, nullptr);
    AddParam(Arr, Count++, FK_Word, FI_Priority, "Priority", 40, EditableColumn, 0, 0, nullptr);
    AddParam(Arr, Count++, FK_TimeDate, FI_Timeout, "Timeout", 60, EditableColumn, 0, 0, nullptr);
    if (OfBlock)
        AddParam(Arr, Count++, FK_Text, FI_NodeText, "Node", 170, 0, 0, 0, FSource);
    return Count;
}

void TDeviceRef::StoreFields(TSWriter& Writer)
{
    inherited::StoreFields(Writer);
    Writer.WriteWord(FPatch);
    Writer.WriteWord(FSourceClassId);
    Writer.WriteLongStr(FSourceName);
    Writer.WriteLongStr(FNodeName);
    Writer.WriteWord(FStart);
    Writer.WriteWord(FSize);
    Writer.WriteWord(FPriority);
    Writer.WriteDouble(FTimeout);
}

void TDeviceRef::LoadFields(TSReader& Reader)
{
    inherited::LoadFields(Reader);
    // The old names are kept to see whether loading changed them; loading stored names into a
    // fresh reference with empty names counts as a change and starts resolution.
    const std::string OldSource = FSourceName;
    const std::string OldNode = FNodeName;
    FPatch = Reader.ReadWord();
    FSourceClassId = Reader.ReadWord();
    FSourceName = Reader.ReadLongStr();
    FNodeName = Reader.ReadLongStr();
    FStart = Reader.ReadWord();
    FSize = Reader.ReadWord();
    FPriority = Reader.ReadWord();
    FTimeout = Reader.ReadDouble();
    if (FSourceName == OldSource && FNodeName == OldNode)
        return;
    auto* List = dynamic_cast<TAcnDevs*>(Owner());
    TDmxBlock* Block = List ? List->Block() : nullptr;
    // Resolution needs the owning block and its area; a list outside a block, or a block outside
    // an area, only stores the names.
    if (Block && Block->Area())
        ResolveDmxSources(Block->Area());
}

// ---- TAcnDevs ----

TAcnDevs* TAcnDevs::Create(TDmxBlock* Block)
{
    auto* List = New<TAcnDevs>();
    // Block must be non-nil, since its name is read at once.
    List->SetOwner(Block);
    List->SetName(Block->GetName() + " DMX Sources");
    List->SetSubObjects(New<TSCollection>(1, 1));
    return List;
}

TAcnDevs::~TAcnDevs()
{
    RemoveObjectListener(nullptr, this);
}

void TAcnDevs::Dispatch(TMessage& Message)
{
    if (Message.Msg == OM_SobjToBeDeleted) {
        // The message is handled here and not passed to the base class.
        DeleteRefsBoundTo(static_cast<TObjMessage&>(Message).Obj);
        return;
    }
    inherited::Dispatch(Message);
}

TDmxBlock* TAcnDevs::Block() const
{
    return dynamic_cast<TDmxBlock*>(Owner());
}

TDeviceRef* TAcnDevs::GetRef(int32_t Index) const
{
    return dynamic_cast<TDeviceRef*>(GetSubObject(Index));
}

int32_t TAcnDevs::GetRefCount() const
{
    // A negative count is clamped to 0, so the loops over references then do nothing.
    return std::max(GetSubCount(), 0);
}

TDeviceRef* TAcnDevs::FindRef(const std::string& Source, const std::string& Node) const
{
    for (int32_t I = 0; I < GetRefCount(); ++I) {
        TDeviceRef* Ref = GetRef(I);
        if (Ref && Ref->SourceName() == Source && Ref->NodeName() == Node)
            return Ref;
    }
    return nullptr;
}

TDeviceRef* TAcnDevs::AddSource(TDmxBlock* Block, uint16_t Patch, bool Notify)
{
    if (!Block)
        return nullptr;
    // The reference is made unbound and bound only after it joins the list, so the list's
    // UpdateListening, run from Bind, already finds it among its references.
    TDeviceRef* Ref =
        TDeviceRef::Create(this, 0, 512, 1, nullptr, Patch, 0, Block->GetRootName(), Block->GetName());
    // A refused reference is freed before any binding, so the registry never holds it.
    if (!AddSubObject(Ref, Notify)) {
        Ref->Free();
        return nullptr;
    }
    Ref->Bind(Block);
    if (Notify) {
        if (TDmxBlock* Owning = this->Block())
            Owning->FieldChanged(FK_Text, 0, false);
    }
    return Ref;
}

void TAcnDevs::AddOrUpdateRef(int32_t Index, uint16_t Patch, TDateTime Timeout, uint8_t Priority, uint16_t Size,
                              uint16_t Start, bool Notify, const std::string& Node, const std::string& Source,
                              uint16_t SourceClassId)
{
    // GetRef answers nil for -1, so AddSourceByText always appends; an updated reference keeps its
    // binding even when its names change.
    if (TDeviceRef* Ref = GetRef(Index)) {
        Ref->FSourceName = Source;
        Ref->FNodeName = Node;
        Ref->FSourceClassId = SourceClassId;
        Ref->FPatch = Patch;
        Ref->FStart = Start;
        Ref->FSize = Size;
        Ref->FPriority = Priority;
        return;
    }
    // A new reference is left unbound; a later resolution binds it.
    TDeviceRef* Ref = TDeviceRef::Create(this, Priority, Size, Start, nullptr, Patch, SourceClassId, Node, Source);
    Ref->FTimeout = Timeout;
    if (!AddSubObject(Ref, Notify))
        Ref->Free();
}

uint16_t TAcnDevs::GetSubClasses(TClassArr& Classes)
{
    Classes = {TDeviceRef::StaticClass()};
    return 1;
}

int32_t TAcnDevs::Query(uint8_t Code, TTarnObject* Obj, uint16_t W1, uint16_t W2)
{
    return Code == QC_NoDelete ? 0 : inherited::Query(Code, Obj, W1, W2);
}

TTarnObject* TAcnDevs::CanDrop(TTarnObject* Source, uint16_t& Actions, uint8_t, TDropInfo&)
{
    if (!dynamic_cast<TDmxBlock*>(Source))
        return nullptr;
    // DropObjects adds only in mode DM_AddReference; in any other mode it answers this and adds
    // nothing.
    Actions = DA_AddReference;
    return this;
}

TTarnObject* TAcnDevs::DropObjects(TTarnObject* Source, TTarnObject* DropTarget, uint8_t Mode, const TDropInfo& Info)
{
    auto* Dropped = dynamic_cast<TDmxBlock*>(Source);
    if (!Dropped)
        return inherited::DropObjects(Source, DropTarget, Mode, Info);
    if (Mode == DM_AddReference)
        AddSource(Dropped, 1, true);
    return this;
}

void TAcnDevs::SubObjectAdded(TTarnObject* Child)
{
    inherited::SubObjectAdded(Child);
    // Listening is recomputed before the owning block is told, through the hub, that its source
    // text changed.
    UpdateListening();
    if (TDmxBlock* Owning = Block())
        PostChange(OM_SObjNameChanged, Owning, 0, 0);
}

void TAcnDevs::SubObjectRemoved(TTarnObject* Child)
{
    inherited::SubObjectRemoved(Child);
    UpdateListening();
    if (TDmxBlock* Owning = Block())
        PostChange(OM_SObjNameChanged, Owning, 0, 0);
}

void TAcnDevs::UpdateListening()
{
    // While the list is being destroyed nothing is recomputed; its destructor removes the
    // listening.
    if (Flags() & OF_Destroying)
        return;
    for (int32_t I = 0; I < GetRefCount(); ++I) {
        TDeviceRef* Ref = GetRef(I);
        // AddObjectListener is called with the source of the first bound reference only; with none
        // bound, every listening of the list is removed.
        if (Ref && Ref->Source()) {
            AddObjectListener(Ref->Source(), this);
            return;
        }
    }
    RemoveObjectListener(nullptr, this);
}

void TAcnDevs::DeleteRefsBoundTo(TTarnObject* Source)
{
    if (!Source)
        return;
    // References are collected before any deletion, because deleting changes the indices of the
    // rest.
    std::vector<TDeviceRef*> Doomed;
    for (int32_t I = 0; I < GetRefCount(); ++I) {
        TDeviceRef* Ref = GetRef(I);
        if (Ref && Ref->Source() == Source)
            Doomed.push_back(Ref);
    }
    // Each deletion notifies, and a listener may delete references too: only those still
    // held go.
    for (TDeviceRef* Ref : Doomed) {
        if (IndexOfSub(Ref) >= 0)
            DeleteChild(Ref, true);
    }
}

// ---- Adding by text ----

void AddSourceByText(TDmxBlock* Block, const std::string& Text)
{
    if (!Block)
        return;
    // The text splits at its first backslash: "A\B\C" gives node "A" and source "B\C"; a text with
    // no backslash is the source name with an empty node name.
    const size_t Slash = Text.find('\\');
    const std::string Node = Slash == std::string::npos ? std::string() : Text.substr(0, Slash);
    const std::string Source = Slash == std::string::npos ? Text : Text.substr(Slash + 1);
    if (Source.empty())
        return;
    TAcnDevs* List = Block->Sources();
    // A block without a source list adds nothing but is still resolved below.
    if (List && !List->FindRef(Source, Node))
        List->AddOrUpdateRef(-1, 1, TextSourceTimeout, 0, 512, 1, true, Node, Source,
                             static_cast<uint16_t>(Block->ClassId()));
    // This runs even when nothing was added; a nil area makes ResolveDmxSources return at once.
    ResolveDmxSources(Block->Area());
}

// ---- Resolution ----

void ResolveDmxSources(TDmxArea* Area)
{
    if (!Area || !DmxAreaList)
        return;
    // An area of both kinds takes only this input branch.
    if (Area->IsInputSide()) {
        for (TDmxArea* Other : *DmxAreaList) {
            if (Other->IsOutputSide())
                BindByName(Other, Area);
        }
    } else if (Area->IsOutputSide()) {
        for (TDmxArea* Other : *DmxAreaList) {
            if (Other->IsInputSide())
                BindByName(Area, Other);
        }
    }
}

void ForgetDmxSource(TTarnObject* Source)
{
    if (!Source)
        return;
    // Matches are collected first, because Bind(nullptr) erases from the registry that is being
    // walked.
    std::vector<TDeviceRef*> Bound;
    for (TDeviceRef* Ref : BoundRefs()) {
        if (Ref->Source() == Source)
            Bound.push_back(Ref);
    }
    for (TDeviceRef* Ref : Bound)
        Ref->Bind(nullptr);
}
