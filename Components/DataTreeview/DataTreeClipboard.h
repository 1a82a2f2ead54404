// How trees exchange nodes with the clipboard and with OLE drag and drop: the
// process-wide registry of clipboard formats (each with the tree class that renders it
// and a priority), a tree's list of the format names it offers, the tree's OLE data
// object and its format enumerator (real COM objects, handed to the platform), and the
// list of the process's live trees that a tree reference in clipboard or drag data is
// looked up in.
#pragma once

#include <ole2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Components/DataTreeview/DataTreeTypes.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

using TFormatEtcArray = std::vector<FORMATETC>;

// Events of streaming and of the clipboard operations.
using TDTSaveNodeEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node, TStream* Stream)>;
using TDTNodeCopyingEvent =
    std::function<void(TBaseDataTree* Sender, PDataNode Node, PDataNode Target, bool& Allowed)>;
using TDTNodeCopiedEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node)>;
using TDTNodeMovingEvent =
    std::function<void(TBaseDataTree* Sender, PDataNode Node, PDataNode Target, bool& Allowed)>;
using TDTNodeMovedEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node)>;
// Result starts as E_FAIL.
using TDTRenderOLEDataEvent = std::function<void(TBaseDataTree* Sender, const FORMATETC& FormatEtcIn,
                                                 STGMEDIUM& Medium, bool ForClipboard, HRESULT& Result)>;
using TDTGetUserClipboardFormatsEvent = std::function<void(TBaseDataTree* Sender, TFormatEtcArray& Formats)>;

// --- the format registry ---

struct TClipboardFormatListEntry {
    std::string Description;
    TClass TreeClass = nullptr;
    int32_t Priority = 0;
    FORMATETC FormatEtc{};
};

// The registered formats in ascending priority.
class TClipboardFormatList : public TObject {
    TARN_CLASS(TClipboardFormatList, TObject)
public:
    void Add(const std::string& Description, TClass TreeClass, int32_t Priority, const FORMATETC& FormatEtc);
    void Clear();
    // The formats, in priority order, that TreeClass or one of its ancestors renders and,
    // when AllowedFormats is given, whose names it lists.
    void EnumerateFormats(TClass TreeClass, TFormatEtcArray& Formats, const TStrings* AllowedFormats = nullptr) const;
    // The class of the last format of that name (ignoring case) in priority order, with its
    // id in Format; nil when none is registered (Format untouched).
    TClass FindFormat(const std::string& Description, CLIPFORMAT& Format) const;

private:
    std::vector<std::unique_ptr<TClipboardFormatListEntry>> FList;
};

// The registry of the process. Made by the first registration; the library's own formats
// are registered the first time the registry is asked for.
TClipboardFormatList* ClipboardFormatRegistry();

// Registers Description with the platform and answers its id.
CLIPFORMAT RegisterTreeClipboardFormat(const std::string& Description, TClass TreeClass, int32_t Priority,
                                       DWORD Tymed = TYMED_HGLOBAL, DVTARGETDEVICE* Ptd = nullptr,
                                       DWORD Aspect = DVASPECT_CONTENT, LONG Index = -1);
// Adds an existing format (nothing for 0), named by the platform above 16, else by the
// table of standard formats.
void RegisterStandardClipboardFormat(CLIPFORMAT Format, TClass TreeClass, int32_t Priority);

struct TClipboardFormatEntry {
    uint16_t ID;
    const char* Description;
};
// The names of the platform's standard formats 1 to 16.
extern const TClipboardFormatEntry ClipboardDescriptions[16];

namespace dtv {
// The library's formats: "Data Tree Data", "HTML Format", "Rich Text Format", "Rich Text
// Format Without Objects", "CSV".
CLIPFORMAT TreeDataFormat();
CLIPFORMAT HTMLFormat();
CLIPFORMAT RTFFormat();
CLIPFORMAT RTFNoObjectsFormat();
CLIPFORMAT CSVFormat();
}

// A tree's list of the names of the formats it offers: sorted, duplicates ignored, and
// only names the registry knows for a class the owner tree inherits from.
class TClipboardFormats : public TStringList {
    TARN_CLASS(TClipboardFormats, TStringList)
public:
    explicit TClipboardFormats(TBaseDataTree* AOwner);

    TBaseDataTree* Owner() const { return FOwner; }

    // -1, and nothing added, for a name that is refused.
    int AddObject(const std::string& S, TObject* AObject) override;
    void Insert(int Index, const std::string& S) override;
    void InsertObject(int Index, const std::string& S, TObject* AObject) override;

private:
    bool Accepts(const std::string& S) const;

    TBaseDataTree* FOwner;
};

// --- live trees ---

namespace dtv {
// A tree's place in the list of live trees, held until the tree starts to go; its serial
// number is what tree references in clipboard and drag data carry.
class TTreeRegistration {
public:
    explicit TTreeRegistration(TBaseDataTree* Tree);
    ~TTreeRegistration();
    TTreeRegistration(const TTreeRegistration&) = delete;
    TTreeRegistration& operator=(const TTreeRegistration&) = delete;

    uint64_t Serial() const { return FSerial; }
    // Takes the tree off the list (again: nothing); the serial number stays.
    void Withdraw();

private:
    uint64_t FSerial;
};

// The live tree of this process with that serial number; nil when there is none.
TBaseDataTree* LiveTree(uint64_t Serial);
// The tree a node belongs to: its root's tree (nil for a node of no live tree); a nil
// node fails the assertion.
TBaseDataTree* TreeOfNode(PDataNode Node);
}

// --- format records owned with their target devices ---

// FORMATETC records whose target-device records are the list's own copies, so that a
// record outlives the caller's device record and hands out copies of its own.
class TFormatEtcList {
public:
    TFormatEtcList() = default;
    explicit TFormatEtcList(const TFormatEtcArray& Formats);
    TFormatEtcList(const TFormatEtcList& Other);
    TFormatEtcList& operator=(const TFormatEtcList& Other);
    ~TFormatEtcList();

    // Appends a copy; false (nothing added) for an implausible target-device record.
    bool Add(const FORMATETC& Format);
    void Clear();
    size_t Size() const { return FItems.size(); }
    const FORMATETC& operator[](size_t Index) const { return FItems[Index]; }
    // The first record that matches Format (same id, device, aspect and index, and a
    // medium in common); -1 for none.
    int IndexOf(const FORMATETC& Format) const;

private:
    TFormatEtcArray FItems;
};

// Movable, shareable global memory of Size bytes, zeroed, then written by Fill; nil when
// none can be had.
HGLOBAL SharedGlobalBlock(size_t Size, const std::function<void(std::span<uint8_t> Bytes)>& Fill);
// Medium takes Block, which the receiver frees.
void GiveGlobalBlock(STGMEDIUM& Medium, HGLOBAL Block);

// Two target devices are the same when both are absent or their records are equal.
bool SameTargetDevice(const DVTARGETDEVICE* A, const DVTARGETDEVICE* B);
// A copy of a target-device record from the task allocator (nil for nil, or for a record
// whose size field is implausible).
DVTARGETDEVICE* CopyTargetDevice(const DVTARGETDEVICE* Device);

// --- the enumerator and the data object ---

// Hands out a fixed list of formats, each with a copy of its target device that the
// receiver frees.
class TEnumFormatEtc : public TObject, public IEnumFORMATETC {
    TARN_CLASS(TEnumFormatEtc, TObject)
public:
    explicit TEnumFormatEtc(const TFormatEtcList& Formats);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Next(ULONG Count, FORMATETC* Formats, ULONG* Fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG Count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** Enum) override;

private:
    TFormatEtcList FFormats;
    ULONG FCurrentIndex = 0;
    std::atomic<ULONG> FRefCount{0};
};

// The data object of a tree: renders the tree's formats on demand, keeps what receivers
// store into it, answers "Data Tree Reference" itself. It knows its tree by serial number,
// so a tree freed while the clipboard or a drop target still holds the object is never
// touched. Every method is virtual, so a descendant can replace each.
class TDTDataObject : public TObject, public IDataObject {
    TARN_CLASS(TDTDataObject, TObject)
public:
    TDTDataObject(TBaseDataTree* AOwner, bool ForClipboard);
    ~TDTDataObject() override;

    // The tree, while it lives.
    TBaseDataTree* Owner() const;
    bool ForClipboard() const { return FForClipboard; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* FormatEtcIn, STGMEDIUM* Medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* FormatEtc, STGMEDIUM* Medium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* FormatEtc) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* FormatEtcIn, FORMATETC* FormatEtcOut) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* FormatEtc, STGMEDIUM* Medium, BOOL ReleaseMedium) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* FormatEtc, DWORD Advf, IAdviseSink* Sink,
                                      DWORD* Connection) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD Connection) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** Enum) override;

protected:
    // A medium stored for the format's id is handed out as a reference to it.
    bool RenderStoredMedium(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium, HRESULT& Result);
    HRESULT RenderReference(STGMEDIUM& Medium);

private:
    struct TStoredMedium {
        CLIPFORMAT Format;
        STGMEDIUM Medium;
        // A copied file medium names the storer's file, which this object must not delete.
        bool CallersFile = false;
    };
    TStoredMedium* FindStored(CLIPFORMAT Format);
    static void ReleaseStored(TStoredMedium& Stored);

    uint64_t FOwnerSerial;
    bool FForClipboard;
    TFormatEtcList FFormats;
    std::vector<TStoredMedium> FStoredMedia;
    IDataAdviseHolder* FAdviseHolder = nullptr;
    std::atomic<ULONG> FRefCount{0};
};

// Target takes Source's medium; with CopyInMedium global memory and file names are
// duplicated (a duplicate belongs to Target alone), otherwise DataObject keeps the data
// alive for the receiver. Stream and storage interfaces get a reference.
HRESULT CopyStorageMedium(const STGMEDIUM& Source, STGMEDIUM& Target, IDataObject* DataObject, bool CopyInMedium);
