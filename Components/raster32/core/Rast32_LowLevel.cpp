#include "Components/raster32/core/Rast32_LowLevel.h"

namespace {

void FillWordsPortable(uint32_t* Dest, int32_t Count, uint32_t Value)
{
    for (int32_t I = 0; I < Count; ++I)
        Dest[I] = Value;
}

// The folding works in 64 bits: far-off values and wide ranges cannot overflow.
struct TFolded {
    int64_t Turns;     // truncated count of whole ranges away from the edge
    int64_t Position;  // the value folded into Min..Max
};

TFolded FoldCoord(int32_t Value, int32_t Min, int32_t Max)
{
    const int64_t Span = int64_t(Max) - Min + 1;
    // An empty range has no value to fold to; answering one outside it would send the
    // caller's unchecked pixel read past its clip.
    if (Span <= 0)
        throw EDivByZero("Division by zero");
    const int64_t From = Value < Min ? int64_t(Value) - Max : int64_t(Value) - Min;
    const int64_t Edge = Value < Min ? Max : Min;
    return {From / Span, From % Span + Edge};
}

}  // namespace

TFillWordsProc FillWords = FillWordsPortable;

void MoveWords(const uint32_t* Source, uint32_t* Dest, int32_t Count)
{
    if (Source == Dest)
        return;
    for (int32_t I = 0; I < Count; ++I)
        Dest[I] = Source[I];
}

void OrderPair(int32_t& A, int32_t& B)
{
    if (A > B) {
        const int32_t T = A;
        A = B;
        B = T;
    }
}

bool ClipSpan(int32_t& A, int32_t& B, int32_t Min, int32_t Max)
{
    OrderPair(A, B);
    if (A < Min)
        A = Min;
    if (B >= Max)
        B = Max - 1;
    return B >= A;
}

int32_t ClampCoord(int32_t Value, int32_t Min, int32_t Max)
{
    if (Value < Min)
        return Min;
    if (Value > Max)
        return Max;
    return Value;
}

int32_t WrapCoord(int32_t Value, int32_t Min, int32_t Max)
{
    return static_cast<int32_t>(FoldCoord(Value, Min, Max).Position);
}

int32_t MirrorCoord(int32_t Value, int32_t Min, int32_t Max)
{
    const TFolded F = FoldCoord(Value, Min, Max);
    if (F.Turns % 2 != 0)
        return static_cast<int32_t>(int64_t(Min) + Max - F.Position);
    return static_cast<int32_t>(F.Position);
}

const TCoordFunction CoordFunctions[3] = {ClampCoord, WrapCoord, MirrorCoord};

int32_t DivMod(int32_t Dividend, int32_t Divisor, int32_t& Remainder)
{
    if (Divisor == 0)
        throw EDivByZero("Division by zero");
    // In 64 bits: the one quotient that does not fit (the lowest value by -1) wraps back to
    // the lowest value instead of being undefined.
    Remainder = static_cast<int32_t>(int64_t(Dividend) % Divisor);
    return static_cast<int32_t>(int64_t(Dividend) / Divisor);
}
