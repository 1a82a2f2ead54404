// The program's own string tree, the tree of every browser frame. Five hooks let the
// frame, not the tree, decide the classes of the header and its columns, the rectangle
// of each painted cell, what a cell paints besides its text, and the hint mode of a cell;
// an unset hook leaves the tree library's behaviour. The tree takes no nodes from the
// clipboard: its nodes carry object references, which no clipboard data can bring.
#pragma once

#include <functional>

#include "Components/DataTreeview/DataStringTree.h"

namespace SkinnedTree {

using TPaintNodeHook = std::function<void(TBaseDataTree* Sender, TDTPaintInfo& PaintInfo, bool& DefaultDraw)>;
using TAdjustPaintCellRectHook =
    std::function<void(TBaseDataTree* Sender, TDTPaintInfo& PaintInfo, TColumnIndex& NextNonEmpty)>;
using THeaderClassHook = std::function<TDTHeaderClass()>;
using TColumnClassHook = std::function<TDataTreeColumnClass()>;
using TPrepareHintHook = std::function<int(PDataNode Node, TColumnIndex Column)>;

class TDataStringTree : public ::TDataStringTree {
    TARN_CLASS(TDataStringTree, ::TDataStringTree)
public:
    using ::TDataStringTree::TDataStringTree;

    void SetOnPaintNode(TPaintNodeHook Hook) { FOnPaintNode = std::move(Hook); }
    void SetOnAdjustPaintCellRect(TAdjustPaintCellRectHook Hook) { FOnAdjustPaintCellRect = std::move(Hook); }
    void SetOnGetHeaderClass(THeaderClassHook Hook) { FOnGetHeaderClass = std::move(Hook); }
    void SetOnGetColumnClass(TColumnClassHook Hook) { FOnGetColumnClass = std::move(Hook); }
    void SetOnPrepareHint(TPrepareHintHook Hook) { FOnPrepareHint = std::move(Hook); }

    TDTHeaderClass GetHeaderClass() override;
    TDataTreeColumnClass GetColumnClass() override;
    int PrepareHint(PDataNode Node, TColumnIndex Column) override;
    // Nothing is pasted (see above); answers False.
    bool PasteFromClipboard() override;
    void StopPanning() { StopWheelPanning(); }

protected:
    void DoPaintNode(TDTPaintInfo& PaintInfo) override;
    void AdjustPaintCellRect(TDTPaintInfo& PaintInfo, TColumnIndex& NextNonEmpty) override;

private:
    TPaintNodeHook FOnPaintNode;
    TAdjustPaintCellRectHook FOnAdjustPaintCellRect;
    THeaderClassHook FOnGetHeaderClass;
    TColumnClassHook FOnGetColumnClass;
    TPrepareHintHook FOnPrepareHint;
};

}  // namespace SkinnedTree
