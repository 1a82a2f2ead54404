// Painting the content: row by row into a one-row buffer that is copied to the target
// whole, so no row flickers; within a row cell by cell, every cell's rectangle asked of
// the node-aware column bounds, so each row may have a layout of its own.
#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <memory>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/ui/DCLayout.h"

namespace {

// The background picture, when it is painted.
TBitmap* BackgroundBitmap(TPicture* Picture, TDTPaintOptions Options)
{
    if (!Options.Contains(toShowBackground))
        return nullptr;
    // Only a bitmap graphic that holds pixels is tiled; any other graphic kind, or an empty
    // bitmap, yields null, and the callers then fill with the control colour instead.
    auto* Bitmap = dynamic_cast<TBitmap*>(Picture->Graphic());
    return Bitmap && !Bitmap->Empty() ? Bitmap : nullptr;
}

// Turns a TColor into the COLORREF value that the raw GDI calls in this file take.
COLORREF Rgb(TColor Color)
{
    return static_cast<COLORREF>(ColorToRGB(Color));
}

void FillSolid(HDC DC, const TRect& R, TColor Color)
{
    // ExtTextOutW with ETO_OPAQUE and no text fills the rectangle with the background colour. The
    // old background colour goes back afterwards so that later text drawing on the same context
    // keeps its own background.
    const COLORREF Old = SetBkColor(DC, Rgb(Color));
    const RECT Area{R.Left, R.Top, R.Right, R.Bottom};
    ExtTextOutW(DC, 0, 0, ETO_OPAQUE, &Area, nullptr, 0, nullptr);
    SetBkColor(DC, Old);
}

// The dotted focus outline in white on black, whatever the canvas colours are.
void DrawFocusOutline(HDC DC, const TRect& R)
{
    // DrawFocusRect combines its dots with XOR, so how they look depends on the context's text and
    // background colours. Fixing these to white and black keeps the outline alike on any row
    // colour, and both old colours are restored afterwards.
    const COLORREF OldText = SetTextColor(DC, RGB(255, 255, 255));
    const COLORREF OldBack = SetBkColor(DC, RGB(0, 0, 0));
    const RECT Area{R.Left, R.Top, R.Right, R.Bottom};
    DrawFocusRect(DC, &Area);
    SetTextColor(DC, OldText);
    SetBkColor(DC, OldBack);
}

// A row buffer taller than this is dropped after a paint (see PaintTree), so a tall buffer made
// for the area below the rows is not kept.
constexpr int KeptRowBufferHeight = 64;

bool SameFont(const TFont* A, const TFont* B)
{
    // The three comparisons let FreshRowBuffer assign a default font, pen or brush only where a
    // handler left the canvas's object different. Every listed property must match for an object
    // to count as unchanged.
    return A->Name() == B->Name() && A->Height() == B->Height() && A->Style() == B->Style() &&
           A->Color() == B->Color() && A->Charset() == B->Charset() && A->Pitch() == B->Pitch() &&
           A->Quality() == B->Quality();
}

bool SamePen(const TPen* A, const TPen* B)
{
    return A->Color() == B->Color() && A->Width() == B->Width() && A->Style() == B->Style() && A->Mode() == B->Mode();
}

bool SameBrush(const TBrush* A, const TBrush* B)
{
    return A->Color() == B->Color() && A->Style() == B->Style() && A->Bitmap() == B->Bitmap();
}

// The modes of a context that neither the canvas's objects nor the rows set, back to those
// of a new context.
void ResetContextModes(HDC DC)
{
    // With no region selected, drawing is no longer limited to the last cell a handler or
    // PaintCells clipped to.
    SelectClipRgn(DC, nullptr);
    SetMapMode(DC, MM_TEXT);
    SetWindowOrgEx(DC, 0, 0, nullptr);
    SetViewportOrgEx(DC, 0, 0, nullptr);
    // A context can go back to GM_COMPATIBLE only with an identity world transform, so the
    // transform is reset first. A compatible context has no world transform to reset.
    if (GetGraphicsMode(DC) == GM_ADVANCED) {
        ModifyWorldTransform(DC, nullptr, MWT_IDENTITY);
        SetGraphicsMode(DC, GM_COMPATIBLE);
    }
    // Clears any right-to-left mirroring a handler set on the buffer, so pixel x counts from the
    // left again.
    SetLayout(DC, 0);
    SetTextAlign(DC, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    SetTextCharacterExtra(DC, 0);
    SetTextJustification(DC, 0, 0);
    SetStretchBltMode(DC, BLACKONWHITE);
    SetPolyFillMode(DC, ALTERNATE);
    SetArcDirection(DC, AD_COUNTERCLOCKWISE);
    SetBrushOrgEx(DC, 0, 0, nullptr);
    // The current position goes back to the origin, so line drawing by the next row does not
    // continue from where a handler stopped.
    MoveToEx(DC, 0, 0, nullptr);
}

TRect Intersection(const TRect& A, const TRect& B)
{
    // An empty overlap comes back as a default TRect. Callers test Left < Right before using the
    // result, so they never need that rectangle's values.
    TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
    if (R.Left >= R.Right || R.Top >= R.Bottom)
        return TRect{};
    return R;
}

}

// --- painting ---

void TBaseDataTree::Paint()
{
    // An empty update rectangle means there is nothing to paint, and neither paint events nor
    // state changes fire.
    if (FUpdateRect.Left >= FUpdateRect.Right || FUpdateRect.Top >= FUpdateRect.Bottom)
        return;
    // The update rectangle is in client coordinates; removing the scroll offsets turns it into the
    // tree's own coordinates. Example: FOffsetY -100 and update top 20 give Window.Top 120. Target
    // keeps the client position, so the rows land where they were invalidated.
    TRect Window = FUpdateRect;
    OffsetRect(Window, -FOffsetX, -FOffsetY);
    PaintTree(Canvas(), Window, TPoint{FUpdateRect.Left, FUpdateRect.Top}, DefaultRowPaintOptions, pfDevice);
}

void TBaseDataTree::PaintTreeAsShown(TCanvas* TargetCanvas, const RECT& Place, const TRect& Window, TPoint Target,
                                     TDTRowPaintOptions PaintOptions)
{
    // Without a handle, or in a window that is not mirrored, the tree paints straight onto the
    // target, shifted by Place's top-left corner. Only a mirrored window goes through a picture of
    // its own, and there Target is passed unshifted.
    if (!HandleAllocated() || !IsMirroredWindow(Handle())) {
        PaintTree(TargetCanvas, Window, TPoint{Place.left + Target.X, Place.top + Target.Y}, PaintOptions, pfDevice);
        return;
    }
    PaintOnOwnPicture(TargetCanvas->Handle(), Place, true, [&](HDC Picture) {
        // A temporary canvas wraps the picture's context for PaintTree. Its handle is detached on
        // the normal path and on the exception path alike, so no canvas still refers to that
        // context once the callback ends.
        std::unique_ptr<TCanvas, TObjectDeleter> Canvas(New<TCanvas>());
        Canvas->SetHandle(Picture);
        try {
            PaintTree(Canvas.get(), Window, Target, PaintOptions, pfDevice);
        } catch (...) {
            Canvas->SetHandle(nullptr);
            throw;
        }
        Canvas->SetHandle(nullptr);
    });
}

void TBaseDataTree::PaintTree(TCanvas* TargetCanvas, const TRect& Window, TPoint Target,
                              TDTRowPaintOptions PaintOptions, TPixelFormat PixelFormat)
{
    // An empty window paints nothing and sends no events; this also covers the case where
    // PaintTreeAsShown passes one.
    if (Window.Left >= Window.Right || Window.Top >= Window.Bottom)
        return;
    // The paint events are the caller's code, which may free the tree (its form, say), the
    // state change that starts the paint among them: the paint ends then at once, the tree's
    // state and buffers gone with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // A handler that paints the tree elsewhere while it paints gets a buffer of its own.
    const size_t Depth = FPaintDepth++;
    // Only the outermost paint ends the painting state, also when a step fails.
    const auto EndPaint = [this, Depth, &Alive] {
        if (!Alive())
            return;
        FPaintDepth = Depth;
        if (Depth == 0)
            DoStateChange({}, {tsPainting});
    };
    try {
        // The state change and each event below may free the tree. Every early return in this
        // function, including one where PaintRows returns false, happens only once the tree is
        // gone; every false in the row and cell chain is checked to mean that. EndPaint is then
        // skipped, since it would do nothing anyway.
        DoStateChange({tsPainting});
        if (!Alive())
            return;
        DoBeforePaint(TargetCanvas);
        if (!Alive())
            return;
        // A custom line style asks the caller for its pattern.
        EnsureBitmaps();
        if (!Alive())
            return;
        const TDTPaintOptions Options = FOptions->PaintOptions();
        // Blended drawing writes 32-bit pixels directly. The buffer therefore takes pf32bit when
        // the CPU check passes and any kind of blending is on (the band mode, themes, or a blended
        // selection); otherwise it takes the caller's format.
        const bool Blending = FDrawSelectionMode == smBlendedRectangle || HasState(tsUseThemes) ||
                              Options.Contains(toUseBlendedSelection);
        const TPixelFormat Format = dtv::CpuHasMMX() && Blending ? pf32bit : PixelFormat;
        // FPaintDepth has already been raised, so FreshRowBuffer picks the slot at index Depth,
        // which belongs to this paint alone.
        TBitmap* Buffer = FreshRowBuffer(Format);
        {
            // The canvas stays locked only while the rows are painted. The guard belongs to this
            // block, so the unlock happens before the buffer may be dropped below; dropping it
            // first would leave the unlock acting on a freed canvas.
            Buffer->Canvas()->Lock();
            const TUndoWhileAlive Locked(Alive, [Buffer] { Buffer->Canvas()->Unlock(); });
            if (!PaintRows(TargetCanvas, Buffer, Window, Target, PaintOptions, Alive))
                return;
        }
        // The area below the last row can grow the buffer to the client's size: only a
        // buffer of a few rows is worth keeping.
        if (Buffer->Height() > KeptRowBufferHeight)
            FRowBuffers[Depth] = {};
        DoAfterPaint(TargetCanvas);
    } catch (...) {
        EndPaint();
        throw;
    }
    EndPaint();
}

TBitmap* TBaseDataTree::FreshRowBuffer(TPixelFormat Format)
{
    // Making a bitmap, a canvas or a context costs more than painting the strip a wheel
    // notch uncovers, so all three live on between paints; each paint still starts as on
    // new ones. The rows set the mapping, origins and clipping themselves.
    if (FRowBuffers.size() < FPaintDepth)
        FRowBuffers.resize(FPaintDepth);
    TRowBuffer& Row = FRowBuffers[FPaintDepth - 1];
    // The bitmap and its defaults canvas are made together. The defaults canvas is never drawn on:
    // its font, pen, brush and copy mode are the baseline that each paint restores.
    if (!Row.Bitmap) {
        Row.Bitmap.reset(New<TBitmap>());
        Row.Defaults.reset(New<TCanvas>());
    }
    TBitmap* Buffer = Row.Bitmap.get();
    // The area below the last row leaves it at 32 bits, which the device format shares.
    Buffer->SetPixelFormat(Format);
    TCanvas* Canvas = Buffer->Canvas();
    const TCanvas* Defaults = Row.Defaults.get();
    if (!SameFont(Canvas->Font(), Defaults->Font()))
        Canvas->SetFont(Defaults->Font());
    if (!SamePen(Canvas->Pen(), Defaults->Pen()))
        Canvas->SetPen(Defaults->Pen());
    if (!SameBrush(Canvas->Brush(), Defaults->Brush()))
        Canvas->SetBrush(Defaults->Brush());
    // The copy mode is a plain value, so it is set every time without a comparison.
    Canvas->SetCopyMode(Defaults->CopyMode());
    if (Canvas->HandleAllocated()) {
        // Selected again, the objects set their colours and modes anew, whatever a handler
        // selected or set directly.
        Canvas->Refresh();
        ResetContextModes(Canvas->Handle());
    }
    // Marks the buffer so that the first SizeRowBuffer of this paint blacks it out once.
    Row.Blank = true;
    return Buffer;
}

void TBaseDataTree::SizeRowBuffer(TBitmap* Buffer, int Width, int Height)
{
    // Resizing happens only when a dimension changes, so equal-height rows reuse the bitmap as it
    // is.
    if (Buffer->Width() != Width || Buffer->Height() != Height)
        Buffer->SetSize(Width, Height);
    TRowBuffer& Row = FRowBuffers[FPaintDepth - 1];
    if (!Row.Blank)
        return;
    // Within a paint a row not erased shows the row before it; the first shows black.
    Row.Blank = false;
    // BLACKNESS fills the whole area without reading any brush or source.
    PatBlt(Buffer->Canvas()->Handle(), 0, 0, Width, Height, BLACKNESS);
}

bool TBaseDataTree::PaintRows(TCanvas* TargetCanvas, TBitmap* Buffer, const TRect& Window, TPoint Target,
                              TDTRowPaintOptions PaintOptions, const TLifeFlag::TWatch& Alive)
{
    const TDTPaintOptions Options = FOptions->PaintOptions();
    // The row is at least as wide as the client, so full-row fills reach the right edge even when
    // the content is narrower. FRangeX wins when the content is wider than the client.
    const int RowWidth = std::max(ClientWidth(), FRangeX);
    // The selection is hidden either always, or only while the tree lacks focus when
    // toHideSelection is set. Later steps read rpSelection from these options.
    if (Options.Contains(toAlwaysHideSelection) || (!Focused() && Options.Contains(toHideSelection)))
        PaintOptions.Exclude(rpSelection);
    if (Options.Contains(toHideFocusRect))
        PaintOptions.Exclude(rpFocusRect);

    int NodeTop = 0;
    // NodeTop comes back as the top of the first row that is at least partly in the window; this
    // may lie above Window.Top when the window's top edge cuts that row.
    PDataNode Node = GetNodeAt(0, Window.Top, false, NodeTop);
    // Finding the first row measures those above it.
    if (!Alive())
        return false;
    const int Bottom = Target.Y + Window.Height();
    // Example: Target.Y 20, Window.Top 120, NodeTop 108 give TargetRect.Top 8. The cut row starts
    // 12 pixels above the target spot, so its visible part meets the window's top exactly.
    TRect TargetRect{Target.X, Target.Y + NodeTop - Window.Top, Target.X + Window.Width(), 0};
    HDC TargetDC = TargetCanvas->Handle();
    TLineImage LineImage;
    TDTPaintInfo PaintInfo;
    PaintInfo.Canvas = Buffer->Canvas();

    while (Node && TargetRect.Top < Bottom) {
        if (!Node->States.Contains(nsInitialized)) {
            InitNode(Node);
            if (!Alive())
                return false;
        }
        if (FOptions->MiscOptions().Contains(toVariableNodeHeight)) {
            MeasureItemHeight(Buffer->Canvas(), Node);
            if (!Alive())
                return false;
        }
        // A selected node adds one to this level; under rpSelectedOnly, a row whose level is not
        // above zero is skipped but still advances the position.
        const int SelectionLevel = BuildLineImages(Node, LineImage) + (Node->States.Contains(nsSelected) ? 1 : 0);
        const int Height = static_cast<int>(NodeHeight(Node));
        TargetRect.Bottom = TargetRect.Top + Height;
        // Rows of zero height draw nothing and add nothing to NodeTop.
        if (Height > 0 && (!PaintOptions.Contains(rpSelectedOnly) || SelectionLevel > 0)) {
            // The buffer is only as wide as the window, not the row. Setting the window origin to
            // Window.Left maps tree x Window.Left to buffer pixel 0: with Window.Left 50 and width
            // 300, tree x 50 to 350 fill pixels 0 to 300, and the rest of ItemRect falls outside.
            SizeRowBuffer(Buffer, Window.Width(), Height);
            HDC DC = Buffer->Canvas()->Handle();
            // The buffer takes the target's mapping mode so its logical units match the target's
            // in the copy below.
            SetMapMode(DC, GetMapMode(TargetDC));
            SetWindowOrgEx(DC, Window.Left, 0, nullptr);
            PaintInfo.Node = Node;
            PaintInfo.PaintOptions = PaintOptions;
            // Only each coordinate's parity is kept, so a one-pixel checker pattern keeps the same
            // phase against the tree wherever the window or the row starts. Example: NodeTop 37
            // gives origin y 1.
            PaintInfo.BrushOrigin = TPoint{Window.Left & 1, NodeTop & 1};
            SetBrushOrgEx(DC, PaintInfo.BrushOrigin.X, PaintInfo.BrushOrigin.Y, nullptr);
            const TRect ItemRect{0, 0, RowWidth, Height};
            // A handler that reports custom drawing takes over the row: erasing, cells, the
            // after-item event and the drop mark are skipped, but the selection band and the copy
            // to the target still happen.
            const bool CustomDrawn = DoBeforeItemPaint(Buffer->Canvas(), Node, ItemRect);
            if (!Alive())
                return false;
            if (!CustomDrawn) {
                if (!EraseRow(PaintInfo, ItemRect, NodeTop, Alive) ||
                    !PaintCells(PaintInfo, Window, ItemRect, LineImage, Alive))
                    return false;
                DoAfterItemPaint(Buffer->Canvas(), Node, ItemRect);
                if (!Alive())
                    return false;
                if (Node == FDropTargetNode && Options.Contains(toShowDropmark) &&
                    PaintOptions.Contains(rpDropMark))
                    DoPaintDropMark(Buffer->Canvas(), Node, ItemRect);
            }
            if (HasState(tsDrawSelPending) || HasState(tsDrawSelecting)) {
                // The band's x stays in tree coordinates, which the buffer's window origin already
                // accounts for; only y is moved into the row, whose top is buffer y 0.
                TRect Band = NormalizeRect(FNewSelRect);
                OffsetRect(Band, 0, -NodeTop);
                DrawBandRectangle(Buffer->Canvas(), Window.Left, TRect{Window.Left, 0, Window.Right, Height}, Band);
            }
            // The source x is Window.Left in logical units because of the window origin, which is
            // buffer pixel 0; the copy lands at the row's place on the target.
            BitBlt(TargetDC, TargetRect.Left, TargetRect.Top, Window.Width(), Height, DC, Window.Left, 0, SRCCOPY);
        }
        TargetRect.Top = TargetRect.Bottom;
        NodeTop += Height;
        // The next row's node and its parent's children are initialised on the way.
        Node = GetNextVisible(Node);
        if (!Alive())
            return false;
    }
    // Rows ran out before the window's bottom, so the rest of the target rectangle, down to
    // Bottom, is painted as empty area. NodeTop is then the area's top in tree coordinates.
    if (TargetRect.Top < Bottom)
        return PaintBelowLastRow(TargetCanvas, Buffer, Window,
                                 TRect{TargetRect.Left, TargetRect.Top, TargetRect.Right, Bottom}, NodeTop,
                                 PaintOptions, Alive);
    return true;
}

// --- rows ---

bool TBaseDataTree::EraseRow(TDTPaintInfo& PaintInfo, const TRect& ItemRect, int NodeTop,
                             const TLifeFlag::TWatch& Alive)
{
    TCanvas* Canvas = PaintInfo.Canvas;
    PDataNode Node = PaintInfo.Node;
    // The handler may change both the colour and the action. The colour is used only with eaColor;
    // the default action fills with the control colour, whatever the handler set.
    TColor RowColor = Color();
    TItemEraseAction Action = eaDefault;
    DoBeforeItemErase(Canvas, Node, ItemRect, RowColor, Action);
    if (!Alive())
        return false;
    HDC DC = Canvas->Handle();
    switch (Action) {
    case eaColor:
        FillSolid(DC, ItemRect, RowColor);
        break;
    // With eaNone the buffer keeps what it held: the row painted before, or black for the first
    // row of a paint.
    case eaNone:
        break;
    case eaDefault: {
        const TDTPaintOptions Options = FOptions->PaintOptions();
        TBitmap* Picture =
            PaintInfo.PaintOptions.Contains(rpBackground) ? BackgroundBitmap(FBackground.get(), Options) : nullptr;
        if (Picture) {
            // The tiling position is the row's client position: ItemRect.Left is 0, and the
            // offsets turn tree coordinates into client ones. The picture therefore stays fixed to
            // the client area while the content scrolls. Example: NodeTop 108 and FOffsetY -100
            // give y 8.
            TileBackground(Canvas, Picture, ItemRect, TPoint{ItemRect.Left + FOffsetX, NodeTop + FOffsetY});
            break;
        }
        FillSolid(DC, ItemRect, Color());
        // A full-row selection is drawn here over the whole row width. PaintCellBackground later
        // draws only the cell parts, and CellPaintOptions keeps column colours from covering it.
        if (Node->States.Contains(nsSelected) && FOptions->SelectionOptions().Contains(toFullRowSelect) &&
            PaintInfo.PaintOptions.Contains(rpSelection)) {
            TRect R = ItemRect;
            // The bottom pixel row is left free for the horizontal grid line that the cells draw
            // there.
            if (Options.Contains(toShowHorzGridLines))
                --R.Bottom;
            const bool Active = Focused() || Options.Contains(toPopupMode);
            Canvas->Brush()->SetColor(Active ? FColors->FocusedSelectionColor() : FColors->UnfocusedSelectionColor());
            Canvas->Pen()->SetColor(Active ? FColors->FocusedSelectionBorderColor()
                                           : FColors->UnfocusedSelectionBorderColor());
            const int Radius = static_cast<int>(FSelectionCurveRadius);
            Canvas->RoundRect(R.Left, R.Top, R.Right, R.Bottom, Radius, Radius);
        }
        break;
    }
    }
    DoAfterItemErase(Canvas, Node, ItemRect);
    return Alive();
}

void TBaseDataTree::CellFromColumn(TDTPaintInfo& PaintInfo, TColumnIndex Column, int RowHeight)
{
    PaintInfo.Column = Column;
    // The row's own layout, in client coordinates with the scroll offset; the buffer
    // counts x in tree coordinates.
    int Left = 0;
    int Right = 0;
    GetCellBounds(PaintInfo.Node, Column, Left, Right);
    // Example: FOffsetX -40 and bounds 10 to 110 give a cell from 50 to 150 in tree coordinates.
    // The cell spans the whole row height from buffer y 0.
    PaintInfo.CellRect = TRect{Left - FOffsetX, 0, Right - FOffsetX, RowHeight};
    // A cell beyond the header's columns (a row with a layout of its own) keeps the
    // alignment and reading order of the cell before it.
    if (!FHeader->Columns()->IsValidColumn(Column)) {
        PaintInfo.Position = Column;
        return;
    }
    // A header column sets position, reading order and alignment. In right-to-left order, the
    // alignment is mirrored so that left and right keep their meaning relative to the reading
    // direction.
    TDataTreeColumn* Item = FHeader->Columns()->Items(Column);
    PaintInfo.Position = static_cast<int32_t>(Item->Position());
    PaintInfo.BidiMode = Item->BiDiMode();
    PaintInfo.Alignment = PaintInfo.BidiMode != bdLeftToRight ? MirroredAlignment(Item->Alignment()) : Item->Alignment();
}

bool TBaseDataTree::PaintCells(TDTPaintInfo& PaintInfo, const TRect& Window, const TRect& ItemRect,
                               const TLineImage& LineImage, const TLifeFlag::TWatch& Alive)
{
    const TDTRowPaintOptions RowOptions = PaintInfo.PaintOptions;
    const int VAlign = RowVAlign(PaintInfo.Node);
    TDataTreeColumns* Columns = FHeader->Columns();
    // Without columns the whole row is one cell at position 0, with the tree's own reading order
    // and alignment. The cell is skipped only when the window starts at or right of its end.
    if (!FHeader->UseColumns()) {
        PaintInfo.Column = NoColumn;
        PaintInfo.Position = 0;
        PaintInfo.CellRect = ItemRect;
        PaintInfo.BidiMode = BiDiMode();
        PaintInfo.Alignment = PaintInfo.BidiMode != bdLeftToRight ? MirroredAlignment(FAlignment) : FAlignment;
        PaintInfo.PaintOptions = CellPaintOptions(PaintInfo, RowOptions);
        return Window.Left >= PaintInfo.CellRect.Right || PaintCell(PaintInfo, VAlign, LineImage, Alive);
    }
    const TColumnIndex Main = FHeader->MainColumn();
    // The focused row shows the header's columns; any other row may have more or fewer
    // of its own, so for those rows only the adjusted cells decide where the row ends.
    const bool HeaderRow = PaintInfo.Node == FFocusedNode;
    // The focused row stops at the first index that is not a header column. Other rows follow the
    // Next chain until it turns negative, so their adjusted cells may go beyond the header's
    // columns.
    for (TColumnIndex Column = Columns->GetFirstVisibleColumn();
         HeaderRow ? Columns->IsValidColumn(Column) : Column >= 0;) {
        CellFromColumn(PaintInfo, Column, ItemRect.Height());
        TColumnIndex Next = InvalidColumn;
        // The string tree asks the texts of the cells it may span.
        AdjustPaintCellRect(PaintInfo, Next);
        if (!Alive())
            return false;
        // The options are worked out again per cell from the row's options, so one cell's
        // exclusions never carry into the next.
        PaintInfo.PaintOptions = CellPaintOptions(PaintInfo, RowOptions);
        const bool Visible = IsCellVisible(PaintInfo);
        if (!Alive())
            return false;
        const bool Shown = Visible && (!RowOptions.Contains(rpMainOnly) || Column == Main);
        // A cell is painted only if it is shown and overlaps the window horizontally; its Next is
        // followed either way.
        if (Shown && Window.Left < PaintInfo.CellRect.Right && PaintInfo.CellRect.Left < Window.Right) {
            TCanvas* Canvas = PaintInfo.Canvas;
            // Clipping keeps images, lines and text inside the cell. IntersectClipRect takes
            // logical coordinates, so the window origin applies. The guard removes all clipping
            // afterwards, which works because FreshRowBuffer leaves the row with no region
            // selected.
            IntersectClipRect(Canvas->Handle(), PaintInfo.CellRect.Left, PaintInfo.CellRect.Top,
                              PaintInfo.CellRect.Right, PaintInfo.CellRect.Bottom);
            const TUndoWhileAlive Clipped(Alive, [Canvas] { SelectClipRgn(Canvas->Handle(), nullptr); });
            if (!PaintCell(PaintInfo, VAlign, LineImage, Alive))
                return false;
        }
        Column = Next;
    }
    // PaintInfo goes on being used after the cells, so the row's options replace those of the last
    // cell.
    PaintInfo.PaintOptions = RowOptions;
    return true;
}

TDTRowPaintOptions TBaseDataTree::CellPaintOptions(const TDTPaintInfo& PaintInfo, TDTRowPaintOptions RowOptions)
{
    TDTRowPaintOptions Options = RowOptions;
    const bool UseColumns = FHeader->UseColumns();
    // The cell under edit shows no selection: the whole row without columns, or only the edit
    // column with them.
    if (HasState(tsEditing) && PaintInfo.Node == FFocusedNode && (!UseColumns || PaintInfo.Column == FEditColumn))
        Options.Exclude(rpSelection);
    if (!UseColumns) {
        Options.Exclude(rpColumnColor);
        return Options;
    }
    // On every row, not only the focused one: a row laid out by its own columns would
    // otherwise cover its full-row selection or a parent-coloured cell with the column colour.
    const bool FullRowSelected = PaintInfo.Node->States.Contains(nsSelected) &&
                                 FOptions->SelectionOptions().Contains(toFullRowSelect) &&
                                 Options.Contains(rpSelection);
    // A cell beyond the header's columns has no column colour.
    TDataTreeColumn* Item =
        FHeader->Columns()->IsValidColumn(PaintInfo.Column) ? FHeader->Columns()->Items(PaintInfo.Column) : nullptr;
    // The column colour is also dropped when a column takes its parent's colour, since the row's
    // erase already filled that colour.
    if (FullRowSelected || !Item || Item->Options().Contains(coParentColor))
        Options.Exclude(rpColumnColor);
    return Options;
}

bool TBaseDataTree::IsCellVisible(const TDTPaintInfo& PaintInfo)
{
    // The default test, without a handler, passes only header columns flagged coVisible, so a cell
    // beyond the header's columns then stays hidden.
    return FireOrElse(
        OnGetCellVisible,
        [&] {
            return FHeader->Columns()->IsValidColumn(PaintInfo.Column) &&
                   FHeader->Columns()->Items(PaintInfo.Column)->Options().Contains(coVisible);
        },
        this, PaintInfo);
}

void TBaseDataTree::AdjustPaintCellRect(TDTPaintInfo& PaintInfo, TColumnIndex& NextNonEmpty)
{
    // The base version leaves the cell rectangle as it is and links each cell to the next visible
    // header column, which ends the chain after the last one.
    NextNonEmpty = FHeader->Columns()->GetNextVisibleColumn(PaintInfo.Column);
}

bool TBaseDataTree::ColumnIsEmpty(PDataNode Node, TColumnIndex Column)
{
    // The answer starts as empty; only a handler that sets false makes the cell count as filled.
    bool IsEmpty = true;
    Fire(OnGetCellIsEmpty, this, Node, Column, IsEmpty);
    return IsEmpty;
}

// --- cells ---

bool TBaseDataTree::PaintCell(TDTPaintInfo& PaintInfo, int VAlign, const TLineImage& LineImage,
                              const TLifeFlag::TWatch& Alive)
{
    // The steps run in a fixed order. Images are placed first and take their room from
    // ContentRect; then comes the indent shift, then the grid lines take their pixels; then the
    // background goes under the tree lines, buttons and images; the text comes last, so each step
    // draws over the one before.
    PDataNode Node = PaintInfo.Node;
    TCanvas* Canvas = PaintInfo.Canvas;
    const bool UseColumns = FHeader->UseColumns();
    const bool Main = !UseColumns || PaintInfo.Column == FHeader->MainColumn();
    // Only the main column, or the single cell without columns, is indented by the node's level.
    const int Levels = Main ? IndentLevels(Node) : 0;

    // The string tree asks the cell's text and font for its width.
    PaintInfo.NodeWidth = DoGetNodeWidth(Node, PaintInfo.Column, Canvas);
    if (!Alive() || !PlaceCellImages(PaintInfo, VAlign, Main, Alive))
        return false;
    if (Main)
        ShiftByIndent(PaintInfo, Levels);
    if (!PaintCellGridLines(PaintInfo, Main, Levels, Alive) || !PaintCellBackground(PaintInfo, Alive))
        return false;
    if (Main)
        PaintMainCellParts(PaintInfo, VAlign, LineImage, Levels);
    // The state image is painted only if PlaceCellImages found an index for it; the same holds for
    // the normal image below.
    if (PaintInfo.ImageInfo[iiState].Index >= 0)
        PaintImage(PaintInfo, iiState, false, FStateImages);
    // The normal image asks for its overlay.
    if (PaintInfo.ImageInfo[iiNormal].Index >= 0) {
        PaintImage(PaintInfo, iiNormal, true, FImages);
        if (!Alive())
            return false;
    }

    // The cell under edit skips DoPaintNode, matching the selection exclusion in CellPaintOptions.
    // Its after-cell event still fires.
    const bool Edited = HasState(tsEditing) && Node == FFocusedNode && (!UseColumns || PaintInfo.Column == FEditColumn);
    if (!Edited) {
        DoPaintNode(PaintInfo);
        if (!Alive())
            return false;
    }
    DoAfterCellPaint(Canvas, Node, PaintInfo.Column, PaintInfo.CellRect);
    return Alive();
}

bool TBaseDataTree::PlaceCellImages(TDTPaintInfo& PaintInfo, int VAlign, bool Main, const TLifeFlag::TWatch& Alive)
{
    PDataNode Node = PaintInfo.Node;
    // The margin is taken from the reading-start side: from the left in left-to-right order, from
    // the right otherwise.
    PaintInfo.ContentRect = PaintInfo.CellRect;
    if (PaintInfo.BidiMode != bdLeftToRight)
        PaintInfo.ContentRect.Right -= FMargin;
    else
        PaintInfo.ContentRect.Left += FMargin;
    // Each cell starts with no images, so nothing found for the previous cell carries over to this
    // one.
    for (TDTImageInfo& Info : PaintInfo.ImageInfo)
        Info = TDTImageInfo{};
    // The check image is shown only in the main column, and only with check support and a check
    // image list.
    if (Main && FCheckImages && FOptions->MiscOptions().Contains(toCheckSupport)) {
        TDTImageInfo& Info = PaintInfo.ImageInfo[iiCheck];
        Info.Index = GetCheckImage(Node);
        if (Info.Index >= 0)
            PlaceImage(FCheckImages, PaintInfo.BidiMode, VAlign, PaintInfo.ContentRect, Info);
    }
    if (FStateImages) {
        TDTImageInfo& Info = PaintInfo.ImageInfo[iiState];
        Info.Index = QueryImageIndex(Node, ikState, Info.Ghosted, PaintInfo.Column);
        if (!Alive())
            return false;
        if (Info.Index >= 0)
            PlaceImage(FStateImages, PaintInfo.BidiMode, VAlign, PaintInfo.ContentRect, Info);
    }
    if (FImages) {
        TDTImageInfo& Info = PaintInfo.ImageInfo[iiNormal];
        // A selected node asks for its selected image; every other node asks for the normal one.
        const TDTImageKind Kind = Node->States.Contains(nsSelected) ? ikSelected : ikNormal;
        Info.Index = QueryImageIndex(Node, Kind, Info.Ghosted, PaintInfo.Column);
        if (!Alive())
            return false;
        if (Info.Index >= 0)
            PlaceImage(FImages, PaintInfo.BidiMode, VAlign, PaintInfo.ContentRect, Info);
    }
    return true;
}

bool TBaseDataTree::PaintCellGridLines(TDTPaintInfo& PaintInfo, bool Main, int Levels, const TLifeFlag::TWatch& Alive)
{
    const TDTPaintOptions Options = FOptions->PaintOptions();
    const bool RightToLeft = PaintInfo.BidiMode != bdLeftToRight;
    HDC DC = PaintInfo.Canvas->Handle();
    const bool Grid = PaintInfo.PaintOptions.Contains(rpGridLines);
    if (Grid && Options.Contains(toShowHorzGridLines)) {
        int Left = PaintInfo.CellRect.Left;
        int Right = PaintInfo.CellRect.Right - 1;
        // In band mode the horizontal line starts after the indent. Example: 2 levels at an indent
        // of 18 move the line's start 36 pixels in from the reading-start side.
        if (Main && FLineMode == lmBands) {
            const int Indent = Levels * static_cast<int>(FIndent);
            if (RightToLeft)
                Right -= Indent;
            else
                Left += Indent;
        }
        const COLORREF OldText = SetTextColor(DC, Rgb(FColors->GridLineColor()));
        const COLORREF OldBack = SetBkColor(DC, Rgb(Color()));
        DrawHorzLine(PaintInfo, Left, PaintInfo.CellRect.Bottom - 1, Right);
        SetTextColor(DC, OldText);
        SetBkColor(DC, OldBack);
        // The line's pixel row is taken from both rectangles, so the background and selection
        // drawn later leave the line visible.
        --PaintInfo.CellRect.Bottom;
        --PaintInfo.ContentRect.Bottom;
    }
    // With an auto-sizing header the last visible column gets no vertical line; its right edge
    // meets the client edge.
    if (FHeader->UseColumns() && Grid && Options.Contains(toShowVertGridLines) &&
        !(FHeader->Options().Contains(hoAutoResize) &&
          PaintInfo.Column == FHeader->Columns()->GetLastVisibleColumn())) {
        // ColumnIsEmpty starts from true, so in right-to-left cells the line is drawn only when a
        // handler reports the cell filled. The right pixel is taken from the cell in either case.
        const bool Empty = RightToLeft && ColumnIsEmpty(PaintInfo.Node, PaintInfo.Column);
        if (!Alive())
            return false;
        if (!Empty) {
            const COLORREF OldText = SetTextColor(DC, Rgb(FColors->GridLineColor()));
            const COLORREF OldBack = SetBkColor(DC, Rgb(Color()));
            DrawVertLine(PaintInfo, PaintInfo.CellRect.Top, PaintInfo.CellRect.Right - 1,
                         PaintInfo.CellRect.Bottom - 1);
            SetTextColor(DC, OldText);
            SetBkColor(DC, OldBack);
        }
        --PaintInfo.CellRect.Right;
        --PaintInfo.ContentRect.Right;
    }
    return true;
}

void TBaseDataTree::PaintMainCellParts(TDTPaintInfo& PaintInfo, int VAlign, const TLineImage& LineImage, int Levels)
{
    PDataNode Node = PaintInfo.Node;
    const TDTPaintOptions Options = FOptions->PaintOptions();
    if (Options.Contains(toShowTreeLines))
        PaintTreeLines(PaintInfo, VAlign, LineImage);
    const bool AllHidden =
        Node->States.Contains(nsAllChildrenHidden) && FOptions->AutoOptions().Contains(toAutoHideButtons);
    // A button needs children that are not all hidden by the auto option, and at least one level
    // of indent to sit in. It is centred on VAlign by half the plus bitmap's height.
    if (Options.Contains(toShowButtons) && Node->States.Contains(nsHasChildren) && !AllHidden && Levels > 0)
        PaintNodeButton(PaintInfo.Canvas, Node, PaintInfo.CellRect, ButtonOffset(Levels),
                        VAlign - FPlusBM->Height() / 2, PaintInfo.BidiMode);
    if (PaintInfo.ImageInfo[iiCheck].Index >= 0)
        PaintCheckImage(PaintInfo);
}

bool TBaseDataTree::PaintCellBackground(TDTPaintInfo& PaintInfo, const TLifeFlag::TWatch& Alive)
{
    TCanvas* Canvas = PaintInfo.Canvas;
    PDataNode Node = PaintInfo.Node;
    const bool UseColumns = FHeader->UseColumns();
    // The column colour goes down before the before-cell event, so a handler paints over it.
    if (PaintInfo.PaintOptions.Contains(rpColumnColor))
        FillSolid(Canvas->Handle(), PaintInfo.CellRect, FHeader->Columns()->Items(PaintInfo.Column)->Color());
    DoBeforeCellPaint(Canvas, Node, PaintInfo.Column, PaintInfo.CellRect);
    if (!Alive())
        return false;

    const TDTSelectionOptions Selection = FOptions->SelectionOptions();
    const TDTMiscOptions Misc = FOptions->MiscOptions();
    const bool FullRow = Selection.Contains(toFullRowSelect);
    const bool FocusedColumn = !UseColumns || PaintInfo.Column == FFocusedColumn;
    // Without full-row selection only the focused column shows selection and focus; other cells
    // are done once their handler has run.
    if (!FocusedColumn && !FullRow)
        return true;

    TRect Inner = PaintInfo.ContentRect;
    // Without grid extensions, the highlight narrows to the node's width, at most the content
    // width, and is placed by the cell's alignment, so it covers the content rather than the whole
    // cell.
    if (!Misc.Contains(toGridExtensions))
        Inner = AlignedSpan(Inner, std::min(PaintInfo.NodeWidth, Inner.Width()), PaintInfo.Alignment);
    const bool Active = Focused() || FOptions->PaintOptions().Contains(toPopupMode);
    if (PaintInfo.PaintOptions.Contains(rpSelection)) {
        const bool Selected = Node->States.Contains(nsSelected);
        // On the drop target node, drop colours replace the selection colours; they are painted
        // when dropping onto the node or when the node is selected.
        if (Node == FDropTargetNode) {
            if (FLastDropMode == dmOnNode || Selected)
                PaintSelectionRectangle(PaintInfo, Misc.Contains(toGridExtensions) || FullRow ? PaintInfo.CellRect : Inner,
                                        FColors->DropTargetColor(), FColors->DropTargetBorderColor());
        } else if (Selected) {
            PaintSelectionRectangle(PaintInfo, FullRow ? PaintInfo.CellRect : Inner,
                                    Active ? FColors->FocusedSelectionColor() : FColors->UnfocusedSelectionColor(),
                                    Active ? FColors->FocusedSelectionBorderColor()
                                           : FColors->UnfocusedSelectionBorderColor());
        }
    }
    // The focus outline needs the option, the focused column and node, and a focused tree or popup
    // mode.
    if (PaintInfo.PaintOptions.Contains(rpFocusRect) && FocusedColumn && Node == FFocusedNode && Active)
        DrawFocusOutline(Canvas->Handle(), Misc.Contains(toGridExtensions) ? PaintInfo.CellRect : Inner);
    return true;
}

void TBaseDataTree::PaintSelectionRectangle(const TDTPaintInfo& PaintInfo, const TRect& R, TColor Fill, TColor Border)
{
    // An empty rectangle draws nothing, for the blend and the rounded rectangle alike.
    if (R.Left >= R.Right || R.Top >= R.Bottom)
        return;
    TCanvas* Canvas = PaintInfo.Canvas;
    if (FOptions->PaintOptions().Contains(toUseBlendedSelection)) {
        // The blend writes the buffer's pixels directly, so it is kept to the row from
        // x 0 and to the cell; the buffer's pixel x counts from the window's left edge.
        TRect Blend = Intersection(Intersection(R, TRect{0, R.Top, R.Right, R.Bottom}), PaintInfo.CellRect);
        POINT Origin{};
        GetWindowOrgEx(Canvas->Handle(), &Origin);
        OffsetRect(Blend, -Origin.x, -Origin.y);
        AlphaBlendRect(nullptr, Canvas->Handle(), Blend, TPoint{Blend.Left, Blend.Top}, tbmColorWash,
                       FSelectionBlendFactor, static_cast<int32_t>(ColorToRGB(Fill)));
        return;
    }
    Canvas->Brush()->SetColor(Fill);
    Canvas->Pen()->SetColor(Border);
    const int Radius = static_cast<int>(FSelectionCurveRadius);
    Canvas->RoundRect(R.Left, R.Top, R.Right, R.Bottom, Radius, Radius);
}

// --- below the last row ---

bool TBaseDataTree::PaintBelowLastRow(TCanvas* TargetCanvas, TBitmap* Buffer, const TRect& Window,
                                      const TRect& TargetRect, int AreaTop, TDTRowPaintOptions PaintOptions,
                                      const TLifeFlag::TWatch& Alive)
{
    const int Width = TargetRect.Width();
    const int Height = TargetRect.Height();
    // The area below the rows may blend the selection band, which needs 32-bit pixels;
    // FreshRowBuffer sets the format again for the next paint.
    Buffer->SetPixelFormat(pf32bit);
    // The buffer is one pixel larger each way than the copied area, so fills up to Width + 1 stay
    // inside it. SizeRowBuffer blacks it only if no row came first in this paint.
    SizeRowBuffer(Buffer, Width + 1, Height + 1);
    TCanvas* Canvas = Buffer->Canvas();
    HDC DC = Canvas->Handle();
    // The rows left the window origin at Window.Left; here x counts from the window's left edge
    // again, starting at 0.
    SetWindowOrgEx(DC, 0, 0, nullptr);
    const TRect R{0, 0, Width, Height};
    // A handler that reports the background handled replaces the picture, the column colours and
    // the plain fill.
    const bool Handled = DoPaintBackground(Canvas, R);
    if (!Alive())
        return false;
    if (!Handled) {
        const TDTPaintOptions Options = FOptions->PaintOptions();
        TBitmap* Picture = PaintOptions.Contains(rpBackground) ? BackgroundBitmap(FBackground.get(), Options) : nullptr;
        if (Picture) {
            TileBackground(Canvas, Picture, R, TPoint{Window.Left + FOffsetX, AreaTop + FOffsetY});
        } else if (FHeader->UseColumns()) {
            // The columns go on below the rows in their colours; x here counts from the
            // window's left edge in tree coordinates.
            TDataTreeColumns* Columns = FHeader->Columns();
            const bool FullGrid = PaintOptions.Contains(rpGridLines) && Options.Contains(toShowVertGridLines) &&
                                  Options.Contains(toFullVertGridLines);
            int ColumnsRight = 0;
            for (TColumnIndex Column = Columns->GetFirstVisibleColumn(); Columns->IsValidColumn(Column);
                 Column = Columns->GetNextVisibleColumn(Column)) {
                int Left = 0;
                int Right = 0;
                GetCellBounds(nullptr, Column, Left, Right);
                // Bounds in client coordinates minus the scroll offset give tree coordinates, and
                // minus Window.Left they give buffer x. Example: FOffsetX -40, Window.Left 50 and
                // bounds 100 to 200 give 90 to 190.
                const TRect Span{Left - FOffsetX - Window.Left, 0, Right - FOffsetX - Window.Left, Height};
                ColumnsRight = std::max(ColumnsRight, Span.Right);
                TDataTreeColumn* Item = Columns->Items(Column);
                FillSolid(DC, Span, Item->Options().Contains(coParentColor) ? Color() : Item->Color());
                if (FullGrid) {
                    TDTPaintInfo Lines;
                    Lines.Canvas = Canvas;
                    const COLORREF OldText = SetTextColor(DC, Rgb(FColors->GridLineColor()));
                    const COLORREF OldBack = SetBkColor(DC, Rgb(Color()));
                    // DrawVertLine reads only the canvas from this otherwise empty paint info;
                    // each line runs down the column's last pixel over the whole height.
                    DrawVertLine(Lines, 0, Span.Right - 1, Height);
                    SetTextColor(DC, OldText);
                    SetBkColor(DC, OldBack);
                }
            }
            // The strip right of the columns gets the control colour. With a full grid and no
            // auto-sizing, it starts one pixel later so the last column's line survives. Example:
            // columns ending at 300 leave the fill starting at 301.
            const int Rest = ColumnsRight + (FullGrid && !FHeader->Options().Contains(hoAutoResize) ? 1 : 0);
            if (Rest < Width + 1)
                FillSolid(DC, TRect{std::max(Rest, 0), 0, Width + 1, Height + 1}, Color());
        } else {
            FillSolid(DC, TRect{0, 0, Width + 1, Height + 1}, Color());
        }
    }
    if (HasState(tsDrawSelPending) || HasState(tsDrawSelecting)) {
        TRect Band = NormalizeRect(FNewSelRect);
        // The band comes from tree coordinates into buffer coordinates: x by the window's left
        // edge, y by the area's top.
        OffsetRect(Band, -Window.Left, -AreaTop);
        DrawBandRectangle(Canvas, 0, R, Band);
    }
    // Only Width by Height pixels are copied; the extra pixel row and column stay in the buffer.
    BitBlt(TargetCanvas->Handle(), TargetRect.Left, TargetRect.Top, Width, Height, DC, 0, 0, SRCCOPY);
    return true;
}

void TBaseDataTree::TileBackground(TCanvas* Canvas, TBitmap* Picture, const TRect& R, TPoint ClientPos)
{
    const int PictureWidth = Picture->Width();
    const int PictureHeight = Picture->Height();
    // Wrap keeps a negative position inside the picture: -5 in a picture 64 wide gives 59.
    auto Wrap = [](int Value, int Size) {
        const int Rest = Value % Size;
        return Rest < 0 ? Rest + Size : Rest;
    };
    HDC Source = Picture->Canvas()->Handle();
    HDC DC = Canvas->Handle();
    for (int Y = R.Top; Y < R.Bottom;) {
        // Each strip runs from the wrapped source position to the picture's edge or the
        // rectangle's end. Example: a height of 64 and a first SourceY of 60 give a 4-pixel strip,
        // and the next strip starts at source y 0.
        const int SourceY = Wrap(ClientPos.Y + (Y - R.Top) + FBackgroundOffsetY, PictureHeight);
        const int StripHeight = std::min(PictureHeight - SourceY, R.Bottom - Y);
        for (int X = R.Left; X < R.Right;) {
            const int SourceX = Wrap(ClientPos.X + (X - R.Left) + FBackgroundOffsetX, PictureWidth);
            const int StripWidth = std::min(PictureWidth - SourceX, R.Right - X);
            BitBlt(DC, X, Y, StripWidth, StripHeight, Source, SourceX, SourceY, SRCCOPY);
            X += StripWidth;
        }
        Y += StripHeight;
    }
}

void TBaseDataTree::DrawBandRectangle(TCanvas* Canvas, int WindowLeft, const TRect& BufferRect,
                                      const TRect& SelectionRect)
{
    if (SelectionRect.Left >= SelectionRect.Right || SelectionRect.Top >= SelectionRect.Bottom)
        return;
    HDC DC = Canvas->Handle();
    const bool Blended = FDrawSelectionMode == smBlendedRectangle || HasState(tsUseThemes);
    // Without blending, or when the CPU check fails, the band is only the dotted outline.
    if (!Blended || !dtv::CpuHasMMX()) {
        DrawFocusOutline(DC, SelectionRect);
        return;
    }
    // The blend writes pixels directly, so it is kept to the buffer area and moved from tree x to
    // buffer x by the window's left edge. Its y is already in the buffer's terms.
    TRect Blend = Intersection(SelectionRect, BufferRect);
    if (Blend.Left < Blend.Right) {
        OffsetRect(Blend, -WindowLeft, 0);
        AlphaBlendRect(nullptr, DC, Blend, TPoint{Blend.Left, Blend.Top}, tbmColorWash, FSelectionBlendFactor,
                       static_cast<int32_t>(ColorToRGB(FColors->SelectionRectangleBlendColor())));
    }
    // A one-pixel frame in the border colour is drawn over the blend. Its brush is made and
    // deleted on each call.
    HBRUSH Frame = CreateSolidBrush(Rgb(FColors->SelectionRectangleBorderColor()));
    const RECT Area{SelectionRect.Left, SelectionRect.Top, SelectionRect.Right, SelectionRect.Bottom};
    FrameRect(DC, &Area, Frame);
    DeleteObject(Frame);
}

// --- event dispatchers ---

void TBaseDataTree::DoBeforePaint(TCanvas* Canvas)
{
    // Every dispatcher here only fires its event; paint steps that need more override or wrap
    // them.
    Fire(OnBeforePaint, this, Canvas);
}

void TBaseDataTree::DoAfterPaint(TCanvas* Canvas)
{
    Fire(OnAfterPaint, this, Canvas);
}

bool TBaseDataTree::DoBeforeItemPaint(TCanvas* Canvas, PDataNode Node, const TRect& ItemRect)
{
    // The flag starts false; only a handler that sets it true takes over painting the row.
    bool CustomDraw = false;
    Fire(OnBeforeItemPaint, this, Canvas, Node, ItemRect, CustomDraw);
    return CustomDraw;
}

void TBaseDataTree::DoAfterItemPaint(TCanvas* Canvas, PDataNode Node, const TRect& ItemRect)
{
    Fire(OnAfterItemPaint, this, Canvas, Node, ItemRect);
}

void TBaseDataTree::DoBeforeItemErase(TCanvas* Canvas, PDataNode Node, const TRect& ItemRect, TColor& Color,
                                      TItemEraseAction& EraseAction)
{
    // Color and EraseAction are passed by reference, so the handler's changes reach EraseRow.
    Fire(OnBeforeItemErase, this, Canvas, Node, ItemRect, Color, EraseAction);
}

void TBaseDataTree::DoAfterItemErase(TCanvas* Canvas, PDataNode Node, const TRect& ItemRect)
{
    Fire(OnAfterItemErase, this, Canvas, Node, ItemRect);
}

void TBaseDataTree::DoBeforeCellPaint(TCanvas* Canvas, PDataNode Node, TColumnIndex Column, const TRect& CellRect)
{
    Fire(OnBeforeCellPaint, this, Canvas, Node, Column, CellRect);
}

void TBaseDataTree::DoAfterCellPaint(TCanvas* Canvas, PDataNode Node, TColumnIndex Column, const TRect& CellRect)
{
    Fire(OnAfterCellPaint, this, Canvas, Node, Column, CellRect);
}

bool TBaseDataTree::DoPaintBackground(TCanvas* Canvas, const TRect& R)
{
    // The flag starts false; a handler that sets it true makes PaintBelowLastRow skip its own
    // background.
    bool Handled = false;
    Fire(OnPaintBackground, this, Canvas, R, Handled);
    return Handled;
}

// The base tree paints no cell content; the node's text or other content comes from a class that
// overrides this.
void TBaseDataTree::DoPaintNode(TDTPaintInfo&)
{
}

void TBaseDataTree::DoPaintDropMark(TCanvas* Canvas, PDataNode, const TRect& R)
{
    // The mark is drawn only for drops above or below the node; a drop onto it shows in the
    // selection instead.
    if (FLastDropMode != dmAbove && FLastDropMode != dmBelow)
        return;
    const TPenStyle OldStyle = Canvas->Pen()->Style();
    const TColor OldColor = Canvas->Brush()->Color();
    // A clear pen draws no outline, so each shape is only the brush fill. The pen style and brush
    // colour are the only two things changed, and both are restored afterwards.
    Canvas->Pen()->SetStyle(psClear);
    Canvas->Brush()->SetColor(FColors->DropMarkColor());
    if (FLastDropMode == dmAbove)
        Canvas->Polygon({{R.Left + 2, R.Top},
                         {R.Right - 2, R.Top},
                         {R.Right - 2, R.Top + 6},
                         {R.Right - 6, R.Top + 2},
                         {R.Left + 6, R.Top + 2},
                         {R.Left + 2, R.Top + 6}});
    else
        Canvas->Polygon({{R.Left + 2, R.Bottom - 1},
                         {R.Right - 2, R.Bottom - 1},
                         {R.Right - 2, R.Bottom - 8},
                         {R.Right - 7, R.Bottom - 3},
                         {R.Left + 7, R.Bottom - 3},
                         {R.Left + 2, R.Bottom - 8}});
    Canvas->Pen()->SetStyle(OldStyle);
    Canvas->Brush()->SetColor(OldColor);
}

// --- font redirection ---

void TBaseDataTree::RedirectFontChangeEvent(TCanvas* Canvas)
{
    // The previous handler is kept in one field. Each redirect must be paired with
    // RestoreFontChangeEvent on the same canvas before another redirect.
    FOldFontChange = Canvas->Font()->OnChange;
    Canvas->Font()->OnChange = [this](TObject* Sender) {
        // The flag is raised first, then the previous handler runs, so both see each font change.
        FFontChanged = true;
        if (FOldFontChange)
            FOldFontChange(Sender);
    };
}

void TBaseDataTree::RestoreFontChangeEvent(TCanvas* Canvas)
{
    Canvas->Font()->OnChange = FOldFontChange;
    // Emptying the field means a later redirect starts from whatever handler the canvas then has.
    FOldFontChange = nullptr;
}

// --- immediate repaint ---

void TBaseDataTree::RepaintNode(PDataNode Node)
{
    // Nothing is repainted for no node, for the root, while updates are held back, or without a
    // window handle.
    if (!Node || Node == FRoot || FUpdateCount > 0 || !HandleAllocated())
        return;
    const TRect R = GetDisplayRect(Node, NoColumn, false);
    const RECT Area{R.Left, R.Top, R.Right, R.Bottom};
    // RDW_UPDATENOW paints before the call returns, and RDW_NOERASE skips the erase message, since
    // the row paint covers its whole area itself.
    RedrawWindow(Handle(), &Area, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_NOCHILDREN | RDW_UPDATENOW);
}
