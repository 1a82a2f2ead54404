// TXcCheckBox: the check box that forms place; it shows Checked, State and the background
// effects of its base.
#pragma once

#include "Components/xc/XcCustomCheckBox.h"

class TXcCheckBox : public TXcCustomCheckBox {
    TARN_CLASS(TXcCheckBox, TXcCustomCheckBox)
public:
    explicit TXcCheckBox(TComponent* AOwner);
};
