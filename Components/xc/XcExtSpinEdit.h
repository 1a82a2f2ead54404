// TXcExtSpinEdit: the spin edit as placed on forms; it adds nothing.
#pragma once

#include "Components/xc/XcCustomExtSpinEdit.h"

class TXcExtSpinEdit : public TXcCustomExtSpinEdit {
    TARN_CLASS(TXcExtSpinEdit, TXcCustomExtSpinEdit)
public:
    using TXcCustomExtSpinEdit::TXcCustomExtSpinEdit;
};
