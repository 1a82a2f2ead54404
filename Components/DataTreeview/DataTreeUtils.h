// Drawing and text routines of the tree library on device contexts: alpha blending of
// 32-bit bitmaps, drawing and measuring wide text, cutting a text to a pixel width with
// an ellipsis, font heights, placing a text's span in a cell, window frames and bevels,
// and image-list colours. The pixel arithmetic and the text layout they
// use are window-free (DataTreeBlend.h, DataTreeCore.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "Components/DataTreeview/core/DataTreeBlend.h"
#include "Components/DataTreeview/core/DataTreeCore.h"
#include "platform/core/Colors.h"
#include "platform/core/Types.h"
#include "platform/ui/Controls.h"

// The path that the library's assertion failures name.
inline constexpr const char* DataTreesPath = "DataTreeview\\DataTrees";

// The pixel memory of the 32-bit bitmap selected into DC. Fails the assertion "Alpha
// blending error: bitmap must use 32 bpp." for another depth and "Alpha blending DC
// error: no bitmap available." when the DC holds no bitmap with pixel memory.
TBitmapBits GetDCBitmapBits(HDC DC);

// Blends R of Source's bitmap into Destination's bitmap at Target (DataTreeBlend.h has
// the arithmetic). For tbmColorWash only Destination is used: R of it is washed with
// the colour Bias (a TColor).
void AlphaBlendRect(HDC Source, HDC Destination, const TRect& R, TPoint Target, TTreeBlendMode Mode,
                    int32_t ConstantAlpha, int32_t Bias);

// Draws the first Count characters of Text in R with the DT_ flags of Format, or with
// DT_CALCRECT measures them: R.Bottom becomes the bottom of the last line and, with
// AdjustRight, R.Right the right edge of the widest line. Honours DT_SINGLELINE,
// DT_CENTER, DT_RIGHT, DT_VCENTER, DT_NOCLIP and DT_RTLREADING.
void DrawWideText(HDC DC, const wchar_t* Text, int Count, TRect& R, UINT Format, bool AdjustRight);

// Text cut to Width pixels of DC's font with "..." (ShortenText in DataTreeCore.h).
std::wstring ShortenWideText(HDC DC, std::wstring_view Text, int Width, bool RightToLeft, int EllipsisWidth);

// The height of a line in the canvas's font.
int CanvasFontHeight(TCanvas* Canvas);

// Left and right swapped, as right-to-left reading places a text; centred stays centred.
TAlignment MirroredAlignment(TAlignment Alignment);

// R less the frame a window's styles add: the client edge, else a thick frame, else a
// one-pixel border.
TRect InsideWindowFrame(TRect R, HWND Wnd);
// The offset of the control's client origin in its window coordinates.
TPoint ClientOffset(TWinControl* Control);
// A rectangle of the screen in the control's client coordinates, whichever the layout: a
// window laid out right to left counts from its right edge, so the screen's left edge
// becomes the right one (the reverse of TControl::ClientToScreenRect).
TRect ScreenToClientRect(TControl* Control, const TRect& R);

// How wide a control's bevels are, the inner and the outer together; 0 without bevels.
int BevelExtent(TWinControl* Control);

// R narrowed to Width pixels at its left edge, its right edge or its middle, as Alignment
// places a text.
TRect AlignedSpan(TRect R, int Width, TAlignment Alignment);

// The colour as an image list takes it: clNone is "no colour", clDefault "default".
uint32_t ColorToImageListColor(TColor Color);
