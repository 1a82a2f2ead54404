/*
 * Exercises the data tree's mouse handling: Shift and Ctrl clicks, expand buttons, check boxes,
 * editing on a second click, double clicks, band selection, hot tracking, toolkit and OLE drags,
 * handlers that free the tree, and wheel panning. Most tests send synthesized mouse messages
 * through the fixture's Mouse and Click helpers, then read the selection, the focus and the tree's
 * pending-state flags. Some tests move the real pointer and use a second window to end a press
 * without its release. After each gesture the pending flags must be clear, or a later click would
 * act on state left over from an earlier press.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/stdctrls/Menus.h"
#include "platform/ui/DragDrop.h"
#include "tests/Components/DataTreeview/InputFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/ShownLook.h"

namespace {

// Alpha, Beta (with the children Delta and Echo), Bravo, Charlie on a shown form.
class MouseTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        AddNamedNodes();
        ShowForm();
    }

    // The flags are added to the current sets rather than replacing them, so options set by the
    // fixture stay. The default Paint of {} adds nothing.
    void AddOptions(TDTMiscOptions Misc, TDTPaintOptions Paint = {})
    {
        TCustomDataTreeOptions* Options = Tree->TreeOptions();
        Options->SetMiscOptions(Options->MiscOptions() + Misc);
        Options->SetPaintOptions(Options->PaintOptions() + Paint);
    }

    void Move(TPoint P, WPARAM Keys = 0) { Mouse(WM_MOUSEMOVE, P, Keys); }
    // Below the last row: no node is there.
    TPoint Empty(int X = 150) { return {X, 150}; }
};

// With Beta collapsed, the visible rows are Alpha 1, Beta 2, Bravo 3 and Charlie 4, in that order.
// So a Shift+click from 1 to 3 selects 1, 2 and 3. A second Ctrl+click on 1 removes it but still
// moves the focus to 1.
TEST_F(MouseTest, ClicksSelectShiftClicksExtendAndCtrlClicksToggle)
{
    struct TClick {
        int Id;
        WPARAM Keys;
        TDTHitPart Part = htOnItemLabel;
    };
    struct TCase {
        const char* Name;
        std::vector<TClick> Clicks;
        std::vector<int> Selected;
        int Focused;
    };
    // In the last case, the two Ctrl+clicks leave {1} selected with the focus on 3. The press on
    // Beta's expand button then changes neither.
    const TCase Cases[] = {
        {"click", {{1, 0}}, {1}, 1},
        {"shift-click", {{1, 0}, {3, MK_SHIFT}}, {1, 2, 3}, 3},
        {"ctrl-click", {{1, 0}, {3, MK_CONTROL}}, {1, 3}, 3},
        {"ctrl-click again", {{1, 0}, {3, MK_CONTROL}, {1, MK_CONTROL}}, {3}, 1},
        {"click after ctrl-click", {{1, 0}, {3, MK_CONTROL}, {2, 0}}, {2}, 2},
        {"click on a selected node of several", {{1, 0}, {4, MK_SHIFT}, {2, 0}}, {2}, 2},
        {"two ctrl-clicks, then an expand button",
         {{1, 0}, {3, MK_CONTROL}, {3, MK_CONTROL}, {2, 0, htOnItemButton}},
         {1},
         3},
    };
    // A press that may start a drag leaves the selection to its release; a release that
    // started no drag is a click all the same.
    struct TDrag {
        const char* Name;
        TDragMode Mode;
        TDTDragType Type;
    };
    const TDrag Drags[] = {
        {"no drag", dmManual, dtOLE},
        {"OLE drag", dmAutomatic, dtOLE},
        {"toolkit drag", dmAutomatic, dtKit},
    };
    // Every case runs under each drag set-up and must end with the same selection, the same focus
    // and cleared state flags.
    for (const TDrag& D : Drags) {
        SCOPED_TRACE(D.Name);
        Tree->SetDragMode(D.Mode);
        Tree->SetDragType(D.Type);
        for (const TCase& C : Cases) {
            SCOPED_TRACE(C.Name);
            // Collapsing Beta and clearing the selection and focus keep ids 1 to 4 on the four
            // rows and stop one case from carrying into the next.
            Tree->SetExpanded(Top[1], false);
            Tree->ClearSelection();
            Tree->SetFocusedNode(nullptr);
            for (const TClick& K : C.Clicks)
                Click(K.Part == htOnItemLabel ? OnLabel(NodeOf(K.Id)) : OnPart(NodeOf(K.Id), K.Part), K.Keys);
            EXPECT_EQ(SelectedIds(), C.Selected);
            EXPECT_EQ(FocusedId(), C.Focused);
            EXPECT_FALSE(Tree->HasState(tsLeftButtonDown));
            EXPECT_FALSE(Tree->HasState(tsToggleFocusedSelection));
            EXPECT_FALSE(Tree->HasState(tsClearPending));
        }
    }
}

// A grid of two columns, the second one centred, whose cells take clicks anywhere: a plain
// click on a selected row of several keeps only that row wherever on the row it lands.
class GridClickTest : public MouseTest {
protected:
    void SetUp() override
    {
        MouseTest::SetUp();
        // Column 0 repeats each node's plain text and column 1 holds the same text on every row.
        // With toGridExtensions and toExtendedFocus, a click off the text still hits the row and
        // can move the focus to column 1.
        AddColumns({120, 120});
        Tree->Header()->Columns()->Items(1)->SetAlignment(taCenter);
        for (int Id = 1; Id <= 6; ++Id) {
            Texts[{Id, 0}] = Texts[{Id, NoColumn}];
            Texts[{Id, 1}] = L"DMX Out";
        }
        AddOptions({toGridExtensions});
        TCustomDataTreeOptions* Options = Tree->TreeOptions();
        Options->SetSelectionOptions(Options->SelectionOptions() + TDTSelectionOptions{toExtendedFocus});
    }

    // Only toFullRowDrag is switched, and the other misc options are kept.
    void SetFullRowDrag(bool On)
    {
        TCustomDataTreeOptions* Options = Tree->TreeOptions();
        TDTMiscOptions Misc = Options->MiscOptions();
        if (On)
            Misc.Include(toFullRowDrag);
        else
            Misc.Exclude(toFullRowDrag);
        Options->SetMiscOptions(Misc);
    }

    // Alpha, Beta and Bravo selected by a click and a Shift+click on the texts of the
    // first column, Bravo focused.
    void SelectAlphaToBravo()
    {
        Tree->SetExpanded(Top[1], false);
        Tree->ClearSelection();
        // The focused column is reset to 0, so the column that is focused after the test's click
        // comes from that click alone.
        Tree->SetFocusedNodeAndColumn(nullptr, 0);
        Click(OnLabel(Top[0]));
        Click(OnLabel(Top[2]), MK_SHIFT);
        ASSERT_EQ(SelectedIds(), (std::vector<int>{1, 2, 3}));
    }

    struct TPlace {
        const char* Name;
        std::function<TPoint(PDataNode)> At;
        TColumnIndex Column;  // the focused column after the click
    };
    std::vector<TPlace> PlacesOnTheRow()
    {
        return {
            {"on the text", [&](PDataNode Node) { return OnLabel(Node); }, 0},
            {"right of the text", [&](PDataNode Node) { return OnPart(Node, htOnItemRight, 0); }, 0},
            {"left of the text of another column", [&](PDataNode Node) { return OnPart(Node, htOnItemLeft, 1); }, 1},
            {"on the text of another column", [&](PDataNode Node) { return OnPart(Node, htOnItemLabel, 1); }, 1},
            {"right of the last column",
             [&](PDataNode Node) {
                 const TRect Row = Tree->GetDisplayRect(Node, NoColumn, false);
                 // The point is 5 px inside the client's right edge, halfway down the row, which
                 // is past both 120 px columns. The focus is expected to stay in column 0 there.
                 return TPoint{Tree->ClientWidth() - 5, (Row.Top + Row.Bottom) / 2};
             },
             0},
        };
    }
};

TEST_F(GridClickTest, APlainClickAnywhereOnASelectedRowOfSeveralKeepsOnlyThatRow)
{
    struct TDrag {
        const char* Name;
        TDragMode Mode;
        TDTDragType Type;
        bool FullRow;
    };
    const TDrag Drags[] = {
        {"no drag", dmManual, dtOLE, false},
        {"OLE drag", dmAutomatic, dtOLE, false},
        {"toolkit drag", dmAutomatic, dtKit, false},
        {"OLE drag from the whole row", dmAutomatic, dtOLE, true},
        {"toolkit drag from the whole row", dmAutomatic, dtKit, true},
    };
    // Five drag set-ups are tried at five places each, every time starting from three selected
    // rows and ending with a click on the middle row, Beta.
    for (const TDrag& D : Drags) {
        SCOPED_TRACE(D.Name);
        Tree->SetDragMode(D.Mode);
        Tree->SetDragType(D.Type);
        SetFullRowDrag(D.FullRow);
        for (const TPlace& P : PlacesOnTheRow()) {
            SCOPED_TRACE(P.Name);
            SelectAlphaToBravo();
            Click(P.At(Top[1]));
            EXPECT_EQ(SelectedIds(), std::vector<int>{2});
            EXPECT_EQ(FocusedId(), 2);
            EXPECT_EQ(Tree->FocusedColumn(), P.Column);
            EXPECT_FALSE(Tree->HasState(tsClearPending));
            EXPECT_FALSE(Tree->HasState(tsKitDragPending));
        }
    }
}

// The program's list: a toolkit drag from the whole row, the click given by the mouse.
TEST_F(GridClickTest, AClickOfTheMouseBesideTheTextOfASelectedRowKeepsOnlyThatRow)
{
    Tree->SetDragMode(dmAutomatic);
    Tree->SetDragType(dtKit);
    SetFullRowDrag(true);
    // The form must be in front for the real click to reach the tree.
    ASSERT_TRUE(BringToFront(Form->Handle()));
    SelectAlphaToBravo();
    const TPoint Beside = OnPart(Top[1], htOnItemLeft, 1);
    ClickAt(Tree->Handle(), POINT{Beside.X, Beside.Y});
    EXPECT_EQ(SelectedIds(), std::vector<int>{2});
    EXPECT_EQ(FocusedId(), 2);
    EXPECT_EQ(ActiveDragObject(), nullptr);
    // The real pointer is moved 40 px below the client area, off every row.
    MoveTo(Tree->Handle(), POINT{0, Tree->ClientHeight() + 40});
}

TEST_F(MouseTest, APressThatStartsADragChangesNoSelectionAtItsRelease)
{
    // The tree is editable, so a press on the focused node could set an edit pending. The test
    // checks that the drag leaves none.
    AddOptions({toEditable});
    Tree->SetDragMode(dmAutomatic);
    struct TCase {
        const char* Name;
        TDTDragType Type;
        WPARAM Keys;
    };
    const TCase Cases[] = {
        {"toolkit drag after a ctrl-press", dtKit, MK_CONTROL},
        {"toolkit drag from one of several", dtKit, 0},
        {"OLE drag after a ctrl-press", dtOLE, MK_CONTROL},
        {"OLE drag from one of several", dtOLE, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Tree->SetDragType(C.Type);
        Tree->ClearSelection();
        Tree->SetFocusedNode(Top[2]);
        // Alpha and Bravo are selected and Bravo is focused, so the press lands on one node of
        // several.
        Tree->SetSelected(Top[0], true);
        Tree->SetSelected(Top[2], true);
        // The release ending the drag lands where the pointer is: on the pressed row.
        const TPoint Press = OnLabel(Top[2]);
        ::Mouse->SetCursorPos(Tree->ClientToScreen(Press));
        // For OLE, the scripted dialog answers the modal drag with DROPEFFECT_NONE. A pending
        // count of 0 afterwards shows that the OLE drag really ran.
        if (C.Type == dtOLE)
            ScriptedDialogs().AnswerShowModal(DROPEFFECT_NONE);
        Mouse(WM_LBUTTONDOWN, Press, MK_LBUTTON | C.Keys);
        // Moving 20 px with the button held starts the drag.
        Move({Press.X, Press.Y + 20}, MK_LBUTTON | C.Keys);
        if (C.Type == dtKit) {
            ASSERT_NE(ActiveDragObject(), nullptr);
            // A toolkit drag leaves an active drag object, and DragDone(false) ends it.
            DragDone(false);
        }
        EXPECT_EQ(ScriptedDialogs().PendingAnswers(), 0u);
        EXPECT_EQ(SelectedIds(), (std::vector<int>{1, 3}));
        EXPECT_FALSE(Tree->HasState(tsEditPending));
        EXPECT_FALSE(Tree->HasState(tsToggleFocusedSelection));
    }
    ::Mouse->SetCursorPos({0, 0});
}

TEST_F(MouseTest, TheExpandButtonTogglesWithoutMovingFocusOrSelection)
{
    Click(OnLabel(Top[0]));
    Click(OnPart(Top[1], htOnItemButton));
    EXPECT_TRUE(Tree->Expanded(Top[1]));
    EXPECT_EQ(FocusedId(), 1);
    EXPECT_EQ(SelectedIds(), std::vector<int>{1});
    Click(OnPart(Top[1], htOnItemButton));
    EXPECT_FALSE(Tree->Expanded(Top[1]));
}

TEST_F(MouseTest, ACheckBoxTakesItsNewStateOnlyWhenReleasedOnItsRow)
{
    AddOptions({toCheckSupport});
    Tree->SetCheckType(Top[0], ctCheckBox);
    const TPoint Box = OnPart(Top[0], htOnItemCheckbox);

    // The press only shows the pressed look. The state changes at the release, which lands on the
    // row's label, not on the box.
    Mouse(WM_LBUTTONDOWN, Box, MK_LBUTTON);
    EXPECT_EQ(Tree->CheckState(Top[0]), csUncheckedPressed);
    Mouse(WM_LBUTTONUP, OnLabel(Top[0]));
    EXPECT_EQ(Tree->CheckState(Top[0]), csCheckedNormal);

    // This time the press is released on Bravo's row, so Alpha keeps its checked state and no
    // check stays pending.
    Mouse(WM_LBUTTONDOWN, Box, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, OnLabel(Top[2]));
    EXPECT_EQ(Tree->CheckState(Top[0]), csCheckedNormal);
    EXPECT_FALSE(Tree->HasState(tsMouseCheckPending));
}

TEST_F(MouseTest, ASecondClickWaitsToEditAndADoubleClickCancelsTheEdit)
{
    AddOptions({toEditable});
    Click(OnLabel(Top[0]));
    ASSERT_TRUE(Tree->Focused());
    EXPECT_FALSE(Tree->HasState(tsEditPending)) << "the first click only selects";
    // The second click on the node that is already focused and selected sets an edit pending
    // instead of editing at once.
    Click(OnLabel(Top[0]));
    EXPECT_TRUE(Tree->HasState(tsEditPending));
    // The double click that follows cancels the pending edit, so no edit ever starts.
    Mouse(WM_LBUTTONDBLCLK, OnLabel(Top[0]), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, OnLabel(Top[0]));
    EXPECT_FALSE(Tree->HasState(tsEditPending));
    EXPECT_FALSE(Tree->IsEditing());
}

TEST_F(MouseTest, ADoubleClickOnTheLabelTogglesOnlyWithToggleOnDoubleClick)
{
    for (bool Toggle : {true, false}) {
        SCOPED_TRACE(Toggle);
        TCustomDataTreeOptions* Options = Tree->TreeOptions();
        TDTMiscOptions Misc = Options->MiscOptions();
        if (Toggle)
            Misc.Include(toToggleOnDblClick);
        else
            Misc.Exclude(toToggleOnDblClick);
        Options->SetMiscOptions(Misc);
        Tree->SetExpanded(Top[1], false);
        Mouse(WM_LBUTTONDBLCLK, OnLabel(Top[1]), MK_LBUTTON);
        Mouse(WM_LBUTTONUP, OnLabel(Top[1]));
        EXPECT_EQ(Tree->Expanded(Top[1]), Toggle);
    }
}

TEST_F(MouseTest, AClickOnEmptySpaceClearsTheSelection)
{
    Click(OnLabel(Top[0]));
    Click(OnLabel(Top[2]), MK_CONTROL);
    ASSERT_EQ(SelectedIds(), (std::vector<int>{1, 3}));
    // The press below the rows sets a band pending. The release without a move clears both that
    // flag and the selection.
    Click(Empty());
    EXPECT_TRUE(SelectedIds().empty());
    EXPECT_FALSE(Tree->HasState(tsDrawSelPending));
}

TEST_F(MouseTest, ABandSelectsTheRowsItCoversFromItsFirstMove)
{
    Mouse(WM_LBUTTONDOWN, Empty(), MK_LBUTTON);
    EXPECT_TRUE(Tree->HasState(tsDrawSelPending));
    // A 2 px move is within the drag threshold, so no band starts yet.
    Move({150, 148}, MK_LBUTTON);
    EXPECT_TRUE(Tree->HasState(tsDrawSelPending)) << "still within the drag threshold";

    // The band now runs from (150,150) to (10,5) and covers all four visible rows.
    Move({10, 5}, MK_LBUTTON);
    EXPECT_TRUE(Tree->HasState(tsDrawSelecting));
    EXPECT_EQ(SelectedIds(), (std::vector<int>{1, 2, 3, 4}));

    // Shrunk to the last row, the band gives the others back.
    const TRect Last = Tree->GetDisplayRect(Top[3], NoColumn, false);
    Move({10, Last.Top + 2}, MK_LBUTTON);
    EXPECT_EQ(SelectedIds(), std::vector<int>{4});

    Mouse(WM_LBUTTONUP, {10, Last.Top + 2});
    EXPECT_FALSE(Tree->HasState(tsDrawSelecting));
    EXPECT_EQ(SelectedIds(), std::vector<int>{4});
}

// A Ctrl band inverts the rows it covers: {1,3} becomes {2,4}. Shrunk to Charlie's row, rows 1 to
// 3 get their earlier state back and 4 stays inverted, giving {1,3,4}.
TEST_F(MouseTest, ACtrlBandInvertsWhatItPassesAndRestoresItWhenItShrinks)
{
    Click(OnLabel(Top[0]));
    Click(OnLabel(Top[2]), MK_CONTROL);
    ASSERT_EQ(SelectedIds(), (std::vector<int>{1, 3}));

    Mouse(WM_LBUTTONDOWN, Empty(), MK_LBUTTON | MK_CONTROL);
    Move({10, 5}, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(SelectedIds(), (std::vector<int>{2, 4}));

    const TRect Last = Tree->GetDisplayRect(Top[3], NoColumn, false);
    Move({10, Last.Top + 2}, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(SelectedIds(), (std::vector<int>{1, 3, 4}));
    Mouse(WM_LBUTTONUP, {10, Last.Top + 2}, MK_CONTROL);
}

TEST_F(MouseTest, TheHotNodeFollowsThePointerAndGoesWhenItLeaves)
{
    AddOptions({}, {toHotTrack});
    std::vector<std::pair<int, int>> Changes;
    // Each hot change is recorded as a pair of ids, with 0 for no node.
    Tree->OnHotChange = [&](TBaseDataTree* Sender, PDataNode Old, PDataNode New) {
        Changes.emplace_back(IdOf(Sender, Old), IdOf(Sender, New));
    };
    Move(OnLabel(Top[1]));
    // A second move on the same row fires no change, so Beta appears in only one pair.
    Move(OnLabel(Top[1]));
    Move(OnLabel(Top[2]));
    Move(Empty());
    Move(OnLabel(Top[3]));
    // CM_MOUSELEAVE clears the hot node, which gives the final pair {4,0}.
    Tree->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Changes, (std::vector<std::pair<int, int>>{{0, 2}, {2, 3}, {3, 0}, {0, 4}, {4, 0}}));
    EXPECT_EQ(Tree->FCurrentHotNode, nullptr);
}

TEST_F(MouseTest, ARealPointerShowsTheHotNodeUntilItLeavesTheTree)
{
    AddOptions({}, {toHotTrack});
    RestAway();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    const TPoint P = OnLabel(Top[1]);
    // The real pointer rests on Beta. After each rest the test checks both the hot node and that
    // the window shows its current look.
    RestAt(Tree->Handle(), {P.X, P.Y});
    EXPECT_EQ(Tree->FCurrentHotNode, Top[1]);
    EXPECT_TRUE(ShowsItsCurrentLook(Tree));
    RestAway();
    EXPECT_EQ(Tree->FCurrentHotNode, nullptr);
    EXPECT_TRUE(ShowsItsCurrentLook(Tree));
}

TEST_F(MouseTest, AKitDragPressReleasedInPlaceIsANodeClick)
{
    Tree->SetDragType(dtKit);
    Tree->SetDragMode(dmAutomatic);
    std::vector<int> Clicked;
    Tree->OnNodeClick = [&](TBaseDataTree* Sender, PDataNode Node) { Clicked.push_back(IdOf(Sender, Node)); };
    Mouse(WM_LBUTTONDOWN, OnLabel(Top[2]), MK_LBUTTON);
    // In toolkit drag mode the press only sets the drag pending. A release in the same place then
    // counts as a click on Bravo, and no drag object remains.
    EXPECT_TRUE(Tree->HasState(tsKitDragPending));
    Mouse(WM_LBUTTONUP, OnLabel(Top[2]));
    EXPECT_EQ(Clicked, std::vector<int>{3});
    EXPECT_FALSE(Tree->HasState(tsKitDragPending));
    EXPECT_EQ(ActiveDragObject(), nullptr);

    // Without multiple selection a press on empty space starts no band but a drag, and
    // its release in place is a click on no node.
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    // Turning off toMultiSelect stops the empty-space press from starting a band, so the kit drag
    // path is taken instead.
    Options->SetSelectionOptions(Options->SelectionOptions() - TDTSelectionOptions{toMultiSelect});
    std::vector<PDataNode> ClickedNodes;
    Tree->OnNodeClick = [&](TBaseDataTree*, PDataNode Node) { ClickedNodes.push_back(Node); };
    Mouse(WM_LBUTTONDOWN, Empty(), MK_LBUTTON);
    ASSERT_TRUE(Tree->HasState(tsKitDragPending));
    Mouse(WM_LBUTTONUP, Empty());
    EXPECT_EQ(ClickedNodes, std::vector<PDataNode>{nullptr});
}

// With the real pointer: a press that another window's capture, a slide off the tree or a
// focus change ended leaves nothing for a later release or move to act on: a check box keeps
// its state, a band selects nothing, a drag press clicks no node, a second click on the
// focused node starts no edit. The next click acts at once.
TEST_F(MouseTest, APressEndedWithoutItsReleaseByTheRealPointerLeavesNothingPending)
{
    // Each case has three parts: Prepare sets the state and returns where to press,
    // ExpectUntouched checks after the press was ended, and ExpectClicked checks after a real
    // click at the same point.
    AddOptions({toCheckSupport, toEditable});
    Tree->SetCheckType(Top[0], ctCheckBox);
    std::vector<int> Clicked;
    Tree->OnNodeClick = [&](TBaseDataTree* Sender, PDataNode Node) { Clicked.push_back(IdOf(Sender, Node)); };
    struct TCase {
        const char* Name;
        std::function<TPoint()> Prepare;
        std::function<void()> ExpectUntouched;
        std::function<void()> ExpectClicked;
    };
    const TCase Cases[] = {
        {"a check box",
         [&] {
             // The check state is reset on each pass, because the ExpectClicked step of the pass
             // before left it checked.
             Tree->SetCheckState(Top[0], csUncheckedNormal);
             return OnPart(Top[0], htOnItemCheckbox);
         },
         [&] { EXPECT_EQ(Tree->CheckState(Top[0]), csUncheckedNormal); },
         [&] { EXPECT_EQ(Tree->CheckState(Top[0]), csCheckedNormal); }},
        {"a band",
         [&] {
             Tree->ClearSelection();
             return Empty(20);
         },
         [&] {
             // Moving the real pointer over Alpha after the press was ended would extend a band
             // still left over from it. Nothing may become selected.
             MoveTo(Tree->Handle(), {OnLabel(Top[0]).X, OnLabel(Top[0]).Y});
             EXPECT_TRUE(SelectedIds().empty());
         },
         [&] { EXPECT_TRUE(SelectedIds().empty()); }},
        {"a drag press",
         [&] {
             Tree->SetDragType(dtKit);
             Tree->SetDragMode(dmAutomatic);
             Clicked.clear();
             return OnLabel(Top[2]);
         },
         [&] {
             EXPECT_TRUE(Clicked.empty());
             EXPECT_EQ(ActiveDragObject(), nullptr);
         },
         [&] {
             EXPECT_EQ(Clicked, std::vector<int>{3});
             // Drag mode is set back to manual, so later cases press without a kit drag pending.
             Tree->SetDragMode(dmManual);
         }},
        {"a second click",
         [&] {
             // This synthesized click selects and focuses Beta, so the real press is a second
             // click on the focused node.
             Click(OnLabel(Top[1]));
             return OnLabel(Top[1]);
         },
         [&] { EXPECT_FALSE(Tree->IsEditing()); },
         [&] {
             // The edit starts after a delay, so messages are pumped for up to 5000 ms before
             // checking.
             EXPECT_TRUE(PumpUntil([&] { return Tree->IsEditing(); }, 5000));
             Tree->CancelEditNode();
         }},
    };
    TSecondWindow Second;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        for (const TPressEnd How : AllPressEnds) {
            SCOPED_TRACE(PressEndName(How));
            ASSERT_TRUE(BringToFront(Form->Handle()));
            const TPoint Press = C.Prepare();
            // The press is made at Press and ended in the way named by How. The end point lies 20
            // px past the tree's right edge.
            Second.PressAndEnd(How, Tree->Handle(), {Press.X, Press.Y}, {Tree->Width() + 20, Press.Y});
            EXPECT_FALSE(Tree->HasState(tsMouseCheckPending));
            EXPECT_FALSE(Tree->HasState(tsDrawSelPending));
            EXPECT_FALSE(Tree->HasState(tsDrawSelecting));
            EXPECT_FALSE(Tree->HasState(tsKitDragPending));
            EXPECT_FALSE(Tree->HasState(tsEditPending));
            C.ExpectUntouched();
            ClickAt(Tree->Handle(), {Press.X, Press.Y});
            C.ExpectClicked();
        }
    }
    MoveTo(Tree->Handle(), {0, Tree->ClientHeight() + 40});
}

// The press's, the node click's, the double click's and the column double click's events and
// the item chosen from the tree's context menu are the caller's code: each may free the tree's form, and with it the
// tree, which is then touched no more.
TEST_F(MouseTest, ATreeFreedByAHandlerOfItsMouseIsNotUsedAfterwards)
{
    enum TFreedBy : uint8_t { ByPress, ByNodeClick, ByDoubleClick, ByColumnDoubleClick, ByMenuItem };
    const std::pair<const char*, TFreedBy> Cases[] = {{"the press's event", ByPress},
                                                      {"the node click", ByNodeClick},
                                                      {"the double click's event", ByDoubleClick},
                                                      {"the column double click's event", ByColumnDoubleClick},
                                                      {"the context menu's item", ByMenuItem}};
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        // A fresh tree on a fresh form for each way.
        SetUp();
        auto* Menu = New<TPopupMenu>(Form.get());
        auto* Item = New<TMenuItem>(Menu);
        Menu->Items()->Add(Item);
        if (FreedBy == ByNodeClick) {
            Tree->SetDragType(dtKit);
            // Under a kit drag, the node click fires at the release rather than at the press.
            Tree->SetDragMode(dmAutomatic);
        }
        HWND Wnd = Tree->Handle();
        const LPARAM At = PointToLParam(OnLabel(Top[2]));
        // The form is released from the fixture's ownership so that the handler can free it. The
        // handler is expected to clear Host as well, which the check at the end relies on.
        TForm* Host = Form.release();
        // The popup tracker returns Item at once, so the menu picks it without showing.
        SetPopupMenuTracker([&](TPopupMenu*, TPoint) { return Item; });
        {
            TFreedMemoryWatch Watch;
            switch (FreedBy) {
            case ByPress: Tree->OnMouseDown = FreeingHandler(Host); break;
            case ByNodeClick: Tree->OnNodeClick = FreeingHandler(Host); break;
            case ByDoubleClick: Tree->OnDblClick = FreeingHandler(Host); break;
            case ByColumnDoubleClick: Tree->OnColumnDblClick = FreeingHandler(Host); break;
            case ByMenuItem:
                Tree->OnGetPopupMenu = [Menu](TBaseDataTree*, PDataNode, TColumnIndex, TPoint, bool&,
                                              TPopupMenu*& Chosen) { Chosen = Menu; };
                Item->OnClick = FreeingHandler(Host);
                break;
            }
            const bool Right = FreedBy == ByMenuItem;
            const bool Double = FreedBy == ByDoubleClick || FreedBy == ByColumnDoubleClick;
            // The double-click cases press with WM_LBUTTONDBLCLK and the menu case with the right
            // button. All the others press with the left button.
            const UINT Press = Double ? WM_LBUTTONDBLCLK : Right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
            SendMessageA(Wnd, Press, Right ? MK_RBUTTON : MK_LBUTTON, At);
            // The release is sent only while the window still exists, because the press alone may
            // already have freed the tree.
            if (IsWindow(Wnd))
                SendMessageA(Wnd, Right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, At);
        }
        SetPopupMenuTracker({});
        EXPECT_EQ(Host, nullptr);
    }
}

// Wheel panning over a tree taller than its window; the scroll timer's ticks are sent.
class PanningTest : public MouseTest {
protected:
    void SetUp() override
    {
        MouseTest::SetUp();
        // Forty extra top-level nodes make the tree taller than its window, so there is room to
        // scroll.
        AddChildren(Tree, nullptr, 40, 10);
        AddOptions({toWheelPanning});
    }
    // The real pointer is moved back to the screen's corner after each panning test.
    void TearDown() override { ::Mouse->SetCursorPos({0, 0}); }

    void PointAt(TPoint Client)
    {
        ::Mouse->SetCursorPos(Tree->ClientToScreen(Client));
        Move(Client);
    }
    // The scroll timer's tick is sent by hand, so scrolling happens only when the test calls Tick.
    void Tick() { Tree->Perform(WM_TIMER, dtv::ScrollTimer, 0); }
    bool Panning() { return Tree->HasState(tsWheelPanning) || Tree->HasState(tsWheelScrolling); }

    const TPoint Anchor{150, 100};
};

// With the real pointer: panning begun by a middle press that another window's capture, a
// slide with the button held or a focus change ended stops: the tree follows the mouse it no
// longer holds no further. A later click begins panning again and the next one ends it.
TEST_F(PanningTest, PanningWhoseMouseIsTakenAwayStops)
{
    TSecondWindow Second;
    const POINT At{Anchor.X, Anchor.Y};
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        ASSERT_TRUE(BringToFront(Form->Handle()));
        // A middle press at the anchor is ended in the way named by How, with the end point 60 px
        // below the anchor.
        Second.PressAndEnd(How, Tree->Handle(), At, {At.x, At.y + 60}, mbMiddle);
        EXPECT_FALSE(Panning());
        EXPECT_NE(GetCapture(), Tree->Handle());
        // A full middle click now starts panning that does not need the button held.
        PressAt(Tree->Handle(), At, mbMiddle);
        ReleaseButton(mbMiddle);
        EXPECT_TRUE(Panning());
        // Beside the first: at its place the second click would be a double click.
        PressAt(Tree->Handle(), {At.x + 10, At.y + 10}, mbMiddle);
        ReleaseButton(mbMiddle);
        EXPECT_FALSE(Panning());
    }
}

TEST_F(PanningTest, AMiddleClickScrollsByThePointersDistanceOnEachTickUntilTheNextClick)
{
    // A middle click without a move starts scrolling mode rather than held panning, and the
    // panning window appears.
    Mouse(WM_MBUTTONDOWN, Anchor, MK_MBUTTON);
    Mouse(WM_MBUTTONUP, Anchor);
    EXPECT_TRUE(Tree->HasState(tsWheelScrolling));
    EXPECT_FALSE(Tree->HasState(tsWheelPanning));
    EXPECT_NE(FindWindowA("DTPanningWindow", nullptr), nullptr);

    PointAt({150, 150});
    EXPECT_EQ(Tree->OffsetY(), 0) << "nothing scrolls between ticks";
    Tick();
    // With the anchor at y 100 and the pointer at y 150, each tick moves the offset by 100 - 150 +
    // 8 = -42. That gives -42 after one tick and -84 after two.
    EXPECT_EQ(Tree->OffsetY(), 100 - 150 + 8);
    Tick();
    EXPECT_EQ(Tree->OffsetY(), 2 * (100 - 150 + 8));

    // The next click ends scrolling, removes the panning window and releases the capture.
    Click(Anchor);
    EXPECT_FALSE(Panning());
    EXPECT_EQ(FindWindowA("DTPanningWindow", nullptr), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(PanningTest, PanningWithTheButtonHeldEndsWithItsRelease)
{
    Mouse(WM_MBUTTONDOWN, Anchor, MK_MBUTTON);
    ::Mouse->SetCursorPos(Tree->ClientToScreen({150, 60}));
    // Moving with the middle button still held switches to held panning instead of scrolling mode.
    Move({150, 60}, MK_MBUTTON);
    EXPECT_TRUE(Tree->HasState(tsWheelPanning));
    EXPECT_FALSE(Tree->HasState(tsWheelScrolling));
    Tree->SetOffsetY(-200);
    Tick();
    // Starting from an offset of -200, with the anchor at y 100 and the pointer at y 60, one tick
    // gives -200 + 100 - 60 - 8 = -168.
    EXPECT_EQ(Tree->OffsetY(), -200 + 100 - 60 - 8);
    Mouse(WM_MBUTTONUP, {150, 60});
    EXPECT_FALSE(Panning());
}

}
