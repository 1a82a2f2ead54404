/*
 * Tests the scroll bar model as plain functions over a bar's shape and range. It covers the arrow,
 * thumb and track rectangles, turning points into positions, which part a press hits and how far
 * it steps, and page repeat stopping under the mouse. It also covers clamped storing of scroll
 * info, arithmetic at the int limits, glyph centring and the states of the five parts. Geometry
 * cases mostly use a vertical bar 132 high, leaving a 100-pixel track between two 16-pixel arrows.
 */
#include "Components/skins/scroll_model/kScrollModel.h"

#include <cstdint>

#include <gtest/gtest.h>

using namespace scrollmodel;

namespace {
// A vertical bar 20 wide with 16-pixel arrows.
TkScrollShape Vertical(int Height)
{
    return TkScrollShape{.Width = 20, .Height = Height, .Vertical = true, .Arrow = 16};
}

TkScrollInfo Range(int Min, int Max, int Page, int Pos = 0)
{
    // Pos defaults to 0. Max counts as a position, so Range(0, 99, 25) spans 100 positions and its
    // page of 25 is a quarter.
    return TkScrollInfo{.Min = Min, .Max = Max, .Page = Page, .Pos = Pos};
}
}

TEST(kScrollModel, ThumbAndButtonGeometry)
{
    struct TCase {
        const char* Name;
        TkScrollShape Shape;
        TkScrollInfo Info;
        int CurPos;
        TRect Btn1, Btn2;
        int Slider, Center;
    };
    // Thumb centres run from 16 + 7 = 23 at the first position to 132 - 16 - 7 = 109 at the last.
    // A quarter page gives a 25-pixel thumb whose centre, 16 + 12.5, goes to the even 28.
    const TCase Cases[] = {
        // 132 - 32 = 100 pixels of track; a 14-pixel thumb travels 86 over 100 positions.
        {"no page: 14-pixel thumb at the start",
         Vertical(132),
         Range(0, 100, 0),
         0,
         {0, 0, 20, 16},
         {0, 116, 20, 132},
         14,
         23},
        {"no page: at the end", Vertical(132), Range(0, 100, 0), 100, {0, 0, 20, 16}, {0, 116, 20, 132}, 14, 109},
        {"no page: halfway, halves to even",
         Vertical(132),
         Range(0, 100, 0),
         50,
         {0, 0, 20, 16},
         {0, 116, 20, 132},
         14,
         66},
        {"page of a quarter", Vertical(132), Range(0, 99, 25), 0, {0, 0, 20, 16}, {0, 116, 20, 132}, 25, 28},
        // 100 pixels over 8 positions: a thumb of 62.5 or 37.5 pixels goes to the even neighbour.
        {"page of five eighths: a half down to even",
         Vertical(132),
         Range(0, 7, 5),
         0,
         {0, 0, 20, 16},
         {0, 116, 20, 132},
         62,
         47},
        {"page of three eighths: a half up to even",
         Vertical(132),
         Range(0, 7, 3),
         0,
         {0, 0, 20, 16},
         {0, 116, 20, 132},
         38,
         35},
        {"page covering the whole range", Vertical(132), Range(0, 9, 10), 0, {0, 0, 20, 16}, {0, 116, 20, 132}, 100, 0},
        {"short control: half buttons", Vertical(20), Range(0, 10, 0), 0, {0, 0, 20, 10}, {0, 10, 20, 20}, 14, 23},
        {"track equal to the thumb", Vertical(46), Range(0, 10, 0), 5, {0, 0, 20, 16}, {0, 30, 20, 46}, 14, 23},
        {"horizontal",
         TkScrollShape{.Width = 132, .Height = 18, .Vertical = false, .Arrow = 16},
         Range(10, 110, 0),
         10,
         {0, 0, 16, 18},
         {116, 0, 132, 18},
         14,
         23},
        {"disabled: thumb in the middle",
         TkScrollShape{.Width = 20, .Height = 132, .Vertical = true, .Arrow = 16, .Enabled = false},
         Range(0, 100, 0),
         80,
         {0, 0, 20, 16},
         {0, 116, 20, 132},
         14,
         66},
        {"max below min: an empty range", Vertical(132), Range(5, 2, 0), 5, {0, 0, 20, 16}, {0, 116, 20, 132}, 14, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Btn1Rect(C.Shape), C.Btn1);
        EXPECT_EQ(Btn2Rect(C.Shape), C.Btn2);
        // When the page covers the whole range the thumb fills all 100 pixels and the expected
        // centre is 0; with Max below Min the length stays 14 and the centre is also 0.
        EXPECT_EQ(SliderLength(C.Shape, C.Info), C.Slider);
        // A 20-high bar halves its arrows to 10 pixels each. A 46-high bar leaves a 14-pixel track
        // that the 14-pixel thumb fills, so position 5 still centres at 23. A disabled bar puts
        // the thumb at 66 whatever the position.
        EXPECT_EQ(SliderCenter(C.Shape, C.Info, C.CurPos), C.Center);
        const TRect Slider = SliderRect(C.Shape, C.Info, C.CurPos);
        EXPECT_EQ(C.Shape.Vertical ? Slider.Height() : Slider.Width(), C.Slider);
        EXPECT_EQ(C.Shape.Vertical ? Bar1Rect(C.Shape, C.Info, C.CurPos).Bottom : Bar1Rect(C.Shape, C.Info, C.CurPos).Right,
                  C.Center);
        // The track after the thumb runs from its centre to the end, across the whole bar.
        const TRect After = Bar2Rect(C.Shape, C.Info, C.CurPos);
        EXPECT_EQ(After, C.Shape.Vertical ? Rect(0, C.Center, C.Shape.Width, C.Shape.Height)
                                          : Rect(C.Center, 0, C.Shape.Width, C.Shape.Height));
    }
}

TEST(kScrollModel, PointsGivePositions)
{
    struct TCase {
        const char* Name;
        TkScrollShape Shape;
        TkScrollInfo Info;
        TPoint P;
        int64_t Pos;
    };
    // Positions come back counted from Min: y 66 gives (66 - 23) x 100 / 86 = 50 whether the range
    // starts at 0 or 40. A bar whose thumb fills the track, or a disabled bar, gives 0. The result
    // is 64-bit, so points far outside the bar give values beyond the int range without wrapping.
    const TCase Cases[] = {
        {"start of the track", Vertical(132), Range(0, 100, 0), {5, 23}, 0},
        {"end of the track", Vertical(132), Range(0, 100, 0), {5, 109}, 100},
        {"middle", Vertical(132), Range(0, 100, 0), {5, 66}, 50},
        {"not offset by Min", Vertical(132), Range(40, 140, 0), {5, 66}, 50},
        {"track equal to the thumb moves nothing", Vertical(46), Range(0, 10, 0), {5, 40}, 0},
        {"disabled",
         TkScrollShape{.Width = 20, .Height = 132, .Arrow = 16, .Enabled = false},
         Range(0, 100, 0),
         {5, 100},
         0},
        // (INT32_MIN - 16 - 7) * 100 / 86 and (INT32_MAX - 16 - 7) * 100 / 86, rounded.
        {"far above the bar", Vertical(132), Range(0, 100, 0), {5, INT32_MIN}, -2497074036},
        {"far below the bar", Vertical(132), Range(0, 100, 0), {5, INT32_MAX}, 2497073981},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(PosFromPoint(C.Shape, C.Info, C.P), C.Pos);
    }
}

TEST(kScrollModel, PressesLandOnPartsAndStep)
{
    const TkScrollShape S = Vertical(132);
    // Page 10 over 0..100 leaves last position 91. A 10/101 share of 100 pixels is under 14, so
    // the thumb is 14 long and spans 63 to 77 around centre 70. That puts y 30 on the track before
    // the thumb and y 100 on the track after it.
    const TkScrollInfo I = Range(0, 100, 10, 50);
    struct TCase {
        int Y;
        TkScrollPart Part;
        int Step;
    };
    // Thumb centre at 16 + 7 + round(86 / 91 * 50) = 70; thumb 14 long.
    const TCase Cases[] = {{3, spBtn1, -1}, {120, spBtn2, 1}, {70, spSlider, 0}, {30, spBar1, -10}, {100, spBar2, 10}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Y);
        EXPECT_EQ(PartAt(S, I, 50, {5, C.Y}), C.Part);
        EXPECT_EQ(StepOf(C.Part, I), C.Step);
    }
    // A page below 2 steps by 1; a line always by 1.
    EXPECT_EQ(StepOf(spBar2, Range(0, 100, 1)), 1);
    EXPECT_EQ(StepOf(spBar1, Range(0, 100, 0)), -1);
    // A press on an arrow steps by one even with a page of 50.
    EXPECT_EQ(StepOf(spBtn2, Range(0, 100, 50)), 1);
}

// The mouse's place comes as PosFromPoint gives it, counted from Min; the thumb's as the
// bar keeps it. A range that does not start at 0 stops at the mouse all the same.
TEST(kScrollModel, PageRepeatStopsAtTheMouse)
{
    struct TCase {
        int Min;
        TkScrollPart Pressed;
        int UnderMouse;
        int CurPos;
        int Step;
    };
    // UnderMouse counts from Min, so with Min 40 the mouse at 70 stands for 110. A thumb at 100
    // still steps 10, and one at 110 steps nothing. With Min -100 the same mouse stands for -30. A
    // pressed arrow gives no page repeat.
    const TCase Cases[] = {
        {0, spBar2, 80, 40, 10},      {0, spBar2, 80, 80, 0},      {0, spBar2, 80, 90, 0},
        {0, spBar1, 20, 40, -10},     {0, spBar1, 20, 20, 0},      {0, spBtn1, 20, 40, 0},
        {40, spBar2, 70, 100, 10},    {40, spBar2, 70, 110, 0},    {40, spBar1, 20, 70, -10},
        {40, spBar1, 20, 60, 0},      {-100, spBar2, 70, -40, 10}, {-100, spBar2, 70, -30, 0},
        {-100, spBar1, 20, -70, -10}, {-100, spBar1, 20, -80, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "from " << C.Min << ": " << int(C.Pressed) << " " << C.UnderMouse << " "
                                        << C.CurPos);
        EXPECT_EQ(PageRepeatStep(C.Pressed, Range(C.Min, C.Min + 100, 10), C.UnderMouse, C.CurPos), C.Step);
    }
}

TEST(kScrollModel, StoredInformationStaysInsideItsRange)
{
    struct TCase {
        const char* Name;
        TkScrollInfo Own;
        uint32_t Mask;
        TkScrollInfo Given;
        bool Changed;
        TkScrollInfo After;
    };
    // As the cases use them, mask 0x1 takes the range, 0x2 the page and 0x4 the position; unmasked
    // fields of Given are ignored.
    const uint32_t All = 0x7;
    // Page 10 over 0..100 makes the last position 100 - 10 + 1 = 91, so 95 is stored as 91. A page
    // of 50 over the ten positions 0..9 is cut to 10. Max below Min empties all four fields. The
    // call returns false only when nothing stored changes.
    const TCase Cases[] = {
        {"all", Range(0, 0, 0), All, Range(0, 100, 10, 40), true, Range(0, 100, 10, 40)},
        {"position beyond the last page", Range(0, 100, 10), 0x4, Range(0, 0, 0, 95), true, Range(0, 100, 10, 91)},
        {"page longer than the range", Range(0, 9, 0), 0x2, Range(0, 0, 50), true, Range(0, 9, 10)},
        {"max below min: empty", Range(3, 50, 0, 20), 0x1, Range(8, 4, 0), true, Range(0, 0, 0, 0)},
        {"nothing new", Range(0, 100, 10, 40), All, Range(0, 100, 10, 40), false, Range(0, 100, 10, 40)},
        {"only the masked part", Range(0, 100, 10, 40), 0x4, Range(0, 200, 20, 60), true, Range(0, 100, 10, 60)},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TkScrollInfo Own = C.Own;
        EXPECT_EQ(StoreScrollInfo(Own, C.Mask, C.Given), C.Changed);
        EXPECT_EQ(Own.Min, C.After.Min);
        EXPECT_EQ(Own.Max, C.After.Max);
        EXPECT_EQ(Own.Page, C.After.Page);
        EXPECT_EQ(Own.Pos, C.After.Pos);
    }
}

TEST(kScrollModel, RangesNearTheIntLimitsKeepTheirArithmeticExact)
{
    constexpr int Lo = INT32_MIN;
    constexpr int Hi = INT32_MAX;
    constexpr int64_t Span = int64_t{Hi} - Lo;  // 2^32 - 1 positions past the first
    const TkScrollShape S = Vertical(132);
    struct TCase {
        const char* Name;
        TkScrollInfo Info;
        int MaxPos;
        int Slider;
        int CenterAtMin, CenterAtMax;
        int64_t PosAtEnd;  // under the last pixel the thumb centre reaches
    };
    // With a page of Hi the last position is Hi - Hi + 1 = 1, and Hi out of 2^32 positions gives a
    // 50-pixel thumb centred from 16 + 25 = 41 to 116 - 25 = 91. PosAtEnd is then 1 - Lo = 2^31 +
    // 1 positions past Min.
    const TCase Cases[] = {
        {"the whole int range, no page", Range(Lo, Hi, 0), Hi, 14, 23, 109, Span},
        {"the whole int range, a page of half", Range(Lo, Hi, Hi), 1, 50, 41, 91, Span - (Hi - 1)},
        {"ending at the top", Range(Hi - 10, Hi, 0), Hi, 14, 23, 109, 10},
        {"starting at the bottom", Range(Lo, Lo + 10, 0), Lo + 10, 14, 23, 109, 10},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(MaxPos(C.Info), C.MaxPos);
        EXPECT_EQ(SliderLength(S, C.Info), C.Slider);
        EXPECT_EQ(SliderCenter(S, C.Info, C.Info.Min), C.CenterAtMin);
        EXPECT_EQ(SliderCenter(S, C.Info, C.MaxPos), C.CenterAtMax);
        EXPECT_EQ(PosFromPoint(S, C.Info, {5, C.CenterAtMax}), C.PosAtEnd);
        // A step or a drag past either end stops there.
        EXPECT_EQ(ClampPos(C.Info, int64_t{C.MaxPos} + C.Info.Page + 1), C.MaxPos);
        EXPECT_EQ(ClampPos(C.Info, int64_t{C.Info.Min} - Hi), C.Info.Min);
        // Grabbed at the start and dragged to the end, the thumb reaches the last position.
        const int64_t Grab = PosFromPoint(S, C.Info, {5, C.CenterAtMin}) - C.Info.Min;
        EXPECT_EQ(ClampPos(C.Info, PosFromPoint(S, C.Info, {5, C.CenterAtMax}) - Grab), C.MaxPos);
    }
    // A page the platform hands over as an unsigned value past INT32_MAX reads negative.
    TkScrollInfo Own = Range(0, 100, 0);
    EXPECT_TRUE(StoreScrollInfo(Own, 0x2, Range(0, 0, Lo)));
    EXPECT_EQ(Own.Page, 0);
    Own = Range(0, 0, 0);
    // Storing the whole range with page Hi clamps the given position Hi down to the last position,
    // 1.
    EXPECT_TRUE(StoreScrollInfo(Own, 0x7, Range(Lo, Hi, Hi, Hi)));
    EXPECT_EQ(Own.Page, Hi);
    EXPECT_EQ(Own.Pos, 1);
    // From Lo, far before the mouse at Span past Min, the repeat steps by the whole page Hi.
    EXPECT_EQ(PageRepeatStep(spBar2, Own, Span, Lo), Hi);
}

TEST(kScrollModel, GlyphsAreCentredInTheirPart)
{
    struct TCase {
        TRect Part;
        int W, H;
        TPoint At;
    };
    // Each glyph goes at the part's corner plus half the size difference: (16 - 8) / 2 = 4 and (16
    // - 6) / 2 = 5. A 14x8 glyph in the 10x4 part at (10, 10) lands at (8, 8).
    const TCase Cases[] = {
        {{0, 0, 16, 16}, 8, 6, {4, 5}},
        {{0, 116, 20, 132}, 8, 8, {6, 120}},
        // Larger than its part: still centred, overlapping it on both sides.
        {{0, 0, 16, 16}, 24, 20, {-4, -2}},
        {{10, 10, 20, 14}, 14, 8, {8, 8}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.W << "x" << C.H);
        EXPECT_EQ(CentredGlyph(C.Part, C.W, C.H), C.At);
    }
}

TEST(kScrollModel, PartStatesFollowEachOther)
{
    struct TCase {
        TkScrollPart Part;
        int Value;
        TkScrollPartStates Before;
        TkScrollPartStates After;
    };
    //                    Btn1 Btn2 Bar1 Bar2 Slider
    const TCase Cases[] = {
        {spBtn1, 2, {{0, 1, 0, 0, 1}}, {{2, 0, 1, 1, 0}}},
        {spBtn2, 1, {{1, 0, 0, 0, 0}}, {{0, 1, 1, 1, 0}}},
        {spBar1, 2, {{1, 1, 0, 0, 1}}, {{0, 0, 2, 1, 0}}},
        {spBar2, 2, {{0, 0, 2, 0, 0}}, {{0, 0, 1, 2, 0}}},
        {spSlider, 2, {{1, 1, 0, 0, 0}}, {{0, 0, 1, 1, 2}}},
        // Back to normal leaves the others alone.
        {spSlider, 0, {{0, 0, 1, 1, 2}}, {{0, 0, 1, 1, 0}}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << int(C.Part) << " " << C.Value);
        TkScrollPartStates States = C.Before;
        // Setting a part to a non-zero value resets the other arrows and the thumb to 0 and sets
        // the other bar half to 1; setting 0 changes only that part. Set returns true on a change
        // and false when the part already held the value.
        EXPECT_TRUE(States.Set(C.Part, C.Value));
        for (int P = 0; P < 5; ++P)
            EXPECT_EQ(States.State[P], C.After.State[P]) << P;
        EXPECT_FALSE(States.Set(C.Part, C.Value));
    }
}
