/*
 * Checks how the browser fills and drives its tree control. A list shows the root's sub-objects as
 * top rows, and a tree shows the root's own row kept open. Child rows are made only when their row
 * expands. The tests also cover focus after a collapse, the select and add hooks, zoom limits and
 * rounding, node data, images, clipboard paste, and the tree's initial look and header classes.
 * Most tests build the fixture's object tree (Root with A, B and C, A with A1 and A2, A1 with
 * A1a), show it, and inspect rows through FindNode and Rows.
 */
#include "browser/Browser.h"

#include <gtest/gtest.h>

#include "platform/stdctrls/ActnList.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/browser/BrowserTestAccess.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

class BrowserTest : public BrowserFixture {};

TEST_F(BrowserTest, ListModeShowsTheSubObjectsAsTopRows)
{
    BuildTree();
    ShowList(false);
    EXPECT_EQ(Rows(), (std::vector<TTarnObject*>{A, B, C}));
    EXPECT_EQ(Browser->RootObject(), Root);
    // In a list the root object has no row, and the tree's own root node maps to no object.
    EXPECT_EQ(Browser->FindNode(Root), nullptr);
    EXPECT_EQ(Browser->NodeObject(Tree->RootNode()), nullptr);
    // A has children to offer before any child row exists; B has none.
    EXPECT_TRUE(Tree->HasChildren(Browser->FindNode(A)));
    EXPECT_FALSE(Tree->HasChildren(Browser->FindNode(B)));
}

TEST_F(BrowserTest, TreeModeShowsTheRootExpandedWithItsChildren)
{
    BuildTree();
    ShowTree(false);
    ASSERT_EQ(Rows(), (std::vector<TTarnObject*>{Root}));
    PDataNode RootRow = Browser->FindNode(Root);
    EXPECT_TRUE(Tree->Expanded(RootRow));
    EXPECT_EQ(Rows(RootRow), (std::vector<TTarnObject*>{A, B, C}));
}

// Records how deep in the tree's update brackets its row opened or closed.
class TBracketWatchItem : public TTestItem {
    TARN_CLASS(TBracketWatchItem, TTestItem)
public:
    TBaseDataTree* Tree = nullptr;
    std::vector<int> UpdateCounts;
    // Records the tree's update depth each time the row opens or closes; Tree must be set before
    // the row first expands.
    void ExpandChanged(bool Expanded) override
    {
        inherited::ExpandChanged(Expanded);
        UpdateCounts.push_back(Tree->UpdateCount());
    }
};

TEST_F(BrowserTest, ATreesRootRowOpensInsideTheRebuildsOneUpdate)
{
    auto* Watched = MakeItem<TBracketWatchItem>("Root");
    Watched->Tree = Tree;
    Root = Watched;
    MakeItem("A", Root);
    ShowTree(false);
    // The root row opened once, at depth 1, inside the rebuild's single update bracket, and the
    // depth is back to 0 afterwards.
    EXPECT_EQ(Watched->UpdateCounts, std::vector<int>{1});
    EXPECT_EQ(Tree->UpdateCount(), 0);
    EXPECT_TRUE(Tree->Expanded(Browser->FindNode(Root)));
}

TEST_F(BrowserTest, FillingWithoutANodeListsTheObjectsSubObjectsAsTopRows)
{
    BuildTree();
    ShowTree(false);
    // Without a node, A becomes the root object and its sub-objects fill the top level.
    Browser->FillNode(nullptr, A, false);
    EXPECT_EQ(Browser->RootObject(), A);
    EXPECT_EQ(Rows(), (std::vector<TTarnObject*>{A1, A2})) << "each sub-object a row, none a new root";
    EXPECT_TRUE(Tree->HasChildren(Browser->FindNode(A1)));
}

TEST_F(BrowserTest, ChildrenAreMadeWhenTheirRowExpands)
{
    BuildTree();
    ShowTree(false);
    PDataNode Row = Browser->FindNode(A);
    EXPECT_TRUE(Tree->HasChildren(Row));
    // The row is marked as having children, yet none exist until it expands.
    EXPECT_EQ(Row->FirstChild, nullptr);
    EXPECT_EQ(Browser->FindNode(A1), nullptr);

    Tree->SetExpanded(Row, true);
    EXPECT_EQ(Rows(Row), (std::vector<TTarnObject*>{A1, A2}));
    // Each open and close reaches the object's ExpandChanged, in order.
    EXPECT_EQ(A->Expansions, std::vector<bool>{true});
    Tree->SetExpanded(Row, false);
    EXPECT_EQ(A->Expansions, (std::vector<bool>{true, false}));
}

TEST_F(BrowserTest, OnlyTheRootRowOfATreeStaysOpen)
{
    BuildTree();
    ShowTree(false);
    PDataNode RootRow = Browser->FindNode(Root);
    // A tree's root row refuses to close. After switching to a list view, ordinary rows open and
    // close freely.
    Tree->SetExpanded(RootRow, false);
    EXPECT_TRUE(Tree->Expanded(RootRow));

    Browser->SetAsListView(true);
    Browser->SetRootObject(Root);
    PDataNode Row = Browser->FindNode(A);
    Tree->SetExpanded(Row, true);
    Tree->SetExpanded(Row, false);
    EXPECT_FALSE(Tree->Expanded(Row));
}

TEST_F(BrowserTest, CollapsingARowFocusesItWhenTheFocusLayBelow)
{
    BuildTree();
    ShowList(false);
    Tree->SetExpanded(Browser->FindNode(A), true);
    Tree->SetExpanded(Browser->FindNode(A1), true);
    Focus(A1a);
    // Closing an ancestor of the focused row moves focus to the closed row and selects it.
    Tree->SetExpanded(Browser->FindNode(A), false);
    EXPECT_EQ(Browser->FocusedObject(), A);
    EXPECT_TRUE(Tree->Selected(Tree->FocusedNode()));
}

TEST_F(BrowserTest, ShowObjectOpensThePathToAnObjectWithoutRow)
{
    BuildTree();
    ShowTree(false);
    // With false nothing is focused; with true the ancestors A and A1 are opened, A1a itself stays
    // closed, and only it is selected.
    Browser->ShowObject(A1a, false, nullptr, false);
    EXPECT_EQ(Browser->FocusedObject(), nullptr);

    Browser->ShowObject(A1a, true, nullptr, false);
    EXPECT_EQ(Browser->FocusedObject(), A1a);
    EXPECT_TRUE(Tree->Expanded(Browser->FindNode(A)));
    EXPECT_TRUE(Tree->Expanded(Browser->FindNode(A1)));
    EXPECT_FALSE(Tree->Expanded(Browser->FindNode(A1a)));
    EXPECT_EQ(Tree->SelectedCount(), 1u);
}

TEST_F(BrowserTest, RowsWithoutColumnsShowTheDisplayName)
{
    BuildTree();
    ShowList(false);
    EXPECT_EQ(Text(A, NoColumn), "A");
    EXPECT_EQ(Text(C, NoColumn), "C");
}

TEST_F(BrowserTest, ARowWhoseObjectCannotNameItselfStaysEmptyWithoutAnErrorBox)
{
    Root = MakeItem("Root");
    // An empty name makes this item unable to name itself. The second paint checks that repainting
    // also raises no dialog, since ScriptedDialogs records every dialog call.
    auto* Faulty = MakeItem<TFaultyItem>("", Root);
    MakeItem("Fine", Root);
    ShowList(false);
    Paint();
    Paint();
    EXPECT_EQ(Text(Faulty, NoColumn), "");
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());
}

TEST_F(BrowserTest, TheRootIsAnnouncedAndAttached)
{
    BuildTree();
    int Changes = 0;
    Browser->OnRootChanged = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Browser);
        ++Changes;
    };
    ShowList(false);
    EXPECT_EQ(Changes, 1);
    // Clearing the root announces a change too and leaves the tree with no rows.
    Browser->SetRootObject(nullptr);
    EXPECT_EQ(Changes, 2);
    EXPECT_EQ(Tree->RootNodeCount(), 0u);
    EXPECT_EQ(Browser->RootObject(), nullptr);
}

TEST_F(BrowserTest, TheSelectHookKeepsObjectsOutOrHidesThem)
{
    BuildTree();
    // Returning false keeps B out entirely. Returning true with Visible cleared makes a hidden row
    // for C, and CheckType sets A's check box.
    Browser->SetSelectHook([this](TTarnObject* Obj, bool& Visible, uint8_t& CheckType) {
        if (Obj == B)
            return false;
        Visible = Obj != C;
        CheckType = Obj == A ? ctCheckBox : ctNone;
        return true;
    });
    ShowList(false);
    EXPECT_EQ(Rows(), (std::vector<TTarnObject*>{A, C}));
    EXPECT_FALSE(Tree->IsVisible(Browser->FindNode(C)));
    EXPECT_EQ(Tree->CheckType(Browser->FindNode(A)), ctCheckBox);

    Browser->SetSelectHook(nullptr);
    // Without the hook, refreshing visibility shows C's hidden row again.
    Browser->RefreshVisibility();
    EXPECT_TRUE(Tree->IsVisible(Browser->FindNode(C)));
}

TEST_F(BrowserTest, TheAddProcGetsItsArgumentsInTheirOrder)
{
    BuildTree();
    struct TCall {
        TTarnBrowser* Tree;
        PDataNode Node;
        TTarnObject* Obj;
        bool Anyway;
    };
    std::vector<TCall> Calls;
    // The hook returns true without adding anything, so the list stays empty, and it is called
    // once with the tree's root node and Root.
    Browser->AddProc = [&](TTarnBrowser* T, TDataNode* Node, TTarnObject* S, bool Anyway) {
        Calls.push_back({T, Node, S, Anyway});
        return true;
    };
    ShowList(false);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Tree, Browser);
    EXPECT_EQ(Calls[0].Node, Tree->RootNode());
    EXPECT_EQ(Calls[0].Obj, Root);
    EXPECT_FALSE(Calls[0].Anyway);
    EXPECT_EQ(Tree->RootNodeCount(), 0u);

    // In a tree the root's row is made, then opened: the hook fills it "anyway".
    Calls.clear();
    Browser->AddProc = [&](TTarnBrowser* T, TDataNode* Node, TTarnObject* S, bool Anyway) {
        Calls.push_back({T, Node, S, Anyway});
        // Marks the row expandable on the first call and clears the mark on the "anyway" call that
        // fills the opened row.
        T->STreeView1->SetHasChildren(Node, !Anyway);
        return true;
    };
    ShowTree(false);
    PDataNode RootRow = Browser->FindNode(Root);
    ASSERT_EQ(Calls.size(), 2u);
    for (const TCall& Call : Calls) {
        EXPECT_EQ(Call.Tree, Browser);
        EXPECT_EQ(Call.Node, RootRow);
        EXPECT_EQ(Call.Obj, Root);
    }
    EXPECT_FALSE(Calls[0].Anyway);
    EXPECT_TRUE(Calls[1].Anyway);
}

TEST_F(BrowserTest, AFocusChangeReportsTheObjectAndWhetherInsertIsAllowed)
{
    BuildTree();
    ShowList(true);
    std::vector<TTarnObject*> Reported;
    std::vector<TColumnDef*> Definitions;
    // The reported node must map back to the reported object.
    Browser->OnChange = [&](TTarnObject* S, int32_t, TColumnDef* C, PDataNode Node) {
        EXPECT_EQ(Browser->NodeObject(Node), S);
        Reported.push_back(S);
        Definitions.push_back(C);
    };
    Focus(B);
    EXPECT_EQ(Reported, std::vector<TTarnObject*>{B});
    ASSERT_NE(Definitions[0], nullptr);
    EXPECT_EQ(Definitions[0]->Param.Caption, "Name");
    EXPECT_EQ(Browser->CellObject(), B);
    // Plain items can create no sub-objects.
    EXPECT_FALSE(Browser->InsertEnabled());
    EXPECT_FALSE(Browser->Track1->Enabled());
}

TEST_F(BrowserTest, ZoomIsKeptWithinItsRangeAndScalesRowsAndFonts)
{
    BuildTree();
    ShowList(false);
    struct TCase {
        int Asked, Zoom, RowHeight, FontSize, HeaderFontSize;
    };
    // 250 is capped at 200 and 80 raised to 100. At 100% rows are 18 pixels with fonts of 10 and
    // 8, and at 150%: 18×1.5=27, 10×1.5=15, 8×1.5=12.
    for (const TCase& Case : {TCase{250, 200, 36, 20, 16}, TCase{80, 100, 18, 10, 8}, TCase{150, 150, 27, 15, 12}}) {
        Browser->SetZoom(Case.Asked);
        EXPECT_EQ(Browser->Zoom(), Case.Zoom) << Case.Asked;
        EXPECT_EQ(Tree->NodeHeight(Browser->FindNode(A)), uint32_t(Case.RowHeight)) << Case.Asked;
        EXPECT_EQ(Tree->DefaultNodeHeight(), uint32_t(Case.RowHeight)) << Case.Asked;
        EXPECT_EQ(Tree->Font()->Size(), Case.FontSize) << Case.Asked;
        EXPECT_EQ(Tree->Header()->Font()->Size(), Case.HeaderFontSize) << Case.Asked;
    }
}

TEST_F(BrowserTest, ZoomedValuesAreRoundedBothWays)
{
    int Zoomed = 0;
    Browser->OnZoomed = [&](TObject*) { ++Zoomed; };
    // At the initial zoom values pass unchanged. Setting the same zoom twice fires OnZoomed once.
    EXPECT_EQ(Browser->ZoomValue(101), 101);
    Browser->SetZoom(150);
    Browser->SetZoom(150);
    EXPECT_EQ(Zoomed, 1);
    EXPECT_EQ(Browser->ZoomValue(100), 150);
    // At 150%: 33×1.5=49.5 rounds to 50, 300/1.5=200, and 100/1.5≈66.7 rounds to 67.
    EXPECT_EQ(Browser->ZoomValue(33), 50);
    EXPECT_EQ(Browser->UnzoomValue(300), 200);
    EXPECT_EQ(Browser->UnzoomValue(100), 67);
    // A half is rounded away from zero, both ways.
    EXPECT_EQ(Browser->ZoomValue(3), 5);
    Browser->SetZoom(200);
    EXPECT_EQ(Browser->UnzoomValue(5), 3);
}

TEST_F(BrowserTest, NodeDataHoldsAPointerSizedObjectReference)
{
    BuildTree();
    ShowList(false);
    EXPECT_EQ(Tree->NodeDataSize(), int(sizeof(void*)));
    int Size = 0;
    // The tree's node-data-size handler, reached through the test access class, reports the same
    // single pointer.
    TBrowserTestAccess::STreeView1GetNodeDataSize(Browser, Tree, Size);
    EXPECT_EQ(Size, int(sizeof(void*)));
    // Each node's data is the object pointer itself.
    EXPECT_EQ(*static_cast<TTarnObject**>(Tree->GetNodeData(Browser->FindNode(C))), C);
}

TEST_F(BrowserTest, TheBoxImagesReachTheTreeAndItsHeader)
{
    AttachBrowserImages(Browser, Imagedata->TarnNetImages, Imagedata->StateImages);
    EXPECT_EQ(Tree->Images(), Imagedata->TarnNetImages);
    EXPECT_EQ(Tree->StateImages(), Imagedata->StateImages);
    EXPECT_EQ(Tree->Header()->Images(), Imagedata->TarnNetImages);
    // Attaching null images to the form leaves the tree's images in place.
    AttachBrowserImages(Form, nullptr, nullptr);
    EXPECT_EQ(Tree->Images(), Imagedata->TarnNetImages);
}

TEST_F(BrowserTest, TheTreeTakesNoNodesFromTheClipboard)
{
    BuildTree();
    ShowList(false);
    auto* Other = New<TDataStringTree>(Form);
    Other->SetNodeDataSize(sizeof(void*));
    Other->SetParent(Form);
    // A node is put on the clipboard from another tree with a non-null data value; pasting it into
    // the browser's tree must fail and add no row.
    Other->AddChild(nullptr, reinterpret_cast<void*>(uintptr_t(0x10)));
    Other->SetSelected(Other->GetFirst(), true);
    Other->CopyToClipboard();
    Focus(A);
    EXPECT_FALSE(Tree->PasteFromClipboard());
    EXPECT_EQ(Rows(), (std::vector<TTarnObject*>{A, B, C}));
    EXPECT_EQ(Tree->TotalCount(), 3u);
}

TEST_F(BrowserTest, TheTreeStartsWithTheFramesOwnLook)
{
    // These are the values before any object is shown or any zoom is set.
    EXPECT_EQ(Tree->Color(), clWhite);
    EXPECT_EQ(Tree->Font()->Name(), "Arial");
    EXPECT_EQ(Tree->Font()->Size(), 10);
    EXPECT_EQ(Tree->Header()->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(Tree->Header()->Font()->Size(), 8);
    EXPECT_EQ(Tree->Header()->Height(), 22);
    EXPECT_EQ(Tree->Header()->Style(), hsPlates);
    EXPECT_EQ(Tree->HintMode(), hmTooltip);
    EXPECT_EQ(Tree->DragType(), dtKit);
    EXPECT_EQ(Tree->SelectionCurveRadius(), 5u);
    // Focus extends to whole rows, several rows may be selected, and a selection stays among
    // siblings.
    const TDTSelectionOptions Selection{toExtendedFocus, toMultiSelect, toSiblingSelectConstraint};
    EXPECT_EQ(Tree->TreeOptions()->SelectionOptions(), Selection);
    struct TCase {
        TDTColorIndex Index;
        TColor Color;
    };
    for (const TCase& Case :
         {TCase{ciFocusedSelectionColor, clSilver}, TCase{ciUnfocusedSelectionColor, clSilver},
          TCase{ciFocusedSelectionBorderColor, clSilver}, TCase{ciUnfocusedSelectionBorderColor, clSilver},
          TCase{ciSelectionRectangleBlendColor, clSilver}, TCase{ciSelectionRectangleBorderColor, clSilver},
          TCase{ciDropMarkColor, clSilver}, TCase{ciDropTargetColor, clSilver},
          TCase{ciDropTargetBorderColor, clSilver}, TCase{ciGridLineColor, clSilver}, TCase{ciBorderColor, clSilver},
          TCase{ciDisabledColor, clGray}, TCase{ciTreeLineColor, clGray}, TCase{ciHotColor, clBlack}})
        EXPECT_EQ(Tree->Colors()->GetColor(Case.Index), Case.Color) << int(Case.Index);
}

TEST_F(BrowserTest, TheTreeIsTheProgramsSubclassWithTheFramesHeader)
{
    // The tree maps back to this browser, and its header is the program's own class.
    EXPECT_EQ(BrowserOfTree(Tree), Browser);
    EXPECT_TRUE(Is<TMyHeader>(Tree->Header()));
    auto* Columns = dynamic_cast<TMyColumns*>(Tree->Header()->Columns());
    ASSERT_NE(Columns, nullptr);
    EXPECT_EQ(Columns->Browser, Browser);
    // Turning columns on creates the program's own column class in the header's collection.
    Browser->SetWithColumns(true);
    EXPECT_TRUE(Is<TMyColumn>(Tree->Header()->Columns()->Items(0)));
}

}  // namespace
