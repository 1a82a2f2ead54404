// The effect pixel routines on tiny bitmaps.
#include "Components/xc/XcBitmapEffects.h"

#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Graphics.h"

namespace {
using TEffectBitmap = std::unique_ptr<TBitmap, TObjectDeleter>;

// A bitmap of the given pixels, row by row.
TEffectBitmap EffectBitmap(int Width, const std::vector<TColor>& Pixels, TPixelFormat Format = pf24bit)
{
    TEffectBitmap B(New<TBitmap>());
    B->SetPixelFormat(Format);
    const int Height = static_cast<int>(Pixels.size()) / Width;
    B->SetSize(Width, Height);
    for (int I = 0; I < static_cast<int>(Pixels.size()); ++I)
        B->Canvas()->SetPixels(I % Width, I / Width, Pixels[I]);
    return B;
}

std::vector<TColor> PixelsOf(TBitmap* B)
{
    std::vector<TColor> Result;
    for (int Y = 0; Y < B->Height(); ++Y)
        for (int X = 0; X < B->Width(); ++X)
            Result.push_back(B->Canvas()->Pixels(X, Y));
    return Result;
}

// Distinct colours, so any misplaced pixel shows.
constexpr TColor C1 = 0x00102030, C2 = 0x00405060, C3 = 0x00708090;
constexpr TColor C4 = 0x00A0B0C0, C5 = 0x00D0E0F0, C6 = 0x00010203;

TEST(XcBitmapEffects, FlipsInPlace)
{
    for (TPixelFormat Format : {pf24bit, pf32bit}) {
        SCOPED_TRACE(int(Format));
        auto B = EffectBitmap(3, {C1, C2, C3, C4, C5, C6}, Format);
        // Source and target are the same bitmap at the same point, so the two rows swap in place;
        // the horizontal flip then reverses each row.
        FlipBitmapVertical(B.get(), Rect(0, 0, 3, 2), B.get(), {0, 0});
        EXPECT_EQ(PixelsOf(B.get()), (std::vector<TColor>{C4, C5, C6, C1, C2, C3}));
        FlipBitmapHorizontal(B.get(), Rect(0, 0, 3, 2), B.get(), {0, 0});
        EXPECT_EQ(PixelsOf(B.get()), (std::vector<TColor>{C6, C5, C4, C3, C2, C1}));
    }
}

TEST(XcBitmapEffects, FlipIntoAnotherBitmapAndPartOfARow)
{
    auto Source = EffectBitmap(3, {C1, C2, C3, C4, C5, C6});
    auto Target = EffectBitmap(3, {0, 0, 0, 0, 0, 0}, pf32bit);
    // Only source columns 1 and 2 are flipped, into target columns 0 and 1; column 2 stays 0, and
    // the 32-bit target is turned to 24 bits.
    FlipBitmapHorizontal(Source.get(), Rect(1, 0, 3, 2), Target.get(), {0, 0});
    EXPECT_EQ(Target->PixelFormat(), pf24bit);
    EXPECT_EQ(PixelsOf(Target.get()), (std::vector<TColor>{C3, C2, 0, C6, C5, 0}));
}

TEST(XcBitmapEffects, GreyScaleRoundsHalvesToEven)
{
    auto B = EffectBitmap(4, {clRed, clLime, clBlue, clWhite});
    GrayScaleBitmap(B.get(), Rect(0, 0, 4, 1), B.get(), {0, 0});
    // The expected channels add up: red 76 + green 150 + blue 28 = 254, so white comes out as
    // 0xFE, not 0xFF.
    EXPECT_EQ(PixelsOf(B.get()), (std::vector<TColor>{0x4C4C4C, 0x969696, 0x1C1C1C, 0xFEFEFE}));
}

TEST(XcBitmapEffects, InvertAndBrightnessClamp)
{
    auto B = EffectBitmap(2, {0x00C86400, 0x00FFFFFF});
    InvertBitmap(B.get(), Rect(0, 0, 2, 1), B.get(), {0, 0});
    // Each byte becomes 255 minus itself: C8, 64, 00 turn into 37, 9B, FF.
    EXPECT_EQ(PixelsOf(B.get()), (std::vector<TColor>{0x00379BFF, 0x00000000}));

    const struct {
        int Delta;
        TColor Result;
    } Cases[] = {{100, 0x00FFC864}, {-255, 0x00000000}, {0, 0x00C86400}, {-100, 0x00640000}};
    for (const auto& C : Cases) {
        auto Bright = EffectBitmap(1, {0x00C86400});
        BrightenBitmap(Bright.get(), Rect(0, 0, 1, 1), Bright.get(), {0, 0}, C.Delta);
        EXPECT_EQ(PixelsOf(Bright.get())[0], C.Result) << C.Delta;
    }
}

TEST(XcBitmapEffects, RectanglesAreCutToTheBitmaps)
{
    auto B = EffectBitmap(2, {clBlack, clBlack, clBlack, clBlack});
    // The oversized rectangle and the matching negative point are cut to the 2 by 2 bitmap, so all
    // four pixels brighten by 16.
    BrightenBitmap(B.get(), Rect(-5, -5, 50, 50), B.get(), {-5, -5}, 16);
    EXPECT_EQ(PixelsOf(B.get()), (std::vector<TColor>(4, 0x101010)));
    // Written at 1,1, only source pixel 0,0 fits, giving 0xFF - 0x10 = 0xEF at 1,1.
    InvertBitmap(B.get(), Rect(0, 0, 2, 2), B.get(), {1, 1});
    EXPECT_EQ(PixelsOf(B.get()), (std::vector<TColor>{0x101010, 0x101010, 0x101010, 0xEFEFEF}));
    // A one-row flip and a rectangle wholly outside the bitmap both leave it unchanged.
    FlipBitmapVertical(B.get(), Rect(0, 1, 9, 9), B.get(), {0, 1});
    GrayScaleBitmap(B.get(), Rect(3, 3, 9, 9), B.get(), {0, 0});
    EXPECT_EQ(PixelsOf(B.get()), (std::vector<TColor>{0x101010, 0x101010, 0x101010, 0xEFEFEF}));
}

TEST(XcBitmapEffects, OtherFormatsAreCopiedUnchanged)
{
    auto Source = EffectBitmap(2, {clRed, clBlue}, pf16bit);
    auto Target = EffectBitmap(1, {clWhite});
    // The 16-bit source is copied into the target as is, format included, and both report 0 bytes
    // per pixel.
    InvertBitmap(Source.get(), Rect(0, 0, 2, 1), Target.get(), {0, 0});
    EXPECT_EQ(Target->PixelFormat(), pf16bit);
    EXPECT_EQ(PixelsOf(Target.get()), PixelsOf(Source.get()));
    EXPECT_EQ(GetBytesPerPixel(Source.get()), 0);
    EXPECT_EQ(GetBytesPerPixel(Target.get()), 0);
}

TEST(XcBitmapEffects, BlendMovesFromTheSecondTowardsTheFirst)
{
    const struct {
        double Factor;
        int Result;
    } Cases[] = {{0.6, 160}, {1.0, 200}, {0.0, 100}, {1.5, 200}, {-1.0, 100}, {0.5, 150}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Factor);
        auto S1 = EffectBitmap(1, {0x00C8C8C8});
        auto S2 = EffectBitmap(1, {0x00646464}, pf32bit);
        auto Target = EffectBitmap(1, {clBlack}, pf32bit);
        BlendBitmaps(S1.get(), S2.get(), Rect(0, 0, 1, 1), {0, 0}, Target.get(), C.Factor, {0, 0});
        EXPECT_EQ(Target->PixelFormat(), pf24bit);
        const TColor Grey = static_cast<TColor>(C.Result * 0x010101);
        EXPECT_EQ(PixelsOf(Target.get())[0], Grey);
    }
    // A factor that is no number blends nothing in.
    {
        auto S1 = EffectBitmap(1, {0x00C8C8C8});
        auto S2 = EffectBitmap(1, {0x00646464});
        EXPECT_NO_THROW(BlendBitmaps(S1.get(), S2.get(), Rect(0, 0, 1, 1), {0, 0}, S1.get(),
                                     std::numeric_limits<double>::quiet_NaN(), {0, 0}));
        EXPECT_EQ(PixelsOf(S1.get())[0], 0x00646464);
    }
    // Down to zero: s2 + round(d * f) below s2.
    auto S1 = EffectBitmap(1, {0x00000000});
    auto S2 = EffectBitmap(1, {0x00FFFFFF});
    // d = 0 - 255 = -255, and × 0.6 that is -153, so 255 - 153 = 102 = 0x66.
    BlendBitmaps(S1.get(), S2.get(), Rect(0, 0, 1, 1), {0, 0}, S1.get(), 0.6, {0, 0});
    EXPECT_EQ(PixelsOf(S1.get())[0], 0x00666666);
}

TEST(XcBitmapEffects, BlendIsCutToAllThreeBitmaps)
{
    auto S1 = EffectBitmap(3, {0x00C8C8C8, 0x00C8C8C8, 0x00C8C8C8});
    auto S2 = EffectBitmap(2, {0x00646464, 0x00646464});
    auto Target = EffectBitmap(3, {clBlack, clBlack, clBlack});
    // Source 2 is read from x 1 and is only 2 wide, so only target x 0 is blended: 100 + 60 = 160
    // = 0xA0.
    BlendBitmaps(S1.get(), S2.get(), Rect(0, 0, 3, 1), {1, 0}, Target.get(), 0.6, {0, 0});
    EXPECT_EQ(PixelsOf(Target.get()), (std::vector<TColor>{0x00A0A0A0, clBlack, clBlack}));
    // Cut to all three bitmaps, only x 0 and 1 remain, and factor 0 copies source 2's 100 there.
    BlendBitmaps(S1.get(), S2.get(), Rect(-2, 0, 9, 9), {-2, 0}, Target.get(), 0.0, {-2, 0});
    EXPECT_EQ(PixelsOf(Target.get()), (std::vector<TColor>{0x00646464, 0x00646464, clBlack}));
}

TEST(XcBitmapEffects, BlendRefusesOtherFormatsByName)
{
    const char* Names[] = {"Source 1", "Source 2", "Target"};
    for (int Wrong = 0; Wrong < 3; ++Wrong) {
        TEffectBitmap Bitmaps[3] = {EffectBitmap(1, {clRed}), EffectBitmap(1, {clRed}), EffectBitmap(1, {clRed})};
        // Exactly one bitmap is 16-bit, and the error message must name that one.
        Bitmaps[Wrong]->SetPixelFormat(pf16bit);
        try {
            BlendBitmaps(Bitmaps[0].get(), Bitmaps[1].get(), Rect(0, 0, 1, 1), {0, 0}, Bitmaps[2].get(), 0.5, {0, 0});
            ADD_FAILURE() << Names[Wrong];
        } catch (const EXcWrongPixelFormat& E) {
            EXPECT_EQ(E.Message(), std::string("Wrong PixelFormat in ") + Names[Wrong] + " bitmap!");
        }
    }
}
}
