/*
 * Sets up the form-placed calendar, with its tab stop off.
 */
#include "Components/xc/XcCalendar.h"

TXcCalendar::TXcCalendar(TComponent* AOwner) : TXcCustomCalendar(AOwner)
{
    SetTabStop(false);
}
