/*
 * Drives the data tree through the standard tree-view query messages sent to its window handle and
 * checks each answer against the tree's own methods. TVM_GETNEXTITEM, TVM_GETITEMRECT and
 * TVM_GETITEMA are checked on the tree's own nodes. They are also checked on handles that are not
 * its nodes, where the answer must be zero and the caller's buffer must stay untouched. Further
 * tests cover the probe message, background erasing, WM_PRINTCLIENT painting into a bitmap, and
 * the header taking a non-client press before the tree does.
 */
#include <commctrl.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Components/DataTreeview/PaintFixture.h"

namespace {

// Node 1 (expanded, children 11 and 12) and node 2; node 12 focused, node 2 the drop
// target.
class TreeViewQueryTest : public PaintTest {
protected:
    // One is expanded so that 11 and 12 count as visible rows for the visible relations. Other is
    // a separate tree, so Foreign is a real node that belongs to no part of Tree.
    void SetUp() override
    {
        PaintTest::SetUp();
        One = Tree->AddChild(nullptr, IdData(1));
        Children = AddChildren(Tree, One, 2, 11);
        Two = Tree->AddChild(nullptr, IdData(2));
        Tree->SetExpanded(One, true);
        Tree->SetFocusedNode(Children[1]);
        Tree->FDropTargetNode = Two;
        Other = MakeTree();
        Foreign = Other->AddChild(nullptr, IdData(99));
    }

    // The node pointer itself is sent as the item handle, and the answer is a node pointer or
    // zero.
    intptr_t Next(WPARAM Relation, const void* Node)
    {
        return SendMessageA(Tree->Handle(), TVM_GETNEXTITEM, Relation, reinterpret_cast<LPARAM>(Node));
    }

    // The cases use id 0 for an answer of no node.
    int IdOfAnswer(intptr_t Answer) { return IdOf(Tree, reinterpret_cast<PDataNode>(Answer)); }

    PDataNode One = nullptr;
    std::vector<PDataNode> Children;
    PDataNode Two = nullptr;
    TTreePtr Other;
    PDataNode Foreign = nullptr;
    // An address that is no node at all; the tree must never read it.
    const void* Garbage = reinterpret_cast<const void*>(static_cast<uintptr_t>(0x10));
};

TEST_F(TreeViewQueryTest, NextItemWalksTheTreesOwnNodes)
{
    // A From of 0 sends a null handle. It is used for the relations that start from no node, such
    // as TVGN_ROOT, TVGN_CARET and TVGN_DROPHILITE. For example, TVGN_NEXTVISIBLE from 12 answers
    // 2, because 12 is the last visible child of the expanded node 1.
    const struct {
        WPARAM Relation;
        int From;
        int Expected;
    } Cases[] = {
        {TVGN_ROOT, 0, 1},          {TVGN_NEXT, 1, 2},         {TVGN_PREVIOUS, 2, 1},
        {TVGN_PARENT, 11, 1},       {TVGN_PARENT, 1, 0},       {TVGN_CHILD, 1, 11},
        {TVGN_CHILD, 2, 0},         {TVGN_FIRSTVISIBLE, 0, 1}, {TVGN_NEXTVISIBLE, 12, 2},
        {TVGN_PREVIOUSVISIBLE, 11, 1}, {TVGN_DROPHILITE, 0, 2}, {TVGN_CARET, 0, 12},
        {TVGN_LASTVISIBLE, 0, 2},   {TVGN_NEXT, 0, 0},         {0x20, 1, 0},
    };
    // The walk is in GetFirst/GetNext order over every node, so an id that no node has, such as 0,
    // yields nullptr.
    auto NodeOf = [&](int Id) -> PDataNode {
        for (PDataNode Run = Tree->GetFirst(); Run; Run = Tree->GetNext(Run))
            if (IdOf(Tree, Run) == Id)
                return Run;
        return nullptr;
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(IdOfAnswer(Next(Case.Relation, NodeOf(Case.From))), Case.Expected)
            << "relation " << Case.Relation << " from " << Case.From;
}

// Each relation that starts from a node is tried with three non-nodes: an address that is no node,
// a node of the other tree, and the tree's own root node, which is not handed out as an item.
TEST_F(TreeViewQueryTest, HandlesThatAreNotTheTreesNodesAnswerNothing)
{
    for (WPARAM Relation : {TVGN_NEXT, TVGN_PREVIOUS, TVGN_PARENT, TVGN_CHILD, TVGN_NEXTVISIBLE,
                            TVGN_PREVIOUSVISIBLE}) {
        EXPECT_EQ(Next(Relation, Garbage), 0) << Relation;
        EXPECT_EQ(Next(Relation, Foreign), 0) << Relation;
        EXPECT_EQ(Next(Relation, Tree->RootNode()), 0) << Relation;
    }
}

TEST_F(TreeViewQueryTest, ItemRectAnswersTheRowOrItsText)
{
    RECT R{};
    PDataNode Node = Children[0];
    // The message takes its item handle in the first bytes of the RECT buffer and overwrites the
    // buffer with the answer.
    std::memcpy(&R, &Node, sizeof(Node));
    // A wParam of 0 asks for the whole row, which matches GetDisplayRect with its last argument
    // false.
    EXPECT_EQ(SendMessageA(Tree->Handle(), TVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&R)), 1);
    const TRect Row = Tree->GetDisplayRect(Node, NoColumn, false);
    EXPECT_EQ((TRect{R.left, R.top, R.right, R.bottom}), Row);

    // The first answer overwrote the handle, so it is written in again before the text-only
    // request (wParam 1).
    std::memcpy(&R, &Node, sizeof(Node));
    EXPECT_EQ(SendMessageA(Tree->Handle(), TVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&R)), 1);
    EXPECT_EQ((TRect{R.left, R.top, R.right, R.bottom}), Tree->GetDisplayRect(Node, NoColumn, true));
}

TEST_F(TreeViewQueryTest, ItemRectOfAHiddenOrUnknownNodeLeavesTheBufferAlone)
{
    // Two is hidden, so it is a known node without a row. It must be treated like the unknown
    // handles.
    Tree->SetVisible(Two, false);
    for (const void* Handle : {static_cast<const void*>(Two), Garbage, static_cast<const void*>(Foreign)}) {
        RECT R{};
        std::memcpy(&R, &Handle, sizeof(Handle));
        // Before keeps a byte copy, so the check shows that nothing at all was written into the
        // buffer.
        const RECT Before = R;
        EXPECT_EQ(SendMessageA(Tree->Handle(), TVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&R)), 0);
        EXPECT_EQ(std::memcmp(&R, &Before, sizeof(R)), 0);
    }
    // A null buffer is answered with 0 as well.
    EXPECT_EQ(SendMessageA(Tree->Handle(), TVM_GETITEMRECT, 0, 0), 0);
}

TEST_F(TreeViewQueryTest, GetItemAnswersStateChildrenAndImages)
{
    Tree->SetSelected(One, true);
    // The callback gives 3 for the normal image, 4 for the selected image and 1 for the state
    // image. The state index 1 is answered as INDEXTOSTATEIMAGEMASK(2).
    Tree->OnGetImageIndex = [](TBaseDataTree*, PDataNode, TDTImageKind Kind, TColumnIndex, bool&, int& Index) {
        Index = Kind == ikNormal ? 3 : Kind == ikSelected ? 4 : Kind == ikState ? 1 : -1;
    };
    TVITEMA Item{};
    Item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    Item.hItem = reinterpret_cast<HTREEITEM>(One);
    EXPECT_EQ(SendMessageA(Tree->Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&Item)), 1);
    EXPECT_EQ(Item.cChildren, 2);
    EXPECT_EQ(Item.iImage, 3);
    EXPECT_EQ(Item.iSelectedImage, 4);
    EXPECT_EQ(Item.stateMask, 0xFF2Fu);
    EXPECT_EQ(Item.state, static_cast<UINT>(TVIS_SELECTED | TVIS_EXPANDED | INDEXTOSTATEIMAGEMASK(2)));

    // Node 12 holds the focus, so only 0x01 (TVIS_FOCUSED) is set in the low state byte. Node 2,
    // as the drop target, has only TVIS_DROPHILITED set there.
    Item.hItem = reinterpret_cast<HTREEITEM>(Children[1]);
    SendMessageA(Tree->Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&Item));
    EXPECT_EQ(Item.state & 0xFF, 0x01u);
    Item.hItem = reinterpret_cast<HTREEITEM>(Two);
    SendMessageA(Tree->Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&Item));
    EXPECT_EQ(Item.state & 0xFF, static_cast<UINT>(TVIS_DROPHILITED));
}

TEST_F(TreeViewQueryTest, GetItemWithoutAValidHandleAnswersZeroAndFillsNothing)
{
    const struct {
        UINT Mask;
        const void* Handle;
    } Cases[] = {
        {TVIF_STATE | TVIF_CHILDREN, One},                      // no handle flag
        {TVIF_HANDLE | TVIF_STATE | TVIF_CHILDREN, nullptr},
        {TVIF_HANDLE | TVIF_STATE | TVIF_CHILDREN, Garbage},
        {TVIF_HANDLE | TVIF_STATE | TVIF_CHILDREN, Foreign},
    };
    for (const auto& Case : Cases) {
        TVITEMA Item{};
        Item.mask = Case.Mask;
        Item.hItem = reinterpret_cast<HTREEITEM>(const_cast<void*>(Case.Handle));
        // The values -7 and 0x1234 are sentinels: finding them unchanged after the call shows that
        // the tree filled in nothing.
        Item.cChildren = -7;
        Item.state = 0x1234;
        EXPECT_EQ(SendMessageA(Tree->Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&Item)), 0);
        EXPECT_EQ(Item.cChildren, -7);
        EXPECT_EQ(Item.state, 0x1234u);
    }
    EXPECT_EQ(SendMessageA(Tree->Handle(), TVM_GETITEMA, 0, 0), 0);
}

TEST_F(TreeViewQueryTest, TheProbeAndTheBackgroundEraseAreAnsweredWithOne)
{
    EXPECT_EQ(SendMessageA(Tree->Handle(), dtv::TreeProbeMessage, 0, 0), 1);
    HDC DC = GetDC(Tree->Handle());
    EXPECT_EQ(SendMessageA(Tree->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0), 1);
    ReleaseDC(Tree->Handle(), DC);
}

TEST_F(TreeViewQueryTest, PrintClientPaintsTheContentIntoTheGivenContext)
{
    Tree->SetSelected(Children[0], true);
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf32bit);
    // The bitmap is given the client size, so the painted rows land at the same coordinates as in
    // the window.
    Picture->SetSize(Tree->ClientWidth(), Tree->ClientHeight());
    SendMessageA(Tree->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Picture->Canvas()->Handle()),
                 PRF_CLIENT);
    // Node 11's selection in the second row, after its margin and two indent steps.
    EXPECT_EQ(PixelAt(Picture.get(), 60, 18 + 1), TColor(0xE0A000));
}

TEST_F(TreeViewQueryTest, TheHeaderGetsMessagesBeforeTheTree)
{
    TDTHeader* Header = Tree->Header();
    // The header is made visible before the column is added, so the header strip takes up space in
    // the window.
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible});
    int Pressed = 0;
    Tree->OnHeaderMouseDown = [&](TDTHeader*, TMouseButton, TShiftState, int, int) { ++Pressed; };
    AddColumn(L"A", 100);
    RECT Window{};
    GetWindowRect(Tree->Handle(), &Window);
    const TRect Strip = Tree->HeaderRect();
    // Non-client messages carry screen coordinates, so the header rect is offset by the window's
    // position. The point is 150 px in, which is past the 100 px column but still inside the
    // strip.
    const TPoint InStrip{Window.left + Strip.Left + 150, Window.top + Strip.Top + 5};
    // The press counts only if the header handles it: one OnHeaderMouseDown call shows that it
    // reached the header first.
    SendMessageA(Tree->Handle(), WM_NCRBUTTONDOWN, HTBORDER, PointToLParam(InStrip));
    EXPECT_EQ(Pressed, 1);
}

}
