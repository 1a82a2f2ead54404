/*
 * Tests TkSkinDescription, which parses an ini-like skin text into sections that keep file order
 * and match without case. Plain reads use one section. Inherited reads climb PARENTCLASS links,
 * treat -1 and "?" as missing, stop at loops and are bounded in depth. SetText refuses texts that
 * are too long or chains that are too deep, and leaves the description empty when it does, and the
 * memory it uses stays near the text's size. The file also tests the image descriptor parsers, the
 * margin and rectangle helpers, and how a skin folder is resolved against the program folder.
 */
#include "Components/skins/core/kSkinDescription.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "tests/support/PeakHeap.h"

namespace {
TkSkinDescription DescriptionOf(const std::string& Text)
{
    TkSkinDescription Description;
    Description.SetText(Text);
    return Description;
}

// A section's keys and values as written.
std::vector<std::pair<std::string, std::string>> KeysOf(const TkSkinDescription& Description,
                                                        const std::string& Section)
{
    std::vector<std::pair<std::string, std::string>> Keys;
    // Each key and value is copied into owned strings, so the list does not depend on the
    // description's storage.
    Description.ForEachKey(Section, [&](std::string_view Key, std::string_view Value) {
        Keys.emplace_back(std::string(Key), std::string(Value));
    });
    return Keys;
}

// The test text mixes CRLF and LF line ends. A comment line and a key before any section are
// ignored. Spaces around "Glow = 2" are trimmed. [panel] repeats PANEL, and BARE has no '='. LOOPA
// and LOOPB name each other and SELF names itself.
const char* const Chain = "; comment\r\n"
                          "orphan=1\r\n"
                          "[PANEL]\r\n"
                          "COLOR=255\r\n"
                          "Glow = 2 \r\n"
                          "NAME=first\r\n"
                          "[BUTTON]\n"
                          "PARENTCLASS=PANEL\n"
                          "COLOR=-1\n"
                          "NAME=?\n"
                          "[SPEEDBUTTON]\n"
                          "PARENTCLASS=button\n"
                          "[LOOPA]\n"
                          "PARENTCLASS=LOOPB\n"
                          "[LOOPB]\n"
                          "PARENTCLASS=LOOPA\n"
                          "[SELF]\n"
                          "PARENTCLASS=SELF\n"
                          "[panel]\n"
                          "NAME=second\n"
                          "BARE\n";
}

TEST(SkinDescription, SectionsKeepFileOrderAndMatchWithoutCase)
{
    const TkSkinDescription Description = DescriptionOf(Chain);
    // The second [panel] adds no new name, so six sections remain.
    EXPECT_EQ(Description.SectionNames(),
              (std::vector<std::string>{"PANEL", "BUTTON", "SPEEDBUTTON", "LOOPA", "LOOPB", "SELF"}));
    EXPECT_EQ(Description.ReadString("panel", "glow", "x"), "2");
    // A section written twice is one section; the first value of a key counts.
    EXPECT_EQ(Description.ReadString("PANEL", "NAME", "x"), "first");
    // A key without '=' reads as empty, not as the default.
    EXPECT_EQ(Description.ReadString("PANEL", "BARE", "x"), "");
    EXPECT_EQ(Description.ReadString("PANEL", "ORPHAN", "x"), "x");
    // An integer read of a value that is not a number gives the default.
    EXPECT_EQ(Description.ReadInteger("PANEL", "NAME", 7), 7);
    EXPECT_FALSE(Description.SectionExists("NONE"));
    ASSERT_TRUE(Description.SectionExists("Button"));
    // BUTTON holds three keys: PARENTCLASS, COLOR and NAME.
    EXPECT_EQ(KeysOf(Description, "Button").size(), 3u);
}

TEST(SkinDescription, InheritedReadsFollowParentsAndStopAtLoops)
{
    const TkSkinDescription Description = DescriptionOf(Chain);
    struct TCase {
        const char* Section;
        const char* Key;
        int Integer;
        std::string Text;
    } Cases[] = {
        {"PANEL", "COLOR", 255, "255"},
        // -1 counts as missing for integers, "?" for texts.
        {"BUTTON", "COLOR", 255, "-1"},
        {"BUTTON", "NAME", 99, "first"},
        // Parents are found without regard to case, two levels up.
        {"SPEEDBUTTON", "GLOW", 2, "2"},
        {"LOOPA", "GLOW", 99, "dflt"},
        {"LOOPB", "COLOR", 99, "dflt"},
        {"SELF", "COLOR", 99, "dflt"},
        {"NONE", "COLOR", 99, "dflt"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Section) + "." + Case.Key);
        EXPECT_EQ(Description.ReadInheritedInteger(Case.Section, Case.Key, 99), Case.Integer);
        EXPECT_EQ(Description.ReadInheritedString(Case.Section, Case.Key, "dflt"), Case.Text);
    }
}

namespace {
// Sections S0 .. S<Count-1>, each but the first the child of the one before; the first holds
// COLOR, and a loop closes the chain when Loop is set.
std::string ChainOf(size_t Count, bool Loop = false)
{
    // S0 holds COLOR=7. With Loop set, S0 also names the last section as its parent. Each later
    // section names the one before it in lower case, to exercise case-free lookup: for a Count of
    // 3, S1 names s0 and S2 names s1.
    std::string Text = "[S0]\nCOLOR=7\n" + std::string(Loop ? "PARENTCLASS=S" + std::to_string(Count - 1) + "\n" : "");
    for (size_t I = 1; I < Count; ++I)
        Text += "[S" + std::to_string(I) + "]\nPARENTCLASS=s" + std::to_string(I - 1) + "\n";
    return Text;
}
}  // namespace

TEST(SkinDescription, ParentChainsAreBoundedAndALongerOneIsRefused)
{
    // MaxParentDepth+1 sections give the last one MaxParentDepth parents, which is accepted, and
    // one section more is refused. The message names S65 for MaxParentDepth+2 sections, which puts
    // the limit at 64.
    const struct {
        const char* Name;
        size_t Count;
        bool Loop;
        int Color;  // of the last section; 0 when the text is refused
    } Cases[] = {
        {"as many parents as allowed", MaxParentDepth + 1, false, 7},
        {"one parent more", MaxParentDepth + 2, false, 0},
        {"1600 sections in one chain", 1600, false, 0},
        // A loop passes each section once: it is as long as its sections, and no longer.
        {"a loop of as many sections as allowed", MaxParentDepth + 1, true, 7},
        {"a loop of one section more", MaxParentDepth + 2, true, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TkSkinDescription Description;
        const std::string Last = "S" + std::to_string(C.Count - 1);
        // A Color of 0 marks the cases whose text must be refused.
        if (C.Color == 0) {
            try {
                Description.SetText(ChainOf(C.Count, C.Loop));
                ADD_FAILURE() << "no exception";
            } catch (const EIniFileException& E) {
                EXPECT_NE(E.Message().find("' has more than 64 parent sections"), std::string::npos) << E.Message();
            }
            // A refused text leaves no sections.
            EXPECT_TRUE(Description.SectionNames().empty());
            continue;
        }
        Description.SetText(ChainOf(C.Count, C.Loop));
        EXPECT_EQ(Description.ReadInheritedInteger(Last, "COLOR", 0), C.Color);
        // GLOW is in no section of the chain, so the default 3 comes back.
        EXPECT_EQ(Description.ReadInheritedInteger(Last, "GLOW", 3), 3);
    }
    // The refusal is repeated here to check the whole message, which names the last section of 66.
    try {
        DescriptionOf(ChainOf(MaxParentDepth + 2));
    } catch (const EIniFileException& E) {
        EXPECT_EQ(E.Message(), "Skin section 'S65' has more than 64 parent sections");
    }
}

TEST(SkinDescription, ATextLongerThanTheBoundIsRefused)
{
    // A valid section, then a comment line padded with x to exactly MaxDescriptionSize bytes,
    // which is accepted. One byte more is refused.
    std::string Text = "[PANEL]\nCOLOR=7\n;";
    Text.resize(MaxDescriptionSize, 'x');
    TkSkinDescription Description;
    Description.SetText(Text);
    EXPECT_EQ(Description.ReadInteger("PANEL", "COLOR", 0), 7);
    Text += 'x';
    try {
        Description.SetText(Text);
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& E) {
        EXPECT_EQ(E.Message(), "Skin description is larger than 4194304 bytes");
    }
    // The refusal also drops the PANEL that was loaded before it.
    EXPECT_TRUE(Description.SectionNames().empty());
}

// What the description holds beside its text grows with the text, a few bytes for each of
// its bytes whatever the text is made of: chains as long as allowed, bare sections, keys.
TEST(SkinDescription, WhatADescriptionHoldsStaysNearTheSizeOfItsText)
{
    // Each text starts with [GLOBALINFO], followed by Count generated parts.
    const auto Repeated = [](size_t Count, const std::function<std::string(size_t)>& Part) {
        std::string Text = "[GLOBALINFO]\n";
        for (size_t I = 0; I < Count; ++I)
            Text += Part(I);
        return Text;
    };
    const struct {
        const char* Name;
        std::string Text;
    } Cases[] = {
        {"loops of 65 sections", Repeated(1300,
                                          [](size_t I) {
                                              // Sections come in groups of 65, each naming the
                                              // next and the last naming the first. For I=64 the
                                              // parent is a0, and for I=65 it is a66. 1300
                                              // sections make 20 loops, each as long as allowed.
                                              return "[a" + std::to_string(I) + "]\nPARENTCLASS=a" +
                                                     std::to_string(I / 65 * 65 + (I + 1) % 65) + "\n";
                                          })},
        {"bare sections", Repeated(5000, [](size_t I) { return "[" + std::to_string(I) + "]\n"; })},
        {"keys", Repeated(8000, [](size_t I) { return "k" + std::to_string(I % 10) + "\n"; })},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TPeakHeap Peak;
        TkSkinDescription Description;
        Description.SetText(Case.Text);
        EXPECT_FALSE(Description.SectionNames().empty());
        // When the heap cannot be counted, the size check is skipped.
        if (TPeakHeap::Counts()) {
            // The peak may be at most 64 KiB plus 12 bytes for each byte of text.
            EXPECT_LT(Peak.Bytes(), 64 * 1024 + 12 * Case.Text.size())
                << Peak.Bytes() << " bytes for " << Case.Text.size();
        }
    }
}

TEST(SkinDescription, DescriptorFormsGiveTheirFields)
{
    using F = TkDescriptorForm;
    struct TCase {
        const char* Value;
        F Form;
        TRect R;
        int ImageCount, MaskType, BorderWidth, DrawMode, ImgType, WL, WT, WR, WB;
        bool ComputeMargins, UpperNames;
        const char* FileName;
    } Cases[] = {
        {"@0040,0000,0064,0008,3,0", F::Glyph, {40, 0, 64, 8}, 3, 0, 0, 0, 2, 0, 0, 0, 0, false, false, ""},
        // An ImageCount of 0 reads as 1.
        {"@0040,0000,0064,0008,0,1", F::Glyph, {40, 0, 64, 8}, 1, 1, 0, 0, 2, 0, 0, 0, 0, false, false, ""},
        {"^0000,0000,0036,0024,0004,0003,0002,0001,3,1,1,0",
         F::Border,
         {0, 0, 36, 24},
         3,
         1,
         0,
         1,
         0,
         4,
         3,
         2,
         1,
         false,
         false,
         ""},
        {"^0000,0000,0090,0060,0000,0000,0000,0000,3,1,1,2",
         F::Border,
         {0, 0, 90, 60},
         3,
         1,
         2,
         1,
         0,
         0,
         0,
         0,
         0,
         true,
         false,
         ""},
        {"~0040,0010,0045,0014,01", F::Texture, {40, 10, 45, 14}, 1, 0, 0, 1, 1, 0, 0, 0, 0, false, false, ""},
        {"~0050,0010,0054,0016,12,1", F::Texture, {50, 10, 54, 16}, 1, 1, 0, 12, 1, 0, 0, 0, 0, false, false, ""},
        {"!Alpha.PNG!1!0!2", F::File, {}, 1, 0, 0, 4, 2, 0, 0, 0, 0, true, false, "Alpha.PNG"},
        {"!Face.bmp!3!1!3!6!5!4!3", F::File, {}, 3, 1, 0, 4, 3, 6, 5, 4, 3, false, false, "Face.bmp"},
        {"Button#(0,24,36,36)(3,0,0)", F::Rect, {0, 24, 36, 36}, 3, 0, 0, 1, 0, 0, 0, 0, 0, true, true, ""},
        {"Button #(0, 0, 36, 24) (0, -1, -2, 4)", F::Rect, {0, 0, 36, 24}, 1, 0, 0, 4, 0, 0, 0, 0, 0, true, true, ""},
        {"Button# 1,2,3,4 3,1,5", F::Rect, {1, 2, 3, 4}, 3, 1, 5, 1, 0, 0, 0, 0, 0, true, true, ""},
        {"face.bmp", F::PlainBmp, {}, 3, 1, 0, 0, 0, 0, 0, 0, 0, true, true, "face.bmp"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Value);
        const auto Image = ParseImageDescriptor(Case.Value);
        ASSERT_TRUE(Image.has_value());
        EXPECT_EQ(Image->Form, Case.Form);
        EXPECT_EQ(Image->R, Case.R);
        EXPECT_EQ(Image->ImageCount, Case.ImageCount);
        EXPECT_EQ(Image->MaskType, Case.MaskType);
        EXPECT_EQ(Image->BorderWidth, Case.BorderWidth);
        EXPECT_EQ(Image->DrawMode, Case.DrawMode);
        EXPECT_EQ(Image->ImgType, Case.ImgType);
        EXPECT_EQ((std::array<int, 4>{Image->WL, Image->WT, Image->WR, Image->WB}),
                  (std::array<int, 4>{Case.WL, Case.WT, Case.WR, Case.WB}));
        EXPECT_EQ(Image->ComputeMargins, Case.ComputeMargins);
        EXPECT_EQ(Image->UpperNames, Case.UpperNames);
        EXPECT_EQ(Image->FileName, Case.FileName);
    }
}

TEST(SkinDescription, ValuesWithoutAnImageAndBadColumns)
{
    // These values give no image at all.
    for (const char* Value : {"", "plain text", "#", "Button#", "Big.jpg", "!Face.gif!1!0!0", "!Face.bmp!1!0!4",
                              "@0040,0000,0064,0008,3,2", "Button#(0,0,9,9)(1,2,0)"}) {
        SCOPED_TRACE(Value);
        EXPECT_FALSE(ParseImageDescriptor(Value).has_value());
    }
    // These have missing or non-numeric columns and throw instead of giving no image.
    for (const char* Value :
         {"@0040,0000,0064,0008,3", "^0000,0000,0036,0024", "~0040,0010,0045,0014,0", "@00x0,0000,0064,0008,3,0",
          "!Face.bmp!three!1!0", "!Face.bmp!1!0", "Button#(a,0,9,9)(1,0,0)", "Button#(1,2,3,4)",
          "Button#(1,2,3)(3,0,0)", "Button#(0,0,9,9)(1,0)", "Button# 0,0,9,9"}) {
        SCOPED_TRACE(Value);
        EXPECT_THROW(ParseImageDescriptor(Value), EConvertError);
    }
    // In GLOBALINFO no key counts as an image key, whatever its case. In PANEL, MASTERBITMAP does
    // and AUTHOR does not.
    EXPECT_FALSE(IsImageKey("GLOBALINFO", "MasterBitmap"));
    EXPECT_FALSE(IsImageKey("PANEL", "AUTHOR"));
    EXPECT_FALSE(IsImageKey("GLOBALINFO", "description"));
    EXPECT_TRUE(IsImageKey("PANEL", "MASTERBITMAP"));
}

TEST(SkinDescription, MarginsAndRectanglesAgainstTheBitmap)
{
    // With a border width of 2 and no margins given, each margin becomes 2. With no width, the
    // margins come from the rectangle: in the file case a 30 by 12 rectangle gives 10 and 4.
    struct TCase {
        const char* Value;
        TRect R;
        std::array<int, 4> Margins;
    } Cases[] = {
        {"^0000,0000,0090,0060,0000,0000,0000,0000,3,1,1,2", {0, 0, 90, 60}, {2, 2, 2, 2}},
        {"^0000,0000,0090,0060,0000,0000,0000,0000,3,1,1,0", {0, 0, 90, 60}, {10, 10, 10, 10}},
        {"!Face.bmp!0!0!0", {0, 0, 30, 12}, {10, 4, 10, 4}},
        // One margin given: the others stay 0.
        {"^0000,0000,0090,0060,0001,0000,0000,0000,3,1,1,0", {0, 0, 90, 60}, {1, 0, 0, 0}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Value);
        auto Image = ParseImageDescriptor(Case.Value);
        ASSERT_TRUE(Image.has_value());
        Image->R = Case.R;
        CompleteMargins(*Image);
        EXPECT_EQ((std::array<int, 4>{Image->WL, Image->WT, Image->WR, Image->WB}), Case.Margins);
    }
    // A rectangle fits only inside 0..64 by 0..40. Going past the edge, a negative left, zero
    // width and an inverted rectangle are all refused.
    EXPECT_TRUE(DescriptorRectFits({0, 0, 64, 40}, 64, 40));
    for (const TRect& R : {TRect{0, 0, 65, 40}, TRect{-1, 0, 4, 4}, TRect{4, 0, 4, 4}, TRect{5, 5, 4, 4}})
        EXPECT_FALSE(DescriptorRectFits(R, 64, 40));
}

TEST(SkinDescription, SkinDirectoriesResolveAgainstTheProgramFolder)
{
    struct TCase {
        const char* Dir;
        const char* Full;
    } Cases[] = {
        {"..\\Skins", "C:\\App\\Skins"},
        {"../Skins", "C:\\App\\Skins"},
        {".\\Skins", "C:\\App\\Bin\\Skins"},
        {"./Skins", "C:\\App\\Bin\\Skins"},
        {"Skins", "C:\\App\\Bin\\Skins"},
        {"D:\\Skins", "D:\\Skins"},
        {"\\\\server\\share\\Skins", "\\\\server\\share\\Skins"},
        {"\\Skins", "C:\\App\\Bin\\\\Skins"},
        // A doubled backslash anywhere keeps the folder as given, like a drive.
        {"Skins\\\\server\\Dark", "Skins\\\\server\\Dark"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Dir);
        EXPECT_EQ(ResolveSkinDirectory(Case.Dir, "C:\\App\\Bin\\"), Case.Full);
    }
}
