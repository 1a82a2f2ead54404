// The team's test skin "Tarn" loaded by a manager (the default one while it lives), with
// the sections of testskin/Controls.dat added as the manager's common sections: each a
// plain colour inside the master bitmap's plain three-cell border, whose cell follows the
// control's state. A control's look is then told by two pixels: one on its left border
// (the state's cell) and one inside (the section's normal or hot colour).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Components/skins/engine/kGlow.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/tools/kPanel.h"
#include "platform/core/StringList.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/Components/skins/TestSkinFolder.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"

namespace skinlook {
// The left-middle region of the border cell of a state.
inline TColor BorderOfState(int State)
{
    return skinfixture::RegionColor(State, 3, false);
}

// A pixel of a window as the screen shows it, frame included.
inline TColor WindowPixel(TWinControl* Control, int X, int Y)
{
    return ScreenImage(Control->Handle())->Canvas()->Pixels(X, Y);
}

// A pixel of a control painted into a bitmap of its size.
inline TColor PaintedPixel(TControl* Control, int X, int Y)
{
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(Control->Width(), Control->Height());
    Control->PaintTo(Picture->Canvas()->Handle(), 0, 0);
    return Picture->Canvas()->Pixels(X, Y);
}

// A panel section shaded from top to bottom: a control over it depends on its place.
inline const std::string ShadedPanelSection =
    "[SHADEDPANEL]\nPARENTCLASS=CONTROLLOOK\nCOLOR=3355443\nHOTCOLOR=4473924\n"
    "GRADIENTPERCENT=100\nGRADIENTDATA=255;65280;100;0;0\n";
// A half see-through section.
inline const std::string SeeThroughBoxSection =
    "[SEETHROUGHBOX]\nPARENTCLASS=CONTROLLOOK\nCOLOR=12303291\nHOTCOLOR=13421772\n"
    "TRANSPARENCY=50\n";

// Gives Manager the sections of Controls.dat and More; its skin is loaded again with them.
inline void SetControlSections(TkSkinManager* Manager, const std::string& More)
{
    std::unique_ptr<TStringList, TObjectDeleter> Sections(New<TStringList>());
    const testskin::TBytes Text = testskin::ReadBytes(std::string(TARN_TEST_SKIN) + "Controls.dat");
    Sections->SetText(std::string(Text.begin(), Text.end()) + "\n" + More);
    Manager->SetCommonSections(Sections.get());
}

struct TSkinnedLook {
    TSkinnedLook() : Owned(New<TkSkinManager>(nullptr)), Manager(Owned.get())
    {
        Skins.AddFolder("Tarn", testskin::TarnItems(Skins.Scratch()));
        Manager->SetSkinDirectory(Skins.Root);
        SetSections({});
        // The look is the controls': the dialog hook leaves the forms that hold them plain.
        Manager->SetSkinningRules({srStdDialogs, srThirdParty});
        Manager->SetSkinName("Tarn");
    }
    TSkinnedLook(const TSkinnedLook&) = delete;
    TSkinnedLook& operator=(const TSkinnedLook&) = delete;

    // The sections of Controls.dat and More; the skin is loaded again with them.
    void SetSections(const std::string& More) { SetControlSections(Manager, More); }

    // The same with the sections of First ahead of Controls.dat's: a section both name takes
    // its values from First (of a section written twice the first value counts).
    void SetSectionsAhead(const std::string& First)
    {
        std::unique_ptr<TStringList, TObjectDeleter> Sections(New<TStringList>());
        const testskin::TBytes Text = testskin::ReadBytes(std::string(TARN_TEST_SKIN) + "Controls.dat");
        Sections->SetText(First + "\n" + std::string(Text.begin(), Text.end()));
        Manager->SetCommonSections(Sections.get());
    }

    bool Active() const { return Manager->SkinData()->Active; }
    // Every control of the manager hears SMC_REMOVESKIN and takes its plain look again.
    void Remove() { Manager->SetActive(false); }

    testskin::TSkinFolder Skins;
    // Freed before its folder goes, also when loading fails.
    std::unique_ptr<TkSkinManager, TObjectDeleter> Owned;
    TkSkinManager* Manager;
};

// Makes a control on a parent that is shaded from top to bottom (ShadedPanelSection),
// which fills the form.
using TMakeOnShade = std::function<TWinControl*(TWinControl* Shade)>;

// The control MakeOn puts near the top of a shaded parent, moved down over the shade while
// shown: "" when the screen shows what a control made at the new place shows and every
// print of it shows the screen, else what differs. Each of the two checks has a skin of its
// own.
inline std::string MovedDownOverAShadeDiffers(const TMakeOnShade& MakeOn)
{
    const auto OnShade = [&MakeOn](TWinControl* Form) -> TWinControl* {
        auto* Shade = Place<TkPanel>(Form, 0, 0, Form->ClientWidth(), Form->ClientHeight());
        Shade->SetCaption("");
        Shade->SetBevelOuter(bvNone);
        Shade->SkinData()->SetSkinSection("SHADEDPANEL");
        return MakeOn(Shade);
    };
    const auto MoveDown = [](TControl* Control) { Control->SetTop(Control->Top() + 90); };
    std::string Found;
    {
        TSkinnedLook Skin;
        Skin.SetSections(ShadedPanelSection);
        const std::string Screen = ChangedWhileShownDiffers(OnShade, MoveDown);
        if (!Screen.empty())
            Found += "the screen: " + Screen + "\n";
    }
    TSkinnedLook Skin;
    Skin.SetSections(ShadedPanelSection);
    TForm* Form = MakeForm(260, 180);
    TWinControl* Control = OnShade(Form);
    Form->Show();
    BringToFront(Form->Handle());
    Pump();
    MoveDown(Control);
    Pump();
    Found += skinprint::PrintsDifferFromScreen(Control);
    Form->Free();
    return Found;
}

// Gives a section of the loaded skin a glow: an image "GLOW0" of one 30 x 30 cell, margins
// 10, and the section's GLOWMARGIN 2, so the glow reaches 8 pixels past the control.
inline void GiveSectionAGlow(TkSkinManager* Manager, int SectionIndex)
{
    TkGeneralData& Section = Manager->Sections()[size_t(SectionIndex)];
    Section.Glow = 1;
    Section.GlowMargin = 2;
    TkMaskData Image;
    Image.ClassName = Section.ClassName;
    Image.PropertyName = "GLOW0";
    Image.R = Rect(0, 0, 30, 60);
    Image.ImageCount = 1;
    Image.MaskType = 1;
    Image.ImgType = itisaGlow;
    Image.Manager = Manager;
    Image.Bmp = skinfixture::FilledBmp(30, 60, RGB(0, 200, 255));
    skinfixture::FillPixels(Image.Bmp, Rect(0, 30, 30, 60), clBlack);
    Image.WL = Image.WT = Image.WR = Image.WB = 10;
    Manager->Images().push_back(Image);
}

// The glow of Index stands at Expected on the screen.
inline void ExpectGlowAt(int Index, const RECT& Expected)
{
    ASSERT_GE(Index, 0);
    ASSERT_LT(size_t(Index), GlowList().size());
    RECT Glow{};
    GetWindowRect(GlowList()[size_t(Index)]->Wnd->Handle(), &Glow);
    EXPECT_EQ(Glow.left, Expected.left);
    EXPECT_EQ(Glow.top, Expected.top);
    EXPECT_EQ(Glow.right, Expected.right);
    EXPECT_EQ(Glow.bottom, Expected.bottom);
}

// Glows can be shown while it lives; every glow goes with it, also when a check stops a test.
struct TGlowsShown {
    TGlowsShown() { LookUpLayeredWindows(); }
    ~TGlowsShown()
    {
        HideAllGlows();
        ReleaseLayeredWindows();
    }
    TGlowsShown(const TGlowsShown&) = delete;
    TGlowsShown& operator=(const TGlowsShown&) = delete;
};

// Section writes its letters alone in Letters, without contour copies, as the platform's edit
// writes them.
inline void LettersAloneIn(TSkinnedLook& Skin, const std::string& Section, TColor Letters)
{
    if (const int Index = Skin.Manager->GetSkinIndex(Section); Index >= 0)
        Skin.Manager->Sections()[size_t(Index)].FontColor = {Letters, -1, -1, -1, -1};
}

// A skinned edit shown unobscured and neither focused nor hot, whose text is written in Letters
// (see LettersAloneIn), is made hot: "" when its letters stand still and every print shows
// what the screen does, still and hot; else what differs.
inline std::string LettersMoveAsItGoesHot(TWinControl* Edit, TColor Letters)
{
    std::string Found;
    const TPixels Still = ScreenPixels(Edit->Handle(), TPrintArea::Window);
    Found += skinprint::PrintsDifferFromScreen(Edit);
    Edit->Perform(CM_MOUSEENTER, 0, 0);
    Pump();
    const TPixels Hot = ScreenPixels(Edit->Handle(), TPrintArea::Window);
    Found += skinprint::PrintsDifferFromScreen(Edit);
    Edit->Perform(CM_MOUSELEAVE, 0, 0);
    if (LetterColumns(Hot, RECT{0, 0, Hot.Width, Hot.Height}, Letters).empty())
        return Found + "no letters show once hot";
    return Found + LettersMoved(Still, Hot, Letters);
}
}  // namespace skinlook
