/*
 * Blends pixels in portable integer code. BlendRect clips the rectangle against both bitmaps with
 * ClipSpan, finds each row with ScanlineAddress, and hands the row spans to BlendLine or, for
 * tbmColorWash, to ColorWashLine. For each pixel, PixelAlpha picks the weight according to the
 * mode, and BlendByte or WashByte works each of the four bytes in 16-bit wrapped arithmetic.
 */
#include "Components/DataTreeview/core/DataTreeBlend.h"

#include <algorithm>

namespace {

// The blend runs in 16-bit lanes as the vector code does: products keep their low 16
// bits and the division by 256 is a logical shift. The bias is added unwrapped and the
// sum clamped, which is the vector code's saturated add for every bias it can hold and
// keeps a larger one lightening or darkening instead of wrapping round.
uint8_t BlendByte(uint8_t S, uint8_t D, uint16_t Alpha, int32_t Bias)
{
    // Wrapping cancels out when S is below D. Example with Alpha 128: S 200 and D 100 give 12800 +
    // 25600 = 38400, and 38400 >> 8 = 150. S 100 and D 200 give a difference of 65436 and a
    // product of 52736; adding 51200 wraps to 38400, which again gives 150.
    const uint16_t Difference = static_cast<uint16_t>(S - D);
    const uint16_t Product = static_cast<uint16_t>(Difference * Alpha);
    const uint16_t Sum = static_cast<uint16_t>(Product + (D << 8));
    const int64_t Blended = Sum >> 8;
    return static_cast<uint8_t>(std::clamp<int64_t>(Blended + Bias, 0, 255));
}

uint8_t WashByte(uint8_t C, uint8_t D, uint16_t Alpha)
{
    // Each product is cut to 16 bits before the sum. Example: C 255, D 0 and Alpha 128 give 32640
    // + 0, shifted right by 8 to 127.
    const uint16_t Inverse = static_cast<uint16_t>(256 - Alpha);
    const uint16_t Sum = static_cast<uint16_t>(static_cast<uint16_t>(C * Alpha) + static_cast<uint16_t>(D * Inverse));
    return static_cast<uint8_t>(Sum >> 8);
}

uint16_t PixelAlpha(const uint8_t* SourcePixel, TTreeBlendMode Mode, uint16_t ConstantAlpha)
{
    switch (Mode) {
    case tbmPerPixelAlpha:
        // Per-pixel alpha tops out at 255, so an opaque source gives D + 255 x (S - D) / 256. For
        // example, S 255 over D 0 yields 254.
        return SourcePixel[3];
    case tbmMasterAlpha:
        // The product is cut to 16 bits and then shifted. For example, alpha 255 with constant 128
        // gives 32640 >> 8 = 127.
        return static_cast<uint16_t>(SourcePixel[3] * ConstantAlpha) >> 8;
    default:
        return ConstantAlpha;
    }
}

int32_t Rows(const TBitmapBits& Bitmap)
{
    // Only the magnitude counts here; the sign only tells in which order the rows are stored.
    return Bitmap.Height < 0 ? -Bitmap.Height : Bitmap.Height;
}

// The span [First, Last) of offsets 0..Length-1 for which both Start + offset and
// Other + offset lie in their bitmap's 0..Size-1.
struct TSpan {
    int64_t First;
    int64_t Last;
};

TSpan ClipSpan(int64_t Length, int64_t Start, int64_t Size, int64_t Other, int64_t OtherSize)
{
    // Example: Length 10, Start -3, Size 100, Other 95 and OtherSize 100 give First 3 and Last 5,
    // so offsets 3 and 4 are touched. Last at or below First means nothing is touched.
    const int64_t First = std::max<int64_t>({0, -Start, -Other});
    const int64_t Last = std::min<int64_t>({Length, Size - Start, OtherSize - Other});
    return {First, Last};
}

}

uint8_t* ScanlineAddress(void* Bits, int32_t Width, int32_t Height, int32_t Row)
{
    // A bottom-up bitmap of Height 10 stores row 0 as row 9. The offset is worked in 64 bits
    // rather than 32.
    const int64_t Stored = Height > 0 ? int64_t(Height) - Row - 1 : Row;
    return static_cast<uint8_t*>(Bits) + Stored * Width * 4;
}

void BlendLine(const uint8_t* Source, uint8_t* Destination, int32_t Count, TTreeBlendMode Mode,
               int32_t ConstantAlpha, int32_t Bias)
{
    const uint16_t Constant = static_cast<uint16_t>(ConstantAlpha);
    for (int32_t I = 0; I < Count; ++I, Source += 4, Destination += 4) {
        const uint16_t Alpha = PixelAlpha(Source, Mode, Constant);
        for (int B = 0; B < 4; ++B)
            Destination[B] = BlendByte(Source[B], Destination[B], Alpha, Bias);
    }
}

void ColorWashLine(uint8_t* Destination, int32_t Count, uint32_t Color, int32_t ConstantAlpha)
{
    const uint16_t Alpha = static_cast<uint16_t>(ConstantAlpha);
    const uint8_t Wash[4] = {uint8_t(Color), uint8_t(Color >> 8), uint8_t(Color >> 16), uint8_t(Color >> 24)};
    for (int32_t I = 0; I < Count; ++I, Destination += 4)
        for (int B = 0; B < 4; ++B)
            Destination[B] = WashByte(Wash[B], Destination[B], Alpha);
}

void BlendRect(const TBitmapBits& Source, const TBitmapBits& Destination, const TRect& R, TPoint Target,
               TTreeBlendMode Mode, int32_t ConstantAlpha, int32_t Bias)
{
    const int64_t Width = int64_t(R.Right) - R.Left;
    const int64_t Height = int64_t(R.Bottom) - R.Top;
    if (Width <= 0 || Height <= 0 || !Destination.Bits)
        return;

    if (Mode == tbmColorWash) {
        // The wash has no source, so the destination is clipped against itself and Bias is taken
        // as the colour.
        const TSpan X = ClipSpan(Width, R.Left, Destination.Width, R.Left, Destination.Width);
        const TSpan Y = ClipSpan(Height, R.Top, Rows(Destination), R.Top, Rows(Destination));
        for (int64_t Row = Y.First; Row < Y.Last; ++Row) {
            uint8_t* Line = ScanlineAddress(Destination.Bits, Destination.Width, Destination.Height,
                                            static_cast<int32_t>(R.Top + Row));
            ColorWashLine(Line + (R.Left + X.First) * 4, static_cast<int32_t>(X.Last - X.First),
                          static_cast<uint32_t>(Bias), ConstantAlpha);
        }
        return;
    }

    // The source is needed only by the blending modes, so it is checked after the wash has
    // returned.
    if (!Source.Bits)
        return;
    const TSpan X = ClipSpan(Width, R.Left, Source.Width, Target.X, Destination.Width);
    const TSpan Y = ClipSpan(Height, R.Top, Rows(Source), Target.Y, Rows(Destination));
    for (int64_t Row = Y.First; Row < Y.Last; ++Row) {
        const uint8_t* From = ScanlineAddress(Source.Bits, Source.Width, Source.Height,
                                              static_cast<int32_t>(R.Top + Row));
        uint8_t* To = ScanlineAddress(Destination.Bits, Destination.Width, Destination.Height,
                                      static_cast<int32_t>(Target.Y + Row));
        BlendLine(From + (R.Left + X.First) * 4, To + (Target.X + X.First) * 4,
                  static_cast<int32_t>(X.Last - X.First), Mode, ConstantAlpha, Bias);
    }
}
