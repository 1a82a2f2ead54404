#include "tarnnet/DmxSources.h"

#include <algorithm>

#include "tarnnet/DmxAreas.h"

namespace {

// Field ids of a reference.
constexpr uint32_t FI_Patch = 1;      // FK_Word
constexpr uint32_t FI_Size = 2;       // FK_Word
constexpr uint32_t FI_Priority = 3;   // FK_Word
constexpr uint32_t FI_Start = 4;      // FK_Word
constexpr uint32_t FI_Timeout = 1;    // FK_TimeDate
constexpr uint32_t FI_NodeText = 2;   // FK_Text
constexpr uint32_t FI_SourceText = 1; // FK_Special

// Calls Action with every reference of every output-side block.
template <class TAction>
void ForEachOutputRef(const TAction& Action)
{
    if (!DmxAreaList)
        return;
    for (TDmxArea* Area : *DmxAreaList) {
        if (!Area->IsOutputSide())
            continue;
        for (int32_t B = 0; B < Area->GetBlockCount(); ++B) {
            TDmxBlock* Block = Area->GetBlock(B);
            TAcnDevs* Sources = Block ? Block->Sources() : nullptr;
            if (!Sources)
                continue;
            for (int32_t R = 0; R < Sources->GetRefCount(); ++R) {
                if (TDeviceRef* Ref = Sources->GetRef(R))
                    Action(Ref);
            }
        }
    }
}

// Binds the references of Output that name Input's root and one of its blocks.
void BindByName(TDmxArea* Output, TDmxArea* Input)
{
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
    Bind(nullptr);
}

void TDeviceRef::Bind(TTarnObject* Source)
{
    if (Source == FSource)
        return;
    FSource = Source;
    FSourceClassId = Source ? static_cast<uint16_t>(Source->ClassId()) : 0;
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
    FPatch = Reader.ReadWord();
    FSourceClassId = Reader.ReadWord();
    FSourceName = Reader.ReadLongStr();
    FNodeName = Reader.ReadLongStr();
    FStart = Reader.ReadWord();
    FSize = Reader.ReadWord();
    FPriority = Reader.ReadWord();
    FTimeout = Reader.ReadDouble();
}

// ---- TAcnDevs ----

TAcnDevs* TAcnDevs::Create(TDmxBlock* Block)
{
    auto* List = New<TAcnDevs>();
    List->SetOwner(Block);
    List->SetName(Block->GetName() + " DMX Sources");
    List->SetSubObjects(New<TSCollection>(1, 1));
    return List;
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

void TAcnDevs::AddOrUpdateRef(int32_t Index, uint16_t Patch, TDateTime Timeout, uint8_t Priority, uint16_t Size,
                              uint16_t Start, bool Notify, const std::string& Node, const std::string& Source,
                              uint16_t SourceClassId)
{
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

// ---- Resolution ----

void ResolveDmxSources(TDmxArea* Area)
{
    if (!Area || !DmxAreaList)
        return;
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
    ForEachOutputRef([Source](TDeviceRef* Ref) {
        if (Ref->Source() == Source)
            Ref->Bind(nullptr);
    });
}
