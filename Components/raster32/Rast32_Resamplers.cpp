#include "Components/raster32/Rast32_Resamplers.h"

#include <cmath>
#include <vector>

#include "Components/raster32/Rast32_Blend.h"
#include "Components/raster32/Rast32_LowLevel.h"
#include "Components/raster32/Rast32_Math.h"

namespace {

constexpr const char* ResamplersPath = "Rast32_Resamplers";

TClassList* ResamplerRegistry = nullptr;
TClassList* KernelRegistry = nullptr;

constexpr float Pi = 3.1415926535897932385f;

float SinC(float Value)
{
    if (Value == 0)
        return 1;
    return std::sin(Pi * Value) / (Pi * Value);
}

// A published Single property of a kernel, read and written through its accessors.
template <class K, float (K::*Get)() const, void (K::*Set)(float)>
TPublishedProperty FloatProperty(const char* Name)
{
    return {Name, tkFloat,
            [](const TObject* Kernel) -> TPropertyValue {
                return static_cast<double>((static_cast<const K*>(Kernel)->*Get)());
            },
            [](TObject* Kernel, const TPropertyValue& Value) {
                (static_cast<K*>(Kernel)->*Set)(static_cast<float>(std::get<double>(Value)));
            },
            nullptr};
}

// Draws Count gathered source pixels onto a destination row by the draw mode, with the
// source bitmap's master alpha, combine mode and outer colour.
void DrawResampledSpan(const TColor32* Src, TColor32* Dst, int Count, const TRaster32* Source, TDrawMode Mode,
                       const TPixelCombineEvent& Callback)
{
    switch (Mode) {
    case dmOpaque: MoveWords(Src, Dst, Count); break;
    case dmBlend:
        if (Source->MasterAlpha() >= 255)
            ModeBlendSpan[Source->CombineMode()](Src, Dst, Count);
        else
            ModeBlendSpanMaster[Source->CombineMode()](Src, Dst, Count, Source->MasterAlpha());
        break;
    case dmTransparent:
        for (int I = 0; I < Count; ++I)
            if (Src[I] != Source->OuterColor())
                Dst[I] = Src[I];
        break;
    case dmCustom:
        if (Callback)
            for (int I = 0; I < Count; ++I)
                Callback(Src[I], Dst[I], Source->MasterAlpha());
        break;
    }
}

// The source column (or row) of each destination one in ClipLo..ClipHi - 1.
std::vector<int> NearestMap(int SrcLo, int SrcHi, int DstLo, int DstHi, int ClipLo, int ClipHi)
{
    const int SrcW = SrcHi - SrcLo;
    const int DstW = DstHi - DstLo;
    std::vector<int> Map;
    Map.reserve(static_cast<size_t>(ClipHi - ClipLo));
    for (int X = ClipLo; X < ClipHi; ++X) {
        const int I = X - DstLo;
        if (DstW == 1)
            Map.push_back((SrcLo + SrcHi - 1) / 2);
        else if (StretchFullEdge)
            Map.push_back(static_cast<int>(std::trunc(I * (static_cast<double>(SrcW) / DstW) + SrcLo)));
        else
            Map.push_back(static_cast<int>(std::nearbyint(I * (static_cast<double>(SrcW - 1) / (DstW - 1)) + SrcLo)));
    }
    return Map;
}

void CheckNearestMap(const std::vector<int>& Map, int SrcLo, int SrcHi)
{
    if (Map.empty())
        return;
    Assert(Map.front() >= SrcLo, "", ResamplersPath, 1236);
    Assert(Map.back() < SrcHi, "", ResamplersPath, 1237);
}

}  // namespace

bool StretchFullEdge = true;

// ---- the bitmap's resampler base ----

TRaster32Resampler::TRaster32Resampler(TRaster32* ABitmap)
{
    Attach(ABitmap);
}

void TRaster32Resampler::Attach(TRaster32* ABitmap)
{
    FBitmap = ABitmap;
    if (FBitmap)
        FBitmap->SetResampler(this);
}

void TRaster32Resampler::Changed()
{
    if (FBitmap)
        FBitmap->Changed();
}

void TRaster32Resampler::BeginSampling()
{
    FClipRect = FBitmap->ClipRect();
}

TRect TRaster32Resampler::SampleBounds() const
{
    return FBitmap->ClipRect();
}

void TRaster32Resampler::SetPixelAccessMode(TPixelAccessMode Value)
{
    if (Value == FPixelAccessMode)
        return;
    FPixelAccessMode = Value;
    Changed();
}

void TRaster32Resampler::AssignTo(TPersistent* Dest)
{
    if (Is<TRaster32Resampler>(Dest))
        CopyPublishedProperties(this, Dest, TTypeKinds{tkInteger, tkEnumeration, tkFloat, tkString, tkSet, tkClass});
    else
        inherited::AssignTo(Dest);
}

// ---- nearest neighbour ----

void TNearestResampler::BeginSampling()
{
    inherited::BeginSampling();
    FGetterMode = PixelAccessMode();
}

TColor32 TNearestResampler::SampleAtInt(int32_t X, int32_t Y)
{
    switch (FGetterMode) {
    case pamUnsafe: return Bitmap()->PixelAt(X, Y);
    case pamWrap: return Bitmap()->PixelWrapped(X, Y);
    case pamSafe: break;
    }
    return Bitmap()->PixelAtClipped(X, Y);
}

TColor32 TNearestResampler::SampleAtFixed(TFixed X, TFixed Y)
{
    return SampleAtInt(FixedRound(X), FixedRound(Y));
}

TColor32 TNearestResampler::SampleAtFloat(float X, float Y)
{
    return SampleAtInt(static_cast<int32_t>(std::nearbyint(X)), static_cast<int32_t>(std::nearbyint(Y)));
}

void TNearestResampler::ResampleTo(TRaster32* Dst, const TRect& DstRect, const TRect& DstClip, TRaster32* Src,
                                   const TRect& SrcRect, TDrawMode Mode, const TPixelCombineEvent& Callback)
{
    TRect Clip;
    IntersectRect(Clip, DstClip, Dst->BoundsRect());
    IntersectRect(Clip, Clip, DstRect);
    if (IsRectEmpty(Clip))
        return;
    if (SrcRect.Left < 0 || SrcRect.Top < 0 || SrcRect.Right > Src->Width() || SrcRect.Bottom > Src->Height())
        throw Exception("Invalid SrcRect");
    const int Count = Clip.Right - Clip.Left;
    if (SrcRect.Width() == DstRect.Width() && SrcRect.Height() == DstRect.Height()) {
        const int SrcX = SrcRect.Left + Clip.Left - DstRect.Left;
        const int SrcY = SrcRect.Top + Clip.Top - DstRect.Top;
        for (int Y = Clip.Top; Y < Clip.Bottom; ++Y)
            DrawResampledSpan(Src->PixelPtr(SrcX, SrcY + Y - Clip.Top), Dst->PixelPtr(Clip.Left, Y), Count, Src, Mode,
                              Callback);
        return;
    }
    const std::vector<int> Columns =
        NearestMap(SrcRect.Left, SrcRect.Right, DstRect.Left, DstRect.Right, Clip.Left, Clip.Right);
    CheckNearestMap(Columns, SrcRect.Left, SrcRect.Right);
    const std::vector<int> Rows =
        NearestMap(SrcRect.Top, SrcRect.Bottom, DstRect.Top, DstRect.Bottom, Clip.Top, Clip.Bottom);
    CheckNearestMap(Rows, SrcRect.Top, SrcRect.Bottom);
    std::vector<TColor32> Gathered(static_cast<size_t>(Count));
    int PreviousRow = -1;
    for (int Y = Clip.Top; Y < Clip.Bottom; ++Y) {
        const int SrcY = Rows[static_cast<size_t>(Y - Clip.Top)];
        TColor32* Target = Dst->PixelPtr(Clip.Left, Y);
        if (SrcY == PreviousRow && Mode == dmOpaque) {
            MoveWords(Target - Dst->Width(), Target, Count);
            continue;
        }
        for (int I = 0; I < Count; ++I)
            Gathered[static_cast<size_t>(I)] = Src->PixelAt(Columns[static_cast<size_t>(I)], SrcY);
        DrawResampledSpan(Gathered.data(), Target, Count, Src, Mode, Callback);
        PreviousRow = SrcY;
    }
}

// ---- kernels ----

void TCustomKernel::Changed()
{
    if (FObserver)
        FObserver->Changed();
}

void TCustomKernel::AssignTo(TPersistent* Dest)
{
    if (Is<TCustomKernel>(Dest))
        CopyPublishedProperties(this, Dest, TTypeKinds{tkInteger, tkEnumeration, tkFloat, tkString, tkSet, tkClass});
    else
        inherited::AssignTo(Dest);
}

float TBoxKernel::Evaluate(float Value)
{
    return Value >= -0.5f && Value <= 0.5f ? 1.0f : 0.0f;
}

float TLinearKernel::Evaluate(float Value)
{
    const float A = std::fabs(Value);
    return A < 1 ? 1 - A : 0.0f;
}

float TCosineKernel::Evaluate(float Value)
{
    return std::fabs(Value) < 1 ? (std::cos(Pi * Value) + 1) / 2 : 0.0f;
}

float TSplineKernel::Evaluate(float Value)
{
    const float A = std::fabs(Value);
    if (A < 1)
        return A * A * A / 2 - Value * Value + 2.0f / 3;
    if (A < 2) {
        const float B = 2 - A;
        return B * B * B / 6;
    }
    return 0;
}

float TMitchellKernel::Evaluate(float Value)
{
    const float A = std::fabs(Value);
    const float X2 = Value * Value;
    if (A < 1)
        return (7 * A * X2 - 12 * X2 + 16.0f / 3) / 6;
    if (A < 2)
        return (-(7.0f / 3) * A * X2 + 12 * X2 - 20 * A + 32.0f / 3) / 6;
    return 0;
}

float TCubicKernel::Evaluate(float Value)
{
    const float A = std::fabs(Value);
    const float X2 = Value * Value;
    if (A < 1)
        return (FCoeff + 2) * A * X2 - (FCoeff + 3) * X2 + 1;
    if (A < 2)
        return FCoeff * (A * X2 - 5 * X2 + 8 * A - 4);
    return 0;
}

void TCubicKernel::SetCoeff(float Value)
{
    if (Value == FCoeff)
        return;
    FCoeff = Value;
    Changed();
}

float THermiteKernel::Evaluate(float Value)
{
    const float A = std::floor(Value);
    const float T = std::fabs(A - Value);
    const float T2 = T * T;
    const float T3 = T2 * T;
    const float H = 3 * T2 - 2 * T3;
    const float F = (1 - FTension) / 2;
    const float G = F * (1 - FBias);
    const float FB = F * (1 + FBias);
    const float P = T + T3 - 2 * T2;
    const float D = T3 - T2;
    if (A == 0)
        return P * (FB - G) + (1 - H) - D * FB;
    if (A == 1)
        return -P * FB;
    if (A == -2)
        return G * D;
    if (A == -1)
        return H + G * P + D * (FB - G);
    return 0;
}

void THermiteKernel::SetBias(float Value)
{
    if (Value == FBias)
        return;
    FBias = Value;
    Changed();
}

void THermiteKernel::SetTension(float Value)
{
    if (Value == FTension)
        return;
    FTension = Value;
    Changed();
}

float TWindowedSincKernel::Evaluate(float Value)
{
    const float A = std::fabs(Value);
    if (A >= FWidth)
        return 0;
    return SinC(A) * WindowAt(A);
}

void TWindowedSincKernel::SetWidth(float Value)
{
    if (Value == FWidth)
        return;
    FWidth = Value;
    Changed();
}

float TLanczosKernel::WindowAt(float Value)
{
    return SinC(Value / Width());
}

float TGaussianKernel::WindowAt(float Value)
{
    return std::exp2(-Value * Value / FSigma);
}

void TGaussianKernel::SetSigma(float Value)
{
    if (Value == FSigma || Value == 0)
        return;
    FSigma = Value;
    Changed();
}

float TBlackmanKernel::WindowAt(float Value)
{
    return 0.42f + 0.5f * std::cos(Pi * Value / Width()) + 0.08f * std::cos(2 * Pi * Value / Width());
}

float THannKernel::WindowAt(float Value)
{
    return 0.5f + 0.5f * std::cos(Pi * Value / Width());
}

float THammingKernel::WindowAt(float Value)
{
    return 0.54f + 0.46f * std::cos(Pi * Value / Width());
}

float TSinshKernel::Evaluate(float Value)
{
    if (Value == 0)
        return 1;
    return std::sin(Pi * Value) * FCoeff / std::sinh(Pi * FCoeff * Value);
}

void TSinshKernel::SetWidth(float Value)
{
    if (Value == FWidth)
        return;
    FWidth = Value;
    Changed();
}

void TSinshKernel::SetCoeff(float Value)
{
    if (Value == FCoeff || Value == 0)
        return;
    FCoeff = Value;
    Changed();
}

// ---- registry ----

void AddResamplerClass(TClass ResamplerClass)
{
    if (!ResamplerRegistry)
        ResamplerRegistry = New<TClassList>();
    ResamplerRegistry->Add(ResamplerClass);
}

TClassList* ResamplerList()
{
    return ResamplerRegistry;
}

TRaster32Resampler* CreateResampler(const std::string& ClassName, TRaster32* ABitmap)
{
    const TClass Class = ResamplerRegistry ? ResamplerRegistry->Find(ClassName) : nullptr;
    if (!Class || !Class->NewObject)
        return nullptr;
    auto* Resampler = As<TRaster32Resampler>(Class->NewObject());
    Resampler->Attach(ABitmap);
    return Resampler;
}

void AddKernelClass(TClass KernelClass)
{
    if (!KernelRegistry)
        KernelRegistry = New<TClassList>();
    KernelRegistry->Add(KernelClass);
}

TClassList* KernelList()
{
    return KernelRegistry;
}

void InitRast32Resamplers()
{
    RegisterPublishedProperties(TRaster32Resampler::StaticClass(),
                                {{"PixelAccessMode", tkEnumeration,
                                  [](const TObject* R) -> TPropertyValue {
                                      return static_cast<int64_t>(
                                          static_cast<const TRaster32Resampler*>(R)->PixelAccessMode());
                                  },
                                  [](TObject* R, const TPropertyValue& V) {
                                      static_cast<TRaster32Resampler*>(R)->SetPixelAccessMode(
                                          static_cast<TPixelAccessMode>(std::get<int64_t>(V)));
                                  },
                                  nullptr}});
    RegisterPublishedProperties(TCubicKernel::StaticClass(),
                                {FloatProperty<TCubicKernel, &TCubicKernel::Coeff, &TCubicKernel::SetCoeff>("Coeff")});
    RegisterPublishedProperties(THermiteKernel::StaticClass(),
                                {FloatProperty<THermiteKernel, &THermiteKernel::Bias, &THermiteKernel::SetBias>("Bias"),
                                 FloatProperty<THermiteKernel, &THermiteKernel::Tension, &THermiteKernel::SetTension>(
                                     "Tension")});
    RegisterPublishedProperties(
        TWindowedSincKernel::StaticClass(),
        {FloatProperty<TWindowedSincKernel, &TWindowedSincKernel::Width, &TWindowedSincKernel::SetWidth>("Width")});
    RegisterPublishedProperties(TGaussianKernel::StaticClass(),
                                {FloatProperty<TGaussianKernel, &TGaussianKernel::Sigma, &TGaussianKernel::SetSigma>(
                                    "Sigma")});
    RegisterPublishedProperties(TSinshKernel::StaticClass(),
                                {FloatProperty<TSinshKernel, &TSinshKernel::Width, &TSinshKernel::SetWidth>("Width"),
                                 FloatProperty<TSinshKernel, &TSinshKernel::Coeff, &TSinshKernel::SetCoeff>("Coeff")});
    if (!ResamplerRegistry)
        AddResamplerClass(TNearestResampler::StaticClass());
    if (!KernelRegistry)
        for (TClass Kernel : {TBoxKernel::StaticClass(), TLinearKernel::StaticClass(), TCosineKernel::StaticClass(),
                              TSplineKernel::StaticClass(), TCubicKernel::StaticClass(), TMitchellKernel::StaticClass(),
                              TLanczosKernel::StaticClass(), TGaussianKernel::StaticClass(),
                              TBlackmanKernel::StaticClass(), THannKernel::StaticClass(), THammingKernel::StaticClass(),
                              TSinshKernel::StaticClass(), THermiteKernel::StaticClass()})
            AddKernelClass(Kernel);
}

void DoneRast32Resamplers()
{
    FreeAndNil(ResamplerRegistry);
    FreeAndNil(KernelRegistry);
}
