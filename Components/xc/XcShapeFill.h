// TXcShapeFill: what fills an area (nothing, a brush, a bitmap as brush pattern or placed,
// a picture taken from an image list, or a gradient) with the sources it needs.
#pragma once

#include <memory>

#include "Components/xc/XcDrawing.h"
#include "Components/xc/XcGradient.h"
#include "Components/xc/core/XcObject.h"
#include "platform/Graphics.h"

class TXcShapeFill : public TXcObject {
    TARN_CLASS(TXcShapeFill, TXcObject)
public:
    TXcShapeFill();

    // From another shape fill: the bitmaps, the gradient, Style and TileMode, announced once.
    void Assign(TPersistent* Source) override;

    // For sfBrushBitmap and sfBitmap; a change of the bitmap is a change of the fill.
    TBitmap* Bitmap() const { return FBitmap.get(); }
    void SetBitmap(TBitmap* Value) { FBitmap->Assign(Value); }
    TXcGradient* Gradient() const { return FGradient.get(); }
    void SetGradient(TXcGradient* Value) { FGradient->Assign(Value); }
    TXcFillStyle Style() const { return FStyle; }
    void SetStyle(TXcFillStyle Value);
    // Placement of a single bitmap.
    TXcTileMode TileMode() const { return FTileMode; }
    void SetTileMode(TXcTileMode Value);
    // The picture of sfBitmapList, copied in by its user; its changes are not announced.
    TBitmap* ListBitmap() const { return FListBitmap.get(); }
    void SetListBitmap(TBitmap* Value) { FListBitmap->Assign(Value); }

protected:
    TXcFillStyle FStyle = sfBrush;
    TXcTileMode FTileMode = tmTile;

private:
    std::unique_ptr<TBitmap, TObjectDeleter> FBitmap;
    std::unique_ptr<TXcGradient, TObjectDeleter> FGradient;
    std::unique_ptr<TBitmap, TObjectDeleter> FListBitmap;
};
