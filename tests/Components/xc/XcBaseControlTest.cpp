#include "Components/xc/XcBaseControl.h"

#include <memory>

#include <gtest/gtest.h>

#include "Components/xc/XcGraphicControl.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/support/PrintedPixels.h"

namespace {
class XcBaseControlTest : public XcApplicationFixture {};

TRect WindowRect(TWinControl* Control)
{
    RECT R;
    GetWindowRect(Control->Handle(), &R);
    return {R.left, R.top, R.right, R.bottom};
}
}

// A rectangle of the control's client area lies on the screen where the control shows it,
// left edge first, whichever way the form is laid out.
TEST_F(XcBaseControlTest, AClientRectangleOnTheScreenIsWhereTheControlShowsIt)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        // Laid out before the window at the control's place is made, so that it is placed in it.
        std::unique_ptr<TForm, TObjectDeleter> Form(New<TForm>(nullptr));
        Form->SetBounds(30, 30, 300, 200);
        Form->HandleNeeded();
        if (Mirrored)
            LayOutWindowRightToLeft(Form->Handle());
        auto* Control = New<TXcGraphicControl>(Form.get());
        Control->SetParent(Form.get());
        Control->SetBounds(20, 10, 80, 60);
        // A window at the control's place tells where the control shows.
        auto* Twin = New<TPanel>(Form.get());
        Twin->SetParent(Form.get());
        Twin->SetBounds(20, 10, 80, 60);
        Twin->HandleNeeded();
        const TRect Shown = WindowRect(Twin);
        EXPECT_EQ(Control->RectToScreen(Control->ClientRect()), Shown);
        const TRect Part = Control->RectToScreen(Rect(10, 5, 30, 25));
        EXPECT_EQ(Part.Width(), 20);
        EXPECT_EQ(Part.Height(), 20);
        EXPECT_EQ(Part.Top, Shown.Top + 5);
        EXPECT_EQ(Mirrored ? Shown.Right - Part.Right : Part.Left - Shown.Left, 10);
    }
}
