// The string tree's text exports: the tree walks the exported nodes, asks every cell's
// text and font and hands them to the writers of DataTreeExport.h, which own the output.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Components/DataTreeview/DataStringTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/core/DataTreeCore.h"
#include "Components/DataTreeview/core/DataTreeExport.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Forms.h"

namespace {

// Copies the font's name, size, bold, italic and underline flags, and passes its color through
// ColorToRGB so that the export gets a plain RGB value.
dtexport::TExportFont ExportFontOf(TFont* Font)
{
    dtexport::TExportFont Result;
    Result.Name = Font->Name();
    Result.Size = Font->Size();
    Result.Bold = Font->Style().Contains(fsBold);
    Result.Italic = Font->Style().Contains(fsItalic);
    Result.Underline = Font->Style().Contains(fsUnderline);
    Result.Color = ColorToRGB(Font->Color());
    return Result;
}

// Left alignment and any value the switch does not list fall through to eaLeft.
dtexport::TExportAlignment ExportAlignmentOf(TAlignment Alignment)
{
    switch (Alignment) {
    case taLeftJustify: break;
    case taRightJustify: return dtexport::eaRight;
    case taCenter: return dtexport::eaCenter;
    }
    return dtexport::eaLeft;
}

// The visible columns in display order; none when the tree shows no columns.
std::vector<TDataTreeColumn*> ExportedColumns(TCustomDataStringTree* Tree)
{
    // An empty result is what every caller takes as the one-cell layout, so a header with
    // UseColumns off exports like a tree without columns even when columns exist.
    if (!Tree->Header()->UseColumns())
        return {};
    return Tree->Header()->Columns()->GetVisibleColumns();
}

// Builds one description per column in the given order, so Result[I] always belongs to Columns[I];
// TExportedCells::ForEach relies on this pairing. Main compares column indexes, not positions, and
// RightToLeft is set for every BiDi mode other than bdLeftToRight.
std::vector<dtexport::TExportColumn> DescribeColumns(TCustomDataStringTree* Tree,
                                                     const std::vector<TDataTreeColumn*>& Columns)
{
    std::vector<dtexport::TExportColumn> Result;
    for (TDataTreeColumn* Column : Columns) {
        dtexport::TExportColumn& Described = Result.emplace_back();
        Described.Caption = Column->Text();
        Described.Width = Column->Width();
        Described.Alignment = ExportAlignmentOf(Column->Alignment());
        Described.RightToLeft = Column->BiDiMode() != bdLeftToRight;
        Described.ParentColor = Column->Options().Contains(coParentColor);
        Described.Color = ColorToRGB(Column->Color());
        Described.Main = Column->Index() == Tree->Header()->MainColumn();
    }
    return Result;
}

// The one cell of a row without columns.
dtexport::TExportColumn DescribeSingleCell(TCustomDataStringTree* Tree)
{
    // The single cell is as wide as the tree's client area and takes the tree's own alignment,
    // BiDi mode and color; it is always the main cell because it carries the node's only text.
    dtexport::TExportColumn Cell;
    Cell.Width = Tree->ClientWidth();
    Cell.Alignment = ExportAlignmentOf(Tree->Alignment());
    Cell.RightToLeft = Tree->BiDiMode() != bdLeftToRight;
    Cell.ParentColor = true;
    Cell.Color = ColorToRGB(Tree->Color());
    Cell.Main = true;
    return Cell;
}

// The cells of the exported rows: one per exported column, or the one cell of a row
// when the tree shows no columns.
struct TExportedCells {
    // Columns and Described are parallel vectors of equal length.
    std::vector<TDataTreeColumn*> Columns;
    std::vector<dtexport::TExportColumn> Described;
    // Used only when Columns is empty, though ExportedCellsOf always fills it.
    dtexport::TExportColumn Single;

    // When there are no columns, Single is written once with NoColumn and the loop runs zero
    // times. Otherwise each described column is written with its real column index, in display
    // order, which is the index GetText and PaintTextFont expect.
    void ForEach(const std::function<void(const dtexport::TExportColumn& Cell, TColumnIndex Column)>& Write) const
    {
        if (Columns.empty())
            Write(Single, NoColumn);
        for (size_t I = 0; I < Columns.size(); ++I)
            Write(Described[I], Columns[I]->Index());
    }
};

TExportedCells ExportedCellsOf(TCustomDataStringTree* Tree)
{
    TExportedCells Cells;
    Cells.Columns = ExportedColumns(Tree);
    Cells.Described = DescribeColumns(Tree, Cells.Columns);
    Cells.Single = DescribeSingleCell(Tree);
    return Cells;
}

// Calls Visit for every node Source names, in the walk's order.
void ForEachExportedNode(TCustomDataStringTree* Tree, TDTExportSource Source, const std::function<void(PDataNode)>& Visit)
{
    // The walk is a first node plus a step function; the loop ends at the first null the step
    // returns, so a source with no nodes calls Visit zero times.
    const TCustomDataStringTree::TDTExportWalk Walk = Tree->GetExportStart(Source);
    for (PDataNode Node = Walk.First; Node; Node = Walk.Next(Node))
        Visit(Node);
}

// Returns a position in Columns, which is in display order, not a column index; for example
// visible indexes 2, 0, 1 with main column 0 give 1. It returns -1 when the main column is not
// visible.
int MainPosition(TCustomDataStringTree* Tree, const std::vector<TDataTreeColumn*>& Columns)
{
    for (size_t I = 0; I < Columns.size(); ++I)
        if (Columns[I]->Index() == Tree->Header()->MainColumn())
            return static_cast<int>(I);
    return -1;
}

int NodeLevel(TCustomDataStringTree* Tree, PDataNode Node)
{
    return static_cast<int>(Tree->GetNodeLevel(Node));
}

// The deepest level among the exported nodes.
int ExportMaxLevel(TCustomDataStringTree* Tree, TDTExportSource Source)
{
    // Starts at 0, so an empty source reports level 0. This is an extra walk over the source, made
    // before any row is written, because the writers take the deepest level when they are
    // constructed.
    int MaxLevel = 0;
    ForEachExportedNode(Tree, Source, [&](PDataNode Node) { MaxLevel = std::max(MaxLevel, NodeLevel(Tree, Node)); });
    return MaxLevel;
}

// Walks the source twice: once inside ExportMaxLevel for the writer, then for the rows. Without
// columns, each node gives one line holding its NoColumn text. With columns, a caption row is
// written first, then one row per node with each visible column's text in display order. ToText
// converts the tree's wide strings to CharT strings.
template <class CharT, class Convert>
std::basic_string<CharT> SeparatedText(TCustomDataStringTree* Tree, TDTExportSource Source, CharT Separator,
                                       dtexport::TCellQuoting Quoting, Convert ToText)
{
    dtexport::TTextExport<CharT> Writer(Separator, ExportMaxLevel(Tree, Source), Quoting);
    const std::vector<TDataTreeColumn*> Columns = ExportedColumns(Tree);
    if (Columns.empty()) {
        ForEachExportedNode(Tree, Source, [&](PDataNode Node) {
            Writer.WriteLine(NodeLevel(Tree, Node), ToText(Tree->GetText(Node, NoColumn)));
        });
        return Writer.Text();
    }
    const int Main = MainPosition(Tree, Columns);
    // Holds the captions first, then is cleared and refilled for each node, so the buffer is
    // reused across rows.
    std::vector<std::basic_string<CharT>> Cells;
    for (TDataTreeColumn* Column : Columns)
        Cells.push_back(ToText(Column->Text()));
    Writer.WriteCaptions(Cells, Main);
    ForEachExportedNode(Tree, Source, [&](PDataNode Node) {
        Cells.clear();
        for (TDataTreeColumn* Column : Columns)
            Cells.push_back(ToText(Tree->GetText(Node, Column->Index())));
        Writer.WriteRow(NodeLevel(Tree, Node), Cells, Main);
    });
    return Writer.Text();
}

// Movable, shareable global memory with Text and its terminator; 0 for an empty text.
template <class CharT>
HGLOBAL GlobalText(const std::basic_string<CharT>& Text)
{
    // A null result means "nothing rendered", so RenderOLEData returns the inherited result
    // instead of an empty block.
    if (Text.empty())
        return nullptr;
    // Counts the terminator: a wchar_t text "ab" needs (2 + 1) * 2 = 6 bytes.
    const size_t Size = (Text.size() + 1) * sizeof(CharT);
    return SharedGlobalBlock(Size, [&](std::span<uint8_t> Bytes) { std::memcpy(Bytes.data(), Text.c_str(), Size); });
}

}

// Maps each source to its first/next pair of tree methods. The step lambdas capture this, so a
// walk is only usable while the tree lives. A value the switch does not list gives a walk that
// visits nothing.
TCustomDataStringTree::TDTExportWalk TCustomDataStringTree::GetExportStart(TDTExportSource Source)
{
    switch (Source) {
    case esAll: return {GetFirst(), [this](PDataNode Node) { return GetNext(Node); }};
    case esInitialized: return {GetFirstInitialized(), [this](PDataNode Node) { return GetNextInitialized(Node); }};
    case esSelected: return {GetFirstSelected(), [this](PDataNode Node) { return GetNextSelected(Node); }};
    case esCutCopySet: return {GetFirstCutCopy(), [this](PDataNode Node) { return GetNextCutCopy(Node); }};
    case esVisible: return {GetFirstVisible(), [this](PDataNode Node) { return GetNextVisible(Node); }};
    }
    return {nullptr, [](PDataNode) -> PDataNode { return nullptr; }};
}

// Converts each cell with WideToAnsi and passes cqSeparatorOrQuote, where the Unicode export keeps
// wide text and passes cqSeparator.
std::string TCustomDataStringTree::ExportText(TDTExportSource Source, char Separator)
{
    return SeparatedText<char>(this, Source, Separator, dtexport::cqSeparatorOrQuote,
                               [](const std::wstring& Text) { return WideToAnsi(Text); });
}

std::wstring TCustomDataStringTree::ExportUnicode(TDTExportSource Source, wchar_t Separator)
{
    return SeparatedText<wchar_t>(this, Source, Separator, dtexport::cqSeparator,
                                  [](const std::wstring& Text) { return Text; });
}

// Redirects the canvas's font change event for the length of Export and restores it on both exits;
// an exception is rethrown only after the event is restored.
void TCustomDataStringTree::WithFontRedirected(TCanvas* Canvas, const std::function<void()>& Export)
{
    RedirectFontChangeEvent(Canvas);
    try {
        Export();
    } catch (...) {
        RestoreFontChangeEvent(Canvas);
        throw;
    }
    RestoreFontChangeEvent(Canvas);
}

// Resets the canvas to the tree font and clears FFontChanged before DoPaintText, so a true result
// means the font was changed during this cell's paint call and not during an earlier one. The
// export methods call it only inside WithFontRedirected.
bool TCustomDataStringTree::PaintTextFont(TCanvas* Canvas, PDataNode Node, TColumnIndex Column)
{
    Canvas->SetFont(Font());
    FFontChanged = false;
    DoPaintText(Node, Canvas, Column, ttNormal);
    return FFontChanged;
}

// Builds the table style from the tree's look, then writes captions only when columns are visible.
// Each node becomes one row of cells with its level and node height. A cell font is passed only
// when the paint handler changed it, and Finish yields the document.
std::string TCustomDataStringTree::ExportHTML(TDTExportSource Source, const std::wstring& Caption)
{
    const TCustomDataTreeOptions* Options = TBaseDataTree::TreeOptions();
    dtexport::THTMLTableStyle Style;
    Style.Caption = Caption;
    Style.Margin = Margin();
    Style.Indent = static_cast<int>(Indent());
    Style.Bordered = BorderStyle() != bsNone;
    Style.BorderWidth = BorderWidth();
    Style.SolidLines = LineStyle() == lsSolid;
    Style.HorzGridLines = Options->PaintOptions().Contains(toShowHorzGridLines);
    Style.VertGridLines = Options->PaintOptions().Contains(toShowVertGridLines);
    Style.Color = ColorToRGB(Color());
    Style.Font = ExportFontOf(Font());
    Style.HeaderFont = ExportFontOf(Header()->Font());
    Style.HeaderHeight = Header()->Height();
    // The header background is the system button face color, turned into RGB.
    Style.HeaderColor = ColorToRGB(clBtnFace);
    dtexport::THTMLExport Writer(Style, ExportMaxLevel(this, Source));

    const TExportedCells Cells = ExportedCellsOf(this);
    if (!Cells.Columns.empty())
        Writer.WriteCaptions(Cells.Described);
    TCanvas* Canvas = MeasuringCanvas();
    WithFontRedirected(Canvas, [&] {
        ForEachExportedNode(this, Source, [&](PDataNode Node) {
            const int Level = NodeLevel(this, Node);
            const int Height = static_cast<int>(NodeHeight(Node));
            Writer.BeginRow();
            Cells.ForEach([&](const dtexport::TExportColumn& Cell, TColumnIndex Column) {
                const bool Changed = PaintTextFont(Canvas, Node, Column);
                const dtexport::TExportFont CellFont = ExportFontOf(Canvas->Font());
                // CellFont is a local of this lambda call, so the pointer stays valid for the
                // duration of WriteCell.
                Writer.WriteCell(Cell, Level, Height, GetText(Node, Column), Changed ? &CellFont : nullptr);
            });
            Writer.EndRow();
        });
    });
    return Writer.Finish();
}

// Cell boundaries come from the cell widths in ForEach order, together with the screen's pixels
// per inch. Unlike the HTML export, every cell gets its current canvas font whether or not a
// handler changed it, so the result of PaintTextFont is not used.
std::string TCustomDataStringTree::ExportRTF(TDTExportSource Source)
{
    dtexport::TRTFExport Writer;
    const TExportedCells Cells = ExportedCellsOf(this);
    std::vector<int> Widths;
    // In the one-cell layout this yields a single width: the tree's client width.
    Cells.ForEach([&](const dtexport::TExportColumn& Cell, TColumnIndex) { Widths.push_back(Cell.Width); });
    Writer.WriteCellBoundaries(Widths, Screen->PixelsPerInch());
    if (!Cells.Columns.empty())
        Writer.WriteCaptions(Cells.Described, ExportFontOf(Header()->Font()));

    TCanvas* Canvas = MeasuringCanvas();
    WithFontRedirected(Canvas, [&] {
        ForEachExportedNode(this, Source, [&](PDataNode Node) {
            const int Level = NodeLevel(this, Node);
            Cells.ForEach([&](const dtexport::TExportColumn& Cell, TColumnIndex Column) {
                PaintTextFont(Canvas, Node, Column);
                Writer.WriteCell(Cell, Level, GetText(Node, Column), ExportFontOf(Canvas->Font()));
            });
            Writer.EndRow();
        });
    });
    return Writer.Finish();
}

// Plain text and Unicode text use a tab between cells. HTML is wrapped by WrapClipboardHTML before
// it goes into memory. A format not listed here returns null.
HGLOBAL TCustomDataStringTree::RenderTextFormat(CLIPFORMAT Format, TDTExportSource Source)
{
    if (Format == CF_TEXT)
        return GlobalText(ExportText(Source, '\t'));
    if (Format == CF_UNICODETEXT)
        return GlobalText(ExportUnicode(Source, L'\t'));
    if (Format == dtv::CSVFormat())
        // The user's list separator, so that a spreadsheet of that locale splits the cells.
        return GlobalText(ExportText(Source, FormatSettings().ListSeparator));
    if (Format == dtv::RTFFormat() || Format == dtv::RTFNoObjectsFormat())
        return GlobalText(ExportRTF(Source));
    if (Format == dtv::HTMLFormat())
        return GlobalText(dtexport::WrapClipboardHTML(ExportHTML(Source)));
    return nullptr;
}

// The inherited renderer is asked first. Its result is returned when it succeeds or when the tree
// no longer lives. Otherwise the text formats are tried, and any exception becomes E_FAIL. On
// success the block goes into Medium with no release owner, so the receiver frees it.
HRESULT TCustomDataStringTree::RenderOLEData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium, bool ForClipboard)
{
    // The tree's own data is written through the caller's handlers, which may free the tree.
    const TLifeFlag::TWatch Alive = LifeWatch();
    const HRESULT Result = inherited::RenderOLEData(FormatEtcIn, Medium, ForClipboard);
    if (SUCCEEDED(Result) || !Alive())
        return Result;
    HGLOBAL Data = nullptr;
    try {
        // The clipboard gets the cut/copy set, while any other transfer gets the selected nodes.
        Data = RenderTextFormat(FormatEtcIn.cfFormat, ForClipboard ? esCutCopySet : esSelected);
    } catch (...) {
        return E_FAIL;
    }
    if (!Data)
        return Result;
    GiveGlobalBlock(Medium, Data);
    return S_OK;
}
