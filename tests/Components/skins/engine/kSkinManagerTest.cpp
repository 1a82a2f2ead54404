/*
 * Checks the skin manager's registration as the global default, its name lookups that climb each
 * section's parent-class chain, the global colour fallback, mouse enter and leave notices, and the
 * mask margin rules. Each test creates its own manager and frees it, so DefaultSkinManager is null
 * again between tests, and the first test relies on that. Sections, images and patterns are filled
 * straight through their vectors, so every expected index is a position in those lists.
 */
#include "Components/skins/engine/kSkinManager.h"

#include <gtest/gtest.h>

#include "Components/skins/core/kMessages.h"
#include "platform/Graphics.h"
#include "tests/Components/skins/SkinTestControls.h"

namespace {
// Builds a section record that names only its class and, optionally, the class whose entries it
// falls back to.
TkGeneralData Section(const std::string& Name, const std::string& ParentClass = {})
{
    TkGeneralData Data;
    Data.ClassName = Name;
    Data.ParentClass = ParentClass;
    return Data;
}

// Builds an image record for a section's property; by default it counts as a border mask, not a
// texture.
TkMaskData Image(const std::string& Section, const std::string& Property, TskImgType Type = itisaBorder)
{
    TkMaskData Data;
    Data.ClassName = Section;
    Data.PropertyName = Property;
    Data.ImgType = Type;
    return Data;
}
}

TEST(SkinManager, NoManagerExistsUntilOneIsCreatedAndTheFirstBecomesTheDefault)
{
    EXPECT_EQ(DefaultSkinManager, nullptr);
    auto* First = New<TkSkinManager>(nullptr);
    auto* Second = New<TkSkinManager>(nullptr);
    EXPECT_EQ(DefaultSkinManager, First);
    EXPECT_EQ(First->Version(), "6.20");
    // Freeing a manager that is not the default leaves the default in place; freeing the default
    // clears it.
    Second->Free();
    EXPECT_EQ(DefaultSkinManager, First);
    First->Free();
    EXPECT_EQ(DefaultSkinManager, nullptr);
}

TEST(SkinManager, LookupsFollowTheParentClassChainAndStopWhenItLoops)
{
    auto* Manager = New<TkSkinManager>(nullptr);
    // Indices are BUTTON 0, SPEEDBUTTON 1, A 2, B 3 and SELF 4. A and B name each other and SELF
    // names itself, so a walk up the chain must notice the loop and stop.
    Manager->Sections() = {Section("BUTTON"), Section("SPEEDBUTTON", "BUTTON"), Section("A", "B"), Section("B", "A"),
                           Section("SELF", "SELF")};
    Manager->Images() = {Image("BUTTON", "BORDERSMASK"), Image("BUTTON", "PATTERN", itisaTexture)};

    EXPECT_EQ(Manager->GetSkinIndex("SPEEDBUTTON"), 1);
    // Names are matched with case.
    EXPECT_EQ(Manager->GetSkinIndex("speedbutton"), -1);
    EXPECT_EQ(Manager->GetMaskIndex(1, "SPEEDBUTTON", "BORDERSMASK"), 0);
    // Unlike GetMaskIndex, FindMaskIndex takes no section index and does not climb to BUTTON.
    EXPECT_EQ(Manager->FindMaskIndex("SPEEDBUTTON", "BORDERSMASK"), -1);
    EXPECT_EQ(Manager->GetTextureIndex(1, "SPEEDBUTTON", "PATTERN"), 1);
    // A border mask is not returned as a texture even when its name matches.
    EXPECT_EQ(Manager->GetTextureIndex(1, "SPEEDBUTTON", "BORDERSMASK"), -1);
    EXPECT_EQ(Manager->GetMaskIndex(2, "A", "BORDERSMASK"), -1);
    EXPECT_EQ(Manager->GetMaskIndex(4, "SELF", "BORDERSMASK"), -1);
    EXPECT_EQ(Manager->GetMaskIndex(-1, "BUTTON", "BORDERSMASK"), -1);
    EXPECT_TRUE(Manager->IsValidSkinIndex(4));
    // There are five sections and two images, so valid indices run from 0 to the count minus one.
    EXPECT_FALSE(Manager->IsValidSkinIndex(5));
    EXPECT_FALSE(Manager->IsValidImgIndex(2));
    Manager->Free();
}

TEST(SkinManager, TheGlobalColourComesFromGlobalInfoElseTheButtonFace)
{
    auto* Manager = New<TkSkinManager>(nullptr);
    // With no GLOBALINFO section the colour falls back to the button face.
    EXPECT_EQ(Manager->GetGlobalColor(), ColorToRGB(clBtnFace));
    TkGeneralData Global = Section("GLOBALINFO");
    Global.Color = 0x123456;
    Manager->Sections().push_back(Global);
    EXPECT_EQ(Manager->GetGlobalColor(), 0x123456);
    Manager->Free();
}

TEST(SkinManager, TheWindowUnderTheMouseHearsItComeAndTheOneBeforeHearsItGo)
{
    auto* Manager = New<TkSkinManager>(nullptr);
    // Each heard command carries the manager's address as its last value.
    const auto Self = reinterpret_cast<intptr_t>(Manager);
    TForm* Form = MakeForm(200, 100);
    auto* First = Place<TPlainBox>(Form, 0, 0, 20, 20);
    auto* Second = Place<TPlainBox>(Form, 30, 0, 20, 20);

    Manager->SetActiveControl(First->Handle());
    // The same handle set twice sends only one enter notice.
    Manager->SetActiveControl(First->Handle());
    Manager->SetActiveControl(Second->Handle());
    EXPECT_EQ(First->Commands, (std::vector<THeardCommand>{{SMC_MOUSEENTER, 0, Self}, {SMC_MOUSELEAVE, 0, Self}}));
    EXPECT_EQ(Second->Commands, (std::vector<THeardCommand>{{SMC_MOUSEENTER, 0, Self}}));
    Form->Free();
    Manager->Free();
}

TEST(SkinManager, PictureTexturesFollowTheParentChainAndNeedASectionIndex)
{
    auto* Manager = New<TkSkinManager>(nullptr);
    Manager->Sections() = {Section("BUTTON", "PANEL"), Section("PANEL")};
    // A pattern with a null bitmap is still found by its names.
    Manager->Patterns().push_back({New<TBitmap>(), "PANEL", "PATTERN"});
    Manager->Patterns().push_back({nullptr, "BUTTON", "HOTPATTERN"});
    EXPECT_EQ(Manager->GetPatternIndex(0, "BUTTON", "PATTERN"), 0);
    EXPECT_EQ(Manager->GetPatternIndex(0, "BUTTON", "HOTPATTERN"), 1);
    // The chain runs from child to parent only, so PANEL never sees BUTTON's HOTPATTERN.
    EXPECT_EQ(Manager->GetPatternIndex(1, "PANEL", "HOTPATTERN"), -1);
    EXPECT_EQ(Manager->GetPatternIndex(-1, "BUTTON", "PATTERN"), -1);
    Manager->Free();
}

TEST(SkinManager, MarginsComeFromTheImageItsBorderWidthOrAThirdOfACell)
{
    auto* Manager = New<TkSkinManager>(nullptr);
    TkMaskData Margins = Image("BUTTON", "BORDERSMASK");
    // Explicit per-side widths win over BorderWidth.
    Margins.WL = 3, Margins.WT = 4, Margins.WR = 5, Margins.WB = 6;
    Margins.BorderWidth = 9;
    TkMaskData Uniform = Image("BUTTON", "GLOW0");
    Uniform.BorderWidth = 7;
    TkMaskData Thirds = Image("BUTTON", "GLOW1");
    Thirds.R = Bounds(0, 0, 90, 40);
    Thirds.ImageCount = 3;
    Thirds.MaskType = 1;
    // Without a count the image is one cell wide.
    TkMaskData Uncounted = Image("BUTTON", "GLOW2");
    Uncounted.R = Bounds(0, 0, 90, 40);
    Uncounted.ImageCount = 0;
    Manager->Images() = {Margins, Uniform, Thirds, Uncounted};
    struct TCase {
        int Index, Left, Top, Right, Bottom;
    };
    // In case 2 the cell width is 90/3=30, and a third of it is 10. The expected 6 matches the
    // height 40 halved for MaskType 1: 20/3=6. In case 3, one cell of 90 gives 30, and 40/3 gives
    // 13. Index 4 is past the four images and gives zeros.
    const TCase Cases[] = {{0, 3, 4, 5, 6}, {1, 7, 7, 7, 7}, {2, 10, 6, 10, 6}, {3, 30, 13, 30, 13}, {4, 0, 0, 0, 0}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Index);
        EXPECT_EQ(Manager->MaskMarginLeft(Case.Index), Case.Left);
        EXPECT_EQ(Manager->MaskMarginTop(Case.Index), Case.Top);
        EXPECT_EQ(Manager->MaskMarginRight(Case.Index), Case.Right);
        EXPECT_EQ(Manager->MaskMarginBottom(Case.Index), Case.Bottom);
    }
    Manager->Free();
}
