/*
 * Keeps one registry of clipboard formats, each tied to a tree class and a priority; the library's
 * own formats are registered the first time any registry function is used, and a tree's list of
 * format names accepts only names found there. Live trees are recorded by serial under a mutex, so
 * a data object stores its owner's serial and finds the tree again through LiveTree, getting null
 * once it is withdrawn. TDTDataObject offers its owner's native formats and answers GetData in a
 * fixed order: with a reference record, then with a medium stored through SetData, then with what
 * the living tree renders. Helpers copy device records and storage media, with device records and
 * file names in CoTaskMem memory.
 */
#include "Components/DataTreeview/DataTreeClipboard.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <utility>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataStringTree.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "Components/DataTreeview/core/DataTreeChunks.h"
#include "platform/core/SysUtils.h"

// --- the format registry ---

const TClipboardFormatEntry ClipboardDescriptions[16] = {
    {1, "Plain text"},
    {2, "Windows bitmap"},
    {3, "Windows metafile"},
    {4, "Symbolic link"},
    {5, "Data interchange format"},
    {6, "Tiff image"},
    {7, "OEM text"},
    {8, "DIB image"},
    {9, "Palette data"},
    {10, "Pen data"},
    {11, "Riff audio data"},
    {12, "Wav audio data"},
    {13, "Unicode text"},
    {14, "Enhanced metafile image"},
    {15, "File name(s)"},
    {16, "Locale descriptor"},
};

namespace {

// Created on the first call and deleted at exit through TObjectDeleter; every format passes
// through this one list.
TClipboardFormatList& Registry()
{
    static std::unique_ptr<TClipboardFormatList, TObjectDeleter> List(New<TClipboardFormatList>());
    return *List;
}

// A zero from RegisterClipboardFormatA means failure: nothing is added and 0 is returned. Ptd is
// stored in the entry as given.
CLIPFORMAT AddFormat(const std::string& Description, TClass TreeClass, int32_t Priority, DWORD Tymed,
                     DVTARGETDEVICE* Ptd, DWORD Aspect, LONG Index)
{
    const auto Format = static_cast<CLIPFORMAT>(RegisterClipboardFormatA(Description.c_str()));
    if (Format == 0)
        return 0;
    Registry().Add(Description, TreeClass, Priority, FORMATETC{Format, Ptd, Aspect, Index, Tymed});
    return Format;
}

// Formats 1 to 16 take their text from ClipboardDescriptions at Format - 1, so CF_UNICODETEXT (13)
// reads entry 12, "Unicode text". Higher formats ask Windows for the name, and a failed lookup
// returns 0, which leaves the description empty. Every standard entry offers global memory with
// the content aspect and index -1.
void AddStandardFormat(CLIPFORMAT Format, TClass TreeClass, int32_t Priority)
{
    if (Format == 0)
        return;
    std::string Description;
    if (Format > 16) {
        char Name[256];
        const int Length = GetClipboardFormatNameA(Format, Name, sizeof(Name));
        Description.assign(Name, static_cast<size_t>(std::max(Length, 0)));
    } else {
        Description = ClipboardDescriptions[Format - 1].Description;
    }
    Registry().Add(Description, TreeClass, Priority,
                   FORMATETC{Format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
}

// Ids of the library's own formats; any whose registration failed stays 0.
struct TLibraryFormats {
    CLIPFORMAT TreeData;
    CLIPFORMAT HTML;
    CLIPFORMAT RTF;
    CLIPFORMAT RTFNoObjects;
    CLIPFORMAT CSV;
};

// The library's formats, each with the class that renders it and its priority.
const TLibraryFormats& LibraryFormats()
{
    // Runs once, on the first call. After the priority sort the registry lists TreeData (50), HTML
    // (80), RTF without objects (84), RTF (85), CSV (90), Unicode text (95) and plain text (100),
    // in that order.
    static const TLibraryFormats Formats = [] {
        const TClass Base = TBaseDataTree::StaticClass();
        const TClass Strings = TCustomDataStringTree::StaticClass();
        const DWORD Hglobal = TYMED_HGLOBAL;
        TLibraryFormats F;
        F.TreeData = AddFormat("Data Tree Data", Base, 50, Hglobal, nullptr, DVASPECT_CONTENT, -1);
        F.HTML = AddFormat("HTML Format", Strings, 80, Hglobal, nullptr, DVASPECT_CONTENT, -1);
        F.RTFNoObjects = AddFormat("Rich Text Format Without Objects", Strings, 84, Hglobal, nullptr,
                                   DVASPECT_CONTENT, -1);
        F.RTF = AddFormat("Rich Text Format", Strings, 85, Hglobal, nullptr, DVASPECT_CONTENT, -1);
        F.CSV = AddFormat("CSV", Strings, 90, Hglobal, nullptr, DVASPECT_CONTENT, -1);
        AddStandardFormat(CF_TEXT, Strings, 100);
        AddStandardFormat(CF_UNICODETEXT, Strings, 95);
        return F;
    }();
    return Formats;
}

// True when the two media masks share any bit, for example TYMED_HGLOBAL | TYMED_ISTREAM against
// TYMED_HGLOBAL.
bool SharesMedium(const FORMATETC& A, const FORMATETC& B)
{
    return (A.tymed & B.tymed) != 0;
}

// Target devices are compared by content through SameTargetDevice, not by pointer.
bool SameFormatEtc(const FORMATETC& A, const FORMATETC& B)
{
    return A.cfFormat == B.cfFormat && SameTargetDevice(A.ptd, B.ptd) && A.dwAspect == B.dwAspect &&
           A.lindex == B.lindex && SharesMedium(A, B);
}

}

// Sorts after every insertion, lowest priority first; the stable sort keeps entries of equal
// priority in the order they were added.
void TClipboardFormatList::Add(const std::string& Description, TClass TreeClass, int32_t Priority,
                               const FORMATETC& FormatEtc)
{
    auto Entry = std::make_unique<TClipboardFormatListEntry>();
    Entry->Description = Description;
    Entry->TreeClass = TreeClass;
    Entry->Priority = Priority;
    Entry->FormatEtc = FormatEtc;
    FList.push_back(std::move(Entry));
    std::stable_sort(FList.begin(), FList.end(),
                     [](const auto& A, const auto& B) { return A->Priority < B->Priority; });
}

void TClipboardFormatList::Clear()
{
    FList.clear();
}

// Keeps registry order. An entry is taken when TreeClass inherits from the entry's class, so a
// string tree gets the base formats as well as its own, while a base tree gets only TreeData. A
// null AllowedFormats means no name filter.
void TClipboardFormatList::EnumerateFormats(TClass TreeClass, TFormatEtcArray& Formats,
                                            const TStrings* AllowedFormats) const
{
    Formats.clear();
    for (const auto& Entry : FList) {
        if (!TreeClass->InheritsFrom(Entry->TreeClass))
            continue;
        if (AllowedFormats && AllowedFormats->IndexOf(Entry->Description) < 0)
            continue;
        Formats.push_back(Entry->FormatEtc);
    }
}

// Searches from the highest priority down and compares names with SameText, so when a name is
// registered twice the higher-priority entry wins. When no entry matches, Format is left untouched
// and null is returned.
TClass TClipboardFormatList::FindFormat(const std::string& Description, CLIPFORMAT& Format) const
{
    for (auto It = FList.rbegin(); It != FList.rend(); ++It)
        if (SameText((*It)->Description, Description)) {
            Format = (*It)->FormatEtc.cfFormat;
            return (*It)->TreeClass;
        }
    return nullptr;
}

// Calling LibraryFormats first guarantees the library's formats are in the registry before
// anything reads it or adds to it; the two registration functions below do the same.
TClipboardFormatList* ClipboardFormatRegistry()
{
    LibraryFormats();
    return &Registry();
}

CLIPFORMAT RegisterTreeClipboardFormat(const std::string& Description, TClass TreeClass, int32_t Priority,
                                       DWORD Tymed, DVTARGETDEVICE* Ptd, DWORD Aspect, LONG Index)
{
    LibraryFormats();
    return AddFormat(Description, TreeClass, Priority, Tymed, Ptd, Aspect, Index);
}

void RegisterStandardClipboardFormat(CLIPFORMAT Format, TClass TreeClass, int32_t Priority)
{
    LibraryFormats();
    AddStandardFormat(Format, TreeClass, Priority);
}

namespace dtv {

// Each of these accessors returns 0 when that format's registration failed.
CLIPFORMAT TreeDataFormat()
{
    return LibraryFormats().TreeData;
}

CLIPFORMAT HTMLFormat()
{
    return LibraryFormats().HTML;
}

CLIPFORMAT RTFFormat()
{
    return LibraryFormats().RTF;
}

CLIPFORMAT RTFNoObjectsFormat()
{
    return LibraryFormats().RTFNoObjects;
}

CLIPFORMAT CSVFormat()
{
    return LibraryFormats().CSV;
}

}

// --- a tree's format names ---

TClipboardFormats::TClipboardFormats(TBaseDataTree* AOwner) : FOwner(AOwner)
{
    // Kept sorted, and a name added a second time is ignored.
    SetSorted(true);
    SetDuplicates(dupIgnore);
}

// For example "CSV", registered for the string tree class, is accepted by a string tree's list and
// refused by a list owned by a tree that does not inherit from that class.
bool TClipboardFormats::Accepts(const std::string& S) const
{
    CLIPFORMAT Format = 0;
    const TClass TreeClass = ClipboardFormatRegistry()->FindFormat(S, Format);
    return TreeClass && FOwner->InheritsFrom(TreeClass);
}

// A refused name returns -1 and is not added; Insert and InsertObject skip it silently.
int TClipboardFormats::AddObject(const std::string& S, TObject* AObject)
{
    if (!Accepts(S))
        return -1;
    return inherited::AddObject(S, AObject);
}

void TClipboardFormats::Insert(int Index, const std::string& S)
{
    if (Accepts(S))
        inherited::Insert(Index, S);
}

void TClipboardFormats::InsertObject(int Index, const std::string& S, TObject* AObject)
{
    if (Accepts(S))
        inherited::InsertObject(Index, S, AObject);
}

// --- live trees ---

namespace dtv {
namespace {

// Serial tells registrations apart even when a new tree gets the address of a freed one.
struct TLiveTree {
    TBaseDataTree* Tree;
    uint64_t Serial;
};

// Lock guards both Trees and LastSerial.
struct TLiveTrees {
    std::mutex Lock;
    std::vector<TLiveTree> Trees;
    uint64_t LastSerial = 0;
};

TLiveTrees& Live()
{
    static TLiveTrees Instance;
    return Instance;
}

// Compares each registered tree's root node with Root under the lock; null for a null root or for
// a root no registered tree owns.
TBaseDataTree* TreeOfRoot(PDataNode Root)
{
    if (!Root)
        return nullptr;
    TLiveTrees& L = Live();
    std::lock_guard<std::mutex> Guard(L.Lock);
    for (const TLiveTree& T : L.Trees)
        if (T.Tree->RootNode() == Root)
            return T.Tree;
    return nullptr;
}

}

// LastSerial only grows and the first registration gets 1, so no live tree ever has serial 0.
TTreeRegistration::TTreeRegistration(TBaseDataTree* Tree)
{
    TLiveTrees& L = Live();
    std::lock_guard<std::mutex> Guard(L.Lock);
    FSerial = ++L.LastSerial;
    L.Trees.push_back({Tree, FSerial});
}

TTreeRegistration::~TTreeRegistration()
{
    Withdraw();
}

// Removes by serial, so calling it before the destructor is harmless: the second call finds
// nothing to erase.
void TTreeRegistration::Withdraw()
{
    TLiveTrees& L = Live();
    std::lock_guard<std::mutex> Guard(L.Lock);
    std::erase_if(L.Trees, [this](const TLiveTree& T) { return T.Serial == FSerial; });
}

TBaseDataTree* LiveTree(uint64_t Serial)
{
    TLiveTrees& L = Live();
    std::lock_guard<std::mutex> Guard(L.Lock);
    for (const TLiveTree& T : L.Trees)
        if (T.Serial == Serial)
            return T.Tree;
    return nullptr;
}

// Climbs the Parent links to the node that has no parent, which is a tree's root, then looks that
// root up among the live trees.
TBaseDataTree* TreeOfNode(PDataNode Node)
{
    Assert(Node != nullptr, "Node must not be nil.", DataTreesPath, __LINE__);
    while (Node->Parent)
        Node = Node->Parent;
    return TreeOfRoot(Node);
}

}

// --- format records ---

namespace {
// A device record holds at least its size and the four name offsets; one claiming more
// than 64 KB is no device record.
constexpr DWORD MinTargetDeviceSize = offsetof(DVTARGETDEVICE, tdData);
constexpr DWORD MaxTargetDeviceSize = 0x10000;
}

// Returns null for a null record, a size outside the accepted range or a failed allocation. The
// copy is tdSize bytes of CoTaskMem memory that the receiver frees with CoTaskMemFree.
DVTARGETDEVICE* CopyTargetDevice(const DVTARGETDEVICE* Device)
{
    if (!Device || Device->tdSize < MinTargetDeviceSize || Device->tdSize > MaxTargetDeviceSize)
        return nullptr;
    auto* Copy = static_cast<DVTARGETDEVICE*>(CoTaskMemAlloc(Device->tdSize));
    if (Copy)
        std::memcpy(Copy, Device, Device->tdSize);
    return Copy;
}

// Two null records are equal and one null record is not; otherwise the whole record, offsets and
// names included, is compared byte for byte.
bool SameTargetDevice(const DVTARGETDEVICE* A, const DVTARGETDEVICE* B)
{
    if (!A || !B)
        return A == B;
    return A->tdSize == B->tdSize && std::memcmp(A, B, A->tdSize) == 0;
}

// Each format goes through Add, so every record owns its own device copy, and a format whose
// device cannot be copied is left out.
TFormatEtcList::TFormatEtcList(const TFormatEtcArray& Formats)
{
    for (const FORMATETC& Format : Formats)
        Add(Format);
}

TFormatEtcList::TFormatEtcList(const TFormatEtcList& Other) : TFormatEtcList(Other.FItems) {}

// The self check matters because Clear would otherwise free the device records it is about to
// copy.
TFormatEtcList& TFormatEtcList::operator=(const TFormatEtcList& Other)
{
    if (this != &Other) {
        Clear();
        for (const FORMATETC& Format : Other.FItems)
            Add(Format);
    }
    return *this;
}

TFormatEtcList::~TFormatEtcList()
{
    Clear();
}

// Returns false and adds nothing when the device record cannot be copied; a format without a
// device is always added.
bool TFormatEtcList::Add(const FORMATETC& Format)
{
    FORMATETC Copy = Format;
    if (Format.ptd) {
        Copy.ptd = CopyTargetDevice(Format.ptd);
        if (!Copy.ptd)
            return false;
    }
    FItems.push_back(Copy);
    return true;
}

// Frees every record's device copy; CoTaskMemFree ignores the null ptd of records without a
// device.
void TFormatEtcList::Clear()
{
    for (FORMATETC& Format : FItems)
        CoTaskMemFree(Format.ptd);
    FItems.clear();
}

int TFormatEtcList::IndexOf(const FORMATETC& Format) const
{
    for (size_t I = 0; I < FItems.size(); ++I)
        if (SameFormatEtc(FItems[I], Format))
            return static_cast<int>(I);
    return -1;
}

// --- the format enumerator ---

TEnumFormatEtc::TEnumFormatEtc(const TFormatEtcList& Formats) : FFormats(Formats) {}

HRESULT STDMETHODCALLTYPE TEnumFormatEtc::QueryInterface(REFIID Riid, void** Object)
{
    if (!Object)
        return E_POINTER;
    *Object = nullptr;
    if (!IsEqualIID(Riid, IID_IUnknown) && !IsEqualIID(Riid, IID_IEnumFORMATETC))
        return E_NOINTERFACE;
    *Object = static_cast<IEnumFORMATETC*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE TEnumFormatEtc::AddRef()
{
    return ++FRefCount;
}

ULONG STDMETHODCALLTYPE TEnumFormatEtc::Release()
{
    const ULONG Count = --FRefCount;
    if (Count == 0)
        Free();
    return Count;
}

// Copies up to Count records from the current position, and each copy carries its own device
// record. For example, with 5 formats at position 3, Count 4 copies 2, moves to 5 and returns
// S_FALSE.
HRESULT STDMETHODCALLTYPE TEnumFormatEtc::Next(ULONG Count, FORMATETC* Formats, ULONG* Fetched)
{
    if (!Formats && Count > 0)
        return E_POINTER;
    const ULONG Left = static_cast<ULONG>(FFormats.Size()) - FCurrentIndex;
    const ULONG Copied = std::min(Count, Left);
    for (ULONG I = 0; I < Copied; ++I) {
        Formats[I] = FFormats[FCurrentIndex + I];
        // The receiver frees the device record of every record it gets.
        Formats[I].ptd = CopyTargetDevice(Formats[I].ptd);
    }
    FCurrentIndex += Copied;
    if (Fetched)
        *Fetched = Copied;
    // S_FALSE tells the caller that fewer records than asked were returned.
    return Copied == Count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TEnumFormatEtc::Skip(ULONG Count)
{
    // With too few records left it returns S_FALSE without moving: for 5 formats at position 3,
    // Skip(3) leaves the position at 3.
    if (static_cast<ULONG>(FFormats.Size()) - FCurrentIndex < Count)
        return S_FALSE;
    FCurrentIndex += Count;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TEnumFormatEtc::Reset()
{
    FCurrentIndex = 0;
    return S_OK;
}

// The clone enumerates its own copy of the list from the same position, and it is handed out
// already holding the caller's reference.
HRESULT STDMETHODCALLTYPE TEnumFormatEtc::Clone(IEnumFORMATETC** Enum)
{
    if (!Enum)
        return E_POINTER;
    *Enum = nullptr;
    try {
        auto* Copy = New<TEnumFormatEtc>(FFormats);
        Copy->FCurrentIndex = FCurrentIndex;
        Copy->AddRef();
        *Enum = Copy;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

// --- storage media ---

HGLOBAL SharedGlobalBlock(size_t Size, const std::function<void(std::span<uint8_t> Bytes)>& Fill)
{
    // The block is zero-filled, and Fill gets exactly Size locked bytes. The block is unlocked
    // before it is returned; when locking fails the block is freed and null is returned.
    HGLOBAL Block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, Size);
    if (!Block)
        return nullptr;
    auto* Bytes = static_cast<uint8_t*>(GlobalLock(Block));
    if (!Bytes) {
        GlobalFree(Block);
        return nullptr;
    }
    Fill(std::span<uint8_t>(Bytes, Size));
    GlobalUnlock(Block);
    return Block;
}

// With no release owner, whoever releases the medium frees the block itself.
void GiveGlobalBlock(STGMEDIUM& Medium, HGLOBAL Block)
{
    Medium.tymed = TYMED_HGLOBAL;
    Medium.hGlobal = Block;
    Medium.pUnkForRelease = nullptr;
}

namespace {

HGLOBAL DuplicateGlobal(HGLOBAL Source)
{
    // The copy takes the source's full GlobalSize, which may exceed the size first asked for.
    const SIZE_T Size = GlobalSize(Source);
    HGLOBAL Copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, Size);
    if (!Copy)
        return nullptr;
    const void* From = GlobalLock(Source);
    void* To = GlobalLock(Copy);
    if (From && To)
        std::memcpy(To, From, Size);
    if (To)
        GlobalUnlock(Copy);
    if (From)
        GlobalUnlock(Source);
    return Copy;
}

LPOLESTR DuplicateFileName(LPCOLESTR Name)
{
    if (!Name)
        return nullptr;
    const size_t Length = wcslen(Name);
    // Copies the terminator too: a five-character name takes 6 OLECHARs.
    auto* Copy = static_cast<LPOLESTR>(CoTaskMemAlloc((Length + 1) * sizeof(OLECHAR)));
    if (Copy)
        std::memcpy(Copy, Name, (Length + 1) * sizeof(OLECHAR));
    return Copy;
}

}

// Target starts as a field-for-field copy of Source. With CopyInMedium, global memory is
// duplicated; without it, the memory is shared and DataObject becomes the release owner. Streams
// and storages are shared through AddRef. GDI, metafile and enhanced metafile handles can only be
// shared. Any other medium is refused with DV_E_TYMED.
HRESULT CopyStorageMedium(const STGMEDIUM& Source, STGMEDIUM& Target, IDataObject* DataObject, bool CopyInMedium)
{
    Target = Source;
    HRESULT Result = S_OK;
    switch (Source.tymed) {
    case TYMED_HGLOBAL:
        if (CopyInMedium) {
            Target.hGlobal = DuplicateGlobal(Source.hGlobal);
            Target.pUnkForRelease = nullptr;
            if (!Target.hGlobal)
                Result = E_OUTOFMEMORY;
        } else {
            Target.pUnkForRelease = DataObject;
        }
        break;
    case TYMED_FILE:
        Target.lpszFileName = DuplicateFileName(Source.lpszFileName);
        if (Source.lpszFileName && !Target.lpszFileName)
            Result = E_OUTOFMEMORY;
        else if (!CopyInMedium)
            // Released without an owner the medium would take the file with it.
            Target.pUnkForRelease = DataObject;
        break;
    case TYMED_ISTREAM:
        if (Target.pstm)
            Target.pstm->AddRef();
        break;
    case TYMED_ISTORAGE:
        if (Target.pstg)
            Target.pstg->AddRef();
        break;
    case TYMED_GDI:
    case TYMED_MFPICT:
    case TYMED_ENHMF:
        if (CopyInMedium)
            Result = DV_E_TYMED;
        else
            Target.pUnkForRelease = DataObject;
        break;
    default:
        Result = DV_E_TYMED;
        break;
    }
    if (FAILED(Result)) {
        // Nothing of Source may be released through the failed copy.
        Target = STGMEDIUM{};
        return Result;
    }
    // Target holds its own reference to its release owner, whether that owner came from Source or
    // is DataObject.
    if (Target.pUnkForRelease)
        Target.pUnkForRelease->AddRef();
    return S_OK;
}

// --- the data object ---

TDTDataObject::TDTDataObject(TBaseDataTree* AOwner, bool ForClipboard)
    : FOwnerSerial(AOwner->TreeSerial()), FForClipboard(ForClipboard)
{
    // Only the owner's serial is kept, so this object never holds a pointer to a tree that may be
    // freed before it.
    TFormatEtcArray Native;
    AOwner->GetNativeClipboardFormats(Native);
    FFormats = TFormatEtcList(Native);
}

TDTDataObject::~TDTDataObject()
{
    // The clipboard let go of this object: the tree's cut or copy is no longer on it.
    if (FForClipboard)
        if (TBaseDataTree* Tree = Owner(); Tree && !Tree->HasState(tsClipboardFlushing))
            Tree->CancelCutOrCopy();
    for (TStoredMedium& Stored : FStoredMedia)
        ReleaseStored(Stored);
    if (FAdviseHolder)
        FAdviseHolder->Release();
}

// Null once the owning tree has withdrawn its registration.
TBaseDataTree* TDTDataObject::Owner() const
{
    return dtv::LiveTree(FOwnerSerial);
}

HRESULT STDMETHODCALLTYPE TDTDataObject::QueryInterface(REFIID Riid, void** Object)
{
    if (!Object)
        return E_POINTER;
    *Object = nullptr;
    if (!IsEqualIID(Riid, IID_IUnknown) && !IsEqualIID(Riid, IID_IDataObject))
        return E_NOINTERFACE;
    *Object = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE TDTDataObject::AddRef()
{
    return ++FRefCount;
}

ULONG STDMETHODCALLTYPE TDTDataObject::Release()
{
    const ULONG Count = --FRefCount;
    if (Count == 0)
        Free();
    return Count;
}

void TDTDataObject::ReleaseStored(TStoredMedium& Stored)
{
    if (!Stored.CallersFile) {
        ReleaseStgMedium(&Stored.Medium);
    } else {
        // Only the name is this object's: the file stays with whoever stored it.
        CoTaskMemFree(Stored.Medium.lpszFileName);
        if (Stored.Medium.pUnkForRelease)
            Stored.Medium.pUnkForRelease->Release();
    }
    // Reset after release, so releasing the same entry again does nothing.
    Stored.Medium = STGMEDIUM{};
}

// Stored media are matched by clipboard format alone.
TDTDataObject::TStoredMedium* TDTDataObject::FindStored(CLIPFORMAT Format)
{
    for (TStoredMedium& Stored : FStoredMedia)
        if (Stored.Format == Format)
            return &Stored;
    return nullptr;
}

// The record holds this process's id and the owner's serial, which a reader can compare with its
// own process and pass to LiveTree.
HRESULT TDTDataObject::RenderReference(STGMEDIUM& Medium)
{
    HGLOBAL Block = SharedGlobalBlock(treestream::ReferenceSize, [this](std::span<uint8_t> Bytes) {
        treestream::PutReference(Bytes.first<treestream::ReferenceSize>(),
                                 {static_cast<uint32_t>(GetCurrentProcessId()), FOwnerSerial});
    });
    if (!Block)
        return E_OUTOFMEMORY;
    GiveGlobalBlock(Medium, Block);
    return S_OK;
}

// A true result means the format was answered from storage, with Result holding the copy's
// outcome. The copy shares the stored data and names this object as the release owner.
bool TDTDataObject::RenderStoredMedium(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium, HRESULT& Result)
{
    TStoredMedium* Stored = FindStored(FormatEtcIn.cfFormat);
    if (!Stored)
        return false;
    Result = CopyStorageMedium(Stored->Medium, Medium, this, false);
    return true;
}

// The reference format is answered first and skips QueryGetData; it fails when the owner is gone
// or is flushing the clipboard. Every other request must pass QueryGetData, then is answered from
// a stored medium or rendered by the living owner. Any exception returns E_FAIL with an empty
// medium.
HRESULT STDMETHODCALLTYPE TDTDataObject::GetData(FORMATETC* FormatEtcIn, STGMEDIUM* Medium)
{
    if (!FormatEtcIn || !Medium)
        return E_INVALIDARG;
    try {
        *Medium = STGMEDIUM{};
        if (FormatEtcIn->cfFormat == dtv::ReferenceFormat()) {
            TBaseDataTree* Tree = Owner();
            if (!Tree || Tree->HasState(tsClipboardFlushing))
                return E_FAIL;
            return RenderReference(*Medium);
        }
        HRESULT Result = QueryGetData(FormatEtcIn);
        if (Result != S_OK)
            return Result;
        if (RenderStoredMedium(*FormatEtcIn, *Medium, Result))
            return Result;
        TBaseDataTree* Tree = Owner();
        return Tree ? Tree->RenderOLEData(*FormatEtcIn, *Medium, FForClipboard) : E_FAIL;
    } catch (...) {
        *Medium = STGMEDIUM{};
        return E_FAIL;
    }
}

HRESULT STDMETHODCALLTYPE TDTDataObject::GetDataHere(FORMATETC*, STGMEDIUM*)
{
    return E_NOTIMPL;
}

// For example, against an offered HGLOBAL/content/-1 record, a stream request gives DV_E_TYMED and
// an icon-aspect request gives DV_E_DVASPECT; a later record with the same format can still return
// S_OK.
HRESULT STDMETHODCALLTYPE TDTDataObject::QueryGetData(FORMATETC* FormatEtc)
{
    if (!FormatEtc)
        return E_INVALIDARG;
    // The target device is not compared; the last entry examined tells what differs.
    HRESULT Result = DV_E_FORMATETC;
    for (size_t I = 0; I < FFormats.Size(); ++I) {
        const FORMATETC& Offered = FFormats[I];
        if (Offered.cfFormat != FormatEtc->cfFormat)
            continue;
        if (!SharesMedium(Offered, *FormatEtc)) {
            Result = DV_E_TYMED;
            continue;
        }
        Result = DV_E_DVASPECT;
        if (Offered.dwAspect != FormatEtc->dwAspect)
            continue;
        if (Offered.lindex == FormatEtc->lindex)
            return S_OK;
        Result = DV_E_LINDEX;
    }
    return Result;
}

// Every format is its own canonical form, and the output's device is cleared.
HRESULT STDMETHODCALLTYPE TDTDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* FormatEtcOut)
{
    if (FormatEtcOut)
        FormatEtcOut->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

// With ReleaseMedium the caller's medium is taken over as it is; without it a copy is made first.
// An unknown format is added to the offered list, and a medium already stored for that format is
// released and replaced. Advise sinks are told of the change.
HRESULT STDMETHODCALLTYPE TDTDataObject::SetData(FORMATETC* FormatEtc, STGMEDIUM* Medium, BOOL ReleaseMedium)
{
    if (!FormatEtc || !Medium)
        return E_INVALIDARG;
    // The new medium is had before anything is changed: a copy that fails leaves the object
    // as it was, still offering what it stored or what its tree renders.
    STGMEDIUM Taken = *Medium;
    if (!ReleaseMedium) {
        const HRESULT Result = CopyStorageMedium(*Medium, Taken, this, true);
        if (FAILED(Result))
            return Result;
        // A copy that would hold this object itself would keep it alive for ever.
        if (Taken.pUnkForRelease) {
            IUnknown* Self = nullptr;
            IUnknown* Other = nullptr;
            QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&Self));
            Taken.pUnkForRelease->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&Other));
            if (Self && Self == Other) {
                Taken.pUnkForRelease->Release();
                Taken.pUnkForRelease = nullptr;
            }
            if (Other)
                Other->Release();
            if (Self)
                Self->Release();
        }
    }
    // A file copied from the caller stays the caller's; ReleaseStored then frees only the name and
    // the release owner's reference.
    const bool CallersFile = !ReleaseMedium && Taken.tymed == TYMED_FILE;
    const int Index = FFormats.IndexOf(*FormatEtc);
    CLIPFORMAT Format = FormatEtc->cfFormat;
    if (Index < 0) {
        // The record keeps its own copy of the caller's device record.
        if (!FFormats.Add(*FormatEtc)) {
            if (!ReleaseMedium) {
                TStoredMedium Refused{Format, Taken, CallersFile};
                ReleaseStored(Refused);
            }
            return DV_E_DVTARGETDEVICE;
        }
    } else {
        // An existing record's format is used as the storage key.
        Format = FFormats[static_cast<size_t>(Index)].cfFormat;
    }
    if (TStoredMedium* Stored = FindStored(Format)) {
        ReleaseStored(*Stored);
        Stored->Medium = Taken;
        Stored->CallersFile = CallersFile;
    } else {
        FStoredMedia.push_back({Format, Taken, CallersFile});
    }
    if (FAdviseHolder)
        FAdviseHolder->SendOnDataChange(this, 0, 0);
    return S_OK;
}

// Only the get direction is enumerated. The enumerator works on a copy of the formats taken now,
// so formats SetData adds later do not appear in it.
HRESULT STDMETHODCALLTYPE TDTDataObject::EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum)
{
    if (!Enum)
        return E_POINTER;
    *Enum = nullptr;
    if (Direction != DATADIR_GET)
        return OLE_S_USEREG;
    try {
        auto* Enumerator = New<TEnumFormatEtc>(FFormats);
        Enumerator->AddRef();
        *Enum = Enumerator;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT STDMETHODCALLTYPE TDTDataObject::DAdvise(FORMATETC* FormatEtc, DWORD Advf, IAdviseSink* Sink,
                                                 DWORD* Connection)
{
    // The advise holder is created on the first DAdvise and released by the destructor.
    if (!FAdviseHolder) {
        const HRESULT Result = CreateDataAdviseHolder(&FAdviseHolder);
        if (FAILED(Result))
            return Result;
    }
    return FAdviseHolder->Advise(this, FormatEtc, Advf, Sink, Connection);
}

HRESULT STDMETHODCALLTYPE TDTDataObject::DUnadvise(DWORD Connection)
{
    if (!FAdviseHolder)
        return E_NOTIMPL;
    return FAdviseHolder->Unadvise(Connection);
}

HRESULT STDMETHODCALLTYPE TDTDataObject::EnumDAdvise(IEnumSTATDATA** Enum)
{
    if (!FAdviseHolder) {
        if (Enum)
            *Enum = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }
    return FAdviseHolder->EnumAdvise(Enum);
}
