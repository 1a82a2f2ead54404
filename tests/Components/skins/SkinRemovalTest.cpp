// The manager takes its skin away: every kind of window subclass hears it, tells the
// controls inside, stops saying it is skinned and leaves the control its own look.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/skButtonWnds.h"
#include "Components/skins/engine/skEditWnds.h"
#include "Components/skins/engine/skPanelWnds.h"
#include "Components/skins/engine/skStatusBarWnd.h"
#include "Components/skins/engine/skTabWnds.h"
#include "Components/skins/engine/skToolBarWnd.h"
#include "platform/stdctrls/ToolWin.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SubclassTestWindows.h"

using subclasstest::ControlSkinData;
using subclasstest::TActiveSkin;

namespace {
// Three distinct colours (the skin's, the box's own and the inner control's), so a picture shows
// whose colour was painted.
constexpr TColor SkinColor = RGB(200, 30, 160);
constexpr TColor BoxColor = RGB(20, 140, 60);
constexpr TColor InnerColor = RGB(240, 220, 40);

// Every section the subclasses below ask for, in one loud colour.
struct TRemovedSkin : TActiveSkin {
    // The base section is recoloured, and the loop adds one section for each other section name
    // that a case below asks for, all in the skin's colour.
    TRemovedSkin() : TActiveSkin("BUTTON")
    {
        Section().Color = SkinColor;
        for (const char* Name : {"CHECKBOX", "STATUSBAR", "TOOLBAR", "PANEL", "GROUPBOX", "EDIT", "TABCONTROL"}) {
            TkGeneralData Data;
            Data.ClassName = Name;
            Data.Color = SkinColor;
            Manager->Sections().push_back(Data);
        }
        // This runs once, after every section has been pushed, so the indexes it builds take in
        // the added sections as well.
        Manager->UpdateCommonIndexes();
    }
};

// One template gives each case a plain function pointer. The section name comes from the data's
// SkinSection(), so the subclass and its data name the same section.
template <class TSubclass>
TskMainWnd* MakeSubclass(HWND Handle, TkSkinManager* Manager, TkCommonData* Data)
{
    return New<TSubclass>(Handle, false, Data->SkinSection(), Manager, Data);
}

// One row for each subclass kind. Several kinds share a section: the dialog panel uses GROUPBOX,
// and the transparent panel and page use CHECKBOX.
struct TRemovalCase {
    const char* Kind;
    const char* Section;
    TskMainWnd* (*Make)(HWND, TkSkinManager*, TkCommonData*);
    // The scroll-bar kinds leave their children to their skinned containers.
    bool TellsInside = true;
};
}

TEST(SkinRemoval, EverySubclassKindHearsItTellsItsControlsAndGivesTheControlItsOwnLook)
{
    // Edit is the only row with TellsInside false, so its inner control is expected to hear no
    // removal.
    const TRemovalCase Cases[] = {
        {"button", "BUTTON", &MakeSubclass<TskBtnWnd>},
        {"check box", "CHECKBOX", &MakeSubclass<TskCheckBoxWnd>},
        {"status bar", "STATUSBAR", &MakeSubclass<TskStatusBarWnd>},
        {"tool bar", "TOOLBAR", &MakeSubclass<TskToolBarWnd>},
        {"panel", "PANEL", &MakeSubclass<TskPanelWnd>},
        {"group box", "GROUPBOX", &MakeSubclass<TskGroupBoxWnd>},
        {"dialog panel", "GROUPBOX", &MakeSubclass<TskDlgPanelWnd>},
        {"transparent panel", "CHECKBOX", &MakeSubclass<TskTransPanelWnd>},
        {"tabs", "TABCONTROL", &MakeSubclass<TskTabControlWnd>},
        {"page", "CHECKBOX", &MakeSubclass<TskPageWnd>},
        {"edit", "EDIT", &MakeSubclass<TskEditWnd>, false},
    };
    // Each case builds and frees its own skin, form, data and subclasses, so nothing carries over
    // from one kind to the next.
    for (const TRemovalCase& Case : Cases) {
        SCOPED_TRACE(Case.Kind);
        TRemovedSkin Skin;
        TForm* Form = MakeForm(200, 120);
        auto* Box = Place<TContainerBox>(Form, 10, 10, 120, 80);
        Box->SetColor(BoxColor);
        auto* Inner = Place<TPlainBox>(Box, 10, 10, 40, 30);
        Inner->SetColor(InnerColor);
        Form->Show();
        // Taken after the form is shown and before any subclass is attached, this is the box's
        // unskinned look that the end of the case compares against.
        const TBitmapPtr OwnLook = ScreenImage(Box->Handle());

        // The inner control is skinned as a button by the same manager, so it is a skinned control
        // inside the box that the removal can reach.
        TkCommonData* InnerData = ControlSkinData(Inner, Skin.Manager, "BUTTON");
        TskMainWnd* InnerSub = MakeSubclass<TskBtnWnd>(Inner->Handle(), Skin.Manager, InnerData);
        TkCommonData* Data = ControlSkinData(Box, Skin.Manager, Case.Section);
        TskMainWnd* Sub = Case.Make(Box->Handle(), Skin.Manager, Data);
        Data->UpdateIndexes();
        InnerData->UpdateIndexes();
        Sub->ApplySkinParams();
        // Without a skin in place the removal checks would prove nothing. Being an ASSERT inside
        // the loop, a failure here ends the whole test, not just this case.
        ASSERT_EQ(SendCommand(Box, SMC_ISSKINNED), 1);
        // The logs are emptied so that only commands sent from SetActive(false) onward are
        // counted.
        Box->Commands.clear();
        Inner->Commands.clear();

        // Switching the manager off is the removal. Each subclass's window is expected to hear
        // SMC_REMOVESKIN exactly once.
        Skin.Manager->SetActive(false);
        EXPECT_EQ(Heard(Box, SMC_REMOVESKIN), 1);
        EXPECT_EQ(Heard(Inner, SMC_REMOVESKIN), Case.TellsInside ? 1 : 0) << "the controls inside hear it too";
        EXPECT_EQ(SendCommand(Box, SMC_ISSKINNED), 0);
        if (Case.TellsInside) {
            EXPECT_EQ(SendCommand(Inner, SMC_ISSKINNED), 0);
        }
        // The box's colour property is unchanged, and the pixel comparison with OwnLook checks
        // what the repaint after removal actually drew.
        EXPECT_EQ(Box->Color(), BoxColor);
        EXPECT_TRUE(SamePixels(ScreenImage(Box->Handle()).get(), OwnLook.get())) << "the control's own look";

        // The subclasses are freed before the form that holds their windows, and the data objects
        // are freed last.
        Sub->Free();
        InnerSub->Free();
        Form->Free();
        Data->Free();
        InnerData->Free();
    }
}

TEST(SkinRemoval, AToolkitToolBarGetsTheFormsDrawingBackAndNoLongerSaysItIsSkinned)
{
    TRemovedSkin Skin;
    TForm* Form = MakeForm(200, 80);
    auto* Bar = Place<TToolBar>(Form, 0, 0, 200, 30);
    Form->Show();
    TkCommonData* Data = ControlSkinData(Bar, Skin.Manager, "TOOLBAR");
    TskMainWnd* Sub = MakeSubclass<TskToolBarKitWnd>(Bar->Handle(), Skin.Manager, Data);
    Data->UpdateIndexes();
    // Asserting that the subclass set the handler shows that the later false result comes from the
    // removal, not from a handler that was never set.
    ASSERT_TRUE(static_cast<bool>(Bar->OnAdvancedCustomDraw)) << "the subclass draws the bar";

    Skin.Manager->SetActive(false);
    EXPECT_FALSE(static_cast<bool>(Bar->OnAdvancedCustomDraw)) << "the form's own drawing, none";
    EXPECT_FALSE(static_cast<bool>(Bar->OnAdvancedCustomDrawButton));
    EXPECT_EQ(SendCommand(Bar, SMC_ISSKINNED), 0);

    Sub->Free();
    Form->Free();
    Data->Free();
}

// The box belongs to Other's manager and the inner control to Skin's. Removing Skin must still
// reach the inner control through the foreign container, whether Other is on or off.
TEST(SkinRemoval, AContainerOfAnotherManagerPassesTheRemovalOnToTheControlsInside)
{
    const TRemovalCase Cases[] = {
        {"panel", "PANEL", &MakeSubclass<TskPanelWnd>},
        {"page", "CHECKBOX", &MakeSubclass<TskPageWnd>},
    };
    for (const TRemovalCase& Case : Cases) {
        for (bool OtherActive : {true, false}) {
            SCOPED_TRACE(std::string(Case.Kind) + (OtherActive ? ", other manager active" : ", other manager off"));
            TRemovedSkin Other;
            TRemovedSkin Skin;
            TForm* Form = MakeForm(200, 120);
            auto* Box = Place<TContainerBox>(Form, 10, 10, 120, 80);
            auto* Inner = Place<TPlainBox>(Box, 10, 10, 40, 30);
            Form->Show();
            TkCommonData* InnerData = ControlSkinData(Inner, Skin.Manager, "BUTTON");
            TskMainWnd* InnerSub = MakeSubclass<TskBtnWnd>(Inner->Handle(), Skin.Manager, InnerData);
            TkCommonData* Data = ControlSkinData(Box, Other.Manager, Case.Section);
            TskMainWnd* Sub = Case.Make(Box->Handle(), Other.Manager, Data);
            Data->UpdateIndexes();
            InnerData->UpdateIndexes();
            // Other is switched off before the log is cleared, so anything its own switch-off sent
            // is dropped and only Skin's removal is counted.
            if (!OtherActive)
                Other.Manager->SetActive(false);
            Inner->Commands.clear();

            Skin.Manager->SetActive(false);
            EXPECT_EQ(Heard(Inner, SMC_REMOVESKIN), 1);
            EXPECT_EQ(SendCommand(Inner, SMC_ISSKINNED), 0);

            Sub->Free();
            InnerSub->Free();
            Form->Free();
            Data->Free();
            InnerData->Free();
        }
    }
}
