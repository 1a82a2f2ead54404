// A DC's reading direction: one laid out right to left (a mirrored window's own, or a picture
// laid out as it) counts its places from the right edge and mirrors what is drawn through it.
#pragma once

#include <windows.h>

// Wnd is laid out right to left: its own DCs show the mirror image of what is drawn.
inline bool IsMirroredWindow(HWND Wnd)
{
    return (GetWindowLongPtrA(Wnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
}

// DC is laid out right to left.
inline bool IsMirroredDC(HDC DC)
{
    const DWORD Layout = DC ? GetLayout(DC) : GDI_ERROR;
    return Layout != GDI_ERROR && (Layout & LAYOUT_RTL);
}

// DC's logical place (X, Y) becomes its (0, 0), so a child named by its parent's places paints
// from its own corner, in either layout. Under Wine a window origin moved in a DC laid out right
// to left moves the picture the other way; the viewport's origin moves as the layout says (in
// device units, which the toolkit's text mapping makes the logical ones).
inline void MoveOriginTo(HDC DC, int X, int Y)
{
    OffsetViewportOrgEx(DC, X, Y, nullptr);
}

// A DC handed in turned left to right while a picture is drawn or copied to it at places read
// left to right, and turned back when the scope ends.
class TLeftToRightDC {
public:
    explicit TLeftToRightDC(HDC DC) : FDC(DC), FLayout(IsMirroredDC(DC) ? GetLayout(DC) : 0)
    {
        if (FLayout)
            SetLayout(FDC, 0);
    }
    ~TLeftToRightDC()
    {
        if (FLayout)
            SetLayout(FDC, FLayout);
    }
    TLeftToRightDC(const TLeftToRightDC&) = delete;
    TLeftToRightDC& operator=(const TLeftToRightDC&) = delete;
    bool WasMirrored() const { return FLayout != 0; }

private:
    HDC FDC;
    DWORD FLayout;
};
