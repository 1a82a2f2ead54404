/*
 * Checks that a status bar's panels become its window's parts and that panel texts reach those
 * parts. Each panel's width gives a right edge, and the last part reaches the bar's end. Setting
 * the simple text and SimplePanel puts the window in simple mode.
 */
#include "platform/stdctrls/StatusBar.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/ControlsFixture.h"

namespace {
std::string PartText(HWND Bar, int Part)
{
    char Text[64] = {};
    SendMessageA(Bar, SB_GETTEXTA, static_cast<WPARAM>(Part), reinterpret_cast<LPARAM>(Text));
    return Text;
}
}  // namespace

TEST(StatusBar, ThePanelsBecomeTheWindowsPartsAndTheSimpleTextItsSimpleMode)
{
    TForm* Form = MakeForm(300, 100);
    auto* Bar = Place<TStatusBar>(Form, 0, 0, 300, 20);
    Bar->AddPanel("Ready", 80);
    Bar->AddPanel("Boxes: 3", 60);
    HWND Wnd = Bar->Handle();
    EXPECT_EQ(Bar->Align(), alBottom);
    int Rights[4] = {};
    // SB_GETPARTS fills up to 4 right edges and returns the part count, which is 2 here.
    ASSERT_EQ(SendMessageA(Wnd, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(Rights)), 2);
    EXPECT_EQ(Rights[0], 80);
    EXPECT_EQ(Rights[1], -1) << "the last panel takes the rest";
    EXPECT_EQ(PartText(Wnd, 0), "Ready");
    Bar->SetPanelText(1, "Boxes: 4");
    EXPECT_EQ(PartText(Wnd, 1), "Boxes: 4");

    Bar->SetSimpleText("Scanning");
    Bar->SetSimplePanel(true);
    EXPECT_EQ(SendMessageA(Wnd, SB_ISSIMPLE, 0, 0), TRUE);
    Form->Free();
}
