#include "Components/skins/scroll_model/kScrollModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
// SIF_RANGE, SIF_PAGE and SIF_POS of the platform's scroll information.
constexpr uint32_t MaskRange = 0x1;
constexpr uint32_t MaskPage = 0x2;
constexpr uint32_t MaskPos = 0x4;

// Rounds halves to even. The values rounded here are pixels times positions, far inside
// 64 bits.
int64_t RoundEven(double Value)
{
    return static_cast<int64_t>(std::nearbyint(Value));
}

// Held to what an int can take.
int Saturated(int64_t Value)
{
    return static_cast<int>(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX));
}

// Differences of positions are taken in 64 bits: a range from near INT32_MIN to near
// INT32_MAX spans more than an int holds.
int64_t PageExtra(const TkScrollInfo& I)
{
    return std::max<int64_t>(int64_t{I.Page} - 1, 0);
}

int RangeMax(const TkScrollInfo& I)
{
    return std::max(I.Max, I.Min);
}

// The positions a thumb can take, less one.
int64_t Travel(const TkScrollInfo& I)
{
    return int64_t{RangeMax(I)} - I.Min - PageExtra(I);
}

TRect Along(const TkScrollShape& S, int From, int To)
{
    return S.Vertical ? Rect(0, From, S.Width, To) : Rect(From, 0, To, S.Height);
}
}

namespace scrollmodel {
int Length(const TkScrollShape& S)
{
    return S.Vertical ? S.Height : S.Width;
}

TRect Btn1Rect(const TkScrollShape& S)
{
    return Along(S, 0, std::min(S.Arrow, Length(S) / 2));
}

TRect Btn2Rect(const TkScrollShape& S)
{
    const int L = Length(S);
    return Along(S, std::max(L - S.Arrow, L / 2), L);
}

int TrackLength(const TkScrollShape& S)
{
    return Length(S) - 2 * S.Arrow;
}

int MaxPos(const TkScrollInfo& I)
{
    return static_cast<int>(std::max<int64_t>(RangeMax(I) - PageExtra(I), I.Min));
}

int ClampPos(const TkScrollInfo& I, int64_t Value)
{
    return static_cast<int>(std::clamp<int64_t>(Value, I.Min, MaxPos(I)));
}

int SliderLength(const TkScrollShape& S, const TkScrollInfo& I)
{
    if (I.Page == 0)
        return MinSliderLength;
    const int64_t Divisor = RangeMax(I) - PageExtra(I) + I.Page - I.Min;
    // Only a page below 0, which StoreScrollInfo never keeps, leaves no divisor.
    if (Divisor <= 0)
        return MinSliderLength;
    return std::max(Saturated(RoundEven(double(TrackLength(S)) * I.Page / double(Divisor))), MinSliderLength);
}

int SliderCenter(const TkScrollShape& S, const TkScrollInfo& I, int CurPos)
{
    const int L = Length(S);
    if (!S.Enabled)
        return L / 2;
    if (Travel(I) <= 0)
        return 0;
    const int Slider = SliderLength(S, I);
    const int Room = L - 2 * S.Arrow - Slider;
    const int Start = S.Arrow + Slider / 2;
    // A track no longer than its thumb has no room to move it in: the thumb stays at its start
    // (the formula would move it backwards).
    if (Room <= 0)
        return Start;
    return Saturated(Start + RoundEven(double(Room) / double(Travel(I)) * double(int64_t{CurPos} - I.Min)));
}

TRect SliderRect(const TkScrollShape& S, const TkScrollInfo& I, int CurPos)
{
    const int Slider = SliderLength(S, I);
    const int From = SliderCenter(S, I, CurPos) - Slider / 2;
    return Along(S, From, From + Slider);
}

TRect Bar1Rect(const TkScrollShape& S, const TkScrollInfo& I, int CurPos)
{
    return Along(S, 0, SliderCenter(S, I, CurPos));
}

TRect Bar2Rect(const TkScrollShape& S, const TkScrollInfo& I, int CurPos)
{
    return Along(S, SliderCenter(S, I, CurPos), Length(S));
}

int64_t PosFromPoint(const TkScrollShape& S, const TkScrollInfo& I, TPoint P)
{
    if (!S.Enabled)
        return 0;
    const int Slider = SliderLength(S, I);
    const int Room = Length(S) - 2 * S.Arrow - Slider;
    if (Room <= 0)
        return 0;
    // In doubles from the start: a point far outside the bar is no overflow.
    const double At = S.Vertical ? P.Y : P.X;
    return RoundEven((At - S.Arrow - Slider / 2.0) * double(Travel(I)) / Room);
}

TkScrollPart PartAt(const TkScrollShape& S, const TkScrollInfo& I, int CurPos, TPoint P)
{
    if (PtInRect(Btn1Rect(S), P))
        return spBtn1;
    if (PtInRect(Btn2Rect(S), P))
        return spBtn2;
    if (PtInRect(SliderRect(S, I, CurPos), P))
        return spSlider;
    if (PtInRect(Bar1Rect(S, I, CurPos), P))
        return spBar1;
    return spBar2;
}

int StepOf(TkScrollPart Part, const TkScrollInfo& I)
{
    const int PageStep = I.Page < 2 ? 1 : I.Page;
    switch (Part) {
    case spBtn1: return -1;
    case spBtn2: return 1;
    case spBar1: return -PageStep;
    case spBar2: return PageStep;
    default: return 0;
    }
}

int PageRepeatStep(TkScrollPart Pressed, const TkScrollInfo& I, int64_t PosUnderMouse, int CurPos)
{
    // Both on the scale of PosFromPoint, which starts at 0 for Min.
    const int64_t Thumb = int64_t{CurPos} - I.Min;
    if (Pressed == spBar1 && PosUnderMouse < Thumb)
        return StepOf(spBar1, I);
    if (Pressed == spBar2 && PosUnderMouse > Thumb)
        return StepOf(spBar2, I);
    return 0;
}

bool StoreScrollInfo(TkScrollInfo& Own, uint32_t Mask, const TkScrollInfo& Given)
{
    bool Changed = false;
    if ((Mask & MaskPage) && Own.Page != Given.Page) {
        Own.Page = Given.Page;
        Changed = true;
    }
    if ((Mask & MaskPos) && Own.Pos != Given.Pos) {
        Own.Pos = Given.Pos;
        Changed = true;
    }
    if ((Mask & MaskRange) && (Own.Min != Given.Min || Own.Max != Given.Max)) {
        const bool Empty = Given.Max < Given.Min;
        Own.Min = Empty ? 0 : Given.Min;
        Own.Max = Empty ? 0 : Given.Max;
        Changed = true;
    }
    Own.Page = static_cast<int32_t>(std::clamp<int64_t>(Own.Page, 0, int64_t{RangeMax(Own)} - Own.Min + 1));
    Own.Pos = ClampPos(Own, Own.Pos);
    return Changed;
}

TPoint CentredGlyph(const TRect& R, int GlyphWidth, int GlyphHeight)
{
    return TPoint{R.Left + (R.Width() - GlyphWidth) / 2, R.Top + (R.Height() - GlyphHeight) / 2};
}
}

bool TkScrollPartStates::Set(TkScrollPart Part, int Value)
{
    if (Part >= spNone || State[Part] == Value)
        return false;
    State[Part] = Value;
    if (Value == 0)
        return true;
    switch (Part) {
    case spBtn1:
    case spBtn2:
    case spSlider:
        for (TkScrollPart Other : {spBtn1, spBtn2, spSlider})
            if (Other != Part)
                State[Other] = 0;
        State[spBar1] = State[spBar2] = 1;
        break;
    case spBar1:
    case spBar2:
        State[spBtn1] = State[spBtn2] = State[spSlider] = 0;
        State[Part == spBar1 ? spBar2 : spBar1] = 1;
        break;
    default: break;
    }
    return true;
}
