/*
 * Checks the 32-bit ARGB blend library against reference arithmetic written here. The product and
 * quotient tables are compared with exact rounding, and the combine and blend functions are
 * compared exhaustively with a per-channel vector mix. Many single-pixel operations are compared
 * with fixed expected colours. The suite setup builds the library's tables once with
 * InitRast32Blend before any test reads them, and the parameterised suite derives from the same
 * fixture so it gets that setup too. Span forms are compared with their single-pixel forms, and
 * the mode arrays are checked to hold the blend and the merge.
 */
#include "Components/raster32/core/Rast32_Blend.h"

#include <array>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The vector arithmetic of one channel, written out as the reference.
uint32_t VectorMix(uint32_t X, uint32_t Y, uint32_t W)
{
    // The sum is never negative: with W at most 255 it is at least Y·(256−W), so the shift is a
    // floor division by 256 with +128 rounding. Example X=18, Y=154, W=255: (−136·255 + 154·256 +
    // 128) >> 8 = 4872 >> 8 = 19, so full weight does not land exactly on X.
    return static_cast<uint32_t>(((int32_t(X) - int32_t(Y)) * int32_t(W) + int32_t(Y) * 256 + 128) >> 8);
}

// Packs alpha, red, green and blue from the top byte down; each argument must be at most 255 or it
// spills into the next channel.
TColor32 Pixel(uint32_t A, uint32_t R, uint32_t G, uint32_t B)
{
    return (A << 24) | (R << 16) | (G << 8) | B;
}

// Round(N / D) with halves to even, by a different route from the library's.
uint32_t RoundHalfEven(uint32_t N, uint32_t D)
{
    // Up is floor(N/D + 1/2), and Tie marks an exact half, where an odd Up steps down by one.
    // Example N=255, D=6: 516/12 = 43 with no remainder, so 42.5 becomes 42.
    const uint32_t Up = (2 * N + D) / (2 * D);
    const bool Tie = (2 * N + D) % (2 * D) == 0;
    return Tie && Up % 2 != 0 ? Up - 1 : Up;
}

// The tables are built once per suite, before any test in it, and every fixture derived from this
// one shares that setup.
class BlendTest : public testing::Test {
protected:
    static void SetUpTestSuite() { InitRast32Blend(); }
};

TEST_F(BlendTest, TablesAreExactWithHalvesToEven)
{
    for (uint32_t Y = 0; Y < 256; ++Y)
        for (uint32_t X = 0; X < 256; ++X) {
            // Both tables are indexed X + 256·Y. ProductTable holds round(X·Y/255), e.g.
            // 128·128/255 = 64.25 gives 64.
            ASSERT_EQ(ProductTable[X + 256 * Y], RoundHalfEven(X * Y, 255)) << X << " " << Y;
            // QuotientTable holds round(255·X/Y) cut to its low byte, since X above Y gives
            // quotients above 255; the Y = 0 row is all zero.
            ASSERT_EQ(QuotientTable[X + 256 * Y], Y == 0 ? 0 : RoundHalfEven(255 * X, Y) & 0xFF) << X << " " << Y;
        }
    // Ties: 255/2 = 127.5 goes to 128 and 255/6 = 42.5 goes to 42, both even.
    EXPECT_EQ(QuotientTable[1 + 256 * 2], 128);
    EXPECT_EQ(QuotientTable[1 + 256 * 6], 42);
    EXPECT_EQ(ProductTable[128 + 256 * 128], 64);
}

// Every channel meets every (x, y) pair at every weight, beside channels holding other
// values, so a carry between channels would show.
TEST_F(BlendTest, CombineIsTheVectorMixOnEveryChannel)
{
    for (uint32_t X = 0; X < 256; ++X)
        for (uint32_t Y = 0; Y < 256; ++Y) {
            // CX and CY hold the pair in swapped and inverted arrangements, so each channel's
            // values differ from its neighbours'.
            const TColor32 CX = Pixel(X, Y, 255 - X, 255 - Y);
            const TColor32 CY = Pixel(Y, X, 255 - Y, 255 - X);
            for (uint32_t W = 0; W < 256; ++W) {
                const TColor32 Expected = Pixel(VectorMix(X, Y, W), VectorMix(Y, X, W), VectorMix(255 - X, 255 - Y, W),
                                                VectorMix(255 - Y, 255 - X, W));
                // FAIL stops at the first wrong pixel instead of reporting every one of the
                // 16,777,216 checks.
                if (CombinePixels(CX, CY, W) != Expected)
                    FAIL() << X << " " << Y << " " << W;
            }
        }
}

TEST_F(BlendTest, BlendIsTheVectorMixByTheForegroundAlpha)
{
    for (uint32_t X = 0; X < 256; ++X)
        for (uint32_t Y = 0; Y < 256; ++Y)
            for (uint32_t W = 0; W < 256; ++W) {
                // The foreground's alpha W is the mix weight for all four channels, its own alpha
                // included, so the result alpha is VectorMix(W, X, W).
                const TColor32 F = Pixel(W, X, Y, 255 - X);
                const TColor32 B = Pixel(X, Y, X, 255 - Y);
                const TColor32 Expected =
                    Pixel(VectorMix(W, X, W), VectorMix(X, Y, W), VectorMix(Y, X, W), VectorMix(255 - X, 255 - Y, W));
                if (BlendPixels(F, B) != Expected)
                    FAIL() << X << " " << Y << " " << W;
            }
}

// Run is stored as a function so the operation runs inside the test, after the suite setup has
// built the tables, and not when the case list is built.
struct TPixelCase {
    const char* Name;
    std::function<TColor32()> Run;
    TColor32 Expected;
};

// Deriving from BlendTest gives the parameterised cases the same table setup.
class PixelOperationTest : public BlendTest, public testing::WithParamInterface<TPixelCase> {};

TEST_P(PixelOperationTest, GivesTheVectorResult)
{
    // Run is called a second time for the failure message, so each case must give the same result
    // on every call.
    EXPECT_EQ(GetParam().Run(), GetParam().Expected) << std::hex << GetParam().Run();
}

// B is a local copy, so the value the in-place operation writes into it is what the helper
// returns.
TColor32 InPlace(TBlendMem Op, TColor32 F, TColor32 B)
{
    Op(F, B);
    return B;
}

TColor32 InPlaceEx(TBlendMemEx Op, TColor32 F, TColor32 B, TColor32 M)
{
    Op(F, B, M);
    return B;
}

// Runs a span form over a single pixel so its result can be checked against the same expected
// colours as the pixel forms.
TColor32 SpanOfOne(TBlendLineEx Op, TColor32 F, TColor32 B, TColor32 M)
{
    Op(&F, &B, 1, M);
    return B;
}

// BlendPixels mixes even at alpha 255 (0xFF102030 over 0x00FFFFFF gives 0xFE112131), yet the
// in-place form stores an opaque foreground exactly. The master cases fit a weight of 64 for alpha
// 128 with master 128. For alpha 15 with master 16, the pixel form's result fits weight 0 and the
// span form's fits weight 1. MergeBothHalf gives alpha 128 + 128·127/255 ≈ 192 and red 255·128/192
// = 170 (0xAA). Multiply fits (a·b)>>8, so 0xFF·0x02 = 510 gives 1, and Divide gives
// second·255/first, saturated, with a zero first channel giving 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, PixelOperationTest,
    testing::Values(
        TPixelCase{"BlendHalfRedOverBlue", [] { return BlendPixels(0x80FF0000, 0xFF0000FF); }, 0xC0800080},
        TPixelCase{"BlendTransparentGivesBackground", [] { return BlendPixels(0x00123456, 0x89ABCDEF); }, 0x89ABCDEF},
        TPixelCase{"BlendOpaqueStillMixes", [] { return BlendPixels(0xFF102030, 0x00FFFFFF); }, 0xFE112131},
        TPixelCase{"BlendInPlaceOpaqueStores", [] { return InPlace(BlendPixelInPlace, 0xFF102030, 0x00FFFFFF); },
                   0xFF102030},
        TPixelCase{"BlendInPlaceTransparentLeaves", [] { return InPlace(BlendPixelInPlace, 0x00102030, 0x00FFFFFF); },
                   0x00FFFFFF},
        TPixelCase{"BlendInPlaceHalf", [] { return InPlace(BlendPixelInPlace, 0x80FF0000, 0xFF0000FF); }, 0xC0800080},
        TPixelCase{"MasterKeepsAlpha", [] { return BlendPixelsMaster(0x80FF0000, 0xFF0000FF, 128); }, 0xDF4000BF},
        TPixelCase{"MasterZeroGivesBackground", [] { return BlendPixelsMaster(0xFFFF0000, 0x120000FF, 0); },
                   0x120000FF},
        TPixelCase{"MasterInPlace", [] { return InPlaceEx(BlendPixelInPlaceMaster, 0x80FF0000, 0xFF0000FF, 128); },
                   0xDF4000BF},
        TPixelCase{"MasterPixelWeightRoundsToZero",
                   [] { return InPlaceEx(BlendPixelInPlaceMaster, 0x0FFF0000, 0xFF0000FF, 16); }, 0xFF0000FF},
        TPixelCase{"MasterSpanWeighsTheOtherWay", [] { return SpanOfOne(BlendSpanMaster, 0x0FFF0000, 0xFF0000FF, 16); },
                   0xFE0100FE},
        TPixelCase{"MasterSpanSkipsTransparent", [] { return SpanOfOne(BlendSpanMaster, 0x00FF0000, 0xFF0000FF, 255); },
                   0xFF0000FF},
        TPixelCase{"CombineWeightZeroGivesY", [] { return CombinePixels(0x12345678, 0x9ABCDEF0, 0); }, 0x9ABCDEF0},
        TPixelCase{"CombineWeightFullStillMixes", [] { return CombinePixels(0x12345678, 0x9ABCDEF0, 255); },
                   0x13355778},
        TPixelCase{"CombineInPlaceFullStores",
                   [] {
                       // At weight 255 CombinePixels still mixes (alpha 0x12 against 0x9A gives
                       // 0x13), but the in-place form stores the foreground exactly.
                       TColor32 B = 0x9ABCDEF0;
                       CombinePixelInPlace(0x12345678, B, 255);
                       return B;
                   },
                   0x12345678},
        TPixelCase{"CombineInPlacePart",
                   [] {
                       // Weight 100 on the alpha bytes: (18−154)·100 + 154·256 + 128 = 25952, and
                       // 25952 >> 8 = 101 = 0x65, the vector mix.
                       TColor32 B = 0x9ABCDEF0;
                       CombinePixelInPlace(0x12345678, B, 100);
                       return B;
                   },
                   0x6587A9C1},
        TPixelCase{"MergeOverTransparent", [] { return MergePixels(0x80FF0000, 0x00000000); }, 0x80FF0000},
        TPixelCase{"MergeOverOpaqueIsOpaqueBlend", [] { return MergePixels(0x80FF0000, 0xFF0000FF); }, 0xFF800080},
        TPixelCase{"MergeOpaqueForeground", [] { return MergePixels(0xFF102030, 0x80FFFFFF); }, 0xFF102030},
        TPixelCase{"MergeTransparentForeground", [] { return MergePixels(0x00102030, 0x80FFFFFF); }, 0x80FFFFFF},
        TPixelCase{"MergeBothHalf", [] { return MergePixels(0x80FF0000, 0x800000FF); }, 0xC0AA0055},
        TPixelCase{"MergeMasterScalesForegroundAlpha", [] { return MergePixelsMaster(0xFFFF0000, 0x800000FF, 128); },
                   0xC0AA0055},
        TPixelCase{"MergeInPlace", [] { return InPlace(MergePixelInPlace, 0x80FF0000, 0x800000FF); }, 0xC0AA0055},
        TPixelCase{"MergeSpanMaster", [] { return SpanOfOne(MergeSpanMaster, 0xFFFF0000, 0x800000FF, 128); },
                   0xC0AA0055},
        TPixelCase{"ModeMergeInPlace", [] { return InPlace(ModeBlendPixelInPlace[cmMerge], 0x80FF0000, 0x800000FF); },
                   0xC0AA0055},
        TPixelCase{"ModeBlendInPlace", [] { return InPlace(ModeBlendPixelInPlace[cmBlend], 0x80FF0000, 0x800000FF); },
                   0x80800080},
        TPixelCase{"Add", [] { return ChannelAdd(0x80FF1020, 0x90022030); }, 0xFFFF3050},
        TPixelCase{"Subtract", [] { return ChannelSubtract(0x80FF1020, 0x90022030); }, 0x00FD0000},
        TPixelCase{"DivideByZeroChannels", [] { return ChannelDivide(0x00000000, 0x12345678); }, 0xFFFFFFFF},
        TPixelCase{"Divide", [] { return ChannelDivide(0x80808080, 0x40FF0010); }, 0x80FF0020},
        TPixelCase{"Multiply", [] { return ChannelMultiply(0x80FF1020, 0x90022030); }, 0x48010206},
        TPixelCase{"Max", [] { return ChannelMax(0x80FF1020, 0x90022030); }, 0x90FF2030},
        TPixelCase{"Min", [] { return ChannelMin(0x80FF1020, 0x90022030); }, 0x80021020},
        TPixelCase{"Difference", [] { return ChannelDifference(0x80FF1020, 0x90022030); }, 0x10FD1010},
        TPixelCase{"Exclusion", [] { return ChannelExclusion(0x80FF1020, 0x90022030); }, 0x80FE2C44},
        TPixelCase{"AverageRoundsUp", [] { return ChannelAverage(0x00010000, 0x00000000); }, 0x00010000},
        TPixelCase{"Average", [] { return ChannelAverage(0x80FF1020, 0x90022030); }, 0x88811828},
        TPixelCase{"Scale", [] { return ChannelScale(0x80FF1020, 128); }, 0x407F0810}),
    [](const testing::TestParamInfo<TPixelCase>& Info) { return std::string(Info.param.Name); });

// Each operand sits in the second byte, so a result outside 0..255 or a stray low bit would differ
// from A + B − (A·B >> 7) shifted the same way. Example A=0x80, B=0x90: 272 − 144 = 128.
TEST_F(BlendTest, ExclusionStaysWithinItsChannel)
{
    for (uint32_t A = 0; A < 256; ++A)
        for (uint32_t B = 0; B < 256; ++B)
            ASSERT_EQ(ChannelExclusion(A << 8, B << 8), (A + B - ((A * B) >> 7)) << 8) << A << " " << B;
}

TEST_F(BlendTest, SpansDoNothingForCountBelowOne)
{
    const std::array<TColor32, 2> Src{0x80FF0000, 0xFF00FF00};
    // Counts of zero and below must leave the destination untouched for every span form.
    for (int32_t Count : {0, -1}) {
        std::array<TColor32, 2> Dst{0x11111111, 0x22222222};
        BlendSpan(Src.data(), Dst.data(), Count);
        BlendSpanMaster(Src.data(), Dst.data(), Count, 200);
        CombineSpan(Src.data(), Dst.data(), Count, 255);
        MergeSpan(Src.data(), Dst.data(), Count);
        MergeSpanMaster(Src.data(), Dst.data(), Count, 200);
        EXPECT_EQ(Dst, (std::array<TColor32, 2>{0x11111111, 0x22222222}));
    }
}

// Unlike CombinePixels, the span copies exactly at weight 255 and leaves the destination unchanged
// at weight 0; at weight 100 it matches CombinePixelInPlace (0x6587A9C1).
TEST_F(BlendTest, CombineSpanCopiesAtFullWeightAndLeavesAtZero)
{
    const std::array<TColor32, 3> Src{0x12345678, 0x9ABCDEF0, 0x00FF00FF};
    std::array<TColor32, 3> Dst{1, 2, 3};
    CombineSpan(Src.data(), Dst.data(), 3, 0);
    EXPECT_EQ(Dst, (std::array<TColor32, 3>{1, 2, 3}));
    CombineSpan(Src.data(), Dst.data(), 3, 255);
    EXPECT_EQ(Dst, Src);
    Dst = {0x9ABCDEF0, 0, 0};
    CombineSpan(Src.data(), Dst.data(), 1, 100);
    EXPECT_EQ(Dst, (std::array<TColor32, 3>{0x6587A9C1, 0, 0}));
}

TEST_F(BlendTest, SpansTreatEachPixelLikeTheSinglePixelForms)
{
    // The source alphas are 0, 255, 128 and 64, so each span meets the transparent, opaque and
    // partial cases.
    const std::vector<TColor32> Src{0x00FF0000, 0xFF102030, 0x80FF0000, 0x40336699};
    const std::vector<TColor32> Background{0xFF0000FF, 0x800000FF, 0x800000FF, 0x20FFFFFF};
    const struct {
        const char* Name;
        std::function<void(std::vector<TColor32>&)> Span;
        std::function<void(TColor32, TColor32&)> Pixel;
    } Cases[] = {
        {"blend", [&](std::vector<TColor32>& D) { BlendSpan(Src.data(), D.data(), 4); },
         [](TColor32 F, TColor32& B) { BlendPixelInPlace(F, B); }},
        {"merge", [&](std::vector<TColor32>& D) { MergeSpan(Src.data(), D.data(), 4); },
         [](TColor32 F, TColor32& B) { MergePixelInPlace(F, B); }},
        {"merge master", [&](std::vector<TColor32>& D) { ModeBlendSpanMaster[cmMerge](Src.data(), D.data(), 4, 90); },
         [](TColor32 F, TColor32& B) { MergePixelInPlaceMaster(F, B, 90); }},
        {"blend by mode", [&](std::vector<TColor32>& D) { ModeBlendSpan[cmBlend](Src.data(), D.data(), 4); },
         [](TColor32 F, TColor32& B) { ModeBlendPixelInPlace[cmBlend](F, B); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case starts from a fresh copy of the backgrounds and is compared pixel by pixel
        // with the in-place form.
        std::vector<TColor32> Spanned = Background;
        C.Span(Spanned);
        for (size_t I = 0; I < Src.size(); ++I) {
            TColor32 B = Background[I];
            C.Pixel(Src[I], B);
            EXPECT_EQ(Spanned[I], B) << I;
        }
    }
}

TEST_F(BlendTest, ModeArraysHoldTheBlendAndTheMerge)
{
    EXPECT_EQ(ModeBlendPixels[cmBlend](0x80FF0000, 0xFF0000FF), BlendPixels(0x80FF0000, 0xFF0000FF));
    // The cmMerge entries give the merge result checked in the pixel cases (0xC0AA0055), not the
    // blend's.
    EXPECT_EQ(ModeBlendPixels[cmMerge](0x80FF0000, 0x800000FF), 0xC0AA0055u);
    EXPECT_EQ(ModeBlendPixelsMaster[cmBlend](0x80FF0000, 0xFF0000FF, 128), 0xDF4000BFu);
    EXPECT_EQ(ModeBlendPixelsMaster[cmMerge](0xFFFF0000, 0x800000FF, 128), 0xC0AA0055u);
    TColor32 B = 0xFF0000FF;
    ModeBlendPixelInPlaceMaster[cmBlend](0x80FF0000, B, 128);
    EXPECT_EQ(B, 0xDF4000BFu);
}

}  // namespace
