// The library's stateless drawing routines: bevels and frames, border styles, arrows,
// colour ramps and gradients, bitmap placement with transparency, disabled and grey
// glyphs, rectangle arithmetic and the text form of fonts. Rectangles are left/top
// inclusive, right/bottom exclusive; system colours are resolved before arithmetic.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Colors.h"
#include "platform/core/Types.h"

class TBitmap;
class TCanvas;
class TFont;

// The names bvNone, bvLowered and bvRaised are the platform's bevel cuts too.
enum class TXcBevelStyle : uint8_t { bvNone, bvLowered, bvRaised, bvFrameLowered, bvFrameRaised, bvNormal, bvShadow };
enum TXcBevelMode : uint8_t { bmCustom, bmStandard, bmEdge, bmWindows };
enum TXcBorderStyle : uint8_t {
    lsNone,
    lsSingle,
    lsLowered,
    lsRaised,
    lsRaisedspb,
    lsLoweredspb,
    lsRaisedExt,
    lsLoweredExt,
    lsFrameInset,
    lsFrameOffset,
    lsWindowBorder,
    lsSingleRaised,
    lsSingleLowered,
    lsDoubleRaised,
    lsDoubleLowered,
};
enum TXcEdgeStyle : uint8_t {
    etRaisedInner,
    etRaisedOuter,
    etSunkenInner,
    etSunkenOuter,
    etBump,
    etEtched,
    etRaised,
    etSunken
};
enum TXcFillStyle : uint8_t { sfNone, sfBrushBitmap, sfBrush, sfBitmap, sfBitmapList, sfGradient };
enum TXcTileMode : uint8_t { tmNone, tmCenter, tmStretch, tmTile };
enum TXcGradientStyle : uint8_t {
    gstHorizontal,
    gstVertical,
    gstSquare,
    gstElliptic,
    gstTopLeft,
    gstTopRight,
    gstBottomLeft,
    gstBottomRight,
    gstTopLeftDiagonal,
    gstTopRightDiagonal,
};
enum TXcSavePixelFormat : uint8_t { spfDefault, spfMono, spf4bit, spf8bit, spf16bit };
enum TXcAlignment : uint8_t {
    agTopLeft,
    agTopCenter,
    agTopRight,
    agCenterLeft,
    agCenter,
    agCenterRight,
    agBottomLeft,
    agBottomCenter,
    agBottomRight,
};

// Image-drawing flags of DrawImageRect and its wrappers, and of the gradient fill.
using TXcDrawFlags = uint16_t;
constexpr TXcDrawFlags xdClip = 0x0001;       // clip to the (shifted) target rectangle
constexpr TXcDrawFlags xdOffscreen = 0x0004;  // gradient: paint into a bitmap first
constexpr TXcDrawFlags xdCenter = 0x0008;
constexpr TXcDrawFlags xdStretch = 0x0010;
constexpr TXcDrawFlags xdTile = 0x0020;
constexpr TXcDrawFlags xdMaskByColor = 0x0040;    // transparent: mask built from the colour given
constexpr TXcDrawFlags xdBrushCopy = 0x0080;      // transparent: the bitmap's colour painted with the brush
constexpr TXcDrawFlags xdMask = 0x0100;           // transparent: a monochrome mask is given
constexpr TXcDrawFlags xdHeightDecides = 0x0200;  // with xdStretch: keep proportions
constexpr TXcDrawFlags xdWidthDecides = 0x0400;   // with xdStretch: keep proportions
constexpr TXcDrawFlags xdPalette = 0x1000;        // select and realise the palette first

// Frame sides of the edge mode.
enum TXcFrameSide : uint8_t { fsBottom, fsLeft, fsRight, fsTop };

// Narrows the clip of a device context to R (logical units), or to a region (device
// units; the caller keeps the region), for its own life; the previous clip region comes
// back at the end.
class TXcClipScope {
public:
    TXcClipScope(HDC DC, const TRect& R);
    TXcClipScope(HDC DC, HRGN Region);
    ~TXcClipScope();
    TXcClipScope(const TXcClipScope&) = delete;
    TXcClipScope& operator=(const TXcClipScope&) = delete;

private:
    HDC FDC;
    HRGN FSaved;
    bool FHadClip = false;
};

// Selects and realises a palette into a context for its own life (nothing for none), then
// gives the context its palette back: one left selected could not be deleted by its owner.
class TXcPaletteScope {
public:
    TXcPaletteScope(HDC DC, HPALETTE Palette, bool ForceBackground = false);
    ~TXcPaletteScope();
    TXcPaletteScope(const TXcPaletteScope&) = delete;
    TXcPaletteScope& operator=(const TXcPaletteScope&) = delete;
    // The realization changed colours of the system palette, so what the device shows.
    bool ChangedColours() const { return FRealized != GDI_ERROR && FRealized > 0; }

private:
    HDC FDC;
    HPALETTE FPrevious;
    UINT FRealized = 0;
};

bool DrawBevelFrame(TCanvas* Canvas, TRect& R, TXcBevelStyle Style, TColor LightColor, TColor ShadowColor, int Width);
bool DrawShadowFrame(TCanvas* Canvas, TRect& R, TColor FrameColor, TColor ShadowColor, TColor CornerColor, int Depth,
                     int FrameWidth, bool Transparent);
int BorderStyleWidth(TXcBorderStyle Style);
// ExtraEdgeFlags (BF_ flags) are added to the calls of the platform's DrawEdge that
// take them.
bool DrawBorderStyle(TCanvas* Canvas, TRect& R, TXcBorderStyle Style, uint32_t ExtraEdgeFlags);
// Sizes outside 2..15 draw nothing.
void DrawArrowGlyph(TCanvas* Canvas, int X, int Y, int Size, TColor Color, bool PointsDown, bool Enabled);

void FillBitmapRect(TBitmap* Bitmap, const TRect& R, TColor Color);
// ANDs a pattern brush made of Pattern over R.
void PatternFillRect(HDC DC, const TRect& R, TBitmap* Pattern);
// A four-level grey copy of a glyph whose pixel (0, 0) is the background.
void MakeGrayGlyph(TBitmap* Dest, TBitmap* Source);
// MaskOut: white where Source has TransparentColor, black elsewhere; ImageOut: Source
// with those pixels black.
void BuildMaskPair(TBitmap* Source, TBitmap* MaskOut, TBitmap* ImageOut, TColor TransparentColor);
void BuildMaskPair(TCanvas* Source, const TRect& SourceRect, TBitmap* MaskOut, TBitmap* ImageOut,
                   TColor TransparentColor);
void DrawDisabledBitmap(TBitmap* Dest, TBitmap* Source, int X, int Y);

// Places SourceRect of Source into TargetRect by Flags and paints it; Drawn receives the
// placed rectangle (the whole target when that is empty).
void DrawImageRect(TCanvas* Canvas, const TRect& TargetRect, TCanvas* Source, const TRect& SourceRect,
                   TXcDrawFlags Flags, TColor Color, HPALETTE Palette, TBitmap* Mask, TRect& Drawn);
void DrawBitmapRect(TCanvas* Canvas, const TRect& TargetRect, TBitmap* Bitmap, TXcDrawFlags Flags, TColor Color,
                    TRect& Drawn);
// ClipShift: low 16 bits x, high 16 bits y (unsigned), moving the clip of xdClip.
void DrawCanvasImageClipped(TCanvas* Canvas, const TRect& TargetRect, TCanvas* Source, const TRect& SourceRect,
                            TXcDrawFlags Flags, uint32_t ClipShift, TColor Color, TBitmap* Mask);
void DrawBitmapClipped(TCanvas* Canvas, const TRect& TargetRect, TBitmap* Bitmap, TXcDrawFlags Flags,
                       uint32_t ClipShift, TColor Color);

using TXcColorRamp = std::vector<TColor>;

TColor BlendColorStep(TColor ColorA, TColor ColorB, int Step, int Steps);
// With First the list is cleared and gets Count entries; without, the first entry (the
// previous segment's last) is left out.
void BuildColorRamp(TColor StartColor, TColor EndColor, int Count, TXcColorRamp* List, bool First);
// The caller deletes the palette; nullptr for an empty ramp.
HPALETTE CreateRampPalette(const TXcColorRamp* List);
// One filled shape per ramp colour.
void FillGradient(TCanvas* Canvas, const TRect& R, TXcGradientStyle Style, const TXcColorRamp* Ramp, HPALETTE Palette,
                  TXcDrawFlags Flags, uint32_t ClipShift);
void FillTwoColorGradient(TCanvas* Canvas, const TRect& R, TColor StartColor, TColor EndColor, int Count,
                          TXcGradientStyle Style, TXcDrawFlags Flags, uint32_t ClipShift);

// Whether palettes are left alone: the application asks so and the screen has 256
// colours or fewer.
bool PaletteRealizeSuppressed();

TRect AlignRectIn(TXcAlignment Alignment, const TRect& Item, const TRect& Container);
TRect FitRectKeepAspect(const TRect& SourceRect, const TRect& DestRect);
// The bounding box of R rotated about its centre by Angle degrees, moved to (0, 0).
void RotatedRectBounds(TRect& R, int Angle);
void RectSize(const TRect& R, int& Width, int& Height);
void AddToRectSides(TRect& R, int DLeft, int DTop, int DRight, int DBottom);
bool RectInsideRect(const TRect& Inner, const TRect& Outer);
int MaxIntOf(std::initializer_list<int> Values);
int MinIntOf(std::initializer_list<int> Values);
double MinRealOf(std::initializer_list<double> Values);

bool IsTrueTypeFont(TFont* Font);
bool IsCanvasTrueType(TCanvas* Canvas);
// Height of "Wq" on the screen; 0 when it cannot be measured.
int GetFontTextHeight(TFont* Font);
// Name, size, colour name and the four style flags, joined by ','.
std::string FontToString(TFont* Font);
// Only a text of exactly seven fields changes the font.
void StringToFont(const std::string& Text, TFont* Font);

// One item of a row: Group 0 left, 1 centre, 2 right; Bounds.Right - Bounds.Left is
// its width.
struct TXcRowItem {
    uint8_t Group = 0;
    int32_t SortKey = 0;
    TRect Bounds;
};
// Sorts every group by key and sets each item's Left and Right along R.
void ArrangeRowItems(const TRect& R, std::span<TXcRowItem> Items);

void InvalidateWindowRect(HWND Wnd, const TRect& R, bool Erase);
