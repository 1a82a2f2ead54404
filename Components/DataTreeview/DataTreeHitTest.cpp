// What a point hits: the places around the tree, the row, its column (from the row's own
// column layout) and the part of the item within the cell.
#include <algorithm>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"

void TBaseDataTree::GetHitTestInfoAt(int X, int Y, bool Relative, THitInfo& HitInfo)
{
    HitInfo = THitInfo{};
    if (X < 0)
        HitInfo.Positions.Include(htToLeft);
    if (X > std::max(ClientWidth(), FRangeX))
        HitInfo.Positions.Include(htToRight);
    if (Y < 0)
        HitInfo.Positions.Include(htAbove);
    if (Y > std::max(ClientHeight(), RangeY()))
        HitInfo.Positions.Include(htBelow);
    if (Relative) {
        X -= FOffsetX;
        Y -= FOffsetY;
    }
    if (!HitInfo.Positions.Empty())
        return;

    // The rows' heights, the node's initialisation, its cells' emptiness, images and text
    // width are the caller's answers, and a handler may free the tree: the hit is nowhere
    // then, and the caller asks its own watch.
    const TLifeFlag::TWatch Alive = LifeWatch();
    int NodeTop = 0;
    PDataNode Node = GetNodeAt(0, Y, false, NodeTop);
    if (!Node || !Alive()) {
        HitInfo.Positions.Include(htNowhere);
        return;
    }
    HitInfo.Node = Node;
    if (!Node->States.Contains(nsInitialized)) {
        InitNode(Node);
        if (!Alive()) {
            HitInfo = THitInfo{};
            HitInfo.Positions.Include(htNowhere);
            return;
        }
    }

    TAlignment Alignment = FAlignment;
    TBiDiMode BidiMode = BiDiMode();
    int Width = std::max(ClientWidth(), FRangeX);
    if (FHeader->UseColumns()) {
        TDataTreeColumns* Columns = FHeader->Columns();
        int Left = 0;
        int Right = 0;
        TColumnIndex Column = GetColumnAtX(Node, X, Left, Right, false);
        if (Columns->IsValidColumn(Column) && FOptions->AutoOptions().Contains(toAutoSpanColumns)) {
            // An empty cell shows the text of the cell before it; the hit goes to that one.
            const TColumnIndex Hit = Column;
            while (ColumnIsEmpty(Node, Column)) {
                const TColumnIndex Previous = Columns->GetPreviousVisibleColumn(Column);
                if (!Columns->IsValidColumn(Previous))
                    break;
                Column = Previous;
                Left -= Columns->Items(Column)->Width();
            }
            for (TColumnIndex Next = Columns->GetNextVisibleColumn(Hit);
                 Columns->IsValidColumn(Next) && ColumnIsEmpty(Node, Next); Next = Columns->GetNextVisibleColumn(Next))
                Right += Columns->Items(Next)->Width();
        }
        HitInfo.Column = Column;
        if (Column < 0) {
            HitInfo.Positions.Include(htNowhere);
            return;
        }
        // A cell of the row's own layout beyond the header's columns is hit as the cell
        // it is painted as, with what painting carries over to it from the cells before:
        // the alignment and reading order of the header's last column (Items limits the
        // index to it).
        TDataTreeColumn* Item = Columns->Items(Column);
        Alignment = Item->Alignment();
        BidiMode = Item->BiDiMode();
        X -= Left;
        Width = Right - Left;
    }
    HitInfo.Positions = TDTHitParts{htOnItem};
    if (BidiMode != bdLeftToRight)
        DetermineHitPositionRTL(HitInfo, X, Width, Alignment);
    else
        DetermineHitPositionLTR(HitInfo, X, Width, Alignment);
}

void TBaseDataTree::DetermineHitPositionLTR(THitInfo& HitInfo, int X, int Right, TAlignment Alignment)
{
    HitPositionFromStart(HitInfo, X, Right, Alignment);
}

void TBaseDataTree::DetermineHitPositionRTL(THitInfo& HitInfo, int X, int Right, TAlignment Alignment)
{
    // Everything stands from the cell's right edge: measured from there the cell reads as
    // a left-to-right one whose alignment is its own.
    HitPositionFromStart(HitInfo, Right - 1 - X, Right, Alignment);
}

void TBaseDataTree::HitPositionFromStart(THitInfo& HitInfo, int X, int Right, TAlignment Alignment)
{
    PDataNode Node = HitInfo.Node;
    const bool Main = !FHeader->UseColumns() || HitInfo.Column == FHeader->MainColumn();
    const int Indent = static_cast<int>(FIndent);
    int Offset = Main ? IndentLevels(Node) * Indent : 0;
    if (X < Offset) {
        // Only a button that is painted is hit: under toAutoHideButtons a node whose
        // children are all hidden shows none, and a press there would toggle it unseen.
        const bool ButtonShown =
            Node->States.Contains(nsHasChildren) &&
            !(Node->States.Contains(nsAllChildrenHidden) && FOptions->AutoOptions().Contains(toAutoHideButtons));
        if (X >= Offset - Indent && FOptions->PaintOptions().Contains(toShowButtons) && ButtonShown)
            HitInfo.Positions.Include(htOnItemButton);
        return;
    }
    if (!Main && FOptions->MiscOptions().Contains(toReportMode))
        return;
    Offset += FMargin;
    if (Main) {
        if (FOptions->MiscOptions().Contains(toCheckSupport) && FCheckImages && Node->CheckType != ctNone)
            Offset += FCheckImages->Width() + 2;
        if (X < Offset) {
            HitInfo.Positions = TDTHitParts{htOnItem, htOnItemCheckbox};
            return;
        }
    }
    bool Ghosted = false;
    // The images and the text width are the caller's answers; a tree freed meanwhile is read
    // no further (the caller asks its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    const bool StateImage = FStateImages && QueryImageIndex(Node, ikState, Ghosted, HitInfo.Column) > -1;
    if (!Alive())
        return;
    if (StateImage) {
        Offset += FStateImages->Width() + 2;
        if (X < Offset) {
            HitInfo.Positions.Include(htOnStateIcon);
            return;
        }
    }
    const bool NormalImage = FImages && QueryImageIndex(Node, ikNormal, Ghosted, HitInfo.Column) > -1;
    if (!Alive())
        return;
    if (NormalImage) {
        Offset += FImages->Width() + 2;
        if (X < Offset) {
            HitInfo.Positions.Include(htOnNormalIcon);
            return;
        }
    }
    const int TextWidth = DoGetNodeWidth(Node, HitInfo.Column);
    if (!Alive())
        return;
    if (Right - Offset < TextWidth) {
        HitInfo.Positions.Include(htOnItemLabel);
        return;
    }
    switch (Alignment) {
    case taRightJustify:
        HitInfo.Positions.Include(X < Right - TextWidth ? htOnItemLeft : htOnItemLabel);
        break;
    case taCenter: {
        const int Start = (Right + Offset - TextWidth) / 2;
        if (X < Start)
            HitInfo.Positions.Include(htOnItemLeft);
        else if (X < Start + TextWidth)
            HitInfo.Positions.Include(htOnItemLabel);
        else
            HitInfo.Positions.Include(htOnItemRight);
        break;
    }
    case taLeftJustify:
        HitInfo.Positions.Include(X < Offset + TextWidth ? htOnItemLabel : htOnItemRight);
        break;
    }
}
