/*
 * Tests selection, focus and change notification on a small fixed tree. TSelectTree builds that
 * tree afresh for each test, with multi-select on and one hidden node. It records each OnChange
 * node in Changes, and SelectedIds reads the selection back as ids in tree order. The range tests
 * run one table of cases through SelectNodes and through a plain click followed by a Shift click.
 * Later tests check selection constraints, the focus events with their veto, and how change events
 * are held back by BeginUpdate/EndUpdate, by a change delay and by a window rebuilt in between.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Components/DataTreeview/DataTreeFixture.h"

namespace {

// 1 (expanded): 11, 12 (expanded): 121, 122; 13
// 2 (expanded, 22 hidden): 21, 22, 23
// 3
struct TSelectTree {
    // Each TSelectTree owns a new tree, so no state carries over between tests.
    TTreePtr Tree = MakeTree();
    PDataNode N1, N11, N12, N121, N122, N13, N2, N21, N22, N23, N3;
    // The node of each OnChange, in call order. A nullptr entry means a change reported without a
    // node.
    std::vector<PDataNode> Changes;

    TSelectTree()
    {
        Tree->TreeOptions()->SetSelectionOptions({toMultiSelect});
        N1 = Tree->AddChild(nullptr, IdData(1));
        N11 = Tree->AddChild(N1, IdData(11));
        N12 = Tree->AddChild(N1, IdData(12));
        N121 = Tree->AddChild(N12, IdData(121));
        N122 = Tree->AddChild(N12, IdData(122));
        N13 = Tree->AddChild(N1, IdData(13));
        N2 = Tree->AddChild(nullptr, IdData(2));
        N21 = Tree->AddChild(N2, IdData(21));
        N22 = Tree->AddChild(N2, IdData(22));
        N23 = Tree->AddChild(N2, IdData(23));
        N3 = Tree->AddChild(nullptr, IdData(3));
        // N13, N3 and N12's children depend on these expansions to be visible. N22 is then hidden
        // inside the expanded N2.
        for (PDataNode N : {N1, N12, N2})
            Tree->SetExpanded(N, true);
        Tree->SetVisible(N22, false);
        Tree->OnChange = [this](TBaseDataTree*, PDataNode Node) { Changes.push_back(Node); };
    }

    // With Resolve true the sorted selection drops nodes whose ancestor is also selected.
    std::vector<int> SelectedIds(bool Resolve = false)
    {
        std::vector<int> Ids;
        for (PDataNode Node : Tree->GetSortedSelection(Resolve))
            Ids.push_back(IdOf(Tree.get(), Node));
        return Ids;
    }
};

struct TRangeCase {
    const char* Name;
    int From;
    int To;
    std::vector<int> Expected;
};

PDataNode NodeById(TSelectTree& S, int Id)
{
    // Walks without initialising nodes, so the search leaves node states untouched. Gives nullptr
    // for an id not in the tree.
    for (PDataNode Run = S.Tree->GetFirstNoInit(); Run; Run = S.Tree->GetNextNoInit(Run))
        if (IdOf(S.Tree.get(), Run) == Id)
            return Run;
    return nullptr;
}

class SelectRangeTest : public testing::TestWithParam<TRangeCase> {};

TEST_P(SelectRangeTest, SelectsTheVisibleNodesBetweenBothEnds)
{
    TSelectTree S;
    // The range covers the visible nodes between the ends in tree order, whichever end comes
    // first.
    S.Tree->SelectNodes(NodeById(S, GetParam().From), NodeById(S, GetParam().To), false);
    EXPECT_EQ(S.SelectedIds(), GetParam().Expected);
}

TEST_P(SelectRangeTest, AShiftClickSelectsFromTheAnchor)
{
    TSelectTree S;
    // A plain click selects From and makes it the anchor. The Shift click then selects from the
    // anchor to To.
    S.Tree->HandleClickSelection(nullptr, NodeById(S, GetParam().From), {}, false);
    S.Tree->HandleClickSelection(nullptr, NodeById(S, GetParam().To), TShiftState{ssShift}, false);
    EXPECT_EQ(S.SelectedIds(), GetParam().Expected);
    EXPECT_EQ(IdOf(S.Tree.get(), S.Tree->RangeAnchor()), GetParam().From);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, SelectRangeTest,
    testing::Values(TRangeCase{"Down", 11, 13, {11, 12, 121, 122, 13}}, TRangeCase{"Up", 13, 11, {11, 12, 121, 122, 13}},
                    TRangeCase{"ParentToChild", 12, 122, {12, 121, 122}},
                    TRangeCase{"ChildToParent", 122, 12, {12, 121, 122}},
                    TRangeCase{"TopToGrandchild", 1, 121, {1, 11, 12, 121}},
                    TRangeCase{"AcrossLevelsDown", 122, 21, {122, 13, 2, 21}},
                    TRangeCase{"AcrossLevelsUp", 23, 121, {121, 122, 13, 2, 21, 23}},
                    TRangeCase{"OneNode", 13, 13, {13}}),
    [](const testing::TestParamInfo<TRangeCase>& Info) { return std::string(Info.param.Name); });

TEST(DataTreeSelection, EachSelectionReportsAChange)
{
    TSelectTree S;
    for (PDataNode N : {S.N3, S.N1, S.N21})
        S.Tree->SetSelected(N, true);
    // Changes come in the order the calls were made, while SelectedIds lists the nodes in tree
    // order.
    EXPECT_EQ(S.Changes, (std::vector<PDataNode>{S.N3, S.N1, S.N21}));
    EXPECT_EQ(S.SelectedIds(), (std::vector<int>{1, 21, 3}));
    EXPECT_EQ(S.Tree->SelectedCount(), 3u);
}

TEST(DataTreeSelection, WithoutMultiSelectANewNodeReplacesTheOld)
{
    TSelectTree S;
    S.Tree->TreeOptions()->SetSelectionOptions({});
    S.Tree->SetSelected(S.N11, true);
    S.Changes.clear();
    S.Tree->SetSelected(S.N13, true);
    // Without multi-select, dropping the old node is reported as a change with no node before the
    // new node is reported.
    EXPECT_EQ(S.Changes, (std::vector<PDataNode>{nullptr, S.N13}));
    EXPECT_EQ(S.SelectedIds(), std::vector<int>{13});
}

TEST(DataTreeSelection, DeletingSelectedNodesInsideAnUpdateReportsOnce)
{
    TSelectTree S;
    for (PDataNode N : {S.N11, S.N13, S.N3})
        S.Tree->SetSelected(N, true);
    S.Changes.clear();
    S.Tree->BeginUpdate();
    S.Tree->DeleteNode(S.N11);
    S.Tree->DeleteNode(S.N13);
    // Inside an update the deletions report nothing. EndUpdate reports them as one change.
    EXPECT_TRUE(S.Changes.empty());
    S.Tree->EndUpdate();
    EXPECT_EQ(S.Changes.size(), 1u);
    EXPECT_EQ(S.Tree->SelectedCount(), 1u);
    EXPECT_EQ(S.SelectedIds(), std::vector<int>{3});
    EXPECT_TRUE(TreeIsConsistent(S.Tree.get()));
}

TEST(DataTreeSelection, DeletingASubtreeWithSelectedNodesKeepsTheCountRight)
{
    TSelectTree S;
    for (PDataNode N : {S.N121, S.N122, S.N3})
        S.Tree->SetSelected(N, true);
    S.Changes.clear();
    // Deleting N12 takes its two selected children with it, so the count falls from 3 to 1 with a
    // single change.
    S.Tree->DeleteNode(S.N12);
    EXPECT_EQ(S.Tree->SelectedCount(), 1u);
    EXPECT_EQ(S.SelectedIds(), std::vector<int>{3});
    EXPECT_EQ(S.Changes.size(), 1u);
}

TEST(DataTreeSelection, DisabledNodesStayUnselected)
{
    TSelectTree S;
    S.N21->States.Include(nsDisabled);
    // The range from 2 to 23 passes 21, which is disabled and stays out, and 22, which is hidden.
    S.Tree->SelectNodes(S.N2, S.N23, false);
    EXPECT_EQ(S.SelectedIds(), (std::vector<int>{2, 23}));
}

TEST(DataTreeSelection, SiblingConstraintSelectsOnlyTheAnchorsSiblings)
{
    TSelectTree S;
    S.Tree->TreeOptions()->SetSelectionOptions({toMultiSelect, toSiblingSelectConstraint});
    S.Tree->SetSelected(S.N12, true);
    // With the sibling constraint, selecting all keeps to the children of N12's parent.
    S.Tree->SelectAll(false);
    EXPECT_EQ(S.SelectedIds(), (std::vector<int>{11, 12, 13}));
}

TEST(DataTreeSelection, LevelConstraintRefusesOtherLevels)
{
    TSelectTree S;
    S.Tree->TreeOptions()->SetSelectionOptions({toMultiSelect, toLevelSelectConstraint});
    S.Tree->SetSelected(S.N1, true);
    // N11 is one level below the already selected N1, so it is refused. N3 is on N1's level and is
    // taken.
    S.Tree->SetSelected(S.N11, true);
    S.Tree->SetSelected(S.N3, true);
    EXPECT_EQ(S.SelectedIds(), (std::vector<int>{1, 3}));
    S.Tree->ClearSelection();
    // Once the selection is cleared, any level may start a new one.
    S.Tree->SetSelected(S.N11, true);
    EXPECT_EQ(S.SelectedIds(), std::vector<int>{11});
}

TEST(DataTreeSelection, SortedSelectionResolvesDescendants)
{
    TSelectTree S;
    for (PDataNode N : {S.N121, S.N12, S.N3})
        S.Tree->SetSelected(N, true);
    EXPECT_EQ(S.SelectedIds(false), (std::vector<int>{12, 121, 3}));
    // Resolving drops 121, whose parent 12 is selected too.
    EXPECT_EQ(S.SelectedIds(true), (std::vector<int>{12, 3}));
}

TEST(DataTreeSelection, ToggleSelectionTwiceRestoresTheSelection)
{
    TSelectTree S;
    S.Tree->HandleClickSelection(nullptr, S.N11, {}, false);
    S.Changes.clear();
    // The anchor 11 stays selected, and the other rows in the range, 12 and 121, flip to selected.
    S.Tree->ToggleSelection(S.N11, S.N121);
    EXPECT_EQ(S.SelectedIds(), (std::vector<int>{11, 12, 121}));
    EXPECT_EQ(S.Changes.size(), 1u);
    // The same toggle again flips 12 and 121 back, leaving only the anchor.
    S.Tree->ToggleSelection(S.N11, S.N121);
    EXPECT_EQ(S.SelectedIds(), std::vector<int>{11});
    EXPECT_EQ(S.Tree->SelectedCount(), 1u);
    // Taking rows out of the selection is a change too.
    EXPECT_EQ(S.Changes.size(), 2u);
}

TEST(DataTreeSelection, WithoutAnAnchorRowsAreToggledFromTheStart)
{
    TSelectTree S;
    ASSERT_EQ(S.Tree->RangeAnchor(), nullptr);
    // No anchor is set, so every row from N11 to N13 flips. None were selected, so all end
    // selected, with one change.
    S.Tree->ToggleSelection(S.N11, S.N13);
    EXPECT_EQ(S.SelectedIds(), (std::vector<int>{11, 12, 121, 122, 13}));
    EXPECT_EQ(S.Changes.size(), 1u);
}

TEST(DataTreeSelection, SelectingANodeMovesAFocusedColumnThatIsNoneOrHiddenToTheMainColumn)
{
    TSelectTree S;
    TDataTreeColumns* Columns = S.Tree->Header()->Columns();
    for (int I = 0; I < 3; ++I)
        Columns->Add();
    S.Tree->Header()->SetMainColumn(1);
    S.Tree->SetSelected(S.N11, true);
    // The focused column starts as none, so selecting a node moves it to the main column, 1.
    EXPECT_EQ(S.Tree->FocusedColumn(), 1);
    // Hiding the focused main column makes the next selection fall back to column 0.
    Columns->Items(1)->SetOptions(Columns->Items(1)->Options() - TDTColumnOptions{coVisible});
    S.Tree->SetSelected(S.N12, true);
    EXPECT_EQ(S.Tree->FocusedColumn(), 0);
}

TEST(DataTreeSelection, ARangeToARowInsideACollapsedNodeEndsAtThatNode)
{
    TSelectTree S;
    S.Tree->SetExpanded(S.N12, false);
    // N121 is inside the collapsed N12, so the range stops at N12.
    S.Tree->SelectNodes(S.N11, S.N121, false);
    EXPECT_EQ(S.SelectedIds(), (std::vector<int>{11, 12}));
    // N122 is hidden the same way, so the range starts at N12. This selection replaces the first
    // one.
    S.Tree->SelectNodes(S.N122, S.N13, false);
    EXPECT_EQ(S.SelectedIds(), (std::vector<int>{12, 13}));
    S.Tree->ClearSelection();
    S.Tree->HandleClickSelection(nullptr, S.N11, {}, false);
    S.Tree->ToggleSelection(S.N11, S.N121);
    EXPECT_EQ(S.SelectedIds(), (std::vector<int>{11, 12}));
}

TEST(DataTreeSelection, CtrlClicksToggleSingleNodes)
{
    TSelectTree S;
    S.Tree->HandleClickSelection(nullptr, S.N11, TShiftState{ssCtrl}, false);
    S.Tree->HandleClickSelection(nullptr, S.N3, TShiftState{ssCtrl}, false);
    S.Tree->HandleClickSelection(nullptr, S.N11, TShiftState{ssCtrl}, false);
    EXPECT_EQ(S.SelectedIds(), std::vector<int>{3});
    // Ctrl and Shift add the range from the last Ctrl-clicked node.
    S.Tree->HandleClickSelection(nullptr, S.N2, TShiftState{ssCtrl, ssShift}, false);
    // The range runs from N11, the last Ctrl-clicked node, to N2 and is added to the N3 already
    // selected.
    EXPECT_EQ(S.SelectedIds(), (std::vector<int>{11, 12, 121, 122, 13, 2, 3}));
}

TEST(DataTreeSelection, AForcedAddNeverListsANodeTwice)
{
    TSelectTree S;
    S.N11->States.Include(nsDisabled);
    // A forced add takes even a disabled node. A second add of the same node returns false and
    // leaves the count at 1.
    EXPECT_TRUE(S.Tree->InternalAddToSelection(S.N11, true));
    EXPECT_FALSE(S.Tree->InternalAddToSelection(S.N11, true));
    EXPECT_EQ(S.Tree->SelectedCount(), 1u);
}

TEST(DataTreeSelection, PackArrayDropsMarkedEntries)
{
    TSelectTree S;
    TNodeArray Empty;
    EXPECT_EQ(TTestTree::PackArray(Empty, 0), -1);
    // Marked entries carry the lowest pointer bit set. Here the middle one is marked.
    TNodeArray Array{S.N1, reinterpret_cast<PDataNode>(reinterpret_cast<uintptr_t>(S.N2) | 1), S.N3};
    // An empty array gives -1. Of three entries with the middle one marked, two remain, packed to
    // the front in their order.
    EXPECT_EQ(TTestTree::PackArray(Array, 3), 2);
    EXPECT_EQ(Array[0], S.N1);
    EXPECT_EQ(Array[1], S.N3);
}

TEST(DataTreeSelection, MarkedEntriesAreDroppedAtTheEndOfTheUpdate)
{
    TSelectTree S;
    S.Tree->SetSelected(S.N11, true);
    S.Tree->SetSelected(S.N13, true);
    S.Tree->BeginUpdate();
    // Inside an update the node reads as unselected at once. Its entry in the selection is dropped
    // when EndUpdate runs.
    S.Tree->InternalRemoveFromSelection(S.N11);
    EXPECT_FALSE(S.Tree->Selected(S.N11));
    S.Tree->EndUpdate();
    EXPECT_EQ(S.Tree->SelectedCount(), 1u);
    EXPECT_EQ(S.SelectedIds(), std::vector<int>{13});
}

// --- focus ---

TEST(DataTreeFocus, ARefusedFocusChangeChangesNothing)
{
    TSelectTree S;
    S.Tree->SetFocusedNode(S.N11);
    int Changed = 0;
    S.Tree->OnFocusChanged = [&](TBaseDataTree*, PDataNode, TColumnIndex) { ++Changed; };
    // A handler that refuses every focus change.
    S.Tree->OnFocusChanging = [](TBaseDataTree*, PDataNode, PDataNode, TColumnIndex, TColumnIndex, bool& Allowed) {
        Allowed = false;
    };
    S.Tree->SetFocusedNode(S.N3);
    EXPECT_EQ(S.Tree->FocusedNode(), S.N11);
    EXPECT_EQ(Changed, 0);
}

TEST(DataTreeFocus, FocusChangesAreReportedWithOldAndNewNode)
{
    TSelectTree S;
    std::vector<std::string> Events;
    S.Tree->OnFocusChanging = [&](TBaseDataTree* T, PDataNode Old, PDataNode New, TColumnIndex, TColumnIndex, bool&) {
        Events.push_back("changing " + std::to_string(IdOf(T, Old)) + ">" + std::to_string(IdOf(T, New)));
    };
    S.Tree->OnFocusChanged = [&](TBaseDataTree* T, PDataNode Node, TColumnIndex) {
        Events.push_back("changed " + std::to_string(IdOf(T, Node)));
    };
    S.Tree->SetFocusedNode(S.N11);
    // Focusing the node that already has the focus raises no events.
    S.Tree->SetFocusedNode(S.N11);
    // The root node stands for no node: the events report it as 0, and afterwards FocusedNode is
    // nullptr.
    S.Tree->SetFocusedNode(S.Tree->RootNode());
    EXPECT_EQ(Events, (std::vector<std::string>{"changing 0>11", "changed 11", "changing 11>0", "changed 0"}));
    EXPECT_EQ(S.Tree->FocusedNode(), nullptr);
}

TEST(DataTreeFocus, DeletingTheFocusedNodeMovesTheFocusAway)
{
    TSelectTree S;
    S.Tree->SetFocusedNode(S.N121);
    std::vector<PDataNode> Reported;
    S.Tree->OnFocusChanged = [&](TBaseDataTree*, PDataNode Node, TColumnIndex) { Reported.push_back(Node); };
    // N121 goes with its parent N12, so the focus moves to no node and one focus change reports
    // nullptr.
    S.Tree->DeleteNode(S.N12);
    EXPECT_EQ(S.Tree->FocusedNode(), nullptr);
    EXPECT_EQ(Reported, std::vector<PDataNode>{nullptr});
}

TEST(DataTreeFocus, AFocusedColumnChangeIsAskedAndReported)
{
    TSelectTree S;
    S.Tree->SetFocusedNode(S.N11);
    bool Allow = true;
    std::vector<std::string> Events;
    S.Tree->OnFocusChanging = [&](TBaseDataTree* T, PDataNode Old, PDataNode New, TColumnIndex OldColumn,
                                  TColumnIndex NewColumn, bool& Allowed) {
        Events.push_back("changing " + std::to_string(IdOf(T, Old)) + ">" + std::to_string(IdOf(T, New)) + " " +
                         std::to_string(OldColumn) + ">" + std::to_string(NewColumn));
        Allowed = Allow;
    };
    S.Tree->OnFocusChanged = [&](TBaseDataTree* T, PDataNode Node, TColumnIndex Column) {
        Events.push_back("changed " + std::to_string(IdOf(T, Node)) + " " + std::to_string(Column));
    };
    S.Tree->SetFocusedColumn(2);
    // Setting the same column again is neither asked nor reported.
    S.Tree->SetFocusedColumn(2);
    EXPECT_EQ(Events, (std::vector<std::string>{"changing 11>11 -1>2", "changed 11 2"}));
    Events.clear();
    Allow = false;
    S.Tree->SetFocusedColumn(1);
    // A refused node keeps its column too.
    S.Tree->SetFocusedNodeAndColumn(S.N3, 1);
    EXPECT_EQ(Events, (std::vector<std::string>{"changing 11>11 2>1", "changing 11>3 1>1"}));
    EXPECT_EQ(S.Tree->FocusedNode(), S.N11);
    EXPECT_EQ(S.Tree->FocusedColumn(), 2);
}

TEST(DataTreeFocus, AutoExpandOpensTheFocusedNodeAndClosesTheSiblingItLeaves)
{
    TSelectTree S;
    // Both start collapsed. Without toAutoExpand, focusing N12 leaves it closed.
    S.Tree->SetExpanded(S.N12, false);
    S.Tree->SetExpanded(S.N2, false);
    S.Tree->SetFocusedNode(S.N12);
    EXPECT_FALSE(S.Tree->Expanded(S.N12));
    TCustomDataTreeOptions* Options = S.Tree->TreeOptions();
    Options->SetAutoOptions(Options->AutoOptions() + TDTAutoOptions{toAutoExpand});
    // Focusing N2 opens it. N12, whose parent is N1, stays collapsed.
    S.Tree->SetFocusedNode(S.N2);
    EXPECT_TRUE(S.Tree->Expanded(S.N2));
    // Another parent: the node left stays as it is.
    EXPECT_FALSE(S.Tree->Expanded(S.N12));
    S.Tree->SetFocusedNode(S.N12);
    EXPECT_TRUE(S.Tree->Expanded(S.N12));
    EXPECT_TRUE(S.Tree->Expanded(S.N2));
    S.Tree->SetFocusedNode(S.N11);
    // N11 is a sibling of N12, so focusing it closes N12. N1 and the unrelated N2 stay open.
    EXPECT_FALSE(S.Tree->Expanded(S.N12));
    EXPECT_TRUE(S.Tree->Expanded(S.N1));
    EXPECT_TRUE(TreeIsConsistent(S.Tree.get()));
}

// --- change notification ---

TEST(DataTreeChangeNotification, NestedUpdatesReportOnceAtTheOutermostEnd)
{
    TSelectTree S;
    std::vector<TDTUpdateState> Updates;
    // Records each update state reported by OnUpdating, in order.
    S.Tree->OnUpdating = [&](TBaseDataTree*, TDTUpdateState State) { Updates.push_back(State); };
    S.Tree->BeginUpdate();
    S.Tree->BeginUpdate();
    S.Tree->SetSelected(S.N11, true);
    S.Tree->SetSelected(S.N3, true);
    S.Tree->EndUpdate();
    // The inner EndUpdate still reports no change.
    EXPECT_TRUE(S.Changes.empty());
    S.Tree->EndUpdate();
    EXPECT_EQ(S.Changes, std::vector<PDataNode>{S.N3});
    // Two BeginUpdate and two EndUpdate calls give four reports, usBegin first and usEnd last. The
    // single change reports only the last selected node, N3.
    EXPECT_EQ(Updates, (std::vector<TDTUpdateState>{usBegin, usUpdate, usUpdate, usEnd}));
}

TEST(DataTreeChangeNotification, StructureChangesInsideAnUpdateAccumulate)
{
    TSelectTree S;
    std::vector<TChangeReason> Reasons;
    S.Tree->OnStructureChange = [&](TBaseDataTree*, PDataNode, TChangeReason Reason) { Reasons.push_back(Reason); };
    S.Tree->BeginUpdate();
    S.Tree->StructureChange(S.N1, crChildAdded);
    S.Tree->StructureChange(S.N1, crChildDeleted);
    S.Tree->EndUpdate();
    // The two reasons given inside the update reach OnStructureChange as one crAccumulated call.
    EXPECT_EQ(Reasons, std::vector<TChangeReason>{crAccumulated});
}

TEST(DataTreeChangeNotification, ADelayedChangeWaitsForItsTimer)
{
    TFormPtr Form = MakeHostForm();
    TTestTree* Tree = PlaceTree(Form.get());
    Tree->TreeOptions()->SetSelectionOptions({toMultiSelect});
    std::vector<PDataNode> Nodes = AddChildren(Tree, nullptr, 3, 1);
    std::vector<int> Changes;
    Tree->OnChange = [&](TBaseDataTree* T, PDataNode Node) { Changes.push_back(IdOf(T, Node)); };
    // A delay of 200 defers OnChange to a timer.
    Tree->SetChangeDelay(200);
    for (PDataNode Node : Nodes)
        Tree->SetSelected(Node, true);
    EXPECT_TRUE(Changes.empty());
    EXPECT_TRUE(Tree->HasState(tsChangePending));
    // The timer's message, as the window receives it when the delay is over.
    Tree->Perform(WM_TIMER, dtv::ChangeTimer, 0);
    // The three selections are reported once, with the last node, id 3.
    EXPECT_EQ(Changes, std::vector<int>{3});
    EXPECT_FALSE(Tree->HasState(tsChangePending));
}

TEST(DataTreeChangeNotification, ADelayedNotificationOutlivesANewWindow)
{
    TFormPtr Form = MakeHostForm();
    TTestTree* Tree = PlaceTree(Form.get());
    std::vector<PDataNode> Nodes = AddChildren(Tree, nullptr, 2, 1);
    std::vector<int> Changes;
    int StructureChanges = 0;
    Tree->OnChange = [&](TBaseDataTree* T, PDataNode Node) { Changes.push_back(IdOf(T, Node)); };
    Tree->OnStructureChange = [&](TBaseDataTree*, PDataNode, TChangeReason) { ++StructureChanges; };
    Tree->SetChangeDelay(200);
    Tree->SetSelected(Nodes[1], true);
    // With the delay set, this structure change is held for its timer too.
    Tree->AddChild(nullptr);
    // A new border style gives the tree a new window; the timers of the old one went with it.
    Tree->SetBorderStyle(bsSingle);
    Tree->HandleNeeded();
    EXPECT_TRUE(Changes.empty());
    EXPECT_EQ(StructureChanges, 0);
    // KillTimer succeeding shows that both timers were started again on the new window.
    EXPECT_TRUE(KillTimer(Tree->Handle(), dtv::ChangeTimer));
    EXPECT_TRUE(KillTimer(Tree->Handle(), dtv::StructureChangeTimer));
    Tree->Perform(WM_TIMER, dtv::ChangeTimer, 0);
    Tree->Perform(WM_TIMER, dtv::StructureChangeTimer, 0);
    // Sending the timer messages by hand delivers the held change for node id 2 and one structure
    // change.
    EXPECT_EQ(Changes, std::vector<int>{2});
    EXPECT_EQ(StructureChanges, 1);
}

TEST(DataTreeChangeNotification, WithoutAWindowADelayedChangeIsReportedAtOnce)
{
    TSelectTree S;
    S.Tree->SetChangeDelay(200);
    S.Tree->SetSelected(S.N11, true);
    // A tree without a window reports the change right away, delay or not.
    EXPECT_EQ(S.Changes, std::vector<PDataNode>{S.N11});
    EXPECT_FALSE(S.Tree->HasState(tsChangePending));
}

TEST(DataTreeChangeNotification, ARaisingChangeHandlerLeavesNothingPending)
{
    TSelectTree S;
    S.Tree->OnChange = [](TBaseDataTree*, PDataNode) { throw Exception("handler failed"); };
    // The handler's exception leaves SetSelected. The change is still no longer pending
    // afterwards.
    EXPECT_THROW(S.Tree->SetSelected(S.N11, true), Exception);
    EXPECT_FALSE(S.Tree->HasState(tsChangePending));
    S.Tree->OnChange = nullptr;
    S.Tree->BeginUpdate();
    // A later update cycle runs through, and the selection made before the throw is kept.
    S.Tree->EndUpdate();
    EXPECT_TRUE(S.Tree->Selected(S.N11));
}

}
