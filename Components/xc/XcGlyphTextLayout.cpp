/*
 * Holds where a glyph and its caption are placed. Each setter stores a value only when it differs
 * from the current one and then calls Changed, so setting the current value announces nothing.
 * Assign copies all five fields at once and announces a single change.
 */
#include "Components/xc/XcGlyphTextLayout.h"

void TXcGlyphTextLayout::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcGlyphTextLayout*>(Source);
    // Sources of any other class are handed to the inherited Assign.
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    FAlignment = Other->FAlignment;
    FAlignText2Glyph = Other->FAlignText2Glyph;
    FOffsetX = Other->FOffsetX;
    FOffsetY = Other->FOffsetY;
    FSpacing = Other->FSpacing;
    Changed();
}

void TXcGlyphTextLayout::SetAlignment(TXcAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    Changed();
}

void TXcGlyphTextLayout::SetAlignText2Glyph(TXcTextArrange Value)
{
    if (Value == FAlignText2Glyph)
        return;
    FAlignText2Glyph = Value;
    Changed();
}

void TXcGlyphTextLayout::SetOffsetX(int Value)
{
    if (Value == FOffsetX)
        return;
    FOffsetX = Value;
    Changed();
}

void TXcGlyphTextLayout::SetOffsetY(int Value)
{
    if (Value == FOffsetY)
        return;
    FOffsetY = Value;
    Changed();
}

void TXcGlyphTextLayout::SetSpacing(int Value)
{
    if (Value == FSpacing)
        return;
    FSpacing = Value;
    Changed();
}
