// The selection (an address-sorted array beside the nodes' selected state), the focused
// node and column, and the change notifications with their delay.
#include <algorithm>
#include <cstdint>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeUtils.h"

namespace {

// Inside an update lock a removed entry is only marked, by bit 0 of its address (node
// records are at least 4-byte aligned), and dropped when the array is packed.
uintptr_t Address(PDataNode Node)
{
    // Every ordering and mark test in this file works on this integer value of the node pointer,
    // not on the node's contents.
    return reinterpret_cast<uintptr_t>(Node);
}

bool IsMarked(PDataNode Node)
{
    return (Address(Node) & 1) != 0;
}

// Setting bit 0 of an aligned address keeps the entry below the next node's address, so a marked
// entry stays in address order until it is packed out.
PDataNode Marked(PDataNode Node)
{
    return reinterpret_cast<PDataNode>(Address(Node) | 1);
}

// A strict ordering by address, used by both std::sort and std::merge so that FSelection stays
// sorted.
bool ByAddress(PDataNode A, PDataNode B)
{
    return Address(A) < Address(B);
}

}

// --- the selection array ---

bool TBaseDataTree::FindNodeInSelection(PDataNode Node, int& Index, int LowBound, int HighBound) const
{
    int Low = LowBound < 0 ? 0 : LowBound;
    int High = HighBound < 0 ? static_cast<int>(FSelectionCount) - 1 : HighBound;
    bool Found = false;
    // Lower-bound search: with addresses {0x10,0x20,0x30} and Node 0x20, probe 1 matches and sets
    // High 0, probe 0 is below and sets Low 1, so Index is 1 and the result is true; for 0x28 the
    // Index is 2, its insertion point.
    while (Low <= High) {
        const int Probe = (Low + High) / 2;
        if (Address(FSelection[Probe]) < Address(Node)) {
            Low = Probe + 1;
        } else {
            High = Probe - 1;
            if (FSelection[Probe] == Node)
                Found = true;
        }
    }
    // Index is the first position whose address is not below Node's, whether or not Node was
    // found; negative bounds mean the whole selection.
    Index = Low;
    return Found;
}

int TBaseDataTree::PackArray(TNodeArray& Array, int Count)
{
    // An empty range returns -1 rather than 0, so callers can tell "nothing to pack" from "every
    // entry was marked".
    if (Count == 0)
        return -1;
    // std::remove_if moves the unmarked entries to the front in their old order, so address order
    // survives; the slots past End are left for the caller to cut off.
    auto End = std::remove_if(Array.begin(), Array.begin() + Count, IsMarked);
    return static_cast<int>(End - Array.begin());
}

void TBaseDataTree::PackSelection()
{
    // A result of -1 (empty selection) leaves the array as it is.
    const int Count = PackArray(FSelection, static_cast<int>(FSelectionCount));
    if (Count < 0)
        return;
    FSelectionCount = static_cast<uint32_t>(Count);
    FSelection.resize(FSelectionCount);
}

void TBaseDataTree::InternalCacheNode(PDataNode Node)
{
    // The cache grows when full: to 100 slots at first, then by a tenth, e.g. 100 to 110 to 121;
    // FTempNodeCount counts the slots in use.
    if (FTempNodeCount == FTempNodeCache.size()) {
        const size_t Length = FTempNodeCache.size();
        FTempNodeCache.resize(Length < 100 ? 100 : Length + Length / 10);
    }
    FTempNodeCache[FTempNodeCount++] = Node;
}

void TBaseDataTree::ClearTempCache()
{
    // After clearing, the next InternalCacheNode call grows the cache back to 100 slots.
    FTempNodeCache.clear();
    FTempNodeCount = 0;
}

bool TBaseDataTree::InternalAddToSelection(PDataNode Node, bool ForceInsert)
{
    return InternalAddToSelection(&Node, 1, ForceInsert);
}

bool TBaseDataTree::InternalAddToSelection(const PDataNode* NewItems, int NewLength, bool ForceInsert)
{
    if (NewLength <= 0)
        return false;
    // The marks are written into this copy, not into the caller's array, which is often
    // FTempNodeCache itself.
    TNodeArray Items(NewItems, NewItems + NewLength);
    const TDTSelectionOptions Options = FOptions->SelectionOptions();
    const bool LevelConstraint = !ForceInsert && Options.Contains(toLevelSelectConstraint);
    const bool SiblingConstraint = !ForceInsert && Options.Contains(toSiblingSelectConstraint);
    // The allowed level is fixed by the first node added since the last ResetRangeAnchor, which
    // sets it back to -1.
    if (LevelConstraint && FLastSelectionLevel == -1)
        FLastSelectionLevel = static_cast<int>(GetNodeLevel(Items[0]));
    // The sibling test compares each node's parent with the anchor's parent, so the anchor must be
    // set before the loop.
    if (SiblingConstraint && !FRangeAnchor)
        FRangeAnchor = Items[0];
    for (PDataNode& Item : Items) {
        // A node already in the array is never added twice, forced or not.
        bool Refused = Item->States.Contains(nsSelected);
        // A forced insert skips the disabled, level and sibling tests.
        if (!ForceInsert)
            Refused = Refused || Item->States.Contains(nsDisabled) ||
                      (LevelConstraint && static_cast<int>(GetNodeLevel(Item)) != FLastSelectionLevel) ||
                      (SiblingConstraint && Item->Parent != FRangeAnchor->Parent);
        // Refused nodes are marked in place rather than erased, so the loop's range stays valid;
        // PackArray drops them next.
        if (Refused)
            Item = Marked(Item);
        else
            Item->States.Include(nsSelected);
    }
    const int Count = PackArray(Items, NewLength);
    // If every node was refused, FSelection and its count are left unchanged and false tells the
    // caller that no change report is due.
    if (Count <= 0)
        return false;
    Items.resize(Count);
    // Sorting the new nodes and merging them keeps FSelection in address order, which
    // FindNodeInSelection's binary search relies on.
    std::sort(Items.begin(), Items.end(), ByAddress);
    TNodeArray Merged(FSelectionCount + Items.size());
    std::merge(FSelection.begin(), FSelection.begin() + FSelectionCount, Items.begin(), Items.end(), Merged.begin(),
               ByAddress);
    FSelection = std::move(Merged);
    // Count is the number of nodes accepted, so the count matches the merged array's size.
    FSelectionCount += static_cast<uint32_t>(Count);
    return true;
}

void TBaseDataTree::AddToSelection(PDataNode Node)
{
    // The single-node form never forces insertion.
    Assert(Node != nullptr, "Node must not be nil!", DataTreesPath, __LINE__);
    if (InternalAddToSelection(Node, false))
        Change(Node);
}

void TBaseDataTree::AddToSelection(const PDataNode* NewItems, int NewLength, bool ForceInsert)
{
    if (InternalAddToSelection(NewItems, NewLength, ForceInsert))
        Change(NewLength == 1 ? NewItems[0] : nullptr);
}

void TBaseDataTree::RemoveFromSelection(PDataNode Node)
{
    Assert(Node != nullptr, "Node must not be nil!", DataTreesPath, __LINE__);
    // A node that is not selected causes no change report.
    if (!Node->States.Contains(nsSelected))
        return;
    Node->States.Exclude(nsSelected);
    int Index = 0;
    // std::vector erase keeps the remaining entries in address order.
    if (FindNodeInSelection(Node, Index, -1, -1)) {
        FSelection.erase(FSelection.begin() + Index);
        --FSelectionCount;
    }
    // An emptied selection moves the anchor back to the focused node and unfixes the level.
    if (FSelectionCount == 0)
        ResetRangeAnchor();
    Change(Node);
}

void TBaseDataTree::InternalRemoveFromSelection(PDataNode Node)
{
    // The entry is only marked, and no change is reported; the caller must run PackSelection
    // before the array is merged or searched for live nodes, as ToggleSelection does.
    int Index = 0;
    if (FindNodeInSelection(Node, Index, -1, -1))
        FSelection[Index] = Marked(Node);
    Node->States.Exclude(nsSelected);
}

void TBaseDataTree::ClearSelection()
{
    // An empty selection or a tree being destroyed gives no repaint and no change report.
    if (FSelectionCount == 0 || IsDestroying())
        return;
    // Rows are repainted one by one only when the window exists, no update lock is held and rows
    // are shown; otherwise nothing is invalidated here.
    if (FUpdateCount == 0 && HandleAllocated() && VisibleCount() > 0) {
        int Top = 0;
        PDataNode Run = GetNodeAt(0, 0, true, Top);
        const int Bottom = ClientHeight();
        const int Width = ClientWidth();
        // The walk starts at the row at the top of the client area and stops at its bottom or once
        // every selected node has been met, e.g. after the third selected row when three are
        // selected.
        for (uint32_t Met = 0; Run && Met < FSelectionCount && Top < Bottom; Run = GetNextVisibleNoInit(Run)) {
            if (Run->States.Contains(nsSelected)) {
                RECT R{0, Top, Width, Top + Run->NodeHeight};
                InvalidateRect(Handle(), &R, FALSE);
                ++Met;
            }
            Top += Run->NodeHeight;
        }
    }
    // One change report with nullptr covers every node taken out.
    InternalClearSelection();
    Change(nullptr);
}

void TBaseDataTree::InternalClearSelection()
{
    // Marked entries may belong to nodes already freed: drop them before touching any.
    PackSelection();
    // After packing, no entry is marked, so every remaining pointer is a node.
    for (uint32_t I = 0; I < FSelectionCount; ++I)
        FSelection[I]->States.Exclude(nsSelected);
    FSelectionCount = 0;
    ResetRangeAnchor();
    FSelection.clear();
    // Removes tsClearPending and adds no state.
    DoStateChange({}, {tsClearPending});
}

void TBaseDataTree::SelectAll(bool VisibleOnly)
{
    // Single-select trees ignore SelectAll.
    if (!FOptions->SelectionOptions().Contains(toMultiSelect))
        return;
    ClearTempCache();
    // Only nodes not yet selected are collected, so the batch holds no duplicates.
    for (PDataNode Run = VisibleOnly ? GetFirstVisible() : GetFirst(); Run;
         Run = VisibleOnly ? GetNextVisible(Run) : GetNext(Run))
        if (!Run->States.Contains(nsSelected))
            InternalCacheNode(Run);
    // A single batch insert gives a single change report for the whole tree.
    AddToSelection(FTempNodeCache.data(), static_cast<int>(FTempNodeCount), false);
    ClearTempCache();
    Invalidate();
}

TNodeArray TBaseDataTree::GetSortedSelection(bool Resolve) const
{
    // The list is built from the nodes' nsSelected state starting at FRoot, not from FSelection's
    // address order.
    return SortedNodesWith(FRoot, nsSelected, Resolve, FSelectionCount);
}

bool TBaseDataTree::Selected(PDataNode Node) const
{
    return Node && Node->States.Contains(nsSelected);
}

void TBaseDataTree::SetSelected(PDataNode Node, bool Value)
{
    // The root can't be selected, and a node already in the asked state is left alone.
    if (!Node || Node == FRoot || Value == Node->States.Contains(nsSelected))
        return;
    // The selection's change reports may free the tree: nothing more is done then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (Value) {
        // The first node selected becomes the anchor; in a single-select tree an existing
        // selection is cleared first.
        if (FSelectionCount == 0)
            FRangeAnchor = Node;
        else if (!FOptions->SelectionOptions().Contains(toMultiSelect))
            ClearSelection();
        if (!Alive())
            return;
        AddToSelection(Node);
        if (!Alive())
            return;
        TDataTreeColumns* Columns = FHeader->Columns();
        const TColumnIndex Main = FHeader->MainColumn();
        auto ColumnVisible = [&](TColumnIndex C) {
            return Columns->IsValidColumn(C) && Columns->Items(C)->Options().Contains(coVisible);
        };
        // If the focused column is unset or hidden and there is a main column, focus moves to the
        // main column when visible, else to the first visible column.
        if ((FFocusedColumn < 0 || !ColumnVisible(FFocusedColumn)) && Main >= 0)
            MoveFocusedColumn(ColumnVisible(Main) ? Main : Columns->GetFirstVisibleColumn());
        // ClearSelection may have reset the anchor to an empty focus, so the new node takes it.
        if (!FRangeAnchor)
            FRangeAnchor = Node;
    } else {
        RemoveFromSelection(Node);
        if (!Alive())
            return;
        if (FSelectionCount == 0)
            ResetRangeAnchor();
    }
    // Only a fully visible row is repainted here.
    if (FullyVisible(Node))
        InvalidateNode(Node);
}

void TBaseDataTree::ResetRangeAnchor()
{
    // The anchor falls back to the focused node, which may be null; -1 means no level is fixed.
    FRangeAnchor = FFocusedNode;
    FLastSelectionLevel = -1;
}

// --- ranges ---

void TBaseDataTree::HandleClickSelection(PDataNode, PDataNode NewNode, TShiftState Shift, bool DragPending)
{
    const bool Ctrl = Shift.Contains(ssCtrl);
    const bool ShiftKey = Shift.Contains(ssShift);
    // The selection's change report may free the tree: nothing is repainted then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Ctrl+Shift adds the anchor-to-node range without clearing; Ctrl toggles one node; Shift
    // replaces the selection with the range; a plain click only adds the node.
    if (Ctrl && ShiftKey) {
        SelectNodes(FRangeAnchor, NewNode, true);
        if (Alive())
            Invalidate();
    } else if (Ctrl) {
        // Under the sibling constraint the anchor stays put, since its parent decides which nodes
        // may join.
        if (!FOptions->SelectionOptions().Contains(toSiblingSelectConstraint))
            FRangeAnchor = NewNode;
        // With a drag pending the toggle is not done now; only tsToggleFocusedSelection is set.
        if (DragPending)
            DoStateChange({tsToggleFocusedSelection});
        else if (NewNode->States.Contains(nsSelected))
            RemoveFromSelection(NewNode);
        else
            AddToSelection(NewNode);
    } else if (ShiftKey) {
        // With no anchor the range starts at the first node.
        if (!FRangeAnchor)
            FRangeAnchor = GetFirstNoInit();
        if (FRangeAnchor)
            SelectNodes(FRangeAnchor, NewNode, false);
        if (Alive())
            Invalidate();
    } else {
        // This branch does not take other nodes out of the selection.
        if (!NewNode->States.Contains(nsSelected)) {
            AddToSelection(NewNode);
            InvalidateNode(NewNode);
        }
        FRangeAnchor = NewNode;
    }
}

PDataNode TBaseDataTree::RangeRow(PDataNode Node) const
{
    // A node not fully visible is replaced by the previous visible row; a null result falls back
    // to the first node.
    if (Node && !FullyVisible(Node))
        Node = GetPreviousVisibleNoInit(Node);
    return Node ? Node : GetFirstNoInit();
}

void TBaseDataTree::SelectNodes(PDataNode StartNode, PDataNode EndNode, bool AddOnly)
{
    Assert(EndNode != nullptr, "EndNode must not be nil!", DataTreesPath, __LINE__);
    ClearTempCache();
    StartNode = RangeRow(StartNode);
    // The walk goes through shown rows only; an end that is not shown would never be met.
    EndNode = RangeRow(EndNode);
    // The ends are ordered so the walk below runs forward in tree order.
    const bool StartFirst = CompareNodePositions(StartNode, EndNode) <= 0;
    PDataNode From = StartFirst ? StartNode : EndNode;
    PDataNode To = StartFirst ? EndNode : StartNode;
    // The anchor is saved because InternalClearSelection resets it to the focused node.
    PDataNode Anchor = FRangeAnchor;
    // The state's report, each row's initialisation and the change report ask the caller's
    // handlers, which may free the tree: its cache and anchor are gone with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!AddOnly) {
        InternalClearSelection();
        if (!Alive())
            return;
    }
    // The walk includes both ends and stops at To; GetNextVisible may initialise rows as it goes.
    for (PDataNode Run = From; Run; Run = GetNextVisible(Run)) {
        if (!Alive())
            return;
        InternalCacheNode(Run);
        if (Run == To)
            break;
    }
    if (!Alive())
        return;
    AddToSelection(FTempNodeCache.data(), static_cast<int>(FTempNodeCount), false);
    if (!Alive())
        return;
    ClearTempCache();
    // The old anchor is restored only if it ended up selected, e.g. not refused by a constraint.
    if (Anchor && Anchor->States.Contains(nsSelected))
        FRangeAnchor = Anchor;
}

void TBaseDataTree::ToggleSelection(PDataNode StartNode, PDataNode EndNode)
{
    Assert(EndNode != nullptr, "EndNode must not be nil!", DataTreesPath, __LINE__);
    StartNode = RangeRow(StartNode);
    EndNode = RangeRow(EndNode);
    // A range of one row toggles nothing.
    if (StartNode == EndNode)
        return;
    // Without an anchor the rows are toggled relative to the start.
    if (!FRangeAnchor)
        FRangeAnchor = StartNode;
    ClearTempCache();
    const bool StartFirst = CompareNodePositions(StartNode, EndNode) <= 0;
    PDataNode From = StartFirst ? StartNode : EndNode;
    PDataNode To = StartFirst ? EndNode : StartNode;
    bool Removed = false;
    auto Toggle = [&](PDataNode Node) {
        if (Node->States.Contains(nsSelected)) {
            InternalRemoveFromSelection(Node);
            Removed = true;
        } else {
            InternalCacheNode(Node);
        }
    };
    // Interior rows are always toggled, ends only on the far side of the anchor: with the anchor
    // at row 5, rows 2 to 8 toggle 2, 3 to 7 and 8; rows 5 to 8 toggle 6, 7 and 8.
    if (CompareNodePositions(From, FRangeAnchor) < 0)
        Toggle(From);
    for (PDataNode Run = GetNextVisible(From); Run && Run != To; Run = GetNextVisible(Run))
        Toggle(Run);
    if (CompareNodePositions(To, FRangeAnchor) > 0)
        Toggle(To);
    // The marks left by InternalRemoveFromSelection are dropped before the merge.
    PackSelection();
    // The anchor ends up selected even if the toggling took it out.
    if (!FRangeAnchor->States.Contains(nsSelected))
        InternalCacheNode(FRangeAnchor);
    // The internal form reports nothing, so one change report below covers both additions and
    // removals.
    const bool Added = InternalAddToSelection(FTempNodeCache.data(), static_cast<int>(FTempNodeCount), false);
    // Rows taken out of the selection are a change too.
    if (Added || Removed)
        Change(Added && !Removed && FTempNodeCount == 1 ? FTempNodeCache[0] : nullptr);
    ClearTempCache();
}

// --- focus ---

void TBaseDataTree::SetFocusedNode(PDataNode Value)
{
    // The focus change is reported only if the focus really moved and the tree still exists.
    PDataNode Old = FFocusedNode;
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoFocusNode(Value, true);
    if (Alive() && FFocusedNode != Old)
        DoFocusChange(FFocusedNode, FFocusedColumn);
}

void TBaseDataTree::DoFocusNode(PDataNode Node, bool Ask)
{
    // An edit that refuses to end blocks the focus move.
    if (HasState(tsEditing) && !EndEditNode())
        return;
    // Focusing the root means clearing the focus.
    if (Node == FRoot)
        Node = nullptr;
    // Asking for the change, toggling and invalidating the rows run the caller's handlers,
    // which may free the tree: the focus moves no further then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Handlers are asked only when the node differs and Ask is set; a refusal leaves the focus
    // unchanged.
    if (Node != FFocusedNode && Ask && !DoFocusChanging(FFocusedNode, Node, FFocusedColumn, FFocusedColumn))
        return;
    if (!Alive())
        return;
    const TDTAutoOptions Auto = FOptions->AutoOptions();
    const bool ButtonDown = HasState(tsLeftButtonDown) || HasState(tsMiddleButtonDown) || HasState(tsRightButtonDown);
    if (Node != FFocusedNode) {
        // An edit waiting for its timer belongs to the node the second click was on; a
        // press moves the focus itself and decides at its release.
        if (HasState(tsEditPending) && !ButtonDown)
            LeaveEditPending();
        if (PDataNode Old = FFocusedNode) {
            // With auto-expand, leaving an expanded node for one of its siblings collapses it;
            // otherwise the old row is just repainted.
            if (Auto.Contains(toAutoExpand) && Node && Node->Parent == Old->Parent &&
                Old->States.Contains(nsExpanded))
                ToggleNode(Old);
            else
                InvalidateNode(Old);
            if (!Alive())
                return;
        }
        FFocusedNode = Node;
    }
    if (FFocusedNode) {
        // When columns are used and none is focused, column 0 is taken.
        if (FHeader->UseColumns() && FFocusedColumn < 0)
            MoveFocusedColumn(0);
        // With auto-expand, the newly focused node is expanded.
        if (Auto.Contains(toAutoExpand) && !FFocusedNode->States.Contains(nsExpanded)) {
            ToggleNode(FFocusedNode);
            if (!Alive())
                return;
        }
        InvalidateNode(FFocusedNode);
        if (!Alive())
            return;
        // Scrolling waits for the update lock to be released; centring is asked only when the
        // option is set and no mouse button is down.
        if (FUpdateCount == 0) {
            ScrollIntoView(FFocusedNode,
                           FOptions->SelectionOptions().Contains(toCenterScrollIntoView) && !ButtonDown,
                           !Auto.Contains(toDisableAutoscrollOnFocus));
            if (!Alive())
                return;
        }
    }
    // With an empty selection the anchor follows the new focus.
    if (FSelectionCount == 0)
        ResetRangeAnchor();
}

void TBaseDataTree::SetFocusedColumn(TColumnIndex Value)
{
    if (Value == FFocusedColumn)
        return;
    // The handlers may refuse; then the column stays and no edit is cancelled.
    if (!DoFocusChanging(FFocusedNode, FFocusedNode, FFocusedColumn, Value))
        return;
    CancelEditNode();
    MoveFocusedColumn(Value);
    if (FFocusedNode) {
        ScrollIntoView(FFocusedNode, FOptions->SelectionOptions().Contains(toCenterScrollIntoView),
                       !FOptions->AutoOptions().Contains(toDisableAutoscrollOnFocus));
        InvalidateNode(FFocusedNode);
    }
    // The change is reported even when no node is focused.
    DoFocusChange(FFocusedNode, FFocusedColumn);
}

void TBaseDataTree::SetFocusedNodeAndColumn(PDataNode Node, TColumnIndex Column)
{
    // The node's writer asks and reports with the new column; a move it makes ends any
    // edit, pending or running, and a refused one puts the column back.
    const TColumnIndex OldColumn = FFocusedColumn;
    FFocusedColumn = Column;
    SetFocusedNode(Node);
    // The comparison uses null for the root, since DoFocusNode maps the root to no focus.
    if (FFocusedNode == (Node == FRoot ? nullptr : Node))
        CancelEditNode();
    else
        FFocusedColumn = OldColumn;
}

bool TBaseDataTree::DoFocusChanging(PDataNode OldNode, PDataNode NewNode, TColumnIndex OldColumn,
                                    TColumnIndex NewColumn)
{
    bool Allowed = true;
    // Allowed starts true, so the change goes ahead unless a handler sets it false.
    Fire(OnFocusChanging, this, OldNode, NewNode, OldColumn, NewColumn, Allowed);
    return Allowed;
}

void TBaseDataTree::DoFocusChange(PDataNode Node, TColumnIndex Column)
{
    Fire(OnFocusChanged, this, Node, Column);
}

// --- change notification ---

void TBaseDataTree::StartChangeTimer(UINT_PTR ID)
{
    // FChangeDelay is the timer's interval in milliseconds; SetTimer with an ID already in use
    // replaces that timer, which restarts the delay.
    SetTimer(Handle(), ID, FChangeDelay, nullptr);
}

void TBaseDataTree::Change(PDataNode Node)
{
    // A report already pending has its timer stopped, so each new change restarts the delay.
    if (HasState(tsChangePending))
        StopTimer(dtv::ChangeTimer);
    else
        DoStateChange({tsChangePending});
    // Changes that pile up during a delay keep only the last node.
    FLastChangedNode = Node;
    // Inside an update lock the change is only marked pending, with no timer started.
    if (FUpdateCount > 0)
        return;
    // The delay needs the window's timer; a tree without a window reports at once.
    if (FChangeDelay == 0 || HasState(tsSynchMode) || !HandleAllocated())
        DoChange(Node);
    else
        StartChangeTimer(dtv::ChangeTimer);
}

void TBaseDataTree::StructureChange(PDataNode Node, TChangeReason Reason)
{
    if (HasState(tsStructureChangePending))
        StopTimer(dtv::StructureChangeTimer);
    else
        DoStateChange({tsStructureChangePending});
    FLastStructureChangeNode = Node;
    // Reasons pile up: from crIgnore the first reason is taken, and any later reason other than
    // crIgnore turns it into crAccumulated, even the same one again.
    if (FLastStructureChangeReason == crIgnore)
        FLastStructureChangeReason = Reason;
    else if (Reason != crIgnore)
        FLastStructureChangeReason = crAccumulated;
    if (FUpdateCount > 0)
        return;
    if (FChangeDelay == 0 || HasState(tsSynchMode) || !HandleAllocated())
        DoStructureChange(Node, Reason);
    else
        StartChangeTimer(dtv::StructureChangeTimer);
}

void TBaseDataTree::DoChange(PDataNode Node)
{
    // The timer is stopped first so it can't fire a second report for the same change.
    StopTimer(dtv::ChangeTimer);
    // The handler may free the tree: then nothing is left to reset.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Done runs both after a normal return and before rethrowing, so a throwing handler still
    // clears the pending state.
    auto Done = [this, &Alive] {
        if (!Alive())
            return;
        DoStateChange({}, {tsChangePending});
        FLastChangedNode = nullptr;
    };
    try {
        Fire(OnChange, this, Node);
    } catch (...) {
        Done();
        throw;
    }
    Done();
}

void TBaseDataTree::DoStructureChange(PDataNode Node, TChangeReason Reason)
{
    StopTimer(dtv::StructureChangeTimer);
    // The handler may free the tree: then nothing is left to reset.
    const TLifeFlag::TWatch Alive = LifeWatch();
    auto Done = [this, &Alive] {
        if (!Alive())
            return;
        DoStateChange({}, {tsStructureChangePending});
        FLastStructureChangeNode = nullptr;
        FLastStructureChangeReason = crIgnore;
    };
    try {
        Fire(OnStructureChange, this, Node, Reason);
    } catch (...) {
        Done();
        throw;
    }
    Done();
}
