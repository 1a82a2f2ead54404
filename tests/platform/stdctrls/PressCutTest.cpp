/*
 * Checks that when a press's own handler hides, disables, closes or minimises a panel two levels
 * up or the form, the press stops at once. After the cut there must be no click, repeat, splitter
 * move, cell selection or drag, no mouse capture left behind, and the form's next click must still
 * arrive. Each Make function builds one pressed control inside an inner panel, wires the given Cut
 * callback into the handler that runs at the press, and records where the press starts and ends in
 * a TPressedInside. The first test runs every control against every cut from PressCutsFor, for
 * both the outer panel and the form, and checks the counts before and after UndoCut. The second
 * test checks that mouse messages posted to a form that is not shown still reach its controls.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/stdctrls/Buttons.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/Grids.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/platform/StdCtrlsFixture.h"
#include "tests/support/PressCut.h"
#include "tests/support/RealInput.h"

namespace {
// A pressed control inside a panel inside a panel, and what its press goes on to do: the
// handler of the press cuts the outer panel or the form, and the press must end there.
struct TPressedInside {
    TControl* Pressed = nullptr;
    // The press, in the inner panel's client area.
    POINT From{};
    // Equal to From for the controls whose press repeats in place rather than moves.
    POINT To{};
    // What went on after the cut: clicks, steps past the first, splitter moves, cells selected,
    // a drag over its target or its drop.
    int WentOn = 0;
};

using TMakePressed = std::function<void(TWinControl* Inner, const std::function<void()>& Cut, TPressedInside& Case)>;

// AtEnter picks the handler that cuts: OnEnter runs when the press moves focus to the button,
// which the test first gives to another button; otherwise OnMouseDown cuts. From (20,16) and To
// (22,16) both lie inside the button's 8..83 by 8..33 rectangle, so a release at To would normally
// click it.
void MakeButton(TWinControl* Inner, const std::function<void()>& Cut, TPressedInside& Case, bool AtEnter)
{
    auto* Button = Place<TButton>(Inner, 8, 8, 75, 25);
    Button->OnClick = [&Case](TObject*) { ++Case.WentOn; };
    if (AtEnter)
        Button->OnEnter = [Cut](TObject*) { Cut(); };
    else
        Button->OnMouseDown = [Cut](TObject*, TMouseButton, TShiftState, int, int) { Cut(); };
    Case.Pressed = Button;
    Case.From = {20, 16};
    Case.To = {22, 16};
}

void MakeSpeedButton(TWinControl* Inner, const std::function<void()>& Cut, TPressedInside& Case)
{
    auto* Button = Place<TSpeedButton>(Inner, 8, 8, 40, 25);
    Button->OnClick = [&Case](TObject*) { ++Case.WentOn; };
    Button->OnMouseDown = [Cut](TObject*, TMouseButton, TShiftState, int, int) { Cut(); };
    Case.Pressed = Button;
    Case.From = {20, 16};
    Case.To = {22, 16};
}

// Both the left panel and the splitter align left, so the splitter sits at x 60..63. From x 61 is
// on it, and To x 101 is 40 pixels to the right, a move that would end in OnMoved.
void MakeSplitter(TWinControl* Inner, const std::function<void()>& Cut, TPressedInside& Case)
{
    auto* Left = Place<TPanel>(Inner, 0, 0, 60, 60);
    Left->SetAlign(alLeft);
    auto* Splitter = Place<TSplitter>(Inner, 60, 0, 3, 60);
    Splitter->SetAlign(alLeft);
    Splitter->SetResizeStyle(rsUpdate);
    Splitter->OnMoved = [&Case](TObject*) { ++Case.WentOn; };
    Splitter->OnMouseDown = [Cut](TObject*, TMouseButton, TShiftState, int, int) { Cut(); };
    Case.Pressed = Splitter;
    Case.From = {61, 30};
    Case.To = {101, 30};
}

// SetParams gives position 50 in 0..200, which leaves room for line-down steps. From x 123 is 5
// pixels inside the bar's right end at x 128, and only scLineDown steps are counted.
void MakeScrollBar(TWinControl* Inner, const std::function<void()>& Cut, TPressedInside& Case)
{
    auto* Bar = Place<TScrollBar>(Inner, 8, 8, 120, 17);
    Bar->SetParams(50, 0, 200);
    // Steps lives in the mutable lambda, so each case counts afresh. The first line-down step
    // cuts, and every later step counts as going on.
    Bar->OnScroll = [&Case, Cut, Steps = 0](TObject*, TScrollCode Code, int&) mutable {
        if (Code != scLineDown)
            return;
        if (++Steps == 1)
            Cut();
        else
            ++Case.WentOn;
        // The press running on would hold the test here for good.
        if (Steps == 4)
            LetGoFromInsideThePress();
    };
    Case.Pressed = Bar;
    Case.From = {8 + 115, 16};
    Case.To = Case.From;
}

// From (16,12) is in the top half of the 17 by 30 up-down at (8,8). Its first OnClick cuts; any
// repeat while held counts as going on.
void MakeUpDown(TWinControl* Inner, const std::function<void()>& Cut, TPressedInside& Case)
{
    auto* UpDown = Place<TUpDown>(Inner, 8, 8, 17, 30);
    UpDown->SetPosition(5);
    UpDown->OnClick = [&Case, Cut, Steps = 0](TObject*, TUDBtnType) mutable {
        if (++Steps == 1)
            Cut();
        else
            ++Case.WentOn;
    };
    Case.Pressed = UpDown;
    Case.From = {16, 12};
    Case.To = Case.From;
}

// goRangeSelect lets the drag select from cell (1,1) to (2,2). The first OnSelectCell, at the
// press, cuts, and any further selection counts. Both points are 5 pixels inside each cell's
// top-left corner.
void MakeGrid(TWinControl* Inner, const std::function<void()>& Cut, TPressedInside& Case)
{
    auto* Grid = Place<TStringGrid>(Inner, 0, 0, 180, 80);
    Grid->SetOptions(Grid->Options() + TGridOptions{goRangeSelect});
    Grid->OnSelectCell = [&Case, Cut, Selected = 0](TObject*, int, int, bool&) mutable {
        if (++Selected == 1)
            Cut();
        else
            ++Case.WentOn;
    };
    const TRect First = Grid->CellRect(1, 1);
    const TRect Last = Grid->CellRect(2, 2);
    Case.Pressed = Grid;
    Case.From = {First.Left + 5, First.Top + 5};
    Case.To = {Last.Left + 5, Last.Top + 5};
}

// dmAutomatic starts a drag when the pressed panel is moved, and OnStartDrag does the cut. To x
// 120 lands in Target (x 100..160), so any OnDragOver or OnDragDrop after the cut counts as going
// on.
void MakeDrag(TWinControl* Inner, const std::function<void()>& Cut, TPressedInside& Case)
{
    auto* Source = Place<TPanel>(Inner, 8, 8, 60, 40);
    Source->SetDragMode(dmAutomatic);
    Source->OnStartDrag = [Cut](TObject*, TDragObject*&) { Cut(); };
    auto* Target = Place<TPanel>(Inner, 100, 8, 60, 40);
    Target->OnDragOver = [&Case](TObject*, TObject*, int, int, TDragState, bool& Accept) {
        Accept = true;
        ++Case.WentOn;
    };
    Target->OnDragDrop = [&Case](TObject*, TObject*, int, int) { ++Case.WentOn; };
    Case.Pressed = Source;
    Case.From = {20, 20};
    Case.To = {120, 20};
}
}

// The press's handler hides or disables the panel two levels up, or the form (or closes or
// minimises it): the pressed control is as off as if it were cut itself, and its press ends
// there.
TEST(PressCut, APressWhoseHandlerCutsAnOuterPanelOrTheFormGoesNoFurther)
{
    // The button appears twice, so that both the OnMouseDown and the OnEnter cut paths are tried.
    const struct {
        const char* Name;
        TMakePressed Make;
    } Controls[] = {
        {"a button by OnMouseDown", [](TWinControl* Inner, const std::function<void()>& Cut,
                                       TPressedInside& Case) { MakeButton(Inner, Cut, Case, false); }},
        {"a button by OnEnter", [](TWinControl* Inner, const std::function<void()>& Cut,
                                   TPressedInside& Case) { MakeButton(Inner, Cut, Case, true); }},
        {"a speed button", MakeSpeedButton},
        {"a splitter", MakeSplitter},
        {"a scroll bar by OnScroll", MakeScrollBar},
        {"an up-down by OnClick", MakeUpDown},
        {"a range-selecting grid by OnSelectCell", MakeGrid},
        {"a drag by OnStartDrag", MakeDrag},
    };
    for (const auto& Control : Controls)
        for (const bool CutsForm : {false, true})
            for (const TPressCut Cut : PressCutsFor(CutsForm)) {
                SCOPED_TRACE(testing::Message() << Control.Name << ", " << (CutsForm ? "the form " : "the outer panel ")
                                                << PressCutName(Cut));
                // A fresh form for each combination, freed at its end, so that no cut carries over
                // into the next case.
                TForm* Form = MakeForm(240, 120);
                // Holds the focus, so that the pressed control's OnEnter runs at the press.
                auto* Other = Place<TButton>(Form, 208, 8, 28, 25);
                int OtherClicks = 0;
                Other->OnClick = [&OtherClicks](TObject*) { ++OtherClicks; };
                // Inner sits inside Outer, so the cut always lands two levels above the pressed
                // control's parent chain: on Outer or on the Form.
                auto* Outer = Place<TPanel>(Form, 4, 4, 200, 100);
                auto* Inner = Place<TPanel>(Outer, 4, 4, 180, 80);
                TControl* CutOne = CutsForm ? static_cast<TControl*>(Form) : Outer;
                int Cuts = 0;
                TPressedInside Case;
                Control.Make(
                    Inner,
                    [&] {
                        ++Cuts;
                        CutPress(CutOne, Cut);
                    },
                    Case);
                Form->Show();
                ASSERT_TRUE(BringToFront(Form->Handle()));
                Other->SetFocus();
                Pump();
                bool Held = false;
                // While the button is still held, the callback waits past the first auto-repeat
                // and records whether any window has the mouse captured. A capture there means the
                // press outlived its cut.
                DragOnScreen(Inner->Handle(), Case.From, Case.To, [&] {
                    HoldPastTheFirstRepeat();
                    Held = GetCapture() != nullptr;
                });
                Pump();
                EXPECT_EQ(Cuts, 1);
                EXPECT_FALSE(Held) << "the mouse is held while the button is";
                EXPECT_EQ(Case.WentOn, 0);
                EXPECT_EQ(GetCapture(), nullptr);
                // With the panel or form put back, the counts must stay at zero, so nothing held
                // up during the cut is replayed afterwards.
                UndoCut(CutOne);
                EXPECT_EQ(Case.WentOn, 0) << "after being put back";
                // Other's click must arrive, which shows the cut left the form's mouse handling
                // usable.
                ClickAt(Other->Handle(), {5, 5});
                EXPECT_EQ(OtherClicks, 1) << "the form's next click";
                Form->Free();
            }
    RestAway();
}

// A form not shown takes the presses a program sends its controls: one never shown, and one
// that a press's handler hid, once that press is over.
TEST(PressCut, AFormNotShownTakesThePressesAProgramSendsItsControls)
{
    // In the hidden case the form is shown, and a real click on Hiding makes its OnMouseDown hide
    // the form. The form is checked to be hidden before any message is posted.
    for (const bool HiddenByAPress : {false, true}) {
        SCOPED_TRACE(HiddenByAPress ? "hidden by a press" : "never shown");
        TForm* Form = MakeForm(240, 120);
        auto* Hiding = Place<TButton>(Form, 8, 8, 75, 25);
        auto* Sent = Place<TSpeedButton>(Form, 8, 40, 75, 25);
        Hiding->OnMouseDown = [Form](TObject*, TMouseButton, TShiftState, int, int) { Form->Hide(); };
        int Clicks = 0;
        Sent->OnClick = [&Clicks](TObject*) { ++Clicks; };
        if (HiddenByAPress) {
            Form->Show();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            ClickAt(Hiding->Handle(), {10, 10});
            ASSERT_FALSE(Form->Visible());
        }
        // Client coordinates (20,50) lie inside Sent (x 8..83, y 40..65). The up message carries
        // no button flags, and Pump delivers both messages, so exactly one click must reach Sent.
        PostMessageA(Form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 50));
        PostMessageA(Form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(20, 50));
        Pump();
        EXPECT_EQ(Clicks, 1);
        Form->Free();
    }
    RestAway();
}
