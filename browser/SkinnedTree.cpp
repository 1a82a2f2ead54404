#include "browser/SkinnedTree.h"

#include "Components/DataTreeview/DataTreeHeader.h"

namespace SkinnedTree {

TDTHeaderClass TDataStringTree::GetHeaderClass()
{
    return FireOrElse(OnGetHeaderClass, [this] { return inherited::GetHeaderClass(); });
}

TDataTreeColumnClass TDataStringTree::GetColumnClass()
{
    return FireOrElse(OnGetColumnClass, [this] { return inherited::GetColumnClass(); });
}

int TDataStringTree::PrepareHint(PDataNode Node, TColumnIndex Column)
{
    return FireOr(OnPrepareHint, 0, Node, Column);
}

bool TDataStringTree::PasteFromClipboard()
{
    return false;
}

void TDataStringTree::DoPaintNode(TDTPaintInfo& PaintInfo)
{
    bool DefaultDraw = true;
    if (OnPaintNode) {
        // The handler may change the canvas font; the text painting must see that change. It
        // is the caller's code, which may free the tree (its form, say): the paint ends then.
        const TLifeFlag::TWatch Alive = LifeWatch();
        {
            TCanvas* Canvas = PaintInfo.Canvas;
            RedirectFontChangeEvent(Canvas);
            const TUndoWhileAlive Restored(Alive, [this, Canvas] { RestoreFontChangeEvent(Canvas); });
            OnPaintNode(this, PaintInfo, DefaultDraw);
        }
        if (!Alive())
            return;
    }
    if (DefaultDraw)
        inherited::DoPaintNode(PaintInfo);
}

void TDataStringTree::AdjustPaintCellRect(TDTPaintInfo& PaintInfo, TColumnIndex& NextNonEmpty)
{
    if (!TryFire(OnAdjustPaintCellRect, this, PaintInfo, NextNonEmpty))
        inherited::AdjustPaintCellRect(PaintInfo, NextNonEmpty);
}

void TDataStringTree::DoAdvancedHeaderDraw(THeaderPaintInfo& PaintInfo, THeaderPaintElements Elements)
{
    PaintInfo.IsFocusedColumn = PaintInfo.Column && PaintInfo.Column->Index() == FocusedColumn();
    inherited::DoAdvancedHeaderDraw(PaintInfo, Elements);
}

}  // namespace SkinnedTree
