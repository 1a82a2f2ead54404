// The team's test skin "Tarn" loaded by a manager (the default one while it lives), with
// the sections of testskin/Controls.dat added as the manager's common sections: each a
// plain colour inside the master bitmap's plain three-cell border, whose cell follows the
// control's state. A control's look is then told by two pixels: one on its left border
// (the state's cell) and one inside (the section's normal or hot colour).
#pragma once

#include <memory>
#include <string>

#include "Components/skins/engine/kSkinManager.h"
#include "platform/core/StringList.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/TestSkinFolder.h"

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
    void SetSections(const std::string& More)
    {
        std::unique_ptr<TStringList, TObjectDeleter> Sections(New<TStringList>());
        const testskin::TBytes Text = testskin::ReadBytes(std::string(TARN_TEST_SKIN) + "Controls.dat");
        Sections->SetText(std::string(Text.begin(), Text.end()) + "\n" + More);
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
}  // namespace skinlook
