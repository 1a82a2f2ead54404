/*
 * Tests for the string grid: cell storage as the grid is resized, current-cell selection through
 * OnSelectCell, keys, clicks and the wheel, cell geometry and scrolling, column sizing by dragging
 * a header edge, in-place editing, and custom cell painting. Each test builds its own form, shows
 * it when real messages or painting are needed, and frees it at the end. BoxGrid gives a shared
 * layout, and Press sends a key through the message queue rather than calling the grid directly.
 */
#include "platform/stdctrls/Grids.h"

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/platform/StdCtrlsFixture.h"
#include "tests/support/PressCut.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"

namespace {
// The predefined-boxes grid: four columns, a header row, whole rows selected.
TStringGrid* BoxGrid(TForm* Form)
{
    // Column 1 keeps the default width of 64, which later tests rely on. Columns 0, 2 and 3 are
    // set to 60.
    auto* Grid = Place<TStringGrid>(Form, 0, 0, 300, 150);
    Grid->SetColCount(4);
    Grid->SetRowCount(2);
    // Row selection blocks in-place editing, so goEditing only takes effect in tests that drop
    // goRowSelect.
    Grid->SetOptions(Grid->Options() + TGridOptions{goRowSelect, goColSizing, goEditing});
    Grid->SetCells(1, 0, "IP");
    Grid->SetCells(2, 0, "Range 1");
    Grid->SetCells(3, 0, "Range 2");
    Grid->SetColWidths(0, 60);
    Grid->SetColWidths(2, 60);
    Grid->SetColWidths(3, 60);
    return Grid;
}

void Press(TWinControl* Control, uint16_t Key)
{
    // The key-down lParam carries a repeat count of 1. On key-up, bits 30 and 31 (previous state
    // and transition) are set as Windows does. Both messages are posted and then pumped so that
    // they arrive through the normal dispatch path.
    PostMessageA(Control->Handle(), WM_KEYDOWN, Key, 1);
    PostMessageA(Control->Handle(), WM_KEYUP, Key, 0xC0000001);
    Pump();
}
}

TEST(Grids, CellsAndObjectsGrowAndShrinkWithTheGrid)
{
    TForm* Form = MakeForm(320, 160);
    TStringGrid* Grid = BoxGrid(Form);
    TObject Box;
    Grid->SetCells(0, 1, "KEL2/10");
    Grid->SetObjects(0, 1, &Box);
    Grid->SetRowCount(4);
    EXPECT_EQ(Grid->Cells(0, 1), "KEL2/10");
    EXPECT_EQ(Grid->Objects(0, 1), &Box);
    EXPECT_EQ(Grid->Cells(0, 3), "");
    // Reading outside the grid gives an empty string, but writing outside it throws: column 4 is
    // one past the last column (0 to 3).
    EXPECT_EQ(Grid->Cells(9, 9), "");
    EXPECT_THROW(Grid->SetCells(4, 0, "x"), EInvalidGridOperation);

    // Cutting the grid to its header row lowers the fixed rows; they come back when asked.
    Grid->SetRowCount(1);
    // The fixed row count must stay below the row count, so shrinking to one row forces it from 1
    // down to 0.
    EXPECT_EQ(Grid->FixedRows(), 0);
    EXPECT_EQ(Grid->Cells(1, 0), "IP");
    // Row 1 was dropped by the shrink, so its object is gone once the row comes back.
    EXPECT_EQ(Grid->Objects(0, 1), nullptr);
    Grid->SetRowCount(2);
    Grid->SetFixedRows(1);
    // Restoring a fixed row pushes the current row onto the first non-fixed row.
    EXPECT_EQ(Grid->Row(), 1);
    try {
        Grid->SetFixedRows(2);
        ADD_FAILURE() << "no error";
    } catch (const EInvalidGridOperation& E) {
        EXPECT_EQ(E.Message(), "Fixed row count must be less than row count");
    }
    // Column 1 was never sized, so it still has the default width. Setting the row count did not
    // touch the widths.
    EXPECT_EQ(Grid->ColWidths(1), 64);
    EXPECT_EQ(Grid->ColWidths(3), 60);
    Form->Free();
}

TEST(Grids, SelectingACellAsksOnSelectCell)
{
    TForm* Form = MakeForm(320, 160);
    TStringGrid* Grid = BoxGrid(Form);
    Grid->SetRowCount(4);
    std::vector<int> Asked;
    Grid->OnSelectCell = [&](TObject*, int, int ARow, bool& CanSelect) {
        Asked.push_back(ARow);
        CanSelect = ARow != 0;
    };
    Grid->SetRow(3);
    EXPECT_EQ(Grid->Row(), 3);
    Grid->SetRow(0);
    // The handler refuses row 0, so the current row stays at 3.
    EXPECT_EQ(Grid->Row(), 3);
    EXPECT_EQ(Asked, (std::vector<int>{3, 0}));
    // Row 9 is out of range and throws before OnSelectCell runs, which is why Asked holds only 3
    // and 0.
    EXPECT_THROW(Grid->SetRow(9), EInvalidGridOperation);
    // A whole row is selected.
    EXPECT_EQ(Grid->Selection(), (TGridRect{1, 3, 3, 3}));

    // Keys and clicks move the current row.
    Form->Show();
    Grid->SetFocus();
    Press(Grid, VK_UP);
    EXPECT_EQ(Grid->Row(), 2);
    // With whole rows selected, Home moves to the first column but leaves the row unchanged.
    Press(Grid, VK_HOME);
    EXPECT_EQ(Grid->Row(), 2);
    const TRect Cell = Grid->CellRect(2, 1);
    SendMessageA(Grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Cell.Left + 3, Cell.Top + 3));
    SendMessageA(Grid->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(Cell.Left + 3, Cell.Top + 3));
    EXPECT_EQ(Grid->Row(), 1);
    int Col = 0;
    int Row = 0;
    Grid->MouseToCell(Cell.Left + 3, Cell.Top + 3, Col, Row);
    EXPECT_EQ(Col, 2);
    EXPECT_EQ(Row, 1);
    // The four columns and their grid lines end well left of x = 299, so no column is hit there
    // and the column comes back as -1.
    Grid->MouseToCell(299, 149, Col, Row);
    EXPECT_EQ(Col, -1);
    Form->Free();
}

TEST(Grids, CellGeometryFollowsWidthsHeightsAndScrolling)
{
    TForm* Form = MakeForm(320, 160);
    auto* Grid = Place<TStringGrid>(Form, 0, 0, 300, 150);
    Grid->SetBorderStyle(bsNone);
    Grid->SetScrollBars(ssNone);
    Grid->SetRowCount(20);
    Grid->SetDefaultRowHeight(20);
    Grid->SetColWidths(0, 30);
    Form->Show();
    EXPECT_EQ(Grid->CellRect(0, 0), Bounds(0, 0, 30, 20));
    // Column 1 starts after column 0's 30 pixels plus a 1-pixel grid line. Row 1 starts after the
    // 20-pixel row plus its line.
    EXPECT_EQ(Grid->CellRect(1, 1), Bounds(31, 21, 64, 20));
    // With no border the client is 150 high. The fixed row takes 21, and the remaining 129 / 21 is
    // 6 whole rows.
    EXPECT_EQ(Grid->VisibleRowCount(), 6);
    // Moving down past the last visible row scrolls; the fixed row stays.
    Grid->SetRow(10);
    // Keeping row 10 as the last of 6 visible rows puts the top at 10 - 6 + 1 = 5.
    EXPECT_EQ(Grid->TopRow(), 5);
    // Row 10 sits 10 - 5 = 5 rows of 21 pixels below the fixed row.
    EXPECT_EQ(Grid->CellRect(1, 10), Bounds(31, 21 + 5 * 21, 64, 20));
    // Row 2 is scrolled out of view, so its rectangle is empty. The fixed row 0 stays at the top.
    EXPECT_EQ(Grid->CellRect(1, 2), TRect{});
    EXPECT_EQ(Grid->CellRect(1, 0), Bounds(31, 0, 64, 20));
    Grid->SetTopRow(100);
    // The top row is clamped to 20 rows minus 6 visible, which is 14.
    EXPECT_EQ(Grid->TopRow(), 14);
    Form->Free();
}

TEST(Grids, DragingAHeaderEdgeSizesTheColumn)
{
    TForm* Form = MakeForm(320, 160);
    TStringGrid* Grid = BoxGrid(Form);
    Form->Show();
    const int Edge = Grid->CellRect(1, 0).Right;
    SendMessageA(Grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Edge, 5));
    SendMessageA(Grid->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(Edge + 30, 5));
    SendMessageA(Grid->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(Edge + 30, 5));
    // Dragging the edge 30 pixels right turns the default 64 into 94.
    EXPECT_EQ(Grid->ColWidths(1), 94);
    Form->Free();
}

// A column sizing whose mouse another window takes, or that the focus leaves, ends: the
// pointer moved afterwards with no button held sizes nothing. Slid off the grid and let go
// there, it sizes to the place of the release.
TEST(Grids, AColumnSizingEndedWithoutItsReleaseFollowsThePointerNoMore)
{
    TForm* Form = MakeForm(320, 160);
    TStringGrid* Grid = BoxGrid(Form);
    Form->Show();
    const int Width = Grid->ColWidths(1);
    const int Edge = Grid->CellRect(1, 0).Right;
    const POINT Off{Grid->Width() + 10, 5};
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Grid->SetColWidths(1, Width);
        Second.PressAndEnd(How, Grid->Handle(), {Edge, 5}, Off);
        // When released off the grid, the edge ends where the pointer let go, so the width grows
        // by Off.x - Edge. Every other ending restores the width set before the press.
        const int Sized = How == TPressEnd::SlidOff ? Width + Off.x - Edge : Width;
        EXPECT_EQ(Grid->ColWidths(1), Sized);
        // A move with no button held after the sizing has ended must leave the width alone.
        MoveTo(Grid->Handle(), {Edge + 40, 60});
        EXPECT_EQ(Grid->ColWidths(1), Sized);
    }
    Form->Free();
}

// A handler run at the press on a header edge (OnEnter as the press takes the focus, or
// OnMouseDown) may disable or hide the grid: the sizing ends there. The pointer moved on,
// held or not, sizes nothing, the mouse is let go, and the form's next click reaches another
// button.
TEST(Grids, AColumnSizingItsPressDisablesOrHidesSizesNothing)
{
    for (const bool AtEnter : {false, true})
        for (const TPressCut Cut : AllPressCuts) {
            SCOPED_TRACE(testing::Message() << PressCutName(Cut) << (AtEnter ? " by OnEnter" : " by OnMouseDown"));
            TForm* Form = MakeForm(320, 200);
            TStringGrid* Grid = BoxGrid(Form);
            auto* Other = Place<TButton>(Form, 8, 160, 40, 25);
            int OtherClicks = 0;
            int Cuts = 0;
            Other->OnClick = [&OtherClicks](TObject*) { ++OtherClicks; };
            CutAtPress(Grid, Cut, AtEnter ? TCutBy::Enter : TCutBy::MouseDown, Cuts);
            Form->Show();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            // Focus starts on the button, so the press on the grid moves focus and OnEnter fires
            // during the press.
            Other->SetFocus();
            Pump();
            const int Width = Grid->ColWidths(1);
            const int Edge = Grid->CellRect(1, 0).Right;
            DragAt(Grid->Handle(), {Edge, 5}, {Edge + 30, 5}, [&] { EXPECT_FALSE(HoldsTheMouse(Grid)); });
            Pump();
            // The cut ran exactly once, at the press itself.
            EXPECT_EQ(Cuts, 1);
            EXPECT_EQ(Grid->ColWidths(1), Width);
            EXPECT_EQ(GetCapture(), nullptr);
            // The grid is restored so that the following move reaches a live, visible grid and
            // would size a column if the sizing were still active.
            UndoCut(Grid);
            MoveTo(Grid->Handle(), {Edge + 40, 60});
            EXPECT_EQ(Grid->ColWidths(1), Width);
            // A click on the button counting once shows that the grid no longer holds the mouse.
            ClickAt(Other->Handle(), {5, 5});
            EXPECT_EQ(OtherClicks, 1);
            Form->Free();
        }
    RestAway();
}

// A press whose cell's OnSelectCell hides or disables the grid selects no range: once the grid
// is back, a pointer moved over it with the button held, pressed on a window that takes no
// mouse, selects nothing.
TEST(Grids, ARangeSelectingPressItsCellHidesOrDisablesSelectsNoRangeLater)
{
    WNDCLASSA Class{};
    // DefWindowProcA gives the child window no mouse handling of its own, so a drag that starts on
    // it exercises only the grid's state.
    Class.lpfnWndProc = DefWindowProcA;
    Class.hInstance = GetModuleHandleA(nullptr);
    Class.lpszClassName = "TarnTakesNoMouse";
    RegisterClassA(&Class);
    for (const TPressCut Cut : AllPressCuts) {
        SCOPED_TRACE(PressCutName(Cut));
        TForm* Form = MakeForm(320, 200);
        auto* Grid = Place<TStringGrid>(Form, 0, 0, 300, 150);
        Grid->SetOptions(Grid->Options() + TGridOptions{goRangeSelect});
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        HWND Plain = CreateWindowExA(0, Class.lpszClassName, "", WS_CHILD | WS_VISIBLE, 8, 160, 60, 30, Form->Handle(),
                                     nullptr, Class.hInstance, nullptr);
        int Cuts = 0;
        Grid->OnSelectCell = [&](TObject*, int, int, bool&) {
            // Only the first selection is cut, so the press that lands on cell (2,2) hides or
            // disables the grid.
            if (++Cuts == 1)
                CutPress(Grid, Cut);
        };
        const TRect Pressed = Grid->CellRect(2, 2);
        const POINT At{Pressed.Left + 5, Pressed.Top + 5};
        ClickAt(Grid->Handle(), At);
        Pump();
        Grid->OnSelectCell = nullptr;
        UndoCut(Grid);
        EXPECT_EQ(Cuts, 1);
        const TGridRect Before = Grid->Selection();
        const TRect Far = Grid->CellRect(4, 4);
        POINT Over{Far.Left + 5, Far.Top + 5};
        // The far cell's point is converted into the plain window's coordinates, so the drag
        // starts on that window and ends over the grid's cell (4,4).
        MapWindowPoints(Grid->Handle(), Plain, &Over, 1);
        DragAt(Plain, {5, 5}, Over, [] {});
        Pump();
        // The selection must stay a single cell, equal to what it was before the drag. A range
        // carried over from the cut press would have grown it.
        EXPECT_EQ(Grid->Selection(), Before);
        EXPECT_EQ(Grid->Selection().Left, Grid->Selection().Right);
        EXPECT_EQ(Grid->Selection().Top, Grid->Selection().Bottom);
        Form->Free();
    }
    RestAway();
}

TEST(Grids, EditingACellInPlace)
{
    TForm* Form = MakeForm(320, 160);
    auto* Grid = Place<TStringGrid>(Form, 0, 0, 300, 150);
    Grid->SetOptions(Grid->Options() + TGridOptions{goEditing});
    std::vector<std::string> Stored;
    Grid->OnSetEditText = [&](TObject*, int ACol, int ARow, const std::string& Value) {
        Stored.push_back(std::to_string(ACol) + "," + std::to_string(ARow) + "=" + Value);
    };
    Grid->SetCells(2, 1, "old");
    Form->Show();
    Grid->SetFocus();
    // The row is still the first non-fixed row, 1, so the editor opens on cell (2,1).
    Grid->SetCol(2);
    Press(Grid, VK_F2);
    ASSERT_TRUE(Grid->EditorMode());
    TInplaceEdit* Editor = Grid->InplaceEditor();
    EXPECT_EQ(Editor->Text(), "old");
    EXPECT_EQ(Editor->BoundsRect(), Grid->CellRect(2, 1));
    Editor->SetText("192.168.0.10");
    Press(Editor, VK_RETURN);
    EXPECT_FALSE(Grid->EditorMode());
    EXPECT_EQ(Grid->Cells(2, 1), "192.168.0.10");
    // Return commits the text once through OnSetEditText.
    EXPECT_EQ(Stored, std::vector<std::string>{"2,1=192.168.0.10"});

    // Escape takes the typing back.
    Press(Grid, VK_F2);
    Grid->InplaceEditor()->SetText("typo");
    // Escape throws away the typed text and keeps the stored value.
    Press(Grid->InplaceEditor(), VK_ESCAPE);
    EXPECT_EQ(Grid->Cells(2, 1), "192.168.0.10");
    // With whole rows selected nothing is edited.
    Grid->SetOptions(Grid->Options() + TGridOptions{goRowSelect});
    Press(Grid, VK_F2);
    EXPECT_FALSE(Grid->EditorMode());
    Form->Free();
}

TEST(Grids, CellsPaintThroughOnDrawCellOverTheDefault)
{
    TForm* Form = MakeForm(320, 160);
    auto* Grid = Place<TStringGrid>(Form, 0, 0, 300, 150);
    Grid->SetBorderStyle(bsNone);
    Grid->SetFixedColor(clBtnFace);
    Grid->OnDrawCell = [&](TObject*, int ACol, int ARow, TRect Rect, TGridDrawState State) {
        if (ACol == 2 && ARow == 2) {
            // Cell (2,2) lies past the fixed column and row, so it is drawn as a normal cell.
            EXPECT_FALSE(State.Contains(gdFixed));
            Grid->Canvas()->Brush()->SetColor(clLime);
            Grid->Canvas()->FillRect(Rect);
        }
    };
    Form->Show();
    TBitmapPtr Shot = Snapshot(Grid);
    const TRect Lime = Grid->CellRect(2, 2);
    EXPECT_EQ(Shot->Canvas()->Pixels(Lime.Left + 5, Lime.Top + 5), clLime);
    const TRect Fixed = Grid->CellRect(0, 2);
    // clBtnFace is a system color, so it is converted to RGB before being compared with the pixel.
    EXPECT_EQ(Shot->Canvas()->Pixels(Fixed.Left + 5, Fixed.Top + 5), ColorToRGB(clBtnFace));
    // The grid lines between normal cells.
    EXPECT_EQ(Shot->Canvas()->Pixels(Lime.Right, Lime.Top + 5), clSilver);
    Form->Free();
}

TEST(Grids, EachRealWheelNotchMovesTheRowOnce)
{
    TForm* Form = MakeForm(320, 170);
    TStringGrid* Grid = BoxGrid(Form);
    Grid->SetRowCount(10);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    Grid->SetFocus();
    Grid->SetRow(3);
    // Two notches down move the current row from 3 to 5, one row per notch. One notch up then
    // moves it back to 4.
    WheelAt(Grid->Handle(), {100, 60}, -2);
    EXPECT_EQ(Grid->Row(), 5);
    WheelAt(Grid->Handle(), {100, 60}, 1);
    EXPECT_EQ(Grid->Row(), 4);
    Form->Free();
}
