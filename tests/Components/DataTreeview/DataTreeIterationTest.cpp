/*
 * Exercises a data tree's walks, position comparison, subtree iteration, expand and collapse
 * events, the toggle animation, scrolling on expand and the Animate loop. TWalkTree builds one
 * fixed eleven-node tree for most tests. Each walk case pairs a start function with a step
 * function and the ids it must yield, and Walk from the fixture header drives them. Timing tests
 * install their own clock with SetClock in SetUp and set it back to nullptr in TearDown, so
 * animation steps depend only on what the clock reports.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "tests/Components/DataTreeview/DataTreeFixture.h"

namespace {

// 1 (expanded): 11, 12 (expanded): 121; 13
// 2
// 3 (collapsed): 31, 32
// 4 (hidden): 41
struct TWalkTree {
    // Tree is initialised before the constructor body runs, so it exists when the nodes below are
    // added to it.
    TTreePtr Tree = MakeTree();
    PDataNode N1, N11, N12, N121, N13, N2, N3, N31, N32, N4, N41;

    // Nodes are added parent before child, then the states are set. N4 is expanded before it is
    // hidden, so its child 41 lies under an open but invisible node.
    TWalkTree()
    {
        N1 = Tree->AddChild(nullptr, IdData(1));
        N11 = Tree->AddChild(N1, IdData(11));
        N12 = Tree->AddChild(N1, IdData(12));
        N121 = Tree->AddChild(N12, IdData(121));
        N13 = Tree->AddChild(N1, IdData(13));
        N2 = Tree->AddChild(nullptr, IdData(2));
        N3 = Tree->AddChild(nullptr, IdData(3));
        N31 = Tree->AddChild(N3, IdData(31));
        N32 = Tree->AddChild(N3, IdData(32));
        N4 = Tree->AddChild(nullptr, IdData(4));
        N41 = Tree->AddChild(N4, IdData(41));
        Tree->SetExpanded(N1, true);
        Tree->SetExpanded(N12, true);
        Tree->SetExpanded(N4, true);
        // Hiding N4 also keeps 41 out of every visible walk, although N4 is expanded: VisibleOrder
        // stops at 3.
        Tree->SetVisible(N4, false);
    }
};

// First picks the start node from the fixture, Step picks the node after a given one, and Ids
// lists the ids the walk must meet, start included.
struct TOrderCase {
    const char* Name;
    std::function<PDataNode(TWalkTree&)> First;
    std::function<PDataNode(TWalkTree&, PDataNode)> Step;
    std::vector<int> Ids;
};

class WalkOrderTest : public testing::TestWithParam<TOrderCase> {};

TEST_P(WalkOrderTest, VisitsTheNodesInOrder)
{
    TWalkTree W;
    // The step lambda binds this test's fixture W into the case's Step, so Walk only needs a
    // one-argument callback.
    EXPECT_EQ(Walk(W.Tree.get(), GetParam().First(W), [&](PDataNode N) { return GetParam().Step(W, N); }),
              GetParam().Ids);
}

// TreeOrder is the depth-first order of the drawing above, and ReverseOrder is the same list
// backwards. The visible lists drop 31 and 32, which sit under the collapsed 3, and 4 and 41,
// because 4 is hidden.
const std::vector<int> TreeOrder{1, 11, 12, 121, 13, 2, 3, 31, 32, 4, 41};
const std::vector<int> ReverseOrder{41, 4, 32, 31, 3, 2, 13, 121, 12, 11, 1};
const std::vector<int> VisibleOrder{1, 11, 12, 121, 13, 2, 3};
const std::vector<int> ReverseVisibleOrder{3, 2, 13, 121, 12, 11, 1};

// The NoInit walks expect the same orders as the initialising ones. The last five cases start off
// the visible path. From 31 inside the collapsed 3 the next-visible walk ends at once, and so does
// the walk from the hidden 4. Walking back from 31 or from the hidden 41 reaches 3 first. From
// 121, the last child of expanded 12, the walk climbs out to 13.
INSTANTIATE_TEST_SUITE_P(
    Walks, WalkOrderTest,
    testing::Values(
        TOrderCase{"Next", [](TWalkTree& W) { return W.Tree->GetFirst(); },
                   [](TWalkTree& W, PDataNode N) { return W.Tree->GetNext(N); }, TreeOrder},
        TOrderCase{"NextNoInit", [](TWalkTree& W) { return W.Tree->GetFirstNoInit(); },
                   [](TWalkTree& W, PDataNode N) { return W.Tree->GetNextNoInit(N); }, TreeOrder},
        TOrderCase{"Previous", [](TWalkTree& W) { return W.Tree->GetLast(); },
                   [](TWalkTree& W, PDataNode N) { return W.Tree->GetPrevious(N); }, ReverseOrder},
        TOrderCase{"PreviousNoInit", [](TWalkTree& W) { return W.Tree->GetLastNoInit(); },
                   [](TWalkTree& W, PDataNode N) { return W.Tree->GetPreviousNoInit(N); }, ReverseOrder},
        TOrderCase{"NextVisible", [](TWalkTree& W) { return W.Tree->GetFirstVisible(); },
                   [](TWalkTree& W, PDataNode N) { return W.Tree->GetNextVisible(N); }, VisibleOrder},
        TOrderCase{"NextVisibleNoInit", [](TWalkTree& W) { return W.Tree->GetFirstVisibleNoInit(); },
                   [](TWalkTree& W, PDataNode N) { return W.Tree->GetNextVisibleNoInit(N); }, VisibleOrder},
        TOrderCase{"PreviousVisible", [](TWalkTree& W) { return W.Tree->GetLastVisible(); },
                   [](TWalkTree& W, PDataNode N) { return W.Tree->GetPreviousVisible(N); }, ReverseVisibleOrder},
        TOrderCase{"PreviousVisibleNoInit", [](TWalkTree& W) { return W.Tree->GetLastVisibleNoInit(); },
                   [](TWalkTree& W, PDataNode N) { return W.Tree->GetPreviousVisibleNoInit(N); },
                   ReverseVisibleOrder},
        TOrderCase{"Siblings", [](TWalkTree& W) { return W.Tree->GetFirstChild(W.N1); },
                   [](TWalkTree& W, PDataNode N) { return W.Tree->GetNextSibling(N); }, {11, 12, 13}},
        TOrderCase{"VisibleSiblingsBack", [](TWalkTree& W) { return W.Tree->GetLastVisibleChild(nullptr); },
                   [](TWalkTree& W, PDataNode N) { return W.Tree->GetPreviousVisibleSibling(N); }, {3, 2, 1}},
        TOrderCase{"InsideCollapsed", [](TWalkTree& W) { return W.N31; },
                   [](TWalkTree& W, PDataNode N) { return W.Tree->GetNextVisible(N); }, {31}},
        TOrderCase{"PreviousFromInsideCollapsed",
                   [](TWalkTree& W) {
                       // The result of IsVisible is discarded; only the call is made before the
                       // walk begins.
                       W.Tree->IsVisible(W.N31);
                       return W.N31;
                   },
                   [](TWalkTree& W, PDataNode N) { return W.Tree->GetPreviousVisible(N); },
                   {31, 3, 2, 13, 121, 12, 11, 1}},
        TOrderCase{"PreviousFromHidden", [](TWalkTree& W) { return W.N41; },
                   [](TWalkTree& W, PDataNode N) { return W.Tree->GetPreviousVisibleNoInit(N); },
                   {41, 3, 2, 13, 121, 12, 11, 1}},
        TOrderCase{"NextFromHidden", [](TWalkTree& W) { return W.N4; },
                   [](TWalkTree& W, PDataNode N) { return W.Tree->GetNextVisibleNoInit(N); }, {4}},
        TOrderCase{"LastChildOfExpanded", [](TWalkTree& W) { return W.N121; },
                   [](TWalkTree& W, PDataNode N) { return W.Tree->GetNextVisible(N); }, {121, 13, 2, 3}}),
    [](const testing::TestParamInfo<TOrderCase>& Info) { return std::string(Info.param.Name); });

// An expanded but hidden top-level node keeps its child out of view too, so no node is visible.
TEST(DataTreeIteration, FirstVisibleIsNilWhenEveryTopLevelNodeIsHidden)
{
    TTreePtr Tree = MakeTree();
    PDataNode Hidden = Tree->AddChild(nullptr, IdData(1));
    Tree->AddChild(Hidden, IdData(2));
    Tree->SetExpanded(Hidden, true);
    Tree->SetVisible(Hidden, false);
    EXPECT_EQ(Tree->GetFirstVisible(), nullptr);
    EXPECT_EQ(Tree->VisibleCount(), 0u);
}

struct TCompareCase {
    const char* Name;
    std::function<PDataNode(TWalkTree&)> Node1;
    std::function<PDataNode(TWalkTree&)> Node2;
    int Expected;
};

class ComparePositionsTest : public testing::TestWithParam<TCompareCase> {};

TEST_P(ComparePositionsTest, OrdersNodesAsTheWalkMeetsThem)
{
    TWalkTree W;
    // Expected is a signed distance, not only a sign, as the cases below show.
    EXPECT_EQ(W.Tree->CompareNodePositions(GetParam().Node1(W), GetParam().Node2(W)), GetParam().Expected);
}

// The cases show how the distance is counted. Between top-level N1 (index 0) and N4 (index 3) it
// is 0-3 = -3. An ancestor before its descendant gives -1, and the reverse gives 1. For 121
// against 31 the paths split at top-level indexes 0 and 2, giving -2. For 13 against 121 they
// split under 1, at 13 (index 2) and 12 (index 1), giving 1.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ComparePositionsTest,
    testing::Values(TCompareCase{"Same", [](TWalkTree& W) { return W.N12; }, [](TWalkTree& W) { return W.N12; }, 0},
                    TCompareCase{"SiblingsFarApart", [](TWalkTree& W) { return W.N1; },
                                 [](TWalkTree& W) { return W.N4; }, -3},
                    TCompareCase{"AncestorFirst", [](TWalkTree& W) { return W.N1; },
                                 [](TWalkTree& W) { return W.N121; }, -1},
                    TCompareCase{"DescendantAfter", [](TWalkTree& W) { return W.N121; },
                                 [](TWalkTree& W) { return W.N1; }, 1},
                    TCompareCase{"Cousins", [](TWalkTree& W) { return W.N121; },
                                 [](TWalkTree& W) { return W.N31; }, -2},
                    TCompareCase{"DeepAgainstLaterSibling", [](TWalkTree& W) { return W.N13; },
                                 [](TWalkTree& W) { return W.N121; }, 1}),
    [](const testing::TestParamInfo<TCompareCase>& Info) { return std::string(Info.param.Name); });

TEST(DataTreeIteration, TopLevelIndexesTwoAndSevenAreFiveApart)
{
    TTreePtr Tree = MakeTree();
    std::vector<PDataNode> Nodes = AddChildren(Tree.get(), nullptr, 8, 1);
    // Index 2 minus index 7 gives -5, the gap between the two siblings.
    EXPECT_EQ(Tree->CompareNodePositions(Nodes[2], Nodes[7]), -5);
}

// The {nsSelected} filter lets only the selected nodes reach the callback, in tree order: 11, 121,
// 2, 32.
TEST(DataTreeIteration, IterateSubtreeFiltersAndAborts)
{
    TWalkTree W;
    // Multi-select is switched on so that the four nodes can all be selected at once.
    W.Tree->TreeOptions()->SetSelectionOptions({toMultiSelect});
    for (PDataNode N : {W.N11, W.N121, W.N2, W.N32})
        W.Tree->SetSelected(N, true);
    std::vector<int> Seen;
    PDataNode Aborted = W.Tree->IterateSubtree(
        nullptr,
        [&](TBaseDataTree* T, PDataNode Node, void*, bool& Abort) {
            Seen.push_back(IdOf(T, Node));
            // Abort is raised on the third node, so 32 is never visited and IterateSubtree returns
            // the node it stopped at.
            Abort = Seen.size() == 3;
        },
        nullptr, {nsSelected});
    EXPECT_EQ(Seen, (std::vector<int>{11, 121, 2}));
    EXPECT_EQ(Aborted, W.N2);
    // The iterating state must be cleared even when the walk ends by abort.
    EXPECT_FALSE(W.Tree->HasState(tsIterating));
}

TEST(DataTreeIteration, IterateSubtreeStaysInsideTheSubtree)
{
    TWalkTree W;
    std::vector<int> Seen;
    auto Collect = [&](TBaseDataTree* T, PDataNode Node, void*, bool&) { Seen.push_back(IdOf(T, Node)); };
    // Started at N12 with the default arguments, the walk includes N12 itself, then its child.
    W.Tree->IterateSubtree(W.N12, Collect, nullptr);
    EXPECT_EQ(Seen, (std::vector<int>{12, 121}));
    Seen.clear();
    // With the two trailing flags set to true, the start node N1 is left out and all its
    // descendants follow in order.
    W.Tree->IterateSubtree(W.N1, Collect, nullptr, {}, true, true);
    EXPECT_EQ(Seen, (std::vector<int>{11, 12, 121, 13}));
    Seen.clear();
    // N2 has no children, so with these flags nothing is visited, and a walk that was never
    // aborted returns nullptr.
    EXPECT_EQ(W.Tree->IterateSubtree(W.N2, Collect, nullptr, {}, false, true), nullptr);
    EXPECT_TRUE(Seen.empty());
}

TEST(DataTreeIteration, ARaisingCallbackEndsTheWalkAndTheIteratingState)
{
    TWalkTree W;
    EXPECT_THROW(W.Tree->IterateSubtree(
                     nullptr, [](TBaseDataTree*, PDataNode, void*, bool&) { throw Exception("stop"); }, nullptr),
                 Exception);
    // The exception passes out of IterateSubtree, and the iterating state is still cleared.
    EXPECT_FALSE(W.Tree->HasState(tsIterating));
}

TEST(DataTreeIteration, ExpandingLeafAsksButDoesNotExpand)
{
    TTreePtr Tree = MakeTree();
    PDataNode Leaf = Tree->AddChild(nullptr, IdData(1));
    int Expanding = 0;
    int Expanded = 0;
    Tree->OnExpanding = [&](TBaseDataTree*, PDataNode, bool&) { ++Expanding; };
    Tree->OnExpanded = [&](TBaseDataTree*, PDataNode) { ++Expanded; };
    // A leaf has nothing to show: OnExpanding is still asked once, but the node never gets
    // nsExpanded and OnExpanded does not fire.
    Tree->ToggleNode(Leaf);
    EXPECT_EQ(Expanding, 1);
    EXPECT_EQ(Expanded, 0);
    EXPECT_FALSE(Leaf->States.Contains(nsExpanded));
}

TEST(DataTreeIteration, ChildrenAddedWhileExpandingAreShown)
{
    TTreePtr Tree = MakeTree();
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    // The node is marked as having children although it has none yet, so it can be expanded and
    // its children supplied on demand.
    Tree->SetHasChildren(Node, true);
    int Expanded = 0;
    Tree->OnExpanding = [](TBaseDataTree* T, PDataNode N, bool&) {
        // The ChildCount check keeps a second expansion from adding the children again.
        if (T->ChildCount(N) == 0)
            AddChildren(T, N, 2, 10);
    };
    Tree->OnExpanded = [&](TBaseDataTree*, PDataNode) { ++Expanded; };
    Tree->SetExpanded(Node, true);
    EXPECT_EQ(Expanded, 1);
    // The node plus the two children added inside OnExpanding gives 3, so children made during the
    // event count as visible.
    EXPECT_EQ(Tree->VisibleCount(), 3u);
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

// Setting Allowed to false refuses the change in both directions. N3 stays collapsed and N1 stays
// expanded.
TEST(DataTreeIteration, RefusedExpansionChangesNothing)
{
    TWalkTree W;
    W.Tree->OnExpanding = [](TBaseDataTree*, PDataNode, bool& Allowed) { Allowed = false; };
    W.Tree->SetExpanded(W.N3, true);
    W.Tree->OnCollapsing = [](TBaseDataTree*, PDataNode, bool& Allowed) { Allowed = false; };
    W.Tree->SetExpanded(W.N1, false);
    EXPECT_FALSE(W.Tree->Expanded(W.N3));
    EXPECT_TRUE(W.Tree->Expanded(W.N1));
    EXPECT_TRUE(TreeIsConsistent(W.Tree.get()));
}

TEST(DataTreeIteration, FullCollapseGoesDeepestFirst)
{
    TWalkTree W;
    W.Tree->SetExpanded(W.N3, true);
    std::vector<int> Collapsed;
    W.Tree->OnCollapsed = [&](TBaseDataTree* T, PDataNode Node) { Collapsed.push_back(IdOf(T, Node)); };
    W.Tree->FullCollapse();
    // N3 is expanded first, so 1, 12, 3 and the hidden 4 are expanded. The expected reports are 3,
    // 12, 1, the visible expanded nodes in reverse walk order, and the hidden N4 is not among
    // them. Afterwards only 1, 2 and 3 are visible.
    EXPECT_EQ(Collapsed, (std::vector<int>{3, 12, 1}));
    EXPECT_EQ(W.Tree->VisibleCount(), 3u);
    EXPECT_TRUE(TreeIsConsistent(W.Tree.get()));
}

TEST(DataTreeIteration, FullExpandAsksEveryCollapsedNode)
{
    TWalkTree W;
    std::vector<int> Asked;
    W.Tree->OnExpanding = [&](TBaseDataTree* T, PDataNode Node, bool&) { Asked.push_back(IdOf(T, Node)); };
    W.Tree->FullExpand();
    // Every node not yet expanded is asked, in tree order, including the leaves and the hidden 41.
    // The already expanded 1, 12 and 4 are not asked.
    EXPECT_EQ(Asked, (std::vector<int>{11, 121, 13, 2, 3, 31, 32, 41}));
    EXPECT_FALSE(W.Tree->HasState(tsExpanding));
    EXPECT_TRUE(TreeIsConsistent(W.Tree.get()));
}

// nsAllChildrenHidden on the parent follows its only child's visibility.
TEST(DataTreeIteration, HidingTheOnlyChildMarksTheParent)
{
    TTreePtr Tree = MakeTree();
    PDataNode Parent = Tree->AddChild(nullptr, IdData(1));
    PDataNode Child = Tree->AddChild(Parent, IdData(2));
    Tree->SetVisible(Child, false);
    EXPECT_TRUE(Parent->States.Contains(nsAllChildrenHidden));
    Tree->SetVisible(Child, true);
    EXPECT_FALSE(Parent->States.Contains(nsAllChildrenHidden));
    // Inside an update the mark is held back and only appears at EndUpdate.
    Tree->BeginUpdate();
    Tree->SetVisible(Child, false);
    EXPECT_FALSE(Parent->States.Contains(nsAllChildrenHidden));
    Tree->EndUpdate();
    EXPECT_TRUE(Parent->States.Contains(nsAllChildrenHidden));
}

TEST(DataTreeIteration, AHideInsideAnUpdateLeavesNodesWithoutChildrenUnmarked)
{
    TWalkTree W;
    // Children made only when the node expands, as the browser makes them.
    W.Tree->SetHasChildren(W.N2, true);
    W.Tree->BeginUpdate();
    W.Tree->SetVisible(W.N32, false);
    W.Tree->EndUpdate();
    // N2 is marked as having children but has none, so the recount at EndUpdate leaves it
    // unmarked. N3 still has the visible 31.
    EXPECT_FALSE(W.N2->States.Contains(nsAllChildrenHidden));
    EXPECT_FALSE(W.N3->States.Contains(nsAllChildrenHidden));
    // Hiding the last visible child outside an update marks N3 at once.
    W.Tree->SetVisible(W.N31, false);
    EXPECT_TRUE(W.N3->States.Contains(nsAllChildrenHidden));
    EXPECT_TRUE(TreeIsConsistent(W.Tree.get()));
}

// OnInitNode makes the root-level node expandable and expanded while it is initialised, and
// OnExpanding then supplies two children.
TEST(DataTreeIteration, ANodeThatExpandsWhileItIsInitialisedIsCountedOnce)
{
    TTreePtr Tree = MakeTree();
    Tree->OnInitNode = [](TBaseDataTree*, PDataNode Parent, PDataNode, TDataNodeInitStates& States) {
        if (!Parent)
            States.Include({ivsHasChildren, ivsExpanded});
    };
    int Expanded = 0;
    Tree->OnExpanding = [](TBaseDataTree* T, PDataNode Node, bool&) {
        if (T->ChildCount(Node) == 0)
            AddChildren(T, Node, 2, 10);
    };
    Tree->OnExpanded = [&](TBaseDataTree*, PDataNode) { ++Expanded; };
    Tree->SetRootNodeCount(1);
    // The node comes back uninitialised, so the SetExpanded below is what triggers its
    // initialisation, and the expansion is requested during that initialisation.
    PDataNode Node = Tree->GetFirstNoInit();
    Tree->SetExpanded(Node, true);
    EXPECT_TRUE(Tree->Expanded(Node));
    EXPECT_EQ(Expanded, 1);
    // One OnExpanded call and a count of the node plus its two children show that the expansion
    // was not counted twice.
    EXPECT_EQ(Tree->VisibleCount(), 1u + Tree->ChildCount(Node));
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

// For the hidden N4, the way to 41 is opened by making N4 visible. For N32, it is opened by
// expanding the collapsed N3.
TEST(DataTreeIteration, FullyVisibleOpensTheWayToTheNode)
{
    TWalkTree W;
    W.Tree->SetFullyVisible(W.N41, true);
    EXPECT_TRUE(W.Tree->FullyVisible(W.N41));
    EXPECT_TRUE(W.Tree->IsVisible(W.N4));
    W.Tree->SetFullyVisible(W.N32, true);
    EXPECT_TRUE(W.Tree->Expanded(W.N3));
    EXPECT_TRUE(TreeIsConsistent(W.Tree.get()));
}

TEST(DataTreeIteration, LevelsAndAncestors)
{
    TWalkTree W;
    EXPECT_EQ(W.Tree->GetNodeLevel(W.N121), 2u);
    EXPECT_EQ(W.Tree->GetNodeLevel(W.N1), 0u);
    // With N121 at level 2 and N2 at level 0, the difference is -2.
    EXPECT_EQ(W.Tree->CountLevelDifference(W.N121, W.N2), -2);
    EXPECT_TRUE(W.Tree->HasAsParent(W.N121, W.N1));
    EXPECT_FALSE(W.Tree->HasAsParent(W.N1, W.N121));
    EXPECT_FALSE(W.Tree->HasAsParent(W.N1, W.N1));
    EXPECT_EQ(W.Tree->GetVisibleParent(W.N121), W.N12);
    // For N31, whose parent N3 is collapsed, the expected visible parent is the root node, not N3.
    // For a top-level node it is the root node as well.
    EXPECT_EQ(W.Tree->GetVisibleParent(W.N31), W.Tree->RootNode());
    EXPECT_EQ(W.Tree->GetVisibleParent(W.N1), W.Tree->RootNode());
}

// --- the toggle animation ---

// A clock that moves on 50 ms at every reading, so an animation never waits.
class TSteppingClock : public TClock {
public:
    // Each reading adds 50 before it returns, so the first call already yields 50 and time moves
    // on every time it is read.
    uint64_t MonotonicMs() override { return FMs += 50; }
    // The wall time is fixed; only the monotonic reading advances.
    TDateTime WallNow() override { return 45658.5; }

private:
    uint64_t FMs = 0;
};

// 1 (expanded): 11, 12
// 2 (collapsed): 21 (expanded): 211
// 3: 31
struct TToggleTree {
    TFormPtr Form = MakeHostForm();
    TTestTree* Tree = PlaceTree(Form.get());
    PDataNode N1, N2, N21, N3;

    // N2 is expanded and then collapsed again, which leaves N21 expanded inside a collapsed N2. N3
    // keeps its child 31 but stays collapsed.
    TToggleTree()
    {
        N1 = Tree->AddChild(nullptr, IdData(1));
        AddChildren(Tree, N1, 2, 11);
        N2 = Tree->AddChild(nullptr, IdData(2));
        N21 = Tree->AddChild(N2, IdData(21));
        Tree->AddChild(N21, IdData(211));
        N3 = Tree->AddChild(nullptr, IdData(3));
        Tree->AddChild(N3, IdData(31));
        for (PDataNode Node : {N1, N2, N21})
            Tree->SetExpanded(Node, true);
        Tree->SetExpanded(N2, false);
        // A 100 ms duration lets toggles animate; with the stepping clock each reading moves on by
        // half of it.
        Tree->SetAnimationDuration(100);
    }
};

struct TToggleAnimationCase {
    const char* Name;
    std::function<void(TToggleTree&)> Toggle;
    bool Animated;
};

// The stepping clock is installed for each case and cleared afterwards, so other tests keep the
// default clock.
class ToggleAnimationTest : public testing::TestWithParam<TToggleAnimationCase> {
protected:
    void SetUp() override { SetClock(&FClock); }
    void TearDown() override { SetClock(nullptr); }
    TSteppingClock FClock;
};

TEST_P(ToggleAnimationTest, OnlyRowsOnScreenSlide)
{
    TToggleTree T;
    bool Animated = false;
    // The handler latches true once any state change enters tsInAnimation, so an animation that
    // starts and finishes is still seen.
    T.Tree->OnStateChange = [&](TBaseDataTree*, TDataTreeStates Enter, TDataTreeStates) {
        Animated = Animated || Enter.Contains(tsInAnimation);
    };
    GetParam().Toggle(T);
    EXPECT_EQ(Animated, GetParam().Animated);
    EXPECT_FALSE(T.Tree->HasState(tsInAnimation));
    EXPECT_TRUE(TreeIsConsistent(T.Tree));
}

// Only a toggle with visible rows below it animates: collapsing N1, or expanding N2 with 3 below
// it. The last row N3 has nothing below to slide. N21 is hidden inside the collapsed N2. An
// update, FullCollapse and FullExpand do not animate.
INSTANTIATE_TEST_SUITE_P(
    Toggles, ToggleAnimationTest,
    testing::Values(
        TToggleAnimationCase{"CollapseARowOnScreen", [](TToggleTree& T) { T.Tree->SetExpanded(T.N1, false); }, true},
        TToggleAnimationCase{"ExpandARowWithRowsBelow", [](TToggleTree& T) { T.Tree->SetExpanded(T.N2, true); }, true},
        TToggleAnimationCase{"ExpandTheLastRow", [](TToggleTree& T) { T.Tree->SetExpanded(T.N3, true); }, false},
        TToggleAnimationCase{"CollapseANodeInsideACollapsedOne",
                             [](TToggleTree& T) { T.Tree->SetExpanded(T.N21, false); }, false},
        TToggleAnimationCase{"CollapseInsideAnUpdate",
                             [](TToggleTree& T) {
                                 T.Tree->BeginUpdate();
                                 T.Tree->SetExpanded(T.N1, false);
                                 T.Tree->EndUpdate();
                             },
                             false},
        TToggleAnimationCase{"FullCollapse", [](TToggleTree& T) { T.Tree->FullCollapse(); }, false},
        TToggleAnimationCase{"FullExpand", [](TToggleTree& T) { T.Tree->FullExpand(); }, false}),
    [](const testing::TestParamInfo<TToggleAnimationCase>& Info) { return std::string(Info.param.Name); });

// --- scrolling after an expansion ---

// Twenty top-level rows of 18 pixels in a client area 200 pixels high (eleven rows).
struct TAutoScrollCase {
    const char* Name;
    int Row;          // the top-level row that is expanded
    int Children;     // the children it gets
    bool AutoScroll;  // toAutoScrollOnExpand
    int TopRow;       // the top-level row shown at the top afterwards, -1: none is
};

class AutoScrollOnExpandTest : public testing::TestWithParam<TAutoScrollCase> {};

// With rows of 18 px, row 2 with 20 children spans 21 × 18 = 378 px, more than the 200 px client
// area, so the row itself goes to the top. Row 9 with 3 children ends at 13 × 18 = 234 px, so the
// view scrolls until the last child fits. Row 1 with 3 children ends at 5 × 18 = 90 px and needs
// no scroll.
TEST_P(AutoScrollOnExpandTest, TheExpandedRowsComeIntoView)
{
    TFormPtr Form = MakeHostForm();
    TTestTree* Tree = PlaceTree(Form.get());
    // Duration 0 means no animation runs, so the expansion and any scroll finish inside
    // SetExpanded.
    Tree->SetAnimationDuration(0);
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    Options->SetAutoOptions(GetParam().AutoScroll ? Options->AutoOptions() + TDTAutoOptions{toAutoScrollOnExpand}
                                                  : Options->AutoOptions() - TDTAutoOptions{toAutoScrollOnExpand});
    std::vector<PDataNode> Rows = AddChildren(Tree, nullptr, 20, 1);
    PDataNode Node = Rows[GetParam().Row];
    std::vector<PDataNode> Children = AddChildren(Tree, Node, GetParam().Children, 100);
    Tree->SetExpanded(Node, true);
    // A top of 0 for that row's display rect means it sits flush with the top of the client area,
    // not merely first among partly visible rows.
    if (GetParam().TopRow >= 0) {
        EXPECT_EQ(Tree->GetTopNode(), Rows[GetParam().TopRow]);
        EXPECT_EQ(Tree->GetDisplayRect(Rows[GetParam().TopRow], NoColumn, false).Top, 0);
    }
    const TRect Last = Tree->GetDisplayRect(Children.back(), NoColumn, false);
    // When no top row is named, the whole rect of the last child must lie within the client area.
    if (GetParam().AutoScroll && GetParam().TopRow < 0) {
        EXPECT_GE(Last.Top, 0);
        EXPECT_LE(Last.Bottom, Tree->ClientHeight());
    }
    if (!GetParam().AutoScroll) {
        EXPECT_EQ(Tree->OffsetY(), 0);
    }
}

// The fourth case uses the same row and children as the second, so only the option differs between
// them.
INSTANTIATE_TEST_SUITE_P(Expansions, AutoScrollOnExpandTest,
                         testing::Values(TAutoScrollCase{"ATallSubtreeBringsItsRowToTheTop", 2, 20, true, 2},
                                         TAutoScrollCase{"ASmallSubtreeShowsItsLastChild", 9, 3, true, -1},
                                         TAutoScrollCase{"ASubtreeThatFitsStaysWhereItIs", 1, 3, true, 0},
                                         TAutoScrollCase{"WithoutTheOptionNothingScrolls", 9, 3, false, 0}),
                         [](const testing::TestParamInfo<TAutoScrollCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// --- the animation loop ---

class AnimateTest : public testing::Test {
protected:
    void SetUp() override { SetClock(&FClock); }
    void TearDown() override { SetClock(nullptr); }
    TFakeClock FClock;
};

TEST_F(AnimateTest, NoDurationNoCall)
{
    TTreePtr Tree = MakeTree();
    int Calls = 0;
    // With a duration of 0 the callback is never called and the animation state is never entered.
    Tree->Animate(10, 0, [&](int, int, void*) { return ++Calls, true; }, nullptr);
    EXPECT_EQ(Calls, 0);
    EXPECT_FALSE(Tree->HasState(tsInAnimation));
}

// Four steps over 100 ms give 25 ms each. The callback advances the fake clock by exactly that, so
// no step is skipped.
TEST_F(AnimateTest, StepsSpreadOverTheDuration)
{
    TTreePtr Tree = MakeTree();
    std::vector<std::pair<int, int>> Calls;
    // Each step takes exactly its share of the time, so no step is skipped.
    Tree->Animate(
        4, 100,
        [&](int Step, int StepSize, void*) {
            Calls.emplace_back(Step, StepSize);
            if (StepSize > 0)
                FClock.Advance(25);
            return true;
        },
        nullptr);
    // Steps 0 to 3 each come with a step size of 1, then one closing call with step 0 and size 0.
    EXPECT_EQ(Calls, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 0}}));
    EXPECT_FALSE(Tree->HasState(tsInAnimation));
}

// Ten steps are spread over 50 ms, but the first step takes 60 ms, more than the whole duration.
TEST_F(AnimateTest, ASlowStepEndsTheAnimation)
{
    TTreePtr Tree = MakeTree();
    int Calls = 0;
    Tree->Animate(
        10, 50,
        [&](int, int StepSize, void*) {
            ++Calls;
            if (StepSize > 0)
                FClock.Advance(60);
            return true;
        },
        nullptr);
    // Only two calls are made, so a step that overruns the duration stops the remaining steps.
    EXPECT_EQ(Calls, 2);
}

}
