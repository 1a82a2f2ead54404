// The scroll box's bevel.
#include "Components/xc/XcCustomScrollBox.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/Graphics.h"

namespace {
TEST(XcScrollBoxBevel, WindowsFrameDrawnByTheBox)
{
    std::unique_ptr<TXcScrollBoxBevel, TObjectDeleter> Bevel(New<TXcScrollBoxBevel>());
    EXPECT_EQ(Bevel->Mode(), bmWindows);
    EXPECT_TRUE(Bevel->OwnerDrawsFrame());
    Bevel->SetBorderInnerWidth(3);
    EXPECT_EQ(Bevel->InsetLeftTop(), 0);
    std::unique_ptr<TBitmap, TObjectDeleter> B(New<TBitmap>());
    B->SetSize(10, 10);
    TRect Inner;
    Bevel->PaintBevel(B->Canvas(), Rect(0, 0, 10, 10), Inner, false);
    EXPECT_EQ(Inner, Rect(0, 0, 10, 10));
    Bevel->SetOwnerDrawsFrame(false);
    Bevel->SetMode(bmCustom);
    Bevel->SetMode(bmWindows);
    EXPECT_EQ(Bevel->InsetLeftTop(), 5);
}
}
