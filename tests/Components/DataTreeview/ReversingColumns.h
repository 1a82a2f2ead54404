// Columns for tests of per-row layouts: the rows a descendant picks show the columns in
// reverse index order, each Scale times as wide as the header shows it; every other row
// keeps the header's layout.
#pragma once

#include "Components/DataTreeview/DataTreeHeader.h"

class TReversingColumns : public TDataTreeColumns {
    TARN_CLASS(TReversingColumns, TDataTreeColumns)
public:
    TReversingColumns(TDTHeader* AHeader, int Scale) : TDataTreeColumns(AHeader), FScale(Scale) {}

    TColumnIndex GetColumnAndBounds(PDataNode Node, TPoint P, int& Left, int& Right, bool Relative) override
    {
        if (!Reversed(Node))
            return inherited::GetColumnAndBounds(Node, P, Left, Right, Relative);
        Left = Relative ? Tree()->OffsetX() : 0;
        for (int I = Count() - 1; I >= 0; --I) {
            Right = Left + FScale * Items(I)->Width();
            if (P.X < Right)
                return I;
            Left = Right;
        }
        Right = Left;
        return InvalidColumn;
    }

    void GetColumnBounds(PDataNode Node, TColumnIndex Column, int& Left, int& Right) override
    {
        if (!Reversed(Node) || !IsValidColumn(Column)) {
            inherited::GetColumnBounds(Node, Column, Left, Right);
            return;
        }
        Left = Tree()->OffsetX();
        for (int I = Count() - 1; I > Column; --I)
            Left += FScale * Items(I)->Width();
        Right = Left + FScale * Items(Column)->Width();
    }

protected:
    virtual bool Reversed(PDataNode Node) = 0;

private:
    int FScale;
};
