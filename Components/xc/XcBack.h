// TXcBack: the form fill that tiles a picture of an image list over its owner form.
#pragma once

#include "Components/xc/XcCustomFormFill.h"

class TXcBack : public TXcCustomFormFill {
    TARN_CLASS(TXcBack, TXcCustomFormFill)
public:
    using TXcCustomFormFill::TXcCustomFormFill;

protected:
    // In pcControl with a picture: the picture tiled over the client area.
    bool PaintFormBackground(HDC DC) override;
};
