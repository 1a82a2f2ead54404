// TXcCheckListBox: the check-list box as forms place it.
#pragma once

#include "Components/xc/XcCustomCheckListBox.h"

class TXcCheckListBox : public TXcCustomCheckListBox {
    TARN_CLASS(TXcCheckListBox, TXcCustomCheckListBox)
public:
    using TXcCustomCheckListBox::TXcCustomCheckListBox;
};
