// The resamplers a TRaster32 owns, with their registry by class name: the bitmap's own
// resampler base and the nearest-neighbour resampler every bitmap starts with, whose
// ResampleTo is the block transfer (same size) or the nearest stretch. Also the filter
// kernels a kernel resampler weighs with, in single precision, and their registry.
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

// A filter kernel: weights by distance from the sample centre. Every published setter
// stores a changed value and reports Changed to the observer (the resampler using it).
class TCustomKernel : public TPersistent {
    TARN_CLASS(TCustomKernel, TPersistent)
public:
    void SetObserver(TNotifiablePersistent* AObserver) { FObserver = AObserver; }
    void Changed();
    // Whether weighted sums may leave 0..255 and so need clamping.
    virtual bool NeedsClamping() const { return false; }
    virtual float Evaluate(float Value) = 0;
    virtual float KernelWidth() const = 0;

protected:
    // Copies the published properties onto another kernel.
    void AssignTo(TPersistent* Dest) override;

private:
    TNotifiablePersistent* FObserver = nullptr;
};

class TBoxKernel : public TCustomKernel {
    TARN_CLASS(TBoxKernel, TCustomKernel)
public:
    float Evaluate(float Value) override;
    float KernelWidth() const override { return 1; }
};

class TLinearKernel : public TCustomKernel {
    TARN_CLASS(TLinearKernel, TCustomKernel)
public:
    float Evaluate(float Value) override;
    float KernelWidth() const override { return 1; }
};

class TCosineKernel : public TCustomKernel {
    TARN_CLASS(TCosineKernel, TCustomKernel)
public:
    float Evaluate(float Value) override;
    float KernelWidth() const override { return 1; }
};

class TSplineKernel : public TCustomKernel {
    TARN_CLASS(TSplineKernel, TCustomKernel)
public:
    bool NeedsClamping() const override { return true; }
    float Evaluate(float Value) override;
    float KernelWidth() const override { return 2; }
};

class TMitchellKernel : public TCustomKernel {
    TARN_CLASS(TMitchellKernel, TCustomKernel)
public:
    bool NeedsClamping() const override { return true; }
    float Evaluate(float Value) override;
    float KernelWidth() const override { return 2; }
};

class TCubicKernel : public TCustomKernel {
    TARN_CLASS(TCubicKernel, TCustomKernel)
public:
    bool NeedsClamping() const override { return true; }
    float Evaluate(float Value) override;
    float KernelWidth() const override { return 2; }

    float Coeff() const { return FCoeff; }
    void SetCoeff(float Value);

private:
    float FCoeff = -0.5f;
};

class THermiteKernel : public TCustomKernel {
    TARN_CLASS(THermiteKernel, TCustomKernel)
public:
    bool NeedsClamping() const override { return true; }
    float Evaluate(float Value) override;
    float KernelWidth() const override { return 2; }

    float Bias() const { return FBias; }
    void SetBias(float Value);
    float Tension() const { return FTension; }
    void SetTension(float Value);

private:
    float FBias = 0;
    float FTension = 0;
};

// SinC(|x|) shaped by a window that a subclass gives; 0 from Width on.
class TWindowedSincKernel : public TCustomKernel {
    TARN_CLASS(TWindowedSincKernel, TCustomKernel)
public:
    bool NeedsClamping() const override { return true; }
    float Evaluate(float Value) override;
    float KernelWidth() const override { return FWidth; }
    virtual float WindowAt(float Value) = 0;

    float Width() const { return FWidth; }
    void SetWidth(float Value);

private:
    float FWidth = 3;
};

class TLanczosKernel : public TWindowedSincKernel {
    TARN_CLASS(TLanczosKernel, TWindowedSincKernel)
public:
    float WindowAt(float Value) override;
};

class TGaussianKernel : public TWindowedSincKernel {
    TARN_CLASS(TGaussianKernel, TWindowedSincKernel)
public:
    float WindowAt(float Value) override;

    float Sigma() const { return FSigma; }
    // 0 is ignored: the window divides by it.
    void SetSigma(float Value);

private:
    float FSigma = 1.33f;
};

class TBlackmanKernel : public TWindowedSincKernel {
    TARN_CLASS(TBlackmanKernel, TWindowedSincKernel)
public:
    float WindowAt(float Value) override;
};

class THannKernel : public TWindowedSincKernel {
    TARN_CLASS(THannKernel, TWindowedSincKernel)
public:
    float WindowAt(float Value) override;
};

class THammingKernel : public TWindowedSincKernel {
    TARN_CLASS(THammingKernel, TWindowedSincKernel)
public:
    float WindowAt(float Value) override;
};

class TSinshKernel : public TCustomKernel {
    TARN_CLASS(TSinshKernel, TCustomKernel)
public:
    bool NeedsClamping() const override { return true; }
    float Evaluate(float Value) override;
    float KernelWidth() const override { return FWidth; }

    float Width() const { return FWidth; }
    void SetWidth(float Value);
    float Coeff() const { return FCoeff; }
    // 0 is ignored: the kernel divides by it.
    void SetCoeff(float Value);

private:
    float FWidth = 3;
    float FCoeff = 0.5f;
};

// Appends to the registry, making it first when needed. Lookup is by exact class name.
void AddResamplerClass(TClass ResamplerClass);
// Nil until the first registration and after the shut-down.
TClassList* ResamplerList();
// A new resampler of the registered class of that name, installed on ABitmap; nil when
// the name is not registered.
TRaster32Resampler* CreateResampler(const std::string& ClassName, TRaster32* ABitmap);

// The kernel registry, kept like the resampler one.
void AddKernelClass(TClass KernelClass);
TClassList* KernelList();

// How the stretch lines up the edges: True maps the outer edges of the first and last
// pixels onto each other, False their centres.
extern bool StretchFullEdge;

// Registers the resampler and kernel classes and their published properties; the
// shut-down frees the registries.
void InitRast32Resamplers();
void DoneRast32Resamplers();
