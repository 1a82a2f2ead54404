// The button layout: centred by default, with the drop-down arrow's settings.
#include "Components/xc/XcButtonLayout.h"

#include <memory>

#include <gtest/gtest.h>

namespace {
using TButtonLayoutHolder = std::unique_ptr<TXcButtonLayout, TObjectDeleter>;

TEST(XcButtonLayout, DefaultsAndArrowSizeRange)
{
    TButtonLayoutHolder L(New<TXcButtonLayout>());
    EXPECT_EQ(L->Alignment(), agCenter);
    EXPECT_FALSE(L->Arrow());
    EXPECT_EQ(L->ArrowColor(), clBlack);
    EXPECT_EQ(L->ArrowIndent(), 3);
    EXPECT_EQ(L->ArrowPosition(), apRightText);
    EXPECT_EQ(L->ArrowSize(), 3);
    // Arrow size is clamped to 2..10: setting 1 stores 2 and setting 11 stores 10.
    L->SetArrowSize(1);
    EXPECT_EQ(L->ArrowSize(), 2);
    L->SetArrowSize(11);
    EXPECT_EQ(L->ArrowSize(), 10);
}

TEST(XcButtonLayout, AssignCopiesLayoutAndArrowWithOneNotification)
{
    // Every property is given a non-default value so that any value Assign fails to copy would
    // show.
    TButtonLayoutHolder Source(New<TXcButtonLayout>());
    Source->SetAlignment(agTopRight);
    Source->SetAlignText2Glyph(taBottom);
    Source->SetOffsetX(2);
    Source->SetOffsetY(3);
    Source->SetSpacing(4);
    Source->SetArrow(true);
    Source->SetArrowColor(clRed);
    Source->SetArrowIndent(5);
    Source->SetArrowPosition(apLeftGlyph);
    Source->SetArrowSize(6);
    TButtonLayoutHolder Target(New<TXcButtonLayout>());
    int Changes = 0;
    // Counts OnChange calls to show that Assign notifies once for all ten copied properties, not
    // once per property.
    Target->OnChange = [&](TObject*) { ++Changes; };
    Target->Assign(Source.get());
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Target->Alignment(), agTopRight);
    EXPECT_EQ(Target->AlignText2Glyph(), taBottom);
    EXPECT_EQ(Target->OffsetX(), 2);
    EXPECT_EQ(Target->OffsetY(), 3);
    EXPECT_EQ(Target->Spacing(), 4);
    EXPECT_TRUE(Target->Arrow());
    EXPECT_EQ(Target->ArrowColor(), clRed);
    EXPECT_EQ(Target->ArrowIndent(), 5);
    EXPECT_EQ(Target->ArrowPosition(), apLeftGlyph);
    EXPECT_EQ(Target->ArrowSize(), 6);
    // Assign must end with the target's update lock released.
    EXPECT_FALSE(Target->UpdateLocked());
}
}
