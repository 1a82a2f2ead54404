/*
 * Rectangle arithmetic on half-open rectangles. IntersectRect and UnionRect build their result
 * from the edges' minima and maxima, then test it with IsRectEmpty, so an empty outcome always
 * comes back as the zero rectangle with false.
 */
#include "platform/core/Types.h"

#include <algorithm>

bool IsRectEmpty(const TRect& R)
{
    return R.Right <= R.Left || R.Bottom <= R.Top;
}

bool PtInRect(const TRect& R, TPoint P)
{
    return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B)
{
    // Example: A 0,0,10,10 and B 5,5,20,20 give 5,5,10,10; touching rectangles give zero width and
    // so false.
    TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
    if (IsRectEmpty(R)) {
        Dest = TRect{};
        return false;
    }
    Dest = R;
    return true;
}

bool UnionRect(TRect& Dest, const TRect& A, const TRect& B)
{
    // An empty input is passed over so that its position cannot stretch the union.
    if (IsRectEmpty(A))
        Dest = B;
    else if (IsRectEmpty(B))
        Dest = A;
    else
        Dest = TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                     std::max(A.Bottom, B.Bottom)};
    if (IsRectEmpty(Dest)) {
        Dest = TRect{};
        return false;
    }
    return true;
}

void OffsetRect(TRect& R, int32_t DX, int32_t DY)
{
    R.Left += DX;
    R.Right += DX;
    R.Top += DY;
    R.Bottom += DY;
}

void InflateRect(TRect& R, int32_t DX, int32_t DY)
{
    R.Left -= DX;
    R.Right += DX;
    R.Top -= DY;
    R.Bottom += DY;
}

TPoint CenterPoint(const TRect& R)
{
    // Integer division rounds toward zero: Left 0 and Right 5 give X 2.
    return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
}
