// Graphic helpers of the skin engine: colour arithmetic, work bitmaps, solid fills and
// frames, pixel operations on 24-bit DIBs, and the background queries a child sends its
// parent (SMC_GETBG) with their fall-backs. Colours are TColor values with red in the low
// byte; 24-bit pixels lie in memory as blue, green, red, 32-bit ones with alpha after.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kMaskData.h"
#include "platform/Graphics.h"
#include "platform/core/Colors.h"
#include "platform/core/Types.h"
#include "platform/ui/Controls.h"

// Colour arithmetic. Real-valued results round half to even.
// Amount per cent towards the grey of the channels' average (negative: away from it); the
// raw bytes are used, and Amount 0 returns Color as it is.
TColor ChangeSaturation(TColor Color, int Amount);
// The colour with its hue turned by Delta degrees; greys stay as they are.
TColor ChangeHue(int Delta, TColor Color);
// Factor of Color1 and the rest of Color2 per raw channel; the top byte is Color1's.
TColor BlendColors(TColor Color1, TColor Color2, double Factor);
TColor ColorWithoutAlpha(TColor Color);

// UpdateLayeredWindow of user32, looked up by name at the skin engine's start-up.
using TUpdateLayeredWindow = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
void LookUpLayeredWindows();
void ReleaseLayeredWindows();
bool LayeredWindowsAvailable();
TUpdateLayeredWindow UpdateLayeredWindowProc();

// A new 24-bit bitmap of that size; the caller owns it.
TBitmap* CreateBmp24(int Width, int Height);
// The same with 32 bits per pixel.
TBitmap* CreateBmp32(int Width, int Height);
// An empty bitmap of Bmp's size and pixel format.
TBitmap* CreateBmpLike(TBitmap* Bmp);

// Fills R with a solid brush of the colour (system colours resolved); the DC keeps its
// selected brush.
void FillDC(HDC DC, const TRect& R, TColor Color);

// Four strips of R in one colour: top, left, bottom and right, each of its own width.
void FillDCBorder(HDC DC, const TRect& R, int LeftWidth, int TopWidth, int RightWidth, int BottomWidth, TColor Color);
// What Draw paints into Place of Bmp, written there as its mirror image. A right-to-left
// window's own DC mirrors a picture copied to it: text drawn this way reads right there.
// Draw gets a picture that holds the mirror image of Place's pixels and the rectangle in it
// where it is to paint, the mirror of Place in what Bmp holds of it.
void DrawMirroredAt(TBitmap* Bmp, const TRect& Place, const std::function<void(TBitmap*, const TRect&)>& Draw);
// The same for a Draw that runs a caller's code, which may free the owner of Bmp: the picture
// goes back into Bmp only while Draw answers that Bmp still stands.
void DrawMirroredAtWhile(TBitmap* Bmp, const TRect& Place, const std::function<bool(TBitmap*, const TRect&)>& Draw);
// Copies the four strips, BorderWidth wide, of the rectangle (X, Y, Width, Height) from
// SrcDC at the same offsets from (SrcX, SrcY).
void BitBltBorderStrips(HDC DstDC, int X, int Y, int Width, int Height, HDC SrcDC, int SrcX, int SrcY, int BorderWidth);
// Width nested one-pixel frames, light at the top and left; R comes back inset by the
// old Width and Width comes back 0.
void Draw3DFrameLines(HDC DC, TRect& R, TColor TopLeftColor, TColor BottomRightColor, int& Width);
// Every third pixel of R's edges black, with a white pixel beside it.
void DrawDottedFocusRect(TCanvas* Canvas, const TRect& R);
// Takes the visible graphic children of Container (splitters aside), shifted by the
// offsets, out of the DC's clip region.
void ExcludeGraphicChildren(HDC DC, TWinControl* Container, int OffsetY, int OffsetX);

// Pixel operations on 24-bit bitmaps; other formats are left alone.
void GrayscaleBitmap(TBitmap* Bmp);
// Every pixel but those of exactly Color.
void GrayscaleExceptColor(TBitmap* Bmp, TColor Color);
// Factor of each pixel and the rest of Color, pixels of TransColor left out.
void BlendBitmapWithColor(TBitmap* Bmp, TColor Color, TColor TransColor, double Factor);
// Mask value 0 gives Color, 255 almost the pixel; Bmp and Mask of one size.
void BlendColorByMask(TBitmap* Bmp, TBitmap* Mask, TColor Color);
// Blends Color into R through a soft-edged, rounded mask; Percent of the pixel stays.
void PaintBlendedRoundRect(TBitmap* Bmp, const TRect& R, int Percent, TColor Color, int EdgeWidth, int Radius);
// SrcRect of Src (its right column and bottom row included) onto Dst at (X, Y): Factor of
// the old destination, the rest of the source. TransColor $FF000000 or above blends
// every pixel, another colour leaves its pixels out.
void BlendTransRect(TBitmap* Dst, int X, int Y, TBitmap* Src, const TRect& SrcRect, double Factor, TColor TransColor);
// Every pixel of Src not of TransColor, at (X + column, Y + row) of Dst.
void CopyTransBitmap(TBitmap* Dst, TBitmap* Src, int X, int Y, TColor TransColor);
// Each byte D := (D x Alpha + S x (255 - Alpha) + 127) div 255, for two bitmaps of one
// size of at least 2 x 2; Alpha 255 keeps Dst, 0 gives Src.
void SumBitmaps(TBitmap* Dst, TBitmap* Src, uint8_t Alpha);
// The same blend of SrcRect of Src placed at P in Dst, cut to both bitmaps.
void SumBitmapRect(TBitmap* Dst, TBitmap* Src, uint8_t Alpha, const TRect& SrcRect, TPoint P);
// Byte Channel (0 blue .. 3 alpha) of each 32-bit pixel into the 8-bit image, or back.
void CopyBitmapChannel(TBitmap* Bmp32, TBitmap* Bmp8, int Channel, bool ToBmp8);
// Gives each pixel of a 32-bit bitmap its alpha: 0 where its colour (without alpha) is
// Key or Masked (one flag a pixel, row by row, when given) marks it see-through, else 255.
void OpaqueExceptColour(TBitmap* Bmp32, uint32_t Key, const std::vector<bool>* Masked = nullptr);
// Covers R exactly with copies of Graphic from R's top-left corner. A bitmap is copied
// tile by tile; any other graphic draws itself with the clip limited to R, and the
// canvas's clip region is restored afterwards: left limited, it would cut away what the
// caller paints next on the same canvas outside R.
void TileGraphic(TCanvas* Canvas, const TRect& R, TGraphic* Graphic);

// Copiers of skin images into 24-bit images. Where a pixel is transparent they let the
// control's background show: CI's pixel under it or CI's fill colour. Sizes are cut to
// both bitmaps; a negative target position moves the source instead.

// SrcRect of Src into Dst at DstRect, the smaller size of the two. A 24-bit source is
// mixed through its mask rows (half of Src's height lower); a 32-bit one through its
// alpha. With CI ready a key-colour pixel is not mixed: with UpdateCorners it shows CI's
// pixel under it, else it stays.
void CopyMaskedRect(const TRect& DstRect, const TRect& SrcRect, TBitmap* Dst, TBitmap* Src, const TskCacheInfo& CI,
                    bool UpdateCorners);
// SrcRect (right column and bottom row included) of Src to (X, Y) of Dst. Key pixels
// show CI's background (UpdateCorners with a ready 24-bit CI; left alone when Dst is CI's
// image, nothing at all copied for a CI image of another format), stay (CI ready) or get
// CI's fill colour. 32-bit images are compared by whole pixels.
void CopyTransRectWithBg(TBitmap* Dst, TBitmap* Src, int X, int Y, const TRect& SrcRect, TColor KeyColor,
                         const TskCacheInfo& CI, bool UpdateCorners);
// The pixels of SrcRect (inclusive) whose channels differ from TransColor, to (X, Y).
void CopyTransRect(TBitmap* Dst, TBitmap* Src, int X, int Y, const TRect& SrcRect, TColor TransColor,
                   const TskCacheInfo& CI);
// A 32-bit image with per-pixel alpha, its alpha scaled by (100 - Blend) per cent, tinted
// grey-to-TintColor unless that is clNone, into a 24-bit destination; key pixels show CI's
// background with UseBackground. Reflected adds a fading mirror image under DstRect.
// Src itself never changes: conversion and tint work on a copy. Src is a skin image that
// every control shares; tinted in place, each later paint of it would show the tint, and
// a second tint would tint the grey of the first.
void BlendAlphaRect(const TRect& DstRect, const TRect& SrcRect, TBitmap* Dst, TBitmap* Src, const TskCacheInfo& CI,
                    bool UseBackground, TColor TintColor, int Blend, bool Reflected);
// The cell CellRect (picture and mask rows) of a masked texture into Dst at DstRect. Key
// pixels show CI's background, else CI's fill colour unless that is the key colour.
void DrawMaskedTexturePiece(const TRect& DstRect, const TRect& CellRect, TBitmap* Dst, const TskCacheInfo& CI,
                            const TkMaskData& Mask);

// The unpainted part answered when nothing is left.
inline constexpr TRect NothingLeft{-1, -1, -1, -1};
// Fills R from a texture: Texture tiled when given, else the first cell of Mask's image by
// FillMode (0 tile, 1 stretch, 2/6 a tiled row at the top/bottom, 3/7 a tiled column at
// the left/right, 4/5 a stretched row/column, 10 whole cells, the band below them left
// as it was). R comes back as the part left unpainted, or NothingLeft.
void PaintTexture(TCanvas* Canvas, TRect& R, TBitmap* Texture, const TkMaskData& Mask, uint8_t FillMode);
// A texture with mask rows: mode 0 tiles cells over R, mode 10 only whole cells with the
// rest of R from CI's background (or its fill colour, unless that is the key colour); R
// comes back NothingLeft. Other modes paint nothing.
void PaintTextureMasked(TBitmap* Bmp, TRect& R, const TskCacheInfo& CI, const TkMaskData& Mask, uint8_t FillMode);

// The bitmap an image's pixels lie in: its own, else its manager's master bitmap.
TBitmap* ImageSource(const TkMaskData& Mask);
// ImageCount at least 1, MaskType 0 or 1 and a rectangle that is not empty: anything else
// paints nothing.
bool PaintableImage(const TkMaskData& Mask);

class TkCommonData;
class TkSkinManager;

// Skin items: a section's background (colour, gradient, texture, more or less transparent
// over the parent described by CI), its border image and corner images. State 0 paints
// the normal values, any other state the hot ones. Painters without a manager (the given
// one, else the default one) or a valid section paint nothing.

// The background of a section into R of Bmp; Offset is R's origin in CI's image. A
// CustomColor other than the key colour paints a plain fill of it.
void PaintSectionBg(int SkinIndex, const std::string& SectionName, const TskCacheInfo& CI, int State, const TRect& R,
                    TPoint Offset, TBitmap* Bmp, TkSkinManager* Manager, int TextureIndex, int HotTextureIndex,
                    TColor CustomColor);
// PaintSectionBg for a control: its section, textures and manager, and its own colour
// when it keeps a custom colour.
void PaintControlBg(TkCommonData* SkinData, const TskCacheInfo& CI, int State, const TRect& R, TPoint Offset,
                    TBitmap* Bmp);
// The variant without custom colour and texture look-ups; the parent shows only when CI
// is ready.
void PaintSectionBgEx(int SkinIndex, int TextureIndex, int HotTextureIndex, const std::string& SectionName,
                      const TskCacheInfo& CI, int State, const TRect& R, TPoint Offset, TBitmap* Bmp,
                      TkSkinManager* Manager);
// Background, corner images, then the border image; R must lie inside Bmp.
void PaintSkinItem(int SkinIndex, const std::string& SectionName, const TskCacheInfo& CI, bool FillCenter, int State,
                   const TRect& R, TPoint Offset, TBitmap* Bmp, TkSkinManager* Manager, int TextureIndex,
                   int HotTextureIndex);
// PaintSkinItem through a work bitmap of R's size, copied to DC at R's top-left corner.
void PaintSkinItemToDC(int SkinIndex, const std::string& SectionName, const TskCacheInfo& CI, bool FillCenter,
                       int State, const TRect& R, TPoint Offset, HDC DC, TkSkinManager* Manager);
// PaintSectionBgEx and the image BorderIndex; no corner images.
void PaintSkinItemEx(int SkinIndex, int BorderIndex, int TextureIndex, int HotTextureIndex,
                     const std::string& SectionName, TskCacheInfo& CI, bool FillCenter, int State, const TRect& R,
                     TPoint Offset, TBitmap* Bmp, TkSkinManager* Manager);
// The whole Bmp as the item of SectionName (else FallbackName), over what SrcDC shows at P
// when given, else over FillColor. Answers the section index used (-1 when none).
int PaintSectionByName(TBitmap* Bmp, const std::string& SectionName, const std::string& FallbackName, int State,
                       TkSkinManager* Manager, TPoint P, TColor FillColor, HDC SrcDC);
// A control's item: its background, its border image (not in state 0 for hot-only
// images), then the corner images.
void PaintControlItem(TkCommonData* SkinData, TskCacheInfo& CI, bool FillCenter, int State, const TRect& R,
                      TPoint Offset, TBitmap* Bmp, bool UpdateCorners);
// The same over the background Parent answers; false when the owner went meanwhile (the
// answer may build its form's image, whose OnPaint may free the form): nothing is painted.
[[nodiscard]] bool PaintControlItemOnParent(TkCommonData* SkinData, TWinControl* Parent, bool FillCenter, int State,
                                            const TRect& R, TPoint Offset, TBitmap* Bmp, bool UpdateCorners);

// Paints a container's border from its section's border image into its cached image over
// R (the control's rectangle there), keeps a band BorderWidth wide inside it in the
// background colour children use, and copies the border strips to DC when DC is not the
// cache's own. InnerR becomes the client rectangle left inside R, never of negative size;
// without a border image only the band is filled on DC and InnerR stays.
// False, and nothing painted, when the owner went while its parent's background was asked.
bool PaintControlBorder(HDC DC, const TRect& R, int BorderWidth, TkCommonData* SkinData, int State, TRect& InnerR);

// A container painted without its image: its section's border over R (none for a border
// width of 0) and the inside filled with Fill. False as PaintControlBorder.
[[nodiscard]] bool PaintBorderAndFill(HDC DC, const TRect& R, TkCommonData* SkinData, TColor Fill);

// Text in skin colours, drawn with a clear brush: up to four one-pixel-shifted copies in
// the section's contour colours (left, top, right, bottom; -1 none), then the text in its
// font colour, the hot colours in a state other than 0. Disabled text is drawn once in 40 %
// of the font colour over the section's (or the skin's global) colour.
void WriteSectionTextEx(TCanvas* Canvas, const std::string& Text, bool Enabled, TRect R, uint32_t Flags, int SkinIndex,
                        int State, TkSkinManager* Manager);
void WriteSectionText(TCanvas* Canvas, const std::string& Text, bool Enabled, TRect R, uint32_t Flags, int SkinIndex,
                      int State, TkSkinManager* Manager);
// A control's caption in its font, clipped to R; controls that show their parent through
// take the colours of the parent section that gives its font. A custom font keeps the
// control's colour and draws no contour.
void WriteControlTextEx(TCanvas* Canvas, const std::string& Text, bool Enabled, TRect R, uint32_t Flags,
                        TkCommonData* SkinData, int State);
void WriteControlText(TCanvas* Canvas, const std::string& Text, bool Enabled, TRect R, uint32_t Flags,
                      TkCommonData* SkinData, int State);
// DrawText Flags for the same text seen in a mirror: left and right alignment swapped,
// centred kept.
uint32_t MirroredTextFlags(uint32_t Flags);
// WriteControlText into R of Bmp, in the control's font, for a window whose own DC mirrors
// the picture copied to it (laid out right to left): the text is written as its mirror image,
// so that the window shows it readable at the mirror place of its left-to-right look (as
// WriteMirroredAt places it: a text cut by R shows the same part as there).
void WriteControlTextMirrored(TBitmap* Bmp, const std::string& Text, bool Enabled, const TRect& R, uint32_t Flags,
                              TkCommonData* SkinData, int State);
// WriteControlText into R of a control's cached picture, written as its mirror image when
// Mirrored (the picture reaches the screen through a mirrored DC), so that it reads left to
// right there.
void WriteCachedControlText(TBitmap* Cache, bool Mirrored, const std::string& Text, bool Enabled, const TRect& R,
                            uint32_t Flags, TkCommonData* SkinData, int State);
// The same for any writer of Text: Write gets a canvas in Bmp's font with a clear brush, a
// rectangle to write in there and the flags to write with. A text the picture shows whole
// goes into the mirror of R with left and right alignment swapped; a text that R or the
// picture's edge cuts keeps Flags, so that it shows the same part as its unmirrored look
// (its start when aligned to the left) at the mirror place of that part. A text of several
// lines is placed so line by line: a line shown whole stands at the other side though
// another line is cut. Blanks at a line's ends take room but show nothing: such a line is
// placed by its letters, which stand at the mirror place of theirs.
void WriteMirroredAt(TBitmap* Bmp, const std::string& Text, const TRect& R, uint32_t Flags,
                     const std::function<void(TCanvas*, const TRect&, uint32_t)>& Write);

// Text, or its longest beginning that fits MaxWidth together with "..." followed by "...";
// empty for MaxWidth 0 or when not even one character fits. Measure answers a width that
// grows with the text; it is asked a few dozen times, whatever the text's length.
std::string CutTextToWidth(const std::function<int(const std::string&)>& Measure, const std::string& Text,
                           int MaxWidth);
void CutTextToWidth(TCanvas* Canvas, const std::string& Text, int MaxWidth, std::string& Result);
void PaintDCText(HDC DC, const std::string& Text, TRect R, uint32_t Flags);
int CanvasTextWidth(TCanvas* Canvas, const std::string& Text);
int CanvasTextHeight(TCanvas* Canvas, const std::string& Text);
TSize CanvasTextExtent(TCanvas* Canvas, const std::string& Text);
void CanvasTextRect(TCanvas* Canvas, const TRect& R, int X, const std::string& Text, int Y);
// The extent of Text in Font on the screen; 0 x 0 when the system cannot tell.
void TextExtentForFont(HFONT Font, const std::string& Text, TSize& Size);

// A speed button's glyph from its strip of NumGlyphs glyphs at R's top-left corner of Dst,
// the bottom-left pixel of the glyph giving the transparent colour. Disabled glyphs are
// the second one, or a single glyph greyed or blended by DisabledKind.
void PaintGlyphBitmap(TBitmap* Glyph, TBitmap* Dst, const TRect& R, int NumGlyphs, bool Enabled,
                      TkDisabledGlyphKind DisabledKind, int State, int Blend, bool Down);

// Places a glyph and a caption in Client. Layout 0 glyph left, 1 right, 2 top, 3 bottom;
// Alignment 0 left, 1 right, 2 centre; Margin and Spacing -1 are computed. BiDiFlags bit 2
// swaps left and right.
void CalcButtonLayout(const TRect& Client, TPoint GlyphSize, TPoint TextSize, int Layout, int Alignment, int Margin,
                      int Spacing, TPoint& GlyphPos, TRect& TextBounds, int BiDiFlags);

// One-pixel-high rectangles of the key-colour runs in the corners of a border image's first
// cell (its top rows, or with Bottom its bottom rows), placed for a window Width wide.
// Each list is kept by the window it shapes (a dialog's CornerRects), not by the unit: a
// list of the unit would be shared by every window, and it goes with its window, so no
// shut-down has one to clear.
using TAOR = std::vector<TRect>;
void AddMaskRegionParts(TAOR& Rects, int Width, const TkMaskData& Mask, int Y, bool Bottom);

// Asks Control for the background under the asker (SMC_GETBG with Info lent for the
// send). True when the control answered. Otherwise, when the incoming request asked for
// drawing, the control paints its own background and client into Info.DrawDC (shifted by
// the offsets, clipped to R); else Info becomes a colour answer: the control's
// SMC_GETBGCOLOR answer, or its Color when that is 0, filled into R when PleaseDraw is
// set and a bitmap is given. A control freed by the question (its form's OnPaint, run to
// build the image asked for) is touched no more: the answer is the global colour then.
bool GetBgInfo(TskBackgroundInfo& Info, TControl* Control, bool PleaseDraw);
// The same for a window, the request in Info deciding as there; no window answers as a
// silent one. The colour fall-back is the default skin manager's global colour (clBtnFace
// without a manager), never filled.
bool GetBgInfoOfWnd(TskBackgroundInfo& Info, HWND Wnd, bool PleaseDraw);
// A cached-image answer becomes a ready cache description; any other answer its colour.
TskCacheInfo BgInfoToCacheInfo(const TskBackgroundInfo& Info);

// Each colour channel of Target := (Level x (a - b) + b x 256) shr 8, a and b the pixels of
// A and B at the same place: Level 256 gives A, 0 gives B. A and B have 24 bits per pixel,
// Target 32 (its alpha bytes stay), all three one size; otherwise nothing happens. Level
// is held to 0..256: a larger one would carry channels past 255, where they wrap.
void MixBitmapsTo32(TBitmap* Target, TBitmap* A, TBitmap* B, int Level);
// With a 24-bit Mask of the same size the level of each channel is the mask's channel.
void MixBitmapsTo32(TBitmap* Target, TBitmap* A, TBitmap* B, TBitmap* Mask);
