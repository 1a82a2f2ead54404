// Drawing and measuring of captions in their 3D styles, and the shared layout of a
// glyph beside its text (with a button's drop-down arrow).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "Components/xc/XcDrawing.h"
#include "Components/xc/XcGlyphTextLayout.h"

class TBitmap;
class TCanvas;
class TFont;
class TXc3DCaption;

// Glyph/text drawing flags.
using TXcGlyphTextFlags = uint16_t;
constexpr TXcGlyphTextFlags gtEnabled = 0x0002;  // otherwise the disabled text style applies
constexpr TXcGlyphTextFlags gtAuto3D = 0x0004;   // allows the 3D disabled look of dsAuto
constexpr TXcGlyphTextFlags gtClipText = 0x0008;
constexpr TXcGlyphTextFlags gtRelative = 0x0020;  // block at the target's top-left, results relative
constexpr TXcGlyphTextFlags gtFocusText = 0x0040;
constexpr TXcGlyphTextFlags gtFocusGlyph = 0x0080;
constexpr TXcGlyphTextFlags gtFocusBoth = 0x0100;
constexpr TXcGlyphTextFlags gtMeasureOnly = 0x0200;   // draws nothing; implies gtFocusBoth
constexpr TXcGlyphTextFlags gtReserveGlyph = 0x0400;  // glyph space even without a glyph canvas
constexpr TXcGlyphTextFlags gtLimitText = 0x0800;     // text kept inside the target's right and bottom

TXcGlyphTextFlags FocusStyleToFlags(TXcGlyphTextFocusStyle Style);

// Measures Text in Font as the platform's DrawText does with DT_CALCRECT and Format,
// Tracing pixels between characters; R gets the result. Tests replace it so that
// layouts do not depend on the fonts of the machine.
extern std::function<void(TFont* Font, const std::string& Text, TRect& R, uint32_t Format, int Tracing)>
    CaptionTextMeasure;

// Paints Text in the caption's style (plainly without a caption); ClipRect, when given,
// replaces TextRect as the clip of gtClipText.
void Draw3DText(TCanvas* Canvas, const std::string& Text, TXc3DCaption* Caption, TRect TextRect, uint32_t TextFormat,
                TXcGlyphTextFlags Flags, const TRect* ClipRect);
// The rectangle the text needs within R's width, grown by 2 * (Margin + 1). A rotated
// caption is measured as its bounding box and gets the position that centres it; a
// positioned one is reset to (0, 0).
void MeasureCaptionText(const std::string& Text, TXc3DCaption* Caption, TRect& R, TFont* Font, bool MultiLine,
                        bool ShowAccelChar, int Margin, uint32_t TextFormat);
TRect GetAlignedCaptionRect(TXcAlignment Alignment, const std::string& Text, TXc3DCaption* Caption, const TRect& Target,
                            TFont* Font, bool MultiLine, bool ShowAccelChar, uint32_t TextFormat);

// The rectangles of a laid-out glyph and text.
struct TXcGlyphTextParts {
    TRect Block;  // union of glyph and text
    TRect Text;
    TRect Glyph;
    TRect Unused;
};

// Lays out and draws glyph, text and arrow in Target. GlyphRect is the glyph's source
// rectangle on GlyphCanvas and receives the focus rectangle.
void DrawGlyphTextLayout(TCanvas* Canvas, const std::string& Text, TXc3DCaption* Caption, const TRect& Target,
                         TCanvas* GlyphCanvas, TRect& GlyphRect, TBitmap* Mask, TColor TransparentColor,
                         TXcGlyphTextLayout* Layout, bool MultiLine, bool ShowAccelChar, bool Transparent,
                         TXcGlyphTextFlags Flags, uint32_t TextFormat, TXcGlyphTextParts& Parts);
// The same for a whole glyph bitmap (none when nil or empty).
void DrawGlyphText(TCanvas* Canvas, const std::string& Text, TXc3DCaption* Caption, const TRect& Target, TBitmap* Glyph,
                   TBitmap* Mask, TXcGlyphTextLayout* Layout, bool MultiLine, bool ShowAccelChar, bool Transparent,
                   TXcGlyphTextFlags Flags, uint32_t TextFormat);
