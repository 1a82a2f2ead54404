#include "Components/skins/controls/kSkinnedControlState.h"

#include <gtest/gtest.h>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "tests/Components/skins/SkinTestControls.h"

TEST(kSkinnedControlState, TheSetupGivesKindSectionCacheAndBoundLabel)
{
    TForm* Form = MakeForm(200, 80);
    auto* Box = Place<TPlainBox>(Form, 8, 8, 80, 21);
    TkSkinnedControlState Edit(Box, {.Kind = ckEdit, .Section = "COMBOBOX", .CacheBmp = true, .BoundLabel = true});
    EXPECT_EQ(Edit.SkinData()->OwnerControl, Box);
    EXPECT_EQ(Edit.SkinData()->ControlKind, ckEdit);
    EXPECT_EQ(Edit.SkinData()->SkinSection(), "COMBOBOX");
    EXPECT_NE(Edit.SkinData()->CacheBmp, nullptr);
    ASSERT_NE(Edit.BoundLabel(), nullptr);
    EXPECT_EQ(Edit.BoundLabel()->CommonData(), Edit.SkinData());

    // Without a section of its own the state takes its kind's section once built.
    TkSkinnedControlState Check(Box, {.Kind = ckCheckBox});
    EXPECT_EQ(Check.SkinData()->CacheBmp, nullptr);
    EXPECT_EQ(Check.BoundLabel(), nullptr);
    Check.AfterConstruction();
    EXPECT_EQ(Check.SkinData()->SkinSection(), "CHECKBOX");
    Form->Free();
}

TEST(kSkinnedControlState, ADisabledKindChangeMarksTheImageStale)
{
    TForm* Form = MakeForm(200, 80);
    auto* Box = Place<TPlainBox>(Form, 8, 8, 80, 21);
    TkSkinnedControlState State(Box, {.Kind = ckEdit});
    EXPECT_EQ(State.DisabledKind(), TkDisabledKind{dkBlended});
    State.SkinData()->BGChanged = false;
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
    TMessage ParentPainted{SM_SKINCMD, SkinCommandWParam(SMC_PARENTPAINTED), 0, 0};
    TMessage Refresh{SM_SKINCMD, SkinCommandWParam(SMC_REFRESH), 0, 0};
    EXPECT_FALSE(State.EndsParentUpdate(ParentPainted));
    State.SkinData()->Updating = true;
    EXPECT_FALSE(State.EndsParentUpdate(Refresh));
    EXPECT_TRUE(State.SkinData()->Updating);
    EXPECT_TRUE(State.EndsParentUpdate(ParentPainted));
    EXPECT_FALSE(State.SkinData()->Updating);
    Form->Free();
}
