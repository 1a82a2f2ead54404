// The columns of the data tree benchmarks: "Column 0" .. under a shown header, the first
// one the main column.
#pragma once

#include <string>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"

namespace bench {

inline void AddColumns(TBaseDataTree* Tree, int Count, int Width)
{
    for (int Column = 0; Column < Count; ++Column) {
        TDataTreeColumn* Item = Tree->Header()->Columns()->Add();
        Item->SetText(L"Column " + std::to_wstring(Column));
        Item->SetWidth(Width);
    }
    TDTHeader* Header = Tree->Header();
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible});
    Header->SetMainColumn(0);
}

} // namespace bench
