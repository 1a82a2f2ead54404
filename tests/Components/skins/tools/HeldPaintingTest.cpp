// Painting the engine holds back while an animation runs: every control that was asked to
// paint meanwhile shows its current look once the hold is over, on whichever form it stands.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "Components/skins/controls/kCheckBox.h"
#include "Components/skins/controls/kComboBox.h"
#include "Components/skins/controls/kMaskEdit.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/tools/kPanel.h"
#include "Components/skins/tools/kScrollBox.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"

namespace {
// A few controls of each kind on a form, each with a change of its look.
struct TWatchedControls {
    explicit TWatchedControls(TForm* Form)
        : Edit(Place<TkMaskEdit>(Form, 10, 10, 120, 24)),
          Combo(Place<TkComboBox>(Form, 10, 40, 120, 24)),
          Check(Place<TkCheckBox>(Form, 10, 70, 120, 20)),
          Panel(Place<TkPanel>(Form, 10, 95, 120, 30)),
          Box(Place<TkScrollBox>(Form, 140, 10, 90, 60)),
          PlainEdit(Place<TEdit>(Form, 140, 80, 90, 24))
    {
        Edit->SetText("abc");
        PlainEdit->SetText("abc");
        Combo->SetStyle(csDropDownList);
        Combo->Items()->Add("one");
        Combo->Items()->Add("two");
        Combo->SetItemIndex(0);
        Check->SetCaption("check");
        Panel->SetCaption("panel");
    }

    void Change()
    {
        Edit->SetText("changed");
        Combo->SetItemIndex(1);
        Check->SetChecked(!Check->Checked());
        Panel->SetCaption("changed");
        Box->SetColor(clYellow);
        PlainEdit->SetText("changed");
    }

    void ExpectEachShowsItsCurrentLook() const
    {
        const std::vector<std::pair<const char*, TControl*>> All = {{"edit", Edit},       {"combo box", Combo},
                                                                    {"check box", Check}, {"panel", Panel},
                                                                    {"scroll box", Box},  {"platform edit", PlainEdit}};
        for (const auto& [Name, Control] : All)
            EXPECT_TRUE(ShowsItsCurrentLook(Control)) << Name;
    }

    TkMaskEdit* Edit;
    TkComboBox* Combo;
    TkCheckBox* Check;
    TkPanel* Panel;
    TkScrollBox* Box;
    // Skinned through its form's provider where the form has one.
    TEdit* PlainEdit;
};

TForm* MakeWatchedForm(bool OwnProvider, int Left)
{
    TForm* Form = MakeForm(240, 140, Left, 40);
    if (OwnProvider)
        New<TkSkinProvider>(Form);
    return Form;
}
}  // namespace

// A form that fades in as it is shown holds painting back while its OnShow runs; a handler
// that lets waiting messages through meanwhile has controls asked to paint, on that form and
// on others, with a provider of their own or without.
TEST(HeldPainting, ControlsAskedToPaintWhileAFormFadesInShowTheirLookAfterIt)
{
    struct TCase {
        const char* Name;
        bool OwnProvider;
        bool OnTheShownForm;
        bool ShownBefore;
    };
    const TCase Cases[] = {
        {"the form shown", true, true, false},
        {"the form shown again", true, true, true},
        {"another form with its own provider", true, false, false},
        {"another form without one", false, false, false},
        {"another form without one, the form shown again", false, false, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        // The shown form's provider draws its frame, so the form fades in.
        Skin.SetSections("[FORM]\nCOLOR=13421772\nHOTCOLOR=13421772\n[FORMTITLE]\nCOLOR=9109504\nHOTCOLOR=9109504\n");
        Skin.Manager->AnimEffects().FormShow = TskFormAnimation{true, 16};
        Skin.Manager->AnimEffects().DialogShow = TskFormAnimation{true, 16};
        TForm* Shown = MakeWatchedForm(true, 40);
        TForm* Other = C.OnTheShownForm ? nullptr : MakeWatchedForm(C.OwnProvider, 400);
        TWatchedControls Watched(C.OnTheShownForm ? Shown : Other);
        if (Other) {
            Other->Show();
            ASSERT_TRUE(BringToFront(Other->Handle()));
        }
        if (C.ShownBefore) {
            Shown->Show();
            PumpWhatWaits();
            Shown->Hide();
        }
        PumpWhatWaits();
        bool Held = false;
        Shown->OnShow = [&Watched, &Held](TObject*) {
            Held = FormAnimationRunning;
            Watched.Change();
            Application->ProcessMessages();
        };
        Shown->Show();
        PumpWhatWaits();
        EXPECT_TRUE(Held);
        Watched.ExpectEachShowsItsCurrentLook();
        Shown->Free();
        if (Other)
            Other->Free();
    }
}

// A skin that comes or goes holds painting back over every form it reaches.
TEST(HeldPainting, ControlsShowEachSkinsLookAfterItsChangeOnEveryForm)
{
    for (const bool OwnProvider : {true, false}) {
        SCOPED_TRACE(OwnProvider ? "a form with its own provider" : "a form without one");
        std::optional<skinlook::TSkinnedLook> Skin;
        Skin.emplace();
        Skin->Manager->AnimEffects().SkinChanging = TskFormAnimation{true, 16};
        Skin->Remove();
        TForm* First = MakeWatchedForm(OwnProvider, 40);
        TForm* Second = MakeWatchedForm(!OwnProvider, 400);
        TWatchedControls OnFirst(First);
        TWatchedControls OnSecond(Second);
        First->Show();
        Second->Show();
        PumpWhatWaits();
        Skin->Manager->SetActive(true);
        PumpWhatWaits();
        {
            SCOPED_TRACE("the skin come");
            OnFirst.ExpectEachShowsItsCurrentLook();
            OnSecond.ExpectEachShowsItsCurrentLook();
        }
        Skin->Remove();
        PumpWhatWaits();
        {
            SCOPED_TRACE("the skin gone");
            OnFirst.ExpectEachShowsItsCurrentLook();
            OnSecond.ExpectEachShowsItsCurrentLook();
        }
        First->Free();
        Second->Free();
        Skin.reset();
    }
}
