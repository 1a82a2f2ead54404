/*
 * Implements streamable objects, pointer collections, the class-id registry, a bit array, and the
 * buffered binary reader and writer. Writing an object puts its class id and then lets the
 * object's Store write its fields. Reading looks the id up in SobjRegistry, builds the object with
 * the registered factory, then runs Load and AfterConstruction. A collection stores its count,
 * limit and delta, then each item as a nested object record, so reading recurses through Get;
 * MaxNesting bounds the depth, and CheckRoom checks each announced count against the bytes left.
 * InitSObjects must run before any class is registered, and Clone copies an object through this
 * same writer and reader.
 */
#include "tarnobject/core/SObjects.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/core/AnsiText.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/Streams.h"

// Set by InitSObjects. While it is nil, Load keeps the class id it has, SobjClassId answers 0 and
// Get refuses every non-zero class id.
TSobjcoll* SobjRegistry = nullptr;

namespace {

// Every item record is at least its 4-byte class id.
constexpr int64_t MinItemRecord = 4;
// The largest long-string length both forms accept: the 16-bit form keeps the length in 15 bits
// and uses the top bit as a marker.
constexpr int32_t MaxLongStr = 32767;

// The three-way comparison behind both sorted orders; the registry casts its keys to 32 bits
// before calling it.
int CompareUnsigned(uintptr_t A, uintptr_t B)
{
    return A > B ? 1 : A < B ? -1 : 0;
}

// Raises Value to Count and cuts it to MaxCollectionSize. The 64-bit argument lets Limit + Delta
// be computed without int32 overflow. Example: Value 3 with Count 5 gives 5.
int32_t ClampLimit(int64_t Value, int32_t Count)
{
    return static_cast<int32_t>(std::clamp<int64_t>(Value, Count, MaxCollectionSize));
}

// Every stream-format failure of this unit is raised here as EObjectStreamError, which derives
// from EReadError.
[[noreturn]] void RaiseStreamError(const std::string& Message)
{
    throw EObjectStreamError(Message);
}

} // namespace

// ---- TSobject ----

void TSobject::AfterConstruction()
{
    // The inherited step runs first. The registry is asked only while the id is 0, so an id the
    // object already holds is kept.
    inherited::AfterConstruction();
    if (FClassId == 0)
        FClassId = SobjClassId(ClassType());
}

// The id comes from the class actually built, not from the id read from the stream; without a
// registry the id stays as it was.
void TSobject::Load(TSReader&)
{
    if (SobjRegistry)
        FClassId = SobjClassId(ClassType());
}

// The base has no fields of its own in either format; TSCollection calls these through inherited
// before handling its own fields.
void TSobject::LoadOld(TSReader&) {}

void TSobject::StoreOld(TSWriter&) {}

void TSobject::Store(TSWriter&) {}

TSobject* TSobject::Clone()
{
    // A device type code in the class id has no class to rebuild the copy from.
    if (FClassId != 0 && (!SobjRegistry || !SobjRegistry->EntryOf(FClassId)))
        return nullptr;

    // The inner scope destroys the writer after Flush has emptied its buffer. KeepStream stops it
    // from freeing First, whose bytes are still needed.
    std::unique_ptr<TMemoryStream, TObjectDeleter> First(New<TMemoryStream>());
    {
        std::unique_ptr<TSWriter, TObjectDeleter> Writer(
            New<TSWriter>(First.get(), FilerBufSize, CloneSubVersion, StreamVersion));
        Writer->SetKeepStream(true);
        Writer->Put(this);
        Writer->Flush();
    }
    // The reader owns a second memory stream and frees it with itself. The bytes are copied into
    // it, and the first stream is freed before anything is read.
    std::unique_ptr<TSReader, TObjectDeleter> Reader(
        New<TSReader>(New<TMemoryStream>(), FilerBufSize, CloneSubVersion, StreamVersion));
    Reader->Stream()->CopyFrom(First.get(), 0);
    First.reset();
    Reader->Stream()->SetPosition(0);
    // The copy is built by the registered factory, then Load and AfterConstruction run, exactly as
    // for an object read from a file.
    return Reader->Get();
}

// ---- TSCollection ----

TSCollection::TSCollection(int32_t ALimit, int32_t ADelta) : FDelta(ADelta)
{
    // With no items yet, a negative or zero limit becomes 0.
    SetLimit(ALimit);
}

void TSCollection::BeforeDestruction()
{
    // KeepItems leaves the items to another owner; otherwise FreeAll frees them before the
    // inherited step runs.
    if (!FKeepItems)
        FreeAll();
    inherited::BeforeDestruction();
}

void TSCollection::SetLimit(int32_t ALimit)
{
    FLimit = ClampLimit(ALimit, Count());
    // Only the number is clamped, so memory follows the items. The vector is asked to release
    // spare capacity only when the new limit is below that capacity.
    if (static_cast<size_t>(FLimit) < FItems.capacity())
        FItems.shrink_to_fit();
}

void* TSCollection::At(int32_t Index)
{
    // A bad index goes to Error and answers nil, just as a stored nil item would.
    if (!ValidIndex(Index)) {
        Error(-1, Index);
        return nullptr;
    }
    return FItems[static_cast<size_t>(Index)];
}

void TSCollection::AtDelete(int32_t Index)
{
    if (!ValidIndex(Index)) {
        Error(-1, Index);
        return;
    }
    // Removes only the pointer; the item is neither freed nor touched.
    FItems.erase(FItems.begin() + Index);
}

void TSCollection::AtFree(int32_t Index)
{
    if (!ValidIndex(Index)) {
        Error(-1, Index);
        return;
    }
    // The item is read before its slot goes and is freed only afterwards, so a FreeItem that looks
    // into the collection no longer finds it.
    void* Item = FItems[static_cast<size_t>(Index)];
    AtDelete(Index);
    FreeItem(Item);
}

bool TSCollection::AtInsert(int32_t Index, void* Item)
{
    // An index equal to Count is allowed and appends.
    if (Index < 0 || Index > Count()) {
        Error(-1, Index);
        return false;
    }
    // A full collection refuses the item without calling Error.
    if (Count() >= MaxCollectionSize)
        return false;
    // Only the reported limit grows. For example, Limit 16 with Delta 8 at Count 16 becomes 24. A
    // limit still above Count is left alone.
    if (Count() >= FLimit) {
        // A delta of 0 or less must still make room for the item.
        SetLimit(ClampLimit(int64_t(FLimit) + std::max(FDelta, 1), Count() + 1));
    }
    FItems.insert(FItems.begin() + Index, Item);
    return true;
}

void TSCollection::AtPut(int32_t Index, void* Item)
{
    if (!ValidIndex(Index)) {
        Error(-1, Index);
        return;
    }
    // Overwrites without freeing the old item, which stays with the caller. Nothing reorders a
    // sorted collection after this.
    FItems[static_cast<size_t>(Index)] = Item;
}

void TSCollection::Delete(void* Item)
{
    // Removes the first slot holding this pointer; an item that is not held is ignored.
    int32_t Index = PtrIndex(Item);
    if (Index >= 0)
        AtDelete(Index);
}

void TSCollection::DeleteAndFree(void* Item)
{
    // The item is freed even when the collection did not hold it.
    Delete(Item);
    FreeItem(Item);
}

void TSCollection::DeleteAll()
{
    FItems.clear();
}

void TSCollection::FreeAll()
{
    // Taken out first: freeing an item may reach back into this collection.
    std::vector<void*> Items(FItems);
    // After clearing first, a re-entrant call finds an empty collection instead of items about to
    // be freed.
    FItems.clear();
    for (void* Item : Items)
        FreeItem(Item);
}

void TSCollection::ForEach(const std::function<void(void*)>& Action)
{
    // Last caps the walk at the starting count, so items appended by Action are not visited. The
    // second bound stops the walk when Action shrinks the collection.
    int32_t Last = Count();
    for (int32_t I = 0; I < Last && I < Count(); ++I)
        Action(FItems[static_cast<size_t>(I)]);
}

void* TSCollection::FirstThat(const std::function<bool(void*)>& Test)
{
    int32_t Last = Count();
    for (int32_t I = 0; I < Last && I < Count(); ++I) {
        void* Item = FItems[static_cast<size_t>(I)];
        if (Test(Item))
            return Item;
    }
    return nullptr;
}

void* TSCollection::LastThat(const std::function<bool(void*)>& Test)
{
    for (int32_t I = Count() - 1; I >= 0; --I) {
        // Action may have shrunk the collection; indices now past its end are skipped instead of
        // read.
        if (I >= Count())
            continue;
        void* Item = FItems[static_cast<size_t>(I)];
        if (Test(Item))
            return Item;
    }
    return nullptr;
}

int32_t TSCollection::IndexOf(void* Item)
{
    return PtrIndex(Item);
}

int32_t TSCollection::PtrIndex(const void* Item) const
{
    // A linear comparison of pointers that finds the first slot holding this exact pointer,
    // whatever the sort order.
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : static_cast<int32_t>(It - FItems.begin());
}

bool TSCollection::Insert(void* Item)
{
    return AtInsert(Count(), Item);
}

void TSCollection::Include(void* Item)
{
    // IndexOf is virtual, so in a sorted collection the lookup goes by key and then by pointer.
    // The item is then appended through AtInsert, not Insert.
    if (Item && IndexOf(Item) < 0)
        AtInsert(Count(), Item);
}

void TSCollection::FreeItem(void* Item)
{
    // The default ownership: each item is taken as a TObject and freed through FreeObject.
    FreeObject(static_cast<TObject*>(Item));
}

// At, AtDelete, AtFree, AtInsert and AtPut call this with code -1, and it drops the call.
void TSCollection::Error(int32_t, int32_t) {}

void* TSCollection::GetItem(TSReader& Reader)
{
    // One nested object record, which may be nil when its class id is 0.
    return static_cast<TObject*>(Reader.Get());
}

void TSCollection::PutItem(TSWriter& Writer, void* Item)
{
    Writer.Put(As<TSobject>(static_cast<TObject*>(Item)));
}

void TSCollection::ReadItems(TSReader& Reader, int32_t StoredCount, int32_t StoredLimit)
{
    // A negative count is refused before the count is used for anything.
    if (StoredCount < 0)
        RaiseStreamError("Object stream holds a negative item count");
    // Each item takes at least its 4-byte class id, so a count that the remaining bytes cannot
    // hold is refused before memory is reserved.
    Reader.CheckRoom(StoredCount, MinItemRecord);
    FItems.reserve(static_cast<size_t>(StoredCount));
    // The stored limit is only a number here, raised to the count and cut to MaxCollectionSize.
    FLimit = ClampLimit(StoredLimit, StoredCount);
    // Status is checked between items; a nonzero status stops the loop and keeps the items read so
    // far.
    for (int32_t I = 0; I < StoredCount && Reader.Status() == 0; ++I)
        FItems.push_back(GetItem(Reader));
}

void TSCollection::Load(TSReader& Reader)
{
    inherited::Load(Reader);
    // The fields come in the order Store writes them: count, limit and delta as 32-bit integers,
    // then the items.
    int32_t StoredCount = Reader.ReadInteger();
    int32_t StoredLimit = Reader.ReadInteger();
    FDelta = Reader.ReadInteger();
    ReadItems(Reader, StoredCount, StoredLimit);
}

void TSCollection::LoadOld(TSReader& Reader)
{
    inherited::LoadOld(Reader);
    // The old form holds the same three fields as 16-bit signed values.
    int32_t StoredCount = Reader.ReadSmallInt();
    int32_t StoredLimit = Reader.ReadSmallInt();
    FDelta = Reader.ReadSmallInt();
    ReadItems(Reader, StoredCount, StoredLimit);
}

void TSCollection::Store(TSWriter& Writer)
{
    inherited::Store(Writer);
    Writer.WriteInteger(Count());
    Writer.WriteInteger(FLimit);
    Writer.WriteInteger(FDelta);
    // The loop runs over a copy of the pointer list, so a Store that changes this collection does
    // not disturb it.
    for (void* Item : std::vector<void*>(FItems))
        PutItem(Writer, Item);
}

void TSCollection::StoreOld(TSWriter& Writer)
{
    inherited::StoreOld(Writer);
    // The old form keeps only the low 16 bits of each value: a count of 40000 is written as
    // -25536.
    Writer.WriteSmallInt(static_cast<int16_t>(Count()));
    Writer.WriteSmallInt(static_cast<int16_t>(FLimit));
    Writer.WriteSmallInt(static_cast<int16_t>(FDelta));
    for (void* Item : std::vector<void*>(FItems))
        PutItem(Writer, Item);
}

// ---- TSortedCollection ----

TSortedCollection::TSortedCollection()
{
    // Both constructors only mark the collection sorted; Duplicates and AfterEqual start false.
    SetSorted(true);
}

TSortedCollection::TSortedCollection(int32_t ALimit, int32_t ADelta) : TSCollection(ALimit, ADelta)
{
    SetSorted(true);
}

int TSortedCollection::Compare(TSortKey Key1, TSortKey Key2)
{
    return CompareUnsigned(static_cast<uintptr_t>(Key1), static_cast<uintptr_t>(Key2));
}

TSortKey TSortedCollection::KeyOf(void* Item)
{
    // With this key, the collection is ordered by item address.
    return reinterpret_cast<TSortKey>(Item);
}

bool TSortedCollection::Search(TSortKey Key, int32_t& Index)
{
    int32_t Lo = 0;
    int32_t Hi = Count() - 1;
    bool Found = false;
    while (Lo <= Hi) {
        // The midpoint is computed in unsigned arithmetic, so Lo + Hi cannot overflow.
        int32_t Mid = static_cast<int32_t>((static_cast<uint32_t>(Lo) + static_cast<uint32_t>(Hi)) >> 1);
        int C = Compare(KeyOf(At(Mid)), Key);
        if (C < 0) {
            Lo = Mid + 1;
        } else {
            Hi = Mid - 1;
            // An equal key still moves Hi left, so with Duplicates the loop goes on to the
            // leftmost equal item: searching 3 in keys 1,3,3,5 gives Index 1. Without Duplicates,
            // Lo = Mid ends the loop at once on the match.
            if (C == 0) {
                Found = true;
                if (!FDuplicates)
                    Lo = Mid;
            }
        }
    }
    // When no key is equal, Lo is the first position with a greater key: searching 4 in 1,3,3,5
    // gives 3.
    Index = Lo;
    return Found;
}

int32_t TSortedCollection::IndexOf(void* Item)
{
    // A nil item answers -1 without calling KeyOf, which a subclass may use to read the item.
    if (!Item)
        return -1;
    TSortKey Key = KeyOf(Item);
    int32_t Index;
    if (!Search(Key, Index))
        return -1;
    // Items of one key stand side by side; Search may land on any of them.
    while (Index > 0 && Compare(KeyOf(At(Index - 1)), Key) == 0)
        --Index;
    // Walks the run of equal keys comparing pointers, so of two items with one key only the one
    // passed is found.
    for (; Index < Count() && Compare(KeyOf(At(Index)), Key) == 0; ++Index) {
        if (At(Index) == Item)
            return Index;
    }
    return -1;
}

int32_t TSortedCollection::InsertPosition(void* Item, bool& Refused)
{
    TSortKey Key = KeyOf(Item);
    int32_t Index;
    // Without Duplicates an equal key refuses the item; Index is still filled in.
    Refused = Search(Key, Index) && !FDuplicates;
    // With both flags set, the position moves past the run of equal keys, so items of one key keep
    // their insertion order. Otherwise the new item goes before the first equal one.
    if (FDuplicates && FAfterEqual) {
        while (Index < Count() && Compare(KeyOf(At(Index)), Key) == 0)
            ++Index;
    }
    return Index;
}

bool TSortedCollection::Insert(void* Item)
{
    bool Refused;
    int32_t Index = InsertPosition(Item, Refused);
    // AtInsert can still refuse when the collection is full; either way, a refused item stays with
    // the caller.
    return !Refused && AtInsert(Index, Item);
}

void TSortedCollection::Sort()
{
    std::vector<void*> Items;
    for (int32_t I = 0; I < Count(); ++I)
        Items.push_back(At(I));
    DeleteAll();
    for (void* Item : Items) {
        bool Refused;
        // AtInsert is called directly and Refused is ignored, so no item is dropped when
        // Duplicates is off.
        AtInsert(InsertPosition(Item, Refused), Item);
    }
}

void TSortedCollection::Load(TSReader& Reader)
{
    inherited::Load(Reader);
    // The flag byte follows the collection fields. AfterEqual is not stored, so it is off after
    // every load.
    FDuplicates = Reader.ReadByte() != 0;
    FAfterEqual = false;
}

void TSortedCollection::Store(TSWriter& Writer)
{
    inherited::Store(Writer);
    Writer.WriteByte(FDuplicates ? 1 : 0);
}

// ---- TTempSortedCollection ----

int TTempSortedCollection::Compare(TSortKey Key1, TSortKey Key2)
{
    // Each callback may be left empty; that half then falls back to the base: unsigned key
    // comparison, or the item pointer as the key.
    return OnCompare ? OnCompare(Key1, Key2) : inherited::Compare(Key1, Key2);
}

TSortKey TTempSortedCollection::KeyOf(void* Item)
{
    return OnKeyOf ? OnKeyOf(Item) : inherited::KeyOf(Item);
}

// ---- Class registry ----

int TSobjcoll::Compare(TSortKey Key1, TSortKey Key2)
{
    // Keys are cut to 32 bits and compared unsigned, matching the uint32_t ids.
    return CompareUnsigned(static_cast<uint32_t>(Key1), static_cast<uint32_t>(Key2));
}

TSortKey TSobjcoll::KeyOf(void* Item)
{
    return static_cast<TSortKey>(static_cast<TSobjRegister*>(Item)->Id);
}

void TSobjcoll::Register(uint32_t Id, TClass ClassRef, TSobjFactory Factory, const std::string& Name)
{
    // The registry keeps Duplicates off, so Insert refuses an id already present. The new entry is
    // then freed and the first registration stays.
    auto Entry = New<TSobjRegister>(Id, ClassRef, Factory, Name);
    if (!Insert(Entry))
        Entry->Free();
}

const TSobjRegister* TSobjcoll::EntryOf(uint32_t Id)
{
    int32_t Index;
    // With Duplicates off, a successful search leaves Index on the matching entry.
    if (!Search(static_cast<TSortKey>(Id), Index))
        return nullptr;
    return static_cast<const TSobjRegister*>(At(Index));
}

TClass TSobjcoll::ClassOf(uint32_t Id)
{
    const TSobjRegister* Entry = EntryOf(Id);
    return Entry ? Entry->ClassRef : nullptr;
}

std::string TSobjcoll::NameOf(uint32_t Id)
{
    const TSobjRegister* Entry = EntryOf(Id);
    return Entry ? Entry->Name : "??";
}

uint32_t TSobjcoll::IdOf(TClass ClassRef)
{
    // A linear scan, since entries are sorted by id, not by class. When one class is registered
    // under two ids, the smaller id is found.
    for (int32_t I = 0; I < Count(); ++I) {
        auto Entry = static_cast<const TSobjRegister*>(At(I));
        if (Entry->ClassRef == ClassRef)
            return Entry->Id;
    }
    return 0;
}

void InitSObjects()
{
    if (SobjRegistry)
        return;
    // Room for 512 entries, growing by 64.
    SobjRegistry = New<TSobjcoll>(512, 64);
    RegisterSobjClass<TSobject>(1);
    RegisterSobjClass<TSCollection>(2);
    RegisterSobjClass<TSortedCollection>(3);
    RegisterSobjClass<TTempSortedCollection>(5);
}

void RegisterSobjClass(uint32_t Id, TClass ClassRef, TSobjFactory Factory, const std::string& Name)
{
    // Registering before InitSObjects fails this assertion; the registry is not created here.
    Assert(SobjRegistry != nullptr, "Class registry not initialized", SObjectsPath, __LINE__);
    SobjRegistry->Register(Id, ClassRef, Factory, Name);
}

uint32_t SobjClassId(TClass ClassRef)
{
    return SobjRegistry ? SobjRegistry->IdOf(ClassRef) : 0;
}

std::string SobjDisplayName(uint16_t Id)
{
    // The 16-bit id widens to the registry's 32-bit key, so ids above 65535 cannot be named
    // through this call.
    return SobjRegistry ? SobjRegistry->NameOf(Id) : std::string();
}

// ---- TSBits ----

namespace {
[[noreturn]] void RangeError(int Line)
{
    // Each range failure of the bit array ends in this assertion, tagged with the line passed in.
    AssertionFailed("BitIndex out of range", SObjectsPath, Line);
}

size_t WordsFor(int32_t Bits)
{
    // Whole 32-bit words: 33 bits need 2 words, 0 bits need none.
    return (static_cast<size_t>(Bits) + 31) / 32;
}
}

void TSBits::SetSize(int32_t Value)
{
    if (Value < 0)
        RangeError(__LINE__);
    // Words are reallocated only when the word count changes; kept words are copied and new ones
    // start at 0.
    if (WordsFor(Value) != FBits.size()) {
        std::vector<uint32_t> Words(WordsFor(Value), 0);
        std::copy_n(FBits.begin(), std::min(Words.size(), FBits.size()), Words.begin());
        FBits.swap(Words);
    }
    // Bits above Size in the last word are cleared, so later growth finds them 0. For example,
    // shrinking 40 bits to 35 keeps bits 32..34 of word 1 and clears bits 35..39.
    if (Value % 32 != 0)
        FBits.back() &= (uint32_t(1) << (Value % 32)) - 1;
    FSize = Value;
}

void TSBits::SetBit(int32_t Index, bool Value)
{
    // INT32_MAX is refused because growing to Index + 1 would overflow.
    if (Index < 0 || Index == INT32_MAX)
        RangeError(__LINE__);
    // Writing past the end grows the array first: SetBit(100, false) on an empty array makes Size
    // 101.
    if (Index >= FSize)
        SetSize(Index + 1);
    // Bit Index lives in word Index / 32 at position Index mod 32, low bit first: bit 37 is bit 5
    // of word 1.
    uint32_t Mask = uint32_t(1) << (Index & 31);
    uint32_t& Word = FBits[static_cast<size_t>(Index) >> 5];
    Word = Value ? (Word | Mask) : (Word & ~Mask);
}

bool TSBits::GetBit(int32_t Index) const
{
    if (Index < 0 || Index >= FSize)
        RangeError(__LINE__);
    return (FBits[static_cast<size_t>(Index) >> 5] >> (Index & 31)) & 1;
}

void TSBits::ClearAll()
{
    // Clears the bits but keeps Size.
    std::fill(FBits.begin(), FBits.end(), 0);
}

// ---- TSFiler ----

TSFiler::TSFiler(TStream* AStream, int32_t ABufSize, uint8_t ASubVersion, uint8_t AVersion)
    : FStream(AStream), FBuffer(static_cast<size_t>(std::max(ABufSize, 1))), FSubVersion(ASubVersion), FVersion(AVersion)
{
}

TSFiler::~TSFiler()
{
    // Clone sets KeepStream on its writer so that the stream outlives the writer.
    if (!FKeepStream)
        FreeObject(FStream);
}

int64_t TSFiler::GetSize() const
{
    // The size of the stream itself; bytes still in a writer's buffer are not counted.
    return FStream->Size();
}

// ---- TSReader ----

TSobject* TSReader::Get()
{
    // A record starts with a 4-byte little-endian class id, followed by whatever that class's Load
    // reads.
    uint32_t Id = ReadLongWord();
    if (Id == 0)
        return nullptr;
    const TSobjRegister* Entry = SobjRegistry ? SobjRegistry->EntryOf(Id) : nullptr;
    // An id with no entry, or an entry without a factory, is refused before anything is built.
    if (!Entry || !Entry->Factory)
        RaiseStreamError("Unknown class id " + std::to_string(Id) + " in object stream");
    // The depth of nested Get calls, counted for the lifetime of one call.
    TCounterGuard Nesting(FDepth);
    // With FDepth counted for this call, the 201st nested Get is refused before its object is
    // built.
    if (FDepth > TSReader::MaxNesting)
        RaiseStreamError("Object stream nested too deeply");
    TSobject* Obj = Entry->Factory();
    LoadObject(Obj);
    return Obj;
}

void TSReader::LoadObject(TSobject* Obj)
{
    try {
        // Load runs before AfterConstruction, so AfterConstruction sees the loaded fields. An
        // exception from either frees the half-built object and is passed on.
        Obj->Load(*this);
        Obj->AfterConstruction();
    } catch (...) {
        Obj->Free();
        throw;
    }
}

void TSReader::CheckClass(TSobject* Obj, TClass Expected)
{
    // A nil object passes, as does an object of any class inheriting from Expected.
    if (!Obj || Obj->InheritsFrom(Expected))
        return;
    // The message is built before Free, while the object's class name can still be read.
    std::string Message = "Object stream holds a " + Obj->ClassName() + " where a " + Expected->Name + " belongs";
    Obj->Free();
    RaiseStreamError(Message);
}

void TSReader::Read(void* Buf, int32_t Count)
{
    // Reads straight from the stream, without going through the filer buffer.
    FStream->ReadBuffer(Buf, Count);
}

uint8_t TSReader::ReadByte()
{
    uint8_t B;
    Read(&B, 1);
    return B;
}

uint16_t TSReader::ReadWord()
{
    uint8_t B[2];
    Read(B, 2);
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(B[0] | B[1] << 8);
}

int16_t TSReader::ReadSmallInt()
{
    return static_cast<int16_t>(ReadWord());
}

uint32_t TSReader::ReadLongWord()
{
    uint8_t B[4];
    Read(B, 4);
    return uint32_t(B[0]) | uint32_t(B[1]) << 8 | uint32_t(B[2]) << 16 | uint32_t(B[3]) << 24;
}

int32_t TSReader::ReadInteger()
{
    return static_cast<int32_t>(ReadLongWord());
}

double TSReader::ReadDouble()
{
    // The double's bits come as two little-endian 32-bit halves, low half first, and are copied
    // bit for bit.
    uint64_t Bits = ReadLongWord();
    Bits |= uint64_t(ReadLongWord()) << 32;
    double Value;
    std::memcpy(&Value, &Bits, sizeof Value);
    return Value;
}

std::string TSReader::ReadStr()
{
    // The length byte counts bytes before the OEM-to-ANSI conversion.
    uint8_t Length = ReadByte();
    std::string S(Length, '\0');
    Read(S.data(), Length);
    return OemToAnsi(S);
}

std::string TSReader::ReadLongStr()
{
    int32_t Length;
    // Below version 2 the length is 32 bits and at most 32767. From version 2, a lone 0 byte is
    // the empty string; otherwise two bytes, high first, carry the length under the top-bit
    // marker: 0x81 0x02 gives 258.
    if (Version() < 2) {
        uint32_t Stored = ReadLongWord();
        Assert(Stored <= MaxLongStr, "Long string exceeds 32767 bytes", SObjectsPath, __LINE__);
        Length = static_cast<int32_t>(Stored);
    } else {
        uint8_t First = ReadByte();
        if (First == 0)
            return std::string();
        Length = (First & 0x7F) << 8 | ReadByte();
    }
    // The length is checked against the bytes left before the string is allocated.
    CheckRoom(Length, 1);
    std::string S(static_cast<size_t>(Length), '\0');
    Read(S.data(), Length);
    // Unlike ReadStr, no code-page conversion is done.
    return S;
}

int64_t TSReader::GetPos() const
{
    // Subtracts the unread part of the buffer. With FBufPos and FBufEnd both 0, as Seek leaves
    // them, this is the stream position.
    return FStream->Position() + FBufPos - FBufEnd;
}

void TSReader::Seek(int64_t Pos)
{
    FStream->SetPosition(Pos);
    // Buffered bytes are discarded.
    FBufPos = 0;
    FBufEnd = 0;
}

void TSReader::Flush()
{
    // Moves the stream to the logical position and empties the buffer.
    Seek(GetPos());
}

int64_t TSReader::BytesLeft() const
{
    // Never negative, even when the position is past the end.
    return std::max<int64_t>(FStream->Size() - GetPos(), 0);
}

void TSReader::CheckRoom(int64_t Count, int64_t RecordSize) const
{
    // Dividing instead of multiplying keeps Count × RecordSize from overflowing: 10 bytes left
    // with records of 4 allow at most 2.
    if (Count < 0 || Count > BytesLeft() / RecordSize)
        RaiseStreamError("Object stream ends before the " + std::to_string(Count) + " records it announces");
}

// ---- TSWriter ----

TSWriter::~TSWriter()
{
    try {
        FlushBuffer();
    } catch (const Exception&) {
    }
}

void TSWriter::Put(TSobject* Obj)
{
    if (!Obj) {
        // A nil object is the single word 0, which Get reads back as nil.
        WriteLongWord(0);
        return;
    }
    Assert(Obj->ClassId() != 0, Obj->ClassName() + " not registered", SObjectsPath, __LINE__);
    WriteLongWord(Obj->ClassId());
    Obj->Store(*this);
}

void TSWriter::Write(const void* Buf, int32_t Count)
{
    auto Bytes = static_cast<const uint8_t*>(Buf);
    while (Count > 0) {
        // The buffer is written out only when it is full and more bytes follow. For example, with
        // 1000 of 1024 used, a 100-byte write fills 24 bytes, flushes, then buffers 76.
        if (FBufPos == BufSize())
            FlushBuffer();
        int32_t Piece = std::min(Count, BufSize() - FBufPos);
        std::memcpy(FBuffer.data() + FBufPos, Bytes, static_cast<size_t>(Piece));
        FBufPos += Piece;
        Bytes += Piece;
        Count -= Piece;
    }
}

void TSWriter::WriteByte(uint8_t Value)
{
    Write(&Value, 1);
}

void TSWriter::WriteWord(uint16_t Value)
{
    uint8_t B[2] = {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8)};
    Write(B, 2);
}

void TSWriter::WriteSmallInt(int16_t Value)
{
    WriteWord(static_cast<uint16_t>(Value));
}

void TSWriter::WriteLongWord(uint32_t Value)
{
    uint8_t B[4] = {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value >> 16),
                    static_cast<uint8_t>(Value >> 24)};
    Write(B, 4);
}

void TSWriter::WriteInteger(int32_t Value)
{
    WriteLongWord(static_cast<uint32_t>(Value));
}

void TSWriter::WriteDouble(double Value)
{
    uint64_t Bits;
    std::memcpy(&Bits, &Value, sizeof Bits);
    WriteLongWord(static_cast<uint32_t>(Bits));
    WriteLongWord(static_cast<uint32_t>(Bits >> 32));
}

void TSWriter::WriteStr(const std::string& S)
{
    // The text is cut to 255 characters before conversion; the length byte carries the size of the
    // converted text.
    std::string Oem = AnsiToOem(std::string_view(S).substr(0, 255));
    WriteByte(static_cast<uint8_t>(Oem.size()));
    Write(Oem.data(), static_cast<int32_t>(Oem.size()));
}

void TSWriter::WriteLongStr(const std::string& S)
{
    // Below version 2, a 32-bit length precedes even an empty string. From version 2 the marker
    // 0x8000 keeps the first byte nonzero, so the reader can tell it from the empty string: 258
    // bytes are written as 0x81 0x02.
    if (Version() < 2) {
        WriteLongWord(static_cast<uint32_t>(S.size()));
    } else if (S.empty()) {
        WriteByte(0);
        return;
    } else {
        Assert(S.size() <= MaxLongStr, "Long string exceeds 32767 bytes", SObjectsPath, __LINE__);
        WriteWordBE(static_cast<uint16_t>(S.size() | 0x8000));
    }
    Write(S.data(), static_cast<int32_t>(S.size()));
}

void TSWriter::WriteWordBE(uint16_t W)
{
    // The only big-endian value in the format; every other number is written low byte first.
    uint8_t B[2] = {static_cast<uint8_t>(W >> 8), static_cast<uint8_t>(W)};
    Write(B, 2);
}

void TSWriter::FlushBuffer()
{
    // Writes the buffered bytes at the stream's current position, then fills the buffer from the
    // start again.
    FStream->WriteBuffer(FBuffer.data(), FBufPos);
    FBufPos = 0;
}

int64_t TSWriter::GetPos() const
{
    // The buffered bytes have not reached the stream yet, so they are added to its position.
    return FStream->Position() + FBufPos;
}

void TSWriter::Seek(int64_t Pos)
{
    // Moving only the buffer position back would drop the buffered bytes after it, so every
    // real move writes the buffer out first.
    if (Pos == GetPos())
        return;
    // The buffer is written at the old position before the stream moves.
    FlushBuffer();
    FStream->SetPosition(Pos);
}
