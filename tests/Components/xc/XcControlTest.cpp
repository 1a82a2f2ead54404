/*
 * Checks the base graphic control through a subclass whose theme support and see-through answers
 * the test sets and whose repaints it counts. The tests cover bounds-change reports, a control
 * freed inside its own OnResize, mouse enter and leave events, nested update counting,
 * theme-message repaints, and mapping and drawing from a parent's background image. The fixture
 * puts a fresh control on a new form at 10,10 with a size of 50 x 20 and logs every OnBoundsChange
 * value, so each test starts from that state.
 */
#include "Components/xc/XcControl.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Components/xc/XcClass.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/Components/xc/XcImageParent.h"
#include "tests/support/FreedMemory.h"

namespace {

class TTestGraphic : public TXcControl {
public:
    using TXcControl::Dispatch;
    using TXcControl::TXcControl;
    bool ThemeSupported() override { return Themeable; }
    bool IsSeeThrough() override { return SeeThrough; }
    // Counts every repaint request, then passes it on to the base control.
    void Invalidate() override
    {
        ++Repaints;
        TXcControl::Invalidate();
    }
    // Design and Load give the tests access to the protected state helpers.
    void Design() { IncludeState(csDesigning); }
    void Load() { BeginLoading(); }

    bool Themeable = false;
    bool SeeThrough = false;
    int Repaints = 0;
};

class XcControlTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        Form.reset(New<TForm>(nullptr));
        Control = New<TTestGraphic>(Form.get());
        Control->SetParent(Form.get());
        Control->SetBounds(10, 10, 50, 20);
        // Reset because placing and sizing the control in SetUp may already have requested
        // repaints.
        Control->Repaints = 0;
        Control->OnBoundsChange = [this](TObject*, uint8_t Changes) { Log += std::to_string(Changes) + ";"; };
    }
    void TearDown() override
    {
        Form.reset();
        XcApplicationFixture::TearDown();
    }

    std::unique_ptr<TForm, TObjectDeleter> Form;
    TTestGraphic* Control = nullptr;
    std::string Log;
};

TEST_F(XcControlTest, BoundsChangesTellWhatChanged)
{
    struct TCase {
        TRect Bounds;
        const char* Log;
    };
    // The control starts at 10,10,60,30: moving to 20,10 reports 4, the same rectangle reports
    // nothing, a width of 60 reports 2, and moving and resizing together reports 6, that is 4 and
    // 2 combined.
    const TCase Cases[] = {
        {{20, 10, 70, 30}, "4;"},
        {{20, 10, 70, 30}, ""},
        {{20, 10, 80, 30}, "2;"},
        {{0, 0, 10, 10}, "6;"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Log);
        Log.clear();
        Control->SetBoundsRect(Case.Bounds);
        EXPECT_EQ(Log, Case.Log);
    }
    // Loading begins and never ends here, so the bounds change that follows must not be reported.
    Control->Load();
    Log.clear();
    Control->SetBounds(5, 5, 5, 5);
    EXPECT_EQ(Log, "");
}

// A new size runs the caller's OnResize, which may free the control: no change is reported
// for it afterwards.
TEST_F(XcControlTest, AControlFreedByItsOnResizeIsNotUsedAfterwards)
{
    const TRect Cases[] = {{10, 10, 80, 30}, {0, 0, 90, 40}};
    for (const TRect& Bounds : Cases) {
        SCOPED_TRACE(Bounds.Left);
        // The previous case freed the control, so it is rebuilt and wired up the same way SetUp
        // does it.
        if (!Control) {
            Control = New<TTestGraphic>(Form.get());
            Control->SetParent(Form.get());
            Control->SetBounds(10, 10, 50, 20);
            Control->OnBoundsChange = [this](TObject*, uint8_t Changes) { Log += std::to_string(Changes) + ";"; };
        }
        // The handler frees the control, and the test expects the pointer to read null afterwards.
        Control->OnResize = FreeingHandler(Control);
        Log.clear();
        {
            TFreedMemoryWatch Watch(fmKeepContents);
            Control->SetBoundsRect(Bounds);
        }
        EXPECT_EQ(Control, nullptr);
        // Once the control has been freed, no bounds change may be logged for it.
        EXPECT_EQ(Log, "");
    }
}

TEST_F(XcControlTest, MouseEventsFireForAnEnabledControlAtRunTimeOnly)
{
    Control->OnMouseEnter = [this](TObject*) { Log += "enter;"; };
    Control->OnMouseExit = [this](TObject*) { Log += "exit;"; };
    // An enabled control at run time logs one enter and one exit; the disabled and the designing
    // control log nothing.
    Control->Perform(CM_MOUSEENTER, 0, 0);
    Control->Perform(CM_MOUSELEAVE, 0, 0);
    Control->SetEnabled(false);
    Control->Perform(CM_MOUSEENTER, 0, 0);
    Control->SetEnabled(true);
    Control->Design();
    Control->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(Log, "enter;exit;");
}

TEST_F(XcControlTest, EndUpdateStopsAtZeroAndRepaintsAtTheOutermostCall)
{
    // At a count of zero, EndUpdate leaves the count at zero but still repaints once.
    Control->EndUpdate(true);
    EXPECT_EQ(Control->UpdateCount(), 0);
    EXPECT_EQ(Control->Repaints, 1);
    Control->BeginUpdate();
    Control->BeginUpdate();
    // Only the outermost EndUpdate of a nested pair repaints.
    Control->EndUpdate(true);
    EXPECT_EQ(Control->Repaints, 1);
    Control->EndUpdate(true);
    EXPECT_EQ(Control->Repaints, 2);
}

TEST_F(XcControlTest, ThemeMessagesRepaintOnlyAThemeableControl)
{
    // A control without theme support ignores both theme messages.
    Control->Perform(CM_XcTHEMECHANGED, 0, 0);
    Control->Perform(WM_THEMECHANGED, 0, 0);
    EXPECT_EQ(Control->Repaints, 0);
    Control->Themeable = true;
    Control->Perform(CM_XcTHEMECHANGED, 0, 0);
    // SetCtlXP repaints only when the value changes, so the total of 2 is one for the theme
    // message and one for the first SetCtlXP call.
    Control->SetCtlXP(true);
    Control->SetCtlXP(true);
    EXPECT_EQ(Control->Repaints, 2);
    EXPECT_TRUE(SupportsInterface<IXcCtlXPControl>(Control));
}

TEST_F(XcControlTest, WithoutAnImageTheMappingIsTheIdentityAndNothingIsDrawn)
{
    EXPECT_FALSE(Control->HasBackgroundImage());
    TPoint Q;
    Control->MapToBackground(TPoint{3, 4}, Q);
    EXPECT_EQ(Q, (TPoint{3, 4}));
    TBitmap Target;
    Target.SetPixelFormat(pf24bit);
    Target.SetSize(2, 2);
    Target.Canvas()->SetPixels(0, 0, clLime);
    // The call reports success yet leaves the lime pixel untouched, because there is no image to
    // copy.
    EXPECT_TRUE(Control->DrawBackgroundPart(Target.Canvas(), TRect{0, 0, 2, 2}, 0, TPoint{0, 0}));
    EXPECT_EQ(Target.Canvas()->Pixels(0, 0), clLime);
}

TEST_F(XcControlTest, OnAParentWithAnImageThePartUnderTheControlIsCopied)
{
    auto* Parent = New<TImageParent>(Form.get());
    // The image parent adds an offset of 100,100, so the control point 1,2 maps to 1 + 10 + 100 =
    // 111 and 2 + 10 + 100 = 112.
    Parent->Offset = TPoint{100, 100};
    Parent->SetParent(Form.get());
    Parent->Image.SetPixelFormat(pf24bit);
    Parent->Image.SetSize(200, 200);
    Parent->Image.Canvas()->SetPixels(111, 112, clRed);
    Control->SetParent(Parent);
    Control->SetBounds(10, 10, 50, 20);
    // Sitting on a parent with an image is not enough: the control reports a background image only
    // once it is see-through.
    EXPECT_FALSE(Control->HasBackgroundImage());
    Control->SeeThrough = true;
    EXPECT_TRUE(Control->HasBackgroundImage());
    TPoint Q;
    Control->MapToBackground(TPoint{1, 2}, Q);
    EXPECT_EQ(Q, (TPoint{111, 112}));
    TBitmap Target;
    Target.SetPixelFormat(pf24bit);
    Target.SetSize(2, 2);
    // Drawing from control point 1,2 copies image pixel 111,112, the red one, into target pixel
    // 0,0.
    EXPECT_TRUE(Control->DrawBackgroundPart(Target.Canvas(), TRect{0, 0, 2, 2}, 0, TPoint{1, 2}));
    EXPECT_EQ(Target.Canvas()->Pixels(0, 0), clRed);
}

}  // namespace
