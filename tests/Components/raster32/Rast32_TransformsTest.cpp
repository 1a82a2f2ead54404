/*
 * Checks TTransformation using a base instance and an offset subclass. The base throws
 * ETransformNotImplemented from each mapping call, with a message that names the direction. The
 * integer and fixed forms are rounded from the float form. Point forms rebuild a stale transform
 * before mapping, but coordinate forms such as MapBackInt do not. MappedBounds rounds each edge
 * half to even.
 */
#include "Components/raster32/Rast32_Transforms.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

// Maps back by adding Offset and forward by taking it away; BuildTransform counts and
// marks it ready.
class TOffsetTransformation : public TTransformation {
    TARN_CLASS(TOffsetTransformation, TTransformation)
public:
    float Offset = 0;
    int Builds = 0;

    void BuildTransform() override
    {
        ++Builds;
        SetTransformReady(true);
    }
    void MapBackFloat(float DstX, float DstY, float& SrcX, float& SrcY) override
    {
        // X and Y shift in opposite directions, so one offset puts one coordinate just above a
        // half and the other just below it.
        SrcX = DstX + Offset;
        SrcY = DstY - Offset;
    }
    void MapForwardFloat(float SrcX, float SrcY, float& DstX, float& DstY) override
    {
        DstX = SrcX - Offset;
        DstY = SrcY + Offset;
    }
};

TEST(Transformation, TheBaseClassHasNoTransformInEitherDirection)
{
    std::unique_ptr<TTransformation, TObjectDeleter> T(New<TTransformation>());
    const char* Reverse = "Reverse transformation is not implemented in TTransformation.";
    const char* Forward = "Forward transformation is not implemented in TTransformation.";
    int32_t I = 0;
    TFixed F = 0;
    float S = 0;
    const struct {
        const char* Call;
        std::function<void()> Run;
        const char* Message;
    } Cases[] = {
        {"MapBackFloat", [&] { T->MapBackFloat(1, 2, S, S); }, Reverse},
        {"MapBackFixed", [&] { T->MapBackFixed(1, 2, F, F); }, Reverse},
        {"MapBackInt", [&] { T->MapBackInt(1, 2, I, I); }, Reverse},
        {"ReverseTransform", [&] { T->ReverseTransform(TPoint{1, 2}); }, Reverse},
        {"MapForwardFloat", [&] { T->MapForwardFloat(1, 2, S, S); }, Forward},
        {"MapForwardFixed", [&] { T->MapForwardFixed(1, 2, F, F); }, Forward},
        {"MapForwardInt", [&] { T->MapForwardInt(1, 2, I, I); }, Forward},
        {"TransformFloat", [&] { T->TransformFloat(TFloatPoint{1, 2}); }, Forward},
    };
    // Each call must throw: reaching ADD_FAILURE means the call returned, and an exception of
    // another type escapes the catch and fails the test.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Call);
        try {
            C.Run();
            ADD_FAILURE() << "no exception";
        } catch (const ETransformNotImplemented& E) {
            EXPECT_STREQ(E.what(), C.Message);
        }
    }
    // The base class still reports mapped bounds even though each mapping throws, which is why the
    // last test can use a plain TTransformation.
    EXPECT_TRUE(T->HasMappedBounds());
}

TEST(Transformation, IntegerAndFixedFormsRoundTheFloatForm)
{
    const struct {
        float Offset;
        TFixedPoint Fixed;  // of the point (1, 2) shifted by (Offset, -Offset)
        TPoint Int;         // halves rounded down
        TPoint Forward;     // of (1, 2) shifted by (-Offset, Offset)
    } Cases[] = {
        {0.5f, {0x18000, 0x18000}, {1, 1}, {0, 2}},
        {0.25f, {0x14000, 0x1C000}, {1, 2}, {1, 2}},
        {-0.75f, {0x4000, 0x2C000}, {0, 3}, {2, 1}},
        {0.5000153f, {0x18001, 0x17FFF}, {2, 1}, {0, 3}},
    };
    // With Offset 0.5, (1,2) maps back to (1.5,1.5), giving fixed 0x18000 for each and integer
    // (1,1) because halves go down. With 0.5000153 the point lands at (1.5000153,1.4999847),
    // giving fixed 0x18001 and 0x17FFF (nearest, not truncated) and integer (2,1).
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Offset);
        std::unique_ptr<TOffsetTransformation, TObjectDeleter> T(New<TOffsetTransformation>());
        T->Offset = C.Offset;
        TFixedPoint Fixed;
        T->MapBackFixed(0x10000, 0x20000, Fixed.X, Fixed.Y);
        EXPECT_EQ(Fixed, C.Fixed);
        EXPECT_EQ(T->ReverseTransformFixed(TFixedPoint{0x10000, 0x20000}), C.Fixed);
        EXPECT_EQ(T->ReverseTransform(TPoint{1, 2}), C.Int);
        EXPECT_EQ(T->Transform(TPoint{1, 2}), C.Forward);
        const TFloatPoint Back = T->ReverseTransformFloat(TFloatPoint{1, 2});
        // Exact equality holds because the float form returns MapBackFloat's sums unchanged.
        EXPECT_EQ(Back, (TFloatPoint{1 + C.Offset, 2 - C.Offset}));
        const TFloatPoint There = T->TransformFloat(Back);
        EXPECT_FLOAT_EQ(There.X, 1);
        EXPECT_FLOAT_EQ(There.Y, 2);
    }
}

TEST(Transformation, PointFormsBuildAStaleTransformFirstAndAChangeMakesItStale)
{
    std::unique_ptr<TOffsetTransformation, TObjectDeleter> T(New<TOffsetTransformation>());
    int Changes = 0;
    T->OnChange = [&](TObject*) { ++Changes; };
    EXPECT_FALSE(T->TransformReady());
    T->ReverseTransform(TPoint{});
    T->TransformFixed(TFixedPoint{});
    // Two point calls lead to one build, since the first build sets the transform ready.
    EXPECT_EQ(T->Builds, 1);
    EXPECT_TRUE(T->TransformReady());
    T->SetSourceArea(TFloatRect{0, 0, 4, 4});
    // A new source rectangle marks the transform stale and fires OnChange once; setting an equal
    // rectangle again fires nothing.
    EXPECT_FALSE(T->TransformReady());
    EXPECT_EQ(Changes, 1);
    T->SetSourceArea(TFloatRect{0, 0, 4, 4});
    EXPECT_EQ(Changes, 1);
    // The coordinate forms never build.
    int32_t X = 0;
    int32_t Y = 0;
    T->MapBackInt(0, 0, X, Y);
    // Builds stays 1 even though the transform is stale, because MapBackInt maps without building.
    EXPECT_EQ(T->Builds, 1);
    T->ReverseTransformFloat(TFloatPoint{});
    EXPECT_EQ(T->Builds, 2);
}

TEST(Transformation, MappedBoundsRoundEachEdgeToTheNearestHalvesToEven)
{
    std::unique_ptr<TTransformation, TObjectDeleter> T(New<TTransformation>());
    const struct {
        TFloatRect Src;
        TRect Expected;
    } Cases[] = {
        {{0.5f, 1.5f, 2.5f, 3.49f}, {0, 2, 2, 3}},
        {{-0.5f, -1.5f, 10.51f, 7}, {0, -2, 11, 7}},
    };
    // Traced: 0.5→0, 1.5→2, 2.5→2, 3.49→3; -0.5→0, -1.5→-2, 10.51→11, 7→7.
    for (const auto& C : Cases)
        EXPECT_EQ(T->MappedBounds(C.Src), C.Expected);
}

}  // namespace
