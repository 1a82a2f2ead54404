#include "Components/raster32/Rast32_Resamplers.h"

#include <cmath>
#include <vector>

#include "Components/raster32/Rast32_Blend.h"
#include "Components/raster32/Rast32_LowLevel.h"
#include "Components/raster32/Rast32_Math.h"

namespace {

constexpr const char* ResamplersPath = "Rast32_Resamplers";

TClassList* ResamplerRegistry = nullptr;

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
    if (!ResamplerRegistry)
        AddResamplerClass(TNearestResampler::StaticClass());
}

void DoneRast32Resamplers()
{
    FreeAndNil(ResamplerRegistry);
}
