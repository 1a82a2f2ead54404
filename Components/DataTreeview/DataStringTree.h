// The two trees that fill in the base tree's cells. TCustomDataStringTree shows texts
// that it asks of the application every time (OnGetText; it stores none), caches the
// width of each node's main-column text, shortens texts that do not fit, edits them in
// place and answers hints from them. TCustomDataDrawTree leaves cell painting, node
// widths and owner-drawn hints to application events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeOptions.h"

enum TDSTTextType : uint8_t { ttNormal, ttStatic };

using TDSTGetTextEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column,
                                            TDSTTextType TextType, std::wstring& CellText)>;
// The handler may change the canvas's font (and so the cell's text font).
using TDTPaintText = std::function<void(TBaseDataTree* Sender, TCanvas* TargetCanvas, PDataNode Node,
                                        TColumnIndex Column, TDSTTextType TextType)>;
using TDSTNewTextEvent =
    std::function<void(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, const std::wstring& NewText)>;
// Done set by the handler means Result is the shortened text.
using TDSTShortenStringEvent =
    std::function<void(TBaseDataTree* Sender, TCanvas* TargetCanvas, PDataNode Node, TColumnIndex Column,
                       const std::wstring& S, int TextSpace, bool RightToLeft, std::wstring& Result, bool& Done)>;

// ===== Text exports =====
// Which nodes a text export shows.
enum TDTExportSource : uint8_t { esAll, esInitialized, esSelected, esCutCopySet, esVisible };
// ===== end of text exports =====

class TCustomDataStringTree : public TBaseDataTree {
    TARN_CLASS(TCustomDataStringTree, TBaseDataTree)
public:
    explicit TCustomDataStringTree(TComponent* AOwner);

    // The cell's normal text: DefaultText unless OnGetText gives another. Asked anew
    // every time.
    std::wstring GetText(PDataNode Node, TColumnIndex Column);
    // Hands a new text of a cell to the application (OnNewText) and repaints the node.
    void SetText(PDataNode Node, TColumnIndex Column, const std::wstring& Value);
    const std::wstring& DefaultText() const { return FDefaultText; }
    void SetDefaultText(const std::wstring& Value);
    // The form-stream property "WideDefaultText", stored when DefaultText is not "Node":
    // written as a wide string; read from a wide or an ANSI string.
    bool StoresWideDefaultText() const { return FDefaultText != L"Node"; }
    void WriteWideDefaultText(TStream* Stream) const;
    void ReadWideDefaultText(TStream* Stream);
    // The legacy form-stream property "StringOptions": a set whose names "soSaveCaptions"
    // and "soShowStaticText" give toSaveCaptions and toShowStaticText; afterwards the
    // string options hold just those. Read, never written. A value that is no set is
    // passed over, other names are ignored.
    void ReadLegacyStringOptions(TStream* Stream);
    // Line height and the width of "..." in the tree's font.
    int TextHeight() const { return FTextHeight; }
    int EllipsisWidth() const { return FEllipsisWidth; }

    // Width of a cell's text with both text margins, in the cell's font.
    virtual int DoTextMeasuring(TCanvas* Canvas, PDataNode Node, TColumnIndex Column, const std::wstring& Text);
    virtual void DoGetText(PDataNode Node, TColumnIndex Column, TDSTTextType TextType, std::wstring& Text);
    virtual void DoNewText(PDataNode Node, TColumnIndex Column, const std::wstring& Text);
    virtual void DoPaintText(PDataNode Node, TCanvas* Canvas, TColumnIndex Column, TDSTTextType TextType);
    // S cut to Width pixels with an ellipsis, unless OnShortenString does it.
    virtual std::wstring DoShortenString(TCanvas* Canvas, PDataNode Node, TColumnIndex Column, const std::wstring& S,
                                         int Width, bool RightToLeft, int EllipsisWidth);
    // The height a node's row needs for its text in Column: NodeHeight, but for a
    // multi-line node the height of its text broken into lines across the cell, in the
    // font of Canvas.
    virtual int ComputeNodeHeight(TCanvas* Canvas, PDataNode Node, TColumnIndex Column);

    TRect InvalidateNode(PDataNode Node) override;
    void ReinitNode(PDataNode Node, bool Recursive) override;
    void MainColumnChanged() override;
    void GetTextInfo(PDataNode Node, TColumnIndex Column, TFont* AFont, TRect& R, std::wstring& Text) override;
    std::wstring DoGetNodeHint(PDataNode Node, TColumnIndex Column) override;
    std::wstring DoGetNodeTooltip(PDataNode Node, TColumnIndex Column, bool& Replaced) override;

    TDTStringOptions StringOptions() const;

    TDTPaintText OnPaintText;
    TDSTGetTextEvent OnGetText;
    TDSTGetTextEvent OnGetHint;
    TDSTNewTextEvent OnNewText;
    TDSTShortenStringEvent OnShortenString;
    TDSTGetTextEvent OnGetToolHint;

    // ===== Text exports (DataStringTreeExport.cpp) =====
    // The nodes of Source as text for the clipboard and drag and drop, looking like the
    // tree: the visible columns in display order under their captions, the main column
    // indented by level, and in HTML and RTF every cell in the font OnPaintText gives it.
    // Texts are asked of OnGetText anew.
    struct TDTExportWalk {
        PDataNode First;
        std::function<PDataNode(PDataNode)> Next;
    };
    // The first node of Source and the step to the next.
    TDTExportWalk GetExportStart(TDTExportSource Source);
    // Global memory holding Format's rendering of Source with its terminator: CF_TEXT,
    // CF_UNICODETEXT, "CSV", "HTML Format" and both RTF formats. 0 for any other format
    // and for an empty rendering.
    HGLOBAL RenderTextFormat(CLIPFORMAT Format, TDTExportSource Source);
    // ANSI text; cells with the separator, a double quote or a line break are quoted.
    std::string ExportText(TDTExportSource Source, char Separator);
    // Unicode text; cells with the separator or a line break are quoted.
    std::wstring ExportUnicode(TDTExportSource Source, wchar_t Separator);
    // An HTML table in UTF-8; Caption becomes the table's caption attribute.
    std::string ExportHTML(TDTExportSource Source, const std::wstring& Caption = {});
    std::string ExportRTF(TDTExportSource Source);
    // Tree data as the base tree renders it; when that fails, the text formats: of the
    // cut or copy set for the clipboard, else of the selection (drag and drop).
    HRESULT RenderOLEData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium, bool ForClipboard) override;
    // ===== end of text exports (public) =====

protected:
    TDTOptionsClass GetOptionsClass() override;
    TInterfacePtr<IDTEditLink> DoCreateEditor(PDataNode Node, TColumnIndex Column) override;
    int DoGetNodeWidth(PDataNode Node, TColumnIndex Column, TCanvas* Canvas = nullptr) override;
    void Dispatch(TMessage& Message) override;
    // The cell's text, then its static text after it.
    void DoPaintNode(TDTPaintInfo& PaintInfo) override;
    // With toAutoSpanColumns a text runs on over the empty cells that follow it.
    void AdjustPaintCellRect(TDTPaintInfo& PaintInfo, TColumnIndex& NextNonEmpty) override;
    // A cell with text is never empty.
    bool ColumnIsEmpty(PDataNode Node, TColumnIndex Column) override;
    // Without an OnIncrementalSearch handler a node matches when its text in the focused
    // column begins with the search text (case-sensitive).
    int DoIncrementalSearch(PDataNode Node, const std::wstring& Text) override;
    // Under toSaveCaptions a node's record also holds its main-column text, which loading
    // hands to the application through SetText.
    void WriteChunks(TStream* Stream, PDataNode Node) override;
    bool ReadChunk(treestream::TChunkReader& Reader, PDataNode Node, int32_t ChunkType, uint32_t ChunkSize) override;

private:
    // The texts' handlers may free the tree: these answer false once Alive says it is gone,
    // and touch nothing more.
    bool PaintNormalText(TDTPaintInfo& PaintInfo, std::wstring Text, const TLifeFlag::TWatch& Alive);
    void PaintStaticText(const TDTPaintInfo& PaintInfo, const std::wstring& Text, const TLifeFlag::TWatch& Alive);
    // The font colour of selected and drop-target cells.
    void SelectionTextColor(const TDTPaintInfo& PaintInfo, TCanvas* Canvas);
    void DisabledTextColor(PDataNode Node, TCanvas* Canvas);

    uint32_t CachedWidth(PDataNode Node) const;
    void SetCachedWidth(PDataNode Node, uint32_t Width);
    void ClearCachedWidths();
    // Text height and ellipsis width of Font.
    void MeasureFont(HFONT Font);

    std::wstring FDefaultText = L"Node";
    int FTextHeight = 0;
    int FEllipsisWidth = 0;
    uint32_t FInternalDataOffset = 0;  // where each node keeps its cached width

    // ===== Text exports (private) =====
    // Runs Export with the font changes of Canvas reported as in painting.
    void WithFontRedirected(TCanvas* Canvas, const std::function<void()>& Export);
    // Gives Canvas the tree's font and lets OnPaintText change it for the cell; answers
    // whether it did.
    bool PaintTextFont(TCanvas* Canvas, PDataNode Node, TColumnIndex Column);
    // ===== end of text exports (private) =====
};

// The string tree of the program.
class TDataStringTree : public TCustomDataStringTree {
    TARN_CLASS(TDataStringTree, TCustomDataStringTree)
public:
    using TCustomDataStringTree::TCustomDataStringTree;

    TStringTreeOptions* TreeOptions() const;
    // Assigns Value's settings to the tree's own options.
    void SetTreeOptions(TStringTreeOptions* Value);

protected:
    TDTOptionsClass GetOptionsClass() override;
};

// Canvas is the tree's, or an off-screen one while the tree has no window.
using TDTGetNodeWidthEvent =
    std::function<void(TBaseDataTree* Sender, TCanvas* Canvas, PDataNode Node, TColumnIndex Column, int& NodeWidth)>;
using TDTDrawHintEvent = std::function<void(TBaseDataTree* Sender, TCanvas* Canvas, PDataNode Node, const TRect& R,
                                            TColumnIndex Column)>;

using TDTDrawNodeEvent = std::function<void(TBaseDataTree* Sender, const TDTPaintInfo& PaintInfo)>;

class TCustomDataDrawTree : public TBaseDataTree {
    TARN_CLASS(TCustomDataDrawTree, TBaseDataTree)
public:
    using TBaseDataTree::TBaseDataTree;

    // Paints an owner-drawn hint; the hint window calls it with its own canvas.
    virtual void DoDrawHint(TCanvas* Canvas, PDataNode Node, const TRect& R, TColumnIndex Column);

    TDTDrawNodeEvent OnDrawNode;
    TDTGetNodeWidthEvent OnGetNodeWidth;
    TDTDrawHintEvent OnDrawHint;

protected:
    void DoPaintNode(TDTPaintInfo& PaintInfo) override;
    int DoGetNodeWidth(PDataNode Node, TColumnIndex Column, TCanvas* Canvas = nullptr) override;
};

class TDataDrawTree : public TCustomDataDrawTree {
    TARN_CLASS(TDataDrawTree, TCustomDataDrawTree)
public:
    using TCustomDataDrawTree::TCustomDataDrawTree;
};
