// The resamplers a TRaster32 owns, with their registry by class name: the bitmap's own
// resampler base and the nearest-neighbour resampler every bitmap starts with, whose
// ResampleTo is the block transfer (same size) or the nearest stretch.
#pragma once

#include <string>

#include "Components/raster32/Rast32.h"
#include "Components/raster32/Rast32_Containers.h"

enum TPixelAccessMode : uint8_t { pamUnsafe = 0, pamSafe, pamWrap };

// Serves one bitmap (not owned). Built with a bitmap, it installs itself as that bitmap's
// resampler, which frees the one before.
class TRaster32Resampler : public TCustomResampler {
    TARN_CLASS(TRaster32Resampler, TCustomResampler)
public:
    explicit TRaster32Resampler(TRaster32* ABitmap = nullptr);

    // Puts this resampler on ABitmap, as construction with it does.
    void Attach(TRaster32* ABitmap);
    TRaster32* Bitmap() const { return FBitmap; }
    void Changed() override;
    void BeginSampling() override;
    bool HasSampleBounds() const override { return true; }
    TRect SampleBounds() const override;

    TPixelAccessMode PixelAccessMode() const { return FPixelAccessMode; }
    void SetPixelAccessMode(TPixelAccessMode Value);

protected:
    // Copies the published properties onto another resampler of the bitmap family.
    void AssignTo(TPersistent* Dest) override;

    TRect FClipRect;

private:
    TRaster32* FBitmap = nullptr;
    TPixelAccessMode FPixelAccessMode = pamSafe;
};

class TNearestResampler : public TRaster32Resampler {
    TARN_CLASS(TNearestResampler, TRaster32Resampler)
public:
    explicit TNearestResampler(TRaster32* ABitmap = nullptr) : TRaster32Resampler(ABitmap) {}

    void BeginSampling() override;
    TColor32 SampleAtInt(int32_t X, int32_t Y) override;
    TColor32 SampleAtFixed(TFixed X, TFixed Y) override;
    TColor32 SampleAtFloat(float X, float Y) override;
    float KernelWidth() const override { return 1; }
    void ResampleTo(TRaster32* Dst, const TRect& DstRect, const TRect& DstClip, TRaster32* Src, const TRect& SrcRect,
                    TDrawMode Mode, const TPixelCombineEvent& Callback) override;

private:
    TPixelAccessMode FGetterMode = pamSafe;
};

// Appends to the registry, making it first when needed. Lookup is by exact class name.
void AddResamplerClass(TClass ResamplerClass);
// Nil until the first registration and after the shut-down.
TClassList* ResamplerList();
// A new resampler of the registered class of that name, installed on ABitmap; nil when
// the name is not registered.
TRaster32Resampler* CreateResampler(const std::string& ClassName, TRaster32* ABitmap);

// How the stretch lines up the edges: True maps the outer edges of the first and last
// pixels onto each other, False their centres.
extern bool StretchFullEdge;

// Registers the resampler classes and the published property of their base; the
// shut-down frees the registry.
void InitRast32Resamplers();
void DoneRast32Resamplers();
