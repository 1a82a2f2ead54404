// The 3D caption settings: defaults, assignment, depth and summary.
#include "Components/xc/Xc3DCaption.h"

#include <memory>

#include <gtest/gtest.h>

namespace {
using TCaptionHolder = std::unique_ptr<TXc3DCaption, TObjectDeleter>;

// Checks the defaults, and that a setter raises OnChange only when the value changes, with the
// caption itself as sender.
TEST(Xc3DCaption, DefaultsAndSetterNotifications)
{
    TCaptionHolder C(New<TXc3DCaption>());
    int Changes = 0;
    C->OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, C.get());
        ++Changes;
    };
    EXPECT_EQ(C->Style(), tdNone);
    EXPECT_EQ(C->DisabledStyle(), dsAuto);
    EXPECT_EQ(C->LightDepth(), 1);
    EXPECT_EQ(C->ShadowDepth(), 1);
    EXPECT_EQ(C->LightColor(), clBtnHighlight);
    EXPECT_EQ(C->ShadowColor(), clBtnShadow);
    EXPECT_EQ(C->Orientation(), toTopLeft);
    EXPECT_EQ(C->Tracing(), 0);
    C->SetTracing(2);
    // The repeated tracing value counts no change, so the tracing and orientation setters give two
    // changes in all.
    C->SetTracing(2);
    C->SetOrientation(toBottomRight);
    EXPECT_EQ(Changes, 2);
}

TEST(Xc3DCaption, AssignCopiesEverySettingWithOrientationOnce)
{
    TCaptionHolder Source(New<TXc3DCaption>());
    Source->SetStyle(tdExtrude);
    Source->SetDisabledStyle(ds3d);
    Source->SetLightDepth(3);
    Source->SetShadowDepth(4);
    Source->SetLightColor(clRed);
    Source->SetShadowColor(clBlue);
    Source->SetOrientation(toBottomLeft);
    Source->SetTracing(5);
    TCaptionHolder Target(New<TXc3DCaption>());
    int Changes = 0;
    Target->OnChange = [&](TObject*) { ++Changes; };
    // Assign copies all eight settings but raises OnChange only once.
    Target->Assign(Source.get());
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Target->Style(), tdExtrude);
    EXPECT_EQ(Target->DisabledStyle(), ds3d);
    EXPECT_EQ(Target->LightDepth(), 3);
    EXPECT_EQ(Target->ShadowDepth(), 4);
    EXPECT_EQ(Target->LightColor(), clRed);
    EXPECT_EQ(Target->ShadowColor(), clBlue);
    EXPECT_EQ(Target->Orientation(), toBottomLeft);
    EXPECT_EQ(Target->Tracing(), 5);
}

TEST(Xc3DCaption, SummaryAndDepthByStyle)
{
    const struct {
        TXcThreeDStyle Style;
        const char* Text;
        int Depth;  // light depth 2, shadow depth 5
    } Cases[] = {
        {tdNone, "{Disabled}", 0},
        {tdSunken, "{sunken}", 2},
        {tdRaised, "{raised}", 2},
        {tdSunkenShadow, "{sunken shadow}", 7},
        {tdRaisedShadow, "{raised shadow}", 7},
        {tdPColorSunken, "{PColor sunken}", 7},
        {tdPColorRaised, "{}", 7},
        {tdShadow, "{shadow}", 5},
        {tdOutline, "{outline}", 5},
        {tdExtrude, "{extrude}", 5},
        {tdExtrudeEnh, "{extrude enh}", 5},
    };
    TCaptionHolder C(New<TXc3DCaption>());
    // With light depth 2 and shadow depth 5, plain sunken and raised take the light depth (2). The
    // sunken/raised shadow and PColor styles add both depths (2 + 5 = 7). Shadow, outline and
    // extrude take the shadow depth (5), and tdNone has no depth.
    C->SetLightDepth(2);
    C->SetShadowDepth(5);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        // One caption is reused, so each row's summary and depth depend only on the style just
        // set.
        C->SetStyle(Case.Style);
        EXPECT_EQ(C->GetSummaryText(), Case.Text);
        EXPECT_EQ(C->StyleDepth(), Case.Depth);
    }
}
}
