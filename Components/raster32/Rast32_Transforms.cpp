/*
 * Gives the base transformation its chain of mapping forms. Each integer form shifts its
 * coordinates into 16.16 fixed point and calls the fixed form, and each fixed form converts to
 * float and calls the float form. The base float forms raise ETransformNotImplemented, so a
 * subclass that overrides only the float forms gets all three. The public Transform and
 * ReverseTransform calls first rebuild a stale transform through EnsureTransform. Changed, reached
 * from SetSourceArea among others, marks the transform stale.
 */
#include "Components/raster32/Rast32_Transforms.h"

#include "Components/raster32/core/Rast32_Math.h"

void TTransformation::Changed()
{
    // Cleared first, so the next public Transform or ReverseTransform call runs BuildTransform
    // again.
    FTransformReady = false;
    inherited::Changed();
}

void TTransformation::SetSourceArea(const TFloatRect& Value)
{
    // An equal area changes nothing and sends no notification.
    if (Value == FSourceArea)
        return;
    FSourceArea = Value;
    Changed();
}

void TTransformation::MapBackInt(int32_t DstX, int32_t DstY, int32_t& SrcX, int32_t& SrcY)
{
    TFixed X = 0;
    TFixed Y = 0;
    // Shifting as unsigned avoids left-shifting a negative signed value; the cast back gives the
    // 16.16 form, e.g. 3 becomes 196608. Only the low 16 integer bits survive the shift.
    MapBackFixed(static_cast<TFixed>(static_cast<uint32_t>(DstX) << 16),
                 static_cast<TFixed>(static_cast<uint32_t>(DstY) << 16), X, Y);
    SrcX = FixedRound(X);
    SrcY = FixedRound(Y);
}

void TTransformation::MapBackFixed(TFixed DstX, TFixed DstY, TFixed& SrcX, TFixed& SrcY)
{
    float X = 0;
    float Y = 0;
    // Dividing by 65536.0 in double gives the exact value of the 16.16 input before it narrows to
    // float, e.g. 98304 becomes 1.5.
    MapBackFloat(static_cast<float>(DstX / 65536.0), static_cast<float>(DstY / 65536.0), X, Y);
    SrcX = FloatToFixed(X);
    SrcY = FloatToFixed(Y);
}

void TTransformation::MapBackFloat(float, float, float&, float&)
{
    // Reached when a subclass overrides neither this nor the fixed or integer form above it.
    throw ETransformNotImplemented("Reverse transformation is not implemented in " + ClassName() + ".");
}

void TTransformation::MapForwardInt(int32_t SrcX, int32_t SrcY, int32_t& DstX, int32_t& DstY)
{
    TFixed X = 0;
    TFixed Y = 0;
    MapForwardFixed(static_cast<TFixed>(static_cast<uint32_t>(SrcX) << 16),
                    static_cast<TFixed>(static_cast<uint32_t>(SrcY) << 16), X, Y);
    DstX = FixedRound(X);
    DstY = FixedRound(Y);
}

void TTransformation::MapForwardFixed(TFixed SrcX, TFixed SrcY, TFixed& DstX, TFixed& DstY)
{
    float X = 0;
    float Y = 0;
    MapForwardFloat(static_cast<float>(SrcX / 65536.0), static_cast<float>(SrcY / 65536.0), X, Y);
    DstX = FloatToFixed(X);
    DstY = FloatToFixed(Y);
}

void TTransformation::MapForwardFloat(float, float, float&, float&)
{
    throw ETransformNotImplemented("Forward transformation is not implemented in " + ClassName() + ".");
}

TRect TTransformation::MappedBounds(const TFloatRect& Src) const
{
    return FloatRectToRect(Src, rrNearest);
}

void TTransformation::EnsureTransform()
{
    // The base BuildTransform does nothing, so this runs on every call until a subclass's
    // BuildTransform marks the transform ready.
    if (!FTransformReady)
        BuildTransform();
}

TPoint TTransformation::ReverseTransform(const TPoint& P)
{
    EnsureTransform();
    TPoint Result;
    MapBackInt(P.X, P.Y, Result.X, Result.Y);
    return Result;
}

TFixedPoint TTransformation::ReverseTransformFixed(const TFixedPoint& P)
{
    EnsureTransform();
    TFixedPoint Result;
    MapBackFixed(P.X, P.Y, Result.X, Result.Y);
    return Result;
}

TFloatPoint TTransformation::ReverseTransformFloat(const TFloatPoint& P)
{
    EnsureTransform();
    TFloatPoint Result;
    MapBackFloat(P.X, P.Y, Result.X, Result.Y);
    return Result;
}

TPoint TTransformation::Transform(const TPoint& P)
{
    EnsureTransform();
    TPoint Result;
    MapForwardInt(P.X, P.Y, Result.X, Result.Y);
    return Result;
}

TFixedPoint TTransformation::TransformFixed(const TFixedPoint& P)
{
    EnsureTransform();
    TFixedPoint Result;
    MapForwardFixed(P.X, P.Y, Result.X, Result.Y);
    return Result;
}

TFloatPoint TTransformation::TransformFloat(const TFloatPoint& P)
{
    EnsureTransform();
    TFloatPoint Result;
    MapForwardFloat(P.X, P.Y, Result.X, Result.Y);
    return Result;
}
