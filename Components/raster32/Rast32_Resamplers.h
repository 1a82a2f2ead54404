// The resamplers a TRaster32 owns, with their registry by class name: the bitmap's own
// resampler base, the nearest-neighbour resampler every bitmap starts with, the linear,
// draft and kernel resamplers, and the filter kernels a kernel resampler weighs with, in
// single precision, with their registry. Also the samplers that wrap another one: the
// nested sampler and the transformer that samples through a TTransformation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Components/raster32/Rast32.h"
#include "Components/raster32/Rast32_OrdinalMaps.h"
#include "Components/raster32/Rast32_Transforms.h"
#include "Components/raster32/core/Rast32_Containers.h"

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
    // The transformer class that samples this resampler through a transformation.
    TClass TransformerClass() const { return FTransformerClass; }

protected:
    // Copies the published properties onto another resampler of the bitmap family.
    void AssignTo(TPersistent* Dest) override;
    // The bitmap served; sampling one that was made without a bitmap raises.
    TRaster32* SampledBitmap() const;

    TRect FClipRect;
    TClass FTransformerClass;

private:
    TRaster32* FBitmap = nullptr;
    TPixelAccessMode FPixelAccessMode = pamSafe;
};

class TNearestResampler : public TRaster32Resampler {
    TARN_CLASS(TNearestResampler, TRaster32Resampler)
public:
    explicit TNearestResampler(TRaster32* ABitmap = nullptr);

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
    // A negative width (or NaN) becomes 0.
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
    // A negative width (or NaN) becomes 0.
    void SetWidth(float Value);
    float Coeff() const { return FCoeff; }
    // 0 is ignored: the kernel divides by it.
    void SetCoeff(float Value);

private:
    float FWidth = 3;
    float FCoeff = 0.5f;
};

// Samples bilinearly through the bitmap's 16.16 samplers. ResampleTo is the linear
// stretch when the destination is larger both ways and the source more than one pixel
// each way, otherwise the kernel resample with the resampler's own linear kernel.
class TLinearResampler : public TRaster32Resampler {
    TARN_CLASS(TLinearResampler, TRaster32Resampler)
public:
    explicit TLinearResampler(TRaster32* ABitmap = nullptr);

    void BeginSampling() override;
    TColor32 SampleAtFixed(TFixed X, TFixed Y) override;
    TColor32 SampleAtFloat(float X, float Y) override;
    float KernelWidth() const override { return 1; }
    void ResampleTo(TRaster32* Dst, const TRect& DstRect, const TRect& DstClip, TRaster32* Src, const TRect& SrcRect,
                    TDrawMode Mode, const TPixelCombineEvent& Callback) override;

protected:
    TLinearKernel* LinearKernel() const { return FLinearKernel.get(); }

private:
    std::unique_ptr<TLinearKernel, TObjectDeleter> FLinearKernel;
    TPixelAccessMode FGetterMode = pamSafe;
};

// Shrinks by averaging the block of source pixels under each destination pixel; enlarges
// as the linear resampler does.
class TDraftResampler : public TLinearResampler {
    TARN_CLASS(TDraftResampler, TLinearResampler)
public:
    explicit TDraftResampler(TRaster32* ABitmap = nullptr) : TLinearResampler(ABitmap) {}

    void ResampleTo(TRaster32* Dst, const TRect& DstRect, const TRect& DstClip, TRaster32* Src, const TRect& SrcRect,
                    TDrawMode Mode, const TPixelCombineEvent& Callback) override;
};

enum TKernelMode : uint8_t { kmDynamic = 0, kmTableNearest, kmTableLinear };

// Weighs the pixels around a sample by its kernel (a box kernel at first). The weight
// table and scratch arrays exist only between BeginSampling and EndSampling.
class TKernelResampler : public TRaster32Resampler {
    TARN_CLASS(TKernelResampler, TRaster32Resampler)
public:
    explicit TKernelResampler(TRaster32* ABitmap = nullptr);

    TCustomKernel* Kernel() const { return FKernel.get(); }
    // Takes ownership; nil or the current kernel is ignored.
    void SetKernel(TCustomKernel* Value);
    std::string KernelClassName() const;
    // Unknown names are ignored.
    void SetKernelClassName(const std::string& Value);
    TKernelMode KernelMode() const { return FKernelMode; }
    void SetKernelMode(TKernelMode Value);
    int TableSize() const { return FTableSize; }
    // Values below 2 become 2: the table rows are spaced by 1 / (TableSize - 1).
    void SetTableSize(int Value);

    float KernelWidth() const override { return FKernel->KernelWidth(); }
    void BeginSampling() override;
    void EndSampling() override;
    TColor32 SampleAtFloat(float X, float Y) override;
    void ResampleTo(TRaster32* Dst, const TRect& DstRect, const TRect& DstClip, TRaster32* Src, const TRect& SrcRect,
                    TDrawMode Mode, const TPixelCombineEvent& Callback) override;

private:
    // The 2R + 1 weights of a sample whose fraction (its ceiling minus itself) is Frac.
    const int32_t* WeightsAt(float Frac, TArrayOfInteger& Scratch);

    std::unique_ptr<TCustomKernel, TObjectDeleter> FKernel;
    TKernelMode FKernelMode = kmDynamic;
    int FTableSize = 32;
    std::unique_ptr<TIntegerMap, TObjectDeleter> FWeightTable;
    TArrayOfInteger FWrapColumns;
    TArrayOfInteger FVertWeights;
    TArrayOfInteger FHorzWeights;
    TColor32 FOuterColor = 0;
};

// The source pixels that make one destination column (or row), weights scaled by 256.
struct TClusterEntry {
    int32_t Pos = 0;
    int32_t Weight = 0;
};
using TCluster = std::vector<TClusterEntry>;
// One cluster per destination column (or row) in the clip range.
using TMappingTable = std::vector<TCluster>;

// The clusters of destinations ClipLo..ClipHi - 1 when SrcLo..SrcHi - 1 is stretched onto
// DstLo..DstHi - 1 through Kernel; every cluster sums to 256 and every position lies in
// the source range.
TMappingTable BuildClusterTable(int SrcLo, int SrcHi, int DstLo, int DstHi, int ClipLo, int ClipHi,
                                TCustomKernel* Kernel);

// Passes every sample on to another sampler (not owned). Sampling needs one: the
// bracket's BeginSampling raises ENestedException without it.
class TNestedSampler : public TCustomSampler {
    TARN_CLASS(TNestedSampler, TCustomSampler)
public:
    explicit TNestedSampler(TCustomSampler* ASampler = nullptr) : FSampler(ASampler) {}

    TCustomSampler* Sampler() const { return FSampler; }
    void SetSampler(TCustomSampler* Value) { FSampler = Value; }

    TColor32 SampleAtInt(int32_t X, int32_t Y) override { return FSampler->SampleAtInt(X, Y); }
    TColor32 SampleAtFixed(TFixed X, TFixed Y) override { return FSampler->SampleAtFixed(X, Y); }
    TColor32 SampleAtFloat(float X, float Y) override { return FSampler->SampleAtFloat(X, Y); }
    void BeginSampling() override;
    void EndSampling() override;
    bool HasSampleBounds() const override;
    TRect SampleBounds() const override;

protected:
    // Copies the published properties onto another nested sampler.
    void AssignTo(TPersistent* Dest) override;
    TCustomSampler* NestedSampler() const;

private:
    TCustomSampler* FSampler;
};

// Samples the nested sampler where the transformation (not owned, needed while sampling)
// maps each position back to.
class TTransformer : public TNestedSampler {
    TARN_CLASS(TTransformer, TNestedSampler)
public:
    explicit TTransformer(TCustomSampler* ASampler = nullptr, TTransformation* ATransformation = nullptr)
        : TNestedSampler(ASampler), FTransformation(ATransformation)
    {
    }

    TTransformation* Transformation() const { return FTransformation; }
    void SetTransformation(TTransformation* Value) { FTransformation = Value; }

    TColor32 SampleAtInt(int32_t X, int32_t Y) override;
    TColor32 SampleAtFixed(TFixed X, TFixed Y) override;
    TColor32 SampleAtFloat(float X, float Y) override;
    void BeginSampling() override;
    bool HasSampleBounds() const override;
    TRect SampleBounds() const override;

private:
    TTransformation* FTransformation;
};

// Reads the nested sampler at whole pixels only.
class TNearestTransformer : public TTransformer {
    TARN_CLASS(TNearestTransformer, TTransformer)
public:
    using TTransformer::TTransformer;

    TColor32 SampleAtInt(int32_t X, int32_t Y) override;
    TColor32 SampleAtFixed(TFixed X, TFixed Y) override;
    TColor32 SampleAtFloat(float X, float Y) override;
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
