// The geometric transformation a TTransformer samples through: a base class whose float
// forms a subclass overrides; the integer and fixed-point forms go through them.
#pragma once

#include "Components/raster32/Rast32.h"

TARN_DECLARE_EXCEPTION(ETransformNotImplemented, Exception);
TARN_DECLARE_EXCEPTION(ENestedException, Exception);

struct TFixedPoint {
    TFixed X = 0;
    TFixed Y = 0;
    friend bool operator==(const TFixedPoint&, const TFixedPoint&) = default;
};

struct TFloatPoint {
    float X = 0;
    float Y = 0;
    friend bool operator==(const TFloatPoint&, const TFloatPoint&) = default;
};

class TTransformation : public TNotifiablePersistent {
    TARN_CLASS(TTransformation, TNotifiablePersistent)
public:
    // The transform is stale until BuildTransform runs again.
    void Changed() override;
    virtual void BuildTransform() {}
    bool TransformReady() const { return FTransformReady; }

    const TFloatRect& SourceArea() const { return FSourceArea; }
    void SetSourceArea(const TFloatRect& Value);

    // The float forms raise ETransformNotImplemented here. The fixed forms go through the
    // float ones, the integer forms through the fixed ones.
    virtual void MapBackInt(int32_t DstX, int32_t DstY, int32_t& SrcX, int32_t& SrcY);
    virtual void MapBackFixed(TFixed DstX, TFixed DstY, TFixed& SrcX, TFixed& SrcY);
    virtual void MapBackFloat(float DstX, float DstY, float& SrcX, float& SrcY);
    virtual void MapForwardInt(int32_t SrcX, int32_t SrcY, int32_t& DstX, int32_t& DstY);
    virtual void MapForwardFixed(TFixed SrcX, TFixed SrcY, TFixed& DstX, TFixed& DstY);
    virtual void MapForwardFloat(float SrcX, float SrcY, float& DstX, float& DstY);
    virtual bool HasMappedBounds() const { return true; }
    // Src with each edge rounded to the nearest integer.
    virtual TRect MappedBounds(const TFloatRect& Src) const;

    // Build the transform first when it is stale.
    TPoint ReverseTransform(const TPoint& P);
    TFixedPoint ReverseTransformFixed(const TFixedPoint& P);
    TFloatPoint ReverseTransformFloat(const TFloatPoint& P);
    TPoint Transform(const TPoint& P);
    TFixedPoint TransformFixed(const TFixedPoint& P);
    TFloatPoint TransformFloat(const TFloatPoint& P);

protected:
    // A subclass's BuildTransform marks the transform ready.
    void SetTransformReady(bool Value) { FTransformReady = Value; }

private:
    void EnsureTransform();

    TFloatRect FSourceArea;
    bool FTransformReady = false;
};
