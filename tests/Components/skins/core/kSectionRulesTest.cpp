/*
 * Tests the section rules. Control kind numbers, and their named constants, map to default section
 * names or to null. Kind sets hold values up to 255. Section names are stored upper case. Two
 * colours are mixed by a transparency percentage.
 */
#include "Components/skins/core/kSectionRules.h"

#include <string>

#include <gtest/gtest.h>

TEST(SectionRules, EachControlKindHasItsDefaultSection)
{
    struct TCase {
        int Kind;
        const char* Section;
    };
    // Each case is a kind number and its expected section. Numbers without a section, and values
    // out of range such as -1 and 100000, give null.
    const TCase Cases[] = {
        {2, "EDIT"},        {3, "EDIT"},          {10, "EDIT"},        {97, "EDIT"},      {227, "EDIT"},
        {11, "COMBOBOX"},   {82, "COMBOBOX"},     {19, "BAR"},         {20, "BARTITLE"},  {32, "CHECKBOX"},
        {152, "CHECKBOX"},  {33, "RADIOBUTTON"},  {51, "PANEL"},       {58, "PANEL_LOW"}, {54, "TOOLBAR"},
        {56, "DRAGBAR"},    {57, "TABSHEET"},     {226, "GROUPBOX"},   {75, "SPLITTER"},  {92, "SPEEDBUTTON"},
        {94, "BUTTON"},     {98, "TOOLBUTTON"},   {143, "PAGECONTROL"}, {151, "STATUSBAR"}, {161, "GAUGE"},
        {165, "TRACKBAR"},  {0, nullptr},         {9, nullptr},        {138, nullptr},    {224, nullptr},
        {-1, nullptr},      {100000, nullptr},
    };
    for (const TCase& Case : Cases) {
        const char* Section = DefaultSectionOfKind(Case.Kind);
        // A null result is compared as a pointer. Otherwise the result is compared as text, with
        // null turned into "(none)" so that building a std::string from it cannot fail.
        if (!Case.Section)
            EXPECT_EQ(Section, nullptr) << Case.Kind;
        else
            EXPECT_EQ(std::string(Section ? Section : "(none)"), Case.Section) << Case.Kind;
    }
}

TEST(SectionRules, TheNamedKindsTakeTheSectionsOfTheirControls)
{
    struct TCase {
        int Kind;
        const char* Section;
    };
    // ckComboEdit, ckScrollBar and ckFormProvider have no section. The other kinds share sections:
    // cool bars and tool bars both take TOOLBAR.
    const TCase Cases[] = {
        {ckEdit, "EDIT"},          {ckCheckBox, "CHECKBOX"},       {ckPanel, "PANEL"},
        {ckCoolBar, "TOOLBAR"},    {ckToolBar, "TOOLBAR"},         {ckScrollBox, "PANEL_LOW"},
        {ckSplitter, "SPLITTER"},  {ckSpeedButton, "SPEEDBUTTON"}, {ckSectionColoured, "EDIT"},
        {ckComboEdit, nullptr},    {ckPageControl, "PAGECONTROL"}, {ckScrollBar, nullptr},
        {ckFormProvider, nullptr}, {ckFrameAdapter, "GROUPBOX"},   {ckAdaptedControl, "EDIT"},
    };
    for (const TCase& Case : Cases) {
        const char* Section = DefaultSectionOfKind(Case.Kind);
        // Both sides turn null into "(none)", so a case may expect no section.
        EXPECT_EQ(std::string(Section ? Section : "(none)"), Case.Section ? Case.Section : "(none)") << Case.Kind;
    }
}

TEST(SectionRules, KindSetsHoldTheirRangesAndNothingBeyondTwoHundredFiftyFive)
{
    // 19, 51, 74 and 161 are in the set while 75 and 3 are not. The other two sets are probed the
    // same way.
    EXPECT_TRUE(NoHotStateKinds.Contains(19));
    EXPECT_TRUE(NoHotStateKinds.Contains(51));
    EXPECT_TRUE(NoHotStateKinds.Contains(74));
    EXPECT_TRUE(NoHotStateKinds.Contains(161));
    EXPECT_FALSE(NoHotStateKinds.Contains(75));
    EXPECT_FALSE(NoHotStateKinds.Contains(3));
    EXPECT_TRUE(FocusFrameKinds.Contains(3));
    EXPECT_TRUE(FocusFrameKinds.Contains(140));
    EXPECT_FALSE(FocusFrameKinds.Contains(141));
    EXPECT_TRUE(NoGlowKinds.Contains(226));
    EXPECT_FALSE(NoGlowKinds.Contains(92));
    EXPECT_FALSE(NoGlowKinds.Contains(53));
    // Values outside 0..255 are in no set. 19+256 is among them, and it would alias 19 if it were
    // taken modulo 256.
    for (int Kind : {-1, 256, 19 + 256, 100000}) {
        EXPECT_FALSE(NoHotStateKinds.Contains(Kind)) << Kind;
        EXPECT_FALSE(FocusFrameKinds.Contains(Kind)) << Kind;
        EXPECT_FALSE(NoGlowKinds.Contains(Kind)) << Kind;
    }
}

TEST(SectionRules, SectionNamesAreStoredUpperCaseAndEmptyAsUnknown)
{
    // An empty name is stored as UNKNOWN.
    EXPECT_EQ(StoredSectionName(""), "UNKNOWN");
    EXPECT_EQ(StoredSectionName("groupbox"), "GROUPBOX");
    EXPECT_EQ(StoredSectionName("Bar"), "BAR");
    EXPECT_EQ(StoredSectionName("PANEL_LOW"), "PANEL_LOW");
}

// Transparency T is the share of the parent: T/100 of the parent, the rest the section.
TEST(SectionRules, TheTransparencyMixGivesTheParentItsPercentage)
{
    struct TCase {
        TColor Section;
        TColor Parent;
        int Transparency;
        TColor Expected;
    };
    // Each channel is section*(100-T)/100 + parent*T/100. For example, at 49 the result is
    // 255*0.49 = 124.95, which rounds to 125, or 0x7D.
    const TCase Cases[] = {
        {0x000000, 0xFFFFFF, 0, 0x000000},
        {0x000000, 0xFFFFFF, 100, 0xFFFFFF},
        {0x000000, 0xFFFFFF, 50, 0x808080},   // 127.5 rounds to the even 128
        {0x000000, 0xFFFFFF, 49, 0x7D7D7D},   // 124.95
        {0x0000FF, 0xFF0000, 25, 0x4000BF},   // red 191.25, blue 63.75
        {0x010301, 0x000000, 50, 0x000200},   // 0.5 and 1.5 round to the even 0 and 2
        {0x102030, 0x102030, 73, 0x102030},
        {0x000000, 0xFFFFFF, 150, 0xFFFFFF},  // beyond 100 counts as 100
        {0x000000, 0xFFFFFF, -20, 0x000000},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(MixByTransparency(Case.Section, Case.Parent, Case.Transparency), Case.Expected)
            << std::hex << Case.Section << " " << Case.Parent << " " << std::dec << Case.Transparency;
}

TEST(SectionRules, TheMixIgnoresTheTopBytesAndAnswersPlainRgb)
{
    // The top bytes of both inputs are dropped. At 100 the answer is the parent's low 24 bits,
    // 0x0000FF.
    EXPECT_EQ(MixByTransparency(static_cast<TColor>(0x12000000), static_cast<TColor>(0x7F0000FF), 100), 0x0000FF);
}
