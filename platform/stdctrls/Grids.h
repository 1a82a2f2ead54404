// Grids: a table of cells with fixed header rows and columns, scrolling, selection,
// sizing of rows and columns with the mouse and editing in place. TDrawGrid leaves the
// cells to OnDrawCell; TStringGrid keeps a text and an object for each cell.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Controls.h"

TARN_DECLARE_EXCEPTION(EInvalidGridOperation, Exception);

enum TGridOption : uint8_t {
    goFixedVertLine,
    goFixedHorzLine,
    goVertLine,
    goHorzLine,
    goRangeSelect,
    goDrawFocusSelected,
    goRowSizing,
    goColSizing,
    goRowMoving,
    goColMoving,
    goEditing,
    goTabs,
    goRowSelect,
    goAlwaysShowEditor,
    goThumbTracking,
};
using TGridOptions = TSet<TGridOption>;

enum TGridDrawStateItem : uint8_t { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateItem>;

// Columns Left..Right and rows Top..Bottom, both inclusive.
struct TGridRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

class TCustomGrid;

using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TGetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, std::string& Value)>;
using TSetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, const std::string& Value)>;

// The editor a grid shows over the cell being edited.
class TInplaceEdit : public TCustomEdit {
    TARN_CLASS(TInplaceEdit, TCustomEdit)
public:
    explicit TInplaceEdit(TComponent* AOwner);

    TCustomGrid* Grid() const { return FGrid; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;

private:
    friend class TCustomGrid;
    TCustomGrid* FGrid = nullptr;
};

class TCustomGrid : public TCustomControl {
    TARN_CLASS(TCustomGrid, TCustomControl)
public:
    explicit TCustomGrid(TComponent* AOwner);

    // At least 1; fewer rows than fixed rows lower FixedRows to RowCount - 1.
    int RowCount() const { return FRowCount; }
    void SetRowCount(int Value);
    int ColCount() const { return FColCount; }
    void SetColCount(int Value);
    // Raises EInvalidGridOperation when not below RowCount (ColCount).
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int Value);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int Value);
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int Value);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int Value);
    int ColWidths(int Index) const;
    void SetColWidths(int Index, int Value);
    int RowHeights(int Index) const;
    void SetRowHeights(int Index, int Value);
    int GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int Value);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions Value);
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value) { FDefaultDrawing = Value; }

    // The current cell; moving it asks OnSelectCell, which may refuse.
    int Col() const { return FCol; }
    void SetCol(int Value);
    int Row() const { return FRow; }
    void SetRow(int Value);
    TGridRect Selection() const { return FSelection; }
    void SetSelection(TGridRect Value);
    // The first scrolling row and column shown.
    int TopRow() const { return FTopRow; }
    void SetTopRow(int Value);
    int LeftCol() const { return FLeftCol; }
    void SetLeftCol(int Value);
    int VisibleRowCount();
    int VisibleColCount();

    // The cell's rectangle in client coordinates; empty when it is not shown.
    TRect CellRect(int ACol, int ARow);
    // The cell under a client point; -1 and -1 outside the cells.
    void MouseToCell(int X, int Y, int& ACol, int& ARow);

    bool EditorMode() const { return FEditorMode; }
    void SetEditorMode(bool Value);
    TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TGetEditEvent OnGetEditText;
    TSetEditEvent OnSetEditText;
    TNotifyEvent OnTopLeftChanged;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;
    void Paint() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    void DoExit() override;

    virtual void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState);
    virtual bool SelectCell(int ACol, int ARow);
    virtual bool CanEditShow();
    virtual std::string GetEditText(int ACol, int ARow);
    virtual void SetEditText(int ACol, int ARow, const std::string& Value);
    // ColCount or RowCount changed from the old counts.
    virtual void SizeChanged(int, int) {}
    virtual void TopLeftChanged();
    void InvalidateCell(int ACol, int ARow);
    void InvalidateRow(int ARow);
    void ShowEditor();
    void HideEditor();
    // Moves the current cell; false when OnSelectCell refused.
    bool FocusCell(int ACol, int ARow, bool MoveAnchor);

private:
    friend class TInplaceEdit;

    int ColExtent(int Index) const { return ColWidths(Index) + FGridLineWidth; }
    int RowExtent(int Index) const { return RowHeights(Index) + FGridLineWidth; }
    int FixedWidth() const;
    int FixedHeight() const;
    int ColLeft(int ACol) const;
    int RowTop(int ARow) const;
    void ClampTopLeft();
    void MakeVisible(int ACol, int ARow);
    void UpdateScrollBars();
    void ScrollMessage(TMessage& Message, bool Vertical);
    void UpdateEdit();
    void CommitEdit();
    void SetSizeCount(int Cols, int Rows);
    bool IsInSelection(int ACol, int ARow) const;
    int SizingLine(int X, int Y, bool& Column) const;

    int FRowCount = 5;
    int FColCount = 5;
    int FFixedRows = 1;
    int FFixedCols = 1;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    std::vector<int> FColWidths;
    std::vector<int> FRowHeights;
    int FGridLineWidth = 1;
    TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    TColor FFixedColor = clBtnFace;
    TScrollStyle FScrollBars = ssBoth;
    TBorderStyle FBorderStyle = bsSingle;
    bool FDefaultDrawing = true;
    int FCol = 1;
    int FRow = 1;
    TPoint FAnchor{1, 1};
    TGridRect FSelection{1, 1, 1, 1};
    int FTopRow = 1;
    int FLeftCol = 1;
    bool FEditorMode = false;
    TInplaceEdit* FInplaceEdit = nullptr;
    // Sizing a column (or row) with the mouse: its index and where the drag started.
    int FSizingIndex = -1;
    bool FSizingColumn = false;
    int FSizingStart = 0;
    int FSizingOrigin = 0;
    bool FSelecting = false;
};

class TDrawGrid : public TCustomGrid {
    TARN_CLASS(TDrawGrid, TCustomGrid)
public:
    using TCustomGrid::TCustomGrid;
};

// A grid whose cells hold texts and objects; the objects are not owned.
class TStringGrid : public TDrawGrid {
    TARN_CLASS(TStringGrid, TDrawGrid)
public:
    explicit TStringGrid(TComponent* AOwner);

    // An empty text and nil outside the grid; writing outside it raises EInvalidGridOperation
    // "Grid index out of range".
    std::string Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const std::string& Value);
    TObject* Objects(int ACol, int ARow) const;
    void SetObjects(int ACol, int ARow, TObject* Value);

protected:
    void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
    std::string GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const std::string& Value) override;
    void SizeChanged(int OldColCount, int OldRowCount) override;

private:
    struct TCell {
        std::string Text;
        TObject* Object = nullptr;
    };
    TCell* CellAt(int ACol, int ARow);

    // Rows of cells.
    std::vector<std::vector<TCell>> FCells;
};
