/*
 * Tests where rows and cells of a tree sit: the display rectangles of rows and of their text, cell
 * bounds that a columns class may change per row, how the vertical offset is kept within the
 * content, scrolling a row into view and finding the node at a y position. Each test builds its
 * own tree without a window, and the expected numbers rest on the 18-pixel rows these trees get
 * unless a height is set. The first test reaches a custom columns class through the header class
 * the tree asks for and the columns class that header asks for.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Components/DataTreeview/DataTreeFixture.h"

namespace {

// Columns whose rows with an even id have a layout of their own: column 1 at 100..160.
class TRowColumns : public TDataTreeColumns {
    TARN_CLASS(TRowColumns, TDataTreeColumns)
public:
    using TDataTreeColumns::TDataTreeColumns;

    std::vector<PDataNode> Asked;

    // Every node asked about is recorded in Asked, so a test can see which rows went through this
    // override. Column 1 of an even-id row is placed at 100, shifted by the tree's horizontal
    // offset, and is 60 wide.
    void GetColumnBounds(PDataNode Node, TColumnIndex Column, int& Left, int& Right) override
    {
        Asked.push_back(Node);
        // A null node fails the first test and takes the default bounds, as the GetCellBounds call
        // with nullptr in the test relies on.
        if (Node && IdOf(Tree(), Node) % 2 == 0 && Column == 1) {
            Left = 100 + Tree()->OffsetX();
            Right = Left + 60;
            return;
        }
        TDataTreeColumns::GetColumnBounds(Node, Column, Left, Right);
    }
};

class TRowHeader : public TDTHeader {
    TARN_CLASS(TRowHeader, TDTHeader)
public:
    using TDTHeader::TDTHeader;
    TDataTreeColumnsClass GetColumnsClass() override { return &MakeDataTreeColumns<TRowColumns>; }
};

class TRowTree : public TTestTree {
    TARN_CLASS(TRowTree, TTestTree)
public:
    using TTestTree::TTestTree;
    // TRowTree gives TRowHeader, and TRowHeader gives TRowColumns, so Header()->Columns() of this
    // tree is a TRowColumns and the As cast below holds.
    TDTHeaderClass GetHeaderClass() override { return &MakeDTHeader<TRowHeader>; }
};

TEST(DataTreeGeometry, EveryRowAsksItsOwnCellBounds)
{
    std::unique_ptr<TRowTree, TTreeFree> Tree(New<TRowTree>(nullptr));
    Tree->SetNodeDataSize(sizeof(void*));
    for (int I = 0; I < 3; ++I)
        Tree->Header()->Columns()->Add()->SetWidth(80);
    std::vector<PDataNode> Rows = AddChildren(Tree.get(), nullptr, 4, 1);
    auto* Columns = As<TRowColumns>(Tree->Header()->Columns());
    Tree->SetFocusedNode(Rows[0]);
    // Anything asked while focusing is dropped, so Asked holds only the two display-rect calls
    // below.
    Columns->Asked.clear();
    const TRect Odd = Tree->GetDisplayRect(Rows[2], 1, false);
    const TRect Even = Tree->GetDisplayRect(Rows[3], 1, false);
    // Rows[2] has id 3, which is odd, so it keeps column 1's default left of 80, after column 0's
    // 80 pixels; its top is 2 × 18 = 36. Rows[3] has id 4, which is even, so its left is the
    // override's 100.
    EXPECT_EQ(Odd, (TRect{80, 36, 159, 54}));
    EXPECT_EQ(Even, (TRect{100, 54, 159, 72}));
    EXPECT_EQ(Columns->Asked, (std::vector<PDataNode>{Rows[2], Rows[3]}));
    int Left = 0;
    int Right = 0;
    // With no node the override falls through, and column 1 spans 80 to 160.
    Tree->GetCellBounds(nullptr, 1, Left, Right);
    EXPECT_EQ(Left, 80);
    EXPECT_EQ(Right, 160);
}

TEST(DataTreeGeometry, RowRectanglesFollowTheVisibleRowsAbove)
{
    TTreePtr Tree = MakeTree();
    PDataNode First = Tree->AddChild(nullptr, IdData(1));
    PDataNode Child = Tree->AddChild(First, IdData(11));
    PDataNode Second = Tree->AddChild(nullptr, IdData(2));
    Tree->SetNodeHeight(First, 30);
    // Child lies under a collapsed parent and is not shown, so its rectangle is empty.
    EXPECT_EQ(Tree->GetDisplayRect(Child, NoColumn, false), TRect{});
    EXPECT_EQ(Tree->GetDisplayRect(Second, NoColumn, false).Top, 30);
    Tree->SetExpanded(First, true);
    const TRect Row = Tree->GetDisplayRect(Second, NoColumn, false);
    // Once First is expanded, Second sits below First's 30 pixels and Child's 18: top 48, bottom
    // 48 + 18 = 66.
    EXPECT_EQ(Row.Top, 48);
    EXPECT_EQ(Row.Bottom, 66);
    EXPECT_EQ(Row.Left, 0);
    EXPECT_EQ(Row.Right, Tree->ClientWidth());
}

TEST(DataTreeGeometry, TextRectanglesLeaveRoomForIndentAndImages)
{
    TTreePtr Tree = MakeTree();
    PDataNode Parent = Tree->AddChild(nullptr, IdData(1));
    PDataNode Child = Tree->AddChild(Parent, IdData(2));
    Tree->SetExpanded(Parent, true);
    // Indent of one level, the root's indent under toShowRoot, and the margin.
    EXPECT_EQ(Tree->GetDisplayRect(Child, NoColumn, true, true).Left, 18 + 18 + 4);
    Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toCheckSupport});
    Tree->SetCheckType(Child, ctCheckBox);
    // A check box adds its 16 pixels plus 2 of spacing in front of the text.
    EXPECT_EQ(Tree->GetDisplayRect(Child, NoColumn, true, true).Left, 18 + 18 + 4 + 16 + 2);
}

TEST(DataTreeGeometry, OffsetsStayWithinTheContent)
{
    TTreePtr Tree = MakeTree();
    Tree->SetRootNodeCount(100);
    const int Client = Tree->ClientHeight();
    Tree->SetOffsetY(50);
    // The content is 100 × 18 = 1800 pixels tall. A positive offset is clamped to 0, and one far
    // below is clamped to Client − 1800, where the last row ends at the bottom.
    EXPECT_EQ(Tree->OffsetY(), 0);
    Tree->SetOffsetY(-100000);
    EXPECT_EQ(Tree->OffsetY(), Client - 100 * 18);
    std::vector<int> Scrolled;
    Tree->OnScroll = [&](TBaseDataTree*, int, int DeltaY) { Scrolled.push_back(DeltaY); };
    Tree->SetOffsetY(-18);
    // Moving from Client − 1800 to −18 scrolls by −18 − (Client − 1800) = 1800 − Client − 18, and
    // that DeltaY is what OnScroll receives.
    EXPECT_EQ(Scrolled, std::vector<int>{100 * 18 - Client - 18});
}

TEST(DataTreeGeometry, ScrollIntoViewBringsTheRowIn)
{
    TTreePtr Tree = MakeTree();
    Tree->SetRootNodeCount(100);
    PDataNode Row50 = Tree->GetFirst();
    for (int I = 0; I < 50; ++I)
        Row50 = Tree->GetNext(Row50);
    // True means the tree scrolled. Without centring, a row below the view ends flush with the
    // client's bottom.
    EXPECT_TRUE(Tree->ScrollIntoView(Row50, false));
    EXPECT_EQ(Tree->GetDisplayRect(Row50, NoColumn, false).Bottom, Tree->ClientHeight());
    EXPECT_TRUE(Tree->ScrollIntoView(Tree->GetFirst(), false));
    EXPECT_EQ(Tree->OffsetY(), 0);
    // The first row is already at the top, so nothing scrolls and the call returns false.
    EXPECT_FALSE(Tree->ScrollIntoView(Tree->GetFirst(), false));
}

TEST(DataTreeGeometry, TheNodeAtAPositionCountsHeightsAndScrolling)
{
    TTreePtr Tree = MakeTree();
    std::vector<PDataNode> Rows = AddChildren(Tree.get(), nullptr, 20, 1);
    Tree->SetNodeHeight(Rows[1], 40);
    // A y above the content still gives the first row. Rows[1] is 40 tall and spans 18 to 57, so
    // Rows[2] begins at 58. The content ends at 18 + 40 + 18 × 18 = 382, where there is no node.
    EXPECT_EQ(Tree->GetNodeAt(0, -5), Rows[0]);
    EXPECT_EQ(Tree->GetNodeAt(0, 18), Rows[1]);
    EXPECT_EQ(Tree->GetNodeAt(0, 57), Rows[1]);
    EXPECT_EQ(Tree->GetNodeAt(0, 58), Rows[2]);
    EXPECT_EQ(Tree->GetNodeAt(0, 18 + 40 + 18 * 18), nullptr);
    Tree->SetOffsetY(-58);
    // An offset of −58 moves both rows above out of view, so Rows[2] is the top node.
    EXPECT_EQ(Tree->GetTopNode(), Rows[2]);
}

}
