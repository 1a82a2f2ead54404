#include "platform/stdctrls/TreeView.h"

#include <gtest/gtest.h>

#include "tests/platform/ControlsFixture.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"

TEST(TreeView, TheDrawingEventIsAskedBeforeThePaintAndMaySkipIt)
{
    TForm* Form = MakeForm(200, 160);
    auto* Tree = Place<TTreeView>(Form, 10, 10, 150, 120);
    Form->Show();
    int Asked = 0;
    TRect Told;
    Tree->OnCustomDraw = [&](TObject* Sender, const TRect& R, bool& DefaultDraw) {
        EXPECT_EQ(Sender, Tree);
        Told = R;
        DefaultDraw = false;
        ++Asked;
    };
    InvalidateRect(Tree->Handle(), nullptr, TRUE);
    UpdateWindow(Tree->Handle());
    EXPECT_GE(Asked, 1);
    EXPECT_EQ(Told, Tree->ClientRect());
    Form->Free();
}

// An empty tree shows the window's colour, as the system's tree does, where it holds no item.
TEST(TreeView, AnEmptyTreeShowsTheWindowColour)
{
    TForm* Form = MakeForm(200, 160);
    auto* Tree = Place<TTreeView>(Form, 10, 10, 150, 120);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    const TPixels Shown = ScreenPixels(Tree->Handle(), TPrintArea::Client);
    const uint32_t Expected = PixelOf(GetSysColor(COLOR_WINDOW));
    for (TPoint P :
         {TPoint{0, 0}, TPoint{Shown.Width / 2, Shown.Height / 2}, TPoint{Shown.Width - 1, Shown.Height - 1}})
        EXPECT_EQ(Shown.At(P.X, P.Y), Expected) << P.X << "," << P.Y;
    EXPECT_EQ(Tree->Color(), clWindow);
    Form->Free();
}
