// TXcCalendar: the month calendar that forms place; it adds nothing to the custom one
// but its tab stop, off by default.
#pragma once

#include "Components/xc/XcCustomCalendar.h"

class TXcCalendar : public TXcCustomCalendar {
    TARN_CLASS(TXcCalendar, TXcCustomCalendar)
public:
    explicit TXcCalendar(TComponent* AOwner);
};
