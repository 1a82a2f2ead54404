/*
 * Manages the tree's header columns. FItems lists the columns in index order, and FPositionToIndex
 * maps each display position to an index. UpdatePositions walks that table to set each column's
 * FPosition and FLeft, adding the widths of visible columns only. A column change runs Changed,
 * then Update unless FUpdateCount is above zero; Update rebuilds positions, resizes the
 * self-sizing column and invalidates. Hit testing, navigation between visible columns and painting
 * all follow position order; painting draws the strip into a 32-bit bitmap and copies it to the
 * target. Calls into tree handlers are followed by a TLifeFlag check and stop once the tree is
 * gone.
 */
#include "Components/DataTreeview/DataTreeHeader.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeHeaderStream.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/Format.h"

TDataTreeColumns::TDataTreeColumns(TDTHeader* AHeader) : FHeader(AHeader), FHeaderBitmap(New<TBitmap>())
{
    FHeaderBitmap->SetPixelFormat(pf32bit);
}

TDataTreeColumns::~TDataTreeColumns()
{
    Clear();
}

TBaseDataTree* TDataTreeColumns::Tree() const
{
    return FHeader->Tree();
}

bool TDataTreeColumns::TreeLoading() const
{
    return Tree()->IsLoading();
}

// An out-of-range index gets the nearest column: Items(-3) returns the first and Items(99) the
// last. An empty list gives nullptr.
TDataTreeColumn* TDataTreeColumns::Items(int Index) const
{
    if (FItems.empty())
        return nullptr;
    return FItems[std::clamp(Index, 0, Count() - 1)];
}

TDataTreeColumn* TDataTreeColumns::Add()
{
    // The column class's constructor registers the new column with this collection.
    return Tree()->GetColumnClass()(this);
}

void TDataTreeColumns::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {Index}));
    // Freeing the column runs its destructor, which removes it through RemoveItem.
    FItems[Index]->Free();
}

void TDataTreeColumns::Clear()
{
    // With FClearing set, RemoveItem skips per-column renumbering, since every tracked index is
    // reset here anyway.
    const TFlagGuard Clearing(FClearing);
    FHoverIndex = FDownIndex = FTrackIndex = FClickIndex = NoColumn;
    // While the header is loading, its auto-size, main and sort columns are kept so the loaded
    // values survive.
    if (!FHeader->FStates.Contains(hsLoading)) {
        FHeader->FAutoSizeIndex = NoColumn;
        FHeader->FMainColumn = NoColumn;
        FHeader->FSortColumn = NoColumn;
    }
    if (!FItems.empty())
        Updating(this, [&] {
            // Freeing from the back means no remaining column changes index while the list
            // empties.
            while (!FItems.empty())
                FItems.back()->Free();
        });
}

void TDataTreeColumns::BeginUpdate()
{
    ++FUpdateCount;
}

void TDataTreeColumns::EndUpdate()
{
    // An unmatched EndUpdate cannot make the counter negative, and it still triggers an update.
    if (FUpdateCount > 0)
        --FUpdateCount;
    if (FUpdateCount == 0)
        Changed();
}

void TDataTreeColumns::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

void TDataTreeColumns::InsertItem(TDataTreeColumn* Item)
{
    FItems.push_back(Item);
    // Update grows the position table by one identity entry for the new column.
    Changed();
}

void TDataTreeColumns::RemoveItem(TDataTreeColumn* Item)
{
    // ColumnDestroying needs the column's index, so it must run before the erase.
    if (!FClearing)
        ColumnDestroying(Item);
    FItems.erase(std::find(FItems.begin(), FItems.end(), Item));
    Changed();
}

void TDataTreeColumns::ColumnDestroying(TDataTreeColumn* Item)
{
    const TColumnIndex Index = Item->Index();
    // Removes the column's entry from the position table and renumbers the higher ones.
    IndexChanged(Index, -1);
    // Deleting index 2 turns a tracked index of 2 into NoColumn and 4 into 3, and leaves 1 alone.
    const auto Adjust = [Index](TColumnIndex& Column) {
        if (Column == Index)
            Column = NoColumn;
        else if (Column > Index)
            --Column;
    };
    Adjust(FHoverIndex);
    Adjust(FDownIndex);
    Adjust(FTrackIndex);
    Adjust(FClickIndex);
    Adjust(FHeader->FAutoSizeIndex);
    Adjust(FHeader->FSortColumn);
    // The first remaining column takes over the tree lines of a deleted main column.
    const bool WasMain = FHeader->FMainColumn == Index;
    Adjust(FHeader->FMainColumn);
    // Count() still includes the dying column, so Count() > 1 means at least one other column will
    // remain.
    if (WasMain && Count() > 1)
        FHeader->FMainColumn = 0;
}

void TDataTreeColumns::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TDataTreeColumns*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    Updating(this, [&] {
        Clear();
        for (TDataTreeColumn* Item : Other->FItems)
            Add()->Assign(Item);
    });
    // The source's ordering is copied only when its table matches the new column count; otherwise
    // the freshly added columns keep their default order.
    if (Other->FPositionToIndex.size() == FItems.size()) {
        FPositionToIndex = Other->FPositionToIndex;
        UpdatePositions(true);
    }
}

bool TDataTreeColumns::Equals(TDataTreeColumns* Other) const
{
    // The comparison depends on order, and both the columns and the position tables must match.
    if (!Other || Other->Count() != Count() || Other->FPositionToIndex != FPositionToIndex)
        return false;
    for (int I = 0; I < Count(); ++I)
        if (!FItems[I]->Equals(Other->FItems[I]))
            return false;
    return true;
}

void TDataTreeColumns::Update(TDataTreeColumn* Item)
{
    // The table is resized first, so every later step can index through it.
    InitializePositionArray();
    // While the tree loads, positions are left for FixPositions; UpdatePositions skips until then.
    if (TreeLoading())
        FNeedPositionsFix = true;
    else
        UpdatePositions();
    // Once columns exist, a negative main column becomes column 0.
    if (Count() > 0 && FHeader->FMainColumn < 0)
        FHeader->FMainColumn = 0;
    if (TreeLoading() || FHeader->FStates.Contains(hsLoading))
        return;
    // A column's resize and the scroll are reported to the caller's handlers, which may free
    // the tree, these columns with it.
    const TLifeFlag::TWatch TreeAlive = Tree()->LifeWatch();
    if (FHeader->Options().Contains(hoAutoResize)) {
        AdjustAutoSize(InvalidColumn);
        if (!TreeAlive())
            return;
    }
    // One column needs only its button repainted; a full update also refreshes the scroll bar and
    // repaints the tree, but only once the window has a handle.
    if (Item) {
        FHeader->Invalidate(Item);
    } else if (Tree()->HandleAllocated()) {
        Tree()->UpdateHorizontalScrollBar(false);
        if (!TreeAlive())
            return;
        FHeader->Invalidate(nullptr);
        Tree()->Invalidate();
    }
}

void TDataTreeColumns::InitializePositionArray()
{
    const size_t Wanted = FItems.size();
    if (FPositionToIndex.size() == Wanted)
        return;
    // Growing appends identity entries, so new columns take the last positions.
    if (FPositionToIndex.size() < Wanted) {
        for (size_t P = FPositionToIndex.size(); P < Wanted; ++P)
            FPositionToIndex.push_back(static_cast<TColumnIndex>(P));
        return;
    }
    // Columns left without the position table knowing: keep the order of those remaining.
    std::erase_if(FPositionToIndex, [Wanted](TColumnIndex Entry) { return static_cast<size_t>(Entry) >= Wanted; });
}

void TDataTreeColumns::UpdatePositions(bool Force)
{
    // Force overrides only the batch update; a pending FixPositions always wins.
    if (FNeedPositionsFix || (!Force && FUpdateCount > 0))
        return;
    int Left = 0;
    for (size_t P = 0; P < FPositionToIndex.size(); ++P) {
        TDataTreeColumn* Column = FItems[FPositionToIndex[P]];
        Column->FPosition = static_cast<TColumnPosition>(P);
        Column->FLeft = Left;
        // A hidden column keeps the left of the one after it and takes no width. Widths 50, hidden
        // 30 and 40 give lefts 0, 50 and 50.
        if (Column->FOptions.Contains(coVisible))
            Left += Column->FWidth;
    }
}

void TDataTreeColumns::FixPositions()
{
    // Positions stored while loading may repeat or reach past the last column; ordering
    // the columns by them (the index breaking ties) always gives a valid table, and the
    // table they describe when they are valid.
    std::vector<TColumnIndex> Order(FItems.size());
    std::iota(Order.begin(), Order.end(), 0);
    std::stable_sort(Order.begin(), Order.end(),
                     [this](TColumnIndex A, TColumnIndex B) { return FItems[A]->FPosition < FItems[B]->FPosition; });
    FPositionToIndex = std::move(Order);
    FNeedPositionsFix = false;
    UpdatePositions(true);
}

void TDataTreeColumns::MovePosition(TColumnIndex Column, TColumnPosition NewPosition)
{
    // Targets past the end of the table are ignored rather than clamped.
    if (!IsValidColumn(Column) || NewPosition >= FPositionToIndex.size())
        return;
    const auto Old = std::find(FPositionToIndex.begin(), FPositionToIndex.end(), Column);
    if (Old == FPositionToIndex.end())
        return;
    const auto New = FPositionToIndex.begin() + NewPosition;
    // Rotating moves one entry and shifts those between it and the target by one place. Moving the
    // first of {A, B, C, D} to position 2 gives {B, C, A, D}.
    if (Old < New)
        std::rotate(Old, Old + 1, New + 1);
    else
        std::rotate(New, Old, Old + 1);
}

void TDataTreeColumns::IndexChanged(int OldIndex, int NewIndex)
{
    // -1 means the column is going away: its entry leaves the table and higher indices drop by
    // one.
    if (NewIndex == -1) {
        std::erase(FPositionToIndex, OldIndex);
        for (TColumnIndex& Entry : FPositionToIndex)
            if (Entry > OldIndex)
                --Entry;
        return;
    }
    // The entry for the moved column takes the new index, and those it passes shift one step the
    // other way. Moving 1 to 3 turns entries 2 and 3 into 1 and 2.
    for (TColumnIndex& Entry : FPositionToIndex) {
        if (Entry == OldIndex)
            Entry = NewIndex;
        else if (OldIndex < NewIndex && Entry > OldIndex && Entry <= NewIndex)
            --Entry;
        else if (OldIndex > NewIndex && Entry >= NewIndex && Entry < OldIndex)
            ++Entry;
    }
}

TColumnIndex TDataTreeColumns::GetColumnAndBounds(PDataNode, TPoint P, int& Left, int& Right, bool Relative)
{
    // The node argument is unused. Relative starts the run at the tree's horizontal offset.
    Left = Relative ? Tree()->OffsetX() : 0;
    Right = Left;
    for (TColumnIndex Index : FPositionToIndex) {
        TDataTreeColumn* Column = FItems[Index];
        if (!Column->FOptions.Contains(coVisible))
            continue;
        Right = Left + Column->FWidth;
        if (P.X < Right)
            return Index;
        Left = Right;
    }
    // Past all visible columns, Left and Right both stay at the right edge of the last visible
    // column.
    return InvalidColumn;
}

void TDataTreeColumns::GetColumnBounds(PDataNode, TColumnIndex Column, int& Left, int& Right)
{
    // NoColumn stands for the whole client width.
    if (Column == NoColumn) {
        Left = 0;
        Right = Tree()->ClientWidth();
        return;
    }
    TDataTreeColumn* Item = Items(Column);
    if (!Item) {
        Left = Right = 0;
        return;
    }
    Left = Item->FLeft + Tree()->OffsetX();
    Right = Left + Item->FWidth;
}

// Points left of the strip, above it or below the tree's height hit nothing. The test is P.X <
// Sum, so a right edge belongs to the next column.
TColumnIndex TDataTreeColumns::ColumnFromPosition(TPoint P, bool Relative)
{
    if (P.X < 0 || P.Y < 0 || P.Y > Tree()->Height())
        return InvalidColumn;
    int Sum = Relative ? Tree()->OffsetX() : 0;
    for (TColumnIndex Index : FPositionToIndex) {
        TDataTreeColumn* Column = FItems[Index];
        if (!Column->FOptions.Contains(coVisible))
            continue;
        Sum += Column->FWidth;
        if (P.X < Sum)
            return Index;
    }
    return InvalidColumn;
}

TColumnIndex TDataTreeColumns::ColumnFromPosition(TColumnPosition PositionIndex)
{
    // Maps a display position to an index; positions past the end give NoColumn.
    if (PositionIndex < FPositionToIndex.size())
        return FPositionToIndex[PositionIndex];
    return NoColumn;
}

// How the whole strip is painted: who draws, and which buttons get a right border.
struct TDataTreeColumns::TStripPaint {
    TCanvas* Canvas = nullptr;
    TRect R;  // the part of the strip being painted
    bool AdvancedOwnerDraw = false;
    bool PlainOwnerDraw = false;
    bool Themed = false;
    bool RightBorderAlways = false;
    // Compared with each column's FPosition to decide whether the last button gets a right border.
    TColumnIndex LastPosition = NoColumn;
};

bool TDataTreeColumns::PaintHeader(HDC DC, const TRect& R, int HOffset, int)
{
    TBaseDataTree* Owner = Tree();
    const TRect HeaderRect = Owner->HeaderRect();
    // The bitmap covers both the requested area and the whole header, so it is sized in absolute
    // coordinates and R can be copied at its own offset.
    const int BitmapWidth = std::max(R.Width(), HeaderRect.Right);
    const int BitmapHeight = std::max(R.Bottom, HeaderRect.Bottom);
    // Returns false only when the tree was freed during painting. An empty or inverted area paints
    // nothing and still reports success.
    if (BitmapWidth <= 0 || BitmapHeight <= 0 || R.Left >= R.Right || R.Top >= R.Bottom)
        return true;
    FHeaderBitmap->SetSize(BitmapWidth, BitmapHeight);
    TCanvas* Canvas = FHeaderBitmap->Canvas();
    Canvas->Font()->Assign(FHeader->Font());
    HDC BitmapDC = Canvas->Handle();
    // Captions are measured and drawn on the context directly: it needs the font now.
    SelectObject(BitmapDC, Canvas->Font()->Handle());
    const TStripPaint Strip = StripPaintOf(Canvas, R);
    // Right to left, the vertical scroll bar stands left of the buttons.
    if (Owner->BiDiMode() != bdLeftToRight && Owner->ClientHeight() < Owner->RangeY())
        HOffset += GetSystemMetrics(SM_CXVSCROLL);
    // The drawing events are the caller's code, which may free the tree (its form, say), and
    // the columns and the strip's bitmap with it: the strip ends there.
    const TLifeFlag::TWatch Alive = Owner->LifeWatch();
    if (!PaintStripBackground(Strip, BitmapDC, HeaderRect, Alive))
        return false;

    // Run advances past every visible button, painted or not, so later buttons keep their true
    // offsets.
    int Run = R.Left + HOffset;
    for (TColumnIndex Index : FPositionToIndex) {
        TDataTreeColumn* Column = FItems[Index];
        if (!Column->FOptions.Contains(coVisible))
            continue;
        const TRect Button{Run, R.Top, Run + Column->FWidth, R.Bottom};
        Run = Button.Right;
        // Buttons wholly left of the area are skipped. The first one that starts past its right
        // edge ends the loop, since later positions lie further right.
        if (Button.Right <= R.Left)
            continue;
        if (Button.Left >= R.Right)
            break;
        if (!PaintButton(Strip, BitmapDC, Index, Button, Alive))
            return false;
        // The handle is read again after each button, because the drawing handlers had the canvas.
        // The button's clip is then removed before the next one.
        BitmapDC = Canvas->Handle();
        SelectClipRgn(BitmapDC, nullptr);
    }
    // Only the requested area is copied to the target context.
    BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), BitmapDC, R.Left, R.Top, SRCCOPY);
    return true;
}

TDataTreeColumns::TStripPaint TDataTreeColumns::StripPaintOf(TCanvas* Canvas, const TRect& R) const
{
    TBaseDataTree* Owner = Tree();
    TStripPaint Strip;
    Strip.Canvas = Canvas;
    Strip.R = R;
    // Owner drawing applies only at run time, not while designing. Advanced drawing needs both of
    // its handlers, and plain drawing is used only when advanced drawing is not available.
    const bool OwnerDraw = FHeader->FOptions.Contains(hoOwnerDraw) && !Owner->ComponentState().Contains(csDesigning);
    Strip.AdvancedOwnerDraw = OwnerDraw && Owner->OnAdvancedHeaderDraw && Owner->OnHeaderDrawQueryElements;
    Strip.PlainOwnerDraw = OwnerDraw && Owner->OnHeaderDraw && !Strip.AdvancedOwnerDraw;
    Strip.Themed = Owner->HasState(tsUseThemes);
    // In these cases every button has a right border; otherwise the button at the last position
    // goes without one.
    Strip.RightBorderAlways =
        FHeader->FStyle == hsThickButtons || !FHeader->FOptions.Contains(hoAutoResize) || Owner->BevelKind() == bkNone;
    Strip.LastPosition = static_cast<TColumnIndex>(FPositionToIndex.size()) - 1;
    return Strip;
}

bool TDataTreeColumns::PaintStripBackground(const TStripPaint& Strip, HDC DC, const TRect& HeaderRect,
                                            const TLifeFlag::TWatch& Alive)
{
    TBaseDataTree* Owner = Tree();
    const TRect& R = Strip.R;
    THeaderPaintInfo PaintInfo;
    PaintInfo.TargetCanvas = Strip.Canvas;
    PaintInfo.PaintRectangle = R;
    THeaderPaintElements Elements;
    if (Strip.AdvancedOwnerDraw)
        Owner->DoHeaderDrawQueryElements(PaintInfo, Elements);
    // When the advanced handler takes the background, the built-in background is not drawn, and a
    // freed tree stops the paint.
    if (Strip.AdvancedOwnerDraw && Elements.Contains(hpeBackground)) {
        Owner->DoAdvancedHeaderDraw(PaintInfo, THeaderPaintElements{hpeBackground});
        return Alive();
    }
    if (HTHEME Theme = Strip.Themed ? OpenThemeData(Owner->Handle(), L"HEADER") : nullptr) {
        const RECT Area{R.Left, R.Top, R.Right, R.Bottom};
        DrawThemeBackground(Theme, DC, HP_HEADERITEMRIGHT, HIS_NORMAL, &Area, nullptr);
        CloseThemeData(Theme);
    } else if (FHeader->FStyle == hsXPStyle) {
        DrawXPButton(DC, HeaderRect, false, false, false);
    } else {
        Strip.Canvas->Brush()->SetColor(FHeader->FBackground);
        Strip.Canvas->FillRect(R);
    }
    return true;
}

THeaderPaintInfo TDataTreeColumns::ButtonPaintInfo(const TStripPaint& Strip, TColumnIndex Index,
                                                   const TRect& Button) const
{
    TDataTreeColumn* Column = FItems[Index];
    THeaderPaintInfo PaintInfo;
    PaintInfo.TargetCanvas = Strip.Canvas;
    PaintInfo.Column = Column;
    PaintInfo.PaintRectangle = Button;
    // Hover shows only with hot tracking on and the column enabled.
    PaintInfo.IsHoverIndex =
        Index == FHoverIndex && FHeader->FOptions.Contains(hoHotTrack) && Column->FOptions.Contains(coEnabled);
    PaintInfo.IsDownIndex = Index == FDownIndex;
    // The drop mark shows on the target column, unless it is the column being dragged, on the side
    // given by FDropBefore.
    if (Column->FOptions.Contains(coShowDropMark) && Index == FDropTarget && Index != FDragIndex)
        PaintInfo.DropMark = FDropBefore ? dmmLeft : dmmRight;
    PaintInfo.IsEnabled = Column->FOptions.Contains(coEnabled) && Tree()->Enabled();
    PaintInfo.ShowHeaderGlyph =
        FHeader->FOptions.Contains(hoShowImages) && FHeader->FImages && Column->FImageIndex > -1;
    PaintInfo.ShowSortGlyph = Index == FHeader->FSortColumn && FHeader->FOptions.Contains(hoShowSortGlyphs);
    PaintInfo.ShowRightBorder =
        Strip.RightBorderAlways || static_cast<TColumnIndex>(Column->FPosition) != Strip.LastPosition;
    return PaintInfo;
}

bool TDataTreeColumns::PaintButton(const TStripPaint& Strip, HDC DC, TColumnIndex Index, const TRect& Button,
                                   const TLifeFlag::TWatch& Alive)
{
    TBaseDataTree* Owner = Tree();
    TDataTreeColumn* Column = FItems[Index];
    THeaderPaintInfo PaintInfo = ButtonPaintInfo(Strip, Index, Button);
    // A plain owner-drawn column gets no built-in background; its handler draws the whole button.
    const bool OwnerDrawnColumn = Column->FStyle == nsOwnerDraw && Strip.PlainOwnerDraw;
    THeaderPaintElements Elements;
    if (!OwnerDrawnColumn) {
        if (Strip.AdvancedOwnerDraw)
            Owner->DoHeaderDrawQueryElements(PaintInfo, Elements);
        if (Strip.AdvancedOwnerDraw && Elements.Contains(hpeBackground)) {
            Owner->DoAdvancedHeaderDraw(PaintInfo, THeaderPaintElements{hpeBackground});
            if (!Alive())
                return false;
        } else {
            PaintButtonBackground(DC, PaintInfo, Strip.Themed);
        }
    }

    const TRect& R = Strip.R;
    // Clipping to the overlap of the button and the requested area keeps content inside the
    // button.
    const TRect Clip{std::max(Button.Left, R.Left), std::max(Button.Top, R.Top), std::min(Button.Right, R.Right),
                     std::min(Button.Bottom, R.Bottom)};
    HRGN ClipRegion = CreateRectRgn(Clip.Left, Clip.Top, Clip.Right, Clip.Bottom);
    SelectClipRgn(DC, ClipRegion);
    // SelectClipRgn keeps its own copy of the region, so it can be deleted at once.
    DeleteObject(ClipRegion);
    PaintInfo.PaintRectangle = Button;
    try {
        if (!OwnerDrawnColumn)
            return PaintButtonContent(Strip.Canvas, PaintInfo, Elements - THeaderPaintElements{hpeBackground},
                                      Strip.Themed, Alive);
        Owner->DoHeaderDraw(Strip.Canvas, Column, Button, PaintInfo.IsHoverIndex, PaintInfo.IsDownIndex,
                            PaintInfo.DropMark);
        return Alive();
    } catch (...) {
        // On an exception the clip is removed while the tree still exists, and the exception goes
        // on to the caller.
        if (Alive())
            SelectClipRgn(Strip.Canvas->Handle(), nullptr);
        throw;
    }
}

void TDataTreeColumns::PaintButtonBackground(HDC DC, const THeaderPaintInfo& PaintInfo, bool Themed)
{
    const TRect& Button = PaintInfo.PaintRectangle;
    if (HTHEME Theme = Themed ? OpenThemeData(Tree()->Handle(), L"HEADER") : nullptr) {
        // Pressed wins over hot, and hot over normal.
        const int State = PaintInfo.IsDownIndex ? HIS_PRESSED : PaintInfo.IsHoverIndex ? HIS_HOT : HIS_NORMAL;
        const RECT Area{Button.Left, Button.Top, Button.Right, Button.Bottom};
        DrawThemeBackground(Theme, DC, HP_HEADERITEM, State, &Area, nullptr);
        CloseThemeData(Theme);
        return;
    }
    if (FHeader->FStyle == hsXPStyle) {
        DrawXPButton(DC, Button, PaintInfo.ShowRightBorder, PaintInfo.IsDownIndex, PaintInfo.IsHoverIndex);
        return;
    }
    UINT Edge = 0;
    UINT Flags = 0;
    const TDTColumnOptions Options = PaintInfo.Column->FOptions;
    const bool PlateHot =
        FHeader->FStyle == hsPlates && PaintInfo.IsHoverIndex && Options.ContainsAll({coAllowClick, coEnabled});
    switch (FHeader->FStyle) {
    case hsThickButtons:
        Edge = EDGE_RAISED;
        Flags = PaintInfo.IsDownIndex ? BF_RECT | BF_MIDDLE | BF_SOFT | BF_ADJUST | BF_FLAT
                                      : BF_LEFT | BF_TOP | BF_BOTTOM | BF_MIDDLE | BF_SOFT | BF_ADJUST;
        break;
    case hsFlatButtons:
        Edge = PaintInfo.IsDownIndex ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
        Flags = PaintInfo.IsDownIndex ? BF_RECT | BF_MIDDLE | BF_ADJUST
                                      : BF_LEFT | BF_TOP | BF_BOTTOM | BF_MIDDLE | BF_ADJUST;
        break;
    default:
        if (PaintInfo.IsDownIndex) {
            Edge = BDR_SUNKENOUTER;
            Flags = BF_RECT | BF_MIDDLE | BF_ADJUST;
        } else if (PlateHot) {
            Edge = BDR_RAISEDINNER;
            Flags = BF_LEFT | BF_TOP | BF_BOTTOM | BF_MIDDLE | BF_ADJUST;
        } else {
            Edge = BDR_RAISEDINNER;
            Flags = BF_RECT | BF_MIDDLE | BF_SOFT | BF_ADJUST;
        }
        break;
    }
    // Pressed buttons and hot plates already have their full edge; other buttons get a right edge
    // only where ShowRightBorder allows it.
    if (!PaintInfo.IsDownIndex && !PlateHot && PaintInfo.ShowRightBorder)
        Flags |= BF_RIGHT;
    RECT Area{Button.Left, Button.Top, Button.Right, Button.Bottom};
    DrawEdge(DC, &Area, Edge, Flags);
}

bool TDataTreeColumns::PaintButtonContent(TCanvas* Canvas, THeaderPaintInfo& PaintInfo, THeaderPaintElements Wanted,
                                          bool Themed, const TLifeFlag::TWatch& Alive)
{
    TDataTreeColumn* Column = PaintInfo.Column;
    const bool RightToLeft = Column->FBiDiMode != bdLeftToRight;
    // Content is laid out 2 pixels inside the button's edge.
    InflateRect(PaintInfo.PaintRectangle, -2, -2);
    UINT Format = DT_LEFT | DT_TOP | DT_NOPREFIX;
    if (RightToLeft)
        Format |= DT_RTLREADING;
    const TDTHeaderLayout Layout = Column->ComputeHeaderLayout(Canvas->Handle(), PaintInfo.PaintRectangle,
                                                               PaintInfo.ShowHeaderGlyph, PaintInfo.ShowSortGlyph);
    PaintInfo.GlyphPos = Layout.GlyphPos;
    PaintInfo.SortGlyphPos = Layout.SortGlyphPos;
    PaintInfo.TextRectangle = Layout.TextBounds;
    // A pressed button shifts its whole content by one pixel down and right.
    if (PaintInfo.IsDownIndex) {
        PaintInfo.GlyphPos = TPoint{PaintInfo.GlyphPos.X + 1, PaintInfo.GlyphPos.Y + 1};
        PaintInfo.SortGlyphPos = TPoint{PaintInfo.SortGlyphPos.X + 1, PaintInfo.SortGlyphPos.Y + 1};
        OffsetRect(PaintInfo.TextRectangle, 1, 1);
    }
    TCustomImageList* Utilities = dtv::UtilityImages();
    TCustomImageList* Images = FHeader->FImages;
    if (PaintInfo.ShowHeaderGlyph && !Wanted.Contains(hpeHeaderGlyph)) {
        // Left to right, the header glyph is drawn only if it ends at or before the sort glyph's
        // left edge, so the two never overlap.
        const bool Clear = !PaintInfo.ShowSortGlyph || RightToLeft ||
                           PaintInfo.GlyphPos.X + Images->Width() <= PaintInfo.SortGlyphPos.X;
        if (Clear)
            Images->Draw(Canvas, PaintInfo.GlyphPos.X, PaintInfo.GlyphPos.Y, Column->FImageIndex, PaintInfo.IsEnabled);
    }
    if (!Column->FText.empty() && !Wanted.Contains(hpeText))
        DrawButtonText(Canvas->Handle(), Column->FText, PaintInfo.TextRectangle, PaintInfo.IsEnabled,
                       PaintInfo.IsHoverIndex && FHeader->FOptions.Contains(hoHotTrack) && !Themed, Format);
    if (PaintInfo.ShowSortGlyph && !Wanted.Contains(hpeSortGlyph) && Utilities) {
        // The sort glyph's image depends on the sort direction and on whether themes are in use.
        const int Glyph = FHeader->FSortDirection == sdAscending ? (Themed ? 5 : 3) : (Themed ? 4 : 2);
        Utilities->Draw(Canvas, PaintInfo.SortGlyphPos.X, PaintInfo.SortGlyphPos.Y, Glyph);
    }
    if (PaintInfo.DropMark != dmmNone && !Wanted.Contains(hpeDropMark) && Utilities) {
        const TRect& P = PaintInfo.PaintRectangle;
        const int Y = (P.Top + P.Bottom - Utilities->Height()) / 2;
        if (PaintInfo.DropMark == dmmLeft)
            Utilities->Draw(Canvas, P.Left, Y, 0);
        else
            Utilities->Draw(Canvas, P.Right - 16, Y, 1);
    }
    // With nothing claimed by the advanced handler, no canvas state needs saving.
    if (Wanted.Empty())
        return true;
    // The application may change the canvas; what it changes does not reach later buttons.
    std::unique_ptr<TFont, TObjectDeleter> Font(New<TFont>());
    std::unique_ptr<TPen, TObjectDeleter> Pen(New<TPen>());
    std::unique_ptr<TBrush, TObjectDeleter> Brush(New<TBrush>());
    Font->Assign(Canvas->Font());
    Pen->Assign(Canvas->Pen());
    Brush->Assign(Canvas->Brush());
    Tree()->DoAdvancedHeaderDraw(PaintInfo, Wanted);
    if (!Alive())
        return false;
    Canvas->Font()->Assign(Font.get());
    Canvas->Pen()->Assign(Pen.get());
    Canvas->Brush()->Assign(Brush.get());
    return true;
}

void TDataTreeColumns::DrawButtonText(HDC DC, const std::wstring& Caption, const TRect& Bounds, bool Enabled, bool Hot,
                                      UINT DrawFormat)
{
    std::wstring Text = Caption;
    SIZE Size{};
    GetTextExtentPoint32W(DC, Caption.c_str(), static_cast<int>(Caption.size()), &Size);
    // Captions wider than the bounds are shortened to fit before drawing.
    if (Size.cx > Bounds.Width())
        Text = ShortenWideText(DC, Caption, Bounds.Width(), (DrawFormat & DT_RTLREADING) != 0, 0);
    const int OldMode = SetBkMode(DC, TRANSPARENT);
    RECT R{Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom};
    if (Enabled) {
        const TColor Color = Hot ? Tree()->Colors()->HeaderHotColor() : FHeader->FFont->Color();
        SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(Color)));
        DrawTextW(DC, Text.c_str(), static_cast<int>(Text.size()), &R, DrawFormat);
    } else {
        OffsetRect(&R, 1, 1);
        SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(clBtnHighlight)));
        DrawTextW(DC, Text.c_str(), static_cast<int>(Text.size()), &R, DrawFormat);
        OffsetRect(&R, -1, -1);
        SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
        DrawTextW(DC, Text.c_str(), static_cast<int>(Text.size()), &R, DrawFormat);
    }
    // Restores the context's previous background mode.
    SetBkMode(DC, OldMode);
}

void TDataTreeColumns::DrawXPButton(HDC DC, const TRect& Button, bool DrawSplitter, bool Down, bool Hover)
{
    std::unique_ptr<TCanvas, TObjectDeleter> Canvas(New<TCanvas>());
    // The temporary canvas wraps the caller's context and is detached at the end, so freeing the
    // canvas leaves that context alone.
    Canvas->SetHandle(DC);
    const int L = Button.Left;
    const int T = Button.Top;
    const int R = Button.Right;
    const int B = Button.Bottom;
    auto Line = [&](std::initializer_list<TPoint> Points, TColor Color) {
        Canvas->Pen()->SetColor(Color);
        Canvas->Polyline(std::vector<TPoint>(Points));
    };
    Canvas->Brush()->SetColor(Down ? RGB(222, 223, 216) : Hover ? RGB(250, 248, 243) : RGB(235, 234, 219));
    Canvas->FillRect(Button);
    if (Down) {
        Line({{L, T}, {L, B - 1}, {R - 1, B - 1}, {R - 1, T - 1}}, RGB(165, 165, 151));
        Line({{L + 1, B - 2}, {L + 1, T}, {R - 1, T}}, RGB(193, 194, 184));
        Line({{L + 2, B - 2}, {L + 2, T + 1}, {R - 1, T + 1}}, RGB(208, 209, 201));
    } else if (Hover) {
        TCustomImageList* Utilities = dtv::UtilityImages();
        if (Utilities) {
            const int Y = B - 3;
            // Wider buttons get a left piece, middle pieces every 16 pixels and a right piece.
            // Because of the loop test X == L + 16, at least one middle piece is drawn: width 40
            // gives pieces at L, L + 16 and L + 24.
            if (R - L > 32) {
                Utilities->Draw(Canvas.get(), L, Y, 6);
                for (int X = L + 16; X == L + 16 || X < R - 16; X += 16)
                    Utilities->Draw(Canvas.get(), X, Y, 7);
                Utilities->Draw(Canvas.get(), R - 16, Y, 8);
            } else {
                Utilities->Draw(Canvas.get(), R - 16, Y, 8);
                // Narrow buttons get the right piece, then the left piece clipped to the left
                // half. The earlier clip region, or none, is restored afterwards.
                HRGN Old = CreateRectRgn(0, 0, 0, 0);
                const bool HadClip = GetClipRgn(DC, Old) == 1;
                IntersectClipRect(DC, L, T, L + (R - L) / 2, B);
                Utilities->Draw(Canvas.get(), L, Y, 6);
                SelectClipRgn(DC, HadClip ? Old : nullptr);
                DeleteObject(Old);
            }
        }
    } else {
        if (DrawSplitter) {
            Line({{R - 2, T + 3}, {R - 2, B - 5}}, RGB(199, 197, 178));
            Line({{R - 1, T + 3}, {R - 1, B - 5}}, RGB(255, 255, 255));
        }
        // Each line a third of the way further from the fill to the shading colour.
        Line({{L, B - 3}, {R, B - 3}}, RGB(224, 222, 207));
        Line({{L, B - 2}, {R, B - 2}}, RGB(213, 210, 195));
        Line({{L, B - 1}, {R, B - 1}}, RGB(203, 199, 184));
    }
    Canvas->SetHandle(nullptr);
}

TColumnIndex TDataTreeColumns::GetFirstVisibleColumn() const
{
    for (TColumnIndex Index : FPositionToIndex)
        if (FItems[Index]->FOptions.Contains(coVisible))
            return Index;
    return InvalidColumn;
}

TColumnIndex TDataTreeColumns::GetLastVisibleColumn() const
{
    for (auto It = FPositionToIndex.rbegin(); It != FPositionToIndex.rend(); ++It)
        if (FItems[*It]->FOptions.Contains(coVisible))
            return *It;
    return InvalidColumn;
}

TColumnIndex TDataTreeColumns::GetNextColumn(TColumnIndex Column) const
{
    if (!IsValidColumn(Column))
        return InvalidColumn;
    // Works from the column's stored FPosition, so it is correct only once UpdatePositions has
    // run.
    const size_t Next = size_t(FItems[Column]->FPosition) + 1;
    return Next < FPositionToIndex.size() ? FPositionToIndex[Next] : InvalidColumn;
}

TColumnIndex TDataTreeColumns::GetPreviousColumn(TColumnIndex Column) const
{
    if (!IsValidColumn(Column))
        return InvalidColumn;
    const TColumnPosition Position = FItems[Column]->FPosition;
    // Position 0 has no predecessor, and a position beyond the table gives InvalidColumn.
    return Position > 0 && Position <= FPositionToIndex.size() ? FPositionToIndex[Position - 1] : InvalidColumn;
}

TColumnIndex TDataTreeColumns::GetNextVisibleColumn(TColumnIndex Column) const
{
    // Skips hidden columns and stops at InvalidColumn past either end.
    do
        Column = GetNextColumn(Column);
    while (Column != InvalidColumn && !FItems[Column]->FOptions.Contains(coVisible));
    return Column;
}

TColumnIndex TDataTreeColumns::GetPreviousVisibleColumn(TColumnIndex Column) const
{
    do
        Column = GetPreviousColumn(Column);
    while (Column != InvalidColumn && !FItems[Column]->FOptions.Contains(coVisible));
    return Column;
}

std::vector<TDataTreeColumn*> TDataTreeColumns::GetVisibleColumns() const
{
    std::vector<TDataTreeColumn*> Result;
    for (TColumnIndex Index : FPositionToIndex)
        if (FItems[Index]->FOptions.Contains(coVisible))
            Result.push_back(FItems[Index]);
    return Result;
}

int TDataTreeColumns::TotalWidth() const
{
    const TColumnIndex Last = GetLastVisibleColumn();
    // The right edge of the last visible column in display order, or 0 when none is visible.
    return Last == InvalidColumn ? 0 : FItems[Last]->FLeft + FItems[Last]->FWidth;
}

void TDataTreeColumns::LoadFromStream(TStream* Stream, int Version)
{
    Clear();
    const int32_t Wanted = headerstream::ReadInt(Stream);
    // A count below 1 leaves the collection empty.
    if (Wanted < 1)
        return;
    // Before anything is read, the stream must hold the given number of records plus one integer
    // each for the position table.
    if (Wanted * (headerstream::RecordSize(Version) + 4) > headerstream::Remaining(Stream))
        headerstream::NotEnoughData();
    Updating(this, [&] {
        for (int32_t I = 0; I < Wanted; ++I) {
            const headerstream::TColumnRecord R = headerstream::ReadColumnRecord(Stream, Version);
            TDataTreeColumn* Column = Add();
            Column->SetText(R.Text);
            Column->FHint = R.Hint;
            // Limits before the width, the wider limit first, so any consistent record
            // comes back as it was written.
            if (R.MinWidth > Column->FMaxWidth) {
                Column->SetMaxWidth(R.MaxWidth);
                Column->SetMinWidth(R.MinWidth);
            } else {
                Column->SetMinWidth(R.MinWidth);
                Column->SetMaxWidth(R.MaxWidth);
            }
            Column->SetWidth(R.Width);
            Column->SetStyle(R.Style);
            Column->SetImageIndex(R.ImageIndex);
            Column->SetLayout(R.Layout);
            Column->SetMargin(R.Margin);
            Column->SetSpacing(R.Spacing);
            Column->SetBiDiMode(R.BiDiMode);
            Column->SetOptions(R.Options);
            // Tag and alignment exist from format version 1 on, and colour from version 2.
            if (Version > 0) {
                Column->FTag = R.Tag;
                Column->SetAlignment(R.Alignment);
            }
            if (Version > 1)
                Column->SetColor(R.Color);
        }
        std::vector<TColumnIndex> Positions(static_cast<size_t>(Wanted));
        for (TColumnIndex& Entry : Positions)
            Entry = headerstream::ReadInt(Stream);
        // The position table must name every index exactly once, or the stream is rejected.
        if (!headerstream::IsPermutation(Positions))
            headerstream::WrongFormat();
        FPositionToIndex = std::move(Positions);
        UpdatePositions(true);
    });
}

void TDataTreeColumns::SaveToStream(TStream* Stream)
{
    // The current format is always written: every field, including tag, alignment and colour.
    headerstream::WriteInt(Stream, Count());
    if (FItems.empty())
        return;
    for (TDataTreeColumn* Column : FItems) {
        headerstream::WriteWide(Stream, Column->FText);
        headerstream::WriteWide(Stream, Column->FHint);
        headerstream::WriteInt(Stream, Column->FWidth);
        headerstream::WriteInt(Stream, Column->FMinWidth);
        headerstream::WriteInt(Stream, Column->FMaxWidth);
        headerstream::WriteInt(Stream, Column->FStyle);
        headerstream::WriteInt(Stream, Column->FImageIndex);
        headerstream::WriteInt(Stream, static_cast<int32_t>(Column->FLayout));
        headerstream::WriteInt(Stream, Column->FMargin);
        headerstream::WriteInt(Stream, Column->FSpacing);
        headerstream::WriteInt(Stream, Column->FBiDiMode);
        // Only the low 16 bits of the options are stored.
        headerstream::WriteInt(Stream, static_cast<int32_t>(Column->FOptions.Bits() & 0xFFFF));
        headerstream::WriteInt(Stream, Column->FTag);
        headerstream::WriteInt(Stream, Column->FAlignment);
        headerstream::WriteInt(Stream, Column->FColor);
    }
    // The position table follows the records, one index per position.
    for (TColumnIndex Entry : FPositionToIndex)
        headerstream::WriteInt(Stream, Entry);
}

void TDataTreeColumns::AdjustAutoSize(TColumnIndex CurrentIndex, bool Force)
{
    if (FItems.empty())
        return;
    TColumnIndex AutoIndex = FHeader->FAutoSizeIndex;
    // Without a valid self-sizing column, the last index is used, which is not necessarily the
    // last displayed.
    if (!IsValidColumn(AutoIndex))
        AutoIndex = Count() - 1;
    // When the changed column sits at or after the self-sizing one, the next visible column after
    // it takes the spare width instead; with none after it, nothing is adjusted.
    if (IsValidColumn(CurrentIndex) && FItems[CurrentIndex]->FPosition >= FItems[AutoIndex]->FPosition)
        AutoIndex = GetNextVisibleColumn(CurrentIndex);
    if (AutoIndex < 0)
        return;

    // The width left by the other visible columns, clamped to the column's limits. A client width
    // of 500 with others at 120 and 80 gives 300. Force reports the resize even when the width is
    // unchanged.
    int NewWidth = Tree()->HandleAllocated() ? Tree()->ClientWidth() : Tree()->Width();
    for (int I = 0; I < Count(); ++I)
        if (I != AutoIndex && FItems[I]->FOptions.Contains(coVisible))
            NewWidth -= FItems[I]->FWidth;
    TDataTreeColumn* Auto = FItems[AutoIndex];
    NewWidth = std::max(std::min(NewWidth, Auto->FMaxWidth), Auto->FMinWidth);
    if (!Force && NewWidth == Auto->FWidth)
        return;
    Auto->FWidth = NewWidth;
    UpdatePositions();
    Tree()->DoColumnResize(AutoIndex);
}

void TDataTreeColumns::AnimatedResize(TColumnIndex Column, int NewWidth)
{
    if (!IsValidColumn(Column))
        return;
    TDataTreeColumn* Item = FItems[Column];
    NewWidth = std::clamp(NewWidth, Item->FMinWidth, std::max(Item->FMinWidth, Item->FMaxWidth));
    if (NewWidth == Item->FWidth)
        return;

    TBaseDataTree* Owner = Tree();
    // The difference is spread over 32 steps: 100 to 164 gives a step of 2, moving 64 pixels. A
    // difference under 32 in size gives 0 and skips the animation.
    const int Delta = (NewWidth - Item->FWidth) / 32;
    // A hidden window shows nothing of the animation; it gets the new width at once.
    if (Delta != 0 && Owner->HandleAllocated() && IsWindowVisible(Owner->Handle())) {
        HDC DC = GetWindowDC(Owner->Handle());
        try {
            const TRect Header = Owner->HeaderRect();
            const TPoint Offset = ClientOffset(Owner);
            // The scrolled strip starts at the column's right edge, one step further left when the
            // column shrinks.
            const int Start = Header.Left + Item->FLeft + Item->FWidth + std::min(Delta, 0);
            const int End = Offset.X + Owner->ClientWidth();
            RECT HeaderStrip{Start, Header.Top, End, Header.Bottom};
            RECT ClientStrip{Start, Offset.Y, End, Offset.Y + Owner->ClientHeight()};
            HBRUSH Fill = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Owner->Color())));
            for (int Step = 0; Step < 32; ++Step) {
                // When growing, each step fills the gap the scroll opens with the tree's colour.
                if (Delta > 0) {
                    const RECT Gap{ClientStrip.left, ClientStrip.top, ClientStrip.left + Delta, ClientStrip.bottom};
                    FillRect(DC, &Gap, Fill);
                }
                ScrollDC(DC, Delta, 0, &HeaderStrip, &HeaderStrip, nullptr, nullptr);
                ScrollDC(DC, Delta, 0, &ClientStrip, &ClientStrip, nullptr, nullptr);
                HeaderStrip.left += Delta;
                ClientStrip.left += Delta;
                Sleep(1);
            }
            DeleteObject(Fill);
        } catch (...) {
            // The window context is released even if painting throws.
            ReleaseDC(Owner->Handle(), DC);
            throw;
        }
        ReleaseDC(Owner->Handle(), DC);
    }
    // The real width change, with its clamping, events and self-sizing, happens only here.
    Item->SetWidth(NewWidth);
}

bool TDataTreeColumns::AdjustHoverColumn(TPoint P)
{
    // P is header-relative; adding the header's height turns it into a point ColumnFromPosition
    // accepts. Returns true only when the hover column changed, after invalidating the old and new
    // buttons.
    const TColumnIndex Column = ColumnFromPosition(TPoint{P.X, P.Y + FHeader->FHeight});
    if (Column == FHoverIndex)
        return false;
    InvalidateButton(FHoverIndex);
    InvalidateButton(Column);
    FHoverIndex = Column;
    return true;
}

TColumnIndex TDataTreeColumns::AdjustDownColumn(TPoint P)
{
    const TColumnIndex Column = ColumnFromPosition(TPoint{P.X, P.Y + FHeader->FHeight});
    // Only a clickable, enabled column becomes the pressed one. The hit column is returned either
    // way.
    if (IsValidColumn(Column) && Column != FDownIndex &&
        FItems[Column]->FOptions.ContainsAll({coAllowClick, coEnabled})) {
        InvalidateButton(FDownIndex);
        FDownIndex = Column;
        InvalidateButton(FDownIndex);
    }
    return Column;
}

void TDataTreeColumns::HandleClick(TPoint P, TMouseButton Button, bool Force, bool DblClick)
{
    const TPoint HeaderPoint{P.X, P.Y + FHeader->FHeight};
    const TColumnIndex Column = ColumnFromPosition(HeaderPoint);
    // A click needs a clickable column and, unless forced, must land on the column that was
    // pressed; otherwise FClickIndex is cleared.
    if (!IsValidColumn(Column) || !FItems[Column]->FOptions.Contains(coAllowClick) ||
        !(Force || Column == FDownIndex)) {
        FClickIndex = NoColumn;
        return;
    }
    FClickIndex = Column;
    TShiftState Shift = KeyboardStateToShiftState();
    if (DblClick)
        Shift.Include(ssDouble);
    Tree()->DoHeaderClick(Column, Button, Shift, HeaderPoint.X, HeaderPoint.Y);
    InvalidateButton(Column);
}

void TDataTreeColumns::InvalidateButton(TColumnIndex Column)
{
    // Invalid indices, such as NoColumn, are ignored.
    if (IsValidColumn(Column))
        FHeader->Invalidate(FItems[Column]);
}
