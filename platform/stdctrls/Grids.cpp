/*
 * Implements a grid control in three parts: TInplaceEdit is the hidden edit box laid over the
 * current cell, TCustomGrid handles geometry, scrolling, the current cell and selection, editing,
 * painting and input, and TStringGrid keeps text and an object per cell. FCol/FRow, FAnchor and
 * FSelection hold the current cell and the range, and FTopRow/FLeftCol hold the first scrollable
 * row and column shown. Cell text passes through GetEditText and SetEditText, which only fire
 * events in TCustomGrid and read or write FCells in TStringGrid. Setters that change sizes follow
 * a fixed order: clamp the scroll position, update the scroll bars, move the editor, then repaint.
 */
#include "platform/stdctrls/Grids.h"

#include <algorithm>

namespace {
// Marked noreturn so callers can test an index and go on to use it without an else branch.
[[noreturn]] void IndexOutOfRange()
{
    throw EInvalidGridOperation("Grid index out of range");
}

// How near a column's (row's) edge the mouse counts as grabbing it.
constexpr int SizingMargin = 2;
}

// ---------------------------------------------------------------------------------------
// TInplaceEdit

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomEdit(AOwner)
{
    // The editor starts hidden, borderless and out of the tab order; the grid places it over a
    // cell and shows it from ShowEditor.
    SetBorderStyle(bsNone);
    TControl::SetAutoSize(false);
    SetTabStop(false);
    SetVisible(false);
}

void TInplaceEdit::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // With the multi-line style set, KeyPress below must drop Enter, Escape and Tab so no line
    // break or tab is typed into the cell.
    Params.Style |= ES_MULTILINE;
}

void TInplaceEdit::Dispatch(TMessage& Message)
{
    // Only the dialog-code query is changed; every other message goes to the base edit unaltered.
    if (Message.Msg != WM_GETDLGCODE) {
        inherited::Dispatch(Message);
        return;
    }
    inherited::Dispatch(Message);
    // Adds arrows and all keys to whatever the base edit asked for, so the keys reach KeyDown
    // below instead of being taken for dialog navigation; Tab is also claimed only when the grid
    // has goTabs, otherwise it still moves focus.
    Message.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    if (FGrid && FGrid->Options().Contains(goTabs))
        Message.Result |= DLGC_WANTTAB;
}

void TInplaceEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    inherited::KeyDown(Key, Shift);
    // Runs after the base handler; a Key of 0 means the edit already used it.
    if (!FGrid || Key == 0)
        return;
    switch (Key) {
    case VK_RETURN:
        // HideEditor commits the typed text through CommitEdit before hiding.
        FGrid->HideEditor();
        Key = 0;
        break;
    case VK_ESCAPE:
        // Escape restores the cell's text first, so the CommitEdit inside HideEditor finds no
        // difference and does not call SetEditText.
        SetText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
        SetModified(false);
        FGrid->HideEditor();
        Key = 0;
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_TAB:
        // Navigation keys close the editor (committing it) and are passed on to the grid, which
        // moves the current cell; zeroing Key keeps the edit from handling them as well.
        FGrid->HideEditor();
        FGrid->KeyDown(Key, Shift);
        Key = 0;
        break;
    default: break;
    }
}

void TInplaceEdit::KeyPress(char& Key)
{
    inherited::KeyPress(Key);
    // Enter and Escape were taken as keys; the multi-line edit must not add a line.
    if (Key == '\r' || Key == '\x1b' || Key == '\t')
        Key = 0;
}

// ---------------------------------------------------------------------------------------
// TCustomGrid

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner)
{
    // The width and height arrays are filled at the default sizes for the counts the fields start
    // with.
    SetControlStyle({csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents});
    SetBounds(0, 0, 320, 120);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
    FColWidths.assign(static_cast<size_t>(FColCount), FDefaultColWidth);
    FRowHeights.assign(static_cast<size_t>(FRowCount), FDefaultRowHeight);
}

void TCustomGrid::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        Params.Style |= WS_VSCROLL;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        Params.Style |= WS_HSCROLL;
    if (FBorderStyle == bsSingle) {
        if (Ctl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
    // Clearing these class styles stops Windows from repainting the whole client area on each
    // resize; the WM_SIZE case in Dispatch reclamps and updates instead.
    Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

// Growing keeps the existing widths and heights and fills new entries with the defaults; shrinking
// drops the last ones. The current cell, anchor and selection are pulled back to the last index,
// e.g. FCol 4 with 5 columns becomes 2 when the count drops to 3. SizeChanged runs before
// ClampTopLeft so a subclass (TStringGrid) resizes its storage before anything repaints.
void TCustomGrid::SetSizeCount(int Cols, int Rows)
{
    const int OldCols = FColCount;
    const int OldRows = FRowCount;
    FColCount = Cols;
    FRowCount = Rows;
    FColWidths.resize(static_cast<size_t>(Cols), FDefaultColWidth);
    FRowHeights.resize(static_cast<size_t>(Rows), FDefaultRowHeight);
    FCol = std::min(FCol, Cols - 1);
    FRow = std::min(FRow, Rows - 1);
    FAnchor = {std::min(FAnchor.X, Cols - 1), std::min(FAnchor.Y, Rows - 1)};
    FSelection = {std::min(FSelection.Left, Cols - 1), std::min(FSelection.Top, Rows - 1),
                  std::min(FSelection.Right, Cols - 1), std::min(FSelection.Bottom, Rows - 1)};
    SizeChanged(OldCols, OldRows);
    ClampTopLeft();
    UpdateScrollBars();
    UpdateEdit();
    Invalidate();
}

void TCustomGrid::SetRowCount(int Value)
{
    // At least one row always remains.
    Value = std::max(Value, 1);
    if (Value == FRowCount)
        return;
    // Keeps at least one non-fixed row, the same rule SetFixedRows enforces: with 3 fixed rows,
    // SetRowCount(2) leaves 1 fixed row.
    if (Value <= FFixedRows)
        FFixedRows = Value - 1;
    SetSizeCount(FColCount, Value);
}

void TCustomGrid::SetColCount(int Value)
{
    Value = std::max(Value, 1);
    if (Value == FColCount)
        return;
    if (Value <= FFixedCols)
        FFixedCols = Value - 1;
    SetSizeCount(Value, FRowCount);
}

void TCustomGrid::SetFixedRows(int Value)
{
    // Throws rather than clamps; the count must leave one scrollable row.
    if (Value < 0 || Value >= FRowCount)
        throw EInvalidGridOperation("Fixed row count must be less than row count");
    if (Value == FFixedRows)
        return;
    FFixedRows = Value;
    // A current row that would now be fixed is moved to the first scrollable row, and the anchor
    // and the selection's rows collapse onto it.
    if (FRow < Value) {
        FRow = Value;
        FAnchor.Y = Value;
        FSelection.Top = FSelection.Bottom = Value;
    }
    ClampTopLeft();
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetFixedCols(int Value)
{
    // Throws rather than clamps; the count must leave one scrollable column.
    if (Value < 0 || Value >= FColCount)
        throw EInvalidGridOperation("Fixed column count must be less than column count");
    if (Value == FFixedCols)
        return;
    FFixedCols = Value;
    if (FCol < Value) {
        FCol = Value;
        FAnchor.X = Value;
        FSelection.Left = FSelection.Right = Value;
    }
    ClampTopLeft();
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetDefaultColWidth(int Value)
{
    // Negative values are ignored.
    if (Value < 0 || Value == FDefaultColWidth)
        return;
    FDefaultColWidth = Value;
    // Every column is reset to the new default, discarding widths set one by one through
    // SetColWidths or by dragging.
    FColWidths.assign(static_cast<size_t>(FColCount), Value);
    UpdateScrollBars();
    UpdateEdit();
    Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int Value)
{
    if (Value < 0 || Value == FDefaultRowHeight)
        return;
    FDefaultRowHeight = Value;
    // Every row is reset to the new default, discarding heights set one by one.
    FRowHeights.assign(static_cast<size_t>(FRowCount), Value);
    UpdateScrollBars();
    UpdateEdit();
    Invalidate();
}

int TCustomGrid::ColWidths(int Index) const
{
    if (Index < 0 || Index >= FColCount)
        IndexOutOfRange();
    return FColWidths[static_cast<size_t>(Index)];
}

void TCustomGrid::SetColWidths(int Index, int Value)
{
    if (Index < 0 || Index >= FColCount)
        IndexOutOfRange();
    // A negative width is stored as 0.
    FColWidths[static_cast<size_t>(Index)] = std::max(Value, 0);
    UpdateScrollBars();
    UpdateEdit();
    Invalidate();
}

int TCustomGrid::RowHeights(int Index) const
{
    if (Index < 0 || Index >= FRowCount)
        IndexOutOfRange();
    return FRowHeights[static_cast<size_t>(Index)];
}

void TCustomGrid::SetRowHeights(int Index, int Value)
{
    if (Index < 0 || Index >= FRowCount)
        IndexOutOfRange();
    // A negative height is stored as 0.
    FRowHeights[static_cast<size_t>(Index)] = std::max(Value, 0);
    UpdateScrollBars();
    UpdateEdit();
    Invalidate();
}

void TCustomGrid::SetGridLineWidth(int Value)
{
    // Negative widths are ignored; 0 turns grid lines off in Paint.
    if (Value < 0 || Value == FGridLineWidth)
        return;
    FGridLineWidth = Value;
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions Value)
{
    if (FOptions == Value)
        return;
    FOptions = Value;
    // Row selection works on whole rows, so the editor closes and the selection is widened to
    // every non-fixed column.
    if (FOptions.Contains(goRowSelect)) {
        HideEditor();
        FSelection.Left = FFixedCols;
        FSelection.Right = FColCount - 1;
    }
    // The editor is shown only once a window handle exists.
    if (FOptions.Contains(goAlwaysShowEditor) && HandleAllocated())
        ShowEditor();
    Invalidate();
}

void TCustomGrid::SetFixedColor(TColor Value)
{
    if (FFixedColor == Value)
        return;
    FFixedColor = Value;
    Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle Value)
{
    if (FScrollBars == Value)
        return;
    FScrollBars = Value;
    // Scroll bars and the border are window styles set in CreateParams, so the window has to be
    // recreated for them to change.
    RecreateWnd();
}

void TCustomGrid::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    RecreateWnd();
}

// ---- geometry ----

int TCustomGrid::FixedWidth() const
{
    // Sum of the extents of the fixed columns, which are always drawn from the left edge.
    int Width = 0;
    for (int I = 0; I < FFixedCols; ++I)
        Width += ColExtent(I);
    return Width;
}

int TCustomGrid::FixedHeight() const
{
    int Height = 0;
    for (int I = 0; I < FFixedRows; ++I)
        Height += RowExtent(I);
    return Height;
}

int TCustomGrid::ColLeft(int ACol) const
{
    // Fixed columns sit at fixed positions from x = 0 whatever the scroll position.
    if (ACol < FFixedCols) {
        int X = 0;
        for (int I = 0; I < ACol; ++I)
            X += ColExtent(I);
        return X;
    }
    // A scrollable column scrolled off to the left has no position, reported as -1.
    if (ACol < FLeftCol)
        return -1;
    // Scrollable columns start right after the fixed ones from FLeftCol on; e.g. one fixed column
    // of extent 65 and FLeftCol 3 put column 4 at 65 + ColExtent(3). Columns past the right edge
    // still get a position, beyond ClientWidth.
    int X = FixedWidth();
    for (int I = FLeftCol; I < ACol; ++I)
        X += ColExtent(I);
    return X;
}

int TCustomGrid::RowTop(int ARow) const
{
    // Same scheme as ColLeft, for rows.
    if (ARow < FFixedRows) {
        int Y = 0;
        for (int I = 0; I < ARow; ++I)
            Y += RowExtent(I);
        return Y;
    }
    if (ARow < FTopRow)
        return -1;
    int Y = FixedHeight();
    for (int I = FTopRow; I < ARow; ++I)
        Y += RowExtent(I);
    return Y;
}

TRect TCustomGrid::CellRect(int ACol, int ARow)
{
    // An index out of range gives an empty rect instead of throwing.
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount)
        return {};
    const int X = ColLeft(ACol);
    const int Y = RowTop(ARow);
    // A cell scrolled off or starting beyond the client area also gives an empty rect; a partly
    // visible cell gets its full rect.
    if (X < 0 || Y < 0 || X >= ClientWidth() || Y >= ClientHeight())
        return {};
    // Width and height exclude the grid line, which Paint draws to the right of and below this
    // rect.
    return {X, Y, X + ColWidths(ACol), Y + RowHeights(ARow)};
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow)
{
    ACol = -1;
    ARow = -1;
    // Walks the fixed items, then the scrollable ones from First, adding each extent and returning
    // the first item whose far edge lies past P; e.g. one fixed column of extent 65, FLeftCol 2
    // and extents of 65 map X = 100 to column 2.
    auto Find = [](int P, int Fixed, int First, int Count, auto Extent) {
        int Edge = 0;
        for (int I = 0; I < Fixed; ++I) {
            Edge += Extent(I);
            if (P < Edge)
                return I;
        }
        for (int I = First; I < Count; ++I) {
            Edge += Extent(I);
            if (P < Edge)
                return I;
        }
        return -1;
    };
    if (X < 0 || Y < 0 || X >= ClientWidth() || Y >= ClientHeight())
        return;
    ACol = Find(X, FFixedCols, FLeftCol, FColCount, [this](int I) { return ColExtent(I); });
    ARow = Find(Y, FFixedRows, FTopRow, FRowCount, [this](int I) { return RowExtent(I); });
    // A point in the blank area past the last row or column gives -1 for both, never half a cell.
    if (ACol < 0 || ARow < 0)
        ACol = ARow = -1;
}

int TCustomGrid::VisibleRowCount()
{
    // Counts only rows that fit fully below the fixed rows: client height 100, fixed height 25 and
    // extents of 25 give 3 rows, as 100 is not past 100 but 125 is.
    int Y = FixedHeight();
    int Count = 0;
    for (int I = FTopRow; I < FRowCount; ++I) {
        Y += RowExtent(I);
        if (Y > ClientHeight())
            break;
        ++Count;
    }
    // Reports at least 1 while any row is left, so paging by this count always moves.
    return std::max(Count, FTopRow < FRowCount ? 1 : 0);
}

int TCustomGrid::VisibleColCount()
{
    int X = FixedWidth();
    int Count = 0;
    for (int I = FLeftCol; I < FColCount; ++I) {
        X += ColExtent(I);
        if (X > ClientWidth())
            break;
        ++Count;
    }
    return std::max(Count, FLeftCol < FColCount ? 1 : 0);
}

void TCustomGrid::ClampTopLeft()
{
    // The last row (column) may not scroll further up than it takes to show it at the end.
    int MaxTop = FRowCount - 1;
    // Walks MaxTop back from the last row while the rows from it to the end plus the one above
    // still fit. With room 100, one fixed row and five rows of 25, MaxTop goes 4, 3, 2, 1 and
    // stops at the first scrollable row, as rows 1 to 4 fill exactly 100.
    for (int Room = ClientHeight() - FixedHeight(); MaxTop > FFixedRows; --MaxTop) {
        Room -= RowExtent(MaxTop);
        if (Room - RowExtent(MaxTop - 1) < 0)
            break;
    }
    int MaxLeft = FColCount - 1;
    for (int Room = ClientWidth() - FixedWidth(); MaxLeft > FFixedCols; --MaxLeft) {
        Room -= ColExtent(MaxLeft);
        if (Room - ColExtent(MaxLeft - 1) < 0)
            break;
    }
    // The lower bound is the first scrollable row; the upper bound is raised to at least that,
    // since std::clamp requires low not above high.
    FTopRow = std::clamp(FTopRow, std::min(FFixedRows, FRowCount - 1), std::max(std::min(FFixedRows, FRowCount - 1), MaxTop));
    FLeftCol =
        std::clamp(FLeftCol, std::min(FFixedCols, FColCount - 1), std::max(std::min(FFixedCols, FColCount - 1), MaxLeft));
}

void TCustomGrid::SetTopRow(int Value)
{
    // The new value is clamped before the comparison, so a request beyond the range that clamps
    // back to the old row does nothing.
    const int Old = FTopRow;
    FTopRow = Value;
    ClampTopLeft();
    if (FTopRow == Old)
        return;
    UpdateScrollBars();
    UpdateEdit();
    Invalidate();
    // The event fires only after the scroll bars, the editor and the repaint are updated.
    TopLeftChanged();
}

void TCustomGrid::SetLeftCol(int Value)
{
    const int Old = FLeftCol;
    FLeftCol = Value;
    ClampTopLeft();
    if (FLeftCol == Old)
        return;
    UpdateScrollBars();
    UpdateEdit();
    Invalidate();
    TopLeftChanged();
}

void TCustomGrid::TopLeftChanged()
{
    Fire(OnTopLeftChanged, this);
}

void TCustomGrid::MakeVisible(int ACol, int ARow)
{
    // Fixed rows are always visible, so only scrollable rows move the view.
    if (ARow >= FFixedRows) {
        if (ARow < FTopRow) {
            SetTopRow(ARow);
        } else {
            int Top = FTopRow;
            auto Bottom = [&] {
                int Y = FixedHeight();
                for (int I = Top; I <= ARow; ++I)
                    Y += RowExtent(I);
                return Y;
            };
            // Moves the top down one row at a time until the rows from the top to ARow fit, or
            // ARow itself is the top when it is taller than the space.
            while (Top < ARow && Bottom() > ClientHeight())
                ++Top;
            SetTopRow(Top);
        }
    }
    // In row-select mode the horizontal position is left alone and changes only by Left and Right
    // keys.
    if (ACol >= FFixedCols && !FOptions.Contains(goRowSelect)) {
        if (ACol < FLeftCol) {
            SetLeftCol(ACol);
        } else {
            int Left = FLeftCol;
            auto Right = [&] {
                int X = FixedWidth();
                for (int I = Left; I <= ACol; ++I)
                    X += ColExtent(I);
                return X;
            };
            while (Left < ACol && Right() > ClientWidth())
                ++Left;
            SetLeftCol(Left);
        }
    }
}

void TCustomGrid::UpdateScrollBars()
{
    // Nothing to do before the window exists; the WM_SIZE case calls this again once it does.
    if (!HandleAllocated())
        return;
    SCROLLINFO Info{};
    Info.cbSize = sizeof(Info);
    Info.fMask = SIF_ALL;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
        Info.nMin = 0;
        // The range covers scrollable rows only; e.g. 10 rows, 1 fixed and FTopRow 3 give nMax 8
        // and nPos 2, with the page the count of fully visible rows.
        Info.nMax = std::max(FRowCount - FFixedRows - 1, 0);
        Info.nPage = static_cast<UINT>(VisibleRowCount());
        Info.nPos = FTopRow - FFixedRows;
        SetScrollInfo(FHandle, SB_VERT, &Info, TRUE);
    }
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
        Info.nMin = 0;
        Info.nMax = std::max(FColCount - FFixedCols - 1, 0);
        Info.nPage = static_cast<UINT>(VisibleColCount());
        Info.nPos = FLeftCol - FFixedCols;
        SetScrollInfo(FHandle, SB_HORZ, &Info, TRUE);
    }
}

void TCustomGrid::ScrollMessage(TMessage& Message, bool Vertical)
{
    const int Code = TWMScroll{Message}.ScrollCode();
    // Targets are rough row or column numbers; SetTopRow and SetLeftCol clamp them, so SB_TOP's 0
    // becomes the first scrollable item and SB_BOTTOM's count becomes the last allowed top.
    const int First = Vertical ? FTopRow : FLeftCol;
    const int Page = Vertical ? VisibleRowCount() : VisibleColCount();
    int Target = First;
    switch (Code) {
    case SB_LINEUP: Target = First - 1; break;
    case SB_LINEDOWN: Target = First + 1; break;
    case SB_PAGEUP: Target = First - Page; break;
    case SB_PAGEDOWN: Target = First + Page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // Without goThumbTracking the view waits for the final SB_THUMBPOSITION message instead of
        // following the thumb.
        if (Code == SB_THUMBTRACK && !FOptions.Contains(goThumbTracking))
            return;
        SCROLLINFO Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = SIF_TRACKPOS;
        GetScrollInfo(FHandle, Vertical ? SB_VERT : SB_HORZ, &Info);
        // Undoes the fixed-count offset UpdateScrollBars took off nPos.
        Target = Info.nTrackPos + (Vertical ? FFixedRows : FFixedCols);
        break;
    }
    case SB_TOP: Target = 0; break;
    case SB_BOTTOM: Target = Vertical ? FRowCount : FColCount; break;
    // Other codes such as SB_ENDSCROLL change nothing and leave Result alone.
    default: return;
    }
    if (Vertical)
        SetTopRow(Target);
    else
        SetLeftCol(Target);
    Message.Result = 0;
}

// ---- current cell and selection ----

bool TCustomGrid::SelectCell(int ACol, int ARow)
{
    // OnSelectCell may refuse the move by its answer.
    return FireQuery(OnSelectCell, this, ACol, ARow);
}

bool TCustomGrid::FocusCell(int ACol, int ARow, bool MoveAnchor)
{
    // Throws for a cell out of range; a refused move returns false and changes nothing.
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount)
        IndexOutOfRange();
    if (!SelectCell(ACol, ARow))
        return false;
    // The editor's text is committed while FCol and FRow still name the old cell, so it is written
    // to that cell.
    if (FEditorMode && (ACol != FCol || ARow != FRow))
        CommitEdit();
    FCol = ACol;
    FRow = ARow;
    // The anchor stays put only when extending a range; the selection spans from the anchor to the
    // new cell, e.g. anchor (2,3) and cell (4,1) give Left 2, Top 1, Right 4, Bottom 3.
    if (MoveAnchor || !FOptions.Contains(goRangeSelect))
        FAnchor = {ACol, ARow};
    FSelection = {std::min(FAnchor.X, ACol), std::min(FAnchor.Y, ARow), std::max(FAnchor.X, ACol),
                  std::max(FAnchor.Y, ARow)};
    if (FOptions.Contains(goRowSelect)) {
        FSelection.Left = FFixedCols;
        FSelection.Right = FColCount - 1;
    }
    MakeVisible(ACol, ARow);
    // Moves the editor to the new cell and loads its text.
    UpdateEdit();
    Invalidate();
    return true;
}

void TCustomGrid::SetCol(int Value)
{
    // Changing only the column resets the anchor, dropping any range.
    if (Value != FCol)
        FocusCell(Value, FRow, true);
}

void TCustomGrid::SetRow(int Value)
{
    if (Value != FRow)
        FocusCell(FCol, Value, true);
}

void TCustomGrid::SetSelection(TGridRect Value)
{
    // Corners given in either order are normalised before the bounds check.
    if (Value.Left > Value.Right)
        std::swap(Value.Left, Value.Right);
    if (Value.Top > Value.Bottom)
        std::swap(Value.Top, Value.Bottom);
    if (Value.Left < 0 || Value.Top < 0 || Value.Right >= FColCount || Value.Bottom >= FRowCount)
        IndexOutOfRange();
    // Sets the fields directly: OnSelectCell is not asked and the view does not scroll; the
    // top-left corner becomes the anchor and the bottom-right one the current cell.
    FAnchor = {Value.Left, Value.Top};
    FCol = Value.Right;
    FRow = Value.Bottom;
    FSelection = Value;
    Invalidate();
}

bool TCustomGrid::IsInSelection(int ACol, int ARow) const
{
    return ACol >= FSelection.Left && ACol <= FSelection.Right && ARow >= FSelection.Top && ARow <= FSelection.Bottom;
}

void TCustomGrid::InvalidateCell(int ACol, int ARow)
{
    if (!HandleAllocated())
        return;
    const TRect R = CellRect(ACol, ARow);
    // Widened by the grid line width to cover the lines Paint draws right of and below the cell.
    const RECT Area{R.Left, R.Top, R.Right + FGridLineWidth, R.Bottom + FGridLineWidth};
    InvalidateRect(FHandle, &Area, FALSE);
}

void TCustomGrid::InvalidateRow(int ARow)
{
    if (!HandleAllocated())
        return;
    // A row scrolled off above the view needs no repaint.
    const int Y = RowTop(ARow);
    if (Y < 0)
        return;
    const RECT Area{0, Y, ClientWidth(), Y + RowExtent(ARow)};
    InvalidateRect(FHandle, &Area, FALSE);
}

// ---- editing ----

bool TCustomGrid::CanEditShow()
{
    // Editing needs goEditing, no row selection, a scrollable current cell and an enabled grid.
    return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && FRow >= FFixedRows &&
           FCol >= FFixedCols && Enabled();
}

std::string TCustomGrid::GetEditText(int ACol, int ARow)
{
    // Starts empty; TStringGrid overrides this to start from the cell's text.
    std::string Value;
    Fire(OnGetEditText, this, ACol, ARow, Value);
    return Value;
}

void TCustomGrid::SetEditText(int ACol, int ARow, const std::string& Value)
{
    Fire(OnSetEditText, this, ACol, ARow, Value);
}

void TCustomGrid::SetEditorMode(bool Value)
{
    if (Value)
        ShowEditor();
    else
        HideEditor();
}

void TCustomGrid::ShowEditor()
{
    // A cell that cannot be edited leaves the editor as it is.
    if (!CanEditShow())
        return;
    // The edit is created on first use as a child of the grid and kept for later cells.
    if (!FInplaceEdit) {
        FInplaceEdit = New<TInplaceEdit>(this);
        FInplaceEdit->FGrid = this;
        FInplaceEdit->SetParent(this);
    }
    // FEditorMode has to be set first, as UpdateEdit does nothing without it.
    FEditorMode = true;
    UpdateEdit();
    FInplaceEdit->SetVisible(true);
    // Focus moves to the edit only if the grid or the edit already had it, so showing the editor
    // does not take focus from another control.
    if (Focused() || (FInplaceEdit->HandleAllocated() && FInplaceEdit->Focused()))
        FInplaceEdit->SetFocus();
    FInplaceEdit->SelectAll();
}

void TCustomGrid::UpdateEdit()
{
    // When no editor is open, a change of cell or size has nothing to move.
    if (!FEditorMode || !FInplaceEdit)
        return;
    if (!CanEditShow()) {
        HideEditor();
        return;
    }
    // Reloading the text discards uncommitted typing, so callers that change the cell commit first
    // as FocusCell does.
    const TRect R = CellRect(FCol, FRow);
    FInplaceEdit->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    FInplaceEdit->SetText(GetEditText(FCol, FRow));
    FInplaceEdit->SetModified(false);
}

void TCustomGrid::CommitEdit()
{
    // Writes only when the text differs from what GetEditText now gives, so untouched edits and
    // the Escape path cause no SetEditText.
    if (!FInplaceEdit || !FInplaceEdit->Visible())
        return;
    const std::string Value = FInplaceEdit->Text();
    if (Value != GetEditText(FCol, FRow))
        SetEditText(FCol, FRow, Value);
}

void TCustomGrid::HideEditor()
{
    if (!FEditorMode)
        return;
    // Cleared first, so a call reached again while committing returns at once.
    FEditorMode = false;
    if (!FInplaceEdit)
        return;
    // Focus is read before hiding, because the hidden edit loses it; only then is it handed back
    // to the grid.
    const bool HadFocus = FInplaceEdit->HandleAllocated() && FInplaceEdit->Focused();
    CommitEdit();
    FInplaceEdit->SetVisible(false);
    if (HadFocus && CanFocus())
        SetFocus();
    // Repaints the cell so its text and focus rectangle show again where the edit was.
    InvalidateCell(FCol, FRow);
}

void TCustomGrid::DoExit()
{
    // With goAlwaysShowEditor the editor stays open when focus leaves the grid.
    if (FEditorMode && !FOptions.Contains(goAlwaysShowEditor))
        HideEditor();
    inherited::DoExit();
}

// ---- painting ----

void TCustomGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState)
{
    // The base only fires OnDrawCell; TStringGrid draws its text first.
    Fire(OnDrawCell, this, ACol, ARow, ARect, AState);
}

void TCustomGrid::Paint()
{
    TCanvas* C = Canvas();
    const int ClientW = ClientWidth();
    const int ClientH = ClientHeight();
    const bool HasFocus = Focused();
    // Fixed rows are always painted, then scrollable rows from FTopRow until one would start past
    // the client area; columns are collected the same way.
    std::vector<int> Rows;
    for (int R = 0; R < FFixedRows; ++R)
        Rows.push_back(R);
    for (int R = FTopRow; R < FRowCount && RowTop(R) < ClientH; ++R)
        Rows.push_back(R);
    std::vector<int> Cols;
    for (int Col = 0; Col < FFixedCols; ++Col)
        Cols.push_back(Col);
    for (int Col = FLeftCol; Col < FColCount && ColLeft(Col) < ClientW; ++Col)
        Cols.push_back(Col);
    int Right = 0;
    int Bottom = 0;
    for (int Row : Rows)
        for (int Col : Cols) {
            const TRect Cell{ColLeft(Col), RowTop(Row), ColLeft(Col) + ColWidths(Col), RowTop(Row) + RowHeights(Row)};
            // Right and Bottom track the painted extent, lines included, so the leftover client
            // area can be filled below.
            Right = std::max(Right, Cell.Right + FGridLineWidth);
            Bottom = std::max(Bottom, Cell.Bottom + FGridLineWidth);
            TGridDrawState State;
            const bool Fixed = Row < FFixedRows || Col < FFixedCols;
            const bool Current = Col == FCol && Row == FRow;
            if (Fixed)
                State.Include(gdFixed);
            if (!Fixed && IsInSelection(Col, Row))
                State.Include(gdSelected);
            if (HasFocus && Current)
                State.Include(gdFocused);
            // The font is reset for each cell because a highlighted cell changes its colour.
            C->SetFont(Font());
            C->Brush()->SetStyle(bsSolid);
            // The current cell inside the selection is drawn unhighlighted unless
            // goDrawFocusSelected or row selection is on.
            const bool Highlight = State.Contains(gdSelected) &&
                                   (!Current || FOptions.Contains(goDrawFocusSelected) || FOptions.Contains(goRowSelect));
            if (Fixed) {
                C->Brush()->SetColor(FFixedColor);
            } else if (Highlight) {
                C->Brush()->SetColor(clHighlight);
                C->Font()->SetColor(clHighlightText);
            } else {
                C->Brush()->SetColor(Color());
            }
            // With DefaultDrawing off, DrawCell's handler must paint the whole cell itself.
            if (FDefaultDrawing)
                C->FillRect(Cell);
            DrawCell(Col, Row, Cell, State);
            if (FDefaultDrawing && Fixed && Ctl3D()) {
                RECT Edge{Cell.Left, Cell.Top, Cell.Right, Cell.Bottom};
                DrawEdge(C->Handle(), &Edge, BDR_RAISEDINNER, BF_RECT);
            }
            // No focus rectangle in row-select mode or while the editor covers the cell.
            if (FDefaultDrawing && State.Contains(gdFocused) && !FOptions.Contains(goRowSelect) && !FEditorMode)
                C->DrawFocusRect(Cell);
            // A line width of 0 draws no grid lines.
            if (FGridLineWidth <= 0)
                continue;
            const bool Vert = FOptions.Contains(Fixed ? goFixedVertLine : goVertLine);
            const bool Horz = FOptions.Contains(Fixed ? goFixedHorzLine : goHorzLine);
            // Lines lie right of and below each cell and are FGridLineWidth wide, which is the
            // spacing between cells.
            C->Brush()->SetColor(Fixed ? clBtnShadow : clSilver);
            if (Vert)
                C->FillRect({Cell.Right, Cell.Top, Cell.Right + FGridLineWidth, Cell.Bottom + FGridLineWidth});
            if (Horz)
                C->FillRect({Cell.Left, Cell.Bottom, Cell.Right + FGridLineWidth, Cell.Bottom + FGridLineWidth});
        }
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    // Paints the area right of and below the last cells in the grid's colour.
    if (Right < ClientW)
        C->FillRect({Right, 0, ClientW, ClientH});
    if (Bottom < ClientH)
        C->FillRect({0, Bottom, std::min(Right, ClientW), ClientH});
}

// ---- keyboard and mouse ----

void TCustomGrid::KeyDown(uint16_t& Key, TShiftState Shift)
{
    inherited::KeyDown(Key, Shift);
    // A key the base handler already used is not handled again.
    if (Key == 0)
        return;
    int C = FCol;
    int R = FRow;
    const bool RowSelect = FOptions.Contains(goRowSelect);
    switch (Key) {
    case VK_UP: --R; break;
    case VK_DOWN: ++R; break;
    case VK_LEFT:
        // In row-select mode Left and Right scroll the view instead of moving the current column.
        if (RowSelect)
            SetLeftCol(FLeftCol - 1);
        else
            --C;
        break;
    case VK_RIGHT:
        if (RowSelect)
            SetLeftCol(FLeftCol + 1);
        else
            ++C;
        break;
    case VK_PRIOR: R -= VisibleRowCount(); break;
    case VK_NEXT: R += VisibleRowCount(); break;
    case VK_HOME:
        // With Ctrl, Home and End go to the first or last row; without it, to the first or last
        // column.
        if (Shift.Contains(ssCtrl))
            R = FFixedRows;
        else
            C = FFixedCols;
        break;
    case VK_END:
        if (Shift.Contains(ssCtrl))
            R = FRowCount - 1;
        else
            C = FColCount - 1;
        break;
    case VK_TAB:
        // Tab without goTabs is left for focus navigation.
        if (!FOptions.Contains(goTabs))
            return;
        // Tab wraps to the start of the next row and Shift+Tab to the end of the previous one;
        // from the first row the clamp below keeps the row, so Shift+Tab there goes to the last
        // column of the same row.
        if (Shift.Contains(ssShift)) {
            if (--C < FFixedCols) {
                C = FColCount - 1;
                --R;
            }
        } else if (++C >= FColCount) {
            C = FFixedCols;
            ++R;
        }
        break;
    case VK_F2:
        ShowEditor();
        Key = 0;
        return;
    // Keys not handled here keep their value for others.
    default: return;
    }
    Key = 0;
    // The target is kept within the scrollable cells, e.g. Page Down past the end stops at the
    // last row.
    C = std::clamp(C, FFixedCols, FColCount - 1);
    R = std::clamp(R, FFixedRows, FRowCount - 1);
    // With Shift and goRangeSelect the anchor stays, extending the selection.
    if (C != FCol || R != FRow)
        FocusCell(C, R, !(Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect)));
}

void TCustomGrid::KeyPress(char& Key)
{
    inherited::KeyPress(Key);
    // Enter toggles the editor.
    if (Key == '\r') {
        if (FEditorMode)
            HideEditor();
        else
            ShowEditor();
        Key = 0;
        return;
    }
    // Control characters never start editing.
    if (static_cast<uint8_t>(Key) < ' ' || !CanEditShow())
        return;
    // A typed character starts editing with it in place of the cell's text.
    ShowEditor();
    // ShowEditor may have declined, so the edit is checked before replacing its text with the
    // typed character and putting the caret after it.
    if (FInplaceEdit && FInplaceEdit->Visible()) {
        FInplaceEdit->SetText(std::string(1, Key));
        FInplaceEdit->SetSelStart(1);
        Key = 0;
    }
}

int TCustomGrid::SizingLine(int X, int Y, bool& Column) const
{
    // Columns are sized only by grabbing their edge within the fixed rows, and rows by their edge
    // within the fixed columns.
    if (FOptions.Contains(goColSizing) && Y < FixedHeight()) {
        for (int C = 0; C < FColCount; ++C) {
            const int Left = ColLeft(C);
            if (Left < 0)
                continue;
            const int Edge = Left + ColWidths(C);
            // The grab zone runs from SizingMargin before the right edge to SizingMargin past the
            // grid line; an edge at 64 with a 1-pixel line accepts X from 62 to 67. The first
            // match wins, and columns scrolled off are skipped.
            if (X >= Edge - SizingMargin && X <= Edge + FGridLineWidth + SizingMargin) {
                Column = true;
                return C;
            }
        }
    }
    if (FOptions.Contains(goRowSizing) && X < FixedWidth()) {
        for (int R = 0; R < FRowCount; ++R) {
            const int Top = RowTop(R);
            if (Top < 0)
                continue;
            const int Edge = Top + RowHeights(R);
            if (Y >= Edge - SizingMargin && Y <= Edge + FGridLineWidth + SizingMargin) {
                Column = false;
                return R;
            }
        }
    }
    return -1;
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The grid takes focus on a left press unless it or its editor already has it.
    if (Button == mbLeft && CanFocus() && !Focused() && !(FInplaceEdit && FInplaceEdit->Focused()))
        SetFocus();
    if (Button == mbLeft) {
        bool Column = false;
        const int Line = SizingLine(X, Y, Column);
        if (Line >= 0) {
            // Records which line is dragged, the mouse coordinate and the size at the start, so
            // MouseMove can size from the total movement.
            FSizingIndex = Line;
            FSizingColumn = Column;
            FSizingStart = Column ? X : Y;
            FSizingOrigin = Column ? ColWidths(Line) : RowHeights(Line);
        } else {
            int C = 0;
            int R = 0;
            MouseToCell(X, Y, C, R);
            // Presses on fixed cells or outside the cells select nothing.
            if (C >= FFixedCols && R >= FFixedRows) {
                if (Shift.Contains(ssDouble) && FOptions.Contains(goEditing))
                    ShowEditor();
                else if (FocusCell(C, R, !(Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect))))
                    // OnSelectCell may have hidden or disabled the grid: its press ended there,
                    // and a later move with the button held must select no range.
                    FSelecting = FOptions.Contains(goRangeSelect) && ShownAndEnabled();
            }
        }
    }
    // The base handler runs for every press, including sizing ones.
    inherited::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FSizingIndex >= 0) {
        // The new size is the start size plus the movement, never below 0; e.g. start size 64,
        // press at 64 and X 80 give 80.
        const int Size = std::max(FSizingOrigin + (FSizingColumn ? X : Y) - FSizingStart, 0);
        if (FSizingColumn)
            SetColWidths(FSizingIndex, Size);
        else
            SetRowHeights(FSizingIndex, Size);
    } else if (FSelecting && Shift.Contains(ssLeft)) {
        int C = 0;
        int R = 0;
        MouseToCell(X, Y, C, R);
        // Dragging keeps the anchor, so the selection stretches from the pressed cell to the one
        // under the mouse.
        if (C >= FFixedCols && R >= FFixedRows && (C != FCol || R != FRow))
            FocusCell(C, R, false);
    }
    inherited::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Ends any sizing or range drag, for whichever button is released.
    FSizingIndex = -1;
    FSelecting = false;
    inherited::MouseUp(Button, Shift, X, Y);
}

bool TCustomGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    if (inherited::DoMouseWheelDown(Shift, MousePos))
        return true;
    // The wheel moves the current cell one row instead of only scrolling, and is reported as
    // handled even at the last row.
    if (FRow < FRowCount - 1)
        FocusCell(FCol, FRow + 1, true);
    return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    if (inherited::DoMouseWheelUp(Shift, MousePos))
        return true;
    // Stops at the first scrollable row.
    if (FRow > FFixedRows)
        FocusCell(FCol, FRow - 1, true);
    return true;
}

void TCustomGrid::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // A sizing or selecting press whose mouse is taken away follows the pointer no more.
        if (PressCancelled(Message)) {
            FSizingIndex = -1;
            FSelecting = false;
        }
        inherited::Dispatch(Message);
        break;
    case WM_GETDLGCODE:
        // The answer is set without asking the base, so arrows and characters always reach the
        // grid.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        if (FOptions.Contains(goTabs))
            Message.Result |= DLGC_WANTTAB;
        break;
    case WM_VSCROLL:
        // A zero LParam means the grid's own scroll bar sent the message, not a child scroll bar
        // control.
        if (Message.LParam == 0)
            ScrollMessage(Message, true);
        else
            inherited::Dispatch(Message);
        break;
    case WM_HSCROLL:
        if (Message.LParam == 0)
            ScrollMessage(Message, false);
        else
            inherited::Dispatch(Message);
        break;
    case WM_SETCURSOR: {
        POINT P;
        GetCursorPos(&P);
        const TPoint At = ScreenToClient({P.x, P.y});
        bool Column = false;
        // Over a sizing line in the client area the split cursor is set, and Result 1 stops
        // further cursor handling.
        if (TWMSetCursor{Message}.HitTest() == HTCLIENT && SizingLine(At.X, At.Y, Column) >= 0) {
            ::SetCursor(CursorHandle(Column ? crHSplit : crVSplit));
            Message.Result = 1;
            break;
        }
        inherited::Dispatch(Message);
        break;
    }
    case WM_SIZE:
        inherited::Dispatch(Message);
        // The window's size changes what fits, so the scroll position is clamped again and the
        // scroll bars and editor follow.
        ClampTopLeft();
        UpdateScrollBars();
        UpdateEdit();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        inherited::Dispatch(Message);
        // Repaints the current cell, or its whole row in row-select mode, so the focus state
        // shows.
        InvalidateCell(FCol, FRow);
        if (FOptions.Contains(goRowSelect))
            InvalidateRow(FRow);
        break;
    case CM_FONTCHANGED:
        inherited::Dispatch(Message);
        // The editor follows the grid's font.
        if (FInplaceEdit)
            FInplaceEdit->SetFont(Font());
        break;
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TStringGrid

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner)
{
    // Sizes the cell storage to the counts the base constructor set; that constructor sizes only
    // the width and height arrays.
    SizeChanged(0, 0);
}

void TStringGrid::SizeChanged(int, int)
{
    // Storage is row-major, FCells[row][col]; resizing keeps the text of cells still in range.
    FCells.resize(static_cast<size_t>(RowCount()));
    for (auto& Row : FCells)
        Row.resize(static_cast<size_t>(ColCount()));
}

TStringGrid::TCell* TStringGrid::CellAt(int ACol, int ARow)
{
    // Checks against the stored vectors themselves, giving nullptr for any cell outside them.
    if (ACol < 0 || ARow < 0 || ARow >= static_cast<int>(FCells.size()) ||
        ACol >= static_cast<int>(FCells[static_cast<size_t>(ARow)].size()))
        return nullptr;
    return &FCells[static_cast<size_t>(ARow)][static_cast<size_t>(ACol)];
}

std::string TStringGrid::Cells(int ACol, int ARow) const
{
    // Out-of-range reads give an empty string instead of throwing; const_cast lets the reader
    // reuse CellAt.
    const TCell* Cell = const_cast<TStringGrid*>(this)->CellAt(ACol, ARow);
    return Cell ? Cell->Text : std::string();
}

void TStringGrid::SetCells(int ACol, int ARow, const std::string& Value)
{
    TCell* Cell = CellAt(ACol, ARow);
    if (!Cell)
        IndexOutOfRange();
    // Writing the same text skips the repaint.
    if (Cell->Text == Value)
        return;
    Cell->Text = Value;
    InvalidateCell(ACol, ARow);
}

TObject* TStringGrid::Objects(int ACol, int ARow) const
{
    const TCell* Cell = const_cast<TStringGrid*>(this)->CellAt(ACol, ARow);
    // Only the pointer is kept; setting one does not repaint.
    return Cell ? Cell->Object : nullptr;
}

void TStringGrid::SetObjects(int ACol, int ARow, TObject* Value)
{
    TCell* Cell = CellAt(ACol, ARow);
    if (!Cell)
        IndexOutOfRange();
    Cell->Object = Value;
}

void TStringGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState)
{
    if (DefaultDrawing())
        Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, Cells(ACol, ARow));
    inherited::DrawCell(ACol, ARow, ARect, AState);
}

std::string TStringGrid::GetEditText(int ACol, int ARow)
{
    // The editor starts from the cell's text, which OnGetEditText may still change.
    std::string Value = Cells(ACol, ARow);
    Fire(OnGetEditText, this, ACol, ARow, Value);
    return Value;
}

void TStringGrid::SetEditText(int ACol, int ARow, const std::string& Value)
{
    // The text is stored in the cell before OnSetEditText fires, so the handler sees the new
    // value.
    SetCells(ACol, ARow, Value);
    inherited::SetEditText(ACol, ARow, Value);
}
