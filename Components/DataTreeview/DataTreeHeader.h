// The header strip of a data tree and its columns.
//
// A column has an index (its place in the collection, fixed at creation; cells, events
// and the tree address columns by index) and a position (its place in the display
// order, which the user changes by dragging header buttons). TDataTreeColumns keeps the
// position-to-index table, each column's left edge, the widths with their limits and
// automatic sizing, answers the geometry questions of painting and hit testing, and
// streams the columns in a binary format of its own.
//
// Per-row layouts: the two geometry operations take the row's node, so that a columns
// class can give every row a layout of its own. Contract for an override:
//   GetColumnAndBounds (Node, P, Left, Right, Relative): the column under P.X in the row
//     of Node and its span in client coordinates; Left starts at the tree's OffsetX when
//     Relative, else 0; InvalidColumn when P.X lies right of every column of that row.
//   GetColumnBounds (Node, Column, Left, Right): the span of Column in the row of Node in
//     client coordinates, OffsetX included; NoColumn spans the whole client width.
//   Node nil means no particular row (header, whole-tree geometry): answer the shared
//   layout, which is the header's.
// TDTHeader makes its columns through the virtual GetColumnsClass, so a header class
// chooses the columns class.
//
// The header lives in the tree window's non-client area; the tree passes every window
// message to HandleMessage first and paints the strip through PaintHeader.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Components/DataTreeview/DataTreeTypes.h"
#include "Components/DataTreeview/DataTreeViewTypes.h"
#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include "platform/core/Component.h"
#include "platform/core/Streams.h"
#include "platform/ui/Controls.h"

class TBaseDataTree;
class TDTHeader;
class TDTDragImage;

enum TDataTreeColumnStyle : uint8_t { nsText, nsOwnerDraw };
enum class TDTHeaderColumnLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// Where a header button's content goes, in the tree's window coordinates.
struct TDTHeaderLayout {
    TPoint GlyphPos;
    TPoint SortGlyphPos;
    TRect TextBounds;
};

enum TDTColumnOption : uint8_t {
    coAllowClick,      // the button can be pressed and clicked
    coDraggable,       // the button can be dragged to another position
    coEnabled,         // drawn enabled; hot tracking and pressing need it
    coParentBidiMode,  // BiDiMode follows the tree's
    coParentColor,     // Color follows the tree's colour
    coResizable,       // the right edge can be dragged
    coShowDropMark,    // a drop mark shows while another column is dragged over it
    coVisible,         // shown; an invisible column takes no width and is never hit
    coAutoSpring,      // takes part in spring resizing
};
using TDTColumnOptions = TSet<TDTColumnOption>;
constexpr TDTColumnOptions DefaultColumnOptions = TDTColumnOptions::FromBits(0xFF);

enum TDTHeaderOption : uint8_t {
    hoAutoResize,      // one column takes the remaining width
    hoColumnResize,    // right edges can be dragged
    hoDblClickResize,  // a double click on an edge fits the column to its content
    hoDrag,            // buttons can be dragged
    hoHotTrack,        // hot button highlighting
    hoOwnerDraw,       // owner-drawn buttons
    hoRestrictDrag,    // the drag image moves horizontally only
    hoShowHint,        // header hints
    hoShowImages,      // column glyphs
    hoShowSortGlyphs,  // sort arrow
    hoVisible,         // the strip is shown
    hoAutoSpring,      // spring resizing
};
using TDTHeaderOptions = TSet<TDTHeaderOption>;

enum TDTHeaderStyle : uint8_t { hsThickButtons, hsFlatButtons, hsPlates, hsXPStyle };

enum THeaderState : uint8_t {
    hsAutoSizing,
    hsDragging,     // a column drag runs
    hsDragPending,  // left button down on a draggable button, threshold not yet passed
    hsLoading,      // columns are being read
    hsTracking,     // a column is being resized
    hsTrackPending, // left button down on a splitter
};
using THeaderStates = TSet<THeaderState>;

class TDataTreeColumns;
using TDataTreeColumnsClass = TDataTreeColumns* (*)(TDTHeader* Header);
template <class T>
TDataTreeColumns* MakeDataTreeColumns(TDTHeader* Header)
{
    return New<T>(Header);
}

class TDataTreeColumn : public TPersistent {
    TARN_CLASS(TDataTreeColumn, TPersistent)
public:
    // The column adds itself to Collection, at the last position.
    explicit TDataTreeColumn(TDataTreeColumns* Collection);
    // Leaves the collection, keeping its position table and the header's column
    // references (hot, pressed, main, sort ...) consistent.
    ~TDataTreeColumn() override;

    void Assign(TPersistent* Source) override;
    // Whether every setting but the left edge equals Other's.
    virtual bool Equals(TDataTreeColumn* Other) const;
    // The caption when it fits the ANSI range, else "Column <index>".
    virtual std::string GetDisplayName() const;
    // The button rectangle in the tree's window coordinates, without the scroll offset.
    virtual TRect GetRect() const;
    // Lays out the button's content inside Client (the button less its edge): where the
    // header glyph, the sort glyph and the caption go, each when it is shown.
    TDTHeaderLayout ComputeHeaderLayout(HDC DC, const TRect& Client, bool UseHeaderGlyph, bool UseSortGlyph) const;

    TDataTreeColumns* Collection() const { return FCollection; }
    TDTHeader* Header() const;
    TBaseDataTree* Tree() const;
    int Index() const;
    // Moves the column to another place in the collection; the display order stays.
    virtual void SetIndex(int Value);

    const std::wstring& Text() const { return FText; }
    void SetText(const std::wstring& Value);
    const std::wstring& Hint() const { return FHint; }
    void SetHint(const std::wstring& Value) { FHint = Value; }
    // The form-stream properties "WideText" and "WideHint", in which Text and Hint are
    // stored, each only when not empty: written as a wide string; read from a wide or an
    // ANSI string.
    bool StoresWideText() const { return !FText.empty(); }
    void WriteWideText(TStream* Stream) const;
    void ReadWideText(TStream* Stream);
    bool StoresWideHint() const { return !FHint.empty(); }
    void WriteWideHint(TStream* Stream) const;
    void ReadWideHint(TStream* Stream);
    // Left edge in content coordinates: the widths of the visible columns before it.
    int Left() const { return FLeft; }
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TColumnPosition Position() const { return FPosition; }
    void SetPosition(TColumnPosition Value);
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int Value);
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int Value);
    TDataTreeColumnStyle Style() const { return FStyle; }
    void SetStyle(TDataTreeColumnStyle Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode Value);
    TDTHeaderColumnLayout Layout() const { return FLayout; }
    void SetLayout(TDTHeaderColumnLayout Value);
    int Margin() const { return FMargin; }
    // A negative margin is stored as 4.
    void SetMargin(int Value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    TDTColumnOptions Options() const { return FOptions; }
    void SetOptions(TDTColumnOptions Value);
    int32_t Tag() const { return FTag; }
    void SetTag(int32_t Value) { FTag = Value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // The width before the last change.
    int LastWidth() const { return FLastWidth; }
    // The fraction of a pixel carried between spring resizes.
    float SpringRest() const { return FSpringRest; }

protected:
    // Tells the collection of a change of this column (AllItems: of all columns).
    void Changed(bool AllItems);

private:
    friend class TDataTreeColumns;
    friend class TDTHeader;

    // Tells of a changed width limit and holds the width to it.
    void LimitChanged();

    TDataTreeColumns* FCollection;
    std::wstring FText;
    std::wstring FHint;
    int FLeft = 0;
    int FWidth = 50;
    TColumnPosition FPosition = 0;
    int FMinWidth = 10;
    int FMaxWidth = 10000;
    TDataTreeColumnStyle FStyle = nsText;
    int FImageIndex = -1;
    TBiDiMode FBiDiMode = bdLeftToRight;
    TDTHeaderColumnLayout FLayout = TDTHeaderColumnLayout::blGlyphLeft;
    int FMargin = 4;
    int FSpacing = 4;
    TDTColumnOptions FOptions = DefaultColumnOptions;
    int32_t FTag = 0;
    TAlignment FAlignment = taLeftJustify;
    int FLastWidth = 50;
    TColor FColor = clWindow;
    float FSpringRest = 0;
};

class TDataTreeColumns : public TPersistent {
    TARN_CLASS(TDataTreeColumns, TPersistent)
public:
    explicit TDataTreeColumns(TDTHeader* AHeader);
    ~TDataTreeColumns() override;

    void Assign(TPersistent* Source) override;
    // Same columns with the same settings in the same display order.
    bool Equals(TDataTreeColumns* Other) const;

    TDTHeader* Header() const { return FHeader; }
    TBaseDataTree* Tree() const;
    int Count() const { return static_cast<int>(FItems.size()); }
    // The column with Index limited to the existing ones; nil without columns.
    TDataTreeColumn* Items(int Index) const;
    virtual TDataTreeColumn* Add();
    void Delete(int Index);
    virtual void Clear();
    // Position recomputation, auto sizing and repaints wait for the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // The collection's notification after a change of Item (nil: of the whole collection).
    virtual void Update(TDataTreeColumn* Item);

    // Per-row geometry (see the contract at the top of this file).
    virtual TColumnIndex GetColumnAndBounds(PDataNode Node, TPoint P, int& Left, int& Right, bool Relative = true);
    virtual void GetColumnBounds(PDataNode Node, TColumnIndex Column, int& Left, int& Right);
    // The visible column whose span holds P.X, in header coordinates (P.Y from 0 at the
    // top of the strip); InvalidColumn for a point outside the tree.
    virtual TColumnIndex ColumnFromPosition(TPoint P, bool Relative = true);
    // The column shown at PositionIndex; NoColumn beyond the last position.
    virtual TColumnIndex ColumnFromPosition(TColumnPosition PositionIndex);
    // Paints the part R of the header strip (R in the coordinates the strip is drawn in)
    // onto DC through the off-screen bitmap, in one copy: the background and the buttons in
    // the header's style, themed, or drawn by the application through the tree's header
    // drawing events. HOffset moves every button (the tree passes OffsetX); VOffset is not
    // used here. False when a drawing event freed the tree (and the columns with it).
    virtual bool PaintHeader(HDC DC, const TRect& R, int HOffset, int VOffset);
    // A caption in Bounds, cut with an ellipsis when it does not fit; disabled captions
    // are embossed.
    void DrawButtonText(HDC DC, const std::wstring& Caption, const TRect& Bounds, bool Enabled, bool Hot,
                        UINT DrawFormat);
    // A button of the hsXPStyle look, drawn by hand.
    void DrawXPButton(HDC DC, const TRect& Button, bool DrawSplitter, bool Down, bool Hover);

    TColumnIndex GetFirstVisibleColumn() const;
    TColumnIndex GetLastVisibleColumn() const;
    TColumnIndex GetNextColumn(TColumnIndex Column) const;
    TColumnIndex GetPreviousColumn(TColumnIndex Column) const;
    TColumnIndex GetNextVisibleColumn(TColumnIndex Column) const;
    TColumnIndex GetPreviousVisibleColumn(TColumnIndex Column) const;
    std::vector<TDataTreeColumn*> GetVisibleColumns() const;
    bool IsValidColumn(TColumnIndex Column) const { return Column >= 0 && Column < Count(); }
    // Right edge of the last visible column in display order; 0 without one.
    int TotalWidth() const;
    const std::vector<TColumnIndex>& PositionToIndex() const { return FPositionToIndex; }

    // Binary form: count, column records in index order, position table. Version is the
    // header stream's (fields newer than Version are not read).
    void LoadFromStream(TStream* Stream, int Version);
    void SaveToStream(TStream* Stream);

    // The column that gives way under hoAutoResize takes the client width the other
    // visible columns leave; with CurrentIndex >= 0 only columns right of it give way.
    void AdjustAutoSize(TColumnIndex CurrentIndex, bool Force = false);
    // Resizes Column to NewWidth, scrolling the strip and client area beside it in steps.
    void AnimatedResize(TColumnIndex Column, int NewWidth);
    // Makes the column under P (client point) hot; True when the hot column changed.
    bool AdjustHoverColumn(TPoint P);
    // Presses the column under P (client point); answers the column found.
    TColumnIndex AdjustDownColumn(TPoint P);
    // A click on the column under P (client point): fires the header click when the
    // column is clickable and pressed (or Force).
    void HandleClick(TPoint P, TMouseButton Button, bool Force, bool DblClick);
    // Rebuilds the position table from the columns' Position values (end of loading).
    void FixPositions();
    void UpdatePositions(bool Force = false);
    void InitializePositionArray();
    void MovePosition(TColumnIndex Column, TColumnPosition NewPosition);
    void IndexChanged(int OldIndex, int NewIndex);

    TColumnIndex HoverIndex() const { return FHoverIndex; }
    TColumnIndex DownIndex() const { return FDownIndex; }
    TColumnIndex TrackIndex() const { return FTrackIndex; }
    TColumnIndex ClickIndex() const { return FClickIndex; }
    // The tree's clicks on a row name the column they hit.
    void SetClickIndex(TColumnIndex Value) { FClickIndex = Value; }
    TColumnIndex DragIndex() const { return FDragIndex; }
    TColumnIndex DropTarget() const { return FDropTarget; }
    bool DropBefore() const { return FDropBefore; }

private:
    friend class TDataTreeColumn;
    friend class TDTHeader;

    void InsertItem(TDataTreeColumn* Item);
    void RemoveItem(TDataTreeColumn* Item);
    void ColumnDestroying(TDataTreeColumn* Item);
    void Changed();
    bool TreeLoading() const;
    void InvalidateButton(TColumnIndex Column);
    struct TStripPaint;
    TStripPaint StripPaintOf(TCanvas* Canvas, const TRect& R) const;
    // The strip behind the buttons: the application's, the theme's or the plain background.
    // The strip's parts fire the header drawing events, whose handlers may free the tree:
    // these answer false once Alive says it is gone, and touch nothing more.
    bool PaintStripBackground(const TStripPaint& Strip, HDC DC, const TRect& HeaderRect,
                              const TLifeFlag::TWatch& Alive);
    THeaderPaintInfo ButtonPaintInfo(const TStripPaint& Strip, TColumnIndex Index, const TRect& Button) const;
    // One button, clipped to the painted part of the strip; the caller lifts the clip.
    bool PaintButton(const TStripPaint& Strip, HDC DC, TColumnIndex Index, const TRect& Button,
                     const TLifeFlag::TWatch& Alive);
    void PaintButtonBackground(HDC DC, const THeaderPaintInfo& PaintInfo, bool Themed);
    // Glyph, caption, sort glyph and drop mark; the parts in Wanted are left to the
    // application's advanced header drawing.
    bool PaintButtonContent(TCanvas* Canvas, THeaderPaintInfo& PaintInfo, THeaderPaintElements Wanted, bool Themed,
                            const TLifeFlag::TWatch& Alive);

    TDTHeader* FHeader;
    TDataTreeColumnClass FItemClass;
    std::vector<TDataTreeColumn*> FItems;
    int FUpdateCount = 0;
    std::unique_ptr<TBitmap, TObjectDeleter> FHeaderBitmap;
    TColumnIndex FHoverIndex = NoColumn;
    TColumnIndex FDownIndex = NoColumn;
    TColumnIndex FTrackIndex = NoColumn;
    TColumnIndex FClickIndex = NoColumn;
    std::vector<TColumnIndex> FPositionToIndex;
    bool FNeedPositionsFix = false;
    bool FClearing = false;
    TColumnIndex FDragIndex = NoColumn;
    TColumnIndex FDropTarget = NoColumn;
    bool FDropBefore = false;
};

class TDTHeader : public TPersistent {
    TARN_CLASS(TDTHeader, TPersistent)
public:
    explicit TDTHeader(TBaseDataTree* AOwner);
    ~TDTHeader() override;

    // Makes the columns from GetColumnsClass, which a descendant header overrides.
    void AfterConstruction() override;
    void Assign(TPersistent* Source) override;

    TBaseDataTree* Tree() const { return FTree; }
    virtual TDataTreeColumnsClass GetColumnsClass();

    TDataTreeColumns* Columns() const { return FColumns.get(); }
    void SetColumns(TDataTreeColumns* Value);
    // The tree shows columns when the header has at least one.
    bool UseColumns() const { return FColumns && FColumns->Count() > 0; }
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    TDTHeaderOptions Options() const { return FOptions; }
    void SetOptions(TDTHeaderOptions Value);
    THeaderStates States() const { return FStates; }
    TDTHeaderStyle Style() const { return FStyle; }
    void SetStyle(TDTHeaderStyle Value);
    TColor Background() const { return FBackground; }
    void SetBackground(TColor Value);
    TColumnIndex AutoSizeIndex() const { return FAutoSizeIndex; }
    void SetAutoSizeIndex(TColumnIndex Value);
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    // NoColumn without columns.
    TColumnIndex MainColumn() const;
    void SetMainColumn(TColumnIndex Value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TColumnIndex SortColumn() const { return FSortColumn; }
    void SetSortColumn(TColumnIndex Value);
    TSortDirection SortDirection() const { return FSortDirection; }
    void SetSortDirection(TSortDirection Value);
    // While resizing: the client x of the resized column's left edge.
    int LeftTrackPos() const { return FLeftTrackPos; }
    // The image of the button a column drag carries.
    TDTDragImage* DragImage() const { return FDragImage.get(); }

    // The font size scaled by M / D.
    virtual void ChangeScale(int M, int D);
    // Whether P (client point) is on a resizable column's right edge; sets the tracked
    // column and its left edge.
    virtual bool DetermineSplitterIndex(TPoint P);
    // Whether P (client point) lies in the header strip.
    virtual bool InHeader(TPoint P);
    // The header's part of the tree's message handling; True when it consumed Message.
    virtual bool HandleMessage(TMessage& Message);
    // The tree recomputes its header rectangle and window frame.
    virtual void RecalculateHeader();
    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToStream(TStream* Stream);
    // The tree's form-stream property "Columns" (DataTreeColumnsValue.cpp): the columns as
    // a collection value, each column the list of its published properties that differ
    // from their defaults. Stored when the header has columns and CanWriteColumns allows
    // it. Reading replaces the columns with those of the value; a value that does not
    // read, or one of more than MaxValueColumns columns, raises EReadError and leaves the
    // columns as they were.
    virtual bool CanWriteColumns() const { return true; }
    // The headers of this system show an object's parameters as columns, and an object
    // counts its parameters in 16 bits: a value of more columns was written by no header,
    // and making them would only spend memory and time on columns nobody shows.
    static constexpr int MaxValueColumns = 65535;
    bool StoresColumns() const { return UseColumns() && CanWriteColumns(); }
    void WriteColumns(TStream* Stream);
    void ReadColumns(TStream* Stream);

    // Redraws the header, or only Column's button (to the strip's right end with
    // ExpandToBorder).
    void Invalidate(TDataTreeColumn* Column, bool ExpandToBorder = false);
    // Spreads a change of the header width over the coAutoSpring columns.
    void UpdateSpringColumns();
    // End of loading: positions stored while loading take effect, the main column is
    // brought into range.
    void Loaded();
    // The tree took its parent's font (it tells the header after the font changed, not
    // before, as it would through HandleMessage): with ParentFont the header takes it too.
    void ParentFontChanged();
    // The tree passes on the removal of components: the header drops its Images or
    // PopupMenu when they are freed.
    void Notification(TComponent* AComponent, TOperation Operation);

private:
    friend class TDataTreeColumns;
    friend class TDataTreeColumn;

    // Message handlers of HandleMessage; the bool ones answer whether they consumed it.
    bool CancelMouseOperation(TMessage& Message);
    void StopMouseOperation();
    bool SetHeaderCursor(TMessage& Message);
    void NCMouseMove(TMessage& Message);
    bool HeaderTimer(TMessage& Message);
    bool NCLButtonDown(TMessage& Message);
    bool MouseMove(TMessage& Message);
    bool LButtonUp(TMessage& Message);
    void NCDoubleClick(TMessage& Message, TMouseButton Button);
    void NCButtonDown(TMessage& Message, TMouseButton Button);
    bool NCRButtonUp(TMessage& Message);
    void NCMButtonUp(TMessage& Message);

    // The client point of a message's screen point, and header coordinates of a client point.
    TPoint ClientPoint(const TMessage& Message) const;
    TPoint CursorClientPoint() const;
    int HeaderY(TPoint ClientPoint) const { return ClientPoint.Y + FHeight; }
    bool MouseOperationRunning() const;
    // False when painting the dragged button freed the tree (and this header).
    bool PrepareColumnDrag(TPoint ScreenPoint);
    void FollowColumnDrag(TPoint ScreenPoint);
    void DropColumn(TPoint ScreenPoint);
    void ImagesChanged(TObject* Sender);
    bool Loading() const;
    void SortIfAutomatic();
    void RestartHeaderTimer();

    TBaseDataTree* FTree;
    std::unique_ptr<TDataTreeColumns, TObjectDeleter> FColumns;
    int FHeight = 17;
    std::unique_ptr<TFont, TObjectDeleter> FFont;
    bool FParentFont = false;
    TDTHeaderOptions FOptions{hoColumnResize, hoDrag};
    THeaderStates FStates;
    int FLeftTrackPos = 0;
    TDTHeaderStyle FStyle = hsThickButtons;
    TColor FBackground = clBtnFace;
    TColumnIndex FAutoSizeIndex = NoColumn;
    TPopupMenu* FPopupMenu = nullptr;
    TColumnIndex FMainColumn = NoColumn;
    TCustomImageList* FImages = nullptr;
    std::unique_ptr<TChangeLink, TObjectDeleter> FImageChangeLink;
    TColumnIndex FSortColumn = NoColumn;
    TSortDirection FSortDirection = sdAscending;
    TPoint FTrackStart;
    TPoint FDragStart;
    std::unique_ptr<TDTDragImage, TObjectDeleter> FDragImage;
    int FLastWidth = 0;
};
