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
    HGDIOBJ BrushBefore = GetCurrentObject(DC, OBJ_BRUSH);
    FillDC(DC, Rect(1, 1, 3, 3), clBlue);
    EXPECT_EQ(GetCurrentObject(DC, OBJ_BRUSH), BrushBefore);
    EXPECT_EQ(Bmp->Canvas()->Pixels(2, 2), clBlue);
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
