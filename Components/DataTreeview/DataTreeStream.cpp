// Tree streams, the clipboard operations and moving nodes within and between trees.
// Records are read through treestream::TChunkReader, which keeps every read inside the
// chunk that encloses it; what the tree adds is where the nodes go and that every counter
// of the node store stays right, also when a stream fails midway.
#include <ole2.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeClipboard.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "Components/DataTreeview/core/DataTreeChunks.h"

static_assert(treestream::VisibleStateBit == 1u << nsVisible);
static_assert(treestream::SelectedStateBit == 1u << nsSelected);
static_assert(treestream::MaxCheckState == csMixedPressed);
static_assert(treestream::MaxCheckType == ctButton);
static_assert(treestream::hcWrongFormat == dtv::hcWrongStreamFormat);
static_assert(treestream::hcWrongVersion == dtv::hcWrongStreamVersion);
static_assert(treestream::hcNotEnoughData == dtv::hcStreamTooSmall);
static_assert(treestream::hcAnchorMissing == dtv::hcCorruptStream1);
static_assert(treestream::hcDataAfterEnd == dtv::hcCorruptStream2);

namespace {

// The states a node takes from its record. The others are the tree's own: the hidden
// children flag follows the children, the rest are transient marks.
constexpr TDataNodeStates LoadedStates{nsInitialized, nsDisabled, nsExpanded, nsHasChildren,
                                       nsVisible,     nsSelected, nsMultiline};

constexpr uint16_t MaxNodeHeight = 0xFFFF;

// A storage medium released when the scope ends.
struct TMedium {
    STGMEDIUM Medium{};
    TMedium() = default;
    TMedium(const TMedium&) = delete;
    TMedium& operator=(const TMedium&) = delete;
    ~TMedium() { ReleaseStgMedium(&Medium); }
};

// Global memory locked for reading while the scope lasts; an empty span when it cannot be.
class TGlobalBytes {
public:
    explicit TGlobalBytes(HGLOBAL Block) : FBlock(Block)
    {
        if (FBlock)
            FData = static_cast<const uint8_t*>(GlobalLock(FBlock));
    }
    ~TGlobalBytes()
    {
        if (FData)
            GlobalUnlock(FBlock);
    }
    TGlobalBytes(const TGlobalBytes&) = delete;
    TGlobalBytes& operator=(const TGlobalBytes&) = delete;

    std::span<const uint8_t> Bytes() const
    {
        return FData ? std::span<const uint8_t>(FData, GlobalSize(FBlock)) : std::span<const uint8_t>();
    }

private:
    HGLOBAL FBlock;
    const uint8_t* FData = nullptr;
};

std::vector<uint8_t> ReadWholeStream(IStream* Stream)
{
    std::vector<uint8_t> Bytes;
    LARGE_INTEGER Start{};
    if (FAILED(Stream->Seek(Start, STREAM_SEEK_SET, nullptr)))
        return Bytes;
    uint8_t Buffer[4096];
    for (;;) {
        ULONG Read = 0;
        const HRESULT Result = Stream->Read(Buffer, sizeof(Buffer), &Read);
        Bytes.insert(Bytes.end(), Buffer, Buffer + Read);
        if (FAILED(Result) || Read == 0)
            break;
    }
    return Bytes;
}

// "Data Tree Data" as a stream or in global memory.
FORMATETC TreeDataRequest()
{
    return FORMATETC{dtv::TreeDataFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM | TYMED_HGLOBAL};
}

bool IsSiblingMode(TDTNodeAttachMode Mode)
{
    return Mode == amInsertBefore || Mode == amInsertAfter;
}

// On a root the sibling modes become child modes.
TDTNodeAttachMode ModeAtRoot(TDTNodeAttachMode Mode)
{
    if (Mode == amInsertBefore)
        return amAddChildFirst;
    if (Mode == amInsertAfter)
        return amAddChildLast;
    return Mode;
}

PDataNode RootOf(PDataNode Node)
{
    while (Node->Parent)
        Node = Node->Parent;
    return Node;
}

}

// --- writing ---

void TBaseDataTree::SaveToStream(TStream* Stream, PDataNode Node)
{
    treestream::WriteIdentifier(Stream, treestream::CurrentVersion);
    if (Node && Node != FRoot) {
        treestream::WriteUInt32(Stream, 1);
        WriteNode(Stream, Node);
        return;
    }
    treestream::WriteUInt32(Stream, FRoot->ChildCount);
    // A node's data is the caller's, and a handler may free the tree: the walk ends then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (PDataNode Run = FRoot->FirstChild; Run; Run = Run->NextSibling) {
        WriteNode(Stream, Run);
        if (!Alive())
            return;
    }
}

void TBaseDataTree::WriteNode(TStream* Stream, PDataNode Node)
{
    // The node's initialisation and its data are the caller's, and a handler may free the
    // tree: nothing more is written then (the caller asks its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (FOptions->MiscOptions().Contains(toInitOnSave)) {
        if (!Node->States.Contains(nsInitialized))
            InitNode(Node);
        if (Alive() && Node->States.Contains(nsHasChildren) && Node->ChildCount == 0)
            InitChildren(Node);
        if (!Alive())
            return;
    }
    const int64_t Start = treestream::BeginChunk(Stream, treestream::AnchorChunk);
    WriteChunks(Stream, Node);
    FinishChunkHeader(Stream, Start, Stream->Position());
}

void TBaseDataTree::WriteChunks(TStream* Stream, PDataNode Node)
{
    // Only an initialised node's children are written, and the record announces exactly
    // the children that follow it, so every stream loads back.
    const bool WithChildren = Node->States.Contains(nsInitialized);
    treestream::TBaseChunkData Data;
    Data.ChildCount = WithChildren ? Node->ChildCount : 0;
    Data.NodeHeight = Node->NodeHeight;
    Data.States = static_cast<uint16_t>(Node->States.Get().Bits());
    Data.Align = Node->Align;
    Data.CheckState = Node->CheckState;
    Data.CheckType = Node->CheckType;
    const int64_t Base = treestream::BeginChunk(Stream, treestream::BaseChunk);
    treestream::WriteBaseChunkBody(Stream, Data);
    // A child's data may be the last a handler gives before it frees the tree.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (WithChildren)
        for (PDataNode Child = Node->FirstChild; Child; Child = Child->NextSibling) {
            WriteNode(Stream, Child);
            if (!Alive())
                return;
        }
    FinishChunkHeader(Stream, Base, Stream->Position());

    const int64_t User = treestream::BeginChunk(Stream, treestream::UserDataChunk);
    DoSaveUserData(Node, Stream);
    treestream::FinishOrDropChunk(Stream, User);
}

void TBaseDataTree::FinishChunkHeader(TStream* Stream, int64_t StartPos, int64_t EndPos)
{
    treestream::FinishChunkHeader(Stream, StartPos, EndPos);
}

void TBaseDataTree::DoSaveUserData(PDataNode Node, TStream* Stream)
{
    Fire(OnSaveNode, this, Node == FRoot ? nullptr : Node, Stream);
}

// --- reading ---

void TBaseDataTree::LoadFromStream(TStream* Stream)
{
    if (FOptions->MiscOptions().Contains(toReadOnly))
        return;
    Clear();
    const treestream::TStreamStart Start = treestream::ReadStreamStart(Stream);
    Updating(this, [&] {
        treestream::TChunkReader Reader(Stream, Start.Version);
        for (uint64_t Read = 0; Read < Start.RecordCount && Reader.Remaining() > 0; ++Read) {
            Reader.ExpectNodeRecord();
            PDataNode Node = MakeNewNode();
            InternalConnectNode(Node, FRoot, amAddChildLast);
            InternalAddFromStream(Reader, Node);
        }
        DoNodeCopied(nullptr);
    });
}

void TBaseDataTree::LoadFromFile(const std::string& FileName)
{
    std::unique_ptr<TFileStream, TObjectDeleter> Stream(New<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite));
    LoadFromStream(Stream.get());
}

void TBaseDataTree::InternalAddFromStream(treestream::TChunkReader& Reader, PDataNode Node)
{
    try {
        ReadNode(Reader, Node);
    } catch (...) {
        // What was read stays, with a selection that matches its states.
        SelectLoadedNodes(Node);
        ClearTempCache();
        throw;
    }
    SelectLoadedNodes(Node);
    ClearTempCache();
}

void TBaseDataTree::ReadNode(treestream::TChunkReader& Reader, PDataNode Node)
{
    Reader.ReadNodeRecord([&](const treestream::TChunkHeader& Chunk) {
        ReadChunk(Reader, Node, Chunk.ChunkType, Chunk.ChunkSize);
    });
}

bool TBaseDataTree::ReadChunk(treestream::TChunkReader& Reader, PDataNode Node, int32_t ChunkType,
                              uint32_t ChunkSize)
{
    switch (ChunkType) {
    case treestream::BaseChunk: {
        const treestream::TBaseChunkData Data = Reader.ReadBaseChunk(ChunkSize);
        ApplyStoredBase(Node, Data);
        // The children's records lie inside the base chunk; the reader refuses any that
        // would reach beyond it.
        for (uint32_t I = 0; I < Data.ChildCount; ++I) {
            Reader.ExpectNodeRecord();
            PDataNode Child = MakeNewNode();
            InternalConnectNode(Child, Node, amAddChildLast);
            ReadNode(Reader, Child);
        }
        return true;
    }
    case treestream::UserDataChunk: {
        if (ChunkSize == 0)
            return true;
        TStream* Stream = Reader.Stream();
        const int64_t Before = Stream->Position();
        DoLoadUserData(Node, Stream);
        return Stream->Position() != Before;
    }
    default:
        return false;
    }
}

void TBaseDataTree::SkipNode(treestream::TChunkReader& Reader)
{
    Reader.SkipNodeRecord();
}

void TBaseDataTree::DoLoadUserData(PDataNode Node, TStream* Stream)
{
    Fire(OnLoadNode, this, Node == FRoot ? nullptr : Node, Stream);
}

void TBaseDataTree::ApplyStoredBase(PDataNode Node, const treestream::TBaseChunkData& Data)
{
    InterruptValidation();
    const bool WasVisible = Node->States.Contains(nsVisible);
    // The node's rows leave the counts under its old states and come back under the new
    // ones, so a node stored hidden or collapsed is counted as such.
    if (FullyVisible(Node))
        FVisibleCount.fetch_sub(1 + CountVisibleChildren(Node));
    AdjustTotalHeight(Node, 0, false);

    const TDataNodeStates Stored = TDataNodeStates::FromBits(Data.States) * LoadedStates;
    Node->States.Set((Node->States.Get() - LoadedStates) + Stored);
    Node->NodeHeight = static_cast<uint16_t>(std::min<uint32_t>(Data.NodeHeight, MaxNodeHeight));
    Node->Align = Data.Align;
    Node->CheckState = static_cast<TCheckState>(Data.CheckState);
    Node->CheckType = static_cast<TCheckType>(Data.CheckType);

    int64_t Total = Node->NodeHeight;
    if (Node->States.Contains(nsExpanded))
        for (PDataNode Child = Node->FirstChild; Child; Child = Child->NextSibling)
            if (Child->States.Contains(nsVisible))
                Total += Child->TotalHeight;
    AdjustTotalHeight(Node, Total, false);
    if (FullyVisible(Node))
        FVisibleCount.fetch_add(1 + CountVisibleChildren(Node));

    PDataNode Parent = Node->Parent;
    if (Parent == FRoot || WasVisible == Node->States.Contains(nsVisible))
        return;
    if (FUpdateCount > 0)
        SetStateQuietly(tsUpdateHiddenChildrenNeeded, true);
    else
        DetermineHiddenChildrenFlag(Parent);
}

void TBaseDataTree::SelectLoadedNodes(PDataNode Node)
{
    // Loaded nodes are in no selection yet; the selected ones join it at once, without
    // the selection constraints.
    TNodeArray Loaded;
    PDataNode Run = Node;
    for (;;) {
        if (Run->States.Contains(nsSelected)) {
            Run->States.Exclude(nsSelected);
            Loaded.push_back(Run);
        }
        if (Run->FirstChild) {
            Run = Run->FirstChild;
            continue;
        }
        Run = NextPastSubtree(Run, Node);
        if (!Run)
            break;
    }
    if (!Loaded.empty() && FOptions->SelectionOptions().Contains(toMultiSelect))
        AddToSelection(Loaded.data(), static_cast<int>(Loaded.size()), true);
}

TNodeArray TBaseDataTree::AddRecordsAt(treestream::TChunkReader& Reader, PDataNode Target, TDTNodeAttachMode Mode,
                                       const std::function<bool(PDataNode)>& Accept)
{
    // Each record after the first goes right after the one before it, so that the nodes
    // keep their order whatever the mode.
    TNodeArray Added;
    PDataNode Previous = nullptr;
    while (Reader.Remaining() > 0) {
        Reader.ExpectNodeRecord();
        PDataNode Node = MakeNewNode();
        if (Previous)
            InternalConnectNode(Node, Previous, amInsertAfter);
        else
            InternalConnectNode(Node, Target, Mode);
        InternalAddFromStream(Reader, Node);
        if (Accept && !Accept(Node)) {
            DeleteNode(Node, true);
            continue;
        }
        Previous = Node;
        Added.push_back(Node);
    }
    return Added;
}

// --- events ---

bool TBaseDataTree::DoNodeCopying(PDataNode Node, PDataNode Target)
{
    bool Allowed = true;
    Fire(OnNodeCopying, this, Node, Target, Allowed);
    return Allowed;
}

void TBaseDataTree::DoNodeCopied(PDataNode Node)
{
    Fire(OnNodeCopied, this, Node);
}

bool TBaseDataTree::DoNodeMoving(PDataNode Node, PDataNode Target)
{
    bool Allowed = true;
    Fire(OnNodeMoving, this, Node, Target, Allowed);
    return Allowed;
}

void TBaseDataTree::DoNodeMoved(PDataNode Node)
{
    Fire(OnNodeMoved, this, Node);
}

HRESULT TBaseDataTree::DoRenderOLEData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium, bool ForClipboard)
{
    HRESULT Result = E_FAIL;
    Fire(OnRenderOLEData, this, FormatEtcIn, Medium, ForClipboard, Result);
    return Result;
}

void TBaseDataTree::DoGetUserClipboardFormats(TFormatEtcArray& Formats)
{
    Fire(OnGetUserClipboardFormats, this, Formats);
}

// --- cut and copy ---

void TBaseDataTree::SetClipboardFormats(TStrings* Value)
{
    FClipboardFormats->Clear();
    if (!Value)
        return;
    for (int I = 0; I < Value->Count(); ++I)
        FClipboardFormats->Add(Value->Get(I));
}

void TBaseDataTree::GetNativeClipboardFormats(TFormatEtcArray& Formats)
{
    ClipboardFormatRegistry()->EnumerateFormats(ClassType(), Formats, FClipboardFormats.get());
    DoGetUserClipboardFormats(Formats);
}

bool TBaseDataTree::PlaceOnClipboard()
{
    // The data object asks the caller for formats of its own, whose handler may free the
    // tree: nothing goes on the clipboard then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    auto* DataObject = New<TDTDataObject>(this, true);
    DataObject->AddRef();
    if (!Alive()) {
        DataObject->Release();
        return false;
    }
    // Replacing the clipboard's object releases the previous one, which cancels the cut
    // or copy of its tree.
    const HRESULT Result = OleSetClipboard(DataObject);
    DataObject->Release();
    return SUCCEEDED(Result);
}

void TBaseDataTree::PlaceSelectionOnClipboard(TDataTreeState Pending, TDataTreeState Other)
{
    if (!PlaceOnClipboard())
        return;
    MarkCutCopyNodes();
    // The state's report may free the tree.
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoStateChange({Pending}, {Other});
    if (Alive())
        Invalidate();
}

void TBaseDataTree::CopyToClipboard()
{
    if (FSelectionCount > 0)
        PlaceSelectionOnClipboard(tsCopyPending, tsCutPending);
}

void TBaseDataTree::CutToClipboard()
{
    if (FSelectionCount > 0 && !FOptions->MiscOptions().Contains(toReadOnly))
        PlaceSelectionOnClipboard(tsCutPending, tsCopyPending);
}

void TBaseDataTree::MarkCutCopyNodes()
{
    for (PDataNode Node : GetSortedSelection(false))
        if (!Node->States.Contains(nsDisabled))
            Node->States.Include(nsCutOrCopy);
}

void TBaseDataTree::CancelCutOrCopy()
{
    if (!HasState(tsCutPending) && !HasState(tsCopyPending))
        return;
    for (PDataNode Run = GetFirstNoInit(); Run; Run = GetNextNoInit(Run))
        Run->States.Exclude(nsCutOrCopy);
    DoStateChange({}, {tsCutPending, tsCopyPending});
}

void TBaseDataTree::DeleteCutNodes()
{
    if (!HasState(tsCutPending))
        return;
    // A marked node's marked descendants go with it.
    for (PDataNode Node : GetSortedCutCopySet(true))
        DeleteNode(Node, true);
    DoStateChange({}, {tsCutPending});
}

TNodeArray TBaseDataTree::GetSortedCutCopySet(bool Resolve)
{
    return SortedNodesWith(FRoot, nsCutOrCopy, Resolve);
}

void TBaseDataTree::DeleteSelectedNodes()
{
    if (FSelectionCount == 0 || FOptions->MiscOptions().Contains(toReadOnly))
        return;
    Updating(this, [&] {
        const TNodeArray Nodes = GetSortedSelection(true);
        // Siblings are renumbered once per group: by the first of each run of siblings.
        for (size_t I = Nodes.size(); I-- > 1;)
            DeleteNode(Nodes[I], Nodes[I]->Parent != Nodes[I - 1]->Parent);
        if (!Nodes.empty())
            DeleteNode(Nodes[0], true);
    });
}

// --- rendering and receiving "Data Tree Data" ---

HRESULT TBaseDataTree::RenderOLEData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium, bool ForClipboard)
{
    Medium = STGMEDIUM{};
    const DWORD Media = FormatEtcIn.tymed & (TYMED_ISTREAM | TYMED_HGLOBAL);
    if (FormatEtcIn.cfFormat != dtv::TreeDataFormat() || Media == 0)
        return DoRenderOLEData(FormatEtcIn, Medium, ForClipboard);

    std::unique_ptr<TMemoryStream, TObjectDeleter> Data(New<TMemoryStream>());
    // A node's data is the caller's, and a handler may free the tree: nothing is rendered then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (PDataNode Node : ForClipboard ? GetSortedCutCopySet(true) : GetSortedSelection(true)) {
        WriteNode(Data.get(), Node);
        if (!Alive())
            return E_FAIL;
    }
    const auto Size = static_cast<size_t>(Data->Size());

    if (Media & TYMED_ISTREAM) {
        IStream* Stream = nullptr;
        HRESULT Result = CreateStreamOnHGlobal(nullptr, TRUE, &Stream);
        if (FAILED(Result))
            return Result;
        ULONG Written = 0;
        Result = Stream->Write(Data->Memory(), static_cast<ULONG>(Size), &Written);
        LARGE_INTEGER Start{};
        if (SUCCEEDED(Result))
            Result = Stream->Seek(Start, STREAM_SEEK_SET, nullptr);
        if (FAILED(Result)) {
            Stream->Release();
            return Result;
        }
        Medium.tymed = TYMED_ISTREAM;
        Medium.pstm = Stream;
        return S_OK;
    }

    if (Size == 0)
        return E_FAIL;
    HGLOBAL Block = SharedGlobalBlock(Size + treestream::TreeDataCountSize, [&](std::span<uint8_t> Bytes) {
        treestream::PutTreeData(Bytes, std::span<const uint8_t>(Data->Memory(), Size));
    });
    if (!Block)
        return E_OUTOFMEMORY;
    GiveGlobalBlock(Medium, Block);
    return S_OK;
}

TBaseDataTree* TBaseDataTree::GetTreeFromDataObject(IDataObject* DataObject)
{
    if (!DataObject)
        return nullptr;
    FORMATETC Format{static_cast<CLIPFORMAT>(dtv::ReferenceFormat()), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    TMedium Data;
    if (FAILED(DataObject->GetData(&Format, &Data.Medium)) || Data.Medium.tymed != TYMED_HGLOBAL)
        return nullptr;
    TGlobalBytes Bytes(Data.Medium.hGlobal);
    const std::optional<treestream::TTreeReference> Reference = treestream::GetReference(Bytes.Bytes());
    // The reference is only ever looked up among the live trees, never followed.
    if (!Reference || Reference->ProcessId != GetCurrentProcessId())
        return nullptr;
    return dtv::LiveTree(Reference->Tree);
}

bool TBaseDataTree::ProcessOLEData(TBaseDataTree* Source, IDataObject* DataObject, PDataNode TargetNode,
                                   TDTNodeAttachMode Mode, bool Optimized)
{
    if (!DataObject || FOptions->MiscOptions().Contains(toReadOnly))
        return false;
    FORMATETC Format = TreeDataRequest();
    if (DataObject->QueryGetData(&Format) != S_OK)
        return false;
    if (!TargetNode)
        TargetNode = FRoot;
    if (TargetNode == FRoot)
        Mode = ModeAtRoot(Mode);
    bool Result = false;
    Updating(this, [&] { Result = InsertOLEData(Source, DataObject, TargetNode, Mode, Optimized); });
    return Result;
}

bool TBaseDataTree::InsertOLEData(TBaseDataTree* Source, IDataObject* DataObject, PDataNode TargetNode,
                                  TDTNodeAttachMode Mode, bool Optimized)
{
    if (Optimized && Source) {
        const TNodeArray Nodes =
            Source->HasState(tsOLEDragging) ? Source->FDragSelection : Source->GetSortedCutCopySet(true);
        auto Move = [&](PDataNode Node) {
            if (!HasAsParent(TargetNode, Node))
                Source->MoveTo(Node, TargetNode, Mode, false);
        };
        // Taken in the order that leaves them in their order at the target.
        if (Mode == amInsertBefore || Mode == amAddChildLast)
            std::for_each(Nodes.begin(), Nodes.end(), Move);
        else
            std::for_each(Nodes.rbegin(), Nodes.rend(), Move);
        return true;
    }

    FORMATETC Format = TreeDataRequest();
    TMedium Data;
    if (FAILED(DataObject->GetData(&Format, &Data.Medium)))
        return false;
    std::vector<uint8_t> StreamBytes;
    std::optional<TGlobalBytes> Global;
    std::optional<std::span<const uint8_t>> Records;
    if (Data.Medium.tymed == TYMED_ISTREAM && Data.Medium.pstm) {
        StreamBytes = ReadWholeStream(Data.Medium.pstm);
        Records = std::span<const uint8_t>(StreamBytes);
    } else if (Data.Medium.tymed == TYMED_HGLOBAL) {
        Global.emplace(Data.Medium.hGlobal);
        Records = treestream::TreeDataRecords(Global->Bytes());
    }
    if (!Records)
        return false;

    std::unique_ptr<TReadOnlyMemoryStream, TObjectDeleter> Stream(New<TReadOnlyMemoryStream>(*Records));
    treestream::TChunkReader Reader(Stream.get(), treestream::CurrentVersion);
    const TChangeReason Reason = Source == this ? crNodeCopied : crNodeAdded;
    AddRecordsAt(Reader, TargetNode, Mode, [&](PDataNode Node) {
        if (!DoNodeCopying(Node, TargetNode == FRoot ? nullptr : TargetNode))
            return false;
        DoNodeCopied(Node);
        StructureChange(Node, Reason);
        return true;
    });
    return true;
}

bool TBaseDataTree::PasteFromClipboard()
{
    if (FOptions->MiscOptions().Contains(toReadOnly))
        return false;
    IDataObject* DataObject = nullptr;
    if (FAILED(OleGetClipboard(&DataObject)) || !DataObject)
        RaiseTreeError(L"Clipboard operation failed.", dtv::hcClipboardFailed);
    std::unique_ptr<IDataObject, void (*)(IDataObject*)> Held(DataObject, [](IDataObject* D) { D->Release(); });

    TBaseDataTree* Source = GetTreeFromDataObject(DataObject);
    const uint64_t SourceSerial = Source ? Source->TreeSerial() : 0;
    const bool Result = ProcessOLEData(Source, DataObject, FFocusedNode, FDefaultPasteMode,
                                       Source && Source->HasState(tsCutPending));
    // The source may have gone while the nodes were inserted.
    Source = Source ? dtv::LiveTree(SourceSerial) : nullptr;
    // The cut is used up: nodes that travelled inside a moved parent, or stayed because the
    // target lies below them, lose their mark too, or a later copy would carry them along.
    if (Source == this && HasState(tsCutPending))
        CancelCutOrCopy();
    else if (Source && Source != this)
        Source->DeleteCutNodes();
    return Result;
}

// --- moving ---

namespace {
// Runs Work inside Tree's update lock, as Updating does, and undoes the lock only while the
// tree lives: Work, or the lock's own report, may free it through a caller's handler.
template <class TWork>
void UpdatingWhileAlive(TBaseDataTree* Tree, TWork&& Work)
{
    const TLifeFlag::TWatch Alive = Tree->LifeWatch();
    Tree->BeginUpdate();
    if (!Alive())
        return;
    try {
        Work();
    } catch (...) {
        if (Alive())
            Tree->EndUpdate();
        throw;
    }
    if (Alive())
        Tree->EndUpdate();
}
}

void TBaseDataTree::MoveTo(PDataNode Source, PDataNode Target, TDTNodeAttachMode Mode, bool ChildrenOnly)
{
    if (!Source)
        return;
    Assert(RootOf(Source) == FRoot, "The source tree must contain the source node.", DataTreesPath, __LINE__);
    if (Mode == amNoWhere || Source == FRoot || FOptions->MiscOptions().Contains(toReadOnly))
        return;
    if (Target == Source && !(ChildrenOnly && IsSiblingMode(Mode)))
        return;
    TBaseDataTree* TargetTree = this;
    if (!Target) {
        Target = FRoot;
        Mode = amAddChildFirst;
    } else {
        TargetTree = dtv::TreeOfNode(Target);
        if (!TargetTree)
            return;
    }
    if (Target == TargetTree->FRoot)
        Mode = ModeAtRoot(Mode);
    if (TargetTree == this)
        MoveWithinTree(Source, Target, Mode, ChildrenOnly);
    else
        MoveToTree(TargetTree, Source, Target, Mode, ChildrenOnly);
}

void TBaseDataTree::MoveWithinTree(PDataNode Source, PDataNode Target, TDTNodeAttachMode Mode, bool ChildrenOnly)
{
    // The moving's and the moved reports and measuring the rows ask the caller's handlers,
    // which may free the tree: the move ends there.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!DoNodeMoving(Source, Target == FRoot ? nullptr : Target) || !Alive())
        return;
    if (HasAsParent(Target, Source))
        RaiseTreeError(L"Target node cannot be a child node of the node to be moved.",
                       dtv::hcTargetInsideMovedNode);
    bool Moved = false;
    if (ChildrenOnly) {
        // Each child after the first goes right after the one before it, so the children
        // keep their order whatever the mode.
        PDataNode Previous = nullptr;
        while (PDataNode Child = Source->FirstChild) {
            InternalDisconnectNode(Child, true, false);
            if (Previous)
                InternalConnectNode(Child, Previous, amInsertAfter);
            else
                InternalConnectNode(Child, Target, Mode);
            Previous = Child;
            Moved = true;
            DoNodeMoved(Child);
            if (!Alive())
                return;
        }
    } else {
        InternalDisconnectNode(Source, true, true);
        InternalConnectNode(Source, Target, Mode);
        Moved = true;
        DoNodeMoved(Source);
        if (!Alive())
            return;
    }
    InvalidateCache();
    if (FUpdateCount == 0 && Moved) {
        ValidateCache();
        UpdateScrollBars(true);
        if (!Alive())
            return;
        Invalidate();
    }
    StructureChange(ChildrenOnly ? nullptr : Source, crNodeMoved);
}

void TBaseDataTree::MoveToTree(TBaseDataTree* TargetTree, PDataNode Source, PDataNode Target,
                               TDTNodeAttachMode Mode, bool ChildrenOnly)
{
    // Either tree's handlers (the moving's and the moved reports, the saved data, the update
    // locks' reports, measuring the rows) may free this tree or the target, or both with
    // their form: the move ends there. Once the target went, the source nodes stay where
    // they are: deleting them would lose them.
    const TLifeFlag::TWatch Alive = LifeWatch();
    const TLifeFlag::TWatch TargetAlive = TargetTree->LifeWatch();
    if (!DoNodeMoving(Source, Target == TargetTree->FRoot ? nullptr : Target) || !Alive())
        return;
    std::unique_ptr<TMemoryStream, TObjectDeleter> Data(New<TMemoryStream>());
    if (ChildrenOnly)
        for (PDataNode Child = Source->FirstChild; Child && Alive(); Child = Child->NextSibling)
            WriteNode(Data.get(), Child);
    else
        WriteNode(Data.get(), Source);
    if (!Alive() || !TargetAlive())
        return;
    Data->SetPosition(0);
    UpdatingWhileAlive(TargetTree, [&] {
        treestream::TChunkReader Reader(Data.get(), treestream::CurrentVersion);
        // The nodes arrive whole even when a moved report freed this tree.
        TargetTree->AddRecordsAt(Reader, Target, Mode, [this, &Alive](PDataNode Node) {
            if (Alive())
                DoNodeMoved(Node);
            return true;
        });
    });
    if (!Alive() || !TargetAlive())
        return;
    UpdatingWhileAlive(this, [&] {
        if (ChildrenOnly)
            DeleteChildren(Source, false);
        else
            DeleteNode(Source, true);
    });
    if (!Alive())
        return;
    InvalidateCache();
    if (FUpdateCount == 0) {
        ValidateCache();
        UpdateScrollBars(true);
        if (!Alive())
            return;
        Invalidate();
        if (TargetAlive())
            TargetTree->Invalidate();
    }
    StructureChange(nullptr, crNodeMoved);
}
