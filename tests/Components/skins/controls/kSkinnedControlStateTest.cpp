/*
 * Tests TkSkinnedControlState, the skin state built around a control from an options record that
 * gives a kind, a section, a cache bitmap and a bound label. The first three tests wrap a plain
 * box on a form and read the state's common data. They check the setup, show that only a real
 * change of disabled kind marks the background stale, and show that only a parent-painted skin
 * command ends an update. The last test drives four skinned controls with real pointer input and
 * compares their shown pixels before the pointer comes and after it leaves while the control has
 * no window. Each test frees its form at the end.
 */
#include "Components/skins/controls/kSkinnedControlState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "Components/skins/controls/kCheckBox.h"
#include "Components/skins/controls/kComboBox.h"
#include "Components/skins/controls/kMaskEdit.h"
#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/Components/skins/SkinTestControls.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"
#include "tests/support/WindowRecreation.h"

TEST(kSkinnedControlState, TheSetupGivesKindSectionCacheAndBoundLabel)
{
    TForm* Form = MakeForm(200, 80);
    auto* Box = Place<TPlainBox>(Form, 8, 8, 80, 21);
    // The options are a designated-initializer record. With CacheBmp set the state owns a cache
    // bitmap, and with BoundLabel set it makes a label whose common data is the state's own, as
    // the last check expects.
    TkSkinnedControlState Edit(Box, {.Kind = ckEdit, .Section = "COMBOBOX", .CacheBmp = true, .BoundLabel = true});
    EXPECT_EQ(Edit.SkinData()->OwnerControl, Box);
    EXPECT_EQ(Edit.SkinData()->ControlKind, ckEdit);
    EXPECT_EQ(Edit.SkinData()->SkinSection(), "COMBOBOX");
    EXPECT_NE(Edit.SkinData()->CacheBmp, nullptr);
    ASSERT_NE(Edit.BoundLabel(), nullptr);
    EXPECT_EQ(Edit.BoundLabel()->CommonData(), Edit.SkinData());

    // Without a section of its own the state takes its kind's section once built.
    TkSkinnedControlState Check(Box, {.Kind = ckCheckBox});
    // Options that name only a kind give no cache bitmap and no label.
    EXPECT_EQ(Check.SkinData()->CacheBmp, nullptr);
    EXPECT_EQ(Check.BoundLabel(), nullptr);
    // The section is filled in from the kind only by AfterConstruction, so it is read after this
    // call.
    Check.AfterConstruction();
    EXPECT_EQ(Check.SkinData()->SkinSection(), "CHECKBOX");
    Form->Free();
}

TEST(kSkinnedControlState, ADisabledKindChangeMarksTheImageStale)
{
    TForm* Form = MakeForm(200, 80);
    auto* Box = Place<TPlainBox>(Form, 8, 8, 80, 21);
    TkSkinnedControlState State(Box, {.Kind = ckEdit});
    // A new state starts as blended.
    EXPECT_EQ(State.DisabledKind(), TkDisabledKind{dkBlended});
    // BGChanged is cleared first so that only the calls below can set it.
    State.SkinData()->BGChanged = false;
    // Setting the value already held leaves BGChanged false.
    State.SetDisabledKind(TkDisabledKind{dkBlended});
    EXPECT_FALSE(State.SkinData()->BGChanged);
    State.SetDisabledKind(TkDisabledKind{dkGrayed});
    EXPECT_EQ(State.DisabledKind(), TkDisabledKind{dkGrayed});
    EXPECT_TRUE(State.SkinData()->BGChanged);
    Form->Free();
}

TEST(kSkinnedControlState, OnlyAParentPaintWhileUpdatingEndsTheUpdate)
{
    // Without a skin manager nothing counts as updating.
    TOneSectionSkin Skin("EDIT");
    TForm* Form = MakeForm(200, 80);
    auto* Box = Place<TPlainBox>(Form, 8, 8, 80, 21);
    TkSkinnedControlState State(Box, {.Kind = ckEdit});
    // The command sits in the high word of wParam via SkinCommandWParam, and lParam 0 names no
    // manager.
    TMessage ParentPainted{SM_SKINCMD, SkinCommandWParam(SMC_PARENTPAINTED), 0, 0};
    TMessage Refresh{SM_SKINCMD, SkinCommandWParam(SMC_REFRESH), 0, 0};
    // While Updating is false, even a parent-painted command ends nothing.
    EXPECT_FALSE(State.EndsParentUpdate(ParentPainted));
    State.SkinData()->Updating = true;
    // Any other command, such as refresh, returns false and leaves Updating set.
    EXPECT_FALSE(State.EndsParentUpdate(Refresh));
    EXPECT_TRUE(State.SkinData()->Updating);
    // A parent-painted command while updating returns true and clears Updating.
    EXPECT_TRUE(State.EndsParentUpdate(ParentPainted));
    EXPECT_FALSE(State.SkinData()->Updating);
    Form->Free();
}

// A skinned control the pointer rested on, hidden while its window is made again (no window
// then), shown again once the pointer went: it shows its look without the pointer, as
// before the pointer came, and no longer counts the pointer as over it.
TEST(kSkinnedControlState, AControlThatHadNoWindowAsThePointerLeftShowsItselfWithoutIt)
{
    // Make builds and places one control, and Skin reaches its common data by casting back to the
    // type that Make created, so the two members of each case must agree.
    struct TCase {
        const char* Name;
        std::function<TWinControl*(TForm*)> Make;
        std::function<TkCommonData*(TWinControl*)> Skin;
    };
    const TCase Cases[] = {
        {"edit",
         [](TForm* Form) -> TWinControl* {
             auto* Edit = Place<TkMaskEdit>(Form, 20, 20, 120, 24);
             Edit->SkinData()->SetSkinSection("LOOKEDIT");
             Edit->SetText("2 seconds");
             return Edit;
         },
         [](TWinControl* Control) { return static_cast<TkMaskEdit*>(Control)->SkinData(); }},
        {"combo box",
         [](TForm* Form) -> TWinControl* {
             auto* Combo = Place<TkComboBox>(Form, 20, 20, 120, 24);
             Combo->Items()->Add("2 seconds");
             Combo->SetItemIndex(0);
             return Combo;
         },
         [](TWinControl* Control) { return static_cast<TkComboBox*>(Control)->SkinData(); }},
        {"drop-down list",
         [](TForm* Form) -> TWinControl* {
             auto* Combo = Place<TkComboBox>(Form, 20, 20, 120, 24);
             // The drop-down list style is tested as its own case beside the plain combo box.
             Combo->SetStyle(csDropDownList);
             Combo->Items()->Add("2 seconds");
             Combo->SetItemIndex(0);
             return Combo;
         },
         [](TWinControl* Control) { return static_cast<TkComboBox*>(Control)->SkinData(); }},
        {"check box",
         [](TForm* Form) -> TWinControl* {
             auto* Box = Place<TkCheckBox>(Form, 20, 20, 120, 24);
             Box->SetCaption("Use DHCP");
             return Box;
         },
         [](TWinControl* Control) { return static_cast<TkCheckBox*>(Control)->SkinData(); }},
    };
    // One look object is kept alive across every case of the loop.
    skinlook::TSkinnedLook Look;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TForm* Form = MakeForm(220, 120);
        // A second control takes the focus, so the control under test is not focused while its
        // images are taken.
        auto* Other = Place<TButton>(Form, 140, 80, 60, 25);
        TWinControl* Control = Case.Make(Form);
        Form->Show();
        BringToFront(Form->Handle());
        Other->SetFocus();
        // The pointer is put away from the control and messages are pumped before the baseline
        // image is taken.
        RestAway();
        Pump();
        ASSERT_TRUE(Case.Skin(Control)->Skinned());
        // The baseline: the control's pixels with the pointer elsewhere.
        const std::vector<uint32_t> Plain = ShownImage(Control);
        RestOn(Control, {Control->ClientWidth() / 2, Control->ClientHeight() / 2});
        ASSERT_TRUE(Case.Skin(Control)->MouseAbove);
        // The hot look must differ from the baseline, or the equality checked at the end would
        // prove nothing.
        ASSERT_GT(DifferingPixels(ShownImage(Control), Plain), 0);
        // The control is left without a window, and the pointer then leaves it while it has none.
        DropWindow(Control);
        RestAway();
        ShowAgain(Control);
        TakeThePointer();
        EXPECT_FALSE(Case.Skin(Control)->MouseAbove);
        // Every pixel must match the baseline again, and MouseAbove must be false.
        EXPECT_EQ(DifferingPixels(ShownImage(Control), Plain), 0);
        EXPECT_TRUE(ShowsItsCurrentLook(Control));
        // Pumping after the form is freed lets pending messages run before the next case builds
        // its own form.
        Form->Free();
        Pump();
    }
}
