// Direct pixel access for the skin painters. Reading a pixel through a canvas costs a
// system call; these accessors bind once to a DIB and then address its pixels through the
// first scan line and the distance between two scan lines. One instance of each is shared
// by every painter (SharedFast24 and its siblings); every caller binds again before use,
// and a painter keeps no binding across a call to another painter, so one 24-bit accessor
// serves where a second would only be a copy bound to the same picture.
#pragma once

#include <cstdint>

#include "Components/skins/core/kPixelCopy.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kMaskData.h"
#include "platform/core/Colors.h"
#include "platform/core/ObjectModel.h"
#include "platform/core/Types.h"

class TBitmap;
enum TPixelFormat : uint8_t;
class TkCommonData;
class TWinControl;

// The source path the accessors' assertions name.
inline constexpr const char* BlendGraphPath = "Components/skins/engine/kBlendGraph.cpp";

// The binding both accessors share.
class TskFastBitmap : public TObject {
    TARN_CLASS(TskFastBitmap, TObject)
public:
    TBitmap* Bitmap = nullptr;
    int Width = 0;              // 0 while not bound
    int Height = 0;
    uint8_t* Start = nullptr;   // scan line 0
    intptr_t Delta = 0;         // scan line 1 minus scan line 0; negative for bottom-up images

protected:
    // False, with Width 0, for nil or a bitmap narrower or lower than 2 pixels; another
    // pixel format than Format fails the assertion "Bitmap format is not supported".
    bool AttachAs(TBitmap* Bmp, TPixelFormat Format);
};

// A pf24bit bitmap. GetPixel makes no range check: callers keep X and Y inside.
class TskFast24 : public TskFastBitmap {
    TARN_CLASS(TskFast24, TskFastBitmap)
public:
    bool Attach(TBitmap* Bmp);
    // Red in the low byte.
    TColor GetPixel(int X, int Y) const;
};

// A pf32bit bitmap: colours with red in the low byte and the alpha byte on top.
class TskFast32 : public TskFastBitmap {
    TARN_CLASS(TskFast32, TskFastBitmap)
public:
    bool Attach(TBitmap* Bmp);
    TColor GetPixel(int X, int Y) const;
    void SetPixel(int X, int Y, TColor Color);
};

// Blends a rectangle of one pf24bit bitmap into another, byte by byte.
class TskFastSum24 : public TObject {
    TARN_CLASS(TskFastSum24, TObject)
public:
    // False when either bitmap is smaller than 2 x 2.
    bool Attach(TBitmap* ASrc, TBitmap* ADst);
    // D := (D x Alpha + S x (255 - Alpha) + 127) div 255 over the destination rectangle,
    // the source rectangle aligned with it at its right and bottom edges. Rows and columns
    // outside either bitmap are left out.
    void BlendRect();

    TBitmap* Src = nullptr;
    TBitmap* Dst = nullptr;
    int Width = 0;              // the smaller width of the two
    int Height = 0;
    uint8_t* SrcStart = nullptr;
    uint8_t* DstStart = nullptr;
    intptr_t SrcDelta = 0;
    intptr_t DstDelta = 0;
    uint8_t Alpha = 0;          // weight of the destination
    int DstX1 = 0, DstY1 = 0, DstX2 = 0, DstY2 = 0;   // X2 and Y2 exclusive
    int SrcX1 = 0, SrcY1 = 0, SrcX2 = 0, SrcY2 = 0;
};

// The backdrop of a cache description: its image (24- or 32-bit, read through the shared
// accessors, bound once per painter call) and its fill colour. Places outside the image
// read nothing.
class TskCacheReader {
public:
    // Takes CI's fill colour; false, with no image, when CI is not ready or its image is
    // missing, under 2 x 2 or of another format.
    bool Bind(const TskCacheInfo& CI);
    // The pixel under (X, Y) of the control, as blue, green, red; false outside the image.
    bool Read(int X, int Y, uint8_t* Bgr) const { return FBackdrop.Read(X, Y, Bgr); }
    const TskBackdrop& Backdrop() const { return FBackdrop; }

private:
    TskBackdrop FBackdrop;
};

// The rows of a 24- or 32-bit bitmap as a view (an empty view for other formats).
TskPixelView PixelViewOf(TBitmap* Bmp);

// Copies DstRect's size (the smaller of the two rectangles) from SrcRect of a nine-part
// image (Src, its mask rows Height(Mask.R) div 2 lower, or a 32-bit Src with its alpha)
// into Dst, 24- or 32-bit, mixing each pixel through its mask. Key-colour pixels show CI's background (UpdateCorners with
// CI ready), CI's fill colour (UpdateCorners without), the mix (CI ready only) or stay.
void CopyMaskedPiece(const TRect& DstRect, const TRect& SrcRect, TBitmap* Dst, TBitmap* Src, const TskCacheInfo& CI,
                     bool UpdateCorners, const TkMaskData& Mask);

// The nine-part painters. A state picks the cell min(State, ImageCount - 1); images with
// ImageCount below 1, a MaskType other than 0 or 1 or no manager paint nothing, and
// nothing is read or written outside a bitmap.

// Paints Mask into R of a 24-bit bitmap (32-bit for masked and 32-bit images): corners at
// R's corners, edges and, with FillCenter and DrawMode flag 4, the centre tiled between
// them (stretched with flag 1 for plain images). A 32-bit image mixes through its alpha as
// a masked one through its mask rows. Margins too wide for R shrink so that they add up to its
// width (and height). Corner pixels of the key colour show CI's background with
// UpdateCorners. Flag 2 paints nothing in state 0. No skin manager is taken beside the
// image: the image names its own.
void PaintSkinMask(TBitmap* Bmp, const TRect& R, bool FillCenter, const TskCacheInfo& CI, const TkMaskData& Mask,
                   int State, bool UpdateCorners);
// The state cell of a glyph image with its top-left corner at P. Mode 1 lets key pixels
// show CI's background (plain images) or draws masked images opaque; other modes draw the
// glyph half transparent. An image of its own with 32 bits mixes through its alpha.
void PaintGlyphMask(TBitmap* Bmp, TPoint P, int State, int Mode, const TkMaskData& Mask, const TskCacheInfo& CI);

enum TkCornerBit : uint8_t { cbTopLeft = 1, cbBottomLeft = 2, cbTopRight = 4, cbBottomRight = 8 };
// Where the control's border image is transparent in the chosen corners, its cached image
// takes the parent's background: its image (a 32-bit one wins over a colour) or colour.
// False when the control went meanwhile: the parent's answer may build its form's window
// image, whose OnPaint may free the form and the control with it; its paint ends there.
[[nodiscard]] bool FillCorners(TkCommonData* SkinData, int State, uint8_t Corners);
[[nodiscard]] bool FillAllCorners(TkCommonData* SkinData, int State);
// The control's border image lets the parent show in one of its corners, in State's cell
// at the control's size.
bool CornersShowParent(TkCommonData* SkinData, int State);

// Each pixel of R (cut to the bitmap) keeps Percent of itself and takes the rest from Color.
// R's right column and bottom row lie outside it, so a section's background never bleeds
// one pixel past its own rectangle.
void BlendRectWithColor(TBitmap* Bmp, const TRect& R, uint8_t Percent, TColor Color);
// A disabled control's look: grey (dkGrayed), then 60 % of the background under it from
// CI at Offset, or half the background colour without a ready CI (dkBlended; the face
// colour when nothing names one).
void PaintDisabledLook(TBitmap* Bmp, TkDisabledKind Kind, TWinControl* Parent, const TskCacheInfo& CI, TPoint Offset);

// The instances every painter shares: made at the skin engine's start-up (or at first use
// without one) and freed at its shut-down.
void CreateSharedAccessors();
void FreeSharedAccessors();
TskFast24& SharedFast24();
TskFast32& SharedFast32();
TskFastSum24& SharedFastSum24();
