#include "Components/xc/XcCustomScrollBox.h"

TXcScrollBoxBevel::TXcScrollBoxBevel()
{
    SetOwnerDrawsFrame(true);
    SetMode(bmWindows);
}
