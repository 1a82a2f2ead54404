// TXcFillObject: a shape fill with its brush, the placement of a single bitmap and drawing
// options, that paints a rectangle.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "Components/xc/XcShapeFill.h"
#include "platform/core/Sets.h"

enum TXcFillOption : uint8_t { foFillInner, foQuickDraw, foGrUseBitmap };
using TXcFillOptions = TSet<TXcFillOption>;

class TXcFillObject : public TXcShapeFill {
    TARN_CLASS(TXcFillObject, TXcShapeFill)
public:
    // Style sfNone, set without announcing it.
    TXcFillObject();

    // From another fill object every setting, placement included, announced once; from
    // a shape fill what it has.
    void Assign(TPersistent* Source) override;
    // "{Disabled}", "{BitmapBrush}", "{Brush}", "{Bitmap}", "{BitmapList}" or "{Gradient}".
    std::string GetSummaryText() const override;

    // Placement of a bitmap with tmNone; a change is announced only while it shows.
    TXcAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TXcAlignment Value);
    int OffsetX() const { return FOffsetX; }
    void SetOffsetX(int Value);
    int OffsetY() const { return FOffsetY; }
    void SetOffsetY(int Value);
    // For sfBrush; a change of the brush is a change of the fill.
    TBrush* Brush() const { return FBrush.get(); }
    void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
    TXcFillOptions Options() const { return FOptions; }
    void SetOptions(TXcFillOptions Value);

    // Nothing to paint: sfNone, or a bitmap style without its bitmap.
    bool IsEmpty() const;
    HPALETTE GetPalette() const;
    // Paints R by the style; Color fills behind placed bitmaps (with foFillInner) and
    // between hatch lines. False when the fill itself painted nothing.
    bool FillRect(TCanvas* Canvas, const TRect& R, TColor Color);

private:
    bool PlacementShows() const;
    void FillBackground(TCanvas* Canvas, const TRect& R, TColor Color);
    void FillBrushBitmap(TCanvas* Canvas, const TRect& R);
    void FillHatched(TCanvas* Canvas, const TRect& R, TColor Color);
    bool FillBitmap(TCanvas* Canvas, const TRect& R, TColor Color);

    TXcAlignment FAlignment = agTopLeft;
    int FOffsetX = 0;
    int FOffsetY = 0;
    std::unique_ptr<TBrush, TObjectDeleter> FBrush;
    TXcFillOptions FOptions{foFillInner, foGrUseBitmap};
};
