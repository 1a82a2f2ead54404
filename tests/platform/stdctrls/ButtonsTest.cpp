/*
 * Tests of speed buttons: one down at a time within a group, AllowAllUp, presses that end without
 * their release, glyph painting, and the flat edge shown on hover. They also cover buttons that
 * their own event handlers free, disable or hide mid-press. The Click helper sends a press and a
 * release through the parent's window, while the other tests use real input or message pumping
 * from the support headers.
 */
#include "platform/stdctrls/Buttons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "platform/Application.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/platform/StdCtrlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/ShownLook.h"

namespace {
// The press lands 5 pixels inside the button's top-left corner. Left and Top are the button's
// position in its parent, so the point is in the parent's client coordinates.
void Click(TControl* Control)
{
    HWND Wnd = Control->Parent()->Handle();
    const TPoint At{Control->Left() + 5, Control->Top() + 5};
    // SendMessageA returns only after the message is handled, so the click is complete when Click
    // returns.
    SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(At));
    SendMessageA(Wnd, WM_LBUTTONUP, 0, PointToLParam(At));
}
}

TEST(Buttons, SpeedButtonsOfAGroupStayDownOneAtATime)
{
    TForm* Form = MakeForm(200, 60);
    std::vector<TSpeedButton*> Buttons;
    int Clicks = 0;
    for (int I = 0; I < 3; ++I) {
        auto* Button = Place<TSpeedButton>(Form, 8 + I * 30, 8, 23, 22);
        Button->SetGroupIndex(1);
        Button->OnClick = [&](TObject*) { ++Clicks; };
        Buttons.push_back(Button);
    }
    // Alone has no group index, so a click is expected to leave it up.
    auto* Alone = Place<TSpeedButton>(Form, 120, 8, 23, 22);
    Form->Show();
    Click(Buttons[0]);
    Click(Buttons[2]);
    EXPECT_FALSE(Buttons[0]->Down());
    EXPECT_TRUE(Buttons[2]->Down());
    // The down one stays down unless AllowAllUp.
    Click(Buttons[2]);
    EXPECT_TRUE(Buttons[2]->Down());
    Buttons[2]->SetAllowAllUp(true);
    Click(Buttons[2]);
    EXPECT_FALSE(Buttons[2]->Down());
    // Every click on a grouped button fires OnClick, even one that leaves it down: clicks on 0, 2,
    // 2 and 2 give 4. Alone has no handler and adds none.
    EXPECT_EQ(Clicks, 4);
    // A button without a group clicks and comes back up.
    Click(Alone);
    EXPECT_FALSE(Alone->Down());
    EXPECT_EQ(Alone->State(), bsUp);
    Form->Free();
}

// A press that another window's capture, a slide off the button or a focus change ended
// clicks nothing, leaves the button up (a grouped one as it was) and the next click clicks.
TEST(Buttons, ASpeedButtonPressEndedWithoutItsReleaseClicksNothing)
{
    TForm* Form = MakeForm(200, 60);
    auto* Plain = Place<TSpeedButton>(Form, 8, 8, 23, 22);
    auto* Grouped = Place<TSpeedButton>(Form, 40, 8, 23, 22);
    Grouped->SetGroupIndex(1);
    Grouped->SetAllowAllUp(true);
    Form->Show();
    TSecondWindow Second;
    // Each way a press can end is tried on a plain and a grouped button, bringing the form to the
    // front again before each press.
    for (TSpeedButton* Button : {Plain, Grouped}) {
        SCOPED_TRACE(Button == Plain ? "plain" : "grouped");
        int Clicks = 0;
        Button->OnClick = [&Clicks](TObject*) { ++Clicks; };
        const POINT Press{Button->Left() + 5, Button->Top() + 5};
        for (const TPressEnd How : AllPressEnds) {
            SCOPED_TRACE(PressEndName(How));
            ASSERT_TRUE(BringToFront(Form->Handle()));
            Clicks = 0;
            Second.PressAndEnd(How, Form->Handle(), Press, {150, 40});
            EXPECT_EQ(Clicks, 0);
            EXPECT_EQ(Button->State(), bsUp);
            EXPECT_FALSE(Button->Down());
            ClickAt(Form->Handle(), Press);
            EXPECT_EQ(Clicks, 1);
            // The grouped button's real click leaves it down because AllowAllUp permits that, so
            // it is raised here so the next case starts up.
            Button->SetDown(false);
        }
    }
    Form->Free();
}

TEST(Buttons, SpeedButtonPaintsItsFaceAndGlyph)
{
    TForm* Form = MakeForm(100, 60);
    auto* Button = Place<TSpeedButton>(Form, 10, 10, 30, 30);
    TBitmap* Glyph = Button->Glyph();
    // A 16×16 lime glyph with a 4×4 fuchsia block in its bottom-left corner, the colour the test
    // comment says lets the face show through.
    Glyph->SetSize(16, 16);
    Glyph->Canvas()->Brush()->SetColor(clLime);
    Glyph->Canvas()->FillRect({0, 0, 16, 16});
    Glyph->Canvas()->Brush()->SetColor(clFuchsia);
    Glyph->Canvas()->FillRect({0, 12, 4, 16});
    Form->Show();
    TBitmapPtr Shot = Snapshot(Form);
    // The glyph sits in the middle; its bottom-left colour lets the face show through.
    EXPECT_EQ(Shot->Canvas()->Pixels(10 + 15, 10 + 15), clLime);
    // The glyph is centred in the 30-pixel button at offset (30−16)/2 = 7. The pixel at offset (8,
    // 21) is therefore glyph pixel (1, 14), inside the fuchsia block, so the face colour shows
    // there.
    EXPECT_EQ(Shot->Canvas()->Pixels(10 + 8, 10 + 21), ColorToRGB(clBtnFace));
    EXPECT_EQ(Shot->Canvas()->Pixels(10 + 3, 10 + 3), ColorToRGB(clBtnFace));
    Form->Free();
}

TEST(Buttons, AFlatSpeedButtonShowsItsEdgeOnlyWhileThePointerRestsOnIt)
{
    // The pointer starts away from the button, so the image captured as Plain has no hover edge.
    RestAway();
    TForm* Form = MakeForm(100, 60);
    auto* Button = Place<TSpeedButton>(Form, 10, 10, 30, 30);
    Button->SetFlat(true);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    PumpWhatWaits();
    // The look without the pointer, captured after the form's waiting messages are handled, is
    // compared against the hovering look and the look after the pointer leaves.
    const std::vector<uint32_t> Plain = ShownImage(Button);
    RestOn(Button, {15, 15});
    EXPECT_TRUE(Button->MouseInControl());
    EXPECT_NE(ShownImage(Button), Plain);
    EXPECT_TRUE(ShowsItsCurrentLook(Button));
    RestBeside(Button);
    EXPECT_FALSE(Button->MouseInControl());
    EXPECT_EQ(ShownImage(Button), Plain);
    Form->Free();
}

// The pointer's, the press's and the release's events and the click are the caller's code:
// any of them may free the speed button, which is then touched no more.
TEST(Buttons, ASpeedButtonFreedByItsEventsIsNotUsedAfterwards)
{
    enum TFreedBy : uint8_t { ByPress, ByRelease, ByClick, ByEnter, ByLeave };
    // Each case installs a handler that frees the button from one event. The watch scope covers
    // the run, and afterwards the test expects Button to be null.
    const std::pair<const char*, TFreedBy> Cases[] = {{"the press", ByPress},
                                                      {"the release", ByRelease},
                                                      {"the click", ByClick},
                                                      {"the pointer's coming", ByEnter},
                                                      {"the pointer's leaving", ByLeave}};
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        TForm* Form = MakeForm(200, 60);
        TSpeedButton* Button = Place<TSpeedButton>(Form, 8, 8, 23, 22);
        Button->SetFlat(true);
        Form->Show();
        {
            TFreedMemoryWatch Watch;
            switch (FreedBy) {
            case ByPress: Button->OnMouseDown = FreeingHandler(Button); break;
            case ByRelease: Button->OnMouseUp = FreeingHandler(Button); break;
            case ByClick: Button->OnClick = FreeingHandler(Button); break;
            case ByEnter: Button->OnMouseEnter = FreeingHandler(Button); break;
            case ByLeave: Button->OnMouseLeave = FreeingHandler(Button); break;
            }
            // The pointer's coming and leaving are sent directly as CM_MOUSEENTER or CM_MOUSELEAVE
            // messages, and the other cases use a full press and release.
            if (FreedBy == ByEnter || FreedBy == ByLeave)
                Button->Perform(FreedBy == ByEnter ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0);
            else
                Click(Button);
        }
        EXPECT_EQ(Button, nullptr);
        Form->Free();
    }
}

// A handler of the press may disable or hide the button: its release clicks nothing, the mouse
// is free, the button shows up when enabled or shown again, and the next click elsewhere clicks.
TEST(Buttons, ASpeedButtonItsPressDisablesOrHidesClicksNothing)
{
    struct TCase {
        const char* Name;
        bool Hide;
    };
    const TCase Cases[] = {{"disabled", false}, {"hidden", true}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(200, 60);
        auto* Button = Place<TSpeedButton>(Form, 8, 8, 23, 22);
        auto* Other = Place<TSpeedButton>(Form, 60, 8, 23, 22);
        Form->Show();
        int Clicks = 0;
        int OtherClicks = 0;
        Button->OnClick = [&](TObject*) { ++Clicks; };
        Other->OnClick = [&](TObject*) { ++OtherClicks; };
        // The press handler disables or hides the button before its release arrives.
        Button->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
            if (C.Hide)
                Button->SetVisible(false);
            else
                Button->SetEnabled(false);
        };
        ASSERT_TRUE(BringToFront(Form->Handle()));
        ClickAt(Form->Handle(), {13, 13});
        EXPECT_EQ(Clicks, 0);
        // After that release the form must not still hold the mouse capture, or the next click
        // would go to the form.
        EXPECT_NE(GetCapture(), Form->Handle());
        Button->OnMouseDown = nullptr;
        Button->SetEnabled(true);
        Button->SetVisible(true);
        // Re-enabled or shown again, the button must come back up, not pressed, and the form's
        // next click must reach the other button.
        EXPECT_EQ(Button->State(), bsUp);
        ClickAt(Form->Handle(), {65, 13});
        EXPECT_EQ(OtherClicks, 1);
        Form->Free();
    }
}
