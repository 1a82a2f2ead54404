// Pictures of controls for the tests of the standard controls.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/Graphics.h"
#include "platform/ui/Controls.h"

using TBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

// The client area of a windowed control and its children, painted into a bitmap (pixel
// (x, y) of the bitmap is client point (x, y)).
inline TBitmapPtr Snapshot(TWinControl* Control)
{
    TBitmapPtr Shot(New<TBitmap>());
    Shot->SetPixelFormat(pf24bit);
    Shot->SetSize(Control->ClientWidth(), Control->ClientHeight());
    RECT Window;
    GetWindowRect(Control->Handle(), &Window);
    POINT Origin{0, 0};
    ClientToScreen(Control->Handle(), &Origin);
    Control->PaintTo(Shot->Canvas()->Handle(), -(Origin.x - Window.left), -(Origin.y - Window.top));
    return Shot;
}
