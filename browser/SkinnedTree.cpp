#include "browser/SkinnedTree.h"

namespace SkinnedTree {

TDTHeaderClass TDataStringTree::GetHeaderClass()
{
    return FireOrElse(FOnGetHeaderClass, [this] { return inherited::GetHeaderClass(); });
}

TDataTreeColumnClass TDataStringTree::GetColumnClass()
{
    return FireOrElse(FOnGetColumnClass, [this] { return inherited::GetColumnClass(); });
}

int TDataStringTree::PrepareHint(PDataNode Node, TColumnIndex Column)
{
    return FireOr(FOnPrepareHint, 0, Node, Column);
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
    if (!TryFire(FOnAdjustPaintCellRect, this, PaintInfo, NextNonEmpty))
        inherited::AdjustPaintCellRect(PaintInfo, NextNonEmpty);
}

}  // namespace SkinnedTree
