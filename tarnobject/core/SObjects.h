// Streamable objects and what carries them: the class-id registry, pointer collections
// (plain, sorted, sorted by callbacks), a growable bit array, and the binary object
// stream with its reader and writer.
//
// Construction of a streamable class has two roads:
// - New<T>(...): the constructor, then AfterConstruction (the object takes its class id
//   from the registry; TTarnObject runs InitNew and AfterCreate there).
// - the stream reader: the registered factory default-constructs the object, Load reads
//   its data, then AfterConstruction runs. Default constructors therefore only set fields;
//   work that only new objects need belongs in InitNew.
//
// Objects of these classes are freed with Free() (collections free their items in
// BeforeDestruction, where an overridden FreeItem is still reached).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/ObjectModel.h"

class TStream;
class TSReader;
class TSWriter;

// A stream that cannot be an object stream: an unknown class id, a count or length that
// the bytes left cannot hold, an object of the wrong class, nesting beyond the limit.
TARN_DECLARE_EXCEPTION(EObjectStreamError, EReadError);

// The source path that assertions of this unit carry.
inline constexpr const char* SObjectsPath = "tarnobject\\SObjects";

class TSobject : public TObject {
    TARN_CLASS(TSobject, TObject)
public:
    uint32_t ClassId() const { return FClassId; }
    // Network objects may keep a device type code here; the writer writes it unchanged.
    void SetClassId(uint32_t Value) { FClassId = Value; }

    // Takes the registered id of the object's own class unless one was set already.
    void AfterConstruction() override;

    // The stream constructor: reads the object's data into a default-constructed object.
    virtual void Load(TSReader& Reader);
    virtual void LoadOld(TSReader& Reader);
    virtual void StoreOld(TSWriter& Writer);
    virtual void Store(TSWriter& Writer);

    // A copy made through a memory stream (format version 5, sub-version 6): nil when the
    // class id is not registered; an object without class id fails the writer's assertion.
    virtual TSobject* Clone();

private:
    uint32_t FClassId = 0;
};

// ---- Collections ----

// The largest number of items a collection can hold.
inline constexpr int32_t MaxCollectionSize = 0x7FFFFFF;

// A growable array of untyped pointers that by default owns its items (objects freed with
// Free). Index errors go to Error, which does nothing: At answers nil and inserts and
// deletes are skipped.
class TSCollection : public TSobject {
    TARN_CLASS(TSCollection, TSobject)
public:
    TSCollection() = default;
    TSCollection(int32_t ALimit, int32_t ADelta);

    void BeforeDestruction() override;

    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    int32_t Limit() const { return FLimit; }
    int32_t Delta() const { return FDelta; }
    bool Sorted() const { return FSorted; }
    bool KeepItems() const { return FKeepItems; }
    void SetKeepItems(bool Value) { FKeepItems = Value; }
    // The new limit is ALimit raised to Count and cut to MaxCollectionSize.
    void SetLimit(int32_t ALimit);

    void* At(int32_t Index);
    void AtDelete(int32_t Index);
    void AtFree(int32_t Index);
    // Answers whether the item was stored.
    bool AtInsert(int32_t Index, void* Item);
    // Replaces an item; past Count there is no slot to store into (the stream reader
    // appends its items instead), so such an index only goes to Error.
    void AtPut(int32_t Index, void* Item);
    void Delete(void* Item);
    void DeleteAndFree(void* Item);
    // Removes every item without freeing it; the capacity stays.
    void DeleteAll();
    // Frees every item, first to last, and empties the collection.
    void FreeAll();

    // The walks look at the items the collection holds when each step runs; a callback
    // that adds or removes items of this collection makes the walk skip or repeat items.
    void ForEach(const std::function<void(void*)>& Action);
    void* FirstThat(const std::function<bool(void*)>& Test);
    void* LastThat(const std::function<bool(void*)>& Test);

    virtual int32_t IndexOf(void* Item);
    int32_t PtrIndex(const void* Item) const;
    // Answers whether the item was stored (a sorted collection refuses an equal key).
    virtual bool Insert(void* Item);
    // Appends the item unless it is nil or already held, also in a sorted collection.
    void Include(void* Item);

    virtual void FreeItem(void* Item);
    virtual void Error(int32_t Code, int32_t Info);
    virtual void* GetItem(TSReader& Reader);
    virtual void PutItem(TSWriter& Writer, void* Item);
    // False for collections whose items are not TSobjects (they override FreeItem,
    // GetItem and PutItem); loaders that expect objects check it.
    virtual bool HoldsObjects() const { return true; }

    void Load(TSReader& Reader) override;
    void LoadOld(TSReader& Reader) override;
    void Store(TSWriter& Writer) override;
    void StoreOld(TSWriter& Writer) override;

protected:
    void SetSorted(bool Value) { FSorted = Value; }

private:
    bool ValidIndex(int32_t Index) const { return Index >= 0 && Index < Count(); }
    void ReadItems(TSReader& Reader, int32_t StoredCount, int32_t StoredLimit);

    // Holds exactly Count items; Limit is the capacity the collection reports and grows by
    // Delta, while the memory follows the items (a stored limit allocates nothing).
    std::vector<void*> FItems;
    int32_t FLimit = 0;
    int32_t FDelta = 0;
    bool FSorted = false;
    bool FKeepItems = false;
};

// Keys are pointer-sized: integers or pointers.
using TSortKey = intptr_t;

// A collection kept in key order with binary search. Without Duplicates an item whose key
// is already held is refused: Insert answers False and leaves the item to the caller.
class TSortedCollection : public TSCollection {
    TARN_CLASS(TSortedCollection, TSCollection)
public:
    TSortedCollection();
    TSortedCollection(int32_t ALimit, int32_t ADelta);

    bool Duplicates() const { return FDuplicates; }
    void SetDuplicates(bool Value) { FDuplicates = Value; }
    // With Duplicates, a new item goes after all items of an equal key.
    bool AfterEqual() const { return FAfterEqual; }
    void SetAfterEqual(bool Value) { FAfterEqual = Value; }

    // Base: the two keys as unsigned numbers; answers 1, 0 or -1.
    virtual int Compare(TSortKey Key1, TSortKey Key2);
    // Base: the item pointer itself.
    virtual TSortKey KeyOf(void* Item);
    // True when the key is held; Index is then its position (with Duplicates the first
    // equal one), else the place where the key belongs. A key of 0 is an ordinary key: a
    // list sorted by a number may hold items whose number is 0.
    virtual bool Search(TSortKey Key, int32_t& Index);

    // The position of this very item; -1 when it is not held, even when an item of an
    // equal key is.
    int32_t IndexOf(void* Item) override;
    bool Insert(void* Item) override;
    // Puts every item in order again after keys changed. Items whose keys now collide are
    // all kept, side by side.
    void Sort();

    void Load(TSReader& Reader) override;
    void Store(TSWriter& Writer) override;

private:
    int32_t InsertPosition(void* Item, bool& Refused);

    bool FDuplicates = false;
    bool FAfterEqual = false;
};

// A sorted collection whose order the user supplies through two callbacks.
class TTempSortedCollection : public TSortedCollection {
    TARN_CLASS(TTempSortedCollection, TSortedCollection)
public:
    using TSortedCollection::TSortedCollection;

    std::function<int(TSortKey Key1, TSortKey Key2)> OnCompare;
    std::function<TSortKey(void* Item)> OnKeyOf;

    int Compare(TSortKey Key1, TSortKey Key2) override;
    TSortKey KeyOf(void* Item) override;
};

// ---- Class registry ----

// Makes a default-constructed object of a registered class for the stream reader.
using TSobjFactory = TSobject* (*)();

class TSobjRegister : public TObject {
    TARN_CLASS(TSobjRegister, TObject)
public:
    TSobjRegister(uint32_t AId, TClass AClassRef, TSobjFactory AFactory, std::string AName)
        : Id(AId), ClassRef(AClassRef), Factory(AFactory), Name(std::move(AName)) {}

    uint32_t Id;
    TClass ClassRef;
    TSobjFactory Factory;
    std::string Name;
};

// The registry: entries sorted by id (unsigned); it owns its entries, not the classes.
class TSobjcoll : public TSortedCollection {
    TARN_CLASS(TSobjcoll, TSortedCollection)
public:
    using TSortedCollection::TSortedCollection;

    int Compare(TSortKey Key1, TSortKey Key2) override;
    TSortKey KeyOf(void* Item) override;

    // The first registration of an id wins; later ones are ignored.
    void Register(uint32_t Id, TClass ClassRef, TSobjFactory Factory, const std::string& Name);
    const TSobjRegister* EntryOf(uint32_t Id);
    TClass ClassOf(uint32_t Id);
    // The display name; "??" when the id is unknown.
    std::string NameOf(uint32_t Id);
    // The id of exactly this class (no ancestor matching); 0 when none.
    uint32_t IdOf(TClass ClassRef);
};

// Nil until InitSObjects; never freed.
extern TSobjcoll* SobjRegistry;

// The start-up of this unit: creates the registry and registers ids 1, 2, 3 and 5, before
// any other unit registers a class. Running it again does nothing.
void InitSObjects();

// Registers a class under its id. The registry must exist (InitSObjects).
void RegisterSobjClass(uint32_t Id, TClass ClassRef, TSobjFactory Factory, const std::string& Name);

template <class T>
void RegisterSobjClass(uint32_t Id, const std::string& Name = std::string())
{
    RegisterSobjClass(Id, T::StaticClass(), []() -> TSobject* { return new T(); }, Name);
}

// 0 when the registry does not exist or the class is not registered.
uint32_t SobjClassId(TClass ClassRef);
// The registered display name: "??" for an unknown id, empty without registry.
std::string SobjDisplayName(uint16_t Id);

// ---- Bit array ----

class TSBits : public TObject {
    TARN_CLASS(TSBits, TObject)
public:
    int32_t Size() const { return FSize; }
    const uint32_t* Bits() const { return FBits.empty() ? nullptr : FBits.data(); }

    // A negative size fails the assertion "BitIndex out of range". Bits cut off by a smaller
    // size are gone: growing again brings them back cleared.
    void SetSize(int32_t Value);
    // An index at or above Size grows the array to Index + 1 bits first.
    void SetBit(int32_t Index, bool Value);
    bool GetBit(int32_t Index) const;
    void ClearAll();

private:
    int32_t FSize = 0;
    std::vector<uint32_t> FBits;
};

// ---- Binary object stream ----

// Streams written by this program carry format version 5; 2 and above use the 16-bit
// length form for names and long strings.
inline constexpr uint8_t StreamVersion = 5;
inline constexpr uint8_t CloneSubVersion = 6;
inline constexpr int32_t FilerBufSize = 1024;

// What the reader and the writer share. The filer owns its stream and frees it with itself
// unless KeepStream is set.
class TSFiler : public TObject {
    TARN_CLASS(TSFiler, TObject)
public:
    TSFiler(TStream* AStream, int32_t ABufSize, uint8_t ASubVersion, uint8_t AVersion);
    ~TSFiler() override;

    TStream* Stream() const { return FStream; }
    int32_t BufSize() const { return static_cast<int32_t>(FBuffer.size()); }
    int32_t Status() const { return FStatus; }
    void SetStatus(int32_t Value) { FStatus = Value; }
    // Network mode: objects also carry their unique id and run-time state.
    bool NetFlag() const { return FNetFlag; }
    void SetNetFlag(bool Value) { FNetFlag = Value; }
    bool KeepStream() const { return FKeepStream; }
    void SetKeepStream(bool Value) { FKeepStream = Value; }
    uint8_t SubVersion() const { return FSubVersion; }
    uint8_t Version() const { return FVersion; }

    int64_t GetSize() const;
    virtual void Flush() = 0;

protected:
    TStream* FStream;
    std::vector<uint8_t> FBuffer;
    int32_t FBufPos = 0;
    int32_t FBufEnd = 0;

private:
    int32_t FStatus = 0;
    bool FNetFlag = false;
    bool FKeepStream = false;
    uint8_t FSubVersion;
    uint8_t FVersion;
};

class TTarnObject;

class TSReader : public TSFiler {
    TARN_CLASS(TSReader, TSFiler)
public:
    // Objects nest at most this deep (each collection and each object counts one level).
    static constexpr int MaxNesting = 200;

    using TSFiler::TSFiler;

    // Told the unique id of every object loaded with the network flag; nil by default.
    TTarnObject* IdOwner = nullptr;

    // The next object record: nil for class id 0; an unknown class id raises
    // EObjectStreamError, as does any failure while the object loads (the object is freed).
    virtual TSobject* Get();
    // The next object record, which must be nil or of class T (else EObjectStreamError).
    template <class T>
    T* GetAs();

    // Exactly Count bytes, or EReadError "Stream read error".
    void Read(void* Buf, int32_t Count);
    uint8_t ReadByte();
    uint16_t ReadWord();
    int16_t ReadSmallInt();
    uint32_t ReadLongWord();
    int32_t ReadInteger();
    double ReadDouble();
    // A short string: one length byte, then the characters in the OEM code page.
    std::string ReadStr();
    // A long string in the form of the stream's version.
    std::string ReadLongStr();

    int64_t GetPos() const;
    void Seek(int64_t Pos);
    void Flush() override;
    // Bytes between the position and the end of the stream.
    int64_t BytesLeft() const;
    // Raises EObjectStreamError unless Count records of at least RecordSize bytes each
    // can still follow.
    void CheckRoom(int64_t Count, int64_t RecordSize) const;

private:
    void LoadObject(TSobject* Obj);
    // Frees Obj and raises EObjectStreamError unless it is nil or of class Expected. (Not
    // declared noreturn: inlined into a caller's try block, a noreturn call as the last
    // instruction leaves a return address that the platform's unwinder misplaces.)
    void CheckClass(TSobject* Obj, TClass Expected);

    int FDepth = 0;
};

class TSWriter : public TSFiler {
    TARN_CLASS(TSWriter, TSFiler)
public:
    using TSFiler::TSFiler;
    // Writes out what is still buffered; a failure of the stream is lost here, so callers
    // that must know flush first.
    ~TSWriter() override;

    // An object record: class id (a nil object writes 0), then the object's data. An object
    // without class id fails the assertion "<class name> not registered".
    virtual void Put(TSobject* Obj);

    void Write(const void* Buf, int32_t Count);
    void WriteByte(uint8_t Value);
    void WriteWord(uint16_t Value);
    void WriteSmallInt(int16_t Value);
    void WriteLongWord(uint32_t Value);
    void WriteInteger(int32_t Value);
    void WriteDouble(double Value);
    // At most 255 characters, converted to the OEM code page.
    void WriteStr(const std::string& S);
    // The long-string form of the stream's version; above 32767 bytes an assertion fails.
    void WriteLongStr(const std::string& S);
    // Two bytes, high byte first.
    void WriteWordBE(uint16_t W);

    void FlushBuffer();
    void Flush() override { FlushBuffer(); }
    // The logical write position: the stream's position plus the buffered bytes.
    int64_t GetPos() const;
    // Writes out the buffer, then moves the stream; the bytes written so far all stay.
    void Seek(int64_t Pos);
};

template <class T>
T* TSReader::GetAs()
{
    TSobject* Obj = Get();
    CheckClass(Obj, T::StaticClass());
    return static_cast<T*>(Obj);
}
