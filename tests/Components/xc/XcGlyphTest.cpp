/*
 * Tests the glyph object that cuts a bitmap strip into per-state images, along with the glyph list
 * and process-wide cache that hold those images, and the drawing of a glyph beside a caption.
 * Strip builds square test images side by side, and SlotPixel reads one pixel of a list slot, so a
 * test can tell which image a state was mapped to. The tests expect three things:
 * GlyphIndexForState fills the list on demand, a changed bitmap or style empties it, and
 * xc::GlyphCache exists exactly while some TXcGlyph does.
 */
#include "Components/xc/XcGlyph.h"

#include <memory>

#include <gtest/gtest.h>

#include "Components/xc/XcButtonLayout.h"
#include "platform/Graphics.h"

namespace {

// A strip of Count images of Height x Height, image i filled with Colors[i] on a white
// ground whose bottom-left pixel is white.
std::unique_ptr<TBitmap, TObjectDeleter> Strip(int Width, int Height, std::initializer_list<TColor> Colors)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(Width, Height);
    Bitmap->Canvas()->Brush()->SetColor(clWhite);
    Bitmap->Canvas()->FillRect(TRect{0, 0, Width, Height});
    int X = 0;
    for (TColor Color : Colors) {
        Bitmap->Canvas()->Brush()->SetColor(Color);
        // Each image is inset 4 pixels in a Height-wide cell. With Height 16, image 1 covers x
        // from 20 up to 28 and y from 4 up to 12, so the point (8, 8) of a slot lies in the
        // coloured square while the border stays white.
        Bitmap->Canvas()->FillRect(TRect{X + 4, 4, X + Height - 4, Height - 4});
        X += Height;
    }
    return Bitmap;
}

TColor SlotPixel(TXcGlyphList* List, int Slot, int X, int Y)
{
    const TRect R = List->ImageRect(Slot);
    return List->Strip()->Canvas()->Pixels(R.Left + X, R.Top + Y);
}

TEST(XcGlyph, TheBitmapsShapeGivesTheNumberOfGlyphs)
{
    struct TCase {
        int Width;
        int Glyphs;
    };
    const TCase Cases[] = {{64, 4}, {96, 1}, {50, 3}, {16, 1}, {80, 5}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Width);
        TXcGlyph Glyph;
        // Setting 3 and then 0 first shows that after SetGlyph the count comes from the bitmap's
        // shape alone.
        Glyph.SetNumGlyphs(3);
        Glyph.SetNumGlyphs(0);
        auto Bitmap = Strip(Case.Width, 16, {});
        Glyph.SetGlyph(Bitmap.get());
        EXPECT_EQ(Glyph.NumGlyphs(), Case.Glyphs);
    }
}

TEST(XcGlyph, StatesBeyondTheImagesUseTheFirstOrADisabledVersionOfIt)
{
    TXcGlyph Glyph;
    auto Bitmap = Strip(16, 16, {clBlue});
    Glyph.SetGlyph(Bitmap.get());
    // A single image serves both the normal and the down state, while the disabled state, like
    // state 7, gets a second, derived image; the list then holds these two.
    const int Normal = Glyph.GlyphIndexForState(0);
    const int Down = Glyph.GlyphIndexForState(2);
    EXPECT_EQ(Down, Normal);
    const int Disabled = Glyph.GlyphIndexForState(1);
    EXPECT_NE(Disabled, Normal);
    EXPECT_EQ(Glyph.GlyphIndexForState(7), Disabled);
    TXcGlyphList* List = Glyph.GlyphList();
    ASSERT_NE(List, nullptr);
    EXPECT_EQ(List->GlyphCount(), 2);
    EXPECT_EQ(SlotPixel(List, Normal, 8, 8), clBlue);
    EXPECT_NE(SlotPixel(List, Disabled, 8, 8), clBlue);
    EXPECT_EQ(Glyph.GlyphIndexForState(9), -1);

    TXcGlyph Empty;
    EXPECT_EQ(Empty.GlyphIndexForState(0), -1);
}

TEST(XcGlyph, EachStateOfAFullStripTakesItsOwnImage)
{
    TXcGlyph Glyph;
    auto Bitmap = Strip(48, 16, {clBlue, clRed, clLime});
    Glyph.SetGlyph(Bitmap.get());
    ASSERT_EQ(Glyph.NumGlyphs(), 3);
    EXPECT_EQ(SlotPixel(Glyph.GlyphList(), Glyph.GlyphIndexForState(2), 8, 8), clLime);
    EXPECT_EQ(SlotPixel(Glyph.GlyphList(), Glyph.GlyphIndexForState(1), 8, 8), clRed);
    // States past the third image fall back: the test expects state 7 to show the second image and
    // state 5 the first.
    EXPECT_EQ(SlotPixel(Glyph.GlyphList(), Glyph.GlyphIndexForState(7), 8, 8), clRed);
    EXPECT_EQ(SlotPixel(Glyph.GlyphList(), Glyph.GlyphIndexForState(5), 8, 8), clBlue);

    Glyph.SetStyle(1);
    // Changing the style drops the list; the next GlyphIndexForState rebuilds it, and the equal
    // red, green and blue bytes checked below show that the rebuilt image is grey.
    EXPECT_EQ(Glyph.GlyphList(), nullptr);
    const int Normal = Glyph.GlyphIndexForState(0);
    const TColor Grey = SlotPixel(Glyph.GlyphList(), Normal, 8, 8);
    EXPECT_NE(Grey, clBlue);
    EXPECT_EQ(Grey & 0xFF, (Grey >> 8) & 0xFF);
    EXPECT_EQ(Grey & 0xFF, (Grey >> 16) & 0xFF);
}

TEST(XcGlyph, GlyphsOfOneSizeShareAListFreedWithTheLast)
{
    auto Bitmap = Strip(16, 16, {clBlue});
    {
        auto First = std::make_unique<TXcGlyph>();
        auto Second = std::make_unique<TXcGlyph>();
        ASSERT_NE(xc::GlyphCache, nullptr);
        First->SetGlyph(Bitmap.get());
        Second->SetGlyph(Bitmap.get());
        First->GlyphIndexForState(0);
        Second->GlyphIndexForState(0);
        // Both glyphs add their own image to one shared list, so its count follows the living
        // glyphs: 2, then 1 once First is freed.
        EXPECT_EQ(First->GlyphList(), Second->GlyphList());
        EXPECT_EQ(First->GlyphList()->GlyphCount(), 2);
        First.reset();
        EXPECT_EQ(Second->GlyphList()->GlyphCount(), 1);
        EXPECT_FALSE(xc::GlyphCache->IsEmpty());
    }
    // Freeing the last glyph frees the cache as well.
    EXPECT_EQ(xc::GlyphCache, nullptr);
}

TEST(XcGlyph, TheCacheLivesUntilTheLastGlyphGoesEvenWhenItHoldsNoList)
{
    auto First = std::make_unique<TXcGlyph>();
    auto Second = std::make_unique<TXcGlyph>();
    TXcGlyphCache* Cache = xc::GlyphCache;
    ASSERT_NE(Cache, nullptr);
    EXPECT_TRUE(Cache->IsEmpty());
    First.reset();
    EXPECT_EQ(xc::GlyphCache, Cache);
    Second.reset();
    EXPECT_EQ(xc::GlyphCache, nullptr);
}

TEST(XcGlyph, AChangedBitmapDropsTheImagesAndTellsOnce)
{
    TXcGlyph Glyph;
    auto Bitmap = Strip(16, 16, {clBlue});
    Glyph.SetGlyph(Bitmap.get());
    Glyph.GlyphIndexForState(0);
    ASSERT_NE(Glyph.GlyphList(), nullptr);
    int Changes = 0;
    Glyph.OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &Glyph);
        ++Changes;
    };
    // Resizing the bitmap in place must notify exactly once, with the glyph as sender, and must
    // discard the built images.
    Glyph.Glyph()->SetSize(32, 16);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Glyph.GlyphList(), nullptr);
}

TEST(XcGlyph, AHandlerThatDrawsAtANewBitmapFindsItsNumberOfGlyphs)
{
    TXcGlyph Glyph;
    auto Four = Strip(64, 16, {clRed, clBlue, clLime, clYellow});
    int Changes = 0;
    Glyph.OnChange = [&](TObject*) {
        ++Changes;
        // The count is already taken from the new bitmap when OnChange runs, so a handler can
        // build images inside it.
        EXPECT_EQ(Glyph.NumGlyphs(), 4);
        Glyph.GlyphIndexForState(0);
    };
    Glyph.SetGlyph(Four.get());
    EXPECT_EQ(Changes, 1);
    const int Slot = Glyph.GlyphIndexForState(0);
    ASSERT_NE(Glyph.GlyphList(), nullptr);
    EXPECT_EQ(Glyph.GlyphList()->Width(), 16);
    EXPECT_EQ(SlotPixel(Glyph.GlyphList(), Slot, 8, 8), clRed);
}

TEST(XcGlyph, FreedSlotsAreReusedAndCounted)
{
    EXPECT_THROW(TXcGlyphList(0, 16), EInvalidGraphicOperation);
    TXcGlyphList List(16, 16);
    auto Bitmap = Strip(16, 16, {clBlue});
    EXPECT_EQ(List.AddGlyph(Bitmap.get(), clWhite), 0);
    EXPECT_EQ(List.AddGlyph(Bitmap.get(), clWhite), 1);
    List.RemoveGlyph(0);
    // The second removal of slot 0 does not lower the count again; AllocSlot then hands back the
    // freed slot 0 before a fresh slot 2.
    List.RemoveGlyph(0);
    EXPECT_EQ(List.GlyphCount(), 1);
    EXPECT_EQ(List.AllocSlot(), 0);
    EXPECT_EQ(List.AllocSlot(), 2);
    EXPECT_EQ(List.Count(), 3);
}

TEST(XcGlyph, DrawnWithoutTextTheStatesImageSitsInTheMiddle)
{
    TXcGlyph Glyph;
    auto Bitmap = Strip(32, 16, {clBlue, clRed});
    Glyph.SetGlyph(Bitmap.get());
    TXcButtonLayout Layout;
    struct TCase {
        int State;
        TColor Middle;
    };
    const TCase Cases[] = {{0, clBlue}, {1, clRed}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.State);
        std::unique_ptr<TBitmap, TObjectDeleter> Target(New<TBitmap>());
        Target->SetPixelFormat(pf24bit);
        Target->SetSize(40, 30);
        Target->Canvas()->Brush()->SetColor(clLime);
        Target->Canvas()->FillRect(TRect{0, 0, 40, 30});
        Glyph.DrawWithCaption(Target->Canvas(), "", nullptr, TRect{0, 0, 40, 30}, Case.State, &Layout, gtEnabled, false,
                              0);
        EXPECT_EQ(Target->Canvas()->Pixels(20, 15), Case.Middle);
        // The 16 x 16 image is centred at (12, 7) in the 40 x 30 target. That puts (20, 15) in its
        // square and (13, 8) on its white border, which must show the lime beneath.
        EXPECT_EQ(Target->Canvas()->Pixels(13, 8), clLime);
        EXPECT_EQ(Target->Canvas()->Pixels(1, 1), clLime);
    }
}

}  // namespace
