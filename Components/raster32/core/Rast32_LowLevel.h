// Word fill and move, span clipping and the coordinate functions under the raster
// library's drawing and sampling. None of them checks pointers or allocates.
#pragma once

#include <cstdint>

#include "Components/raster32/core/Rast32_Types.h"
#include "platform/core/Exceptions.h"

TARN_DECLARE_EXCEPTION(EDivByZero, Exception);

// Stores Value into Count consecutive words; Count <= 0 writes nothing. A variable, so a
// faster form could take its place; it holds one portable form.
using TFillWordsProc = void (*)(uint32_t* Dest, int32_t Count, uint32_t Value);
extern TFillWordsProc FillWords;

// Copies Count words forward, word by word. A Dest above Source inside the same range is
// outside its contract.
void MoveWords(const uint32_t* Source, uint32_t* Dest, int32_t Count);

// Swaps A and B when A > B.
void OrderPair(int32_t& A, int32_t& B);
// Orders the ends, clamps them into Min..Max - 1 (Max exclusive) and answers whether any
// of the span is left.
bool ClipSpan(int32_t& A, int32_t& B, int32_t Min, int32_t Max);

// Coordinates folded into Min..Max (both inclusive). WrapCoord repeats the range,
// MirrorCoord reflects it with the edge value repeated (Min 0, Max 9: -1 -> 0, 10 -> 9).
// An empty range (Max < Min) makes both raise EDivByZero.
int32_t ClampCoord(int32_t Value, int32_t Min, int32_t Max);
int32_t WrapCoord(int32_t Value, int32_t Min, int32_t Max);
int32_t MirrorCoord(int32_t Value, int32_t Min, int32_t Max);

// The coordinate function of each wrap mode, indexed by TWrapMode.
using TCoordFunction = int32_t (*)(int32_t Value, int32_t Min, int32_t Max);
extern const TCoordFunction CoordFunctions[3];

// Truncating quotient and remainder. A Divisor of 0 raises EDivByZero.
int32_t DivMod(int32_t Dividend, int32_t Divisor, int32_t& Remainder);
