// TXcCustomImageList: the interface through which the library's controls ask a container
// for images. A list index selects an item (a strip of images), an image index an image
// in it.
#pragma once

#include <windows.h>

#include "Components/xc/XcDrawing.h"
#include "Components/xc/core/XcCustomContainer.h"

class TBitmap;
class TCanvas;

class TXcCustomImageList : public TXcCustomContainer {
    TARN_CLASS(TXcCustomImageList, TXcCustomContainer)
public:
    explicit TXcCustomImageList(TComponent* AOwner) : TXcCustomContainer(AOwner) {}

    virtual TCanvas* GetImageCanvas(int ListIndex) = 0;
    virtual void GetImageRect(int ListIndex, int ImageIndex, TRect& R) = 0;
    // Which: 0 width, 1 height.
    virtual int GetImageSize(int ListIndex, int Which) = 0;
    virtual int GetImageCount(int ListIndex) = 0;
    virtual bool IsValidIndex(int ListIndex, int ImageIndex) = 0;
    // Sizes Bitmap to one image and copies it there.
    virtual void GetBitmap(int ListIndex, int ImageIndex, TBitmap* Bitmap) = 0;
    virtual bool IsMasked(int ListIndex) = 0;
    virtual HPALETTE GetPalette(int ListIndex) = 0;
    virtual TColor GetTransparentColor(int ListIndex, int ImageIndex) = 0;
    // P is relative to the image.
    virtual TColor GetPixel(TPoint P, int ListIndex, int ImageIndex) = 0;
    virtual void Draw(TCanvas* Canvas, int X, int Y, int ListIndex, int ImageIndex) = 0;
    virtual void DrawInRect(TCanvas* Canvas, const TRect& R, TXcDrawFlags Flags, int ListIndex, int ImageIndex,
                            TRect& Drawn) = 0;
    virtual void DrawClipped(TCanvas* Canvas, const TRect& R, TXcDrawFlags Flags, uint32_t ClipShift, TColor Color,
                             int ListIndex, int ImageIndex) = 0;
};
