// Two helpers of the frames: a scroll-bar setter that never leaves a bar with a page
// larger than its range, and the skin refresh that frames ask for when they are resized.
#pragma once

#include <windows.h>

class TkCommonData;
class TScrollBar;

// Max below Min is taken as Min, a page above Max as Max; the page and the range change
// in the order that keeps the page within the range at every step.
void SetScrollBarRange(TScrollBar* ScrollBar, int Position, int Min, int Max, int PageSize);

// Called by the resize handlers of the browser tree, the property frames and the tool
// window. Frames repaint from the skin engine's own messages, so nothing is left to do.
void RefreshFrameSkin(TkCommonData* SkinData, HWND Handle);
