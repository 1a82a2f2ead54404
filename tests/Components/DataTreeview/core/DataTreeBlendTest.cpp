/*
 * Checks the pixel blending routines on 32-bit pixels of four bytes: BlendLine in each blend mode,
 * ColorWashLine mixing a fixed colour in, ScanlineAddress for bottom-up and top-down storage, and
 * BlendRect, which must clip its rectangle against both bitmaps. The expected bytes are worked out
 * by hand, including the cases where truncation leaves a result one short of the source.
 */
#include "Components/DataTreeview/core/DataTreeBlend.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One BlendLine case on a single pixel whose three colour bytes all hold Source or Destination;
// Bias is added to the result, which then clamps to 0..255.
struct TBlendCase {
    const char* Name;
    TTreeBlendMode Mode;
    uint8_t Source;
    uint8_t SourceAlpha;
    uint8_t Destination;
    int32_t ConstantAlpha;
    int32_t Bias;
    uint8_t Expected;  // each colour byte of the result
};

class BlendLineTest : public testing::TestWithParam<TBlendCase> {};

TEST_P(BlendLineTest, GivesTheVectorResult)
{
    const TBlendCase& C = GetParam();
    // The destination's alpha byte also starts at Destination, but only bytes 0 to 2 are checked,
    // because the alpha byte is blended too.
    const std::array<uint8_t, 4> Source{C.Source, C.Source, C.Source, C.SourceAlpha};
    std::array<uint8_t, 4> Destination{C.Destination, C.Destination, C.Destination, C.Destination};
    BlendLine(Source.data(), Destination.data(), 1, C.Mode, C.ConstantAlpha, C.Bias);
    EXPECT_EQ(Destination[0], C.Expected);
    EXPECT_EQ(Destination[1], C.Expected);
    EXPECT_EQ(Destination[2], C.Expected);
}

// The expectations fit D + ((S − D) × A >> 8) with an arithmetic shift. 200 over 100 at alpha 255
// gives 100 + 99 = 199, while 100 over 200 gives 200 − 100 = 100, because the negative product
// rounds down. In master mode A is 255 × 128 >> 8 = 127, and then 255 × 127 >> 8 = 126. Biases of
// ±40000 must still clamp rather than wrap at 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlendLineTest,
    testing::Values(TBlendCase{"AlphaZeroKeepsDestination", tbmConstantAlpha, 200, 0, 100, 0, 0, 100},
                    TBlendCase{"FullAlphaStopsOneShortAbove", tbmConstantAlpha, 200, 0, 100, 255, 0, 199},
                    TBlendCase{"FullAlphaReachesSourceBelow", tbmConstantAlpha, 100, 0, 200, 255, 0, 100},
                    TBlendCase{"HalfAlphaRoundsDown", tbmConstantAlpha, 255, 0, 0, 128, 0, 127},
                    TBlendCase{"HalfAlphaDownwards", tbmConstantAlpha, 0, 0, 255, 128, 0, 127},
                    TBlendCase{"NegativeBiasDarkens", tbmConstantAlpha, 100, 0, 100, 0, -50, 50},
                    TBlendCase{"PositiveBiasLightens", tbmConstantAlpha, 100, 0, 100, 0, 27, 127},
                    TBlendCase{"BiasClampsAtWhite", tbmConstantAlpha, 100, 0, 100, 0, 200, 255},
                    TBlendCase{"BiasClampsAtBlack", tbmConstantAlpha, 100, 0, 100, 0, -300, 0},
                    TBlendCase{"LargestWordBiasClampsAtWhite", tbmConstantAlpha, 100, 0, 100, 0, 32767, 255},
                    TBlendCase{"BiasPastAWordStillLightens", tbmConstantAlpha, 100, 0, 100, 0, 40000, 255},
                    TBlendCase{"BiasPastAWordStillDarkens", tbmConstantAlpha, 100, 0, 100, 0, -40000, 0},
                    TBlendCase{"PerPixelTakesSourceAlpha", tbmPerPixelAlpha, 255, 128, 0, 0, 0, 127},
                    TBlendCase{"PerPixelIgnoresConstant", tbmPerPixelAlpha, 255, 0, 40, 255, 0, 40},
                    TBlendCase{"MasterMultipliesAlphas", tbmMasterAlpha, 255, 255, 0, 128, 0, 126},
                    TBlendCase{"MasterWithOpaqueConstant", tbmMasterAlpha, 255, 128, 0, 255, 0, 126},
                    TBlendCase{"MasterWithBias", tbmMasterAlpha, 255, 255, 0, 128, -26, 100}),
    [](const testing::TestParamInfo<TBlendCase>& Info) { return Info.param.Name; });

TEST(BlendLine, BlendsTheAlphaByteLikeTheOthers)
{
    const std::array<uint8_t, 4> Source{0, 0, 0, 200};
    std::array<uint8_t, 4> Destination{0, 0, 0, 100};
    // (200 − 100) × 128 >> 8 = 50, added to 100, gives 150.
    BlendLine(Source.data(), Destination.data(), 1, tbmConstantAlpha, 128, 0);
    EXPECT_EQ(Destination[3], 150);
}

TEST(BlendLine, BlendsEveryPixelOfTheLine)
{
    const std::vector<uint8_t> Source{255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0};
    std::vector<uint8_t> Destination(12, 0);
    // The source holds three pixels but Count is 2, so its third pixel must not reach the
    // destination, whose last four bytes stay 0.
    BlendLine(Source.data(), Destination.data(), 2, tbmConstantAlpha, 128, 0);
    EXPECT_EQ(Destination, (std::vector<uint8_t>{127, 127, 127, 127, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ColorWashLine, MixesTheColourWithoutBias)
{
    // Colour red 255, green 0, blue 0 as a pixel value; alpha byte 0.
    std::vector<uint8_t> Destination{200, 200, 200, 200};
    // In memory the pixel value is the bytes 00, 00, FF, 00. Byte 2 therefore moves from 200
    // toward 255 by 55 × 128 >> 8 = 27, reaching 227, and the other bytes halve to 100.
    ColorWashLine(Destination.data(), 1, 0x00FF0000, 128);
    EXPECT_EQ(Destination, (std::vector<uint8_t>{100, 100, 227, 100}));
}

TEST(ColorWashLine, AlphaZeroKeepsDestination)
{
    std::vector<uint8_t> Destination{1, 2, 3, 4};
    ColorWashLine(Destination.data(), 1, 0x00FFFFFF, 0);
    EXPECT_EQ(Destination, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(ScanlineAddress, CountsRowsFromTheTop)
{
    std::vector<uint8_t> Bits(3 * 2 * 4);
    // Rows are 2 × 4 = 8 bytes. With a positive height, row 0 is the last of the 3 rows in memory;
    // with a negative height it is the first.
    EXPECT_EQ(ScanlineAddress(Bits.data(), 2, 3, 0), Bits.data() + 2 * 8);  // bottom-up
    EXPECT_EQ(ScanlineAddress(Bits.data(), 2, 3, 2), Bits.data());
    EXPECT_EQ(ScanlineAddress(Bits.data(), 2, -3, 0), Bits.data());  // top-down
    EXPECT_EQ(ScanlineAddress(Bits.data(), 2, -3, 2), Bits.data() + 2 * 8);
}

// A small top-down bitmap whose pixels all hold one grey value.
struct TGreyBitmap {
    TGreyBitmap(int32_t W, int32_t H, uint8_t Value) : Pixels(size_t(W) * H * 4, Value), Width(W), Height(H) {}
    // The negative height makes the storage top-down, so row Y of At is memory row Y; At reads
    // only the first byte of a pixel.
    TBitmapBits Bits() { return {Pixels.data(), Width, -Height}; }
    uint8_t At(int32_t X, int32_t Y) const { return Pixels[(size_t(Y) * Width + X) * 4]; }

    std::vector<uint8_t> Pixels;
    int32_t Width;
    int32_t Height;
};

TEST(BlendRect, BlendsTheRectangleAtTheTarget)
{
    TGreyBitmap Source(4, 4, 200);
    TGreyBitmap Destination(4, 4, 0);
    // The 2×1 rectangle lands on (1, 2) and (2, 2), where 200 × 128 >> 8 = 100.
    BlendRect(Source.Bits(), Destination.Bits(), Rect(0, 0, 2, 1), Point(1, 2), tbmConstantAlpha, 128, 0);
    for (int32_t Y = 0; Y < 4; ++Y)
        for (int32_t X = 0; X < 4; ++X)
            EXPECT_EQ(Destination.At(X, Y), (Y == 2 && (X == 1 || X == 2)) ? 100 : 0) << X << "," << Y;
}

TEST(BlendRect, ClipsToBothBitmaps)
{
    // The rectangle reaches past the source on the left and the target past the
    // destination on the right and bottom: only the overlap is blended, and the
    // sanitizers see no access outside either bitmap.
    TGreyBitmap Source(3, 3, 255);
    TGreyBitmap Destination(3, 3, 0);
    // Source column −1 maps to destination column 1, so only source column 0 lands inside the
    // destination, at column 2. Source rows 0 and 1 land on rows 1 and 2, and 255 at alpha 255
    // gives 254.
    BlendRect(Source.Bits(), Destination.Bits(), Rect(-1, 0, 3, 3), Point(1, 1), tbmConstantAlpha, 255, 0);
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t X = 0; X < 3; ++X)
            EXPECT_EQ(Destination.At(X, Y), (X == 2 && Y >= 1) ? 254 : 0) << X << "," << Y;
}

TEST(BlendRect, EmptyOrFarAwayRectanglesChangeNothing)
{
    TGreyBitmap Source(2, 2, 255);
    TGreyBitmap Destination(2, 2, 7);
    // A zero-width rectangle, a target wholly off the left, and a target at the int32 extremes
    // must each leave every byte at 7.
    BlendRect(Source.Bits(), Destination.Bits(), Rect(1, 1, 1, 2), Point(0, 0), tbmConstantAlpha, 255, 0);
    BlendRect(Source.Bits(), Destination.Bits(), Rect(0, 0, 2, 2), Point(-5000, 2), tbmConstantAlpha, 255, 0);
    BlendRect(Source.Bits(), Destination.Bits(), Rect(0, 0, 2, 2), Point(INT32_MAX, INT32_MIN), tbmConstantAlpha,
              255, 0);
    EXPECT_EQ(Destination.Pixels, std::vector<uint8_t>(16, 7));
}

TEST(BlendRect, ColourWashUsesTheRectangleOfTheDestination)
{
    TGreyBitmap Destination(3, 2, 200);
    // Colour wash needs no source, and the Bias argument carries the colour, black here. The
    // rectangle is in destination coordinates, and x 1..4 is clipped to 1..2 on row 1.
    BlendRect({}, Destination.Bits(), Rect(1, 1, 5, 2), Point(0, 0), tbmColorWash, 128, 0x000000);
    EXPECT_EQ(Destination.At(0, 1), 200);
    EXPECT_EQ(Destination.At(1, 1), 100);
    EXPECT_EQ(Destination.At(2, 1), 100);
    EXPECT_EQ(Destination.At(1, 0), 200);
}

TEST(BlendRect, ReadsBottomUpSourcesByVisibleRow)
{
    // Bottom-up storage: the top row of the picture is the last row in memory.
    std::vector<uint8_t> Pixels(2 * 4, 0);
    // Memory row 0 holds 0 and memory row 1 holds 255. The positive height means visible row 0 is
    // memory row 1, so the result is 254; reading memory row 0 would give 0.
    std::fill(Pixels.begin() + 4, Pixels.end(), 255);
    const TBitmapBits Source{Pixels.data(), 1, 2};
    TGreyBitmap Destination(1, 1, 0);
    BlendRect(Source, Destination.Bits(), Rect(0, 0, 1, 1), Point(0, 0), tbmConstantAlpha, 255, 0);
    EXPECT_EQ(Destination.At(0, 0), 254);
}

}
