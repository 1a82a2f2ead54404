/*
 * Provides portable operations on 32-bit pixels with alpha in the top byte, installed in the
 * global function pointers that callers blend through. Combine mixes two colours by a given
 * weight. Blend mixes a foreground over a background by the foreground's alpha, further scaled by
 * a master alpha in the Master forms. Merge composes two colours that both carry alpha and reads
 * the product and quotient tables, so InitRast32Blend must fill them first. The channel operations
 * apply one byte rule to all four channels, alpha included.
 */
#include "Components/raster32/core/Rast32_Blend.h"

#include <algorithm>
#include <cstdlib>

namespace {

uint32_t AlphaOf(TColor32 C)
{
    return C >> 24;
}

// m(x, y, w) on all four channels, two at a time in 16-bit halves of a word: no half
// exceeds 255 x 256 + 128, so none carries into the next.
TColor32 MixChannels(TColor32 X, TColor32 Y, TColor32 W)
{
    // W is X's share out of 256 and must lie in 0..256, or V wraps. W = 0 gives Y exactly, but W =
    // 255 still keeps 1/256 of Y (X = 255, Y = 0 gives 254).
    const uint32_t V = 256 - W;
    // Red and blue sit in bits 0..7 and 16..23; the added 128 in each half rounds the division by
    // 256.
    const uint32_t RedBlue = (((X & 0x00FF00FF) * W + (Y & 0x00FF00FF) * V + 0x00800080) >> 8) & 0x00FF00FF;
    // Shifting right by 8 brings alpha and green into the same half positions. The weighted sum is
    // then 256 times the result in place, so masking the high byte of each half needs no shift
    // back.
    const uint32_t AlphaGreen = (((X >> 8) & 0x00FF00FF) * W + ((Y >> 8) & 0x00FF00FF) * V + 0x00800080) & 0xFF00FF00;
    return RedBlue | AlphaGreen;
}

template <class Op>
TColor32 EachChannel(TColor32 C1, TColor32 C2, Op Channel)
{
    // Works on the bytes lowest first; Channel must return 0..255, since a larger value would
    // spill into the next byte.
    TColor32 Result = 0;
    for (int Shift = 0; Shift < 32; Shift += 8) {
        const int32_t A = (C1 >> Shift) & 0xFF;
        const int32_t B = (C2 >> Shift) & 0xFF;
        Result |= static_cast<TColor32>(Channel(A, B)) << Shift;
    }
    return Result;
}

uint32_t Product(uint32_t X, uint32_t Y)
{
    // X·Y/255 rounded, for X and Y in 0..255; all zeros until InitRast32Blend runs.
    return ProductTable[X + 256 * Y];
}

// Numerator / Denominator rounded to nearest with halves to even, in integers so that
// exact halves are recognised.
uint8_t RoundedQuotientByte(uint32_t Numerator, uint32_t Denominator)
{
    // Needs a nonzero Denominator. For example, 3/2 gives Q = 1 with R2 equal to the denominator
    // and Q odd, so 2; 5/2 gives Q = 2, already even, so 2.
    uint32_t Q = Numerator / Denominator;
    const uint32_t R2 = 2 * (Numerator % Denominator);
    if (R2 > Denominator || (R2 == Denominator && Q % 2 != 0))
        ++Q;
    return static_cast<uint8_t>(Q);
}

TColor32 CombinePixelsPortable(TColor32 X, TColor32 Y, TColor32 W)
{
    return MixChannels(X, Y, W);
}

void CombinePixelInPlacePortable(TColor32 F, TColor32& B, TColor32 W)
{
    // W = 0 leaves B untouched; W = 255 copies F outright, because MixChannels at 255 would keep a
    // trace of B.
    if (W == 0)
        return;
    B = W == 255 ? F : MixChannels(F, B, W);
}

void CombineSpanPortable(const TColor32* Src, TColor32* Dst, int32_t Count, TColor32 W)
{
    // A count of zero or less, or W = 0, writes nothing; W = 255 copies the span.
    if (Count <= 0 || W == 0)
        return;
    if (W == 255) {
        std::copy(Src, Src + Count, Dst);
        return;
    }
    for (int32_t I = 0; I < Count; ++I)
        Dst[I] = MixChannels(Src[I], Dst[I], W);
}

TColor32 BlendPixelsPortable(TColor32 F, TColor32 B)
{
    // The alpha byte is mixed like the colour bytes; Fa = 0 returns B exactly.
    return MixChannels(F, B, AlphaOf(F));
}

void BlendPixelInPlacePortable(TColor32 F, TColor32& B)
{
    const uint32_t Fa = AlphaOf(F);
    if (Fa == 0)
        return;
    B = Fa == 255 ? F : MixChannels(F, B, Fa);
}

TColor32 BlendPixelsMasterPortable(TColor32 F, TColor32 B, TColor32 M)
{
    // (M + 1)·Fa / 256 keeps Fa at M = 255 and gives 0 at M = 0; e.g. Fa = 200 and M = 127 give
    // 128 × 200 >> 8 = 100. A zero weight returns B unchanged.
    const uint32_t W = ((M + 1) * AlphaOf(F)) >> 8;
    return W == 0 ? B : MixChannels(F, B, W);
}

void BlendPixelInPlaceMasterPortable(TColor32 F, TColor32& B, TColor32 M)
{
    B = BlendPixelsMasterPortable(F, B, M);
}

void BlendSpanPortable(const TColor32* Src, TColor32* Dst, int32_t Count)
{
    for (int32_t I = 0; I < Count; ++I)
        BlendPixelInPlacePortable(Src[I], Dst[I]);
}

void BlendSpanMasterPortable(const TColor32* Src, TColor32* Dst, int32_t Count, TColor32 M)
{
    for (int32_t I = 0; I < Count; ++I) {
        const uint32_t Fa = AlphaOf(Src[I]);
        if (Fa == 0)
            continue;
        // The span form weighs the other way round from the single-pixel forms.
        const uint32_t W = ((Fa + 1) * M) >> 8;
        // Unlike the single-pixel form, Fa = 255 is not copied outright and still goes through
        // MixChannels.
        if (W != 0)
            Dst[I] = MixChannels(Src[I], Dst[I], W);
    }
}

// The result alpha is Fa + Ba − Fa·Ba/255, e.g. 128 and 128 give 256 − 64 = 192. Each colour
// channel moves the premultiplied background toward F by Fa, then divides by that alpha.
TColor32 MergePixelsOneForm(TColor32 F, TColor32 B)
{
    const uint32_t Fa = AlphaOf(F);
    if (Fa == 0)
        return B;
    const uint32_t Ba = AlphaOf(B);
    // An opaque background takes the plain blend and forces the result opaque.
    if (Ba == 255)
        return BlendPixels(F, B) | 0xFF000000;
    if (Fa == 255 || Ba == 0)
        return F;
    const uint32_t Ra = Fa + Ba - Product(Fa, Ba);
    TColor32 Result = Ra << 24;
    for (int Shift = 0; Shift < 24; Shift += 8) {
        const int32_t Fc = (F >> Shift) & 0xFF;
        const int32_t Premultiplied = Product(Ba, (B >> Shift) & 0xFF);
        const int32_t D = Fc - Premultiplied;
        // The sign of D picks addition or subtraction so Product only ever sees 0..255; V lies
        // between the premultiplied value and Fc.
        const int32_t V = D >= 0 ? Premultiplied + Product(Fa, D) : Premultiplied - Product(Fa, -D);
        // QuotientTable gives 255·V/Ra rounded, undoing the premultiplication. Ra is at least Fa
        // here, so it is never 0.
        Result |= static_cast<TColor32>(QuotientTable[V + 256 * Ra]) << Shift;
    }
    return Result;
}

void MergePixelInPlaceOneForm(TColor32 F, TColor32& B)
{
    B = MergePixelsOneForm(F, B);
}

TColor32 MergePixelsMasterOneForm(TColor32 F, TColor32 B, TColor32 M)
{
    // F's alpha is replaced by M·Fa/255 before the ordinary merge.
    return MergePixelsOneForm((F & 0x00FFFFFF) | (Product(M, AlphaOf(F)) << 24), B);
}

void MergePixelInPlaceMasterOneForm(TColor32 F, TColor32& B, TColor32 M)
{
    B = MergePixelsMasterOneForm(F, B, M);
}

void MergeSpanOneForm(const TColor32* Src, TColor32* Dst, int32_t Count)
{
    for (int32_t I = 0; I < Count; ++I)
        MergePixelInPlaceOneForm(Src[I], Dst[I]);
}

void MergeSpanMasterOneForm(const TColor32* Src, TColor32* Dst, int32_t Count, TColor32 M)
{
    for (int32_t I = 0; I < Count; ++I)
        MergePixelInPlaceMasterOneForm(Src[I], Dst[I], M);
}

TColor32 ChannelAddPortable(TColor32 C1, TColor32 C2)
{
    // Each sum is clamped at 255, on alpha as well.
    return EachChannel(C1, C2, [](int32_t A, int32_t B) { return std::min(255, A + B); });
}

TColor32 ChannelSubtractPortable(TColor32 C1, TColor32 C2)
{
    return EachChannel(C1, C2, [](int32_t A, int32_t B) { return std::max(0, A - B); });
}

TColor32 ChannelDividePortable(TColor32 C1, TColor32 C2)
{
    // C1 is the divisor, and a zero divisor channel gives 255. Otherwise B × 256 / A is clamped,
    // e.g. A = 128 and B = 64 give 128.
    return EachChannel(C1, C2, [](int32_t A, int32_t B) { return A == 0 ? 255 : std::min(255, B * 256 / A); });
}

TColor32 ChannelMultiplyPortable(TColor32 C1, TColor32 C2)
{
    // Dividing by 256, not 255, makes 255 × 255 give 254.
    return EachChannel(C1, C2, [](int32_t A, int32_t B) { return (A * B) >> 8; });
}

TColor32 ChannelMaxPortable(TColor32 C1, TColor32 C2)
{
    return EachChannel(C1, C2, [](int32_t A, int32_t B) { return std::max(A, B); });
}

TColor32 ChannelMinPortable(TColor32 C1, TColor32 C2)
{
    return EachChannel(C1, C2, [](int32_t A, int32_t B) { return std::min(A, B); });
}

TColor32 ChannelDifferencePortable(TColor32 C1, TColor32 C2)
{
    return EachChannel(C1, C2, [](int32_t A, int32_t B) { return std::abs(A - B); });
}

TColor32 ChannelExclusionPortable(TColor32 C1, TColor32 C2)
{
    return EachChannel(C1, C2, [](int32_t A, int32_t B) { return A + B - ((A * B) >> 7); });
}

TColor32 ChannelAveragePortable(TColor32 C1, TColor32 C2)
{
    // Halves round up: 1 and 2 give 2.
    return EachChannel(C1, C2, [](int32_t A, int32_t B) { return (A + B + 1) >> 1; });
}

TColor32 ChannelScalePortable(TColor32 C, TColor32 W)
{
    // The second colour is unused; W = 256 keeps each channel and W = 128 halves it.
    return EachChannel(C, 0, [W](int32_t A, int32_t) { return static_cast<int32_t>((A * W) >> 8); });
}

}  // namespace

// These pointers start at the portable forms above, and callers go through them.
TCombineReg CombinePixels = CombinePixelsPortable;
TCombineMem CombinePixelInPlace = CombinePixelInPlacePortable;
TCombineLine CombineSpan = CombineSpanPortable;

TBlendReg BlendPixels = BlendPixelsPortable;
TBlendMem BlendPixelInPlace = BlendPixelInPlacePortable;
TBlendRegEx BlendPixelsMaster = BlendPixelsMasterPortable;
TBlendMemEx BlendPixelInPlaceMaster = BlendPixelInPlaceMasterPortable;
TBlendLine BlendSpan = BlendSpanPortable;
TBlendLineEx BlendSpanMaster = BlendSpanMasterPortable;

TBlendReg MergePixels = MergePixelsOneForm;
TBlendMem MergePixelInPlace = MergePixelInPlaceOneForm;
TBlendRegEx MergePixelsMaster = MergePixelsMasterOneForm;
TBlendMemEx MergePixelInPlaceMaster = MergePixelInPlaceMasterOneForm;
TBlendLine MergeSpan = MergeSpanOneForm;
TBlendLineEx MergeSpanMaster = MergeSpanMasterOneForm;

TChannelOp ChannelAdd = ChannelAddPortable;
TChannelOp ChannelSubtract = ChannelSubtractPortable;
TChannelOp ChannelDivide = ChannelDividePortable;
TChannelOp ChannelMultiply = ChannelMultiplyPortable;
TChannelOp ChannelMax = ChannelMaxPortable;
TChannelOp ChannelMin = ChannelMinPortable;
TChannelOp ChannelDifference = ChannelDifferencePortable;
TChannelOp ChannelExclusion = ChannelExclusionPortable;
TChannelOp ChannelAverage = ChannelAveragePortable;
TChannelScaleOp ChannelScale = ChannelScalePortable;

// Index 0 holds the blend form and index 1 the merge form.
const TBlendReg ModeBlendPixels[2] = {BlendPixelsPortable, MergePixelsOneForm};
const TBlendMem ModeBlendPixelInPlace[2] = {BlendPixelInPlacePortable, MergePixelInPlaceOneForm};
const TBlendRegEx ModeBlendPixelsMaster[2] = {BlendPixelsMasterPortable, MergePixelsMasterOneForm};
const TBlendMemEx ModeBlendPixelInPlaceMaster[2] = {BlendPixelInPlaceMasterPortable, MergePixelInPlaceMasterOneForm};
const TBlendLine ModeBlendSpan[2] = {BlendSpanPortable, MergeSpanOneForm};
const TBlendLineEx ModeBlendSpanMaster[2] = {BlendSpanMasterPortable, MergeSpanMasterOneForm};

// All zeros until InitRast32Blend fills them, so merges read zeros before then.
TByteTable ProductTable{};
TByteTable QuotientTable{};

void InitRast32Blend()
{
    // ProductTable[X + 256·Y] becomes X·Y/255 rounded, e.g. 128 and 128 give 64. QuotientTable[X +
    // 256·Y] becomes 255·X/Y rounded, or 0 where Y is 0.
    for (uint32_t Y = 0; Y < 256; ++Y)
        for (uint32_t X = 0; X < 256; ++X) {
            ProductTable[X + 256 * Y] = RoundedQuotientByte(X * Y, 255);
            QuotientTable[X + 256 * Y] = Y == 0 ? 0 : RoundedQuotientByte(255 * X, Y);
        }
}

// Empty: the portable forms above leave no processor state to reset.
void EndMMX() {}
