// TXcButtonLayout: the glyph/text layout of a button, centred by default, with an
// optional drop-down arrow beside the text or the glyph.
#pragma once

#include <cstdint>

#include "Components/xc/XcGlyphTextLayout.h"
#include "platform/core/Colors.h"

enum TXcArrowPosition : uint8_t { apRightText, apLeftText, apRightGlyph, apLeftGlyph };

class TXcButtonLayout : public TXcGlyphTextLayout {
    TARN_CLASS(TXcButtonLayout, TXcGlyphTextLayout)
public:
    TXcButtonLayout() { FAlignment = agCenter; }

    void Assign(TPersistent* Source) override;

    bool Arrow() const { return FArrow; }
    void SetArrow(bool Value);
    TColor ArrowColor() const { return FArrowColor; }
    void SetArrowColor(TColor Value);
    int ArrowIndent() const { return FArrowIndent; }
    void SetArrowIndent(int Value);
    TXcArrowPosition ArrowPosition() const { return FArrowPosition; }
    void SetArrowPosition(TXcArrowPosition Value);
    // 2..10; other values are brought into that range.
    int ArrowSize() const { return FArrowSize; }
    void SetArrowSize(int Value);

private:
    bool FArrow = false;
    TColor FArrowColor = clBlack;
    int FArrowIndent = 3;
    TXcArrowPosition FArrowPosition = apRightText;
    int FArrowSize = 3;
};
