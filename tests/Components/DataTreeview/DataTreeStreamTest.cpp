/*
 * Tests saving a data tree to a stream, loading it back and moving nodes within or between trees.
 * Saved and Load wrap SaveToStream and LoadFromStream over memory streams. Describe reduces each
 * node to its level, id, stored states, height and check values, so a loaded copy can be compared
 * line by line with its source. Golden bytes pin the format, and bad-stream cases check the help
 * context raised and that a failed load leaves a consistent tree. StreamIds is called on source
 * and copy alike so that records carry the ids as user data.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/core/DataTreeChunks.h"
#include "tests/Components/DataTreeview/TreeStreamFixture.h"

namespace {

// With Node null the whole tree is saved; otherwise only that node and what lies below it.
TBytes Saved(TBaseDataTree* Tree, PDataNode Node = nullptr)
{
    TStreamPtr Stream = NewStream();
    Tree->SaveToStream(Stream.get(), Node);
    return BytesOf(Stream.get());
}

void Load(TBaseDataTree* Tree, const TBytes& Bytes)
{
    TStreamPtr Stream = NewStream(Bytes);
    Tree->LoadFromStream(Stream.get());
}

// Every node in tree order with what a record keeps of it.
std::vector<std::string> Describe(TBaseDataTree* Tree)
{
    // States are masked to those a record keeps, so transient flags do not make copies differ.
    constexpr TDataNodeStates Kept{nsInitialized, nsDisabled, nsExpanded, nsHasChildren,
                                   nsVisible,     nsSelected, nsMultiline};
    std::vector<std::string> Lines;
    // The NoInit walk visits every node in tree order without starting any initialisation events.
    for (PDataNode Run = Tree->GetFirstNoInit(); Run; Run = Tree->GetNextNoInit(Run)) {
        // snprintf truncates anything longer than 95 characters rather than overflow the buffer.
        char Line[96];
        std::snprintf(Line, sizeof(Line), "level %u id %d states %04x height %u check %d/%d",
                      Tree->GetNodeLevel(Run), IdOf(Tree, Run), unsigned((Run->States.Get() * Kept).Bits()),
                      unsigned(Run->NodeHeight), int(Run->CheckType), int(Run->CheckState));
        Lines.push_back(Line);
    }
    return Lines;
}

// Every stream starts with this header; the bad-stream cases alter it.
const TBytes Identifier = BytesFromHex("4520 5600 5400 0200 2000 4620");

TEST(TreeStream, SmallTreeHasItsGoldenBytesAndLoadsBack)
{
    TTreePtr Tree = MakeTree();
    StreamIds(Tree.get());
    PDataNode One = Tree->AddChild(nullptr, IdData(1));
    PDataNode Two = Tree->AddChild(One, IdData(2));
    PDataNode Three = Tree->AddChild(nullptr, IdData(3));
    Tree->SetExpanded(One, true);
    Tree->SetCheckType(Two, ctCheckBox);
    Tree->SetCheckState(Two, csCheckedNormal);
    Tree->SetVisible(Three, false);

    // The count after the identifier is the number of top-level records, 2 here. Node 2's record
    // sits inside node 1's, ahead of node 1's user data.
    const TBytes Expected = Join({
        Identifier,
        U32(2),
        BytesFromHex("01000000 52000000"),                                           // node 1
        BytesFromHex("02000000 3E000000 01000000 12000000 E100 32 00 00 00000000"),  // its base chunk
        BytesFromHex("01000000 25000000"),                                           // node 2
        BytesFromHex("02000000 11000000 00000000 12000000 8100 32 02 02 00000000"),
        BytesFromHex("04000000 04000000 02000000"),
        BytesFromHex("04000000 04000000 01000000"),  // node 1's user data
        BytesFromHex("01000000 25000000"),           // node 3, hidden
        BytesFromHex("02000000 11000000 00000000 12000000 0100 32 00 00 00000000"),
        BytesFromHex("04000000 04000000 03000000"),
    });
    EXPECT_EQ(Saved(Tree.get()), Expected);

    TTreePtr Copy = MakeTree();
    StreamIds(Copy.get());
    Load(Copy.get(), Expected);
    EXPECT_EQ(Describe(Copy.get()), Describe(Tree.get()));
    // Node 3 was saved hidden, so only nodes 1 and 2 count as visible.
    EXPECT_EQ(Copy->VisibleCount(), 2u);
    EXPECT_TRUE(TreeIsConsistent(Copy.get()));
}

TEST(TreeStream, EmptyTreeIsIdentifierAndZeroCount)
{
    TTreePtr Tree = MakeTree();
    // An empty tree is saved as the identifier followed by a zero count.
    EXPECT_EQ(Saved(Tree.get()), Join({Identifier, U32(0)}));

    TTreePtr Copy = MakeTree();
    Copy->AddChild(nullptr, IdData(9));
    std::vector<int> Copied;
    // OnNodeCopied fires exactly once for the load and reports id 0.
    Copy->OnNodeCopied = [&](TBaseDataTree* Sender, PDataNode Node) { Copied.push_back(IdOf(Sender, Node)); };
    // Loading the empty stream also removes the node the tree already had.
    Load(Copy.get(), Join({Identifier, U32(0)}));
    EXPECT_EQ(Copy->RootNodeCount(), 0u);
    EXPECT_EQ(Copied, std::vector<int>{0});
}

TEST(TreeStream, OneNodeWithoutUserDataIs33Bytes)
{
    TTreePtr Tree = MakeTree();
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    // The 16 bytes are the identifier's 12 plus the 4-byte count. StreamIds then adds 12 bytes of
    // user data to the record.
    EXPECT_EQ(Saved(Tree.get(), Node).size(), 16u + 33u);
    StreamIds(Tree.get());
    EXPECT_EQ(Saved(Tree.get(), Node).size(), 16u + 45u);
}

struct TShapeCase {
    const char* Name;
    std::function<void(TBaseDataTree*)> Build;
};

// Lets gtest print the case name instead of the bytes of the std::function.
void PrintTo(const TShapeCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class TreeStreamShapeTest : public testing::TestWithParam<TShapeCase> {};

// A node saved hidden, collapsed or disabled loads as such, with every counter right.
TEST_P(TreeStreamShapeTest, LoadsBackAsItWasSaved)
{
    TTreePtr Tree = MakeTree();
    StreamIds(Tree.get());
    GetParam().Build(Tree.get());
    TTreePtr Copy = MakeTree();
    StreamIds(Copy.get());
    Load(Copy.get(), Saved(Tree.get()));
    EXPECT_EQ(Describe(Copy.get()), Describe(Tree.get()));
    // Visible count and total height must be recomputed on load, not only the node fields.
    EXPECT_EQ(Copy->VisibleCount(), Tree->VisibleCount());
    EXPECT_EQ(Copy->RootNode()->TotalHeight, Tree->RootNode()->TotalHeight);
    EXPECT_TRUE(TreeIsConsistent(Copy.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeStreamShapeTest,
    testing::Values(
        TShapeCase{"HiddenTopLevelNode",
                   [](TBaseDataTree* T) {
                       AddChildren(T, nullptr, 3, 1);
                       T->SetVisible(T->GetFirst(), false);
                   }},
        TShapeCase{"CollapsedParent", [](TBaseDataTree* T) { AddChildren(T, T->AddChild(nullptr, IdData(1)), 2, 10); }},
        TShapeCase{"ExpandedParentWithAHiddenChild",
                   [](TBaseDataTree* T) {
                       PDataNode Parent = T->AddChild(nullptr, IdData(1));
                       std::vector<PDataNode> Children = AddChildren(T, Parent, 3, 10);
                       T->SetExpanded(Parent, true);
                       T->SetVisible(Children[1], false);
                   }},
        TShapeCase{"OnlyHiddenChildren",
                   [](TBaseDataTree* T) {
                       PDataNode Parent = T->AddChild(nullptr, IdData(1));
                       for (PDataNode Child : AddChildren(T, Parent, 2, 10))
                           T->SetVisible(Child, false);
                       T->SetExpanded(Parent, true);
                   }},
        TShapeCase{"HiddenExpandedParent",
                   [](TBaseDataTree* T) {
                       PDataNode Parent = T->AddChild(nullptr, IdData(1));
                       AddChildren(T, Parent, 2, 10);
                       T->SetExpanded(Parent, true);
                       T->SetVisible(Parent, false);
                       T->AddChild(nullptr, IdData(2));
                   }},
        TShapeCase{"HeightsAndChecks",
                   [](TBaseDataTree* T) {
                       PDataNode Parent = T->AddChild(nullptr, IdData(1));
                       PDataNode Child = T->AddChild(Parent, IdData(2));
                       T->SetExpanded(Parent, true);
                       T->SetNodeHeight(Child, 40);
                       T->SetCheckType(Parent, ctRadioButton);
                       T->SetCheckState(Parent, csCheckedNormal);
                   }},
        TShapeCase{"ThreeLevels",
                   [](TBaseDataTree* T) {
                       PDataNode A = T->AddChild(nullptr, IdData(1));
                       PDataNode B = T->AddChild(A, IdData(2));
                       AddChildren(T, B, 2, 3);
                       // Making the deepest node fully visible expands both of its ancestors.
                       T->SetFullyVisible(B->LastChild, true);
                   }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TreeStream, SelectedNodesJoinTheSelectionOfAMultiSelectTree)
{
    TTreePtr Tree = MakeTree();
    Tree->TreeOptions()->SetSelectionOptions({toMultiSelect});
    std::vector<PDataNode> Nodes = AddChildren(Tree.get(), nullptr, 3, 1);
    Tree->SetSelected(Nodes[0], true);
    Tree->SetSelected(Nodes[2], true);
    const TBytes Bytes = Saved(Tree.get());

    TTreePtr Multi = MakeTree();
    Multi->TreeOptions()->SetSelectionOptions({toMultiSelect});
    int Changes = 0;
    // OnChange must fire once for the whole load, not once per selected node.
    Multi->OnChange = [&](TBaseDataTree*, PDataNode) { ++Changes; };
    Load(Multi.get(), Bytes);
    EXPECT_EQ(Multi->SelectedCount(), 2u);
    EXPECT_EQ(Multi->GetSortedSelection(false).size(), 2u);
    EXPECT_EQ(Changes, 1);

    TTreePtr Single = MakeTree();
    // Without toMultiSelect the selected flags in the stream are dropped.
    Load(Single.get(), Bytes);
    EXPECT_EQ(Single->SelectedCount(), 0u);
    EXPECT_EQ(Single->GetFirstSelected(), nullptr);
}

// A node never initialised is saved without its children and announces none, so the
// stream loads back.
TEST(TreeStream, UninitialisedNodeWithChildrenLoadsBack)
{
    TTreePtr Tree = MakeTree();
    // Turning toInitOnSave off leaves the first root node uninitialised when it is saved.
    Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() - TDTMiscOptions{toInitOnSave});
    Tree->SetRootNodeCount(2);
    Tree->SetChildCount(Tree->GetFirstNoInit(), 3);
    ASSERT_FALSE(Tree->GetFirstNoInit()->States.Contains(nsInitialized));

    TTreePtr Copy = MakeTree();
    Load(Copy.get(), Saved(Tree.get()));
    EXPECT_EQ(Copy->RootNodeCount(), 2u);
    // The source gave the node three children, but they were not saved, so the copy has none.
    EXPECT_EQ(Copy->ChildCount(Copy->GetFirstNoInit()), 0u);
    EXPECT_TRUE(TreeIsConsistent(Copy.get()));
}

TEST(TreeStream, InitOnSaveInitialisesNodesAndTheirExpandedChildren)
{
    TTreePtr Tree = MakeTree();
    std::vector<int> Initialised;
    Tree->OnInitNode = [&](TBaseDataTree*, PDataNode, PDataNode, TDataNodeInitStates& States) {
        Initialised.push_back(1);
        // Only the first initialised node is given children.
        if (Initialised.size() == 1)
            States.Include(ivsHasChildren);
    };
    Tree->OnInitChildren = [](TBaseDataTree*, PDataNode, uint32_t& Count) { Count = 2; };
    Tree->SetRootNodeCount(1);
    Tree->GetFirstNoInit()->States.Include(nsExpanded);

    TTreePtr Copy = MakeTree();
    Load(Copy.get(), Saved(Tree.get()));
    // The saved node and, because it is expanded, its two children are initialised: 1 + 2 = 3
    // calls.
    EXPECT_EQ(Initialised.size(), 3u);
    EXPECT_EQ(Copy->ChildCount(Copy->GetFirstNoInit()), 2u);
}

TEST(TreeStream, Version1LoadsEveryNodeVisibleAndBit7Selected)
{
    // Marked differs from Plain only in bit 7 of one byte, which the test name ties to selection.
    const TBytes Plain = BytesFromHex("01000000 14000000 02000000 0C000000 00000000 12000000 01 32 00 00");
    const TBytes Marked = BytesFromHex("01000000 14000000 02000000 0C000000 00000000 12000000 81 32 00 00");
    TTreePtr Tree = MakeTree();
    Tree->TreeOptions()->SetSelectionOptions({toMultiSelect});
    Load(Tree.get(), Join({BytesFromHex("4520 5600 5400 0100 2000 4620"), Plain, Marked, Plain}));
    EXPECT_EQ(Tree->RootNodeCount(), 3u);
    // Version-1 records make every node visible.
    EXPECT_EQ(Tree->VisibleCount(), 3u);
    EXPECT_EQ(Tree->SelectedCount(), 1u);
    EXPECT_TRUE(Tree->Selected(Tree->GetFirstNoInit()->NextSibling));
}

TEST(TreeStream, UserDataReadOnlyInPartIsPassedOver)
{
    TTreePtr Tree = MakeTree();
    AddChildren(Tree.get(), nullptr, 2, 1);
    Tree->OnSaveNode = [](TBaseDataTree*, PDataNode, TStream* Stream) {
        const uint8_t Bytes[6] = {1, 2, 3, 4, 5, 6};
        // Each node saves 6 bytes of user data.
        Stream->WriteBuffer(Bytes, 6);
    };
    const TBytes Bytes = Saved(Tree.get());
    TTreePtr Copy = MakeTree();
    std::vector<uint8_t> Firsts;
    Copy->OnLoadNode = [&](TBaseDataTree*, PDataNode, TStream* Stream) {
        uint8_t Byte = 0;
        // Reading 1 of the 6 bytes is enough; the rest is skipped, so the second node again starts
        // at the byte 1.
        Stream->ReadBuffer(&Byte, 1);
        Firsts.push_back(Byte);
    };
    Load(Copy.get(), Bytes);
    EXPECT_EQ(Firsts, (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(Copy->RootNodeCount(), 2u);
}

struct TBadStreamCase {
    const char* Name;
    TBytes Bytes;
    int HelpContext;
    // The number of top-level nodes expected after the failed load.
    uint32_t NodesLeft;
};

void PrintTo(const TBadStreamCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class BadTreeStreamTest : public testing::TestWithParam<TBadStreamCase> {};

// Builds one record with the given id as user data; the state word is written low byte first.
TBytes Record(uint32_t Id, uint32_t ChildCount = 0, uint16_t States = 0x0181)
{
    return Join({BytesFromHex("01000000 25000000 02000000 11000000"),
                 U32(ChildCount),
                 U32(18),
                 {uint8_t(States), uint8_t(States >> 8), 50, 0, 0},
                 U32(0),
                 BytesFromHex("04000000 04000000"),
                 U32(Id)});
}

// The nodes read before the fault stay, consistent and with a matching selection.
TEST_P(BadTreeStreamTest, RaisesItsErrorAndLeavesAConsistentTree)
{
    TTreePtr Tree = MakeTree();
    Tree->TreeOptions()->SetSelectionOptions({toMultiSelect});
    StreamIds(Tree.get());
    // All four earlier nodes are gone in every case, even when only the header is bad.
    AddChildren(Tree.get(), nullptr, 4, 100);
    try {
        Load(Tree.get(), GetParam().Bytes);
        ADD_FAILURE() << "loaded";
    } catch (const EDataTreeError& E) {
        EXPECT_EQ(E.HelpContext(), GetParam().HelpContext);
    }
    EXPECT_EQ(Tree->RootNodeCount(), GetParam().NodesLeft);
    // The selection count must match the nodes actually selected after a partial load.
    EXPECT_EQ(Tree->SelectedCount(), Tree->GetSortedSelection(false).size());
    // The update lock taken by the load must be released when it raises.
    EXPECT_EQ(Tree->UpdateCount(), 0);
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

// AnchorMissing keeps its one full record. ChildMissing keeps both read records, even though the
// second one announces a child that never arrives. ChunkBeyondItsNode keeps 2 nodes and
// RecordCutShort keeps 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTreeStreamTest,
    testing::Values(
        TBadStreamCase{"TooShort", BytesFromHex("4520 5600 5400"), dtv::hcStreamTooSmall, 0},
        TBadStreamCase{"WrongFormat", BytesFromHex("4520 5600 5500 0200 2000 4620 00000000"), dtv::hcWrongStreamFormat,
                       0},
        TBadStreamCase{"UnknownVersion", BytesFromHex("4520 5600 5400 0300 2000 4620 00000000"),
                       dtv::hcWrongStreamVersion, 0},
        TBadStreamCase{"AnchorMissing", Join({Identifier, U32(2), Record(1), BytesFromHex("02000000 00000000")}),
                       dtv::hcCorruptStream1, 1},
        TBadStreamCase{"ChildMissing", Join({Identifier, U32(3), Record(1), Record(2, 1)}), dtv::hcCorruptStream1, 2},
        TBadStreamCase{"ChunkBeyondItsNode",
                       Join({Identifier, U32(2), Record(1), BytesFromHex("01000000 09000000 04000000 40000000 00")}),
                       dtv::hcCorruptStream2, 2},
        TBadStreamCase{"RecordCutShort", Join({Identifier, U32(2), Record(1), BytesFromHex("01000000 25000000 0200")}),
                       dtv::hcStreamTooSmall, 1}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TreeStream, HandlerReadingPastTheStreamRaisesTheReadError)
{
    TTreePtr Tree = MakeTree();
    Tree->OnLoadNode = [](TBaseDataTree*, PDataNode, TStream* Stream) {
        uint8_t Bytes[64];
        // Reading 64 bytes runs past the end of the stream.
        Stream->ReadBuffer(Bytes, 64);
    };
    // The stream's own EReadError comes through rather than a tree error, and the node being
    // loaded stays.
    EXPECT_THROW(Load(Tree.get(), Join({Identifier, U32(1), Record(1)})), EReadError);
    EXPECT_EQ(Tree->RootNodeCount(), 1u);
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

TEST(TreeStream, ReadOnlyTreeLoadsNothing)
{
    TTreePtr Tree = MakeTree();
    AddChildren(Tree.get(), nullptr, 2, 1);
    Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toReadOnly});
    // A read-only tree ignores the load without raising and keeps its two nodes.
    Load(Tree.get(), Join({Identifier, U32(0)}));
    EXPECT_EQ(Tree->RootNodeCount(), 2u);
}

TEST(TreeStream, LoadFromFileReadsTheStream)
{
    TTreePtr Tree = MakeTree();
    StreamIds(Tree.get());
    AddChildren(Tree.get(), nullptr, 3, 1);
    const std::string FileName = "DataTreeStreamTest.tree";
    {
        std::unique_ptr<TFileStream, TObjectDeleter> File(New<TFileStream>(FileName, fmCreate));
        Tree->SaveToStream(File.get());
    }
    TTreePtr Copy = MakeTree();
    StreamIds(Copy.get());
    Copy->LoadFromFile(FileName);
    // The file is removed before the checks, so a failed expectation still leaves no file behind.
    std::remove(FileName.c_str());
    EXPECT_EQ(Walk(Copy.get(), Copy->GetFirstNoInit(), [&](PDataNode N) { return Copy->GetNextNoInit(N); }),
              (std::vector<int>{1, 2, 3}));
}

// A record may claim any states; a node takes only those a stored node can carry, so no
// transient mark (deleting, clearing, cut) survives to upset later operations.
TEST(TreeStream, OnlyStorableStatesAreTakenFromARecord)
{
    TTreePtr Tree = MakeTree();
    Tree->TreeOptions()->SetSelectionOptions({toMultiSelect});
    // The first record claims every state bit, while the second is not selected.
    Load(Tree.get(), Join({Identifier, U32(2), Record(1, 0, 0xFFFF), Record(2, 0, 0x0081)}));
    PDataNode First = Tree->GetFirstNoInit();
    constexpr TDataNodeStates Expected{nsInitialized, nsDisabled, nsExpanded, nsHasChildren,
                                       nsVisible,     nsSelected, nsMultiline};
    EXPECT_EQ(First->States.Get(), Expected);
    EXPECT_EQ(Tree->SelectedCount(), 1u);
    Tree->DeleteNode(First);
    // This tree has no StreamIds, so the node that remains reports id 0.
    EXPECT_EQ(ChildIds(Tree.get(), nullptr), std::vector<int>{0});
    EXPECT_EQ(Tree->SelectedCount(), 0u);
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

// The deepest nesting a stream may hold loads, and the trees of it go without trouble.
TEST(TreeStream, DeepestNestingLoads)
{
    TTreePtr Tree = MakeTree();
    PDataNode Run = nullptr;
    // Builds a single chain MaxNodeDepth levels deep.
    for (int Level = 0; Level < treestream::MaxNodeDepth; ++Level)
        Run = Tree->AddChild(Run, IdData(Level + 1));
    TTreePtr Copy = MakeTree();
    Load(Copy.get(), Saved(Tree.get()));
    // Root children are at level 0, so the deepest node is at MaxNodeDepth - 1.
    EXPECT_EQ(Copy->GetNodeLevel(Copy->GetLastNoInit()), uint32_t(treestream::MaxNodeDepth - 1));
    // Clearing frees the whole deep chain.
    Copy->Clear();
    EXPECT_EQ(Copy->RootNodeCount(), 0u);
}

// --- moving nodes ---

TEST(TreeMove, TargetInsideTheMovedNodeRaises)
{
    TTreePtr Tree = MakeTree();
    PDataNode A = Tree->AddChild(nullptr, IdData(1));
    PDataNode Child = Tree->AddChild(A, IdData(2));
    try {
        // Moving A under its own child must raise and leave the tree as it was.
        Tree->MoveTo(A, Child, amAddChildLast, false);
        ADD_FAILURE() << "moved";
    } catch (const EDataTreeError& E) {
        EXPECT_EQ(E.HelpContext(), dtv::hcTargetInsideMovedNode);
        EXPECT_EQ(E.Message(), "Target node cannot be a child node of the node to be moved.");
    }
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

TEST(TreeMove, OntoItselfDoesNothing)
{
    TTreePtr Tree = MakeTree();
    std::vector<PDataNode> Nodes = AddChildren(Tree.get(), nullptr, 3, 1);
    int Moving = 0;
    Tree->OnNodeMoving = [&](TBaseDataTree*, PDataNode, PDataNode, bool&) { ++Moving; };
    // When source and target are the same node, OnNodeMoving is not even asked.
    Tree->MoveTo(Nodes[0], Nodes[0], amInsertAfter, false);
    EXPECT_EQ(Moving, 0);
    EXPECT_EQ(ChildIds(Tree.get(), nullptr), (std::vector<int>{1, 2, 3}));
}

TEST(TreeMove, SourceOfAnotherTreeFailsTheAssertion)
{
    TTreePtr Tree = MakeTree();
    TTreePtr Other = MakeTree();
    PDataNode Foreign = Other->AddChild(nullptr, IdData(1));
    EXPECT_TREE_ASSERTION(Tree->MoveTo(Foreign, nullptr, amAddChildLast, false),
                          "The source tree must contain the source node.");
}

TEST(TreeMove, WithinTheTreeKeepsTheRecordAndReportsIt)
{
    TTreePtr Tree = MakeTree();
    std::vector<PDataNode> Nodes = AddChildren(Tree.get(), nullptr, 3, 1);
    std::vector<int> Moved;
    Tree->OnNodeMoved = [&](TBaseDataTree* Sender, PDataNode Node) { Moved.push_back(IdOf(Sender, Node)); };
    // Node 1 becomes the first child of node 3.
    Tree->MoveTo(Nodes[0], Nodes[2], amAddChildFirst, false);
    EXPECT_EQ(ChildIds(Tree.get(), nullptr), (std::vector<int>{2, 3}));
    // The same node record now hangs under node 3, so the pointer is unchanged.
    EXPECT_EQ(Nodes[2]->FirstChild, Nodes[0]);
    EXPECT_EQ(Moved, std::vector<int>{1});
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

TEST(TreeMove, RefusedByTheHandlerStaysPut)
{
    TTreePtr Tree = MakeTree();
    std::vector<PDataNode> Nodes = AddChildren(Tree.get(), nullptr, 2, 1);
    // A handler that refuses the move keeps the order as it was.
    Tree->OnNodeMoving = [](TBaseDataTree*, PDataNode, PDataNode, bool& Allowed) { Allowed = false; };
    Tree->MoveTo(Nodes[0], Nodes[1], amInsertAfter, false);
    EXPECT_EQ(ChildIds(Tree.get(), nullptr), (std::vector<int>{1, 2}));
}

struct TChildrenMoveCase {
    const char* Name;
    TDTNodeAttachMode Mode;
    // The ids under the target's parent (target 9) or under the target.
    bool UnderTarget;
    std::vector<int> Expected;
};

void PrintTo(const TChildrenMoveCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class ChildrenMoveTest : public testing::TestWithParam<TChildrenMoveCase> {};

// Moved children keep their order for every mode, within the tree and into another.
TEST_P(ChildrenMoveTest, KeepOrderWithinTheTree)
{
    // Source holds 11, 12, 13, and Holder 2 holds Target 9, which has child 8. With the last
    // argument true only the children move, leaving Source with none.
    TTreePtr Tree = MakeTree();
    PDataNode Source = Tree->AddChild(nullptr, IdData(1));
    AddChildren(Tree.get(), Source, 3, 11);
    PDataNode Holder = Tree->AddChild(nullptr, IdData(2));
    PDataNode Target = Tree->AddChild(Holder, IdData(9));
    Tree->AddChild(Target, IdData(8));
    Tree->MoveTo(Source, Target, GetParam().Mode, true);
    EXPECT_EQ(ChildIds(Tree.get(), GetParam().UnderTarget ? Target : Holder), GetParam().Expected);
    EXPECT_EQ(Tree->ChildCount(Source), 0u);
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

TEST_P(ChildrenMoveTest, KeepOrderIntoAnotherTree)
{
    TTreePtr Tree = MakeTree();
    StreamIds(Tree.get());
    PDataNode Source = Tree->AddChild(nullptr, IdData(1));
    AddChildren(Tree.get(), Source, 3, 11);
    TTreePtr Other = MakeTree();
    StreamIds(Other.get());
    PDataNode Holder = Other->AddChild(nullptr, IdData(2));
    PDataNode Target = Other->AddChild(Holder, IdData(9));
    Other->AddChild(Target, IdData(8));
    std::vector<int> Moved;
    // The source tree's OnNodeMoved fires once per child in order. The node it reports belongs to
    // the other tree, so its id is read there.
    Tree->OnNodeMoved = [&](TBaseDataTree*, PDataNode Node) { Moved.push_back(IdOf(Other.get(), Node)); };
    Tree->MoveTo(Source, Target, GetParam().Mode, true);
    EXPECT_EQ(ChildIds(Other.get(), GetParam().UnderTarget ? Target : Holder), GetParam().Expected);
    EXPECT_EQ(Moved, (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(Tree->ChildCount(Source), 0u);
    // Source itself stays behind in the source tree.
    EXPECT_EQ(Tree->RootNodeCount(), 1u);
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
    EXPECT_TRUE(TreeIsConsistent(Other.get()));
}

// InsertBefore and InsertAfter put the children beside 9 under Holder, while the AddChild modes
// put them before or after 8 under 9.
INSTANTIATE_TEST_SUITE_P(Modes, ChildrenMoveTest,
                         testing::Values(TChildrenMoveCase{"InsertBefore", amInsertBefore, false, {11, 12, 13, 9}},
                                         TChildrenMoveCase{"InsertAfter", amInsertAfter, false, {9, 11, 12, 13}},
                                         TChildrenMoveCase{"AddChildFirst", amAddChildFirst, true, {11, 12, 13, 8}},
                                         TChildrenMoveCase{"AddChildLast", amAddChildLast, true, {8, 11, 12, 13}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TreeMove, IntoAnotherTreeCarriesTheSubtreeAndDeletesTheSource)
{
    TTreePtr Tree = MakeTree();
    StreamIds(Tree.get());
    PDataNode Source = Tree->AddChild(nullptr, IdData(1));
    AddChildren(Tree.get(), Source, 2, 11);
    Tree->SetExpanded(Source, true);
    Tree->AddChild(nullptr, IdData(2));
    TTreePtr Other = MakeTree();
    StreamIds(Other.get());
    Other->AddChild(nullptr, IdData(5));
    // With no target this move leaves the root order at 1, 2.
    Tree->MoveTo(Source, nullptr, amAddChildLast, false);
    EXPECT_EQ(ChildIds(Tree.get(), nullptr), (std::vector<int>{1, 2}));

    Tree->MoveTo(Tree->GetFirstNoInit(), Other->GetFirstNoInit(), amInsertBefore, false);
    EXPECT_EQ(ChildIds(Tree.get(), nullptr), std::vector<int>{2});
    EXPECT_EQ(ChildIds(Other.get(), nullptr), (std::vector<int>{1, 5}));
    EXPECT_EQ(ChildIds(Other.get(), Other->GetFirstNoInit()), (std::vector<int>{11, 12}));
    EXPECT_TRUE(Other->Expanded(Other->GetFirstNoInit()));
    // Node 1 keeps its expanded state, so 1, 11, 12 and 5 are visible.
    EXPECT_EQ(Other->VisibleCount(), 4u);
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
    EXPECT_TRUE(TreeIsConsistent(Other.get()));
}

TEST(TreeMove, IntoAReadOnlyTreeStillMoves)
{
    TTreePtr Tree = MakeTree();
    StreamIds(Tree.get());
    PDataNode Source = Tree->AddChild(nullptr, IdData(1));
    TTreePtr Other = MakeTree();
    StreamIds(Other.get());
    Other->AddChild(nullptr, IdData(5));
    Other->TreeOptions()->SetMiscOptions(Other->TreeOptions()->MiscOptions() + TDTMiscOptions{toReadOnly});
    // A read-only target tree does not block the move, and the source tree ends up empty.
    Tree->MoveTo(Source, Other->GetFirstNoInit(), amInsertAfter, false);
    EXPECT_EQ(ChildIds(Other.get(), nullptr), (std::vector<int>{5, 1}));
    EXPECT_EQ(Tree->RootNodeCount(), 0u);
}
}
