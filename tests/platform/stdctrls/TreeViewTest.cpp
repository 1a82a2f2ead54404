#include "platform/stdctrls/TreeView.h"

#include <gtest/gtest.h>

#include "tests/platform/ControlsFixture.h"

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
