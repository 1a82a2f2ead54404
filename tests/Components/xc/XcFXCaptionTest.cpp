// The rotatable caption: angle, position and summary.
#include "Components/xc/XcFXCaption.h"

#include <memory>

#include <gtest/gtest.h>

namespace {
using TFxHolder = std::unique_ptr<TXcFxCaption, TObjectDeleter>;

// SetAngle reduces the angle by a full turn, so 360 reads back as 0, while 90 lies inside the
// range and is kept as set.
TEST(XcFxCaption, AngleOfAFullTurnIsZero)
{
    TFxHolder C(New<TXcFxCaption>());
    C->SetAngle(90);
    EXPECT_EQ(C->Angle(), 90);
    C->SetAngle(360);
    EXPECT_EQ(C->Angle(), 0);
}

// SetPos writes both coordinates without firing OnChange and leaves no update lock behind, so the
// next single-coordinate setter, SetPosX(8), announces exactly once.
TEST(XcFxCaption, SetPosStoresBothWithoutNotifying)
{
    TFxHolder C(New<TXcFxCaption>());
    int Changes = 0;
    C->OnChange = [&](TObject*) { ++Changes; };
    C->SetPos(7, 9);
    EXPECT_EQ(C->PosX(), 7);
    EXPECT_EQ(C->PosY(), 9);
    EXPECT_EQ(Changes, 0);
    EXPECT_FALSE(C->UpdateLocked());
    C->SetPosX(8);
    EXPECT_EQ(Changes, 1);
}

// The summary names the 3D style only when it is not tdNone and adds the rotation only for a
// non-zero angle. The tdNone row therefore opens with a blank after the brace.
TEST(XcFxCaption, SummaryOfARotatedCaption)
{
    const struct {
        TXcThreeDStyle Style;
        int Angle;
        const char* Text;
    } Cases[] = {
        {tdNone, 45, "{ rot: 45\xB0}"},
        {tdSunken, 90, "{sunken, rot: 90\xB0}"},
        {tdSunken, 0, "{sunken}"},
    };
    for (const auto& Case : Cases) {
        TFxHolder C(New<TXcFxCaption>());
        C->SetStyle(Case.Style);
        C->SetAngle(Case.Angle);
        EXPECT_EQ(C->GetSummaryText(), Case.Text);
    }
}

// Assign copies the style, orientation, both coordinates and the angle, yet the target announces
// the whole copy with a single OnChange.
TEST(XcFxCaption, AssignCopiesCaptionPositionAndAngle)
{
    TFxHolder Source(New<TXcFxCaption>());
    Source->SetStyle(tdShadow);
    Source->SetOrientation(toTopRight);
    Source->SetPos(3, 4);
    Source->SetAngle(30);
    TFxHolder Target(New<TXcFxCaption>());
    int Changes = 0;
    Target->OnChange = [&](TObject*) { ++Changes; };
    Target->Assign(Source.get());
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Target->Style(), tdShadow);
    EXPECT_EQ(Target->Orientation(), toTopRight);
    EXPECT_EQ(Target->PosX(), 3);
    EXPECT_EQ(Target->PosY(), 4);
    EXPECT_EQ(Target->Angle(), 30);
}
}
