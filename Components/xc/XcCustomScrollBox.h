// The library's scroll box: its bevel, which shows the Windows-style frame as the box's
// own window border.
#pragma once

#include "Components/xc/XcBevel.h"

class TXcScrollBoxBevel : public TXcBevel {
    TARN_CLASS(TXcScrollBoxBevel, TXcBevel)
public:
    // Windows mode drawn by the owner: the insets are 0 from the start.
    TXcScrollBoxBevel();
};
