// TXcGlyphTextLayout: where a glyph and its caption stand in a control: the block's
// alignment, the text's side of the glyph, an offset and the spacing between the two.
#pragma once

#include <cstdint>

#include "Components/xc/XcDrawing.h"
#include "Components/xc/core/XcObject.h"

// Where the text stands relative to the glyph.
enum TXcTextArrange : uint8_t { taLeft, taLeftTop, taRight, taRightTop, taTop, taTopLeft, taBottom, taBottomLeft };
// The names fcNone and its neighbours are also a serial port's flow controls.
enum class TXcGlyphTextFocusStyle : uint8_t { fcControl, fcText, fcGlyph, fcGlyphText, fcNone };

class TXcGlyphTextLayout : public TXcObject {
    TARN_CLASS(TXcGlyphTextLayout, TXcObject)
public:
    void Assign(TPersistent* Source) override;

    TXcAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TXcAlignment Value);
    TXcTextArrange AlignText2Glyph() const { return FAlignText2Glyph; }
    void SetAlignText2Glyph(TXcTextArrange Value);
    int OffsetX() const { return FOffsetX; }
    void SetOffsetX(int Value);
    int OffsetY() const { return FOffsetY; }
    void SetOffsetY(int Value);
    // Pixels between glyph and text.
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);

protected:
    TXcAlignment FAlignment = agTopLeft;

private:
    TXcTextArrange FAlignText2Glyph = taRight;
    int FOffsetX = 0;
    int FOffsetY = 0;
    int FSpacing = 2;
};
