/*
 * Exercises the data tree's clipboard and its OLE data object: cut, copy and paste in four attach
 * modes within a tree and between trees, the data object outliving or watching its tree go, the
 * registry and priority order of clipboard formats, and the data object's COM methods (format
 * enumeration, QueryGetData, GetData, SetData, advise sinks). Trees are found again from a data
 * object through a reference that pairs the process id with the tree's serial, and tree data from
 * another source is read within its block. ClipboardTest starts OLE for each test and empties the
 * clipboard before stopping it. Small COM helpers hold references, supply canned data or count
 * references and changes.
 */
#include <ole2.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/DataStringTree.h"
#include "Components/DataTreeview/DataTreeClipboard.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/core/DataTreeChunks.h"
#include "platform/stdctrls/StdActns.h"
#include "tests/Components/DataTreeview/TreeStreamFixture.h"

namespace {

// A COM reference released at the end of the scope.
template <class I>
struct TComPtr {
    // The single reference this wrapper owns; copying is deleted so Release runs once.
    I* Ptr = nullptr;
    TComPtr() = default;
    // Takes over a reference the caller already holds; it does not call AddRef.
    explicit TComPtr(I* Value) : Ptr(Value) {}
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    ~TComPtr()
    {
        if (Ptr)
            Ptr->Release();
    }
    // No null check; callers use it only after a successful creation or query.
    I* operator->() const { return Ptr; }
};

// The AddRef here is the reference the returned wrapper gives back in its destructor.
TComPtr<IDataObject> NewDataObject(TBaseDataTree* Tree, bool ForClipboard = false)
{
    auto* Object = New<TDTDataObject>(Tree, ForClipboard);
    Object->AddRef();
    return TComPtr<IDataObject>(Object);
}

// The first Count bytes of a block (the platform may hand out a larger block than asked).
TBytes GlobalBytes(HGLOBAL Block, size_t Count)
{
    // A block smaller than Count gives an empty result, so a comparison fails instead of reading
    // past the block.
    if (GlobalSize(Block) < Count)
        return {};
    const auto* Bytes = static_cast<const uint8_t*>(GlobalLock(Block));
    TBytes Result(Bytes, Bytes + Count);
    GlobalUnlock(Block);
    return Result;
}

// The caller owns the returned block and either hands it into a medium or frees it with
// GlobalFree.
HGLOBAL GlobalOf(const TBytes& Bytes)
{
    HGLOBAL Block = GlobalAlloc(GMEM_MOVEABLE, Bytes.size());
    std::memcpy(GlobalLock(Block), Bytes.data(), Bytes.size());
    GlobalUnlock(Block);
    return Block;
}

class ClipboardTest : public testing::Test {
protected:
    // An assertion in SetUp stops the test before any OLE call when OLE cannot start.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    void TearDown() override
    {
        // Emptying the clipboard first lets it release any tree data object while OLE is still
        // running.
        OleSetClipboard(nullptr);
        OleUninitialize();
    }

    // A multi-select tree offering "Data Tree Data", whose records carry the node ids.
    static TTreePtr NewTree()
    {
        TTreePtr Tree = MakeTree();
        // Without this native format a tree has nothing to put on the clipboard; the edit action
        // test turns it off to check this.
        Tree->ClipboardFormats()->Add("Data Tree Data");
        Tree->TreeOptions()->SetSelectionOptions({toMultiSelect});
        // Each streamed record carries its node id, so pasted copies show the same id as their
        // originals.
        StreamIds(Tree.get());
        return Tree;
    }
};

// --- cut, copy and paste ---

struct TPasteCase {
    const char* Name;
    bool Cut;
    bool OtherTree;
    TDTNodeAttachMode Mode;
    // Expected top-level ids of the target tree after the paste.
    std::vector<int> TopLevel;  // of the target tree
    std::vector<int> UnderTarget;
    // Checked only when the target is another tree; a copy leaves the source whole and a cut
    // leaves only node 2.
    std::vector<int> SourceLeft;  // top level of the source tree when it is another
};

// Lets gtest print the case name in failure messages instead of a byte dump of the struct.
void PrintTo(const TPasteCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class PasteTest : public ClipboardTest, public testing::WithParamInterface<TPasteCase> {};

// Nodes 1 and 3 of 1, 2, 3 are cut or copied and pasted at node 9 (which has child 8),
// in the same tree or another; the pasted nodes keep their order in every mode.
TEST_P(PasteTest, InsertsTheNodesInTheirOrder)
{
    const TPasteCase& Case = GetParam();
    TTreePtr Source = NewTree();
    std::vector<PDataNode> Nodes = AddChildren(Source.get(), nullptr, 3, 1);
    // Null when pasting within the source tree; Target then points at the source itself.
    TTreePtr Other = Case.OtherTree ? NewTree() : nullptr;
    TBaseDataTree* Target = Case.OtherTree ? Other.get() : Source.get();
    // Node 9 with child 8 is built in the target so each attach mode gives a different order:
    // before or after 9, or first or last beside 8.
    PDataNode Nine = Target->AddChild(nullptr, IdData(9));
    Target->AddChild(Nine, IdData(8));
    Source->SetSelected(Nodes[0], true);
    Source->SetSelected(Nodes[2], true);
    int Moved = 0;
    int Copied = 0;
    // Moves are counted on the source tree and copies on the target tree.
    Source->OnNodeMoved = [&](TBaseDataTree*, PDataNode) { ++Moved; };
    Target->OnNodeCopied = [&](TBaseDataTree*, PDataNode) { ++Copied; };

    if (Case.Cut)
        Source->CutToClipboard();
    else
        Source->CopyToClipboard();
    ASSERT_TRUE(Source->HasState(Case.Cut ? tsCutPending : tsCopyPending));
    // The marked nodes come back in tree order, so 1 comes before 3.
    EXPECT_EQ(Source->GetSortedCutCopySet(true), (TNodeArray{Nodes[0], Nodes[2]}));
    // The focused node is where the paste lands, and the default paste mode says how.
    Target->SetFocusedNode(Nine);
    Target->SetDefaultPasteMode(Case.Mode);
    EXPECT_TRUE(Target->PasteFromClipboard());

    EXPECT_EQ(ChildIds(Target, nullptr), Case.TopLevel);
    EXPECT_EQ(ChildIds(Target, Nine), Case.UnderTarget);
    if (Case.OtherTree) {
        EXPECT_EQ(ChildIds(Source.get(), nullptr), Case.SourceLeft);
    }
    // A cut reports two moves and no copies; a copy reports two copies and no moves.
    EXPECT_EQ(Moved, Case.Cut ? 2 : 0);
    EXPECT_EQ(Copied, Case.Cut ? 0 : 2);
    // The paste ends the pending cut in either tree.
    EXPECT_FALSE(Source->HasState(tsCutPending));
    EXPECT_TRUE(TreeIsConsistent(Source.get()));
    EXPECT_TRUE(TreeIsConsistent(Target));
}

// Short aliases keep the case table on one line each.
const TDTNodeAttachMode Before = amInsertBefore;
const TDTNodeAttachMode After = amInsertAfter;
const TDTNodeAttachMode First = amAddChildFirst;
const TDTNodeAttachMode Last = amAddChildLast;

// For example, CopyAfter adds copies of 1 and 3 after 9 giving {1, 2, 3, 9, 1, 3}, while CutAfter
// moves the originals and gives {2, 9, 1, 3}.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasteTest,
    testing::Values(TPasteCase{"CopyBefore", false, false, Before, {1, 2, 3, 1, 3, 9}, {8}, {}},
                    TPasteCase{"CopyAfter", false, false, After, {1, 2, 3, 9, 1, 3}, {8}, {}},
                    TPasteCase{"CopyFirst", false, false, First, {1, 2, 3, 9}, {1, 3, 8}, {}},
                    TPasteCase{"CopyLast", false, false, Last, {1, 2, 3, 9}, {8, 1, 3}, {}},
                    TPasteCase{"CutBefore", true, false, Before, {2, 1, 3, 9}, {8}, {}},
                    TPasteCase{"CutAfter", true, false, After, {2, 9, 1, 3}, {8}, {}},
                    TPasteCase{"CutFirst", true, false, First, {2, 9}, {1, 3, 8}, {}},
                    TPasteCase{"CutLast", true, false, Last, {2, 9}, {8, 1, 3}, {}},
                    TPasteCase{"CopyBeforeInOther", false, true, Before, {1, 3, 9}, {8}, {1, 2, 3}},
                    TPasteCase{"CopyAfterInOther", false, true, After, {9, 1, 3}, {8}, {1, 2, 3}},
                    TPasteCase{"CopyFirstInOther", false, true, First, {9}, {1, 3, 8}, {1, 2, 3}},
                    TPasteCase{"CopyLastInOther", false, true, Last, {9}, {8, 1, 3}, {1, 2, 3}},
                    TPasteCase{"CutBeforeInOther", true, true, Before, {1, 3, 9}, {8}, {2}},
                    TPasteCase{"CutAfterInOther", true, true, After, {9, 1, 3}, {8}, {2}},
                    TPasteCase{"CutFirstInOther", true, true, First, {9}, {1, 3, 8}, {2}},
                    TPasteCase{"CutLastInOther", true, true, Last, {9}, {8, 1, 3}, {2}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(SharedGlobalBlock, IsZeroedThenFilledAndGoesToAMediumForTheReceiver)
{
    // The fill callback gets exactly the six bytes asked for, already zeroed, as Bytes[5] shows.
    HGLOBAL Block = SharedGlobalBlock(6, [](std::span<uint8_t> Bytes) {
        ASSERT_EQ(Bytes.size(), 6u);
        EXPECT_EQ(Bytes[5], 0);
        Bytes[1] = 0x2A;
    });
    ASSERT_NE(Block, nullptr);
    STGMEDIUM Medium{};
    // A non-null placeholder shows that GiveGlobalBlock clears the release owner.
    Medium.pUnkForRelease = reinterpret_cast<IUnknown*>(1);
    // After this the medium owns the block, so ReleaseStgMedium frees it and the test calls no
    // GlobalFree.
    GiveGlobalBlock(Medium, Block);
    EXPECT_EQ(Medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    EXPECT_EQ(Medium.hGlobal, Block);
    EXPECT_EQ(Medium.pUnkForRelease, nullptr);
    const auto* Bytes = static_cast<const uint8_t*>(GlobalLock(Block));
    EXPECT_EQ(std::vector<uint8_t>(Bytes, Bytes + 6), (std::vector<uint8_t>{0, 0x2A, 0, 0, 0, 0}));
    GlobalUnlock(Block);
    ReleaseStgMedium(&Medium);
}

// A cut within one tree moves the same node objects rather than copies, so the pointers match and
// the count stays 3.
TEST_F(ClipboardTest, CutAndPasteWithinTheTreeMovesTheSameRecords)
{
    TTreePtr Tree = NewTree();
    std::vector<PDataNode> Nodes = AddChildren(Tree.get(), nullptr, 3, 1);
    Tree->SetSelected(Nodes[0], true);
    Tree->SetSelected(Nodes[1], true);
    Tree->CutToClipboard();
    Tree->SetFocusedNode(Nodes[2]);
    ASSERT_TRUE(Tree->PasteFromClipboard());
    EXPECT_EQ(Nodes[2]->FirstChild, Nodes[0]);
    EXPECT_EQ(Nodes[2]->LastChild, Nodes[1]);
    EXPECT_EQ(Tree->TotalCount(), 3u);
}

// Node 2 is cut with its parent 1 and travels inside it; once pasted it is no longer cut,
// so a later copy of node 4 carries node 4 alone.
TEST_F(ClipboardTest, NodesCutWithTheirParentAreNoLongerCutOnceItIsPasted)
{
    TTreePtr Tree = NewTree();
    PDataNode Parent = Tree->AddChild(nullptr, IdData(1));
    PDataNode Child = Tree->AddChild(Parent, IdData(2));
    PDataNode Other = Tree->AddChild(nullptr, IdData(3));
    PDataNode Copied = Tree->AddChild(nullptr, IdData(4));
    Tree->SetSelected(Parent, true);
    Tree->SetSelected(Child, true);
    Tree->CutToClipboard();
    Tree->SetFocusedNode(Other);
    ASSERT_TRUE(Tree->PasteFromClipboard());
    EXPECT_EQ(Other->FirstChild, Parent);
    // Node 2 travelled inside node 1, and the paste cleared its cut mark too.
    EXPECT_FALSE(Child->States.Contains(nsCutOrCopy));

    Tree->ClearSelection();
    Tree->SetSelected(Copied, true);
    Tree->CopyToClipboard();
    // With no focused node and amInsertAfter the copy goes to the end of the top level; a stale
    // mark on node 2 would have put it on the clipboard as well.
    Tree->SetFocusedNode(nullptr);
    Tree->SetDefaultPasteMode(amInsertAfter);
    ASSERT_TRUE(Tree->PasteFromClipboard());
    EXPECT_EQ(ChildIds(Tree.get(), nullptr), (std::vector<int>{3, 4, 4}));
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

TEST_F(ClipboardTest, TheClipboardMessagesCopyCutAndPaste)
{
    TTreePtr Tree = NewTree();
    std::vector<PDataNode> Nodes = AddChildren(Tree.get(), nullptr, 2, 1);
    Tree->SetSelected(Nodes[0], true);
    // Perform delivers the messages straight to the tree without a message queue.
    Tree->Perform(WM_COPY, 0, 0);
    EXPECT_TRUE(Tree->HasState(tsCopyPending));
    // A cut replaces a pending copy; only one of the two states is held at a time.
    Tree->Perform(WM_CUT, 0, 0);
    EXPECT_TRUE(Tree->HasState(tsCutPending));
    EXPECT_FALSE(Tree->HasState(tsCopyPending));
    Tree->SetFocusedNode(Nodes[1]);
    Tree->Perform(WM_PASTE, 0, 0);
    EXPECT_EQ(Nodes[1]->FirstChild, Nodes[0]);
    EXPECT_FALSE(Tree->HasState(tsCutPending));
}

TEST_F(ClipboardTest, RefusedCopiesAreNotInserted)
{
    TTreePtr Tree = NewTree();
    std::vector<PDataNode> Nodes = AddChildren(Tree.get(), nullptr, 3, 1);
    for (PDataNode Node : Nodes)
        Tree->SetSelected(Node, true);
    Tree->CopyToClipboard();
    // Installed after the copy so it acts on the paste; Target is null because the copies go to
    // the top level, and refusing id 2 skips that copy alone.
    Tree->OnNodeCopying = [](TBaseDataTree* Sender, PDataNode Node, PDataNode Target, bool& Allowed) {
        EXPECT_EQ(Target, nullptr);
        Allowed = IdOf(Sender, Node) != 2;
    };
    Tree->SetFocusedNode(nullptr);
    Tree->SetDefaultPasteMode(amInsertAfter);
    ASSERT_TRUE(Tree->PasteFromClipboard());
    EXPECT_EQ(ChildIds(Tree.get(), nullptr), (std::vector<int>{1, 2, 3, 1, 3}));
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

TEST_F(ClipboardTest, AnotherCopyCancelsTheFirst)
{
    TTreePtr A = NewTree();
    TTreePtr B = NewTree();
    PDataNode InA = A->AddChild(nullptr, IdData(1));
    PDataNode InB = B->AddChild(nullptr, IdData(2));
    A->SetSelected(InA, true);
    B->SetSelected(InB, true);
    A->CutToClipboard();
    ASSERT_TRUE(InA->States.Contains(nsCutOrCopy));
    B->CopyToClipboard();
    // A copy from tree B ends tree A's pending cut and clears A's node mark.
    EXPECT_FALSE(A->HasState(tsCutPending));
    EXPECT_FALSE(InA->States.Contains(nsCutOrCopy));
    EXPECT_TRUE(B->HasState(tsCopyPending));
    EXPECT_TRUE(InB->States.Contains(nsCutOrCopy));
}

TEST_F(ClipboardTest, NothingToCopyWithoutSelection)
{
    TTreePtr Tree = NewTree();
    Tree->AddChild(nullptr, IdData(1));
    Tree->CopyToClipboard();
    EXPECT_FALSE(Tree->HasState(tsCopyPending));
    // No selection puts nothing on the clipboard, so the paste has nothing to insert and answers
    // false.
    EXPECT_FALSE(Tree->PasteFromClipboard());
}

TEST_F(ClipboardTest, ReadOnlyTreeNeitherCutsNorPastes)
{
    TTreePtr Tree = NewTree();
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    Tree->SetSelected(Node, true);
    Tree->CopyToClipboard();
    // Read-only is set after the copy, so the clipboard does hold the tree's data when the paste
    // is refused.
    Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toReadOnly});
    Tree->CutToClipboard();
    EXPECT_FALSE(Tree->HasState(tsCutPending));
    EXPECT_FALSE(Tree->PasteFromClipboard());
    EXPECT_EQ(Tree->RootNodeCount(), 1u);
}

// --- the standard edit actions ---

// A focused tree of the nodes 1 to 3 on a shown form, with the five edit actions.
class EditActionsTest : public ClipboardTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so OLE is up before the form and actions exist.
        ClipboardTest::SetUp();
        Form = MakeHostForm();
        Tree = PlaceTree(Form.get());
        Tree->ClipboardFormats()->Add("Data Tree Data");
        Tree->TreeOptions()->SetSelectionOptions({toMultiSelect});
        StreamIds(Tree);
        Nodes = AddChildren(Tree, nullptr, 3, 1);
        // Each action is owned by the form and goes with it.
        Cut = New<TEditCut>(Form.get());
        Copy = New<TEditCopy>(Form.get());
        Paste = New<TEditPaste>(Form.get());
        SelectAll = New<TEditSelectAll>(Form.get());
        Delete = New<TEditDelete>(Form.get());
        // The form is shown and the tree focused because the edit actions work on the focused
        // control; ProcessMessages lets the focus take effect.
        Form->Show();
        Tree->SetFocus();
        Application->ProcessMessages();
    }
    void TearDown() override
    {
        // The form, and the tree and actions on it, go before the base TearDown stops OLE.
        Form.reset();
        ClipboardTest::TearDown();
    }
    // The fixed order matches the Expected vectors of the enable test.
    std::vector<TEditAction*> Actions() { return {Cut, Copy, Paste, SelectAll, Delete}; }
    void SetReadOnly(bool ReadOnly)
    {
        // Only toReadOnly is changed; the other misc options are kept.
        TDTMiscOptions Misc = Tree->TreeOptions()->MiscOptions();
        if (ReadOnly)
            Misc.Include(toReadOnly);
        else
            Misc.Exclude(toReadOnly);
        Tree->TreeOptions()->SetMiscOptions(Misc);
    }

    TFormPtr Form;
    // Owned by Form; freed when the form is reset.
    TTestTree* Tree = nullptr;
    std::vector<PDataNode> Nodes;
    TEditAction* Cut = nullptr;
    TEditAction* Copy = nullptr;
    TEditAction* Paste = nullptr;
    TEditAction* SelectAll = nullptr;
    TEditAction* Delete = nullptr;
};

TEST_F(EditActionsTest, TheFocusedTreeDecidesWhichEditActionsAreEnabled)
{
    struct TCase {
        const char* Name;
        bool Selected;
        bool Formats;
        bool MultiSelect;
        bool ReadOnly;
        std::vector<bool> Expected;  // cut, copy, paste, select all, delete
    };
    // By this table, copy and select all stay enabled on a read-only tree, a missing format
    // disables cut and copy but not delete, and a single-selection tree disables select all.
    const TCase Cases[] = {
        {"a selection", true, true, true, false, {true, true, true, true, true}},
        {"no selection", false, true, true, false, {false, false, true, true, false}},
        {"no clipboard format", true, false, true, false, {false, false, true, true, true}},
        {"single selection", true, true, false, false, {true, true, true, false, true}},
        {"read-only", true, true, true, true, {false, true, false, true, false}},
    };
    ASSERT_TRUE(Tree->Focused());
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The cases share one fixture, so formats, options and selection are reset at the start of
        // each.
        Tree->ClipboardFormats()->Clear();
        if (C.Formats)
            Tree->ClipboardFormats()->Add("Data Tree Data");
        Tree->TreeOptions()->SetSelectionOptions(C.MultiSelect ? TDTSelectionOptions{toMultiSelect}
                                                               : TDTSelectionOptions{});
        SetReadOnly(C.ReadOnly);
        Tree->ClearSelection();
        if (C.Selected)
            Tree->SetSelected(Nodes[1], true);
        std::vector<bool> States;
        for (TEditAction* Action : Actions()) {
            // Update recomputes the enabled state from the focused tree before it is read.
            Action->Update();
            States.push_back(Action->Enabled());
        }
        EXPECT_EQ(States, C.Expected);
    }
}

TEST_F(EditActionsTest, TheEditActionsWorkOnTheFocusedTree)
{
    EXPECT_TRUE(SelectAll->Execute());
    EXPECT_EQ(Tree->SelectedCount(), 3u);
    Tree->ClearSelection();
    Tree->SetSelected(Nodes[0], true);
    EXPECT_TRUE(Copy->Execute());
    EXPECT_TRUE(Tree->HasState(tsCopyPending));
    EXPECT_TRUE(Cut->Execute());
    EXPECT_TRUE(Tree->HasState(tsCutPending));
    Tree->SetFocusedNode(Nodes[2]);
    EXPECT_TRUE(Paste->Execute());
    EXPECT_EQ(Nodes[2]->FirstChild, Nodes[0]);
    Tree->ClearSelection();
    Tree->SetSelected(Nodes[1], true);
    // After the paste the top level is 2, 3 with 1 under 3, so deleting 2 leaves {3}.
    EXPECT_TRUE(Delete->Execute());
    EXPECT_EQ(ChildIds(Tree, nullptr), std::vector<int>{3});
}

TEST_F(EditActionsTest, AReadOnlyTreeTakesNoCutPasteOrDelete)
{
    Tree->SetSelected(Nodes[0], true);
    EXPECT_TRUE(Copy->Execute());
    SetReadOnly(true);
    // Each refused action answers false and changes nothing, as the pending state and the ids
    // show.
    for (TEditAction* Action : {Cut, Paste, Delete})
        EXPECT_FALSE(Action->Execute());
    EXPECT_FALSE(Tree->HasState(tsCutPending));
    EXPECT_EQ(ChildIds(Tree, nullptr), (std::vector<int>{1, 2, 3}));
}

TEST_F(ClipboardTest, DeletingTheSelectionDeletesAParentWithItsSelectedChildOnce)
{
    // The tree frees its last node through the handler when it goes, so the list the
    // handler writes to must outlive the tree.
    std::vector<int> Freed;
    TTreePtr Tree = NewTree();
    PDataNode Parent = Tree->AddChild(nullptr, IdData(1));
    PDataNode Child = Tree->AddChild(Parent, IdData(11));
    PDataNode Other = Tree->AddChild(nullptr, IdData(2));
    Tree->AddChild(nullptr, IdData(3));
    // The child is deleted with its parent, so three nodes are freed, each once, not four.
    for (PDataNode Node : {Parent, Child, Other})
        Tree->SetSelected(Node, true);
    Tree->OnFreeNode = [&](TBaseDataTree* Sender, PDataNode Node) { Freed.push_back(IdOf(Sender, Node)); };
    Tree->DeleteSelectedNodes();
    EXPECT_EQ(ChildIds(Tree.get(), nullptr), std::vector<int>{3});
    EXPECT_EQ(Freed.size(), 3u);
    EXPECT_EQ(Tree->SelectedCount(), 0u);
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

// The clipboard still holds the data object of a tree that is gone: it answers no data,
// names no tree and goes without touching the tree.
TEST_F(ClipboardTest, ClipboardObjectOutlivesItsTree)
{
    TTreePtr Tree = NewTree();
    std::vector<PDataNode> Nodes = AddChildren(Tree.get(), nullptr, 2, 1);
    Tree->SetSelected(Nodes[0], true);
    Tree->CutToClipboard();
    Tree->SetFocusedNode(Nodes[1]);
    ASSERT_TRUE(Tree->PasteFromClipboard());
    // The tree goes while its data object from the cut is still on the clipboard.
    Tree.reset();

    TTreePtr Other = NewTree();
    IDataObject* Clipboard = nullptr;
    ASSERT_TRUE(SUCCEEDED(OleGetClipboard(&Clipboard)));
    TComPtr<IDataObject> Held(Clipboard);
    // The reference no longer resolves, since the tree that made it is gone.
    EXPECT_EQ(TBaseDataTree::GetTreeFromDataObject(Clipboard), nullptr);
    EXPECT_FALSE(Other->PasteFromClipboard());
    // Clearing the clipboard releases the orphaned object without reaching the freed tree.
    EXPECT_TRUE(SUCCEEDED(OleSetClipboard(nullptr)));
    EXPECT_EQ(Other->RootNodeCount(), 0u);
}

// A cut pasted within its own tree leaves the tree's data object on the clipboard. While
// the tree is being freed (its last node goes through OnFreeNode) the object names no
// tree and renders nothing; once the tree is gone the clipboard is read and flushed
// without reaching it.
TEST_F(ClipboardTest, ClipboardObjectLetsGoOfATreeBeingFreed)
{
    int ReadWhileFreed = 0;
    bool NamedWhileFreed = false;
    bool RenderedWhileFreed = false;
    TTreePtr Tree = NewTree();
    std::vector<PDataNode> Nodes = AddChildren(Tree.get(), nullptr, 2, 1);
    Tree->SetSelected(Nodes[0], true);
    Tree->CutToClipboard();
    Tree->SetFocusedNode(Nodes[1]);
    ASSERT_TRUE(Tree->PasteFromClipboard());
    // The handler runs once for each of the two nodes while the tree is freed, reading the
    // clipboard each time.
    Tree->OnFreeNode = [&](TBaseDataTree*, PDataNode) {
        IDataObject* Clipboard = nullptr;
        if (FAILED(OleGetClipboard(&Clipboard)) || !Clipboard)
            return;
        TComPtr<IDataObject> Held(Clipboard);
        ++ReadWhileFreed;
        // Any named tree during the freeing would set this to true.
        NamedWhileFreed = NamedWhileFreed || TBaseDataTree::GetTreeFromDataObject(Clipboard);
        FORMATETC Format = TreeData();
        STGMEDIUM Medium{};
        if (SUCCEEDED(Clipboard->GetData(&Format, &Medium))) {
            RenderedWhileFreed = true;
            ReleaseStgMedium(&Medium);
        }
    };
    Tree.reset();
    EXPECT_EQ(ReadWhileFreed, 2);
    EXPECT_FALSE(NamedWhileFreed);
    EXPECT_FALSE(RenderedWhileFreed);

    IDataObject* Clipboard = nullptr;
    ASSERT_TRUE(SUCCEEDED(OleGetClipboard(&Clipboard)));
    TComPtr<IDataObject> Held(Clipboard);
    FORMATETC Format = TreeData();
    STGMEDIUM Medium{};
    EXPECT_TRUE(FAILED(Clipboard->GetData(&Format, &Medium)));
    EXPECT_EQ(TBaseDataTree::GetTreeFromDataObject(Clipboard), nullptr);
    // Flushing renders what the object still offers, which must work with its tree gone.
    EXPECT_TRUE(SUCCEEDED(OleFlushClipboard()));
    EXPECT_TRUE(SUCCEEDED(OleSetClipboard(nullptr)));
}

// --- formats ---

TEST_F(ClipboardTest, BaseTreeOffersOnlyTreeData)
{
    TTreePtr Tree = MakeTree();
    // The base tree accepts only its native format; known formats of other tree classes and
    // unknown names return -1.
    EXPECT_EQ(Tree->ClipboardFormats()->Add("HTML Format"), -1);
    EXPECT_EQ(Tree->ClipboardFormats()->Add("No Such Format"), -1);
    // Names are looked up regardless of case.
    EXPECT_GE(Tree->ClipboardFormats()->Add("data tree data"), 0);
    TFormatEtcArray Formats;
    Tree->GetNativeClipboardFormats(Formats);
    ASSERT_EQ(Formats.size(), 1u);
    EXPECT_EQ(Formats[0].cfFormat, dtv::TreeDataFormat());
    EXPECT_EQ(Formats[0].tymed, DWORD(TYMED_HGLOBAL));
    EXPECT_EQ(Formats[0].lindex, -1);
}

// The format ids alone, to compare orders without the other FORMATETC fields.
std::vector<CLIPFORMAT> Ids(const TFormatEtcArray& Formats)
{
    std::vector<CLIPFORMAT> Result;
    for (const FORMATETC& F : Formats)
        Result.push_back(F.cfFormat);
    return Result;
}

TEST_F(ClipboardTest, StringTreeOffersItsFormatsByPriority)
{
    std::unique_ptr<TDataStringTree, TTreeFree> Tree(New<TDataStringTree>(nullptr));
    // The formats are added in one order and offered in the tree's priority order, the native
    // format first.
    for (const char* Name : {"Plain text", "CSV", "Unicode text", "Rich Text Format", "HTML Format",
                             "Rich Text Format Without Objects", "Data Tree Data"})
        EXPECT_GE(Tree->ClipboardFormats()->Add(Name), 0) << Name;
    TFormatEtcArray Formats;
    Tree->GetNativeClipboardFormats(Formats);
    EXPECT_EQ(Ids(Formats), (std::vector<CLIPFORMAT>{dtv::TreeDataFormat(), dtv::HTMLFormat(),
                                                     dtv::RTFNoObjectsFormat(), dtv::RTFFormat(), dtv::CSVFormat(),
                                                     CF_UNICODETEXT, CF_TEXT}));

    Tree->ClipboardFormats()->Clear();
    Tree->ClipboardFormats()->Add("CSV");
    Tree->ClipboardFormats()->Add("Data Tree Data");
    // Formats from the user handler come after the native ones.
    Tree->OnGetUserClipboardFormats = [](TBaseDataTree*, TFormatEtcArray& Formats) {
        Formats.push_back(FORMATETC{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI});
    };
    // The same array is reused, and only three formats come back, so the call does not add to what
    // the array held.
    Tree->GetNativeClipboardFormats(Formats);
    EXPECT_EQ(Ids(Formats), (std::vector<CLIPFORMAT>{dtv::TreeDataFormat(), dtv::CSVFormat(), CF_BITMAP}));
}

TEST_F(ClipboardTest, RegistryFindsTheLatestFormatOfAName)
{
    // The format is registered for the base class with priority 70; FindFormat matches the name
    // regardless of case and sets Found.
    const CLIPFORMAT Id = RegisterTreeClipboardFormat("Tree Test Format", TBaseDataTree::StaticClass(), 70);
    CLIPFORMAT Found = 0;
    EXPECT_EQ(ClipboardFormatRegistry()->FindFormat("TREE TEST FORMAT", Found), TBaseDataTree::StaticClass());
    EXPECT_EQ(Found, Id);
    Found = 0;
    // An unknown name returns null and leaves Found as it was.
    EXPECT_EQ(ClipboardFormatRegistry()->FindFormat("Unknown Tree Format", Found), nullptr);
    EXPECT_EQ(Found, 0);

    TTreePtr Tree = MakeTree();
    Tree->ClipboardFormats()->Add("Tree Test Format");
    Tree->ClipboardFormats()->Add("Data Tree Data");
    TFormatEtcArray Formats;
    Tree->GetNativeClipboardFormats(Formats);
    EXPECT_EQ(Ids(Formats), (std::vector<CLIPFORMAT>{dtv::TreeDataFormat(), Id}));
}

TEST_F(ClipboardTest, StandardFormatsAreNamedByThePlatformOrTheTable)
{
    // A standard format is an id the platform already knows; a custom id's name comes from the
    // platform, CF_DIB's from the table.
    const auto Custom = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Tree Test Named Format"));
    RegisterStandardClipboardFormat(Custom, TBaseDataTree::StaticClass(), 60);
    RegisterStandardClipboardFormat(CF_DIB, TBaseDataTree::StaticClass(), 61);
    for (const auto& [Name, Id] : {std::pair<const char*, CLIPFORMAT>{"Tree Test Named Format", Custom},
                                   std::pair<const char*, CLIPFORMAT>{"DIB image", CF_DIB}}) {
        CLIPFORMAT Found = 0;
        EXPECT_EQ(ClipboardFormatRegistry()->FindFormat(Name, Found), TBaseDataTree::StaticClass()) << Name;
        EXPECT_EQ(Found, Id) << Name;
    }
    TTreePtr Tree = MakeTree();
    Tree->ClipboardFormats()->Add("DIB image");
    TFormatEtcArray Formats;
    Tree->GetNativeClipboardFormats(Formats);
    ASSERT_EQ(Formats.size(), 1u);
    EXPECT_EQ(Formats[0].cfFormat, CF_DIB);
    EXPECT_EQ(Formats[0].tymed, DWORD(TYMED_HGLOBAL));
    EXPECT_EQ(Formats[0].dwAspect, DWORD(DVASPECT_CONTENT));
    EXPECT_EQ(Formats[0].lindex, -1);
}

// --- the data object through its COM interfaces ---

TEST_F(ClipboardTest, EnumeratorCopiesCountsAndClones)
{
    std::unique_ptr<TDataStringTree, TTreeFree> Tree(New<TDataStringTree>(nullptr));
    for (const char* Name : {"Data Tree Data", "HTML Format", "CSV"})
        Tree->ClipboardFormats()->Add(Name);
    TComPtr<IDataObject> Object = NewDataObject(Tree.get());
    IEnumFORMATETC* Raw = nullptr;
    // The object offers the three formats: native, HTML and CSV.
    ASSERT_EQ(Object->EnumFormatEtc(DATADIR_GET, &Raw), S_OK);
    TComPtr<IEnumFORMATETC> Enum(Raw);

    FORMATETC Got[3] = {};
    ULONG Fetched = 0;
    EXPECT_EQ(Enum->Skip(1), S_OK);
    // After skipping one, asking for three gives the remaining two and S_FALSE.
    EXPECT_EQ(Enum->Next(3, Got, &Fetched), S_FALSE);
    EXPECT_EQ(Fetched, 2u);
    EXPECT_EQ(Got[0].cfFormat, dtv::HTMLFormat());
    EXPECT_EQ(Got[1].cfFormat, dtv::CSVFormat());
    EXPECT_EQ(Enum->Next(1, Got, &Fetched), S_FALSE);
    EXPECT_EQ(Fetched, 0u);

    EXPECT_EQ(Enum->Reset(), S_OK);
    // Skipping 4 of 3 answers S_FALSE and does not move; the next Skip(1) still succeeds from the
    // start.
    EXPECT_EQ(Enum->Skip(4), S_FALSE);
    EXPECT_EQ(Enum->Skip(1), S_OK);
    IEnumFORMATETC* RawClone = nullptr;
    // The clone starts at the original's position, 1; skipping 2 takes it to the end, while the
    // original still reads HTML.
    ASSERT_EQ(Enum->Clone(&RawClone), S_OK);
    TComPtr<IEnumFORMATETC> Clone(RawClone);
    EXPECT_EQ(Clone->Skip(2), S_OK);
    EXPECT_EQ(Clone->Next(1, Got, nullptr), S_FALSE);
    EXPECT_EQ(Enum->Next(1, Got, nullptr), S_OK);
    EXPECT_EQ(Got[0].cfFormat, dtv::HTMLFormat());

    // A non-null placeholder shows that the out pointer is cleared for DATADIR_SET.
    IEnumFORMATETC* None = reinterpret_cast<IEnumFORMATETC*>(1);
    EXPECT_EQ(Object->EnumFormatEtc(DATADIR_SET, &None), OLE_S_USEREG);
    EXPECT_EQ(None, nullptr);
}

struct TQueryCase {
    const char* Name;
    FORMATETC Format;
    HRESULT Result;
};

void PrintTo(const TQueryCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class QueryGetDataTest : public ClipboardTest, public testing::WithParamInterface<TQueryCase> {};

TEST_P(QueryGetDataTest, TellsWhatDiffers)
{
    TTreePtr Tree = NewTree();
    TComPtr<IDataObject> Object = NewDataObject(Tree.get());
    FORMATETC Format = GetParam().Format;
    // The table uses 0 for the native format and fills in its id at run time.
    if (Format.cfFormat == 0)
        Format.cfFormat = dtv::TreeDataFormat();
    EXPECT_EQ(Object->QueryGetData(&Format), GetParam().Result);
}

// Each case differs from the offered one in one field, so each result names the field that
// differs; a medium mask that includes TYMED_HGLOBAL is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryGetDataTest,
    testing::Values(TQueryCase{"Offered", {0, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM}, S_OK},
                    TQueryCase{"OtherMedium", {0, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM}, DV_E_TYMED},
                    TQueryCase{"OtherAspect", {0, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL}, DV_E_DVASPECT},
                    TQueryCase{"OtherIndex", {0, nullptr, DVASPECT_CONTENT, 0, TYMED_HGLOBAL}, DV_E_LINDEX},
                    TQueryCase{"OtherFormat", {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ClipboardTest, GetDataRendersTheSelectedNodes)
{
    TTreePtr Tree = NewTree();
    std::vector<PDataNode> Nodes = AddChildren(Tree.get(), nullptr, 3, 1);
    Tree->AddChild(Nodes[0], IdData(11));
    Tree->SetSelected(Nodes[0], true);
    // Node 11 is selected with its parent but is written inside node 1's record, so the expected
    // bytes hold only the records of nodes 1 and 3.
    Tree->SetSelected(Nodes[0]->FirstChild, true);
    Tree->SetSelected(Nodes[2], true);
    TStreamPtr Records = NewStream();
    Tree->WriteNode(Records.get(), Nodes[0]);
    Tree->WriteNode(Records.get(), Nodes[2]);
    const TBytes Expected = BytesOf(Records.get());
    TComPtr<IDataObject> Object = NewDataObject(Tree.get());

    FORMATETC Format = TreeData();
    STGMEDIUM Medium{};
    ASSERT_EQ(Object->GetData(&Format, &Medium), S_OK);
    ASSERT_EQ(Medium.tymed, DWORD(TYMED_HGLOBAL));
    EXPECT_EQ(Medium.pUnkForRelease, nullptr);
    // In global memory the records are preceded by their byte count as a 32-bit value.
    EXPECT_EQ(GlobalBytes(Medium.hGlobal, 4 + Expected.size()),
              Join({U32(static_cast<uint32_t>(Expected.size())), Expected}));
    ReleaseStgMedium(&Medium);

    // When the caller offers both media the object picks the stream, and the stream holds the
    // records without the count.
    Format = TreeData(TYMED_HGLOBAL | TYMED_ISTREAM);
    ASSERT_EQ(Object->GetData(&Format, &Medium), S_OK);
    ASSERT_EQ(Medium.tymed, DWORD(TYMED_ISTREAM));
    // The buffer is 8 bytes larger than expected so any extra bytes would show after the resize.
    TBytes Streamed(Expected.size() + 8);
    ULONG Read = 0;
    Medium.pstm->Read(Streamed.data(), static_cast<ULONG>(Streamed.size()), &Read);
    Streamed.resize(Read);
    EXPECT_EQ(Streamed, Expected);
    ReleaseStgMedium(&Medium);

    // With no selection there is nothing to render and GetData fails.
    Tree->ClearSelection();
    Format = TreeData();
    EXPECT_EQ(Object->GetData(&Format, &Medium), E_FAIL);
}

TEST_F(ClipboardTest, GetDataOfATreeThatIsGoneFails)
{
    TTreePtr Tree = NewTree();
    Tree->SetSelected(Tree->AddChild(nullptr, IdData(1)), true);
    TComPtr<IDataObject> Object = NewDataObject(Tree.get());
    // The data object still holds its reference after the tree is freed.
    Tree.reset();
    FORMATETC Format = TreeData();
    STGMEDIUM Medium{};
    EXPECT_EQ(Object->GetData(&Format, &Medium), E_FAIL);
    // A failed GetData leaves the medium empty.
    EXPECT_EQ(Medium.tymed, DWORD(TYMED_NULL));
    EXPECT_EQ(TBaseDataTree::GetTreeFromDataObject(Object.Ptr), nullptr);
}

TEST_F(ClipboardTest, ARenderingThatRaisesFailsWithAnEmptyMedium)
{
    TTreePtr Tree = NewTree();
    const auto Custom = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Tree Test Raising Format"));
    HGLOBAL Partial = GlobalAlloc(GMEM_MOVEABLE, 4);
    Tree->OnGetUserClipboardFormats = [Custom](TBaseDataTree*, TFormatEtcArray& Formats) {
        Formats.push_back(FORMATETC{Custom, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    };
    // The handler puts the test's block into the medium and then throws.
    Tree->OnRenderOLEData = [Partial](TBaseDataTree*, const FORMATETC&, STGMEDIUM& Medium, bool, HRESULT&) {
        Medium.tymed = TYMED_HGLOBAL;
        Medium.hGlobal = Partial;
        throw Exception("rendering failed");
    };
    TComPtr<IDataObject> Object = NewDataObject(Tree.get());
    FORMATETC Format{Custom, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM Medium{};
    // The exception becomes E_FAIL and the caller gets an empty medium, not the block the handler
    // set; the test frees the block itself.
    EXPECT_EQ(Object->GetData(&Format, &Medium), E_FAIL);
    EXPECT_EQ(Medium.tymed, DWORD(TYMED_NULL));
    EXPECT_EQ(Medium.hGlobal, nullptr);
    GlobalFree(Partial);
}

TEST_F(ClipboardTest, ReferenceNamesTheLiveTreeOfThisProcess)
{
    TTreePtr Tree = NewTree();
    TComPtr<IDataObject> Object = NewDataObject(Tree.get());
    FORMATETC Format{static_cast<CLIPFORMAT>(dtv::ReferenceFormat()), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM Medium{};
    ASSERT_EQ(Object->GetData(&Format, &Medium), S_OK);
    uint8_t Expected[treestream::ReferenceSize];
    // The reference is the current process id with the tree's serial, in the layout PutReference
    // writes.
    treestream::PutReference(Expected, {static_cast<uint32_t>(GetCurrentProcessId()), Tree->TreeSerial()});
    EXPECT_EQ(GlobalBytes(Medium.hGlobal, treestream::ReferenceSize),
              TBytes(Expected, Expected + treestream::ReferenceSize));
    ReleaseStgMedium(&Medium);
    EXPECT_EQ(TBaseDataTree::GetTreeFromDataObject(Object.Ptr), Tree.get());

    // While the tree flushes the clipboard its reference is refused and the lookup finds nothing;
    // the flag is removed again afterwards.
    Tree->DoStateChange({tsClipboardFlushing});
    EXPECT_EQ(Object->GetData(&Format, &Medium), E_FAIL);
    EXPECT_EQ(TBaseDataTree::GetTreeFromDataObject(Object.Ptr), nullptr);
    Tree->DoStateChange({}, {tsClipboardFlushing});
}

TEST_F(ClipboardTest, ANodesTreeIsFoundThroughItsRoot)
{
    TTreePtr Tree = NewTree();
    PDataNode Child = Tree->AddChild(Tree->AddChild(nullptr, IdData(1)), IdData(2));
    EXPECT_EQ(dtv::TreeOfNode(Child), Tree.get());
    EXPECT_EQ(dtv::TreeOfNode(Tree->RootNode()), Tree.get());
    EXPECT_TREE_ASSERTION(dtv::TreeOfNode(nullptr), "Node must not be nil.");
}

// A data object that answers one format, in global memory, with bytes of its own.
class TCannedData : public IDataObject {
public:
    // Lives on the stack; AddRef and Release always return 1 and never free the object.
    TCannedData(CLIPFORMAT Format, TBytes Bytes) : FFormat(Format), FBytes(std::move(Bytes)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** Object) override
    {
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Each successful call gives a fresh block that the caller frees with the medium.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* Format, STGMEDIUM* Medium) override
    {
        const HRESULT Result = QueryGetData(Format);
        if (Result != S_OK)
            return Result;
        *Medium = STGMEDIUM{};
        Medium->tymed = TYMED_HGLOBAL;
        Medium->hGlobal = GlobalOf(FBytes);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* Format) override
    {
        // Only the format id and the HGLOBAL bit are checked; aspect, index and device are
        // ignored.
        return Format->cfFormat == FFormat && (Format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    CLIPFORMAT FFormat;
    TBytes FBytes;
};

// Builds the bytes a reference to a given process and serial would carry.
TBytes ReferenceBytes(uint32_t ProcessId, uint64_t Tree)
{
    uint8_t Bytes[treestream::ReferenceSize];
    treestream::PutReference(Bytes, {ProcessId, Tree});
    return TBytes(Bytes, Bytes + treestream::ReferenceSize);
}

TEST_F(ClipboardTest, ReferenceToNoLiveTreeIsRefused)
{
    // A reference resolves only for this process and the serial of a live tree.
    const uint32_t Process = GetCurrentProcessId();
    TTreePtr Tree = NewTree();
    const uint64_t Live = Tree->TreeSerial();
    TTreePtr Gone = NewTree();
    const uint64_t Dead = Gone->TreeSerial();
    // The serial of a freed tree, the tree's address used as a serial, another process id and
    // eight zero bytes all give null below.
    Gone.reset();

    TCannedData ToLive(dtv::ReferenceFormat(), ReferenceBytes(Process, Live));
    EXPECT_EQ(TBaseDataTree::GetTreeFromDataObject(&ToLive), Tree.get());
    TCannedData ToDead(dtv::ReferenceFormat(), ReferenceBytes(Process, Dead));
    EXPECT_EQ(TBaseDataTree::GetTreeFromDataObject(&ToDead), nullptr);
    TCannedData ToAddress(dtv::ReferenceFormat(), ReferenceBytes(Process, reinterpret_cast<uintptr_t>(Tree.get())));
    EXPECT_EQ(TBaseDataTree::GetTreeFromDataObject(&ToAddress), nullptr);
    TCannedData OtherProcess(dtv::ReferenceFormat(), ReferenceBytes(Process + 1, Live));
    EXPECT_EQ(TBaseDataTree::GetTreeFromDataObject(&OtherProcess), nullptr);
    TCannedData Short(dtv::ReferenceFormat(), TBytes(8, 0));
    EXPECT_EQ(TBaseDataTree::GetTreeFromDataObject(&Short), nullptr);
}

// A device record built the way a receiver would hand one in.
TBytes DeviceRecord(uint8_t Tag)
{
    // Byte 0 holds the record size, 20; byte 16 marks the record so copies can be told apart.
    TBytes Record(20, 0);
    Record[0] = 20;
    Record[16] = Tag;
    return Record;
}

TEST_F(ClipboardTest, SetDataKeepsItsOwnCopyOfTheDeviceRecord)
{
    TTreePtr Tree = NewTree();
    TComPtr<IDataObject> Object = NewDataObject(Tree.get());
    const auto Custom = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Tree Test Device Format"));
    TBytes Device = DeviceRecord(7);
    FORMATETC Format{Custom, reinterpret_cast<DVTARGETDEVICE*>(Device.data()), DVASPECT_CONTENT, -1,
                     TYMED_HGLOBAL};
    STGMEDIUM Medium{};
    Medium.tymed = TYMED_HGLOBAL;
    Medium.hGlobal = GlobalOf(BytesFromHex("616263"));
    // With fRelease FALSE the object copies the medium, and the test releases its own.
    ASSERT_EQ(Object->SetData(&Format, &Medium, FALSE), S_OK);
    ReleaseStgMedium(&Medium);
    // The caller's buffer is overwritten, so a device record kept by pointer would show the new
    // mark.
    Device = DeviceRecord(0xEE);

    IEnumFORMATETC* Raw = nullptr;
    ASSERT_EQ(Object->EnumFormatEtc(DATADIR_GET, &Raw), S_OK);
    TComPtr<IEnumFORMATETC> Enum(Raw);
    FORMATETC Listed[2] = {};
    ULONG Fetched = 0;
    Enum->Next(2, Listed, &Fetched);
    ASSERT_EQ(Fetched, 2u);
    // The native format comes first, so the stored custom format is the second entry.
    ASSERT_EQ(Listed[1].cfFormat, Custom);
    ASSERT_NE(Listed[1].ptd, nullptr);
    EXPECT_EQ(TBytes(reinterpret_cast<uint8_t*>(Listed[1].ptd), reinterpret_cast<uint8_t*>(Listed[1].ptd) + 20),
              DeviceRecord(7));
    // The enumerator hands out its own copy of the device record, which the caller frees.
    CoTaskMemFree(Listed[1].ptd);

    TBytes Asked = DeviceRecord(7);
    // An equal record in another buffer matches, so devices are compared by content.
    FORMATETC Request{Custom, reinterpret_cast<DVTARGETDEVICE*>(Asked.data()), DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM Stored{};
    ASSERT_EQ(Object->GetData(&Request, &Stored), S_OK);
    // The stored medium comes back owned by the object, so releasing it goes through the object.
    EXPECT_EQ(Stored.pUnkForRelease, static_cast<IUnknown*>(Object.Ptr));
    EXPECT_EQ(GlobalBytes(Stored.hGlobal, 3), BytesFromHex("616263"));
    ReleaseStgMedium(&Stored);
}

// A release object that only counts its references.
class TCountedOwner : public IUnknown {
public:
    // Stack-owned; it only counts references and never frees itself.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override
    {
        *Object = IsEqualIID(Riid, IID_IUnknown) ? this : nullptr;
        if (!*Object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++Count; }
    ULONG STDMETHODCALLTYPE Release() override { return --Count; }
    ULONG Count = 1;
};

TEST_F(ClipboardTest, ACopiedGlobalBlockBelongsToTheDataObject)
{
    TTreePtr Tree = NewTree();
    TCountedOwner Owner;
    const auto Custom = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Tree Test Owned Format"));
    FORMATETC Format{Custom, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM Medium{};
    Medium.tymed = TYMED_HGLOBAL;
    Medium.hGlobal = GlobalOf(BytesFromHex("78797A"));
    Medium.pUnkForRelease = &Owner;
    {
        TComPtr<IDataObject> Object = NewDataObject(Tree.get());
        ASSERT_EQ(Object->SetData(&Format, &Medium, FALSE), S_OK);
        // Storing a copy takes no reference on the caller's owner.
        EXPECT_EQ(Owner.Count, 1u) << "the copy is not the caller's block";
        STGMEDIUM Stored{};
        ASSERT_EQ(Object->GetData(&Format, &Stored), S_OK);
        // The object hands out its own block, not the caller's.
        EXPECT_NE(Stored.hGlobal, Medium.hGlobal);
        EXPECT_EQ(GlobalBytes(Stored.hGlobal, 3), BytesFromHex("78797A"));
        ReleaseStgMedium(&Stored);
    }
    EXPECT_EQ(Owner.Count, 1u) << "freeing the copy leaves the caller's owner alone";
    // The test still owns the original block.
    GlobalFree(Medium.hGlobal);
}

TEST_F(ClipboardTest, SetDataAgainReleasesTheFirstMedium)
{
    TTreePtr Tree = NewTree();
    TComPtr<IDataObject> Object = NewDataObject(Tree.get());
    const auto Custom = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Tree Test Stream Format"));
    FORMATETC Format{Custom, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
    IStream* First = nullptr;
    IStream* Second = nullptr;
    // Each stream starts with one reference; the extra one on First lets the test see its count
    // after the object lets go.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &First), S_OK);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &Second), S_OK);
    First->AddRef();
    STGMEDIUM Medium{};
    Medium.tymed = TYMED_ISTREAM;
    Medium.pstm = First;
    // With fRelease TRUE the object takes over the medium's reference.
    ASSERT_EQ(Object->SetData(&Format, &Medium, TRUE), S_OK);
    Medium.pstm = Second;
    // Storing the same format again releases the first stream, so the test's own Release brings it
    // to 0.
    ASSERT_EQ(Object->SetData(&Format, &Medium, TRUE), S_OK);
    EXPECT_EQ(First->Release(), 0u);
}

// A medium that cannot be copied is refused, and what the object offered stays offered.
TEST_F(ClipboardTest, AFailedSetDataLeavesTheObjectAsItWas)
{
    TTreePtr Tree = NewTree();
    Tree->SetSelected(Tree->AddChild(nullptr, IdData(1)), true);
    TComPtr<IDataObject> Object = NewDataObject(Tree.get());
    const auto Custom = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Tree Test Kept Format"));
    FORMATETC Stored{Custom, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM Medium{};
    Medium.tymed = TYMED_HGLOBAL;
    Medium.hGlobal = GlobalOf(BytesFromHex("6B6570"));
    ASSERT_EQ(Object->SetData(&Stored, &Medium, TRUE), S_OK);

    STGMEDIUM Bitmap{};
    Bitmap.tymed = TYMED_GDI;
    // A GDI medium cannot be copied, so every SetData below is refused.
    Bitmap.hBitmap = CreateBitmap(1, 1, 1, 1, nullptr);
    FORMATETC Native = TreeData();
    EXPECT_EQ(Object->SetData(&Native, &Bitmap, FALSE), DV_E_TYMED);
    EXPECT_EQ(Object->SetData(&Stored, &Bitmap, FALSE), DV_E_TYMED);
    FORMATETC NewOne{static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Tree Test Refused Format")), nullptr,
                     DVASPECT_CONTENT, -1, TYMED_GDI};
    EXPECT_EQ(Object->SetData(&NewOne, &Bitmap, FALSE), DV_E_TYMED);
    // The refused bitmap was not taken, so the test frees it.
    DeleteObject(Bitmap.hBitmap);

    STGMEDIUM Got{};
    // The native format still comes from the tree, with no release owner.
    ASSERT_EQ(Object->GetData(&Native, &Got), S_OK) << "the tree still renders its own format";
    EXPECT_EQ(Got.pUnkForRelease, nullptr);
    ReleaseStgMedium(&Got);
    ASSERT_EQ(Object->GetData(&Stored, &Got), S_OK) << "the stored medium is kept";
    EXPECT_EQ(GlobalBytes(Got.hGlobal, 3), BytesFromHex("6B6570"));
    ReleaseStgMedium(&Got);
    EXPECT_EQ(Object->QueryGetData(&NewOne), DV_E_FORMATETC) << "a refused format is not offered";
}

// An advise sink that counts the changes it is told of.
class TCountingSink : public IAdviseSink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override
    {
        const bool Known = IsEqualIID(Riid, IID_IUnknown) || IsEqualIID(Riid, IID_IAdviseSink);
        *Object = Known ? this : nullptr;
        if (!Known)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override { return --References; }
    void STDMETHODCALLTYPE OnDataChange(FORMATETC*, STGMEDIUM*) override { ++Changes; }
    void STDMETHODCALLTYPE OnViewChange(DWORD, LONG) override {}
    void STDMETHODCALLTYPE OnRename(IMoniker*) override {}
    void STDMETHODCALLTYPE OnSave() override {}
    void STDMETHODCALLTYPE OnClose() override {}
    ULONG References = 1;
    int Changes = 0;
};

TEST_F(ClipboardTest, AdviseSinksHearOfStoredData)
{
    TTreePtr Tree = NewTree();
    TComPtr<IDataObject> Object = NewDataObject(Tree.get());
    // No sink has been advised yet, so DUnadvise and EnumDAdvise have nothing to work with.
    EXPECT_EQ(Object->DUnadvise(1), E_NOTIMPL);
    IEnumSTATDATA* Advises = reinterpret_cast<IEnumSTATDATA*>(1);
    EXPECT_EQ(Object->EnumDAdvise(&Advises), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(Advises, nullptr);
    STGMEDIUM Medium{};
    FORMATETC Native = TreeData();
    EXPECT_EQ(Object->GetDataHere(&Native, &Medium), E_NOTIMPL);
    FORMATETC Canonical{};
    // The object reports that the canonical format is the same as the one asked.
    EXPECT_EQ(Object->GetCanonicalFormatEtc(&Native, &Canonical), DATA_S_SAMEFORMATETC);

    TCountingSink Sink;
    DWORD Connection = 0;
    ASSERT_EQ(Object->DAdvise(&Native, ADVF_NODATA, &Sink, &Connection), S_OK);
    Medium.tymed = TYMED_HGLOBAL;
    Medium.hGlobal = GlobalOf(BytesFromHex("00000000"));
    // With fRelease TRUE the object owns this block, so each SetData gets a new one.
    ASSERT_EQ(Object->SetData(&Native, &Medium, TRUE), S_OK);
    EXPECT_EQ(Sink.Changes, 1);
    ASSERT_EQ(Object->EnumDAdvise(&Advises), S_OK);
    ASSERT_NE(Advises, nullptr);
    Advises->Release();
    // After unadvising, a later SetData reaches the sink no more, and the sink's references are
    // back to 1.
    EXPECT_EQ(Object->DUnadvise(Connection), S_OK);
    Medium.hGlobal = GlobalOf(BytesFromHex("00000000"));
    ASSERT_EQ(Object->SetData(&Native, &Medium, TRUE), S_OK);
    EXPECT_EQ(Sink.Changes, 1);
    EXPECT_EQ(Sink.References, 1u);
}

TEST_F(ClipboardTest, ACopyOwnedByTheObjectItselfDoesNotKeepItAlive)
{
    TTreePtr Tree = NewTree();
    TComPtr<IDataObject> Object = NewDataObject(Tree.get());
    const auto Custom = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Tree Test Self Format"));
    FORMATETC Format{Custom, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
    IStream* Stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &Stream), S_OK);
    STGMEDIUM Medium{};
    Medium.tymed = TYMED_ISTREAM;
    Medium.pstm = Stream;
    Medium.pUnkForRelease = Object.Ptr;
    Object->AddRef();
    // The AddRef and Release pair measures the object's reference count before the store.
    const ULONG Before = Object->Release();
    ASSERT_EQ(Object->SetData(&Format, &Medium, FALSE), S_OK);
    Object->AddRef();
    // The count is unchanged, so a stored medium owned by the object itself adds no reference to
    // it.
    EXPECT_EQ(Object->Release(), Before);
    // With fRelease FALSE the object copied the medium, so the test releases its stream.
    Stream->Release();
}

struct TFileCase {
    const char* Name;
    // Passed as SetData's fRelease.
    BOOL Release;     // whether the object takes the file over
    bool LeftAtFree;  // whether the file is still there once the object is gone
};

void PrintTo(const TFileCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class StoredFileTest : public ClipboardTest, public testing::WithParamInterface<TFileCase> {};

// Receivers never delete a file the object stores; the object deletes it only when it was given.
TEST_P(StoredFileTest, IsDeletedOnlyByItsOwner)
{
    wchar_t Dir[MAX_PATH];
    wchar_t Name[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, Dir), 0u);
    // With a unique value of 0 the call creates the file, so it exists from here on.
    ASSERT_NE(GetTempFileNameW(Dir, L"dtf", 0, Name), 0u);
    const auto Custom = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Tree Test File Format"));
    FORMATETC Format{Custom, nullptr, DVASPECT_CONTENT, -1, TYMED_FILE};
    STGMEDIUM Medium{};
    Medium.tymed = TYMED_FILE;
    // The byte count includes the terminator.
    const size_t Bytes = (wcslen(Name) + 1) * sizeof(wchar_t);
    // The name is allocated with CoTaskMemAlloc because, when the medium is given, the object
    // frees it.
    Medium.lpszFileName = static_cast<LPOLESTR>(CoTaskMemAlloc(Bytes));
    std::memcpy(Medium.lpszFileName, Name, Bytes);
    TTreePtr Tree = NewTree();
    {
        TComPtr<IDataObject> Object = NewDataObject(Tree.get());
        TBytes BadDevice(20, 0);
        FORMATETC Refused = Format;
        Refused.ptd = reinterpret_cast<DVTARGETDEVICE*>(BadDevice.data());
        // A device record of 20 zero bytes is refused, and the refused call neither deletes the
        // file nor takes it over.
        EXPECT_EQ(Object->SetData(&Refused, &Medium, GetParam().Release), DV_E_DVTARGETDEVICE);
        EXPECT_NE(GetFileAttributesW(Name), INVALID_FILE_ATTRIBUTES) << "a refused medium took the file";
        ASSERT_EQ(Object->SetData(&Format, &Medium, GetParam().Release), S_OK);
        // Two receivers each release their medium, and neither may delete the file.
        for (int Receiver = 0; Receiver < 2; ++Receiver) {
            STGMEDIUM Got{};
            ASSERT_EQ(Object->GetData(&Format, &Got), S_OK);
            EXPECT_EQ(std::wstring(Got.lpszFileName), std::wstring(Name));
            ReleaseStgMedium(&Got);
            EXPECT_NE(GetFileAttributesW(Name), INVALID_FILE_ATTRIBUTES) << "a receiver deleted the file";
        }
    }
    // A given file is deleted when the object goes; a copied one stays.
    EXPECT_EQ(GetFileAttributesW(Name) != INVALID_FILE_ATTRIBUTES, GetParam().LeftAtFree);
    // The name buffer is the test's to free only when the object did not take the medium.
    if (!GetParam().Release)
        CoTaskMemFree(Medium.lpszFileName);
    DeleteFileW(Name);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredFileTest,
                         testing::Values(TFileCase{"Given", TRUE, false}, TFileCase{"Copied", FALSE, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ClipboardTest, ReleasedClipboardObjectCancelsTheCut)
{
    TTreePtr Tree = NewTree();
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    Tree->SetSelected(Node, true);
    Tree->CutToClipboard();
    ASSERT_TRUE(Tree->HasState(tsCutPending));
    // Emptying the clipboard releases the data object, which cancels the pending cut and clears
    // the node mark.
    ASSERT_TRUE(SUCCEEDED(OleSetClipboard(nullptr)));
    EXPECT_FALSE(Tree->HasState(tsCutPending));
    EXPECT_FALSE(Node->States.Contains(nsCutOrCopy));
    EXPECT_EQ(Tree->GetFirstCutCopy(), nullptr);
}

struct TPayloadCase {
    const char* Name;
    TBytes Block;
    // Ignored when the call throws.
    bool Inserted;     // ProcessOLEData's answer when it answers
    int HelpContext;   // the error it raises instead, 0 for none
    uint32_t NodesAfter;
};

void PrintTo(const TPayloadCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

TBytes NodeRecord(uint32_t Id)
{
    // Each record is 45 bytes: the fixed header bytes followed by the 32-bit id that StreamIds
    // reads back.
    return Join({BytesFromHex("01000000 25000000 02000000 11000000 00000000 12000000 8100 32 00 00 00000000"),
                 BytesFromHex("04000000 04000000"), U32(Id)});
}

class DroppedPayloadTest : public ClipboardTest, public testing::WithParamInterface<TPayloadCase> {};

// Tree data from another source is read within its block; a broken one raises the stream
// error after the records before it, and leaves a consistent tree.
TEST_P(DroppedPayloadTest, IsReadWithinItsBlock)
{
    TTreePtr Tree = NewTree();
    // One node exists beforehand, so the node counts start at 1.
    Tree->AddChild(nullptr, IdData(1));
    TCannedData Data(dtv::TreeDataFormat(), GetParam().Block);
    // One test covers both outcomes: a case with HelpContext 0 must not throw, any other must
    // throw with that context.
    try {
        EXPECT_EQ(Tree->ProcessOLEData(nullptr, &Data, nullptr, amAddChildLast, false), GetParam().Inserted);
        EXPECT_EQ(GetParam().HelpContext, 0);
    } catch (const EDataTreeError& E) {
        EXPECT_EQ(E.HelpContext(), GetParam().HelpContext);
    }
    EXPECT_EQ(Tree->RootNodeCount(), GetParam().NodesAfter);
    // Even after an exception the update count is back to 0, so the paste leaves no update
    // pending.
    EXPECT_EQ(Tree->UpdateCount(), 0);
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DroppedPayloadTest,
    testing::Values(TPayloadCase{"TwoRecords", Join({U32(90), NodeRecord(5), NodeRecord(6)}), true, 0, 3},
                    TPayloadCase{"CountBeyondTheBlock", Join({U32(1000), NodeRecord(5)}), false, 0, 1},
                    TPayloadCase{"NoCount", BytesFromHex("0100"), false, 0, 1},
                    TPayloadCase{"NotARecord", Join({U32(8), BytesFromHex("02000000 00000000")}), false,
                                 dtv::hcCorruptStream1, 1},
                    TPayloadCase{"RecordCutShort", Join({U32(50), NodeRecord(5), BytesFromHex("01000000 25000000")}),
                                 false, dtv::hcStreamTooSmall, 2}),
    [](const auto& Info) { return std::string(Info.param.Name); });
}
