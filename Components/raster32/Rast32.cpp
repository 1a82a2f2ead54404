/*
 * Implements a 32-bit bitmap kept in a top-down DIB section with its own memory device context,
 * along with the change-notifying base classes and the sampler defaults. ChangeSize releases and
 * recreates the section, context and clip; drawing writes through FBits and reports touched areas
 * through ChangedArea, whose events are held back while BeginUpdate is in force. Pixels are read
 * clipped, wrapped by the wrap mode, or bilinearly in 24.8 and 16.16 fixed point with gamma-shaped
 * weights. Stippled lines share one pattern counter so consecutive segments continue the pattern,
 * and text goes through GDI with a lazily made font handle.
 */
#include "Components/raster32/Rast32.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Components/raster32/Rast32_Resamplers.h"
#include "Components/raster32/core/Rast32_Blend.h"
#include "Components/raster32/core/Rast32_LowLevel.h"
#include "Components/raster32/core/Rast32_Math.h"
#include "platform/Clipboard.h"
#include "platform/Graphics.h"
#include "platform/Metafile.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Streams.h"

namespace {

constexpr const char* Rast32Path = "Rast32";

// Red and blue trade places between the two layouts ($00BBGGRR against $AARRGGBB).
uint32_t SwapRedBlue(uint32_t C)
{
    // Alpha is dropped: 0xAA112233 becomes 0x00332211; ColorToColor32 therefore adds opacity
    // afterwards.
    return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

// The bitmap that measures text for bitmaps without a context of their own.
TBitmap* SharedTextBitmap = nullptr;

// One channel of the bilinear mix as the packed 16-bit vector code computes it: the
// products wrap, but every intermediate mix lies in 0..255 x 256, so plain integers agree.
uint32_t MixChannel(uint32_t A, uint32_t B, uint32_t W)
{
    // Computes B + (A − B) × W / 256 by shifting; since A × W + B × (256 − W) is never negative,
    // the shift floors exactly. Example: A 200, B 100, W 128 gives (12800 + 25600) >> 8 = 150.
    return static_cast<uint32_t>((static_cast<int32_t>(A) - static_cast<int32_t>(B)) * static_cast<int32_t>(W) +
                                 static_cast<int32_t>(B) * 256) >>
           8;
}

// P0, P1 of the upper row and Q0, Q1 below them; WX weighs the left pixels, WY the upper row.
TColor32 MixPixels(uint32_t WX, uint32_t WY, TColor32 P0, TColor32 P1, TColor32 Q0, TColor32 Q1)
{
    TColor32 Result = 0;
    for (int Shift = 0; Shift < 32; Shift += 8) {
        // All four bytes, alpha included, are mixed: first along each row, then between the two
        // rows.
        const uint32_t Upper = MixChannel((P0 >> Shift) & 0xFF, (P1 >> Shift) & 0xFF, WX);
        const uint32_t Lower = MixChannel((Q0 >> Shift) & 0xFF, (Q1 >> Shift) & 0xFF, WX);
        Result |= (MixChannel(Upper, Lower, WY) & 0xFF) << Shift;
    }
    return Result;
}

// 16.16 to 24.8, rounding as the samplers do.
int32_t Fixed16To8(TFixed V)
{
    // Exact halves round down: fraction 0x80 gives 0 (0x80 + 127 = 255, shifted to 0), 0x81 gives
    // 1.
    return (V + 127) >> 8;
}

// Keeps the pixels' colour bytes and makes each one opaque where both drawings agree.
void KeepAgreeingPixels(TColor32* Pixels, const TColor32* Other, size_t Count)
{
    for (size_t I = 0; I < Count; ++I) {
        // A pixel whose colour depends on what lies behind it differs between the two drawings and
        // gets alpha 0.
        const TColor32 C = Pixels[I] & 0x00FFFFFF;
        Pixels[I] = C | (C == (Other[I] & 0x00FFFFFF) ? 0xFF000000 : 0);
    }
}

// Draws Graphic stretched over Target's bounds through a canvas bound to its context.
void DrawGraphicOn(TRaster32* Target, TGraphic* Graphic)
{
    std::unique_ptr<TCanvas, TObjectDeleter> Canvas(New<TCanvas>());
    Canvas->SetHandle(Target->Handle());
    Graphic->Draw(Canvas.get(), Target->BoundsRect());
    Canvas->SetHandle(nullptr);
}

// The stipple counter folded into 0..L (L exclusive) in one step, so that a counter too
// large for repeated subtraction to move (or not a number) cannot stall or index outside.
float FoldStipple(double Counter, double L)
{
    // Example: counter 7.5, L 3: floor(2.5) = 2, leaving 1.5; −0.5 folds to 2.5. A NaN fails both
    // comparisons and becomes 0.
    Counter -= std::floor(Counter / L) * L;
    const float Folded = static_cast<float>(Counter);
    // A tiny negative counter can round up to L itself.
    return Folded >= 0 && Folded < L ? Folded : 0.0f;
}

}  // namespace

// Weights for SampleFixed8; all zero until BuildGammaTable runs, as InitRast32 does.
std::array<uint8_t, 256> GammaTable{};

void BuildGammaTable(double Gamma)
{
    for (int I = 0; I < 256; ++I)
        GammaTable[static_cast<size_t>(I)] = static_cast<uint8_t>(std::nearbyint(255.0 * std::pow(I / 255.0, Gamma)));
}

TColor32 ColorToColor32(TColor Color)
{
    // System colour constants are resolved to RGB first; the result is always opaque.
    if (IsSystemColor(Color))
        Color = ColorToRGB(Color);
    return 0xFF000000 | SwapRedBlue(static_cast<uint32_t>(Color));
}

TColor Color32ToColor(TColor32 Color32)
{
    return static_cast<TColor>(SwapRedBlue(Color32));
}

// ---- notifiable and thread persistents, maps ----

void TNotifiablePersistent::BeginUpdate()
{
    ++FUpdateCount;
}

void TNotifiablePersistent::EndUpdate()
{
    // Changes made during the update are not replayed here, so callers such as Assign fire Changed
    // themselves afterwards.
    Assert(FUpdateCount > 0, "Unpaired TThreadPersistent.EndUpdate", Rast32Path, 1506);
    --FUpdateCount;
}

void TNotifiablePersistent::Changed()
{
    if (FUpdateCount == 0)
        Fire(OnChange, this);
}

void TThreadPersistent::Lock()
{
    // Unlock undoes these steps in reverse: leave the lock, then drop the count.
    ++FLockCount;
    FLock->Enter();
}

void TThreadPersistent::Unlock()
{
    FLock->Leave();
    --FLockCount;
}

bool TCustomMap::SetSize(int NewWidth, int NewHeight)
{
    // Negative sizes count as 0; an unchanged size returns false and fires nothing, otherwise
    // ChangeSize, then OnChange, then OnResize.
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    if (NewWidth == FWidth && NewHeight == FHeight)
        return false;
    ChangeSize(FWidth, FHeight, NewWidth, NewHeight);
    Changed();
    Resized();
    return true;
}

void TCustomMap::ChangeSize(int& AWidth, int& AHeight, int NewWidth, int NewHeight)
{
    AWidth = NewWidth;
    AHeight = NewHeight;
}

void TCustomMap::Resized()
{
    Fire(OnResize, this);
}

// ---- samplers ----

TColor32 TCustomSampler::SampleAtInt(int32_t X, int32_t Y)
{
    // Shifted as unsigned so negative coordinates scale without a signed shift: X −1 becomes
    // −65536.
    return SampleAtFixed(static_cast<TFixed>(static_cast<uint32_t>(X) << 16),
                         static_cast<TFixed>(static_cast<uint32_t>(Y) << 16));
}

// SampleAtFixed and SampleAtFloat are defined through each other, so a sampler must override at
// least one of them or the calls recurse without end.
TColor32 TCustomSampler::SampleAtFixed(TFixed X, TFixed Y)
{
    return SampleAtFloat(static_cast<float>(X / 65536.0), static_cast<float>(Y / 65536.0));
}

TColor32 TCustomSampler::SampleAtFloat(float X, float Y)
{
    return SampleAtFixed(static_cast<TFixed>(std::nearbyint(X * 65536.0)),
                         static_cast<TFixed>(std::nearbyint(Y * 65536.0)));
}

TRect TCustomSampler::SampleBounds() const
{
    return TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
}

// ---- the bitmap: life and settings ----

TRaster32::TRaster32() : FFont(New<TFont>())
{
    FBitmapInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    FBitmapInfo.bmiHeader.biPlanes = 1;
    FBitmapInfo.bmiHeader.biBitCount = 32;
    FBitmapInfo.bmiHeader.biCompression = BI_RGB;
    // Any font change drops the cached GDI font, which SelectFont remakes on next use.
    FFont->OnChange = [this](TObject*) { FontChanged(); };
    New<TNearestResampler>(this);
}

TRaster32::~TRaster32()
{
    // Updates are held so no change event fires while the bitmap is torn down.
    BeginUpdate();
    Lock();
    // Released directly, not through SetSize: no resize or handle event reaches a handler
    // while the bitmap goes.
    ReleaseSection();
    // FHandle is null by now, so FontChanged only deletes the font handle instead of selecting
    // into a deleted context.
    FontChanged();
    FreeAndNil(FResampler);
    Unlock();
}

bool TRaster32::Empty() const
{
    return !FBitmapHandle || Width() == 0 || Height() == 0;
}

void TRaster32::Changed()
{
    // Reports the whole bounds, then the base OnChange; both only outside BeginUpdate/EndUpdate.
    if (UpdateCount() == 0)
        Fire(OnAreaChanged, this, BoundsRect(), AREAINFO_RECT);
    inherited::Changed();
}

void TRaster32::ChangedArea(const TRect& Area, uint32_t Info)
{
    if (UpdateCount() == 0)
        Fire(OnAreaChanged, this, Area, Info);
    // Calls the base Changed, not this class's, so no whole-bounds area event fires on top of
    // Area.
    inherited::Changed();
}

void TRaster32::ReleaseSection()
{
    // The context goes first so the bitmap is no longer selected into one when deleted, as GDI
    // requires.
    if (FHandle)
        DeleteDC(FHandle);
    if (FBitmapHandle)
        DeleteObject(FBitmapHandle);
    FHandle = nullptr;
    FBitmapHandle = nullptr;
    FBits = nullptr;
}

void TRaster32::ChangeSize(int& AWidth, int& AHeight, int NewWidth, int NewHeight)
{
    // HandleChanged runs on every way out, including each throw below.
    struct THandleReport {
        TRaster32* Self;
        ~THandleReport() { Self->HandleChanged(); }
    } Report{this};
    // The font handle is selected into the old context, so it is released before that context
    // goes.
    FontChanged();
    ReleaseSection();
    AWidth = 0;
    AHeight = 0;
    // A failure below leaves the bitmap empty; its clip must not keep the old pixels' area.
    ResetClipRect();
    if (NewWidth > 0 && NewHeight > 0) {
        // A section's size is a 32-bit value: larger ones cannot exist.
        if (static_cast<int64_t>(NewWidth) * NewHeight * 4 > INT32_MAX)
            throw Exception("Can't allocate the DIB handle");
        FBitmapInfo.bmiHeader.biWidth = NewWidth;
        // A negative height makes the section top-down, so FBits starts at the top row.
        FBitmapInfo.bmiHeader.biHeight = -NewHeight;
        void* Pixels = nullptr;
        FBitmapHandle = CreateDIBSection(nullptr, &FBitmapInfo, DIB_RGB_COLORS, &Pixels, nullptr, 0);
        if (!Pixels) {
            ReleaseSection();
            throw Exception("Can't allocate the DIB handle");
        }
        FBits = static_cast<TColor32*>(Pixels);
        FHandle = CreateCompatibleDC(nullptr);
        if (!FHandle) {
            ReleaseSection();
            throw Exception("Can't create compatible DC");
        }
        if (!SelectObject(FHandle, FBitmapHandle)) {
            ReleaseSection();
            throw Exception("Can't select an object into DC");
        }
    }
    AWidth = NewWidth;
    AHeight = NewHeight;
    // Reset again for the new bounds, so the clip covers the whole bitmap.
    ResetClipRect();
}

void TRaster32::HandleChanged()
{
    Fire(OnHandleChanged, this);
}

void TRaster32::SetClipRect(const TRect& Value)
{
    // The clip always lies within the bitmap; the 16.16 and 24.8 copies let fixed-point routines
    // compare without converting.
    IntersectRects(FClipRect, Value, BoundsRect());
    FFixedClipRect =
        TRect{FClipRect.Left * 65536, FClipRect.Top * 65536, FClipRect.Right * 65536, FClipRect.Bottom * 65536};
    FFixed8ClipRect = TRect{FClipRect.Left * 256, FClipRect.Top * 256, FClipRect.Right * 256, FClipRect.Bottom * 256};
    FClipping = !(FClipRect == BoundsRect());
}

void TRaster32::SetDrawMode(TDrawMode Value)
{
    // Setting the current value fires nothing; the other setters below do the same.
    if (Value == FDrawMode)
        return;
    FDrawMode = Value;
    Changed();
}

void TRaster32::SetCombineMode(TCombineMode Value)
{
    if (Value == FCombineMode)
        return;
    FCombineMode = Value;
    Changed();
}

void TRaster32::SetWrapMode(TWrapMode Value)
{
    if (Value == FWrapMode)
        return;
    FWrapMode = Value;
    Changed();
}

void TRaster32::SetMasterAlpha(uint32_t Value)
{
    if (Value == FMasterAlpha)
        return;
    FMasterAlpha = Value;
    Changed();
}

void TRaster32::SetResampler(TCustomResampler* Value)
{
    // A null resampler is ignored; the bitmap takes the new one and frees the previous after
    // replacing it.
    if (!Value || Value == FResampler)
        return;
    TCustomResampler* Old = FResampler;
    FResampler = Value;
    FreeObject(Old);
    Changed();
}

std::string TRaster32::ResamplerClassName() const
{
    return FResampler ? FResampler->ClassName() : std::string();
}

void TRaster32::SetResamplerClassName(const std::string& Value)
{
    if (Value.empty() || Value == ResamplerClassName())
        return;
    CreateResampler(Value, this);
}

// ---- pixels and sampling ----

TColor32 TRaster32::PixelAtClipped(int X, int Y) const
{
    // Reads outside the clip yield FOuterColor.
    if (X < FClipRect.Left || X >= FClipRect.Right || Y < FClipRect.Top || Y >= FClipRect.Bottom)
        return FOuterColor;
    return PixelAt(X, Y);
}

TColor32 TRaster32::PixelWrapped(int X, int Y) const
{
    // An empty clip has no pixel to fold into; clamping would read outside it.
    if (IsRectEmpty(FClipRect))
        return FOuterColor;
    const TCoordFunction Fold = CoordFunctions[FWrapMode];
    return PixelAt(Fold(X, FClipRect.Left, FClipRect.Right - 1), Fold(Y, FClipRect.Top, FClipRect.Bottom - 1));
}

TColor32 TRaster32::SampleFixed8(int32_t X, int32_t Y) const
{
    // X and Y are 24.8; the pixel, its right neighbour and the two below are read, so X >> 8 must
    // stay below Width − 1 and Y >> 8 below Height − 1, as SampleFixed8Safe checks. Weights are
    // 255 minus the fraction, shaped by GammaTable.
    const TColor32* P = FBits + (X >> 8) + static_cast<ptrdiff_t>(Y >> 8) * Width();
    const TColor32* Q = P + Width();
    return MixPixels(GammaTable[static_cast<size_t>(255 - (X & 255))], GammaTable[static_cast<size_t>(255 - (Y & 255))],
                     P[0], P[1], Q[0], Q[1]);
}

TColor32 TRaster32::SampleFixed8Safe(int32_t X, int32_t Y) const
{
    if (X < 0 || Y < 0)
        return FOuterColor;
    const int32_t LastX = (Width() - 1) * 256;
    const int32_t LastY = (Height() - 1) * 256;
    if (X < LastX && Y < LastY)
        return SampleFixed8(X, Y);
    // On the last column or row there is no neighbour to mix with, so one pixel is read at the
    // truncated other coordinate. Example: width 10 gives LastX 2304; X 2304 reads column 9, X
    // 2305 gets FOuterColor.
    if (X == LastX && Y <= LastY)
        return PixelAt(Width() - 1, Y / 256);
    if (Y == LastY && X <= LastX)
        return PixelAt(X / 256, Height() - 1);
    return FOuterColor;
}

TColor32 TRaster32::SampleFixed16(TFixed X, TFixed Y) const
{
    const TColor32 Result = SampleFixed8(Fixed16To8(X), Fixed16To8(Y));
    EndMMX();
    return Result;
}

TColor32 TRaster32::SampleFixed16Safe(TFixed X, TFixed Y) const
{
    const TColor32 Result = SampleFixed8Safe(Fixed16To8(X), Fixed16To8(Y));
    EndMMX();
    return Result;
}

TColor32 TRaster32::SampleFixed16Wrapped(TFixed X, TFixed Y) const
{
    if (IsRectEmpty(FClipRect))
        return FOuterColor;
    const TCoordFunction Fold = CoordFunctions[FWrapMode];
    // Each neighbour is folded separately, so past the clip's last column the second one comes
    // from the wrap mode.
    const int32_t X0 = Fold(X >> 16, FClipRect.Left, FClipRect.Right - 1);
    const int32_t X1 = Fold((X >> 16) + 1, FClipRect.Left, FClipRect.Right - 1);
    const int32_t Y0 = Fold(Y >> 16, FClipRect.Top, FClipRect.Bottom - 1);
    const int32_t Y1 = Fold((Y >> 16) + 1, FClipRect.Top, FClipRect.Bottom - 1);
    // Weights are the raw top fraction bits, not shaped by GammaTable as in SampleFixed8.
    const TColor32 WX = static_cast<uint32_t>(X >> 8) & 255;
    const TColor32 WY = static_cast<uint32_t>(Y >> 8) & 255;
    const TColor32 Upper = CombinePixels(PixelAt(X1, Y0), PixelAt(X0, Y0), WX);
    const TColor32 Lower = CombinePixels(PixelAt(X1, Y1), PixelAt(X0, Y1), WX);
    const TColor32 Result = CombinePixels(Lower, Upper, WY);
    EndMMX();
    return Result;
}

// ---- fills and lines ----

void TRaster32::Clear(TColor32 FillColor)
{
    if (Empty())
        return;
    if (FClipping)
        FillRect(FClipRect.Left, FClipRect.Top, FClipRect.Right, FClipRect.Bottom, FillColor);
    else
        FillWords(FBits, Width() * Height(), FillColor);
    Changed();
}

void TRaster32::SetAlphaAll(uint8_t Alpha)
{
    const TColor32 A = static_cast<TColor32>(Alpha) << 24;
    // Replaces every pixel's alpha, ignoring the clip; colour bytes stay.
    for (TColor32 *P = FBits, *End = FBits + static_cast<ptrdiff_t>(Width()) * Height(); P < End; ++P)
        *P = (*P & 0x00FFFFFF) | A;
    Changed();
}

void TRaster32::FillRect(int X1, int Y1, int X2, int Y2, TColor32 Value)
{
    // No clipping or bounds checks: the caller keeps the rectangle inside the bitmap, X2 and Y2
    // exclusive.
    for (int Y = Y1; Y < Y2; ++Y)
        FillWords(PixelPtr(X1, Y), X2 - X1, Value);
    ChangedArea(TRect{X1, Y1, X2, Y2});
}

void TRaster32::FillRectClipped(int X1, int Y1, int X2, int Y2, TColor32 Value)
{
    // Draws only when the rectangle is non-empty and overlaps the clip, then clamped to it.
    if (X1 < X2 && Y1 < Y2 && X1 < FClipRect.Right && Y1 < FClipRect.Bottom && X2 > FClipRect.Left &&
        Y2 > FClipRect.Top) {
        X1 = std::max(X1, FClipRect.Left);
        Y1 = std::max(Y1, FClipRect.Top);
        X2 = std::min(X2, FClipRect.Right);
        Y2 = std::min(Y2, FClipRect.Bottom);
        FillRect(X1, Y1, X2, Y2, Value);
    }
    ChangedArea(TRect{X1, Y1, X2, Y2});
}

void TRaster32::HorzLine(int X1, int Y, int X2, TColor32 Value)
{
    // X2 is inclusive; no change is reported here.
    FillWords(PixelPtr(X1, Y), X2 - X1 + 1, Value);
}

void TRaster32::VertLine(int X, int Y1, int Y2, TColor32 Value)
{
    for (int Y = Y1; Y <= Y2; ++Y)
        SetPixelAt(X, Y, Value);
}

void TRaster32::HorzLineClipped(int X1, int Y, int X2, TColor32 Value)
{
    if (Y < FClipRect.Top || Y >= FClipRect.Bottom || !ClipSpan(X1, X2, FClipRect.Left, FClipRect.Right))
        return;
    HorzLine(X1, Y, X2, Value);
    // +1 turns the inclusive end into the area's exclusive edge.
    ChangedArea(TRect{X1, Y, X2 + 1, Y + 1});
}

void TRaster32::VertLineClipped(int X, int Y1, int Y2, TColor32 Value)
{
    if (X < FClipRect.Left || X >= FClipRect.Right || !ClipSpan(Y1, Y2, FClipRect.Top, FClipRect.Bottom))
        return;
    VertLine(X, Y1, Y2, Value);
    ChangedArea(TRect{X, Y1, X + 1, Y2 + 1});
}

void TRaster32::FrameRectClipped(int X1, int Y1, int X2, int Y2, TColor32 Value)
{
    if (X1 >= X2 || Y1 >= Y2 || X1 >= FClipRect.Right || Y1 >= FClipRect.Bottom || FClipRect.Left >= X2 ||
        FClipRect.Top >= Y2)
        return;
    const int Right = X2 - 1;
    HorzLineClipped(X1, Y1, Right, Value);
    // Each edge is drawn only when distinct: a 1-high frame is one line, a 2-high one has no
    // sides; every pixel is drawn once.
    if (Y1 < Y2 - 1)
        HorzLineClipped(X1, Y2 - 1, Right, Value);
    if (Y1 + 1 < Y2 - 1) {
        VertLineClipped(X1, Y1 + 1, Y2 - 2, Value);
        if (X1 < Right)
            VertLineClipped(Right, Y1 + 1, Y2 - 2, Value);
    }
}

// ---- stipple ----

void TRaster32::SetStipple(const TArrayOfColor32& Colors)
{
    FStipplePattern = Colors;
    FStippleCounter = 0;
}

void TRaster32::AdvanceStipple(float Length)
{
    const double L = static_cast<double>(FStipplePattern.size());
    // Skips Length × FStippleStep pattern positions without drawing, keeping later pixels in
    // phase.
    const double Delta = static_cast<double>(Length) * FStippleStep;
    if (L == 0 || Delta == 0)
        return;
    FStippleCounter = FoldStipple(FStippleCounter + Delta, L);
}

TColor32 TRaster32::NextStippleColor()
{
    const int L = static_cast<int>(FStipplePattern.size());
    if (L == 0)
        return 0xFF000000;
    FStippleCounter = FoldStipple(FStippleCounter, L);
    const int I = static_cast<int>(std::nearbyint(FStippleCounter - 0.5));
    const int PrevWeight = 255 - static_cast<int>(std::nearbyint((FStippleCounter - I) * 255.0));
    const int J = I + 1 >= L ? 0 : I + 1;
    TColor32 Result = FStipplePattern[static_cast<size_t>(I)];
    if (PrevWeight != 255) {
        Result = CombinePixels(Result, FStipplePattern[static_cast<size_t>(J)], static_cast<TColor32>(PrevWeight));
        EndMMX();
    }
    FStippleCounter += FStippleStep;
    return Result;
}

void TRaster32::BlendPixelAt(int X, int Y, TColor32 Value)
{
    // Blended in place by the combine mode, without clip or bounds checks.
    ModeBlendPixelInPlace[FCombineMode](Value, *PixelPtr(X, Y));
}

void TRaster32::HorzLineStippled(int X1, int Y, int X2)
{
    if (Empty())
        return;
    const TRect& C = FClipRect;
    // An empty clip rectangle has no pixel to clamp the ends to: all of the line is clipped.
    if (IsRectEmpty(C) || Y < C.Top || Y >= C.Bottom || (X1 < C.Left && X2 < C.Left) ||
        (X1 >= C.Right && X2 >= C.Right)) {
        // A wholly clipped line still advances the pattern by its pixel count, ends included, so
        // the next segment stays in phase.
        AdvanceStipple(static_cast<float>(std::abs(X2 - X1) + 1));
        return;
    }
    // The part cut off at X1 is skipped in the pattern before drawing, the part cut at X2 after.
    // Example: clip from 0, X1 −3 to X2 5 advances 3, then draws 0..5.
    if (X1 < C.Left) {
        AdvanceStipple(static_cast<float>(C.Left - X1));
        X1 = C.Left;
    } else if (X1 >= C.Right) {
        AdvanceStipple(static_cast<float>(X1 - (C.Right - 1)));
        X1 = C.Right - 1;
    }
    int Rest = 0;
    if (X2 < C.Left) {
        Rest = C.Left - X2;
        X2 = C.Left;
    } else if (X2 >= C.Right) {
        Rest = X2 - (C.Right - 1);
        X2 = C.Right - 1;
    }
    // Drawing runs from X1 towards X2 so the pattern follows the line's own direction.
    const int Step = X1 <= X2 ? 1 : -1;
    for (int X = X1;; X += Step) {
        BlendPixelAt(X, Y, NextStippleColor());
        if (X == X2)
            break;
    }
    ChangedArea(TRect{std::min(X1, X2), Y, std::max(X1, X2) + 1, Y + 1});
    if (Rest > 0)
        AdvanceStipple(static_cast<float>(Rest));
}

void TRaster32::VertLineStippled(int X, int Y1, int Y2)
{
    if (Empty())
        return;
    const TRect& C = FClipRect;
    if (IsRectEmpty(C) || X < C.Left || X >= C.Right || (Y1 < C.Top && Y2 < C.Top) ||
        (Y1 >= C.Bottom && Y2 >= C.Bottom)) {
        AdvanceStipple(static_cast<float>(std::abs(Y2 - Y1) + 1));
        return;
    }
    if (Y1 < C.Top) {
        AdvanceStipple(static_cast<float>(C.Top - Y1));
        Y1 = C.Top;
    } else if (Y1 >= C.Bottom) {
        AdvanceStipple(static_cast<float>(Y1 - (C.Bottom - 1)));
        Y1 = C.Bottom - 1;
    }
    int Rest = 0;
    if (Y2 < C.Top) {
        Rest = C.Top - Y2;
        Y2 = C.Top;
    } else if (Y2 >= C.Bottom) {
        Rest = Y2 - (C.Bottom - 1);
        Y2 = C.Bottom - 1;
    }
    const int Step = Y1 <= Y2 ? 1 : -1;
    for (int Y = Y1;; Y += Step) {
        BlendPixelAt(X, Y, NextStippleColor());
        if (Y == Y2)
            break;
    }
    ChangedArea(TRect{X, std::min(Y1, Y2), X + 1, std::max(Y1, Y2) + 1});
    if (Rest > 0)
        AdvanceStipple(static_cast<float>(Rest));
}

void TRaster32::FrameRectStippled(int X1, int Y1, int X2, int Y2)
{
    // Checked against the bitmap, not the clip; the line routines clip.
    if (X1 >= X2 || Y1 >= Y2 || X1 >= Width() || Y1 >= Height() || X2 <= 0 || Y2 <= 0)
        return;
    const int Right = X2 - 1;
    const int Bottom = Y2 - 1;
    if (X1 == Right && Y1 == Bottom) {
        BlendPixelAt(X1, Y1, NextStippleColor());
        ChangedArea(TRect{X1, Y1, X1 + 1, Y1 + 1});
    } else if (X1 == Right) {
        VertLineStippled(X1, Y1, Bottom);
    } else if (Y1 == Bottom) {
        HorzLineStippled(X1, Y1, Right);
    } else {
        // Clockwise, each side stopping one short of the next corner, so every corner is drawn
        // once and the pattern runs unbroken round the frame.
        HorzLineStippled(X1, Y1, X2 - 2);
        VertLineStippled(Right, Y1, Y2 - 2);
        HorzLineStippled(Right, Bottom, X1 + 1);
        VertLineStippled(X1, Bottom, Y1 + 1);
    }
}

// ---- text ----

void TRaster32::SetFont(TFont* Value)
{
    FFont->Assign(Value);
    FontChanged();
}

void TRaster32::FontChanged()
{
    if (!FFontHandle)
        return;
    // The stock font is selected first so the handle is not selected into the context when
    // deleted.
    if (FHandle)
        SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
    DeleteObject(FFontHandle);
    FFontHandle = nullptr;
}

void TRaster32::SelectFont()
{
    if (!FFontHandle && FHandle) {
        LOGFONTA Description{};
        GetObjectA(FFont->Handle(), sizeof(Description), &Description);
        FFontHandle = CreateFontIndirectA(&Description);
        SelectObject(FHandle, FFontHandle);
    }
    if (!FHandle)
        return;
    SetTextColor(FHandle, static_cast<COLORREF>(ColorToRGB(FFont->Color())));
    SetBkMode(FHandle, TRANSPARENT);
}

TSize TRaster32::TextExtent(const std::string& Text)
{
    SelectFont();
    SIZE Size{};
    if (FHandle) {
        GetTextExtentPoint32A(FHandle, Text.data(), static_cast<int>(Text.size()), &Size);
    } else if (SharedTextBitmap) {
        TCanvas* Canvas = SharedTextBitmap->Canvas();
        Canvas->Lock();
        const HDC DC = Canvas->Handle();
        const HGDIOBJ Old = SelectObject(DC, FFont->Handle());
        GetTextExtentPoint32A(DC, Text.data(), static_cast<int>(Text.size()), &Size);
        SelectObject(DC, Old);
        Canvas->Unlock();
    }
    return TSize{Size.cx, Size.cy};
}

void TRaster32::TextOut(int X, int Y, const std::string& Text)
{
    SelectFont();
    if (FClipping) {
        const RECT Clip{FClipRect.Left, FClipRect.Top, FClipRect.Right, FClipRect.Bottom};
        ExtTextOutA(FHandle, X, Y, ETO_CLIPPED, &Clip, Text.data(), static_cast<UINT>(Text.size()), nullptr);
    } else {
        ExtTextOutA(FHandle, X, Y, 0, nullptr, Text.data(), static_cast<UINT>(Text.size()), nullptr);
    }
    const TSize Extent = TextExtent(Text);
    // The reported area is the measured extent plus one pixel each way.
    ChangedArea(TRect{X, Y, X + Extent.cx + 1, Y + Extent.cy + 1});
}

// ---- copies, assignment and streaming ----

void TRaster32::DrawTo(HDC DC, int X, int Y) const
{
    if (Empty())
        return;
    StretchDIBits(DC, X, Y, Width(), Height(), 0, 0, Width(), Height(), FBits, &FBitmapInfo, DIB_RGB_COLORS, SRCCOPY);
}

void TRaster32::CopyMapTo(TRaster32* Dst) const
{
    // The destination is resized first so its section holds Width × Height pixels before the copy.
    Dst->SetSize(Width(), Height());
    if (!Empty())
        MoveWords(FBits, Dst->Bits(), Width() * Height());
}

void TRaster32::CopyPropertiesTo(TRaster32* Dst) const
{
    Dst->SetDrawMode(FDrawMode);
    Dst->SetCombineMode(FCombineMode);
    Dst->SetWrapMode(FWrapMode);
    Dst->SetMasterAlpha(FMasterAlpha);
    Dst->SetOuterColor(FOuterColor);
    Dst->SetResamplerClassName(ResamplerClassName());
    if (FResampler && Dst->Resampler())
        Dst->Resampler()->Assign(FResampler);
    Dst->Font()->Assign(FFont.get());
}

void TRaster32::AssignFromBitmap(TBitmap* Source)
{
    SetSize(Source->Width(), Source->Height());
    TCanvas* Canvas = Source->Canvas();
    if (!Empty()) {
        Canvas->Lock();
        BitBlt(FHandle, 0, 0, Width(), Height(), Canvas->Handle(), 0, 0, SRCCOPY);
        Canvas->Unlock();
        // Sources of any other format get every pixel opaque.
        if (Source->PixelFormat() != pf32bit)
            SetAlphaAll(255);
        if (Source->Transparent()) {
            // Pixels of the transparent colour keep their colour and get alpha 0.
            const TColor32 Key = ColorToColor32(Source->TransparentColor()) & 0x00FFFFFF;
            for (TColor32 *P = FBits, *End = FBits + static_cast<ptrdiff_t>(Width()) * Height(); P < End; ++P)
                if ((*P & 0x00FFFFFF) == Key)
                    *P &= 0x00FFFFFF;
        }
    }
    FFont->Assign(Canvas->Font());
}

void TRaster32::AssignFromGraphic(TPersistent* Graphic)
{
    auto* G = static_cast<TGraphic*>(Graphic);
    SetSize(G->Width(), G->Height());
    if (!Empty())
        DrawGraphicOn(this, G);
    SetAlphaAll(255);
}

// Drawn once on white and once on blue: what differs is where the graphic lets the
// background through.
void TRaster32::AssignWithMask(TPersistent* Graphic)
{
    auto* G = static_cast<TGraphic*>(Graphic);
    SetSize(G->Width(), G->Height());
    if (Empty())
        return;
    // Drawn over opaque white and again over 0xFFFF0000; where the graphic lets the background
    // through the two differ.
    Clear(0xFFFFFFFF);
    DrawGraphicOn(this, G);
    std::unique_ptr<TRaster32, TObjectDeleter> OnBlue(New<TRaster32>());
    OnBlue->SetSize(Width(), Height());
    OnBlue->Clear(0xFFFF0000);
    DrawGraphicOn(OnBlue.get(), G);
    KeepAgreeingPixels(FBits, OnBlue->Bits(), static_cast<size_t>(Width()) * static_cast<size_t>(Height()));
}

void TRaster32::AssignFromClipboard(TClipboard* Source)
{
    std::unique_ptr<TPicture, TObjectDeleter> Picture(New<TPicture>());
    Picture->Assign(Source);
    SetSize(Picture->Width(), Picture->Height());
    if (!Empty())
        DrawGraphicOn(this, Picture->Graphic());
    SetAlphaAll(255);
}

void TRaster32::Assign(TPersistent* Source)
{
    // One update brackets the work: TFinish ends it and fires a single Changed on every way out,
    // including a throw.
    BeginUpdate();
    struct TFinish {
        TRaster32* Self;
        ~TFinish()
        {
            Self->EndUpdate();
            Self->Changed();
        }
    } Finish{this};
    if (!Source) {
        SetSize(0, 0);
    } else if (auto* R = dynamic_cast<TRaster32*>(Source)) {
        R->CopyMapTo(this);
        R->CopyPropertiesTo(this);
    } else if (auto* B = dynamic_cast<TBitmap*>(Source)) {
        AssignFromBitmap(B);
    } else if (auto* P = dynamic_cast<TPicture*>(Source)) {
        TGraphic* G = P->Graphic();
        // Bitmaps are copied, icons and metafiles get alpha from the two-background comparison,
        // other graphics are drawn opaque.
        if (auto* PB = dynamic_cast<TBitmap*>(G))
            AssignFromBitmap(PB);
        else if (Is<TIcon>(G) || Is<TMetafile>(G))
            AssignWithMask(G);
        else if (G)
            AssignFromGraphic(G);
        else
            SetSize(0, 0);
    } else if (Is<TGraphic>(Source)) {
        AssignFromGraphic(Source);
    } else if (auto* C = dynamic_cast<TClipboard*>(Source)) {
        AssignFromClipboard(C);
    } else {
        inherited::Assign(Source);
    }
}

void TRaster32::FillBitmap(TBitmap* Dest) const
{
    Dest->SetPixelFormat(pf32bit);
    Dest->Canvas()->Font()->Assign(FFont.get());
    Dest->SetSize(Width(), Height());
    DrawTo(Dest->Canvas()->Handle(), 0, 0);
}

void TRaster32::CopyToClipboard(TClipboard* Dest) const
{
    std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
    FillBitmap(Bitmap.get());
    Dest->Assign(Bitmap.get());
}

void TRaster32::AssignTo(TPersistent* Dest)
{
    if (auto* P = dynamic_cast<TPicture*>(Dest))
        FillBitmap(P->Bitmap());
    else if (auto* B = dynamic_cast<TBitmap*>(Dest))
        FillBitmap(B);
    else if (auto* C = dynamic_cast<TClipboard*>(Dest))
        CopyToClipboard(C);
    else
        inherited::AssignTo(Dest);
}

void TRaster32::ReadPixelData(TStream* Stream)
{
    // Changed fires on every way out, including a failed read.
    struct TReport {
        TRaster32* Self;
        ~TReport() { Self->Changed(); }
    } Report{this};
    uint8_t Header[8];
    Stream->ReadBuffer(Header, sizeof(Header));
    const int32_t W = static_cast<int32_t>(ReadLE32(Header, 0));
    const int32_t H = static_cast<int32_t>(ReadLE32(Header, 4));
    // Counted in pixels, so that no announced size can overflow the comparison.
    const int64_t Pixels = static_cast<int64_t>(W) * H;
    // Layout: width and height as little-endian 32-bit values, then the pixels. The size is
    // checked against the bytes left before anything is allocated: 100000 × 100000 pixels need
    // 4e10 bytes and fail at once.
    if (W < 0 || H < 0 || Pixels > (Stream->Size() - Stream->Position()) / 4)
        throw EReadError("Stream read error");
    SetSize(W, H);
    if (!Empty())
        Stream->ReadBuffer(FBits, static_cast<int32_t>(Pixels * 4));
}

void TRaster32::WritePixelData(TStream* Stream) const
{
    uint8_t Header[8];
    WriteLE32(Header, 0, static_cast<uint32_t>(Width()));
    WriteLE32(Header, 4, static_cast<uint32_t>(Height()));
    Stream->WriteBuffer(Header, sizeof(Header));
    if (!Empty())
        Stream->WriteBuffer(FBits, Width() * Height() * 4);
}

bool TRaster32::HasPixelData(TPersistent* Ancestor) const
{
    // With an ancestor, data is written unless it is a TRaster32 holding the same image.
    if (Ancestor) {
        auto* Other = dynamic_cast<TRaster32*>(Ancestor);
        return !Other || !SameImage(Other);
    }
    return !Empty();
}

bool TRaster32::SameImage(const TRaster32* Other) const
{
    // Two empty bitmaps are equal; an empty and a non-empty one are not.
    if (Empty() || Other->Empty())
        return Empty() && Other->Empty();
    if (Other->ClassType() != ClassType())
        return false;
    std::vector<uint8_t> Saved[2];
    const TRaster32* Images[2] = {this, Other};
    // Both are rendered to 32-bit bitmaps and saved, and the saved bytes compared.
    for (int I = 0; I < 2; ++I) {
        std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
        Images[I]->FillBitmap(Bitmap.get());
        std::unique_ptr<TMemoryStream, TObjectDeleter> Stream(New<TMemoryStream>());
        Bitmap->SaveToStream(Stream.get());
        Saved[I].assign(Stream->Memory(), Stream->Memory() + Stream->Size());
    }
    return Saved[0] == Saved[1];
}

void InitRast32()
{
    // Gamma 0.7 shapes the bilinear weights; the shared 8 × 8 bitmap is made once for measuring
    // text.
    BuildGammaTable(0.7);
    if (!SharedTextBitmap) {
        SharedTextBitmap = New<TBitmap>();
        SharedTextBitmap->SetSize(8, 8);
    }
}

void DoneRast32()
{
    // The pointer is left null, so InitRast32 can make the bitmap again.
    FreeAndNil(SharedTextBitmap);
}
