/*
 * Items keep a small stored header and report each change both to their own listeners and through
 * their owning container, which keeps its ordered list in FItems beside ordinary component
 * ownership and drops an entry when that component is removed. Loading replaces the list under an
 * update lock that is released silently on failure and with one announcement on success. Container
 * files start with a 9-byte signature and a table of absolute item positions, which the free
 * functions read so that one item can be loaded without the rest. Counts are checked against the
 * bytes left before anything is created.
 */
#include "Components/xc/core/XcCustomContainer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "Components/xc/core/XcStreams.h"
#include "platform/core/Streams.h"

namespace {
// Indexed by TXcContainerKind, so the order must follow the enum; each entry is exactly seven
// characters, the span WriteContainerSignature copies and ReadContainerHeader compares.
const char* const ContainerSignatures[] = {"XcIML30", "XcBML30", "XcWVL30", "XcSLL30", "XcGLL50", "XcRTL50"};
// Indexed by kind the same way; the graphic list's entry "*" is returned as it stands.
const char* const ContainerExtensions[] = {"iml", "bmp", "wav", "txt", "*", "rtf"};
constexpr int ContainerSignatureSize = 9;

// Releases the update lock when loading fails half-way.
class TContainerLoadLock {
public:
    // Locks for the whole load, so ClearItems, AddItem and each item's own changes announce
    // nothing one by one.
    explicit TContainerLoadLock(TXcCustomContainer* Container) : FContainer(Container) { Container->LockUpdate(); }
    // After Done the pointer is null, so this only unlocks, silently, when an exception left the
    // load unfinished.
    ~TContainerLoadLock()
    {
        if (FContainer)
            FContainer->UnlockUpdate(false);
    }
    TContainerLoadLock(const TContainerLoadLock&) = delete;
    TContainerLoadLock& operator=(const TContainerLoadLock&) = delete;

    // The pointer is cleared before unlocking, so a handler that throws from the unlock does not
    // lead the destructor into a second unlock; UnlockUpdate(true) makes the load's single
    // announcement.
    void Done()
    {
        TXcCustomContainer* Container = FContainer;
        FContainer = nullptr;
        Container->UnlockUpdate(true);
    }

private:
    TXcCustomContainer* FContainer;
};

// The bytes between the position and the end, the bound every count check here uses.
int64_t BytesLeft(TStream* Stream)
{
    return Stream->Size() - Stream->Position();
}
}

// Copies only the header, then announces once for all three fields; any other source goes to the
// inherited Assign.
void TXcListItem::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcListItem*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    CopyHeader(Other);
    Changed();
}

void TXcListItem::SetCompressed(bool Value)
{
    // Setting an equal value announces nothing.
    if (Value == FCompressed)
        return;
    FCompressed = Value;
    Changed();
}

void TXcListItem::SetDescription(const std::string& Value)
{
    if (Value == FDescription)
        return;
    FDescription = Value;
    Changed();
}

void TXcListItem::SetIdent(int16_t Value)
{
    if (Value == FIdent)
        return;
    FIdent = Value;
    Changed();
}

// Only fields that differ from their defaults are flagged, so a default item stores a single zero
// byte; ihHasData is never set here.
uint8_t TXcListItem::GetStoreFlags() const
{
    uint8_t Flags = 0;
    if (FCompressed)
        Flags |= ihCompressed;
    if (!FDescription.empty())
        Flags |= ihDescription;
    if (FIdent != 0)
        Flags |= ihIdent;
    return Flags;
}

// Fields that are not flagged are reset to their defaults, so a reused item keeps nothing of its
// previous header; the caller gets the whole byte, including bits this class does not read, such
// as ihHasData.
uint8_t TXcListItem::ReadHeader(TStream* Stream)
{
    const uint8_t Flags = ReadByteValue(Stream);
    FCompressed = Flags & ihCompressed;
    FDescription = (Flags & ihDescription) ? ReadShortText(Stream) : std::string();
    // The identifier takes four bytes in the stream and only its low 16 bits are kept; the fields
    // are set directly, so reading announces no change.
    FIdent = (Flags & ihIdent) ? static_cast<int16_t>(ReadInt32(Stream)) : int16_t{0};
    return Flags;
}

// Flags come from the virtual GetStoreFlags, so an override's extra bits are written too. Example:
// description "a", ident 5, not compressed: flags 0x06, then the short text, then 5 in four bytes.
void TXcListItem::WriteHeader(TStream* Stream)
{
    const uint8_t Flags = GetStoreFlags();
    WriteByteValue(Stream, Flags);
    if (Flags & ihDescription)
        WriteShortText(Stream, FDescription);
    if (Flags & ihIdent)
        WriteInt32(Stream, FIdent);
}

// No Changed here; Assign announces once after it.
void TXcListItem::CopyHeader(const TXcListItem* Source)
{
    FCompressed = Source->FCompressed;
    FDescription = Source->FDescription;
    FIdent = Source->FIdent;
}

void TXcListItem::Changed()
{
    // The item's own OnChange comes first, and is itself withheld while the item is locked.
    inherited::Changed();
    // A locked item gathers its steps into the one announcement its unlock makes.
    if (UpdateLocked())
        return;
    // Only an item whose owner is a container reaches that container's listeners; any other item
    // reaches just its own.
    if (auto* Container = dynamic_cast<TXcCustomContainer*>(Owner()))
        Container->ItemChanged(this);
}

TXcCustomContainer::~TXcCustomContainer()
{
    // The list is swapped out first, so any erase from FItems that the frees cause through
    // Notification works on the emptied member and not on the vector being walked.
    std::vector<TXcListItem*> Items;
    Items.swap(FItems);
    for (TXcListItem* Item : Items)
        Item->Free();
}

void TXcCustomContainer::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcCustomContainer*>(Source);
    // A source whose class is an ancestor or a descendant of this one is accepted; unrelated
    // containers and other types go to the inherited Assign.
    if (!Other || !(Other->InheritsFrom(ClassType()) || InheritsFrom(Other->ClassType()))) {
        inherited::Assign(Source);
        return;
    }
    // A container given itself keeps its items: clearing first would lose what it copies.
    if (Other == this)
        return;
    // Locked so the clear and the copies announce nothing; UnlockUpdate(true) sends one change.
    // Only DefaultCompressed and the items are taken: kind, file name, path prefix and source
    // selector stay.
    LockUpdate();
    ClearItems();
    FDefaultCompressed = Other->FDefaultCompressed;
    CopyItems(Other);
    UnlockUpdate(true);
}

TXcListItem* TXcCustomContainer::GetItem(int Index) const
{
    if (Index < 0 || Index >= static_cast<int>(FItems.size()))
        return nullptr;
    return FItems[static_cast<size_t>(Index)];
}

int TXcCustomContainer::AddItem(TXcListItem* Item)
{
    // A new item comes from the class SetItemClass chose, owned by this container. A given item
    // already owned here and already listed is listed a second time; with three items the new
    // entry gets index 3.
    if (!Item)
        Item = static_cast<TXcListItem*>(FItemClass->NewComponent(this));
    else if (Item->Owner() != this)
        InsertComponent(Item);
    FItems.push_back(Item);
    Changed();
    return static_cast<int>(FItems.size()) - 1;
}

void TXcCustomContainer::ItemChanged(TXcListItem* Item)
{
    // Only OnChange hears this, with the item as Sender; the change links registered with the
    // controller are not called.
    if (!UpdateLocked())
        Fire(OnChange, Item);
}

void TXcCustomContainer::ClearItems()
{
    // Swapped out first for the same reason as in the destructor; the one Changed that follows is
    // withheld while locked.
    std::vector<TXcListItem*> Items;
    Items.swap(FItems);
    for (TXcListItem* Item : Items)
        Item->Free();
    Changed();
}

void TXcCustomContainer::CopyItems(const TXcCustomContainer* Source)
{
    // Copied from a snapshot: Source may be this container.
    const std::vector<TXcListItem*> Items = Source->FItems;
    for (TXcListItem* From : Items) {
        // Each copy is made from the source item's own class, not from ItemClass. Outside a locked
        // Assign, each copy's Assign also fires OnChange with the copy as Sender, before the final
        // Changed.
        auto* Copy = static_cast<TXcListItem*>(From->ClassType()->NewComponent(this));
        Copy->Assign(From);
        FItems.push_back(Copy);
    }
    Changed();
}

void TXcCustomContainer::LoadItems(TStream* Stream, bool WithOffsets)
{
    TContainerLoadLock Lock(this);
    // Cleared before the count is read, so a failing read leaves the container empty.
    ClearItems();
    const int32_t Count = ReadInt32(Stream);
    // Every item takes at least its header byte, and an offset each when there is a table.
    const int64_t Least = int64_t(Count) * (WithOffsets ? 5 : 1);
    if (Count < 0 || Least > BytesLeft(Stream))
        throw EReadError("Stream read error");
    // A full load reads the items one after another, so the table is only skipped.
    if (WithOffsets)
        Stream->Seek(int64_t(Count) * 4, soCurrent);
    for (int32_t I = 0; I < Count; ++I)
        GetItem(AddItem(nullptr))->LoadFromStream(Stream);
    Lock.Done();
}

void TXcCustomContainer::SaveItems(TStream* Stream, bool WithOffsets)
{
    const int32_t Count = static_cast<int32_t>(FItems.size());
    WriteInt32(Stream, Count);
    // The table is first written as zeros and patched once the item positions are known; the
    // stream is then put back at the end, so later writes follow the items.
    const int64_t TableAt = Stream->Position();
    std::vector<int32_t> Offsets;
    if (WithOffsets)
        for (int32_t I = 0; I < Count; ++I)
            WriteInt32(Stream, 0);
    for (TXcListItem* Item : FItems) {
        // Positions are absolute in the stream and cut to 32 bits; LoadContainerItemAt seeks to
        // them unchanged, so a stream read later must start where this one did.
        Offsets.push_back(static_cast<int32_t>(Stream->Position()));
        Item->SaveToStream(Stream);
    }
    if (!WithOffsets)
        return;
    const int64_t End = Stream->Position();
    Stream->SetPosition(TableAt);
    for (int32_t Offset : Offsets)
        WriteInt32(Stream, Offset);
    Stream->SetPosition(End);
}

void TXcCustomContainer::SetItemClass(TClass Class, TXcContainerKind Kind)
{
    // Shared by every container, so only the first call for each kind registers; a later call of
    // the same kind with another class still sets FItemClass but registers nothing.
    static std::array<bool, ckUnknown> Registered{};
    FItemClass = Class;
    FContainerKind = Kind;
    // Kinds from ckUnknown on would index past the array, so they are stopped before it is used.
    if (Kind >= ckUnknown || Registered[Kind])
        return;
    Registered[Kind] = true;
    RegisterClassByName(Class);
}

void TXcCustomContainer::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // Any owned component that is removed leaves the list, so FItems never keeps a freed item;
    // components not in the list are unaffected.
    if (Operation == opRemove)
        std::erase(FItems, AComponent);
}

std::string GetContainerFileExt(TXcContainerKind Kind, bool WithDot)
{
    // Kinds from ckUnknown on give an empty string.
    if (Kind >= ckUnknown)
        return {};
    return std::string(WithDot ? "." : "") + ContainerExtensions[Kind];
}

void WriteContainerSignature(TStream* Stream, TXcContainerKind Kind)
{
    // {8} sets the length byte and zeroes the rest, so the last byte is the trailing zero; Kind
    // must be below ckUnknown, since the array is indexed directly.
    uint8_t Signature[ContainerSignatureSize] = {8};
    std::memcpy(Signature + 1, ContainerSignatures[Kind], 7);
    Stream->WriteBuffer(Signature, ContainerSignatureSize);
}

TXcContainerKind ReadContainerHeader(TStream* Stream, int& Count, std::vector<int32_t>* Offsets)
{
    uint8_t Signature[ContainerSignatureSize] = {};
    Count = 0;
    // A short read, a wrong length byte or a nonzero last byte give ckUnknown with Count 0, the
    // position moved by whatever was read.
    if (Stream->Read(Signature, ContainerSignatureSize) != ContainerSignatureSize || Signature[0] != 8 ||
        Signature[8] != 0)
        return ckUnknown;
    int Kind = 0;
    // The index of the matching signature is the kind.
    while (Kind < ckUnknown && std::memcmp(Signature + 1, ContainerSignatures[Kind], 7) != 0)
        ++Kind;
    if (Kind == ckUnknown)
        return ckUnknown;
    Count = ReadInt32(Stream);
    // Each offset takes four bytes: a count of 3 needs 12 bytes left.
    if (Count < 0 || int64_t(Count) * 4 > BytesLeft(Stream))
        throw EReadError("Stream read error");
    // Without Offsets the table stays unread and the stream is left just after the count.
    if (Offsets) {
        Offsets->clear();
        for (int I = 0; I < Count; ++I)
            Offsets->push_back(ReadInt32(Stream));
    }
    return static_cast<TXcContainerKind>(Kind);
}

TXcContainerKind ReadContainerFileHeader(const std::string& FileName, int& Count, std::vector<int32_t>* Offsets)
{
    // The file is closed on return; a table read into Offsets can be handed to later
    // LoadContainerItemFromFile calls.
    TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    return ReadContainerHeader(&File, Count, Offsets);
}

bool LoadContainerItemAt(TStream* Stream, const std::vector<int32_t>* Offsets, int Index, TXcListItem* Item)
{
    // An Index outside the table gives false without moving the stream.
    if (!Offsets || Index < 0 || Index >= static_cast<int>(Offsets->size()))
        return false;
    Stream->SetPosition((*Offsets)[static_cast<size_t>(Index)]);
    Item->LoadFromStream(Stream);
    return true;
}

void LoadContainerItemFromFile(const std::string& FileName, TXcContainerKind Kind, const std::vector<int32_t>* Offsets,
                               int Index, TXcListItem* Item)
{
    TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    std::vector<int32_t> Table;
    // A given table is used as it stands, without reading the signature; the kind is checked only
    // when the file's own table is read.
    if (!Offsets) {
        int Count = 0;
        if (ReadContainerHeader(&File, Count, &Table) != Kind)
            throw Exception("Cannot open file " + FileName);
        Offsets = &Table;
    }
    // The result is dropped, so an Index outside the table loads nothing and raises nothing.
    LoadContainerItemAt(&File, Offsets, Index, Item);
}
