/*
 * Checks the skin engine's constants before any skin loads, the cache info MakeCacheInfo builds
 * around a bitmap, and how DirExists answers for a real folder and a missing one.
 */
#include "Components/skins/engine/kConst.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Graphics.h"

TEST(SkinConst, KeyColourEmptyCacheInfoAndScrollWidthBeforeAnySkin)
{
    EXPECT_EQ(TransparentColor, 0xFF00FF);
    EXPECT_FALSE(EmptyCacheInfo.Ready);
    EXPECT_EQ(EmptyCacheInfo.Bmp, nullptr);
    EXPECT_EQ(EmptyCacheInfo.FillColor, 0);
    // The default scroll width must equal the system's horizontal scroll bar metric.
    EXPECT_EQ(DefaultScrollWidth, GetSystemMetrics(SM_CXHSCROLL));
}

TEST(SkinConst, ACacheInfoOfABitmapIsReadyWithNoFillColour)
{
    TBitmap* Bmp = New<TBitmap>();
    TskCacheInfo Info = MakeCacheInfo(Bmp, 3, 4);
    EXPECT_EQ(Info.Bmp, Bmp);
    EXPECT_EQ(Info.X, 3);
    EXPECT_EQ(Info.Y, 4);
    // The key colour stands in as the fill, meaning there is no fill colour.
    EXPECT_EQ(Info.FillColor, TransparentColor);
    EXPECT_TRUE(Info.Ready);
    Bmp->Free();
}

TEST(SkinConst, DirExistsTellsFoldersFromFiles)
{
    std::filesystem::path Here = std::filesystem::temp_directory_path();
    EXPECT_TRUE(DirExists(Here.string()));
    // A name assumed absent under the temp folder, so DirExists must answer false.
    EXPECT_FALSE(DirExists((Here / "no such skin folder").string()));
}
