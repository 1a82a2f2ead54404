/*
 * Implements a tree that keeps no texts of its own: each cell's text, static text, font, hint and
 * new text pass through application events every time they are needed. The main-column text width
 * of each node is cached in four bytes of the node's internal data area. That cache, and the
 * height-measured flag, are cleared whenever a node is invalidated or reinitialised, the main
 * column changes or the font changes. Almost every handler call is followed by a LifeWatch check,
 * because a handler may free the tree, and nothing further is touched once it has. The draw tree
 * at the end hands painting, widths and hints wholly to its events.
 */
#include "Components/DataTreeview/DataStringTree.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Components/DataTreeview/DataTreeEditLink.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/core/FormValues.h"
#include "platform/stdctrls/StdCtrls.h"

namespace {

// The extent of a wide text in the canvas's font; the canvas keeps its own selection.
SIZE WideTextExtent(TCanvas* Canvas, std::wstring_view Text)
{
    HDC DC = Canvas->Handle();
    // The canvas font is selected into the DC explicitly and the previous object is put back
    // afterwards, so the measurement uses Canvas->Font() whatever the DC held.
    HGDIOBJ Old = SelectObject(DC, Canvas->Font()->Handle());
    SIZE Size{};
    GetTextExtentPoint32W(DC, Text.data(), static_cast<int>(Text.size()), &Size);
    SelectObject(DC, Old);
    return Size;
}

// The canvas's text flags of this toolkit are its brush: a handler of OnPaintText that
// wants the text on an opaque background sets a solid brush in that colour.
void DrawCellText(TCanvas* Canvas, const std::wstring& Text, TRect R, UINT Format)
{
    HDC DC = Canvas->Handle();
    HGDIOBJ Old = SelectObject(DC, Canvas->Font()->Handle());
    const COLORREF OldText = SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(Canvas->Font()->Color())));
    // A solid brush gives OPAQUE, so DrawTextW fills the text's box in the brush colour; any other
    // style leaves the background untouched.
    const bool Opaque = Canvas->Brush()->Style() == bsSolid;
    const int OldMode = SetBkMode(DC, Opaque ? OPAQUE : TRANSPARENT);
    const COLORREF OldBack = SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(Canvas->Brush()->Color())));
    RECT Area{R.Left, R.Top, R.Right, R.Bottom};
    DrawTextW(DC, Text.c_str(), static_cast<int>(Text.size()), &Area, Format);
    // The colours, mode and font are restored in reverse order, leaving the DC as it was found.
    SetBkColor(DC, OldBack);
    SetBkMode(DC, OldMode);
    SetTextColor(DC, OldText);
    SelectObject(DC, Old);
}

}

TCustomDataStringTree::TCustomDataStringTree(TComponent* AOwner) : TBaseDataTree(AOwner)
{
    // Reserves a uint32_t in each node for the cached main-column width; 0 there means "not
    // measured".
    FInternalDataOffset = AllocateInternalDataArea(sizeof(uint32_t));
    // Measured at construction so that TextHeight and EllipsisWidth hold values before any
    // WM_SETFONT arrives.
    MeasureFont(Font()->Handle());
}

TDTOptionsClass TCustomDataStringTree::GetOptionsClass()
{
    return &MakeDataTreeOptions<TCustomStringTreeOptions>;
}

TDTStringOptions TCustomDataStringTree::StringOptions() const
{
    // Falls back to DefaultStringOptions when the options object is not a
    // TCustomStringTreeOptions.
    if (auto* Options = dynamic_cast<TCustomStringTreeOptions*>(TBaseDataTree::TreeOptions()))
        return Options->StringOptions();
    return DefaultStringOptions;
}

void TCustomDataStringTree::WriteWideDefaultText(TStream* Stream) const
{
    WriteWideStringValue(Stream, FDefaultText);
}

void TCustomDataStringTree::ReadWideDefaultText(TStream* Stream)
{
    // Goes through SetDefaultText, so a changed text repaints the tree except while loading.
    SetDefaultText(ReadWideStringValue(Stream));
}

void TCustomDataStringTree::ReadLegacyStringOptions(TStream* Stream)
{
    // The value is read before the options are checked, so the stream moves past it even when it
    // is ignored.
    const std::optional<std::vector<std::string>> Names = ReadSetValue(Stream);
    auto* Options = dynamic_cast<TCustomStringTreeOptions*>(TBaseDataTree::TreeOptions());
    if (!Names || !Options)
        return;
    // Result starts empty, so any option not named in the set ends up cleared.
    TDTStringOptions Result;
    for (const std::string& Name : *Names) {
        if (Name == "soSaveCaptions")
            Result.Include(toSaveCaptions);
        else if (Name == "soShowStaticText")
            Result.Include(toShowStaticText);
    }
    Options->SetStringOptions(Result);
}

// --- texts ---

std::wstring TCustomDataStringTree::GetText(PDataNode Node, TColumnIndex Column)
{
    Assert(Node != nullptr, "Node must not be nil.", DataTreesPath, __LINE__);
    // The root is never initialised here; only other uninitialised nodes are initialised before
    // their text is asked for.
    if (Node != RootNode() && !Node->States.Contains(nsInitialized)) {
        // A tree freed by the node's initialisation has no text to give.
        const TLifeFlag::TWatch Alive = LifeWatch();
        InitNode(Node);
        if (!Alive())
            return {};
    }
    // The handler edits a copy of DefaultText, so without OnGetText, or with a handler that leaves
    // Text alone, the cell shows DefaultText (e.g. "Node").
    std::wstring Text = FDefaultText;
    DoGetText(Node, Column, ttNormal, Text);
    return Text;
}

void TCustomDataStringTree::SetText(PDataNode Node, TColumnIndex Column, const std::wstring& Value)
{
    DoNewText(Node, Column, Value);
    // InvalidateNode also clears the node's cached width and height flag, so the new text is
    // measured afresh.
    InvalidateNode(Node);
}

void TCustomDataStringTree::SetDefaultText(const std::wstring& Value)
{
    // An unchanged value neither stores nor repaints.
    if (Value == FDefaultText)
        return;
    FDefaultText = Value;
    if (!IsLoading())
        Invalidate();
}

void TCustomDataStringTree::DoGetText(PDataNode Node, TColumnIndex Column, TDSTTextType TextType, std::wstring& Text)
{
    Fire(OnGetText, this, Node, Column, TextType, Text);
}

void TCustomDataStringTree::DoNewText(PDataNode Node, TColumnIndex Column, const std::wstring& Text)
{
    Fire(OnNewText, this, Node, Column, Text);
}

// The handler only sets the cell's font on the canvas, and it is asked for that wherever
// the text's width matters as well: measuring a node (inside the loops that fit a column,
// find the widest row, or test which part of a row lies under the pointer), exporting, and
// the hint window. That code reads the tree and its nodes after the call and has no place
// to end halfway, so there the handler must not free the tree (nor its form); a paint, which
// asks it too, ends with a tree freed by it.
void TCustomDataStringTree::DoPaintText(PDataNode Node, TCanvas* Canvas, TColumnIndex Column, TDSTTextType TextType)
{
    Fire(OnPaintText, this, Canvas, Node, Column, TextType);
}

std::wstring TCustomDataStringTree::DoShortenString(TCanvas* Canvas, PDataNode Node, TColumnIndex Column,
                                                    const std::wstring& S, int Width, bool RightToLeft,
                                                    int EllipsisWidth)
{
    bool Done = false;
    std::wstring Result;
    // The caller's handler may free the tree, the paint's canvas with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnShortenString, this, Canvas, Node, Column, S, Width, RightToLeft, Result, Done);
    // A handler that sets Done supplies Result as it stands; a freed tree returns without touching
    // the canvas.
    if (Done || !Alive())
        return Result;
    HDC DC = Canvas->Handle();
    HGDIOBJ Old = SelectObject(DC, Canvas->Font()->Handle());
    Result = ShortenWideText(DC, S, Width, RightToLeft, EllipsisWidth);
    SelectObject(DC, Old);
    return Result;
}

// --- widths ---

int TCustomDataStringTree::DoTextMeasuring(TCanvas* Canvas, PDataNode Node, TColumnIndex Column,
                                           const std::wstring& Text)
{
    // The result always includes both margins: if TextMargin() were 4, an empty text gives 8 and a
    // 100-pixel text gives 108.
    int Result = 2 * TextMargin();
    if (!Text.empty()) {
        // The canvas is reset to the tree font before OnPaintText, so a font set for an earlier
        // cell does not carry over.
        Canvas->SetFont(Font());
        // The caller's handler may free the tree, the canvas of its paint with it.
        const TLifeFlag::TWatch Alive = LifeWatch();
        DoPaintText(Node, Canvas, Column, ttNormal);
        // A freed tree yields only the margins.
        if (!Alive())
            return Result;
        Result += WideTextExtent(Canvas, Text).cx;
    }
    return Result;
}

int TCustomDataStringTree::DoGetNodeWidth(PDataNode Node, TColumnIndex Column, TCanvas* Canvas)
{
    TDataTreeColumns* Columns = Header()->Columns();
    // A multi-line node wraps within its column, so its width is the column's width.
    if (Column >= 0 && Node->States.Contains(nsMultiline) && Columns->IsValidColumn(Column))
        return Columns->Items(Column)->Width();
    if (!Canvas)
        Canvas = MeasuringCanvas();
    // The text's and the font's handlers may free the tree, the node with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // There is one cache slot per node, so only the main column uses it, and the root is left out.
    const bool Cached = Column == Header()->MainColumn() && Node != RootNode();
    uint32_t Width = Cached ? CachedWidth(Node) : 0;
    // A non-zero cached value answers at once, without asking any handler.
    if (Width != 0)
        return static_cast<int>(Width);
    const std::wstring Text = GetText(Node, Column);
    if (!Alive())
        return 0;
    Width = static_cast<uint32_t>(DoTextMeasuring(Canvas, Node, Column, Text));
    // Alive is checked again because DoTextMeasuring calls OnPaintText; a freed tree's node is not
    // written.
    if (Cached && Alive())
        SetCachedWidth(Node, Width);
    return static_cast<int>(Width);
}

int TCustomDataStringTree::ComputeNodeHeight(TCanvas* Canvas, PDataNode Node, TColumnIndex Column)
{
    // Single-line nodes keep their stored NodeHeight.
    if (!Node->States.Contains(nsMultiline))
        return Node->NodeHeight;
    TDTPaintInfo Cell;
    Cell.Node = Node;
    Cell.Column = Column;
    Cell.CellRect = GetDisplayRect(Node, Column, true, false);
    dtedit::CellAlignment(this, Column, Cell.BidiMode, Cell.Alignment);
    TColumnIndex Next = InvalidColumn;
    // The rect is adjusted as painting adjusts it, so wrapping uses the same width, including any
    // empty columns spanned to the right.
    AdjustPaintCellRect(Cell, Next);
    // With DT_CALCRECT, DrawTextW draws nothing; it sets Area's bottom to fit the wrapped lines
    // within the cell's width.
    UINT Format = DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK;
    if (Cell.BidiMode != bdLeftToRight)
        Format |= DT_RTLREADING | DT_RIGHT;
    const std::wstring Text = GetText(Node, Column);
    HDC DC = Canvas->Handle();
    HGDIOBJ Old = SelectObject(DC, Canvas->Font()->Handle());
    RECT Area{Cell.CellRect.Left, Cell.CellRect.Top, Cell.CellRect.Right, Cell.CellRect.Bottom};
    DrawTextW(DC, Text.c_str(), static_cast<int>(Text.size()), &Area, Format);
    SelectObject(DC, Old);
    return Area.bottom - Area.top;
}

uint32_t TCustomDataStringTree::CachedWidth(PDataNode Node) const
{
    uint32_t Width = 0;
    // memcpy reads the four bytes at the offset whatever their alignment.
    std::memcpy(&Width, reinterpret_cast<const char*>(Node) + FInternalDataOffset, sizeof(Width));
    return Width;
}

void TCustomDataStringTree::SetCachedWidth(PDataNode Node, uint32_t Width)
{
    std::memcpy(reinterpret_cast<char*>(Node) + FInternalDataOffset, &Width, sizeof(Width));
}

void TCustomDataStringTree::ClearCachedWidths()
{
    // Zeroes the slot of every node the walk reaches, so each one is measured again on its next
    // width request.
    for (PDataNode Run = GetFirstNoInit(); Run; Run = GetNextNoInit(Run))
        SetCachedWidth(Run, 0);
}

TRect TCustomDataStringTree::InvalidateNode(PDataNode Node)
{
    // Finding the row asks the caller's handlers, which may free the tree.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // The base runs first; if the tree was freed, the node is not touched.
    const TRect R = inherited::InvalidateNode(Node);
    if (!Alive())
        return R;
    // A null node or the root has no cache to clear.
    if (Node && Node != RootNode()) {
        SetCachedWidth(Node, 0);
        // Clearing nsHeightMeasured makes the row height be computed again for the changed text.
        Node->States.Exclude(nsHeightMeasured);
    }
    return R;
}

void TCustomDataStringTree::ReinitNode(PDataNode Node, bool Recursive)
{
    inherited::ReinitNode(Node, Recursive);
    if (Node && Node != RootNode()) {
        SetCachedWidth(Node, 0);
        Node->States.Exclude(nsHeightMeasured);
    }
}

void TCustomDataStringTree::MainColumnChanged()
{
    inherited::MainColumnChanged();
    // The cache holds widths of the old main column only, so every node's slot is cleared.
    ClearCachedWidths();
}

void TCustomDataStringTree::MeasureFont(HFONT Font)
{
    HDC DC = OffScreenCanvas()->Handle();
    HGDIOBJ Old = SelectObject(DC, Font);
    TEXTMETRICW Metrics{};
    GetTextMetricsW(DC, &Metrics);
    SIZE Size{};
    // The width of "..." becomes the default ellipsis width handed to shortening.
    GetTextExtentPoint32W(DC, L"...", 3, &Size);
    SelectObject(DC, Old);
    FTextHeight = Metrics.tmHeight;
    FEllipsisWidth = Size.cx;
}

void TCustomDataStringTree::Dispatch(TMessage& Message)
{
    inherited::Dispatch(Message);
    // After the base has applied the new font, the metrics are remeasured and every cached width,
    // taken in the old font, is dropped.
    if (Message.Msg == WM_SETFONT) {
        MeasureFont(TWMSetFont{Message}.Font());
        ClearCachedWidths();
    }
}

// --- painting ---

void TCustomDataStringTree::DoPaintNode(TDTPaintInfo& PaintInfo)
{
    TCanvas* Canvas = PaintInfo.Canvas;
    // The brush is saved because PaintNormalText sets bsClear and handlers may change it; the undo
    // restores it only while the tree is alive.
    const TBrushStyle BrushStyle = Canvas->Brush()->Style();
    const TColor BrushColor = Canvas->Brush()->Color();
    // The texts' handlers may free the tree, the canvas (the paint's row buffer) with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Paired with RestoreFontChangeEvent in the undo below, which runs on each return from this
    // method provided the tree still exists.
    RedirectFontChangeEvent(Canvas);
    const TUndoWhileAlive Restored(Alive, [this, Canvas, BrushStyle, BrushColor] {
        RestoreFontChangeEvent(Canvas);
        Canvas->Brush()->SetStyle(BrushStyle);
        Canvas->Brush()->SetColor(BrushColor);
    });
    std::wstring Text = GetText(PaintInfo.Node, PaintInfo.Column);
    // An empty normal text skips drawing but still allows the static text; false from
    // PaintNormalText means the tree is gone.
    if (!Alive() || (!Text.empty() && !PaintNormalText(PaintInfo, std::move(Text), Alive)))
        return;
    // Static text is drawn only for left- or right-aligned, single-line cells with
    // toShowStaticText.
    if (Alignment() != taCenter && !PaintInfo.Node->States.Contains(nsMultiline) &&
        StringOptions().Contains(toShowStaticText)) {
        // Static starts empty rather than as DefaultText, so without a handler that fills it
        // nothing is drawn.
        std::wstring Static;
        DoGetText(PaintInfo.Node, PaintInfo.Column, ttStatic, Static);
        if (Alive() && !Static.empty())
            PaintStaticText(PaintInfo, Static, Alive);
    }
}

void TCustomDataStringTree::SelectionTextColor(const TDTPaintInfo& PaintInfo, TCanvas* Canvas)
{
    PDataNode Node = PaintInfo.Node;
    const bool Selected = Node->States.Contains(nsSelected);
    // The drop-target node turns black when dropping onto the node or when it is selected; any
    // other node turns black only if selected while the tree is focused or in popup mode.
    if (Node == FDropTargetNode) {
        if (FLastDropMode == dmOnNode || Selected)
            Canvas->Font()->SetColor(clBlack);
    } else if (Selected && (Focused() || TreeOptions()->PaintOptions().Contains(toPopupMode))) {
        Canvas->Font()->SetColor(clBlack);
    }
}

void TCustomDataStringTree::DisabledTextColor(PDataNode Node, TCanvas* Canvas)
{
    // Called after OnPaintText, so the disabled colour overrides any colour the handler chose.
    if (Node->States.Contains(nsDisabled) || !Enabled())
        Canvas->Font()->SetColor(Colors()->DisabledColor());
}

bool TCustomDataStringTree::PaintNormalText(TDTPaintInfo& PaintInfo, std::wstring Text, const TLifeFlag::TWatch& Alive)
{
    TCanvas* Canvas = PaintInfo.Canvas;
    PDataNode Node = PaintInfo.Node;
    const TColumnIndex Column = PaintInfo.Column;
    Canvas->SetFont(Font());
    // Hot-track styling is applied before the selection colour, so selection wins over the hot
    // colour, and OnPaintText runs after both and may override them.
    if (TreeOptions()->PaintOptions().Contains(toHotTrack) && Node == FCurrentHotNode) {
        Canvas->Font()->SetStyle(Canvas->Font()->Style() + TFontStyles{fsUnderline});
        Canvas->Font()->SetColor(Colors()->HotColor());
    }
    // The selection colour is used only in the focused column unless full-row selection is on.
    if (PaintInfo.PaintOptions.Contains(rpSelection) &&
        (Column == FocusedColumn() || TreeOptions()->SelectionOptions().Contains(toFullRowSelect)))
        SelectionTextColor(PaintInfo, Canvas);

    TRect R = PaintInfo.ContentRect;
    R.Left += TextMargin();
    R.Right -= TextMargin();
    // Set before the handler, so text is transparent unless OnPaintText chooses a solid brush.
    Canvas->Brush()->SetStyle(bsClear);
    const bool RightToLeft = PaintInfo.BidiMode != bdLeftToRight;
    UINT Format = DT_NOPREFIX | (RightToLeft ? DT_RTLREADING : 0);
    if (Node->States.Contains(nsMultiline)) {
        DoPaintText(Node, Canvas, Column, ttNormal);
        if (!Alive())
            return false;
        DisabledTextColor(Node, Canvas);
        Format |= DrawTextAlignment(PaintInfo.Alignment, false) | DT_WORDBREAK | DT_END_ELLIPSIS | DT_EDITCONTROL;
    } else {
        // Cleared before the handler so that the check below sees only this cell's font change.
        FFontChanged = false;
        int Ellipsis = FEllipsisWidth;
        DoPaintText(Node, Canvas, Column, ttNormal);
        if (!Alive())
            return false;
        if (FFontChanged) {
            // Shortening measures the ellipsis in the handler's font.
            Ellipsis = 0;
            // NodeWidth is retaken in the handler's font, so the fit test below and
            // PaintStaticText's placement match what is actually drawn.
            PaintInfo.NodeWidth = WideTextExtent(Canvas, Text).cx + 2 * TextMargin();
        }
        DisabledTextColor(Node, Canvas);
        Format |= DT_VCENTER | DT_SINGLELINE;
        // Without columns nothing is shortened; the text is only aligned.
        if (!Header()->UseColumns()) {
            Format |= DrawTextAlignment(PaintInfo.Alignment, false);
        } else if (PaintInfo.NodeWidth - 2 * TextMargin() > R.Width()) {
            Text = DoShortenString(Canvas, Node, Column, Text, R.Width(), RightToLeft, Ellipsis);
            if (!Alive())
                return false;
            // A shortened centred text starts at the left.
            if (PaintInfo.Alignment == taRightJustify)
                Format |= DT_RIGHT;
        } else {
            Format |= DrawTextAlignment(PaintInfo.Alignment, false);
        }
    }
    DrawCellText(Canvas, Text, R, Format);
    return true;
}

void TCustomDataStringTree::PaintStaticText(const TDTPaintInfo& PaintInfo, const std::wstring& Text,
                                            const TLifeFlag::TWatch& Alive)
{
    TCanvas* Canvas = PaintInfo.Canvas;
    PDataNode Node = PaintInfo.Node;
    Canvas->SetFont(Font());
    if (TreeOptions()->SelectionOptions().Contains(toFullRowSelect))
        SelectionTextColor(PaintInfo, Canvas);
    Canvas->Brush()->SetStyle(bsClear);
    DoPaintText(Node, Canvas, PaintInfo.Column, ttStatic);
    if (!Alive())
        return;
    DisabledTextColor(Node, Canvas);
    // The static text follows the normal text.
    TRect R = PaintInfo.ContentRect;
    // Example: ContentRect.Left 20, NodeWidth 80 and margin 4 start the static text at 104;
    // right-justified text instead moves the right edge in by the same amount.
    if (PaintInfo.Alignment == taRightJustify)
        R.Right -= PaintInfo.NodeWidth + TextMargin();
    else
        R.Left += PaintInfo.NodeWidth + TextMargin();
    DrawCellText(Canvas, Text, R, DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE);
}

void TCustomDataStringTree::AdjustPaintCellRect(TDTPaintInfo& PaintInfo, TColumnIndex& NextNonEmpty)
{
    TDataTreeColumns* Columns = Header()->Columns();
    // Spanning needs the option, visible columns and a left-to-right cell; otherwise the base
    // decides.
    if (!TreeOptions()->AutoOptions().Contains(toAutoSpanColumns) || !Header()->UseColumns() ||
        PaintInfo.BidiMode != bdLeftToRight) {
        inherited::AdjustPaintCellRect(PaintInfo, NextNonEmpty);
        return;
    }
    NextNonEmpty = Columns->GetNextVisibleColumn(PaintInfo.Column);
    // The texts' handlers may free the tree, its columns with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Each following visible left-to-right empty column widens the cell: text in column 0, an
    // empty 50-pixel column 1 and text in column 2 give Right += 50 and NextNonEmpty = 2.
    while (Columns->IsValidColumn(NextNonEmpty) && Columns->Items(NextNonEmpty)->BiDiMode() == bdLeftToRight &&
           ColumnIsEmpty(PaintInfo.Node, NextNonEmpty)) {
        if (!Alive())
            return;
        PaintInfo.CellRect.Right += Columns->Items(NextNonEmpty)->Width();
        NextNonEmpty = Columns->GetNextVisibleColumn(NextNonEmpty);
    }
}

bool TCustomDataStringTree::ColumnIsEmpty(PDataNode Node, TColumnIndex Column)
{
    // A tree freed by the text's handler asks nothing more.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Only an empty text defers to the base's own emptiness test.
    if (!GetText(Node, Column).empty() || !Alive())
        return false;
    return inherited::ColumnIsEmpty(Node, Column);
}

int TCustomDataStringTree::DoIncrementalSearch(PDataNode Node, const std::wstring& Text)
{
    // An OnIncrementalSearch handler takes precedence through the base.
    if (OnIncrementalSearch)
        return inherited::DoIncrementalSearch(Node, Text);
    const std::wstring Cell = GetText(Node, FocusedColumn());
    // 0 means a match: "Apple" against "App" gives 0, while "Ap" against "App" gives a negative
    // value.
    return Cell.compare(0, Text.size(), Text);
}

// --- captions in tree streams ---

void TCustomDataStringTree::WriteChunks(TStream* Stream, PDataNode Node)
{
    // The node's data is the caller's, and a handler may free the tree (the caller asks its
    // own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    // The base's chunks come first; the caption chunk follows them.
    inherited::WriteChunks(Stream, Node);
    // Uninitialised nodes are skipped, since GetText would initialise them while writing.
    if (!Alive() || !StringOptions().Contains(toSaveCaptions) || Node == RootNode() ||
        !Node->States.Contains(nsInitialized))
        return;
    const std::wstring Caption = GetText(Node, Header()->MainColumn());
    // An empty caption writes no chunk, so on loading such a node keeps showing DefaultText.
    if (!Caption.empty())
        treestream::WriteCaptionChunk(Stream, Caption);
}

bool TCustomDataStringTree::ReadChunk(treestream::TChunkReader& Reader, PDataNode Node, int32_t ChunkType,
                                      uint32_t ChunkSize)
{
    if (ChunkType != treestream::CaptionChunk)
        return inherited::ReadChunk(Reader, Node, ChunkType, ChunkSize);
    // The caption is handed to the application through SetText (OnNewText plus a repaint); true
    // marks the chunk as consumed.
    SetText(Node, Header()->MainColumn(), Reader.ReadCaption(ChunkSize));
    return true;
}

// --- editing and hints ---

TInterfacePtr<IDTEditLink> TCustomDataStringTree::DoCreateEditor(PDataNode Node, TColumnIndex Column)
{
    TInterfacePtr<IDTEditLink> Link = inherited::DoCreateEditor(Node, Column);
    // When the base supplies no editor, a string edit link is used.
    if (!Link)
        Link = New<TStringEditLink>();
    return Link;
}

void TCustomDataStringTree::GetTextInfo(PDataNode Node, TColumnIndex Column, TFont* AFont, TRect& R,
                                        std::wstring& Text)
{
    // The base fills the values first; Text and R are then replaced below.
    inherited::GetTextInfo(Node, Column, AFont, R, Text);
    TCanvas* Canvas = MeasuringCanvas();
    Canvas->SetFont(AFont ? AFont : Font());
    // A handler of OnPaintText sets the cell's font on the canvas. That handler, the text's
    // and those asked for the cell's place may free the tree: nothing more is asked then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    FFontChanged = false;
    RedirectFontChangeEvent(Canvas);
    // Height starts as the tree font's line height and is replaced by the canvas font's height
    // only if the handler changed the font, which AFont then receives.
    int Height = FTextHeight;
    {
        const TUndoWhileAlive Restored(Alive, [this, Canvas] { RestoreFontChangeEvent(Canvas); });
        DoPaintText(Node, Canvas, Column, ttNormal);
        if (!Alive())
            return;
        if (FFontChanged) {
            if (AFont)
                AFont->Assign(Canvas->Font());
            Height = CanvasFontHeight(Canvas);
        }
    }
    Text = GetText(Node, Column);
    if (!Alive())
        return;
    // The last argument asks for the text's own extent only on single-line nodes.
    R = GetDisplayRect(Node, Column, true, !Node->States.Contains(nsMultiline));
    if (!Alive())
        return;
    // The horizontal grid line takes one pixel off the cell's bottom.
    if (TreeOptions()->PaintOptions().Contains(toShowHorzGridLines))
        --R.Bottom;
    // Centres a Height-tall band: Top 0, Bottom 20 and Height 16 give dy = -2, so the rect becomes
    // 2 to 18.
    InflateRect(R, 0, (R.Top + Height - R.Bottom) / 2);
}

std::wstring TCustomDataStringTree::DoGetNodeHint(PDataNode Node, TColumnIndex Column)
{
    std::wstring Result = inherited::DoGetNodeHint(Node, Column);
    // OnGetHint starts from the base's hint and may replace it.
    Fire(OnGetHint, this, Node, Column, ttNormal, Result);
    return Result;
}

std::wstring TCustomDataStringTree::DoGetNodeTooltip(PDataNode Node, TColumnIndex Column, bool& Replaced)
{
    std::wstring Result = GetText(Node, Column);
    std::wstring Text = Result;
    Fire(OnGetToolHint, this, Node, Column, ttNormal, Text);
    // Replaced is set only when the handler changed the text; otherwise the caller's value is left
    // as it was.
    if (Text != Result) {
        Replaced = true;
        Result = Text;
    }
    return Result;
}

// --- the published string tree ---

TDTOptionsClass TDataStringTree::GetOptionsClass()
{
    return &MakeDataTreeOptions<TStringTreeOptions>;
}

TStringTreeOptions* TDataStringTree::TreeOptions() const
{
    return As<TStringTreeOptions>(TBaseDataTree::TreeOptions());
}

void TDataStringTree::SetTreeOptions(TStringTreeOptions* Value)
{
    // Copies Value's settings into the tree's existing options object; the tree keeps its own
    // instance.
    TBaseDataTree::TreeOptions()->Assign(Value);
}

// --- the draw tree ---

int TCustomDataDrawTree::DoGetNodeWidth(PDataNode Node, TColumnIndex Column, TCanvas* Canvas)
{
    // The handler starts from both margins and may add to or replace that width.
    int Width = 2 * TextMargin();
    if (!Canvas)
        Canvas = MeasuringCanvas();
    Fire(OnGetNodeWidth, this, Canvas, Node, Column, Width);
    return Width;
}

void TCustomDataDrawTree::DoPaintNode(TDTPaintInfo& PaintInfo)
{
    // All cell painting is left to OnDrawNode; nothing is drawn by default.
    Fire(OnDrawNode, this, PaintInfo);
}

void TCustomDataDrawTree::DoDrawHint(TCanvas* Canvas, PDataNode Node, const TRect& R, TColumnIndex Column)
{
    Fire(OnDrawHint, this, Canvas, Node, R, Column);
}
