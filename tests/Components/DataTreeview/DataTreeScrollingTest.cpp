/*
 * Tests how a data tree scrolls, on a fixed tree of fifty rows. The tests drive it through scroll
 * and wheel messages, offset setters, ScrollIntoView, real mouse input and DoAutoScroll, then read
 * back offsets, scroll bar state and tree states. ScrollTest sends messages through Perform, so no
 * message loop is needed. AutoScrollTest puts a fake clock in for the program's clock, so the auto
 * scroll delay can be passed at will, and sends the scroll timer's WM_TIMER itself in Tick. Other
 * tests build their own trees, to compare scrolling with and without a window or to record scroll
 * bar callbacks.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/DataTreeDragManager.h"
#include "platform/core/Clock.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "tests/Components/DataTreeview/PaintFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"
#include "tests/support/WindowRecreation.h"

namespace {

// Fifty rows of 18 pixels in a 300 x 200 client: a vertical range of 900.
class ScrollTest : public PaintTest {
protected:
    void SetUp() override
    {
        PaintTest::SetUp();
        // Row ids start at 1, so Rows[I] carries id I + 1. Rows is indexed from 0 in tree order.
        Rows = AddChildren(Tree, nullptr, 50, 1);
    }

    // Goes through Perform, so the message reaches the tree's handler at once and Code travels as
    // the WPARAM.
    void Scroll(uint32_t Msg, int Code) { Tree->Perform(Msg, static_cast<uintptr_t>(Code), 0); }

    void Wheel(int Delta, TShiftState Shift = {})
    {
        // A wheel message with the shift state and delta packed into WPARAM, and the screen point
        // of client (50, 50) as the pointer position. A delta of -120 is one notch towards the
        // user.
        Tree->Perform(CM_MOUSEWHEEL, MouseWheelWParam(Shift, Delta), PointToLParam(Tree->ClientToScreen({50, 50})));
    }

    // True only when the whole row, top and bottom, lies inside the client height. A row that is
    // partly cut off counts as not in view.
    bool InView(PDataNode Node)
    {
        const TRect R = Tree->GetDisplayRect(Node, NoColumn, false);
        return R.Top >= 0 && R.Bottom <= Tree->ClientHeight();
    }

    std::vector<PDataNode> Rows;
};

TEST_F(ScrollTest, TheFocusedNodeIsScrolledIntoView)
{
    Tree->SetFocusedNode(Rows[40]);
    EXPECT_TRUE(InView(Rows[40]));
    // Row 40 starts at 720, well below the 200 pixel client, so showing it must scroll down and
    // make OffsetY negative.
    EXPECT_LT(Tree->OffsetY(), 0);
    Tree->SetFocusedNode(Rows[2]);
    EXPECT_TRUE(InView(Rows[2]));
    // A node inside a collapsed parent is brought out first.
    PDataNode Child = Tree->AddChild(Rows[45], IdData(4501));
    Tree->SetFocusedNode(Child);
    EXPECT_TRUE(Tree->Expanded(Rows[45]));
    EXPECT_TRUE(InView(Child));
}

TEST_F(ScrollTest, ScrollMessagesMoveByLinesPagesAndToTheEnds)
{
    // ExpectedY is the offset after each step. The steps run in order, each starting from the
    // offset the one before it left.
    const struct {
        uint32_t Msg;
        int Code;
        int ExpectedY;
    } Steps[] = {
        {WM_VSCROLL, SB_LINEDOWN, -20},  {WM_VSCROLL, SB_PAGEDOWN, -220}, {WM_VSCROLL, SB_LINEUP, -200},
        {WM_VSCROLL, SB_BOTTOM, -700},   {WM_VSCROLL, SB_LINEDOWN, -700}, {WM_VSCROLL, SB_PAGEUP, -500},
        {WM_VSCROLL, SB_TOP, 0},         {WM_VSCROLL, SB_LINEUP, 0},      {WM_VSCROLL, SB_ENDSCROLL, 0},
    };
    for (const auto& Step : Steps) {
        Scroll(Step.Msg, Step.Code);
        EXPECT_EQ(Tree->OffsetY(), Step.ExpectedY) << "code " << Step.Code;
    }
    // None of the messages, SB_ENDSCROLL included, leaves the tree in the thumb tracking state.
    EXPECT_FALSE(Tree->HasState(tsThumbTracking));
}

TEST_F(ScrollTest, HorizontalScrollingStaysInsideTheColumns)
{
    AddColumn(L"A", 350);
    AddColumn(L"B", 250);
    // The vertical scroll bar takes its part of the width.
    const int Width = Tree->ClientWidth();
    // The columns add up to 350 + 250 = 600 pixels, so the rightmost offset is the content width
    // minus the client width left beside the vertical bar.
    const int Last = -(600 - Width);
    // Each step starts from the offset left by the one before it. A page moves by the client
    // width, clamped to Last.
    const struct {
        int Code;
        int ExpectedX;
    } Steps[] = {{SB_LINERIGHT, -20},
                 {SB_PAGERIGHT, std::max(-20 - Width, Last)},
                 {SB_LEFT, 0},
                 {SB_RIGHT, Last},
                 {SB_LINERIGHT, Last},
                 {SB_LINELEFT, Last + 20}};
    for (const auto& Step : Steps) {
        Scroll(WM_HSCROLL, Step.Code);
        EXPECT_EQ(Tree->OffsetX(), Step.ExpectedX) << "code " << Step.Code;
    }
}

// Rows 20 to 30 are on screen at the start. Row 10 lies above them and ends with its top at the
// middle, y 100. Rows 22 and 40 end with their bottom at y 100, that is a top of 100 - 18 = 82.
TEST_F(ScrollTest, CentringPutsARowAboveAtTheMiddleByItsTopAndAnyOtherByItsBottom)
{
    // Rows are 18 high; from an offset of -360 row 20 is the first one shown.
    const struct {
        int Row;
        int Top;
    } Cases[] = {{10, 100}, {22, 100 - 18}, {40, 100 - 18}};
    for (const auto& Case : Cases) {
        // Each case starts from the same offset, so the cases do not depend on one another.
        Tree->SetOffsetY(-360);
        EXPECT_TRUE(Tree->ScrollIntoView(Rows[Case.Row], true, false));
        EXPECT_EQ(Tree->GetDisplayRect(Rows[Case.Row], NoColumn, false).Top, Case.Top) << "row " << Case.Row;
    }
}

TEST_F(ScrollTest, AnAlwaysVisibleBarWithNothingToScrollStaysShownButDisabled)
{
    // Five rows make 90 pixels, which fit in the 200 pixel client, so there is nothing to scroll.
    while (Tree->RootNodeCount() > 5)
        Tree->DeleteNode(Tree->GetLast());
    for (const bool Always : {false, true}) {
        Tree->ScrollBarOptions()->SetAlwaysVisible(Always);
        Tree->UpdateScrollBars(true);
        SCROLLBARINFO Info{};
        Info.cbSize = sizeof(Info);
        // The WS_VSCROLL style bit tells whether Windows shows the vertical bar.
        const bool Shown = (GetWindowLongPtrA(Tree->Handle(), GWL_STYLE) & WS_VSCROLL) != 0;
        EXPECT_EQ(Shown, Always) << "always visible " << Always;
        if (Always) {
            ASSERT_TRUE(GetScrollBarInfo(Tree->Handle(), OBJID_VSCROLL, &Info));
            // The first rgstate entry covers the whole bar. STATE_SYSTEM_UNAVAILABLE there means
            // the bar is disabled.
            EXPECT_TRUE(Info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
        }
        EXPECT_EQ(Tree->OffsetY(), 0);
    }
}

TEST_F(ScrollTest, OffsetsAreClampedToTheContent)
{
    // An offset above 0 would move the content down, so it is pulled back to 0.
    Tree->SetOffsetY(10);
    EXPECT_EQ(Tree->OffsetY(), 0);
    Tree->SetOffsetY(-5000);
    // -5000 is past the end, so it stops at -(50 * 18 - 200) = -700.
    EXPECT_EQ(Tree->OffsetY(), -700);
}

// A tree scrolled while it has no window shows the same rows and scroll bars when the window
// comes as one scrolled with its window: the offsets are kept against the client area the
// window will have, its border and bars taken off.
TEST_F(ScrollTest, ScrollingWithoutAWindowShowsWhatScrollingWithOneDoes)
{
    // Name labels the case in the failure trace. Change is the scroll step that runs once on a
    // tree with a window and once on one without.
    struct TCase {
        const char* Name;
        std::function<void(TPaintTree*)> Change;
    };
    const TCase Cases[] = {
        {"to the end", [](TPaintTree* T) { T->SetOffsetY(-5000); }},
        {"a row into view", [](TPaintTree* T) { T->ScrollIntoView(T->GetLast(), false); }},
        {"a row centred",
         [](TPaintTree* T) {
             PDataNode Row = T->GetFirst();
             // Thirty steps from the first row land on Rows[30].
             for (int I = 0; I < 30; ++I)
                 Row = T->GetNext(Row);
             T->ScrollIntoView(Row, true);
         }},
        {"the focus to the last row", [](TPaintTree* T) { T->SetFocusedNode(T->GetLast()); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each run gets a fresh 300 x 200 tree with fifty rows. The tree is parented to the form
        // but its window is not forced here.
        const auto Make = [this]() -> TWinControl* {
            auto* T = New<TPaintTree>(Form.get());
            T->SetNodeDataSize(sizeof(void*));
            T->SetBounds(0, 0, 300, 200);
            T->SetParent(Form.get());
            AddChildren(T, nullptr, 50, 1);
            return T;
        };
        // The tree's offsets and the window's scroll bar positions go into one string, so a single
        // comparison covers all four values.
        const auto Read = [](TWinControl* Control) {
            auto* T = static_cast<TPaintTree*>(Control);
            return std::to_string(T->OffsetX()) + ", " + std::to_string(T->OffsetY()) + " bars " +
                   std::to_string(GetScrollPos(T->Handle(), SB_HORZ)) + ", " +
                   std::to_string(GetScrollPos(T->Handle(), SB_VERT));
        };
        const TWindowlessChange Run = ChangeWithAndWithoutWindow(
            Make, [&](TWinControl* T) { C.Change(static_cast<TPaintTree*>(T)); }, Read);
        EXPECT_EQ(Run.WithoutWindow, Run.WithWindow);
        // A string starting with "0, 0 " would mean the change moved nothing, and then the two
        // runs would match without proving anything.
        EXPECT_FALSE(Run.WithWindow.starts_with("0, 0 ")) << "the tree was scrolled";
    }
}

// A tree given a sideways place while it has no window, before its first one or between two,
// shows that place once the window comes, as one scrolled with its window does: the offset,
// the bar's thumb, the picture on the screen and the hit test agree. The content is wider
// than the client by its columns, or, without columns, by its rows.
TEST_F(ScrollTest, ASidewaysPlaceGivenWithoutAWindowShowsAsGiven)
{
    struct TCase {
        const char* Name;
        bool Columns;
        bool HadWindow;
        // Offset is given to SetOffsetX and SetOffsetY. Coordinates at -5000 are past any end and
        // must be clamped.
        TPoint Offset;
    };
    const TCase Cases[] = {
        {"columns, before the first window", true, false, {-120, 0}},
        {"columns, between two windows", true, true, {-120, 0}},
        {"columns, to the end before the first window", true, false, {-5000, 0}},
        {"columns, to the end between two windows", true, true, {-5000, 0}},
        {"columns, to both ends between two windows", true, true, {-5000, -5000}},
        {"rows, before the first window", false, false, {-10, 0}},
        {"rows, between two windows", false, true, {-10, 0}},
        {"rows, to the end before the first window", false, false, {-5000, 0}},
        {"rows, to the end between two windows", false, true, {-5000, 0}},
    };
    Form->Show();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Make = [&]() -> TWinControl* {
            auto* T = New<TPaintTree>(Form.get());
            T->SetNodeDataSize(sizeof(void*));
            // Without a border the client area equals the 300 x 200 bounds, so the 600 pixel
            // content is exactly 300 wider than the client.
            T->SetBorderStyle(bsNone);
            T->SetBounds(0, 0, 300, 200);
            AddChildren(T, nullptr, 50, 1);
            if (C.Columns) {
                T->Header()->Columns()->Add()->SetWidth(350);
                T->Header()->Columns()->Add()->SetWidth(250);
            } else {
                T->ContentWidth = 600;
            }
            // A tree that is to have had a window is made visible, and a tree that waits for its
            // first window is made hidden.
            T->SetVisible(C.HadWindow);
            T->SetParent(Form.get());
            return T;
        };
        // Where the first row's second column (or, without columns, its text) starts, as the
        // screen shows it and as a hit there finds it.
        const auto Read = [&](TWinControl* Control) {
            auto* T = static_cast<TPaintTree*>(Control);
            // The tree is raised, updated and the pending messages are pumped before any pixel is
            // read, so the screen shows its last paint.
            T->BringToFront();
            T->Update();
            PumpWhatWaits();
            const TColumnIndex Column = C.Columns ? 1 : NoColumn;
            const TRect Text = T->GetDisplayRect(T->GetFirst(), Column, true);
            // One pixel inside the left edge of the text rectangle, at its vertical middle. The
            // shown colour and the hit test are both taken there.
            const TPoint Marker{Text.Left + 1, (Text.Top + Text.Bottom) / 2};
            THitInfo Hit;
            T->GetHitTestInfoAt(Marker.X, Marker.Y, true, Hit);
            const bool Shown = ShownPixel(T, Marker) == ColorToRGB(MarkerColor(Column));
            SCROLLINFO Bar{};
            Bar.cbSize = sizeof(Bar);
            Bar.fMask = SIF_ALL;
            GetScrollInfo(T->Handle(), SB_HORZ, &Bar);
            // Windows keeps nPos at most nMax - nPage + 1, so equality means the thumb is at its
            // far end.
            const bool AtTheEnd = Bar.nPos == Bar.nMax - static_cast<int>(Bar.nPage) + 1;
            return "offset " + std::to_string(T->OffsetX()) + " bar " + std::to_string(Bar.nPos) +
                   (AtTheEnd ? " at the end" : "") + " down " + std::to_string(T->OffsetY()) + " bar " +
                   std::to_string(GetScrollPos(T->Handle(), SB_VERT)) + " marker at " + std::to_string(Marker.X) +
                   (Shown ? " shown" : " unseen") + " hit column " + std::to_string(Hit.Column) +
                   (Hit.Positions.Contains(htOnItemLabel) ? " on the text" : "");
        };
        const auto Change = [&](TWinControl* Control) {
            auto* T = static_cast<TPaintTree*>(Control);
            T->SetOffsetX(C.Offset.X);
            T->SetOffsetY(C.Offset.Y);
        };
        const TWindowlessChange Run = C.HadWindow ? ChangeWithAndWithoutWindow(Make, Change, Read)
                                                  : ChangeBeforeTheFirstWindow(Make, Change, Read);
        EXPECT_EQ(Run.WithoutWindow, Run.WithWindow);
        // Offsets that need no clamping must appear exactly. The -5000 cases only need the
        // horizontal bar to report its end.
        if (C.Offset.X > -1000)
            EXPECT_TRUE(Run.WithWindow.starts_with("offset " + std::to_string(C.Offset.X) + " ")) << Run.WithWindow;
        else
            EXPECT_NE(Run.WithWindow.find(" at the end "), std::string::npos) << Run.WithWindow;
    }
}

TEST_F(ScrollTest, TheWheelScrollsWholeRowsAndWithCtrlWholePages)
{
    // The system's lines per notch, so the expected offsets follow the user's setting.
    const int Lines = Mouse->WheelScrollLines();
    Wheel(-120);
    EXPECT_EQ(Tree->OffsetY(), -Lines * 18);
    Wheel(120);
    EXPECT_EQ(Tree->OffsetY(), 0);
    Wheel(-120, TShiftState{ssCtrl});
    // With Ctrl a notch scrolls the whole rows that fit in 200 pixels: 200 / 18 = 11 rows, 198
    // pixels.
    EXPECT_EQ(Tree->OffsetY(), -(200 / 18) * 18);
}

TEST_F(ScrollTest, EachRealWheelNotchScrollsOnce)
{
    // Real input only reaches the tree when its form is shown and in front, and the tree holds the
    // focus.
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    Tree->SetFocus();
    const int Lines = Mouse->WheelScrollLines();
    // Two real notches must give twice the scroll of one. Each notch scrolls exactly once.
    WheelAt(Tree->Handle(), {50, 50}, -2);
    EXPECT_EQ(Tree->OffsetY(), -2 * Lines * 18);
    WheelAt(Tree->Handle(), {50, 50}, 1);
    EXPECT_EQ(Tree->OffsetY(), -Lines * 18);
}

TEST_F(ScrollTest, TheWheelScrollsSidewaysWhenTheRowsFit)
{
    // Five rows fit vertically, while the 600 pixels of columns are wider than the client. The
    // wheel then moves X by 18 and leaves Y at 0.
    while (Tree->RootNodeCount() > 5)
        Tree->DeleteNode(Tree->GetLast());
    AddColumn(L"A", 350);
    AddColumn(L"B", 250);
    Wheel(-120);
    EXPECT_EQ(Tree->OffsetY(), 0);
    EXPECT_EQ(Tree->OffsetX(), -18);
}

TEST_F(ScrollTest, TheWheelLeavesARunningEditAlone)
{
    // While an edit runs, the wheel leaves the offsets alone.
    Tree->EnterEditing();
    Wheel(-120);
    EXPECT_EQ(Tree->OffsetY(), 0);
}

// Auto scroll while a band selection runs, on the program's clock and the scroll timer's
// sent ticks.
class AutoScrollTest : public ScrollTest {
protected:
    void SetUp() override
    {
        ScrollTest::SetUp();
        // The fake clock starts at 5000. Every later Advance moves time only when a test asks for
        // it.
        SetClock(&Fake);
        TCustomDataTreeOptions* Options = Tree->TreeOptions();
        Options->SetAutoOptions(Options->AutoOptions() + TDTAutoOptions{toAutoScroll});
        Form->Show();
        // The form is shown and painted, so the tree has a window and its client coordinates map
        // to the screen.
        Form->Update();
    }

    void TearDown() override
    {
        SetClock(nullptr);
        Form->Hide();
    }

    void PointAt(TPoint Client) { Mouse->SetCursorPos(Tree->ClientToScreen(Client)); }
    // Stands for the scroll timer firing, without waiting for a real timer.
    void Tick() { Tree->Perform(WM_TIMER, dtv::ScrollTimer, 0); }

    TFakeClock Fake{5000};
};

TEST_F(AutoScrollTest, StartsAfterTheDelayThenScrollsOnEveryTickToTheEnd)
{
    // A band selection about to start is one of the states in which auto scroll may run.
    Tree->DoStateChange({tsDrawSelPending});
    // y 195 lies in the bottom edge zone of the 200 pixel client.
    PointAt({100, 195});
    Tree->DoAutoScroll(100, 195);
    // The delay has not passed on the fake clock yet, so no direction is chosen and nothing is
    // pending.
    EXPECT_TRUE(Tree->ScrollDirections().Empty());
    EXPECT_FALSE(Tree->HasState(tsScrollPending));

    Fake.Advance(Tree->AutoScrollDelay());
    Tree->DoAutoScroll(100, 195);
    EXPECT_EQ(Tree->ScrollDirections(), TDTScrollDirections{adDown});
    EXPECT_TRUE(Tree->HasState(tsScrollPending));

    // The first tick turns the pending state into scrolling and moves one 20 pixel step.
    Tick();
    EXPECT_TRUE(Tree->HasState(tsScrolling));
    EXPECT_FALSE(Tree->HasState(tsScrollPending));
    EXPECT_EQ(Tree->OffsetY(), -20);
    Tick();
    EXPECT_EQ(Tree->OffsetY(), -40);

    // Only 10 pixels remain to the -700 end. The next tick clamps there and, with nothing left to
    // scroll, clears the directions and stops.
    Tree->SetOffsetY(-690);
    Tick();
    EXPECT_EQ(Tree->OffsetY(), -700);
    EXPECT_TRUE(Tree->ScrollDirections().Empty());
    EXPECT_FALSE(Tree->HasState(tsScrolling));
}

TEST_F(AutoScrollTest, ABandReachesThePointerOverTheRowsThatScrollIn)
{
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    Options->SetSelectionOptions(Options->SelectionOptions() +
                                 TDTSelectionOptions{toMultiSelect, toSimpleDrawSelection});
    // A band from the third row down to y 150 has selected rows 3 to 9; the pointer then
    // rests below the last row shown.
    for (size_t I = 2; I <= 8; ++I)
        Tree->SetSelected(Rows[I], true);
    Tree->DoStateChange({tsDrawSelecting});
    // The band's rectangle in content coordinates, from y 40 down to the pointer at y 150.
    Tree->FNewSelRect = TRect{10, 40, 100, 150};
    PointAt({100, 195});
    Tree->DoAutoScroll(100, 195);
    Fake.Advance(Tree->AutoScrollDelay());
    Tree->DoAutoScroll(100, 195);
    Tick();
    ASSERT_EQ(Tree->OffsetY(), -20);
    // The band's bottom follows the pointer into the scrolled content: 195 + 20 = 215. Its top
    // stays at 40.
    EXPECT_EQ(NormalizeRect(Tree->FNewSelRect), (TRect{10, 40, 100, 215}));
    // Rows 3 to 12 lie under the band, the last of them one that scrolled in.
    EXPECT_EQ(Tree->SelectedCount(), 10u);
    EXPECT_TRUE(Tree->Selected(Rows[11]));
    EXPECT_FALSE(Tree->Selected(Rows[12]));
    EXPECT_FALSE(Tree->Selected(Rows[1]));
}

TEST_F(AutoScrollTest, TheTimerLeavesTheScrollingOfAnOLEDropTargetToItsDragOver)
{
    IDropTarget* Raw = nullptr;
    Tree->GetDragManager()->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&Raw));
    TOleRef<IDropTarget> Target(Raw);
    TOleRef<IDataObject> Data(Tree->GetDragManager()->QueryDataObject());
    PointAt({100, 195});
    const TPoint Over = Tree->ClientToScreen({100, 195});
    DWORD Effect = DROPEFFECT_COPY;
    // An OLE drag over the tree's bottom zone, entered through the tree's own drop target.
    ASSERT_EQ(Target->DragEnter(Data.Get(), 0, POINTL{Over.X, Over.Y}, &Effect), S_OK);
    Tree->DoAutoScroll(100, 195);
    Fake.Advance(Tree->AutoScrollDelay());
    Tree->DoAutoScroll(100, 195);
    ASSERT_EQ(Tree->ScrollDirections(), TDTScrollDirections{adDown});
    Tick();
    // A direction was chosen, yet the timer tick leaves the offset at 0. The drop target's
    // DragOver does this scrolling instead.
    EXPECT_EQ(Tree->OffsetY(), 0);
    Target->DragLeave();
}

TEST_F(AutoScrollTest, AnOLEDropTargetWaitsTheDelayAlsoWithThePointerOverAChildWindow)
{
    // A window of the tree's own in the bottom zone, as an in-place editor is.
    auto* Child = New<TPanel>(Form.get());
    // The panel covers y 185 to 200, so the point (100, 195) falls on the panel, not on the tree's
    // own area.
    Child->SetBounds(50, 185, 100, 15);
    Child->SetParent(Tree);
    IDropTarget* Raw = nullptr;
    Tree->GetDragManager()->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&Raw));
    TOleRef<IDropTarget> Target(Raw);
    TOleRef<IDataObject> Data(Tree->GetDragManager()->QueryDataObject());
    PointAt({100, 195});
    ASSERT_EQ(FindDragTarget(Mouse->CursorPos(), false), Child);
    const TPoint Over = Tree->ClientToScreen({100, 195});
    DWORD Effect = DROPEFFECT_COPY;
    ASSERT_EQ(Target->DragEnter(Data.Get(), 0, POINTL{Over.X, Over.Y}, &Effect), S_OK);
    Tree->DoAutoScroll(100, 195);
    // Even over a child window the direction waits for the delay to pass.
    EXPECT_TRUE(Tree->ScrollDirections().Empty());
    Fake.Advance(Tree->AutoScrollDelay());
    Tree->DoAutoScroll(100, 195);
    EXPECT_EQ(Tree->ScrollDirections(), TDTScrollDirections{adDown});
    Target->DragLeave();
}

TEST_F(AutoScrollTest, ScrollingMakesTheRowUnderARestingPointerTheHotNode)
{
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    Options->SetSelectionOptions(Options->SelectionOptions() + TDTSelectionOptions{toFullRowSelect});
    std::vector<std::pair<int, int>> Changes;
    // Records each hot change as a pair of old and new ids. No node is recorded as 0.
    Tree->OnHotChange = [&](TBaseDataTree* Sender, PDataNode Old, PDataNode New) {
        Changes.emplace_back(IdOf(Sender, Old), IdOf(Sender, New));
    };
    PointAt({100, 40});
    // The pointer at y 40 with offset -36 is at content y 76, which is in row index 4, id 5.
    Tree->SetOffsetY(-36);
    EXPECT_EQ(Changes, (std::vector<std::pair<int, int>>{{0, 5}}));
    // A pointer outside the window tracks nothing.
    PointAt({100, Tree->ClientHeight() + 40});
    Tree->SetOffsetY(-72);
    // With the pointer below the client, a second scroll adds no hot change.
    EXPECT_EQ(Changes.size(), 1u);
}

TEST_F(AutoScrollTest, LeavingTheZoneStopsTheScrolling)
{
    Tree->DoStateChange({tsDrawSelPending});
    PointAt({100, 195});
    Tree->DoAutoScroll(100, 195);
    Fake.Advance(Tree->AutoScrollDelay());
    Tree->DoAutoScroll(100, 195);
    ASSERT_TRUE(Tree->HasState(tsScrollPending));
    // Moving the pointer out of the edge zone ends both the pending and the running scroll.
    PointAt({100, 100});
    Tree->DoAutoScroll(100, 100);
    EXPECT_FALSE(Tree->HasState(tsScrollPending));
    EXPECT_FALSE(Tree->HasState(tsScrolling));
}

TEST_F(AutoScrollTest, NothingScrollsWithoutABandSelectionOrADrag)
{
    PointAt({100, 195});
    // Neither a band selection nor a drag is under way, so even after the delay nothing is chosen.
    Fake.Advance(Tree->AutoScrollDelay());
    Tree->DoAutoScroll(100, 195);
    EXPECT_TRUE(Tree->ScrollDirections().Empty());
    EXPECT_FALSE(Tree->HasState(tsScrollPending));
}

TEST_F(AutoScrollTest, WheelPanningFollowsThePointerAwayFromTheAnchor)
{
    Tree->FLastClickPos = TPoint{150, 100};
    // Panning starts at the anchor and opens a window of class "DTPanningWindow", which the test
    // looks up by that name.
    Tree->BeginWheelPanning(Tree->ClientToScreen(Tree->FLastClickPos));
    EXPECT_TRUE(Tree->HasState(tsWheelPanning));
    EXPECT_NE(FindWindowA("DTPanningWindow", nullptr), nullptr);

    // Within 8 pixels of the anchor nothing moves.
    PointAt({150, 105});
    Tree->DoAutoScroll(150, 105);
    EXPECT_TRUE(Tree->ScrollDirections().Empty());

    PointAt({150, 150});
    Tree->DoAutoScroll(150, 150);
    EXPECT_EQ(Tree->ScrollDirections(), TDTScrollDirections{adDown});
    Tick();
    // The step is the distance from the anchor less the 8 pixel dead zone: 150 - 100 - 8 = 42
    // pixels down.
    EXPECT_EQ(Tree->OffsetY(), 100 - 150 + 8);

    // A turn of the wheel ends the panning.
    Wheel(-120);
    EXPECT_FALSE(Tree->HasState(tsWheelPanning));
    EXPECT_FALSE(Tree->HasState(tsWheelScrolling));
    // Ending the panning also destroys the panning window.
    EXPECT_EQ(FindWindowA("DTPanningWindow", nullptr), nullptr);
}

// A tree that notes each scroll bar telling it was brought up to date.
class TBarHookTree : public TTestTree {
    TARN_CLASS(TBarHookTree, TTestTree)
public:
    using TTestTree::TTestTree;
    std::vector<std::string> Updated;

protected:
    void VerticalScrollBarUpdated(bool) override { Updated.push_back("vertical"); }
    void HorizontalScrollBarUpdated(bool) override { Updated.push_back("horizontal"); }
};

TEST(DataTreeScrollBars, EachBarTellsItWasUpdatedAlsoWhenItIsSwitchedOff)
{
    TFormPtr Form = MakeHostForm();
    auto* Tree = New<TBarHookTree>(Form.get());
    Tree->SetNodeDataSize(sizeof(void*));
    Tree->SetBounds(0, 0, Form->ClientWidth(), Form->ClientHeight());
    Tree->SetParent(Form.get());
    Tree->HandleNeeded();
    AddChildren(Tree, nullptr, 30, 1);
    // The bars are checked switched on and then switched off. Either way, one update must call
    // both callbacks, the vertical first.
    for (TScrollStyle Bars : {ssBoth, ssNone}) {
        SCOPED_TRACE(int(Bars));
        Tree->ScrollBarOptions()->SetScrollBars(Bars);
        // Makes sure the tree has a window after the style change and before the bars are updated.
        Tree->HandleNeeded();
        Tree->Updated.clear();
        Tree->UpdateScrollBars(true);
        EXPECT_EQ(Tree->Updated, (std::vector<std::string>{"vertical", "horizontal"}));
    }
}

TEST_F(ScrollTest, ResizingKeepsTheHeaderAsWideAsTheTree)
{
    TDTHeader* Header = Tree->Header();
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible});
    Tree->SetBounds(0, 0, 250, 150);
    EXPECT_EQ(Tree->HeaderRect().Right, 250);
    // The visible header is taken off the client height.
    EXPECT_EQ(Tree->ClientHeight(), 150 - Header->Height());
    // The tsSizing state is cleared once the resize is done.
    EXPECT_FALSE(Tree->HasState(tsSizing));
}

}
