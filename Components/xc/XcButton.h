// TXcButton: the push button that forms place (the calendar dialog's OK, Cancel, "Today"
// and custom buttons).
#pragma once

#include "Components/xc/XcCustomButton.h"

class TXcButton : public TXcCustomButton {
    TARN_CLASS(TXcButton, TXcCustomButton)
public:
    explicit TXcButton(TComponent* AOwner);
};
