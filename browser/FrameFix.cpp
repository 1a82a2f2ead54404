/*
 * Clamps and applies a scroll bar's range and page; the frame skin refresh has nothing to do.
 */
#include "browser/FrameFix.h"

#include "platform/stdctrls/StdCtrls.h"

void SetScrollBarRange(TScrollBar* ScrollBar, int Position, int Min, int Max, int PageSize)
{
    if (Max < Min)
        Max = Min;
    if (PageSize > Max)
        PageSize = Max;
    // A page below the current Max is set before the range, and a larger one after it.
    if (PageSize < ScrollBar->Max()) {
        ScrollBar->SetPageSize(PageSize);
        ScrollBar->SetParams(Position, Min, Max);
    } else {
        ScrollBar->SetParams(Position, Min, Max);
        ScrollBar->SetPageSize(PageSize);
    }
}

void RefreshFrameSkin(TkCommonData*, HWND) {}
