/*
 * Checks the skin graphics helpers against real bitmaps and controls. It covers a 24-bit work
 * bitmap, a fill that leaves the DC's brush as it was, and the background query a parent control
 * answers or fails to answer. It also covers turning that answer into a cache description, the
 * colour a non-answering window gives, and blending two 24-bit images into a 32-bit one. Each test
 * builds its own forms and bitmaps and frees them before it ends.
 */
#include "Components/skins/kGraphUtils.h"

#include <gtest/gtest.h>

#include "tests/Components/skins/SkinTestControls.h"

TEST(SkinGraphUtils, AWorkBitmapHasTwentyFourBitsAndAFillKeepsTheDc)
{
    TBitmap* Bmp = CreateBmp24(6, 4);
    EXPECT_EQ(Bmp->PixelFormat(), pf24bit);
    EXPECT_EQ(Bmp->Width(), 6);
    EXPECT_EQ(Bmp->Height(), 4);
    HDC DC = Bmp->Canvas()->Handle();
    // The brush selected before the fill is compared afterwards, so FillDC has to put back
    // whatever brush it selects into the DC.
    HGDIOBJ BrushBefore = GetCurrentObject(DC, OBJ_BRUSH);
    FillDC(DC, Rect(1, 1, 3, 3), clBlue);
    EXPECT_EQ(GetCurrentObject(DC, OBJ_BRUSH), BrushBefore);
    EXPECT_EQ(Bmp->Canvas()->Pixels(2, 2), clBlue);
    // Rect(1, 1, 3, 3) covers pixels 1 and 2 on each axis, so (0, 0) keeps the black of a freshly
    // made bitmap.
    EXPECT_EQ(Bmp->Canvas()->Pixels(0, 0), clBlack);
    Bmp->Free();
}

TEST(SkinGraphUtils, AParentThatDoesNotAnswerGivesItsOwnColour)
{
    TForm* Form = MakeForm(100, 60);
    auto* Plain = Place<TPlainBox>(Form, 0, 0, 40, 30);
    Plain->SetColor(clBtnFace);
    Plain->HandleNeeded();

    TskBackgroundInfo Info;
    // The plain box gives no answer, so the call returns false and the info is filled from the
    // control's own colour, converted to RGB.
    EXPECT_FALSE(GetBgInfo(Info, Plain, false));
    EXPECT_EQ(Info.BgType, bgColor);
    EXPECT_EQ(Info.Color, ColorToRGB(clBtnFace));
    TskCacheInfo Cache = BgInfoToCacheInfo(Info);
    EXPECT_FALSE(Cache.Ready);
    EXPECT_EQ(Cache.Bmp, nullptr);
    EXPECT_EQ(Cache.FillColor, ColorToRGB(clBtnFace));
    Form->Free();
}

TEST(SkinGraphUtils, AParentAskedToDrawThatDoesNotAnswerPaintsItselfUnderTheChild)
{
    TForm* Form = MakeForm(100, 60);
    auto* Plain = Place<TPlainBox>(Form, 0, 0, 40, 30);
    Plain->SetColor(clLime);
    Plain->HandleNeeded();
    TBitmap* Target = CreateBmp24(10, 10);

    TskBackgroundInfo Info;
    // With PleaseDraw set, the non-answering parent paints its colour over the whole 10x10 target
    // even though both offsets are 5, and BgType is left as bgNotAnswered.
    Info.PleaseDraw = true;
    Info.DrawDC = Target->Canvas()->Handle();
    Info.R = Rect(0, 0, 10, 10);
    Info.OffsetX = 5;
    Info.OffsetY = 5;
    EXPECT_FALSE(GetBgInfo(Info, Plain, true));
    EXPECT_EQ(Info.BgType, bgNotAnswered);
    EXPECT_EQ(Target->Canvas()->Pixels(0, 0), clLime);
    EXPECT_EQ(Target->Canvas()->Pixels(9, 9), clLime);
    Target->Free();
    Form->Free();
}

TEST(SkinGraphUtils, ACachedImageAnswerBecomesAReadyCacheDescription)
{
    TBitmap* Bmp = CreateBmp24(4, 4);
    TskBackgroundInfo Info;
    Info.BgType = bgCachedImage;
    Info.Bmp = Bmp;
    Info.OffsetX = 2;
    Info.OffsetY = 3;
    TskCacheInfo Cache = BgInfoToCacheInfo(Info);
    EXPECT_TRUE(Cache.Ready);
    EXPECT_EQ(Cache.Bmp, Bmp);
    EXPECT_EQ(Cache.X, 2);
    EXPECT_EQ(Cache.Y, 3);
    Bmp->Free();
}

TEST(SkinGraphUtils, AWindowThatDoesNotAnswerGivesTheButtonFaceWithoutManager)
{
    TForm* Form = MakeForm(100, 60);
    TskBackgroundInfo Info;
    EXPECT_FALSE(GetBgInfoOfWnd(Info, Form->Handle(), false));
    EXPECT_EQ(Info.BgType, bgColor);
    EXPECT_EQ(Info.Color, ColorToRGB(clBtnFace));
    Form->Free();
}

namespace {
TBitmap* FilledBitmap(TPixelFormat Format, int Width, int Height, TColor Color)
{
    TBitmap* Bmp = New<TBitmap>();
    Bmp->SetPixelFormat(Format);
    Bmp->SetSize(Width, Height);
    Bmp->Canvas()->Brush()->SetColor(Color);
    Bmp->Canvas()->FillRect(TRect{0, 0, Width, Height});
    return Bmp;
}

uint32_t Pixel32(TBitmap* Bmp, int X, int Y)
{
    // Treats the row as 32-bit words, so this is only meaningful on the pf32bit output bitmap.
    return static_cast<const uint32_t*>(Bmp->ScanLine(Y))[X];
}
}

TEST(SkinGraphUtils, MixingTakesLevelTwoHundredFiftySixthsOfTheFirstImage)
{
    TBitmap* A = FilledBitmap(pf24bit, 3, 2, static_cast<TColor>(0x0000C8));   // red 200
    TBitmap* B = FilledBitmap(pf24bit, 3, 2, static_cast<TColor>(0x640000));   // blue 100
    TBitmap* Out = FilledBitmap(pf32bit, 3, 2, clBlack);
    // Giving one output pixel a non-zero top byte shows that mixing writes only the low 24 bits
    // and keeps that byte.
    static_cast<uint32_t*>(Out->ScanLine(1))[2] = 0xAB000000;

    struct TCase {
        int Level;
        uint32_t Pixel;   // 0x00RRGGBB as the 32-bit rows hold it
    };
    // red (L x (200 - 0) + 0) >> 8, blue (L x (0 - 100) + 100 x 256) >> 8
    const TCase Cases[] = {{256, 0xC80000}, {0, 0x000064}, {128, 0x640032}, {5, 0x030062}, {300, 0xC80000}};
    // Level 5 gives red (5 x 200) >> 8 = 3 and blue (5 x -100 + 25600) >> 8 = 98, so 0x030062.
    // Level 300 expects the same pixel as level 256.
    for (const TCase& Case : Cases) {
        MixBitmapsTo32(Out, A, B, Case.Level);
        EXPECT_EQ(Pixel32(Out, 0, 0) & 0xFFFFFF, Case.Pixel) << Case.Level;
        EXPECT_EQ(Pixel32(Out, 2, 1), 0xAB000000 | Case.Pixel) << Case.Level;
    }

    TBitmap* Small = FilledBitmap(pf24bit, 2, 2, clWhite);
    // A source whose size differs from Out's is not mixed: after the level-0 mix, the level-256
    // mix with the 2x2 bitmap must leave pixel (0, 0) at 0x000064.
    MixBitmapsTo32(Out, Small, B, 0);
    MixBitmapsTo32(Out, A, B, 0);
    MixBitmapsTo32(Out, A, Small, 256);
    EXPECT_EQ(Pixel32(Out, 0, 0) & 0xFFFFFF, 0x000064u);
    for (TBitmap* Bmp : {A, B, Out, Small})
        Bmp->Free();
}
