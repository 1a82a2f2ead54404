// The shape fill: its defaults, change announcements and assignment.
#include "Components/xc/XcShapeFill.h"

#include <memory>

#include <gtest/gtest.h>

namespace {
template <class T>
using TShapeOwned = std::unique_ptr<T, TObjectDeleter>;

// Resizing the bitmap may announce several changes, so only at least one is expected. A gradient
// change announces exactly one, a list bitmap resize announces none, and setting the same tile
// mode twice announces only the first time.
TEST(XcShapeFill, DefaultsAndNestedChanges)
{
    TShapeOwned<TXcShapeFill> Fill(New<TXcShapeFill>());
    EXPECT_EQ(Fill->Style(), sfBrush);
    EXPECT_EQ(Fill->TileMode(), tmTile);
    EXPECT_TRUE(Fill->Bitmap()->Empty());
    int Changes = 0;
    Fill->OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Fill.get());
        ++Changes;
    };
    Fill->Bitmap()->SetSize(2, 2);
    EXPECT_GE(Changes, 1);
    Changes = 0;
    Fill->Gradient()->SetColor(clRed);
    EXPECT_EQ(Changes, 1);
    Fill->ListBitmap()->SetSize(3, 3);
    EXPECT_EQ(Changes, 1);
    Fill->SetTileMode(tmCenter);
    Fill->SetTileMode(tmCenter);
    EXPECT_EQ(Changes, 2);
}

// Assign copies both bitmaps, the gradient, the style and the tile mode, yet raises OnChange only
// once for the whole copy.
TEST(XcShapeFill, AssignCopiesSourcesAndSettingsOnce)
{
    TShapeOwned<TXcShapeFill> Source(New<TXcShapeFill>());
    Source->Bitmap()->SetSize(4, 5);
    Source->ListBitmap()->SetSize(6, 7);
    Source->Gradient()->SetColorCount(40);
    Source->SetStyle(sfGradient);
    Source->SetTileMode(tmStretch);
    TShapeOwned<TXcShapeFill> Target(New<TXcShapeFill>());
    int Changes = 0;
    Target->OnChange = [&](TObject*) { ++Changes; };
    Target->Assign(Source.get());
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Target->Bitmap()->Width(), 4);
    EXPECT_EQ(Target->ListBitmap()->Height(), 7);
    EXPECT_EQ(Target->Gradient()->ColorCount(), 40);
    EXPECT_EQ(Target->Style(), sfGradient);
    EXPECT_EQ(Target->TileMode(), tmStretch);
}
}
