// Per-pixel arithmetic of the raster library: blend (a colour with its own alpha over
// another), merge (both carry alpha), combine (weighted mix) and channel operations.
// Every operation is reached through a variable, so a vector form could take the place
// of the portable one; the results are those of the packed 16-bit vector arithmetic the
// library was first written for (per channel m(x, y, w) = ((x - y) w + 256 y + 128) shr 8),
// the same on every machine. Weights and master alphas lie in 0..255.
#pragma once

#include <array>
#include <cstdint>

#include "Components/raster32/core/Rast32_Types.h"

using TCombineReg = TColor32 (*)(TColor32 X, TColor32 Y, TColor32 W);
using TCombineMem = void (*)(TColor32 F, TColor32& B, TColor32 W);
using TBlendReg = TColor32 (*)(TColor32 F, TColor32 B);
using TBlendMem = void (*)(TColor32 F, TColor32& B);
using TBlendRegEx = TColor32 (*)(TColor32 F, TColor32 B, TColor32 M);
using TBlendMemEx = void (*)(TColor32 F, TColor32& B, TColor32 M);
using TBlendLine = void (*)(const TColor32* Src, TColor32* Dst, int32_t Count);
using TBlendLineEx = void (*)(const TColor32* Src, TColor32* Dst, int32_t Count, TColor32 M);
using TCombineLine = void (*)(const TColor32* Src, TColor32* Dst, int32_t Count, TColor32 W);
using TChannelOp = TColor32 (*)(TColor32 C1, TColor32 C2);
using TChannelScaleOp = TColor32 (*)(TColor32 C, TColor32 W);

// Combine: every channel m(X, Y, W), so W 0 gives Y and W 255 gives (255 X + Y + 128) shr 8.
// The in-place form leaves B for W 0 and stores F for W 255; the span form does nothing
// for W 0 and copies for W 255.
extern TCombineReg CombinePixels;
extern TCombineMem CombinePixelInPlace;
extern TCombineLine CombineSpan;

// Blend: every channel, alpha too, m(F, B, Fa). The in-place and span forms leave B for
// Fa 0 and store F for Fa 255. The master forms weigh with ((M + 1) Fa) shr 8 (the span
// form with ((Fa + 1) M) shr 8) and leave B when the weight is 0.
extern TBlendReg BlendPixels;
extern TBlendMem BlendPixelInPlace;
extern TBlendRegEx BlendPixelsMaster;
extern TBlendMemEx BlendPixelInPlaceMaster;
extern TBlendLine BlendSpan;
extern TBlendLineEx BlendSpanMaster;

// Merge: F over B with the alpha of the composite (B for Fa 0; the blend with alpha 255 for
// Ba 255; F for Fa 255 or Ba 0). The master forms first scale Fa by M.
extern TBlendReg MergePixels;
extern TBlendMem MergePixelInPlace;
extern TBlendRegEx MergePixelsMaster;
extern TBlendMemEx MergePixelInPlaceMaster;
extern TBlendLine MergeSpan;
extern TBlendLineEx MergeSpanMaster;

// Per channel, alpha included.
extern TChannelOp ChannelAdd;       // min(255, c1 + c2)
extern TChannelOp ChannelSubtract;  // max(0, c1 - c2)
extern TChannelOp ChannelDivide;    // 255 for c1 0, else min(255, c2 * 256 div c1)
extern TChannelOp ChannelMultiply;  // (c1 c2) shr 8
extern TChannelOp ChannelMax;
extern TChannelOp ChannelMin;
extern TChannelOp ChannelDifference;  // |c1 - c2|
extern TChannelOp ChannelExclusion;   // c1 + c2 - ((c1 c2) shr 7)
extern TChannelOp ChannelAverage;     // (c1 + c2 + 1) shr 1
extern TChannelScaleOp ChannelScale;  // (c W) shr 8

// The operation of each combine mode, indexed by TCombineMode (blend, merge).
extern const TBlendReg ModeBlendPixels[2];
extern const TBlendMem ModeBlendPixelInPlace[2];
extern const TBlendRegEx ModeBlendPixelsMaster[2];
extern const TBlendMemEx ModeBlendPixelInPlaceMaster[2];
extern const TBlendLine ModeBlendSpan[2];
extern const TBlendLineEx ModeBlendSpanMaster[2];

// Entry (x, y) at index x + 256 y: Round(x y / 255), and Round(255 x / y) cut to its low
// byte (0 for y 0); halves round to even.
using TByteTable = std::array<uint8_t, 256 * 256>;
extern TByteTable ProductTable;
extern TByteTable QuotientTable;

// Builds the two tables; the merge reads them, so this runs at start-up before any merge.
void InitRast32Blend();

// The vector forms would have to leave their register state here before floating-point
// code; the portable forms leave nothing behind.
void EndMMX();
