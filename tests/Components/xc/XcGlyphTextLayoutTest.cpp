// The glyph/text layout settings.
#include "Components/xc/XcGlyphTextLayout.h"

#include <memory>

#include <gtest/gtest.h>

namespace {
TEST(XcGlyphTextLayout, DefaultsAndAssignmentOfAllFive)
{
    std::unique_ptr<TXcGlyphTextLayout, TObjectDeleter> Source(New<TXcGlyphTextLayout>());
    // These five are the defaults a new layout must start with; the source then changes every one
    // so that Assign has something to copy.
    EXPECT_EQ(Source->Alignment(), agTopLeft);
    EXPECT_EQ(Source->AlignText2Glyph(), taRight);
    EXPECT_EQ(Source->OffsetX(), 0);
    EXPECT_EQ(Source->OffsetY(), 0);
    EXPECT_EQ(Source->Spacing(), 2);
    Source->SetAlignment(agBottomRight);
    Source->SetAlignText2Glyph(taTopLeft);
    Source->SetOffsetX(-3);
    Source->SetOffsetY(4);
    Source->SetSpacing(6);

    std::unique_ptr<TXcGlyphTextLayout, TObjectDeleter> Target(New<TXcGlyphTextLayout>());
    int Changes = 0;
    Target->OnChange = [&](TObject*) { ++Changes; };
    // Assigning copies all five settings with a single OnChange call rather than one per setting.
    Target->Assign(Source.get());
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Target->Alignment(), agBottomRight);
    EXPECT_EQ(Target->AlignText2Glyph(), taTopLeft);
    EXPECT_EQ(Target->OffsetX(), -3);
    EXPECT_EQ(Target->OffsetY(), 4);
    EXPECT_EQ(Target->Spacing(), 6);
    // Setting a value equal to the current one must not notify.
    Target->SetSpacing(6);
    EXPECT_EQ(Changes, 1);
}
}
