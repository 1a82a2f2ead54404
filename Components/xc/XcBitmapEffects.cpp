/*
 * Implements the pixel routines for 24- and 32-bit bitmaps by working on scan-line memory
 * directly. Each routine clips its rectangle against both bitmaps with ClipEffectArea, gives
 * Target the source's pixel format, flushes pending system drawing, and then walks the rows of the
 * clipped area. The colour-byte effects share one loop in EachColourByte, while the flips and the
 * blend walk their own rows. Target may be the same bitmap as Source, because every routine reads
 * a pixel's or a row's colours before it writes them.
 */
#include "Components/xc/XcBitmapEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Graphics.h"
#include "platform/core/Numbers.h"

namespace {
// The part of R inside Source whose image at P lies inside Target, and where it goes.
struct TEffectArea {
    TRect From;
    TPoint To;
    bool Empty() const { return From.Width() <= 0 || From.Height() <= 0; }
};

// Worked example: R = (-3, 2, 10, 8), P = (1, 0), a 20x20 source and a 5x5 target. The left edge
// is pushed in by 3, giving From.Left 0 and To.X 4, and the top needs no cut. Right becomes
// min(10, 20, 0 + 5 - 4) = 1 and bottom becomes min(8, 20, 2 + 5 - 0) = 7, which leaves one column
// of five rows.
TEffectArea ClipEffectArea(const TRect& R, TBitmap* Source, TPoint P, TBitmap* Target)
{
    TEffectArea A{R, P};
    auto CutFront = [](int32_t& From, int32_t& To, int32_t Limit) {
        // The cut is the larger shortfall below Limit of the two coordinates. It is added to both
        // so that the source and the target stay aligned.
        const int32_t Cut = std::max({Limit - From, Limit - To, 0});
        From += Cut;
        To += Cut;
    };
    CutFront(A.From.Left, A.To.X, 0);
    CutFront(A.From.Top, A.To.Y, 0);
    A.From.Right = std::min({A.From.Right, Source->Width(), A.From.Left + Target->Width() - A.To.X});
    A.From.Bottom = std::min({A.From.Bottom, Source->Height(), A.From.Top + Target->Height() - A.To.Y});
    return A;
}

// ScanLine gives the start of row Y, and pixel X lies Bytes times X further on. Nothing is
// range-checked here, so callers pass coordinates that are already clipped.
uint8_t* PixelAddress(TBitmap* Bitmap, int X, int Y, int Bytes)
{
    return static_cast<uint8_t*>(Bitmap->ScanLine(Y)) + size_t(X) * Bytes;
}

// Sets up a routine: false when Source has another format (then Target has become a
// copy of it) or nothing is left to do.
bool PrepareEffect(TBitmap* Source, TBitmap* Target, int& Bytes)
{
    // Bytes comes from Source, and Target is then switched to the same format so that one pixel
    // step serves both bitmaps.
    Bytes = GetBytesPerPixel(Source);
    if (Bytes == 0) {
        if (Target != Source)
            Target->Assign(Source);
        return false;
    }
    if (Target->PixelFormat() != Source->PixelFormat())
        Target->SetPixelFormat(Source->PixelFormat());
    return true;
}

// PrepareEffect and ClipEffectArea in one: false when there is nothing to change. The
// system has finished drawing into both bitmaps when it answers true.
bool BeginEffect(TBitmap* Source, const TRect& R, TBitmap* Target, TPoint P, int& Bytes, TEffectArea& A)
{
    if (!PrepareEffect(Source, Target, Bytes))
        return false;
    A = ClipEffectArea(R, Source, P, Target);
    if (A.Empty())
        return false;
    GdiFlush();
    return true;
}

template <class Op>
void EachColourByte(TBitmap* Source, const TRect& R, TBitmap* Target, TPoint P, Op Change)
{
    int Bytes = 0;
    TEffectArea A;
    if (!BeginEffect(Source, R, Target, P, Bytes, A))
        return;
    for (int Y = 0; Y < A.From.Height(); ++Y) {
        const uint8_t* From = PixelAddress(Source, A.From.Left, A.From.Top + Y, Bytes);
        uint8_t* To = PixelAddress(Target, A.To.X, A.To.Y + Y, Bytes);
        for (int X = 0; X < A.From.Width(); ++X, From += Bytes, To += Bytes)
            Change(From, To);
    }
}

// round(i * Percent / 100), halves to even, in integers.
uint8_t GreyShare(int I, int Percent)
{
    // Example: I = 255 and Percent = 30 give 7650, so Whole is 76 and Rest is 50; Whole is even,
    // so the result stays 76. I = 1 and Percent = 59 give Rest 59, which rounds up to 1.
    const int Whole = I * Percent / 100;
    const int Rest = I * Percent % 100;
    return static_cast<uint8_t>(Whole + (Rest > 50 || (Rest == 50 && Whole % 2 == 1) ? 1 : 0));
}

// The weights 30, 59 and 11 for red, green and blue sum to 100, so the three shares add up to the
// grey value. For white they give 76 + 150 + 28 = 254.
struct TGreyTables {
    std::array<uint8_t, 256> Red, Green, Blue;
    TGreyTables()
    {
        for (int I = 0; I < 256; ++I) {
            Red[I] = GreyShare(I, 30);
            Green[I] = GreyShare(I, 59);
            Blue[I] = GreyShare(I, 11);
        }
    }
};

uint8_t ClampByte(int Value)
{
    return static_cast<uint8_t>(std::clamp(Value, 0, 255));
}
}

int GetBytesPerPixel(TBitmap* Bitmap)
{
    switch (Bitmap->PixelFormat()) {
    case pf24bit: return 3;
    case pf32bit: return 4;
    default: return 0;
    }
}

void CheckEffectPixelFormat(TBitmap* Bitmap, const std::string& Name)
{
    if (GetBytesPerPixel(Bitmap) == 0)
        throw EXcWrongPixelFormat("Wrong PixelFormat in " + Name + " bitmap!");
}

void GrayScaleBitmap(TBitmap* Source, const TRect& R, TBitmap* Target, TPoint P)
{
    // Being static, the tables are built once, on the first call.
    static const TGreyTables Tables;
    // Pixels are stored blue, green, red.
    EachColourByte(Source, R, Target, P, [](const uint8_t* From, uint8_t* To) {
        // All three colour bytes are read before any is written, so the same pixel can serve as
        // both From and To.
        const uint8_t Grey = static_cast<uint8_t>(Tables.Red[From[2]] + Tables.Green[From[1]] + Tables.Blue[From[0]]);
        To[0] = To[1] = To[2] = Grey;
    });
}

void InvertBitmap(TBitmap* Source, const TRect& R, TBitmap* Target, TPoint P)
{
    EachColourByte(Source, R, Target, P, [](const uint8_t* From, uint8_t* To) {
        for (int C = 0; C < 3; ++C)
            To[C] = static_cast<uint8_t>(~From[C]);
    });
}

void BrightenBitmap(TBitmap* Source, const TRect& R, TBitmap* Target, TPoint P, int Delta)
{
    // Example: Delta 20 turns 250 into 255 through the clamp and 10 into 30, while Delta -20 turns
    // 10 into 0.
    EachColourByte(Source, R, Target, P, [Delta](const uint8_t* From, uint8_t* To) {
        for (int C = 0; C < 3; ++C)
            To[C] = ClampByte(From[C] + Delta);
    });
}

void FlipBitmapVertical(TBitmap* Source, const TRect& R, TBitmap* Target, TPoint P)
{
    int Bytes = 0;
    TEffectArea A;
    if (!BeginEffect(Source, R, Target, P, Bytes, A))
        return;
    const int H = A.From.Height();
    const size_t RowBytes = size_t(A.From.Width()) * Bytes;
    // Both rows are copied out before either is written, so a flip in place does not overwrite the
    // lower row before it is read. With an odd height, the middle row is copied onto itself.
    std::vector<uint8_t> Upper(RowBytes), Lower(RowBytes);
    // Only the three colour bytes of each pixel are copied, so a 32-bit target keeps its fourth
    // byte.
    auto CopyColours = [Bytes, &A](uint8_t* To, const uint8_t* From) {
        for (int X = 0; X < A.From.Width(); ++X)
            std::memcpy(To + size_t(X) * Bytes, From + size_t(X) * Bytes, 3);
    };
    for (int K = 0; K < (H + 1) / 2; ++K) {
        std::memcpy(Upper.data(), PixelAddress(Source, A.From.Left, A.From.Top + K, Bytes), RowBytes);
        std::memcpy(Lower.data(), PixelAddress(Source, A.From.Left, A.From.Top + H - 1 - K, Bytes), RowBytes);
        CopyColours(PixelAddress(Target, A.To.X, A.To.Y + H - 1 - K, Bytes), Upper.data());
        CopyColours(PixelAddress(Target, A.To.X, A.To.Y + K, Bytes), Lower.data());
    }
}

void FlipBitmapHorizontal(TBitmap* Source, const TRect& R, TBitmap* Target, TPoint P)
{
    int Bytes = 0;
    TEffectArea A;
    if (!BeginEffect(Source, R, Target, P, Bytes, A))
        return;
    const int W = A.From.Width();
    for (int Y = 0; Y < A.From.Height(); ++Y) {
        const uint8_t* From = PixelAddress(Source, A.From.Left, A.From.Top + Y, Bytes);
        uint8_t* To = PixelAddress(Target, A.To.X, A.To.Y + Y, Bytes);
        // Both pixels are saved before the writes, so work in place is fine. With an odd W, the
        // middle pixel (K = (W - 1) / 2) swaps with itself.
        for (int K = 0; K < (W + 1) / 2; ++K) {
            uint8_t Left[3], Right[3];
            std::memcpy(Left, From + size_t(K) * Bytes, 3);
            std::memcpy(Right, From + size_t(W - 1 - K) * Bytes, 3);
            std::memcpy(To + size_t(W - 1 - K) * Bytes, Left, 3);
            std::memcpy(To + size_t(K) * Bytes, Right, 3);
        }
    }
}

void BlendBitmaps(TBitmap* Source1, TBitmap* Source2, const TRect& R, TPoint Source2Pos, TBitmap* Target, double Factor,
                  TPoint TargetPos)
{
    CheckEffectPixelFormat(Source1, "Source 1");
    CheckEffectPixelFormat(Source2, "Source 2");
    CheckEffectPixelFormat(Target, "Target");
    if (Target->PixelFormat() != Source1->PixelFormat())
        Target->SetPixelFormat(Source1->PixelFormat());
    // A factor outside 0..1 would wrap the colour bytes, and one that is no number has no
    // share to give: it blends nothing in.
    Factor = std::isnan(Factor) ? 0.0 : std::clamp(Factor, 0.0, 1.0);
    // Table[D + 255] holds D scaled by Factor for every difference D = S1 - S2 in -255..255, so
    // each byte needs only one lookup. Example: S1 200, S2 100 and Factor 0.25 give 100 + 25 =
    // 125. Factor 1 gives S1 and Factor 0 gives S2.
    std::array<int, 511> Table;
    for (int D = -255; D <= 255; ++D)
        Table[D + 255] = static_cast<int>(Round(D * Factor));

    // Cut R to the first source and its images to the second source and the target.
    TEffectArea A = ClipEffectArea(R, Source1, TargetPos, Target);
    // Second is the place in Source2 that matches A.From's top-left, shifted by as much as the
    // first clip moved R.
    TPoint Second = {Source2Pos.X + (A.From.Left - R.Left), Source2Pos.Y + (A.From.Top - R.Top)};
    // Clipping that rectangle against Source2 may move its front again; Source1 stands in as the
    // target, and A.From already lies inside it. DX and DY carry that move back to A so that all
    // three bitmaps stay in step.
    const TEffectArea B = ClipEffectArea(Bounds(Second.X, Second.Y, A.From.Width(), A.From.Height()), Source2,
                                         {A.From.Left, A.From.Top}, Source1);
    const int DX = B.From.Left - Second.X;
    const int DY = B.From.Top - Second.Y;
    A.From = Bounds(A.From.Left + DX, A.From.Top + DY, B.From.Width(), B.From.Height());
    A.To = {A.To.X + DX, A.To.Y + DY};
    if (A.Empty())
        return;
    GdiFlush();
    // Each bitmap steps by its own pixel size, so 24- and 32-bit bitmaps blend together.
    const int Bytes1 = GetBytesPerPixel(Source1);
    const int Bytes2 = GetBytesPerPixel(Source2);
    const int BytesT = GetBytesPerPixel(Target);
    for (int Y = 0; Y < A.From.Height(); ++Y) {
        const uint8_t* S1 = PixelAddress(Source1, A.From.Left, A.From.Top + Y, Bytes1);
        const uint8_t* S2 = PixelAddress(Source2, B.From.Left, B.From.Top + Y, Bytes2);
        uint8_t* T = PixelAddress(Target, A.To.X, A.To.Y + Y, BytesT);
        for (int X = 0; X < A.From.Width(); ++X, S1 += Bytes1, S2 += Bytes2, T += BytesT)
            for (int C = 0; C < 3; ++C)
                T[C] = static_cast<uint8_t>(S2[C] + Table[S1[C] - S2[C] + 255]);
    }
}
