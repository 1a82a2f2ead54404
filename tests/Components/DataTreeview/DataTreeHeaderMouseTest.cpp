// The header's mouse handling: resizing by the right edge, pressing and clicking buttons,
// dragging columns to another position, the header cursor, hot tracking and double clicks.
// Messages go to the header as the tree hands them on.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/DataTreeDragManager.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "platform/stdctrls/Menus.h"
#include "tests/Components/DataTreeview/DataTreeFixture.h"
#include "tests/Components/DataTreeview/HeaderFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"

namespace {

class HeaderMouseTest : public HeaderTest {
protected:
    // The header is shown with columns 40, 60 and 80 wide, which span 0–40, 40–100 and 100–180.
    // Every test below depends on these bounds. Each handler appends what it is told to one of the
    // vectors below. Resized is cleared after the columns are added, so it holds only what the
    // test itself does.
    void SetUp() override
    {
        HeaderTest::SetUp();
        Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible});
        AddColumns({40, 60, 80});
        Tree->OnHeaderClick = [this](TDTHeader*, TColumnIndex Column, TMouseButton Button, TShiftState Shift, int,
                                     int) { Clicks.push_back({Column, Button, Shift}); };
        Tree->OnHeaderDragged = [this](TDTHeader*, TColumnIndex Column, int OldPosition) {
            Dragged.push_back({Column, OldPosition});
        };
        Tree->OnHeaderDraggedOut = [this](TDTHeader*, TColumnIndex Column, TPoint) { DraggedOut.push_back(Column); };
        Tree->OnHeaderMouseUp = [this](TDTHeader*, TMouseButton, TShiftState, int X, int Y) {
            MouseUps.push_back({X, Y});
        };
        Resized.clear();
    }

    // A test that ends with a press still held would otherwise leave the mouse captured for the
    // next test.
    void TearDown() override { ReleaseCapture(); }

    // Presses the left button on the header at X and moves the pointer to ToX (each
    // move a message), as a user starting a drag does.
    void PressAndMove(int X, std::initializer_list<int> ToX)
    {
        // ASSERT_TRUE in a helper returns only from the helper, so the calling test still runs on
        // after a failed press.
        ASSERT_TRUE(Send(MouseMessage(WM_NCLBUTTONDOWN, HeaderPoint(X))));
        for (int To : ToX)
            Send(MouseMessage(WM_MOUSEMOVE, HeaderPoint(To), MK_LBUTTON));
    }

    struct TClick {
        TColumnIndex Column;
        TMouseButton Button;
        TShiftState Shift;
    };
    std::vector<TClick> Clicks;
    std::vector<std::pair<TColumnIndex, int>> Dragged;
    std::vector<TColumnIndex> DraggedOut;
    std::vector<TPoint> MouseUps;
};

TEST_F(HeaderMouseTest, DraggingTheRightEdgeResizesTheColumn)
{
    // x 41 lies just past column 0's right edge at 40 and inside its grip. The press therefore
    // waits to resize column 0 and captures the mouse to the tree.
    ASSERT_TRUE(Send(MouseMessage(WM_NCLBUTTONDOWN, HeaderPoint(41))));
    EXPECT_TRUE(Header->States().Contains(hsTrackPending));
    EXPECT_EQ(Columns->TrackIndex(), 0);
    EXPECT_EQ(GetCapture(), Tree->Handle());

    EXPECT_TRUE(Send(MouseMessage(WM_MOUSEMOVE, HeaderPoint(60), MK_LBUTTON)));
    EXPECT_TRUE(Header->States().Contains(hsTracking));
    EXPECT_EQ(Columns->Items(0)->Width(), 40) << "the first move only starts the resize";
    EXPECT_TRUE(Send(MouseMessage(WM_MOUSEMOVE, HeaderPoint(70), MK_LBUTTON)));
    // Column 0 starts at 0, so the pointer at 70 makes it 70 wide. The next columns then start at
    // 70 and 70 + 60 = 130.
    EXPECT_EQ(Columns->Items(0)->Width(), 70);
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 70, 130}));
    EXPECT_EQ(Resized, (std::vector<TColumnIndex>{0}));
    EXPECT_TRUE(Send(MouseMessage(WM_MOUSEMOVE, HeaderPoint(2), MK_LBUTTON)));
    // The pointer at 2 would give a width of 2, but the column stops at its minimum of 10.
    EXPECT_EQ(Columns->Items(0)->Width(), 10) << "limited by the minimum width";

    const TPoint Release = HeaderPoint(2);
    EXPECT_TRUE(Send(MouseMessage(WM_LBUTTONUP, Release)));
    EXPECT_TRUE(Header->States().Empty());
    EXPECT_NE(GetCapture(), Tree->Handle());
    EXPECT_EQ(Columns->TrackIndex(), NoColumn);
    ASSERT_EQ(MouseUps.size(), 1u);
    EXPECT_EQ(MouseUps[0], Release) << "after a resize the release reports client coordinates";
    EXPECT_TRUE(Clicks.empty());
}

TEST_F(HeaderMouseTest, EscapeEndsAResize)
{
    PressAndMove(41, {60});
    // The single move to 60 only started the resize, so after Escape the width is still 40. A
    // later move is not consumed.
    TMessage Escape{WM_KEYDOWN, VK_ESCAPE, 0, 0};
    EXPECT_TRUE(Send(Escape));
    EXPECT_TRUE(Header->States().Empty());
    EXPECT_FALSE(Send(MouseMessage(WM_MOUSEMOVE, HeaderPoint(90))));
    EXPECT_EQ(Columns->Items(0)->Width(), 40);
}

TEST_F(HeaderMouseTest, LosingTheFocusEndsAPendingDrag)
{
    // x 20 is on column 0's button. With no moves the press stays a pending drag.
    PressAndMove(20, {});
    ASSERT_TRUE(Header->States().Contains(hsDragPending));
    TMessage KillFocus{WM_KILLFOCUS, 0, 0, 0};
    EXPECT_TRUE(Send(KillFocus));
    EXPECT_TRUE(Header->States().Empty());
    EXPECT_FALSE(Send(MouseMessage(WM_MOUSEMOVE, HeaderPoint(150))));
    EXPECT_TRUE(Header->States().Empty()) << "a plain move starts no column drag";
}

// With the real pointer: a press on a draggable button or an edge that another window's
// capture, a slide off the tree or a focus change ended clicks no column, leaves no button
// pressed and no resize or drag under way; the next click clicks at once.
TEST_F(HeaderMouseTest, APressEndedWithoutItsReleaseByTheRealPointerClicksAndMovesNothing)
{
    struct TCase {
        const char* Name;
        int X;
    };
    // x 20 falls on column 0's button, which can be dragged, and x 41 on column 0's right edge.
    const TCase Cases[] = {{"a draggable button", 20}, {"an edge", 41}};
    Form->Show();
    TSecondWindow Second;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TPoint P = HeaderPoint(C.X);
        // Each way in AllPressEnds that a press can end without its release is tried for both
        // places.
        for (const TPressEnd How : AllPressEnds) {
            SCOPED_TRACE(PressEndName(How));
            ASSERT_TRUE(BringToFront(Form->Handle()));
            // Width 40 is restored each round so the edge stays at x 40, where the case's press
            // expects it.
            Columns->Items(0)->SetWidth(40);
            Clicks.clear();
            // The press is made at P and then ended in the way How names. The second point lies
            // 330 pixels to its right.
            Second.PressAndEnd(How, Tree->Handle(), {P.X, P.Y}, {P.X + 330, P.Y});
            EXPECT_TRUE(Clicks.empty());
            EXPECT_EQ(Columns->DownIndex(), NoColumn);
            EXPECT_TRUE(Header->States().Empty());
            EXPECT_EQ(Order(), (std::vector<TColumnIndex>{0, 1, 2}));
            const int Width = Columns->Items(0)->Width();
            // Moving over the header after the press has ended must resize nothing.
            MoveTo(Tree->Handle(), {P.X + 30, P.Y});
            EXPECT_EQ(Columns->Items(0)->Width(), Width);
            // On another button: a click on the one pressed would make the next press a double click.
            const TPoint OnButton = HeaderPoint(70);
            ClickAt(Tree->Handle(), {OnButton.X, OnButton.Y});
            ASSERT_EQ(Clicks.size(), 1u);
            EXPECT_EQ(Clicks[0].Column, 1);
        }
    }
}

TEST_F(HeaderMouseTest, ReleaseBeforeTheThresholdIsAClick)
{
    // A move of 2 pixels stays under the drag threshold, so the press on column 1 is still
    // pending. The release that follows is then a plain click.
    PressAndMove(70, {72});
    EXPECT_TRUE(Header->States().Contains(hsDragPending));
    EXPECT_EQ(Columns->DownIndex(), 1);
    EXPECT_TRUE(Send(MouseMessage(WM_LBUTTONUP, HeaderPoint(72))));
    ASSERT_EQ(Clicks.size(), 1u);
    EXPECT_EQ(Clicks[0].Column, 1);
    EXPECT_EQ(Clicks[0].Button, mbLeft);
    EXPECT_TRUE(Dragged.empty());
    EXPECT_EQ(Order(), (std::vector<TColumnIndex>{0, 1, 2}));
}

TEST_F(HeaderMouseTest, ClickWithoutDraggingInTheNonClientArea)
{
    // Without hoDrag the non-client press is not consumed, yet x 150 still marks column 2 as
    // pressed. The release then clicks that column.
    Header->SetOptions(Header->Options() - TDTHeaderOptions{hoDrag});
    EXPECT_FALSE(Send(MouseMessage(WM_NCLBUTTONDOWN, HeaderPoint(150))));
    EXPECT_EQ(Columns->DownIndex(), 2);
    EXPECT_FALSE(Send(MouseMessage(WM_NCLBUTTONUP, HeaderPoint(150))));
    ASSERT_EQ(Clicks.size(), 1u);
    EXPECT_EQ(Clicks[0].Column, 2);
    EXPECT_EQ(Columns->ClickIndex(), 2);
    EXPECT_EQ(Columns->DownIndex(), NoColumn);
    ASSERT_EQ(MouseUps.size(), 1u);
    // For this non-client release, the mouse-up handler gets the message's y plus the header's
    // height.
    EXPECT_EQ(MouseUps[0], (TPoint{HeaderPoint(150).X, HeaderPoint(150).Y + Header->Height()}));
}

TEST_F(HeaderMouseTest, PressOnAFixedEdgeBecomesAButtonPress)
{
    // When column 0 cannot be resized, x 41 counts as a press on column 1's button rather than on
    // an edge.
    Columns->Items(0)->SetOptions(Columns->Items(0)->Options() - TDTColumnOptions{coResizable});
    ASSERT_TRUE(Send(MouseMessage(WM_NCLBUTTONDOWN, HeaderPoint(41))));
    EXPECT_TRUE(Header->States().Contains(hsDragPending));
    EXPECT_EQ(Columns->DownIndex(), 1);
}

TEST_F(HeaderMouseTest, PressOutsideTheStripIsLeftToTheTree)
{
    // 20 pixels below the header's bottom, outside the strip.
    const TPoint Below{20, HeaderPoint(20).Y + Header->Height() + 20};
    EXPECT_FALSE(Send(MouseMessage(WM_NCLBUTTONDOWN, Below)));
    EXPECT_TRUE(Header->States().Empty());
    EXPECT_FALSE(Send(MouseMessage(WM_MOUSEMOVE, Below)));
}

struct TDropCase {
    const char* Name;
    // Column is the column expected to be reported as dragged, and OldPosition is the position
    // reported for it. Order is the column order expected after the drop.
    int From;   // x of the press
    int To;     // x of the release
    TColumnIndex Column;
    int OldPosition;
    std::vector<TColumnIndex> Order;
};

class HeaderDropTest : public HeaderMouseTest, public testing::WithParamInterface<TDropCase> {};

TEST_P(HeaderDropTest, DropPlacesTheColumnBesideTheTarget)
{
    const TDropCase& C = GetParam();
    // The first move goes 20 pixels past the press, enough to pass the threshold. The second move
    // goes to the drop point.
    PressAndMove(C.From, {C.From + 20, C.To});
    EXPECT_TRUE(Header->States().Contains(hsDragging));
    EXPECT_TRUE(Send(MouseMessage(WM_LBUTTONUP, HeaderPoint(C.To))));
    EXPECT_TRUE(Header->States().Empty());
    // Example: column 0 pressed at 20 and dropped at 150, right of column 2's middle at 140, goes
    // after column 2, giving 1, 2, 0. Dropped at 110 it goes before column 2, giving 1, 0, 2.
    EXPECT_EQ(Order(), C.Order);
    EXPECT_EQ(Dragged, (std::vector<std::pair<TColumnIndex, int>>{{C.Column, C.OldPosition}}));
    EXPECT_TRUE(Clicks.empty());
    EXPECT_EQ(Columns->DropTarget(), NoColumn);
}

// Columns 0..2 span 0-40, 40-100 and 100-180.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderDropTest,
                         testing::Values(TDropCase{"RightHalfOfAColumnToTheRight", 20, 150, 0, 0, {1, 2, 0}},
                                         TDropCase{"LeftHalfOfAColumnToTheRight", 20, 110, 0, 0, {1, 0, 2}},
                                         TDropCase{"RightHalfOfAColumnToTheLeft", 150, 30, 2, 2, {0, 2, 1}},
                                         TDropCase{"LeftHalfOfAColumnToTheLeft", 150, 5, 2, 2, {2, 0, 1}}),
                         [](const testing::TestParamInfo<TDropCase>& Info) { return Info.param.Name; });

TEST_F(HeaderMouseTest, DropOnItselfChangesNothing)
{
    // Press, moves and release all stay inside column 1 (40–100), so the drop lands on the dragged
    // column itself and no drag is reported.
    PressAndMove(60, {80, 90});
    EXPECT_TRUE(Send(MouseMessage(WM_LBUTTONUP, HeaderPoint(90))));
    EXPECT_EQ(Order(), (std::vector<TColumnIndex>{0, 1, 2}));
    EXPECT_TRUE(Dragged.empty());
    EXPECT_TRUE(DraggedOut.empty());
}

TEST_F(HeaderMouseTest, DropOutsideTheTreeChangesNoPosition)
{
    PressAndMove(20, {40, 150});
    // A release well outside the tree reports column 0 as dragged out and leaves the order
    // unchanged.
    const TPoint Outside{Tree->Width() + 200, Tree->Height() + 200};
    EXPECT_TRUE(Send(MouseMessage(WM_LBUTTONUP, Outside)));
    EXPECT_EQ(DraggedOut, (std::vector<TColumnIndex>{0}));
    EXPECT_TRUE(Dragged.empty());
    EXPECT_EQ(Order(), (std::vector<TColumnIndex>{0, 1, 2}));
}

TEST_F(HeaderMouseTest, SmallMovesOrARefusalStartNoDrag)
{
    std::vector<TColumnIndex> Asked;
    bool Allow = false;
    // The handler is asked only once a move passes the threshold. A refusal leaves the drag
    // pending, and the next move asks again.
    Tree->OnHeaderDragging = [&](TDTHeader*, TColumnIndex Column, bool& Allowed) {
        Asked.push_back(Column);
        Allowed = Allow;
    };
    ASSERT_TRUE(Send(MouseMessage(WM_NCLBUTTONDOWN, HeaderPoint(20))));
    // A 5-pixel move is within the threshold, so the move is not consumed.
    EXPECT_FALSE(Send(MouseMessage(WM_MOUSEMOVE, HeaderPoint(25), MK_LBUTTON)));
    EXPECT_TRUE(Asked.empty()) << "within the threshold nobody is asked";
    EXPECT_FALSE(Send(MouseMessage(WM_MOUSEMOVE, HeaderPoint(60), MK_LBUTTON)));
    EXPECT_EQ(Asked, (std::vector<TColumnIndex>{0}));
    EXPECT_TRUE(Header->States().Contains(hsDragPending));
    Allow = true;
    // With Allow now true, this move starts the drag and is consumed.
    EXPECT_TRUE(Send(MouseMessage(WM_MOUSEMOVE, HeaderPoint(61), MK_LBUTTON)));
    EXPECT_TRUE(Header->States().Contains(hsDragging));
    EXPECT_EQ(Columns->DragIndex(), 0);
}

TEST_F(HeaderMouseTest, CursorOverAnEdgeIsTheSplitCursor)
{
    std::vector<HCURSOR> Offered;
    Tree->OnGetHeaderCursor = [&](TDTHeader*, HCURSOR& Cursor) { Offered.push_back(Cursor); };
    // The cursor message reads where the real pointer is, hence SetCursorPos. x 99 is just inside
    // column 1's right edge at 100. A Result of 1 means the header set the cursor, and column 1 is
    // marked for resizing.
    const TPoint Edge = Tree->ClientToScreen(HeaderPoint(99));
    SetCursorPos(Edge.X, Edge.Y);
    TMessage SetCursorMessage{WM_SETCURSOR, 0, 0, 0};
    EXPECT_TRUE(Send(SetCursorMessage));
    EXPECT_EQ(SetCursorMessage.Result, 1);
    EXPECT_EQ(Columns->TrackIndex(), 1);

    const TPoint Button = Tree->ClientToScreen(HeaderPoint(70));
    SetCursorPos(Button.X, Button.Y);
    TMessage Plain{WM_SETCURSOR, 0, 0, 0};
    EXPECT_FALSE(Send(Plain)) << "the default cursor is left to the tree";
    // The handler was offered the split cursor over the edge and the default cursor over the
    // button.
    ASSERT_EQ(Offered.size(), 2u);
    EXPECT_EQ(Offered[0], CursorHandle(dtv::crHeaderSplit));
    EXPECT_EQ(Offered[1], CursorHandle(crDefault));
}

TEST_F(HeaderMouseTest, HotColumnFollowsThePointerAndEndsWhenItLeaves)
{
    const TPoint Inside = Tree->ClientToScreen(HeaderPoint(70));
    SetCursorPos(Inside.X, Inside.Y);
    // A non-client move over column 1 makes it the hover column. The header timer keeps it while
    // the real pointer is still over the header, and clears it once the pointer is away.
    Send(MouseMessage(WM_NCMOUSEMOVE, HeaderPoint(70)));
    EXPECT_EQ(Columns->HoverIndex(), 1);
    TMessage Timer{WM_TIMER, dtv::HeaderTimer, 0, 0};
    EXPECT_FALSE(Send(Timer)) << "still over the header";
    EXPECT_EQ(Columns->HoverIndex(), 1);

    const TPoint Away = Tree->ClientToScreen(TPoint{Tree->Width() + 100, Tree->Height() + 100});
    SetCursorPos(Away.X, Away.Y);
    EXPECT_TRUE(Send(Timer));
    EXPECT_EQ(Columns->HoverIndex(), NoColumn);
}

TEST_F(HeaderMouseTest, ARealPointerMakesAColumnHotUntilItLeavesTheHeader)
{
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoHotTrack});
    // RestAway puts the real pointer off the tree first, so the test starts with no hover column.
    RestAway();
    Form->SetBounds(40, 40, 400, 300);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    const TPoint On = HeaderPoint(70);
    RestAt(Tree->Handle(), {On.X, On.Y});
    EXPECT_EQ(Columns->HoverIndex(), 1);
    // 60 pixels below the point used on the button is off the strip. The hover column is then
    // expected to clear within the wait IdleUntil is given.
    RestAt(Tree->Handle(), {On.X, On.Y + 60});
    EXPECT_TRUE(IdleUntil([this] { return Columns->HoverIndex() == NoColumn; }, 3000));
    RestAt(Tree->Handle(), {On.X, On.Y});
    EXPECT_EQ(Columns->HoverIndex(), 1);
    RestAway();
    EXPECT_TRUE(IdleUntil([this] { return Columns->HoverIndex() == NoColumn; }, 3000));
}

TEST_F(HeaderMouseTest, DoubleClickOnAnEdgeFitsTheColumn)
{
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoDblClickResize});
    // The fitted width is the larger of this minimum and the measured width, as the expectation
    // computes it.
    Columns->Items(1)->SetMinWidth(25);
    // The cursor message before every button message finds the edge under the pointer.
    const TPoint Edge = Tree->ClientToScreen(HeaderPoint(99));
    SetCursorPos(Edge.X, Edge.Y);
    TMessage SetCursorMessage{WM_SETCURSOR, 0, 0, 0};
    // The double-click message finds the edge only through this cursor message, which reads the
    // real pointer at x 99.
    Send(SetCursorMessage);
    EXPECT_FALSE(Send(MouseMessage(WM_NCLBUTTONDBLCLK, HeaderPoint(99))));
    EXPECT_EQ(Columns->Items(1)->Width(), std::max(25, Tree->MeasureColumnWidth(1)));
    EXPECT_TRUE(Clicks.empty());
}

TEST_F(HeaderMouseTest, DoubleClickOnAnEdgeIsNoDoubleClickOfTheButtonClickedBefore)
{
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoDblClickResize});
    std::vector<TColumnIndex> Doubles;
    Tree->OnHeaderDblClick = [&](TDTHeader*, TColumnIndex Column, TMouseButton, TShiftState, int, int) {
        Doubles.push_back(Column);
    };
    // A click on column 2 first. The double click that follows on the edge must not be taken as a
    // double click of column 2, and must add no click of its own.
    PressAndMove(150, {151});
    EXPECT_TRUE(Send(MouseMessage(WM_LBUTTONUP, HeaderPoint(151))));
    ASSERT_EQ(Clicks.size(), 1u);
    const TPoint Edge = Tree->ClientToScreen(HeaderPoint(99));
    SetCursorPos(Edge.X, Edge.Y);
    TMessage SetCursorMessage{WM_SETCURSOR, 0, 0, 0};
    Send(SetCursorMessage);
    EXPECT_FALSE(Send(MouseMessage(WM_NCLBUTTONDBLCLK, HeaderPoint(99))));
    EXPECT_EQ(Columns->Items(1)->Width(), std::max(Columns->Items(1)->MinWidth(), Tree->MeasureColumnWidth(1)));
    EXPECT_TRUE(Doubles.empty());
    EXPECT_EQ(Clicks.size(), 1u);
}

TEST_F(HeaderMouseTest, DoubleClickOnAButtonIsADoubleClick)
{
    std::vector<std::pair<TColumnIndex, TShiftState>> Doubles;
    Tree->OnHeaderDblClick = [&](TDTHeader*, TColumnIndex Column, TMouseButton, TShiftState Shift, int, int) {
        Doubles.push_back({Column, Shift});
    };
    // A double click on column 2's button gives both a click with ssDouble and one
    // OnHeaderDblClick call.
    EXPECT_FALSE(Send(MouseMessage(WM_NCLBUTTONDBLCLK, HeaderPoint(150))));
    ASSERT_EQ(Clicks.size(), 1u);
    EXPECT_TRUE(Clicks[0].Shift.Contains(ssDouble));
    ASSERT_EQ(Doubles.size(), 1u);
    EXPECT_EQ(Doubles[0].first, 2);
    EXPECT_TRUE(Doubles[0].second.Contains(ssDouble));
}

TEST_F(HeaderMouseTest, RightAndMiddleReleasesClickTheButton)
{
    // Releases with no press before them still click. The right release clicks column 0, the
    // middle release clicks column 1, each reports a mouse up, and neither is consumed.
    EXPECT_FALSE(Send(MouseMessage(WM_NCRBUTTONUP, HeaderPoint(20))));
    EXPECT_FALSE(Send(MouseMessage(WM_NCMBUTTONUP, HeaderPoint(70))));
    ASSERT_EQ(Clicks.size(), 2u);
    EXPECT_EQ(Clicks[0].Column, 0);
    EXPECT_EQ(Clicks[0].Button, mbRight);
    EXPECT_EQ(Clicks[1].Column, 1);
    EXPECT_EQ(Clicks[1].Button, mbMiddle);
    EXPECT_EQ(MouseUps.size(), 2u);
}

// What the menu support was asked to show.
struct TShownMenu {
    TPopupMenu* Menu = nullptr;
    TControl* For = nullptr;
    TPoint At;
};
// A namespace variable, so the replacement that captures nothing can record what it was asked to
// show.
TShownMenu ShownMenu;

TEST_F(HeaderMouseTest, ARightReleaseOverTheStripShowsTheHeadersMenuForTheTree)
{
    std::unique_ptr<TPopupMenu, TObjectDeleter> Menu(New<TPopupMenu>(nullptr));
    Header->SetPopupMenu(Menu.get());
    TPopupMenuSupport& Support = PopupMenuSupport();
    // The original popup function is put back right after the release, before any ASSERT below
    // could end the test with the replacement still in place.
    const auto Popup = Support.Popup;
    ShownMenu = {};
    Support.Popup = [](TPopupMenu* Shown, TControl* For, TPoint At) { ShownMenu = {Shown, For, At}; };
    Send(MouseMessage(WM_NCMOUSEMOVE, HeaderPoint(20)));
    EXPECT_EQ(Columns->HoverIndex(), 0);
    const bool Consumed = Send(MouseMessage(WM_NCRBUTTONUP, HeaderPoint(20)));
    Support.Popup = Popup;
    EXPECT_TRUE(Consumed);
    EXPECT_EQ(ShownMenu.Menu, Menu.get());
    EXPECT_EQ(ShownMenu.For, Tree);
    EXPECT_EQ(ShownMenu.At, Tree->ClientToScreen(HeaderPoint(20)));
    // Showing the menu ends the hover on column 0.
    EXPECT_EQ(Columns->HoverIndex(), NoColumn);
    ASSERT_EQ(Clicks.size(), 1u);
    EXPECT_EQ(Clicks[0].Button, mbRight);
}

TEST_F(HeaderMouseTest, ADraggedButtonIsCarriedAsAnImageUntilTheDrop)
{
    const TDTDragImage* Image = Header->DragImage();
    // The drag image's default settings: transparency 140, pre-blend bias −50, post-blend bias 0,
    // no fade.
    EXPECT_EQ(Image->Transparency(), 140);
    EXPECT_EQ(Image->PreBlendBias(), -50);
    EXPECT_EQ(Image->PostBlendBias(), 0);
    EXPECT_FALSE(Image->Fade());
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoRestrictDrag});
    // hoRestrictDrag limits the image to sideways moves. The press is at 150 on column 2, which is
    // 80 wide, and the pointer goes to 170 and then back to 120.
    PressAndMove(150, {170, 120});
    ASSERT_TRUE(Header->States().Contains(hsDragging));
    ASSERT_TRUE(Image->Visible());
    EXPECT_EQ(Image->Restriction(), mlHorizontalOnly);
    EXPECT_EQ(Image->Image()->Width(), 80);
    EXPECT_EQ(Image->Image()->Height(), Header->Height());
    // It started on the button and followed the pointer from 170 to 120.
    const TPoint Button = Tree->ClientToScreen(TPoint{100 - 50, -Header->Height()});
    EXPECT_EQ(Image->ImagePosition(), Button);

    const TPoint Lower{HeaderPoint(90).X, HeaderPoint(90).Y + 30};
    Send(MouseMessage(WM_MOUSEMOVE, Lower, MK_LBUTTON));
    // The pointer goes from 120 to 90 and 30 pixels down. The image moves 30 pixels left and keeps
    // its height.
    EXPECT_EQ(Image->ImagePosition(), (TPoint{Button.X - 30, Button.Y})) << "it moves sideways only";

    EXPECT_TRUE(Send(MouseMessage(WM_LBUTTONUP, HeaderPoint(90))));
    // After the drop the image has no state left and no bitmap.
    EXPECT_TRUE(Image->States().Empty());
    EXPECT_EQ(Image->Image(), nullptr);
}

// In a tree laid out right to left the header counts from the screen's right: a real click
// on a button clicks its column there, and a real drag carries an image that starts over the
// dragged button, at the button's far end in the header's own coordinates.
TEST_F(HeaderMouseTest, ARealClickOrDragOnAButtonTakesItsColumnInEitherLayout)
{
    Form->Show();
    // The same clicks and drag run once in the normal layout and once after the form is laid out
    // right to left.
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        if (Mirrored)
            LayOutWindowRightToLeft(Form->Handle());
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Clicks.clear();
        const TPoint OnButton = HeaderPoint(70);
        ClickAt(Tree->Handle(), {OnButton.X, OnButton.Y});
        ASSERT_EQ(Clicks.size(), 1u);
        EXPECT_EQ(Clicks[0].Column, 1);

        const TPoint From = HeaderPoint(150);
        const TPoint To = HeaderPoint(170);
        PressAt(Tree->Handle(), {From.X, From.Y});
        MoveTo(Tree->Handle(), {To.X, To.Y});
        EXPECT_TRUE(Header->States().Contains(hsDragging));
        const TDTDragImage* Image = Header->DragImage();
        // The button stays held until the release below, whatever fails here.
        EXPECT_NE(Image->Image(), nullptr);
        if (Image->Image()) {
            EXPECT_EQ(Image->Image()->Width(), 80);
            // In the mirrored layout, the image starts at column 2's far end, 100 + 80 = 180, in
            // the header's coordinates.
            EXPECT_EQ(Image->ImagePosition(), Tree->ClientToScreen(TPoint{Mirrored ? 180 : 100, -Header->Height()}));
        }
        ReleaseButton();
        EXPECT_TRUE(Header->States().Empty());
        // A drag from 150 to 170 stays inside column 2 (100–180), so the order does not change.
        EXPECT_EQ(Order(), (std::vector<TColumnIndex>{0, 1, 2}));
    }
}

TEST_F(HeaderMouseTest, TheDragImageHoldsOnlyTheDraggedButton)
{
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoOwnerDraw});
    // Only column 2 is owner-drawn, and Painted keeps just its rectangles. The list is cleared
    // after the press so that only paints from the move remain.
    Columns->Items(2)->SetStyle(nsOwnerDraw);
    std::vector<TRect> Painted;
    Tree->OnHeaderDraw = [&](TDTHeader*, TCanvas*, TDataTreeColumn* Column, const TRect& R, bool, bool,
                             TDTDropMarkMode) {
        if (Column == Columns->Items(2))
            Painted.push_back(R);
    };
    ASSERT_TRUE(Send(MouseMessage(WM_NCLBUTTONDOWN, HeaderPoint(150))));
    Painted.clear();
    Send(MouseMessage(WM_MOUSEMOVE, HeaderPoint(170), MK_LBUTTON));
    ASSERT_FALSE(Painted.empty());
    // The first paint after the drag starts goes into the image, at its origin and with the
    // button's 80-pixel width.
    EXPECT_EQ(Painted[0], (TRect{0, 0, 80, Header->Height()}));
    TMessage Escape{WM_KEYDOWN, VK_ESCAPE, 0, 0};
    EXPECT_TRUE(Send(Escape));
    EXPECT_TRUE(Header->DragImage()->States().Empty()) << "a cancelled drag ends its image";
}
// A header paint handler is the caller's code, which may free the tree (its form, say) when
// it finds its data gone. A real drag paints the dragged button into the drag image through
// it: the drag ends there, and neither the tree nor its header is touched afterwards.
class HeaderFreeingDragTest : public HeaderMouseTest, public testing::WithParamInterface<bool> {};

TEST_P(HeaderFreeingDragTest, AHeaderPaintHandlerThatFreesTheTreeAsTheDragStartsEndsIt)
{
    const bool FreesTheForm = GetParam();
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoOwnerDraw});
    Columns->Items(2)->SetStyle(nsOwnerDraw);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    struct TFreeing {
        TBaseDataTree* Tree = nullptr;
        TForm* Form = nullptr;
        bool FreesTheForm = false;
        int Handled = 0;
    } Freeing{Tree, Form.release(), FreesTheForm};
    const TPoint From = HeaderPoint(150);
    const TPoint To = HeaderPoint(170);
    PressAt(Tree->Handle(), {From.X, From.Y});
    ASSERT_TRUE(Header->States().Contains(hsDragPending));
    {
        TFreedMemoryWatch Watch;
        // Only the image's paint: the button at its own place there.
        Tree->OnHeaderDraw = [State = &Freeing, Dragged = Columns->Items(2)](TDTHeader*, TCanvas*,
                                                                             TDataTreeColumn* Column, const TRect& R,
                                                                             bool, bool, TDTDropMarkMode) {
            // Only the paint into the image passes, where column 2 is drawn at left 0. Paints of
            // the button in the header itself are ignored.
            if (Column != Dragged || R.Left != 0)
                return;
            TFreeing* S = State;
            ++S->Handled;
            FreeTreeOrForm(S->Tree, S->Form, S->FreesTheForm);
        };
        // The handle is taken before the move. The move can free the tree, after which
        // Freeing.Tree is null.
        MoveTo(Freeing.Tree->Handle(), {To.X, To.Y});
    }
    ReleaseButton();
    // The handler ran once and cleared the tree pointer. The form is gone exactly when the
    // parameter says the form was freed.
    EXPECT_EQ(Freeing.Handled, 1);
    EXPECT_EQ(Freeing.Tree, nullptr);
    EXPECT_EQ(Freeing.Form == nullptr, FreesTheForm);
    // The fixture's tree pointer is cleared, and whatever form remains goes back to Form, so
    // teardown frees it only once.
    Tree = nullptr;
    Form.reset(Freeing.Form);
}

// The parameter says whether the handler frees the form, taking the tree with it, or only the
// tree.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderFreeingDragTest, testing::Bool(), [](const testing::TestParamInfo<bool>& Info) {
    return Info.param ? "FreesTheForm" : "FreesTheTree";
});
}

namespace {
// A double click on an edge fits the column, and the resize is reported to OnColumnResize,
// the caller's code, which may free the tree (its form, say): the double click ends there,
// and neither the tree nor its header is touched afterwards.
class HeaderFreeingFitTest : public HeaderMouseTest, public testing::WithParamInterface<bool> {};

TEST_P(HeaderFreeingFitTest, ATreeFreedAsADoubleClickFitsAColumnIsNotUsedAfterwards)
{
    const bool FreesTheForm = GetParam();
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoDblClickResize});
    // The cursor message reads the real pointer at x 99, just inside column 1's edge. That lets
    // the double click below find the edge and fit column 1.
    const TPoint Edge = Tree->ClientToScreen(HeaderPoint(99));
    SetCursorPos(Edge.X, Edge.Y);
    TMessage SetCursorMessage{WM_SETCURSOR, 0, 0, 0};
    Send(SetCursorMessage);
    // The message is built while Form still owns the form and the tree is whole.
    TMessage DoubleClick = MouseMessage(WM_NCLBUTTONDBLCLK, HeaderPoint(99));
    TForm* Host = Form.release();
    // Freeing refers to the fixture's Tree and to Host, so its Run clears the very pointers that
    // the checks below read.
    TTreeFreeing<TBaseDataTree> Freeing{Tree, Host, FreesTheForm};
    {
        TFreedMemoryWatch Watch;
        // The fit reports its resize here, and Run frees the tree or the form on the first report
        // only.
        Tree->OnColumnResize = [&Freeing](TDTHeader*, TColumnIndex) { Freeing.Run(); };
        Send(DoubleClick);
    }
    EXPECT_EQ(Freeing.Handled, 1);
    EXPECT_EQ(Tree, nullptr);
    EXPECT_EQ(Host == nullptr, FreesTheForm);
    // Form takes back the form if it survived. If the handler freed it, Host is null and nothing
    // is taken back.
    Form.reset(Host);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderFreeingFitTest, testing::Bool(), [](const testing::TestParamInfo<bool>& Info) {
    return Info.param ? "FreesTheForm" : "FreesTheTree";
});
}
