// A windowed parent that offers its children an image as their background, as a form fill
// would: its own bitmap, which the children copy from themselves, placed at Offset from the
// parent's client origin.
#pragma once

#include "Components/xc/XcBackground.h"
#include "platform/Graphics.h"
#include "platform/ui/Controls.h"

class TImageParent : public TWinControl, public TXcUncountedInterfaces, public IXcBackground {
public:
    explicit TImageParent(TComponent* AOwner) : TWinControl(AOwner) {}
    int32_t QueryInterface(const TGUID& IID, void** Obj) override
    {
        return QueryInterfaces<IXcBackground>(this, IID, Obj);
    }
    TBitmap* GetBackgroundImage() override { return &Image; }
    bool HasBackgroundImage() override { return true; }
    bool DrawBackgroundPart(TCanvas*, const TRect&, uint16_t, TPoint) override { return false; }
    bool IsSeeThrough() override { return false; }
    void MapToBackground(TPoint P, TPoint& Q) override { Q = TPoint{P.X + Offset.X, P.Y + Offset.Y}; }
    HPALETTE GetBackgroundPalette() override { return nullptr; }
    void RefreshBackground() override {}
    TControl* GetChildAt(int Index) override { return Controls(Index); }
    int GetChildCount() override { return ControlCount(); }

    TBitmap Image;
    TPoint Offset{0, 0};
};
