/*
 * Checks that a mask's cell width is its rectangle's width divided by ImageCount, and that its
 * height is halved for MaskType 1 and kept whole for MaskType 0, with remainders dropped.
 */
#include "Components/skins/engine/kMaskData.h"

#include <gtest/gtest.h>

TEST(SkinMaskData, CellsDivideTheImageAndDropTheRemainders)
{
    struct TCase {
        int Width, Height, Cells, MaskType, CellWidth, CellHeight;
    };
    // Worked case: 91 x 41 in three cells gives 91 / 3 = 30 wide. MaskType 1 gives 41 / 2 = 20
    // high, while MaskType 0 keeps 41.
    const TCase Cases[] = {{90, 40, 3, 1, 30, 20}, {91, 41, 3, 1, 30, 20}, {91, 41, 3, 0, 30, 41}, {7, 5, 1, 0, 7, 5}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Width << " x " << Case.Height << " / " << Case.Cells);
        TkMaskData Mask;
        Mask.R = Bounds(10, 20, Case.Width, Case.Height);
        Mask.ImageCount = static_cast<int16_t>(Case.Cells);
        Mask.MaskType = static_cast<int16_t>(Case.MaskType);
        EXPECT_EQ(MaskCellWidth(Mask), Case.CellWidth);
        EXPECT_EQ(MaskCellHeight(Mask), Case.CellHeight);
    }
}
