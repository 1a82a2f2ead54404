/*
 * Tests of fast pixel access. TskFast24 and TskFast32 attach to 24- and 32-bit bitmaps and reach
 * pixels through Start and the row step Delta, while the shared TskFastSum24 blends a source
 * rectangle into a destination by Alpha. Each test builds its bitmaps with CreateBmp24 or
 * CreateBmp32 and frees them itself.
 */
#include "Components/skins/kBlendGraph.h"

#include <array>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Components/skins/kGraphUtils.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"


TEST(SkinFastAccess, AttachAnswersFalseForNilAndBitmapsBelowTwoByTwo)
{
    struct TCase {
        int Width, Height;
        bool Bound;
    };
    // Attach refuses a bitmap with either side below 2 and leaves Width at 0; 2 x 2 is the
    // smallest accepted size.
    const TCase Cases[] = {{1, 100, false}, {100, 1, false}, {0, 0, false}, {2, 2, true}, {7, 3, true}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Width << " x " << Case.Height);
        TBitmap* Bmp24 = CreateBmp24(Case.Width, Case.Height);
        TBitmap* Bmp32 = CreateBmp32(Case.Width, Case.Height);
        TskFast24 Fast24;
        TskFast32 Fast32;
        EXPECT_EQ(Fast24.Attach(Bmp24), Case.Bound);
        EXPECT_EQ(Fast32.Attach(Bmp32), Case.Bound);
        EXPECT_EQ(Fast24.Width, Case.Bound ? Case.Width : 0);
        EXPECT_EQ(Fast32.Width, Case.Bound ? Case.Width : 0);
        Bmp24->Free();
        Bmp32->Free();
    }
    TskFast24 Fast24;
    TskFast32 Fast32;
    EXPECT_FALSE(Fast24.Attach(nullptr));
    EXPECT_FALSE(Fast32.Attach(nullptr));
}

TEST(SkinFastAccess, AnotherPixelFormatFailsTheAssertion)
{
    TBitmap* Bmp32 = CreateBmp32(4, 4);
    TBitmap* Bmp24 = CreateBmp24(4, 4);
    TskFast24 Fast24;
    TskFast32 Fast32;
    // Each lambda attaches a bitmap of the other format. The attach raises EAssertionFailed with
    // its text and BlendGraphPath instead of returning false.
    for (auto Attach : {std::function<void()>([&] { Fast24.Attach(Bmp32); }),
                        std::function<void()>([&] { Fast32.Attach(Bmp24); })}) {
        try {
            Attach();
            ADD_FAILURE() << "no assertion";
        } catch (const EAssertionFailed& E) {
            EXPECT_EQ(E.Text(), "Bitmap format is not supported");
            EXPECT_EQ(E.Path(), BlendGraphPath);
        }
    }
    Bmp32->Free();
    Bmp24->Free();
}

TEST(SkinFastAccess, PixelsReadTheSameOnBottomUpAndTopDownImages)
{
    TBitmap* Bmp = CreateBmp24(5, 4);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 5; ++X)
            Bmp->Canvas()->SetPixels(X, Y, RGB(10 * X, 20 * Y, 7 * X + Y));
    TskFast24 BottomUp;
    ASSERT_TRUE(BottomUp.Attach(Bmp));
    // The bitmap is bottom-up, so Delta is negative and moving down one row steps back in memory.
    EXPECT_LT(BottomUp.Delta, 0);

    // The same pixels laid out top row first, as a top-down DIB holds them.
    const int Stride = 16;
    std::vector<uint8_t> TopDownBytes(Stride * 4);
    for (int Y = 0; Y < 4; ++Y)
        std::copy_n(static_cast<uint8_t*>(Bmp->ScanLine(Y)), 15, TopDownBytes.data() + Y * Stride);
    TskFast24 TopDown;
    // The fields are set by hand without Attach, to describe a top-down layout with a positive
    // Delta.
    TopDown.Width = 5;
    TopDown.Height = 4;
    TopDown.Start = TopDownBytes.data();
    TopDown.Delta = Stride;

    for (const TskFast24* Fast : {&BottomUp, &TopDown})
        for (int Y = 0; Y < 4; ++Y)
            for (int X = 0; X < 5; ++X)
                EXPECT_EQ(Fast->GetPixel(X, Y), Bmp->Canvas()->Pixels(X, Y)) << X << ", " << Y;
    Bmp->Free();
}

TEST(SkinFastAccess, ThirtyTwoBitPixelsCarryAlphaInTheTopByte)
{
    TBitmap* Bmp = CreateBmp32(3, 3);
    TskFast32 Fast;
    ASSERT_TRUE(Fast.Attach(Bmp));
    Fast.SetPixel(2, 1, static_cast<TColor>(0x80112233));
    EXPECT_EQ(static_cast<uint32_t>(Fast.GetPixel(2, 1)), 0x80112233u);
    // TColor holds red in its low byte, so 0x80112233 means red 0x33, green 0x22 and blue 0x11.
    // The pixel at x 2 starts at byte 2 * 4 = 8 of its row.
    const auto* Row = static_cast<const uint8_t*>(Bmp->ScanLine(1));
    EXPECT_EQ(Row[8], 0x11);   // blue
    EXPECT_EQ(Row[9], 0x22);
    EXPECT_EQ(Row[10], 0x33);  // red
    EXPECT_EQ(Row[11], 0x80);  // alpha
    Bmp->Free();
}

TEST(SkinFastAccess, BlendRectWeighsTheDestinationByAlphaWithExactEnds)
{
    // The six values serve as row bytes, column bytes and alphas, one per row and column of the 6
    // x 6 bitmaps.
    const std::array<int, 6> Values{0, 1, 127, 128, 254, 255};
    for (int Alpha : Values) {
        TBitmap* Dst = CreateBmp24(6, 6);
        TBitmap* Src = CreateBmp24(6, 6);
        // Each destination row holds one byte value, each source column another.
        for (int Y = 0; Y < 6; ++Y) {
            auto* D = static_cast<uint8_t*>(Dst->ScanLine(Y));
            auto* S = static_cast<uint8_t*>(Src->ScanLine(Y));
            for (int Byte = 0; Byte < 18; ++Byte) {
                D[Byte] = static_cast<uint8_t>(Values[Y]);
                // Byte / 3 gives the pixel column, so all three channels of a pixel hold the same
                // value.
                S[Byte] = static_cast<uint8_t>(Values[Byte / 3]);
            }
        }
        // SharedFastSum24 hands out one shared object, so each pass attaches again and sets every
        // rectangle field.
        TskFastSum24& Sum = SharedFastSum24();
        ASSERT_TRUE(Sum.Attach(Src, Dst));
        Sum.Alpha = static_cast<uint8_t>(Alpha);
        Sum.DstX1 = 0, Sum.DstY1 = 0, Sum.DstX2 = 6, Sum.DstY2 = 6;
        Sum.SrcX1 = 0, Sum.SrcY1 = 0, Sum.SrcX2 = 6, Sum.SrcY2 = 6;
        Sum.BlendRect();
        for (int Y = 0; Y < 6; ++Y) {
            const auto* D = static_cast<const uint8_t*>(Dst->ScanLine(Y));
            for (int X = 0; X < 6; ++X) {
                SCOPED_TRACE(testing::Message() << "A " << Alpha << " D " << Values[Y] << " S " << Values[X]);
                // Alpha weighs the destination and the sum is rounded. For example, with Alpha
                // 128, D 255 and S 0: (32640 + 127) / 255 = 128.
                const int Expected = (Values[Y] * Alpha + Values[X] * (255 - Alpha) + 127) / 255;
                // Only the first channel of each pixel is checked.
                EXPECT_EQ(D[3 * X], Expected);
                if (Alpha == 255) {
                    EXPECT_EQ(D[3 * X], Values[Y]);
                }
                if (Alpha == 0) {
                    EXPECT_EQ(D[3 * X], Values[X]);
                }
            }
        }
        Dst->Free();
        Src->Free();
    }
}

TEST(SkinFastAccess, BlendRectAlignsTheSourceAtTheBottomAndLeftAndStaysInsideBoth)
{
    TBitmap* Dst = CreateBmp24(8, 8);
    TBitmap* Src = CreateBmp24(4, 4);
    Src->Canvas()->Brush()->SetColor(clWhite);
    Src->Canvas()->FillRect(Rect(0, 0, 4, 4));
    Src->Canvas()->SetPixels(1, 3, clRed);
    TskFastSum24& Sum = SharedFastSum24();
    ASSERT_TRUE(Sum.Attach(Src, Dst));
    // Alpha 0 gives the source value unchanged, so each blended destination pixel shows its source
    // colour.
    Sum.Alpha = 0;
    // A destination rectangle larger than the source: only what both hold is blended.
    Sum.DstX1 = 3, Sum.DstY1 = 2, Sum.DstX2 = 9, Sum.DstY2 = 6;
    Sum.SrcX1 = 1, Sum.SrcY1 = 0, Sum.SrcX2 = 7, Sum.SrcY2 = 4;
    Sum.BlendRect();
    EXPECT_EQ(Dst->Canvas()->Pixels(3, 5), clRed);      // source (1, 3)
    EXPECT_EQ(Dst->Canvas()->Pixels(5, 2), clWhite);    // source (3, 0)
    EXPECT_EQ(Dst->Canvas()->Pixels(6, 2), clBlack);    // source column 4 lies outside
    // Destination x 2 lies left of DstX1, and y 6 lies at the exclusive DstY2, so both stay black.
    EXPECT_EQ(Dst->Canvas()->Pixels(2, 3), clBlack);
    EXPECT_EQ(Dst->Canvas()->Pixels(3, 6), clBlack);
    Dst->Free();
    Src->Free();
}
