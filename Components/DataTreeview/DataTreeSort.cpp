// Sorting siblings, and the position cache that maps vertical positions to nodes in
// large trees.
#include <algorithm>
#include <vector>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeWorker.h"

namespace {

// Stable top-down merge sort: the first N div 2 nodes and the rest are sorted and merged;
// the second half's node is taken only when it must come first, so equal nodes keep
// their order.
template <class TTakeSecond>
void MergeSort(std::vector<PDataNode>& Nodes, std::vector<PDataNode>& Buffer, size_t Low, size_t Count,
               const TTakeSecond& TakeSecond)
{
    if (Count < 2)
        return;
    const size_t FirstCount = Count / 2;
    MergeSort(Nodes, Buffer, Low, FirstCount, TakeSecond);
    MergeSort(Nodes, Buffer, Low + FirstCount, Count - FirstCount, TakeSecond);
    size_t First = Low;
    size_t Second = Low + FirstCount;
    const size_t FirstEnd = Second;
    const size_t SecondEnd = Low + Count;
    size_t Out = Low;
    while (First < FirstEnd && Second < SecondEnd)
        Buffer[Out++] = TakeSecond(Nodes[First], Nodes[Second]) ? Nodes[Second++] : Nodes[First++];
    while (First < FirstEnd)
        Buffer[Out++] = Nodes[First++];
    while (Second < SecondEnd)
        Buffer[Out++] = Nodes[Second++];
    std::copy(Buffer.begin() + Low, Buffer.begin() + SecondEnd, Nodes.begin() + Low);
}

}

// --- sorting ---

void TBaseDataTree::Sort(PDataNode Node, TColumnIndex Column, TSortDirection Direction, bool DoInit)
{
    InterruptValidation();
    if (HasState(tsEditPending))
        LeaveEditPending();
    if (HasState(tsEditing) && !DoEndEdit())
        return;
    if (!Node)
        Node = FRoot;
    if (!Node->States.Contains(nsHasChildren))
        return;
    if (DoInit) {
        if (Node->ChildCount == 0)
            InitChildren(Node);
        ValidateChildren(Node, false);
    }
    if (Node->ChildCount > 1) {
        // The comparisons are the caller's, whose handler may free the tree.
        const TLifeFlag::TWatch Alive = LifeWatch();
        SortChildren(Node, Column, Direction);
        if (!Alive())
            return;
        InvalidateCache();
    }
    if (FUpdateCount == 0) {
        ValidateCache();
        Invalidate();
    }
}

void TBaseDataTree::SortChildren(PDataNode Node, TColumnIndex Column, TSortDirection Direction)
{
    // The nodes are ordered in an array and relinked only when every comparison is done,
    // so a comparison that raises leaves the sibling chain as it was.
    std::vector<PDataNode> Nodes;
    Nodes.reserve(Node->ChildCount);
    for (PDataNode Child = Node->FirstChild; Child; Child = Child->NextSibling)
        Nodes.push_back(Child);
    std::vector<PDataNode> Buffer(Nodes.size());
    // A comparison's handler may free the tree: no more are asked then, and nothing is
    // relinked.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (Direction == sdAscending)
        MergeSort(Nodes, Buffer, 0, Nodes.size(),
                  [&](PDataNode A, PDataNode B) { return Alive() && DoCompare(A, B, Column) > 0; });
    else
        MergeSort(Nodes, Buffer, 0, Nodes.size(),
                  [&](PDataNode A, PDataNode B) { return Alive() && DoCompare(A, B, Column) < 0; });
    if (!Alive())
        return;
    // The comparison handlers may have touched the tree: stop a cache build again.
    InterruptValidation();
    for (size_t I = 0; I < Nodes.size(); ++I) {
        Nodes[I]->PrevSibling = I > 0 ? Nodes[I - 1] : nullptr;
        Nodes[I]->NextSibling = I + 1 < Nodes.size() ? Nodes[I + 1] : nullptr;
        Nodes[I]->Index = static_cast<uint32_t>(I);
    }
    Node->FirstChild = Nodes.front();
    Node->LastChild = Nodes.back();
}

void TBaseDataTree::SortTree(TColumnIndex Column, TSortDirection Direction, bool DoInit)
{
    // The comparisons and the nodes' initialisation are the caller's, whose handler may free
    // the tree: the lock is left alone then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    ++FUpdateCount;
    try {
        if (Column >= NoColumn)
            SortSubtree(FRoot, Column, Direction, DoInit);
        if (!Alive())
            return;
        InvalidateCache();
    } catch (...) {
        if (Alive())
            --FUpdateCount;
        throw;
    }
    --FUpdateCount;
    if (FUpdateCount == 0) {
        ValidateCache();
        Invalidate();
    }
}

void TBaseDataTree::SortSubtree(PDataNode Node, TColumnIndex Column, TSortDirection Direction, bool DoInit)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    Sort(Node, Column, Direction, DoInit);
    if (!Alive())
        return;
    for (PDataNode Child = Node->FirstChild; Child; Child = Child->NextSibling) {
        if (DoInit && !Child->States.Contains(nsInitialized))
            InitNode(Child);
        if (!Alive())
            return;
        if (Child->States.Contains(nsInitialized))
            SortSubtree(Child, Column, Direction, DoInit);
    }
}

int TBaseDataTree::DoCompare(PDataNode Node1, PDataNode Node2, TColumnIndex Column)
{
    int Result = 0;
    Fire(OnCompareNodes, this, Node1, Node2, Column, Result);
    return Result;
}

// --- position cache ---

void TBaseDataTree::InvalidateCache()
{
    FCacheGeneration.fetch_add(1);
    DoStateChange({tsValidationNeeded}, {tsUseCache});
}

void TBaseDataTree::ValidateCache()
{
    // Without a pending invalidation the cache in use still describes the nodes.
    if (!HasState(tsValidationNeeded))
        return;
    InterruptValidation();
    FStartIndex = 0;
    if (FUpdateCount > 0)
        return;
    if (TWorkerThread* Worker = WorkerThread()) {
        Worker->AddTree(this);
        Worker->Signal();
    }
}

void TBaseDataTree::InterruptValidation()
{
    FCacheGeneration.fetch_add(1);
    DoStateChange({tsStopValidation}, {tsUseCache});
    TWorkerThread* Worker = WorkerThread();
    if (!Worker)
        return;
    // A build taken back before it began has reported validating but will not finish.
    const bool WasValidating = Worker->ReleaseTree(this) || HasState(tsValidating);
    if (WasValidating)
        DoStateChange({tsValidationNeeded}, {tsUseCache, tsValidating});
}

uint32_t TBaseDataTree::GetCacheSize() const
{
    const uint32_t Visible = VisibleCount();
    if (Visible < 2)
        return 0;
    return (Visible + dtv::CacheThreshold - 1) / dtv::CacheThreshold;
}

bool TBaseDataTree::DoValidateCache()
{
    if (HasState(tsStopValidation))
        return false;
    if (FStartIndex == 0)
        FPositionCache.clear();
    if (VisibleCount() <= dtv::CacheThreshold)
        return false;
    const uint32_t Size = GetCacheSize();
    FPositionCache.resize(Size);
    FStartIndex = std::min(FStartIndex, Size);
    uint32_t Index = 0;
    uint32_t Top = 0;
    PDataNode Run = nullptr;
    if (FStartIndex > 0 && FPositionCache[FStartIndex - 1].Node) {
        Index = FStartIndex - 1;
        Run = FPositionCache[Index].Node;
        Top = FPositionCache[Index].AbsoluteTop;
    } else {
        Run = GetFirstVisibleNoInit();
    }
    bool Passed = false;
    bool Stopped = false;
    // Heights are taken as they are: measuring would run the application's event here.
    for (uint32_t Counter = 0; Run; ++Counter) {
        if (HasState(tsStopValidation)) {
            Stopped = true;
            break;
        }
        if (Counter % dtv::CacheThreshold == 0) {
            FPositionCache[Index++] = {Run, Top};
            if (Index == Size)
                break;
        }
        Top += Run->NodeHeight;
        Passed = true;
        PDataNode Next = GetNextVisibleNoInit(Run);
        if (!Next)
            break;
        Run = Next;
    }
    if (!Stopped && Run && Index < Size) {
        FPositionCache.resize(Index + 1);
        FPositionCache[Index] = {Run, Top};
    }
    return Passed && !Stopped;
}

PDataNode TBaseDataTree::FindInPositionCache(int Position, int& CurrentTop) const
{
    auto Entry = std::upper_bound(FPositionCache.begin(), FPositionCache.end(), Position,
                                  [](int P, const TCacheEntry& E) { return int64_t(P) < int64_t(E.AbsoluteTop); });
    if (Entry != FPositionCache.begin())
        --Entry;
    CurrentTop = static_cast<int>(Entry->AbsoluteTop);
    return Entry->Node;
}

PDataNode TBaseDataTree::FindInPositionCache(PDataNode Node, int& CurrentTop) const
{
    auto Entry = std::upper_bound(FPositionCache.begin(), FPositionCache.end(), Node,
                                  [this](PDataNode N, const TCacheEntry& E) {
                                      return CompareNodePositions(E.Node, N) > 0;
                                  });
    if (Entry != FPositionCache.begin())
        --Entry;
    CurrentTop = static_cast<int>(Entry->AbsoluteTop);
    return Entry->Node;
}

PDataNode TBaseDataTree::GetNodeAt(int X, int Y)
{
    int NodeTop = 0;
    return GetNodeAt(X, Y, true, NodeTop);
}

PDataNode TBaseDataTree::GetNodeAt(int, int Y, bool Relative, int& NodeTop)
{
    if (Y < 0)
        Y = 0;
    const int64_t Position = Relative ? int64_t(Y) - FOffsetY : Y;
    int64_t CurrentTop = 0;
    PDataNode Run = nullptr;
    if (HasState(tsUseCache) && !FPositionCache.empty()) {
        int Top = 0;
        Run = FindInPositionCache(static_cast<int>(std::min<int64_t>(Position, INT32_MAX)), Top);
        CurrentTop = Top;
    } else {
        Run = GetFirstVisibleNoInit();
    }
    // A row's height may be the caller's answer, whose handler may free the tree: no node
    // is found then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    while (Run) {
        const bool Visible = Run->States.Contains(nsVisible);
        if (Visible && CurrentTop + Run->TotalHeight > Position) {
            const int64_t Height = NodeHeight(Run);
            if (!Alive())
                return nullptr;
            if (Position < CurrentTop + Height || !Run->FirstChild || !Run->States.Contains(nsExpanded)) {
                NodeTop = static_cast<int>(Relative ? CurrentTop + FOffsetY : CurrentTop);
                return Run;
            }
            CurrentTop += Height;
            Run = Run->FirstChild;
            continue;
        }
        if (Visible)
            CurrentTop += Run->TotalHeight;
        Run = NextPastSubtree(Run, FRoot);
    }
    return nullptr;
}

PDataNode TBaseDataTree::GetTopNode()
{
    int NodeTop = 0;
    return GetNodeAt(0, 0, true, NodeTop);
}
