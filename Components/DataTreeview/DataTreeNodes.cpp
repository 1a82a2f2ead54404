// Node storage: records, linking and unlinking, counters and heights; and the lazy
// initialisation of nodes and children through the tree's events.
#include <ole2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/Application.h"
#include "platform/core/CounterGuard.h"

namespace {

uint16_t ClampHeight(int64_t Value)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(Value, 0, 0xFFFF));
}

// Links Node into its new place among the sibling pointers and renumbers the siblings
// behind it; answers the new parent, none for amNoWhere.
PDataNode LinkNode(PDataNode Node, PDataNode Destination, TDTNodeAttachMode Mode)
{
    PDataNode Parent = nullptr;
    switch (Mode) {
    case amNoWhere: break;
    case amInsertBefore:
        Parent = Destination->Parent;
        Node->Parent = Parent;
        Node->PrevSibling = Destination->PrevSibling;
        Node->NextSibling = Destination;
        Destination->PrevSibling = Node;
        if (Node->PrevSibling)
            Node->PrevSibling->NextSibling = Node;
        else
            Parent->FirstChild = Node;
        Node->Index = Destination->Index;
        for (PDataNode Run = Destination; Run; Run = Run->NextSibling)
            ++Run->Index;
        break;
    case amInsertAfter:
        Parent = Destination->Parent;
        Node->Parent = Parent;
        Node->PrevSibling = Destination;
        Node->NextSibling = Destination->NextSibling;
        Destination->NextSibling = Node;
        if (Node->NextSibling)
            Node->NextSibling->PrevSibling = Node;
        else
            Parent->LastChild = Node;
        Node->Index = Destination->Index;
        for (PDataNode Run = Node; Run; Run = Run->NextSibling)
            ++Run->Index;
        break;
    case amAddChildFirst:
        Parent = Destination;
        Node->Parent = Parent;
        Node->PrevSibling = nullptr;
        Node->NextSibling = Parent->FirstChild;
        if (Parent->FirstChild)
            Parent->FirstChild->PrevSibling = Node;
        else
            Parent->LastChild = Node;
        Parent->FirstChild = Node;
        Node->Index = 0;
        for (PDataNode Run = Node->NextSibling; Run; Run = Run->NextSibling)
            ++Run->Index;
        break;
    case amAddChildLast:
        Parent = Destination;
        Node->Parent = Parent;
        Node->NextSibling = nullptr;
        Node->PrevSibling = Parent->LastChild;
        Node->Index = Parent->LastChild ? Parent->LastChild->Index + 1 : 0;
        if (Parent->LastChild)
            Parent->LastChild->NextSibling = Node;
        else
            Parent->FirstChild = Node;
        Parent->LastChild = Node;
        break;
    }
    return Parent;
}
}

// --- records ---

uint32_t TBaseDataTree::UserDataOffset() const
{
    // User data starts pointer-aligned, since it usually holds an object reference.
    const uint32_t Align = alignof(void*);
    return sizeof(TDataNode) + (FTotalInternalDataSize + Align - 1) / Align * Align;
}

void TBaseDataTree::InitRootNode(uint32_t OldSize)
{
    const size_t Size = sizeof(TDataNode) + FTotalInternalDataSize;
    if (FRoot) {
        void* Block = std::realloc(FRoot, Size);
        if (!Block)
            throw std::bad_alloc();
        FRoot = static_cast<PDataNode>(Block);
        const size_t Old = sizeof(TDataNode) + OldSize;
        if (Size > Old)
            std::memset(reinterpret_cast<char*>(FRoot) + Old, 0, Size - Old);
    } else {
        FRoot = static_cast<PDataNode>(std::calloc(1, Size));
        if (!FRoot)
            throw std::bad_alloc();
        FRoot->TotalCount = 1;
    }
    FRoot->Parent = nullptr;
    FRoot->PrevSibling = nullptr;
    FRoot->NextSibling = nullptr;
    FRoot->States.Set({nsInitialized, nsExpanded, nsHasChildren, nsVisible});
    FRoot->NodeHeight = ClampHeight(FDefaultNodeHeight);
    if (!FRoot->FirstChild)
        FRoot->TotalHeight = FRoot->NodeHeight;
    FRoot->Align = 50;
}

void TBaseDataTree::ReleaseNode(PDataNode Node)
{
    std::free(Node);
}

uint32_t TBaseDataTree::AllocateInternalDataArea(uint32_t Size)
{
    Assert(!(FRoot && FRoot->FirstChild), "Internal data allocation must be done before any node is created.",
           DataTreesPath, __LINE__);
    InterruptValidation();
    const uint32_t Result = sizeof(TDataNode) + FTotalInternalDataSize;
    const uint32_t OldSize = FTotalInternalDataSize;
    FTotalInternalDataSize += (Size + 3) & ~3u;
    InitRootNode(OldSize);
    return Result;
}

void* TBaseDataTree::GetNodeData(PDataNode Node)
{
    // Nil has no data however the size stands, so a caller may ask before any node exists.
    if (!Node || Node == FRoot)
        return nullptr;
    Assert(FNodeDataSize > 0, "NodeDataSize not initialized.", DataTreesPath, __LINE__);
    return reinterpret_cast<char*>(Node) + UserDataOffset();
}

void TBaseDataTree::SetNodeDataSize(int Value)
{
    Value = std::max(Value, -1);
    if (Value == FNodeDataSize)
        return;
    if (IsLoading() || ComponentState().Contains(csDesigning)) {
        FNodeDataSize = Value;
        return;
    }
    // The nodes go with the size they were made with, which their OnFreeNode reads; nodes
    // a read-only tree keeps keep their size, or their data would be read past its end.
    const uint32_t Count = FRoot->ChildCount;
    Clear();
    if (FRoot->FirstChild)
        return;
    FNodeDataSize = Value;
    SetRootNodeCount(Count);
}

void TBaseDataTree::AskNodeDataSize()
{
    if (FNodeDataSize != -1 || ComponentState().Contains(csDesigning))
        return;
    int Size = 0;
    DoGetNodeDataSize(Size);
    // A negative answer sizes no record; kept as -1 it would be asked for every node.
    FNodeDataSize = std::max(Size, 0);
}

PDataNode TBaseDataTree::MakeNewNode()
{
    const bool Designing = ComponentState().Contains(csDesigning);
    AskNodeDataSize();
    const size_t DataSize = Designing ? 0 : static_cast<size_t>(std::max(FNodeDataSize, 0));
    auto* Node = static_cast<PDataNode>(std::calloc(1, UserDataOffset() + DataSize));
    if (!Node)
        throw std::bad_alloc();
    Node->TotalCount = 1;
    Node->NodeHeight = ClampHeight(FDefaultNodeHeight);
    Node->TotalHeight = Node->NodeHeight;
    Node->States.Set({nsVisible});
    Node->Align = 50;
    return Node;
}

void TBaseDataTree::CheckUserDataSpace(void* UserData)
{
    if (!UserData)
        return;
    AskNodeDataSize();
    if (FNodeDataSize < static_cast<int>(sizeof(void*)))
        throw EDataTreeError("Cannot set initial user data because there is not enough user data space allocated.",
                             dtv::hcInternalError);
}

void TBaseDataTree::StoreInitialUserData(PDataNode Node, void* UserData)
{
    if (!UserData)
        return;
    std::memcpy(GetNodeData(Node), &UserData, sizeof(UserData));
    Node->States.Include(nsInitialUserData);
}

// --- counters ---

void TBaseDataTree::AdjustTotalCount(PDataNode Node, int64_t Value, bool Relative)
{
    if (!Relative)
        Value -= Node->TotalCount;
    if (Value == 0)
        return;
    for (PDataNode Run = Node; Run; Run = Run == FRoot ? nullptr : Run->Parent)
        Run->TotalCount = static_cast<uint32_t>(Run->TotalCount + Value);
}

void TBaseDataTree::AdjustTotalHeight(PDataNode Node, int64_t Value, bool Relative)
{
    if (!Relative)
        Value -= Node->TotalHeight;
    if (Value == 0)
        return;
    for (PDataNode Run = Node;;) {
        Run->TotalHeight = static_cast<uint32_t>(Run->TotalHeight + Value);
        if (Run == FRoot || !Run->States.Contains(nsVisible))
            break;
        PDataNode Parent = Run->Parent;
        if (!Parent || !Parent->States.Contains(nsExpanded))
            break;
        Run = Parent;
    }
}

uint32_t TBaseDataTree::CountVisibleChildren(PDataNode Node) const
{
    if (!Node->States.Contains(nsExpanded))
        return 0;
    uint32_t Count = 0;
    PDataNode Run = Node->FirstChild;
    while (Run) {
        if (Run->States.Contains(nsVisible)) {
            ++Count;
            if (Run->States.Contains(nsExpanded) && Run->FirstChild) {
                Run = Run->FirstChild;
                continue;
            }
        }
        Run = NextPastSubtree(Run, Node);
    }
    return Count;
}

void TBaseDataTree::DetermineHiddenChildrenFlag(PDataNode Node)
{
    // A node without children has none hidden: flagged, a node whose children are made
    // when it expands would lose its expand button under toAutoHideButtons.
    bool AllHidden = Node->FirstChild != nullptr;
    for (PDataNode Child = Node->FirstChild; Child && AllHidden; Child = Child->NextSibling)
        AllHidden = !Child->States.Contains(nsVisible);
    if (AllHidden)
        Node->States.Include(nsAllChildrenHidden);
    else
        Node->States.Exclude(nsAllChildrenHidden);
}

void TBaseDataTree::DetermineHiddenChildrenFlagAllNodes()
{
    for (PDataNode Run = GetFirstNoInit(); Run; Run = GetNextNoInit(Run))
        DetermineHiddenChildrenFlag(Run);
}

// --- linking ---

void TBaseDataTree::InternalConnectNode(PDataNode Node, PDataNode Destination, TDTNodeAttachMode Mode)
{
    InterruptValidation();
    // A dragged node that is connected again was moved by the drop; its drag must not
    // delete it at the end.
    KeepMovedNode(Node);
    PDataNode Parent = LinkNode(Node, Destination, Mode);
    if (Parent) {
        ++Parent->ChildCount;
        Parent->States.Include(nsHasChildren);
        AdjustTotalCount(Parent, Node->TotalCount, true);
        // A hidden node's rows are no part of its parent's height.
        if (Parent->States.Contains(nsExpanded) && Node->States.Contains(nsVisible))
            AdjustTotalHeight(Parent, Node->TotalHeight, true);
        if (FullyVisible(Node))
            FVisibleCount.fetch_add(1 + CountVisibleChildren(Node));
    }
    Node->States.Exclude({nsChecking, nsCutOrCopy, nsDeleting, nsClearing});
    if (Parent && Parent != FRoot) {
        if (Node->States.Contains(nsVisible))
            Parent->States.Exclude(nsAllChildrenHidden);
        else if (Parent->ChildCount == 1)
            Parent->States.Include(nsAllChildrenHidden);
    }
}

void TBaseDataTree::InternalDisconnectNode(PDataNode Node, bool KeepFocus, bool Reindex)
{
    Assert(Node && Node != FRoot, "Node must neither be nil nor the root node.", DataTreesPath, __LINE__);
    if (Node == FFocusedNode && !KeepFocus) {
        DoFocusNode(nullptr, false);
        // An editor that refuses to end keeps the focus where it is; the node goes anyway.
        if (FFocusedNode == Node)
            DropFocusedNode();
        DoFocusChange(FFocusedNode, FFocusedColumn);
    }
    if (Node == FRangeAnchor)
        ResetRangeAnchor();
    PDataNode Parent = Node->Parent;
    // A node deleted with all its siblings is not unlinked (its parent is clearing); the
    // deletion stopped the cache build already.
    if (Node->States.Contains(nsDeleting))
        return;
    InterruptValidation();
    // Taken before the parent may lose its expanded state with its last child.
    const bool ParentExpanded = Parent->States.Contains(nsExpanded);
    const bool WasFullyVisible = FullyVisible(Node);
    Node->States.Exclude(nsChecking);
    --Parent->ChildCount;
    if (Parent->ChildCount == 0) {
        Parent->States.Exclude(nsHasChildren);
        if (Parent != FRoot)
            Parent->States.Exclude(nsExpanded);
    }
    AdjustTotalCount(Parent, -int64_t(Node->TotalCount), true);
    if (ParentExpanded && Node->States.Contains(nsVisible))
        AdjustTotalHeight(Parent, -int64_t(Node->TotalHeight), true);
    if (WasFullyVisible)
        FVisibleCount.fetch_sub(1 + CountVisibleChildren(Node));
    if (Node->PrevSibling)
        Node->PrevSibling->NextSibling = Node->NextSibling;
    else
        Parent->FirstChild = Node->NextSibling;
    if (Node->NextSibling) {
        Node->NextSibling->PrevSibling = Node->PrevSibling;
        if (Reindex) {
            uint32_t Index = Node->Index;
            for (PDataNode Run = Node->NextSibling; Run; Run = Run->NextSibling)
                Run->Index = Index++;
        }
    } else {
        Parent->LastChild = Node->PrevSibling;
    }
    Node->PrevSibling = nullptr;
    Node->NextSibling = nullptr;
    // Asked of the children that stay: a parent whose only shown child moved away has
    // all its children hidden, one left without children has none.
    if (!Parent->States.Contains(nsClearing))
        DetermineHiddenChildrenFlag(Parent);
}

// --- creation ---

void TBaseDataTree::SetChildCount(PDataNode Node, uint32_t NewCount)
{
    if (!Node)
        Node = FRoot;
    if (FOptions->MiscOptions().Contains(toReadOnly))
        return;
    if (NewCount == 0) {
        DeleteChildren(Node, false);
        return;
    }
    const uint32_t OldCount = Node->ChildCount;
    if (NewCount == OldCount)
        return;
    InterruptValidation();
    if (NewCount < OldCount) {
        while (Node->ChildCount > NewCount && Node->LastChild)
            DeleteNode(Node->LastChild, true);
    } else {
        if (!Node->FirstChild)
            Node->States.Include(nsHasChildren);
        // The new children are visible.
        Node->States.Exclude(nsAllChildrenHidden);
        const bool Measure = FOptions->MiscOptions().Contains(toVariableNodeHeight);
        uint32_t Index = Node->LastChild ? Node->LastChild->Index + 1 : 0;
        int64_t AddedHeight = 0;
        // The measure's handler may free the tree: the new child, not linked yet, goes too.
        const TLifeFlag::TWatch Alive = LifeWatch();
        for (uint32_t I = OldCount; I < NewCount; ++I) {
            PDataNode Child = MakeNewNode();
            if (Measure) {
                // Measured before it is linked, so the height is counted once below; the
                // handler may have touched the tree, so the cache build is stopped again.
                MeasureItemHeight(Canvas(), Child);
                if (!Alive()) {
                    ReleaseNode(Child);
                    return;
                }
                InterruptValidation();
            }
            Child->Parent = Node;
            Child->Index = Index++;
            Child->PrevSibling = Node->LastChild;
            if (Node->LastChild)
                Node->LastChild->NextSibling = Child;
            else
                Node->FirstChild = Child;
            Node->LastChild = Child;
            AddedHeight += Child->NodeHeight;
        }
        const uint32_t Added = NewCount - OldCount;
        if (Node->States.Contains(nsExpanded)) {
            AdjustTotalHeight(Node, AddedHeight, true);
            // Children of a collapsed node are not visible, however visible the node is.
            if (FullyVisible(Node))
                FVisibleCount.fetch_add(Added);
        }
        AdjustTotalCount(Node, Added, true);
        Node->ChildCount = NewCount;
        if (FUpdateCount == 0 && FOptions->AutoOptions().Contains(toAutoSort) && FHeader->SortColumn() >= NoColumn)
            Sort(Node, FHeader->SortColumn(), FHeader->SortDirection(), true);
        InvalidateCache();
    }
    if (FUpdateCount == 0) {
        ValidateCache();
        // Measuring the rows now shown may free the tree: nothing is reported then.
        const TLifeFlag::TWatch Alive = LifeWatch();
        UpdateScrollBars(true);
        if (!Alive())
            return;
        Invalidate();
    }
    // Fewer children are reported as a deletion, as each deleted child was.
    StructureChange(Node == FRoot ? nullptr : Node, NewCount > OldCount ? crChildAdded : crChildDeleted);
}

PDataNode TBaseDataTree::AddChild(PDataNode Parent, void* UserData)
{
    if (FOptions->MiscOptions().Contains(toReadOnly))
        return nullptr;
    CancelEditNode();
    if (!Parent)
        Parent = FRoot;
    if (!Parent->States.Contains(nsInitialized))
        InitNode(Parent);
    CheckUserDataSpace(UserData);
    {
        TCounterGuard Guard(FUpdateCount);
        SetChildCount(Parent, Parent->ChildCount + 1);
        Parent->States.Exclude(nsAllChildrenHidden);
    }
    PDataNode Result = Parent->LastChild;
    StoreInitialUserData(Result, UserData);
    Result->States.Exclude(nsHeightMeasured);
    NodeHeight(Result);
    if (FUpdateCount == 0) {
        ValidateCache();
        if (HasState(tsStructureChangePending)) {
            // Reported to the caller's handler, which may free the tree and the new node with
            // it: no node is answered then.
            const TLifeFlag::TWatch Alive = LifeWatch();
            StructureChange(Parent == FRoot ? nullptr : Parent, crChildAdded);
            if (!Alive())
                return nullptr;
        }
        if (FOptions->AutoOptions().Contains(toAutoSort) && FHeader->SortColumn() >= NoColumn)
            Sort(Parent, FHeader->SortColumn(), FHeader->SortDirection(), true);
        InvalidateToBottom(Parent);
        UpdateScrollBars(true);
    }
    return Result;
}

// Unlike the other structure changes, inserting is not refused under toReadOnly.
PDataNode TBaseDataTree::InsertNode(PDataNode Node, TDTNodeAttachMode Mode, void* UserData)
{
    if (Mode == amNoWhere)
        return nullptr;
    CancelEditNode();
    if (!Node)
        Node = FRoot;
    // Not linked until the user data is known to fit: then the tree is left as it was.
    std::unique_ptr<TDataNode, void (*)(TDataNode*)> Made(MakeNewNode(), &TBaseDataTree::ReleaseNode);
    if (Node == FRoot) {
        if (Mode == amInsertBefore)
            Mode = amAddChildFirst;
        else if (Mode == amInsertAfter)
            Mode = amAddChildLast;
    }
    const bool ChildMode = Mode == amAddChildFirst || Mode == amAddChildLast;
    if (ChildMode && !Node->States.Contains(nsInitialized))
        InitNode(Node);
    CheckUserDataSpace(UserData);
    PDataNode Result = Made.release();
    InternalConnectNode(Result, Node, Mode);
    StoreInitialUserData(Result, UserData);
    InvalidateCache();
    if (FUpdateCount == 0) {
        if (FOptions->AutoOptions().Contains(toAutoSort) && FHeader->SortColumn() >= NoColumn)
            Sort(ChildMode ? Node : Node->Parent, FHeader->SortColumn(), FHeader->SortDirection(), true);
        ValidateCache();
        // Measuring the rows may free the tree, and the new node with it: none is answered.
        const TLifeFlag::TWatch Alive = LifeWatch();
        UpdateScrollBars(true);
        if (!Alive())
            return nullptr;
        InvalidateToBottom(Mode == amInsertBefore ? Result : Node);
    }
    StructureChange(Result, crNodeAdded);
    return Result;
}

// --- deletion ---

void TBaseDataTree::DeleteNode(PDataNode Node, bool Reindex)
{
    if (!Node || Node == FRoot || FOptions->MiscOptions().Contains(toReadOnly))
        return;
    Assert(!HasState(tsIterating), "Deleting nodes during tree iteration leads to invalid pointers.", DataTreesPath,
           __LINE__);
    PDataNode Parent = Node->Parent;
    const bool ParentClearing = Parent->States.Contains(nsClearing);
    // The structure's and the selection's change reports, finding the rows to repaint and the
    // state's report may free the tree: nothing is left to delete then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!ParentClearing)
        StructureChange(Parent == FRoot ? nullptr : Parent, crChildDeleted);
    if (!Alive())
        return;
    const int OldOffsetX = FOffsetX;
    const int OldOffsetY = FOffsetY;
    if (!Node->States.Contains(nsSelected)) {
        InvalidateToBottom(Parent);
    } else if (FUpdateCount > 0) {
        // The selection changed: reported when the lock ends.
        InternalRemoveFromSelection(Node);
        Change(nullptr);
    } else {
        const bool WasSynch = HasState(tsSynchMode);
        SetStateQuietly(tsSynchMode, true);
        try {
            RemoveFromSelection(Node);
        } catch (...) {
            if (Alive())
                SetStateQuietly(tsSynchMode, WasSynch);
            throw;
        }
        if (!Alive())
            return;
        SetStateQuietly(tsSynchMode, WasSynch);
        InvalidateToBottom(Parent);
    }
    if (!Alive())
        return;
    if (HasState(tsHint)) {
        if (Application)
            Application->CancelHint();
        DoStateChange({}, {tsHint});
        if (!Alive())
            return;
    }
    // The children's and the node's release reports may free the tree; the node still
    // linked goes with it then.
    DeleteChildren(Node, false);
    if (!Alive())
        return;
    InternalDisconnectNode(Node, false, Reindex);
    DoFreeNode(Node);
    if (ParentClearing || !Alive())
        return;
    DetermineHiddenChildrenFlag(Parent);
    InvalidateCache();
    if (FUpdateCount == 0) {
        ValidateCache();
        UpdateScrollBars(true);
        if (Alive() && (OldOffsetX != FOffsetX || OldOffsetY != FOffsetY))
            Invalidate();
    }
}

void TBaseDataTree::DeleteChildren(PDataNode Node, bool ResetHasChildren)
{
    PDataNode Reported = Node;
    if (!Node)
        Node = FRoot;
    if (!Node->FirstChild || FOptions->MiscOptions().Contains(toReadOnly))
        return;
    Assert(!HasState(tsIterating), "Deleting nodes during tree iteration leads to invalid pointers.", DataTreesPath,
           __LINE__);
    const int OldOffsetX = FOffsetX;
    const int OldOffsetY = FOffsetY;
    // A child's release report may free the tree, and with it the children not yet released
    // (they are still linked): the deletion ends there, and the lock goes with the tree.
    const TLifeFlag::TWatch Alive = LifeWatch();
    {
        ++FUpdateCount;
        const TUndoWhileAlive Unlock(Alive, [this] { --FUpdateCount; });
        InterruptValidation();
        const bool CountVisible = Node == FRoot || (FullyVisible(Node) && Node->States.Contains(nsExpanded));
        Node->States.Include(nsClearing);
        try {
            for (PDataNode Child = Node->LastChild; Child;) {
                PDataNode Previous = Child->PrevSibling;
                if (CountVisible && Child->States.Contains(nsVisible))
                    FVisibleCount.fetch_sub(1);
                Child->States.Include(nsDeleting);
                if (Previous)
                    Previous->NextSibling = nullptr;
                Node->LastChild = Previous;
                DeleteNode(Child, true);
                if (!Alive())
                    return;
                Child = Previous;
            }
        } catch (...) {
            if (Alive())
                Node->States.Exclude(nsClearing);
            throw;
        }
        Node->States.Exclude({nsClearing, nsAllChildrenHidden});
        if (ResetHasChildren)
            Node->States.Exclude(nsHasChildren);
        if (Node != FRoot)
            Node->States.Exclude(nsExpanded);
        Node->ChildCount = 0;
        Node->FirstChild = nullptr;
        Node->LastChild = nullptr;
        if (Node == FRoot || Node->States.Contains(nsDeleting)) {
            Node->TotalHeight = Node->NodeHeight;
            Node->TotalCount = 1;
        } else {
            AdjustTotalHeight(Node, Node->NodeHeight, false);
            AdjustTotalCount(Node, 1, false);
        }
    }
    InvalidateCache();
    if (FUpdateCount == 0) {
        // Selected children were only marked while the children went; without an outer
        // lock nobody else would drop the marks and report the change.
        PackSelection();
        if (HasState(tsChangePending))
            Change(FLastChangedNode);
        if (!Alive())
            return;
        ValidateCache();
        UpdateScrollBars(true);
        if (!Alive())
            return;
        if (OldOffsetX == FOffsetX && OldOffsetY == FOffsetY)
            InvalidateToBottom(Node);
        else
            Invalidate();
    }
    StructureChange(Reported, crChildDeleted);
}

void TBaseDataTree::DoFreeNode(PDataNode Node)
{
    if (Node == FCurrentHotNode)
        FCurrentHotNode = nullptr;
    if (Node->States.ContainsAny({nsInitialized, nsInitialUserData})) {
        // The handler may free the tree. The node, taken out of it already, is released all
        // the same: nothing else would.
        const TLifeFlag::TWatch Alive = LifeWatch();
        Fire(OnFreeNode, this, Node);
        if (!Alive()) {
            ReleaseNode(Node);
            return;
        }
    }
    ForgetNode(Node);
    ReleaseNode(Node);
}

void TBaseDataTree::DropFocusedNode()
{
    if (HasState(tsEditing) && !DoCancelEdit()) {
        // The editor refused to let go, but its node goes: the edit ends regardless.
        DoStateChange({}, {tsEditing});
        FEditLink.Reset();
    }
    FFocusedNode = nullptr;
}

void TBaseDataTree::ForgetNode(PDataNode Node)
{
    if (Node == FFocusedNode)
        DropFocusedNode();
    for (PDataNode* Field : {&FCurrentHotNode, &FRangeAnchor, &FLastChangedNode, &FLastStructureChangeNode,
                             &FDropTargetNode, &FLastSearchNode, &FCheckNode, &FKitDropTarget})
        if (*Field == Node)
            *Field = nullptr;
    FDragSelection.erase(std::remove(FDragSelection.begin(), FDragSelection.end(), Node), FDragSelection.end());
}

void TBaseDataTree::Clear()
{
    if (FOptions->MiscOptions().Contains(toReadOnly) && !IsDestroying())
        return;
    Updating(this, [&] {
        InterruptValidation();
        CancelEditNode();
        if (HasState(tsCutPending) || HasState(tsCopyPending)) {
            OleSetClipboard(nullptr);
            DoStateChange({}, {tsCutPending, tsCopyPending});
        }
        ClearSelection();
        FFocusedNode = nullptr;
        FLastSelectionLevel = -1;
        FCurrentHotNode = nullptr;
        DeleteChildren(FRoot, true);
        FVisibleCount.store(0);
        FOffsetX = 0;
        FOffsetY = 0;
        FOffsetGivenWithoutWindow.reset();
    });
}

// --- counts and heights ---

void TBaseDataTree::SetRootNodeCount(uint32_t Value)
{
    if (IsLoading()) {
        FRoot->ChildCount = Value;
        DoStateChange({tsNeedRootCountUpdate});
        return;
    }
    if (Value == FRoot->ChildCount)
        return;
    Updating(this, [&] {
        InterruptValidation();
        SetChildCount(FRoot, Value);
    });
}

uint32_t TBaseDataTree::ChildCount(PDataNode Node) const
{
    return (Node ? Node : FRoot)->ChildCount;
}

bool TBaseDataTree::HasChildren(PDataNode Node) const
{
    return Node && Node->States.Contains(nsHasChildren);
}

void TBaseDataTree::SetHasChildren(PDataNode Node, bool Value)
{
    if (!Node || FOptions->MiscOptions().Contains(toReadOnly))
        return;
    if (Value) {
        Node->States.Include(nsHasChildren);
    } else {
        Node->States.Exclude(nsHasChildren);
        DeleteChildren(Node, false);
    }
}

uint32_t TBaseDataTree::NodeHeight(PDataNode Node)
{
    if (!Node || Node == FRoot)
        return 0;
    if (FOptions->MiscOptions().Contains(toVariableNodeHeight)) {
        // The measure's handler may free the tree, the node with it: nothing is left to read.
        const TLifeFlag::TWatch Alive = LifeWatch();
        MeasureItemHeight(Canvas(), Node);
        if (!Alive())
            return 0;
    }
    return Node->NodeHeight;
}

void TBaseDataTree::MeasureItemHeight(TCanvas* Canvas, PDataNode Node)
{
    if (Node->States.Contains(nsHeightMeasured))
        return;
    Node->States.Include(nsHeightMeasured);
    int Height = Node->NodeHeight;
    // The caller's handler may free the tree, the node with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoMeasureItem(Canvas, Node, Height);
    if (!Alive())
        return;
    if (Height != Node->NodeHeight)
        SetNodeHeight(Node, static_cast<uint32_t>(std::max(Height, 0)));
}

void TBaseDataTree::SetNodeHeight(PDataNode Node, uint32_t Value)
{
    if (!Node || Node == FRoot || FOptions->MiscOptions().Contains(toReadOnly))
        return;
    const uint16_t Height = ClampHeight(Value);
    if (Height == Node->NodeHeight)
        return;
    InterruptValidation();
    const int64_t Difference = int64_t(Height) - Node->NodeHeight;
    Node->NodeHeight = Height;
    AdjustTotalHeight(Node, Difference, true);
    if (!FullyVisible(Node))
        return;
    InvalidateCache();
    if (FUpdateCount == 0) {
        ValidateCache();
        // Finding the row measures the rows above it, which asks the caller's handlers: they
        // may free the tree (the caller asks its own watch).
        const TLifeFlag::TWatch Alive = LifeWatch();
        InvalidateToBottom(Node);
        if (Alive())
            UpdateScrollBars(true);
    }
}

void TBaseDataTree::SetDefaultNodeHeight(uint32_t Value)
{
    if (Value == 0)
        Value = 18;
    // New rows take this height, and a row's height has 16 bits.
    Value = ClampHeight(Value);
    if (Value == FDefaultNodeHeight)
        return;
    InterruptValidation();
    // The state's report, measuring the rows, the scroll's report and bringing the focused
    // node into view ask the caller's handlers, which may free the tree: the change goes no
    // further then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoStateChange({tsNeedScale});
    if (!Alive())
        return;
    const int64_t Difference = int64_t(Value) - FDefaultNodeHeight;
    FRoot->TotalHeight = static_cast<uint32_t>(FRoot->TotalHeight + Difference);
    FRoot->NodeHeight = ClampHeight(FRoot->NodeHeight + Difference);
    FDefaultNodeHeight = Value;
    InvalidateCache();
    if (FUpdateCount == 0 && HandleAllocated() && !IsLoading()) {
        ValidateCache();
        UpdateScrollBars(true);
        if (!Alive())
            return;
        ScrollIntoView(FFocusedNode, FOptions->SelectionOptions().Contains(toCenterScrollIntoView), true);
        if (Alive())
            Invalidate();
    }
}

uint32_t TBaseDataTree::TotalCount()
{
    {
        TCounterGuard Guard(FUpdateCount);
        ValidateNode(nullptr, true);
    }
    return FRoot->TotalCount - 1;
}

uint32_t TBaseDataTree::GetNodeLevel(PDataNode Node) const
{
    uint32_t Level = 0;
    if (!Node || Node == FRoot)
        return 0;
    for (PDataNode Run = Node->Parent; Run && Run != FRoot; Run = Run->Parent)
        ++Level;
    return Level;
}

bool TBaseDataTree::HasAsParent(PDataNode Node, PDataNode PotentialParent) const
{
    if (!Node || !PotentialParent || Node == PotentialParent)
        return false;
    for (PDataNode Run = Node->Parent; Run; Run = Run == FRoot ? nullptr : Run->Parent)
        if (Run == PotentialParent)
            return true;
    return false;
}

// --- initialisation and validation ---

PDataNode TBaseDataTree::Initialized(PDataNode Node)
{
    if (!Node || Node->States.Contains(nsInitialized))
        return Node;
    // A tree freed by the caller's handler hands out no more nodes: a walk ends there.
    const TLifeFlag::TWatch Alive = LifeWatch();
    InitNode(Node);
    return Alive() ? Node : nullptr;
}

void TBaseDataTree::InitNode(PDataNode Node)
{
    Node->States.Include(nsInitialized);
    TDataNodeInitStates InitStates;
    // The caller's handler may free the tree, the node with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoInitNode(Node->Parent == FRoot ? nullptr : Node->Parent, Node, InitStates);
    if (!Alive())
        return;
    if (InitStates.Contains(ivsDisabled))
        Node->States.Include(nsDisabled);
    if (InitStates.Contains(ivsHasChildren))
        Node->States.Include(nsHasChildren);
    if (InitStates.Contains(ivsSelected))
        InternalAddToSelection(Node, false);
    if (InitStates.Contains(ivsMultiline))
        Node->States.Include(nsMultiline);
    const bool Expanded = Node->States.Contains(nsExpanded);
    if (Expanded == InitStates.Contains(ivsExpanded))
        return;
    if (InitStates.Contains(ivsExpanded))
        ToggleNode(Node);
    else if (Node->States.Contains(nsHasChildren))
        InitChildren(Node);
}

void TBaseDataTree::InitChildren(PDataNode Node)
{
    if (!Node || Node == FRoot || !Node->States.ContainsAll({nsHasChildren, nsExpanded}))
        return;
    uint32_t Count = Node->ChildCount;
    // The caller's handler may free the tree, the node with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoInitChildren(Node, Count);
    if (!Alive())
        return;
    if (Count == 0) {
        DeleteChildren(Node, false);
        Node->States.Exclude(nsHasChildren);
    } else {
        SetChildCount(Node, Count);
    }
}

void TBaseDataTree::ValidateNode(PDataNode Node, bool Recursive)
{
    if (!Node)
        Node = FRoot;
    else if (!Node->States.Contains(nsInitialized))
        InitNode(Node);
    if (!Recursive)
        return;
    if (Node->States.Contains(nsHasChildren) && Node->ChildCount == 0)
        InitChildren(Node);
    for (PDataNode Child = Node->FirstChild; Child; Child = Child->NextSibling)
        ValidateNode(Child, true);
}

void TBaseDataTree::ValidateChildren(PDataNode Node, bool Recursive)
{
    if (!Node)
        Node = FRoot;
    if (Node->States.Contains(nsHasChildren) && Node->ChildCount == 0)
        InitChildren(Node);
    for (PDataNode Child = Node->FirstChild; Child; Child = Child->NextSibling)
        ValidateNode(Child, Recursive);
}

void TBaseDataTree::ReinitNode(PDataNode Node, bool Recursive)
{
    if (Node && Node != FRoot) {
        Node->States.Exclude({nsChecking, nsCutOrCopy, nsDeleting, nsHeightMeasured});
        InitNode(Node);
    }
    if (Recursive)
        ReinitChildren(Node, true);
}

void TBaseDataTree::ReinitChildren(PDataNode Node, bool Recursive)
{
    if (!Node)
        Node = FRoot;
    InitChildren(Node);
    for (PDataNode Child = Node->FirstChild; Child; Child = Child->NextSibling)
        ReinitNode(Child, Recursive);
}

void TBaseDataTree::ResetNode(PDataNode Node)
{
    DoCancelEdit();
    if (!Node || Node == FRoot) {
        Clear();
        return;
    }
    DoReset(Node);
    DeleteChildren(Node, false);
    InterruptValidation();
    Node->States.Exclude(
        {nsInitialized, nsChecking, nsCutOrCopy, nsDeleting, nsExpanded, nsHasChildren, nsHeightMeasured});
    InvalidateNode(Node);
}

// --- dispatchers ---

void TBaseDataTree::DoGetNodeDataSize(int& Size)
{
    Fire(OnGetNodeDataSize, this, Size);
}

void TBaseDataTree::DoMeasureItem(TCanvas* TargetCanvas, PDataNode Node, int& Height)
{
    Fire(OnMeasureItem, this, TargetCanvas, Node, Height);
}

void TBaseDataTree::DoInitNode(PDataNode Parent, PDataNode Node, TDataNodeInitStates& InitStates)
{
    Fire(OnInitNode, this, Parent, Node, InitStates);
}

void TBaseDataTree::DoInitChildren(PDataNode Node, uint32_t& ChildCount)
{
    Fire(OnInitChildren, this, Node, ChildCount);
}

void TBaseDataTree::DoReset(PDataNode Node)
{
    Fire(OnResetNode, this, Node);
}
