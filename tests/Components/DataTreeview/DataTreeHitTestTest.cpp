/*
 * Tests the data tree's hit testing, which maps a point to a node, a column and the parts of the
 * row it falls on. A fixture builds node 1 with an expanded child 11 that has a check box and
 * images. Each test sends points through GetHitTestInfoAt and compares the THitInfo it fills in:
 * the node's id, the column, and the parts, which Parts turns into a space-separated string. A
 * derived fixture adds three header columns and a reversed row. Later tests cover alignment,
 * scrolling, report mode, right-to-left columns, spanned empty cells, the header strip, and a
 * header whose columns give some rows an extra cell.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Components/DataTreeview/PaintFixture.h"

namespace {

// Lists the members of a hit-part set in enum order, joined by single spaces, so one string states
// a whole expectation; an empty set gives an empty string.
std::string Parts(TDTHitParts Positions)
{
    // The loop indexes this table by each part's integer value up to htToRight, so every name must
    // sit at the position of its part.
    static const char* const Names[] = {"Above",   "Below",     "Nowhere",   "OnItem",   "OnItemButton",
                                        "OnItemCheckbox", "OnItemIndent", "OnItemLabel", "OnItemLeft",
                                        "OnItemRight",    "OnNormalIcon", "OnStateIcon", "ToLeft",
                                        "ToRight"};
    std::string Result;
    for (int I = 0; I <= htToRight; ++I)
        if (Positions.Contains(static_cast<TDTHitPart>(I)))
            Result += std::string(Result.empty() ? "" : " ") + Names[I];
    return Result;
}

// Node 1 has a child 11 with a check box, a state and a normal image; contents are 40
// pixels wide. Node 11's row: indent 0..35, margin and check box 36..57, state image
// 58..75, normal image 76..93, label 94..133.
class HitTest : public PaintTest {
protected:
    void SetUp() override
    {
        PaintTest::SetUp();
        // The image callback returns index 0 only for node 11 and -1 for every other node, so only
        // 11's row has the state and normal image ranges given above.
        ShowChecksAndImages([this](PDataNode Node, TDTImageKind) { return IdOf(Tree, Node) == 11 ? 0 : -1; });
        One = Tree->AddChild(nullptr, IdData(1));
        Eleven = Tree->AddChild(One, IdData(11));
        // Only node 11 gets a check box, yet node 1 still reports OnItemCheckbox at x 20, the
        // margin where a box would stand.
        Tree->SetCheckType(Eleven, ctCheckBox);
        // Expanding node 1 shows 11 as the second row; rows are 18 pixels high, so y 9 lands on
        // node 1 and y 27 on node 11.
        Tree->SetExpanded(One, true);
    }

    THitInfo HitAt(int X, int Y)
    {
        THitInfo Info;
        // Passing true makes the point count as client coordinates after scrolling;
        // FollowsTheScrollOffsets passes false for content coordinates.
        Tree->GetHitTestInfoAt(X, Y, true, Info);
        return Info;
    }

    PDataNode One = nullptr;
    PDataNode Eleven = nullptr;
};

TEST_F(HitTest, ReportsThePartsOfARowAndThePlacesAroundTheTree)
{
    // Points outside the 300 by 200 client hit no row and report only which side they lie on; a
    // corner point such as (-5, -5) reports two sides. Node id 0 stands for no node.
    const struct {
        int X;
        int Y;
        int Node;
        const char* Expected;
    } Cases[] = {
        {5, 9, 1, "OnItem OnItemButton"},
        {20, 9, 1, "OnItem OnItemCheckbox"},  // the margin of a row without a check box
        {30, 9, 1, "OnItem OnItemLabel"},
        {70, 9, 1, "OnItem OnItemRight"},
        {5, 27, 11, "OnItem"},                // indent of the parent level
        {25, 27, 11, "OnItem"},               // own indent step: no button without children
        {45, 27, 11, "OnItem OnItemCheckbox"},
        {57, 27, 11, "OnItem OnItemCheckbox"},
        {58, 27, 11, "OnItem OnStateIcon"},
        {80, 27, 11, "OnItem OnNormalIcon"},
        {94, 27, 11, "OnItem OnItemLabel"},
        {133, 27, 11, "OnItem OnItemLabel"},
        {134, 27, 11, "OnItem OnItemRight"},
        {150, 100, 0, "Nowhere"},
        {-5, 9, 0, "ToLeft"},
        {5, -3, 0, "Above"},
        {301, 9, 0, "ToRight"},
        {5, 201, 0, "Below"},
        {-5, -5, 0, "Above ToLeft"},
    };
    for (const auto& Case : Cases) {
        const THitInfo Info = HitAt(Case.X, Case.Y);
        EXPECT_EQ(Parts(Info.Positions), Case.Expected) << Case.X << ", " << Case.Y;
        EXPECT_EQ(IdOf(Tree, Info.Node), Case.Node) << Case.X << ", " << Case.Y;
        // Without header columns, every hit reports NoColumn.
        EXPECT_EQ(Info.Column, NoColumn);
    }
}

TEST_F(HitTest, TheLabelStandsWhereTheAlignmentPutsIt)
{
    const struct {
        TAlignment Alignment;
        int X;
        const char* Expected;
    } Cases[] = {
        {taRightJustify, 259, "OnItem OnItemLeft"},
        {taRightJustify, 260, "OnItem OnItemLabel"},
        // Centred in 94..299: the label starts at (300 + 94 - 40) / 2 = 177.
        {taCenter, 176, "OnItem OnItemLeft"},
        {taCenter, 177, "OnItem OnItemLabel"},
        {taCenter, 217, "OnItem OnItemRight"},
    };
    for (const auto& Case : Cases) {
        // Alignment moves the 40-pixel label within 94..299; right-justified it covers 260..299,
        // so x 259 lies left of it.
        Tree->SetAlignment(Case.Alignment);
        EXPECT_EQ(Parts(HitAt(Case.X, 27).Positions), Case.Expected) << Case.X;
    }
}

TEST_F(HitTest, FollowsTheScrollOffsets)
{
    // Twenty more top-level rows make the content taller than the client, so the vertical offset
    // can take effect.
    for (int I = 0; I < 20; ++I)
        Tree->AddChild(nullptr, IdData(50 + I));
    // Scrolled by one row, client y 9 falls in the second row, node 11.
    Tree->SetOffsetY(-18);
    EXPECT_EQ(IdOf(Tree, HitAt(100, 9).Node), 11);
    THitInfo Absolute;
    // With false the point is in content coordinates, so y 27 is node 11 whatever the offset.
    Tree->GetHitTestInfoAt(100, 27, false, Absolute);
    EXPECT_EQ(IdOf(Tree, Absolute.Node), 11);
}

// Columns Name (main, 100), Kind (80) and Address (80): 260 pixels in a 300-pixel client.
class ColumnHitTest : public HitTest {
protected:
    void SetUp() override
    {
        HitTest::SetUp();
        AddColumn(L"Name", 100);
        AddColumn(L"Kind", 80);
        AddColumn(L"Address", 80);
        Tree->Header()->SetMainColumn(0);
        // Reversed becomes the third row, reached at y 45, the row that the case comment below
        // describes as laid out in reverse.
        Reversed = Tree->AddChild(nullptr, IdData(ReversedRows));
    }

    PDataNode Reversed = nullptr;
};

TEST_F(ColumnHitTest, FindsTheColumnOfTheRowAtEveryBorder)
{
    // Column borders fall at 100, 180 and 260; past 259 no column is hit and the result is
    // Nowhere. In the reversed row, x 170 lies in Name's indent, where a row without children has
    // no button.
    const struct {
        int X;
        int Y;
        TColumnIndex Column;
        const char* Expected;
    } Cases[] = {
        {99, 9, 0, "OnItem OnItemRight"},
        {100, 9, 1, "OnItem OnItemLabel"},
        {179, 9, 1, "OnItem OnItemRight"},
        {180, 9, 2, "OnItem OnItemLabel"},
        {259, 9, 2, "OnItem OnItemRight"},
        {260, 9, InvalidColumn, "Nowhere"},
        // The row laid out in reverse: Address 0..79, Kind 80..159, Name 160..259.
        {5, 45, 2, "OnItem OnItemLabel"},
        {80, 45, 1, "OnItem OnItemLabel"},
        {170, 45, 0, "OnItem"},
        {185, 45, 0, "OnItem OnItemLabel"},
    };
    for (const auto& Case : Cases) {
        const THitInfo Info = HitAt(Case.X, Case.Y);
        EXPECT_EQ(Info.Column, Case.Column) << Case.X << ", " << Case.Y;
        EXPECT_EQ(Parts(Info.Positions), Case.Expected) << Case.X << ", " << Case.Y;
    }
}

TEST_F(ColumnHitTest, ReportModeKeepsOtherColumnsToTheWholeItem)
{
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    // In report mode only the main column is split into parts: x 110 in Kind gives just OnItem,
    // while x 30 in Name still finds the label.
    Options->SetMiscOptions(Options->MiscOptions() + TDTMiscOptions{toReportMode});
    EXPECT_EQ(Parts(HitAt(110, 9).Positions), "OnItem");
    EXPECT_EQ(Parts(HitAt(30, 9).Positions), "OnItem OnItemLabel");
}

TEST_F(ColumnHitTest, ARightToLeftColumnIsMeasuredFromItsRightEdge)
{
    // Kind spans 100..179. Right to left, its 40-pixel text ends at the right edge, so 178 is on
    // the label and 120, past the text's end in that direction, is OnItemRight.
    Tree->Header()->Columns()->Items(1)->SetBiDiMode(bdRightToLeft);
    EXPECT_EQ(Parts(HitAt(178, 9).Positions), "OnItem OnItemLabel");
    EXPECT_EQ(Parts(HitAt(120, 9).Positions), "OnItem OnItemRight");
}

TEST_F(ColumnHitTest, AnEmptyCellBelongsToTheCellWhoseTextSpansIt)
{
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    // With spanning on, node 1's empty Kind and Address cells fall to Name, whose text spans them;
    // x 150 reports column 0, past the label.
    Options->SetAutoOptions(Options->AutoOptions() + TDTAutoOptions{toAutoSpanColumns});
    Tree->OnGetCellIsEmpty = [](TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, bool& IsEmpty) {
        IsEmpty = IdOf(Sender, Node) == 1 && Column >= 1;
    };
    const THitInfo Info = HitAt(150, 9);
    EXPECT_EQ(Info.Column, 0);
    EXPECT_EQ(Parts(Info.Positions), "OnItem OnItemRight");
    // The first column has nothing before it to span from.
    Tree->OnGetCellIsEmpty = [](TBaseDataTree*, PDataNode, TColumnIndex, bool& IsEmpty) { IsEmpty = true; };
    EXPECT_EQ(HitAt(30, 9).Column, 0);
}

TEST_F(ColumnHitTest, TheHeaderStripIsNonClientAndHitsNoRow)
{
    TDTHeader* Header = Tree->Header();
    // Showing the header takes its height out of the client area and puts it in a non-client
    // strip.
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible});
    const TRect Strip = Tree->HeaderRect();
    ASSERT_EQ(Strip.Height(), Header->Height());
    RECT Window{};
    GetWindowRect(Tree->Handle(), &Window);
    const TPoint InStrip{Window.left + Strip.Left + 50, Window.top + Strip.Top + 5};
    // A point in the strip answers WM_NCHITTEST with HTBORDER rather than a client hit.
    EXPECT_EQ(SendMessageA(Tree->Handle(), WM_NCHITTEST, 0, PointToLParam(InStrip)), HTBORDER);
    // The client area starts below the strip.
    const TPoint Client = Tree->ScreenToClient(InStrip);
    EXPECT_LT(Client.Y, 0);
    EXPECT_EQ(Parts(HitAt(Client.X, Client.Y).Positions), "Above");
    EXPECT_EQ(Tree->ClientHeight(), 200 - Header->Height());

    // Hiding the header gives back all 200 client pixels, and the same point no longer hits the
    // border.
    Header->SetOptions(Header->Options() - TDTHeaderOptions{hoVisible});
    EXPECT_EQ(Tree->ClientHeight(), 200);
    EXPECT_NE(SendMessageA(Tree->Handle(), WM_NCHITTEST, 0, PointToLParam(InStrip)), HTBORDER);
}

// Rows with an id of WiderRows or more have a cell of their own after the header's
// columns, 30 pixels wide, as a row of a box with more ports than the focused one has.
constexpr int WiderRows = 200;
constexpr int OwnCellWidth = 30;

class TWiderColumns : public TDataTreeColumns {
    TARN_CLASS(TWiderColumns, TDataTreeColumns)
public:
    using TDataTreeColumns::TDataTreeColumns;

    // When the base lookup finds no column, the node is Wider and P.X is before Right +
    // OwnCellWidth, the lookup reports an extra cell at index Count(). It starts at the Right the
    // base returned: with the base at 260, the cell covers 260..289 as column 3, and x 290 keeps
    // InvalidColumn.
    TColumnIndex GetColumnAndBounds(PDataNode Node, TPoint P, int& Left, int& Right, bool Relative) override
    {
        const TColumnIndex Column = inherited::GetColumnAndBounds(Node, P, Left, Right, Relative);
        if (Column != InvalidColumn || !Wider(Node) || P.X >= Right + OwnCellWidth)
            return Column;
        Left = Right;
        Right += OwnCellWidth;
        return Count();
    }

private:
    // A null node never counts as wider.
    bool Wider(PDataNode Node) { return Node && IdOf(Tree(), Node) >= WiderRows; }
};

class TWiderHeader : public TDTHeader {
    TARN_CLASS(TWiderHeader, TDTHeader)
public:
    using TDTHeader::TDTHeader;
    // Makes the header build its columns as TWiderColumns, so hit tests go through the override
    // above.
    TDataTreeColumnsClass GetColumnsClass() override { return &MakeDataTreeColumns<TWiderColumns>; }
};

TEST_F(ColumnHitTest, ACellOfTheRowsOwnBeyondTheHeadersColumnsIsThatRowsCell)
{
    Tree->ReplaceHeader(New<TWiderHeader>(Tree));
    Tree->AddChild(nullptr, IdData(WiderRows));
    // The tree reports 10 pixels of content, which sets where the centred label falls.
    Tree->ContentWidth = 10;
    // The row's own cell 260..289 keeps the alignment of the cell before it; centred, its
    // content of 10 pixels after the margin of 4 stands at 260 + (30 + 4 - 10) / 2 = 272.
    Tree->Header()->Columns()->Items(2)->SetAlignment(taCenter);
    const struct {
        int X;
        TColumnIndex Column;
        const char* Expected;
    } Cases[] = {
        {263, 3, "OnItem OnItemLeft"},
        {272, 3, "OnItem OnItemLabel"},
        {285, 3, "OnItem OnItemRight"},
        {290, InvalidColumn, "Nowhere"},
    };
    for (const auto& Case : Cases) {
        // The Wider row is the fourth, reached at y 63.
        const THitInfo Info = HitAt(Case.X, 63);
        EXPECT_EQ(IdOf(Tree, Info.Node), WiderRows) << Case.X;
        EXPECT_EQ(Info.Column, Case.Column) << Case.X;
        EXPECT_EQ(Parts(Info.Positions), Case.Expected) << Case.X;
    }
    // A row without a cell of its own there hits nothing.
    EXPECT_EQ(Parts(HitAt(263, 9).Positions), "Nowhere");
}
}
