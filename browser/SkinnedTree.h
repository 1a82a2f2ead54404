// The program's own string tree, the tree of every browser frame. Five events let the
// frame, not the tree, decide the classes of the header and its columns, the rectangle
// of each painted cell, what a cell paints besides its text, and the hint mode of a cell;
// an unset event leaves the tree library's behaviour. The header's owner drawing is told
// which button is the focused column. The tree takes no nodes from the clipboard: its
// nodes carry object references, which no clipboard data can bring.
#pragma once

#include <functional>

#include "Components/DataTreeview/DataStringTree.h"

namespace SkinnedTree {

using TPaintNodeEvent = std::function<void(TBaseDataTree* Sender, TDTPaintInfo& PaintInfo, bool& DefaultDraw)>;
using TAdjustPaintCellRectEvent =
    std::function<void(TBaseDataTree* Sender, TDTPaintInfo& PaintInfo, TColumnIndex& NextNonEmpty)>;
using THeaderClassEvent = std::function<TDTHeaderClass()>;
using TColumnClassEvent = std::function<TDataTreeColumnClass()>;
using TPrepareHintEvent = std::function<int(PDataNode Node, TColumnIndex Column)>;

class TDataStringTree : public ::TDataStringTree {
    TARN_CLASS(TDataStringTree, ::TDataStringTree)
public:
    using ::TDataStringTree::TDataStringTree;

    // Paints a node before (or, clearing DefaultDraw, instead of) the tree; the canvas font
    // it sets is the one the text is painted with.
    TPaintNodeEvent OnPaintNode;
    // Answers the rectangle of each painted cell in place of the tree.
    TAdjustPaintCellRectEvent OnAdjustPaintCellRect;
    // The classes of the header and of its columns.
    THeaderClassEvent OnGetHeaderClass;
    TColumnClassEvent OnGetColumnClass;
    // The hint mode of a cell; 0 without a handler.
    TPrepareHintEvent OnPrepareHint;

    TDTHeaderClass GetHeaderClass() override;
    TDataTreeColumnClass GetColumnClass() override;
    int PrepareHint(PDataNode Node, TColumnIndex Column) override;
    // Marks the focused column's button before the owner drawing sees it.
    void DoAdvancedHeaderDraw(THeaderPaintInfo& PaintInfo, THeaderPaintElements Elements) override;
    // Nothing is pasted (see above); answers False.
    bool PasteFromClipboard() override;
    void StopPanning() { StopWheelPanning(); }

protected:
    void DoPaintNode(TDTPaintInfo& PaintInfo) override;
    void AdjustPaintCellRect(TDTPaintInfo& PaintInfo, TColumnIndex& NextNonEmpty) override;
};

}  // namespace SkinnedTree
