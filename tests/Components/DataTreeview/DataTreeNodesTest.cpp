/*
 * Tests for a data tree's node bookkeeping: node counts, visible row counts and summed row heights
 * after structural changes, plus user data space, read-only mode, change notifications, assertion
 * texts, clearing of fields that point at freed nodes, and lazy node initialisation. Most tests
 * build TSampleTree, a fixed nine-node shape, apply one change through a lambda from a parameter
 * table, then read counts back and run the fixture's TreeIsConsistent check. Each test makes its
 * own tree through MakeTree or New<TTestTree>, so no state carries over between tests. Handlers
 * such as OnFreeNode, OnInitNode and OnStructureChange are set as lambdas that record what the
 * tree reports, and the expectations compare those records.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Components/DataTreeview/DataTreeFixture.h"

namespace {

// The shape most tests start from, 18 pixels per row:
//   1 (expanded): 11, 12 (expanded): 121, 122
//   2 (collapsed): 21, 22
//   3
struct TSampleTree {
    // The tree owns every node; the PDataNode fields are plain handles into it and are only
    // compared, never dereferenced, once a case has deleted the node.
    TTreePtr Tree = MakeTree();
    PDataNode N1, N11, N12, N121, N122, N2, N21, N22, N3;

    // All three top-level nodes are added before any child, and N1 and N12 are expanded only after
    // their children exist. That gives 9 nodes in total and 7 rows in view: 1, 11, 12, 121, 122, 2
    // and 3.
    TSampleTree()
    {
        N1 = Tree->AddChild(nullptr, IdData(1));
        N2 = Tree->AddChild(nullptr, IdData(2));
        N3 = Tree->AddChild(nullptr, IdData(3));
        N11 = Tree->AddChild(N1, IdData(11));
        N12 = Tree->AddChild(N1, IdData(12));
        N121 = Tree->AddChild(N12, IdData(121));
        N122 = Tree->AddChild(N12, IdData(122));
        N21 = Tree->AddChild(N2, IdData(21));
        N22 = Tree->AddChild(N2, IdData(22));
        Tree->SetExpanded(N1, true);
        Tree->SetExpanded(N12, true);
    }
};

// One table row. Change mutates a fresh sample tree, and the three numbers are the expected
// TotalCount, VisibleCount, and content height, which is the root's TotalHeight minus the hidden
// root's own NodeHeight.
struct TStructureCase {
    const char* Name;
    std::function<void(TSampleTree&)> Change;
    uint32_t TotalCount;
    uint32_t VisibleCount;
    uint32_t ContentHeight;
};

class NodeStructureTest : public testing::TestWithParam<TStructureCase> {};

// The same body runs for every row of the table below; only the change and the three expected
// numbers differ.
TEST_P(NodeStructureTest, CountsAndHeightsFollowTheChange)
{
    TSampleTree S;
    // ASSERT rather than EXPECT, so a broken starting shape stops the case before the change runs
    // and muddles the numbers.
    ASSERT_TRUE(TreeIsConsistent(S.Tree.get()));
    GetParam().Change(S);
    EXPECT_TRUE(TreeIsConsistent(S.Tree.get()));
    EXPECT_EQ(S.Tree->TotalCount(), GetParam().TotalCount);
    EXPECT_EQ(S.Tree->VisibleCount(), GetParam().VisibleCount);
    // Subtracting the root's own row leaves the sum of the rows in view. Unchanged, that is 7 rows
    // × 18 = 126; in TallerRow, N121 alone becomes 40, giving 6 × 18 + 40.
    EXPECT_EQ(S.Tree->RootNode()->TotalHeight - S.Tree->RootNode()->NodeHeight, GetParam().ContentHeight);
}

// VisibleCount counts rows in view, not nodes with the visible flag. GrowLeaf gives N3 four
// children, so the total rises from 9 to 13, but N3 stays collapsed and visible stays 7. The name
// lambda at the end turns each row's Name into the gtest case name.
INSTANTIATE_TEST_SUITE_P(
    Changes, NodeStructureTest,
    testing::Values(
        TStructureCase{"Unchanged", [](TSampleTree&) {}, 9, 7, 7 * 18},
        TStructureCase{"AddTopLevel", [](TSampleTree& S) { S.Tree->AddChild(nullptr, IdData(4)); }, 10, 8, 8 * 18},
        TStructureCase{"AddUnderCollapsed", [](TSampleTree& S) { S.Tree->AddChild(S.N2, IdData(23)); }, 10, 7, 7 * 18},
        TStructureCase{"GrowCollapsedParent", [](TSampleTree& S) { S.Tree->SetChildCount(S.N2, 5); }, 12, 7, 7 * 18},
        TStructureCase{"GrowLeaf", [](TSampleTree& S) { S.Tree->SetChildCount(S.N3, 4); }, 13, 7, 7 * 18},
        TStructureCase{"GrowExpandedParent", [](TSampleTree& S) { S.Tree->SetChildCount(S.N12, 4); }, 11, 9, 9 * 18},
        TStructureCase{"RegrowAfterDeletingEveryChild",
                       [](TSampleTree& S) {
                           // Deleting both children of the expanded N12 first drops the total to 7
                           // and the rows in view to 5.
                           S.Tree->DeleteNode(S.N121);
                           S.Tree->DeleteNode(S.N122);
                           // N12 now has no children, so this expand leaves it collapsed, as in
                           // ExpansionWithoutChildrenLeavesTheNodeCollapsed. The two children
                           // added next count toward the total of 9 but not toward the 5 rows in
                           // view.
                           S.Tree->SetExpanded(S.N12, true);
                           S.Tree->SetChildCount(S.N12, 2);
                       },
                       9, 5, 5 * 18},
        TStructureCase{"ShrinkExpandedParent", [](TSampleTree& S) { S.Tree->SetChildCount(S.N12, 1); }, 8, 6, 6 * 18},
        TStructureCase{"InsertBefore", [](TSampleTree& S) { S.Tree->InsertNode(S.N122, amInsertBefore, IdData(9)); },
                       10, 8, 8 * 18},
        TStructureCase{"InsertAfterCollapsedChild",
                       [](TSampleTree& S) { S.Tree->InsertNode(S.N21, amInsertAfter, IdData(9)); }, 10, 7, 7 * 18},
        TStructureCase{"InsertFirstChild", [](TSampleTree& S) { S.Tree->InsertNode(S.N1, amAddChildFirst, IdData(9)); },
                       10, 8, 8 * 18},
        TStructureCase{"InsertLastChildOfLeaf",
                       [](TSampleTree& S) { S.Tree->InsertNode(S.N3, amAddChildLast, IdData(9)); }, 10, 7, 7 * 18},
        TStructureCase{"DeleteSubtree", [](TSampleTree& S) { S.Tree->DeleteNode(S.N12); }, 6, 4, 4 * 18},
        TStructureCase{"DeleteHiddenChildren",
                       [](TSampleTree& S) {
                           // Both children of the collapsed N2 are hidden before the delete.
                           // Removing them takes the total from 9 to 7 and must not take anything
                           // from the 7 rows in view, which never included them.
                           S.Tree->SetVisible(S.N21, false);
                           S.Tree->SetVisible(S.N22, false);
                           S.Tree->DeleteChildren(S.N2);
                       },
                       7, 7, 7 * 18},
        TStructureCase{"DeleteOnlyChildren", [](TSampleTree& S) { S.Tree->DeleteChildren(S.N1); }, 5, 3, 3 * 18},
        TStructureCase{"DeleteHiddenChildOfExpanded",
                       [](TSampleTree& S) {
                           // Hiding N11 already drops the rows in view to 6, so deleting it must
                           // only lower the total, to 8, and leave 6 rows.
                           S.Tree->SetVisible(S.N11, false);
                           S.Tree->DeleteNode(S.N11);
                       },
                       8, 6, 6 * 18},
        TStructureCase{"MoveHiddenNodeUnderExpanded",
                       [](TSampleTree& S) {
                           // N21 is hidden before the move, so landing as the last child of the
                           // expanded N12 adds no row. Both counts stay at 9 and 7.
                           S.Tree->SetVisible(S.N21, false);
                           S.Tree->MoveTo(S.N21, S.N12, amAddChildLast, false);
                       },
                       9, 7, 7 * 18},
        TStructureCase{"MoveTheOnlyShownChildAway",
                       [](TSampleTree& S) {
                           // With N22 hidden, N21 is the only child of N2 that could show. Moving
                           // it under the collapsed leaf N3 still changes neither count.
                           S.Tree->SetVisible(S.N22, false);
                           S.Tree->MoveTo(S.N21, S.N3, amAddChildLast, false);
                       },
                       9, 7, 7 * 18},
        TStructureCase{"DeleteLastChildCollapsesParent",
                       [](TSampleTree& S) {
                           // Removing both children of the expanded N12 removes two rows in view.
                           // N12 ends childless, and RegrowAfterDeletingEveryChild relies on it
                           // also ending collapsed.
                           S.Tree->DeleteNode(S.N121);
                           S.Tree->DeleteNode(S.N122);
                       },
                       7, 5, 5 * 18},
        TStructureCase{"Collapse", [](TSampleTree& S) { S.Tree->SetExpanded(S.N1, false); }, 9, 3, 3 * 18},
        TStructureCase{"Expand", [](TSampleTree& S) { S.Tree->SetExpanded(S.N2, true); }, 9, 9, 9 * 18},
        TStructureCase{"HideExpandedParent", [](TSampleTree& S) { S.Tree->SetVisible(S.N1, false); }, 9, 2, 2 * 18},
        TStructureCase{"HideChildOfCollapsed", [](TSampleTree& S) { S.Tree->SetVisible(S.N21, false); }, 9, 7, 7 * 18},
        TStructureCase{"HideThenExpand",
                       [](TSampleTree& S) {
                           // Hiding N21 before expanding N2 means the expansion shows only N22,
                           // giving 8 rows instead of 9 in the Expand case.
                           S.Tree->SetVisible(S.N21, false);
                           S.Tree->SetExpanded(S.N2, true);
                       },
                       9, 8, 8 * 18},
        TStructureCase{"FullExpand", [](TSampleTree& S) { S.Tree->FullExpand(); }, 9, 9, 9 * 18},
        TStructureCase{"FullCollapse", [](TSampleTree& S) { S.Tree->FullCollapse(); }, 9, 3, 3 * 18},
        TStructureCase{"TallerRow", [](TSampleTree& S) { S.Tree->SetNodeHeight(S.N121, 40); }, 9, 7, 6 * 18 + 40},
        TStructureCase{"TallerHiddenRow", [](TSampleTree& S) { S.Tree->SetNodeHeight(S.N21, 40); }, 9, 7, 7 * 18},
        TStructureCase{"ResetNode", [](TSampleTree& S) { S.Tree->ResetNode(S.N12); }, 7, 5, 5 * 18},
        TStructureCase{"Clear", [](TSampleTree& S) { S.Tree->Clear(); }, 0, 0, 0}),
    [](const testing::TestParamInfo<TStructureCase>& Info) { return std::string(Info.param.Name); });

// With toAutoFreeOnCollapse, collapsing a node frees its whole subtree but keeps the node's
// has-children mark.
TEST(DataTreeNodes, CollapsingAParentFreesItsChildrenUnderAutoFree)
{
    std::vector<int> Freed;
    TSampleTree S;
    // Adds the flag to the current auto options instead of replacing them, so other defaults stay
    // as they were.
    S.Tree->TreeOptions()->SetAutoOptions(S.Tree->TreeOptions()->AutoOptions() + TDTAutoOptions{toAutoFreeOnCollapse});
    // IdOf reads each node's user data inside the handler, so this also checks that a node's data
    // is still readable when it is reported as freed.
    S.Tree->OnFreeNode = [&](TBaseDataTree* T, PDataNode Node) { Freed.push_back(IdOf(T, Node)); };
    S.Tree->SetExpanded(S.N1, false);
    // Children are freed before their parent, and the last child first: 122 and 121 go before 12,
    // and 12 goes before 11.
    EXPECT_EQ(Freed, (std::vector<int>{122, 121, 12, 11}));
    // N1 still reports children while its child count is 0.
    EXPECT_TRUE(S.Tree->HasChildren(S.N1));
    EXPECT_EQ(S.Tree->ChildCount(S.N1), 0u);
    EXPECT_TRUE(TreeIsConsistent(S.Tree.get()));
}

TEST(DataTreeNodes, UserDataHoldsAWholePointer)
{
    TTreePtr Tree = MakeTree();
    // The user data passed to AddChild is a pointer value. The test checks that the whole value is
    // stored in the node's data area, not just a part of it.
    void* Object = reinterpret_cast<void*>(static_cast<uintptr_t>(0x123456789ABCDEF0ull));
    PDataNode Node = Tree->AddChild(nullptr, Object);
    void* Stored = nullptr;
    // Copies pointer-sized bytes out of the data area and compares them with the value passed in;
    // the alignment of that area is asserted separately below.
    std::memcpy(&Stored, Tree->GetNodeData(Node), sizeof(Stored));
    EXPECT_EQ(Stored, Object);
    // Passing data to AddChild marks the node with nsInitialUserData.
    EXPECT_TRUE(Node->States.Contains(nsInitialUserData));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Tree->GetNodeData(Node)) % alignof(void*), 0u);
    // Neither a null node nor the hidden root yields a data area.
    EXPECT_EQ(Tree->GetNodeData(nullptr), nullptr);
    EXPECT_EQ(Tree->GetNodeData(Tree->RootNode()), nullptr);
}

// NodeDataSize is set below pointer size, and Insert picks InsertNode or AddChild as the call that
// passes initial data.
struct TNoRoomCase {
    const char* Name;
    int NodeDataSize;
    bool Insert;
};

class UserDataRoomTest : public testing::TestWithParam<TNoRoomCase> {};

// The data space is checked before the new node joins the tree. Only the node count and the
// structure-change count can show whether it was linked.
TEST_P(UserDataRoomTest, TooLittleRoomRaisesBeforeTheNodeIsLinked)
{
    TTreePtr Tree = MakeTree();
    // The size is set before any node exists. Existing is then added without user data, so that
    // call must succeed even with too little room.
    Tree->SetNodeDataSize(GetParam().NodeDataSize);
    PDataNode Existing = Tree->AddChild(nullptr);
    int StructureChanges = 0;
    // Counting starts only after Existing is in place, so any count above zero means the failing
    // call reported a change.
    Tree->OnStructureChange = [&](TBaseDataTree*, PDataNode, TChangeReason) { ++StructureChanges; };
    try {
        if (GetParam().Insert)
            Tree->InsertNode(Existing, amInsertAfter, IdData(7));
        else
            Tree->AddChild(nullptr, IdData(7));
        // Reached only if neither call threw; a thrown error of a different type fails the test by
        // escaping the try.
        ADD_FAILURE() << "no error";
    } catch (const EDataTreeError& E) {
        EXPECT_EQ(E.Message(), "Cannot set initial user data because there is not enough user data space allocated.");
        // The error also carries a fixed help context, compared here with the expected one.
        EXPECT_EQ(E.HelpContext(), 2008);
    }
    // One node and no structure changes means the refused node was never linked into the tree.
    EXPECT_EQ(Tree->TotalCount(), 1u);
    EXPECT_EQ(StructureChanges, 0);
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, UserDataRoomTest,
                         testing::Values(TNoRoomCase{"AddNoData", 0, false}, TNoRoomCase{"AddFourBytes", 4, false},
                                         TNoRoomCase{"InsertNoData", 0, true},
                                         TNoRoomCase{"InsertFourBytes", 4, true}),
                         [](const testing::TestParamInfo<TNoRoomCase>& Info) { return std::string(Info.param.Name); });

// Each case tries one change that toReadOnly must refuse. The test body checks the same three
// facts for every case.
struct TReadOnlyCase {
    const char* Name;
    std::function<void(TSampleTree&)> Change;
};

class ReadOnlyTest : public testing::TestWithParam<TReadOnlyCase> {};

TEST_P(ReadOnlyTest, StructureChangesAreIgnored)
{
    TSampleTree S;
    // Adds toReadOnly to the existing misc options after the sample tree is built, so the nine
    // nodes are already in place.
    S.Tree->TreeOptions()->SetMiscOptions(S.Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toReadOnly});
    GetParam().Change(S);
    // Each case would change at least one of these: the count of 9, N121's 18-pixel row, or N2's
    // children.
    EXPECT_EQ(S.Tree->TotalCount(), 9u);
    EXPECT_EQ(S.N121->NodeHeight, 18u);
    EXPECT_TRUE(S.Tree->HasChildren(S.N2));
    EXPECT_TRUE(TreeIsConsistent(S.Tree.get()));
}

// AddChild also has to signal the refusal by returning nullptr; the other cases are only checked
// through the tree's state afterwards.
INSTANTIATE_TEST_SUITE_P(
    Operations, ReadOnlyTest,
    testing::Values(TReadOnlyCase{"AddChild", [](TSampleTree& S) { EXPECT_EQ(S.Tree->AddChild(nullptr), nullptr); }},
                    TReadOnlyCase{"SetChildCount", [](TSampleTree& S) { S.Tree->SetChildCount(S.N3, 3); }},
                    TReadOnlyCase{"DeleteNode", [](TSampleTree& S) { S.Tree->DeleteNode(S.N12); }},
                    TReadOnlyCase{"DeleteChildren", [](TSampleTree& S) { S.Tree->DeleteChildren(S.N2); }},
                    TReadOnlyCase{"Clear", [](TSampleTree& S) { S.Tree->Clear(); }},
                    TReadOnlyCase{"HasChildren", [](TSampleTree& S) { S.Tree->SetHasChildren(S.N2, false); }},
                    TReadOnlyCase{"NodeHeight", [](TSampleTree& S) { S.Tree->SetNodeHeight(S.N121, 30); }}),
    [](const testing::TestParamInfo<TReadOnlyCase>& Info) { return std::string(Info.param.Name); });

// Unlike AddChild, InsertNode still adds a node under toReadOnly. The new node follows N1 as its
// next sibling and raises the total to 10.
TEST(DataTreeNodes, InsertingIsNotRefusedUnderReadOnly)
{
    TSampleTree S;
    S.Tree->TreeOptions()->SetMiscOptions(S.Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toReadOnly});
    PDataNode Inserted = S.Tree->InsertNode(S.N1, amInsertAfter);
    ASSERT_NE(Inserted, nullptr);
    EXPECT_EQ(S.Tree->GetNextSibling(S.N1), Inserted);
    EXPECT_EQ(S.Tree->TotalCount(), 10u);
    EXPECT_TRUE(TreeIsConsistent(S.Tree.get()));
}

// The fixture helper adds five top-level nodes whose ids run 1 to 5, as the walk shows.
TEST(DataTreeNodes, InsertingBeforeANodeShiftsTheFollowingIndexes)
{
    TTreePtr Tree = MakeTree();
    std::vector<PDataNode> Nodes = AddChildren(Tree.get(), nullptr, 5, 1);
    // Nodes[3] holds id 4 at index 3. The new node takes index 3, and the two nodes after it move
    // to 4 and 5.
    PDataNode New = Tree->InsertNode(Nodes[3], amInsertBefore, IdData(9));
    EXPECT_EQ(New->Index, 3u);
    EXPECT_EQ(Nodes[3]->Index, 4u);
    EXPECT_EQ(Nodes[4]->Index, 5u);
    EXPECT_EQ(Walk(Tree.get(), Tree->GetFirst(), [&](PDataNode N) { return Tree->GetNext(N); }),
              (std::vector<int>{1, 2, 3, 9, 4, 5}));
}

// At the top level, InsertNode treats the hidden root and nullptr as places for new top-level
// nodes. Inserting before the root adds a first node, inserting after nullptr adds a last node,
// and amNoWhere adds nothing and returns nullptr.
TEST(DataTreeNodes, InsertingAtTheRootAddsTopLevelNodes)
{
    TTreePtr Tree = MakeTree();
    AddChildren(Tree.get(), nullptr, 2, 1);
    Tree->InsertNode(Tree->RootNode(), amInsertBefore, IdData(0x70));
    Tree->InsertNode(nullptr, amInsertAfter, IdData(0x71));
    EXPECT_EQ(Tree->InsertNode(nullptr, amNoWhere, IdData(0x72)), nullptr);
    EXPECT_EQ(Walk(Tree.get(), Tree->GetFirst(), [&](PDataNode N) { return Tree->GetNextSibling(N); }),
              (std::vector<int>{0x70, 1, 2, 0x71}));
}

// With reindexing turned off, deleting Nodes[1] leaves the indexes at 0, 2 and 3. That is why the
// consistency check runs with false as its second argument.
TEST(DataTreeNodes, DeletingWithoutReindexLeavesTheGap)
{
    TTreePtr Tree = MakeTree();
    std::vector<PDataNode> Nodes = AddChildren(Tree.get(), nullptr, 4, 1);
    Tree->DeleteNode(Nodes[1], false);
    EXPECT_EQ(Nodes[2]->Index, 2u);
    EXPECT_EQ(Nodes[3]->Index, 3u);
    EXPECT_TRUE(TreeIsConsistent(Tree.get(), false));
}

// Each structure change is reported with the node whose children changed. A top-level change is
// reported with nullptr, unless the caller passed the hidden root itself.
TEST(DataTreeNodes, StructureChangesNameTheParent)
{
    TSampleTree S;
    std::vector<std::pair<PDataNode, TChangeReason>> Reports;
    S.Tree->OnStructureChange = [&](TBaseDataTree*, PDataNode Node, TChangeReason Reason) {
        Reports.emplace_back(Node, Reason);
    };
    // N3 is top-level, so its deletion names nullptr, not the root.
    S.Tree->DeleteNode(S.N3);
    S.Tree->DeleteChildren(S.N2);
    // After this call the tree is empty, and the AddChild below is reported as an addition at
    // nullptr.
    S.Tree->DeleteChildren(nullptr);
    S.Tree->AddChild(nullptr);
    // Passing RootNode() explicitly makes the report name the root pointer, unlike the nullptr
    // form two lines up.
    S.Tree->DeleteChildren(S.Tree->RootNode());
    using TReport = std::pair<PDataNode, TChangeReason>;
    EXPECT_EQ(Reports, (std::vector<TReport>{{nullptr, crChildDeleted},
                                             {S.N2, crChildDeleted},
                                             {nullptr, crChildDeleted},
                                             {nullptr, crChildAdded},
                                             {S.Tree->RootNode(), crChildDeleted}}));
}

// Shrinking N12 from 2 children to 1 may fire more than one report, and every one must be
// crChildDeleted. Growing it from 1 to 3 fires exactly one crChildAdded.
TEST(DataTreeNodes, ShrinkingTheChildCountIsReportedAsADeletion)
{
    TSampleTree S;
    std::vector<TChangeReason> Reasons;
    S.Tree->OnStructureChange = [&](TBaseDataTree*, PDataNode, TChangeReason Reason) { Reasons.push_back(Reason); };
    S.Tree->SetChildCount(S.N12, 1);
    ASSERT_FALSE(Reasons.empty());
    for (TChangeReason Reason : Reasons)
        EXPECT_EQ(Reason, crChildDeleted);
    Reasons.clear();
    S.Tree->SetChildCount(S.N12, 3);
    EXPECT_EQ(Reasons, std::vector<TChangeReason>{crChildAdded});
}

// After Clear, the root's TotalHeight is back to just its own row of DefaultNodeHeight. Both
// scroll offsets are 0, and the focus set on N11 beforehand is gone.
TEST(DataTreeNodes, ClearEmptiesEverything)
{
    TSampleTree S;
    S.Tree->SetFocusedNode(S.N11);
    S.Tree->Clear();
    EXPECT_EQ(S.Tree->TotalCount(), 0u);
    EXPECT_EQ(S.Tree->RootNode()->TotalHeight, S.Tree->DefaultNodeHeight());
    EXPECT_EQ(S.Tree->VisibleCount(), 0u);
    EXPECT_EQ(S.Tree->OffsetX(), 0);
    EXPECT_EQ(S.Tree->OffsetY(), 0);
    EXPECT_EQ(S.Tree->FocusedNode(), nullptr);
}

// Internal data areas are handed out in order, before any node exists, and the user data lies
// after all of them. Requests of 1 and 2 bytes take 4 bytes each here, so the offsets are 4 apart
// and the total is 8.
TEST(DataTreeNodes, InternalDataAreasComeBeforeTheUserData)
{
    TTreePtr Tree = MakeTree();
    const uint32_t First = Tree->AllocateInternalDataArea(1);
    const uint32_t Second = Tree->AllocateInternalDataArea(2);
    EXPECT_EQ(Second - First, 4u);
    EXPECT_EQ(Tree->TotalInternalDataSize(), 8u);
    PDataNode Node = Tree->AddChild(nullptr, IdData(5));
    // The user data starts no earlier than the end of the second 4-byte area, measured from the
    // node's own address.
    EXPECT_GE(static_cast<char*>(Tree->GetNodeData(Node)) - reinterpret_cast<char*>(Node), Second + 4);
    EXPECT_EQ(IdOf(Tree.get(), Node), 5);
    // Once a node exists, a further request fails with the assertion text and leaves the total at
    // 8.
    EXPECT_TREE_ASSERTION(Tree->AllocateInternalDataArea(4),
                          "Internal data allocation must be done before any node is created.");
    EXPECT_EQ(Tree->TotalInternalDataSize(), 8u);
}

TEST(DataTreeNodes, NodeDataSizeIsAskedOnceWhenUnset)
{
    // Built with New directly rather than MakeTree, so the tree starts with no data size and the
    // handler below is asked for one.
    TTreePtr Tree(New<TTestTree>(nullptr));
    // A negative size reads back as -1, the unset value that triggers the OnGetNodeDataSize
    // request.
    Tree->SetNodeDataSize(-5);
    EXPECT_EQ(Tree->NodeDataSize(), -1);
    int Asked = 0;
    Tree->OnGetNodeDataSize = [&](TBaseDataTree*, int& Size) {
        ++Asked;
        Size = sizeof(void*);
    };
    // Three nodes are added, yet the handler is asked only once. Its answer is stored as
    // NodeDataSize.
    AddChildren(Tree.get(), nullptr, 3, 1);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Tree->NodeDataSize(), static_cast<int>(sizeof(void*)));
}

TEST(DataTreeNodes, ANewDataSizeRemakesTheNodesAfterTheOldOnesAreFreed)
{
    TTreePtr Tree = MakeTree();
    AddChildren(Tree.get(), nullptr, 3, 1);
    std::vector<int> Freed;
    // The handler reads the user data of every node that goes, as a handler that
    // releases an object reference does.
    Tree->OnFreeNode = [&](TBaseDataTree* T, PDataNode Node) { Freed.push_back(IdOf(T, Node)); };
    // Changing the size with nodes present frees them last first (3, 2, 1) and then rebuilds them.
    // The tree therefore still has 3 top-level nodes, now with no data space.
    Tree->SetNodeDataSize(0);
    EXPECT_EQ(Freed, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(Tree->NodeDataSize(), 0);
    EXPECT_EQ(Tree->RootNodeCount(), 3u);
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

// Under toReadOnly a new data size is ignored and the node keeps the pointer-sized area MakeTree
// gave it, still holding id 1. Once the flag is removed, the same call takes effect and the single
// top-level node is rebuilt.
TEST(DataTreeNodes, AReadOnlyTreeKeepsTheDataSizeOfTheNodesItKeeps)
{
    TTreePtr Tree = MakeTree();
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toReadOnly});
    Tree->SetNodeDataSize(64);
    EXPECT_EQ(Tree->NodeDataSize(), static_cast<int>(sizeof(void*)));
    EXPECT_EQ(Tree->GetFirst(), Node);
    EXPECT_EQ(IdOf(Tree.get(), Node), 1);
    Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() - TDTMiscOptions{toReadOnly});
    Tree->SetNodeDataSize(64);
    EXPECT_EQ(Tree->NodeDataSize(), 64);
    EXPECT_EQ(Tree->RootNodeCount(), 1u);
}

// SetRootNodeCount creates nodes without calling OnInitNode. GetFirstNoInit reaches the first one
// without initialising it.
TEST(DataTreeNodes, RootNodeCountMakesUninitialisedNodes)
{
    TTreePtr Tree = MakeTree();
    int Inits = 0;
    Tree->OnInitNode = [&](TBaseDataTree*, PDataNode, PDataNode, TDataNodeInitStates&) { ++Inits; };
    Tree->SetRootNodeCount(3);
    EXPECT_EQ(Tree->RootNodeCount(), 3u);
    EXPECT_EQ(Inits, 0);
    EXPECT_FALSE(Tree->GetFirstNoInit()->States.Contains(nsInitialized));
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

// The default height applies to nodes created after it is set: the node added under 30 keeps 30
// after the default is set to 0. A default of 0 reads back as 18.
TEST(DataTreeNodes, DefaultNodeHeightZeroMeans18)
{
    TTreePtr Tree = MakeTree();
    Tree->SetDefaultNodeHeight(30);
    PDataNode Node = Tree->AddChild(nullptr);
    EXPECT_EQ(Node->NodeHeight, 30u);
    Tree->SetDefaultNodeHeight(0);
    EXPECT_EQ(Tree->DefaultNodeHeight(), 18u);
    EXPECT_EQ(Node->NodeHeight, 30u);
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

// With toVariableNodeHeight each node is measured at 25 pixels. Three nodes are added, and
// SetChildCount then raises the count to 5, adding two more. The content height must be 5 × 25 =
// 125, so no node's measured height is counted twice.
TEST(DataTreeNodes, MeasuredHeightsAreCountedOnce)
{
    TTreePtr Tree = MakeTree();
    Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toVariableNodeHeight});
    Tree->OnMeasureItem = [](TBaseDataTree*, TCanvas*, PDataNode, int& Height) { Height = 25; };
    AddChildren(Tree.get(), nullptr, 3, 1);
    Tree->SetChildCount(nullptr, 5);
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
    EXPECT_EQ(Tree->RootNode()->TotalHeight - Tree->RootNode()->NodeHeight, 5u * 25);
}

// --- assertions leave the tree as it was ---

struct TAssertionCase {
    // Call triggers one assertion on the sample tree or on a separate tree, and Text is the
    // message the assertion must carry.
    const char* Name;
    std::function<void(TSampleTree&)> Call;
    const char* Text;
};

// After each failing call, the test checks that the selection, the focus, the iterating state and
// the node count are unchanged.
class TreeAssertionTest : public testing::TestWithParam<TAssertionCase> {};

TEST_P(TreeAssertionTest, FailsWithItsTextAndChangesNothing)
{
    TSampleTree S;
    // A selection and a focus are set before the call so the test can check that the failed call
    // kept both.
    S.Tree->SetSelected(S.N11, true);
    S.Tree->SetFocusedNode(S.N12);
    EXPECT_TREE_ASSERTION(GetParam().Call(S), GetParam().Text);
    EXPECT_EQ(S.Tree->TotalCount(), 9u);
    EXPECT_EQ(S.Tree->SelectedCount(), 1u);
    EXPECT_EQ(S.Tree->FocusedNode(), S.N12);
    // tsIterating must be cleared even when the assertion fires inside an IterateSubtree callback.
    EXPECT_FALSE(S.Tree->HasState(tsIterating));
    EXPECT_TRUE(TreeIsConsistent(S.Tree.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, TreeAssertionTest,
    testing::Values(
        TAssertionCase{"NodeDataSizeUnset",
                       [](TSampleTree& S) {
                           // A separate tree, with its data size set to 0, gives the failure
                           // without touching S, which is then checked as unchanged.
                           TTreePtr Other(New<TTestTree>(nullptr));
                           Other->SetNodeDataSize(0);
                           Other->GetNodeData(Other->AddChild(nullptr));
                           (void)S;
                       },
                       "NodeDataSize not initialized."},
        TAssertionCase{"DeleteWhileIterating",
                       [](TSampleTree& S) {
                           // Deleting the node being visited, from inside the iteration callback,
                           // must assert with the text below.
                           S.Tree->IterateSubtree(nullptr,
                                                  [&](TBaseDataTree*, PDataNode Node, void*, bool&) {
                                                      S.Tree->DeleteNode(Node);
                                                  },
                                                  nullptr);
                       },
                       "Deleting nodes during tree iteration leads to invalid pointers."},
        TAssertionCase{"LevelDifferenceOfNil", [](TSampleTree& S) { S.Tree->CountLevelDifference(nullptr, S.N1); },
                       "Both nodes must be Assigned."},
        TAssertionCase{"VisibilityOfRoot", [](TSampleTree& S) { S.Tree->SetVisible(S.Tree->RootNode(), false); },
                       "Invalid parameter."},
        TAssertionCase{"VisiblePathOfNil", [](TSampleTree& S) { S.Tree->VisiblePath(nullptr); }, "Invalid parameters."},
        TAssertionCase{"FullyVisibleRoot", [](TSampleTree& S) { S.Tree->SetFullyVisible(S.Tree->RootNode(), true); },
                       "Invalid parameter"},
        TAssertionCase{"NextOfRoot", [](TSampleTree& S) { S.Tree->GetNextNoInit(S.Tree->RootNode()); },
                       "Node must not be the hidden root node."},
        TAssertionCase{"IterateRoot",
                       [](TSampleTree& S) {
                           S.Tree->IterateSubtree(S.Tree->RootNode(), [](TBaseDataTree*, PDataNode, void*, bool&) {},
                                                  nullptr);
                       },
                       "Node must not be the hidden root node."},
        TAssertionCase{"PreviousOfUninitialised",
                       [](TSampleTree& S) {
                           // SetRootNodeCount leaves the node uninitialised, and GetPrevious
                           // refuses such a node, while GetFirstNoInit does not.
                           TTreePtr Other = MakeTree();
                           Other->SetRootNodeCount(1);
                           Other->GetPrevious(Other->GetFirstNoInit());
                           (void)S;
                       },
                       "Node must already be initialized."},
        TAssertionCase{"CompareNil", [](TSampleTree& S) { S.Tree->CompareNodePositions(S.N1, nullptr); },
                       "Nodes must never be nil."},
        TAssertionCase{"ToggleNil", [](TSampleTree& S) { S.Tree->ToggleNode(nullptr); }, "Node must not be nil."},
        TAssertionCase{"VisibleParentOfNil", [](TSampleTree& S) { S.Tree->GetVisibleParent(nullptr); },
                       "Node must not be nil."},
        TAssertionCase{"SelectNil", [](TSampleTree& S) { S.Tree->AddToSelection(nullptr); }, "Node must not be nil!"},
        TAssertionCase{"RangeToNil", [](TSampleTree& S) { S.Tree->SelectNodes(S.N1, nullptr, false); },
                       "EndNode must not be nil!"},
        TAssertionCase{"DisplayRectOfRoot",
                       [](TSampleTree& S) { S.Tree->GetDisplayRect(S.Tree->RootNode(), NoColumn, false); },
                       "Node must not be the hidden root node."}),
    [](const testing::TestParamInfo<TAssertionCase>& Info) { return std::string(Info.param.Name); });

// --- nodes that are freed are forgotten everywhere ---

// An edit link that refuses to stop, as an editor with an invalid value does.
class TStubbornLink : public TInterfacedObject, public IDTEditLink {
    // An edit link whose CancelEdit and EndEdit both return false, so the tree cannot stop editing
    // by asking it.
    TARN_CLASS(TStubbornLink, TInterfacedObject)
public:
    // Answers interface queries for IDTEditLink through the QueryInterfaces helper.
    int32_t QueryInterface(const TGUID& IID, void** Obj) override { return QueryInterfaces<IDTEditLink>(this, IID, Obj); }
    bool BeginEdit() override { return true; }
    bool CancelEdit() override { return false; }
    bool EndEdit() override { return false; }
    bool PrepareEdit(TBaseDataTree*, PDataNode, TColumnIndex) override { return true; }
    TRect GetBounds() override { return {}; }
    void ProcessMessage(TMessage&) override {}
    void SetBounds(TRect) override {}
};

// Point sets one field of the tree to a node, and Read checks the field after that node has been
// freed.
struct TDanglingCase {
    const char* Name;
    // Points a field of the tree at Node.
    std::function<void(TTestTree*, PDataNode)> Point;
    // Drives the code that reads the field after Node was freed; the test fails if it
    // still sees the freed node.
    std::function<void(TTestTree*, PDataNode Freed)> Read;
};

class DanglingFieldTest : public testing::TestWithParam<TDanglingCase> {};

// Pointing at N121 and then deleting its parent N12 frees N121 together with its subtree. Read
// receives the freed pointer only to compare against it.
TEST_P(DanglingFieldTest, FreeingTheNodeClearsTheField)
{
    TSampleTree S;
    GetParam().Point(S.Tree.get(), S.N121);
    S.Tree->DeleteNode(S.N12);
    GetParam().Read(S.Tree.get(), S.N121);
    EXPECT_TRUE(TreeIsConsistent(S.Tree.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DanglingFieldTest,
    testing::Values(
        TDanglingCase{"HotNode", [](TTestTree* T, PDataNode N) { T->FCurrentHotNode = N; },
                      [](TTestTree* T, PDataNode) {
                          // HotNode() is cleared. The check image for the first node's new check
                          // box is then computed with no hot node left to read.
                          EXPECT_EQ(T->HotNode(), nullptr);
                          T->SetCheckType(T->GetFirst(), ctCheckBox);
                          EXPECT_EQ(T->GetCheckImage(T->GetFirst()), 9);
                      }},
        TDanglingCase{"Focus", [](TTestTree* T, PDataNode N) { T->SetFocusedNode(N); },
                      [](TTestTree* T, PDataNode) {
                          EXPECT_EQ(T->FocusedNode(), nullptr);
                          T->SetFocusedNode(T->GetFirst());
                          EXPECT_EQ(IdOf(T, T->FocusedNode()), 1);
                      }},
        TDanglingCase{"RangeAnchor",
                      [](TTestTree* T, PDataNode N) {
                          // Multi-select lets selecting N set the range anchor. Read then expects
                          // RangeAnchor() to be empty.
                          T->TreeOptions()->SetSelectionOptions({toMultiSelect});
                          T->SetSelected(N, true);
                      },
                      [](TTestTree* T, PDataNode) {
                          EXPECT_EQ(T->RangeAnchor(), nullptr);
                          // With no anchor left, a shift-click on the second top-level node
                          // selects three nodes without reading the freed anchor.
                          T->HandleClickSelection(nullptr, T->GetFirst()->NextSibling, TShiftState{ssShift}, false);
                          EXPECT_EQ(T->SelectedCount(), 3u);
                      }},
        TDanglingCase{"PendingChange",
                      [](TTestTree* T, PDataNode N) {
                          // BeginUpdate holds the change notification for this selection until
                          // EndUpdate.
                          T->BeginUpdate();
                          T->SetSelected(N, true);
                      },
                      [](TTestTree* T, PDataNode Freed) {
                          PDataNode Reported = Freed;
                          T->OnChange = [&](TBaseDataTree*, PDataNode Node) { Reported = Node; };
                          T->EndUpdate();
                          // The held notification must not name the freed node when it is
                          // delivered. The selection count is 0 because N121 left the selection
                          // when it was freed.
                          EXPECT_NE(Reported, Freed);
                          EXPECT_EQ(T->SelectedCount(), 0u);
                      }},
        TDanglingCase{"PendingStructureChange",
                      [](TTestTree* T, PDataNode N) {
                          // The held structure change names N121.
                          T->BeginUpdate();
                          T->StructureChange(N, crNodeAdded);
                      },
                      [](TTestTree* T, PDataNode Freed) {
                          // The last report named the deleted parent, which went too.
                          PDataNode Reported = Freed;
                          T->OnStructureChange = [&](TBaseDataTree*, PDataNode Node, TChangeReason) { Reported = Node; };
                          T->EndUpdate();
                          // The held report comes out with nullptr.
                          EXPECT_EQ(Reported, nullptr);
                      }},
        TDanglingCase{"DropTarget", [](TTestTree* T, PDataNode N) { T->FDropTargetNode = N; },
                      [](TTestTree* T, PDataNode) { EXPECT_EQ(T->DropTargetNode(), nullptr); }},
        TDanglingCase{"LastSearchHit", [](TTestTree* T, PDataNode N) { T->FLastSearchNode = N; },
                      [](TTestTree* T, PDataNode) { EXPECT_EQ(T->FLastSearchNode, nullptr); }},
        TDanglingCase{"PendingCheck", [](TTestTree* T, PDataNode N) { T->FCheckNode = N; },
                      [](TTestTree* T, PDataNode) { EXPECT_EQ(T->FCheckNode, nullptr); }},
        TDanglingCase{"DragSelection",
                      [](TTestTree* T, PDataNode N) { T->FDragSelection = {T->GetFirst(), N, N->Parent}; },
                      [](TTestTree* T, PDataNode) { EXPECT_EQ(T->FDragSelection, TNodeArray{T->GetFirst()}); }},
        TDanglingCase{"EditedNode",
                      [](TTestTree* T, PDataNode N) {
                          // Focus goes to N, and editing starts with a link that refuses to end or
                          // cancel. Deleting the node must still stop editing, release the link
                          // and clear the focus.
                          T->SetFocusedNode(N);
                          T->FEditLink = TInterfacePtr<IDTEditLink>(New<TStubbornLink>());
                          T->EnterEditing();
                      },
                      [](TTestTree* T, PDataNode) {
                          EXPECT_FALSE(T->IsEditing());
                          EXPECT_FALSE(T->FEditLink);
                          EXPECT_EQ(T->FocusedNode(), nullptr);
                      }}),
    [](const testing::TestParamInfo<TDanglingCase>& Info) { return std::string(Info.param.Name); });

// Even with a link that refuses to stop editing, deleting the focused node's subtree fires
// OnFocusChanged exactly once, with nullptr, and leaves the tree out of edit mode.
TEST(DataTreeNodes, DeletingAFocusedNodeWhoseEditorHoldsOnReportsTheFocusGone)
{
    TSampleTree S;
    S.Tree->SetFocusedNode(S.N121);
    S.Tree->FEditLink = TInterfacePtr<IDTEditLink>(New<TStubbornLink>());
    S.Tree->EnterEditing();
    std::vector<PDataNode> Reported;
    S.Tree->OnFocusChanged = [&](TBaseDataTree*, PDataNode Node, TColumnIndex) { Reported.push_back(Node); };
    S.Tree->DeleteNode(S.N12);
    EXPECT_EQ(Reported, std::vector<PDataNode>{nullptr});
    EXPECT_EQ(S.Tree->FocusedNode(), nullptr);
    EXPECT_FALSE(S.Tree->IsEditing());
}

// --- initialisation ---

TEST(DataTreeInit, CollapsedNodesKeepTheirChildrenUnasked)
{
    // Every node claims children through its init answer, but a recursive ValidateNode from the
    // top leaves collapsed nodes unasked. OnInitChildren is never called, and only the 2 top-level
    // nodes exist.
    TTreePtr Tree = MakeTree();
    int ChildrenAsked = 0;
    Tree->OnInitNode = [](TBaseDataTree*, PDataNode, PDataNode, TDataNodeInitStates& States) {
        States.Include(ivsHasChildren);
    };
    Tree->OnInitChildren = [&](TBaseDataTree*, PDataNode, uint32_t& Count) {
        ++ChildrenAsked;
        Count = 2;
    };
    Tree->SetRootNodeCount(2);
    Tree->ValidateNode(nullptr, true);
    EXPECT_EQ(ChildrenAsked, 0);
    EXPECT_TRUE(Tree->HasChildren(Tree->GetFirst()));
    EXPECT_EQ(Tree->TotalCount(), 2u);
}

// Asked is the init flag the OnInitNode handler sets, and Given is the node state it must produce.
struct TInitialStateCase {
    const char* Name;
    TDataNodeInitState Asked;
    TDataNodeState Given;
};

class InitialStateTest : public testing::TestWithParam<TInitialStateCase> {};

TEST_P(InitialStateTest, TheAnswerSetsTheNodesState)
{
    TTreePtr Tree = MakeTree();
    Tree->TreeOptions()->SetSelectionOptions({toMultiSelect});
    // The lambda captures nothing yet calls GetParam, which gtest declares static, so the current
    // case's parameter is still reachable.
    Tree->OnInitNode = [](TBaseDataTree*, PDataNode, PDataNode, TDataNodeInitStates& States) {
        States.Include(GetParam().Asked);
    };
    int Changes = 0;
    Tree->OnChange = [&](TBaseDataTree*, PDataNode) { ++Changes; };
    // GetFirst initialises only the first node. The second node, fetched with GetNextNoInit, has
    // not been asked and must lack the state.
    Tree->SetRootNodeCount(2);
    PDataNode Node = Tree->GetFirst();
    EXPECT_TRUE(Node->States.Contains(GetParam().Given));
    EXPECT_FALSE(Tree->GetNextNoInit(Node)->States.Contains(GetParam().Given));
    // A node selected by its initialisation is in the selection, without a notification.
    EXPECT_EQ(Tree->SelectedCount(), GetParam().Given == nsSelected ? 1u : 0u);
    // A node that starts selected through its init answer is counted in SelectedCount without
    // firing OnChange.
    EXPECT_EQ(Changes, 0);
}

INSTANTIATE_TEST_SUITE_P(States, InitialStateTest,
                         testing::Values(TInitialStateCase{"Disabled", ivsDisabled, nsDisabled},
                                         TInitialStateCase{"HasChildren", ivsHasChildren, nsHasChildren},
                                         TInitialStateCase{"Multiline", ivsMultiline, nsMultiline},
                                         TInitialStateCase{"Selected", ivsSelected, nsSelected}),
                         [](const testing::TestParamInfo<TInitialStateCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// The first node gets two children before it is initialised. A non-recursive ValidateChildren then
// initialises only the two top-level nodes, at level 0, and a recursive call adds the two level-1
// children.
TEST(DataTreeInit, ValidatingChildrenInitialisesThemAndWithRecursionTheirSubtrees)
{
    TTreePtr Tree = MakeTree();
    std::vector<uint32_t> Levels;
    Tree->OnInitNode = [&](TBaseDataTree* T, PDataNode, PDataNode Node, TDataNodeInitStates&) {
        Levels.push_back(T->GetNodeLevel(Node));
    };
    Tree->SetRootNodeCount(2);
    Tree->SetChildCount(Tree->GetFirstNoInit(), 2);
    Tree->ValidateChildren(nullptr, false);
    EXPECT_EQ(Levels, (std::vector<uint32_t>{0, 0}));
    Tree->ValidateChildren(nullptr, true);
    EXPECT_EQ(Levels, (std::vector<uint32_t>{0, 0, 1, 1}));
}

// A top-level node whose init answer includes expanded is expanded through the normal toggle:
// OnExpanding fires, then OnExpanded, once each. The result is 4 rows in view, the node and its 3
// children.
TEST(DataTreeInit, ExpandedInitialStateExpandsThroughToggle)
{
    TTreePtr Tree = MakeTree();
    std::vector<std::string> Events;
    Tree->OnInitNode = [](TBaseDataTree*, PDataNode Parent, PDataNode, TDataNodeInitStates& States) {
        if (!Parent)
            States.Include({ivsHasChildren, ivsExpanded});
    };
    Tree->OnInitChildren = [](TBaseDataTree*, PDataNode, uint32_t& Count) { Count = 3; };
    Tree->OnExpanding = [&](TBaseDataTree* T, PDataNode Node, bool&) {
        Events.push_back("expanding");
        // Supplies 3 children here only when none exist yet, so the node ends with 3 children
        // either way.
        if (T->ChildCount(Node) == 0)
            T->SetChildCount(Node, 3);
    };
    Tree->OnExpanded = [&](TBaseDataTree*, PDataNode) { Events.push_back("expanded"); };
    Tree->SetRootNodeCount(1);
    PDataNode First = Tree->GetFirst();
    EXPECT_TRUE(Tree->Expanded(First));
    EXPECT_EQ(Events, (std::vector<std::string>{"expanding", "expanded"}));
    EXPECT_EQ(Tree->VisibleCount(), 4u);
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

// No OnInitChildren handler is set and no children are added, so the requested expansion leaves
// the node collapsed.
TEST(DataTreeInit, ExpansionWithoutChildrenLeavesTheNodeCollapsed)
{
    TTreePtr Tree = MakeTree();
    Tree->OnInitNode = [](TBaseDataTree*, PDataNode, PDataNode, TDataNodeInitStates& States) {
        States.Include({ivsHasChildren, ivsExpanded});
    };
    Tree->SetRootNodeCount(1);
    EXPECT_FALSE(Tree->Expanded(Tree->GetFirst()));
}

// ReinitNode asks OnInitNode once more, and the node keeps its expanded, has-children and selected
// states.
TEST(DataTreeInit, ReinitAsksAgainAndKeepsStates)
{
    TTreePtr Tree = MakeTree();
    int Asked = 0;
    Tree->OnInitNode = [&](TBaseDataTree*, PDataNode, PDataNode, TDataNodeInitStates&) { ++Asked; };
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    Tree->AddChild(Node, IdData(2));
    Tree->SetExpanded(Node, true);
    Tree->SetSelected(Node, true);
    // The count is taken after the setup, which may already have asked the handler, so only the
    // reinit's own request is compared.
    const int Before = Asked;
    Tree->ReinitNode(Node, false);
    EXPECT_EQ(Asked, Before + 1);
    EXPECT_TRUE(Tree->Expanded(Node));
    EXPECT_TRUE(Tree->HasChildren(Node));
    EXPECT_TRUE(Tree->Selected(Node));
}

// ResetNode frees N12's children, last first (122, then 121), and marks N12 uninitialised.
// Stepping from N11 to N12 with GetNext then asks OnInitNode exactly once. ResetNode(nullptr)
// empties the whole tree.
TEST(DataTreeInit, ResetDeletesChildrenAndAsksAgainOnNextUse)
{
    std::vector<int> Freed;
    TSampleTree S;
    S.Tree->OnFreeNode = [&](TBaseDataTree* T, PDataNode Node) { Freed.push_back(IdOf(T, Node)); };
    int Asked = 0;
    S.Tree->OnInitNode = [&](TBaseDataTree*, PDataNode, PDataNode, TDataNodeInitStates&) { ++Asked; };
    S.Tree->ResetNode(S.N12);
    EXPECT_EQ(Freed, (std::vector<int>{122, 121}));
    EXPECT_FALSE(S.N12->States.Contains(nsInitialized));
    S.Tree->GetNext(S.N11);
    EXPECT_EQ(Asked, 1);
    S.Tree->ResetNode(nullptr);
    EXPECT_EQ(S.Tree->TotalCount(), 0u);
}

// OnInitNode throws, so the first GetFirst throws. The node counts as initialised anyway: the
// second call neither throws nor asks the handler again.
TEST(DataTreeInit, ARaisingInitHandlerLeavesTheNodeInitialised)
{
    TTreePtr Tree = MakeTree();
    int Asked = 0;
    Tree->OnInitNode = [&](TBaseDataTree*, PDataNode, PDataNode, TDataNodeInitStates&) {
        ++Asked;
        throw Exception("no object");
    };
    Tree->SetRootNodeCount(1);
    EXPECT_THROW(Tree->GetFirst(), Exception);
    EXPECT_NO_THROW(Tree->GetFirst());
    EXPECT_EQ(Asked, 1);
}

// With every child count answered as 3, the recursive reinit applies it to the top level, to N1
// and to N12, while the collapsed N2 keeps its 2 children. That gives 3 + 3 + 3 + 2 = 11 nodes.
TEST(DataTreeInit, ReinitChildrenAsksExpandedNodesForTheirChildCount)
{
    TSampleTree S;
    S.Tree->OnInitChildren = [](TBaseDataTree*, PDataNode, uint32_t& Count) { Count = 3; };
    S.Tree->ReinitChildren(nullptr, true);
    EXPECT_EQ(S.Tree->ChildCount(S.N1), 3u);
    EXPECT_EQ(S.Tree->ChildCount(S.N12), 3u);
    EXPECT_EQ(S.Tree->ChildCount(S.N2), 2u);
    EXPECT_EQ(S.Tree->TotalCount(), 3u + 3 + 3 + 2);
    EXPECT_TRUE(TreeIsConsistent(S.Tree.get()));
}

}
