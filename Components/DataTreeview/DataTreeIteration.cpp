// Walking the nodes in tree order, visibility and expansion, and the animation loop of
// expanding and collapsing.
#include <algorithm>
#include <cmath>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/Application.h"
#include "platform/core/Clock.h"

namespace {

constexpr const char* RootNodeText = "Node must not be the hidden root node.";

// Reads the flag as the node holds it, without initialising the node; the NoInit walks rely on
// that.
bool IsVisibleNode(PDataNode Node)
{
    return Node->States.Contains(nsVisible);
}

bool IsExpandedNode(PDataNode Node)
{
    return Node->States.Contains(nsExpanded);
}

}

// For a node that is not displayed: the outermost ancestor-or-self that is not displayed
// while its parent is (or is the root). When that node is visible its parent is collapsed.
PDataNode TBaseDataTree::OutermostHiddenNode(PDataNode Node) const
{
    // Example: A displayed and expanded, its child B visible but collapsed, B's child C. The climb
    // from C stops at once because B is fully visible, so C is returned and, being visible, points
    // to its collapsed parent B. A top-level node is returned as it is, since its parent is the
    // root.
    PDataNode Run = Node;
    while (Run->Parent && Run->Parent != FRoot && !FullyVisible(Run->Parent))
        Run = Run->Parent;
    return Run;
}

// --- first, last, next, previous ---

PDataNode TBaseDataTree::GetFirst()
{
    // The first top-level node goes through Initialized before it is handed out; GetFirstNoInit
    // gives the same node untouched.
    PDataNode Result = FRoot->FirstChild;
    return Initialized(Result);
}

PDataNode TBaseDataTree::GetFirstNoInit() const
{
    return FRoot->FirstChild;
}

// Shared by GetFirstChild and GetLastChild. Both nullptr and the root stand for the root. Any
// other node is initialised first and gives nullptr when it lacks nsHasChildren; when it has the
// flag but no children exist yet, they are created.
PDataNode TBaseDataTree::ParentWithChildren(PDataNode Node)
{
    if (!Node || Node == FRoot)
        return FRoot;
    Initialized(Node);
    if (!Node->States.Contains(nsHasChildren))
        return nullptr;
    if (Node->ChildCount == 0)
        InitChildren(Node);
    return Node;
}

PDataNode TBaseDataTree::GetFirstChild(PDataNode Node)
{
    PDataNode Parent = ParentWithChildren(Node);
    return Initialized(Parent ? Parent->FirstChild : nullptr);
}

PDataNode TBaseDataTree::GetLastChild(PDataNode Node)
{
    PDataNode Parent = ParentWithChildren(Node);
    return Initialized(Parent ? Parent->LastChild : nullptr);
}

PDataNode TBaseDataTree::GetLastChildNoInit(PDataNode Node) const
{
    // Unlike GetLastChild, nothing is initialised or created: LastChild is given only for a node
    // flagged nsHasChildren, so children not yet created give nullptr.
    if (!Node || Node == FRoot)
        return FRoot->LastChild;
    return Node->States.Contains(nsHasChildren) ? Node->LastChild : nullptr;
}

PDataNode TBaseDataTree::GetLast(PDataNode Node)
{
    // Descends along last children to the deepest last descendant, creating children at each level
    // whatever the expansion; nullptr when Node has no children. Example: Node, then its last
    // child X, then X's last child Y, a leaf: the loop sets X, then Y, and returns Y.
    PDataNode Result = nullptr;
    for (PDataNode Run = GetLastChild(Node); Run; Run = GetLastChild(Run))
        Result = Run;
    return Result;
}

PDataNode TBaseDataTree::GetLastNoInit(PDataNode Node) const
{
    // The same descent over children that already exist; it stops at the first node whose children
    // are not yet created.
    PDataNode Result = nullptr;
    for (PDataNode Run = GetLastChildNoInit(Node); Run; Run = GetLastChildNoInit(Run))
        Result = Run;
    return Result;
}

PDataNode TBaseDataTree::GetNext(PDataNode Node)
{
    // Gives the node after Node in tree order. The children of a node flagged nsHasChildren are
    // created first, so its first child can be the answer; otherwise the walk goes on past Node's
    // subtree. A nullptr Node passes the assertion and gives nullptr.
    Assert(Node != FRoot, RootNodeText, DataTreesPath, __LINE__);
    if (!Node)
        return nullptr;
    if (Node->States.Contains(nsHasChildren) && Node->ChildCount == 0)
        InitChildren(Node);
    PDataNode Result = GetNextNoInit(Node);
    return Initialized(Result);
}

PDataNode TBaseDataTree::GetNextNoInit(PDataNode Node) const
{
    Assert(Node != FRoot, RootNodeText, DataTreesPath, __LINE__);
    if (!Node)
        return nullptr;
    if (Node->FirstChild)
        return Node->FirstChild;
    return NextPastSubtree(Node, FRoot);
}

PDataNode TBaseDataTree::GetPrevious(PDataNode Node)
{
    // Gives the node before Node in tree order: the last descendant of the previous sibling
    // (children are created on the way), else that sibling, else the parent. The first top-level
    // node gives nullptr, since the root is never returned.
    Assert(Node != FRoot, RootNodeText, DataTreesPath, __LINE__);
    if (!Node)
        return nullptr;
    Assert(Node->States.Contains(nsInitialized), "Node must already be initialized.", DataTreesPath, __LINE__);
    PDataNode Result = nullptr;
    if (Node->PrevSibling) {
        Result = GetLast(Node->PrevSibling);
        if (!Result)
            Result = Node->PrevSibling;
    } else if (Node->Parent != FRoot) {
        Result = Node->Parent;
    }
    return Initialized(Result);
}

PDataNode TBaseDataTree::GetPreviousNoInit(PDataNode Node) const
{
    // The same order as GetPrevious over existing nodes only; here Node need not be initialised.
    Assert(Node != FRoot, RootNodeText, DataTreesPath, __LINE__);
    if (!Node)
        return nullptr;
    if (Node->PrevSibling) {
        PDataNode Result = GetLastNoInit(Node->PrevSibling);
        return Result ? Result : Node->PrevSibling;
    }
    return Node->Parent != FRoot ? Node->Parent : nullptr;
}

PDataNode TBaseDataTree::GetNextSibling(PDataNode Node)
{
    // Siblings are taken whatever their visibility; only the sibling found is initialised.
    Assert(Node != FRoot, RootNodeText, DataTreesPath, __LINE__);
    if (!Node)
        return nullptr;
    PDataNode Result = Node->NextSibling;
    return Initialized(Result);
}

PDataNode TBaseDataTree::GetPreviousSibling(PDataNode Node)
{
    Assert(Node != FRoot, RootNodeText, DataTreesPath, __LINE__);
    if (!Node)
        return nullptr;
    PDataNode Result = Node->PrevSibling;
    return Initialized(Result);
}

// --- visible nodes ---

PDataNode TBaseDataTree::GetFirstVisible()
{
    // Each top-level node is initialised before its flag is read, so a flag set during
    // initialisation counts. A top-level node is displayed exactly when it is visible, because
    // FullyVisible treats the root as fully visible.
    for (PDataNode Run = FRoot->FirstChild; Run; Run = Run->NextSibling) {
        Initialized(Run);
        if (IsVisibleNode(Run))
            return Run;
    }
    return nullptr;
}

PDataNode TBaseDataTree::GetFirstVisibleNoInit() const
{
    // Flags are read as they are, so a node not yet initialised is judged by its current flag.
    for (PDataNode Run = FRoot->FirstChild; Run; Run = Run->NextSibling)
        if (IsVisibleNode(Run))
            return Run;
    return nullptr;
}

PDataNode TBaseDataTree::GetFirstVisibleChild(PDataNode Node)
{
    // Only the children's flags are checked, not whether Node is expanded or displayed; nullptr or
    // the root gives the first visible top-level node.
    PDataNode Result = GetFirstChild(Node);
    if (Result && !IsVisibleNode(Result))
        Result = GetNextVisibleSibling(Result);
    return Result;
}

PDataNode TBaseDataTree::GetNextVisible(PDataNode Node)
{
    // Gives the row displayed after Node. In the example above, from C the walk moves to the
    // collapsed B and goes on after B's subtree. A hidden start node is left together with its own
    // subtree instead.
    Assert(Node != FRoot, RootNodeText, DataTreesPath, __LINE__);
    if (!Node)
        return nullptr;
    PDataNode Run = Node;
    if (!FullyVisible(Node)) {
        // The walk goes on after the part of the tree the node is hidden in.
        Run = OutermostHiddenNode(Node);
        if (IsVisibleNode(Run))
            Run = Run->Parent;
    } else if (IsExpandedNode(Run)) {
        if (Run->States.Contains(nsHasChildren) && Run->ChildCount == 0) {
            // The children are the caller's to make, whose handler may free the tree: the
            // walk ends there.
            const TLifeFlag::TWatch Alive = LifeWatch();
            InitChildren(Run);
            if (!Alive())
                return nullptr;
        }
        // Only existing children are entered; an expanded node still without children falls
        // through to the walk past its subtree.
        if (Run->FirstChild) {
            Run = Initialized(Run->FirstChild);
            if (!Run || IsVisibleNode(Run))
                return Run;
        }
    }
    // Each hop skips the whole subtree of Run, so a hidden node takes its descendants with it and
    // the rows under a collapsed node are never entered. The loop ends at the first visible node
    // or at the end of the tree.
    for (;;) {
        Run = NextPastSubtree(Run, FRoot);
        if (Run)
            Run = Initialized(Run);
        if (!Run || IsVisibleNode(Run))
            return Run;
    }
}

PDataNode TBaseDataTree::GetNextVisibleNoInit(PDataNode Node) const
{
    // Follows the same path as GetNextVisible, but children are never created or initialised: an
    // expanded node whose children do not exist yet counts as a leaf.
    Assert(Node != FRoot, RootNodeText, DataTreesPath, __LINE__);
    if (!Node)
        return nullptr;
    PDataNode Run = Node;
    if (!FullyVisible(Node)) {
        Run = OutermostHiddenNode(Node);
        if (IsVisibleNode(Run))
            Run = Run->Parent;
    } else if (IsExpandedNode(Run) && Run->FirstChild) {
        Run = Run->FirstChild;
        if (IsVisibleNode(Run))
            return Run;
    }
    for (;;) {
        Run = NextPastSubtree(Run, FRoot);
        if (!Run)
            return nullptr;
        if (IsVisibleNode(Run))
            return Run;
    }
}

PDataNode TBaseDataTree::GetNextVisibleSibling(PDataNode Node)
{
    // Node must be a real node. Each sibling passed over is initialised before its flag is read;
    // nullptr comes back when no later sibling is visible.
    Assert(Node && Node != FRoot, "Invalid parameter.", DataTreesPath, __LINE__);
    PDataNode Run = Node->NextSibling;
    for (; Run; Run = Run->NextSibling) {
        Initialized(Run);
        if (IsVisibleNode(Run))
            break;
    }
    return Run;
}

PDataNode TBaseDataTree::GetPreviousVisibleSibling(PDataNode Node)
{
    Assert(Node && Node != FRoot, "Invalid parameter.", DataTreesPath, __LINE__);
    PDataNode Run = Node->PrevSibling;
    for (; Run; Run = Run->PrevSibling) {
        Initialized(Run);
        if (IsVisibleNode(Run))
            break;
    }
    return Run;
}

PDataNode TBaseDataTree::GetPreviousVisibleSiblingNoInit(PDataNode Node) const
{
    // Works like GetPreviousVisibleSibling but leaves the siblings it passes uninitialised.
    Assert(Node && Node != FRoot, "Invalid parameter.", DataTreesPath, __LINE__);
    PDataNode Run = Node->PrevSibling;
    while (Run && !IsVisibleNode(Run))
        Run = Run->PrevSibling;
    return Run;
}

PDataNode TBaseDataTree::GetPreviousVisible(PDataNode Node)
{
    // Gives the row displayed above Node, which must already be initialised. For a displayed start
    // this is the bottom displayed row of the nearest visible previous sibling, else that sibling
    // itself, else the parent; above the first top-level row it is nullptr.
    Assert(Node != FRoot, RootNodeText, DataTreesPath, __LINE__);
    if (!Node)
        return nullptr;
    Assert(Node->States.Contains(nsInitialized), "Node must already be initialized.", DataTreesPath, __LINE__);
    PDataNode Start = Node;
    PDataNode Result = nullptr;
    if (!FullyVisible(Node)) {
        // Inside a collapsed parent the parent's row comes before; a hidden node is passed
        // over as if it were shown.
        Start = OutermostHiddenNode(Node);
        if (IsVisibleNode(Start))
            Result = Start->Parent;
    }
    if (!Result) {
        if (PDataNode Sibling = Start->PrevSibling ? GetPreviousVisibleSibling(Start) : nullptr) {
            Result = GetLastVisible(Sibling);
            if (!Result)
                Result = Sibling;
        } else if (Start->Parent != FRoot) {
            Result = Start->Parent;
        }
    }
    return Initialized(Result);
}

PDataNode TBaseDataTree::GetPreviousVisibleNoInit(PDataNode Node) const
{
    // Makes the same decisions as GetPreviousVisible over existing nodes, with nothing
    // initialised.
    Assert(Node != FRoot, RootNodeText, DataTreesPath, __LINE__);
    if (!Node)
        return nullptr;
    PDataNode Start = Node;
    if (!FullyVisible(Node)) {
        Start = OutermostHiddenNode(Node);
        if (IsVisibleNode(Start))
            return Start->Parent;
    }
    if (PDataNode Sibling = Start->PrevSibling ? GetPreviousVisibleSiblingNoInit(Start) : nullptr) {
        PDataNode Result = GetLastVisibleNoInit(Sibling);
        return Result ? Result : Sibling;
    }
    return Start->Parent != FRoot ? Start->Parent : nullptr;
}

PDataNode TBaseDataTree::GetLastVisibleChild(PDataNode Node)
{
    // nullptr or the root stands for the top level, whose last child always counts. Any other node
    // gives a child only when it is displayed and expanded. A hidden last child steps back to the
    // nearest visible sibling.
    PDataNode Result = nullptr;
    if (!Node || Node == FRoot)
        Result = GetLastChild(nullptr);
    else if (FullyVisible(Node) && IsExpandedNode(Node))
        Result = GetLastChild(Node);
    if (Result && !IsVisibleNode(Result))
        Result = GetPreviousVisibleSibling(Result);
    return Result;
}

PDataNode TBaseDataTree::GetLastVisibleChildNoInit(PDataNode Node) const
{
    PDataNode Result = nullptr;
    if (!Node || Node == FRoot)
        Result = GetLastChildNoInit(nullptr);
    else if (FullyVisible(Node) && IsExpandedNode(Node))
        Result = GetLastChildNoInit(Node);
    if (Result && !IsVisibleNode(Result))
        Result = GetPreviousVisibleSiblingNoInit(Result);
    return Result;
}

PDataNode TBaseDataTree::GetLastVisible(PDataNode Node)
{
    // Descends through displayed, expanded nodes to the bottom row of Node's subtree, and gives
    // nullptr when Node shows no children; with nullptr it gives the bottom row of the whole tree.
    PDataNode Result = nullptr;
    for (PDataNode Run = GetLastVisibleChild(Node); Run; Run = GetLastVisibleChild(Run))
        Result = Run;
    return Result;
}

PDataNode TBaseDataTree::GetLastVisibleNoInit(PDataNode Node) const
{
    PDataNode Result = nullptr;
    for (PDataNode Run = GetLastVisibleChildNoInit(Node); Run; Run = GetLastVisibleChildNoInit(Run))
        Result = Run;
    return Result;
}

// --- filtered walks ---

PDataNode TBaseDataTree::GetFirstInitialized() const
{
    // Walks existing nodes in tree order and passes over the uninitialised ones; nothing is
    // initialised here.
    PDataNode Run = GetFirstNoInit();
    if (Run && !Run->States.Contains(nsInitialized))
        Run = GetNextInitialized(Run);
    return Run;
}

PDataNode TBaseDataTree::GetNextInitialized(PDataNode Node) const
{
    PDataNode Run = GetNextNoInit(Node);
    while (Run && !Run->States.Contains(nsInitialized))
        Run = GetNextNoInit(Run);
    return Run;
}

PDataNode TBaseDataTree::GetFirstSelected()
{
    // A selection count of zero ends the search before any walking.
    if (FSelectionCount == 0)
        return nullptr;
    PDataNode Run = GetFirstNoInit();
    // The first node is returned when it is selected, initialised first if needed; otherwise
    // GetNextSelected takes over.
    if (Run && !Run->States.Contains(nsSelected))
        Run = GetNextSelected(Run);
    else if (Run && !Run->States.Contains(nsInitialized))
        InitNode(Run);
    return Run;
}

PDataNode TBaseDataTree::GetNextSelected(PDataNode Node)
{
    if (FSelectionCount == 0)
        return nullptr;
    // Every existing node after Node in tree order is tested, hidden or collapsed ones included;
    // only the match is initialised.
    PDataNode Run = GetNextNoInit(Node);
    while (Run && !Run->States.Contains(nsSelected))
        Run = GetNextNoInit(Run);
    return Initialized(Run);
}

PDataNode TBaseDataTree::GetFirstCutCopy()
{
    // Without a pending cut or copy no node counts as marked, so the walk is skipped.
    if (!HasState(tsCutPending) && !HasState(tsCopyPending))
        return nullptr;
    PDataNode Run = GetFirstNoInit();
    if (Run && !Run->States.Contains(nsCutOrCopy))
        Run = GetNextCutCopy(Run);
    else if (Run && !Run->States.Contains(nsInitialized))
        InitNode(Run);
    return Run;
}

PDataNode TBaseDataTree::GetNextCutCopy(PDataNode Node)
{
    if (!HasState(tsCutPending) && !HasState(tsCopyPending))
        return nullptr;
    PDataNode Run = GetNextNoInit(Node);
    while (Run && !Run->States.Contains(nsCutOrCopy))
        Run = GetNextNoInit(Run);
    return Initialized(Run);
}

PDataNode TBaseDataTree::GetVisibleParent(PDataNode Node) const
{
    Assert(Node != nullptr, "Node must not be nil.", DataTreesPath, __LINE__);
    // Climbs to the nearest ancestor that is both expanded and displayed, or the root when there
    // is none. Example: with A displayed and expanded, B collapsed under A and C under B, from C
    // the collapsed B fails the test and A is returned.
    PDataNode Run = Node->Parent;
    while (Run && Run != FRoot && !(IsExpandedNode(Run) && FullyVisible(Run)))
        Run = Run->Parent;
    return Run ? Run : FRoot;
}

int TBaseDataTree::CountLevelDifference(PDataNode Node1, PDataNode Node2) const
{
    Assert(Node1 && Node2, "Both nodes must be Assigned.", DataTreesPath, __LINE__);
    // Each level is cast to int before subtracting, so a shallower Node2 gives a negative count;
    // the result is positive when Node2 lies deeper than Node1.
    return static_cast<int>(GetNodeLevel(Node2)) - static_cast<int>(GetNodeLevel(Node1));
}

int TBaseDataTree::CompareNodePositions(PDataNode Node1, PDataNode Node2) const
{
    // The sign follows tree order: negative when Node1 comes first, zero for the same node,
    // positive when Node1 comes after.
    Assert(Node1 && Node2, "Nodes must never be nil.", DataTreesPath, __LINE__);
    if (Node1 == Node2)
        return 0;
    // An ancestor comes before every node of its subtree.
    if (HasAsParent(Node2, Node1))
        return -1;
    if (HasAsParent(Node1, Node2))
        return 1;
    uint32_t Level1 = GetNodeLevel(Node1);
    uint32_t Level2 = GetNodeLevel(Node2);
    // Both nodes are lifted to the same level, then together until they are siblings. The ancestor
    // tests above ensure the lifted nodes are never the same, so the loop ends with two distinct
    // siblings.
    for (; Level1 > Level2; --Level1)
        Node1 = Node1->Parent;
    for (; Level2 > Level1; --Level2)
        Node2 = Node2->Parent;
    while (Node1->Parent != Node2->Parent) {
        Node1 = Node1->Parent;
        Node2 = Node2->Parent;
    }
    // The result is the gap between the two sibling indexes, not only its sign: indexes 2 and 5
    // give -3. It is computed in 64 bits and clamped into int range.
    const int64_t Difference = int64_t(Node1->Index) - int64_t(Node2->Index);
    return static_cast<int>(std::clamp<int64_t>(Difference, INT32_MIN, INT32_MAX));
}

PDataNode TBaseDataTree::IterateSubtree(PDataNode Node, const TDTGetNodeProc& Callback, void* Data,
                                        TDataNodeStates Filter, bool DoInit, bool ChildNodesOnly)
{
    // Visits Node's subtree in tree order: the whole tree for nullptr, or only the descendants
    // with ChildNodesOnly. Callback is called for each node holding every state in Filter, and an
    // empty Filter lets every node through. The node on which Callback sets Abort is returned,
    // nullptr otherwise.
    Assert(Node != FRoot, RootNodeText, DataTreesPath, __LINE__);
    // tsIterating is cleared on the way out only when it was not set on entry, so a nested
    // iteration leaves the outer one's state in place.
    const bool WasIterating = HasState(tsIterating);
    DoStateChange({tsIterating});
    auto Leave = [&] {
        if (!WasIterating)
            DoStateChange({}, {tsIterating});
    };
    try {
        PDataNode Stop = nullptr;
        PDataNode Run = nullptr;
        if (Node) {
            // The stop node is found before anything is initialised or created; children created
            // inside the subtree during the walk still come before it. With a nullptr Node the
            // stop stays nullptr and the walk runs to the end of the tree.
            Stop = NextPastSubtree(Node, FRoot);
            if (DoInit && !Node->States.Contains(nsInitialized))
                InitNode(Node);
            Run = Node;
            if (ChildNodesOnly)
                Run = DoInit ? GetNext(Node) : GetNextNoInit(Node);
        } else {
            Run = DoInit ? GetFirst() : GetFirstNoInit();
        }
        PDataNode Result = nullptr;
        while (Run && Run != Stop) {
            if (Filter.Empty() || Run->States.ContainsAll(Filter)) {
                bool Abort = false;
                Callback(this, Run, Data, Abort);
                if (Abort) {
                    Result = Run;
                    break;
                }
            }
            // With DoInit the walk uses GetNext, which initialises nodes and creates children as
            // it goes; without it, only existing nodes are visited.
            Run = DoInit ? GetNext(Run) : GetNextNoInit(Run);
        }
        Leave();
        return Result;
    } catch (...) {
        Leave();
        throw;
    }
}

bool TBaseDataTree::IsFirstVisibleChild(PDataNode Parent, PDataNode Node) const
{
    // A nullptr Parent stands for the root. Flags are read as they are, and a nullptr Node gives
    // false.
    PDataNode Run = (Parent ? Parent : FRoot)->FirstChild;
    while (Run && !IsVisibleNode(Run))
        Run = Run->NextSibling;
    return Run && Run == Node;
}

bool TBaseDataTree::IsLastVisibleChild(PDataNode Parent, PDataNode Node) const
{
    PDataNode Run = (Parent ? Parent : FRoot)->LastChild;
    while (Run && !IsVisibleNode(Run))
        Run = Run->PrevSibling;
    return Run && Run == Node;
}

bool TBaseDataTree::HasVisibleNextSibling(PDataNode Node) const
{
    for (PDataNode Run = Node->NextSibling; Run; Run = Run->NextSibling)
        if (IsVisibleNode(Run))
            return true;
    return false;
}

// --- visibility ---

bool TBaseDataTree::IsVisible(PDataNode Node)
{
    // nullptr stands for the root; the node is initialised before its flag is read.
    if (!Node)
        Node = FRoot;
    Initialized(Node);
    return IsVisibleNode(Node);
}

void TBaseDataTree::SetVisible(PDataNode Node, bool Value)
{
    Assert(Node && Node != FRoot, "Invalid parameter.", DataTreesPath, __LINE__);
    if (Value == IsVisibleNode(Node))
        return;
    InterruptValidation();
    PDataNode Parent = Node->Parent;
    // The path and the height are taken before the flag changes. The parent's total height changes
    // only when the parent is expanded, and the visible count only when all ancestors are shown.
    // On such a path, showing a node for which CountVisibleChildren gives 3 adds 4.
    const bool HasPath = VisiblePath(Node);
    const int64_t Height = Node->TotalHeight;
    if (Value) {
        Node->States.Include(nsVisible);
        if (IsExpandedNode(Parent))
            AdjustTotalHeight(Parent, Height, true);
        if (HasPath)
            FVisibleCount.fetch_add(1 + CountVisibleChildren(Node));
        Parent->States.Exclude(nsAllChildrenHidden);
    } else {
        Node->States.Exclude(nsVisible);
        if (IsExpandedNode(Parent))
            AdjustTotalHeight(Parent, -Height, true);
        if (HasPath)
            FVisibleCount.fetch_sub(1 + CountVisibleChildren(Node));
        // During an update, the parent's nsAllChildrenHidden check is deferred through
        // tsUpdateHiddenChildrenNeeded; showing a node clears that flag at once instead.
        if (FUpdateCount > 0)
            SetStateQuietly(tsUpdateHiddenChildrenNeeded, true);
        else
            DetermineHiddenChildrenFlag(Parent);
    }
    InvalidateCache();
    // Scroll bars and painting change only for a node on a shown path and only outside an update.
    if (HasPath && FUpdateCount == 0) {
        ValidateCache();
        UpdateScrollBars(true);
        Invalidate();
    }
}

bool TBaseDataTree::FullyVisible(PDataNode Node) const
{
    // The root always counts; any other node needs its own visible flag and every ancestor visible
    // and expanded.
    Assert(Node != nullptr, "Invalid parameter.", DataTreesPath, __LINE__);
    if (Node == FRoot)
        return true;
    return IsVisibleNode(Node) && VisiblePath(Node);
}

void TBaseDataTree::SetFullyVisible(PDataNode Node, bool Value)
{
    Assert(Node && Node != FRoot, "Invalid parameter", DataTreesPath, __LINE__);
    // Showing also works upwards, nearest ancestor first: each collapsed ancestor is expanded
    // through ToggleNode, whose handlers may refuse, and each hidden one is shown. Hiding touches
    // only the node itself.
    SetVisible(Node, Value);
    if (!Value)
        return;
    for (PDataNode Run = Node->Parent; Run && Run != FRoot; Run = Run->Parent) {
        if (!IsExpandedNode(Run))
            ToggleNode(Run);
        if (!IsVisibleNode(Run))
            SetVisible(Run, true);
    }
}

bool TBaseDataTree::VisiblePath(PDataNode Node) const
{
    // Only the ancestors are checked, not the node itself; a parent chain that reaches nullptr
    // before the root gives false.
    Assert(Node && Node != FRoot, "Invalid parameters.", DataTreesPath, __LINE__);
    for (PDataNode Run = Node->Parent; Run != FRoot; Run = Run->Parent)
        if (!Run || !IsVisibleNode(Run) || !IsExpandedNode(Run))
            return false;
    return true;
}

// --- expansion ---

bool TBaseDataTree::Expanded(PDataNode Node) const
{
    // nullptr counts as collapsed.
    return Node && IsExpandedNode(Node);
}

void TBaseDataTree::SetExpanded(PDataNode Node, bool Value)
{
    // nullptr, the root and an unchanged state are all ignored.
    if (!Node || Node == FRoot || Value == IsExpandedNode(Node))
        return;
    ToggleNode(Node);
}

void TBaseDataTree::ToggleNode(PDataNode Node)
{
    Assert(Node != nullptr, "Node must not be nil.", DataTreesPath, __LINE__);
    // A node that is being deleted is left as it is.
    if (Node->States.Contains(nsDeleting))
        return;
    // Finding the rows and (un)folding the node ask the caller's handlers, which may free the
    // tree: nothing more is done then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // The top row before the toggle decides later whether only the rows from the node down or the
    // whole window is repainted.
    PDataNode OldTop = FUpdateCount == 0 ? GetTopNode() : nullptr;
    if (!Alive())
        return;
    // The slide runs only outside an update, with a window handle and with toAnimatedToggle set.
    const bool Animated = FUpdateCount == 0 && HandleAllocated() &&
                          FOptions->AnimationOptions().Contains(toAnimatedToggle);
    const bool Toggled = IsExpandedNode(Node) ? CollapseNode(Node, Animated) : ExpandNode(Node, Animated);
    if (!Toggled || !Alive())
        return;
    InvalidateCache();
    if (FUpdateCount > 0)
        return;
    ValidateCache();
    // A node left without children changes only its own row, so only that row is repainted.
    if (!Node->FirstChild) {
        InvalidateNode(Node);
        return;
    }
    UpdateScrollBars(true);
    if (!Alive())
        return;
    if (IsExpandedNode(Node) && FOptions->AutoOptions().Contains(toAutoScrollOnExpand)) {
        // A subtree taller than the client area is scrolled so the node's row sits at the top:
        // ScrollIntoView first, then the offset shifts by the row's top, so a row at 40 moves it
        // by -40. A shorter subtree only needs its last child in view, centred under
        // toCenterScrollIntoView.
        if (int64_t(Node->TotalHeight) > ClientHeight()) {
            ScrollIntoView(Node, false, false);
            if (!Alive())
                return;
            const TRect Row = GetDisplayRect(Node, NoColumn, false);
            if (!Alive())
                return;
            SetOffsetY(FOffsetY - Row.Top);
        } else if (Node->LastChild) {
            ScrollIntoView(Node->LastChild, FOptions->SelectionOptions().Contains(toCenterScrollIntoView), false);
        }
        if (!Alive())
            return;
    }
    PDataNode NewTop = GetTopNode();
    if (!Alive())
        return;
    if (NewTop == OldTop)
        InvalidateToBottom(Node);
    else
        Invalidate();
}

bool TBaseDataTree::CollapseNode(PDataNode Node, bool Animated)
{
    // The caller's handlers asked before and after may free the tree: nothing more is done
    // then (the caller asks its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Returns false when OnCollapsing refuses or the tree is freed before the change. Otherwise
    // the node is collapsed and true is returned, even if a later handler frees the tree.
    if (!DoCollapsing(Node) || !Alive())
        return false;
    // Rows of a node that is not shown are on no screen: nothing slides.
    if (Animated && !HasState(tsCollapsing) && FullyVisible(Node)) {
        // Finding the row and painting before the slide ask the caller's handlers too.
        const TRect Row = GetDisplayRect(Node, NoColumn, false);
        if (!Alive())
            return false;
        // The slide covers at most the space below the row and at most the children's height. For
        // a client height of 300, a row bottom of 100 and 500 pixels of children, min(201, 500)
        // gives 201.
        const int Steps =
            std::min<int64_t>(ClientHeight() - Row.Bottom + 1, int64_t(Node->TotalHeight) - Node->NodeHeight);
        if (Application)
            Application->CancelHint();
        // Pending painting is done first so the slide scrolls current pixels.
        Update();
        if (!Alive())
            return false;
        if (Steps > 0)
            AnimateToggle(TRect{0, Row.Bottom, ClientWidth(), ClientHeight()}, Steps, false);
    }
    InterruptValidation();
    // Hidden rows are counted before the expanded flag is cleared, and only for a displayed node.
    const uint32_t Hidden = FullyVisible(Node) ? CountVisibleChildren(Node) : 0;
    AdjustTotalHeight(Node, Node->NodeHeight, false);
    FVisibleCount.fetch_sub(Hidden);
    Node->States.Exclude(nsExpanded);
    DoCollapsed(Node);
    if (!Alive())
        return true;
    // Under toAutoFreeOnCollapse the children are deleted after OnCollapsed.
    if (FOptions->AutoOptions().Contains(toAutoFreeOnCollapse) && Node->FirstChild)
        DeleteChildren(Node, false);
    return true;
}

bool TBaseDataTree::ExpandNode(PDataNode Node, bool Animated)
{
    // The caller's handlers asked here (the expansion's, the node's initialisation) may free
    // the tree: nothing more is done then (the caller asks its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Returns false when OnExpanding refuses or the tree is freed. No children are created here: a
    // node still childless after the handler and its initialisation returns true but stays
    // collapsed, and ToggleNode then repaints only its row.
    if (!DoExpanding(Node) || !Alive())
        return false;
    Initialized(Node);
    if (!Alive())
        return false;
    // The handler, or the node's own initialisation, may have expanded it already (adding
    // its first child initialises it); it is counted once.
    if (IsExpandedNode(Node))
        return true;
    if (Node->FirstChild) {
        // Added is the height the shown children bring in; each child's TotalHeight includes its
        // own expanded subtree.
        int64_t Added = 0;
        for (PDataNode Child = Node->FirstChild; Child; Child = Child->NextSibling)
            if (IsVisibleNode(Child))
                Added += Child->TotalHeight;
        // A slide needs a displayed node with a row below it to push down, and is skipped while
        // tsExpanding is set (FullExpand sets it) and while painting. The row's top must also be
        // inside the client area, and its bottom above the client's bottom edge.
        if (Animated && !HasState(tsExpanding) && !HasState(tsPainting) && FullyVisible(Node) &&
            GetNextVisibleNoInit(Node)) {
            // Finding the row and painting before the slide ask the caller's handlers too.
            const TRect Row = GetDisplayRect(Node, NoColumn, false);
            if (!Alive())
                return false;
            if (Row.Top >= 0 && Row.Top < ClientHeight()) {
                if (Application)
                    Application->CancelHint();
                Update();
                if (!Alive())
                    return false;
                if (Row.Bottom < ClientHeight())
                    AnimateToggle(TRect{0, Row.Bottom, ClientWidth(), ClientHeight()},
                                  static_cast<int>(std::min<int64_t>(ClientHeight() - Row.Bottom + 1, Added)), true);
            }
        }
        InterruptValidation();
        // The flag is set before the height and count change, and OnExpanded fires last.
        Node->States.Include(nsExpanded);
        AdjustTotalHeight(Node, Added, true);
        if (FullyVisible(Node))
            FVisibleCount.fetch_add(CountVisibleChildren(Node));
        DoExpanded(Node);
    }
    return true;
}

void TBaseDataTree::AnimateToggle(const TRect& Band, int Steps, bool Expanding)
{
    TToggleAnimationData Data;
    Data.Expanding = Expanding;
    Data.R = Band;
    // The window's DC and a brush of the tree's colour last for the whole slide and are released
    // on every exit, an exception included.
    Data.DC = GetDC(Handle());
    Data.Brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color())));
    auto Release = [&] {
        DeleteObject(Data.Brush);
        ReleaseDC(Handle(), Data.DC);
    };
    try {
        Animate(
            Steps, static_cast<int>(FAnimationDuration),
            [this](int Step, int StepSize, void* StepData) { return ToggleCallback(Step, StepSize, StepData); }, &Data);
    } catch (...) {
        Release();
        throw;
    }
    Release();
}

bool TBaseDataTree::ToggleCallback(int Step, int StepSize, void* Data)
{
    // StepSize 0 marks Animate's closing call, which does nothing here. Every call returns true,
    // so the slide runs until its time or its steps are used up.
    if (StepSize <= 0)
        return true;
    const auto& Toggle = *static_cast<const TToggleAnimationData*>(Data);
    const TRect& R = Toggle.R;
    const RECT Band{R.Left, R.Top, R.Right, R.Bottom};
    // Expanding pushes the band's content down by StepSize and collapsing pulls it up; the first
    // step clears StepSize + 1 rows at the band's top or bottom edge.
    ScrollDC(Toggle.DC, 0, Toggle.Expanding ? StepSize : -StepSize, &Band, &Band, nullptr, nullptr);
    // The scroll leaves the rows it uncovers as they were, so the strip cleared at the
    // first step stays cleared through the later ones.
    if (Step == 0)
        ClearToggleStrip(Toggle, Toggle.Expanding ? TRect{R.Left, R.Top, R.Right, R.Top + StepSize + 1}
                                                  : TRect{R.Left, R.Bottom - StepSize - 1, R.Right, R.Bottom});
    return true;
}

void TBaseDataTree::ClearToggleStrip(const TToggleAnimationData& Toggle, const TRect& Strip)
{
    RECT Area{Strip.Left, Strip.Top, Strip.Right, Strip.Bottom};
    // Without columns, the whole strip takes the tree's brush.
    if (!FHeader->UseColumns()) {
        FillRect(Toggle.DC, &Area, Toggle.Brush);
        return;
    }
    // Column by column, so that the strip shows the columns' colours until the repaint.
    TDataTreeColumns* Columns = FHeader->Columns();
    // Columns are filled from the one at the strip's left edge onwards, and the loop stops at the
    // first column that starts beyond the client width. An index that is not a valid column, or a
    // column with coParentColor, takes the tree's brush; any other column gets its own brush,
    // created and deleted around its fill.
    for (TColumnIndex Column = Columns->ColumnFromPosition(TPoint{Strip.Left, Strip.Top}, true); Column >= NoColumn;
         Column = Columns->GetNextVisibleColumn(Column)) {
        int Left = 0;
        int Right = 0;
        Columns->GetColumnBounds(nullptr, Column, Left, Right);
        if (Left >= ClientWidth())
            break;
        Area.left = Left;
        Area.right = Right;
        TDataTreeColumn* Item = Columns->IsValidColumn(Column) ? Columns->Items(Column) : nullptr;
        if (!Item || Item->Options().Contains(coParentColor)) {
            FillRect(Toggle.DC, &Area, Toggle.Brush);
            continue;
        }
        HBRUSH Own = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Item->Color())));
        FillRect(Toggle.DC, &Area, Own);
        DeleteObject(Own);
    }
}

void TBaseDataTree::FullExpand(PDataNode Node)
{
    if (!FRoot->FirstChild)
        return;
    // Works on Node's subtree, or on the whole tree for nullptr or the root. Each collapsed node
    // reached is toggled, and GetNext creates children as the walk reaches them, so the walk also
    // visits nodes that did not exist when it started.
    PDataNode Stop = nullptr;
    if (Node && Node != FRoot) {
        Stop = NextPastSubtree(Node, FRoot);
    } else {
        Node = nullptr;
    }
    // tsExpanding keeps ExpandNode from sliding, and BeginUpdate holds back scrolling and painting
    // until the end; both are undone on an exception as well.
    DoStateChange({tsExpanding});
    BeginUpdate();
    try {
        PDataNode Run = Node ? Node : GetFirst();
        if (Run && !Run->States.Contains(nsInitialized))
            InitNode(Run);
        while (Run && Run != Stop) {
            if (!IsExpandedNode(Run))
                ToggleNode(Run);
            Run = GetNext(Run);
        }
    } catch (...) {
        EndUpdate();
        DoStateChange({}, {tsExpanding});
        throw;
    }
    EndUpdate();
    DoStateChange({}, {tsExpanding});
}

void TBaseDataTree::FullCollapse(PDataNode Node)
{
    if (!FRoot->FirstChild)
        return;
    if (Node == FRoot)
        Node = nullptr;
    DoStateChange({tsCollapsing});
    BeginUpdate();
    try {
        // Walks backwards from the bottom displayed row of the subtree over existing nodes, so
        // descendants are collapsed before their ancestors. Node itself comes last; for nullptr or
        // the root the walk runs up to the first top-level node.
        for (PDataNode Run = GetLastVisibleNoInit(Node); Run && Run != Node; Run = GetPreviousNoInit(Run))
            if (IsExpandedNode(Run) && Run->States.Contains(nsHasChildren))
                ToggleNode(Run);
        if (Node && IsExpandedNode(Node) && Node->States.Contains(nsHasChildren))
            ToggleNode(Node);
    } catch (...) {
        EndUpdate();
        DoStateChange({}, {tsCollapsing});
        throw;
    }
    EndUpdate();
    DoStateChange({}, {tsCollapsing});
}

void TBaseDataTree::Animate(int Steps, int Duration, const TDTAnimationCallback& Callback, void* Data)
{
    // Spreads Steps over Duration milliseconds of Callback calls. It does nothing while another
    // animation runs or when Duration is 0 or less, and it stops early when Callback returns false
    // or the application is terminating.
    if (HasState(tsInAnimation) || Duration <= 0)
        return;
    DoStateChange({tsInAnimation});
    auto Terminating = [] { return Application && Application->Terminated(); };
    try {
        // StepSize starts as steps per millisecond, rounded, with a minimum of 1: 201 steps over
        // 200 ms give 1, so 201 calls are planned.
        int StepSize = std::max(1, static_cast<int>(std::nearbyint(double(Steps) / Duration)));
        int RemainingSteps = Steps / StepSize;
        int64_t RemainingTime = Duration;
        int Step = 0;
        while (RemainingSteps > 0 && RemainingTime > 0 && !Terminating()) {
            const uint64_t Start = Clock().MonotonicMs();
            if (!Callback(Step, StepSize, Data))
                break;
            // Sleeps out the rest of this step's share of the time instead of spinning.
            const uint64_t Due = Start + RemainingTime / RemainingSteps;
            const uint64_t Now = Clock().MonotonicMs();
            if (Now < Due)
                Sleep(static_cast<DWORD>(Due - Now));
            const int64_t Elapsed = static_cast<int64_t>(Clock().MonotonicMs() - Start);
            // A step that overran the time still left ends the loop.
            if (Elapsed >= RemainingTime) {
                RemainingTime = 0;
                RemainingSteps = 0;
            } else {
                RemainingTime -= Elapsed;
                --RemainingSteps;
            }
            // When the time left per step rounds down to 0 ms, StepSize grows until each remaining
            // call gets at least 1 ms: 199 ms for 200 steps gives StepSize 2 and 99 steps.
            while (RemainingSteps > 0 && RemainingTime / RemainingSteps == 0) {
                ++StepSize;
                RemainingSteps = static_cast<int>(RemainingTime / StepSize);
            }
            // Step stays above 0 after the first call, which ToggleCallback relies on to clear its
            // strip only once.
            Step = Steps - RemainingSteps;
        }
        // The closing call, with step and step size 0, is skipped when the application is
        // terminating.
        if (!Terminating())
            Callback(0, 0, Data);
    } catch (...) {
        DoStateChange({}, {tsCancelHintAnimation, tsInAnimation});
        throw;
    }
    DoStateChange({}, {tsCancelHintAnimation, tsInAnimation});
}

// --- dispatchers ---

bool TBaseDataTree::DoExpanding(PDataNode Node)
{
    // Allowed starts true; a handler refuses by setting it to false.
    bool Allowed = true;
    Fire(OnExpanding, this, Node, Allowed);
    return Allowed;
}

void TBaseDataTree::DoExpanded(PDataNode Node)
{
    Fire(OnExpanded, this, Node);
}

bool TBaseDataTree::DoCollapsing(PDataNode Node)
{
    bool Allowed = true;
    Fire(OnCollapsing, this, Node, Allowed);
    return Allowed;
}

void TBaseDataTree::DoCollapsed(PDataNode Node)
{
    Fire(OnCollapsed, this, Node);
}
