#include "browser/SkinnedTree.h"

namespace SkinnedTree {

TDTHeaderClass TDataStringTree::GetHeaderClass()
{
    return FOnGetHeaderClass ? FOnGetHeaderClass() : inherited::GetHeaderClass();
}

TDataTreeColumnClass TDataStringTree::GetColumnClass()
{
    return FOnGetColumnClass ? FOnGetColumnClass() : inherited::GetColumnClass();
}

int TDataStringTree::PrepareHint(PDataNode Node, TColumnIndex Column)
{
    return FOnPrepareHint ? FOnPrepareHint(Node, Column) : 0;
}

bool TDataStringTree::PasteFromClipboard()
{
    return false;
}

void TDataStringTree::DoPaintNode(TDTPaintInfo& PaintInfo)
{
    bool DefaultDraw = true;
    if (FOnPaintNode) {
        // The hook may change the canvas font; the text painting must see that change.
        RedirectFontChangeEvent(PaintInfo.Canvas);
        try {
            FOnPaintNode(this, PaintInfo, DefaultDraw);
        } catch (...) {
            RestoreFontChangeEvent(PaintInfo.Canvas);
            throw;
        }
        RestoreFontChangeEvent(PaintInfo.Canvas);
    }
    if (DefaultDraw)
        inherited::DoPaintNode(PaintInfo);
}

void TDataStringTree::AdjustPaintCellRect(TDTPaintInfo& PaintInfo, TColumnIndex& NextNonEmpty)
{
    if (FOnAdjustPaintCellRect)
        FOnAdjustPaintCellRect(this, PaintInfo, NextNonEmpty);
    else
        inherited::AdjustPaintCellRect(PaintInfo, NextNonEmpty);
}

}  // namespace SkinnedTree
