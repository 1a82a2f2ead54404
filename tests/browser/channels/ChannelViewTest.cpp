/*
 * Tests the channel view: how cells fill rows and take their size, how mouse, wheel and keys
 * select channels, fade levels, zoom and scroll, how activation draws the border, and how cells
 * and frames are placed and edited in a user layout. Make builds a form with two scroll bars, a
 * collection that logs commands, a level buffer and a fake cursor, then sizes every cell to 40 by
 * 50. Table-driven cases call Make once per row and free the form and collection themselves before
 * the next row. TearDown frees whatever the last case left.
 */
#include "browser/channels/ChannelView.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Components/raster32/Rast32.h"
#include "Components/raster32/Rast32Units.h"
#include "browser/InputBox.h"
#include "browser/channels/ChanColl.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/RealInput.h"

namespace {

// Owning pointer that releases its object through TObjectDeleter; used below for a collection the
// fixture does not own.
template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

// A cursor that only moves when told.
class TFakeCursor : public TCursorSource {
public:
    // The view reads and moves the pointer only through these two calls, so a test can place it
    // and then check where the view pinned it.
    TPoint Pos() override { return At; }
    void SetPos(TPoint P) override { At = P; }
    TPoint At{};
};

// A collection that notes every command it is sent.
class TCommandLog : public TActiveColl {
public:
    using TActiveColl::TActiveColl;
    // Only OM_Command messages are logged, as code and argument pairs. Every message still reaches
    // the base collection, so selection keeps working normally.
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == OM_Command) {
            const auto& Cmd = static_cast<TCmdMessage&>(Message);
            Commands.push_back({Cmd.Code, Cmd.Arg});
        }
        TActiveColl::Dispatch(Message);
    }
    // Compared whole against each case's expected list, so a test clears it before the step it
    // checks.
    std::vector<std::pair<uint16_t, int32_t>> Commands;
};

// The cases' set-up functions reach into the fixture, so all of it is public.
class ChannelViewTest : public ::testing::Test {
public:
    // Runs once for the whole suite, before any view is built.
    static void SetUpTestSuite()
    {
        InitializeRast32Units();
        InitViewSubscriptions();
    }

    // Cell size is set last, after the form is shown and the bitmap resized. Every expected
    // position below assumes 40 by 50 cells, so a 200-wide view holds five cells per row.
    void Make(uint16_t Channels, int Width, int Height)
    {
        Form = New<TForm>(Application);
        Form->SetClientSize(Width, Height);
        HBar = New<TScrollBar>(Form);
        VBar = New<TScrollBar>(Form);
        VBar->SetKind(sbVertical);
        Coll = New<TCommandLog>(Channels);
        // One level per channel, all starting at 0; index 0 is channel 1.
        Levels.assign(Channels, 0);
        View = new TChannelview(nullptr, Channels, HBar, VBar, Coll, TRect{0, 0, Width, Height}, Form);
        View->SetCursorSource(&Cursor);
        View->SetParent(Form);
        View->SetLevelData(Levels);
        Form->Show();
        View->ResizeBitmap();
        View->SetCellSize(TPoint{40, 50});
    }

    // Form is null after a table-driven case has already freed it.
    void TearDown() override
    {
        if (Form)
            Form->Free();
        FreeObject(Coll);
    }

    // Counts cells from the start of the list until one is not at Top 0. This gives the row width
    // only if cells are stored row by row.
    int CellsInFirstRow()
    {
        TVChannelcoll* Cells = View->CurrentCells();
        int N = 0;
        while (N < Cells->Count() && Cells->ObjectAt(N)->Top == 0)
            ++N;
        return N;
    }

    // Handed to the view by SetLevelData; the fade test reads channel 1's level back from index 0.
    std::vector<uint8_t> Levels;
    TFakeCursor Cursor;
    TForm* Form = nullptr;
    TScrollBar* HBar = nullptr;
    TScrollBar* VBar = nullptr;
    TCommandLog* Coll = nullptr;
    TChannelview* View = nullptr;
};

// 200 / 40 gives 5 cells per row, so the sixth cell (index 5) starts row two at (0, 50). Point
// (45, 55) is in column 45 / 40 = 1 and row 55 / 50 = 1, so index 1 * 5 + 1 = 6, which is channel
// 7.
TEST_F(ChannelViewTest, CellsFillRowsByWidth)
{
    Make(512, 200, 300);
    EXPECT_EQ(View->CurrentCells()->Count(), 512);
    EXPECT_EQ(CellsInFirstRow(), 5);
    const TVXyObject* Sixth = View->CurrentCells()->ObjectAt(5);
    EXPECT_EQ(Sixth->Left, 0);
    EXPECT_EQ(Sixth->Top, 50);
    EXPECT_EQ(View->ChannelAtPoint(45, 55, false), 7);
}

TEST_F(ChannelViewTest, LayoutTable)
{
    // Each row starts from a fresh 64-channel view. Width widens to fit the widest channel number
    // plus 4, and is 888 for 999 channels but 88888 for 1000. Showing bars adds two text lines to
    // the base height, and hiding them again restores it. In the filtered packed case, channel 9
    // passes the filter, channel 20 is lit (Levels[19] is 5) and channel 30 is selected, giving 3
    // cells. Selected-only layout shows exactly the selected channels, none when nothing is
    // selected.
    const struct {
        const char* Name;
        std::function<void(ChannelViewTest&)> Setup;
        int Cells;
        std::function<int(ChannelViewTest&)> ExpectedWidth;
        std::function<int(ChannelViewTest&)> ExpectedHeight;
    } Cases[] = {
        {"ThreeDigitNumbers", [](ChannelViewTest& T) { T.View->SetChannelCount(999); }, 999,
         [](ChannelViewTest& T) { return T.View->Bitmap()->TextWidth("888") + 4; },
         [](ChannelViewTest&) { return 50; }},
        {"FiveDigitNumbers", [](ChannelViewTest& T) { T.View->SetChannelCount(1000); }, 1000,
         [](ChannelViewTest& T) { return T.View->Bitmap()->TextWidth("88888") + 4; },
         [](ChannelViewTest&) { return 50; }},
        {"BarsOn", [](ChannelViewTest& T) { T.View->SetShowBars(true); }, 64, [](ChannelViewTest&) { return 40; },
         [](ChannelViewTest& T) { return T.View->CellHeightBase() + 2 * T.View->Bitmap()->TextHeight("100"); }},
        {"BarsOnAndOff",
         [](ChannelViewTest& T) {
             T.View->SetShowBars(true);
             T.View->SetShowBars(false);
         },
         64, [](ChannelViewTest&) { return 40; }, [](ChannelViewTest& T) { return T.View->CellHeightBase(); }},
        {"PackedWithoutFilterShowsAll", [](ChannelViewTest& T) { T.View->SetPacked(); }, 64,
         [](ChannelViewTest&) { return 40; }, [](ChannelViewTest&) { return 50; }},
        {"PackedWithFilterShowsSelectedAndLit",
         [](ChannelViewTest& T) {
             T.View->SetChannelFilter([](uint16_t C) { return C == 9; });
             T.Levels[19] = 5;
             T.Coll->AddChannel(30, false);
             T.View->SetPacked();
         },
         3, [](ChannelViewTest&) { return 40; }, [](ChannelViewTest&) { return 50; }},
        {"SelectedOnlyWithoutSelection", [](ChannelViewTest& T) { T.View->SetLayout(LayoutSelectedOnly); }, 0,
         [](ChannelViewTest&) { return 40; }, [](ChannelViewTest&) { return 50; }},
        {"SelectedOnly",
         [](ChannelViewTest& T) {
             T.Coll->AddChannel(3, false);
             T.Coll->AddChannel(60, false);
             T.View->SetLayout(LayoutSelectedOnly);
         },
         2, [](ChannelViewTest&) { return 40; }, [](ChannelViewTest&) { return 50; }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Make(64, 200, 300);
        C.Setup(*this);
        EXPECT_EQ(View->CurrentCells()->Count(), C.Cells);
        EXPECT_EQ(View->CellW(), C.ExpectedWidth(*this));
        EXPECT_EQ(View->CellH(), C.ExpectedHeight(*this));
        // Cleared so the next Make starts fresh and TearDown finds nothing left from this row.
        Form->Free();
        Form = nullptr;
        FreeObject(Coll);
        Coll = nullptr;
    }
}

TEST_F(ChannelViewTest, ClickTogglesAndSixPixelsStartADrag)
{
    // Each 5-pixel move stays below the drag threshold, so every press is treated as a click.
    // Plain clicks toggle a channel. Clicking (10,10) adds 1, (50,10) adds 2, and Shift at
    // (130,10) extends to channel 4 through 3. Clicking 1 again removes it, leaving 2, 3 and 4,
    // with current staying at 4.
    Make(64, 200, 300);
    auto ClickAt = [this](TShiftState Shift, int X, int Y) {
        View->MouseDownAt(mbLeft, TShiftState{}, X, Y);
        EXPECT_FALSE(View->MouseMoveAt(TShiftState{ssLeft}, X + 5, Y + 5));
        View->MouseUpAt(mbLeft, Shift, X + 5, Y + 5);
    };
    ClickAt(TShiftState{}, 10, 10);
    EXPECT_TRUE(Coll->Contains(1));
    EXPECT_EQ(Coll->Current(), 1);
    ClickAt(TShiftState{}, 50, 10);
    ClickAt(TShiftState{ssShift}, 130, 10);
    ClickAt(TShiftState{}, 10, 10);
    EXPECT_EQ(Coll->Count(), 3);
    EXPECT_FALSE(Coll->Contains(1));
    EXPECT_TRUE(Coll->Contains(3));
    EXPECT_EQ(Coll->Current(), 4);

    // (90, 60) is column 2, row 1, so index 7, channel 8. A double click replaces the whole
    // selection with that channel.
    View->MouseDownAt(mbLeft, TShiftState{ssDouble}, 90, 60);
    EXPECT_EQ(Coll->Count(), 1);
    EXPECT_TRUE(Coll->Contains(8));

    // A 6-pixel move starts a drag. Cancelling it with EndDrag(false) before the release leaves
    // the selection as it was: the press on channel 1 did not toggle it.
    View->MouseDownAt(mbLeft, TShiftState{}, 10, 10);
    EXPECT_TRUE(View->MouseMoveAt(TShiftState{ssLeft}, 16, 10));
    EXPECT_TRUE(View->DragStarted());
    EXPECT_TRUE(View->Dragging());
    View->EndDrag(false);
    View->MouseUpAt(mbLeft, TShiftState{}, 16, 10);
    EXPECT_FALSE(Coll->Contains(1));
    EXPECT_TRUE(Coll->Contains(8));
}

TEST_F(ChannelViewTest, RightDragFadesByVerticalSteps)
{
    // Channel 1 is selected, and a right press followed by a 6-pixel upward move captures the
    // mouse. A 3-pixel move is not enough. After that, every move puts the cursor back where
    // capture pinned it. The vertical offset becomes a CMD_WheelLevel command: up is positive,
    // down is negative, and the value is clamped at 127. A purely sideways move sends nothing. The
    // level stays within 0..127, so 4 down from 0 stays 0.
    const struct {
        const char* Name;
        TPoint Step;
        std::vector<std::pair<uint16_t, int32_t>> Commands;
        uint8_t Level;
    } Cases[] = {
        {"TenUp", {0, -10}, {{CMD_WheelLevel, 10}}, 10},
        {"FourDown", {0, 4}, {{CMD_WheelLevel, -4}}, 0},
        {"SidewaysOnly", {10, 0}, {}, 0},
        {"FarUpIsClamped", {0, -300}, {{CMD_WheelLevel, 127}}, 127},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Make(64, 200, 300);
        Coll->SelectChannel(1, false);
        // The cursor is in screen coordinates while the mouse calls take client ones, so the fake
        // cursor is placed over client point (50, 50).
        const TPoint Origin = View->ClientToScreen(TPoint{0, 0});
        Cursor.At = TPoint{Origin.X + 50, Origin.Y + 50};
        View->MouseDownAt(mbRight, TShiftState{}, 50, 50);
        EXPECT_FALSE(View->MouseMoveAt(TShiftState{ssRight}, 50, 47));
        Cursor.At.Y -= 6;
        ASSERT_TRUE(View->MouseMoveAt(TShiftState{ssRight}, 50, 44));
        ASSERT_TRUE(View->Captured());
        const TPoint Pinned = Cursor.At;
        // Commands from the capture step are dropped, so only the measured step is compared.
        Coll->Commands.clear();

        Cursor.At = TPoint{Pinned.X + C.Step.X, Pinned.Y + C.Step.Y};
        EXPECT_TRUE(View->MouseMoveAt(TShiftState{ssRight}, 50, 44));
        EXPECT_EQ(Cursor.At.X, Pinned.X);
        EXPECT_EQ(Cursor.At.Y, Pinned.Y);
        View->MouseUpAt(mbRight, TShiftState{}, 50, 44);

        EXPECT_FALSE(View->Captured());
        EXPECT_EQ(Cursor.At.Y, Pinned.Y);
        EXPECT_EQ(Coll->Commands, C.Commands);
        EXPECT_EQ(Levels[0], C.Level);
        Form->Free();
        Form = nullptr;
        FreeObject(Coll);
        Coll = nullptr;
    }
}

TEST_F(ChannelViewTest, ShiftWheelNeverShrinksCellsBelowOne)
{
    // One Shift+wheel notch grows each side by one pixel (40 to 41, 50 to 51). A zero size is
    // raised to 1, and shrinking at 1 stays at 1. The vertical bar's small step follows the
    // 1-pixel row height. A Ctrl+wheel is not handled, so it returns false.
    Make(64, 200, 300);
    const TPoint Inside = View->ClientToScreen(TPoint{10, 10});
    EXPECT_TRUE(View->MouseWheel(TShiftState{ssShift}, 120, Inside));
    EXPECT_EQ(View->CellW(), 41);
    EXPECT_EQ(View->CellH(), 51);

    View->SetCellSize(TPoint{0, 0});
    EXPECT_EQ(View->CellW(), 1);
    EXPECT_EQ(View->CellH(), 1);
    EXPECT_TRUE(View->MouseWheel(TShiftState{ssShift}, -120, Inside));
    EXPECT_EQ(View->CellW(), 1);
    EXPECT_EQ(View->CellH(), 1);
    EXPECT_EQ(VBar->SmallChange(), 1);
    EXPECT_FALSE(View->MouseWheel(TShiftState{ssCtrl}, -120, Inside));
}

TEST_F(ChannelViewTest, WheelScrollsByARowOnlyOverTheView)
{
    // A notch down scrolls one 50-pixel row. At client x 250 the point lies outside the 200-wide
    // view, so the wheel is refused and the scroll is kept.
    Make(512, 200, 300);
    const TPoint Inside = View->ClientToScreen(TPoint{10, 10});
    EXPECT_TRUE(View->MouseWheel(TShiftState{}, -120, Inside));
    EXPECT_EQ(View->ScrollY(), 50);
    EXPECT_FALSE(View->MouseWheel(TShiftState{}, -120, View->ClientToScreen(TPoint{250, 10})));
    EXPECT_EQ(View->ScrollY(), 50);
    EXPECT_TRUE(View->MouseWheel(TShiftState{}, 120, Inside));
    EXPECT_EQ(View->ScrollY(), 0);
}

TEST_F(ChannelViewTest, ARealWheelNotchScrollsOneRowAndWithShiftGrowsTheCellsOneStep)
{
    Make(512, 200, 300);
    // Real input goes to the focused window, so the form is brought forward and the view focused
    // before the notches are sent.
    ASSERT_TRUE(BringToFront(Form->Handle()));
    View->SetFocus();
    WheelAt(View->Handle(), {10, 10}, -1);
    EXPECT_EQ(View->ScrollY(), 50);
    WheelAt(View->Handle(), {10, 10}, 1, {VK_SHIFT});
    EXPECT_EQ(View->CellW(), 41);
    EXPECT_EQ(View->CellH(), 51);
}

TEST_F(ChannelViewTest, KeysScrollByPageRowOrPixel)
{
    // The rows run in order on one view, each starting from the last one's scroll. A page is the
    // 300-pixel height, a row is 50 and Shift moves 1 pixel: 300, 350, 351, 301, then 1. Left with
    // the horizontal bar hidden leaves the vertical scroll alone.
    Make(512, 200, 300);
    const struct {
        const char* Name;
        uint16_t Key;
        TShiftState Shift;
        int ScrollY;
    } Cases[] = {
        {"PageDown", VK_NEXT, {}, 300},
        {"RowDown", VK_DOWN, {}, 350},
        {"PixelDown", VK_DOWN, {ssShift}, 351},
        {"RowUp", VK_UP, {}, 301},
        {"PageUp", VK_PRIOR, {}, 1},
        {"LeftWithoutHorizontalBar", VK_LEFT, {}, 1},
    };
    HBar->SetVisible(false);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        uint16_t Key = C.Key;
        View->KeyDown(Key, C.Shift);
        EXPECT_EQ(View->ScrollY(), C.ScrollY);
    }
    // The view asks for the arrow keys for itself, but not Page Down.
    for (uint16_t Key : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN})
        EXPECT_EQ(View->Perform(CM_WANTSPECIALKEY, Key, 0), 1);
    EXPECT_EQ(View->Perform(CM_WANTSPECIALKEY, VK_NEXT, 0), 0);
}

TEST_F(ChannelViewTest, ActivationBringsTheCurrentRowToTheMiddle)
{
    // 100 channels at 5 per row: channel 50 is index 49, row 9, top 450. Centring that 50-pixel
    // row in a 100-pixel view needs its top at 50, so the scroll is 450 - 50 = 400.
    Make(100, 200, 100);
    Coll->SelectChannel(50, false);
    PostViewMessage(OM_ChanActivate, Coll, 0, 0);
    EXPECT_TRUE(View->ActiveState());
    EXPECT_EQ(View->Bitmap()->PixelAt(0, 0), 0xFFFF0000u);  // the active view's border is red
    // Three outlines, each ending one pixel short of the right and bottom edge.
    EXPECT_EQ(View->Bitmap()->PixelAt(2, 2), 0xFFFF0000u);
    EXPECT_EQ(View->Bitmap()->PixelAt(198, 98), 0xFFFF0000u);
    EXPECT_EQ(View->Bitmap()->PixelAt(199, 99), 0xFF000000u);
    EXPECT_EQ(View->Bitmap()->PixelAt(0, 99), 0xFF000000u);
    EXPECT_EQ(View->ScrollY(), 400);
    TVChannel* Cell = View->CurrentCells()->NumberIndex->CellOf(50);
    ASSERT_NE(Cell, nullptr);
    EXPECT_TRUE(Cell->Visible);
    EXPECT_EQ(Cell->DevRect.Top, 50);

    TOwned<TActiveColl> Other(New<TActiveColl>(100));
    // Pointing the view at another collection makes it inactive and turns its border black, but
    // does not move the scroll.
    PostViewMessage(OM_ChanSet, Other.get(), 0, 0);
    EXPECT_FALSE(View->ActiveState());
    EXPECT_EQ(View->Bitmap()->PixelAt(0, 0), 0xFF000000u);
    EXPECT_EQ(View->ScrollY(), 400);
}

TEST_F(ChannelViewTest, MoveSelectionByHandle)
{
    // The frame starts at (20, 20) with W16 and H16 at 320. A 5-pixel step changes them by 80, so
    // at zoom 1 they count sixteenths of a pixel: the frame is 20 by 20. Corner handles move the
    // edges they touch and keep the opposite ones. For example, top-left goes to (25, 25) with
    // size 240, so the bottom-right stays at 40. A body drag moves without resizing, and no handle
    // changes nothing. Shrinking stops at 32, that is 2 pixels.
    const struct {
        const char* Name;
        int Kind;
        TPoint Step;
        TPoint Pos;
        int32_t W16, H16;
    } Cases[] = {
        {"Nothing", HT_None, {5, 5}, {20, 20}, 320, 320},
        {"Body", HT_Body, {5, 5}, {25, 25}, 320, 320},
        {"TopLeftKeepsBottomRight", HT_TopLeft, {5, 5}, {25, 25}, 240, 240},
        {"TopRight", HT_TopRight, {5, 5}, {20, 25}, 400, 240},
        {"BottomRight", HT_BottomRight, {5, 5}, {20, 20}, 400, 400},
        {"BottomLeft", HT_BottomLeft, {5, 5}, {25, 20}, 240, 400},
        {"ShrunkToTheMinimum", HT_BottomRight, {-100, -50}, {20, 20}, 32, 32},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Make(64, 200, 300);
        // A 16-cell user layout in edit mode; the shown channel grid cannot take frames.
        View->SetUserCells(New<TVChannelcoll>(16, true, false, 16));
        View->SetLayout(1);
        View->SetLayoutEdit(true);
        TVGraphic* G = View->AddFrameAt(1, 20, 20);
        G->W16 = 320;
        G->H16 = 320;
        G->SetZoom(View->Zoom());
        View->DragKind = C.Kind;
        View->MoveSelection(C.Step.X, C.Step.Y);
        EXPECT_EQ(G->Left, C.Pos.X);
        EXPECT_EQ(G->Top, C.Pos.Y);
        EXPECT_EQ(G->W16, C.W16);
        EXPECT_EQ(G->H16, C.H16);
        Form->Free();
        Form = nullptr;
        FreeObject(Coll);
        Coll = nullptr;
    }
}

TEST_F(ChannelViewTest, EditSelectionHandlesAndFrameContents)
{
    // A lone new cell shows handles; after B is added, neither cell shows them.
    Make(64, 300, 300);
    View->SetUserCells(New<TVChannelcoll>(16, true, false, 16));
    View->SetLayout(1);
    View->SetLayoutEdit(true);
    TEdChanColl* Selection = View->EditSelection();
    TVChannel* A = View->AddCellAt(1, 10, 10);
    EXPECT_TRUE(A->ShowHandles);
    TVChannel* B = View->AddCellAt(2, 100, 10);
    EXPECT_FALSE(A->ShowHandles);
    EXPECT_FALSE(B->ShowHandles);
    Selection->Exclude(B, false);
    EXPECT_FALSE(A->ShowHandles);
    EXPECT_FALSE(B->Selected);
    Selection->Include(A, false);
    EXPECT_TRUE(A->ShowHandles);

    // The frame at (0, 0) spans 80 by 80 (1280 / 16). Adding it drops A from the selection.
    TVGraphic* G = View->AddFrameAt(1, 0, 0);
    EXPECT_FALSE(A->Selected);
    G->W16 = 16 * 80;
    G->H16 = 16 * 80;
    G->SetZoom(View->Zoom());
    Selection->Exclude(G, false);
    // Including with true also takes in objects inside the frame: A at (10, 10) joins, but B at x
    // 100 lies outside. The count is 2, so the body move shifts G and A by 5 but not B.
    Selection->Include(G, true);
    EXPECT_EQ(Selection->Count(), 2);
    EXPECT_TRUE(A->Selected);
    EXPECT_FALSE(B->Selected);

    View->DragKind = HT_Body;
    View->MoveSelection(5, 0);
    EXPECT_EQ(G->Left, 5);
    EXPECT_EQ(A->Left, 15);
    EXPECT_EQ(B->Left, 100);
    // At (20, 20) both A and the frame cover the point, and the cell is the one returned.
    EXPECT_EQ(View->ObjectAtPoint(20, 20), A);
}

// The selection's and the layout's handlers are the caller's code: a click that selects a cell,
// a Ctrl+drag that adds a frame or a change of layout may free the view, which the rest of the
// step touches no more.
TEST_F(ChannelViewTest, AViewFreedByTheHandlerOfItsSelectionOrLayoutIsNotUsedAfterwards)
{
    struct TCase {
        const char* Name;
        bool SelectionHandler;
        std::function<void(TChannelview*&)> Act;
    };
    const TCase Cases[] = {
        {"click selecting a cell", true,
         [](TChannelview*& V) {
             V->MouseDownAt(mbLeft, TShiftState{}, 20, 20);
             V->MouseUpAt(mbLeft, TShiftState{}, 20, 20);
         }},
        {"Ctrl+drag adding a frame", true,
         [](TChannelview*& V) {
             V->MouseDownAt(mbLeft, TShiftState{}, 200, 200);
             V->MouseMoveAt(TShiftState{ssLeft, ssCtrl}, 210, 210);
         }},
        {"change of layout", false, [](TChannelview*& V) { V->SetLayout(2); }},
    };
    // For each case, the handler frees the view during the action. The watch spans only the
    // handler's set-up and the action, and the view pointer must be null afterwards. FreeAndNil
    // then clears what is left for TearDown.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Make(64, 300, 300);
        View->SetUserCells(New<TVChannelcoll>(16, true, false, 16));
        View->SetLayout(1);
        View->SetLayoutEdit(true);
        View->AddCellAt(1, 10, 10);
        {
            TFreedMemoryWatch Watch;
            if (C.SelectionHandler)
                View->OnSelectObject = FreeingHandler(View);
            else
                View->OnLayoutChanged = FreeingHandler(View);
            C.Act(View);
        }
        EXPECT_EQ(View, nullptr);
        FreeAndNil(Form);
        FreeAndNil(Coll);
    }
}

TEST_F(ChannelViewTest, KeypadNumberPlacesAndRenumbersCellsOnDoubleClicks)
{
    // The active input box supplies the channel number for a double click. After a cell is placed,
    // the box entry is cleared and the next number, 8, is shown without being live. A plain double
    // click then places nothing; Alt uses the shown number. Alt on the existing cell at (60, 60)
    // renumbers it to the offered 9 and drops 7 from the index. Number 99 is past the 64 channels,
    // so no cell takes it and no next number is offered.
    Make(64, 300, 300);
    View->SetUserCells(New<TVChannelcoll>(16, true, false, 16));
    View->SetLayout(1);
    View->SetLayoutEdit(true);
    auto* Box = New<TInpBox>(Form);
    Box->SetParent(Form);
    Box->HandleNeeded();
    Box->InputView->HandleNeeded();
    Box->SetText("7", true);
    ActiveInputBox = Box;
    TVChannelcoll* Cells = View->CurrentCells();

    View->MouseDownAt(mbLeft, TShiftState{ssLeft, ssDouble}, 50, 50);
    ASSERT_EQ(Cells->Count(), 1);
    const auto* Placed = static_cast<TVChannel*>(Cells->At(0));
    EXPECT_EQ(Placed->Channel, 7);
    EXPECT_EQ(Placed->Left, 50);
    EXPECT_FALSE(Box->HasEntry());
    EXPECT_EQ(InputText(false), "8");

    View->MouseDownAt(mbLeft, TShiftState{ssLeft, ssDouble}, 150, 50);
    EXPECT_EQ(Cells->Count(), 1);  // the shown 8 is not live
    View->MouseDownAt(mbLeft, TShiftState{ssLeft, ssDouble, ssAlt}, 150, 50);
    ASSERT_EQ(Cells->Count(), 2);
    EXPECT_NE(Cells->NumberIndex->CellOf(8), nullptr);

    View->MouseDownAt(mbLeft, TShiftState{ssLeft, ssDouble, ssAlt}, 60, 60);
    EXPECT_EQ(Placed->Channel, 9);
    EXPECT_EQ(Cells->NumberIndex->CellOf(9), Placed);
    EXPECT_EQ(Cells->NumberIndex->CellOf(7), nullptr);

    Box->SetText("99", true);
    View->MouseDownAt(mbLeft, TShiftState{ssLeft, ssDouble}, 200, 150);
    EXPECT_EQ(Cells->Count(), 2);  // beyond the 64 channels
    EXPECT_EQ(InputText(false), "99") << "a number no cell took offers no next one";
    EXPECT_FALSE(Box->HasEntry());
    // The global is reset because the box belongs to the form that TearDown frees.
    ActiveInputBox = nullptr;
}

TEST_F(ChannelViewTest, CtrlDragOnNothingDrawsANewFrame)
{
    // Ctrl+drag from empty space makes a new frame that is resized from its bottom-right corner.
    // The size comes from the cursor's travel: 20 by 10 pixels gives W16 320 and H16 160 at zoom
    // 1. Unlike the fade drag, the cursor is not pinned. The frame goes into the layout's Overlay
    // and becomes the only selected object, so deleting the selection empties the overlay.
    Make(64, 200, 300);
    View->SetUserCells(New<TVChannelcoll>(16, true, false, 16));
    View->SetLayout(1);
    View->SetLayoutEdit(true);
    EXPECT_EQ(View->Zoom(), 1.0);
    Cursor.At = TPoint{600, 600};
    View->MouseDownAt(mbLeft, TShiftState{}, 60, 60);
    EXPECT_TRUE(View->MouseMoveAt(TShiftState{ssLeft, ssCtrl}, 60, 60));
    EXPECT_EQ(View->DragKind, HT_BottomRight);
    Cursor.At = TPoint{620, 610};
    EXPECT_TRUE(View->MouseMoveAt(TShiftState{ssLeft, ssCtrl}, 80, 70));
    View->MouseUpAt(mbLeft, TShiftState{}, 80, 70);

    TVChannelcoll* Overlay = View->CurrentCells()->Overlay;
    ASSERT_NE(Overlay, nullptr);
    ASSERT_EQ(Overlay->Count(), 1);
    const auto* G = static_cast<TVGraphic*>(Overlay->At(0));
    EXPECT_EQ(G->Left, 60);
    EXPECT_EQ(G->W16, 320);
    EXPECT_EQ(G->H16, 160);
    EXPECT_EQ(Cursor.At.X, 620);
    ASSERT_EQ(View->EditSelection()->Count(), 1);

    View->DeleteSelectedObjects();
    EXPECT_EQ(Overlay->Count(), 0);
}

}  // namespace
