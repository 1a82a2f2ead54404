// Graphic helpers of the skin engine: work bitmaps, solid fills, and the background
// queries a child sends its parent (SMC_GETBG) with their fall-backs.
#pragma once

#include <windows.h>

#include "Components/skins/kConst.h"
#include "platform/Colors.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

// A new 24-bit bitmap of that size; the caller owns it.
TBitmap* CreateBmp24(int Width, int Height);

// Fills R with a solid brush of the colour (system colours resolved); the DC keeps its
// selected brush.
void FillDC(HDC DC, const TRect& R, TColor Color);

// Asks Control for the background under the asker (SMC_GETBG with Info lent for the
// send). True when the control answered. Otherwise, when the incoming request asked for
// drawing, the control paints its own background and client into Info.DrawDC (shifted by
// the offsets, clipped to R); else Info becomes a colour answer: the control's
// SMC_GETBGCOLOR answer, or its Color when that is 0, filled into R when PleaseDraw is
// set and a bitmap is given.
bool GetBgInfo(TskBackgroundInfo& Info, TControl* Control, bool PleaseDraw);
// The same for a window. The colour fall-back is the default skin manager's global
// colour (clBtnFace without a manager) and is never filled.
bool GetBgInfoOfWnd(TskBackgroundInfo& Info, HWND Wnd, bool PleaseDraw);
// A cached-image answer becomes a ready cache description; any other answer its colour.
TskCacheInfo BgInfoToCacheInfo(const TskBackgroundInfo& Info);

// Each colour channel of Target := (Level x (a - b) + b x 256) shr 8, a and b the pixels of
// A and B at the same place: Level 256 gives A, 0 gives B. A and B have 24 bits per pixel,
// Target 32 (its alpha bytes stay), all three one size; otherwise nothing happens. Level
// is held to 0..256.
void MixBitmapsTo32(TBitmap* Target, TBitmap* A, TBitmap* B, int Level);
