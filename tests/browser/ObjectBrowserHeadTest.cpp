#include "browser/ObjectBrowserHead.h"

#include <gtest/gtest.h>

#include "Components/skins/tools/kSpeedButton.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ControlsFixture.h"

// The header's back button is the flat drop-down tool button of the header's design: a
// glyph blended to 30 per cent, shown without a disabled look, next to nothing.
TEST(ObjectBrowserHead, TheBackButtonIsAFlatDropDownToolButton)
{
    TForm* Form = MakeForm(640, 60);
    auto* Head = New<TObjectBrowserHeader>(Form);
    Head->SetParent(Form);
    TkSpeedButton* Back = Head->BackBtn;
    EXPECT_EQ(Back->Hint(), "Back");
    EXPECT_TRUE(Back->Flat());
    EXPECT_EQ(Back->ButtonStyle(), tbsDropDown);
    EXPECT_EQ(Back->Width(), 38);
    EXPECT_EQ(Back->Height(), 23);
    EXPECT_EQ(Back->Blend(), 30);
    EXPECT_EQ(Back->Spacing(), 0);
    EXPECT_EQ(Back->SkinData()->SkinSection(), "TOOLBUTTON");
    EXPECT_TRUE(Back->DisabledGlyphKind().Empty());
    Form->Free();
}
