// The geometry and scroll model of the skinned scroll bar, free of windows: where its two
// arrow buttons, the tracks before and after the thumb and the thumb lie for a size, a
// range and a position; which position a point stands for; what the bar keeps of the
// scroll information it is given; how far a press steps; and how the states of its five
// parts follow each other.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

// The bar's own copy of the scroll information. Max below Min counts as an empty range.
struct TkScrollInfo {
    int32_t Min = 0;
    int32_t Max = 0;
    int32_t Page = 0;
    int32_t Pos = 0;
    int32_t TrackPos = 0;
};

// The bar's shape: its size, its direction, the length of an arrow button and whether it
// is enabled.
struct TkScrollShape {
    int Width = 0;
    int Height = 0;
    bool Vertical = true;
    int Arrow = 16;
    bool Enabled = true;
};

enum TkScrollPart : uint8_t { spBtn1, spBtn2, spBar1, spBar2, spSlider, spNone };

namespace scrollmodel {
constexpr int MinSliderLength = 14;

// The length along the bar.
int Length(const TkScrollShape& S);
TRect Btn1Rect(const TkScrollShape& S);
TRect Btn2Rect(const TkScrollShape& S);
int TrackLength(const TkScrollShape& S);
// The highest position a thumb can take: Max less the page's extra length.
int MaxPos(const TkScrollInfo& I);
// Value may lie beyond an int: a step or a drag near the ends of a wide range.
int ClampPos(const TkScrollInfo& I, int64_t Value);
int SliderLength(const TkScrollShape& S, const TkScrollInfo& I);
int SliderCenter(const TkScrollShape& S, const TkScrollInfo& I, int CurPos);
TRect SliderRect(const TkScrollShape& S, const TkScrollInfo& I, int CurPos);
TRect Bar1Rect(const TkScrollShape& S, const TkScrollInfo& I, int CurPos);
TRect Bar2Rect(const TkScrollShape& S, const TkScrollInfo& I, int CurPos);
// The position under P, not offset by Min (callers work with differences, in 64 bits, as a
// range may span more than an int); 0 when the bar is disabled or its track is no longer
// than its thumb, so that dragging moves nothing.
int64_t PosFromPoint(const TkScrollShape& S, const TkScrollInfo& I, TPoint P);
// The part a press at P lands on, in the order the bar asks: buttons, thumb, track before,
// else the track after.
TkScrollPart PartAt(const TkScrollShape& S, const TkScrollInfo& I, int CurPos, TPoint P);
// A line step is 1, a page step the page, or 1 for a page below 2; the buttons and tracks
// before the thumb step back.
int StepOf(TkScrollPart Part, const TkScrollInfo& I);
// The step a held track repeats while the thumb has not yet reached the mouse; 0 ends
// the repeat. PosUnderMouse is PosFromPoint's (not offset by Min), CurPos the bar's own.
int PageRepeatStep(TkScrollPart Pressed, const TkScrollInfo& I, int64_t PosUnderMouse, int CurPos);
// Stores what Given carries by its mask (SIF_RANGE, SIF_PAGE, SIF_POS); then the page and
// position are kept inside the range, as the platform's bar keeps them: a caller reading them
// back gets what a plain bar answers, and the thumb is never placed outside its track. True
// when a value changed.
bool StoreScrollInfo(TkScrollInfo& Own, uint32_t Mask, const TkScrollInfo& Given);
// Where a glyph of the given size goes to be centred in R; a glyph larger than R is
// centred too, overlapping it evenly.
TPoint CentredGlyph(const TRect& R, int GlyphWidth, int GlyphHeight);
}

// The states of the five parts: 0 normal, 1 hot, 2 pressed.
struct TkScrollPartStates {
    int State[5] = {0, 0, 0, 0, 0};

    int operator[](TkScrollPart Part) const { return State[Part]; }
    // Sets Part; a hot or pressed part makes the others follow: a button or the thumb
    // leaves the other button and the thumb normal and both tracks hot, a track leaves
    // the buttons and the thumb normal and the other track hot. True when Part changed.
    bool Set(TkScrollPart Part, int Value);
};
