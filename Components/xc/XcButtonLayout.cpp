/*
 * Copies a whole button layout and stores each arrow property only when it changes, calling
 * Changed after each store, with the arrow size first held to 2..10.
 */
#include "Components/xc/XcButtonLayout.h"

#include <algorithm>

void TXcButtonLayout::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcButtonLayout*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // The five inherited values go through their setters inside one LockUpdate/UnlockUpdate pair,
    // but the arrow fields are copied directly, so FArrowSize is taken as stored without
    // SetArrowSize's clamping.
    LockUpdate();
    SetAlignment(Other->Alignment());
    SetAlignText2Glyph(Other->AlignText2Glyph());
    SetOffsetX(Other->OffsetX());
    SetOffsetY(Other->OffsetY());
    SetSpacing(Other->Spacing());
    FArrow = Other->FArrow;
    FArrowColor = Other->FArrowColor;
    FArrowIndent = Other->FArrowIndent;
    FArrowPosition = Other->FArrowPosition;
    FArrowSize = Other->FArrowSize;
    UnlockUpdate(true);
}

void TXcButtonLayout::SetArrow(bool Value)
{
    if (Value == FArrow)
        return;
    FArrow = Value;
    Changed();
}

void TXcButtonLayout::SetArrowColor(TColor Value)
{
    if (Value == FArrowColor)
        return;
    FArrowColor = Value;
    Changed();
}

void TXcButtonLayout::SetArrowIndent(int Value)
{
    if (Value == FArrowIndent)
        return;
    FArrowIndent = Value;
    Changed();
}

void TXcButtonLayout::SetArrowPosition(TXcArrowPosition Value)
{
    if (Value == FArrowPosition)
        return;
    FArrowPosition = Value;
    Changed();
}

void TXcButtonLayout::SetArrowSize(int Value)
{
    // Clamping comes before the comparison: 1 becomes 2 and 15 becomes 10, so setting 15 while the
    // size is already 10 changes nothing.
    Value = std::clamp(Value, 2, 10);
    if (Value == FArrowSize)
        return;
    FArrowSize = Value;
    Changed();
}
