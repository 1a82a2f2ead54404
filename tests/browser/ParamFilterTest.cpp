/*
 * Tests of the parameter filter bar: group buttons whose clicks pick or toggle bits of a group
 * mask, and display-mode buttons that pick one mode, each change reported once through the change
 * hook or the browser's OnFilterChanged. Clicks are posted to the tool bar's window and pumped, so
 * they take the path a user's click takes; one test drives the real pointer against another
 * window. The browser tests use BrowserFixture to check how the bar's mode reaches read-outs and
 * that a handler freeing the browser ends the click without touching it.
 */
#include "browser/ParamFilter.h"

#include <gtest/gtest.h>

#include <utility>

#include "Components/skins/bars/kCoolBar.h"
#include "Components/skins/tools/kToolBar.h"
#include "browser/Browser.h"
#include "platform/stdctrls/ToolWin.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"

class FilterBarInBrowser : public BrowserFixture {};

namespace {
// Releases the left button over a tool button, with Shift held when asked, as the
// user's click arrives.
void ClickButton(TToolButton* Button, bool Shift)
{
    // Both messages go to the tool bar's window at the button's centre, in bar coordinates; Pump
    // delivers them before the function returns.
    HWND Bar = Button->ToolBar()->Handle();
    const LPARAM At = MAKELPARAM(Button->Left() + Button->Width() / 2, Button->Top() + Button->Height() / 2);
    // MK_SHIFT in both messages' key state is what makes the click a Shift click.
    const WPARAM Keys = Shift ? MK_SHIFT : 0;
    PostMessageA(Bar, WM_LBUTTONDOWN, MK_LBUTTON | Keys, At);
    PostMessageA(Bar, WM_LBUTTONUP, Keys, At);
    Pump();
}

struct TFilterOnForm {
    TFilterOnForm()
    {
        // The form is shown and pumped so the tool bar has a window to receive posted clicks;
        // Changes counts hook calls, and the destructor frees the form and the filter it owns.
        Form = MakeForm(500, 80);
        Filter = New<TParameterFilter>(Form);
        Filter->SetParent(Form);
        Filter->SetChangeHook([this](TObject*) { ++Changes; });
        Form->Show();
        Pump();
    }
    ~TFilterOnForm() { Form->Free(); }
    TForm* Form;
    TParameterFilter* Filter;
    int Changes = 0;
};
}

TEST(ParamFilter, StartsWithAllGroupsAndAutoDown)
{
    TFilterOnForm Fixture;
    TParameterFilter* F = Fixture.Filter;
    EXPECT_EQ(F->Groups(), AllParamGroups);
    EXPECT_EQ(F->DisplayMode(), pdAuto);
    EXPECT_TRUE(F->AutoButton->Down());
    for (TToolButton* B : {F->FocusButton, F->ColorButton, F->BeamButton, F->PatternButton, F->ExtraButton})
        EXPECT_TRUE(B->Down()) << B->Tag();
    EXPECT_EQ(F->kCoolBar->BandCount(), 2);
    EXPECT_EQ(F->kCoolBar->Bands(1)->Text(), "Display");
    EXPECT_EQ(F->ClientHeight(), F->kCoolBar->Height());
}

TEST(ParamFilter, GroupClicksPickOrToggleGroups)
{
    struct TCase {
        const char* Name;
        uint8_t Before;
        TToolButton* TParameterFilter::*Button;
        bool Shift;
        uint8_t After;
    };
    // A plain click picks its group alone (Beam gives 8) and ToolButton1 picks all; Shift toggles
    // one group, so 8 with Focus gives 10, and Color, bit 4 as checked below, is cleared from all
    // to leave 59.
    const TCase Cases[] = {
        {"Shift+Color with all", AllParamGroups, &TParameterFilter::ColorButton, true, 59},
        {"Beam alone", AllParamGroups, &TParameterFilter::BeamButton, false, 8},
        {"Shift+Focus adds it", 8, &TParameterFilter::FocusButton, true, 10},
        {"all of them", 8, &TParameterFilter::ToolButton1, false, AllParamGroups},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFilterOnForm Fixture;
        TParameterFilter* F = Fixture.Filter;
        F->SetGroups(C.Before);
        Fixture.Changes = 0;
        ClickButton(F->*C.Button, C.Shift);
        EXPECT_EQ(F->Groups(), C.After);
        EXPECT_EQ(Fixture.Changes, 1);
        EXPECT_EQ(F->ColorButton->Down(), (C.After & 4) != 0);
        EXPECT_EQ(F->BeamButton->Down(), (C.After & 8) != 0);
    }
}

// With the real pointer: a press on a group button that another window's capture, a slide
// off the bar or a focus change ended picks no group; the next click picks at once.
TEST(ParamFilter, AGroupPressEndedWithoutItsReleaseByTheRealPointerPicksNothing)
{
    TFilterOnForm Fixture;
    TParameterFilter* F = Fixture.Filter;
    TToolButton* Beam = F->BeamButton;
    const HWND Bar = Beam->ToolBar()->Handle();
    const POINT OnBeam{Beam->Left() + Beam->Width() / 2, Beam->Top() + Beam->Height() / 2};
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        // The form must be in front for the real pointer to reach the bar.
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        F->SetGroups(AllParamGroups);
        Fixture.Changes = 0;
        // Each way ends the press on Beam without its release; the second point is where the ways
        // that move the pointer take it.
        Second.PressAndEnd(How, Bar, OnBeam, {OnBeam.x, 70});
        EXPECT_EQ(F->Groups(), AllParamGroups);
        EXPECT_EQ(Fixture.Changes, 0);
        // A normal click right after still picks Beam alone, so nothing of the ended press
        // lingers.
        ClickAt(Bar, OnBeam);
        EXPECT_EQ(F->Groups(), 8);
    }
}

TEST(ParamFilter, AGroupButtonsClickHandlerTogglesItsGroup)
{
    TFilterOnForm Fixture;
    TParameterFilter* F = Fixture.Filter;
    F->SetGroups(8);
    // Called directly, the handler toggles the button's group: Color added to 8 gives 12, Beam
    // removed leaves 4, and each button's Down follows.
    F->FocusButtonClick(F->ColorButton);
    EXPECT_EQ(F->Groups(), 12);
    EXPECT_TRUE(F->ColorButton->Down());
    F->FocusButtonClick(F->BeamButton);
    EXPECT_EQ(F->Groups(), 4);
    EXPECT_FALSE(F->BeamButton->Down());
}

TEST(ParamFilter, DisplayButtonsSetTheModeOnce)
{
    TFilterOnForm Fixture;
    TParameterFilter* F = Fixture.Filter;
    // The button already down calls no hook.
    ClickButton(F->AutoButton, false);
    EXPECT_EQ(Fixture.Changes, 0);
    EXPECT_EQ(F->DisplayMode(), pdAuto);
    const std::pair<TToolButton* TParameterFilter::*, uint8_t> Modes[] = {
        {&TParameterFilter::PaletteButton, pdPalette}, {&TParameterFilter::TimeButton, pdTime},
        {&TParameterFilter::CompressedButton, pdCompressed}, {&TParameterFilter::ValueButton, pdValue},
    };
    // One hook call is expected per mode change.
    int Expected = 0;
    for (const auto& [Button, Mode] : Modes) {
        SCOPED_TRACE(int(Mode));
        ClickButton(F->*Button, false);
        EXPECT_EQ(F->DisplayMode(), Mode);
        EXPECT_EQ(Fixture.Changes, ++Expected);
        EXPECT_TRUE((F->*Button)->Down());
        EXPECT_FALSE(F->AutoButton->Down());
    }
    // Setting the mode in code also reports it and puts Auto back down.
    F->SetMode(pdAuto);
    EXPECT_TRUE(F->AutoButton->Down());
    EXPECT_EQ(Fixture.Changes, ++Expected);
}

TEST_F(FilterBarInBrowser, AShownFilterBarGivesItsDisplayModeToTheReadOuts)
{
    BuildTree();
    ShowList(true);
    Paint();
    TParameterFilter* Filter = Browser->ParameterFilter;
    EXPECT_FALSE(Filter->Visible());
    int Changed = 0;
    Browser->OnFilterChanged = [&Changed](TObject*) { ++Changed; };
    // While the bar is hidden the mode is still set and reported, but InitReadOut leaves Group 0.
    Filter->SetMode(pdPalette);
    TParamsOpt Hidden;
    Browser->InitReadOut(Hidden);
    EXPECT_EQ(Hidden.Group, 0);
    EXPECT_EQ(Changed, 1);

    Filter->SetMode(pdAuto);
    Filter->SetVisible(true);
    Pump();
    ClickButton(Filter->PaletteButton, false);
    // One report from SetMode(pdAuto) and one from the click make 3.
    EXPECT_EQ(Changed, 3);
    TParamsOpt Shown;
    Browser->InitReadOut(Shown);
    EXPECT_EQ(Shown.Group, pdPalette);
    // The shown bar takes its room above the tree.
    EXPECT_GE(Tree->Top(), Filter->Top() + Filter->Height());
}

// The browser's filter event is the caller's code: a handler may free the browser with its
// form, and the filter bar with them, which the rest of the click touches no more.
TEST_F(FilterBarInBrowser, ABrowserFreedByTheHandlerOfItsFilterChangeIsNotUsedAfterwards)
{
    const std::pair<const char*, TToolButton * TParameterFilter::*> Cases[] = {
        {"a group", &TParameterFilter::BeamButton}, {"a display mode", &TParameterFilter::PaletteButton}};
    for (const auto& [Name, Button] : Cases) {
        SCOPED_TRACE(Name);
        // The previous case's handler freed the form, so the fixture is built again.
        if (!Form) {
            TearDown();
            SetUp();
        }
        BuildTree();
        ShowList(true);
        Browser->ParameterFilter->SetVisible(true);
        Pump();
        TToolButton* Clicked = Browser->ParameterFilter->*Button;
        {
            // The watch spans the click and the handler's freeing, and ends before the checks.
            TFreedMemoryWatch Watch;
            Browser->OnFilterChanged = FreeingHandler(Browser, Form);
            ClickButton(Clicked, false);
        }
        // The fixture's pointers are expected null, as after the handler freed browser and form.
        EXPECT_EQ(Browser, nullptr);
        EXPECT_EQ(Form, nullptr);
    }
}
