// The section backgrounds and skin items of kGraphUtils over the test-made skin.
#include "Components/skins/engine/kGraphUtils.h"

#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "tests/Components/skins/SkinPaintFixture.h"
#include "tests/Components/skins/SkinTestControls.h"

using namespace skinfixture;

namespace {
// Colour of every pixel the painters must not touch; a check that still finds it outside R proves
// the painting stayed inside.
constexpr TColor Blank = RGB(1, 2, 3);

// Gives each parent pixel its own colour, so a wrong offset reads a different pixel: X x 13 stays
// below 256 for X up to 19, and Y x 3 stays below 256 for all 40 rows.
TColor ParentAt(int X, int Y)
{
    return RGB((X * 13) % 256, (Y * 3) % 256, 140);
}

// A 40 x 40 24-bit bitmap of ParentAt colours; callers hand it to a TBmpHolder that frees it.
TBitmap* ParentImage()
{
    TBitmap* Bmp = CreateBmp24(40, 40);
    for (int Y = 0; Y < 40; ++Y)
        for (int X = 0; X < 40; ++X)
            Bmp->Canvas()->SetPixels(X, Y, ParentAt(X, Y));
    return Bmp;
}

// D x A + S x (255 - A) per channel, as every alpha-byte blend.
TColor Weighed(TColor D, TColor S, int A)
{
    // Adding 127 before dividing by 255 rounds to the nearest value instead of cutting, e.g. 255 x
    // 102 + 0 x 153 + 127 = 26137, / 255 = 102.
    auto Mix = [A](int DC, int SC) { return (DC * A + SC * (255 - A) + 127) / 255; };
    return RGB(Mix(GetRValue(D), GetRValue(S)), Mix(GetGValue(D), GetGValue(S)), Mix(GetBValue(D), GetBValue(S)));
}

// F is P's share and 1 - F is C's; nearbyint rounds in the default mode, so with F = 0.5 an exact
// half goes to the even value.
TColor Halfway(TColor P, TColor C, double F)
{
    auto Mix = [F](int PC, int CC) { return static_cast<int>(std::nearbyint(F * PC + (1 - F) * CC)); };
    return RGB(Mix(GetRValue(P), GetRValue(C)), Mix(GetGValue(P), GetGValue(C)), Mix(GetBValue(P), GetBValue(C)));
}

// Panel returns the first section by reference, so each change a test makes reaches the manager
// that the painting calls read.
struct TSectionPainterTest : TSkinPaintFixture {
    TkGeneralData& Panel() { return Manager->Sections()[0]; }
};
}

TEST_F(TSectionPainterTest, TransparencyLetsThatShareOfTheParentShowThrough)
{
    TBmpHolder Parent(ParentImage());
    const TColor Own = Panel().Color;
    const TColor ParentColour = RGB(200, 150, 100);
    struct TCase {
        int Transparency;
        bool Image;
        TColor Expected;   // at (5, 4) of R, R at (2, 3) in Bmp, Offset (1, 1) in the parent
    };
    // In the image cases the parent pixel is the cache offset plus Offset plus the place in R: 4 +
    // 1 + 5 = 10 and 6 + 1 + 4 = 11. A transparency of 40 is expected as weight 102 (40 x 255 /
    // 100) of the parent.
    const TCase Cases[] = {
        {0, true, Own},
        {100, true, ParentAt(4 + 1 + 5, 6 + 1 + 4)},
        {40, true, Weighed(ParentAt(4 + 1 + 5, 6 + 1 + 4), Own, 102)},
        {0, false, Own},
        {100, false, ParentColour},
        {40, false, Weighed(ParentColour, Own, 102)},
        {140, false, ParentColour},   // held to 100
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Transparency << (Case.Image ? " over an image" : " over a colour"));
        Panel().Transparency = Case.Transparency;
        // Without an image, the cache description carries only ParentColour as the fill that a
        // see-through section shows.
        const TskCacheInfo CI =
            Case.Image ? MakeCacheInfo(Parent.get(), 4, 6) : TskCacheInfo{nullptr, 0, 0, ParentColour, false};
        TBmpHolder Bmp(FilledBmp(20, 20, Blank));
        PaintSectionBg(0, "PANEL", CI, 0, Rect(2, 3, 12, 11), Point(1, 1), Bmp.get(), Manager, -1, -1,
                       TransparentColor);
        EXPECT_EQ(At(Bmp.get(), 2 + 5, 3 + 4), Case.Expected);
        // R's right and bottom edges are exclusive, so (12, 11) lies just outside R, and (1, 3)
        // lies left of it.
        EXPECT_EQ(At(Bmp.get(), 12, 11), Blank);
        EXPECT_EQ(At(Bmp.get(), 1, 3), Blank);
    }
}

TEST_F(TSectionPainterTest, GradientAndTextureMixThenTheColourFillsTheRestOfAHundred)
{
    const TColor GradColour = RGB(0, 200, 100);
    Panel().GradientPercent = 30;
    Panel().ImagePercent = 20;
    Panel().GradientData = "25600;25600;100;0;0";   // one colour: blue 100, green 200 read as raw bytes
    PrepareGradArray("6604800;6604800;100;0;0", Panel().GradientArray);
    TBmpHolder Bmp(FilledBmp(20, 20, Blank));
    PaintSectionBg(0, "PANEL", EmptyCacheInfo, 0, Rect(0, 0, 10, 8), Point(0, 0), Bmp.get(), Manager, -1, -1,
                   TransparentColor);
    // The texture found by name (PATTERN), 51/255 of it kept under the gradient, then half COLOR.
    for (TPoint P : {Point(0, 0), Point(6, 5)}) {
        // The texture repeats every 5 columns and 4 rows from R's top-left, so (6, 5) reads
        // texture pixel (1, 1). 51 is 20 x 255 / 100, and the half for COLOR is the 100 - 30 - 20
        // left over.
        const TColor Textured = Weighed(TexturePixel(P.X % 5, P.Y % 4), GradColour, 51);
        EXPECT_EQ(At(Bmp.get(), P.X, P.Y), Halfway(Textured, Panel().Color, 0.5)) << P.X << ", " << P.Y;
    }
}

// Any state but 0 paints the section's hot colour, transparency and gradient.
TEST_F(TSectionPainterTest, AHotStateTakesTheHotValuesOfTheSection)
{
    const TColor NormalGrad = RGB(0, 200, 100);
    const TColor HotGrad = RGB(100, 0, 200);
    const TColor HotColour = RGB(30, 60, 90);
    const TColor ParentColour = RGB(200, 150, 100);
    // Percent and Transparency hold the normal values, the Hot fields the hot ones; Normal and Hot
    // give the colour expected at (4, 4) in state 0 and state 1.
    struct TCase {
        const char* Name;
        int Percent, HotPercent, Transparency, HotTransparency;
        TColor Normal, Hot;
    } Cases[] = {
        {"gradient both", 100, 100, 0, 0, NormalGrad, HotGrad},
        {"gradient normal only", 100, 0, 0, 0, NormalGrad, HotColour},
        {"gradient hot only", 0, 100, 0, 0, Panel().Color, HotGrad},
        {"see-through hot only", 0, 0, 0, 100, Panel().Color, ParentColour},
        {"see-through normal only", 0, 0, 100, 0, ParentColour, HotColour},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Panel().HotColor = HotColour;
        Panel().GradientPercent = Case.Percent;
        Panel().HotGradientPercent = Case.HotPercent;
        Panel().Transparency = Case.Transparency;
        Panel().HotTransparency = Case.HotTransparency;
        // Textures are off in both states, so only gradient, colour and transparency decide the
        // pixel.
        Panel().ImagePercent = Panel().HotImagePercent = 0;
        Panel().GradientData = "6604800;6604800;100;0;0";
        Panel().HotGradientData = "13107300;13107300;100;0;0";
        // The arrays are rebuilt from the data strings in every case; the pixel expectations
        // depend on them.
        PrepareGradArray(Panel().GradientData, Panel().GradientArray);
        PrepareGradArray(Panel().HotGradientData, Panel().HotGradientArray);
        // State 1 stands for every state but 0.
        for (int State : {0, 1}) {
            const TskCacheInfo CI{nullptr, 0, 0, ParentColour, false};
            TBmpHolder Bmp(FilledBmp(20, 20, Blank));
            PaintSectionBg(0, "PANEL", CI, State, Rect(0, 0, 10, 8), Point(0, 0), Bmp.get(), Manager, -1, -1,
                           TransparentColor);
            EXPECT_EQ(At(Bmp.get(), 4, 4), State ? Case.Hot : Case.Normal) << "state " << State;
        }
    }
}

// Other tests pass TransparentColor as the last argument; any other colour there fills R plainly,
// even though transparency, gradient and texture are set.
TEST_F(TSectionPainterTest, ACustomColourIsAPlainFillWhateverTheSectionHolds)
{
    Panel().Transparency = 40;
    Panel().GradientPercent = 30;
    Panel().ImagePercent = 20;
    TBmpHolder Parent(ParentImage());
    TBmpHolder Bmp(FilledBmp(20, 20, Blank));
    PaintSectionBg(0, "PANEL", MakeCacheInfo(Parent.get(), 0, 0), 0, Rect(0, 0, 10, 8), Point(0, 0), Bmp.get(),
                   Manager, -1, -1, RGB(70, 80, 90));
    EXPECT_EQ(At(Bmp.get(), 0, 0), RGB(70, 80, 90));
    EXPECT_EQ(At(Bmp.get(), 9, 7), RGB(70, 80, 90));
}

TEST_F(TSectionPainterTest, AnItemOutsideTheBitmapPaintsNothing)
{
    TBmpHolder Bmp(FilledBmp(20, 20, Blank));
    // The first rectangle passes the bitmap's right edge (21 > 20), the second starts left of it,
    // and the third has no width.
    for (TRect R : {Rect(10, 10, 21, 15), Rect(-1, 0, 5, 5), Rect(5, 5, 5, 9)})
        PaintSkinItem(0, "PANEL", EmptyCacheInfo, true, 0, R, Point(0, 0), Bmp.get(), Manager, -1, -1);
    // An index and name of 7 and NONE must leave the bitmap untouched too.
    PaintSkinItem(7, "NONE", EmptyCacheInfo, true, 0, Rect(0, 0, 5, 5), Point(0, 0), Bmp.get(), Manager, -1, -1);
    // These points lie in or at the corners of the rectangles tried, so a painted pixel would
    // show.
    for (TPoint P : {Point(0, 0), Point(10, 10), Point(19, 19), Point(5, 5)})
        EXPECT_EQ(At(Bmp.get(), P.X, P.Y), Blank);
}

TEST_F(TSectionPainterTest, AnItemPaintsItsBorderAndCornerImagesAtItsOwnCorners)
{
    Panel().ImgTL = fiGlyph;
    Panel().ImgBR = fiGlyph;
    Panel().BorderIndex = fiPlainBorder;
    TBmpHolder Bmp(FilledBmp(40, 40, Blank));
    // R is 30 x 24, with its top-left corner at (5, 6).
    const TRect R = Rect(5, 6, 35, 30);
    PaintSkinItem(0, "PANEL", EmptyCacheInfo, false, 0, R, Point(0, 0), Bmp.get(), Manager, -1, -1);
    // The border image is painted over the corner images; its inner pixels show them.
    EXPECT_EQ(At(Bmp.get(), 5 + 1, 6 + 1), BorderPixel(0, 1, 1, false));
    // (10, 12) is 5 columns and 6 rows into R, inside the top-left glyph and past the border's
    // one-pixel edge that was checked at (6, 7).
    EXPECT_EQ(At(Bmp.get(), 5 + 5, 6 + 6), GlyphPixel(0, 5, 6));
    // The bottom-right glyph ends at R's right and bottom edges; the expected place puts its
    // origin 8 pixels back, at (27, 22), so (29, 23) reads glyph pixel (2, 1).
    EXPECT_EQ(At(Bmp.get(), 35 - 8 + 2, 30 - 8 + 1), GlyphPixel(0, 2, 1));
    // The middle of R is away from every image and shows the plain section colour.
    EXPECT_EQ(At(Bmp.get(), 20, 20), Panel().Color);
    // Without a parent the border's key corner pixel takes the empty description's black.
    EXPECT_EQ(At(Bmp.get(), 5, 6), clBlack);
    // One column left of R stays untouched.
    EXPECT_EQ(At(Bmp.get(), 4, 6), Blank);
}

TEST_F(TSectionPainterTest, PaintingBySectionNameFallsBackAndAnswersTheIndex)
{
    TBmpHolder Bmp(FilledBmp(16, 16, Blank));
    // NONE is not found, so PLAIN is painted, and the answer is the index of the section used, 1.
    EXPECT_EQ(PaintSectionByName(Bmp.get(), "NONE", "PLAIN", 0, Manager, Point(0, 0), clBlack, nullptr), 1);
    EXPECT_EQ(At(Bmp.get(), 8, 8), Manager->Sections()[1].Color);
    EXPECT_EQ(At(Bmp.get(), 1, 1), BorderPixel(0, 1, 1, false));
    // With neither name found, the answer is -1.
    EXPECT_EQ(PaintSectionByName(Bmp.get(), "NONE", "NEITHER", 0, Manager, Point(0, 0), clBlack, nullptr), -1);
}

TEST_F(TSectionPainterTest, RegionPartsAreTheKeyRunsOfTheCornersPlacedForTheWindow)
{
    TAOR Rects;
    // The false call adds the runs of the top corners at row 0; the true call adds those of the
    // bottom corners, moved down by the 50 given.
    AddMaskRegionParts(Rects, 100, Image(fiPlainBorder), 0, false);
    AddMaskRegionParts(Rects, 100, Image(fiPlainBorder), 50, true);
    // The right corners lie in the last column of the width given, 99, and the bottom runs lie 3
    // rows below the 50 given.
    const TAOR Expected = {Rect(0, 0, 1, 1), Rect(99, 0, 100, 1), Rect(0, 53, 1, 54), Rect(99, 53, 100, 54)};
    EXPECT_EQ(Rects, Expected);
}

TEST_F(TSectionPainterTest, ABorderKeepsABandOfTheBackgroundColourAndAnswersTheClientArea)
{
    TForm* Form = MakeForm(200, 120);
    auto* Parent = Place<TPlainBox>(Form, 0, 0, 100, 60);
    const TColor Own = Manager->Sections()[1].Color;
    struct TCase {
        int Width, BorderWidth;
        TRect Inner;
        int BandColumns;   // columns right of the left margin in the background colour
    };
    // The border image's margins are 4, as a band of 0 shows. A band of 3 gives the inset 3, and a
    // band of 6 gives 6 and fills columns 4 and 5, the 2 past the margin, with section 1's colour.
    // On the 10-wide control a band of 8 meets itself, and the client area shrinks to (8, 8, 8,
    // 8).
    const TCase Cases[] = {
        {20, 0, Rect(4, 4, 16, 12), 0},
        {20, 3, Rect(3, 3, 17, 13), 0},
        {20, 6, Rect(6, 6, 14, 10), 2},
        {10, 8, Rect(8, 8, 8, 8), 1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Width << " wide, border " << Case.BorderWidth);
        auto* Box = New<TSkinBox>(Parent);
        Box->SetParent(Parent);
        Box->SetBounds(3, 4, Case.Width, 16);
        TkCommonData* Data = Box->SkinData();
        Data->SkinIndex = 1;
        Data->BorderIndex = fiPlainBorder;
        Data->InitCacheBmp();
        // Filling the cache with Blank makes each pixel the painter left alone recognisable.
        FillPixels(Data->CacheBmp.get(), Rect(0, 0, Case.Width, 16), Blank);
        TBmpHolder Screen(FilledBmp(40, 40, Blank));
        // Inner starts at values no case expects, so each check proves that the call wrote it.
        TRect Inner = Rect(-5, -5, -5, -5);
        // The call paints into the control's cache and copies only the band's strips to the screen
        // DC given.
        PaintControlBorder(Screen->Canvas()->Handle(), Rect(0, 0, Case.Width, 16), Case.BorderWidth, Data, 0, Inner);
        EXPECT_EQ(Inner, Case.Inner);
        TBitmap* Cache = Data->CacheBmp.get();
        EXPECT_EQ(At(Cache, 1, 5), BorderPixel(0, 1, 5, false));
        for (int Band = 0; Band < Case.BandColumns; ++Band)
            EXPECT_EQ(At(Cache, 4 + Band, 7), Own) << "band column " << Band;
        // Only on the 20-wide control is the column after the band still inside the client area,
        // where it must keep Blank; (10, 8) on the screen lies inside too and gets no copy.
        if (Case.Width == 20) {
            EXPECT_EQ(At(Cache, 4 + Case.BandColumns, 7), Blank);
            EXPECT_EQ(At(Screen.get(), 10, 8), Blank);
        }
        // Only the strips of the border width reach the screen.
        if (Case.BorderWidth > 0) {
            EXPECT_EQ(At(Screen.get(), 1, 5), At(Cache, 1, 5));
        } else {
            EXPECT_EQ(At(Screen.get(), 1, 5), Blank);
        }
        // Each case frees its box, so the next one starts from a new control and cache.
        Box->Free();
    }
    Form->Free();
}

// The client rectangle lies inside the control and is never of negative size: also for a
// control narrower than its border image's margins, for a skin's negative or huge margins
// and for a band wider than the control.
TEST_F(TSectionPainterTest, TheClientAreaLiesInsideTheControlWhateverTheMarginsOrTheBand)
{
    TForm* Form = MakeForm(200, 120);
    auto* Parent = Place<TPlainBox>(Form, 0, 0, 100, 60);
    struct TCase {
        int Width, Height;
        int16_t WL, WR;
        int BorderWidth;
        TRect Inner;
    };
    // Margins beyond the control are held to it: width 6 gives a right of max(4, 6 - 4) = 4, and
    // WL of -6 gives a left of 0. INT16_MAX gives 20, the width. A band of 15 on 10 x 16 gives
    // (10, 15, 10, 15), and INT_MAX stops at the control's size.
    const TCase Cases[] = {
        {10, 16, 4, 4, 0, Rect(4, 4, 6, 12)},
        {6, 16, 4, 4, 0, Rect(4, 4, 4, 12)},
        {2, 6, 4, 4, 0, Rect(2, 4, 2, 4)},
        {20, 16, -6, 4, 0, Rect(0, 4, 16, 12)},
        {20, 16, INT16_MAX, 4, 0, Rect(20, 4, 20, 12)},
        {10, 16, 4, 4, 15, Rect(10, 15, 10, 15)},
        {10, 16, 4, 4, INT_MAX, Rect(10, 16, 10, 16)},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Width << " x " << Case.Height << ", margins " << Case.WL << " "
                                        << Case.WR << ", band " << Case.BorderWidth);
        // The margins are set on the skin's image itself, so each case sets both of them again.
        Image(fiPlainBorder).WL = Case.WL;
        Image(fiPlainBorder).WR = Case.WR;
        auto* Box = New<TSkinBox>(Parent);
        Box->SetParent(Parent);
        Box->SetBounds(3, 4, Case.Width, Case.Height);
        TkCommonData* Data = Box->SkinData();
        Data->SkinIndex = 1;
        Data->BorderIndex = fiPlainBorder;
        TBmpHolder Screen(FilledBmp(40, 40, Blank));
        TRect Inner = Rect(-5, -5, -5, -5);
        PaintControlBorder(Screen->Canvas()->Handle(), Rect(0, 0, Case.Width, Case.Height), Case.BorderWidth, Data, 0,
                           Inner);
        EXPECT_EQ(Inner, Case.Inner);
        Box->Free();
    }
    Form->Free();
}

TEST_F(TSectionPainterTest, AMaskedBorderLiesOverTheParentsImageOrLeavesTheInsideToTheControl)
{
    TForm* Form = MakeForm(200, 120);
    auto* ColourParent = Place<TPlainBox>(Form, 0, 0, 60, 60);
    ColourParent->SetColor(RGB(10, 200, 30));
    auto* ImageParent = Place<TImageParent>(Form, 70, 0, 60, 60);
    TBmpHolder Parent(ParentImage());
    ImageParent->Image = Parent.get();
    for (bool FromImage : {false, true}) {
        SCOPED_TRACE(FromImage ? "image" : "colour");
        // The same box is placed under a plain colour parent and under one that holds an image.
        TWinControl* Under = FromImage ? static_cast<TWinControl*>(ImageParent) : ColourParent;
        auto* Box = New<TSkinBox>(Under);
        Box->SetParent(Under);
        Box->SetBounds(3, 4, 20, 16);
        TkCommonData* Data = Box->SkinData();
        Data->SkinIndex = 0;
        Data->BorderIndex = fiMaskedBorder;
        Data->InitCacheBmp();
        FillPixels(Data->CacheBmp.get(), Rect(0, 0, 20, 16), Blank);
        TRect Inner;
        // Here the painting goes straight into the cache's own DC.
        PaintControlBorder(Data->CacheBmp->Canvas()->Handle(), Rect(0, 0, 20, 16), 0, Data, 0, Inner);
        TBitmap* Cache = Data->CacheBmp.get();
        // The masked border's margins are 4 on each side, as the client area 20 x 16 minus 4
        // shows.
        EXPECT_EQ(Inner, Rect(4, 4, 16, 12));
        EXPECT_EQ(At(Cache, 1, 1), BorderPixel(0, 1, 1));
        // The key corner shows what lies under it; the inside the parent's image or nothing.
        EXPECT_EQ(At(Cache, 0, 0), FromImage ? ParentAt(3, 4) : RGB(10, 200, 30));
        // The box is placed at (3, 4), so its bottom-right key pixel (19, 15) shows parent pixel
        // (22, 19).
        EXPECT_EQ(At(Cache, 19, 15), FromImage ? ParentAt(3 + 19, 4 + 15) : RGB(10, 200, 30));
        // The inside takes the parent's image at the same shift, while a colour parent leaves it
        // Blank for the control to paint.
        EXPECT_EQ(At(Cache, 10, 8), FromImage ? ParentAt(3 + 10, 4 + 8) : Blank);
        Box->Free();
    }
    Form->Free();
}

// Handed the cache's own context, the painter copies nothing at the end, also when it must
// first size the cache to the control, which gives the cache a context anew: no strip goes
// to the handle that sizing deleted.
TEST_F(TSectionPainterTest, ABorderPaintedOntoTheCachesOwnContextIsCopiedNowhere)
{
    TForm* Form = MakeForm(200, 120);
    auto* Box = Place<TSkinBox>(Form, 0, 0, 20, 16);
    TkCommonData* Data = Box->SkinData();
    Data->SkinIndex = 1;
    Data->BorderIndex = fiPlainBorder;
    Data->InitCacheBmp();
    const struct {
        const char* Name;
        int Width, Height;  // of the cache before the painting
    } Cases[] = {{"the cache has the control's size", 20, 16}, {"the cache is sized first", 10, 8}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The second case shrinks the cache to 10 x 8, so the painter must first size it back to
        // 20 x 16.
        Data->CacheBmp->SetSize(Case.Width, Case.Height);
        HDC CacheDC = Data->CacheBmp->Canvas()->Handle();
        TRect Inner;
        // Clearing the error first lets the check below notice a failed copy onto a context that
        // no longer exists.
        SetLastError(ERROR_SUCCESS);
        PaintControlBorder(CacheDC, Rect(0, 0, 20, 16), 6, Data, 0, Inner);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "a copy onto a deleted context";
        EXPECT_EQ(Inner, Rect(6, 6, 14, 10));
        TBitmap* Cache = Data->CacheBmp.get();
        // The width of 20 proves that the cache was sized to the control before painting.
        ASSERT_EQ(Cache->Width(), 20);
        EXPECT_EQ(At(Cache, 1, 5), BorderPixel(0, 1, 5, false));
        // With a band of 6 and a margin of 4, column 4 lies in the band and takes section 1's
        // colour.
        EXPECT_EQ(At(Cache, 4, 7), Manager->Sections()[1].Color);
    }
    Form->Free();
}

TEST_F(TSectionPainterTest, WithoutABorderImageOnlyTheBandIsFilledOnTheDc)
{
    TForm* Form = MakeForm(200, 120);
    auto* Box = Place<TSkinBox>(Form, 0, 0, 20, 16);
    TkCommonData* Data = Box->SkinData();
    Data->SkinIndex = 1;
    for (int BorderWidth : {0, 2}) {
        SCOPED_TRACE(BorderWidth);
        TBmpHolder Screen(FilledBmp(30, 30, Blank));
        // Inner starts at (7, 7, 9, 9) and must come back unchanged, because without a border
        // image no client area is worked out.
        TRect Inner = Rect(7, 7, 9, 9);
        PaintControlBorder(Screen->Canvas()->Handle(), Rect(0, 0, 20, 16), BorderWidth, Data, 0, Inner);
        EXPECT_EQ(Inner, Rect(7, 7, 9, 9));
        // A band of 2 fills columns 0 and 1 on the DC with the section colour; column 2 stays
        // Blank in both cases.
        EXPECT_EQ(At(Screen.get(), 1, 8), BorderWidth > 0 ? Manager->Sections()[1].Color : Blank);
        EXPECT_EQ(At(Screen.get(), 2, 8), Blank);
    }
    Form->Free();
}

TEST_F(TSectionPainterTest, ItemVariantsPaintTheirPartsWhereTheySay)
{
    Panel().ImgTL = fiGlyph;
    Panel().BorderIndex = -1;
    // Into a DC: through a bitmap of R's size, placed at R's top-left corner.
    TBmpHolder Screen(FilledBmp(40, 40, Blank));
    // R is 20 x 20 at (10, 12); the item is painted into a bitmap of that size and then placed at
    // (10, 12).
    PaintSkinItemToDC(0, "PANEL", EmptyCacheInfo, true, 0, Rect(10, 12, 30, 32), Point(0, 0),
                      Screen->Canvas()->Handle(), Manager);
    EXPECT_EQ(At(Screen.get(), 10 + 2, 12 + 3), GlyphPixel(0, 2, 3));
    EXPECT_EQ(At(Screen.get(), 29, 31), Panel().Color);
    // (29, 31) is R's last pixel and (30, 32) the first one outside it.
    EXPECT_EQ(At(Screen.get(), 30, 32), Blank);

    // The Ex variant: the given border image, no corner images.
    TBmpHolder Ex(FilledBmp(20, 20, Blank));
    TskCacheInfo CI = EmptyCacheInfo;
    // Offset (3, 3) is passed with the cache description; the border is still expected at R's own
    // pixel (2, 3).
    PaintSkinItemEx(0, fiPlainBorder, -1, -1, "PANEL", CI, false, 0, Rect(0, 0, 20, 20), Point(3, 3), Ex.get(), Manager);
    EXPECT_EQ(At(Ex.get(), 2, 3), BorderPixel(0, 2, 3, false));
    EXPECT_EQ(At(Ex.get(), 8, 8), Panel().Color);
    EXPECT_EQ(CI.X, EmptyCacheInfo.X);   // moved for the call and back

    // A control's item leaves out a border image meant for hot states in state 0.
    Panel().HotColor = Panel().Color;
    // A border image in this mode is drawn only in hot states.
    Image(fiPlainBorder).DrawMode = dmHotStatesOnly;
    TForm* Form = MakeForm(100, 60);
    auto* Box = Place<TSkinBox>(Form, 0, 0, 20, 20);
    TkCommonData* Data = Box->SkinData();
    Data->SkinIndex = 0;
    Data->BorderIndex = fiPlainBorder;
    for (int State : {0, 1}) {
        SCOPED_TRACE(State);
        TBmpHolder Item(FilledBmp(20, 20, Blank));
        TskCacheInfo Under = EmptyCacheInfo;
        PaintControlItem(Data, Under, false, State, Rect(0, 0, 20, 20), Point(0, 0), Item.get(), true);
        // In state 0 the border is left out, so (12, 1) shows the section colour; in state 1 the
        // border's region colour shows there.
        EXPECT_EQ(At(Item.get(), 12, 1), State == 0 ? Panel().Color : RegionColor(1, 1, false));
        EXPECT_EQ(At(Item.get(), 2, 3), GlyphPixel(State, 2, 3));   // corner images come last
    }
    Form->Free();
}

TEST_F(TSectionPainterTest, AMaskedTextureOfModeTenLiesOverTheNormalLook)
{
    // A draw mode of 10 lays the masked texture over the section's normal look.
    Image(fiMaskedTexture).DrawMode = 10;
    TBmpHolder Parent(ParentImage());
    TBmpHolder Bmp(FilledBmp(20, 20, Blank));
    PaintSectionBg(0, "PANEL", MakeCacheInfo(Parent.get(), 1, 1), 0, Rect(2, 2, 12, 9), Point(2, 2), Bmp.get(),
                   Manager, fiMaskedTexture, -1, TransparentColor);
    EXPECT_EQ(At(Bmp.get(), 2, 2), MaskedTexturePixel(0, 0));
    // The texture's key pixel at (3, 0) lets the parent image show through.
    EXPECT_EQ(At(Bmp.get(), 2 + 3, 2), ParentAt(1 + 2 + 3 + 2, 1 + 2 + 2));   // the key pixel
    EXPECT_EQ(At(Bmp.get(), 11, 8), ParentAt(1 + 11 + 2, 1 + 8 + 2));         // the rest of R
    TBmpHolder Hot(FilledBmp(20, 20, Blank));
    PaintSectionBg(0, "PANEL", MakeCacheInfo(Parent.get(), 1, 1), 1, Rect(2, 2, 12, 9), Point(2, 2), Hot.get(),
                   Manager, fiMaskedTexture, -1, TransparentColor);
    // In a hot state the section's hot colour fills R, and the masked texture is not laid over it.
    EXPECT_EQ(At(Hot.get(), 2, 2), Panel().HotColor);
}
