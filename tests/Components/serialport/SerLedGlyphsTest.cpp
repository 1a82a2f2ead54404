/*
 * Checks DrawLedGlyph: each of six colour names, as "LED" plus colour plus ON or OFF, draws a
 * square 4-bit bitmap of LedGlyphSize whose centre pixel differs between on and off and from its
 * corner at (0, 14), while other names return false and leave the bitmap empty.
 */
#include "Components/serialport/SerLedGlyphs.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

using TOwnedBitmap = std::unique_ptr<TBitmap, TObjectDeleter>;

TEST(SerLedGlyphs, EveryLedNameHasADistinctSixteenColourGlyph)
{
    const char* Colours[] = {"RED", "GREEN", "BLUE", "YELLOW", "PURPLE", "BULB"};
    for (const char* Colour : Colours) {
        SCOPED_TRACE(Colour);
        TOwnedBitmap On(New<TBitmap>());
        TOwnedBitmap Off(New<TBitmap>());
        ASSERT_TRUE(DrawLedGlyph(std::string("LED") + Colour + "ON", On.get()));
        ASSERT_TRUE(DrawLedGlyph(std::string("LED") + Colour + "OFF", Off.get()));
        for (TBitmap* B : {On.get(), Off.get()}) {
            EXPECT_EQ(B->Width(), LedGlyphSize);
            EXPECT_EQ(B->Height(), LedGlyphSize);
            EXPECT_EQ(B->PixelFormat(), pf4bit);
        }
        EXPECT_NE(On->Canvas()->Pixels(7, 7), Off->Canvas()->Pixels(7, 7));
        EXPECT_NE(On->Canvas()->Pixels(7, 7), On->Canvas()->Pixels(0, 14));
    }
}

TEST(SerLedGlyphs, UnknownNamesDrawNothing)
{
    TOwnedBitmap B(New<TBitmap>());
    // A known colour without its ON or OFF suffix is rejected, as is an unknown colour with one.
    EXPECT_FALSE(DrawLedGlyph("LEDRED", B.get()));
    EXPECT_FALSE(DrawLedGlyph("LEDWHITEON", B.get()));
    EXPECT_TRUE(B->Empty());
}

}
